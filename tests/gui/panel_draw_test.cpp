// Panels drawn on llvmpipe over a grey background and read back: the reset
// panel, colours that scale every alpha, mirrored and flipped side images,
// and nothing drawn outside the outer rectangle.

#include "gui_fixture.h"
#include "renderer/text_style.h"
#include "tools/gui/gui_data.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

const Color Grey(128, 128, 128, 255);

class Panels_ : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    Str8 error;
    ASSERT_TRUE(GuiTool::WriteGuiData(Str("."), error)) << error();  // the shadow image among it
    shadow_.require(Str("Gui/shadow.gfx"));
    Shadow = shadow_();
    hook_ = GuiSkinHook;
    GuiSkinHook.shadow = [] { return Shadow; };
    Display.alpha(AlphaMode::Blend);
    clear(Grey);
  }
  void TearDown() override {
    GuiSkinHook = hook_;
    shadow_.clear();
    Fixture::TearDown();
  }
  // An image file of two colours: top and bottom halves, or left and right.
  static void TwoColours(CChar8* name, const Color& a, const Color& b, Bool across) {
    GuiTool::Picture p(16, 16, a);
    if (across) p.fill(8, 0, 16, 16, b);
    else p.fill(0, 8, 16, 16, b);
    File f;
    ASSERT_TRUE(f.writeTry(Str(name)()));
    GuiTool::WriteImage(f, p);
    ASSERT_TRUE(f.flush());
  }

  static inline const Image* Shadow = nullptr;
  ImagePtr shadow_;
  GuiSkinHooks hook_;
};

} // namespace

// The shadow frame (alpha 170, 0.035 around), a white centre and outline.
TEST_F(Panels_, ResetPanelDrawsShadowFrameCentreAndOutline) {
  Panel p;
  mark();
  p.draw(screen(64, 64, 192, 192));
  EXPECT_TRUE(Near(at(128, 128), Color(255, 255, 255, 255)));
  EXPECT_TRUE(Near(at(64, 128), Color(255, 255, 255, 255)));   // the outline
  EXPECT_LT(at(63, 128).r, 60);                                 // the shadow just outside
  EXPECT_TRUE(Near(at(128, 64 - Int(0.035f / sizeY(1)) - 2), Grey));  // beyond its size
  save("PanelReset");

  // Without a centre: the outline over the background.
  clear(Grey);
  p.centerColor.a = 0;
  p.draw(screen(64, 64, 192, 192));
  EXPECT_TRUE(Near(at(128, 128), Grey));
  EXPECT_TRUE(Near(at(64, 128), Color(255, 255, 255, 255)));
  EXPECT_TRUE(Near(at(191, 128), Color(255, 255, 255, 255)));
}

// Colour (255, 255, 255, 128) halves every alpha: the centre's, the
// outline's and the shadow's ((128 x 170 + 128) / 255 = 85, rounded).
TEST_F(Panels_, HalfAlphaColourHalvesEveryAlpha) {
  Panel p;
  p.borderColor.a = 0;
  p.draw(Color(255, 255, 255, 128), screen(64, 64, 192, 192));
  EXPECT_TRUE(Near(at(128, 128), Color(192, 192, 192, 255), 3));
  Color full_shadow(43, 43, 43, 255), half_shadow(85, 85, 85, 255);  // grey under alpha 170 and 85
  EXPECT_TRUE(Near(at(63, 128), half_shadow, 8));
  clear(Grey);
  p.draw(screen(64, 64, 192, 192));
  EXPECT_TRUE(Near(at(63, 128), full_shadow, 8));
}

// The same image on top and bottom: the bottom copy upside down. Side images
// without a frame: the left copy mirrored.
TEST_F(Panels_, BottomCopyIsFlippedAndLeftSideMirrored) {
  TwoColours("updown.gfx", Color(255, 0, 0, 255), Color(0, 0, 255, 255), false);
  TwoColours("leftright.gfx", Color(0, 255, 0, 255), Color(255, 255, 0, 255), true);
  File f;
  f.writeMem();
  PanelParams params;
  params.shadowOpacity = 0;
  params.centerColor.a = params.borderColor.a = 0;
  params.topSize = params.bottomSize = params.sideSize = sizeY(32);
  PanelNames names;
  names.topImage = names.bottomImage = u"updown.gfx";
  names.sideImage = u"leftright.gfx";
  GuiTool::WritePanel(f, params, names);
  f.pos(0);
  Panel p;
  ASSERT_TRUE(p.load(f, Str()));
  p.draw(screen(64, 64, 192, 192));
  const struct {
    CChar8* what;
    Int x, y;
    Color want;
  } points[] = {
      {"top image, above the edge: its top half", 128, 56, Color(255, 0, 0, 255)},
      {"top image, below the edge: its bottom half", 128, 72, Color(0, 0, 255, 255)},
      {"bottom copy upside down, above the edge: its bottom half", 128, 184, Color(0, 0, 255, 255)},
      {"bottom copy upside down, below the edge: its top half", 128, 200, Color(255, 0, 0, 255)},
      {"right side, inside the edge: its left half", 186, 128, Color(0, 255, 0, 255)},
      {"right side, outside: its right half", 198, 128, Color(255, 255, 0, 255)},
      {"left side mirrored, outside", 58, 128, Color(255, 255, 0, 255)},
      {"left side mirrored, inside", 70, 128, Color(0, 255, 0, 255)},
  };
  for (const auto& q : points) EXPECT_TRUE(Near(at(q.x, q.y), q.want, 4)) << q.what;
  save("PanelSides");
}

// Everything drawn lies inside the outer rectangle.
TEST_F(Panels_, NothingIsDrawnOutsideTheOuterRectangle) {
  TwoColours("corner.gfx", Color(255, 0, 0, 255), Color(0, 0, 255, 255), true);
  File f;
  f.writeMem();
  PanelParams params;
  params.shadowShifted = true, params.shadowOffset = sizeX(6);
  params.borderSize = -sizeX(3);
  params.topCornerSize = params.bottomCornerSize = sizeY(20);
  params.topCornerOffset = Vec2(sizeX(4), sizeY(4));
  PanelNames names;
  names.topCornerImage = names.bottomCornerImage = u"corner.gfx";
  GuiTool::WritePanel(f, params, names);
  f.pos(0);
  Panel p;
  ASSERT_TRUE(p.load(f, Str()));
  Rect rect = screen(80, 80, 176, 176), outer;
  p.outerRect(rect, outer);
  p.draw(rect);
  // The outer rectangle in pixels (y down), one pixel of rounding allowed.
  Int x0 = Int((outer.min.x + Display.w()) / sizeX(1)) - 1, x1 = Int((outer.max.x + Display.w()) / sizeX(1)) + 1;
  Int y0 = Int((Display.h() - outer.max.y) / sizeY(1)) - 1, y1 = Int((Display.h() - outer.min.y) / sizeY(1)) + 1;
  EXPECT_LT(x0, 80 - 10);  // the corner images reach out
  Int outside = 0, changed = 0;
  ASSERT_TRUE(target_.lockRead());
  for (Int y = 0; y < H; y++)
    for (Int x = 0; x < W; x++)
      if (x < x0 || x > x1 || y < y0 || y > y1) {
        outside++;
        if (!Within(target_.color(x, y), Grey, 1)) changed++;
      }
  target_.unlock();
  EXPECT_GT(outside, 1000);
  EXPECT_EQ(changed, 0);
}
