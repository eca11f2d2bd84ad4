// The loading window: its text and bar at 0 and 100 percent, the tip from
// the fixed list, and centred on the screen when opened.

#include <gtest/gtest.h>

#include "game/windows/loading_window.h"
#include "game_harness.h"

namespace ZR {
namespace {

using gui::loadingWindow;

// The window is one global object shared by the tests, so each test creates it in SetUp and gives
// it up in release.
class Loading : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    // A fatal failure in the base SetUp only returns from that call, so without this check the
    // window would be created on a failed harness.
    if (HasFatalFailure()) return;
    loadingWindow.create();
    ASSERT_NE(loadingWindow.window, nullptr);
  }
  void release() override { loadingWindow.release(); }
};

TEST_F(Loading, TextAndBarFollowTheProgress) {
  struct Row {
    Int percent;
    CChar8* text;
    Flt bar;
  } rows[] = {{0, "Loading at 0%", 0}, {37, "Loading at 37%", 0.37f}, {100, "Loading at 100%", 1}};
  for (const Row& r : rows) {
    loadingWindow.setProgress(r.percent);
    EXPECT_EQ(std::string(Str8(loadingWindow.loadingText->text)()), r.text);
    EXPECT_FLOAT_EQ(loadingWindow.progress->value, r.bar);
  }
}

TEST_F(Loading, ElevenTipsInOrderAndOneShown) {
  // Fatal, so that a shorter list ends the test before tips 3 and 10 are read.
  ASSERT_EQ(loadingWindow.tips.elms(), 11);
  EXPECT_EQ(std::string(Str8(loadingWindow.tips[3])()), "You can deselect an object by pressing Escape.");
  EXPECT_EQ(std::string(Str8(loadingWindow.tips[10])()), "There is no god.");
  Bool listed = false;
  // Compare gives 0 for equal texts, hence the negation; whichever tip is shown, one match is
  // enough.
  for (Int i = 0; i < 11; i++) listed |= !Compare(loadingWindow.tips[i](), loadingWindow.tip->text(), true);
  EXPECT_TRUE(listed);
}

TEST_F(Loading, OpensCentredAtOnceAndShows) {
  frame();
  // Taken before opening, so the later difference counts what the window drew.
  Memc<Color> without = pixels();
  loadingWindow.setProgress(60);
  loadingWindow.open();
  frame();
  EXPECT_TRUE(loadingWindow.window->visible());
  Vec2 centre = loadingWindow.window->screenRect().center();
  EXPECT_NEAR(centre.x, 0, 0.01f);
  EXPECT_NEAR(centre.y, 0, 0.01f);
  EXPECT_GT(differing(pixels(), without), 1000);
  shot("Loading");
  loadingWindow.hideNow();
  frame();
  EXPECT_FALSE(loadingWindow.window->visible());
}

} // namespace
} // namespace ZR
