// The four popups from the generated popup file, answered by SDL clicks:
// each opens centred above the other windows with its own captions and
// header, its buttons close it (the error popup's Exit also asks the game
// to end), Escape passes them by, and the ok/cancel question runs only the
// callback of the question asked last.

#include <gtest/gtest.h>

#include "core/pak.h"
#include "game/windows/popup.h"
#include "game/windows/stack_window.h"
#include "game/windows/window_stack.h"
#include "game_harness.h"

namespace ZR {
namespace {

using namespace gui;

// Converts through Str8 to a std::string that owns its bytes, so the result outlives the temporary
// and a failed EXPECT_EQ prints readable text.
std::string U8(const Str& s) { return std::string(Str8(s)()); }

// Counters at namespace scope, because the callbacks given to ask capture nothing. They outlive a
// test, so SetUp zeroes them.
Int OkA = 0, OkB = 0, Cancelled = 0;

class Popups : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // windows would be built on a harness that failed to start.
    if (HasFatalFailure()) return;
    OkA = OkB = Cancelled = 0;
    createAll();
    other_.create(pxRect(10, 10, 250, 200), u"A window");
    // Hidden until a test fades it in, so tests that count the window stack see the popups alone.
    other_.hide();
    GUI.desktop->add(other_);
  }
  void release() override { other_.del(); }

  static void createAll() {
    popups::error.create();
    popups::warning.create();
    popups::okCancel.create();
    popups::yesNo.create();
  }
  // Checks of visible() after a click rely on these frames, which let a closing window finish
  // fading.
  void settle() { settleFrames(20); }

  parts::stackWindow other_;
};

TEST_F(Popups, EachOpensCentredAboveTheWindowsAndItsButtonsCloseIt) {
  struct Case {
    popup* p;
    CChar8* name;
    CChar8* header;
    CChar8 *right, *left;  // left null: hidden
    Bool exits;
  } cases[] = {
      {&popups::error, "Error", "Error", "Exit", nullptr, true},
      {&popups::warning, "Warning", "Warning", "Ok", nullptr, false},
      {&popups::okCancel, "OkCancel", "Uhm...", "Ok", "Cancel", false},
      {&popups::yesNo, "YesNo", "Hey...", "Yes", "No", false},
  };
  for (const Case& c : cases)
    for (Bool by_left : {false, true}) {
      // Error and warning have no left button, so the four rows give six passes: one each for
      // those two, two each for the questions.
      if (by_left && !c.left) continue;
      SCOPED_TRACE(std::string(c.name) + (by_left ? " left" : " right"));
      // Shown before the popup, so the popup has to rise above a window already on screen.
      other_.fadeIn();
      c.p->show(u"Something to read");
      settle();
      ASSERT_TRUE(popup::anyOpen());
      EXPECT_EQ(U8(c.p->header->text), c.header);
      EXPECT_EQ(U8(c.p->message->text), "Something to read");
      EXPECT_EQ(U8(c.p->right->text), c.right);
      EXPECT_EQ(c.p->left->visible(), c.left != nullptr);
      if (c.left) {
        EXPECT_EQ(U8(c.p->left->text), c.left);
      }
      Vec2 centre = c.p->window->screenRect().center();
      // Screen coordinates have their origin in the middle, so a centred window has its centre at
      // 0, 0.
      EXPECT_NEAR(centre.x, 0, 1e-4f);
      EXPECT_NEAR(centre.y, 0, 1e-4f);
      GuiObjChildren& desktop = GUI.desktop->children;
      EXPECT_EQ(desktop[desktop.elms() - 1], c.p->window);  // drawn last: above the other window
      EXPECT_TRUE(windowStack::contains(windowStack::MainList, c.p->window));
      if (!by_left) shot((std::string("Popup") + c.name).c_str());

      clickOn(by_left ? *c.p->left : *c.p->right);
      settle();
      EXPECT_FALSE(c.p->window->visible());
      EXPECT_FALSE(popup::anyOpen());
      EXPECT_FALSE(windowStack::contains(windowStack::MainList, c.p->window));
      EXPECT_TRUE(other_.visible());
      EXPECT_EQ(exitRequested, c.exits);
      // Cleared by hand, or the error popup's request would still be set when the warning's pass
      // expects false.
      exitRequested = false;
    }
}

TEST_F(Popups, OkCancelRunsOnlyTheCallbackOfTheLastQuestion) {
  okCancelPopup& q = popups::okCancel;
  q.ask(u"First?", [] { OkA++; }, nullptr);
  // Asked with no frame in between: the same window is reused, so the stack holds one entry and
  // the first callback is dropped.
  q.ask(u"Second?", [] { OkB++; }, nullptr);
  settle();
  EXPECT_EQ(U8(q.message->text), "Second?");
  EXPECT_EQ(windowStack::list(windowStack::MainList).elms(), 1);
  clickOn(*q.right);
  EXPECT_EQ(OkA, 0);
  EXPECT_EQ(OkB, 1);

  q.ask(u"Nothing to run?", nullptr, nullptr);  // Ok only closes
  settle();
  clickOn(*q.right);
  settle();
  EXPECT_FALSE(q.window->visible());
  // Still 1: a null callback replaces the earlier one instead of leaving it to run again.
  EXPECT_EQ(OkB, 1);

  q.ask(u"Cancel?", [] { OkA++; }, [] { Cancelled++; });
  settle();
  clickOn(*q.left);
  EXPECT_EQ(Cancelled, 1);
  EXPECT_EQ(OkA, 0);
}

// Escape goes to the next window of the stack, then opens nothing.
TEST_F(Popups, EscapePassesAPopupBy) {
  other_.fadeIn();
  popups::warning.showWarning(u"Still here");
  settle();
  // The popup opened last, yet the window beneath it is the one closed. With only the popup left,
  // the next call returns false.
  EXPECT_TRUE(windowStack::closeTop());
  settle();
  EXPECT_FALSE(other_.visible());
  EXPECT_FALSE(windowStack::closeTop());
  settle();
  EXPECT_TRUE(popups::warning.window->visible());
}

TEST_F(Popups, ASecondWarningReplacesTheTextsAndOneOkCloses) {
  warningPopup& w = popups::warning;
  w.showWarning(u"The first");
  settle();
  // The second argument replaces the default header.
  w.show(u"The second", u"Message");
  settle();
  EXPECT_EQ(U8(w.message->text), "The second");
  EXPECT_EQ(U8(w.header->text), "Message");
  EXPECT_EQ(windowStack::list(windowStack::MainList).elms(), 1);
  clickOn(*w.right);
  settle();
  EXPECT_FALSE(popup::anyOpen());
}

TEST_F(Popups, WithoutTheirFileNoneOpens) {
  // The popups made in SetUp must go first, so that createAll has to look for the file again after
  // the paks are gone.
  ResetPopups();
  Paks.del();
  createAll();
  popups::error.show(u"Lost");
  // Asking with no window must be harmless: nothing opens and nothing joins the stack.
  popups::okCancel.ask(u"Really?", [] { OkA++; }, nullptr);
  settle();
  EXPECT_FALSE(popup::anyOpen());
  EXPECT_EQ(popups::error.window, nullptr);
  EXPECT_EQ(windowStack::list(windowStack::MainList).elms(), 0);
}

} // namespace
} // namespace ZR
