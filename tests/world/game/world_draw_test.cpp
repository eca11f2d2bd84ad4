// Drawing the world: the visible areas front to back for the camera's
// direction, how the grass density and range thin an area's instanced
// groups, and which meshes of an area's mesh group the frustum lets through.
#include "world/game/world_fixture.h"

#include "graphics/display.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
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

} // namespace
} // namespace ZR::WorldTest
