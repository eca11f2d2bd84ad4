// The world's own objects at night with the whole client in the generated
// world, against the local world server: the player walks out of the
// plaza's range (its areas save their objects and let them go) and comes
// back (the objects are loaded from what was saved), and then every object
// of the world is brought into view in turn and the frame drawn. Before,
// the board came back without its skeleton and its first night ended the
// program ("Point "light1" not found in skeleton "".").

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/client/zone_manager.h"
#include "game/items/world/world_classes.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "tools/content/content_world.h"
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

  // Each object in view in turn, from 4 units off and a little above.
  for (const Seen& s : EveryObject()) {
    SCOPED_TRACE(s.kind);
    const Vec at = s.object->pos();
    ActiveCamera.setFromAt(at + Vec(-2.5f, 1.5f, -3), at + Vec(0, 0.5f, 0), 0).set();
    drawWorld();
    ASSERT_TRUE(frame_);
  }

  // The board before the spawn, its front lit from above by its cones.
  const Vec front = b.matrix().pos + Vec(0, 1.4f, 0);
  ActiveCamera.setFromAt(front + Vec(1.5f, 1.2f, -6), front, 0).set();
  drawWorld();
  saveFrame("BoardAtNightAfterItsAreaCameBack");
}

} // namespace
} // namespace ZR
