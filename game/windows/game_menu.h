#pragma once
// The in-game menu: a full-screen, transparent window with a column of
// eight text buttons, opened by Escape in the world (when Escape closes
// nothing else) and by the world menu. It works in pages; each page fills
// the same buttons with its texts and actions, lights the button of its
// sub-window and opens that window, after closing every sub-window of the
// menu, so at most one is open at a time:
//
//   page  buttons              lit            opens
//   0     main                 -              -
//   1     configuration        -              -
//   2     main                 Credits        the credits picture
//   3     configuration        Audio          the audio options
//   4     configuration        Video          the video options
//   5     configuration        Keyboard       the controls
//   6     main                 Tutorials      the story index
//   7     main                 Achievements   the achievements window
//   8     main                 Tattoos        the tattoo window
//   9     -                    -              - (the menu closes)
//
// A lit button's action goes back to the page it came from, so pressing it
// again closes its window. While the menu shows, the game ignores world
// input and Escape steps back (`back`).

#include "game/windows/menu_button.h"
#include "game/windows/menu_window.h"

namespace gui {

struct gameMenuClass {
  static constexpr ZR::Int Buttons = 8;
  static constexpr ZR::Flt SafeSpotRange = 10000;  // zones farther from the camera do not count

  // The window, then its eight buttons directly after it.
  parts::menuWindow window;
  parts::menuButton buttons[Buttons];
  ZR::Int page = 9;  // the page shown last

  void create();
  void release();
  void layout();  // window and buttons for the current screen size
  void showPage(ZR::Int page);
  void open() { showPage(0); }
  void back();
  ZR::Bool isVisible() const { return window.visible(); }
  // The actions of the main page's "Go to safe spot" and "Exit Game".
  void goToSafeSpot();
  void exitGame();
  // Closes every sub-window of the menu (the tattoo window sends the
  // appearance when it was open).
  void closeSubWindows();
};
extern gameMenuClass gameMenu;

} // namespace gui
