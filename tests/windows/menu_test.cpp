// The in-game menu's own widgets: a menu button is only its caption, in
// the menu font, blue when on and brown when off, growing while the
// pointer is over it; the menu window goes back to level 0 every frame.

#include <gtest/gtest.h>

#include "game/windows/menu_button.h"
#include "game/windows/menu_window.h"
#include "game_harness.h"

namespace ZR {
namespace {

using gui::parts::menuButton;
using gui::parts::menuWindow;

class Menu : public GameTest::Harness {
 protected:
  // Within the rectangle: pixels not of the background, how far they
  // reach across, and the one with the most of its brightest channel (the
  // caption's full colour).
  struct Ink {
    Int pixels = 0, left = 1 << 30, right = -1;
    Color brightest{0, 0, 0, 255};
    Int width() const { return right - left + 1; }
  };
  Ink ink(Int x0, Int y0, Int x1, Int y1) {
    Ink r;
    Memc<Color> p = pixels();
    for (Int y = y0; y < y1; y++)
      for (Int x = x0; x < x1; x++) {
        const Color& c = p[y * W + x];
        if (c.r + c.g + c.b < 30) continue;
        r.pixels++;
        r.left = Min(r.left, x), r.right = Max(r.right, x);
        if (Max(c.r, Max(c.g, c.b)) > Max(r.brightest.r, Max(r.brightest.g, r.brightest.b))) r.brightest = c;
      }
    return r;
  }
};

TEST_F(Menu, ButtonIsItsCaptionColouredByItsStateGrowingUnderThePointer) {
  menuButton b;
  b.create(u"Options");
  b.mode = ButtonMode::Toggle;
  b.rect(pxRect(156, 100, 356, 160));
  GUI.desktop->add(b);
  move(500, 370);
  frame();
  Ink off = ink(156, 100, 356, 160);
  shot("MenuButtonOff");
  // The brown of off, through the font's shading: never a panel's colour.
  ASSERT_GT(off.pixels, 100);
  EXPECT_TRUE(GuiTest::Near(off.brightest, menuButton::OffColor, 40));
  EXPECT_EQ(at(158, 102), Color(0, 0, 0, 255));  // no background drawn
  EXPECT_EQ(ink(0, 0, W, 100).pixels, 0);

  b.set(true, true);
  frame();
  Ink on = ink(156, 100, 356, 160);
  EXPECT_TRUE(GuiTest::Near(on.brightest, menuButton::OnColor, 40));

  move(256, 130);  // the highlight is 1 over it: 0.12 in place of 0.1
  frame();
  frame();
  Ink lit = ink(156, 100, 356, 160);
  shot("MenuButtonLit");
  EXPECT_NEAR(Flt(lit.width()) / on.width(), 1.2f, 0.05f);
  b.del();
}

TEST_F(Menu, WindowSortsAtLevelZeroEveryFrame) {
  menuWindow menu;
  Window other;
  menu.create(pxRect(40, 40, 300, 300), u"Menu");
  other.create(pxRect(200, 100, 460, 360), u"Other");
  other.order(1);
  GUI.desktop->add(menu);
  GUI.desktop->add(other);
  menu.order(5);  // raised above the other window
  GuiObjChildren& list = GUI.desktop->children;
  ASSERT_EQ(list[list.elms() - 1], &menu);
  frame();
  EXPECT_EQ(menu.orderNum, 0);
  // Below the other window again (windows an earlier test left on the
  // desktop may stand above both).
  Int menu_at = -1, other_at = -1;
  for (Int i = 0; i < list.elms(); i++) {
    if (list[i] == &menu) menu_at = i;
    if (list[i] == &other) other_at = i;
  }
  ASSERT_GE(menu_at, 0);
  EXPECT_GT(other_at, menu_at);
  menu.del();
  other.del();
}

} // namespace
} // namespace ZR
