#pragma once
// The in-game menu's keyboard page: a window listing the game's controls,
// each row what a player wants to do beside what to press for it. The rows
// are the README's "How to play" table, word for word (its code marks
// dropped); a test holds the two together. The window is built here, not
// loaded from a file: its rows are measured in the achievements' comment
// style and stacked, the window as tall as they need, standing right of
// the menu's column at the screen's middle height.
//
// Main thread only.

#include "core/mem_x.h"
#include "game/windows/game_window.h"
#include "game/windows/stack_window.h"
#include "gui/text.h"

namespace gui {

struct controlRow {
  const char16_t* to;
  const char16_t* press;
};
extern const controlRow Controls[];
extern const ZR::Int ControlCount;

class controlsWindowClass : public gameWindow {
 public:
  static constexpr ZR::Flt Margin = 0.05f;     // from the screen's edges
  static constexpr ZR::Flt Inset = 0.03f;      // from the client area's edges, and between the columns
  static constexpr ZR::Flt RowGap = 0.008f;    // between rows
  static constexpr ZR::Flt MaxWidth = 2.0f;    // on a wide screen

  parts::stackWindow own;        // `window` points at it once made
  ZR::Memx<ZR::Text> texts;      // two a row: what to do, what to press

  void create();   // nothing without a GUI desktop
  void release();
  void layout();   // the rows and the window for the current screen size
  void show();     // laid out, faded in, in front of the menu
};
extern controlsWindowClass controlsWindow;

} // namespace gui
