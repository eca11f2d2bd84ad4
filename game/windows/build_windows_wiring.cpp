// The build menu and the dome windows joined to the game shell's seam. Each
// hook another part fills as well runs what was there before it, so the
// order in which the parts are wired does not matter; wiring twice keeps one
// link of each.

#include "game/client/game_hooks.h"
#include "game/client/player_statistics.h"
#include "game/windows/build_menu.h"
#include "game/windows/dome_windows.h"
#include "game/windows/hud.h"
#include "game/windows/notifications.h"
#include "game/windows/windows_wiring.h"

using namespace ZR;

namespace {

struct Chain {
  void (*createAll)() = nullptr;
  void (*deleteAll)() = nullptr;
  void (*update)() = nullptr;
  void (*leaveWorld)() = nullptr;
};
Chain Before;

void CreateAll() {
  GameCall(Before.createAll);
  gui::domeManager.create();
  gui::domeInfoWindow.create();
  gui::buildMenu.create();
}
void DeleteAll() {
  GameCall(Before.deleteAll);
  gui::buildMenu.release();
  gui::domeInfoWindow.release();
  gui::domeManager.release();
}
void Update() {
  GameCall(Before.update);
  gui::domeInfoWindow.update();
}
// The build menu's band lies on the desktop, not in a window: left in
// create mode it would stay over the login screen.
void LeaveWorld() {
  GameCall(Before.leaveWorld);
  gui::buildMenu.hide();
  gui::domeInfoWindow.forget();
}

template <typename F> void Link(F& hook, F& before, F ours) {
  if (hook != ours) before = hook;
  hook = ours;
}

// The dome messages hand the manager its unused-domes line as text
// ("You have N unused domes"): the count is read back from it.
Int UnusedCount(const Str& text) {
  Int n = 0;
  Bool digits = false;
  for (Int i = 0; i < text.length(); i++) {
    Char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      n = n * 10 + (c - '0');
      if (n > 1000000) break;
    } else if (digits) {
      break;
    }
  }
  return n;
}

} // namespace

void WireBuildWindows() {
  GameWindowsHook& g = GameWindows;
  Link(g.createAll, Before.createAll, CreateAll);
  Link(g.deleteAll, Before.deleteAll, DeleteAll);
  Link(g.update, Before.update, Update);
  Link(g.leaveWorld, Before.leaveWorld, LeaveWorld);
  g.domeManagerUnused = [](const Str& text) { gui::domeManager.setUnusedCount(UnusedCount(text)); };
  g.domeManagerShows = [](const domeRecord& r) { return gui::domeManager.isShown(r); };
  g.domeManagerRefresh = [] { gui::domeManager.refresh(); };
  g.domeManagerRebuild = [] { gui::domeManager.refresh(); };
  g.domeInfoUpdate = [](const netID& id, const domeRecord*) { gui::domeInfoWindow.show(id); };
  g.domeCreationShown = [] { return gui::createDomeWindow.isVisible(); };
  g.domeCreationEnter = [] { gui::createDomeWindow.submit(); };
  g.buildMenuRefreshItems = [] { gui::buildMenu.refreshItems(); };
  g.buildMenuUpdate = [] { gui::buildMenu.update(); };
  gui::HudSeam.buildMenuOpen = [] { gui::buildMenu.open(); };
  gui::HudSeam.buildMenuHide = [] { gui::buildMenu.hide(); };
  gui::HudSeam.buildMenuLayout = [] { gui::buildMenu.layout(); };
  gui::HudSeam.buildMenuDrawDrag = [] { gui::buildMenu.drawDrag(); };
  playerStatistics.hooks.refreshBuildMenuTabs = [] { gui::buildMenu.updateTabs(); };
  gui::NotificationSeam.showDome = [](const netID& id) {
    gui::domeManager.open();
    gui::domeManager.showDome(id);
  };
}

void UnwireBuildWindows() {
  Before = Chain();
  gui::NotificationSeam.showDome = nullptr;
  gui::HudSeam.buildMenuOpen = nullptr;
  gui::HudSeam.buildMenuHide = nullptr;
  gui::HudSeam.buildMenuLayout = nullptr;
  gui::HudSeam.buildMenuDrawDrag = nullptr;
  playerStatistics.hooks.refreshBuildMenuTabs = nullptr;
}
