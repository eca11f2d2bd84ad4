// The zones' content: every zone's text reads with its name and a day of
// keyframes, the map puts each zone's anchor inside that zone and on dry
// ground, the spawn in zone 1, the sky's images load, the ambient sounds decode.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/sound_stream.h"
#include "content_paks.h"
#include "game/client/asset_ids.h"
#include "game/client/zone_manager.h"
#include "game/windows/world_map.h"
#include "screenshot.h"
#include "tools/content/content.h"
#include "world/waypoint.h"

namespace ZR {
namespace {

using ZoneContent = ContentPaks;

TEST_F(ZoneContent, EveryZoneLiesAroundItsAnchorOnTheMap) {
  zoneManagerClass zones;
  std::set<UInt> colors;
  for (Int z = 0; z < zoneManagerClass::Zones; z++) {
    zoneInfo& info = zones.zones.New();
    ASSERT_TRUE(info.load(assetIds::zoneEnvironment(z))) << "zone " << z;
    EXPECT_GT(info.name.length(), 0) << "zone " << z;
    EXPECT_EQ(info.keys.elms(), 5) << "zone " << z;
    EXPECT_TRUE(WaterMaterial().load(info.water)) << "zone " << z;
    colors.insert(info.mapColor.bits() & 0xFFFFFF);
  }
  EXPECT_EQ(colors.size(), 31u);  // each zone its own colour
  zones.takeColors();

  ImagePtr map;
  map.require(assetIds::zoneMap);
  zones.setZoneMap(*map);
  EXPECT_EQ(zones.mapScale, Vec2(4, 4));
  EXPECT_EQ(zones.mapSize, Vec2(256, 256));  // the extent the world map draws: the island's areas
  EXPECT_TRUE(SaveScreenshot(zones.zoneMap, "content", "zone_map"));
  EXPECT_EQ(zones.zoneAt(ContentTool::WorldSpawn.x, ContentTool::WorldSpawn.z), 1);
  EXPECT_EQ(zones.zoneAt(5, 5), 0);        // the lake
  EXPECT_EQ(zones.zoneAt(3000, 3000), 0);  // far out

  Int paths = 0;
  for (Int z = 1; z < zoneManagerClass::Zones; z++) {
    Str name = ContentTool::WorldName() + u"/Waypoint/" + assetIds::zonePath(z).asFileName();
    Waypoint* w = Waypoints.get(name(), nullptr, true);
    if (!assetIds::zoneHasPath(z)) {
      EXPECT_FALSE(w) << "zone " << z;
      continue;
    }
    ASSERT_TRUE(w) << "zone " << z;
    const Vec& anchor = w->points[0].pos;
    EXPECT_EQ(zones.zoneAt(anchor.x, anchor.z), z);
    EXPECT_GT(ContentTool::IslandGround(anchor.x, anchor.z), 0.5f) << "zone " << z << "'s anchor on dry ground";
    paths++;
  }
  EXPECT_EQ(paths, 27);
  Waypoints.del();
  Images.del();
}

// The world map's close-ups follow the zones: every zone (as the game reads
// the zone map) has its middle inside its close-up area, lies mostly within
// it and is a fair share of the land it shows. An area is the map's fixed
// one unless the zone's file names its own; the zones that do are those
// the fixed areas can not hold (the plaza's, and those out at sea).
TEST_F(ZoneContent, EveryZoneLiesWithinItsCloseUp) {
  zoneManagerClass zones;
  for (Int z = 0; z < zoneManagerClass::Zones; z++) ASSERT_TRUE(zones.zones.New().load(assetIds::zoneEnvironment(z)));
  zones.takeColors();
  ImagePtr map;
  map.require(assetIds::zoneMap);
  zones.setZoneMap(*map);
  const Flt unit = zones.mapSize.x / gui::worldMapClass::MapUnits;  // world units a map unit
  std::vector<Int> own;
  for (Int z = 1; z <= gui::worldMapClass::Markers; z++) {
    const Flt* fixed = gui::worldMapClass::CloseUpAreas[z - 1];
    Rect a = zones.zones[z].closeUp.w() > 0 ? zones.zones[z].closeUp : Rect(fixed[0], fixed[1], fixed[2], fixed[3]);
    if (zones.zones[z].closeUp.w() > 0) own.push_back(z);
    a = Rect(a.min * unit, a.max * unit);
    Vec2 sum(0, 0);
    Int pixels = 0, within = 0, shown_land = 0, shown_own = 0;
    for (Flt y = 2; y < zones.mapSize.y; y += 4)  // the map's pixel middles
      for (Flt x = 2; x < zones.mapSize.x; x += 4) {
        Int at = zones.zoneAt(x, y);
        Bool inside = Inside(Vec2(x, y), a);
        if (at == z) sum += Vec2(x, y), pixels++, within += inside;
        if (inside && at) shown_land++, shown_own += at == z;
      }
    ASSERT_GT(pixels, 0) << "zone " << z;
    EXPECT_TRUE(Inside(sum / Flt(pixels), a)) << "zone " << z << "'s middle in its close-up";
    EXPECT_GE(within * 4, pixels * 3) << "zone " << z << " mostly within its close-up";
    EXPECT_GE(shown_own * 20, shown_land) << "zone " << z << " a share of what its close-up shows";
  }
  EXPECT_EQ(own, (std::vector<Int>{1, 4, 5, 7, 14}));
  Images.del();
}

TEST_F(ZoneContent, AmbientSoundsDecode) {
  for (const UID& id : assetIds::ambienceSounds) {
    SoundStream s;
    ASSERT_TRUE(s.open(id.asFileName())) << Str8(id.asText())();
    EXPECT_GE(s.length(), 2.0f);
  }
}

TEST_F(ContentOnDevice, SunMoonAndCloudImagesLoad) {
  for (const UID* id : {&assetIds::sunImage, &assetIds::moonImage, &assetIds::cloudImage}) {
    Image* image = Images.get(*id, nullptr, true);
    ASSERT_TRUE(image) << Str8(id->asText())();
    EXPECT_GE(image->w(), 64);
  }
}

} // namespace
} // namespace ZR
