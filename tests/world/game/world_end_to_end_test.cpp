// A world of 3 x 3 areas written by tools/world and streamed in: each area
// has a terrain heightmap, a static body whose top is that terrain, and a
// path mesh of the pillar level. A ray down meets the ground where the
// world's height says, and a path crosses from the first area to the last.
#include "world/game/world_fixture.h"

#include "tools/navmesh/navmesh_writer.h"
#include "world/path/path_mesh.h"
#include "world/physics/physics.h"

namespace ZR::WorldTest {
namespace {

using Game::Area;

// The terrain height of area (x, z): flat, one step per area.
Flt Ground(Int x, Int z) { return 1 + Flt(x) + 0.5f * Flt(z); }

TEST_F(StreamedWorld, RaysMeetTheGroundTheHeightmapGivesAndPathsCrossAreas) {
  NavSettings nav;
  Memc<NavTriangle> level = NavPillarLevel(3, nav.tile_size);
  {
    std::vector<Area::Data> data(9);
    std::vector<WorldFolderArea> areas;
    for (Int i = 0; i < 9; i++) {
      Int x = i % 3, z = i / 3;
      Area::Data& d = data[i];
      d.heightImage.create(5, 5, 1, ImageType::F32, ImageMode::Soft, 1);
      for (Int p = 0; p < 25; p++) d.heightImage.floatColor(p % 5, p / 5, Vec4(Ground(x, z), 0, 0, 1));
      d.phys.parts.setNum(1);
      d.phys.parts[0].type = PHYS_SHAPE;
      d.phys.parts[0].shape = Shape(Box(Vec(x * 32.0f, Ground(x, z) - 1, z * 32.0f),
                                        Vec(x * 32.0f + 32, Ground(x, z), z * 32.0f + 32)));
      d.phys.parts[0].density = 1;
      d.phys.setBox();
      NavTile tile;
      ASSERT_TRUE(NavMakeTile(level, nav, IntVec2(x, z), tile));
      File saved(tile.saved.data(), tile.saved.elms());
      d.pathMesh = new PathMesh;
      ASSERT_TRUE(d.pathMesh->load(saved));
      areas.push_back({IntVec2(x, z), &d});
    }
    ASSERT_TRUE(WriteWorldFolder(u"w", 32, areas));
  }
  ASSERT_TRUE(World.NewTry(u"w"));
  World.update(Vec2(48, 48));  // the middle area; all nine are active
  for (Int i = 0; i < 9; i++) {
    Int x = i % 3, z = i / 3;
    SCOPED_TRACE(testing::Message() << x << ", " << z);
    ASSERT_EQ(StateOf(IntVec2(x, z)), Game::AREA_ACTIVE);
    Vec2 at(x * 32 + 10.5f, z * 32 + 20.25f);
    Flt height = World.hmHeight(at, true);
    EXPECT_FLOAT_EQ(height, Ground(x, z));
    PhysHit hit;
    ASSERT_TRUE(Physics.ray(Vec(at.x, 50, at.y), Vec(0, -100, 0), &hit, 1u << 31));  // the areas' group
    EXPECT_NEAR(hit.plane.pos.y, height, 1e-3f);
  }
  Memc<Vec> path;
  ASSERT_TRUE(World.pathWorld.find(Vec(7, 0, 7), Vec(89, 0, 89), path));
  EXPECT_NEAR(path.last().x, 89, 0.5f);
  EXPECT_NEAR(path.last().z, 89, 0.5f);
}

} // namespace
} // namespace ZR::WorldTest
