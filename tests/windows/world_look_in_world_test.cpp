// The generated world as a player meets it, with the client joined by the
// program's own start-up wiring, against the local world server, read back
// from the frame the game draws:
// - the grass, the plaza's paving, a path, a building and the sky keep
//   colours apart from each other at every hour of the day, and nothing in
//   the view, the sun included, is the saturated yellow of a quest mark;
// - the character who gives the world's quest is a figure in clothes, with
//   the quest's mark above its head;
// - the four blueprints float behind the spawn, each a cube showing the
//   icon its item's card shows, apart from the paving under them;
// - a dome the server places at start is listed in the zone the heads-up
//   display names where it stands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "game/client/catalogue.h"
#include "game/client/dome_records.h"
#include "game/windows/dome_windows.h"
#include "game/items/blueprint_object.h"
#include "game/items/world/world_classes.h"
#include "program_world.h"
#include "renderer/clouds.h"
#include "renderer/renderer.h"
#include "renderer/sky.h"
#include "screenshot.h"
#include "tools/content/content_world.h"
#include "tools/content/content_zones.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

const Vec& Spawn = ContentTool::WorldSpawn;

// What the program's window shows of a frame's colour: the window's
// framebuffer encodes what is drawn into it as sRGB, which the frame read
// back here has not had.
Flt Shown(Flt v) {
  Flt l = Mid(v / 255, 0.0f, 1.0f);
  return 255 * (l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1 / 2.4f) - 0.055f);
}
Vec Shown(const Vec& c) { return Vec(Shown(c.x), Shown(c.y), Shown(c.z)); }
Color Shown(const Color& c) {
  return Color(Byte(std::lround(Shown(c.r))), Byte(std::lround(Shown(c.g))), Byte(std::lround(Shown(c.b))), c.a);
}

// A quest mark's colour as the journeys find it on the screen: a red of at
// least 170, red and green both 80 above blue.
Bool MarkYellow(const Color& shown) { return shown.r >= 170 && Min(shown.r, shown.g) - shown.b >= 80; }

// How far apart two colours are (0..765), and whether the eye tells them
// apart: by a fifth of the brighter one's sum, at least 24 (the night's
// dim colours stay apart by their hue).
Flt Apart(const Vec& a, const Vec& b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z); }
Bool TellApart(const Vec& a, const Vec& b) {
  return Apart(a, b) >= Max(24.0f, 0.2f * Max(a.x + a.y + a.z, b.x + b.y + b.z));
}

class WorldLookInWorld : public GameTest::ProgramWorld {
 protected:
  WorldLookInWorld() { W = 960, H = 600; }  // the game's own 16:10

  // The frame's pixels of the quest mark's yellow as the window shows
  // them, in the box (all: the whole frame).
  Int yellowPixels(Int x0 = 0, Int y0 = 0, Int x1 = -1, Int y1 = -1) {
    Image* f = frame();
    if (!f) return -1;
    if (x1 < 0) x1 = W, y1 = H;
    Int n = 0;
    for (Int y = Max(0, y0); y < Min(H, y1); y++)
      for (Int x = Max(0, x0); x < Min(W, x1); x++)
        if (MarkYellow(Shown(f->color(x, y))) && !n++) firstYellow = IntVec2(x, y);
    f->unlock();
    return n;
  }
  IntVec2 firstYellow{-1, -1};  // the first pixel yellowPixels counted
  // The colour about p as the window shows it.
  Vec shown(const IntVec2& p) { return Shown(colour(p)); }
  // The sky as the window shows it: the middle of each channel over a
  // band across the top of the view (clouds drift through it, and an
  // object may float there).
  Vec shownSky() {
    Image* f = frame();
    if (!f) return Vec(0, 0, 0);
    std::vector<Byte> channel[3];
    for (Int y = 20; y < 80; y += 2)
      for (Int x = 0; x < W; x += 4) {
        Color c = f->color(x, y);
        channel[0].push_back(c.r), channel[1].push_back(c.g), channel[2].push_back(c.b);
      }
    f->unlock();
    Flt mid[3];
    for (Int i = 0; i < 3; i++) {
      std::vector<Byte>& v = channel[i];
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      mid[i] = v[v.size() / 2];
    }
    return Shown(Vec(mid[0], mid[1], mid[2]));
  }
  // The frame as the window shows it, kept for a reviewer.
  void saveShown(CChar8* name) {
    Image* f = frame();
    if (!f) return;
    Image shot;
    ASSERT_TRUE(shot.createTry(W, H, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1));
    for (Int y = 0; y < H; y++)
      for (Int x = 0; x < W; x++) {
        Color c = Shown(f->color(x, y));
        c.a = 255;
        shot.color(x, y, c);
      }
    f->unlock();
    EXPECT_TRUE(SaveScreenshot(shot, "game", name));
  }
  // The hour set, the entry's blend from the sky's defaults over, and the
  // frame drawn with the sun and the colours of that hour.
  // The clouds drift a little each frame, and how many frames went before
  // depends on how fast the server answered: they are put where they stand
  // 40 s into a session (from where the program starts them), so an hour's
  // sky is the same on every run.
  void drawAt(Flt hour) {
    static const Vec2 clouds[4] = {{0, 0}, {0.25f, 0.2f}, {0.5f, 0.1f}, {0.75f, 0.8f}};
    for (Int i = 0; i < 4; i++) LayeredClouds.layers[i].position = clouds[i] + LayeredClouds.layers[i].velocity * 40;
    zoneManager.clock = hour;
    zoneManager.transition = zoneManagerClass::TransitionSeconds - 0.001f;
    frames(10);
    drawWorld();
  }
  // The player standing at the spawn plus offset, on the ground.
  void standAt(const Vec& offset) {
    Vec at = Spawn + offset;
    at.y = ContentTool::IslandGround(at.x, at.z) + 0.1f;
    avatar::localPlayer()->pos(at);
  }
};

// Looking north over the plaza from its west side: the paving before the
// player, the board (a building of the plaza) ahead, the grass beyond the
// plaza's edge, the path leading north off it, and the sky; then turned
// towards the sun, wherever it stands.
TEST_F(WorldLookInWorld, GroundPlazaPathBuildingAndSkyStayApartAtEveryHour) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann}"), u"Ann");
  if (HasFatalFailure()) return;
  firstPerson();
  struct Region {
    CChar8* name;
    Vec at;  // from the spawn; y 0: on the ground
  } regions[] = {{"the paving", Vec(-5, 0, 5)},
                 {"the grass", Vec(-12, 0, 24)},
                 {"the path", Vec(-2.4f, 0, 22)},
                 {"the board's frame", Vec(3, 0.45f, 12.4f)},
                 {"the sky", Vec(0, 0, 0)}};  // across the top of the view
  const Int count = Int(sizeof(regions) / sizeof(regions[0]));
  // The light settings a software rasteriser starts from, then the defaults.
  for (Int type : {RT_SIMPLE, RT_DEFERRED}) {
    Renderer.setType(type);
    Display.shadowMode(type == RT_SIMPLE ? 0 : 1);
    CChar8* renderer = type == RT_SIMPLE ? "Simple" : "Deferred";
    for (Flt hour : {0.5f, 6.0f, 9.0f, 12.0f, 15.0f, 18.0f, 21.0f}) {
      char name[48];
      std::snprintf(name, sizeof(name), "WorldLook%sAt%02d%02d", renderer, Int(hour), Int(hour * 60) % 60);
      SCOPED_TRACE(name);
      standAt(Vec(-7, 0, 0));
      face(Vec2(0.3f, 1));
      avatar::localPlayer()->pitch = -0.1f;
      drawAt(hour);
      saveShown(name);
      Vec seen[count];
      for (Int i = 0; i < count; i++) {
        if (i == count - 1) {
          seen[i] = shownSky();
          continue;
        }
        Vec at = Spawn + regions[i].at;
        if (regions[i].at.y == 0) at.y = ContentTool::IslandGround(at.x, at.z) + 0.05f;
        seen[i] = shown(onScreen(at));
      }
      // The world's wandering objects (the animals, the drifting flakes,
      // the boulder and its glowing balls) go where their paths take them:
      // a sample one of them stands over shows its colour, not the
      // region's, and is left out of that hour.
      Bool hidden[count] = {};
      for (Int i = 0; i < count - 1; i++) {
        Vec at = Spawn + regions[i].at;
        if (regions[i].at.y == 0) at.y = ContentTool::IslandGround(at.x, at.z) + 0.05f;
        Vec2 sample;
        if (!PosToScreenActive(at, sample)) continue;
        auto over = [&](const Vec& pos, Flt reach) {
          Vec2 p;
          return PosToScreenActive(pos, p) && Dist(p, sample) < reach;
        };
        for (Int a = 0; a < animals.elms(); a++) hidden[i] |= over(animals.map[a].pos(), 0.25f);
        for (Int k = 0; k < worldKinematics.elms(); k++) hidden[i] |= over(worldKinematics.map[k].pos(), 0.35f);
        if (hidden[i]) std::printf("%s: %s hidden by a wandering object\n", name, regions[i].name);
      }
      for (Int i = 0; i < count; i++)
        for (Int j = i + 1; j < count; j++)
          if (!hidden[i] && !hidden[j]) {
            EXPECT_TRUE(TellApart(seen[i], seen[j])) << regions[i].name << " (" << seen[i].x << ", " << seen[i].y << ", "
                                                     << seen[i].z << ") and " << regions[j].name << " (" << seen[j].x
                                                     << ", " << seen[j].y << ", " << seen[j].z << ")";
          }
      EXPECT_EQ(yellowPixels(), 0) << "the quest mark's yellow in the view, at " << firstYellow.x << ", " << firstYellow.y;

      // The sun (below the horizon at night): no such yellow either.
      Vec sun = Sun.pos;
      face(Vec2(sun.x, sun.z));
      avatar::localPlayer()->pitch = Mid(std::asin(Mid(sun.y, -1.0f, 1.0f)), 0.0f, 1.2f);
      drawAt(hour);
      if (type == RT_SIMPLE && (hour == 6 || hour == 18)) {
        std::snprintf(name, sizeof(name), "WorldLookAtTheSunAt%02d", Int(hour));
        saveShown(name);
      }
      EXPECT_EQ(yellowPixels(), 0) << "the quest mark's yellow looking at the sun, at " << firstYellow.x << ", "
                                    << firstYellow.y;
    }
  }
}

// Turned round on entering: the four blueprints float behind the spawn,
// each a cube showing the icon its item's card shows, in colours apart
// from the paving under them and from each other's kind.
TEST_F(WorldLookInWorld, TheBlueprintsBehindTheSpawnShowTheirItemsIcons) {
  enter(ServerOptions().openSignup().blueprints(15).hour(9), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] {
    Int shown = 0;
    for (Int i = 0; i < blueprints.elms(); i++) shown += blueprints.map[i].visible;
    return shown == 4;
  })) << "a new account lacks the blueprints' items, which show";
  for (Int i = 0; i < blueprints.elms(); i++) {
    const object::blueprint& b = blueprints.map[i];
    ImagePtr card;
    ASSERT_TRUE(b.mesh && catalogue::icon(card, b.id));
    const Material* m = b.mesh->parts[0].variation().material();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->col_map(), card()) << "blueprint of item " << b.id << " wears its card's icon";
  }

  standAt(Vec(4, 0, 2));
  face(Vec2(0, -1));
  frames(10);
  drawWorld();
  saveShown("BlueprintsBehindTheSpawn");
  firstPerson();
  standAt(Vec(4, 0, -1));
  avatar::localPlayer()->pitch = -0.2f;
  frames(10);
  drawWorld();
  saveShown("BlueprintsNear");
  std::vector<Vec> cubes;
  for (Int i = 0; i < blueprints.elms(); i++) {
    const object::blueprint& b = blueprints.map[i];
    const Vec at = b.actorMatrix.pos;
    const Vec cube = shown(onScreen(at)), paving = shown(onScreen(Vec(at.x, Spawn.y, at.z + 1.5f)));
    EXPECT_GT(Apart(cube, paving), 40) << "item " << b.id << " against the paving";
    cubes.push_back(cube);
  }
  for (size_t i = 0; i < cubes.size(); i++)
    for (size_t j = i + 1; j < cubes.size(); j++)
      if (blueprints.map[Int(i)].kind != blueprints.map[Int(j)].kind) {
        EXPECT_GT(Apart(cubes[i], cubes[j]), 40) << i << ", " << j;
      }
}

// The paint's blueprint collected by a double-click from a step short of
// it, looking at it through the avatar's own eyes as the journey does: the
// server logs the collection.
TEST_F(WorldLookInWorld, ABlueprintBehindTheSpawnIsCollectedByADoubleClick) {
  enter(ServerOptions().openSignup().blueprints(15).hour(9), u"Ann");
  if (HasFatalFailure()) return;
  object::blueprint* paint = nullptr;
  ASSERT_TRUE(until([&] {
    for (Int i = 0; i < blueprints.elms(); i++)
      if (blueprints.map[i].id == 500 && blueprints.map[i].visible) paint = &blueprints.map[i];
    return paint != nullptr;
  }));
  firstPerson();
  const Vec at = paint->actorMatrix.pos;
  standAt(at - Spawn + Vec(-0.3f, 0, 1.4f));
  face(Vec2(0.2f, -1));
  frames(20);
  const IntVec2 p = onScreen(paint->actorMatrix.pos);
  move(p.x, p.y), step();
  for (Int i = 0; i < 2; i++) button(true, p.x, p.y), step(), button(false, p.x, p.y), step();
  ASSERT_TRUE(server().waitLog("collected item 500")) << "player at " << avatar::localPlayer()->pos().x << ", "
                                                     << avatar::localPlayer()->pos().y << ", "
                                                     << avatar::localPlayer()->pos().z << "; cube at " << at.x << ", "
                                                     << at.y << ", " << at.z;
  frames(5);
  drawWorld();
  saveShown("BlueprintCollected");
}

// The world's quest waits with the character a few steps ahead of the
// spawn: a figure in clothes (a shirt over trousers), not a lamp, and the
// quest's mark (the one patch of its yellow in the view) above its head.
TEST_F(WorldLookInWorld, TheQuestGiverIsAFigureWithItsMarkAboveItsHead) {
  enter(ServerOptions().openSignup().hour(9).demoQuest(), u"Ann");
  if (HasFatalFailure()) return;
  object::world::npc* giver = nullptr;
  ASSERT_TRUE(until([&] {
    for (Int i = 0; i < npcs.elms(); i++)
      if (npcs.map[i].id == ContentTool::GreeterNpc && npcs.map[i].icon) giver = &npcs.map[i];
    return giver != nullptr;
  })) << "the giver with its quest's mark";
  ASSERT_TRUE(giver->mesh);
  const Flt height = giver->mesh->box.max.y - giver->mesh->box.min.y;  // its staff's top

  firstPerson();
  const Vec feet = giver->pos();
  standAt(feet - Spawn + Vec(0, 0, -4.5f));
  face(Vec2(0, 1));
  frames(10);
  drawWorld();
  saveShown("QuestGiver");
  const IntVec2 mark = onScreen(feet + Vec(0, height + 0.2f, 0)), head = onScreen(feet + Vec(0, 1.6f, 0));
  const IntVec2 body = onScreen(feet + Vec(0, 1.15f, 0)), legs = onScreen(feet + Vec(0.1f, 0.45f, 0));
  EXPECT_LT(mark.y, head.y) << "the mark above the head";
  const Int near = yellowPixels(mark.x - 15, mark.y - 15, mark.x + 16, mark.y + 16);
  EXPECT_GT(near, 10) << "the mark's yellow";
  EXPECT_EQ(yellowPixels(), near) << "and no other in the view";
  const Vec paving = shown(onScreen(feet + Vec(0.8f, 0, -0.8f))), shirt = shown(body), trousers = shown(legs);
  EXPECT_GT(Apart(shirt, paving), 60);
  EXPECT_GT(Apart(trousers, paving), 60);
  EXPECT_GT(Apart(shirt, trousers), 40) << "a shirt over trousers";
}

// Tester's dome as scripts/run places it: the Dome Manager's record names
// the zone the heads-up display names standing there, a zone of land that
// takes domes.
TEST_F(WorldLookInWorld, ADomePlacedAtStartIsListedInTheZoneWhereItStands) {
  const Vec at(92, 3, 138);
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann}").dome("Ann," + GameTest::Fields(at) + ",Ann's dome"),
        u"Ann");
  if (HasFatalFailure()) return;
  const domeRecord* own = nullptr;
  ASSERT_TRUE(until([&] {
    for (const domeRecord& r : domeRecords)
      if (r.own && r.name.length()) own = &r;
    return own != nullptr;
  })) << "the own dome's record";
  standAt(at - Spawn);
  ASSERT_TRUE(until([] { return zoneManager.current != 1; }, 100)) << "off the plaza's zone";
  EXPECT_EQ(Int(own->zone), zoneManager.current) << "listed in " << Str8(zoneManager.zones[own->zone].name)()
                                                  << ", the heads-up display says "
                                                  << Str8(zoneManager.zones[zoneManager.current].name)();
  EXPECT_GT(ContentTool::IslandGround(at.x, at.z), 0.6f) << "on land";
  for (Int z : {0, 1, 3, 4, 6}) EXPECT_NE(Int(own->zone), z) << "a zone that takes domes";
}

// Where the README sends a new player with a dome to make: along the path
// ahead of the spawn (north) or the one behind it (south), off the plaza,
// the land takes a dome by the game's rule (its zone, 26 units from the
// domes scripts/run places, 17 from every zone's teleportation device) in
// the zones whose files name them as the plaza's dome zones, on dry land
// within 50 units of the spawn.
TEST_F(WorldLookInWorld, ThePathsOffThePlazaLeadToLandThatTakesDomes) {
  enter(ServerOptions().openSignup(), u"Ann");
  if (HasFatalFailure()) return;
  const Vec domes[] = {Vec(92, 3, 138), Vec(156, 3, 128)};  // Tester's and Bot1's, as scripts/run places them
  Memc<Vec> devices;
  for (Int z = 0; z < zoneManager.zones.elms(); z++)
    if (zoneManager.zones[z].position != Vec(0, 0, 0)) devices.New() = zoneManager.zones[z].position;
  for (Int z = 0; z < zoneManagerClass::Zones; z++) {
    File f;
    ASSERT_TRUE(f.readTry(assetIds::zoneEnvironment(z)));
    std::string text(size_t(f.size()), '\0');
    f.get(text.data(), Int(text.size()));
    const Bool named = std::find(std::begin(ContentTool::DomeZones), std::end(ContentTool::DomeZones), z) !=
                       std::end(ContentTool::DomeZones);
    EXPECT_NE(text.find(named ? "domes=1" : "domes=0"), std::string::npos) << "zone " << z;
  }
  for (Int path : {0, 1}) {  // ahead, behind
    const Vec2 end = ContentTool::WorldPaths[path];
    std::vector<Int> zones;
    for (Flt t = 0; t <= 1; t += 0.01f) {
      const Vec2 p = Vec2(Spawn.x, Spawn.z) + end * t;
      const Vec at(p.x, ContentTool::IslandGround(p.x, p.y), p.y);
      const Int zone = zoneManager.zoneAt(at.x, at.z);
      if (Dist(Vec2(at.x, at.z), Vec2(Spawn.x, Spawn.z)) > 50 || at.y < 0.6f) continue;
      if (gui::CheckDomeSite(zone, at, domes, 2, devices.data(), devices.elms()) != gui::DomeAllowed) continue;
      EXPECT_NE(std::find(std::begin(ContentTool::DomeZones), std::end(ContentTool::DomeZones), zone),
                std::end(ContentTool::DomeZones))
          << "zone " << zone << " takes a dome on the path at " << at.x << ", " << at.z;
      if (std::find(zones.begin(), zones.end(), zone) == zones.end()) zones.push_back(zone);
    }
    EXPECT_GE(zones.size(), 1u) << "no land for a dome along path " << path;
    std::printf("path %d: domes in", path);
    for (Int z : zones) std::printf(" %s", Str8(zoneManager.zones[z].name)());
    std::printf("\n");
  }
}

} // namespace
} // namespace ZR
