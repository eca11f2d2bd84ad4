// The in-world screen with the whole client against the local world
// server: Escape opens the in-game menu, whose achievements page lists what
// the account's record says was reached, with the server's dates; a tattoo
// chosen reaches the other players only when the menu is left; M opens
// the world map (the account's level is above 5) and closes it again.
//
// F2 and F1 switch the play mode to create and back to explore. In the map
// a zone is hovered and opened; a portal double-clicked from near enough
// opens the map for travel, a zone that may not be chosen is refused, and a
// chosen one takes the player to its waypoint behind the loading window,
// where the server introduces a player waiting there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "game/items/world/world_classes.h"
#include "game/windows/achievements_window.h"
#include "game/windows/game_menu.h"
#include "game/windows/hud.h"
#include "game/windows/loading_window.h"
#include "game/windows/minimap.h"
#include "game/windows/tattoo_window.h"
#include "game/windows/world_map.h"
#include "game/windows/world_menu.h"
#include "renderer/camera.h"
#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;
using namespace gui;

class WorldScreenInWorld : public GameTest::InWorld {
 protected:
  void push(parts::menuButton& b) {
    b.push();
    step();
    step();
  }
  // A press and a release at a target pixel, a frame each.
  void clickAt(const IntVec2& p) {
    button(true, p.x, p.y);
    step();
    button(false, p.x, p.y);
    step();
  }
};

TEST_F(WorldScreenInWorld, MenuAchievementsTattooAndMap) {
  // 9 and 12 are reached by the record's flags; 3's date alone reaches
  // nothing (its counter is the statistics' own).
  enter(ServerOptions().openSignup().accounts(
            "account={name=Dee password=pw avatar=Dee achieved=`9@2016/3/7 12@2024/12/31 3@2020/1/2`}"),
        u"Dee");
  if (HasFatalFailure()) return;
  ScriptedPlayer eve;
  enterScripted(eve, u"Eve", Vec(2, 0, 0));
  if (HasFatalFailure()) return;

  press(KB_ESC);
  ASSERT_TRUE(gameMenu.isVisible());
  push(gameMenu.buttons[6]);  // "Achievements"
  ASSERT_TRUE(achievementsWindow.isVisible());
  ASSERT_EQ(achievementsWindow.entries.elms(), 2);
  EXPECT_EQ(std::string(Str8(achievementsWindow.entries[0].date.text())()), "2016/3/7");
  EXPECT_EQ(std::string(Str8(achievementsWindow.entries[1].date.text())()), "2024/12/31");
  EXPECT_EQ(std::string(Str8(achievementsWindow.counter->text())()), "Achievements: 2/37");

  push(gameMenu.buttons[7]);  // "Tattoos"
  ASSERT_TRUE(tattooWindow.isVisible());
  EXPECT_FALSE(tattooWindow.tattoos[1]->_disabled);  // the fish, by achievement 9
  EXPECT_FALSE(tattooWindow.tattoos[2]->_disabled);  // the globe, by 12
  EXPECT_TRUE(tattooWindow.tattoos[3]->_disabled);
  Int before = eve.seen.appearances;
  tattooWindow.tattoos[1]->push();
  step();
  step();
  EXPECT_EQ(avatar::localPlayer()->tattoo, 1);
  for (Int f = 0; f < 20; f++) step(), eve.update();
  EXPECT_EQ(eve.seen.appearances, before) << "not while the window shows";
  press(KB_ESC);  // the tattoo page: Escape leaves the menu, which fades out
  EXPECT_TRUE(until([] { return !gameMenu.isVisible(); }, 40));
  EXPECT_TRUE(until([&] { return eve.seen.appearances > before; }, 200));

  press('M');
  EXPECT_TRUE(worldMap.isOpen());
  EXPECT_TRUE(worldMap.overview);
  EXPECT_FALSE(worldMap.travel);
  press('M');
  EXPECT_FALSE(worldMap.isOpen());
}

TEST_F(WorldScreenInWorld, FunctionKeysMapAndPortalTravel) {
  enter(ServerOptions().openSignup().accounts("account={name=Fay password=pw avatar=Fay level=5}"), u"Fay");
  if (HasFatalFailure()) return;
  // A player waiting at the waypoint of the zone the traveller will choose,
  // beyond the server's neighbour range from the plaza.
  constexpr Int Destination = 28;
  ASSERT_GT(zoneManager.zones.elms(), Destination);
  Vec there = zoneManager.zones[Destination].position;
  ScriptedPlayer gus;
  enterScripted(gus, u"Gus", there - ContentTool::WorldSpawn);
  if (HasFatalFailure()) return;
  // The server meets the two at the spawn until its first state places it.
  ASSERT_TRUE(until([] { return avatar::avatarPeers.elms() == 0; }, 100));
  Int met = gus.seen.joins;

  // F2 and F1, as SDL key events.
  struct ModeKey {
    Byte key;
    Int mode, createMode;
    Bool minimap;
    Flt toolTarget;  // element 8, the create mode's own
  } keys[] = {
      {KB_F1 + 1, worldMenuClass::Create, 1, false, 1},
      {KB_F1, worldMenuClass::Explore, 0, true, 0},
  };
  for (const ModeKey& k : keys) {
    SCOPED_TRACE(k.mode);
    press(k.key);
    EXPECT_EQ(worldMenu.mode, k.mode);
    EXPECT_EQ(worldMenu.createButton->on, k.mode == worldMenuClass::Create);
    EXPECT_EQ(worldMenu.exploreButton->on, k.mode == worldMenuClass::Explore);
    EXPECT_EQ(hud.createMode, k.createMode);
    EXPECT_EQ(minimap.shown, k.minimap);
    EXPECT_EQ(hud.elements[8].target, k.toolTarget);
  }

  // M: a zone hovered and opened, Escape back to the overview, M closes.
  press('M');
  ASSERT_TRUE(worldMap.isOpen());
  step();
  IntVec2 p = hoverZone(Destination);
  ASSERT_EQ(worldMap.hoveredZone, Destination);
  clickAt(p);
  EXPECT_FALSE(worldMap.overview);
  EXPECT_EQ(worldMap.hoveredZone, Destination);
  EXPECT_EQ(worldMap.current, &worldMap.markers[Destination]);
  press(KB_ESC);
  EXPECT_TRUE(worldMap.overview);
  EXPECT_TRUE(worldMap.isOpen());
  press('M');
  EXPECT_FALSE(worldMap.isOpen());

  // To the portal on foot, then a double click on it.
  openTheMapAtThePortal();
  if (HasFatalFailure()) return;
  auto ground = [](const Vec& v) { return Vec2(v.x, v.z); };
  ASSERT_TRUE(worldMap.isOpen());
  EXPECT_TRUE(worldMap.travel);

  // Zone 3 can not be chosen: the map stays.
  clickAt(hoverZone(3));
  EXPECT_TRUE(worldMap.isOpen());

  // The chosen zone: the map closes and the loading window, showing the
  // zone's close-up, covers the streaming.
  IntVec2 d = hoverZone(Destination);
  button(true, d.x, d.y);
  step();
  EXPECT_FALSE(worldMap.isOpen());
  EXPECT_TRUE(loadingWindow.isVisible());
  EXPECT_EQ(loadingWindow.image->image(), worldMap.markers[Destination].closeUp());
  button(false, d.x, d.y);
  ASSERT_TRUE(until([] {
    return !backgroundLoader.thread.created() && !backgroundLoader.phase && avatar::localPlayer();
  }));
  EXPECT_FALSE(loadingWindow.isVisible());
  Vec at = avatar::localPlayer()->pos();
  EXPECT_LT(Dist(ground(at), ground(there)), 1) << at.x << ", " << at.z;
  // The server moved the traveller and introduced the two.
  EXPECT_TRUE(until([&] { return avatar::avatarPeers.elms() == 1 && gus.seen.joins > met; }, 400));
  gus.disconnect();
  forget(gus);
}

} // namespace
} // namespace ZR
