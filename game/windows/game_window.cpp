/*
 * Holds the steps the game windows share: loading a widget set, finding its main window, putting
 * the set on the desktop and fading it in or out. load has to succeed first, because until then
 * window is null and the show and hide calls do nothing. addNote later enlarges a loaded window.
 */
#include "game/windows/game_window.h"

#include "game/client/config.h"
#include "game/windows/stack_window.h"
#include "gui/gui.h"

using namespace ZR;

namespace gui {

void useStackWindows(GuiObjs& set) { replaceClass<parts::stackWindow>(set, GO_WINDOW); }

void layOutWindows(GuiObjs& set) {
  for (Int i = 0; i < set.objects(GO_WINDOW); i++) {
    Window& w = *static_cast<Window*>(set.object(GO_WINDOW, UInt(i), UInt(-1)));
    // Assigning a window its own rectangle changes no position; it is done to have the client area
    // laid out again.
    w.rect(w._rect);
  }
}

void gameWindow::show() {
  if (window) window->fadeIn();
}

void gameWindow::hide() {
  if (window) window->fadeOut();
}

Bool gameWindow::isVisible() const { return window && window->visible(); }

void gameWindow::hideNow() {
  if (window) window->hide();
}

Bool gameWindow::load(const UID& file, Bool stack_windows) {
  if (stack_windows) useStackWindows(objs);
  // Cleared before loading, so a failed load leaves null rather than a pointer into the set's
  // earlier contents.
  window = nullptr;
  if (!objs.load(file)) return false;
  layOutWindows(objs);
  window = &objs.get<Window>(u"window", GO_WINDOW);
  window->hide();
  return true;
}

void gameWindow::addToDesktop() {
  if (GUI.desktop) GUI.desktop->addObjs(objs);
}

void addNote(gameWindow& w, Text& note, Int lines) {
  if (!w.window) return;
  constexpr Flt Margin = 0.05f, Gap = 0.03f;  // as the windows' files place their rows
  Window& window = *w.window;
  Flt lowest = 0;
  for (Int i = 0; i < window.childNum(); i++)
    if (GuiObj* c = window.child(i)) lowest = Min(lowest, c->_rect.min.y);
  note.create(Str());
  note.autoLine = AutoLine::Words;
  const TextStyle* style = note.textStyle();
  Flt height = style ? lines * style->size.y * style->lineSpacing : lines * 0.06f;
  Flt top = lowest - Gap, width = window.clientSize().x;
  note.rect(Rect(Margin, top - height, width - Margin, top));
  // Widget y runs downward from 0 into negatives. With lowest -1 and height 0.12, top is -1.03 and
  // the need is 0.12 + 1.03 + 0.05 = 1.2, so a client height of 1.1 grows by 0.1.
  Flt grow = (height - top + Margin) - window.clientSize().y;
  if (grow > 0) {
    Rect r = window._rect;
    r.min.y -= grow;
    window.rect(r);
  }
  window.add(note);
}

ZR::Bool saveSettings() {
  if (config.save()) return true;
  GUI.msgBox(u"Settings", SettingsNotSavedText, ZR::TextStylePtr());
  return false;
}

} // namespace gui
