// The content tables meeting the server, the whole client in the world:
// the collection an account holds marks exactly its items after the
// log-in, a collection of another length changes no flag and is logged,
// the dates of the statistics record read as the achievements window shows
// them, and the player walked onto the plaza's fast ground by the W key
// speeds up to its pace.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

class TablesInWorld : public GameTest::InWorld {
 protected:
  static std::vector<Int> Collected() {
    std::vector<Int> ids;
    for (Int i = 0; i < catalogue::count(); i++)
      if (catalogue::isCollected(i)) ids.push_back(i);
    return ids;
  }
  // The local player's pace frame by frame, from this one, until it is
  // target (at most 5 s); empty when it never gets there.
  std::vector<Flt> paceUntil(Flt target) {
    avatar::player& p = *avatar::localPlayer();
    std::vector<Flt> pace{p.speed};
    for (Int i = 0; i < 100 && p.speed != target; i++) {
      step();
      pace.push_back(p.speed);
    }
    if (p.speed != target) pace.clear();
    return pace;
  }
  static std::string DateText(Int achievement) {
    Str s;
    return std::string(Str8(achievementList[achievement].dateText(s))());
  }
};

TEST_F(TablesInWorld, TheAccountsCollectionAndDatesArriveAndFastGroundSpeedsTheWalk) {
  ASSERT_EQ(catalogue::count(), catalogue::Items);
  enter(ServerOptions().accounts(
            "account={name=Cy password=pw avatar=Cy collected=`3 17 601` achieved=`3@2016/3/7 21@2024/12/31`}"),
        u"Cy");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Collected(), (std::vector<Int>{3, 17, 601}));
  EXPECT_EQ(DateText(3), "2016/3/7");
  EXPECT_EQ(DateText(21), "2024/12/31");
  EXPECT_EQ(DateText(0), "0/0/0");  // never reached

  // The fast ground's square lies east of the spawn, x 132..140, z 130..138.
  avatar::player& p = *avatar::localPlayer();
  // A new avatar starts slow and rises to the plaza's pace.
  EXPECT_TRUE(until([&] { return p.speed == 4.1f; }, 100)) << p.speed;
  Vec start = p.pos();
  Vec2 patch(136, 134);
  auto onPatch = [&] {
    Vec at = p.pos();
    return std::abs(at.x - patch.x) < 2 && std::abs(at.z - patch.y) < 2;
  };
  face(patch - Vec2(start.x, start.z));
  key('W', true);
  Bool reached = until(onPatch, 200);
  key('W', false);
  step();
  ASSERT_TRUE(reached) << "the player stands at " << p.pos().x << ", " << p.pos().z;

  // Standing on it the pace climbs by the frame time (1 a second, so 2.9 s
  // from 4.1), and is 7 once within 0.1 of it.
  std::vector<Flt> climb = paceUntil(7.0f);
  ASSERT_FALSE(climb.empty());
  EXPECT_TRUE(onPatch());
  EXPECT_EQ(climb.back(), 7.0f);
  for (size_t i = 1; i + 1 < climb.size(); i++) EXPECT_NEAR(climb[i] - climb[i - 1], 0.05f, 1e-4f) << i;
  EXPECT_GE(climb[climb.size() - 2] + 0.05f, 6.9f - 1e-4f);  // the last step reached 6.9

  // Walked off to the west it falls back twice as fast.
  face(Vec2(-1, 0));
  key('W', true);
  reached = until([&] { return p.pos().x < 131; }, 100);
  key('W', false);
  ASSERT_TRUE(reached);
  std::vector<Flt> fall = paceUntil(4.1f);
  ASSERT_GE(fall.size(), 3u);
  EXPECT_EQ(fall.back(), 4.1f);
  for (size_t i = 1; i + 1 < fall.size(); i++) EXPECT_NEAR(fall[i] - fall[i - 1], -0.1f, 1e-4f) << i;
}


// The server's collection of 664 items for a catalogue of 665: no flag
// changes, the line is logged.
TEST_F(TablesInWorld, ACollectionOfAnotherLengthChangesNoFlag) {
  catalogue::setCollected(5, true);
  enter(ServerOptions().accounts("account={name=Di password=pw avatar=Di items=664 collected=`3`}"), u"Di");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Collected(), std::vector<Int>{5});
  EXPECT_NE(std::find(GameTest::LinkLog.begin(), GameTest::LinkLog.end(),
                      "Error: Item count on server differs from client."),
            GameTest::LinkLog.end());
}

} // namespace
} // namespace ZR
