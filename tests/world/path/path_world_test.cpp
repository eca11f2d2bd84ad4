// The path world: registration, paths, filters, limits and obstacles.

#include "world/path/path_world.h"

#include <cmath>
#include <limits>

#include "core/memory.h"
#include "math/matrix.h"
#include "tests/world/path/path_fixtures.h"

namespace ZR {
namespace {

const Vec West(16, 0, 8), East(48, 0, 8);  // either side of the wall of TwoTiles

Memc<Vec> Path(PathWorld& world, const Vec& from, const Vec& to, Int max_points = -1, Int filter = 1,
               Bool partial = false) {
  Memc<Vec> path;
  Bool found = world.find(from, to, path, max_points, filter, partial);
  EXPECT_EQ(found, path.elms() > 0);
  return path;
}

Bool NearXZ(const Vec& a, const Vec& b, Flt tolerance = 0.01f) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

Bool Same(const Memc<Vec>& a, const Memc<Vec>& b) {
  if (a.elms() != b.elms()) return false;
  for (Int i = 0; i < a.elms(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

TEST(PathWorld, LoadedTilesFindThePathAroundTheWallAsPlainDetourDoes) {
  const NavLevel& level = TwoTiles();
  LoadedLevel loaded(level);
  EXPECT_EQ(loaded.world.tiles(), 2);
  EXPECT_EQ(loaded.world.agentRadius, 0.5f);
  EXPECT_EQ(loaded.world.agentHeight, 2.0f);

  // Around the wall's end, across the seam at (32, 25).
  Memc<Vec> path = Path(loaded.world, West, East);
  ASSERT_EQ(path.elms(), 5);
  EXPECT_TRUE(NearXZ(path.first(), West) && NearXZ(path.last(), East));
  EXPECT_TRUE(Near(path[2], Vec(32, 0.2f, 25))) << path[2].x << " " << path[2].y << " " << path[2].z;

  // Ends Detour could not measure find nothing.
  Memc<Vec> none;
  for (Vec bad : {Vec(std::nanf(""), 0, 8), Vec(16, std::numeric_limits<Flt>::infinity(), 8), Vec(16, 0, 3e18f)}) {
    EXPECT_FALSE(loaded.world.find(bad, East, none)) << bad.x << " " << bad.y << " " << bad.z;
    EXPECT_FALSE(loaded.world.find(West, bad, none, -1, 1, true)) << bad.x << " " << bad.y << " " << bad.z;
  }

  // The same polygon meshes put straight into Detour give the same path.
  NavPlainWorld plain(level.settings.tile_size);
  for (const NavTile& t : level.tiles) ASSERT_TRUE(plain.add(t.held));
  Vec points[16];
  ASSERT_EQ(plain.find(West, East, points, 16), path.elms());
  for (Int i = 0; i < path.elms(); ++i) EXPECT_EQ(path[i], points[i]) << i;
}

TEST(PathWorld, RegistrationReplacesWhatSitsAtTheCoordinates) {
  const NavLevel& level = TwoTiles();
  PathWorld world, other;
  ASSERT_TRUE(world.create(32));
  ASSERT_TRUE(other.create(32));
  PathMesh a, b, c;
  ASSERT_TRUE(LoadMesh(a, level.tiles[0].saved) && LoadMesh(b, level.tiles[0].saved));
  ASSERT_TRUE(LoadMesh(c, level.tiles[1].saved));

  EXPECT_TRUE(world.set(&a, IntVec2(0, 0)));
  EXPECT_TRUE(world.set(&a, IntVec2(0, 0)));  // twice: nothing changes
  EXPECT_EQ(a.world(), &world);
  EXPECT_EQ(world.tiles(), 1);
  EXPECT_EQ(world.tileAt(IntVec2(0, 0)), &a.tile());

  EXPECT_TRUE(world.set(&b, IntVec2(0, 0)));  // B takes A's place
  EXPECT_EQ(a.world(), nullptr);
  EXPECT_EQ(b.world(), &world);
  EXPECT_EQ(world.tileAt(IntVec2(0, 0)), &b.tile());
  EXPECT_EQ(world.tiles(), 1);

  // C's tile lies at (1, 0): refused, after what sat at (0, 0) has left.
  EXPECT_FALSE(world.set(&c, IntVec2(0, 0)));
  EXPECT_EQ(b.world(), nullptr);
  EXPECT_EQ(c.world(), nullptr);
  EXPECT_EQ(world.tiles(), 0);
  EXPECT_TRUE(world.set(&c, IntVec2(1, 0)));
  EXPECT_TRUE(world.set(nullptr, IntVec2(1, 0)));  // no mesh: the coordinates are cleared
  EXPECT_EQ(c.world(), nullptr);
  EXPECT_EQ(world.tiles(), 0);

  // A record sits in one world at a time.
  EXPECT_TRUE(world.set(&a, IntVec2(0, 0)));
  EXPECT_TRUE(other.set(&a, IntVec2(0, 0)));
  EXPECT_EQ(a.world(), &other);
  EXPECT_EQ(world.tiles(), 0);

  // A mesh that goes leaves its world; a world that goes detaches its tiles.
  a.del();
  EXPECT_EQ(a.world(), nullptr);
  EXPECT_EQ(other.tiles(), 0);
  EXPECT_TRUE(world.set(&b, IntVec2(0, 0)));
  world.del();
  EXPECT_EQ(b.world(), nullptr);
}

TEST(PathWorld, PartialPathEndsAtTheClosestPointOfTheLastPolygonReached) {
  LoadedLevel loaded(TwoTiles());
  // The platform (x 8..16, z 20..28) is area 2, which filter 1 never walks.
  const Vec on_platform(12, 0.3f, 24), beside(4, 0, 24);
  Memc<Vec> path;
  EXPECT_FALSE(loaded.world.find(beside, on_platform, path, -1, 1, false));
  EXPECT_EQ(path.elms(), 0);
  ASSERT_TRUE(loaded.world.find(beside, on_platform, path, -1, 1, true));
  // The path stops on the floor at the middle of one of the platform's
  // edges, 4 from its centre.
  const Vec& last = path.last();
  EXPECT_NEAR(std::hypot(last.x - 12, last.z - 24), 4, 0.6f);
  EXPECT_TRUE(std::abs(last.x - 8) < 0.6f || std::abs(last.x - 16) < 0.6f || std::abs(last.z - 20) < 0.6f ||
              std::abs(last.z - 28) < 0.6f);
}

TEST(PathWorld, MaximumPointsBelowOneOrPast2047MeanTheWholePath) {
  LoadedLevel loaded(Snake());
  const Vec from(1, 0, 1), to(1, 0, 31);
  Memc<Vec> whole = Path(loaded.world, from, to);
  ASSERT_GT(whole.elms(), 10);  // the snake turns at every wall
  struct Case {
    Int max_points, points;
  } cases[] = {{0, whole.elms()}, {-1, whole.elms()}, {5000, whole.elms()}, {2047, whole.elms()}, {10, 10}, {1, 1}};
  for (const Case& c : cases) {
    Memc<Vec> path = Path(loaded.world, from, to, c.max_points);
    EXPECT_EQ(path.elms(), c.points) << c.max_points;
    for (Int i = 0; i < path.elms(); ++i) EXPECT_EQ(path[i], whole[i]) << c.max_points << " " << i;
  }
}

TEST(PathWorld, FiltersWalkThePolygonsWhoseFlagsTheyShare) {
  LoadedLevel loaded(TwoTiles());
  const Vec floor_w(4, 0, 24), floor_e(20, 0, 24), platform_w(10, 0.3f, 24), platform_e(14, 0.3f, 24);
  struct Case {
    Vec from, to;
    Int filter;
    Int points;  // 0: no path; 2: straight; 3: around the platform
  } cases[] = {
      {floor_w, floor_e, 0, 0},       {floor_w, floor_e, 1, 3},       {floor_w, floor_e, 2, 0},
      {floor_w, floor_e, 3, 2},       {floor_w, floor_e, 7, 2},       {floor_w, floor_e, 5, 3},
      {platform_w, platform_e, 1, 0}, {platform_w, platform_e, 2, 2}, {platform_w, platform_e, 3, 2},
  };
  for (const Case& c : cases) {
    Memc<Vec> path = Path(loaded.world, c.from, c.to, -1, c.filter);
    if (c.points < 3) EXPECT_EQ(path.elms(), c.points) << c.from.x << " filter " << c.filter;
    else EXPECT_GE(path.elms(), c.points) << c.from.x << " filter " << c.filter;
  }
}

TEST(PathWorld, RefusesThe2049thTileAndATileOfMorePolygons) {
  PathWorld world;
  ASSERT_TRUE(world.create(32));
  Mems<PathMesh> meshes;
  meshes.setNum(PathMaxTiles + 1);
  PathHeightfield none;
  const Memc<Byte> no_field = NavHeightfieldContainer(none);
  for (Int i = 0; i <= PathMaxTiles; ++i) {
    // Any key works: tiles are found by their coordinates.
    IntVec2 xy = i ? IntVec2(i % 64 - 32, i / 64) : IntVec2(-5000, -70000);
    Memc<Byte> held;
    ASSERT_TRUE(NavTriangleTile(1, xy, 32, held));
    ASSERT_TRUE(LoadMesh(meshes[i], NavPathMesh(held, no_field)));
    EXPECT_EQ(world.set(&meshes[i], xy), i < PathMaxTiles) << i;
  }
  EXPECT_EQ(world.tiles(), PathMaxTiles);
  EXPECT_EQ(meshes[PathMaxTiles].world(), nullptr);
  Memc<Vec> path;
  EXPECT_TRUE(world.find(Vec(-160000 + 0.2f, 0, -2240000 + 0.1f), Vec(-160000 + 0.2f, 0, -2240000 + 0.15f), path));

  for (Int polys : {PathMaxPolys, PathMaxPolys + 1}) {
    PathWorld fresh;
    ASSERT_TRUE(fresh.create(32));
    Memc<Byte> held;
    ASSERT_TRUE(NavTriangleTile(polys, IntVec2(0, 0), 32, held));
    PathMesh mesh;
    ASSERT_TRUE(LoadMesh(mesh, NavPathMesh(held, no_field)));
    EXPECT_EQ(fresh.set(&mesh, IntVec2(0, 0)), polys <= PathMaxPolys) << polys;
    EXPECT_EQ(fresh.tiles(), polys <= PathMaxPolys ? 1 : 0);
  }
}

/******************************************************************************/
// Obstacles

// The corridor between the wall's end (z 24) and the level's edge (z 32), at x 32.
struct ObstacleCase {
  const char* kind;
  Shape shape;
  Bool blocks;  // else the path detours north of the wall's end
};

Matrix Turned(Flt angle, const Vec& pos) { return Matrix(Matrix3().setRotateY(angle), pos); }

TEST(PathWorld, EachObstacleKindDetoursOrBlocksAndItsRemovalRestoresTheRoute) {
  LoadedLevel loaded(TwoTiles());
  PathWorld& world = loaded.world;
  const Memc<Vec> route = Path(world, West, East);
  ASSERT_EQ(route.elms(), 5);
  const Memc<Byte> saved = Saved(loaded.meshes[0]);

  const ObstacleCase cases[] = {
      {"box", Shape(Box(Vec(31, -1, 24), Vec(33, 3, 32))), true},
      {"oriented box", Shape(OrientedBox(Box(Vec(-1, -1, -5), Vec(1, 2, 5)), Turned(0.3f, Vec(32, 0, 28)))), true},
      {"pyramid", Shape(Pyramid(OrientPos(Vec(32, 3, 28), Vec(0, -1, 0)), 2, 3)), true},
      {"edge", Shape(Edge(Vec(32, 0, 23), Vec(32, 1, 33))), true},
      {"point", Shape(Vec(32, 0, 24.5f)), false},
      {"ball", Shape(Ball(1, Vec(32, 0, 26))), false},
      {"capsule", Shape(Capsule(0.5f, 2, Vec(32, 1, 26), Vec(0, 1, 0))), false},
      {"tube", Shape(Tube(0.5f, 2, Vec(32, 1, 26), Vec(0, 1, 0))), false},
  };
  for (const ObstacleCase& c : cases) {
    const Shape* obstacle = world.obstacleAdd(c.shape);
    EXPECT_EQ(world.pending.elms(), 2) << c.kind;  // it reaches over the seam into both tiles
    Memc<Vec> path;
    Bool found = world.find(West, East, path);
    EXPECT_EQ(found, !c.blocks) << c.kind;
    if (found) {
      EXPECT_FALSE(Same(path, route)) << c.kind;
      Flt north = 0;
      for (const Vec& p : path) north = Max(north, p.z);
      EXPECT_GT(north, 25.2f) << c.kind;
    }
    EXPECT_GT(loaded.meshes[0].tile().obstacleData.elms(), 0) << c.kind;
    world.obstacleRemove(obstacle);
    EXPECT_TRUE(Same(Path(world, West, East), route)) << c.kind;
    EXPECT_EQ(loaded.meshes[0].tile().obstacleData.elms(), 0) << c.kind;
  }

  // The stored tile and heightfield stay clean.
  const PathHeightfield& chf = loaded.meshes[0].tile().chf;
  ASSERT_TRUE(chf.is());
  for (Byte area : chf.areas) EXPECT_NE(area, PathAreaObstacle);
  Memc<Byte> saved_after = Saved(loaded.meshes[0]);
  EXPECT_TRUE(saved_after.elms() == saved.elms() && EqualMem(saved_after.data(), saved.data(), saved.elms()));

  // Kinds without a marking change nothing.
  world.obstacleAdd(Shape(Torus(3, 1, Vec(32, 0, 28), Vec(0, 1, 0))));
  EXPECT_TRUE(Same(Path(world, West, East), route));
}

TEST(PathWorld, ADamagedHeightfieldFailsTheRebuildAndClearsTheTile) {
  const NavLevel& level = TwoTiles();
  PathWorld world;
  ASSERT_TRUE(world.create(32));
  PathMesh west, east;
  ASSERT_TRUE(LoadMesh(west, level.tiles[0].saved));
  // The record inside its container claims a cell size of 0.
  PathHeightfield bad;
  File record;
  record.writeMem();
  Memc<Byte> bytes = NavHeightfieldRecord(level.tiles[1].chf);
  record.put(bytes.data(), bytes.elms());
  record.pos(0);
  ASSERT_TRUE(bad.load(record));
  bad.cs = 0;
  ASSERT_TRUE(LoadMesh(east, NavPathMesh(level.tiles[1].held, bad)));
  ASSERT_TRUE(world.set(&west, IntVec2(0, 0)) && world.set(&east, IntVec2(1, 0)));

  world.obstacleAdd(Shape(Ball(1, Vec(40, 0, 8))));
  Memc<Vec> path;
  EXPECT_FALSE(world.find(West, East, path));
  EXPECT_TRUE(east.empty());
  EXPECT_EQ(east.world(), nullptr);
  EXPECT_EQ(east.tile().chfCompressed.elms(), 0);
  EXPECT_EQ(world.tiles(), 1);
}

} // namespace
} // namespace ZR
