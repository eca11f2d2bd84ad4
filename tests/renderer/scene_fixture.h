#pragma once
// The renderer's fixture with a small scene set: a 64 x 64 target cleared to
// opaque black, the camera at the origin looking along +Z, no material
// bound; and what drawing tests measure with: draw calls of an action, a
// matrix at a point, the pixel a world point projects to.

#include "graphics/display.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "renderer_fixture.h"

namespace ZR::RendererTest {

class SceneFixture : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(start(64, 64));
    Camera cam;
    cam.setPosDir(Vec(0, 0, 0), Vec(0, 0, 1)).set();
    Display.clear(Color(0, 0, 0, 255));
    MaterialClear();  // a material of an earlier test may have lived at the same address
  }

  template <typename F> static ULong draws(F f) {
    Gpu::Counters before = Gpu::counters();
    f();
    return (Gpu::counters() - before)[Gpu::Call::Draw];
  }
  static Matrix At(const Vec& p) {
    Matrix m;
    m.setPos(p);
    return m;
  }
  static IntVec2 PixelOf(const Vec& p) {
    Vec2 s;
    PosToScreen(p, s);
    return Renderer.screenToPixel(Rect(s.x, s.y, s.x, s.y)).min;
  }
};

} // namespace ZR::RendererTest
