// The GUI manager driven by real input: SDL events through the window and
// the input devices, frames on the driven clock, the display on the
// window. The mouse focus while a button is held, activation, tooltips,
// the Tab key, queued calls and screen changes.

#include <gtest/gtest.h>

#include <vector>

#include "gui/button.h"
#include "gui/gui_custom.h"
#include "gui/window.h"
#include "tools/gui/gui_data.h"
#include "gui_harness.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

class Manager : public Harness {
 protected:
  // A button of 64 x 32 pixels with its top-left corner at target pixel (x, y).
  Button& add(Button& b, Int x, Int y, GuiObj* parent = nullptr) {
    b.create(u"b");
    b.rect(pxRect(x, y, x + 64, y + 32));
    (parent ? *parent : static_cast<GuiObj&>(*GUI.desktop)).add(b);
    return b;
  }
  struct Counter : GuiCustom {  // the type code names the class the tree casts to
    Int activations = 0, tests = 0;
    Counter() {
      type = GO_CUSTOM;
      _visible = true;
      kbFocus = true;
    }
    GuiObj& activate() override {
      activations++;
      return GuiObj::activate();
    }
    GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& wheel) override {
      tests++;
      return GuiObj::test(ctx, pos, wheel);
    }
  };
};

TEST_F(Manager, DisplayStartCreatesTheGuiWithItsSkinAndDesktop) {
  ASSERT_TRUE(GUI.skin);
  EXPECT_EQ(GuiSkins.id(GUI.skin()), GuiSkinDefaultId());
  ASSERT_EQ(GUI.desktops.elms(), 1);
  EXPECT_EQ(GUI.desktop, &GUI.desktops[0]);
  EXPECT_TRUE(GUI.imageShadow && GUI.imageResizeX && GUI.imageDrag);
  EXPECT_EQ(GUI.desktop->_rect.max, Vec2(Display.w(), Display.h()));
}

// Pressing on a widget and dragging off keeps the mouse focus there until
// the button goes up; the object under the mouse follows the pointer.
TEST_F(Manager, APressDraggedOffKeepsTheMouseFocus) {
  Button a, b;
  add(a, 16, 16), add(b, 128, 16);
  move(20, 20);
  frame();
  EXPECT_EQ(GUI.msover, &a);
  EXPECT_EQ(GUI.ms, &a);
  button(true, 20, 20);
  frame();
  move(130, 20);
  frame();
  EXPECT_EQ(GUI.msover, &b);
  EXPECT_EQ(GUI.ms, &a);
  button(false, 130, 20);
  frame();
  EXPECT_EQ(GUI.ms, &a);  // the frame of the release still belongs to the press
  frame();
  EXPECT_EQ(GUI.ms, &b);
}

// Two mouse buttons pushed in one frame activate the widget once; the hit
// test runs once a frame.
TEST_F(Manager, OneActivationAndOneHitTestAFrame) {
  Counter c;
  c._rect = pxRect(0, 0, 100, 100);
  GUI.desktop->add(c);
  move(50, 50);
  frame();
  c.tests = 0;
  button(true, 50, 50, SDL_BUTTON_LEFT);
  button(true, 50, 50, SDL_BUTTON_RIGHT);
  frame();
  EXPECT_EQ(c.activations, 1);
  EXPECT_EQ(c.tests, 1);
  EXPECT_EQ(GUI.kb, &c);
}

// Calls queued by queued calls run in the next frame.
TEST_F(Manager, CallsQueuedByCallsRunNextFrame) {
  static std::vector<Int> ran;
  ran.clear();
  GUI.addFuncCall([](Ptr) {
    ran.push_back(1);
    GUI.addFuncCall([](Ptr) { ran.push_back(2); }, nullptr);
  }, nullptr);
  frame();
  EXPECT_EQ(ran, std::vector<Int>{1});
  frame();
  EXPECT_EQ(ran, (std::vector<Int>{1, 2}));
}

// Tab and Shift+Tab through SDL keys step the focus and wrap; Alt+Tab is
// left to the window system and Tab is not eaten then.
TEST_F(Manager, TabKeysStepTheFocus) {
  Window w;
  w.create(pxRect(0, 0, 256, 128));
  GUI.desktop->add(w);
  Button a, b, c;
  add(a, 0, 0, &w), add(b, 80, 0, &w), add(c, 160, 0, &w);
  a.activate();
  auto tab = [&](Byte modifier) {
    if (modifier) {
      key(modifier, true);
      frame();
    }
    key(KB_TAB, true);
    frame();
    key(KB_TAB, false);
    if (modifier) key(modifier, false);
    frame();
  };
  tab(0);
  EXPECT_EQ(GUI.kb, &b);
  tab(KB_LSHIFT);
  EXPECT_EQ(GUI.kb, &a);
  tab(KB_LSHIFT);
  EXPECT_EQ(GUI.kb, &c);  // wrapped to the last stop
  tab(KB_LALT);
  EXPECT_EQ(GUI.kb, &c);
}

// A tooltip waits until the pointer rested descDelay on its widget; moving
// restarts the wait, and a widget that slides under a resting pointer
// shows none until the mouse moves.
TEST_F(Manager, TooltipWaitsForTheRestingPointer) {
  Button a, b;
  add(a, 16, 16).desc(u"first");
  add(b, 16, 100).desc(u"second");
  move(20, 20);
  frame();
  EXPECT_EQ(GUI.descObj, &a);
  Flt start = GUI.descTime;
  frame(200);
  move(22, 22);
  frame(16);
  EXPECT_GT(GUI.descTime, start);  // restarted by the movement
  b.move(a._rect.min - b._rect.min + Vec2(0, 0));
  a.hide();
  frame();
  EXPECT_EQ(GUI.ms, &b);
  EXPECT_EQ(GUI.descObj, nullptr);  // slid under a resting pointer
  move(24, 24);
  frame();
  EXPECT_EQ(GUI.descObj, &b);
}

// A tooltip near the right and bottom edges stays on screen: it ends at the
// right edge and flips above the pointer.
TEST_F(Manager, TooltipsStayOnScreen) {
  Button a;
  add(a, 190, 220).desc(u"a tooltip wider than the space right of the pointer");
  move(240, 240);
  while (GUI.descObj != &a || Time.appTime() - GUI.descTime < 0.35f) frame();
  const Color desc = GuiTool::GuiDataColor::Desc;
  Int above = 0, below = 0, right = 0;
  ASSERT_TRUE(target.lockRead());
  for (Int y = 0; y < H; y++)
    for (Int x = 0; x < W; x++)
      if (Within(target.color(x, y), desc, 20)) (y < 240 ? above : below)++, right = Max(right, x);
  target.unlock();
  EXPECT_GT(above, 50);
  EXPECT_EQ(below, 0);
  EXPECT_GE(right, W - 3);  // shifted left to end at the edge (inside its border)
  save("TooltipAtTheEdge");
}

// A change of the window's size reaches the GUI through the display: every
// desktop covers the new screen.
TEST_F(Manager, ScreenResizeCoversTheNewScreen) {
  Display.modeTry(320, 160, 0);
  frame();
  EXPECT_EQ(GUI.desktop->_rect.max, Vec2(Display.w(), Display.h()));
  EXPECT_EQ(GUI.desktop->_rect.min, Vec2(-Display.w(), -Display.h()));
}

} // namespace
