// The world menu's modes and what the progress level shows of it, the
// story index's pages by level, and the story page's picture.

#include <gtest/gtest.h>

#include "game/client/exit_request.h"
#include "world_screen_fixture.h"

namespace ZR {
namespace {

using namespace gui;

class WorldMenu : public GameTest::WorldScreen {
 protected:
  static inline std::vector<Int> HudModes;
  // The hook goes in after the base set-up has created the world menu, so nothing reported during
  // creation is recorded; the base release() puts WorldMenuHooks back.
  void SetUp() override {
    WorldScreen::SetUp();
    HudModes.clear();
    WorldMenuHooks.hudMode = [](Int mode) { HudModes.push_back(mode); };
  }
};

TEST_F(WorldMenu, TheModeButtonsShowFromLevelThree) {
  struct Case {
    Int level;
    Bool modes;
  } cases[] = {{0, false}, {2, false}, {3, true}, {12, true}};
  // Levels 2 and 3 stand on either side of the threshold. The menu is not hidden between cases, so
  // each show() has to apply the current level again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    playerStatistics.level = c.level;
    worldMenu.show();
    frames();
    for (GuiObj* o : {static_cast<GuiObj*>(worldMenu.createButton), static_cast<GuiObj*>(worldMenu.exploreButton),
                      static_cast<GuiObj*>(worldMenu.f1), static_cast<GuiObj*>(worldMenu.f2)})
      EXPECT_EQ(o->visible(), c.modes);
    EXPECT_TRUE(worldMenu.configButton->visible());
    EXPECT_TRUE(worldMenu.closeButton->visible());
    EXPECT_FALSE(worldMenu.storyButton->visible());
  }
}

// Explore and story deselect the editors, create does not; choosing the
// active mode does it all again, and the HUD follows every choice.
TEST_F(WorldMenu, ChoosingAModeEvenTheActiveOneSwitchesAgain) {
  playerStatistics.level = 3;
  worldMenu.show();
  frames();
  struct Step {
    Button* button;
    // The running total of deselections, not the count for one step: explore twice gives 1 and 2,
    // create twice leaves it at 2, and the last explore makes it 3.
    Int mode, deselections;
  } steps[] = {
      {worldMenu.exploreButton, 0, 1}, {worldMenu.exploreButton, 0, 2}, {worldMenu.createButton, 1, 2},
      {worldMenu.createButton, 1, 2},  {worldMenu.exploreButton, 0, 3},
  };
  std::vector<Int> modes;
  for (const Step& s : steps) {
    clickOn(*s.button);
    frames(2);
    modes.push_back(s.mode);
    EXPECT_EQ(worldMenu.mode, s.mode);
    EXPECT_EQ(Deselections, s.deselections);
    EXPECT_TRUE(s.button->on);
    // The flags add up as 0 or 1, so a sum of 1 means exactly one mode button is on.
    EXPECT_EQ(worldMenu.exploreButton->on + worldMenu.createButton->on + worldMenu.storyButton->on, 1);
  }
  // One report is expected for each click, repeats included: 0, 0, 1, 1, 0. Compared before
  // selectStory(), whose choice is not in the list.
  EXPECT_EQ(HudModes, modes);
  worldMenu.selectStory();
  EXPECT_EQ(worldMenu.mode, 2);
  EXPECT_EQ(Deselections, 4);
}

TEST_F(WorldMenu, ConfigOpensTheMenuAndCloseEndsTheGame) {
  worldMenu.show();
  frames();
  clickOn(*worldMenu.configButton);
  frames();
  EXPECT_TRUE(gameMenu.isVisible());
  gameMenu.showPage(9);
  frames();
  EXPECT_FALSE(exitRequested);
  clickOn(*worldMenu.closeButton);
  frames(2);
  EXPECT_TRUE(exitRequested);
}

TEST_F(WorldMenu, StoryIndexEnablesThePagesOfTheLevel) {
  playerStatistics.level = 4;
  storyWindow.show();
  frames();
  // Pages count from 1 and the array from 0. At level 4, pages 1 to 4 are enabled and 5 to 12
  // disabled.
  for (Int n = 1; n <= 12; n++) EXPECT_EQ(storyWindow.pages[n - 1]->_disabled, n > 4) << n;
  // Index 2 is page 3, one of those enabled.
  clickOn(*storyWindow.pages[2]);
  frames();
  EXPECT_TRUE(storyPageWindow.isVisible());
  EXPECT_EQ(storyPageWindow.page, 3);
}

// A page outside 1..12 opens the window with the picture shown last.
TEST_F(WorldMenu, StoryPageOutsideTheRangeKeepsTheLastPicture) {
  storyPageWindow.show(5);
  frames();
  Image* fifth = storyPageWindow.image->image();
  ASSERT_TRUE(fifth);
  storyPageWindow.hide();
  frames();
  for (Int page : {0, 13, -1}) {
    SCOPED_TRACE(page);
    storyPageWindow.show(page);
    frames();
    EXPECT_TRUE(storyPageWindow.isVisible());
    EXPECT_EQ(storyPageWindow.image->image(), fifth);
    Rect r = storyPageWindow.window->_rect;
    EXPECT_NEAR(r.center().x, 0, 1e-4f);
    EXPECT_NEAR(r.center().y, 0, 1e-4f);
    // Hidden again so that the next pass proves show() opens the window by itself.
    storyPageWindow.hide();
    frames();
  }
  // A page within the range does change the picture, and show() sets it before a frame runs.
  storyPageWindow.show(6);
  EXPECT_NE(storyPageWindow.image->image(), fifth);
  storyPageWindow.hide();
  frames();
}

} // namespace
} // namespace ZR
