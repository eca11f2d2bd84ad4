// A streamed world drawn through the renderer from a camera above it, read
// back from the main colour target on llvmpipe: a world of 3 x 3 areas,
// each a square of terrain a unit inside its edges (a mesh of the area's
// data, written by tools/world and read back from the area files), lit by
// a sun, without bloom. With a
// streaming range of 10 (radius 2) and the centre in area (0, 0), area
// (2, 2) lies in the inactive band and is not drawn; with the centre moved
// to the middle area every area is active and drawn. Both frames are saved
// under screenshots/world/.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "graphics/display.h"
#include "mesh/mesh_base.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer/renderer_fixture.h"
#include "screenshot.h"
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
    World.setRange(100);
    Physics.del();
    Display.bloomScale(bloom_).viewRange(range_);
    std::filesystem::remove_all(folder_);
    RendererTest::Fixture::TearDown();
  }

  // The world folder: every area a square of terrain, its top at y 0, with a
  // gap of 2 between two areas' squares.
  Str writeWorld() {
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
    Str folder = Str(folder_.c_str()) + u"/w";
    EXPECT_TRUE(WriteWorldFolder(folder, Size, areas));
    return folder;
  }

  static void Draw() {
    static LightDir sun{Vec(0.3f, -1, 0.2f), Vec(0.5f, 0.5f, 0.5f), 0, 1, 0};
    World.draw();
    if (Renderer.mode == RM_PREPARE) sun.add(false, &sun);
  }

  // The luma of the main colour target where the middle of area (x, z) shows.
  Int areaLuma(Int x, Int z) {
    Vec2 s;
    EXPECT_TRUE(PosToScreen(Vec((x + 0.5f) * Size, 0, (z + 0.5f) * Size), s));
    IntVec2 at = Renderer.screenToPixel(Rect(s.x, s.y, s.x, s.y)).min;
    Color c = pixel(at.x, at.y);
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

} // namespace
} // namespace ZR::WorldTest
