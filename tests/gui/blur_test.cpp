// The blur techniques of the GUI's blurred panels, "BlurXH" and "BlurYH":
// each smooths along its own axis only, and keeps a flat colour flat.

#include "gui_fixture.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

class Blur : public Fixture {};

} // namespace

TEST_F(Blur, EachPassSmoothsAlongItsAxisOnly) {
  // Left half white, right half black; top half opaque, bottom half clear.
  Image source;
  ASSERT_TRUE(source.createTry(W, H, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  ASSERT_TRUE(source.lock(LockMode::Write));
  for (Int y = 0; y < H; y++)
    for (Int x = 0; x < W; x++) source.color(x, y, Color(x < W / 2 ? 255 : 0, 0, 0, y < H / 2 ? 255 : 0));
  source.unlock();
  Display.alpha(AlphaMode::Off);
  struct Case {
    CChar8* what;
    ShaderTech* tech;
    Bool x_smoothed;
  } cases[] = {{"BlurXH", MainShader.techs.BlurX[1], true}, {"BlurYH", MainShader.techs.BlurY[1], false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.tech);
    ASSERT_TRUE(c.tech->draw(&source, nullptr));
    Int mid = W / 2;
    Color near_edge = at(mid - 2, H / 4), far = at(mid - 20, H / 4), other = at(mid + 20, H / 4);
    EXPECT_EQ(far.r, 255);    // flat stays flat
    EXPECT_EQ(other.r, 0);
    if (c.x_smoothed) {
      EXPECT_GT(near_edge.r, 140);
      EXPECT_LT(near_edge.r, 240);
      EXPECT_EQ(at(mid - 2, H / 2 - 2).a, 255);  // the alpha edge runs along x: untouched
    } else {
      EXPECT_EQ(near_edge.r, 255);
      EXPECT_GT(at(mid - 20, H / 2 - 2).a, 140);
      EXPECT_LT(at(mid - 20, H / 2 - 2).a, 240);
    }
  }
}

namespace {

// A checkerboard of 8-pixel squares, black and white, into an image.
void Checker(Image& img) {
  ASSERT_TRUE(img.lock(LockMode::Write));
  for (Int y = 0; y < img.h(); y++)
    for (Int x = 0; x < img.w(); x++) img.color(x, y, (x / 8 + y / 8) & 1 ? Color(255, 255, 255, 255) : Color(0, 0, 0, 255));
  img.unlock();
}

// A panel that shows only its blurred background, untinted.
Panel BlurPanel(Byte alpha) {
  Panel p;
  p.shadowOpacity = 0;
  p.borderColor.a = 0;
  p.blurColor = Color(0, 0, 0, alpha);
  return p;
}

class BlurredPanel : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    RendererSeam.back_buffer = &target_;  // the target is the renderer's main colour one
    Display.alpha(AlphaMode::Blend);
  }
  // The half-size targets the pool holds.
  Int halfTargets() const {
    Int n = 0;
    for (Int i = 0; i < RenderTargets.elms(); i++) n += RenderTargets[i].w() == W / 2 && RenderTargets[i].h() == H / 2;
    return n;
  }
  void TearDown() override {
    RenderTargetPoolRelease();
    Fixture::TearDown();
  }
};

} // namespace

// Inside the panel the squares melt into grey; outside they stay sharp.
// Two half-size targets: the copy down, two passes, the draw back.
TEST_F(BlurredPanel, CheckerboardIsSmoothedInsideAndUntouchedOutside) {
  Checker(target_);
  Panel p = BlurPanel(255);
  mark();
  p.draw(screen(64, 64, 192, 192));
  EXPECT_EQ(draws(), 4u);
  EXPECT_EQ(copies(), 0u);
  EXPECT_EQ(halfTargets(), 2);
  for (Int y = 80; y < 176; y += 16)
    for (Int x = 80; x < 176; x += 16) {
      Color c = at(x + 4, y + 4);  // a square's middle
      EXPECT_GT(c.r, 50) << x << ", " << y;
      EXPECT_LT(c.r, 205) << x << ", " << y;
    }
  EXPECT_TRUE(Near(at(36, 36), Color(0, 0, 0, 255), 0));  // outside: the squares as they were
  EXPECT_TRUE(Near(at(44, 36), Color(255, 255, 255, 255), 0));
  EXPECT_TRUE(Near(at(220, 204), Color(0, 0, 0, 255), 0));
  save("PanelBlurred");
}

// Over another target the area goes into the main target too, and the
// blurred copy is weighted there by the blur colour's alpha (blend factor).
TEST_F(BlurredPanel, AnotherTargetBlendsIntoTheMainOneByTheBlurAlpha) {
  Image other;
  ASSERT_TRUE(other.createTry(W, H, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  Checker(other);
  clear(Color(0, 0, 255, 255));
  bindTarget(other);
  Panel p = BlurPanel(128);
  mark();
  p.draw(screen(64, 64, 192, 192));
  EXPECT_EQ(draws(), 4u);
  EXPECT_EQ(copies(), 1u);  // one more copy: the area into the main target (same size: texels)
  // A white square's middle: half the square, half its blur.
  Color white_square = at(88 + 4, 80 + 4);
  EXPECT_GT(white_square.r, 160);
  EXPECT_LT(white_square.r, 245);
  EXPECT_EQ(white_square.r, white_square.b);  // the main target's blue is gone under the copy
  EXPECT_TRUE(Near(at(30, 30), Color(0, 0, 255, 255), 0));  // outside the panel: untouched
  ASSERT_TRUE(other.lockRead());
  EXPECT_EQ(other.color(92, 84).r, 255);  // the drawn-over target keeps its squares
  other.unlock();
  other.del();
}
