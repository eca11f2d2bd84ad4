// Scene queries through the physics world: what a hit tells, the group
// masks, callbacks that stop or query again, and `move`, on small real scenes
// of a box, a hull and a scaled and turned triangle mesh.

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "mesh/mesh_base.h"
#include "physics_fixture.h"

using namespace ZR;

namespace {

// Every hit, and a stop after `stop_after` of them.
struct Collect final : PhysHitCallback {
  std::vector<PhysHit> hits;
  Int stop_after = 1000;
  Bool hit(const PhysHit& h) override {
    hits.push_back(h);
    return Int(hits.size()) < stop_after;
  }
};

// A roof along z: its left slope faces (-1, 1, 0), its right one (1, 1, 0),
// two triangles each (0 and 1 left, 2 and 3 right), ridge at y = 1.
void Roof(PhysPart& part) {
  PhysMesh local;
  local.type = PHYS_MESH;
  local.base = new MeshBase;
  MeshBase& m = *local.base;
  m.create(6, 0, 4, 0);
  const Vec v[6] = {Vec(-1, 0, -1), Vec(0, 1, -1), Vec(0, 1, 1), Vec(-1, 0, 1), Vec(1, 0, -1), Vec(1, 0, 1)};
  const IntVec t[4] = {IntVec(0, 3, 1), IntVec(3, 2, 1), IntVec(1, 2, 4), IntVec(2, 5, 4)};
  for (Int i = 0; i < 6; ++i) m.vtx.pos[i] = v[i];
  for (Int i = 0; i < 4; ++i) m.tri.ind[i] = t[i];
  local.setBox();
  PhysMesh::publish(local, part.mesh);
  part.type = PHYS_MESH;
}

// A box (group 3), a floating hull (group 5) and the roof scaled by (2, 1, 3)
// and turned a quarter about y (group 7), side by side along x.
class QueryScene : public PhysicsTest {
 protected:
  Actor box, hull, roof;
  PhysPart roof_part, hull_part;
  Matrix roof_pose;
  Int user_value = 0;

  void SetUp() override {
    PhysicsTest::SetUp();
    ASSERT_TRUE(box.createTry(Box(Vec(-1, 0, -1), Vec(1, 2, 1)), 0));
    box.group(3).user(&user_value).obj(this);
    MeshBase cube;
    cube.createBox(Box(Vec(-0.5f), Vec(0.5f)));
    ASSERT_TRUE(hull_part.createConvex(cube, 1, true));
    ASSERT_TRUE(hull.createTry(hull_part, 1));
    hull.pos(Vec(5, 1, 0)).gravity(false).group(5);
    Roof(roof_part);
    ASSERT_TRUE(roof.createTry(roof_part, 0, Vec(2, 1, 3)));
    roof_pose.orn().setRotateY(PI_2);
    roof_pose.pos = Vec(10, 0, 0);
    roof.matrix(roof_pose).group(7);
  }
  void TearDown() override {
    box.del();
    hull.del();
    roof.del();
    PhysicsTest::TearDown();
  }
};

constexpr UInt All = 0xFFFFFFFF;

} // namespace

TEST(PhysicsQueries, WithoutTheWorldNothingIsHit) {
  ASSERT_FALSE(Physics.created());
  PhysHit hit;
  hit.dist = 7;
  Ball ball(0.5f, Vec(0));
  EXPECT_FALSE(Physics.ray(Vec(0), Vec(0, -10, 0), &hit, All));
  EXPECT_FALSE(Physics.sweep(ball, Vec(0, -10, 0), &hit, All));
  EXPECT_EQ(hit.dist, 7);
  Collect all;
  Physics.ray(Vec(0), Vec(0, -10, 0), all, All);
  Physics.sweep(Capsule(0.5f, 2, Vec(0), Vec(0, 1, 0)), Vec(0, -10, 0), all, All);
  EXPECT_TRUE(all.hits.empty());
}

TEST_F(QueryScene, GroupsZeroOrAZeroMoveFindNothing) {
  PhysHit hit;
  hit.dist = 7;
  hit.face = 9;
  const Vec down(0, -10, 0), from(0, 5, 0);
  Ball ball(0.5f, from);
  EXPECT_FALSE(Physics.ray(from, down, &hit, 0));
  EXPECT_FALSE(Physics.ray(from, down, nullptr, 0));
  EXPECT_FALSE(Physics.sweep(ball, down, &hit, 0));
  EXPECT_FALSE(Physics.move(ball, down, 0));
  EXPECT_EQ(ball.pos, from + down);  // nothing can stop it: all the way
  ball.pos = from;
  EXPECT_EQ(hit.dist, 7);  // untouched
  EXPECT_EQ(hit.face, 9);
  Collect all;
  Physics.ray(from, down, all, 0);
  Physics.sweep(ball, down, all, 0);
  EXPECT_TRUE(all.hits.empty());
  // A motion of no length has nowhere to meet anything, even from inside the box.
  EXPECT_FALSE(Physics.ray(Vec(0, 1, 0), Vec(0), &hit, All));
  EXPECT_FALSE(Physics.sweep(Ball(0.5f, Vec(0, 1, 0)), Vec(0), &hit, All));
  Physics.sweep(Capsule(0.3f, 1, Vec(0, 1, 0), Vec(0, 1, 0)), Vec(0), all, All);
  EXPECT_TRUE(all.hits.empty());
  EXPECT_EQ(hit.dist, 7);
}

TEST_F(QueryScene, FirstHitDescribesTheNearestShape) {
  PhysHit hit;
  ASSERT_TRUE(Physics.ray(Vec(0.25f, 6, 0.5f), Vec(0, -8, 0), &hit, All));
  EXPECT_TRUE(hit.collision);
  EXPECT_FALSE(hit.dynamic);
  EXPECT_EQ(hit.group, 3);
  EXPECT_EQ(hit.user, &user_value);
  EXPECT_EQ(hit.obj, this);
  EXPECT_EQ(hit.actor, box.actor);
  EXPECT_EQ(hit.face, -1);
  EXPECT_NEAR(hit.dist, 4, 1e-3f);
  EXPECT_NEAR(hit.frac, 0.5f, 1e-4f);
  EXPECT_TRUE(Equal(hit.plane.pos, Vec(0.25f, 2, 0.5f), 1e-3f));
  EXPECT_TRUE(Equal(hit.plane.normal, Vec(0, 1, 0), 1e-4f));
  EXPECT_EQ(hit.face_nrm, hit.plane.normal);  // not a triangle mesh: the hit normal
  EXPECT_TRUE(Physics.ray(Vec(0.25f, 6, 0.5f), Vec(0, -8, 0), nullptr, All));
  EXPECT_FALSE(Physics.ray(Vec(0.25f, 6, 0.5f), Vec(0, -3, 0), nullptr, All));  // short of it

  ASSERT_TRUE(Physics.ray(Vec(0, 1.2f, 0), Vec(10, 0, 0), &hit, 1u << 5));  // from inside the box: only the hull is asked
  EXPECT_EQ(hit.actor, hull.actor);
  EXPECT_TRUE(hit.dynamic);
  EXPECT_EQ(hit.group, 5);
  EXPECT_NEAR(hit.dist, 4.5f, 0.02f);
  EXPECT_TRUE(Equal(hit.face_nrm, Vec(-1, 0, 0), 5e-3f));  // Bullet's ray against a hull is that close
  EXPECT_EQ(hit.face_nrm, hit.plane.normal);
  hull.kinematic(true);
  ASSERT_TRUE(Physics.ray(Vec(0, 1.2f, 0), Vec(10, 0, 0), &hit, 1u << 5));
  EXPECT_FALSE(hit.dynamic);

  Ball ball(0.5f, Vec(0, 6, 0));
  ASSERT_TRUE(Physics.sweep(ball, Vec(0, -8, 0), &hit, All));
  EXPECT_EQ(hit.actor, box.actor);
  EXPECT_NEAR(hit.dist, 3.5f, 0.02f);
  EXPECT_NEAR(hit.frac, 3.5f / 8, 0.003f);
  EXPECT_TRUE(Equal(hit.face_nrm, Vec(0, 1, 0), 1e-3f));
}

// The triangle of the source mesh and its normal at the mesh's scale, turned
// with the actor: the slopes' normals (-1, 1, 0) and (1, 1, 0) become
// (-1/2, 1, 0) and (1/2, 1, 0) at scale (2, 1, 3), then (0, 1, 1/2) and
// (0, 1, -1/2) turned a quarter about y.
TEST_F(QueryScene, MeshHitsGiveTheirTriangleAndItsNormal) {
  struct Case {
    Vec from;
    Int face;
    Vec normal;
  };
  const Case cases[] = {
      {Vec(10.5f, 5, 1), 1, Vec(0, 1, 0.5f)},    // left slope, beyond its diagonal
      {Vec(8.5f, 5, 1), 0, Vec(0, 1, 0.5f)},
      {Vec(8.5f, 5, -1), 2, Vec(0, 1, -0.5f)},   // right slope
      {Vec(11.5f, 5, -1), 3, Vec(0, 1, -0.5f)},
  };
  for (const Case& c : cases) {
    PhysHit hit;
    ASSERT_TRUE(Physics.ray(c.from, Vec(0, -10, 0), &hit, 1u << 7)) << c.face;
    Vec n = c.normal;
    n.normalize();
    EXPECT_EQ(hit.face, c.face);
    EXPECT_EQ(hit.actor, roof.actor);
    EXPECT_TRUE(Equal(hit.face_nrm, n, 1e-4f)) << hit.face_nrm.x << " " << hit.face_nrm.y << " " << hit.face_nrm.z;
    EXPECT_TRUE(Equal(hit.plane.normal, n, 1e-3f)) << hit.plane.normal.x << " " << hit.plane.normal.y << " " << hit.plane.normal.z;
    EXPECT_NEAR(hit.plane.pos.y, 1 - 0.5f * std::fabs(c.from.z), 1e-3f);  // height of the slope there
    ASSERT_TRUE(Physics.sweep(Ball(0.1f, c.from), Vec(0, -10, 0), &hit, 1u << 7));
    EXPECT_EQ(hit.face, c.face);
    EXPECT_TRUE(Equal(hit.face_nrm, n, 1e-4f));
    EXPECT_TRUE(Equal(hit.plane.normal, n, 1e-3f)) << hit.plane.normal.x << " " << hit.plane.normal.y << " " << hit.plane.normal.z;
  }
}

TEST_F(QueryScene, CallbacksGetEveryHitUntilTheyStop) {
  Collect all;
  Physics.ray(Vec(-5, 1, 0.4f), Vec(20, 0, 0), all, All);  // through the box and the hull
  ASSERT_EQ(all.hits.size(), 2u);
  for (const PhysHit& h : all.hits) EXPECT_NEAR(h.frac, h.dist / 20, 1e-6f);
  Collect roof_hits;  // across both slopes of the roof: each triangle is a hit of its own
  Physics.ray(Vec(10.5f, 0.5f, -5), Vec(0, 0, 10), roof_hits, All);
  ASSERT_EQ(roof_hits.hits.size(), 2u);
  EXPECT_EQ(roof_hits.hits[0].face + roof_hits.hits[1].face, 1 + 3);
  Collect first;
  first.stop_after = 1;
  Physics.ray(Vec(-5, 1, 0.4f), Vec(20, 0, 0), first, All);
  EXPECT_EQ(first.hits.size(), 1u);
  Collect capsule;
  Physics.sweep(Capsule(0.3f, 1.5f, Vec(-5, 0.9f, 0.4f), Vec(0, 1, 0)), Vec(20, 0, 0), capsule, (1u << 3) | (1u << 5));
  ASSERT_EQ(capsule.hits.size(), 2u);
  EXPECT_NE(capsule.hits[0].actor, capsule.hits[1].actor);
  Collect balls;
  Physics.sweep(Ball(0.3f, Vec(-5, 0.5f, 0.4f)), Vec(20, 0, 0), balls, (1u << 3) | (1u << 5));
  ASSERT_EQ(balls.hits.size(), 2u);
  for (const PhysHit& h : balls.hits) EXPECT_NEAR(h.dist, h.actor == box.actor ? 3.7f : 9.2f, 0.02f);
}

TEST_F(QueryScene, BodiesOutOfQueriesAreNotHit) {
  box.ray(false);
  PhysHit hit;
  ASSERT_TRUE(Physics.ray(Vec(-5, 1, 0), Vec(20, 0, 0), &hit, All));
  EXPECT_EQ(hit.actor, hull.actor);
  hull.ray(false);
  Collect all;
  Physics.ray(Vec(-5, 1, 0.4f), Vec(20, 0, 0), all, All);
  EXPECT_TRUE(all.hits.empty());
}

TEST_F(QueryScene, MoveStopsAtTheFirstHitOrGoesAllTheWay) {
  Ball ball(0.5f, Vec(-5, 1, 0));
  EXPECT_TRUE(Physics.move(ball, Vec(4, 0, 0), All));
  EXPECT_NEAR(ball.pos.x, -1.5f, 0.02f);  // against the box
  EXPECT_EQ(ball.pos.y, 1);
  ball.pos = Vec(-5, 10, 0);
  EXPECT_FALSE(Physics.move(ball, Vec(30, 1, 2), All));
  EXPECT_EQ(ball.pos, Vec(25, 11, 2));
}

// A report that queries again holds the read lock once more and finds its
// own hits, while the outer query goes on to its last hit.
TEST_F(QueryScene, CallbacksMayQueryAgain) {
  struct Nested final : PhysHitCallback {
    Int hits = 0, inner = 0;
    Bool hit(const PhysHit&) override {
      ++hits;
      PhysHit h;
      inner += Physics.ray(Vec(5, 5, 0), Vec(0, -10, 0), &h, All) && h.dynamic;
      return true;
    }
  } nested;
  Physics.ray(Vec(-5, 1, 0.4f), Vec(20, 0, 0), nested, All);
  EXPECT_EQ(nested.hits, 2);
  EXPECT_EQ(nested.inner, 2);
}

// Queries from several threads at once under the read lock: each ray and
// sweep finds the box below it, however the others walk the world meanwhile.
TEST_F(QueryScene, SeveralThreadsQueryAtOnce) {
  constexpr Int Side = 12;
  Actor grid[Side][Side];
  for (Int x = 0; x < Side; ++x)
    for (Int z = 0; z < Side; ++z)
      ASSERT_TRUE(grid[x][z].createTry(UnitBox(Vec(x * 2.0f, -10, z * 2.0f + 20)), 0));
  std::atomic<Int> wrong{0};
  auto work = [&] {
    Collect all;
    for (Int round = 0; round < 20; ++round)
      for (Int x = 0; x < Side; ++x)
        for (Int z = 0; z < Side; ++z) {
          PhysHit hit;
          Vec above(x * 2.0f, -5, z * 2.0f + 20);
          if (!Physics.ray(above, Vec(0, -10, 0), &hit, All) || hit.actor != grid[x][z].actor) ++wrong;
          if (!Physics.sweep(Ball(0.2f, above), Vec(0, -10, 0), &hit, All) || hit.actor != grid[x][z].actor) ++wrong;
        }
  };
  std::vector<std::thread> threads;
  for (Int i = 0; i < 4; ++i) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}
