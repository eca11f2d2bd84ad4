// The render-target pool, copies and clears of images on the device, the
// screen fade and the colour palettes, on llvmpipe with pixels read back.
// The renderer's target binding is a double that binds through the GPU
// layer.

#include "graphics/display_viewport.h"
#include "image/display_images.h"
#include "image/image.h"
#include "image/render_target.h"
#include "shader_fixture.h"
#include "target_binding.h"

using namespace ZR;
using ZR::DisplayTest::BindTargets;

namespace {

class Targets : public ShaderTest::Fixture {
 protected:
  void SetUp() override {
    ShaderTest::Fixture::SetUp();
    RendererSeam.setTargets = BindTargets;
    InstallDisplayImageSteps();
  }
  void TearDown() override {
    for (Gpu::Format f : refused_) Gpu::refuse(f, 0);
    Display.setFade(0, false);
    Display.viewMain = Display.viewActive = DisplayViewport();
    RenderTargetPoolRelease();
    RenderTargetPoolReset();
    ShaderTest::Fixture::TearDown();
  }
  void refuse(Gpu::Format f, UInt uses) {
    Gpu::refuse(f, uses);
    refused_.push_back(f);
  }
  // Level 0 of a colour target, read back.
  static Color at(const Image& img, Int x, Int y) {
    EXPECT_TRUE(img.lockRead());
    Color c = img.color(x, y);
    img.unlock();
    return c;
  }
  // Every pixel of the target one colour.
  static void fill(Image& img, const Color& c) { img.clearRT(c.asVec4()); }

 private:
  std::vector<Gpu::Format> refused_;
};

/******************************************************************************/
// The pool

TEST_F(Targets, PoolHandsOutFreeTargetsAndReusesThem) {
  ASSERT_TRUE(start());
  RenderTargetDesc desc(32, 16, RenderTargetKind::RGBA);
  RenderTargetPtr a, b, c;
  a.get(desc);
  b.get(desc);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a(), b());
  EXPECT_EQ(a->type, ImageType::R8G8B8A8);
  EXPECT_EQ(a->size, IntVec(32, 16, 1));
  EXPECT_EQ(a->ref_count, 1);
  {
    RenderTargetPtr copy = a;
    EXPECT_EQ(a->ref_count, 2);
  }
  EXPECT_EQ(a->ref_count, 1);
  RenderTargetImage *first = a(), *second = b();
  a.clear();
  b.clear();
  Int made = RenderTargets.elms();
  c.get(desc);
  EXPECT_EQ(RenderTargets.elms(), made);
  EXPECT_TRUE(c() == first || c() == second);
  EXPECT_EQ(c->ref_count, 1);

  // Other sizes and kinds keep the pool sorted by width, height, type, samples.
  RenderTargetPtr d, e, f;
  d.get(RenderTargetDesc(8, 64, RenderTargetKind::ONE));
  e.get(RenderTargetDesc(32, 8, RenderTargetKind::F16));
  f.get(RenderTargetDesc(32, 16, RenderTargetKind::DS));
  for (Int i = 1; i < RenderTargets.elms(); i++) {
    const Image &p = RenderTargets[i - 1], &q = RenderTargets[i];
    EXPECT_TRUE(p.size.x < q.size.x || (p.size.x == q.size.x && (p.size.y < q.size.y || (p.size.y == q.size.y &&
                                                                                          p.type <= q.type))))
        << i;
  }
  EXPECT_EQ(d->type, ImageType::R8);
  EXPECT_EQ(f->type, ImageType::D24S8);
  EXPECT_NE(f->dsv, nullptr);
  // The main depth buffer is lent to a request of its size.
  RendererSeam.main_depth = f();
  RenderTargetPtr g;
  g.getDS(32, 16);
  EXPECT_EQ(g(), f());
  EXPECT_EQ(f->ref_count, 2);
}

TEST_F(Targets, RefusedTypesFallBackAndStayLast) {
  ASSERT_TRUE(start());
  refuse(Gpu::Format::R10G10B10A2_UNORM, Gpu::USE_RENDER_TARGET);
  RenderTargetDesc desc(16, 16, RenderTargetKind::RGB);
  RenderTargetPtr a;
  ASSERT_TRUE(a.find(desc));
  EXPECT_EQ(desc.type, ImageType::R8G8B8A8);
  EXPECT_EQ(a->type, ImageType::R8G8B8A8);
  EXPECT_EQ(RenderTargetAvailability(ImageType::R10G10B10A2, false), 1);
  EXPECT_EQ(RenderTargetAvailability(ImageType::R8G8B8A8, false), 2);
  const ImageType* list = RenderTargetTypes(RenderTargetKind::RGB, false);
  EXPECT_EQ(list[0], ImageType::R8G8B8A8);
  EXPECT_EQ(list[1], ImageType::None);
  EXPECT_EQ(list[7], ImageType::R10G10B10A2);
  // The multisampled lists learn on their own.
  EXPECT_EQ(RenderTargetTypes(RenderTargetKind::RGB, true)[0], ImageType::R10G10B10A2);

  // D24X8 and D24S8 are one texture format on this device: refusing it
  // sends "DS" past both, to D32.
  refuse(Gpu::Format::R24G8_TYPELESS, Gpu::USE_DEPTH_STENCIL);
  RenderTargetDesc ds(16, 16, RenderTargetKind::DS);
  RenderTargetPtr b;
  ASSERT_TRUE(b.find(ds));
  EXPECT_EQ(ds.type, ImageType::D32);
  EXPECT_EQ(RenderTargetAvailability(ImageType::D24X8, false), 1);
  const ImageType* depth = RenderTargetTypes(RenderTargetKind::DS, false);
  EXPECT_EQ(depth[0], ImageType::D32);
  EXPECT_EQ(depth[6], ImageType::D24S8);
  EXPECT_EQ(depth[7], ImageType::D24X8);

  RenderTargetPoolReset();
  EXPECT_EQ(RenderTargetTypes(RenderTargetKind::RGB, false)[0], ImageType::R10G10B10A2);
  EXPECT_EQ(RenderTargetAvailability(ImageType::R10G10B10A2, false), 0);
}

// A type that failed for one kind is skipped by another kind that lists it
// first, which goes on to its next type instead of failing.
TEST_F(Targets, TypeLearntByOneKindIsSkippedByAnother) {
  ASSERT_TRUE(start());
  refuse(Gpu::Format::R8_UNORM, Gpu::USE_RENDER_TARGET);
  refuse(Gpu::Format::R8G8_UNORM, Gpu::USE_RENDER_TARGET);
  RenderTargetDesc one(8, 8, RenderTargetKind::ONE);
  RenderTargetPtr a, b;
  ASSERT_TRUE(a.find(one));
  EXPECT_EQ(one.type, ImageType::R8G8B8A8);
  EXPECT_EQ(RenderTargetAvailability(ImageType::R8G8, false), 1);
  RenderTargetDesc two(8, 8, RenderTargetKind::TWO);
  ASSERT_TRUE(b.find(two));
  EXPECT_EQ(two.type, ImageType::R8G8B8A8);
  EXPECT_NE(a(), b());
  const ImageType* list = RenderTargetTypes(RenderTargetKind::TWO, false);
  EXPECT_EQ(list[0], ImageType::R8G8B8A8);
  EXPECT_EQ(list[7], ImageType::R8G8);
}

TEST_F(Targets, NoTypeOfTheKindIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        if (!start()) return;
        refuse(Gpu::Format::R32_FLOAT, Gpu::USE_RENDER_TARGET);
        refuse(Gpu::Format::R16_FLOAT, Gpu::USE_RENDER_TARGET);
        RenderTargetDesc desc(24, 12, RenderTargetKind::F32);
        RenderTargetPtr p;
        if (p.find(desc)) return;  // false without dying
        p.get(RenderTargetDesc(24, 12, RenderTargetKind::F32));
      },
      "Can't create Render Target 24x12 F32, samples:1");
}

/******************************************************************************/
// Copies

TEST_F(Targets, CopyStretchesAndPlacesRectangles) {
  ASSERT_TRUE(startWithMain());
  Image src, dest;
  ASSERT_TRUE(src.createTry(2, 2, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  ASSERT_TRUE(dest.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  // Four quadrant colours into the source, one pixel each.
  const Color colors[4] = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255),
                           Color(255, 255, 255, 255)};
  Image soft;
  ASSERT_TRUE(soft.createTry(2, 2, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1));
  for (Int i = 0; i < 4; i++) soft.color(i % 2, i / 2, colors[i]);
  soft.copyHw(src, false);  // a soft image cannot be drawn: nothing happens
  ASSERT_TRUE(src.lock(LockMode::Write));
  for (Int i = 0; i < 4; i++) src.color(i % 2, i / 2, colors[i]);
  src.unlock();

  // Stretched with linear filtering: the two outer pixels of each quarter
  // sample inside its texel's half, clamped to the edge.
  src.copyHw(dest, false);
  for (Int y : {0, 1, 6, 7})
    for (Int x : {0, 1, 6, 7}) EXPECT_EQ(at(dest, x, y), colors[(y / 4) * 2 + x / 4]) << x << "," << y;

  // Rectangles: all of a white source into a 2 x 4 place.
  fill(dest, Color(0, 0, 0, 0));
  fill(src, Color(255, 255, 255, 255));
  RectI from(1, 0, 2, 2), to(2, 4, 4, 8);
  src.copyHw(dest, false, &from, &to);
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++)
      EXPECT_EQ(at(dest, x, y), x >= 2 && x < 4 && y >= 4 ? colors[3] : Color(0, 0, 0, 0)) << x << "," << y;

  dest.copyHw(dest, false);  // into itself: nothing
  EXPECT_EQ(at(dest, 3, 7), colors[3]);
  EXPECT_EQ(at(dest, 0, 0), Color(0, 0, 0, 0));
}

// Pixel for pixel between equal sizes: into a target of the source's type
// (a texel copy) and of another type (the drawn quad), the same pixels, and
// nothing outside the rectangle.
TEST_F(Targets, CopyOfEqualSizesKeepsEveryPixel) {
  ASSERT_TRUE(startWithMain());
  Image src;
  ASSERT_TRUE(src.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  auto pixel = [](Int x, Int y) { return Color(Byte(x * 30 + 1), Byte(y * 30 + 2), Byte(x * y + 3), Byte(200 + x + y)); };
  ASSERT_TRUE(src.lock(LockMode::Write));
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++) src.color(x, y, pixel(x, y));
  src.unlock();
  struct Case {
    const RectI *from, *to;
    IntVec2 shift;  // dest pixel = source pixel + shift inside the rectangle
  };
  const RectI from(1, 2, 4, 7), to(4, 1, 7, 6);
  const Case cases[] = {{nullptr, nullptr, {0, 0}}, {&from, &to, {3, -1}}};
  for (ImageType type : {ImageType::R8G8B8A8, ImageType::F16_4})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << Int(type) << (c.from ? " rectangle" : " whole"));
      Image dest;
      ASSERT_TRUE(dest.createTry(8, 8, 1, type, ImageMode::RenderTarget, 1));
      fill(dest, Color(0, 0, 0, 0));
      src.copyHw(dest, false, c.from, c.to);
      for (Int y = 0; y < 8; y++)
        for (Int x = 0; x < 8; x++) {
          Int sx = x - c.shift.x, sy = y - c.shift.y;
          Bool inside = !c.to || (x >= c.to->min.x && x < c.to->max.x && y >= c.to->min.y && y < c.to->max.y);
          EXPECT_EQ(at(dest, x, y), inside ? pixel(sx, sy) : Color(0, 0, 0, 0)) << x << "," << y;
        }
    }
}

// The smaller image's edges are rounded first; the larger one's follow by
// the ratio of the sides.
TEST_F(Targets, ScreenRectangleCopyScalesTheSmallerEdges) {
  Display.modeTry(256, 256, 0);
  ASSERT_TRUE(startWithMain());
  Image big, small;
  ASSERT_TRUE(big.createTry(1024, 4, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  ASSERT_TRUE(small.createTry(256, 4, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  fill(big, Color(255, 255, 255, 255));
  fill(small, Color(0, 0, 0, 255));
  // u from 0.2 to 0.3: the small image's edges 51 and 77 (51.2 and 76.8
  // rounded), the big one's 204 and 308.
  Flt w = Display.w();
  Rect screen(-w + 0.4f * w, -Display.h(), -w + 0.6f * w, Display.h());
  big.copyHw(small, false, screen);
  EXPECT_EQ(at(small, 50, 1).r, 0);
  EXPECT_EQ(at(small, 51, 1).r, 255);
  EXPECT_EQ(at(small, 76, 1).r, 255);
  EXPECT_EQ(at(small, 77, 1).r, 0);

  // The other way the source's edges come first.
  fill(big, Color(0, 0, 0, 255));
  fill(small, Color(255, 255, 255, 255));
  small.copyHw(big, false, screen);
  EXPECT_EQ(at(big, 203, 1).r, 0);
  EXPECT_EQ(at(big, 204, 1).r, 255);
  EXPECT_EQ(at(big, 307, 1).r, 255);
  EXPECT_EQ(at(big, 308, 1).r, 0);

  Image empty;  // nothing to draw into, nothing to scale by
  big.copyHw(empty, false, screen);
  EXPECT_FALSE(empty.is());
}

// A 4-sample target whose left pixel has two white and two black samples: a
// quad drawn over half the pixel covers the samples at x 0.375 and 0.125.
class Multisampled : public Targets {
 protected:
  void make(Image& ms) {
    ASSERT_TRUE(ms.createTryEx(2, 1, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1, 4, ImageType::None));
    ASSERT_EQ(ms.samples, 4);
    ms.clearRT(Vec4(0, 0, 0, 1));
    MutexLocker lock(DisplayLock);
    BindTargets(&ms, nullptr, nullptr, nullptr, nullptr, false, false);
    Gpu::Viewport v;
    v.w = 0.5f;
    v.h = 1;
    Gpu::setViewport(v);
    DrawSetCol(Vec4(1, 1, 1, 1));
    v.w = 2;  // as the display's state cache has it
    Gpu::setViewport(v);
  }
};

TEST_F(Multisampled, CopyMsReadsOneOrEverySample) {
  ASSERT_TRUE(startWithMain());
  Image ms, one, all;
  make(ms);
  ASSERT_TRUE(one.createTry(2, 1, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  ASSERT_TRUE(all.createTry(2, 1, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  ms.copyMs(one, false, false);  // "DrawMs1": the first sample
  ms.copyMs(all, false, true);   // "DrawMsN": the samples averaged
  EXPECT_EQ(at(one, 0, 0).r, 255);
  EXPECT_EQ(at(one, 1, 0).r, 0);
  EXPECT_NEAR(at(all, 0, 0).r, 128, 1);
  EXPECT_EQ(at(all, 1, 0).r, 0);

  Image resolved;
  ASSERT_TRUE(resolved.resolve(ms));
  EXPECT_EQ(resolved.size, IntVec(2, 1, 1));
  EXPECT_EQ(resolved.hw_type, ImageType::R8G8B8A8);
  EXPECT_EQ(resolved.samples, 1);
  EXPECT_EQ(at(resolved, 0, 0).r, 128);
  EXPECT_EQ(at(resolved, 1, 0).r, 0);
  Image empty;
  EXPECT_FALSE(resolved.resolve(empty));
}

/******************************************************************************/
// Clears

TEST_F(Targets, ClearViewportDrawsOrClears) {
  ASSERT_TRUE(startWithMain());
  Image target, other;
  ASSERT_TRUE(target.createTry(8, 8, 1, ImageType::F16_4, ImageMode::RenderTarget, 1));
  ASSERT_TRUE(other.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  BindTargets(&other, nullptr, nullptr, nullptr, nullptr, false, false);
  RendererSeam.target_size = IntVec2(8, 8);
  Display.viewMain.setRect(RectI(2, 2, 6, 6));
  ASSERT_FALSE(Display.viewMain.full);
  auto value = [&](Int x, Int y) {
    EXPECT_TRUE(target.lockRead());
    Vec4 c = target.floatColor(x, y);
    target.unlock();
    return c;
  };
  target.clearViewport(Vec4(2, 0, 0, 1));  // outside 0..1: drawn with "SetCol"
  EXPECT_EQ(value(3, 3).x, 2);
  EXPECT_EQ(value(1, 1).x, 0);
  EXPECT_EQ(value(6, 6).x, 0);
  EXPECT_EQ(RendererSeam.cur[0], &other);  // bound again afterwards

  target.clearViewport(Vec4(1, 0, 0, 1));  // a byte colour: Display.clearCol
  EXPECT_EQ(value(5, 5).x, 1);
  EXPECT_EQ(value(6, 5).x, 0);

  Display.viewMain.setRect(RectI(0, 0, 8, 8));
  target.clearViewport(Vec4(0.5f, 0, 0, 1));  // the whole target: clearRT
  EXPECT_EQ(value(7, 7).x, 0.5f);
}

TEST_F(Targets, DisplayClearsActOnTheCurrentTargets) {
  ASSERT_TRUE(startWithMain());
  Image color, depth;
  ASSERT_TRUE(color.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  ASSERT_TRUE(depth.createTry(4, 4, 1, ImageType::D24S8, ImageMode::MainDepthStencil, 1));
  Display.clear(Color(10, 20, 30, 40));  // nothing bound: nothing to clear
  BindTargets(&color, nullptr, nullptr, nullptr, &depth, false, false);
  Display.clear(Color(10, 20, 30, 40));
  EXPECT_EQ(at(color, 3, 3), Color(10, 20, 30, 40));
  Display.clearDS(7);
  Display.viewMain.setRect(RectI(0, 0, 2, 4));
  BindTargets(&color, nullptr, nullptr, nullptr, &depth, true, false);
  Display.clearCol(Color(200, 0, 0, 255));  // the left half by a draw
  EXPECT_EQ(at(color, 1, 3), Color(200, 0, 0, 255));
  EXPECT_EQ(at(color, 2, 3), Color(10, 20, 30, 40));
}

/******************************************************************************/
// The screen fade and the colour palettes

TEST_F(Targets, FadeCapturesTheBackBufferAndEnds) {
  ASSERT_TRUE(startWithMain());
  Image back;
  ASSERT_TRUE(back.createTry(16, 8, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  fill(back, Color(1, 2, 3, 255));
  RendererSeam.back_buffer = &back;
  Display.setFade(2, true);
  ScreenFadeState s = ScreenFade();
  ASSERT_TRUE(s.image);
  EXPECT_EQ(s.duration, 2);
  EXPECT_EQ(s.progress, 0);
  EXPECT_EQ(s.image->size, IntVec(16, 8, 1));
  EXPECT_EQ(at(*s.image, 15, 7), Color(1, 2, 3, 255));
  Display.setFade(0, false);
  EXPECT_FALSE(ScreenFade().image);
  for (Int i = 0; i < RenderTargets.elms(); i++) EXPECT_EQ(RenderTargets[i].ref_count, 0);

  Display.setFade(1, false);  // the next drawn frame is captured
  EXPECT_TRUE(ScreenFade().armed);
  EXPECT_FALSE(ScreenFade().image);
  Display.fadeDraw();
  EXPECT_FALSE(ScreenFade().armed);
  EXPECT_TRUE(ScreenFade().image);
  Display.fadeClear();
  EXPECT_FALSE(ScreenFade().image);
}

TEST_F(Targets, PaletteKeepsASoftCopy) {
  ASSERT_TRUE(start());
  Image img;
  ASSERT_TRUE(img.createTry(4, 2, 1, ImageType::B8G8R8A8, ImageMode::Soft, 1));
  for (Int x = 0; x < 4; x++) img.color(x, 1, Color(Byte(x * 60), 7, 9, 255));
  ASSERT_TRUE(img.save(u"palette.gfx"));
  Image* cached = Images.get(u"palette.gfx");
  ASSERT_TRUE(cached);
  Display.setColorPalette(1, cached);
  const Image& copy = ColorPalette(1);
  EXPECT_EQ(ColorPaletteSource(1), cached);
  EXPECT_EQ(copy.hw_type, ImageType::R8G8B8A8);
  EXPECT_TRUE(copy.soft());
  EXPECT_EQ(copy.mip_maps, 1);
  EXPECT_EQ(copy.color(3, 1), Color(180, 7, 9, 255));
  Display.setColorPalette(1, nullptr);
  EXPECT_FALSE(ColorPalette(1).is());
  EXPECT_FALSE(ColorPaletteSource(1));
  Images.decRef(cached);
}

} // namespace
