// Drawing the world: the visible areas front to back for the camera's
// direction, how the grass density and range thin an area's instanced
// groups, which meshes of an area's mesh group the frustum lets through, and
// the water under a point and in the water's passes.
#include "world/game/world_fixture.h"

#include <filesystem>

#include "graphics/display.h"
#include "renderer/camera.h"
#include "mesh/mesh_base.h"
#include "renderer/renderer.h"
#include "renderer/water.h"
#include "world/game/draw_scene.h"

namespace ZR::WorldTest {
namespace {

using Game::Area;

std::vector<IntVec2> Keys(const Memc<Area*>& list) {
  std::vector<IntVec2> keys;
  for (Area* a : list) keys.push_back(a->key);
  return keys;
}

// A frustum over world x 0..64, z 0..64 (areas 0..1 of 32): its outline
// touches areas -1..2 on both axes.
TEST_F(StreamedWorld, VisibleAreasComeFrontToBackAlongTheView) {
  WriteWorld({});
  ASSERT_TRUE(World.NewTry(u"w"));
  World.update(Vec2(16, 16));
  FrustumClass saved = Frustum;
  Matrix saved_camera = ActiveCamera.matrix;
  Frustum.set(Box(Vec(0, -10, 0), Vec(64, 10, 64)));

  auto rows = [](Bool x_first, Int x0, Int dx, Int y0, Int dy) {
    std::vector<IntVec2> keys;
    for (Int a = 0; a < 4; a++)
      for (Int b = 0; b < 4; b++)
        keys.push_back(x_first ? IntVec2(x0 + dx * b, y0 + dy * a) : IntVec2(x0 + dx * a, y0 + dy * b));
    return keys;
  };
  std::vector<IntVec2> diagonal;
  for (Int line = 0; line < 7; line++)  // lines x + y = const, from the (-1, -1) corner
    for (Int x = 2; x >= -1; x--) {
      Int y = line - 2 - x;
      if (y >= -1 && y <= 2) diagonal.push_back(IntVec2(x, y));
    }
  struct Case {
    const char* what;
    Vec dir;
    std::vector<IntVec2> keys;
  } cases[] = {
      {"+z", Vec(0, 0, 1), rows(true, -1, 1, -1, 1)},    // row by row from the lowest
      {"-x", Vec(-1, 0, 0), rows(false, 2, -1, -1, 1)},  // columns from the highest
      {"diagonal", Vec(1, 0, 1), diagonal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActiveCamera.setPosDir(Vec(32, 5, 32), c.dir);
    World.findVisibleAreas(World.visibleAreas, true);
    EXPECT_EQ(Keys(World.visibleAreas), c.keys);
  }
  World.findVisibleAreas(World.shadowAreas, false);
  EXPECT_EQ(World.shadowAreas.elms(), 16);
  Frustum = saved;
  ActiveCamera.matrix = saved_camera;
}

// Read back from the renderer's lists: the moving-instance records of the
// grass mesh's one part, in the order queued.
using WorldDraws = WithDrawScene<StreamedWorld>;

TEST_F(WorldDraws, GrassDensityAndRangeThinInstancedGroups) {
  ObjectPtr grass = BoxTemplate(UID(6, 0, 0, 0), Vec(0.25f));
  scene.prepare(*grass->mesh());
  Area area(IntVec2(0, 0));
  area.data = new Area::Data;
  area.data->area = &area;
  Game::AreaGroup& g = area.data->groups.New();
  g.mesh = grass->mesh;
  for (Int i = 0; i < 10; i++) g.instances.New().matrix = Matrix(MatrixIdentity.orn(), Vec(0, 0, 5 + Flt(i)));
  area.data->groupsBox = Box(Vec(-1, -1, 4), Vec(1, 1, 15));
  World.visibleAreas.New() = &area;
  Int mode = Renderer.mode;
  Renderer.mode = RM_PREPARE;
  Flt range = Display.grassRange(), density = Display.grassDensity();
  struct Case {
    Flt range, density;
    std::vector<Flt> drawn;  // the instances' z, in draw order
  } cases[] = {
      {100, 0.5f, {9, 8, 7, 6, 5}},
      {100, 1, {14, 13, 12, 11, 10, 9, 8, 7, 6, 5}},
      {0.0002f, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.density);
    Display.grassRange(c.range).grassDensity(c.density);
    DrawListsClear();
    World.draw();
    std::vector<Flt> drawn;
    for (const MatrixInstance& in : DrawLists.matrix_instances)
      if (in.part == &grass->mesh->parts[0]) drawn.push_back(in.matrix.pos.z);
    EXPECT_EQ(drawn, c.drawn);
  }
  Display.grassRange(range).grassDensity(density);
  Renderer.mode = mode;
  World.visibleAreas.clear();
}

// The camera looks along +z: a mesh at z 10 is in view, one at z -10 is
// not. The group's own box is tested only when it holds several meshes.
TEST_F(WorldDraws, AMeshGroupTestsItsBoxThenEachMesh) {
  const Box ahead(Vec(-1, -1, 9), Vec(1, 1, 11)), behind(Vec(-1, -1, -11), Vec(1, 1, -9));
  struct Case {
    CChar8* what;
    std::vector<Box> meshes;
    Box group;
    std::vector<Int> drawn;  // indexes of the meshes queued, in order
  } cases[] = {
      {"one mesh, the group box behind", {ahead}, behind, {0}},
      {"one ahead, one behind", {behind, ahead}, Box(Vec(-1, -1, -11), Vec(1, 1, 11)), {1}},
      {"both ahead, the group box behind", {ahead, ahead}, behind, {}},
  };
  Area area(IntVec2(0, 0));
  area.data = new Area::Data;
  area.data->area = &area;
  World.visibleAreas.New() = &area;
  Int mode = Renderer.mode;
  Renderer.mode = RM_PREPARE;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeshGroup& g = area.data->meshes;
    g.del();
    for (const Box& b : c.meshes) {
      Mesh& m = g.meshes.New();
      m.create(1);
      m.parts[0].base.createBox(b);
      m.setBox();
      scene.prepare(m);
    }
    g.box = c.group;
    DrawListsClear();
    World.draw();
    std::vector<Int> drawn;
    for (const MatrixInstance& in : DrawLists.matrix_instances)
      for (Int i = 0; i < g.meshes.elms(); i++)
        if (in.part == &g.meshes[i].parts[0]) drawn.push_back(i);
    EXPECT_EQ(drawn, c.drawn);
  }
  Renderer.mode = mode;
  World.visibleAreas.clear();
  DrawListsClear();
  area.data->meshes.del();  // the buffers go while the display is there
}

/******************************************************************************/
// Water

// A world of two areas of 32: in area (0, 0) a blue lake (x and z 4..12,
// its top at 1) and a lake of the default material over its corner (10..14,
// its top at 0.8); in area
// (1, 0) a lake from x 0 to 64 at z 16..30, reaching over area (0, 0).
// Flat lakes, each 0.005 thick.
class WorldWater : public WorldDraws {
 protected:
  void SetUp() override {
    WorldDraws::SetUp();
    WaterMaterialSource source;
    source.colors[1] = Vec(0, 0.2f, 0.9f);
    blue = WriteWorldWaterMaterial(u"w", u"blue", source);
    ASSERT_TRUE(blue);
    Area::Data first, second;
    Lake(first, Vec(4, 0, 4), Vec(12, 1, 12), blue);
    Lake(first, Vec(10, 0, 10), Vec(14, 0.8f, 14));
    Lake(second, Vec(0, 0, 16), Vec(64, 0.5f, 30));
    ASSERT_TRUE(WriteWorldFolder(u"w", 32, {{IntVec2(0, 0), &first}, {IntVec2(1, 0), &second}}));
    ASSERT_TRUE(World.NewTry(u"w"));
    World.update(Vec2(16, 16));
    ASSERT_TRUE(World.areaActive(IntVec2(0, 0)) && World.areaActive(IntVec2(1, 0)));
    plane_ = Water.draw;
    pos_ = Water.planePos;
  }
  void TearDown() override {
    Water.draw = plane_;
    Water.planePos = pos_;
    Water.pass = 0;
    Renderer.mirrorWanted = false;
    Water.underAmount = 0;
    Water.underMaterial = nullptr;
    blue.clear();
    WorldDraws::TearDown();
  }
  // A flat lake 3 deep over the box's x and z, its top at the box's top.
  static void Lake(Area::Data& d, const Vec& min, const Vec& max, const WaterMaterialPtr& m = WaterMaterialPtr()) {
    MeshBase surface;
    surface.createBox(Box(Vec(min.x, max.y - 0.005f, min.z), max));
    ASSERT_TRUE(d.waters.New().create(surface, true, 3, m));
  }
  Area& AreaAt(Int x) { return *World.areaActive(IntVec2(x, 0)); }

  WaterMaterialPtr blue;

 private:
  Bool plane_ = false;
  Vec pos_{0, 0, 0};
};

// The sea first, then the lakes of the area under the point, last to
// first; the depth below the surface comes back for both.
TEST_F(WorldWater, WaterUnderAPoint) {
  const WaterMaterial* sea = &Water.material;
  struct Case {
    CChar8* what;
    Bool plane;  // the sea at y 0
    Vec pos;
    const WaterMaterial* found;
    Flt depth;
  } cases[] = {
      {"in the blue lake", false, {8, 0.5f, 8}, blue(), 0.5f},
      {"above it", false, {8, 1.5f, 8}, nullptr, 0},
      {"below its depth", false, {8, -2.5f, 8}, nullptr, 0},
      {"the later lake over the corner", false, {11, 0.5f, 11}, sea, 0.3f},
      {"the next area's lake reaching over", false, {8, 0.2f, 20}, nullptr, 0},
      {"that lake in its own area", false, {40, 0.2f, 20}, sea, 0.3f},
      {"outside the loaded areas", false, {2000, 0.5f, 8}, nullptr, 0},
      {"under the sea", true, {20, -2, 2}, sea, 2},
      {"the lake above the sea", true, {8, 0.5f, 8}, blue(), 0.5f},
      {"the sea under the lake", true, {8, -0.5f, 8}, sea, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Water.draw = c.plane;
    Water.planePos.set(0, 0, 0);
    Flt depth = -1;
    EXPECT_EQ(World.waterUnder(c.pos, &depth), c.found);
    if (c.found) {
      EXPECT_NEAR(depth, c.depth, 1e-4f);
    }
  }
}

// The water materials of one world's lakes stay for the next world's, which
// finds them without their file (gone by then).
TEST_F(WorldWater, KeptWaterMaterialsCarryOverToTheNextWorld) {
  {
    Area::Data d;
    Lake(d, Vec(4, 0, 4), Vec(12, 1, 12), blue);
    ASSERT_TRUE(WriteWorldFolder(u"w2", 32, {{IntVec2(0, 0), &d}}));
  }
  const WaterMaterial* kept = blue();
  blue.clear();
  ASSERT_TRUE(World.NewTry(u"w2"));  // the unload keeps what it releases
  EXPECT_EQ(World.keepWaterMaterials.elms(), 1);
  ASSERT_TRUE(std::filesystem::remove("w/blue"));
  World.update(Vec2(16, 16));
  EXPECT_EQ(World.keepWaterMaterials.elms(), 0);
  Area* area = World.areaActive(IntVec2(0, 0));
  ASSERT_TRUE(area && area->data && area->data->waters.elms() == 1);
  EXPECT_EQ(area->data->waters[0].material(), kept);
}

// The water's passes in mode 13: the mirror request takes the first flat
// surface met, areas in the visible list's order and each area's water
// from the last; the water above the camera is looked for in the camera's
// area only.
TEST_F(WorldWater, WaterPassesWalkTheirAreas) {
  Int mode = Renderer.mode;
  Renderer.mode = RM_WATER;
  Camera().setPosDir(Vec(32, 60, 16), Vec(0, -1, 0), Vec(0, 0, 1)).set();
  struct Mirror {
    Int first, second;  // area x of the visible list's areas
    Flt plane;          // the mirror's height
  } mirrors[] = {{1, 0, 0.5f}, {0, 1, 0.8f}};
  Water.pass = 1;
  for (const Mirror& m : mirrors) {
    SCOPED_TRACE(m.first);
    World.visibleAreas.clear();
    World.visibleAreas.New() = &AreaAt(m.first);
    World.visibleAreas.New() = &AreaAt(m.second);
    Renderer.mirrorWanted = false;
    World.draw();
    ASSERT_TRUE(Renderer.mirrorWanted);
    EXPECT_EQ(Renderer.mirrorPlane.pos.y, m.plane);
  }

  Water.pass = 2;
  Flt above = Display.viewMain.from + 0.05f;  // half way into the surface's reach
  struct Under {
    Vec2 xz;
    Bool found;
  } unders[] = {{{8, 20}, false}, {{40, 20}, true}};
  for (const Under& u : unders) {
    SCOPED_TRACE(u.xz.x);
    Camera().setPosDir(Vec(u.xz.x, 0.5f + above, u.xz.y), Vec(0, 0, 1)).set();
    Water.underAmount = 0;
    Water.underMaterial = nullptr;
    World.draw();
    EXPECT_EQ(Water.underAmount > 0, u.found);
    if (u.found) {
      EXPECT_NEAR(Water.underAmount, 0.5f, 1e-3f);
    }
  }
  World.visibleAreas.clear();
  Renderer.mode = mode;
}

} // namespace
} // namespace ZR::WorldTest
