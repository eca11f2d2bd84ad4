// The achievements window lists what the statistics say is reached, in the
// table's order, and counts it; the tattoo window offers what achievements
// earned and tells the server the chosen look only when the menu closes it.

#include <gtest/gtest.h>

#include "world_screen_fixture.h"

namespace ZR {
namespace {

using namespace gui;
using GameTest::Utf8;

class Achievements : public GameTest::WorldScreen {};

TEST_F(Achievements, CountsAndListsWhatIsReached) {
  struct Case {
    CChar8* name;
    void (*reach)();
    Int entries;
    CChar* counter;
    Bool nothing;
  } cases[] = {
      {"none", [] {}, 0, u"Achievements: 0/37", true},
      {"all 37", ReachAll, 37, u"Achievements: 37/37", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    playerStatistics = playerStatisticsClass();
    c.reach();
    achievementsWindow.open();
    frames();
    EXPECT_TRUE(achievementsWindow.isVisible());
    EXPECT_EQ(achievementsWindow.entries.elms(), c.entries);
    EXPECT_EQ(Utf8(achievementsWindow.counter->text()), Utf8(c.counter));
    EXPECT_EQ(achievementsWindow.nothing->visible(), c.nothing);
    achievementsWindow.hide();
    frames();
  }
}

// With nothing reached the list stands as an empty list does: where the
// "nothing" picture lies (and round it), the frame shows the list's own
// ground, the colour beside it. It drew a brown box there.
TEST_F(Achievements, AnEmptyListLooksAsAnEmptyList) {
  playerStatistics = playerStatisticsClass();
  achievementsWindow.open();
  frames();
  shot("AchievementsEmpty", "windows");
  ASSERT_TRUE(achievementsWindow.nothing && achievementsWindow.region);
  ASSERT_TRUE(achievementsWindow.nothing->visible());
  const Rect n = achievementsWindow.nothing->screenRect(), list = achievementsWindow.region->clientScreenRect();
  ASSERT_TRUE(n.min.x > list.min.x && n.max.x < list.max.x && n.min.y > list.min.y && n.max.y < list.max.y);
  IntVec2 lo = pixel(Vec2(n.min.x, n.max.y)), hi = pixel(Vec2(n.max.x, n.min.y));
  IntVec2 beside = pixel(Vec2((list.min.x + n.min.x) / 2, n.center().y));
  ASSERT_TRUE(target.lockRead());
  const Color ground = target.color(beside.x, beside.y);
  Int differ = 0, read = 0;
  for (Int y = lo.y - 2; y <= hi.y + 2; y++)
    for (Int x = lo.x - 2; x <= hi.x + 2; x++, read++) differ += !GuiTest::Within(target.color(x, y), ground, 6);
  target.unlock();
  EXPECT_GT(read, 100);
  EXPECT_EQ(differ, 0) << "of " << read << " pixels over the empty list's picture, against the list's ground "
                       << Int(ground.r) << "," << Int(ground.g) << "," << Int(ground.b);
}

// Reached in the order 21, 0, 9: listed 0, 9, 21, from the top down, each
// with its reward line (empty when the achievement gives nothing).
TEST_F(Achievements, EntriesFollowTheTableWithTheirRewards) {
  playerStatistics.dances = 100;    // 21
  playerStatistics.distance = 10000;  // 0
  playerStatistics.oneHourUnderWater = true;  // 9 (and not 8)
  achievementList[0].achieved.year = 2016, achievementList[0].achieved.month = 3, achievementList[0].achieved.day = 7;
  achievementsWindow.open();
  frames();
  ASSERT_EQ(achievementsWindow.entries.elms(), 3);
  struct Row {
    CChar* title;
    CChar* reward;
    CChar* date;
  } rows[] = {
      {u"Baby Steps", u"", u"2016/3/7"},
      {u"Farewell, and cheers for the gills!", u"Reward: A fish Tattoo", u"0/0/0"},
      {u"Ballerina", u"Reward: Ballet shoe Tattoo", u"0/0/0"},
  };
  for (Int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    achievements::achievement& e = achievementsWindow.entries[i];
    EXPECT_EQ(Utf8(e.title.text()), Utf8(rows[i].title));
    EXPECT_EQ(Utf8(e.reward.text()), Utf8(rows[i].reward));
    EXPECT_EQ(Utf8(e.date.text()), Utf8(rows[i].date));
    EXPECT_FLOAT_EQ(e._rect.max.y, -0.15f - 0.22f * i);
    EXPECT_FLOAT_EQ(e._rect.min.y, -0.35f - 0.22f * i);
    EXPECT_EQ(e.parent, achievementsWindow.region);
  }
  // Opened again: rebuilt, not added to.
  achievementsWindow.open();
  EXPECT_EQ(achievementsWindow.entries.elms(), 3);
}

class Tattoos : public GameTest::WorldScreen {};

// Each gated choice opens with its achievement, checked at each opening.
TEST_F(Tattoos, ChoicesFollowTheAchievementsOnReopening) {
  tattooWindow.show();
  frames();
  for (Int i = 1; i <= 8; i++) EXPECT_TRUE(tattooWindow.tattoos[i]->_disabled) << i;
  for (CheckBox* b : tattooWindow.boxes) EXPECT_TRUE(b->_disabled);
  EXPECT_FALSE(tattooWindow.tattoos[0]->_disabled);  // as its file says
  tattooWindow.sendAndClose();
  frames();
  struct Case {
    CChar8* name;
    void (*reach)();
    GuiObj* (*widget)();
  } cases[] = {
      {"fish", [] { playerStatistics.oneHourUnderWater = true; }, []() -> GuiObj* { return tattooWindow.tattoos[1]; }},
      {"skull", [] { playerStatistics.deletions = 5000; }, []() -> GuiObj* { return tattooWindow.tattoos[5]; }},
      {"first butterfly", [] { playerStatistics.waves = 50; }, []() -> GuiObj* { return tattooWindow.boxes[0]; }},
      {"bunny", [] { playerStatistics.soundsPlaced = 5000; }, []() -> GuiObj* { return tattooWindow.boxes[3]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.reach();
    EXPECT_TRUE(c.widget()->_disabled);  // not before it opens again
    tattooWindow.show();
    frames();
    EXPECT_FALSE(c.widget()->_disabled);
    tattooWindow.sendAndClose();
    frames();
  }
}

TEST_F(Tattoos, ShowWhileVisibleChangesNothing) {
  netClient.character.tattoo = 2;
  tattooWindow.show();
  frames();
  clickOn(*tattooWindow.tattoos[0]);
  frames();
  EXPECT_EQ(netClient.character.tattoo, 0);
  netClient.character.tattoo = 3;  // would be selected by a real opening
  tattooWindow.show();
  frames();
  EXPECT_TRUE(tattooWindow.tattoos[0]->on);
  EXPECT_FALSE(tattooWindow.tattoos[3]->on);
}

// One choice at a time ("tat9" is open to all); pressing the chosen one
// keeps it; the message goes only from a shown window, once, with the look
// as it stands.
TEST_F(Tattoos, TheLookIsSentOnceWhenTheShownWindowCloses) {
  tattooWindow.sendAndClose();
  EXPECT_TRUE(Sent.empty());  // hidden: nothing
  tattooWindow.show();
  frames();
  clickOn(*tattooWindow.tattoos[9]);
  clickOn(*tattooWindow.tattoos[9]);
  frames();
  Int on = 0;
  for (Button* b : tattooWindow.tattoos) on += b->on;
  EXPECT_EQ(on, 1);
  EXPECT_TRUE(tattooWindow.tattoos[9]->on);
  netClient.character.butterfly2 = true;
  tattooWindow.sendAndClose();
  tattooWindow.sendAndClose();  // fading out: not again
  frames();
  EXPECT_FALSE(tattooWindow.isVisible());
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0], (std::vector<Byte>{47, 9, 0, 1, 0, 0}));
}

// Without a local player a choice is kept all the same.
TEST_F(Tattoos, SetTattooStoresWithoutAnAvatar) {
  struct Case {
    Int tattoo;
    Int on;  // -1: none
  } cases[] = {{4, 4}, {11, 11}, {12, -1}, {-1, -1}};
  for (const Case& c : cases) {
    tattooWindow.setTattoo(c.tattoo);
    EXPECT_EQ(netClient.character.tattoo, c.tattoo);
    for (Int i = 0; i < tattooWindow.Tattoos; i++) EXPECT_EQ(tattooWindow.tattoos[i]->on, i == c.on) << c.tattoo;
  }
}

} // namespace
} // namespace ZR
