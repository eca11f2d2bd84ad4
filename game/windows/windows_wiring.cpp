#include "game/windows/windows_wiring.h"

#include "game/client/game_hooks.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/item_info_window.h"
#include "game/windows/notice.h"
#include "game/windows/popup.h"
#include "game/windows/window_stack.h"

using namespace ZR;

namespace {

// The open popup drawn in front of the others (an opened popup comes to
// the front of its siblings); false when none is open.
Bool CloseTopPopup() {
  gui::popup* top = nullptr;
  Int top_at = -1;
  for (gui::popup* p : gui::popups::all) {
    if (!p->window || !p->window->visible()) continue;
    Int at = 0;
    if (GuiObjChildren* siblings = p->window->parent ? p->window->parent->children() : nullptr)
      for (Int i = 0; i < siblings->elms(); i++)
        if ((*siblings)[i] == p->window) at = i;
    if (at > top_at) top = p, top_at = at;
  }
  if (!top) return false;
  top->hide();
  return true;
}

} // namespace

void WireGameWindows() {
  GameWindows.createAll = [] {
    gui::popups::yesNo.create();
    gui::popups::okCancel.create();
    gui::popups::error.create();
    gui::popups::warning.create();
    gui::notice.create();
    gui::itemInfoWindow.create();
  };
  GameWindows.deleteAll = [] {
    gui::itemInfoWindow.release();
    for (gui::popup* p : gui::popups::all) p->release();
    gui::notice = gui::noticeClass();
  };
  GameWindows.warning = [](const Str& text, const Str& header) { gui::popups::warning.show(text, header); };
  GameWindows.error = [](const Str& text) { gui::popups::error.show(text); };
  GameWindows.update = [] { gui::itemInfoWindow.update(); };
  GameWindows.lateUpdate = [] { gui::notice.update(); };
  GameWindows.notice = [](const Str& text) { gui::notice.show(text); };
  GameWindows.menuShown = [] { return gui::gameMenuVisible(); };
  GameWindows.closeTopPopup = CloseTopPopup;
  GameWindows.closeTopWindow = [] { return gui::windowStack::closeTop(); };
}

void UnwireGameWindows() { GameWindows = GameWindowsHook(); }
