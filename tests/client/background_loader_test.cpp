// The background loader without a world: the progress text's rounding, the
// teleport's order of work, and the finishing frames' phases.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/client/background_loader.h"
#include "game/client/game_hooks.h"
#include "game/client/zone_manager.h"

namespace ZR {
namespace {

TEST(BackgroundLoader, ProgressRoundsHalvesUp) {
  struct Case { Flt progress; Int percent; } cases[] = {
      {0, 0}, {0.004f, 0}, {0.005f, 1}, {0.494f, 49}, {0.495f, 50}, {0.999f, 100}, {1, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadingPercent(c.progress), c.percent) << c.progress;
}

std::vector<std::string> Steps;

TEST(BackgroundLoader, ATeleportClearsTheWorldsPeopleAndItemsThenStreamsAgain) {
  Steps.clear();
  GameAvatars.localPlayer = [](Vec& pos) {
    pos = Vec(1, 2, 3);
    return true;
  };
  GameAvatars.removePets = [] { Steps.push_back("pets removed"); };
  GameAvatars.clearPlayers = [] { Steps.push_back("players cleared"); };
  GameNet.setPosition = [](const Vec& pos) { Steps.push_back(pos == Vec(10, 0, 20) ? "moved" : "moved elsewhere"); };
  GameItems.deselectEditors = [] { Steps.push_back("editors deselected"); };
  GameItems.clearNetworked = [] { Steps.push_back("items cleared"); };
  GameItems.clearItems = [] { Steps.push_back("editors and items cleared"); };
  GameWindows.loadingShow = [] { Steps.push_back("loading shown"); };
  GameWindows.loadingHideNow = [] { Steps.push_back("loading hidden"); };

  backgroundLoaderRecord loader;
  loader.phase = 0;
  loader.restart(Vec(10, 0, 20));
  EXPECT_EQ(Steps, (std::vector<std::string>{"pets removed", "moved", "editors deselected", "players cleared",
                                              "editors and items cleared", "items cleared", "loading shown"}));
  EXPECT_EQ(loader.phase, 1);
  EXPECT_TRUE(loader.thread.created());
  loader.stop();
  EXPECT_FALSE(loader.thread.created());
  EXPECT_EQ(Steps.back(), "loading hidden");

  // The finishing frames: 1 -> 2 -> 3 -> 4 -> idle, then nothing to finish.
  loader.phase = 1;
  std::vector<Int> phases;
  while (loader.finish()) phases.push_back(loader.phase);
  EXPECT_EQ(phases, (std::vector<Int>{2, 3, 4, 0}));
  EXPECT_FALSE(loader.finish());

  GameAvatars = GameAvatarsHook();
  GameNet = GameNetHook();
  GameItems = GameItemsHook();
  GameWindows = GameWindowsHook();
}

// A player that stood in the world and then is gone, or stands at no
// number, is brought back to the zone anchor nearest its last good place
// (the origin is no anchor; with none in range, to that place itself) and
// told so; one never seen since the load is left to the loading.
TEST(BackgroundLoader, ALostPlayerIsBroughtBackToTheNearestSafeSpot) {
  static Vec Place;
  static Bool Here;
  static std::vector<Vec> Moves;
  static std::vector<std::string> Notices;
  GameAvatars.localPlayer = [](Vec& pos) {
    pos = Place;
    return Here;
  };
  GameNet.setPosition = [](const Vec& pos) { Moves.push_back(pos); };
  GameWindows.notice = [](const Str& text) { Notices.push_back(std::string(Str8(text)())); };
  zoneManager.zones.clear();
  for (Vec anchor : {Vec(0, 0, 0), Vec(900, 10, 900), Vec(130, 4, 100), Vec(12000, 0, 0)})
    zoneManager.zones.New().position = anchor;
  const Flt nan = std::numeric_limits<Flt>::quiet_NaN();
  struct Case {
    CChar8* name;
    Bool seenBefore;  // stood at (100, 2, 100) in the frame before
    Bool here;
    Vec place;
    Bool broughtBack;
    Vec to;
  } cases[] = {
      {"standing", true, true, Vec(101, 2, 100), false, Vec(0, 0, 0)},
      {"gone", true, false, Vec(0, 0, 0), true, Vec(130, 4, 100)},
      {"at no number", true, true, Vec(nan, 2, 100), true, Vec(130, 4, 100)},
      {"never stood in the world", false, false, Vec(0, 0, 0), false, Vec(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backgroundLoaderRecord loader;
    loader.phase = 0;
    Moves.clear();
    Notices.clear();
    Place = Vec(100, 2, 100);
    Here = c.seenBefore;
    EXPECT_FALSE(loader.keepPlayer());
    Place = c.place;
    Here = c.here;
    EXPECT_EQ(loader.keepPlayer(), c.broughtBack);
    if (c.broughtBack) {
      EXPECT_EQ(Moves, std::vector<Vec>{c.to});
      EXPECT_EQ(Notices, std::vector<std::string>{"Your avatar was lost, so you were brought back to a safe spot."});
      EXPECT_TRUE(loader.thread.created());
      EXPECT_FALSE(loader.keepPlayer());  // loading: the new avatar is awaited
      loader.stop();
    } else {
      EXPECT_TRUE(Moves.empty());
      EXPECT_TRUE(Notices.empty());
    }
  }
  // Far from every anchor: back to the last place itself.
  zoneManager.zones.clear();
  backgroundLoaderRecord loader;
  loader.phase = 0;
  Moves.clear();
  Place = Vec(7, 8, 9);
  Here = true;
  loader.keepPlayer();
  Here = false;
  EXPECT_TRUE(loader.keepPlayer());
  EXPECT_EQ(Moves, std::vector<Vec>{Vec(7, 8, 9)});
  loader.stop();

  GameAvatars = GameAvatarsHook();
  GameNet = GameNetHook();
  GameWindows = GameWindowsHook();
}

} // namespace
} // namespace ZR
