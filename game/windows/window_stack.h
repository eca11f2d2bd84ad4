#pragma once
// The window stack: which game windows are open, in the order they opened,
// so that Escape closes the most recently opened one. Game windows join it
// when they fade in and leave it when they fade out (their class,
// `gui::parts::stackWindow`, does both); Escape asks `closeTop`.
//
// There are two lists: the main list of the world's windows and the
// dialogue list of a conversation with a non-player character. Only the
// current one is closed from and removed from; switching the current list
// fades the other list's windows out without taking them off it, so they
// come back when the list is switched back.
//
// A window stands in a list at most once. A window that must stay through
// Escape (the chat, the minimap, the popups) joins with keepOnEscape set.
//
// Main thread only, inside the GUI's and the game's updates.

#include "core/mem_l.h"
#include "gui/gui_obj.h"

namespace gui {

class windowStack {
 public:
  struct Entry {
    ZR::GuiObj* window = nullptr;
    ZR::Bool keepOnEscape = false;  // copied from the window when it joined
  };
  enum : ZR::Int { MainList = 0, DialogueList = 1, CurrentList = 2 };

  // Appends the window to list 0 (main), 1 (dialogue) or 2 (whichever is
  // current) unless it is there already; other lists do nothing.
  static void push(ZR::GuiObj* window, ZR::Bool keep_on_escape, ZR::Int list);
  // Takes the window off the current list; in the other list it stays.
  static void remove(ZR::GuiObj* window);
  // Fades out the last window of the current list that Escape may close
  // and that shows (its fade-out takes it off); false when there is none.
  // Windows of the list hidden at once leave it on the way.
  static ZR::Bool closeTop();
  // 1: the dialogue list becomes current, the main list's windows fade out
  // and the dialogue list's fade in; 0 the other way round. Other values do
  // nothing.
  static void switchList(ZR::Int list);
  // Leaving the world: every window of both lists fades out and leaves
  // them, kept ones (keep answers true: the popups) aside, and the main
  // list is current again. A window hidden at once still stands in a list
  // and is faded out again, harmlessly.
  static void closeAll(ZR::Bool (*keep)(const ZR::GuiObj* window));

  // What the lists hold, for the windows' own checks and for tests.
  static const ZR::Meml<Entry>& list(ZR::Int list);
  static ZR::Int current();
  static ZR::Bool contains(ZR::Int list, const ZR::GuiObj* window);
  // A window that is destroyed leaves both lists, so that no list points
  // at it afterwards.
  static void forget(const ZR::GuiObj* window);
};

} // namespace gui
