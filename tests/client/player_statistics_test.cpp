// Statistics and achievements: counters with their caps, messages and
// awards, distances by the hundred, time and zones, the level, and the
// server's record, also through the local world server and back at the
// next log-in.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/link_pump.h"
#include "client/wire_bytes.h"
#include "game/client/net_client.h"
#include "game/client/player_statistics.h"
#include "tools/world_server/world_server_process.h"

namespace ZR {
namespace {

using Test::Bytes;
using Test::BytesOf;
using Test::Cat;
using Test::Pump;
using Test::F32;
using Test::U32;
using Test::MemFile;


// Exercises playerStatisticsClass through its hooks: Record() points the send, notify and window
// hooks at three shared lists, and the tests compare those lists with exact message bytes and
// window names. A message starting with 34 carries a statistic's id and new value, one starting
// with 46 an achievement's index. Later tests feed a hand-built record to the reader and to the
// handler, which works on the global playerStatistics. The last test sends real messages to a
// local world server and reads them back at a second log-in. The lists outlive a test, so Record()
// must run before they are checked.
std::vector<Bytes> Sent;
std::vector<Int> Notified;  // the kind of each notification
std::vector<std::string> Windows;

// Emptying the lists here keeps results of an earlier test out of the next one. hudInBuildMode is
// not set, so the level tests supply it themselves.
void Record(playerStatisticsClass& s) {
  Sent.clear();
  Notified.clear();
  Windows.clear();
  s.hooks.send = [](File& m) { Sent.push_back(BytesOf(m)); };
  s.hooks.notify = [](const notificationRecord& n) {
    EXPECT_EQ(std::string(Str8(n.title)()), "New Achievement");
    EXPECT_EQ(n.icon, 2);
    Notified.push_back(n.kind);
  };
  s.hooks.showChat = [] { Windows.push_back("chat"); };
  s.hooks.refreshMainMenu = [] { Windows.push_back("main menu"); };
  s.hooks.showMinimap = [] { Windows.push_back("minimap"); };
  s.hooks.rebuildChatChannels = [] { Windows.push_back("channels"); };
  s.hooks.refreshBuildMenuTabs = [] { Windows.push_back("build tabs"); };
}

// Each counter at one below its cap reaches the cap, sends it and awards
// the family's last achievement; at the cap nothing changes or is sent.
TEST(PlayerStatistics, CountersStopAtTheirCaps) {
  // Pointers to members let one loop body drive all the counter families; a new family needs just
  // a row here.
  struct Case {
    const char* name;
    void (playerStatisticsClass::*add)();
    Int playerStatisticsClass::*counter;
    Int cap;
    Byte statistic;
  } cases[] = {
      {"safe spot", &playerStatisticsClass::addSafeSpot, &playerStatisticsClass::safeSpotReturns, 500, 4},
      {"chat line", &playerStatisticsClass::addChatLine, &playerStatisticsClass::chatLines, 10000, 16},
      {"wave", &playerStatisticsClass::addWave, &playerStatisticsClass::waves, 150, 19},
      {"bow", &playerStatisticsClass::addBow, &playerStatisticsClass::bows, 100, 20},
      {"dance", &playerStatisticsClass::addDance, &playerStatisticsClass::dances, 100, 21},
      {"applause", &playerStatisticsClass::addApplause, &playerStatisticsClass::applause, 100, 22},
      {"shape", &playerStatisticsClass::addShape, &playerStatisticsClass::shapesPlaced, 5000, 25},
      {"painting", &playerStatisticsClass::addPainting, &playerStatisticsClass::paintings, 5000, 30},
      {"sound", &playerStatisticsClass::addSound, &playerStatisticsClass::soundsPlaced, 5000, 33},
      {"DSP", &playerStatisticsClass::addDsp, &playerStatisticsClass::dspPlaced, 1000, 36},
  };
  for (const Case& c : cases) {
    playerStatisticsClass s;
    Record(s);
    // Setting the field directly sends nothing, so the one call under test accounts for all
    // traffic. For the safe spot, 499 becomes 500 and the messages are 34, 4 and the value 500,
    // then 46, 4.
    s.*c.counter = c.cap - 1;
    (s.*c.add)();
    EXPECT_EQ(s.*c.counter, c.cap) << c.name;
    // The new value, then the achievement whose index is the statistic's id.
    EXPECT_EQ(Sent, (std::vector<Bytes>{Cat({{34, c.statistic}, U32(UInt(c.cap))}), {46, c.statistic}})) << c.name;
    EXPECT_TRUE(s.isAchieved(c.statistic)) << c.name;
    Sent.clear();
    (s.*c.add)();
    EXPECT_EQ(s.*c.counter, c.cap) << c.name;
    EXPECT_TRUE(Sent.empty()) << c.name;
  }
}

TEST(PlayerStatistics, AWaveTakenBackCanBeEarnedAgain) {
  playerStatisticsClass s;
  Record(s);
  s.waves = 150;
  s.addWave();
  // Already at 150, the cap, so the call neither counts nor awards.
  EXPECT_TRUE(Sent.empty());
  s.removeWave();
  EXPECT_EQ(Sent, (std::vector<Bytes>{Cat({{34, 19}, U32(149)})}));
  // Going from 149 to 150 reaches the threshold afresh and sends achievement 19; the award follows
  // the value message, hence back().
  s.addWave();
  EXPECT_EQ(Sent.back(), (Bytes{46, 19}));
  s.waves = 0;
  Sent.clear();
  // Zero is the floor: no negative count and no message.
  s.removeWave();
  EXPECT_TRUE(Sent.empty());
  EXPECT_EQ(s.waves, 0);
  // Thresholds below the cap award on the way.
  s.waves = 49;
  // The step from 49 to 50 awards 17, an earlier achievement of the same family whose last one is
  // 19.
  s.addWave();
  EXPECT_EQ(Sent.back(), (Bytes{46, 17}));
}

TEST(PlayerStatistics, DistanceIsSentByTheHundredAndAwardsOnce) {
  struct Case {
    Flt from, step;
    std::vector<Bytes> sent;
  } cases[] = {
      {9950, 100, {Cat({{34, 2}, F32(10050)}), {46, 0}}},
      {150, 30, {}},
      {180, 30, {Cat({{34, 2}, F32(210)})}},
      {99000, 901500, {Cat({{34, 2}, F32(1000500)}), {46, 1}}},  // crosses two thresholds, awards the first
      {1000000, 5, {}},  // at the limit nothing grows
  };
  for (const Case& c : cases) {
    playerStatisticsClass s;
    Record(s);
    s.distance = c.from;
    // A value goes out when the total enters a new hundred, and it is the exact total, not a
    // rounded one. 150 + 30 = 180 stays within the same hundred and is silent; 180 + 30 = 210
    // passes 200 and sends 210.
    s.addDistance(c.step);
    EXPECT_EQ(Sent, c.sent) << c.from << " + " << c.step;
  }
  playerStatisticsClass s;
  Record(s);
  // Here the statistic's id, 11, differs from the achievement's index, 10, unlike in the counter
  // table. The total goes from 49950 to 50050 and so passes 50000.
  s.underwaterDistance = 49950;
  s.addUnderwaterDistance(100);
  EXPECT_EQ(Sent, (std::vector<Bytes>{Cat({{34, 11}, F32(50050)}), {46, 10}}));
}

TEST(PlayerStatistics, TimeUnderWaterAndInOneZone) {
  playerStatisticsClass s;
  Record(s);
  // Time is never sent as a value in this test; the messages it causes are awards alone.
  s.addUnderwaterTime(299.5f);
  EXPECT_TRUE(Sent.empty());
  s.addUnderwaterTime(3600);  // both thresholds passed: one award per call
  EXPECT_EQ(Sent, (std::vector<Bytes>{{46, 8}}));
  // A step of zero still compares the total of 3899.5 seconds with the thresholds, so the award
  // held back by the previous call comes now.
  s.addUnderwaterTime(0);
  EXPECT_EQ(Sent.back(), (Bytes{46, 9}));
  s.resetUnderwaterTime();
  EXPECT_EQ(s.underwaterTime, 0);

  Sent.clear();
  s.addZoneTime(7200);
  EXPECT_TRUE(Sent.empty());  // strictly more than two hours
  s.addZoneTime(0.5f);
  EXPECT_EQ(Sent, (std::vector<Bytes>{{46, 14}}));
  // Further time in the zone does not repeat the award.
  s.addZoneTime(10000);
  EXPECT_EQ(Sent.size(), 1u);
}

TEST(PlayerStatistics, ZonesAreClampedAndAllThirtyAward) {
  playerStatisticsClass s;
  Record(s);
  // Zones count from 1 while the flags count from 0. Zone 0 is clamped to 1 and sets flag 0, zone
  // 31 is clamped to 30 and sets flag 29, and the loop fills in the rest.
  s.visitZone(0);
  EXPECT_TRUE(s.visitedZones[0]);
  s.visitZone(31);
  EXPECT_TRUE(s.visitedZones[29]);
  for (Int z = 2; z <= 29; z++) s.visitZone(z);
  EXPECT_TRUE(s.allZonesVisited);
  EXPECT_EQ(Sent, (std::vector<Bytes>{{46, 12}}));
  s.reachZone13();
  // The second call must add nothing, which the count of two messages below confirms.
  s.reachZone13();
  EXPECT_EQ(Sent.back(), (Bytes{46, 13}));
  EXPECT_EQ(Sent.size(), 2u);
  EXPECT_EQ(Notified, (std::vector<Int>{15, 15}));
}

TEST(PlayerStatistics, IsAchievedAtItsThresholdAndNeverOutsideTheTable) {
  playerStatisticsClass s;
  // The threshold itself counts: 49999 is short, 50000 is enough.
  s.underwaterDistance = 49999;
  EXPECT_FALSE(s.isAchieved(10));
  s.underwaterDistance = 50000;
  EXPECT_TRUE(s.isAchieved(10));
  // Large totals make sure that a false result comes from the index and not from an unmet
  // threshold. Valid indexes run from 0 to 36.
  s.distance = 1e7f;
  s.safeSpotReturns = 1000;
  for (Int i : {-1, 37, 1000}) EXPECT_FALSE(s.isAchieved(i)) << i;
}

TEST(PlayerStatistics, LevelsOpenTheirWindows) {
  struct Case {
    Int level;
    Bool build_mode;
    std::vector<std::string> windows;
  } cases[] = {
      {2, false, {"chat"}},       {3, false, {"main menu"}}, {5, false, {"minimap"}},
      {5, true, {"build tabs"}},  {8, false, {"channels"}},  {1, false, {}},
      {9, true, {"build tabs"}},
  };
  for (const Case& c : cases) {
    playerStatisticsClass s;
    Record(s);
    // Starting above all the cases shows that the window depends on the level being set, not on
    // having risen to it.
    s.level = 12;
    // The unary plus turns both lambdas into plain function pointers, giving the two branches one
    // type. In build mode the tabs are refreshed in place of the level's own window, as the two
    // cases for level 5 show.
    s.hooks.hudInBuildMode = c.build_mode ? +[] { return true; } : +[] { return false; };
    s.setLevel(c.level);
    EXPECT_EQ(s.level, c.level);  // downwards too
    EXPECT_EQ(Windows, c.windows) << c.level;
    EXPECT_TRUE(s.hasLevel(c.level));
    EXPECT_FALSE(s.hasLevel(c.level + 1));
  }
}

// Builds the 433 bytes of a record: 8 server bytes, 30 zone flags, the level and further flags up
// to 43, two floats, twelve counters from 52, and 37 dates of 9 bytes from 100, since 100 + 37 * 9
// = 433.
Bytes TheRecord(Bool all_zones) {
  Bytes r(433, 0);
  for (Int i = 0; i < 8; i++) r[size_t(i)] = Byte(0xF0 + i);
  r[8 + 29] = 7;   // the last zone flag
  r[38] = 6;       // level
  r[39] = all_zones;
  r[43] = 1;       // one hour under water
  std::memcpy(&r[44], F32(250).data(), 4);
  std::memcpy(&r[48], F32(12345.5f).data(), 4);
  // Distinct values, 100 to 111, reveal a counter read from the wrong place.
  for (Int i = 0; i < 12; i++) std::memcpy(&r[size_t(52 + 4 * i)], U32(UInt(100 + i)).data(), 4);
  // Second, minute, hour, day and month take a byte each, then the year follows low byte first:
  // 0x07EA is 2026.
  Bytes last_date = {5, 4, 3, 2, 1, 0xEA, 0x07, 0, 0};  // index 36: 2026-01-02 03:04:05
  std::memcpy(&r[100 + 36 * 9], last_date.data(), 9);
  return r;
}

TEST(PlayerStatistics, TheServersRecordReplacesEverything) {
  playerStatisticsClass s;
  Record(s);
  // A stale flag that the record does not contain; it must be gone once the handler has run.
  s.visitedZones[4] = true;
  MemFile m(TheRecord(false));
  s.readRecord(m);
  // Nothing left over means the reader consumed exactly the record's length.
  EXPECT_EQ(m.left(), 0);
  EXPECT_EQ(s.serverValue[7], 0xF7);
  EXPECT_EQ(s.zoneFlags[29], 7);
  EXPECT_EQ(s.level, 6);
  EXPECT_FALSE(s.allZonesVisited);
  EXPECT_TRUE(s.oneHourUnderWater);
  EXPECT_EQ(s.underwaterDistance, 250);
  EXPECT_EQ(s.distance, 12345.5f);
  EXPECT_EQ(s.soundsPlaced, 100);
  EXPECT_EQ(s.teleports, 104);
  EXPECT_EQ(s.paintings, 111);
  EXPECT_EQ(s.achievementDates[36].year, 2026);
  EXPECT_EQ(s.achievementDates[36].second, 5);
  EXPECT_EQ(s.achievementDates[35].year, 0);

  // Through the handler: the windows, and the zones counted again.
  MemFile whole(Cat({{0}, TheRecord(false)}));
  s.hooks.hudInBuildMode = [] { return false; };
  Windows.clear();
  // The handler fills the global object, so the recording hooks have to move there first.
  playerStatistics = std::move(s);
  statisticsByServer(whole);
  playerStatisticsClass& g = playerStatistics;
  EXPECT_EQ(Windows, (std::vector<std::string>{"main menu", "minimap", "channels"}));
  EXPECT_FALSE(g.visitedZones[4]);
  EXPECT_EQ(g.level, 6);
  // Leaves no values or hooks behind in the global for the next test.
  g = playerStatisticsClass();
}

/******************************************************************************/
// Through the local world server: what the client counts reaches the server
// and comes back in the record of the next log-in.

netClientClass* Link = nullptr;
// Set by the inWorldState hook and polled by Pump; global because the hooks capture nothing.
Bool Entered = false;


TEST(PlayerStatistics, ValuesReturnAtTheNextLogIn) {
  ASSERT_TRUE(InitSocket());
  ZR::Test::WorldServerProcess server(ZR::Test::ServerOptions().openSignup());
  playerStatisticsClass& s = playerStatistics;
  // Runs one log-in from connecting to entering the world. Link points at the local client, so the
  // statistics may send only while a session is running.
  auto session = [&](const char16_t* name, Bool create) {
    Record(s);
    // Replaces the recording hook, so messages reach the server instead of Sent.
    s.hooks.send = [](File& m) { Link->send(m); };
    netClientClass link;
    Link = &link;
    Entered = false;
    link.hooks.inWorldState = [](Flt) { Entered = true; };
    link.hooks.avatarCreationState = [](Flt) { Link->createCharacter(u"Counter", 1, Vec(1, 1, 1)); };
    link.setServer(false, Str("127.0.0.1:") + server.port());
    link.start();
    link.login(name, u"pw");
    ASSERT_TRUE(Pump(link, [] { return Entered; }));
    if (create) {
      s.addChatLine();
      s.addChatLine();
      s.addDistance(250);
      // This assignment is not sent, but the next call sends the whole total, 100, so the server
      // needs no earlier value.
      s.safeSpotReturns = 99;
      s.addSafeSpot();  // and achievement 3
    }
    link.character.setWorld(nullptr, Vec(0, 0, 0));
  };
  session(u"Counter", true);
  // The server reads what was sent before it sees the link close.
  ASSERT_TRUE(server.waitLog("closed: "));
  // With all values back at their defaults, whatever the second session shows must have come from
  // the server's record.
  s = playerStatisticsClass();  // a new run of the program
  EXPECT_EQ(s.chatLines, 0);
  session(u"Counter", false);
  EXPECT_EQ(s.chatLines, 2);
  EXPECT_EQ(s.distance, 250);
  EXPECT_EQ(s.safeSpotReturns, 100);
  EXPECT_NE(s.achievementDates[3].year, 0);
  EXPECT_TRUE(s.isAchieved(3));
  Link = nullptr;
}

} // namespace
} // namespace ZR
