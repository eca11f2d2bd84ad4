#pragma once
// GUI drawing on the headless device: the display with "Main", one RGBA
// render target bound as the screen (its whole area is the screen's -w..w
// by -h..h), pixels read back at named points, and pictures saved under the
// build folder's screenshots/gui/. Screen rectangles are given in target
// pixels (y down) and converted, so that tests name the pixels they read.

#include <cmath>
#include <cstdlib>

#include "graphics/shader_fixture.h"
#include "graphics/target_binding.h"
#include "gui/image_atlas.h"
#include "gui/panel.h"
#include "gui/panel_image.h"
#include "image/render_target.h"
#include "screenshot.h"
#include "tools/gui/gui_writer.h"

namespace ZR::GuiTest {

class Fixture : public ShaderTest::Fixture {
 protected:
  Int W = 256, H = 256;  // the target's size; a test's fixture may set others before SetUp

  void SetUp() override {
    ShaderTest::Fixture::SetUp();
    RendererSeam.setTargets = BindTargets;
    RendererSeam.screenToPixel = ScreenToPixel;
    RendererSeam.pixelToScreen = PixelToScreen;
    Display.modeTry(W, H, 0);  // pixel sizes of the display are those of the target
    ASSERT_TRUE(startWithMain());
    DisplayLock.lock();
    ASSERT_TRUE(target_.createTry(W, H, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
    bindTarget(target_);
    clear(Color(0, 0, 0, 255));
    before_ = Gpu::counters();
  }
  void TearDown() override {
    Batcher.clear();
    PanelImages.del();
    Panels.del();
    Images.del();
    target_.del();
    DisplayLock.unlock();
    ShaderTest::Fixture::TearDown();
  }

  // The binding the renderer makes, with screen units spread over the
  // bound target.
  static void BindTargets(Image* rt0, Image* rt1, Image* rt2, Image* rt3, Image* ds, Bool viewport, Bool read_only) {
    DisplayTest::BindTargets(rt0, rt1, rt2, rt3, ds, viewport, read_only);
    if (rt0 || ds) Display.setCoords(-1);
  }
  // Screen units and pixels of the bound target, as the renderer converts them.
  static RectI ScreenToPixel(const Rect& s) {
    Vec2 t(Flt(RendererSeam.target_size.x), Flt(RendererSeam.target_size.y));
    auto px = [&](Flt x) { return Int(std::floor((x + Display.w()) / (2 * Display.w()) * t.x + 0.5f - 0.0001f)); };
    auto py = [&](Flt y) { return Int(std::floor((Display.h() - y) / (2 * Display.h()) * t.y + 0.5f - 0.0001f)); };
    return RectI(px(s.min.x), py(s.max.y), px(s.max.x), py(s.min.y));
  }
  static Rect PixelToScreen(const RectI& p) {
    Vec2 t(Flt(RendererSeam.target_size.x), Flt(RendererSeam.target_size.y));
    auto sx = [&](Int x) { return x / t.x * 2 * Display.w() - Display.w(); };
    auto sy = [&](Int y) { return Display.h() - y / t.y * 2 * Display.h(); };
    return Rect(sx(p.min.x), sy(p.max.y), sx(p.max.x), sy(p.min.y));
  }
  void bindTarget(Image& image) { RendererSeam.setTargets(&image, nullptr, nullptr, nullptr, nullptr, false, false); }
  void clear(const Color& c) { target_.clearRT(c.asVec4()); }

  // Target pixels (y down) to screen units, and sizes in pixels to screen units.
  Vec2 screen(Flt x, Flt y) const { return Vec2(x / W * 2 * Display.w() - Display.w(), Display.h() - y / H * 2 * Display.h()); }
  Rect screen(Flt x0, Flt y0, Flt x1, Flt y1) const {
    Vec2 a = screen(x0, y1), b = screen(x1, y0);
    return Rect(a, b);
  }
  Flt sizeX(Flt pixels) const { return pixels / W * 2 * Display.w(); }
  Flt sizeY(Flt pixels) const { return pixels / H * 2 * Display.h(); }

  Color at(Int x, Int y) const {
    EXPECT_TRUE(target_.lockRead());
    Color c = target_.color(x, y);
    target_.unlock();
    return c;
  }
  ULong draws() const { return (Gpu::counters() - before_)[Gpu::Call::Draw]; }
  ULong copies() const { return (Gpu::counters() - before_)[Gpu::Call::Copy]; }
  void mark() { before_ = Gpu::counters(); }

  // The target, made opaque, as screenshots/gui/<name>.png.
  void save(CChar8* name) const { EXPECT_TRUE(SaveOpaqueScreenshot(target_, "gui", name)); }

  Image target_;

 private:
  Gpu::Counters before_;
};

// Colours compared channel by channel within tolerance: Within to count
// pixels, Near to assert one. A loop over a frame's pixels calls Within: a
// failed Near formats its message, and counting the pixels a window changed
// through Near took most of the CPU of the windows' tests.
inline Bool Within(const Color& got, const Color& want, Int tolerance = 2) {
  Int d = Max(Max(std::abs(got.r - want.r), std::abs(got.g - want.g)), Max(std::abs(got.b - want.b), std::abs(got.a - want.a)));
  return d <= tolerance;
}
inline ::testing::AssertionResult Near(const Color& got, const Color& want, Int tolerance = 2) {
  if (Within(got, want, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << Int(got.r) << ", " << Int(got.g) << ", " << Int(got.b) << ", "
                                       << Int(got.a) << "), want (" << Int(want.r) << ", " << Int(want.g) << ", "
                                       << Int(want.b) << ", " << Int(want.a) << ")";
}

} // namespace ZR::GuiTest
