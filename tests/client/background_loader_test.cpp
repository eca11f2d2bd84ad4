// The background loader without a world: the progress text's rounding, the
// teleport's order of work, and the finishing frames' phases.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/client/background_loader.h"
#include "game/client/game_hooks.h"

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

} // namespace
} // namespace ZR
