#include "renderer_fixture.h"

#include <unistd.h>

#include <cstdlib>

#include "app/application.h"
#include "core/exit.h"
#include "core/thread.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "graphics/shader_pass.h"
#include "mesh/mesh_base.h"
#include "renderer/camera.h"
#include "renderer/clouds.h"
#include "renderer/draw_lists.h"
#include "renderer/renderer.h"
#include "renderer/sky.h"
#include "screenshot.h"
#include "shader_folder.h"

namespace ZR::RendererTest {

const std::string& ShaderFolder() {
  static ShaderFolderFiles folder;
  return folder.root;
}

/******************************************************************************/
// Fixture

void Fixture::SetUp() {
  const std::string& root = ShaderFolder();
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
  cwd_ = cwd;
  ASSERT_EQ(chdir(root.c_str()), 0);
  path_ = MainShader.path;
  MainShader.path = u"Shader/4/";
  flags_ = AppCore.flags;
  AppCore.flags |= APPF_SOFTWARE_DEVICE;
  InstallShaderSteps(true);
  // The sky, its cloud layers and the fog outlive a display: what another
  // test (or another fixture) left on would draw over every frame of this
  // one. Each test turns on what it draws.
  LayeredClouds.set(0, ImagePtr());
  Sky.clear();
  Fog.on = false;
}

Bool Fixture::start(Int w, Int h) {
  Display.modeTry(w, h, 0);
  EXPECT_TRUE(Display.create());
  if (!Display.created()) return false;
  DisplayLock.lock();  // the context is current under it; TearDown gives it back
  locked_ = true;
  Renderer.setMainTargets();
  Display.viewReset();
  Display.viewUpdate();  // the projection to the shaders
  return true;
}

void Fixture::TearDown() {
  Batcher.clear();
  DrawListsClear();
  Display.del();
  if (locked_) DisplayLock.unlock();
  locked_ = false;
  MainShader.del();
  Shaders.del();
  ShaderSetsDel();
  ShaderMapsDel();
  Display.modeTry(0, 0, 0);
  Display.res.set(0, 0);
  static_cast<DisplayState&>(Display) = DisplayState();
  Display.shadowMode(1);  // a start without a shadow atlas turned it off
  Renderer.typeRequested = Renderer.type = RT_DEFERRED;
  Renderer.mode = RM_NONE;
  Renderer.stages = RendererStages();
  Renderer.blendSort = true;
  Renderer.lightTech = FORWARD_UNLIT;
  Renderer.blendShadowSplits = 0;
  Renderer.extraLight = false;
  Renderer.hasGlow = false;  // the water and the suns set it; the post chain reads it
  // A frame drawn into targets of its own leaves it set; particles drawn
  // outside a frame would then fade against a linear depth that is gone.
  Renderer.depthReadable = false;
  LayeredClouds.set(0, ImagePtr());
  SetDrawMask(~0u);
  SetHighlight(Color(0, 0, 0, 0));
  SetStencilFlag(false);
  SetVariation(0);
  DrawStat = DrawStats();
  ActiveCamera = Camera();
  MainShader.path = path_;
  AppCore.flags = flags_;
  EXPECT_EQ(chdir(cwd_.c_str()), 0);
}

ShaderTech* Fixture::tech(CChar8* name) { return MainShader.getTech(name); }

Color Fixture::pixel(Int x, Int y) {
  Image& target = Renderer.mainColorImage;
  if (!target.lockRead()) {
    ADD_FAILURE() << "the main colour target can not be read";
    return Color(0, 0, 0, 0);
  }
  Color c = target.color(x, y);
  target.unlock();
  return c;
}

void Fixture::saveScreenshot(CChar8* name) {
  EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "renderer", name));
}

/******************************************************************************/
// Stages

void PrepareStage() {
  Renderer.eye = 1;
  Renderer.setMode(RM_PREPARE);
  Renderer.renderCallback();
}

void SolidDrawStage() {
  Renderer.setMode(RM_SOLID);
  Renderer.eyes([](Bool last) {
    DrawSolidList(last);
    Renderer.renderCallback();
  });
}

/******************************************************************************/
// Geometry

void MakePart(MeshPart& part, MeshBase& base) {
  Swap(part.base, base);
  ASSERT_TRUE(part.render.create(part.base));
}

void MakeBox(MeshPart& part, Flt half) {
  MeshBase b;
  b.createBox(Box(Vec(-half), Vec(half)));
  MakePart(part, b);
}

} // namespace ZR::RendererTest
