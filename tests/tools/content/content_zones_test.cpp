// The zones' content: every zone's text reads with its name and a day of
// keyframes, the map puts each zone's anchor inside that zone and on dry
// ground, the spawn in zone 1, the game names the zone the content lays out
// wherever it is asked, the sky's images load, the ambient sounds decode.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/sound_stream.h"
#include "build_paths.h"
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

// Every zone's environment, its colour and the zone map, as the game loads
// them.
void LoadZones(zoneManagerClass& zones) {
  for (Int z = 0; z < zoneManagerClass::Zones; z++) ASSERT_TRUE(zones.zones.New().load(assetIds::zoneEnvironment(z)));
  zones.takeColors();
  ImagePtr map;
  map.require(assetIds::zoneMap);
  zones.setZoneMap(*map);
}

// The world map's close-ups follow the zones: every zone (as the game reads
// the zone map) has its middle inside its close-up area, lies mostly within
// it and is a fair share of the land it shows. An area is the map's fixed
// one unless the zone's file names its own; the zones that do are those
// the fixed areas can not hold (the plaza's, and those out at sea).
TEST_F(ZoneContent, EveryZoneLiesWithinItsCloseUp) {
  zoneManagerClass zones;
  ASSERT_NO_FATAL_FAILURE(LoadZones(zones));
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

// The zone the game names at a point (its reading of the zone map, as the
// heads-up display and the banner name it, and as the world server lists a
// dome placed there) is the zone the content's own layout gives: at every
// map pixel's middle (the layout is no mirror of itself, so a map read
// flipped, turned or with x and z swapped differs), and by name at known
// points. Tester's dome (scripts/run) has its middle in Lantern
// Wood, 8 units from the plaza's zone and 8 from Harbour Lane's: its shell
// (12 units round) reaches over both, so that walking in from the plaza
// the game names the plaza, and from the west path's end Harbour Lane.
TEST_F(ZoneContent, TheGameNamesTheZoneTheContentLaysOut) {
  zoneManagerClass zones;
  ASSERT_NO_FATAL_FAILURE(LoadZones(zones));
  Int apart = 0;
  for (Flt z = 2; z < zones.mapSize.y; z += 4)
    for (Flt x = 2; x < zones.mapSize.x; x += 4) apart += zones.zoneAt(x, z) != ContentTool::IslandZoneAt(x, z);
  EXPECT_EQ(apart, 0) << "map pixels whose zone is not the content's";

  auto name = [&](Flt x, Flt z) {
    const Int at = zones.zoneAt(x, z);
    return InRange(at, zones.zones.elms()) ? std::string(Str8(zones.zones[at].name)()) : std::string();
  };
  struct Known {
    Vec2 at;
    const char* zone;
    const char* what;
  };
  const Known known[] = {
      {{128, 128}, "The Plaza", "the spawn"},
      {{92, 138}, "Lantern Wood", "Tester's dome's middle"},
      {{103, 138}, "The Plaza", "inside Tester's dome, its rim towards the plaza"},
      {{92, 128}, "Harbour Lane", "inside Tester's dome, its rim towards the west path"},
      {{100, 128}, "Harbour Lane", "the west path's end"},
      {{84, 146}, "Lantern Wood", "inside Lantern Wood, north-west of the dome"},
      {{156, 128}, "Quiet Cove", "Bot1's dome's middle"},
      {{138, 92}, "Frost Shelf", "south-east of the plaza"},
      {{128, 160}, "Chime Garden", "north of the plaza"},
      {{5, 5}, "Open Water", "the lake"},
  };
  for (const Known& k : known) {
    EXPECT_EQ(name(k.at.x, k.at.y), k.zone) << k.what << " at " << k.at.x << ", " << k.at.y;
    EXPECT_EQ(zones.zoneAt(k.at.x, k.at.y), ContentTool::IslandZoneAt(k.at.x, k.at.y)) << k.what;
  }

  // Every dome scripts/run places ("owner,x,y,z,name") names the content's
  // zone at its middle.
  std::ifstream in(SourcePath("/scripts/run"));
  std::stringstream text;
  text << in.rdbuf();
  const std::string script = text.str();
  const std::regex dome("--dome \"[^,]+,([0-9.-]+),[0-9.-]+,([0-9.-]+),");
  Int domes = 0;
  for (std::sregex_iterator i(script.begin(), script.end(), dome), end; i != end; ++i, domes++) {
    const Flt x = std::stof((*i)[1]), z = std::stof((*i)[2]);
    EXPECT_EQ(zones.zoneAt(x, z), ContentTool::IslandZoneAt(x, z)) << "the dome at " << x << ", " << z;
    EXPECT_GT(zones.zoneAt(x, z), 1) << "the dome at " << x << ", " << z << " off the plaza, on land";
  }
  EXPECT_GE(domes, 2) << "scripts/run places Tester's dome and Bot1's";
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
