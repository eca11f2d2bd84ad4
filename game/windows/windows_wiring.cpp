#include "game/windows/windows_wiring.h"

#include "game/client/game_hooks.h"
#include "game/windows/item_info_window.h"
#include "game/windows/notice.h"
#include "game/windows/popup.h"

using namespace ZR;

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
}

void UnwireGameWindows() { GameWindows = GameWindowsHook(); }
