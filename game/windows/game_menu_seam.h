#pragma once
// Whether the in-game menu shows: while it does, the game's own widgets
// (knobs, graphs) take no input. The in-game menu fills the seam when it
// is created; unset, the menu never shows. The video options lay it out
// again when the screen size changes.

#include "core/types.h"

namespace gui {

struct GameMenuHook {
  ZR::Bool (*visible)() = nullptr;
  void (*layout)() = nullptr;  // its buttons placed for the current screen size
};
extern GameMenuHook GameMenuSeam;

inline ZR::Bool gameMenuVisible() { return GameMenuSeam.visible && GameMenuSeam.visible(); }

} // namespace gui
