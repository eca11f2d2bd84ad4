#pragma once
// The world menu: the strip in the screen's top-left corner that switches
// the play mode (explore, create, story), opens the in-game menu ("config")
// and ends the game ("close"). The three mode buttons are toggles with
// exactly one on; choosing a mode, even the active one, sets it again:
// explore and story deselect every item editor, and the heads-up display
// follows the mode. Explore and create (with their key hints F1 and F2)
// show only from progress level 3; the story button never shows. Escape
// leaves the strip open.

#include "game/windows/game_window.h"
#include "gui/button.h"
#include "gui/text.h"

namespace gui {

// Where the world menu reaches the heads-up display; null: nothing.
struct worldMenuHooks {
  void (*hudMode)(ZR::Int mode) = nullptr;  // 0 explore, 1 create, 2 story
};
extern worldMenuHooks WorldMenuHooks;

struct worldMenuClass : gameWindow {
  enum Mode : ZR::Int { Explore, Create, Story };
  static constexpr ZR::Int ModesLevel = 3;  // explore and create show from this level

  ZR::Button* createButton = nullptr;
  ZR::Button* storyButton = nullptr;
  ZR::Button* exploreButton = nullptr;
  ZR::Button* configButton = nullptr;
  ZR::Button* closeButton = nullptr;
  ZR::Text* f1 = nullptr;
  ZR::Text* f2 = nullptr;
  ZR::Int mode = Explore;  // the game's play mode

  void create();
  void release();
  void selectCreate();
  void selectExplore();
  void selectStory();
  void refresh();  // the mode buttons and hints by the progress level
  void show();     // refreshed, then faded in: the player entered the world

 private:
  void select(ZR::Int mode);
};
extern worldMenuClass worldMenu;

} // namespace gui
