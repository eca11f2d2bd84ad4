// Zones and the hour of day on a small world of the test's own: a 4 x 4
// zone map (4 units a pixel, the map's fixed scale), a few zone files, the sky's images and one
// path, in a memory pak; the local player through the avatars' seam.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pak.h"
#include "game/client/asset_ids.h"
#include "game/client/game_hooks.h"
#include "game/client/player_statistics.h"
#include "game/client/underground.h"
#include "game/client/zone_manager.h"
#include "graphics/display.h"
#include "renderer/clouds.h"
#include "renderer/sky.h"
#include "renderer/water.h"
#include "tools/content/content_zones.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_writer.h"
#include "tools/pak/pak_writer.h"
#include "tools/world/world_writer.h"
#include "world/waypoint.h"

namespace ZR {
namespace {

using ContentTool::ZoneSource;

ZoneSource::Key Key(Int hour, Byte grey) {
  Color c(grey, grey, grey, 255);
  return {hour, c, Color(grey, 0, 0, 255), Color(0, grey, 0, 255)};
}

// Map pixels, row by row (z), of the zones 0, 2, 5 and a colour of none.
const Color Red(255, 0, 0, 255), Blue(0, 0, 255, 255), Grey(90, 90, 90, 255), Stray(1, 2, 3, 255);
const Color MapPixels[4][4] = {
    {Grey, Red, Blue, Stray}, {Grey, Red, Blue, Stray}, {Grey, Grey, Grey, Grey}, {Grey, Grey, Grey, Grey}};
constexpr Flt Pixel = 4;  // world units a pixel

Vec PlayerAt(0, 0, 0);
Bool HasPlayer = true;
std::vector<std::string> Notices;

class Zones : public testing::Test {
 protected:
  void SetUp() override {
    PakWriter writer;
    auto add = [&](const UID& id, const Memc<Byte>& data) {
      writer.addFile(id.asFileName()(), data.data(), data.elms());
    };
    ZoneSource z0;
    z0.name = u"Open Water";
    z0.mapColor = Grey;
    z0.keys = {Key(6, 60), Key(12, 120), Key(20, 200)};
    z0.cloudLayers = 2;
    ZoneSource z1;  // one keyframe, a colour no pixel has
    z1.name = u"Single";
    z1.mapColor = Color(7, 7, 7, 255);
    z1.keys = {Key(9, 90)};
    ZoneSource z2;
    z2.name = u"Reed Bank";
    z2.mapColor = Color(255, 0, 0, 0);  // alpha plays no part on the map
    z2.keys = {Key(0, 10)};
    z2.fog = 0.05f;
    z2.skyFog = true;
    z2.edges = 5;  // not a mode: off
    z2.cloudLayers = 3;
    ZoneSource z5;
    z5.name = u"Blue Five";
    z5.mapColor = Blue;
    ZoneSource z6 = z5;  // the same colour later in number order never wins
    z6.name = u"Blue Six";
    add(assetIds::zoneEnvironment(0), ContentTool::ZoneFile(z0));
    add(assetIds::zoneEnvironment(1), ContentTool::ZoneFile(z1));
    add(assetIds::zoneEnvironment(2), ContentTool::ZoneFile(z2));
    add(assetIds::zoneEnvironment(5), ContentTool::ZoneFile(z5));
    add(assetIds::zoneEnvironment(6), ContentTool::ZoneFile(z6));

    GuiTool::Picture map(4, 4, Grey);
    for (Int y = 0; y < 4; y++)
      for (Int x = 0; x < 4; x++) map.at(x, y) = MapPixels[y][x];
    auto picture = [&](const UID& id, const GuiTool::Picture& p) {
      File f;
      f.writeMem();
      GuiTool::WriteImage(f, p, true);
      add(id, FileBytes(f));
    };
    picture(assetIds::zoneMap, map);
    for (const UID* id : {&assetIds::sunImage, &assetIds::moonImage, &assetIds::cloudImage})
      picture(*id, GuiTool::Picture(2, 2, Color(255, 255, 255, 255)));

    Waypoint path;  // zone 2's: the world has no folder here, so "Waypoint/" is at the root
    path.add(Vec(1500, 4, 700)).add(Vec(1600, 4, 700));
    File f;
    f.writeMem();
    SaveWaypoint(f, path);
    writer.addFile((Str(u"Waypoint/") + assetIds::zonePath(2).asFileName())(), FileBytes(f).data(), Int(f.size()));

    ASSERT_TRUE(writer.save(archive_));
    ASSERT_TRUE(Paks.addMemTry(archive_.data(), archive_.elms()));

    astros_ = Astros.elms();
    PlayerAt = Vec(Pixel / 2, 0, Pixel * 2.5f);  // zone 0
    HasPlayer = true;
    Notices.clear();
    GameAvatars.localPlayer = [](Vec& pos) {
      pos = PlayerAt;
      return HasPlayer;
    };
    zones_.hooks.notice = [](const Str& text) { Notices.push_back(Str8(text)()); };
    zones_.create();
  }
  void TearDown() override {
    GameAvatars.localPlayer = nullptr;
    Astros.setNum(astros_);
    Sun.image.clear();
    LayeredClouds.set(0, ImagePtr());
    for (CloudLayer& l : LayeredClouds.layers) l.image.clear();
    zones_.cloudImage.clear();
    zones_.newWater.reset();
    Waypoints.del();
    Images.del();
    Paks.del();
    undergroundState = undergroundRecord();
    for (Bool& v : playerStatistics.visitedZones) v = false;
    Fog = FogClass();
    Water.material.reset();
  }
  Memc<Byte> archive_;
  Int astros_ = 0;
  zoneManagerClass zones_;
};

TEST_F(Zones, CreateReadsTheZonesTheMapTheSkyAndTheAnchors) {
  ASSERT_EQ(zones_.zones.elms(), 31);
  EXPECT_TRUE(zones_.ready);
  EXPECT_STREQ(Str8(zones_.zones[2].name)(), "Reed Bank");
  EXPECT_EQ(zones_.zones[3].keys.elms(), 0);  // no file: no keyframes, the map colour 0
  EXPECT_EQ(zones_.zones[3].mapColor, Color(0, 0, 0, 0));
  EXPECT_EQ(zones_.mapScale, Vec2(Pixel, Pixel));
  EXPECT_EQ(zones_.mapSize, Vec2(4 * Pixel, 4 * Pixel));  // the extent is the map's pixels at the fixed scale
  EXPECT_TRUE(zones_.zoneMap.soft());
  EXPECT_TRUE(Sun.image);
  EXPECT_TRUE(Sky.on);
  ASSERT_EQ(zones_.moon, Astros.elms() - 1);
  const Astro& moon = Astros[zones_.moon];
  EXPECT_TRUE(moon.image);
  EXPECT_NEAR(moon.pos.x, -0.57735f, 1e-5f);
  EXPECT_EQ(moon.lightColor, Vec(0, 0, 0));
  EXPECT_FLOAT_EQ(moon.size, 0.6f * Astro().size);
  EXPECT_EQ(LayeredClouds.layerCount, 2);  // zone 0's
  EXPECT_FLOAT_EQ(LayeredClouds.scaleY, 1.13f);
  EXPECT_EQ(zones_.zones[2].position, Vec(1500, 4, 700));  // its path's first point
  EXPECT_EQ(zones_.zones[5].position, Vec(0, 0, 0));       // no path

  zones_.create();  // the next entry into the world: still one moon
  EXPECT_EQ(zones_.zones.elms(), 31);
  EXPECT_EQ(Astros.elms(), astros_ + 1);
  EXPECT_EQ(zones_.moon, astros_);
}

TEST_F(Zones, ZoneAtMatchesRedGreenAndBlueInNumberOrder) {
  struct Case { Flt x, z; Int zone; } cases[] = {
      {Pixel * 1.5f, 1, 2},           // (255, 0, 0, 255) on the map, (255, 0, 0, 0) in the file
      {Pixel * 2.5f, Pixel * 1.9f, 5}, // zones 5 and 6 share blue: the first wins
      {Pixel * 3.5f, 1, 0},           // a colour of no zone
      {1, Pixel * 3.5f, 0},           // zone 0's own colour
      {-0.5f * Pixel, 1, 0},          // truncated to pixel 0
      {Pixel * 1.999f, Pixel * 0.999f, 2},
      {Pixel * 4, 1, 3},              // outside reads black: the first zone without a file (3)
  };
  for (const Case& c : cases) EXPECT_EQ(zones_.zoneAt(c.x, c.z), c.zone) << c.x << ", " << c.z;
}

TEST_F(Zones, KeyframesBlendByTheHour) {
  // Keyframes at 6, 12 and 20 with horizon greys 60, 120 and 200.
  struct Case { Int zone; Flt clock, grey; } cases[] = {
      {0, 22, 200 + (60 - 200) * 0.2f},  // from 20 to 6 the next day: t 0.2
      {0, 3, 200 + (60 - 200) * 0.7f},   // no keyframe below 3: from 20, at 27, t 0.7
      {0, 12, 120},                      // exactly a keyframe: the span before it ends there
      {0, 9, 60 + (120 - 60) * 0.5f},
      {0, 33, 60 + (120 - 60) * 0.5f},   // brought into 0..24
      {1, 3, 90}, {1, 9, 90}, {1, 17.5f, 90},  // one keyframe: its colours at every hour
  };
  for (const Case& c : cases) {
    zones_.current = c.zone;
    zones_.transition = 3;
    zones_.clock = c.clock;
    zones_.blendEnvironment(0);
    EXPECT_NEAR(Sky.horizonColor.x * 255, c.grey, 1e-3f) << c.zone << " at " << c.clock;
    EXPECT_NEAR(Sky.skyColor.x * 255, c.grey, 1e-3f);
    EXPECT_NEAR(Display.ambientColor().y * 255, c.grey, 1e-3f);
    EXPECT_EQ(Sky.horizonColor.w, 1.0f);
  }
}

TEST_F(Zones, AZoneWithoutKeyframesKeepsTheColoursInForce) {
  Vec horizon = Sky.horizonColor.xyz(), ambient = Display.ambientColor();
  zones_.current = 3;  // no file
  for (Flt clock : {0.0f, 9.0f, 21.5f}) {
    zones_.clock = clock;
    zones_.blendEnvironment(0);
    EXPECT_EQ(Sky.horizonColor.xyz(), horizon) << clock;
    EXPECT_EQ(Display.ambientColor(), ambient) << clock;
  }
}

TEST_F(Zones, HourEventsHoldStrictlyInsideTheirHours) {
  struct Case { Flt clock; Bool underground, a, b; } cases[] = {
      {9.0f, false, false, false}, {8.5f, false, false, true}, {8.0f, false, false, false},
      {11.5f, false, true, false}, {22.5f, false, true, false}, {3.5f, false, false, true},
      {6.5f, false, true, false},  {13, false, false, false},   {8.5f, true, false, false},
  };
  HasPlayer = false;
  for (const Case& c : cases) {
    zones_.clock = c.clock;
    undergroundState.underground = c.underground;
    zones_.update(0, 0);
    EXPECT_EQ(zones_.hourEventA, c.a) << c.clock;
    EXPECT_EQ(zones_.hourEventB, c.b) << c.clock;
  }
}

TEST_F(Zones, TheClockRunsAnHourIn100SecondsAndWrapsWithAPlayer) {
  zones_.clock = 23.9f;
  zones_.update(20, 0);  // 0.2 h
  EXPECT_NEAR(zones_.clock, 0.1f, 1e-4f);
  HasPlayer = false;
  zones_.clock = 23.9f;
  zones_.update(20, 0);
  EXPECT_NEAR(zones_.clock, 24.1f, 1e-4f);  // nothing past the hour events without a player
}

TEST_F(Zones, TheSunStandsHighAtNoonAndTheMoonLowAtItsMidnight) {
  zones_.clock = 12;
  zones_.update(0, 0);
  EXPECT_NEAR(Sun.pos.x, 0, 1e-6f);
  EXPECT_NEAR(Sun.pos.y, 1, 1e-6f);
  EXPECT_NEAR(Sun.pos.z, 0, 1e-6f);
  const Vec& moon = Astros[zones_.moon].pos;  // its hour is 24: as at 0
  EXPECT_NEAR(moon.y, -1, 1e-6f);
  Flt m = Max(Display.ambientColor().x, Max(Display.ambientColor().y, Display.ambientColor().z));
  EXPECT_NEAR(Sun.lightColor.x, 1 - m, 1e-5f);  // cbrt(1)
  EXPECT_NEAR(Sun.raysColor.x, 0.14f, 1e-6f);
  EXPECT_NEAR(Sun.highlight.x, 0.2f, 1e-6f);

  zones_.clock = 0;  // below the horizon: no light, no rays
  zones_.update(0, 0);
  EXPECT_LT(Sun.pos.y, 0);
  EXPECT_EQ(Sun.lightColor, Vec(0, 0, 0));
  EXPECT_NEAR(Sun.raysColor.x, 0.02f, 1e-6f);
  EXPECT_NEAR(Sun.highlight.x, 0.8f, 1e-6f);
}

TEST_F(Zones, HalfwayThroughTheChangeTheColoursAreHalfway) {
  zones_.current = 0;
  zones_.clock = 12;  // horizon grey 120
  zones_.oldHorizon = Vec(0, 0, 0);
  zones_.oldSky = Vec(1, 1, 1);
  zones_.oldAmbient = Vec(0.2f, 0.2f, 0.2f);
  zones_.oldFogDensity = 0.5f;
  zones_.oldWater.density = 0.1f;
  zones_.oldWater.scaleColor = 7;
  zones_.newWater.density = 0.5f;
  zones_.newWater.scaleColor = 9;
  Water.material.scaleColor = 11;
  zones_.transition = 1.5f;
  zones_.blendEnvironment(0.25f);
  EXPECT_NEAR(Sky.horizonColor.x, 60 / 255.0f, 1e-6f);
  EXPECT_NEAR(Sky.skyColor.x, (1 + 120 / 255.0f) / 2, 1e-6f);
  EXPECT_NEAR(Display.ambientColor().x, 0.1f, 1e-6f);
  EXPECT_NEAR(Fog.density, 0.25f, 1e-6f);  // towards zone 0's 0
  EXPECT_NEAR(Water.material.density, 0.3f, 1e-6f);
  EXPECT_EQ(Water.material.scaleColor, 11);  // the scales are not blended
  EXPECT_EQ(zones_.transition, 1.75f);
}

TEST_F(Zones, AChangeOfZoneIsAnnouncedAppliedAndCountedOnce) {
  Fog.density = 0.01f;
  zones_.update(0, 0);  // zone 0, where it started: no change
  EXPECT_TRUE(Notices.empty());

  PlayerAt = Vec(Pixel * 1.5f, 0, 1);  // zone 2
  zones_.update(0, 0.5f);
  EXPECT_EQ(zones_.current, 2);
  EXPECT_EQ(Notices, std::vector<std::string>{"Entering Reed Bank"});
  EXPECT_TRUE(Fog.on);
  EXPECT_TRUE(Fog.affectSky);
  EXPECT_EQ(Display.edgeDetect(), 0);
  EXPECT_EQ(LayeredClouds.layerCount, 3);
  EXPECT_EQ(zones_.oldFogDensity, 0.01f);
  EXPECT_TRUE(playerStatistics.visitedZones[1]);
  EXPECT_EQ(zones_.transition, 0.5f);

  for (Int i = 0; i < 4; i++) zones_.update(0, 0.5f);
  EXPECT_NEAR(Fog.density, 0.01f + (0.05f - 0.01f) * 2.0f / 3, 1e-6f);  // at 2 s of 3
  for (Int i = 0; i < 4; i++) zones_.update(0, 0.5f);  // the blend ends on the zone's own density
  EXPECT_EQ(Notices.size(), 1u);
  EXPECT_EQ(Fog.density, 0.05f);
  EXPECT_TRUE(Fog.on);  // the zone has fog

  PlayerAt = Vec(Pixel * 3.5f, 0, 1);  // a colour of no zone: zone 0 again
  zones_.update(0, 0.5f);
  EXPECT_EQ(Notices.back(), "Entering Open Water");
  for (Int i = 0; i < 6; i++) zones_.update(0, 0.5f);
  EXPECT_FALSE(Fog.on);  // off once the blend to a zone without fog ends
}

} // namespace
} // namespace ZR
