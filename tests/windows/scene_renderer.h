#pragma once
// The renderer as the program's display starts it, for tests whose windows
// render a scene (the avatar creation window's preview). The GUI's harness
// draws no scene and empties the renderer's seams: they are put back (a
// renderer made installs them, all but its own images calling the global
// one) and the renderer is started before the window loads its meshes and
// materials, which choose their techniques as they load. The target the GUI
// draws into is the renderer's main colour, as the back buffer is in the
// program; a capture or a window's fade may give it back, so each frame
// points it there again (`frameStarts`). What an earlier test loaded
// without a renderer is loaded anew, and everything goes with the test.

#include <memory>

#include "mesh/material.h"
#include "mesh/mesh.h"
#include "renderer/renderer.h"

namespace ZR::GameTest {

struct SceneRenderer {
  Bool started = false;

  // Before the window that renders is made.
  Bool start(RenderTargetImage& target) {
    Meshes.del();
    Materials.del();
    std::make_unique<RendererClass>();
    RendererSeam.back_buffer = &Renderer.mainColorImage;
    RendererSeam.main_depth = &Renderer.mainDepthImage;
    RendererSeam.eye_lum[0] = &Renderer.eyeLum[0];
    RendererSeam.eye_lum[1] = &Renderer.eyeLum[1];
    started = true;
    Renderer.create();
    if (!Renderer.rtCreate()) return false;
    Renderer.mainColor = &target;
    return true;
  }
  void frameStarts(RenderTargetImage& target) {
    if (started) Renderer.mainColor = &target;
  }
  // After the windows are released.
  void stop() {
    Meshes.del();
    Materials.del();
    if (!started) return;
    Renderer.del();
    Renderer.stages = RendererStages();
    started = false;
  }
};

} // namespace ZR::GameTest
