#pragma once
// The in-world screen's windows as the game creates them, over the game
// harness: the achievements, tattoo, story, story page, credits and world
// menu windows, the in-game menu with its option and controls windows, and
// the popups.
// The fixture counts the item editors' deselections and records the
// appearance messages and teleports; its end gives every window back and
// puts the statistics, the achievement table, the zones, the domes, the
// own look and the seams back as the program starts.

#include <string>
#include <vector>

#include "game/client/dome_records.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/player_statistics.h"
#include "game/client/zone_manager.h"
#include "game/items/achievements.h"
#include "game/windows/achievements_window.h"
#include "game/windows/audio_options.h"
#include "game/windows/controls_window.h"
#include "game/windows/game_menu.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/story_windows.h"
#include "game/windows/tattoo_window.h"
#include "game/windows/video_options.h"
#include "game/windows/world_map.h"
#include "game/windows/world_menu.h"
#include "game/windows/world_screen_seams.h"
#include "game_harness.h"
#include "platform/sound/brel.h"

namespace ZR::GameTest {

// A text as UTF-8, for comparisons and messages (empty stays empty).
inline std::string Utf8(const Str& s) { return s.length() ? std::string(Str8(s)()) : std::string(); }

class WorldScreen : public Harness {
 protected:
  static inline Int Deselections = 0;
  static inline std::vector<std::vector<Byte>> Sent;  // appearance messages
  static inline std::vector<Vec> Teleports;

  void SetUp() override {
    Harness::SetUp();
    if (HasFatalFailure()) return;
    settings_.begin();
    Deselections = 0;
    Sent.clear();
    Teleports.clear();
    GameItems.deselectEditors = [] { Deselections++; };
    gui::TattooHooks.send = [](File& f) {
      std::vector<Byte> bytes(size_t(f.left()));
      f.get(bytes.data(), Int(bytes.size()));
      Sent.push_back(bytes);
    };
    gui::WorldScreenHooks.teleport = [](const Vec& pos) { Teleports.push_back(pos); };
    ASSERT_TRUE(Brel::System().init());
    gui::popups::okCancel.create();
    buildAchievements();
    gui::achievementsWindow.create();
    gui::tattooWindow.create();
    gui::storyWindow.create();
    gui::storyPageWindow.create();
    gui::pictureWindow.create();
    gui::audioOptions.create();
    gui::videoOptions.create();
    gui::controlsWindow.create();
    gui::worldMenu.create();
    gui::gameMenu.create();
    Deselections = 0;  // the world menu's creation deselects once
    for (Int i = 0; i < 20; i++) frame();
  }

  void release() override {
    gui::worldMap.release();
    gui::gameMenu.release();
    gui::worldMenu.release();
    gui::audioOptions.release();
    gui::videoOptions.release();
    gui::controlsWindow.release();
    gui::pictureWindow.release();
    gui::storyPageWindow.release();
    gui::storyWindow.release();
    gui::tattooWindow.release();
    gui::achievementsWindow.release();
    Brel::System().close();
    achievementList.clear();
    playerStatistics = playerStatisticsClass();
    netClient.character.tattoo = 0;
    netClient.character.butterfly1 = netClient.character.butterfly2 = netClient.character.butterfly3 = false;
    netClient.character.bunny = false;
    zoneManager.zones.clear();
    zoneManager.takeColors();
    domeRecords.clear();
    GameItems = GameItemsHook();
    GameAvatars = GameAvatarsHook();
    gui::TattooHooks = gui::tattooHooks();
    gui::WorldScreenHooks = gui::worldScreenHooks();
    gui::QuestEditorSeam = gui::questEditorSeam();
    gui::WorldMenuHooks = gui::worldMenuHooks();
    settings_.end();
  }

  // A wait of n frames; the last one drawn.
  void frames(Int n = 20) { settleFrames(n); }
  // Every achievement's counter at its last threshold.
  static void ReachAll() {
    playerStatisticsClass& s = playerStatistics;
    s.distance = 1000000, s.safeSpotReturns = 500, s.teleports = 1000;
    s.fiveMinutesUnderWater = s.oneHourUnderWater = true;
    s.underwaterDistance = 250000;
    s.allZonesVisited = s.zone13Reached = s.twoHoursInOneZone = true;
    s.chatLines = 10000, s.waves = 150, s.bows = s.dances = s.applause = 100;
    s.shapesPlaced = 5000, s.deletions = 5000, s.paintings = 5000, s.soundsPlaced = 5000, s.dspPlaced = 1000;
  }

  FreshSettings settings_;
};

} // namespace ZR::GameTest
