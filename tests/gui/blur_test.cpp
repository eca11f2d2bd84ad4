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
