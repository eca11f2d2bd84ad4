// The world's own objects at night with the whole client in the generated
// world, against the local world server: the player walks out of the
// plaza's range (its areas save their objects and let them go) and comes
// back (the objects are loaded from what was saved), and then every object
// of the world is brought into view in turn and the frame drawn, once as it
// is, once without the object and once without the lights it added: the
// pixels tell that the object shows and that its lights show in the
// night. Before, the board came back without its skeleton and its first
// night ended the program ("Point "light1" not found in skeleton "".").

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/client/zone_manager.h"
#include "game/items/world/world_classes.h"
#include "game/items/world/world_context.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "tools/content/content_world.h"
#include "world/game/area.h"
#include "world/game/world.h"
#include "world_frame.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

const Vec& Spawn = ContentTool::WorldSpawn;

class WorldObjectsAtNight : public GameTest::WorldFrame {
 protected:
  // The state of the area holding a point of the world.
  static Int StateAt(const Vec& at) {
    WorldLock locker(World.lock);
    auto* cell = World.areas.find(World.areaKey(Vec2(at.x, at.z)));
    return (cell && cell->value()) ? cell->value()->state : Game::AREA_UNLOADED;
  }
  // The player put at a point of the world, a little above its ground.
  static void Put(const Vec& at) {
    Vec p = at;
    p.y = ContentTool::IslandGround(at.x, at.z) + 0.5f;
    avatar::localPlayer()->pos(p);
  }
  // Every world object of the containers, with its kind.
  struct Seen {
    std::string kind;
    Game::Obj* object;
  };
  static std::vector<Seen> EveryObject() {
    std::vector<Seen> all;
    auto add = [&](Game::ObjMap& map, CChar8* kind) {
      for (Int i = 0; i < map.elms(); i++) all.push_back({kind, &map[i]});
    };
    add(boards, "board"), add(portals, "portal"), add(spiralForms, "spiral form");
    add(staticObjects, "static object"), add(lamps, "lamp"), add(lights, "light"), add(lightCones, "cone light");
    add(musicPlayers, "music player"), add(worldKinematics, "kinematic"), add(worldSounds, "world sound");
    add(npcs, "npc"), add(animals, "animal"), add(particleObjects, "particles");
    return all;
  }

  // The object out of its area's list (so that the world neither draws it
  // nor its shadow nor its lights) while `draw` runs, then back in its place.
  template <typename F> static void Without(Game::Obj* o, F draw) {
    Game::Area* area = nullptr;
    Int index = -1;
    {
      WorldLock locker(World.lock);
      for (Memc<Game::Area*>* list : {&World.activeAreas, &World.inactiveAreas, &World.loadedAreas})
        for (Game::Area* a : *list)
          for (Int i = 0; i < a->objects.elms() && !area; i++)
            if (a->objects[i] == o) area = a, index = i;
      if (area) area->objects.remove(index, true);
    }
    ASSERT_TRUE(area) << "the object is in no area";
    draw();
    WorldLock locker(World.lock);
    area->objects.NewAt(index) = o;
  }

  // The frame's lights as the solid draw finds them, and lights taken out
  // before it: the lights one object adds are those of the frame with it
  // less those of the frame without it, told by kind and position (nothing
  // moves between the two).
  struct Lit {
    Int kind;
    Vec at;
    Bool operator==(const Lit& o) const { return kind == o.kind && at == o.at; }
  };
  static inline std::vector<Lit> seenLights_, droppedLights_;
  static inline void (*solidDraw_)() = nullptr;
  static void SolidDrawSeeingLights() {
    for (Int i = FrameLights.elms() - 1; i >= 0; i--) {
      Lit l{FrameLights[i].kind, FrameLights[i].pos()};
      if (std::find(droppedLights_.begin(), droppedLights_.end(), l) != droppedLights_.end()) FrameLights.remove(i, true);
    }
    seenLights_.clear();
    for (const Light& l : FrameLights) seenLights_.push_back({l.kind, l.pos()});
    solidDraw_();
  }

  // The frame read back: r + g + b of each pixel, rows from the top.
  std::vector<Int> shot() {
    drawWorld();
    std::vector<Int> out;
    Image* f = frame();
    if (!f) return out;
    out.resize(size_t(W) * H);
    for (Int y = 0; y < H; y++)
      for (Int x = 0; x < W; x++) {
        Color c = f->color(x, y);
        out[size_t(y) * W + x] = c.r + c.g + c.b;
      }
    f->unlock();
    return out;
  }
  // Pixels of `a` that differ from `b` by more than Step (of the three
  // channels' 765), and those brighter by more than Step.
  static constexpr Int Step = 24;
  static Int Changed(const std::vector<Int>& a, const std::vector<Int>& b) {
    Int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) n += std::abs(a[i] - b[i]) > Step;
    return n;
  }
  static Int Brighter(const std::vector<Int>& a, const std::vector<Int>& b) {
    Int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] - b[i] > Step;
    return n;
  }
};

TEST_F(WorldObjectsAtNight, EveryObjectDrawsAtNightAfterItsAreaWentOutAndCameBack) {
  enter(ServerOptions().openSignup().hour(21), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_EQ(boards.elms(), 1);
  const Int placed = Int(EveryObject().size());
  const Vec board = boards.map[0].pos();

  // Far to the east, beyond the world's areas: the plaza's areas unload
  // and their objects go; then back at the spawn, they come back. The
  // player goes half an area a frame, high above the ground: an object
  // put into an area the world has not made yet is saved there and goes,
  // the player too.
  const Flt half = ContentTool::WorldAreaSize / 2;
  auto walk = [&](Flt from, Flt to) {
    for (Flt x = from; from < to ? x <= to : x >= to; x += from < to ? half : -half) {
      ASSERT_TRUE(avatar::localPlayer()) << "the player left the world at " << x;
      avatar::localPlayer()->pos(Vec(x, Spawn.y + 30, Spawn.z));
      step();
    }
  };
  const Flt far = Spawn.x + 40 * ContentTool::WorldAreaSize;
  walk(Spawn.x, far);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([&] {
    if (avatar::localPlayer()) avatar::localPlayer()->pos(Vec(far, Spawn.y + 30, Spawn.z));
    return StateAt(board) == Game::AREA_UNLOADED;
  }, 400)) << "the plaza's area never unloaded";
  EXPECT_EQ(boards.elms(), 0);
  walk(far, Spawn.x);
  if (HasFatalFailure()) return;
  Put(Spawn);
  ASSERT_TRUE(until([&] { return StateAt(board) == Game::AREA_ACTIVE && boards.elms() == 1; }, 400))
      << "the plaza's objects never came back";
  frames(10);
  EXPECT_EQ(Int(EveryObject().size()), placed) << "every object came back";
  object::world::board& b = boards.map[0];
  ASSERT_TRUE(b.mesh);
  EXPECT_TRUE(b.pose.skeleton) << "the board's pose as create made it";
  EXPECT_GE(zoneManager.clock, 21);

  // The board lights its six cones: its own, added to an empty list.
  FrameLights.clear();
  b.drawPrepare();
  EXPECT_EQ(FrameLights.elms(), 6);
  FrameLights.clear();

  // Each object in view in turn, from 4 units off and a little above, from
  // the first of four sides where nothing stands between: the frame as it
  // is, without the object, and without the lights it added. The object
  // shows where it stands (the portal from progress level 5, which the
  // player has; the lights are no mesh); the lights it added change the
  // frame. The player stands under the camera, out of its view and as near
  // as the animals, which fly up to 5 above the ground, need to be drawn
  // (7). A hundred pixels of the 512 x 384 are far less than any of them
  // covers from there.
  ASSERT_GE(worldNow::level(), 5);
  solidDraw_ = Renderer.stages.solidDraw;
  ASSERT_TRUE(solidDraw_);
  Renderer.stages.solidDraw = SolidDrawSeeingLights;
  const Int Least = 100;
  const Vec sides[4] = {Vec(-2.5f, 1.5f, -3), Vec(2.5f, 1.5f, 3), Vec(3, 1.5f, -2.5f), Vec(-3, 1.5f, 2.5f)};
  Int lit = 0, n = 0;
  std::vector<Int> with, without, unlit;
  for (const Seen& s : EveryObject()) {
    const Vec at = s.object->pos();
    SCOPED_TRACE(s.kind + " at " + Str8(at.asText())());
    const Bool mesh = s.kind != "light" && s.kind != "cone light";
    // Lit all night: the board, the cone light and the light that neither
    // pulses nor flickers (the others may be dark in a frame).
    auto* point = dynamic_cast<object::world::light*>(s.object);
    const Bool steady = point && !point->pulse && !point->flickerOdds;
    const Bool lights = s.kind == "board" || s.kind == "cone light" || steady;
    Int shown = 0, changed = 0, brighter = 0;
    Bool own_lights = false;
    for (const Vec& side : sides) {
      Put(at + Vec(side.x, 0, side.z));
      ActiveCamera.setFromAt(at + side, at + Vec(0, 0.5f, 0), 0).set();
      with = shot();
      std::vector<Lit> all = seenLights_;
      Without(s.object, [&] { without = shot(); });
      if (HasFatalFailure()) break;
      ASSERT_EQ(with.size(), size_t(W) * H);
      ASSERT_EQ(without.size(), with.size());
      droppedLights_.clear();
      for (const Lit& l : all)
        if (std::find(seenLights_.begin(), seenLights_.end(), l) == seenLights_.end()) droppedLights_.push_back(l);
      own_lights = !droppedLights_.empty();
      unlit = own_lights ? shot() : with;
      droppedLights_.clear();
      shown = Changed(unlit, without);
      changed = Changed(with, unlit);
      brighter = Brighter(with, unlit);
      if ((mesh ? shown >= Least : true) && (!own_lights || changed >= Least)) break;
    }
    std::string name = "AtNight_" + s.kind + "_" + std::to_string(++n);
    std::replace(name.begin(), name.end(), ' ', '_');
    saveFrame(name.c_str());  // the last frame: without the object's lights, or with it
    if (lights) {
      EXPECT_TRUE(own_lights) << "lit at night";
    }
    if (mesh) {
      EXPECT_GE(shown, Least) << "the object shows: " << shown << " pixels";
    }
    if (own_lights) {
      lit++;
      EXPECT_GE(changed, Least) << "its lights show: " << changed << " pixels (" << brighter << " brighter)";
    }
  }
  Put(Spawn);
  Renderer.stages.solidDraw = solidDraw_;
  EXPECT_GE(lit, 5) << "the board, the lights, the cone light and the lamps";

  // The board before the spawn, its front lit from above by its cones.
  const Vec front = b.matrix().pos + Vec(0, 1.4f, 0);
  ActiveCamera.setFromAt(front + Vec(1.5f, 1.2f, -6), front, 0).set();
  drawWorld();
  saveFrame("BoardAtNightAfterItsAreaCameBack");
}

} // namespace
} // namespace ZR
