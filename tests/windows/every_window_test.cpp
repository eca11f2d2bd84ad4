// Every window of the game-window base as one table: opened by a pushed
// key, it shows (the frame differs from the one drawn without it); Escape
// closes a window of the stack and passes a popup by; its button closes it
// and the frame is as before. A window without a closing button of its own
// (the create-dome window, whose button creates; the dome info window,
// which the player's walking closes) is closed by Escape alone.

#include <gtest/gtest.h>

#include <functional>

#include "demo_window.h"
#include "game/client/catalogue.h"
#include "game/windows/dome_windows.h"
#include "game/windows/item_info_window.h"
#include "game/windows/notifications.h"
#include "game/windows/popup.h"
#include "game/windows/window_stack.h"
#include "game_harness.h"
#include "tools/content/content_windows.h"

namespace ZR {
namespace {

using namespace gui;

constexpr Byte KeyOpen = 'O';  // the O key (keys are numbered by their letters)

class EveryWindow : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    popups::error.create();
    popups::warning.create();
    popups::okCancel.create();
    popups::yesNo.create();
    own(demo.objs);
    ASSERT_TRUE(demo.create(ContentTool::DemoWindows::knobGraph));
    catalogue::build();
    catalogue::buildCategories();
    itemInfoWindow.create();
    notifications.create();
    domeManager.create();  // and the create-dome window
    domeInfoWindow.create();
  }
  void release() override {
    domeInfoWindow.release();
    domeManager.release();
    notifications.release();
    itemInfoWindow.release();
    catalogue::items.clear();
    catalogueCategories::list.clear();
  }
  // The game's key handling as far as these windows need it: O opens the
  // window under test; Escape ends, as the game's Escape chain does, in
  // the window stack's closeTop.
  void afterGuiUpdate() override {
    if (Keyboard.pushed(KeyOpen) && open) open();
    if (Keyboard.pushed(KB_ESC)) windowStack::closeTop();
  }
  void press(Byte k) {
    key(k, true), frame();
    key(k, false), frame();
    for (Int i = 0; i < 20; i++) frame();
  }

  // A notification in the lowest slot of the stack as it was created (a
  // window Escape closed gives its slot up first).
  static void ShowNotification() {
    notifications.update();
    for (Int i = 0; i < notificationsClass::Slots; i++) {
      notificationWindows[i].slot = i;
      notifications.slots[i] = &notificationWindows[i];
    }
    notifications.add(u"New Achievement", u"Walked ten kilometres.", 2, 15);
    notifications.update();
  }

  GameTest::DemoWindow demo;
  std::function<void()> open;
};

TEST_F(EveryWindow, OpensByEventsShowsAndClosesByItsButton) {
  struct Case {
    CChar8* name;
    std::function<void()> open;
    Window* window;
    Button* button;  // null: Escape alone closes it, or `away`
    Bool escapeCloses;
    std::function<void()> away = nullptr;  // what closes a window that closes by itself
  } cases[] = {
      {"error popup", [] { popups::error.show(u"The connection was lost."); }, popups::error.window,
       popups::error.right, false},
      {"warning popup", [] { popups::warning.showWarning(u"Read this."); }, popups::warning.window,
       popups::warning.right, false},
      {"ok/cancel popup", [] { popups::okCancel.ask(u"Remove the dome?", nullptr, nullptr); }, popups::okCancel.window,
       popups::okCancel.left, false},
      {"yes/no popup", [] { popups::yesNo.show(u"Really?"); }, popups::yesNo.window, popups::yesNo.left, false},
      {"item info", [] { itemInfoWindow.showItem(300); }, itemInfoWindow.window, itemInfoWindow.okButton, true},
      {"demo window with a knob and a graph", [this] { demo.show(); }, demo.window, demo.close, true},
      {"notification", ShowNotification, notificationWindows[0].window, notificationWindows[0].close, true},
      {"dome manager", [] { domeManager.open(); }, domeManager.window, domeManager.closeButton, true},
      {"create-dome window", [] { createDomeWindow.open(); }, createDomeWindow.window, nullptr, true},
      // It follows the player's nearness to a dome: Escape leaves it (and
      // opens the in-game menu), the player away from every dome closes it.
      {"dome info", [] { domeInfoWindow.gameWindow::show(); }, domeInfoWindow.window, nullptr, false,
       [] { domeInfoWindow.update(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.window);
    frame();
    Memc<Color> without = pixels();
    open = c.open;
    press(KeyOpen);
    EXPECT_TRUE(c.window->visible());
    EXPECT_GT(differing(without, pixels()), 2000);
    press(KB_ESC);
    EXPECT_EQ(c.window->visible(), !c.escapeCloses);
    if (c.button) {
      if (c.escapeCloses) press(KeyOpen);
      clickOn(*c.button);
      for (Int i = 0; i < 20; i++) frame();
    }
    if (c.away) {
      c.away();
      for (Int i = 0; i < 20; i++) frame();
    }
    EXPECT_FALSE(c.window->visible());
    EXPECT_EQ(differing(without, pixels()), 0);
    exitRequested = false;
  }
}

} // namespace
} // namespace ZR
