// The world map: the overview letterboxed to the zone image, the zone
// under the pointer read from its colours, travel to the zones that allow
// it, the mapping of world points on both views, the marks a close-up
// leaves out, and the player's rings.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/client/dome_records.h"
#include "game/client/zone_manager.h"
#include "game/windows/loading_window.h"
#include "game/windows/world_map.h"
#include "game/windows/world_screen_seams.h"
#include "game_harness.h"

namespace ZR {
namespace {

using gui::worldMap;

class WorldMap : public GameTest::Harness {
 protected:
  static inline std::vector<Vec> Teleports;

  void SetUp() override {
    Harness::SetUp();
    if (HasFatalFailure()) return;
    Teleports.clear();
    gui::WorldScreenHooks.teleport = [](const Vec& pos) { Teleports.push_back(pos); };
  }
  void release() override {
    worldMap.release();
    gui::loadingWindow.release();
    zoneManager.zones.clear();
    zoneManager.takeColors();
    zoneManager.mapSize.set(3840, 3840);
    if (savedZoneMap_) zoneManager.setZoneMap(*savedZoneMap_);
    savedZoneMap_.reset();
    domeRecords.clear();
    gui::WorldScreenHooks = gui::worldScreenHooks();
  }
  void afterGuiUpdate() override { worldMap.update(); }
  void drawUnderGui() override { worldMap.draw(); }

  // A soft zone image of w x h pixels, each pixel the colour of zone
  // (x + y * w) % 32 + 1 over a given zone table; zones by colour.
  static void ZoneImage(Int w, Int h, const Color* colors, Int n) {
    Image image;
    image.create(w, h, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1);
    for (Int y = 0; y < h; y++)
      for (Int x = 0; x < w; x++) std::memcpy(image.data + y * image.pitch + x * 4, &colors[(x + y * w) % n], 4);
    worldMap.setZoneImage(image);
  }
  // The zones 0..n-1 with those colours.
  static void Zones(const Color* colors, Int n) {
    zoneManager.zones.clear();
    for (Int z = 0; z < n; z++) zoneManager.zones.New().mapColor = colors[z];
    zoneManager.takeColors();
  }
  // The pointer over pixel (px, py) of the zone image of w x h pixels.
  void pointAt(Int px, Int py, Int w, Int h) {
    Rect p = Display.screenToPixelRect(worldMap.mapRect);
    move(Int(p.min.x + (px + 0.5f) * p.w() / w), Int(p.min.y + (py + 0.5f) * p.h() / h));
    frame();
    frame();
  }
  // The zone manager's own map, given back at the end as it was.
  void zoneMap(const Image& map) {
    if (!savedZoneMap_) {
      savedZoneMap_ = std::make_unique<Image>();
      zoneManager.zoneMap.copy(*savedZoneMap_);
    }
    zoneManager.setZoneMap(map);
  }
  // Pixels within 4 of a world point's place on the map that differ
  // between two frames.
  Int changedAround(const Memc<Color>& a, const Memc<Color>& b, const Vec& world) const {
    IntVec2 c = pixel(worldMap.worldToScreen(Vec2(world.x, world.z)));
    Int n = 0;
    for (Int y = Max(c.y - 4, 0); y <= Min(c.y + 4, H - 1); y++)
      for (Int x = Max(c.x - 4, 0); x <= Min(c.x + 4, W - 1); x++) n += !GuiTest::Within(a[y * W + x], b[y * W + x], 8);
    return n;
  }

 private:
  std::unique_ptr<Image> savedZoneMap_;
};

TEST_F(WorldMap, OverviewIsLetterboxedToTheZoneImage) {
  const Color sea(1, 2, 3, 255);
  Flt w = Display.w(), h = Display.h();  // 4:3
  struct Case {
    Int iw, ih;
    Rect expected;
  } cases[] = {
      {400, 100, Rect(-w, -w / 4, w, w / 4)},  // wider than the screen: full width
      {100, 400, Rect(-h / 4, -h, h / 4, h)},  // narrower: full height
      {100, 100, Rect(-h, -h, h, h)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iw);
    ZoneImage(c.iw, c.ih, &sea, 1);
    worldMap.openMap(false);
    frame();
    EXPECT_NEAR(worldMap.mapRect.min.x, c.expected.min.x, 1e-5f);
    EXPECT_NEAR(worldMap.mapRect.max.x, c.expected.max.x, 1e-5f);
    EXPECT_NEAR(worldMap.mapRect.min.y, c.expected.min.y, 1e-5f);
    EXPECT_NEAR(worldMap.mapRect.max.y, c.expected.max.y, 1e-5f);
    worldMap.close();
  }
}

// Zones 0..3: 1 and 2 opaque, 3 not; a colour of no zone hovers nothing.
TEST_F(WorldMap, TheZoneUnderThePointerByColour) {
  const Color zones[4] = {Color(0, 0, 50, 255), Color(200, 0, 0, 255), Color(0, 200, 0, 255), Color(0, 0, 200, 254)};
  Zones(zones, 4);
  const Color pixels[4] = {Color(200, 0, 0, 255), Color(0, 200, 0, 7), Color(0, 0, 200, 255), Color(9, 9, 9, 255)};
  ZoneImage(4, 4, pixels, 4);  // each row: zones 1, 2, 3, none
  worldMap.openMap(false);
  frame();
  struct Case {
    Int px;
    Int zone;
  } cases[] = {{0, 1}, {1, 2}, {2, 0}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.px);
    pointAt(c.px, 1, 4, 4);
    EXPECT_EQ(worldMap.hoveredZone, c.zone);
    EXPECT_EQ(worldMap.current, c.zone ? &worldMap.markers[c.zone] : nullptr);
  }
  // Outside the overview: nothing.
  Rect p = Display.screenToPixelRect(worldMap.mapRect);
  move(Int(p.min.x) - 5, 10);
  frame();
  frame();
  EXPECT_EQ(worldMap.hoveredZone, 0);
}

// Travelling, a click on zones 0, 3, 4 or 11 does nothing; another closes
// the map and teleports to the zone's waypoint. Not travelling, a click
// opens the zone's close-up.
TEST_F(WorldMap, TravelRefusesZonesZeroThreeFourAndEleven) {
  Color colors[13];
  for (Int z = 0; z < 13; z++) colors[z] = Color(Byte(10 * z + 5), 100, 100, 255);
  Zones(colors, 13);
  for (Int z = 0; z < 13; z++) zoneManager.zones[z].position = Vec(Flt(z), 0, Flt(2 * z));
  ZoneImage(13, 1, colors, 13);  // pixel x is zone x
  struct Case {
    Int zone;
    Bool travels;
  } cases[] = {{0, false}, {3, false}, {4, false}, {11, false}, {1, true}, {5, true}, {12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    Teleports.clear();
    worldMap.openMap(true);
    frame();
    pointAt(c.zone, 0, 13, 1);
    ASSERT_EQ(worldMap.hoveredZone, c.zone);
    Rect p = Display.screenToPixelRect(worldMap.mapRect);
    click(Int(p.min.x + (c.zone + 0.5f) * p.w() / 13), Int(p.min.y + p.h() / 2));
    EXPECT_EQ(worldMap.isOpen(), !c.travels);
    ASSERT_EQ(Teleports.size(), size_t(c.travels));
    if (c.travels) {
      EXPECT_EQ(Teleports[0], Vec(Flt(c.zone), 0, Flt(2 * c.zone)));
    }
    worldMap.close();
  }
  worldMap.openMap(false);
  frame();
  pointAt(3, 0, 13, 1);
  Rect p = Display.screenToPixelRect(worldMap.mapRect);
  click(Int(p.min.x + 3.5f * p.w() / 13), Int(p.min.y + p.h() / 2));
  EXPECT_TRUE(worldMap.isOpen());
  EXPECT_FALSE(worldMap.overview);
  EXPECT_EQ(worldMap.hoveredZone, 3);
  key(KB_ESC, true), frame(), key(KB_ESC, false), frame();
  EXPECT_TRUE(worldMap.isOpen());
  EXPECT_TRUE(worldMap.overview);
  key('M', true), frame(), key('M', false), frame();
  EXPECT_FALSE(worldMap.isOpen());
}

// The overview maps the world between the margins and from the bottom
// edge up; a close-up maps its zone's area over the overview's rectangle.
TEST_F(WorldMap, WorldToScreenOnBothViews) {
  const Color sea(1, 2, 3, 255);
  worldMap.create();
  ZoneImage(100, 100, &sea, 1);     // after the content's, which create takes
  zoneManager.mapSize.set(3840, 3840);  // a zone map of 960 pixels
  worldMap.openMap(false);
  frame();
  const Rect& r = worldMap.mapRect;
  Flt margin = worldMap.margin * Display.unitsPerPixel().x;
  EXPECT_EQ(worldMap.margin, Int(384 * 0.21666667f));
  struct Case {
    Vec2 world, screen;
  } overview[] = {
      {Vec2(0, 0), Vec2(r.min.x + margin, r.min.y)},
      {Vec2(3840, 3840), Vec2(r.max.x - margin, r.max.y)},
      {Vec2(1920, 1920), Vec2(0, 0)},
  };
  for (const Case& c : overview) {
    Vec2 s = worldMap.worldToScreen(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-4f) << c.world.x;
    EXPECT_NEAR(s.y, c.screen.y, 1e-4f) << c.world.x;
  }
  // The close-up of zone 6 (-174, 788) to (1233, 1579) in map units.
  worldMap.overview = false;
  worldMap.hoveredZone = 6;
  worldMap.current = &worldMap.markers[6];
  Flt k = 3840.0f / 3849;
  Case closeUp[] = {
      {Vec2(-174 * k, 788 * k), Vec2(r.min.x, r.min.y)},
      {Vec2(1233 * k, 1579 * k), Vec2(r.max.x, r.max.y)},
  };
  for (const Case& c : closeUp) {
    Vec2 s = worldMap.worldToScreen(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
  }
  // Zone 18's area is kept the right way up.
  const Rect& a = worldMap.markers[18].area;
  EXPECT_EQ(a.min.x, 885);
  EXPECT_EQ(a.min.y, 1292);
  EXPECT_EQ(a.max.x, 2325);
  EXPECT_EQ(a.max.y, 2257);
}

// A close-up marks only the waypoints and domes that lie in its zone; the
// overview marks every one.
TEST_F(WorldMap, ACloseUpOmitsOtherZonesMarks) {
  worldMap.create();
  const Color zones[3] = {Color(0, 0, 50, 255), Color(200, 0, 0, 255), Color(0, 200, 0, 255)};
  Zones(zones, 3);
  // The zone manager's map, 4 x 1 pixels of 4 units: zone 2 from x 4 to
  // 8, zone 1 elsewhere; the world's extent 16 x 4.
  Image map;
  map.create(4, 1, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1);
  for (Int x = 0; x < 4; x++) std::memcpy(map.data + x * 4, &zones[x == 1 ? 2 : 1], 4);
  zoneMap(map);
  ASSERT_EQ(zoneManager.mapSize, Vec2(16, 4));
  // Zone 1's close-up spans map units 379..1624 across, 2500..3201 up:
  // each pair has one point in either zone, both within the close-up.
  Vec2 k = zoneManager.mapSize / gui::worldMapClass::MapUnits;  // world units a map unit
  const Vec way1(700 * k.x, 3, 2800 * k.y), way2(1300 * k.x, 3, 2800 * k.y);
  const Vec dome1(800 * k.x, 3, 3000 * k.y), dome2(1400 * k.x, 3, 3000 * k.y);
  ASSERT_EQ(zoneManager.zoneAt(way1.x, way1.z), 1);
  ASSERT_EQ(zoneManager.zoneAt(way2.x, way2.z), 2);
  auto frameWith = [&](Bool marks) {
    zoneManager.zones[1].position = marks ? way1 : Vec(0, 0, 0);
    zoneManager.zones[2].position = marks ? way2 : Vec(0, 0, 0);
    domeRecords.clear();
    if (marks) domeRecords.New().position = dome1, domeRecords.New().position = dome2;
    frame();
    return pixels();
  };
  struct Case {
    CChar8* view;
    Bool overview;
    Bool otherZoneMarked;
  } cases[] = {{"overview", true, true}, {"close-up of zone 1", false, false}};
  worldMap.openMap(false);
  frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    worldMap.overview = c.overview;
    worldMap.hoveredZone = 1;
    Memc<Color> without = frameWith(false), with = frameWith(true);
    ASSERT_EQ(worldMap.overview, c.overview);
    EXPECT_GT(changedAround(without, with, way1), 0);
    EXPECT_GT(changedAround(without, with, dome1), 0);
    EXPECT_EQ(changedAround(without, with, way2) > 0, c.otherZoneMarked);
    EXPECT_EQ(changedAround(without, with, dome2) > 0, c.otherZoneMarked);
  }
}

// The three rings grow together to 0.1 and start again.
TEST_F(WorldMap, PulseRingsStayInStep) {
  worldMap.openMap(false);
  Flt last = 0;
  Bool wrapped = false;
  for (Int i = 0; i < 150; i++) {
    frame(20);
    EXPECT_EQ(worldMap.pulse[0], worldMap.pulse[1]);
    EXPECT_EQ(worldMap.pulse[1], worldMap.pulse[2]);
    EXPECT_LE(worldMap.pulse[0], 0.1f);
    if (worldMap.pulse[0] < last) wrapped = true;
    last = worldMap.pulse[0];
  }
  EXPECT_TRUE(wrapped);  // 0.001 a frame: past 0.1 within 101 frames
}

} // namespace
} // namespace ZR
