// The physics layer on its own: memory, hulls and triangle meshes, forces,
// scene queries, joints and aggregates, in real Bullet worlds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/physics.h"

using namespace ZR;
using namespace ZR::SysPhys;

namespace {

Matrix At(const Vec& pos) {
  Matrix m;
  m.setPos(pos);
  return m;
}

class Layer : public ::testing::Test {
 protected:
  World* world = nullptr;
  std::vector<Actor*> owned;  // released after the test (the world leaves them to their owners)
  void SetUp() override {
    world = World::Create(WorldDesc());
    ASSERT_NE(world, nullptr);
  }
  void TearDown() override {
    for (Actor* a : owned) a->release();
    world->release();
  }
  Actor* Own(Actor* a) {
    owned.push_back(a);
    return a;
  }

  void Run(Flt seconds) {
    for (Flt t = 0; t < seconds; t += 1.0f / 60) world->simulate(1.0f / 60);
  }
  Actor* StaticBox(const Vec& pos, const Vec& half) {
    Actor* a = Own(world->createStatic(At(pos)));
    EXPECT_GE(a->addShape(Geometry::Box(half), MatrixIdentity, 0.005f), 0);
    world->add(*a);
    return a;
  }
  Actor* Ball(const Vec& pos, Flt r, Flt density = 1) {
    Actor* a = Own(world->createDynamic(At(pos)));
    EXPECT_GE(a->addShape(Geometry::Sphere(r), MatrixIdentity, 0.005f), 0);
    a->updateMass(density);
    world->add(*a);
    return a;
  }
};

// A ball's surface as many points.
std::vector<Vec> SpherePoints(Int n, Flt r) {
  std::vector<Vec> points;
  for (Int i = 0; i < n; ++i) {
    Flt y = 1 - (i + 0.5f) * 2 / n, s = std::sqrt(1 - y * y), a = 2.39996323f * i;
    points.push_back(Vec(s * std::cos(a), y, s * std::sin(a)) * r);
  }
  return points;
}

} // namespace

TEST(PhysicsLayer, EveryBlockIsCountedAndReturned) {
  Int before = LiveAllocations();
  World* world = World::Create(WorldDesc());
  Actor* a = world->createDynamic(MatrixIdentity);
  a->addShape(Geometry::Box(Vec(1)), MatrixIdentity, 0.01f);
  world->add(*a);
  for (Int i = 0; i < 10; ++i) world->simulate(1.0f / 60);
  EXPECT_GT(LiveAllocations(), before);
  world->release();
  EXPECT_EQ(a->world(), nullptr);  // the actor stays with its owner, out of any world
  a->pose(At(Vec(1, 2, 3)), true);
  a->kinematicTarget(MatrixIdentity);
  a->release();
  EXPECT_EQ(LiveAllocations(), before);
}

TEST(PhysicsLayer, HullsKeepAtMostTheirCornerLimit) {
  std::vector<Vec> points = SpherePoints(2000, 2);
  ConvexMesh* hull = ConvexMesh::Create(points.data(), Int(points.size()));
  ASSERT_NE(hull, nullptr);
  EXPECT_LE(hull->vertices(), 256);
  EXPECT_GE(hull->vertices(), 200);
  Box b = hull->bounds();
  EXPECT_NEAR(b.max.y, 2, 0.05f);
  EXPECT_NEAR(b.min.x, -2, 0.05f);
  for (Int i = 0; i < hull->vertices(); ++i) EXPECT_NEAR(hull->vertexData()[i].length(), 2, 1e-4f);
  hull->release();

  const Vec flat[4] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 0, 1), Vec(1, 0, 1)};
  EXPECT_EQ(ConvexMesh::Create(flat, 4), nullptr);
  Vec broken[5] = {Vec(0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1), Vec(NAN, 0, 0)};
  EXPECT_EQ(ConvexMesh::Create(broken, 5), nullptr);
  const Int past[3] = {0, 1, 4};
  EXPECT_EQ(TriangleMesh::Create(broken, 4, past, 1), nullptr);
  const Int fine[3] = {0, 1, 2};
  EXPECT_EQ(TriangleMesh::Create(broken + 2, 3, fine, 1), nullptr);  // the NaN vertex
  TriangleMesh* tri = TriangleMesh::Create(broken, 3, fine, 1);
  ASSERT_NE(tri, nullptr);
  EXPECT_EQ(tri->triangles(), 1);
  tri->release();
}

TEST_F(Layer, MassOfAHullAndItsPrincipalFrame) {
  // A box of 2 x 1 x 1 off the origin: the body frame lands on its centre.
  std::vector<Vec> corners;
  for (Int i = 0; i < 8; ++i) corners.push_back(Vec((i & 1) ? 3 : 1, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f));
  ConvexMesh* hull = ConvexMesh::Create(corners.data(), 8);
  ASSERT_NE(hull, nullptr);
  Actor* a = world->createDynamic(MatrixIdentity);
  ASSERT_EQ(a->addShape(Geometry::Convex(hull, Vec(1, 2, 1)), MatrixIdentity, 0.005f), 0);
  a->updateMass(3);
  EXPECT_NEAR(a->mass(), 3 * 2 * 2 * 1, 1e-4f);
  EXPECT_NEAR(Dist(a->massLocalPose().pos, Vec(2, 0, 0)), 0, 1e-5f);
  Vec i = a->inertia();
  const Flt m = 12;  // sides 2, 2 and 1 once scaled
  Flt expect[3] = {m / 12 * (4 + 1), m / 12 * (4 + 1), m / 12 * (4 + 4)};
  Flt got[3] = {i.x, i.y, i.z};
  std::sort(got, got + 3);
  std::sort(expect, expect + 3);
  for (Int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expect[k], 1e-3f);
  EXPECT_NEAR(Dist(a->pose().pos, Vec(0)), 0, 1e-6f);  // the actor keeps its own origin
  a->release();
  hull->release();
}

TEST_F(Layer, ForcesMoveDynamicBodiesOnly) {
  world->gravity(Vec(0));
  Actor* ball = Ball(Vec(0), 0.5f, 2);
  Flt m = ball->mass();
  ball->addForce(Vec(m * 3, 0, 0), FORCE_IMPULSE, true);
  EXPECT_NEAR(ball->linearVelocity().x, 3, 1e-4f);
  ball->addForce(Vec(0, 1, 0), FORCE_VELOCITY_CHANGE, true);
  EXPECT_NEAR(ball->linearVelocity().y, 1, 1e-4f);
  ball->addForceAtPos(Vec(0, 0, m), Vec(0.5f, 0, 0), FORCE_IMPULSE, true);
  EXPECT_LT(ball->angularVelocity().y, -0.1f);  // pushed off centre: it turns
  ball->kinematic(true);
  Vec v = ball->linearVelocity();
  ball->addForce(Vec(100, 0, 0), FORCE_IMPULSE, true);
  EXPECT_EQ(ball->linearVelocity().x, v.x);
  Actor* wall = StaticBox(Vec(5, 0, 0), Vec(1));
  wall->addForce(Vec(100, 0, 0), FORCE_IMPULSE, true);
  EXPECT_EQ(wall->linearVelocity().length(), 0);
  EXPECT_EQ(wall->mass(), 0);
}

TEST_F(Layer, SleepingBodiesStayUntilWoken) {
  Actor* ball = Ball(Vec(0, 10, 0), 0.5f);
  ball->putToSleep();
  Run(0.5f);
  EXPECT_TRUE(ball->sleeping());
  EXPECT_EQ(ball->pose().pos.y, 10);
  ball->wakeUp();
  Run(0.5f);
  EXPECT_LT(ball->pose().pos.y, 9);
  ball->sleepThreshold(0.5f);
  EXPECT_EQ(ball->sleepThreshold(), 0.5f);
  ball->gravity(false);
  Vec v = ball->linearVelocity();
  Run(0.25f);
  EXPECT_NEAR(ball->linearVelocity().y, v.y, 1e-3f);
}

TEST_F(Layer, RaysFindTheNearestShapeAndItsTriangle) {
  // A static actor of two boxes, a triangle floor, and a ball in another group.
  Actor* boxes = Own(world->createStatic(At(Vec(0, 0, 10))));
  ASSERT_EQ(boxes->addShape(Geometry::Box(Vec(1)), At(Vec(0, 0, 0)), 0.005f), 0);
  ASSERT_EQ(boxes->addShape(Geometry::Box(Vec(1)), At(Vec(0, 5, 0)), 0.005f), 1);
  FilterData q1;
  q1.word0 = 1;
  boxes->queryFilter(q1);
  world->add(*boxes);
  const Vec floor[4] = {Vec(-5, 0, -5), Vec(5, 0, -5), Vec(5, 0, 5), Vec(-5, 0, 5)};
  const Int tris[6] = {0, 2, 1, 0, 3, 2};
  TriangleMesh* mesh = TriangleMesh::Create(floor, 4, tris, 2);
  Actor* ground = Own(world->createStatic(At(Vec(0, -2, 10))));
  ASSERT_EQ(ground->addShape(Geometry::Triangles(mesh, Vec(1)), MatrixIdentity, 0.005f), 0);
  ground->queryFilter(q1);
  world->add(*ground);
  Actor* ball = Ball(Vec(0, 5, 4), 0.5f);
  FilterData q2;
  q2.word0 = 2;
  ball->queryFilter(q2);
  ball->gravity(false);

  QueryHit hit;
  ASSERT_TRUE(world->raycast(Vec(0, 5, 0), Vec(0, 0, 1), 20, 1, &hit));  // the ball's group is not asked
  EXPECT_EQ(hit.actor, boxes);
  EXPECT_EQ(hit.shape, 1);
  EXPECT_NEAR(hit.dist, 9, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
  EXPECT_EQ(hit.face, -1);
  ASSERT_TRUE(world->raycast(Vec(0, 5, 0), Vec(0, 0, 1), 20, 3, &hit));
  EXPECT_EQ(hit.actor, ball);
  EXPECT_NEAR(hit.dist, 3.5f, 1e-3f);
  ASSERT_TRUE(world->raycast(Vec(1, 5, 13), Vec(0, -1, 0), 20, 1, &hit));
  EXPECT_EQ(hit.actor, ground);
  EXPECT_EQ(hit.face, 1);  // z above x: the second triangle
  EXPECT_NEAR(hit.dist, 7, 1e-4f);
  ASSERT_TRUE(world->raycast(Vec(3, 5, 11), Vec(0, -1, 0), 20, 1, &hit));
  EXPECT_EQ(hit.face, 0);
  EXPECT_TRUE(world->raycast(Vec(1, 5, 13), Vec(0, -1, 0), 20, 1, nullptr));
  EXPECT_FALSE(world->raycast(Vec(1, 5, 13), Vec(0, -1, 0), 6, 1, nullptr));  // too short
  ball->shapeFlags(SHAPE_SIMULATION);  // no longer seen by queries
  EXPECT_FALSE(world->raycast(Vec(0, 5, 3), Vec(0, 0, 1), 1.2f, 2, nullptr));

  struct All : QueryReport {
    std::vector<QueryHit> hits;
    Int stop_after = 100;
    Actor* skip = nullptr;
    Bool accept(Actor& a) override { return &a != skip; }
    Bool hit(const QueryHit& h) override {
      hits.push_back(h);
      return Int(hits.size()) < stop_after;
    }
  } all;
  world->raycast(Vec(0.3f, 10, 10.5f), Vec(0, -1, 0), 20, 1, all);  // through both boxes and the floor
  EXPECT_EQ(all.hits.size(), 3u);
  All first;
  first.stop_after = 1;
  world->raycast(Vec(0.3f, 10, 10.5f), Vec(0, -1, 0), 20, 1, first);
  EXPECT_EQ(first.hits.size(), 1u);
  All skipping;
  skipping.skip = boxes;
  world->raycast(Vec(0.3f, 10, 10.5f), Vec(0, -1, 0), 20, 1, skipping);
  ASSERT_EQ(skipping.hits.size(), 1u);
  EXPECT_EQ(skipping.hits[0].actor, ground);
  mesh->release();
}

// A query started from a report walks the broadphase on its own, and the
// walk of the query that reports goes on where it was.
TEST_F(Layer, QueriesFromAReportLeaveTheOuterWalkWhole) {
  FilterData q;
  q.word0 = 1;
  for (Int i = 0; i < 40; ++i) StaticBox(Vec(i * 2.0f, 0, 0), Vec(0.5f))->queryFilter(q);
  struct Nested : QueryReport {
    World* world;
    Int hits = 0, inner = 0;
    Bool hit(const QueryHit&) override {
      if (hits++ % 3 == 0) {
        QueryHit h;
        inner += world->raycast(Vec(0, 10, 0), Vec(0, -1, 0), 20, 1, &h);
        SweepShape ball;
        ball.radius = 0.2f;
        inner += world->sweep(ball, At(Vec(10, 10, 0)), Vec(0, -1, 0), 20, 1, &h);
      }
      return true;
    }
  } nested;
  nested.world = world;
  world->raycast(Vec(-5, 0.1f, 0.1f), Vec(1, 0, 0), 100, 1, nested);
  EXPECT_EQ(nested.hits, 40);
  EXPECT_EQ(nested.inner, 2 * 14);
  SweepShape ball;
  ball.radius = 0.1f;
  nested.hits = nested.inner = 0;
  world->sweep(ball, At(Vec(-5, 0.1f, 0.1f)), Vec(1, 0, 0), 100, 1, nested);
  EXPECT_EQ(nested.hits, 40);
}

// A shape changed in place: queries see the new one, the mass stays.
TEST_F(Layer, AShapeChangesInPlaceKeepingTheMass) {
  Actor* a = Ball(Vec(0, 0, 0), 0.5f);
  a->gravity(false);
  FilterData q;
  q.word0 = 1;
  a->queryFilter(q);
  Flt mass = a->mass();
  Matrix raised = At(Vec(0, 1, 0));
  ASSERT_TRUE(a->setShape(0, Geometry::Sphere(1), raised));
  EXPECT_EQ(a->mass(), mass);
  EXPECT_EQ(a->shape(0).radius, 1);
  EXPECT_EQ(a->shapeLocalPose(0).pos, Vec(0, 1, 0));
  QueryHit hit;
  ASSERT_TRUE(world->raycast(Vec(0, 5, 0), Vec(0, -1, 0), 10, 1, &hit));
  EXPECT_NEAR(hit.dist, 3, 1e-3f);
  EXPECT_FALSE(a->setShape(0, Geometry::Sphere(0), MatrixIdentity));  // refused, unchanged
  EXPECT_FALSE(a->setShape(1, Geometry::Sphere(1), MatrixIdentity));
  EXPECT_EQ(a->shape(0).radius, 1);
  Run(0.5f);
  EXPECT_NEAR(a->pose().pos.y, 0, 1e-4f);  // the body did not move when its shape did
}

TEST_F(Layer, SweptBallsStopAtTheFirstSurface) {
  Actor* wall = StaticBox(Vec(10, 0, 0), Vec(1, 5, 5));
  FilterData q;
  q.word0 = 1;
  wall->queryFilter(q);
  QueryHit hit;
  SweepShape ball;
  ball.radius = 0.5f;
  ASSERT_TRUE(world->sweep(ball, At(Vec(0)), Vec(1, 0, 0), 20, 1, &hit));
  EXPECT_EQ(hit.actor, wall);
  EXPECT_NEAR(hit.dist, 8.5f, 0.02f);
  EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
  SweepShape capsule;  // along x of its pose: turned to stand upright
  capsule.radius = 0.5f;
  capsule.half_height = 2;
  Matrix upright;
  upright.setPosRight(Vec(0, 20, 0), Vec(0, 1, 0));
  EXPECT_FALSE(world->sweep(capsule, upright, Vec(1, 0, 0), 20, 1, &hit));  // passes above
  upright.pos.y = 6.5f;
  EXPECT_TRUE(world->sweep(capsule, upright, Vec(1, 0, 0), 20, 1, &hit));  // its lower end grazes the top
}

// A ball swept out of the body it starts in (a camera leaving its player's
// head) passes over that body and stops at the wall beyond; swept from
// outside, it stops at the body.
TEST_F(Layer, ASweepPassesOverWhatItStartsIn) {
  FilterData q;
  q.word0 = 1;
  Actor* body = Own(world->createStatic(At(Vec(0))));
  Matrix upright;  // a capsule lies along x of its pose
  upright.setPosRight(Vec(0), Vec(0, 1, 0));
  EXPECT_GE(body->addShape(Geometry::Capsule(0.4f, 0.6f), upright, 0.005f), 0);
  world->add(*body);
  Actor* wall = StaticBox(Vec(10, 0, 0), Vec(1, 5, 5));
  body->queryFilter(q);
  wall->queryFilter(q);
  SweepShape ball;
  ball.radius = 0.3f;
  QueryHit hit;
  for (Flt y : {0.0f, 0.5f, 0.9f, 1.1f, 1.25f}) {
    ASSERT_TRUE(world->sweep(ball, At(Vec(0, y, 0)), Vec(1, 0, 0), 20, 1, &hit)) << y;
    EXPECT_EQ(hit.actor, wall) << y;
    EXPECT_NEAR(hit.dist, 8.7f, 0.02f) << y;
  }
  ASSERT_TRUE(world->sweep(ball, At(Vec(-3, 0.5f, 0)), Vec(1, 0, 0), 20, 1, &hit));
  EXPECT_EQ(hit.actor, body);
  EXPECT_NEAR(hit.dist, 2.3f, 0.02f);
}

TEST_F(Layer, RevoluteLimitsHoldTheAngle) {
  Actor* bar = Own(world->createDynamic(At(Vec(1, 0, 0))));  // hanging to the side of the hinge, turning about z
  bar->addShape(Geometry::Box(Vec(1, 0.1f, 0.1f)), MatrixIdentity, 0.005f);
  bar->updateMass(1);
  world->add(*bar);
  Matrix frame;
  frame.setPosRight(Vec(-1, 0, 0), Vec(0, 0, 1));
  Matrix world_frame;
  world_frame.setPosRight(Vec(0), Vec(0, 0, 1));
  Joint* hinge = world->createRevolute(*bar, frame, nullptr, world_frame);
  ASSERT_NE(hinge, nullptr);
  Limit l;
  l.lower = -0.3f;
  l.upper = 0.3f;
  hinge->limit(l, true, false);
  Run(2);
  Vec x = Vec(1, 0, 0) * bar->pose().orn();
  Flt angle = std::atan2(x.y, x.x);
  EXPECT_NEAR(std::fabs(angle), 0.3f, 0.05f);  // fell against the limit
  EXPECT_NEAR(Dist(Vec(-1, 0, 0) * bar->pose(), Vec(0)), 0, 0.02f);  // the hinge point stays
  hinge->limit(l, false, false);
  Run(2);
  x = Vec(1, 0, 0) * bar->pose().orn();
  EXPECT_LT(x.y, -0.9f);  // free: it hangs down
  hinge->release();
}

TEST_F(Layer, HingeLimitsBounceByTheirRestitution) {
  for (Flt restitution : {0.0f, 0.1f, 0.3f}) {
    Actor* bar = world->createDynamic(At(Vec(1, 0, 0)));
    bar->addShape(Geometry::Box(Vec(1, 0.1f, 0.1f)), MatrixIdentity, 0.005f);
    bar->updateMass(1);
    bar->gravity(false);
    world->add(*bar);
    Matrix frame, world_frame;
    frame.setPosRight(Vec(-1, 0, 0), Vec(0, 0, 1));
    world_frame.setPosRight(Vec(0), Vec(0, 0, 1));
    Joint* hinge = world->createRevolute(*bar, frame, nullptr, world_frame);
    Limit l;
    l.lower = -0.3f;
    l.upper = 0.3f;
    l.restitution = restitution;
    hinge->limit(l, true, false);
    // Turned about its centre, the bar swings about the hinge at its end a
    // quarter as fast: what meets the limit is the speed after the first step.
    bar->angularVelocity(Vec(0, 0, -4), true);
    Flt in = 0, back = 0;
    for (Int i = 0; i < 60; ++i) {
      world->simulate(1.0f / 60);
      in = Min(in, bar->angularVelocity().z);
      back = Max(back, bar->angularVelocity().z);
    }
    EXPECT_NEAR(in, -1, 0.01f);
    EXPECT_NEAR(back / -in, restitution, 0.01f);
    hinge->release();
    bar->release();
  }
}

// Without limits a spherical joint holds only its point: the body turns
// all the way round it.
TEST_F(Layer, SphericalJointsWithoutLimitsTurnFreely) {
  Actor* rod = Own(world->createDynamic(At(Vec(0, -1, 0))));
  rod->addShape(Geometry::Box(Vec(0.1f, 1, 0.1f)), MatrixIdentity, 0.005f);
  rod->updateMass(1);
  rod->gravity(false);
  world->add(*rod);
  Matrix frame = At(Vec(0, 1, 0));
  Joint* ball = world->createSpherical(*rod, frame, nullptr, MatrixIdentity);
  ASSERT_NE(ball, nullptr);
  rod->angularVelocity(Vec(0, 0, 3), true);
  rod->linearVelocity(Vec(3, 0, 0), true);
  Flt highest = -2;
  for (Int i = 0; i < 120; ++i) {
    world->simulate(1.0f / 60);
    highest = Max(highest, rod->pose().pos.y);
    EXPECT_NEAR(rod->pose().pos.length(), 1, 0.02f);
  }
  EXPECT_GT(highest, 0.9f);  // over the top
  Limit l;
  l.lower = l.upper = 0.3f;
  ball->limit(l, true, false);  // now a cone: the rod is brought back within it
  rod->angularVelocity(Vec(0), true);
  rod->linearVelocity(Vec(0), true);
  Run(2);
  Vec p = rod->pose().pos;
  EXPECT_LT(std::atan2(Vec2(p.x, p.z).length(), -p.y), 0.4f);
  ball->limit(l, false, false);
  EXPECT_FALSE(ball->limit(l));
  ball->release();
}

TEST_F(Layer, SphericalConesAndFixedJointsHold) {
  // A rod hanging from its top end, pushed to swing; the cone opens downward
  // along x of the frames.
  Matrix down;
  down.setPosRight(Vec(0), Vec(0, -1, 0));
  Matrix rod_frame = down;
  rod_frame.pos = Vec(0, 1, 0);
  Flt widest[2] = {};
  for (Int limited = 0; limited < 2; ++limited) {
    Actor* rod = world->createDynamic(At(Vec(limited * 10.0f, -1, 0)));
    rod->addShape(Geometry::Box(Vec(0.1f, 1, 0.1f)), MatrixIdentity, 0.005f);
    rod->updateMass(1);
    world->add(*rod);
    Matrix anchor = down;
    anchor.pos.x = limited * 10.0f;
    Joint* cone = world->createSpherical(*rod, rod_frame, nullptr, anchor);
    ASSERT_NE(cone, nullptr);
    Limit l;
    l.lower = l.upper = 0.3f;
    l.twist = 0.5f;
    cone->limit(l, limited, limited);
    rod->linearVelocity(Vec(3, 0, 0), true);
    rod->angularVelocity(Vec(0, 0, 3), true);
    for (Int i = 0; i < 120; ++i) {
      world->simulate(1.0f / 60);
      Vec p = rod->pose().pos - anchor.pos;
      widest[limited] = Max(widest[limited], std::atan2(std::fabs(p.x), -p.y));
      EXPECT_NEAR(p.length(), 1, 0.02f);  // the top end stays at the anchor
    }
    cone->release();
    rod->release();
  }
  EXPECT_GT(widest[0], 0.8f);
  EXPECT_LT(widest[1], 0.4f);  // Bullet's cone gives a little under a hard push

  Actor* held = world->createDynamic(At(Vec(5, 5, 5)));  // released by the test
  held->addShape(Geometry::Sphere(0.5f), MatrixIdentity, 0.005f);
  held->updateMass(1);
  world->add(*held);
  Joint* fixed = world->createFixed(*held, MatrixIdentity, nullptr, held->pose());
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->lockLinear(), 7u);
  Run(1);
  EXPECT_NEAR(held->pose().pos.y, 5, 2e-3f);
  fixed->lockMasks(5, 7);  // y free: it falls, x and z stay
  Run(1);
  EXPECT_LT(held->pose().pos.y, 2);
  EXPECT_NEAR(held->pose().pos.x, 5, 2e-3f);
  Actor* still = StaticBox(Vec(0, -20, 0), Vec(1));
  EXPECT_EQ(world->createFixed(*still, MatrixIdentity, nullptr, MatrixIdentity), nullptr);  // nothing to hold
  held->release();
  EXPECT_TRUE(fixed->broken());
  fixed->release();
}

TEST_F(Layer, AggregatesWithoutSelfCollisionLetTheirMembersOverlap) {
  for (Bool self : {false, true}) {
    Aggregate* g = world->createAggregate(2, self);
    Actor* a = world->createDynamic(At(Vec(0, 50, self ? 10.0f : 0.0f)));
    Actor* b = world->createDynamic(At(Vec(0.5f, 50, self ? 10.0f : 0.0f)));
    Actor* c = world->createDynamic(At(Vec(0)));
    for (Actor* x : {a, b}) {
      x->addShape(Geometry::Box(Vec(0.5f)), MatrixIdentity, 0.005f);
      x->updateMass(1);
      x->gravity(false);
      EXPECT_TRUE(g->add(*x));
    }
    EXPECT_FALSE(g->add(*c));  // full
    world->add(*g);
    Run(0.5f);
    Flt apart = Dist(a->pose().pos, b->pose().pos);
    if (self) EXPECT_GT(apart, 0.9f);
    else EXPECT_NEAR(apart, 0.5f, 1e-4f);
    g->release();
    a->release();
    b->release();
    c->release();
  }
}

TEST_F(Layer, KinematicTargetsLeaveWithTheirActor) {
  // A target set, then dropped in two ways before its actor goes: the next
  // step must not reach for the released actor.
  for (Bool added : {true, false}) {
    Actor* a = world->createDynamic(At(Vec(0)));
    ASSERT_GE(a->addShape(Geometry::Sphere(0.5f), MatrixIdentity, 0.005f), 0);
    a->kinematic(true);
    if (added) world->add(*a);
    a->kinematicTarget(At(Vec(1, 0, 0)));
    if (added) a->kinematic(false);  // a body that moves by itself has no target
    Matrix target;
    EXPECT_FALSE(added && a->pendingTarget(target));
    a->release();
    world->simulate(1.0f / 60);
  }
  // Switched back, it takes a new target once and reaches it.
  Actor* b = Own(world->createDynamic(At(Vec(0))));
  ASSERT_GE(b->addShape(Geometry::Sphere(0.5f), MatrixIdentity, 0.005f), 0);
  b->kinematic(true);
  world->add(*b);
  b->kinematicTarget(At(Vec(1, 0, 0)));
  b->kinematic(false);
  b->kinematic(true);
  b->kinematicTarget(At(Vec(0, 2, 0)));
  world->simulate(1.0f / 60);
  EXPECT_NEAR(Dist(b->pose().pos, Vec(0, 2, 0)), 0, 1e-5f);
}

namespace {
struct Touch {
  TouchEvent event;
  Int points;
};
std::vector<Touch> Touches;
} // namespace

TEST_F(Layer, AnActorOfSeveralShapesGetsOneReportPerStep) {
  // Two boxes of one actor rest on a floor: Bullet keeps a contact list per
  // pair of shapes, the reports speak of the pair of actors.
  WorldDesc desc;
  desc.filter = [](const FilterData&, Bool, const FilterData&, Bool, UInt& flags) {
    flags |= PAIR_NOTIFY_TOUCH_FOUND | PAIR_NOTIFY_TOUCH_PERSISTS | PAIR_NOTIFY_TOUCH_LOST | PAIR_NOTIFY_CONTACT_POINTS;
    return true;
  };
  desc.contact = [](Actor&, Actor&, TouchEvent event, const ContactPoint*, Int count, Ptr) {
    Touches.push_back({event, count});
  };
  desc.trigger = [](Actor&, Actor&, TouchEvent event, Ptr) { Touches.push_back({event, -1}); };
  world->release();
  world = World::Create(desc);
  ASSERT_NE(world, nullptr);
  World* w = world;
  w->reports(true, true);
  Actor* floor = Own(w->createStatic(At(Vec(0, -1, 0))));
  ASSERT_GE(floor->addShape(Geometry::Box(Vec(20, 1, 20)), MatrixIdentity, 0.005f), 0);
  w->add(*floor);
  Actor* gate = Own(w->createStatic(At(Vec(0, 0, 30))));
  ASSERT_GE(gate->addShape(Geometry::Box(Vec(5, 2, 2)), MatrixIdentity, 0.005f), 0);
  gate->shapeFlags(SHAPE_TRIGGER);
  w->add(*gate);
  Actor* pair = Own(w->createDynamic(At(Vec(0, 0.5f, 0))));
  ASSERT_GE(pair->addShape(Geometry::Box(Vec(0.5f)), At(Vec(-2, 0, 0)), 0.005f), 0);
  ASSERT_GE(pair->addShape(Geometry::Box(Vec(0.5f)), At(Vec(2, 0, 0)), 0.005f), 0);
  pair->updateMass(1);
  w->add(*pair);
  struct Step {
    const char* name;
    Bool move;
    Vec place;  // where the actor is put before the step
    TouchEvent event;
    Int points;  // at least; -1 for a trigger report
  };
  const Step steps[] = {
      {"lands", false, Vec(0), TOUCH_FOUND, 8},  // the corners of both boxes
      {"rests", false, Vec(0), TOUCH_PERSISTS, 8},
      {"lifted", true, Vec(0, 50, 0), TOUCH_LOST, 0},
      {"enters the gate", true, Vec(0, 0, 30), TOUCH_FOUND, -1},
      {"stays in it", false, Vec(0), TOUCH_PERSISTS, -1},
      {"leaves it", true, Vec(0, 50, 0), TOUCH_LOST, -1},
  };
  for (const Step& s : steps) {
    if (s.move) {
      pair->pose(At(s.place), true);
      pair->linearVelocity(Vec(0), true);
    }
    Touches.clear();
    w->simulate(1.0f / 60);
    ASSERT_EQ(Touches.size(), 1u) << s.name;
    EXPECT_EQ(Touches[0].event, s.event) << s.name;
    if (s.points < 0) {
      EXPECT_EQ(Touches[0].points, -1) << s.name;
    } else {
      EXPECT_GE(Touches[0].points, s.points) << s.name;
    }
  }
}

TEST_F(Layer, AnActorHoldsItsMaterialPastItsRelease) {
  Actor* floor = StaticBox(Vec(0, -1, 0), Vec(10, 1, 10));
  Actor* ball = Ball(Vec(0, 0.5f, 0), 0.5f);
  Material* m = Material::Create(0.25f, 0.2f, 0.5f);
  floor->material(m);
  ball->material(m);
  Int held = LiveAllocations();
  m->release();  // its owner is done with it; both actors still use it
  EXPECT_EQ(LiveAllocations(), held);
  ASSERT_EQ(ball->material(), m);
  EXPECT_EQ(m->staticFriction(), 0.25f);
  Run(0.25f);  // every new contact combines it
  held = LiveAllocations();
  floor->material(nullptr);
  EXPECT_EQ(LiveAllocations(), held);
  ball->material(nullptr);  // the last one lets go
  EXPECT_EQ(LiveAllocations(), held - 1);
}
