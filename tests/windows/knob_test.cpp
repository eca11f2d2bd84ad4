// The knob: its dots and pointer drawn for a value (read back by pixels),
// and turned by SDL drags sideways only: past the end it stops at 1 and
// turns back at once; vertical motion and the wheel leave it. Let go by its
// window, it holds none of the images it drew.

#include <gtest/gtest.h>

#include <cmath>

#include "game/windows/knob.h"
#include "game_harness.h"

namespace ZR {
namespace {

using gui::parts::knob;

Int Turned = 0;

class Knob : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    Turned = 0;
    Slider loaded;  // as a window's set holds it
    loaded.type = GO_SLIDER;
    loaded._visible = true;
    loaded.rect(pxRect(196, 132, 316, 252));
    loaded.func([](Ptr) { Turned++; });
    k.assign(loaded);
    GUI.desktop->add(k);
  }
  void release() override { k.del(); }

  // Where a dot or the pointer of value v stands, in target pixels.
  IntVec2 along(Flt radius, Flt v) {
    Rect r = k.screenRect();
    Flt h = r.w() / 2, a = knob::Angle(v);
    return pixel(Vec2(r.center().x - radius * h * std::cos(a), r.center().y - radius * h * std::sin(a)));
  }
  static Bool Lit(const Color& c) { return GuiTest::Within(c, Color(255, 170, 40, 255), 30); }
  static Bool Unlit(const Color& c) { return GuiTest::Within(c, Color(70, 70, 78, 255), 30); }

  knob k;
};

TEST_F(Knob, DotsLightUpToTheValueAndThePointerFollows) {
  struct Case {
    Flt value;
    Int lit;
  } cases[] = {{0, 1}, {0.5f, 6}, {1, 11}};
  for (const Case& c : cases) {
    k.set(c.value, true);
    frame();
    if (c.value == 0.5f) shot("Knob");
    Int lit = 0;
    for (Int i = 0; i < 11; i++) {
      Color dot = at(along(0.95f, i * 0.1f).x, along(0.95f, i * 0.1f).y);
      EXPECT_TRUE(Lit(dot) || Unlit(dot)) << c.value << " dot " << i;
      lit += Lit(dot);
      EXPECT_EQ(Lit(dot), i < c.lit) << c.value << " dot " << i;
    }
    EXPECT_EQ(lit, c.lit) << c.value;
    IntVec2 p = along(0.65f, c.value);
    EXPECT_TRUE(GuiTest::Near(at(p.x, p.y), Color(250, 250, 250, 255), 20)) << c.value;
  }
  k.showDots(false);
  frame();
  EXPECT_FALSE(Lit(at(along(0.95f, 0).x, along(0.95f, 0).y)));
}

TEST_F(Knob, TurnsBySidewaysDragsOnly) {
  k.set(0.5f, true);
  Int x = 256, y = 192;  // the middle of the knob
  move(x, y), frame();
  button(true, x, y), frame();
  EXPECT_TRUE(k.grabbing);
  move(x, y - 60), frame();  // up: nothing
  EXPECT_FLOAT_EQ(k.value, 0.5f);
  move(x + 250, y - 60), frame();  // 1.3 screen units to the right: stops at 1
  EXPECT_FLOAT_EQ(k.value, 1);
  EXPECT_EQ(Turned, 1);
  move(x + 500, y - 60), frame();
  EXPECT_FLOAT_EQ(k.value, 1);
  move(x + 500 - 19, y - 60), frame();  // back: lower at once, by 19 pixels' worth
  EXPECT_NEAR(k.value, 1 - 19 * 2 * Display.w() / W, 0.002f);
  EXPECT_EQ(Turned, 2);
  button(false, x + 481, y - 60), frame();  // released away from the knob
  EXPECT_FALSE(k.grabbing);
  Flt v = k.value;
  move(x - 100, y), frame();
  move(x, y), frame();
  wheel(3), frame();
  EXPECT_FLOAT_EQ(k.value, v);
  EXPECT_EQ(Turned, 2);
}

// A drag begun beside the knob (as on a neighbouring knob) and carried
// over it leaves it alone; a press on it then turns it.
TEST_F(Knob, OnlyAPressOnTheKnobGrabsIt) {
  k.set(0.5f, true);
  Int x = 256, y = 192;  // the middle of the knob
  move(x - 120, y), frame();
  button(true, x - 120, y), frame();
  for (Int dx : {-60, 0, 20}) move(x + dx, y), frame();
  EXPECT_FALSE(k.grabbing);
  EXPECT_FLOAT_EQ(k.value, 0.5f);
  EXPECT_EQ(Turned, 0);
  button(false, x + 20, y), frame();
  button(true, x + 20, y), frame();
  EXPECT_TRUE(k.grabbing);
  move(x + 39, y), frame();
  EXPECT_NEAR(k.value, 0.5f + 19 * 2 * Display.w() / W, 0.002f);
  button(false, x + 39, y), frame();
}

// A knob lives as long as its window's record, past the image cache's
// contents: let go, it holds none of the images it drew, so a handle it
// kept can not later release an image loaded in the same place.
TEST_F(Knob, LetGoItHoldsNoImageItDrew) {
  frame();  // drawn: it holds its face, pointer and dots
  ImagePtr face;
  face.require(assetIds::knobBackground);
  const Image* drawn = face();
  face.clear();
  ASSERT_TRUE(Images.contains(drawn));  // the knob's own reference keeps it
  k.del();
  EXPECT_FALSE(Images.contains(drawn));
}

} // namespace
} // namespace ZR
