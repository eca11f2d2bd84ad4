#pragma once
// The story: an index of twelve numbered pages, page n unlocked at progress
// level n, and the page window that shows one page as a picture (opened by
// the index and by a level-up notification). Besides them the credits
// picture, opened by the "Credits" entries of the login menu and the
// in-game menu.
//
// The index and the credits are plain windows, outside the window stack;
// the page window is a stack window, so Escape closes it (the game's
// Escape asks it before anything else it closes).

#include "game/windows/game_window.h"
#include "gui/button.h"
#include "gui/gui_image.h"

namespace gui {

struct storyWindowClass : gameWindow {
  static constexpr ZR::Int Pages = 12;
  ZR::Button* pages[Pages] = {};  // "1".."12"

  void create();
  void release();
  void show();  // faded in; page n enabled exactly from level n
};
extern storyWindowClass storyWindow;

struct storyPageWindowClass : gameWindow {
  ZR::GuiImage* image = nullptr;
  ZR::Int page = 0;  // the page shown last; 0 none yet

  void create();
  void release();
  // Pages 1..12 show their picture; any other keeps the last one. Centred
  // and faded in either way.
  void show(ZR::Int page);
};
extern storyPageWindowClass storyPageWindow;

struct pictureWindowClass : gameWindow {
  void create();
  void release();
  void show();  // its top-left corner at (1.4 - w, 0.1), faded in
};
extern pictureWindowClass pictureWindow;

} // namespace gui
