// A streamed world drawn through the renderer from a camera above it, read
// back from the main colour target on llvmpipe: a world of 3 x 3 areas,
// each a square of terrain a unit inside its edges (a mesh of the area's
// data, written by tools/world and read back from the area files), lit by
// a sun, without bloom. With a
// streaming range of 10 (radius 2) and the centre in area (0, 0), area
// (2, 2) lies in the inactive band and is not drawn; with the centre moved
// to the middle area every area is active and drawn. A lake in the middle
// area shows through the water mode alone. The frames are saved under
// screenshots/world/.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "graphics/display.h"
#include "mesh/mesh_base.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer/renderer_fixture.h"
#include "renderer/water_material.h"
#include "screenshot.h"
#include "tools/water/water_writer.h"
#include "tools/world/world_writer.h"
#include "world/game/world.h"
#include "world/physics/physics.h"

namespace ZR::WorldTest {
namespace {

using Game::Area;

constexpr Int W = 256, H = 256;
constexpr Flt Size = 32;

class WorldFrame : public RendererTest::Fixture {
 protected:
  void SetUp() override {
    RendererTest::Fixture::SetUp();
    char name[] = "/tmp/zr_world_frame_XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    folder_ = name;
    ASSERT_TRUE(Physics.createTry());
    bloom_ = Display.bloomScale();
    range_ = Display.viewMain.range;
  }
  void TearDown() override {
    World.del(true);  // the areas' buffers go while the display is there
    WaterMaterials.del();
    World.setRange(100);
    Physics.del();
    Display.bloomScale(bloom_).viewRange(range_);
    std::filesystem::remove_all(folder_);
    RendererTest::Fixture::TearDown();
  }

  // The world folder: every area a square of terrain, its top at y 0, with a
  // gap of 2 between two areas' squares; with a lake, the middle area holds
  // a flat lake of deep blue water over its middle (x and z 40..56), its
  // surface 0.5 above the ground.
  Str writeWorld(Bool lake = false) {
    Str folder = Str(folder_.c_str()) + u"/w";
    std::vector<Area::Data> data(9);
    std::vector<WorldFolderArea> areas;
    for (Int i = 0; i < 9; i++) {
      Int x = i % 3, z = i / 3;
      Mesh& m = data[i].meshes.meshes.New();
      m.create(1);
      m.parts[0].base.createBox(Box(Vec(x * Size + 1, -1, z * Size + 1), Vec((x + 1) * Size - 1, 0, (z + 1) * Size - 1)), COMP_NORMAL);
      m.parts[0].setRender();
      m.setBox();
      data[i].meshes.box = m.box;
      areas.push_back({IntVec2(x, z), &data[i]});
    }
    if (lake) {
      WaterMaterialSource blue;
      blue.values[0] = 0.9f;  // dense: the colour, not the ground under it
      blue.colors[1] = Vec(0.05f, 0.15f, 0.8f);
      WaterMaterialPtr material = WriteWorldWaterMaterial(folder, u"Blue", blue);
      EXPECT_TRUE(material);
      MeshBase surface;
      surface.createBox(Box(Vec(40, 0.495f, 40), Vec(56, 0.5f, 56)));
      EXPECT_TRUE(data[4].waters.New().create(surface, true, 2, material));
    }
    EXPECT_TRUE(WriteWorldFolder(folder, Size, areas));
    return folder;
  }

  static void Draw() {
    static LightDir sun{Vec(0.3f, -1, 0.2f), Vec(0.5f, 0.5f, 0.5f), 0, 1, 0};
    World.draw();
    if (Renderer.mode == RM_PREPARE) sun.add(false, &sun);
  }

  // The main colour target where the middle of area (x, z) shows, and its luma.
  Color areaColor(Int x, Int z) {
    Vec2 s;
    EXPECT_TRUE(PosToScreen(Vec((x + 0.5f) * Size, 0, (z + 0.5f) * Size), s));
    IntVec2 at = Renderer.screenToPixel(Rect(s.x, s.y, s.x, s.y)).min;
    return pixel(at.x, at.y);
  }
  Int areaLuma(Int x, Int z) {
    Color c = areaColor(x, z);
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
  }

 private:
  std::string folder_;
  Flt bloom_ = 0, range_ = 0;
};

TEST_F(WorldFrame, AreasOfTheActiveBandDrawFromACameraAbove) {
  ASSERT_TRUE(start(W, H));
  Display.viewRange(200).bloomScale(0);
  Str folder = writeWorld();
  World.setRange(10);
  ASSERT_TRUE(World.NewTry(folder));
  ASSERT_EQ(World.radius, 2);
  Camera().setPosDir(Vec(48, 100, 48), Vec(0, -1, 0), Vec(0, 0, 1)).set();

  struct Frame {
    CChar8* shot;
    Vec2 centre;
    Bool corner_drawn;  // area (2, 2)
  } frames[] = {
      {"CentreInTheFirstArea", Vec2(16, 16), false},
      {"CentreInTheMiddleArea", Vec2(48.5f, 48.5f), true},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.shot);
    World.update(f.centre);
    ASSERT_EQ(World.areaActive(IntVec2(2, 2)) != nullptr, f.corner_drawn);
    Renderer.render(Draw);
    EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "world", f.shot));
    for (Int i = 0; i < 9; i++) {
      Int x = i % 3, z = i / 3;
      SCOPED_TRACE(testing::Message() << "area " << x << ", " << z);
      if (x == 2 && z == 2 && !f.corner_drawn) EXPECT_LT(areaLuma(x, z), 10);
      else EXPECT_GT(areaLuma(x, z), 60);
    }
  }
}

// The middle area's lake shows blue over the grey ground when the world
// draws in the water mode, and nothing of it shows when the world leaves
// that mode out: the water comes from that mode alone.
TEST_F(WorldFrame, ALakeShowsOnlyThroughTheWaterMode) {
  ASSERT_TRUE(start(W, H));
  Display.viewRange(200).bloomScale(0);
  Str folder = writeWorld(true);
  World.setRange(10);
  ASSERT_TRUE(World.NewTry(folder));
  Camera().setPosDir(Vec(48, 100, 48), Vec(0, -1, 0), Vec(0, 0, 1)).set();
  World.update(Vec2(48.5f, 48.5f));
  ASSERT_EQ(World.areaActive(IntVec2(1, 1))->data->waters.elms(), 1);

  static Bool water_mode;
  auto draw = [] {
    if (Renderer.mode != RM_WATER || water_mode) Draw();
  };
  for (Bool with : {true, false}) {
    SCOPED_TRACE(with ? "with the water mode" : "without it");
    water_mode = with;
    Renderer.render(draw);
    if (with) {
      EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "world", "Lake"));
    }
    Color lake = areaColor(1, 1), ground = areaColor(0, 1);
    EXPECT_LT(std::abs(ground.b - ground.r), 10);  // grey
    EXPECT_EQ(lake.b > lake.r + 60, with) << Int(lake.r) << " " << Int(lake.g) << " " << Int(lake.b);
    if (!with) {
      EXPECT_NEAR(areaLuma(1, 1), areaLuma(0, 1), 3);
    }
  }
}

} // namespace
} // namespace ZR::WorldTest
