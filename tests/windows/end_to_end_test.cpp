// As a new player meets the windows: the demo windows and a warning open
// from the generated content by key presses; Escape presses, through the
// game's key handling, close the windows in the reverse order of their
// opening and leave the warning, whose Ok closes it; then the knob is
// turned and the graph edited by SDL clicks and drags.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_window.h"
#include "game/windows/popup.h"
#include "game/windows/window_stack.h"
#include "game_harness.h"
#include "tools/content/content_windows.h"

namespace ZR {
namespace {

using namespace gui;

class EndToEnd : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    popups::warning.create();
    namespace Demo = ContentTool::DemoWindows;
    for (Int i = 0; i < 3; i++) {
      own(windows[i].objs);
      ASSERT_TRUE(windows[i].create(i == 0 ? Demo::knobGraph : i == 1 ? Demo::first : Demo::second));
    }
  }
  // The game's keys as far as these windows go: 1, 2 and 3 open the demo
  // windows, W a warning; Escape ends, as the game's Escape chain does
  // once nothing is edited and no menu is open, in the window stack's
  // closeTop (false: the in-game menu would open).
  void afterGuiUpdate() override {
    for (Int i = 0; i < 3; i++)
      if (Keyboard.pushed(Byte('1' + i))) windows[i].show();
    if (Keyboard.pushed('W')) popups::warning.showWarning(u"Your new dome was rejected");
    if (Keyboard.pushed(KB_ESC)) escapes.push_back(windowStack::closeTop());
  }
  void press(Byte k) {
    key(k, true), frame();
    key(k, false), frame();
    for (Int i = 0; i < 15; i++) frame();
  }
  std::string open() const {
    std::string s;
    for (Int i = 0; i < 3; i++)
      if (windows[i].isVisible()) s += Char8('1' + i);
    return s;
  }
  // A drag with the left button from one target pixel to another, in steps.
  void drag(IntVec2 from, IntVec2 to) {
    move(from.x, from.y), frame();
    button(true, from.x, from.y), frame();
    for (Int i = 1; i <= 4; i++) move(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4), frame();
    button(false, to.x, to.y), frame();
  }

  GameTest::DemoWindow windows[3];
  std::vector<Bool> escapes;
};

TEST_F(EndToEnd, EscapesCloseInReverseOrderThenTheWidgetsAreUsed) {
  for (Byte k : {'1', '2', '3', 'W'}) press(k);
  EXPECT_EQ(open(), "123");
  ASSERT_TRUE(popup::anyOpen());
  shot("Popups");

  for (CChar8* left : {"12", "1", ""}) {
    press(KB_ESC);
    EXPECT_EQ(open(), left);
    EXPECT_TRUE(popup::anyOpen());
  }
  press(KB_ESC);
  EXPECT_EQ(escapes, (std::vector<Bool>{true, true, true, false}));
  EXPECT_TRUE(popup::anyOpen());
  clickOn(*popups::warning.right);
  for (Int i = 0; i < 15; i++) frame();
  EXPECT_FALSE(popup::anyOpen());

  press('1');
  GameTest::DemoWindow& w = windows[0];
  ASSERT_TRUE(w.graph);
  // The knob half a screen unit to the right: from 0.5 to 1.
  Rect k = w.knob.screenRect();
  IntVec2 knob = pixel(k.center());
  drag(knob, IntVec2(knob.x + Int(0.5f * W / (2 * Display.w())) + 2, knob.y));
  EXPECT_FLOAT_EQ(w.knob.value, 1);

  // A point added by a click, the middle one dragged down, the last one
  // removed by a right click.
  Rect g = w.graph->screenRect();
  auto at = [&](Flt x, Flt y) { return pixel(Vec2(g.min.x + x * g.w(), g.max.y - (1 - y) * g.h())); };
  IntVec2 added = at(0.75f, 0.5f);
  click(added.x, added.y);
  ASSERT_EQ(w.points.elms(), 3);
  drag(at(0.4f, 0.9f), at(0.4f, 0.1f));
  EXPECT_NEAR(w.points[1].y, 0.1f, 0.03f);
  move(added.x, added.y), frame();
  button(true, added.x, added.y, SDL_BUTTON_RIGHT), frame();
  button(false, added.x, added.y, SDL_BUTTON_RIGHT), frame();
  EXPECT_EQ(w.points.elms(), 2);
  frame();
  shot("KnobGraph");
  EXPECT_TRUE(w.graph->changed);
}

} // namespace
} // namespace ZR
