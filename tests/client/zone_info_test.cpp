// A zone's environment text: keyframes in occurrence order, the values'
// conversions, and what a missing file leaves.

#include <gtest/gtest.h>

#include <string>

#include "core/text_file.h"
#include "game/client/zone_info.h"

namespace ZR {
namespace {

Bool Read(zoneInfo& zone, const std::string& text) {
  TextFile f;
  f.readMem(text.data(), Int(text.size()));
  return zone.load(f);
}

TEST(ZoneInfo, KeyframesPairColoursByOccurrenceAndRoundTheHour) {
  zoneInfo z;
  Read(z,
      "name=`Reed bank`\nmapcolor=`255,0,0,255`\n"
      "hour=7.5\nhorizon=`255,0,51`\nsky=`1,2,3`\nambient=`0,255,0`\n"
      "hour=7.4\nhorizon=`0,0,255`\nsky=`20,0,0`\n"
      "hour=20\nsky=`10,20,30`\n"
      "fog=0.25\nedges=2\ncloudLayers=3\nwater=Lake\nsnow2=1\nedges=1\n");
  EXPECT_STREQ(Str8(z.name)(), "Reed bank");
  EXPECT_EQ(z.mapColor, Color(255, 0, 0, 255));
  ASSERT_EQ(z.keys.elms(), 3);
  EXPECT_EQ(z.keys[0].hour, 8.0f);  // half away from zero
  EXPECT_EQ(z.keys[1].hour, 7.0f);
  EXPECT_EQ(z.keys[2].hour, 20.0f);
  EXPECT_NEAR(z.keys[0].horizon.z, 0.2f, 1e-6f);
  EXPECT_EQ(z.keys[0].horizon.x, 1.0f);
  EXPECT_EQ(z.keys[0].ambient, Vec(0, 1, 0));
  EXPECT_EQ(z.keys[1].horizon, Vec(0, 0, 1));
  EXPECT_EQ(z.keys[1].sky, Vec(20, 0, 0) * 0.003921569f);  // the second "sky" node pairs with the second hour
  // Only two horizons: the third keyframe keeps its start value, and so do
  // the colours no file line gives.
  EXPECT_EQ(z.keys[2].horizon, Vec(0, 0, 0));
  EXPECT_EQ(z.keys[2].ambient, Vec(0, 0, 0));
  EXPECT_EQ(z.fog, 0.25f);
  EXPECT_EQ(z.edges, 2);  // a repeated key counts in its first occurrence
  EXPECT_EQ(z.cloudLayers, 3);
  EXPECT_STREQ(Str8(z.water)(), "Lake");
  EXPECT_FALSE(z.snow1);
  EXPECT_TRUE(z.snow2);
  EXPECT_FALSE(z.snow3);
}

TEST(ZoneInfo, SkyFogIsANonZeroNumberOrTheWordTrue) {
  struct Case { const char* value; Bool sky_fog; } cases[] = {
      {"1", true}, {"2", true}, {"TRUE", true}, {"true", true}, {"0.6", true},
      {"0", false}, {"yes", false}, {"0.4", false}, {"``", false},
  };
  for (const Case& c : cases) {
    zoneInfo z;
    Read(z, std::string("skyfog=") + c.value + "\n");
    EXPECT_EQ(z.skyFog, c.sky_fog) << c.value;
  }
}

// The close-up area a zone names for itself: four numbers in map units,
// kept only when they make a rectangle the right way round.
TEST(ZoneInfo, ACloseUpAreaIsKeptOnlyTheRightWayRound) {
  struct Case { const char* text; Rect area; } cases[] = {
      {"closeup=`10,20,30.5,40`", Rect(10, 20, 30.5f, 40)},
      {"closeup=`30,20,10,40`", Rect(0, 0, 0, 0)},   // x turned
      {"closeup=`10,40,30,40`", Rect(0, 0, 0, 0)},   // no height
      {"closeup=`1e999,0,5,5`", Rect(0, 0, 0, 0)},   // not a number
      {"closeup=`10,20`", Rect(0, 0, 0, 0)},         // the missing ones read 0
      {"name=x", Rect(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    zoneInfo z;
    Read(z, std::string(c.text) + "\n");
    EXPECT_EQ(z.closeUp.min, c.area.min) << c.text;
    EXPECT_EQ(z.closeUp.max, c.area.max) << c.text;
  }
}

TEST(ZoneInfo, AMissingFileLeavesAZoneOfBlackPixels) {
  zoneInfo z;
  z.name = u"old";
  z.skyFog = true;
  z.mapColor = Color(1, 2, 3, 4);
  z.keys.New().hour = 5;
  EXPECT_FALSE(z.load(UID(0x7A0E0001, 2, 3, 4)));
  EXPECT_EQ(z.keys.elms(), 0);
  EXPECT_FALSE(z.skyFog);
  EXPECT_EQ(z.mapColor, Color(0, 0, 0, 0));
  EXPECT_EQ(z.name.length(), 0);
}

TEST(ZoneInfo, ADamagedTextIsReadAsNothing) {
  zoneInfo z;
  EXPECT_FALSE(Read(z, "hour=6\nhorizon=1,2,3\n}\n"));
  EXPECT_EQ(z.keys.elms(), 0);
}

} // namespace
} // namespace ZR
