#include "game/windows/windows_wiring.h"

#include "game/client/game_hooks.h"
#include "game/client/game_states.h"
#include "game/client/net_records.h"
#include "game/windows/chat_window.h"
#include "game/windows/group_windows.h"
#include "game/client/net_client.h"
#include "game/client/net_messages.h"
#include "game/client/net_senders.h"
#include "game/windows/account_windows.h"
#include "game/windows/audio_options.h"
#include "game/windows/avatar_creation_window.h"
#include "game/windows/login_menu.h"
#include "game/windows/video_options.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/item_info_window.h"
#include "game/windows/loading_window.h"
#include "game/windows/minimap.h"
#include "game/windows/notice.h"
#include "game/windows/popup.h"
#include "game/windows/quest_runtime.h"
#include "game/windows/story_windows.h"
#include "game/windows/window_stack.h"
#include "game/windows/world_menu.h"
#include "game/windows/world_screen_wiring.h"
#include "gui/dialog.h"
#include "game/windows/start_assets.h"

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

// The message box in front (they stand above every window), answered as
// its OK answers; false when none shows.
Bool CloseFrontMessageBox() {
  for (Int i = MsgBoxes.elms() - 1; i >= 0; i--) {
    MsgBox& box = MsgBoxes[i];
    if (box.type && !box.hiding() && box.buttons.elms()) {
      box.buttons[0].push();
      return true;
    }
  }
  return false;
}

// On the login screen a popup keeps clear of its menu, the logo band over
// it and the window it answers ("Success" over the login window that a
// registration opens): the windows as they show, the ones fading out left
// out. In the world it keeps clear of the world's standing windows: the
// minimap (its zoom buttons stand level with the screen's middle on a 4:3
// screen), the chat and the world menu. A notification, which slides out
// again by itself, does not move it.
void KeepPopupsClear(std::vector<Rect>& out) {
  Bool login_screen = false;
  for (gui::parts::menuButton& b : gui::loginMenu.buttons)
    if (b.type && b.visible()) out.push_back(b.screenRect()), login_screen = true;
  if (login_screen) out.push_back(LogoArea()), out.push_back(gui::loginMenu.logoRect());
  for (Window* w : {gui::loginWindow.window, gui::registerWindow.window, gui::changePasswordWindow.window,
                    gui::recoverWindow.window, gui::audioOptions.window, gui::videoOptions.window,
                    gui::pictureWindow.window, gui::minimap.window, gui::chatWindow.window, gui::worldMenu.window})
    if (w && w->visible() && !w->hiding()) out.push_back(w->screenRect());
}

// An account reply opens its popup before its window changes (a success
// closes the form and opens the login window): the open popups find their
// place again.
void PlaceOpenPopups() {
  for (gui::popup* p : gui::popups::all)
    if (p->window && p->window->visible() && !p->window->hiding()) p->place();
}

void WireAccountWindows() {
  gui::PopupSeam.keepClear = KeepPopupsClear;
  gui::accountHooks& a = gui::AccountHooks;
  a.login = [](const Str& name, const Str& password) { netClient.login(name, password); };
  a.registerAccount = sendAccountRegister;
  a.changePassword = sendAccountChangePassword;
  a.requestCode = sendAccountRequestCode;
  a.resetPassword = sendAccountResetPassword;
  a.menuSelect = [](Int code) { gui::loginMenu.select(code); };
  netClient.hooks.loginWindow = [] { gui::loginWindow.open(); };
  netClient.hooks.accountWindow = [](netClientHooks::AccountWindow window, Byte result) {
    switch (window) {
      case netClientHooks::Register: gui::registerWindow.onResult(result); break;
      case netClientHooks::ChangePassword: gui::changePasswordWindow.onResult(result); break;
      case netClientHooks::Recover: gui::recoverWindow.onResult(result); break;
    }
    PlaceOpenPopups();
  };
}

} // namespace

void WireGameWindows() {
  // The windows' parts chain their calls onto what the hooks held before
  // them: a second wiring starts from empty hooks, or the chains would
  // come round to themselves.
  GameWindows = GameWindowsHook();
  WireAccountWindows();
  GameWindows.createAll = [] {
    gui::popups::yesNo.create();
    gui::popups::okCancel.create();
    gui::popups::error.create();
    gui::popups::warning.create();
    gui::notice.create();
    gui::itemInfoWindow.create();
    gui::chatWindow.create();
    gui::groupNameWindow.create();
    gui::invitationWindow.create();
    gui::loginWindow.create();
    gui::registerWindow.create();
    gui::changePasswordWindow.create();
    gui::recoverWindow.create();
    gui::loadingWindow.create();
    gui::audioOptions.create();
    gui::videoOptions.create();
    gui::loginMenu.create();
  };
  GameWindows.findStartAssets = FindStartAssets;
  GameWindows.deleteAll = [] {
    ReleaseStartAssets();
    gui::invitationWindow.del();
    gui::groupNameWindow.del();
    gui::chatWindow.del();
    gui::itemInfoWindow.release();
    gui::loginWindow.release();
    gui::registerWindow.release();
    gui::changePasswordWindow.release();
    gui::recoverWindow.release();
    gui::loadingWindow.release();
    gui::audioOptions.release();
    gui::videoOptions.release();
    gui::loginMenu.release();
    gui::avatarCreationWindow.release();
    for (gui::popup* p : gui::popups::all) p->release();
    gui::notice = gui::noticeClass();
  };
  GameWindows.warning = [](const Str& text, const Str& header) { gui::popups::warning.show(text, header); };
  GameWindows.error = [](const Str& text) { gui::popups::error.show(text); };
  GameWindows.unreachable = [](const Str& address) { gui::popups::error.showUnreachable(address); };
  GameWindows.update = [] { gui::itemInfoWindow.update(); };
  GameWindows.lateUpdate = [] { gui::notice.update(); };
  GameWindows.notice = [](const Str& text) { gui::notice.show(text); };
  GameWindows.announce = [](const Str& text) { gui::notice.announce(text); };
  GameWindows.itemInfoShow = [](Int item) { gui::itemInfoWindow.showItem(item); };
  GameWindows.menuShown = [] { return gui::gameMenuVisible(); };
  GameWindows.closeTopPopup = CloseTopPopup;
  GameWindows.closeTopWindow = [] { return gui::windowStack::closeTop(); };
  GameWindows.chatLine = [](const chatMessage& line) { gui::chatWindow.addMessage(line); };
  GameWindows.rebuildChannelMenu = [] { gui::chatWindow.rebuildChannelMenu(); };
  GameWindows.chatGroup = [] { return gui::chatWindow.groupChannelSelected() ? UInt(gui::chatWindow.channel()) : 0u; };
  GameWindows.setChatChannel = [](UInt group, const Str& prefix) { gui::chatWindow.setChannel(Int(group), prefix); };
  GameWindows.chatInputLine = []() -> TextLine* { return gui::chatWindow.isVisible() ? gui::chatWindow.message : nullptr; };
  GameWindows.chatSend = [] { gui::chatWindow.send(); };
  GameWindows.endStay = [] {
    questRuntime.endStay();
    gui::chatWindow.endStay();
    gui::invitationWindow.endStay();
  };
  GameWindows.groupNameChecked = [](const Str& name, Bool free) { gui::groupNameWindow.onNameChecked(name, free); };
  GameWindows.groupNameShow = [] { gui::groupNameWindow.show(); };
  GameWindows.groupNameTyping = [] { return gui::groupNameWindow.typing(); };
  GameWindows.groupNameEnter = [] { return gui::groupNameWindow.enter(); };
  GameWindows.loginLayout = [] { gui::loginMenu.layout(); };
  GameWindows.loginDraw = [] { gui::loginMenu.drawLogo(); };
  GameWindows.loginShow = [] {
    gui::loginMenu.page = 0;
    gui::loginMenu.select(0);
    gui::loginMenu.showPage();
  };
  GameWindows.loginHide = [] { gui::loginMenu.hideAll(); };
  GameWindows.loginEnter = [] { gui::loginMenu.onEnter(); };
  // What stands in front goes first: a message box, a popup, then the
  // window the menu opened.
  GameWindows.loginEscape = [] {
    if (!CloseFrontMessageBox() && !CloseTopPopup()) gui::loginMenu.onEscape();
  };
  GameWindows.screenResized = [] { gui::loginMenu.layout(); };
  // Built once: the state's init asks each time it starts, and a name the
  // server refused shows the window again with what was chosen.
  GameWindows.avatarCreationCreate = [] {
    if (!gui::avatarCreationWindow.window) gui::avatarCreationWindow.make();
  };
  GameWindows.avatarCreationReopen = [] { gui::avatarCreationWindow.show(); };
  GameWindows.avatarCreationHideNow = [] { gui::avatarCreationWindow.hideNow(); };
  GameWindows.avatarCreationUpdate = [] { gui::avatarCreationWindow.dragCamera(); };
  gui::AvatarCreationHooks.createCharacter = [](const Str& name, Flt scale, const Vec& colour) {
    netClient.createCharacter(name, scale, colour);
  };
  GameWindows.loadingShow = [] { gui::loadingWindow.open(); };
  GameWindows.loadingProgress = [](Int percent) { gui::loadingWindow.setProgress(percent); };
  GameWindows.loadingHideNow = [] { gui::loadingWindow.hideNow(); };
  GameWindows.loadingImage = [](Image* image) {
    ImagePtr held;  // the window takes its own reference; the caller keeps its own
    held = image;
    gui::loadingWindow.setImage(held);
  };
  WireQuestWindows();
  WireWorldScreen();
  WireHudWindows();
  WireBuildWindows();
  WireBuildingWindows();
}

void UnwireGameWindows() {
  GameWindows = GameWindowsHook();
  gui::AccountHooks = gui::accountHooks();
  gui::AvatarCreationHooks = gui::avatarCreationHooks();
  gui::PopupSeam = gui::popupHooks();
  netClient.hooks.loginWindow = nullptr;
  netClient.hooks.accountWindow = nullptr;
  UnwireQuestWindows();
  UnwireWorldScreen();
  UnwireHudWindows();
  UnwireBuildWindows();
  UnwireBuildingWindows();
}
