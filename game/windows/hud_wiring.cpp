// The heads-up display, the minimap, the game cursor and the notifications
// joined to the game shell's seam. Each hook another part may fill as well
// runs what was there before it, so the order in which the parts are wired
// does not matter; wiring twice keeps one link of each.

#include "game/client/game_hooks.h"
#include "game/client/player_statistics.h"
#include "game/items/blueprint_object.h"
#include "game/windows/chat_window.h"
#include "game/windows/game_menu.h"
#include "game/windows/hud.h"
#include "game/windows/minimap.h"
#include "game/windows/notifications.h"
#include "game/windows/quest_editor.h"
#include "game/windows/story_windows.h"
#include "game/windows/world_map.h"
#include "game/windows/world_menu.h"
#include "game/windows/windows_wiring.h"

using namespace ZR;

namespace {

struct Chain {
  void (*createAll)() = nullptr;
  void (*deleteAll)() = nullptr;
  void (*enterWorld)(Bool, Bool) = nullptr;
  void (*leaveWorld)() = nullptr;
  void (*update)() = nullptr;
  void (*draw)() = nullptr;
  void (*screenResized)() = nullptr;
  void (*hudReset)() = nullptr;
};
Chain Before;  // what the hooks held before these parts joined them
// From the world's entry until it is left. The statistics come from the
// server at login and may raise the level while the login, avatar
// creation or loading screen shows: the minimap and the chat wait for the
// entry, which shows them as the level then allows.
Bool InWorld = false;

void CreateAll() {
  GameCall(Before.createAll);
  gui::minimap.create();
  gui::notifications.create();
}
void DeleteAll() {
  GameCall(Before.deleteAll);
  InWorld = false;
  gui::gameCursor.release();
  gui::notifications.release();
  gui::minimap.release();
  gui::hud.reset();
}
// Every entry: the HUD laid out the first time, back in the explore mode
// after that, which shows the minimap and the chat as the level allows.
void EnterWorld(Bool show_minimap, Bool show_chat) {
  GameCall(Before.enterWorld, show_minimap, show_chat);
  InWorld = true;
  if (!gui::hud.created) gui::hud.init();
  else gui::hud.setExploreMode();
  if (show_minimap) gui::minimap.show();
  if (show_chat) gui::chatWindow.show();
}
void LeaveWorld() {
  GameCall(Before.leaveWorld);
  InWorld = false;
  gui::minimap.hide();
  gui::chatWindow.hide();
}
void Update() {
  gui::hud.update();
  gui::notifications.update();
  GameCall(Before.update);
}
void Draw() {
  gui::hud.draw();
  GameCall(Before.draw);
}
void ScreenResized() {
  GameCall(Before.screenResized);
  gui::hud.layout();
}
void HudReset() {
  GameCall(Before.hudReset);
  gui::hud.layout();
}

// The hook's earlier holder, unless it already is ours.
template <typename F> void Link(F& hook, F& before, F ours) {
  if (hook != ours) before = hook;
  hook = ours;
}

} // namespace

void WireHudWindows() {
  GameWindowsHook& g = GameWindows;
  Link(g.createAll, Before.createAll, CreateAll);
  Link(g.deleteAll, Before.deleteAll, DeleteAll);
  Link(g.enterWorld, Before.enterWorld, EnterWorld);
  Link(g.leaveWorld, Before.leaveWorld, LeaveWorld);
  Link(g.update, Before.update, Update);
  Link(g.draw, Before.draw, Draw);
  Link(g.screenResized, Before.screenResized, ScreenResized);
  Link(g.hudReset, Before.hudReset, HudReset);
  g.updateCursor = gui::updateCursor;
  g.notification = [](const notificationRecord& n) { gui::notifications.receive(n); };

  playerStatisticsHooks& s = playerStatistics.hooks;
  if (!s.notify) s.notify = [](const notificationRecord& n) { gui::notifications.add(n.title, n.text, n.icon, n.kind); };
  if (!s.hudInBuildMode) s.hudInBuildMode = [] { return gui::hud.createMode == 1; };
  if (!s.showMinimap) s.showMinimap = [] {
    if (InWorld) gui::minimap.show();
  };
  // Level 2 opens the chat, level 8 its groups in the channel menu.
  if (!s.showChat) s.showChat = [] {
    if (InWorld) gui::chatWindow.show();
  };
  if (!s.rebuildChatChannels) s.rebuildChatChannels = [] { gui::chatWindow.rebuildChannelMenu(); };

  // The minimap's open button opens the world map to look (travel is a
  // portal's), and it marks the blueprints the world shows now.
  gui::MinimapSeam.openWorldMap = [] { gui::worldMap.openMap(false); };
  gui::MinimapSeam.blueprints = [](Memc<gui::minimapMarker>& out) {
    for (Int i = 0; i < blueprints.elms(); i++) {
      object::blueprint& b = blueprints.map[i];
      if (!b.visible) continue;
      gui::minimapMarker& m = out.New();
      m.pos = Vec2(b.pos().x, b.pos().z);
      m.image = b.minimapIcon();
    }
  };

  // The windows the display, the notifications and the world menu reach
  // through their seams, now that they are linked in together.
  gui::HudSeam.questEditorShow = [] { gui::questEditor.show(); };
  gui::HudSeam.questEditorHide = [] { gui::questEditor.hide(); };
  gui::HudSeam.questEditorPlace = [] { gui::questEditor.placeWindow(); };
  gui::NotificationSeam.storyPage = [](Int page) { gui::storyPageWindow.show(page); };
  gui::NotificationSeam.achievements = [] { gui::gameMenu.showPage(7); };  // its achievements page
  gui::WorldMenuHooks.hudMode = [](Int mode) {
    if (mode == gui::worldMenuClass::Create) gui::hud.setCreateMode();
    else if (mode == gui::worldMenuClass::Story) gui::hud.setStoryMode();
    else gui::hud.setExploreMode();
  };
}

void UnwireHudWindows() {
  Before = Chain();
  InWorld = false;
  gui::HudSeam = gui::HudHooks();
  gui::MinimapSeam = gui::MinimapHooks();
  gui::NotificationSeam = gui::NotificationHooks();
  gui::WorldMenuHooks = gui::worldMenuHooks();
  playerStatisticsHooks& s = playerStatistics.hooks;
  s.notify = nullptr;
  s.hudInBuildMode = nullptr;
  s.showMinimap = nullptr;
  s.showChat = nullptr;
  s.rebuildChatChannels = nullptr;
}
