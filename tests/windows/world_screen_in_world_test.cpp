// The in-world screen with the whole client against the local world
// server: Escape opens the in-game menu, whose achievements page lists what
// the account's record says was reached, with the server's dates; a tattoo
// chosen reaches the other players only when the menu is left; M opens
// the world map (the account's level is above 5) and closes it again.

#include <gtest/gtest.h>

#include "game/windows/achievements_window.h"
#include "game/windows/game_menu.h"
#include "game/windows/tattoo_window.h"
#include "game/windows/world_map.h"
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
  EXPECT_EQ(std::string(Str8(achievementsWindow.counter->text())()), "Achievements: 2/36");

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
  EXPECT_FALSE(until([&] { return eve.seen.appearances > before; }, 20));  // not while the window shows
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

} // namespace
} // namespace ZR
