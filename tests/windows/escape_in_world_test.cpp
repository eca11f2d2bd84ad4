// Escape with the whole client in the world, against the local world
// server, the keys as SDL events: once nothing else is open, one press
// opens the in-game menu, after the world map was closed (by Escape or by
// M), after a journey (the loading window shown, then hidden at once when
// the world stands), after the Dome Manager closed by its own button, and
// after building (an item selected, its tool's window open, then explore
// mode).

#include <gtest/gtest.h>

#include "game/items/item_editors.h"
#include "game/windows/build_menu.h"
#include "game/windows/build_tool_window.h"
#include "game/windows/dome_windows.h"
#include "game/windows/loading_window.h"
#include "game/windows/world_screen_seams.h"
#include "game/windows/game_menu.h"
#include "game/windows/world_map.h"
#include "game/windows/world_menu.h"
#include "world_frame.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

constexpr Byte KeyExplore = KB_F1, KeyCreate = Byte(KB_F1 + 1);

class EscapeInWorld : public GameTest::WorldFrame {
 protected:
  // One press of Escape, a few frames for what it opens; the menu's
  // state after it.
  Bool escapeOpensTheMenu() {
    press(KB_ESC);
    frames(5);
    return gui::gameMenu.isVisible();
  }
  void closeMenu() {
    press(KB_ESC);
    frames(20);
    ASSERT_FALSE(gui::gameMenu.isVisible());
  }
};

TEST_F(EscapeInWorld, OnePressOpensTheMenuAfterTheWorldMap) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  frames(20);
  ASSERT_TRUE(escapeOpensTheMenu()) << "before the map";
  closeMenu();
  if (HasFatalFailure()) return;
  for (Byte closing : {Byte(KB_ESC), Byte('M')}) {
    SCOPED_TRACE(closing == KB_ESC ? "closed by Escape" : "closed by M");
    press('M');
    ASSERT_TRUE(gui::worldMap.isOpen());
    frames(10);
    press(closing);
    ASSERT_FALSE(gui::worldMap.isOpen());
    frames(10);
    EXPECT_TRUE(escapeOpensTheMenu());
    closeMenu();
    if (HasFatalFailure()) return;
  }
}

// A journey (here to the plaza's edge) shows the loading window until the
// world stands around the player, and hides it at once.
TEST_F(EscapeInWorld, OnePressOpensTheMenuAfterAJourney) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  frames(20);
  Vec to = ContentTool::WorldSpawn + Vec(12, 0, 0);
  gui::Teleport(to);
  ASSERT_TRUE(until(
      [&] {
        avatar::player* p = avatar::localPlayer();
        return !backgroundLoader.thread.created() && !backgroundLoader.phase && p && Dist(p->pos(), to) < 3;
      },
      600));
  frames(20);
  ASSERT_FALSE(gui::loadingWindow.isVisible());
  EXPECT_TRUE(escapeOpensTheMenu());
}

// The Dome Manager's own "Close" hides it at once.
TEST_F(EscapeInWorld, OnePressOpensTheMenuAfterTheDomeManagerClosed) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  press(KeyCreate);
  frames(10);
  clickAt(pixel(gui::buildMenu.domeManagerButton->screenRect().center()));
  ASSERT_TRUE(until([] { return gui::domeManager.isVisible(); }, 40));
  frames(10);
  clickAt(pixel(gui::domeManager.closeButton->screenRect().center()));
  ASSERT_FALSE(gui::domeManager.isVisible());
  press(KeyExplore);
  frames(20);
  EXPECT_TRUE(escapeOpensTheMenu());
}

TEST_F(EscapeInWorld, OnePressOpensTheMenuAfterBuilding) {
  object::soundBlock* block = enterWithABlockInTheOwnDome(12);
  ASSERT_TRUE(block);
  clickAt(onScreen(block->pos()));
  ASSERT_TRUE(until([] { return gui::buildToolWindow.isOpen; }, 100)) << server().log();
  frames(10);
  press(KeyExplore);
  ASSERT_EQ(gui::worldMenu.mode, gui::worldMenuClass::Explore);
  frames(20);
  EXPECT_TRUE(escapeOpensTheMenu());
  closeMenu();
  if (HasFatalFailure()) return;
  // Back to building, the item selected again; Escape first lets it go,
  // and the next press opens the menu.
  press(KeyCreate);
  frames(10);
  clickAt(onScreen(block->pos()));
  ASSERT_TRUE(until([] { return gui::buildToolWindow.isOpen; }, 100));
  press(KB_ESC);
  frames(10);
  EXPECT_FALSE(gui::gameMenu.isVisible()) << "the first press lets the item go";
  EXPECT_TRUE(escapeOpensTheMenu());
}

// W held as Escape opens the menu and let go while the menu shows: the
// avatar stands, it does not walk on for as long as the menu stays open.
TEST_F(EscapeInWorld, AWalkLetGoWhileTheMenuShowsStops) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  frames(20);
  face(Vec2(0, 1));  // along the plaza's open middle
  const Vec start = avatar::localPlayer()->pos();
  key('W', true);
  ASSERT_TRUE(until([&] { return Dist(avatar::localPlayer()->pos(), start) > 1; }, 200)) << "walking";
  ASSERT_TRUE(escapeOpensTheMenu());
  key('W', false);
  frames(30);  // what the walk carried spent
  const Vec stopped = avatar::localPlayer()->pos();
  frames(40);
  EXPECT_LT(Dist(avatar::localPlayer()->pos(), stopped), 0.05f) << "walked on with the key let go";
  EXPECT_TRUE(gui::gameMenu.isVisible());
  closeMenu();
}

} // namespace
} // namespace ZR
