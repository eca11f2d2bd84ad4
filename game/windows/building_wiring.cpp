// The building windows on the game's seams: start-up creates the ten
// effect windows, the sound-ball window and the building tool after the
// windows before them, and the game's end gives them back; the item
// editors open and close them through their own seam; the player's input
// reads the building tool's keys, and the game's update moves the
// automation graph's play marker.

#include "game/client/game_hooks.h"
#include "game/items/item_editors.h"
#include "game/windows/build_tool_window.h"
#include "game/windows/effect_windows.h"
#include "game/windows/sound_ball_window.h"
#include "game/windows/windows_wiring.h"

using namespace ZR;

namespace {

// The hooks these extend, as the windows before them filled them.
struct Earlier {
  void (*createAll)() = nullptr;
  void (*deleteAll)() = nullptr;
  void (*update)() = nullptr;
} earlier;

void CreateAll() {
  GameCall(earlier.createAll);
  for (Int type = 0; type < 10; type++) gui::effectWindows[type].create(type);
  gui::soundBallWindow.create();
  gui::buildToolWindow.create();
}

void DeleteAll() {
  gui::buildToolWindow.release();
  gui::soundBallWindow.release();
  for (gui::effectWindow& w : gui::effectWindows) w.release();
  GameCall(earlier.deleteAll);
}

} // namespace

void WireBuildingWindows() {
  earlier.createAll = GameWindows.createAll;
  earlier.deleteAll = GameWindows.deleteAll;
  earlier.update = GameWindows.update;
  GameWindows.createAll = CreateAll;
  GameWindows.deleteAll = DeleteAll;
  GameWindows.update = [] {
    GameCall(earlier.update);
    gui::soundBallWindow.updateMarker();
  };
  GameWindows.buildToolKeys = [] { gui::buildToolWindow.update(); };
  ItemEditorSeamsHook& s = ItemEditorSeams;
  s.openBuildTool = [](Int kind) { gui::buildToolWindow.open(kind); };
  s.closeBuildTool = [] { gui::buildToolWindow.close(); };
  s.soundBallWindowLoad = [] { gui::soundBallWindow.load(); };
  s.soundBallWindowClose = [] {
    gui::soundBallWindow.close();
    gui::soundBallWindow.reset();
  };
  s.hideEffectWindow = [](Int type) {
    if (gui::effectWindow* w = gui::effectWindowOf(type)) w->hide();
  };
  s.routeClick = [](const Vec& pos) { gui::soundBallWindow.routeClick(pos); };
}

void UnwireBuildingWindows() {
  earlier = Earlier();
  ItemEditorSeamsHook& s = ItemEditorSeams;
  s.openBuildTool = nullptr;
  s.closeBuildTool = nullptr;
  s.soundBallWindowLoad = nullptr;
  s.soundBallWindowClose = nullptr;
  s.hideEffectWindow = nullptr;
  s.routeClick = nullptr;
}
