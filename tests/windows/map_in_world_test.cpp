// The maps and the look of the plaza with the client joined by the
// program's own start-up wiring, in the generated world against the local
// world server, read back from the frame the game draws:
// - the world map (M) shows the island filling most of the map, its plaza
//   where the map puts the spawn, and the player's mark where he stands;
// - the world map marks another player and a blueprint where they stand,
//   with the minimap's markers;
// - the minimap's disc sits in the middle of its frame's ring and shows
//   the island north up round the player, and stays a whole disc at the
//   world's edge;
// - the plaza at noon and at night, kept for the eye.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/windows/minimap.h"
#include "game/windows/world_map.h"
#include "game/windows/hud_assets.h"
#include "gui/region.h"
#include "program_world.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

Bool Near(const Color& c, const Color& want, Int tolerance) {
  return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
         std::abs(c.b - want.b) <= tolerance;
}

class MapInWorld : public GameTest::ProgramWorld {
 protected:
  MapInWorld() { W = 960, H = 600; }  // the game's own 16:10

  void frames(Int n) {
    for (Int i = 0; i < n; i++) step();
  }
  // The frame's pixels, row by row.
  std::vector<Color> pixels() {
    std::vector<Color> out;
    Image* f = frame();
    if (!f) return out;
    out.resize(size_t(W * H));
    for (Int y = 0; y < H; y++)
      for (Int x = 0; x < W; x++) out[size_t(y * W + x)] = f->color(x, y);
    f->unlock();
    return out;
  }
  void enterAtLevel12() {
    enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  }
};

// The overview as the player opens it: the island between the map's
// margins spans most of its width, the plaza lies where the map puts the
// spawn, and the pulsing mark stands where the player does; likewise in
// the close-up of a zone whose area holds the spawn.
TEST_F(MapInWorld, TheWorldMapShowsTheIslandAndMarksThePlayerWhereHeStands) {
  enterAtLevel12();
  if (HasFatalFailure()) return;
  press('M');
  ASSERT_TRUE(gui::worldMap.isOpen());
  step();
  EXPECT_EQ(zoneManager.mapSize, Vec2(ContentTool::WorldAreas * ContentTool::WorldAreaSize,
                                      ContentTool::WorldAreas * ContentTool::WorldAreaSize));

  // The rings at nothing (alpha 0), then at a small radius.
  for (Flt& r : gui::worldMap.pulse) r = gui::worldMapClass::PulseLimit;
  drawWorld(true);
  std::vector<Color> bare = pixels();
  for (Flt& r : gui::worldMap.pulse) r = 0.02f;
  drawWorld(true);
  std::vector<Color> marked = pixels();
  saveFrame("WorldMapInWorld");
  ASSERT_EQ(bare.size(), size_t(W * H));

  // The world's square on the screen: between the margins, the map's height.
  const Rect r = gui::worldMap.mapRect;
  Flt margin = r.w() * gui::worldMapClass::MarginFraction;
  IntVec2 lo = pixel(Vec2(r.min.x + margin, r.max.y)), hi = pixel(Vec2(r.max.x - margin, r.min.y));
  Int side = hi.x - lo.x;
  ASSERT_GT(side, W / 2) << "the world's square is more than half the frame wide";
  EXPECT_NEAR(hi.y - lo.y, side, 3) << "and square";

  // Land: neither the map's sea nor the screen's clear colour.
  const Color sea(25, 45, 80, 255), clear = gui::worldMapClass::Background;
  auto land = [&](Int x, Int y) {
    const Color& c = bare[size_t(y * W + x)];
    return !Near(c, sea, 6) && !Near(c, clear, 6);
  };
  IntVec2 spawn = pixel(gui::worldMap.worldToScreen(Vec2(ContentTool::WorldSpawn.x, ContentTool::WorldSpawn.z)));
  Int across = 0, area = 0;
  for (Int x = lo.x; x < hi.x; x++) across += land(x, spawn.y);
  for (Int y = lo.y; y < hi.y; y++)
    for (Int x = lo.x; x < hi.x; x++) area += land(x, y);
  EXPECT_GT(across, side * 65 / 100) << "the island across the map, through the spawn";
  EXPECT_GT(area, side * side * 4 / 10) << "the island's share of the world's square";

  // The plaza (pale) round the spawn's place on the map.
  const Color plaza(215, 210, 195, 255);
  Vec2 sum(0, 0);
  Int n = 0;
  for (Int y = lo.y; y < hi.y; y++)
    for (Int x = lo.x; x < hi.x; x++)
      if (Near(bare[size_t(y * W + x)], plaza, 6)) sum += Vec2(x + 0.5f, y + 0.5f), n++;
  ASSERT_GT(n, 20) << "the plaza is drawn";
  EXPECT_NEAR(sum.x / n, spawn.x + 0.5f, 2) << "the plaza's place on the map";
  EXPECT_NEAR(sum.y / n, spawn.y + 0.5f, 2);

  // The mark: what the rings changed lies round the player's place.
  Vec me = avatar::localPlayer()->pos();
  IntVec2 at = pixel(gui::worldMap.worldToScreen(Vec2(me.x, me.z)));
  Vec2 changed(0, 0);
  Int c = 0;
  for (Int y = 0; y < H; y++)
    for (Int x = 0; x < W; x++)
      if (!Near(bare[size_t(y * W + x)], marked[size_t(y * W + x)], 10)) changed += Vec2(x + 0.5f, y + 0.5f), c++;
  ASSERT_GT(c, 20) << "the player's mark is drawn";
  EXPECT_NEAR(changed.x / c, at.x + 0.5f, 1.5f);
  EXPECT_NEAR(changed.y / c, at.y + 0.5f, 1.5f);
  EXPECT_LT(Dist(Vec2(at.x, at.y), Vec2(spawn.x, spawn.y)), side / 20.0f) << "he stands on the plaza";

  // A close-up whose area holds the spawn (map units over the world's
  // extent): its picture shows the plaza where the map puts the spawn, and
  // the mark there too.
  Vec2 unit = zoneManager.mapSize / gui::worldMapClass::MapUnits;
  Int zone = 0;
  for (Int z = 1; z <= gui::worldMapClass::Markers && !zone; z++) {
    const Rect& a = gui::worldMap.markers[z].area;
    if (Inside(Vec2(ContentTool::WorldSpawn.x, ContentTool::WorldSpawn.z), Rect(a.min * unit, a.max * unit))) zone = z;
  }
  ASSERT_NE(zone, 0);
  gui::worldMap.overview = false;
  gui::worldMap.hoveredZone = zone;
  gui::worldMap.current = &gui::worldMap.markers[zone];
  for (Flt& r : gui::worldMap.pulse) r = gui::worldMapClass::PulseLimit;
  drawWorld(true);
  bare = pixels();
  for (Flt& r : gui::worldMap.pulse) r = 0.02f;
  drawWorld(true);
  marked = pixels();
  saveFrame("WorldMapCloseUp");
  spawn = pixel(gui::worldMap.worldToScreen(Vec2(ContentTool::WorldSpawn.x, ContentTool::WorldSpawn.z)));
  sum = Vec2(0, 0), n = 0;
  for (Int y = 0; y < H; y++)
    for (Int x = 0; x < W; x++)
      if (Near(bare[size_t(y * W + x)], plaza, 6)) sum += Vec2(x + 0.5f, y + 0.5f), n++;
  ASSERT_GT(n, 100) << "the plaza in zone " << zone << "'s close-up";
  EXPECT_NEAR(sum.x / n, spawn.x + 0.5f, 3);
  EXPECT_NEAR(sum.y / n, spawn.y + 0.5f, 3);
  at = pixel(gui::worldMap.worldToScreen(Vec2(me.x, me.z)));
  changed = Vec2(0, 0), c = 0;
  for (Int y = 0; y < H; y++)
    for (Int x = 0; x < W; x++)
      if (!Near(bare[size_t(y * W + x)], marked[size_t(y * W + x)], 10)) changed += Vec2(x + 0.5f, y + 0.5f), c++;
  ASSERT_GT(c, 20) << "the player's mark in the close-up";
  EXPECT_NEAR(changed.x / c, at.x + 0.5f, 1.5f);
  EXPECT_NEAR(changed.y / c, at.y + 0.5f, 1.5f);
  press(KB_ESC);  // back to the overview
  EXPECT_TRUE(gui::worldMap.overview);
  press('M');
  EXPECT_FALSE(gui::worldMap.isOpen());
}

// The other players and the blueprints on the world map, with the
// minimap's markers: a player who stands 40 units east and 25 north of the
// spawn is marked there (her colour on the white marker, plus her colour),
// and so is a blueprint 30 units west and 30 south; each mark's middle
// within 2 pixels of where the map puts the point, on the overview and in
// a close-up that shows it.
TEST_F(MapInWorld, TheWorldMapMarksOtherPlayersAndBlueprintsWhereTheyStand) {
  enter(ServerOptions().openSignup().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  ScriptedPlayer bea;
  enterScripted(bea, u"Bea", Vec(40, 0, 25));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return avatar::avatarPeers.elms() == 1; }, 400));
  for (Int i = 0; i < 20; i++) step();
  static const Vec2 Blueprint(ContentTool::WorldSpawn.x - 30, ContentTool::WorldSpawn.z - 30);
  gui::MinimapSeam.blueprints = [](Memc<gui::minimapMarker>& out) {  // the harness puts the program's back
    out.New() = {Blueprint, Images.get(hudAssets::minimapPeer, nullptr, false)};
  };
  press('M');
  ASSERT_TRUE(gui::worldMap.isOpen());
  for (Flt& r : gui::worldMap.pulse) r = gui::worldMapClass::PulseLimit;  // no rings

  // The middle of the pixels of a colour within 12 pixels of a point.
  auto middle = [&](const std::vector<Color>& shot, const IntVec2& near, const Color& color, Int& count) {
    Vec2 sum(0, 0);
    count = 0;
    for (Int y = Max(0, near.y - 12); y < Min(H, near.y + 13); y++)
      for (Int x = Max(0, near.x - 12); x < Min(W, near.x + 13); x++)
        if (Near(shot[size_t(y * W + x)], color, 24)) sum += Vec2(x + 0.5f, y + 0.5f), count++;
    return count ? sum / Flt(count) : Vec2(-100, -100);
  };
  const Color peer(102, 204, 255, 255), blueprint(255, 255, 255, 255);
  for (Bool overview : {true, false}) {
    Vec her = avatar::avatarPeers[0].pos();
    if (!overview) {  // the close-up of her zone, which the blueprint's may not be
      Int zone = zoneManager.zoneAt(her.x, her.z);
      ASSERT_NE(zone, 0);
      gui::worldMap.overview = false;
      gui::worldMap.hoveredZone = zone;
      gui::worldMap.current = &gui::worldMap.markers[zone];
    }
    drawWorld(true);
    std::vector<Color> shot = pixels();
    saveFrame(overview ? "WorldMapPeers" : "WorldMapPeersCloseUp");
    ASSERT_EQ(shot.size(), size_t(W * H));
    IntVec2 want = pixel(gui::worldMap.worldToScreen(Vec2(her.x, her.z)));
    Int n = 0;
    Vec2 got = middle(shot, want, peer, n);
    EXPECT_GT(n, 8) << "her marker is drawn, " << (overview ? "overview" : "close-up");
    EXPECT_LT(Dist(got, Vec2(want.x + 0.5f, want.y + 0.5f)), 2.0f) << (overview ? "overview" : "close-up");
    if (overview || zoneManager.zoneAt(Blueprint.x, Blueprint.y) == gui::worldMap.hoveredZone) {
      want = pixel(gui::worldMap.worldToScreen(Blueprint));
      got = middle(shot, want, blueprint, n);
      EXPECT_GT(n, 8) << "the blueprint's marker is drawn";
      EXPECT_LT(Dist(got, Vec2(want.x + 0.5f, want.y + 0.5f)), 2.0f);
    }
  }
  press(KB_ESC), press(KB_ESC);
  EXPECT_FALSE(gui::worldMap.isOpen());
  bea.disconnect();
  forget(bea);
}

// The minimap's frame ring round its disc: every pixel of the ring lies at
// the disc's radius (plus the ring's width) from the disc's centre, on
// every side the screen shows; inside, the island north up round the
// player (stepped north of the spawn, the plaza shows south of the middle).
TEST_F(MapInWorld, TheMinimapDiscSitsInTheMiddleOfItsFrameAndShowsTheIslandNorthUp) {
  enterAtLevel12();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return gui::minimap.shown && gui::minimap.frameA.opacity >= 1 && gui::minimap.frameB.opacity >= 1; }, 100));
  avatar::localPlayer()->pos(ContentTool::WorldSpawn + Vec(0, 0.5f, 30));
  frames(10);
  drawWorld(true);
  std::vector<Color> shot = pixels();
  saveFrame("MinimapInWorld");
  ASSERT_EQ(shot.size(), size_t(W * H));

  const Rect square = gui::minimapClass::MapRect();
  IntVec2 c = pixel(square.center());
  Flt half = pixel(Vec2(square.max.x, square.center().y)).x - c.x;  // the square's half side in pixels
  Flt disc = half * 63 / 64, ring = half * 0.028f / 0.33f;          // the mask's disc; the ring outside it
  const Color bronze(150, 110, 60, 255);
  Flt arrow = half * gui::minimapClass::ArrowSize / gui::minimapClass::Side * 1.5f + 2;  // its reach from the middle
  Flt nearest = 1e9f, farthest = 0;
  Int n = 0;
  for (Int y = Max(0, Int(c.y - 2 * half)); y < Min(H, Int(c.y + 2 * half)); y++)
    for (Int x = Max(0, Int(c.x - 2 * half)); x < W; x++)
      if (Near(shot[size_t(y * W + x)], bronze, 14)) {
        Flt d = Dist(Vec2(x + 0.5f, y + 0.5f), Vec2(c.x, c.y));
        if (d < arrow) continue;  // the arrow's red edge over the green can look bronze
        nearest = Min(nearest, d), farthest = Max(farthest, d), n++;
      }
  ASSERT_GT(n, 50) << "the ring is drawn";
  EXPECT_GT(nearest, disc - 2.5f) << "no ring inside the disc";
  EXPECT_LT(farthest, disc + ring + 2.5f) << "nor beyond its width";
  // On every side: the whole ring shows.
  for (Int deg : {0, 45, 90, 135, 180, 225, 270, 315}) {
    Flt a = deg * PI / 180, d = disc + ring / 2;
    Int x = Int(c.x + std::cos(a) * d), y = Int(c.y - std::sin(a) * d);
    EXPECT_TRUE(Near(shot[size_t(y * W + x)], bronze, 14)) << "the ring at " << deg << " degrees";
  }

  // The plaza 30 units south of the player: below the middle, not above.
  Vec me = avatar::localPlayer()->pos();
  Flt down = (me.z - ContentTool::WorldSpawn.z) / gui::minimap.range * half;
  ASSERT_GT(down, 20) << "the player stands north of the plaza";
  const Color plaza(200, 200, 190, 255);
  EXPECT_TRUE(Near(shot[size_t((c.y + Int(down)) * W + c.x)], plaza, 20)) << "the plaza south of the player";
  EXPECT_FALSE(Near(shot[size_t((c.y - Int(down)) * W + c.x)], plaza, 20)) << "and not north";
}

// At the world's edge the minimap stays a whole disc: what lies past the
// edge shows as the maps' background, not as a hole with the scene behind
// it. The player stands at the west edge, so the disc's west half lies
// past it; its east half still shows the world.
TEST_F(MapInWorld, AtTheWorldsEdgeTheMinimapStaysAWholeDisc) {
  enterAtLevel12();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return gui::minimap.shown && gui::minimap.frameA.opacity >= 1 && gui::minimap.frameB.opacity >= 1; }, 100));
  Vec at = avatar::localPlayer()->pos();
  avatar::localPlayer()->pos(Vec(0.5f, at.y, ContentTool::WorldSpawn.z));
  frames(10);
  drawWorld(true);
  std::vector<Color> shot = pixels();
  saveFrame("MinimapAtTheWorldsEdge");
  ASSERT_EQ(shot.size(), size_t(W * H));

  const Rect square = gui::minimapClass::MapRect();
  IntVec2 c = pixel(square.center());
  Flt half = pixel(Vec2(square.max.x, square.center().y)).x - c.x;
  Flt disc = half * 63 / 64;
  Flt arrow = half * gui::minimapClass::ArrowSize / gui::minimapClass::Side * 1.5f + 2;
  Flt edge = c.x - (avatar::localPlayer()->pos().x / gui::minimap.range) * half;  // the world's west edge
  const Color background = gui::worldMapClass::Background;
  Int past = 0, dark = 0, within = 0, map = 0;
  for (Int y = Int(c.y - disc); y <= Int(c.y + disc); y++)
    for (Int x = Int(c.x - disc); x <= Int(c.x + disc); x++) {
      Flt d = Dist(Vec2(x + 0.5f, y + 0.5f), Vec2(c.x, c.y));
      if (d > disc * 0.9f || d < arrow) continue;  // the ring's shade over the disc's rim; the arrow
      const Color& p = shot[size_t(y * W + x)];
      if (x + 0.5f < edge - 3) past++, dark += Near(p, background, 6);
      else if (x + 0.5f > edge + 3) within++, map += !Near(p, background, 6);
    }
  ASSERT_GT(past, 500);
  EXPECT_EQ(dark, past) << "past the world's edge the disc shows " << past - dark << " of " << past
                        << " pixels other than the maps' background";
  EXPECT_EQ(map, within) << "inside the edge the map shows the world";
}

// The heads-up display on the screen sizes players run (4:3 and 16:10): as
// the game draws the whole frame, the minimap's ring shows whole, clear of
// the screen's top and right edges, and ends above the panel with the
// clock and zone under it. Each frame is kept for the eye.
class HudAtSize : public MapInWorld, public ::testing::WithParamInterface<IntVec2> {
 protected:
  HudAtSize() { W = GetParam().x, H = GetParam().y; }
};

TEST_P(HudAtSize, TheMinimapsRingIsWholeAndAboveItsPanel) {
  enterAtLevel12();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return gui::minimap.shown && gui::minimap.frameA.opacity >= 1; }, 100));
  frames(10);
  drawWorld(true);
  std::vector<Color> shot = pixels();
  saveFrame(("HudInWorld_" + std::to_string(W) + "x" + std::to_string(H)).c_str());
  ASSERT_EQ(shot.size(), size_t(W * H));
  const Color bronze(150, 110, 60, 255);
  const Rect square = gui::minimapClass::MapRect();
  IntVec2 c = pixel(square.center());
  Int half = pixel(Vec2(square.max.x, square.center().y)).x - c.x;
  // The ring's pixels round the disc (the arrow in its middle left out),
  // within a quarter more than the map's half size of its middle: the
  // world under it may show the ring's bronze too (the plaza's buildings
  // in the afternoon light).
  Int top = H, bottom = -1, right = -1, n = 0;
  for (Int y = 0; y < H; y++)
    for (Int x = W / 2; x < W; x++) {
      const Flt d = Dist(Vec2(x, y), Vec2(c.x, c.y));
      if (Near(shot[size_t(y * W + x)], bronze, 14) && d > half / 2 && d < half * 1.25f)
        top = Min(top, y), bottom = Max(bottom, y), right = Max(right, x), n++;
    }
  ASSERT_GT(n, 50) << "the ring is drawn";
  EXPECT_GT(top, 1) << "cut at the top";
  EXPECT_LT(right, W - 2) << "cut at the right";
  Int panel = pixel(Vec2(0, gui::minimap.objs.find<Region>(u"panel", GO_REGION)->screenRect().max.y)).y;
  EXPECT_LT(bottom, panel) << "over the panel with the clock and zone";
}
INSTANTIATE_TEST_SUITE_P(Sizes, HudAtSize, ::testing::Values(IntVec2(800, 600), IntVec2(1280, 800)),
                         [](const ::testing::TestParamInfo<IntVec2>& i) {
                           return std::to_string(i.param.x) + "x" + std::to_string(i.param.y);
                         });

// The plaza as the player sees it at noon and at night, once the entry's
// blend from the sky's defaults is over: the noon sky the brighter; the
// plaza's objects lit by day (their walls too, which an overhead sun does
// not reach: they read in their colour, not as silhouettes, as drawn
// before the window's sRGB encoding brightens them); the night's clouds
// darker than the noon's (the clouds drift: the brightest tenth of a patch
// of sky); and the chat panel in the bottom-left corner evenly shaded, with
// no band of the framing shade through it.
TEST_F(MapInWorld, ThePlazaAtNoonAndAtNight) {
  enterAtLevel12();
  if (HasFatalFailure()) return;
  firstPerson();
  GameTest::InWorld::face(Vec2(1, 0.4f));  // across the plaza towards its lamps and the shore
  struct Hour {
    Flt clock;
    CChar8* name;
  } hours[] = {{12, "PlazaNoon"}, {0.5f, "PlazaNight"}};
  // Boxes of the plaza, from the spawn: the still one among the lamps and
  // the boulder further out.
  const Vec objects[] = {Vec(6.5f, 0.5f, 14), Vec(11, 1.5f, 10.5f)};
  Flt sky[2] = {}, clouds[2] = {}, walls[2] = {};
  for (Int i = 0; i < 2; i++) {
    zoneManager.clock = hours[i].clock;
    zoneManager.transition = zoneManagerClass::TransitionSeconds - 0.001f;  // the entry's blend over
    frames(10);
    drawWorld(true);
    saveFrame(hours[i].name);
    // The sky: the darkest of points across it, for a cloud or an object
    // passing in front (the boulders circle the plaza) covers some of them.
    sky[i] = brightness(IntVec2(W / 2, H / 8));
    for (Int x : {W / 4, W * 3 / 8, W * 5 / 8, W * 3 / 4}) sky[i] = Min(sky[i], brightness(IntVec2(x, H / 8)));
    if (i == 0)
      for (Int k = 0; k < 2; k++) walls[k] = brightness(onScreen(ContentTool::WorldSpawn + objects[k]));
    std::vector<Color> shot = pixels();
    ASSERT_EQ(shot.size(), size_t(W * H));
    // The sky between the top bar and the minimap; the clouds its brightest
    // twentieth (they drift: a narrower band or a lower share of it may hold
    // only a cloud's thin edge).
    std::vector<Int> up;
    for (Int y = H / 16; y < H / 5; y++)
      for (Int x = W / 2 - 130; x < W / 2 + 250; x++) {
        const Color& c = shot[size_t(y * W + x)];
        up.push_back(c.r + c.g + c.b);
      }
    std::nth_element(up.begin(), up.begin() + up.size() * 19 / 20, up.end());
    clouds[i] = Flt(up[up.size() * 19 / 20]);
    // The chat panel's white inside: one shade from its left to its middle.
    const Color left = shot[size_t(H * 5 / 6 * W + W / 32)], middle = shot[size_t(H * 5 / 6 * W + W / 4)];
    EXPECT_TRUE(Near(left, middle, 6)) << hours[i].name << ": " << Int(left.r) << " against " << Int(middle.r);
  }
  EXPECT_GT(sky[0], sky[1] + 150) << "the noon sky brighter than the night's";
  for (Int k = 0; k < 2; k++) EXPECT_GT(walls[k], 3 * 100) << "object " << k << " lit at noon";
  EXPECT_GT(clouds[0], 3 * 200) << "white clouds at noon";  // 638-652 in three runs
  EXPECT_LT(clouds[1], clouds[0] / 2) << "grey ones at night";
}

} // namespace
} // namespace ZR
