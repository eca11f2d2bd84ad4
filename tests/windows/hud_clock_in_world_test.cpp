// The minimap's clock with the client joined by the program's own start-up
// wiring, in the generated world against the local world server: F8 runs
// the hours fast, and the clock over the minimap keeps showing the hour of
// day the sky is drawn for, morning to night.

#include <gtest/gtest.h>

#include <string>

#include "game/windows/minimap.h"
#include "program_world.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

class HudClockInWorld : public GameTest::ProgramWorld {
 protected:
  HudClockInWorld() { W = 800, H = 600; }

  // The header as the frame draws it (the header is set where the minimap
  // is drawn).
  std::string header() {
    drawWorld(true);
    return gui::minimap.header ? std::string(Str8(gui::minimap.header->text)()) : std::string();
  }
  static std::string Expected() {
    Int z = zoneManager.current;
    Str zone = z >= 0 && z < zoneManager.zones.elms() ? zoneManager.zones[z].name : Str();
    return std::string(Str8(gui::minimapClass::HeaderText(zoneManager.clock, zone))());
  }
};

TEST_F(HudClockInWorld, HoldingF8RunsTheClockWithTheSky) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return gui::minimap.shown && gui::minimap.header; }, 100));
  zoneManager.clock = 6.35f;  // 6h21, morning
  zoneManager.transition = zoneManagerClass::TransitionSeconds - 0.001f;  // the entry's blend over
  step();
  const Flt morning = zoneManager.clock;
  EXPECT_EQ(header(), Expected());
  EXPECT_EQ(header().substr(0, 5), "6h21 ");
  const Vec sun_morning = Sun.pos;

  // F8 held for 160 frames of 50 ms: 8 s at two hours a second.
  const Byte f8 = Byte(KB_F1 + 7);
  key(f8, true);
  frames(160);
  key(f8, false);
  step();
  const Flt evening = zoneManager.clock;
  EXPECT_GT(evening, morning + 15) << "the hours ran fast";
  EXPECT_LT(evening, 24);
  EXPECT_EQ(header(), Expected()) << "the clock shows the sky's hour";
  EXPECT_NE(header().substr(0, 5), "6h21 ");
  EXPECT_LT(Sun.pos.y, sun_morning.y) << "the sun went down with it";
  saveFrame("ClockAfterF8");
}

} // namespace
} // namespace ZR
