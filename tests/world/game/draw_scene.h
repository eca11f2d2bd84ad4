#pragma once
// The display on the headless device (EGL on llvmpipe) with the camera at
// the origin looking along +z (100 units of view), so that what lies ahead
// of it is in the frustum and what lies behind is not. What world objects
// draw lands in the renderer's own lists (renderer/draw_lists.h) and their
// lights in the frame's light list, which tests read back.
//
// A fixture starts it in SetUp and stops it in TearDown, after the caches
// that hold GPU buffers were emptied; stopping empties the lists and puts
// back the camera, the frustums, the display's hooks and the application's
// flags.

#include <gtest/gtest.h>

#include "app/application.h"
#include "core/thread.h"
#include "graphics/display.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "math/frustum.h"
#include "mesh/mesh.h"
#include "renderer/camera.h"
#include "renderer/draw_lists.h"
#include "renderer/light.h"
#include "renderer/renderer.h"

namespace ZR::WorldTest {

class DrawScene {
 public:
  // False (with the test failed) when the display did not start.
  Bool start() {
    flags_ = AppCore.flags;
    AppCore.flags |= APPF_SOFTWARE_DEVICE;  // the tests' device is llvmpipe
    // The renderer's start would load its shader files; queueing and adding
    // lights need only the display and the camera.
    hook_ = DisplayHook;
    seam_ = RendererSeam;
    DisplayHook = DisplayHooks();
    RendererSeam = RendererHook();
    Display.modeTry(64, 64, 0);
    EXPECT_TRUE(Display.create());
    if (!Display.created()) return false;
    DisplayLock.lock();  // the context is current under it
    locked_ = true;
    // Meshes loaded meanwhile (content stored with its buffers) choose no
    // techniques: there are no pass files; `prepare` gives stand-ins.
    technique_ = Display.shaderCallback0();
    forward_ = Display.shaderCallback1();
    blend_light_ = Display.shaderCallback2();
    Display.shaderCallbacks([](Int, const ShaderMaterials*, UInt, Int, Bool) -> ShaderTech* { return nullptr; },
                            [](const ShaderMaterials*, UInt, Int, Bool) -> ForwardShaderSet* { return nullptr; },
                            [](const ShaderMaterials*, UInt, Int, Bool) -> BlendLightShaderSet* { return nullptr; });
    Display.viewReset();
    Camera().setPosDir(Vec(0, 0, 0), Vec(0, 0, 1)).set();
    FrameLights.clear();
    return true;
  }
  void stop() {
    DrawListsClear();
    FrameLights.clear();
    Display.del();
    if (locked_) DisplayLock.unlock();
    locked_ = false;
    Display.modeTry(0, 0, 0);
    Display.res.set(0, 0);
    ActiveCamera = Camera();
    FrustumViewCurrent = saved_view_;
    Frustum = saved_frustum_;
    FrustumMain = saved_main_;
    FrustumLimited = saved_limited_;
    DisplayHook = hook_;
    RendererSeam = seam_;
    AppCore.flags = flags_;
    Display.shaderCallbacks(technique_, forward_, blend_light_);
  }

  // Gives every part of the mesh buffers and stand-in techniques (only
  // their addresses are queued): `own` for the part's own look in the
  // renderer's solid pass and the shadow pass, `varied` the same for
  // variation 1.
  void prepare(const Mesh& mesh) {
    for (MeshPart& p : const_cast<Mesh&>(mesh).parts) {
      EXPECT_TRUE(p.render.create(p.base));  // buffers only: the techniques are the stand-ins below
      if (p.variations.elms() < 1) p.variations.setNum(1);
      p.own = MeshVariation();
      p.variations[0] = MeshVariation();
      p.own.tech[Renderer.solidPass] = &own[0];
      p.own.tech[10] = &own[1];
      p.variations[0].tech[Renderer.solidPass] = &varied[0];
      p.variations[0].tech[10] = &varied[1];
    }
  }

  ShaderTech own[2], varied[2];  // solid, shadow

 private:
  UInt flags_ = 0;
  Bool locked_ = false;
  DefaultShaderHook technique_ = Display.shaderCallback0();
  ForwardShaderHook forward_ = Display.shaderCallback1();
  BlendLightShaderHook blend_light_ = Display.shaderCallback2();
  DisplayHooks hook_;
  RendererHook seam_;
  FrustumView saved_view_ = FrustumViewCurrent;
  FrustumClass saved_frustum_ = Frustum, saved_main_ = FrustumMain, saved_limited_ = FrustumLimited;
};

// A fixture of BASE with the scene started after BASE's set-up and stopped
// after its tear-down, so that the meshes' buffers go while the display is
// there.
template <typename BASE> class WithDrawScene : public BASE {
 protected:
  void SetUp() override {
    BASE::SetUp();
    ASSERT_TRUE(scene.start());
  }
  void TearDown() override {
    BASE::TearDown();
    scene.stop();
  }
  DrawScene scene;
};

// The technique of a list's only technique group (null when it has none or several).
inline const void* OnlyTech(const MaterialList& list) {
  return list.techs.elms() == 1 ? list.techs[0].tech.ptr : nullptr;
}
inline const void* OnlyTech(const SkelList& list) { return list.techs.elms() == 1 ? list.techs[0].tech.ptr : nullptr; }

} // namespace ZR::WorldTest
