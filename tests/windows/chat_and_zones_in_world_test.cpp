// Chat, zones and the hour with the whole client in the world: lines typed
// into the chat window (local, "/global", "@name") reach a scripted player
// and its lines of each kind show in the window; a whisper to nobody comes
// back as the server's error line. The player walked by the W key over the
// border of the spawn's zone is told "Entering ..." and the statistics
// count the zone; the hour the server gives places the sun.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;
namespace Wire = GameWire;

class ChatAndZones : public GameTest::InWorld {
 protected:
  void release() override {
    if (gui::chatWindow.isVisible()) gui::chatWindow.hide();
    InWorld::release();
  }
  // The chat window's lines as they read on screen.
  static std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const gui::chatLine& l : gui::chatWindow.lines.lines) out.push_back(std::string(Str8(l.text.text)()));
    return out;
  }
  // A line as the player types it: Enter opens the chat line, Enter sends it.
  void say(CChar8* text) {
    press(KB_ENTER);
    typeLine(text);
    press(KB_ENTER);
  }
  static Bool Heard(const ScriptedPlayer& p, Byte type, const char* sender, const char* text) {
    for (const Wire::ChatLine& l : p.seen.chat)
      if (l.type == type && Equal(l.sender, sender) && Equal(l.text, text)) return true;
    return false;
  }
};

TEST_F(ChatAndZones, ChatBothWaysAWalkIntoTheNextZoneAndTheServersHour) {
  enter(ServerOptions().openSignup().hour(18), u"Ann");
  if (HasFatalFailure()) return;

  // At 18 the sun stands low in the north-east of the turned sky, whatever
  // the hour of the machine; the entry took a few game minutes.
  EXPECT_GE(zoneManager.clock, 18);
  EXPECT_LT(zoneManager.clock, 18.5f);
  EXPECT_NEAR(Sun.pos.x, 0.66f, 0.03f);
  EXPECT_NEAR(Sun.pos.z, 0.66f, 0.03f);
  EXPECT_GT(Sun.pos.y, 0.25f);
  EXPECT_LT(Sun.pos.y, 0.38f);

  ScriptedPlayer bea;
  enterScripted(bea, u"Bea", Vec(2, 0, 0));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return avatar::avatarPeers.elms() == 1; }));
  gui::chatWindow.show();  // as the world's interface shows it from level 2
  step();

  say("Hello Bea");
  say("/global Hello all");
  say("@Bea just you");
  ASSERT_TRUE(until([&] {
    return Heard(bea, Wire::ChatLocal, "Ann", "Hello Bea") && Heard(bea, Wire::ChatGlobal, "Ann", "Hello all") &&
           Heard(bea, Wire::ChatWhisper, "Ann", "just you");
  }, 200));

  bea.say(Wire::ChatLocal, u"Hi Ann");
  bea.say(Wire::ChatGlobal, u"Hi everyone");
  bea.say(Wire::ChatWhisper, u"only you", u"Ann");
  say("@Nobody are you there");
  EXPECT_TRUE(until([] { return Shown().size() >= 8; }, 200)) << ::testing::PrintToString(Shown());
  // The own lines at once; the server's in the order they came.
  EXPECT_THAT(Shown(), ::testing::UnorderedElementsAre("(area) Ann: Hello Bea", "(world) Ann: Hello all", "to Bea: just you",
                                                       "to Nobody: are you there", "(area) Bea: Hi Ann",
                                                       "(world) Bea: Hi everyone", "Bea wispers: only you",
                                                       "No player named Nobody is in the world."));

  // West of the spawn the plaza's zone ends a few steps away. The notice
  // of the first zone has gone by then.
  EXPECT_EQ(std::string(Str8(gui::notice.text)()), "Entering " + std::string(Str8(zoneManager.zones[1].name)()));
  ASSERT_TRUE(until([] { return !gui::notice.showing; }, 200));
  ASSERT_EQ(zoneManager.current, 1);
  EXPECT_TRUE(playerStatistics.visitedZones[0]);
  face(Vec2(-1, 0));
  key('W', true);
  Bool crossed = until([] { return zoneManager.current != 1; }, 200);
  key('W', false);
  step();
  ASSERT_TRUE(crossed);
  Int zone = zoneManager.current;
  ASSERT_GT(zone, 1);
  EXPECT_TRUE(gui::notice.showing);
  EXPECT_EQ(std::string(Str8(gui::notice.text)()), "Entering " + std::string(Str8(zoneManager.zones[zone].name)()));
  EXPECT_TRUE(playerStatistics.visitedZones[zone - 1]);
  EXPECT_LT(playerStatistics.zoneTime, 0.5f);  // the time in the zone started again
}

} // namespace
} // namespace ZR
