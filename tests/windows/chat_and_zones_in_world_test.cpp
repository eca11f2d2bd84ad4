// Chat, zones and the hour with the whole client in the world: lines typed
// into the chat window (local, "/global", "@name") reach a scripted player
// and its lines of each kind show in the window; a whisper to nobody comes
// back as the server's error line. The player walked by the W key over the
// border of the spawn's zone is told "Entering ..." and the statistics
// count the zone; the hour the server gives places the sun. Out of a zone
// and back in a notice's time, the notice names the zone the minimap's
// label names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/windows/hud.h"
#include "game/windows/minimap.h"
#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;
namespace Wire = GameWire;

std::string Str8Of(const Str& s) { return s.length() ? std::string(Str8(s)()) : std::string(); }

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
                                                       "(world) Bea: Hi everyone", "Bea whispers: only you",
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

// Two zone borders crossed within a notice's time, out of the plaza's zone
// and back: the notice names the zone the player stands in, the one the
// minimap's label names, not the one just left.
TEST_F(ChatAndZones, TheNoticeNamesTheZoneTheMinimapsLabelNames) {
  enter(ServerOptions().openSignup(), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return gui::minimap.isVisible() && !gui::notice.showing; }, 200));
  ASSERT_EQ(zoneManager.current, 1);
  // The frame as the world's layer draws it: the minimap (which sets its
  // label), the windows, the notice over them. The zone's part of the label
  // follows its " - ".
  auto draw = [this] {
    bind();
    clear(background);
    gui::hud.draw();
    Batcher.end();
    Display.clip(nullptr);
  };
  auto label = [&](CChar8* shot_name) {
    draw();
    if (shot_name) shot(shot_name);
    std::string text = Str8Of(gui::minimap.header->text);
    size_t dash = text.find(" - ");
    return dash == std::string::npos ? text : text.substr(dash + 3);
  };
  auto walk = [this](const Vec2& dir, Bool (*until_done)()) {
    face(dir);
    key('W', true);
    Bool done = until(until_done, 200);
    key('W', false);
    step();
    return done;
  };
  ASSERT_TRUE(walk(Vec2(-1, 0), [] { return zoneManager.current != 1; }));
  const Int west = zoneManager.current;
  EXPECT_EQ(Str8Of(gui::notice.text), "Entering " + label(nullptr));
  ASSERT_TRUE(walk(Vec2(1, 0), [] { return zoneManager.current == 1; }));
  ASSERT_TRUE(gui::notice.showing) << "back within the notice's time";
  const std::string shown = label("NoticeAndLabelNameTheSameZone");
  EXPECT_EQ(shown, Str8Of(zoneManager.zones[1].name));
  EXPECT_EQ(Str8Of(gui::notice.text), "Entering " + shown) << "left zone " << west;

  // The notice stands clear of the minimap's window: on this narrow screen
  // its zoom buttons lie level with it. The "+" reads as it does without
  // the notice.
  IntVec2 plus = pixel(gui::minimap.plus->screenRect().center());
  auto at_plus = [&] {
    Memc<Color> shown_now = pixels();
    return shown_now[plus.y * W + plus.x];
  };
  Color with = at_plus();
  gui::notice.showing = false;
  draw();
  Color without = at_plus();
  EXPECT_TRUE(with.r == without.r && with.g == without.g && with.b == without.b)
      << Int(with.r) << "," << Int(with.g) << "," << Int(with.b) << " under the notice";
}

} // namespace
} // namespace ZR
