/*
 * Chains the world screen's windows into the shared GameWindows hooks. Wiring first copies the
 * hooks already there into `earlier`, then installs replacements that call those copies and add
 * the work of the windows here. Creation, entering, leaving and interface building run the earlier
 * hook first, while deletion runs it last. The story page is tried before both the menu's back
 * step and the closing of the top window, through one shared helper whose result tells whether the
 * key press was used up.
 */
#include "game/windows/world_screen_wiring.h"

#include "game/client/game_hooks.h"
#include "game/client/player_statistics.h"
#include "game/windows/achievements_window.h"
#include "game/windows/controls_window.h"
#include "game/windows/game_menu.h"
#include "game/windows/login_menu.h"
#include "game/windows/popup.h"
#include "game/windows/story_windows.h"
#include "game/windows/tattoo_window.h"
#include "game/windows/window_stack.h"
#include "game/windows/world_map.h"
#include "game/windows/world_menu.h"

using namespace ZR;

namespace {

// The hooks these extend, as the windows before them filled them.
struct Earlier {
  void (*createAll)() = nullptr;
  void (*deleteAll)() = nullptr;
  void (*enterWorld)(Bool, Bool) = nullptr;
  void (*leaveWorld)() = nullptr;
  void (*buildInterface)(Bool) = nullptr;
  Bool (*closeTopWindow)() = nullptr;
} earlier;

// Escape's first step in the world: the story page, when it shows.
Bool CloseStoryPage() {
  // A page not yet created, or one already fading out, counts as closed, so the same key press
  // goes on to the next step.
  if (!gui::storyPageWindow.window || gui::storyPageWindow.window->hiding()) return false;
  gui::storyPageWindow.hide();
  return true;
}

// The popups outlive the world: one says why it was left.
Bool IsPopup(const GuiObj* window) {
  // Matches by window address, so a window that no popup owns gives false.
  for (const gui::popup* p : gui::popups::all)
    if (p->window == window) return true;
  return false;
}

void CreateAll() {
  GameCall(earlier.createAll);
  gui::achievementsWindow.create();
  gui::tattooWindow.create();
  gui::storyWindow.create();
  gui::storyPageWindow.create();
  gui::pictureWindow.create();
  gui::controlsWindow.create();
  gui::worldMenu.create();
  gui::gameMenu.create();
  gui::worldMap.create();
}

// Releases in the exact reverse of CreateAll, so the earlier windows, created first, go last.
void DeleteAll() {
  gui::worldMap.release();
  gui::gameMenu.release();
  gui::worldMenu.release();
  gui::controlsWindow.release();
  gui::pictureWindow.release();
  gui::storyPageWindow.release();
  gui::storyWindow.release();
  gui::tattooWindow.release();
  gui::achievementsWindow.release();
  GameCall(earlier.deleteAll);
}

} // namespace

void WireWorldScreen() {
  // These copies must be taken before the assignments below. GameWindows must not already hold the
  // functions from here, or `earlier.createAll` would be CreateAll itself and call itself without
  // end.
  earlier.createAll = GameWindows.createAll;
  earlier.deleteAll = GameWindows.deleteAll;
  earlier.enterWorld = GameWindows.enterWorld;
  earlier.leaveWorld = GameWindows.leaveWorld;
  earlier.buildInterface = GameWindows.buildInterface;
  earlier.closeTopWindow = GameWindows.closeTopWindow;
  GameWindows.createAll = CreateAll;
  GameWindows.deleteAll = DeleteAll;
  GameWindows.menuOpen = [] { gui::gameMenu.open(); };
  GameWindows.menuBack = [] {
    if (!CloseStoryPage()) gui::gameMenu.back();
  };
  GameWindows.closeTopWindow = [] {
    if (CloseStoryPage()) return true;
    // The stack is closed directly only when no earlier hook was set; otherwise that hook alone
    // decides the result.
    return earlier.closeTopWindow ? earlier.closeTopWindow() : gui::windowStack::closeTop();
  };
  GameWindows.worldMapTakesFrame = [] { return gui::worldMap.update(); };
  GameWindows.worldMapDraws = [] { return gui::worldMap.draw(); };
  GameWindows.worldMapOpen = [] { gui::worldMap.openMap(true); };  // from a portal: to travel
  GameWindows.worldMapToggle = [] { gui::worldMap.toggle(); };
  GameWindows.enterWorld = [](Bool show_minimap, Bool show_chat) {
    GameCall(earlier.enterWorld, show_minimap, show_chat);
    gui::worldMenu.show();
  };
  GameWindows.leaveWorld = [] {
    GameCall(earlier.leaveWorld);
    gui::worldMenu.hide();
    // The page is switched only if the menu is already showing, so leaving the world does not
    // bring it up.
    if (gui::gameMenu.isVisible()) gui::gameMenu.showPage(9);
    gui::worldMap.close();
    // Every window of the world goes with it (the dome's info, an item's,
    // the building windows, the achievements), or it would stay over the
    // login screen that follows.
    gui::windowStack::closeAll(IsPopup);
  };
  GameWindows.buildInterface = [](Bool shown) {
    GameCall(earlier.buildInterface, shown);
    // With `shown` true the world menu selects create, with false explore.
    shown ? gui::worldMenu.selectCreate() : gui::worldMenu.selectExplore();
  };
  playerStatistics.hooks.refreshMainMenu = [] { gui::worldMenu.refresh(); };
  gui::LoginMenuHooks.pictureShow = [] { gui::pictureWindow.show(); };
  gui::LoginMenuHooks.pictureHide = [] { gui::pictureWindow.hide(); };
}

void UnwireWorldScreen() {
  earlier = Earlier();
  playerStatistics.hooks.refreshMainMenu = nullptr;
  // Replaces the whole hook record, not only the two picture hooks set in WireWorldScreen.
  gui::LoginMenuHooks = gui::loginMenuHooks();
}
