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

ZR::Bool saveSettings() {
  if (config.save()) return true;
  GUI.msgBox(u"Settings", SettingsNotSavedText, ZR::TextStylePtr());
  return false;
}

} // namespace gui
