// Walking the generated world with the whole client: up from Lantern Wood
// (Tester's dome, where scripts/run puts it) onto the plaza and back down,
// and up from Frost Shelf, the W key held, the avatar moving every second
// of the way; the frame as it steps onto the plaza's paving from Lantern
// Wood is saved as walk_onto_the_plaza.png.
// And at the world's rim (north and west, into Open Water): the avatar
// walks and swims out until the rim stops it, inside the world, turns round
// with the Q key and comes back in, while the camera stays out of the
// avatar's body and of the rim's wall; the frame back from the west rim is
// saved as back_from_the_worlds_rim.png.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/client/avatar_player.h"
#include "game/client/game_camera.h"
#include "tools/content/content_world.h"
#include "world_frame.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;
using ContentTool::IslandGround;
using ContentTool::WorldSpawn;

constexpr Flt WorldSize = ContentTool::WorldAreas * ContentTool::WorldAreaSize;
const Vec2 TestersDome(92, 138);  // scripts/run's dome of Tester, in Lantern Wood
const Vec2 FrostShelf(163, 67.4f);  // 70 from the spawn, south-east

class WalkInWorld : public GameTest::WorldFrame {
 protected:
  static avatar::player& Me() { return *avatar::localPlayer(); }
  // The walking capsule as it stands now (its bottom stays while it crouches).
  static Capsule Body() {
    const Controller& c = Me().controller;
    return Capsule(c.radius, c.height_cur, c.actor.pos() + c.offset + Vec(0, (c.height_cur - c.height()) / 2, 0),
                   Vec(0, 1, 0));
  }
  static Vec2 At() {
    Vec p = Me().controller.actor.pos();
    return Vec2(p.x, p.z);
  }
  static Vec2 Facing() { return Vec2(Cos(Me().yaw + PI_2), Sin(Me().yaw + PI_2)); }

  void enterAtNoon() {
    enter(ServerOptions().openSignup().hour(12).accounts("account={name=Ann password=pw level=1}\n"), u"Ann");
    if (HasFatalFailure()) return;
    frames(10);
  }
  // Stood on the ground at (x, z), facing dir, the camera behind at once.
  void standAt(const Vec2& at, const Vec2& dir) {
    Me().pos(Vec(at.x, IslandGround(at.x, at.y) + 0.05f, at.y));
    face(dir);
    gameCamera.snapFrames = 1;
    frames(10);
  }
  // Where the camera stands against the avatar's body, the ground and the
  // world's rim; empty while all is well.
  static std::string CameraFault() {
    const Vec camera = ActiveCamera.matrix.pos;
    const Capsule body = Body();
    const Flt clear = DistPointEdge(camera, body.inner()) - body.r;
    std::string at = " (camera at " + std::to_string(camera.x) + ", " + std::to_string(camera.y) + ", " +
                     std::to_string(camera.z) + ", the water at 0)";
    if (clear <= 0) return "the camera is in the avatar's body, " + std::to_string(-clear) + " deep" + at;
    if (camera.y < IslandGround(camera.x, camera.z)) return "the camera is under the ground" + at;
    if (Min(camera.x, camera.z) < 0 || Max(camera.x, camera.z) > WorldSize) return "the camera is past the rim" + at;
    return std::string();
  }
};

// Each second of the way the avatar moves on (ledges up to the plaza held
// it still, its legs walking: from Frost Shelf it made 0.013 a second).
TEST_F(WalkInWorld, TheAvatarWalksUpOntoThePlazaAndDownWithoutBeingHeld) {
  enterAtNoon();
  if (HasFatalFailure()) return;
  const Vec2 spawn(WorldSpawn.x, WorldSpawn.z);
  const struct {
    Vec2 from, to;
    const char* name;
  } walks[] = {{TestersDome, spawn, "up from Lantern Wood"},
               {spawn, TestersDome, "down to Lantern Wood"},
               {FrostShelf, spawn, "up from Frost Shelf"}};
  for (const auto& w : walks) {
    Vec2 dir = w.to - w.from;
    dir.normalize();
    standAt(w.from, dir);
    key('W', true);
    Vec2 last = At();
    Bool arrived = false, shot = false;
    for (Int second = 0; second < 30 && !arrived; second++) {
      for (Int f = 0; f < 20 && !arrived; f++) {
        step();
        arrived = Dist(At(), w.to) < 3;
        if (!shot && w.from == TestersDome && Dist(At(), spawn) < 16.5f) {  // on the paving
          shot = true;
          drawWorld();
          saveFrame("walk_onto_the_plaza");
          Vec c = colour(onScreen(Me().pos() + Vec(0, 1.1f, 0)));
          EXPECT_GT(c.x - c.z, 60) << "the avatar's orange before the camera: " << c.x << ", " << c.y << ", " << c.z;
        }
      }
      const Vec2 at = At();
      if (!arrived) {
        ASSERT_GT(Dist(at, last), 1.0f) << w.name << ": held at " << at.x << ", " << at.y << " for a second";
      }
      last = at;
    }
    key('W', false);
    EXPECT_TRUE(arrived) << w.name;
  }
}

// North and west into Open Water: the rim stops the avatar inside the
// world; turned round, it swims back in; the camera never stands in the
// avatar, the ground or past the rim.
TEST_F(WalkInWorld, AtTheWorldsRimTheAvatarTurnsRoundAndComesBack) {
  enterAtNoon();
  if (HasFatalFailure()) return;
  const struct {
    Vec2 from, out;
    const char* name;
  } rims[] = {{Vec2(128, 236), Vec2(0, 1), "north"}, {Vec2(20, 128), Vec2(-1, 0), "west"}};
  for (const auto& r : rims) {
    standAt(r.from, r.out);
    auto along = [&] { return Dot(At(), r.out); };  // outwards
    std::string fault;
    auto watch = [&](const char* phase) {
      if (fault.empty() && !(fault = CameraFault()).empty()) fault = std::string(phase) + ": " + fault;
    };

    // Out until a second passes with no way made.
    key('W', true);
    Flt last = along();
    Bool stopped = false;
    for (Int second = 0; second < 60 && !stopped; second++) {
      for (Int f = 0; f < 20; f++) step(), watch("out");
      stopped = along() - last < 0.1f;
      last = along();
    }
    key('W', false);
    ASSERT_TRUE(stopped) << r.name << ": the rim never stopped the avatar, at " << At().x << ", " << At().y;
    const Vec2 edge = At();
    const Flt short_of = Min(Min(edge.x, edge.y), WorldSize - Max(edge.x, edge.y));  // of the nearest rim
    EXPECT_TRUE(Min(edge.x, edge.y) > 0 && Max(edge.x, edge.y) < WorldSize)
        << r.name << ": stopped past the rim at " << edge.x << ", " << edge.y;
    EXPECT_LT(short_of, 1.0f) << r.name << ": stopped short of the rim at " << edge.x << ", " << edge.y;
    EXPECT_TRUE(Me().inWater) << r.name << ": the rim lies in the lake";

    // Round with Q until facing in, then back in.
    key('Q', true);
    for (Int f = 0; f < 200 && Dot(Facing(), -r.out) < 0.98f; f++) step(), watch("turning");
    key('Q', false);
    ASSERT_GT(Dot(Facing(), -r.out), 0.98f) << r.name << ": the avatar did not turn round";
    key('W', true);
    for (Int f = 0; f < 200 && along() > Dot(edge, r.out) - 5; f++) step(), watch("back");
    key('W', false);
    EXPECT_LT(along(), Dot(edge, r.out) - 5) << r.name << ": the avatar did not come 5 back in from the rim";
    EXPECT_EQ(fault, "") << r.name;
    if (r.out.x < 0) {
      drawWorld();
      saveFrame("back_from_the_worlds_rim");
    }
  }
}

} // namespace
} // namespace ZR
