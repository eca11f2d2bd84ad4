// The build menu on the generated content: icon rows of the collected
// items, tabs and the "Dome Manager" button by progress level, the tabs'
// category buttons, the dome rule of a drop, a paint drop on no structure,
// the info window by a double-click from level 4, and the menu in a frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/client/catalogue.h"
#include "game/client/game_hooks.h"
#include "game/client/player_statistics.h"
#include "game/windows/build_menu.h"
#include "game/windows/item_info_window.h"
#include "game_harness.h"
#include "log_capture.h"

namespace ZR {
namespace {

using gui::buildMenu;

std::vector<std::string> Notices;

// The first n items of a category, collected.
std::vector<Int> Collect(Int category, Int n) {
  std::vector<Int> got;
  for (Int i = 0; i < catalogue::count() && Int(got.size()) < n; i++)
    if (catalogue::items[i].category == category) {
      catalogue::setCollected(i, true);
      got.push_back(i);
    }
  return got;
}

class BuildMenu : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    reset();
    catalogue::build();
    catalogue::buildCategories();
    GameWindows.notice = [](const Str& text) { Notices.push_back(std::string(Str8(text)())); };
    buildMenu.create();
    ASSERT_TRUE(buildMenu.created);
  }
  void release() override {
    buildMenu.release();
    gui::itemInfoWindow.release();
    reset();
  }
  void afterGuiUpdate() override { buildMenu.update(); }
  static void reset() {
    catalogue::items.clear();
    catalogueCategories::list.clear();
    playerStatistics.level = 0;
    GameWindows = GameWindowsHook();
    Notices.clear();
  }
  void settle() {
    move(W - 1, 0);
    settleFrames(20);
  }
  // The icon of a catalogue item; null when none.
  static gui::iconRegion* IconOf(Int item) {
    for (Int i = 0; i < buildMenu.icons.elms(); i++)
      if (buildMenu.icons[i].item == item) return &buildMenu.icons[i];
    return nullptr;
  }
};

TEST_F(BuildMenu, CollectedItemsMakeIconsInTheirCategoriesRows) {
  buildMenu.refreshItems();
  EXPECT_EQ(buildMenu.icons.elms(), 0) << "nothing collected";
  struct Row {
    Int category;
    Flt gap;  // between two icons
    Int kind;
  };
  const Row rows[] = {{8, 0.06f, 9}, {7, 0.01f, 9}, {0, 0.01f, 8}, {16, 0.01f, 7}, {18, 0.01f, 10}};
  std::vector<std::vector<Int>> items;
  for (const Row& r : rows) items.push_back(Collect(r.category, 6));
  std::vector<Int> blueprint = Collect(15, 1);
  buildMenu.refreshItems();
  for (size_t i = 0; i < std::size(rows); i++) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.category);
    ASSERT_EQ(items[i].size(), 6u);
    // Side by side in catalogue order from the row's start, each as wide as
    // its picture or, when wider, its name with a margin on both sides.
    Flt x = 0.01f;
    for (Int n = 0; n < 6; n++) {
      gui::iconRegion* icon = IconOf(items[i][n]);
      ASSERT_NE(icon, nullptr) << n;
      EXPECT_NEAR(icon->_rect.min.x, x, 1e-5f) << n;
      EXPECT_NEAR(icon->_rect.max.y, -0.01f, 1e-5f) << n;
      EXPECT_NEAR(icon->_rect.h(), 0.25f, 1e-5f) << n;
      Flt name = icon->name.textStyle()->textWidth(icon->name.text);
      EXPECT_NEAR(icon->_rect.w(), Max(0.25f, name + 0.02f), 1e-5f) << n;
      EXPECT_NEAR(icon->name._rect.w(), icon->_rect.w(), 1e-5f) << n;
      x = icon->_rect.max.x + r.gap;
    }
    gui::iconRegion* sixth = IconOf(items[i][5]);
    EXPECT_EQ(sixth->parent, &buildMenu.regions[r.category]);
    EXPECT_EQ(sixth->itemKind, r.kind);
    EXPECT_EQ(buildMenu.counters[r.category], 6);
  }
  ASSERT_EQ(blueprint.size(), 1u);
  EXPECT_EQ(IconOf(blueprint[0]), nullptr) << "blueprints have no icon";
  EXPECT_EQ(buildMenu.icons.elms(), 30);
  // Rebuilt from scratch: an item no longer collected loses its icon.
  catalogue::setCollected(items[0][5], false);
  buildMenu.refreshItems();
  EXPECT_EQ(buildMenu.icons.elms(), 29);
  EXPECT_EQ(buildMenu.counters[8], 5);
}

TEST_F(BuildMenu, TabsAndTheDomeManagerButtonFollowTheLevel) {
  struct Case {
    Int level;
    Bool tabs[4];
    Bool domeManager;
  };
  const Case cases[] = {{2, {false, false, false, false}, false}, {3, {true, false, false, false}, false},
                        {9, {true, true, false, false}, false},   {10, {true, true, true, false}, false},
                        {11, {true, true, true, true}, false},    {12, {true, true, true, true}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    playerStatistics.level = c.level;
    buildMenu.open();
    for (Int t = 0; t < 4; t++) EXPECT_EQ(buildMenu.tabButtons[t].visible(), c.tabs[t]) << t;
    EXPECT_EQ(buildMenu.domeManagerButton->visible(), c.domeManager);
  }
  buildMenu.hide();
  for (Int t = 0; t < 4; t++) EXPECT_FALSE(buildMenu.tabButtons[t].visible());
  EXPECT_FALSE(buildMenu.domeManagerButton->visible());
  EXPECT_FALSE(buildMenu.shown->visible());
}

TEST_F(BuildMenu, EachTabShowsItsCategoryButtonsAndRegion) {
  struct Case {
    Int tab;
    Int buttons;  // shown, from the first
    Int region;
  };
  const Case cases[] = {{0, 7, 0}, {1, 7, 7}, {2, 5, 18}, {3, 0, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    buildMenu.selectTab(c.tab);
    for (Int b = 0; b < 7; b++) EXPECT_EQ(buildMenu.categoryButtons[b].visible(), b < c.buttons) << b;
    EXPECT_EQ(buildMenu.shown, &buildMenu.regions[c.region]);
    for (Int t = 0; t < 4; t++) EXPECT_EQ(buildMenu.tabButtons[t].on, t == c.tab);
  }
  EXPECT_EQ(std::string(Str8(buildMenu.categoryButtons[1]._desc)()), "") << "the effects tab empties them";
  buildMenu.selectTab(1);
  EXPECT_EQ(std::string(Str8(buildMenu.categoryButtons[1]._desc)()), "Blocks");
  EXPECT_TRUE(buildMenu.categoryButtons[0].on) << "walls, the tab's first category";
  buildMenu.onCategoryButton(1);
  EXPECT_EQ(buildMenu.shown, &buildMenu.regions[8]);
  EXPECT_TRUE(buildMenu.categoryButtons[1].on);
  EXPECT_FALSE(buildMenu.categoryButtons[0].on);
  EXPECT_FALSE(buildMenu.regions[7].visible());
}

TEST_F(BuildMenu, ADropNearAnotherPlayersDomeIsRefused) {
  const Vec at(0, 0, 0);
  struct Case {
    CChar8* name;
    std::vector<gui::domeSite> sites;
    Bool allowed;
  };
  const Case cases[] = {
      {"no dome", {}, true},
      {"foreign at 17.79", {{Vec(17.79f, 0, 0), false}}, false},
      {"foreign at 17.8", {{Vec(17.8f, 0, 0), false}}, true},
      {"own", {{Vec(5, 0, 0), true}}, true},
      {"the last near one decides", {{Vec(5, 0, 0), true}, {Vec(0, 0, 9), false}}, false},
      {"a far foreign one after an own", {{Vec(0, 0, 9), false}, {Vec(5, 0, 0), true}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gui::DomeAllowsBuilding(at, c.sites.data(), Int(c.sites.size())), c.allowed);
  }
}

// Create mode outside a dome of one's own says where building is allowed
// and how a dome is made; inside one it says nothing.
TEST(BuildingPlace, OutsideAnOwnDomeTheNoticeSaysWhereToBuildAndHowToMakeADome) {
  const Vec at(0, 0, 0);
  struct Case {
    CChar8* name;
    std::vector<gui::domeSite> sites;
    Bool dome_manager;
    std::string notice;
  };
  const std::string here = "You may build here, outside other players' domes.";
  const std::string foreign = "This dome is not yours: build outside other players' domes, or in a dome of your own.";
  const std::string manager = " To make a dome of your own, leave the plaza, open the Dome Manager and press Create dome where you stand.";
  const std::string later = " From level 12 the Dome Manager in this menu makes you a dome of your own.";
  const Case cases[] = {
      {"a new player, no dome", {}, false, here + later},
      {"no dome, the manager shown", {}, true, here + manager},
      {"in another player's dome", {{Vec(5, 0, 0), false}}, false, foreign + later},
      {"in an own dome", {{Vec(5, 0, 0), true}}, true, ""},
      {"an own dome out of reach", {{Vec(17.8f, 0, 0), true}}, true, here + manager},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(Str8(gui::BuildingPlaceNotice(at, c.sites.data(), Int(c.sites.size()), c.dome_manager))()),
              c.notice);
  }
}

TEST_F(BuildMenu, PaintOnlyOnStructures) {
  buildMenu.dragKind = 10;
  buildMenu.dragItem = Collect(18, 1)[0];
  EXPECT_FALSE(buildMenu.drop(Vec(1, 0, 1), nullptr));
  EXPECT_EQ(Notices, (std::vector<std::string>{"You can only paint on structures."}));
  buildMenu.dragKind = 0;  // no kind that builds
  EXPECT_FALSE(buildMenu.drop(Vec(1, 0, 1), nullptr));
  EXPECT_EQ(Notices.size(), 1u);
}

// A collected sound whose icon and template the archives lack: its icon
// shows its name with no picture, a drop of it makes nothing and counts
// nothing, and each lack is told once however often the menu is rebuilt
// or the item dropped.
TEST_F(BuildMenu, AnItemWhoseContentIsMissingShowsItsNameAndMakesNothing) {
  const Int ball = Collect(0, 1)[0];
  const UID icon_id(0x5E, 0, 0, 1), template_id(0x5E, 0, 0, 2);
  catalogue::items[ball].icon = icon_id;
  catalogue::items[ball].asset = template_id;
  ZR::Test::LogCapture log;
  for (Int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    buildMenu.refreshItems();
    gui::iconRegion* icon = IconOf(ball);
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->image.image);
    EXPECT_EQ(icon->image.parent, nullptr) << "no picture in the icon";
    EXPECT_EQ(std::string(Str8(icon->name.text)()), std::string(Str8(catalogue::items[ball].name)()));
    buildMenu.dragKind = 8;
    buildMenu.dragItem = ball;
    EXPECT_FALSE(buildMenu.drop(Vec(1, 0, 1), nullptr));
  }
  EXPECT_EQ(playerStatistics.soundsPlaced, 0);
  EXPECT_TRUE(Notices.empty());
  const std::string lines[] = {
      "catalogue: Can't load Image \"" + std::string(Str8(icon_id.asFileName())()) + "\". Drawn without it.\n",
      "item: Can't load Object \"" + std::string(Str8(template_id.asFileName())()) + "\". Drawn without it.\n",
  };
  for (const std::string& line : lines) EXPECT_EQ(log.count(line), 1) << line << log.text();
}

// A double-click on an icon shows its item from level 4; a press starts a
// drag of it, and a release over the menu cancels the drag.
TEST_F(BuildMenu, DoubleClickShowsTheItemFromLevelFour) {
  gui::itemInfoWindow.create();
  ASSERT_NE(gui::itemInfoWindow.window, nullptr);
  Int block = Collect(8, 1)[0];
  buildMenu.refreshItems();
  buildMenu.current[1] = 8;
  for (Int level : {3, 4}) {
    SCOPED_TRACE(level);
    playerStatistics.level = level;
    buildMenu.open();
    buildMenu.selectTab(1);
    settle();
    gui::iconRegion* icon = IconOf(block);
    ASSERT_NE(icon, nullptr);
    IntVec2 p = pixel(icon->image.screenRect().center());
    click(p.x, p.y);
    EXPECT_FALSE(buildMenu.dragging) << "released over the menu";
    EXPECT_EQ(buildMenu.dragItem, block);
    EXPECT_EQ(buildMenu.dragKind, 9);
    click(p.x, p.y);
    settle();
    EXPECT_EQ(gui::itemInfoWindow.isVisible(), level >= 4);
  }
  EXPECT_EQ(gui::itemInfoWindow.item, block);
  gui::itemInfoWindow.hideNow();
}

TEST_F(BuildMenu, TheMenuInAFrame) {
  Collect(0, 4);
  Collect(8, 6);
  playerStatistics.level = 12;
  buildMenu.refreshItems();
  settle();
  Memc<Color> without = pixels();
  buildMenu.open();
  settle();
  EXPECT_GT(differing(without, pixels()), 1000);
  shot("BuildMenu");
  buildMenu.hide();
  settle();
  EXPECT_LT(differing(without, pixels()), 50);
}

} // namespace
} // namespace ZR
