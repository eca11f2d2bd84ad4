#pragma once
// The whole client in the world (world_harness.h) with the renderer the
// program's display makes, for the end-to-end tests that read the drawn
// world back: `drawWorld` captures the frame as the game renders it (and,
// asked, the game's windows over it) into a target of the window's size
// that is read back; the window's back buffer is not. Points of the world
// map to target pixels (`onScreen`) for clicks made of SDL events.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/client/dome_records.h"
#include "game/client/game_states.h"
#include "game/items/gizmo.h"
#include "game/items/item_editors.h"
#include "game/items/item_messages.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "world_harness.h"

namespace ZR::GameTest {

// The mean colour (r, g, b in 0..255) of the 5 x 5 pixels about p of a
// frame locked for reading.
inline Vec MeanColour(const Image& f, const IntVec2& p) {
  Vec sum(0, 0, 0);
  for (Int y = -2; y <= 2; y++)
    for (Int x = -2; x <= 2; x++) {
      Color c = f.color(p.x + x, p.y + y);
      sum += Vec(c.r, c.g, c.b);
    }
  return sum / 25;
}

// Meshes and materials an earlier test loaded chose their techniques on
// that test's display, which is gone: they are loaded anew (the gizmo, made
// once per run, lets go of its mesh first).
inline void ForgetLoadedMeshes() {
  gizmo.mesh.clear();
  Meshes.del();
  Materials.del();
}

// The GUI's harness draws no scene and empties the renderer's seams: the
// seams are put back (a renderer made installs them, all but its own
// targets calling the global one), and the scene, sky and post stages are
// made as the program's display makes them, with its colour palette 0.
// False when its targets fail.
inline Bool StartSceneRenderer() {
  std::make_unique<RendererClass>();
  RendererSeam.back_buffer = &Renderer.mainColorImage;
  RendererSeam.main_depth = &Renderer.mainDepthImage;
  RendererSeam.eye_lum[0] = &Renderer.eyeLum[0];
  RendererSeam.eye_lum[1] = &Renderer.eyeLum[1];
  Renderer.create();
  if (!Renderer.rtCreate()) return false;
  // Colour palette 0, which the program's display loads at its start.
  Display.setColorPalette(0, Images.get(u"Gfx/Fx/color palette.gfx", nullptr, false));
  Display.viewReset();
  Display.viewUpdate();  // the projection to the shaders
  return true;
}
// What the meshes and materials drawn hold goes with this test's display.
inline void StopSceneRenderer() {
  Display.setColorPalette(0, nullptr);
  ForgetLoadedMeshes();
  Renderer.del();
  Renderer.stages = RendererStages();
}

class WorldFrame : public InWorld {
 protected:
  // The world as the frame draws it; with the windows, the game's whole
  // frame (the world, then the names and windows over it).
  void drawWorld(Bool windows = false) {
    bind();
    Renderer.captureBegin(nullptr);
    if (windows) GameDraw();
    else Renderer.render(GameRender);
    frame_ = Renderer.captureEnd();
  }
  Image* frame() {
    Image* f = frame_();
    if (!f || !f->lockRead()) {
      ADD_FAILURE() << "the frame can not be read";
      return nullptr;
    }
    return f;
  }
  // The colour of the 5 x 5 pixels about p, averaged.
  Vec colour(const IntVec2& p) {
    Image* f = frame();
    if (!f) return Vec(0, 0, 0);
    Vec c = MeanColour(*f, p);
    f->unlock();
    return c;
  }
  // The sum of the colour channels there.
  Flt brightness(const IntVec2& p) {
    Vec c = colour(p);
    return c.x + c.y + c.z;
  }
  void saveFrame(CChar8* name) {
    ASSERT_TRUE(frame_);
    EXPECT_TRUE(SaveOpaqueScreenshot(*frame_(), "game", name));
  }
  // The scene renderer for the test only.
  void SetUp() override {
    ForgetLoadedMeshes();
    InWorld::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(StartSceneRenderer());
  }
  void release() override {
    frame_.clear();  // a pooled target goes with the display
    ItemEditors.tool = 0;
    InWorld::release();
    StopSceneRenderer();
  }
  RenderTargetPtr frame_;

  IntVec2 onScreen(const Vec& at) {
    Vec2 screen;
    EXPECT_TRUE(PosToScreenActive(at, screen)) << "in view";
    IntVec2 p = pixel(screen);
    EXPECT_TRUE(p.x > 2 && p.y > 2 && p.x < W - 3 && p.y < H - 3) << p.x << ", " << p.y;
    return p;
  }
  void clickAt(const IntVec2& p) {
    move(p.x, p.y), step();
    button(true, p.x, p.y), step();
    button(false, p.x, p.y), step();
  }
};

} // namespace ZR::GameTest
