// Every window of the in-world screen as one table (a notification among
// them): opened by a pushed key or a click, it shows (the frame differs from the one drawn without it);
// its button or Escape closes it and the frame is as before. The game's
// keys as far as these windows need them: the world map takes the frame
// while it is open, M toggles it, Escape closes the story page, else steps
// the menu back, else closes the top window, else opens the menu.

#include <gtest/gtest.h>

#include <functional>

#include "game/windows/notifications.h"
#include "game/windows/window_stack.h"
#include "world_screen_fixture.h"

namespace ZR {
namespace {

using namespace gui;

constexpr Byte KeyOpen = 'O';

class WorldScreenWindows : public GameTest::WorldScreen {
 protected:
  void SetUp() override {
    WorldScreen::SetUp();
    if (HasFatalFailure()) return;
    worldMap.create();
    zoneManager.zones.clear();
    for (Int z = 0; z < zoneManagerClass::Zones; z++) zoneManager.zones.New().load(assetIds::zoneEnvironment(z));
    zoneManager.takeColors();
    // The world's extent as the game takes it from the content's zone map.
    if (Image* map = Images.get(assetIds::zoneMap, nullptr, false))
      zoneManager.mapSize.set(map->w() * zoneManagerClass::MapUnitsPerPixel, map->h() * zoneManagerClass::MapUnitsPerPixel);
    notifications.create();
  }
  void release() override {
    zoneManager.mapSize = mapSize_;
    notifications.release();
    WorldScreen::release();
  }
  Vec2 mapSize_ = zoneManager.mapSize;  // put back at the end
  void afterGuiUpdate() override {
    if (worldMap.update()) return;
    notifications.update();
    if (Keyboard.pushed(KeyOpen) && open) open();
    if (Keyboard.pushed('M')) worldMap.toggle();
    if (!Keyboard.pushed(KB_ESC)) return;
    if (storyPageWindow.window->visible() && !storyPageWindow.window->hiding())
      storyPageWindow.hide();
    else if (gameMenu.isVisible())
      gameMenu.back();
    else if (!windowStack::closeTop())
      gameMenu.open();
  }
  void drawUnderGui() override { worldMap.draw(); }
  void press(Byte k) {
    key(k, true), frame();
    key(k, false), frame();
    frames();
  }
  // The window opened by the O key.
  void pressOpen(std::function<void()> how) {
    open = std::move(how);
    press(KeyOpen);
  }

  std::function<void()> open;
};

TEST_F(WorldScreenWindows, OpenShowAndClose) {
  playerStatistics.level = 12;
  // The in-game menu's button i pressed, the menu opened first by Escape
  // when it is closed.
  auto menuButton = [this](Int i) {
    if (!gameMenu.isVisible()) press(KB_ESC);
    clickOn(gameMenu.buttons[i]);
    frames();
  };
  auto viaMenu = [this, menuButton](Int i) {  // closed with its own button, then the menu left
    menuButton(i);
    clickOn(gameMenu.buttons[0]);
  };
  struct Case {
    CChar8* name;
    std::function<void()> open;
    std::function<Bool()> shown;
    std::function<void()> close;
  } cases[] = {
      {"achievements", [this] { pressOpen([] { achievementsWindow.open(); }); },
       [] { return achievementsWindow.isVisible(); }, [this] { press(KB_ESC); }},
      {"achievements page", [=] { menuButton(6); }, [] { return achievementsWindow.isVisible(); },
       [=] { viaMenu(6); }},
      {"tattoos", [=] { menuButton(7); }, [] { return tattooWindow.isVisible(); }, [=] { viaMenu(7); }},
      {"story index", [=] { menuButton(5); }, [] { return storyWindow.isVisible(); }, [=] { viaMenu(5); }},
      {"credits picture", [=] { menuButton(1); }, [] { return pictureWindow.isVisible(); }, [=] { viaMenu(1); }},
      {"story page", [this] { pressOpen([] { storyPageWindow.show(2); }); },
       [] { return storyPageWindow.isVisible(); }, [this] { press(KB_ESC); }},
      {"world menu", [this] { pressOpen([] { worldMenu.show(); }); }, [] { return worldMenu.isVisible(); },
       [this] {
         press(KB_ESC);  // kept on Escape: the menu opens over it
         EXPECT_TRUE(worldMenu.isVisible());
         EXPECT_TRUE(gameMenu.isVisible());
         clickOn(gameMenu.buttons[0]);
         frames();
         worldMenu.hide();
       }},
      {"in-game menu", [this] { press(KB_ESC); }, [] { return gameMenu.isVisible(); },
       [this] { clickOn(gameMenu.buttons[0]); }},  // "Return to Game"
      {"world map", [this] { press('M'); }, [] { return worldMap.isOpen(); }, [this] { press(KB_ESC); }},
      {"notification", [this] { pressOpen([] { notifications.add(u"Saved", u"Your sound was kept.", 1, 0); }); },
       [] { return notificationWindows[0].active; }, [this] { clickOn(*notificationWindows[0].close); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frames();
    Memc<Color> without = pixels();
    c.open();
    EXPECT_TRUE(c.shown());
    EXPECT_GT(differing(without, pixels()), 1000);
    c.close();
    frames();
    EXPECT_FALSE(c.shown());
    EXPECT_FALSE(gameMenu.isVisible());
    EXPECT_EQ(differing(without, pixels()), 0);
    exitRequested = false;
  }
}

// The menu as the player meets it, and the map over the island with its
// marks, for the eye.
TEST_F(WorldScreenWindows, Screenshots) {
  playerStatistics.level = 12;
  playerStatistics.dances = 100;
  press(KB_ESC);
  ASSERT_TRUE(gameMenu.isVisible());
  clickOn(gameMenu.buttons[6]);  // "Achievements"
  frames();
  shot("InGameMenu");
  clickOn(gameMenu.buttons[0]);
  frames();

  for (Int z = 1; z <= 3; z++) zoneManager.zones[z].position = Vec(100 + 20 * z, 3, 120 + 10 * z);
  domeRecords.New().position = Vec(150, 3, 110);
  domeRecords.last().own = true;
  GameAvatars.localPlayer = [](Vec& pos) {
    pos = Vec(128, 3, 128);
    return true;
  };
  press('M');
  ASSERT_TRUE(worldMap.isOpen());
  Vec2 island = worldMap.worldToScreen(Vec2(128, 128));
  IntVec2 at = pixel(island);
  move(at.x, at.y);
  frames(30);
  EXPECT_NE(worldMap.hoveredZone, 0);  // the map's zones lie where it draws the world
  shot("WorldMap");
  press(KB_ESC);
  EXPECT_FALSE(worldMap.isOpen());
}

} // namespace
} // namespace ZR
