#pragma once
// The layout every game window singleton shares: the set of widgets loaded
// from the window's own GUI object file, the set's Window named "window",
// then the window's own members (each window's class adds them). Windows
// are globals, built empty before the program starts and created from
// their files once during the game's start-up, hidden; not polymorphic.
//
// Creating one, in order: `load` (the set's Windows re-classed to
// `gui::parts::stackWindow` unless the window keeps plain ones, the file
// loaded by its asset id and laid out, "window" found and hidden), then the window's
// own look-ups and callbacks, then `addToDesktop`. A window that owns
// custom widgets re-classes their container too (`replaceClass`) before
// `load`.
//
// show and hide fade, and the window stack follows them; hideNow hides at
// once without telling the stack.

#include "core/uid.h"
#include "gui/gui_objs.h"
#include "gui/text.h"
#include "gui/window.h"

namespace gui {

struct gameWindow {
  ZR::GuiObjs objs;
  ZR::Window* window = nullptr;

  void show();            // fades in and joins the window stack
  void hide();            // leaves the window stack and fades out
  ZR::Bool isVisible() const;  // also while it fades out
  void hideNow();         // hidden at once; the stack is not told

  // The first steps of creating a window; false (nothing else done) when
  // the file does not load. A missing "window" ends the program.
  ZR::Bool load(const ZR::UID& file, ZR::Bool stack_windows = true);
  // The set's root objects onto the GUI's desktop, when it exists.
  void addToDesktop();
};

// Makes the widgets of one type code that a set loads objects of class T,
// which derives from the type's widget class: element size, constructor
// and destructor of the set's container replaced. Call it before loading;
// the set keeps it through later loads.
template <typename T> void replaceClass(ZR::GuiObjs& set, ZR::Int type) {
  ZR::_Memb& c = *set.container(type);
  c.replaceClass(sizeof(T), ZR::Int(c.blockElms()), ZR::ElmConstruct<T>, ZR::ElmDestruct<T>);
}
void useStackWindows(ZR::GuiObjs& set);  // the set's Windows become `gui::parts::stackWindow`s
// The client areas of a loaded set's Windows laid out for the skin the
// game runs with: our content tool writes the files without one.
void layOutWindows(ZR::GuiObjs& set);

// A note of `lines` lines of words, as wide as the window's client area
// (less its margins), added under the lowest widget of a loaded window:
// the window grows down by what it needs, its top stays. The note owns no
// text until the caller sets one. Nothing without a window.
void addNote(gameWindow& w, ZR::Text& note, ZR::Int lines);

// Writes the settings (config.save); when the file could not be written (a
// full disk, a folder without write rights) the player is told so in a
// message box, instead of finding the old settings at the next start.
ZR::Bool saveSettings();
// The message box's text.
inline constexpr const char16_t* SettingsNotSavedText =
    u"Your settings could not be saved. Check that there is free disk space and that the game may write to its "
    u"\"save\" folder.";

} // namespace gui
