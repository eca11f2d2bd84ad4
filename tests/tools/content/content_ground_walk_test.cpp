// The generated world's ground under a walker, with the world's physics as
// the game loads it: the body the feet meet is the ground that is drawn,
// all over the island, and walls stand along the world's rim; and the
// avatar's walking capsule, walked in straight lines from the spawn to the
// shore round the compass and back, crosses every zone round the plaza
// without being held, its feet on the drawn ground. (The body was once a
// column per 4 x 4 units, topped at the ground's height in its middle:
// neighbouring columns rose by up to 0.8, above the capsule's step of
// 0.45, and a walk up from Lantern Wood stood still at one.)

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "content_paks.h"
#include "mesh/anim_fixtures.h"
#include "tools/content/content_world.h"
#include "tools/content/content_zones.h"
#include "world/game/world.h"
#include "world/physics/controller.h"
#include "world/physics/physics.h"

namespace ZR {
namespace {

using ContentTool::IslandGround;
using ContentTool::IslandZoneAt;
using ContentTool::WorldSpawn;

constexpr Flt WorldSize = ContentTool::WorldAreas * ContentTool::WorldAreaSize;
constexpr UInt GroundGroup = 1u << 31;  // the areas' bodies

// The avatar's walking capsule: 1.8 tall, its radius a quarter of that,
// which is also the height of a step it takes; the walk's speed.
constexpr Flt AvatarHeight = 1.8f, AvatarRadius = 0.45f, WalkSpeed = 4.1f;

// The drawn ground's normal at (x, z), from its heights half a unit apart.
Vec GroundNormal(Flt x, Flt z) {
  constexpr Flt d = 0.25f;
  Vec n(IslandGround(x - d, z) - IslandGround(x + d, z), 2 * d, IslandGround(x, z - d) - IslandGround(x, z + d));
  n.normalize();
  return n;
}

class GroundWalk : public ContentPaks {
 protected:
  test::FrameClock clock{1.0f / 30};

  void SetUp() override {
    ContentPaks::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Physics.createTry(Str(), 1));  // the game's controller mode
    ASSERT_TRUE(World.NewTry(ContentTool::WorldName()));
    World.update(Vec2(WorldSpawn.x, WorldSpawn.z));  // every area is made from the middle
  }
  void TearDown() override {
    World.del(true);
    Environments.del();
    Physics.del();
    ContentPaks::TearDown();
  }

  // One frame as the game runs it: the world steps the physics, then the
  // character's controller moves.
  void frame(Controller& c, const Vec& vel) {
    clock.step();
    Vec at = c.actor.pos();
    World.update(Vec2(at.x, at.z));
    c.update(vel, false, 0);
  }
};

// Rays down all over the world meet the body at the drawn ground's height
// (the ground's heights a unit apart, drawn straight between: the two part
// by the ground's bend alone, most where the plaza's flat meets the slope,
// 0.02); rays out along the water reach the rim and stop there.
TEST_F(GroundWalk, TheBodyIsTheDrawnGroundAndWallsStandOnTheRim) {
  Flt worst = 0;
  Vec2 worst_at(0, 0);
  for (Flt z = 0.37f; z < WorldSize; z += 2.3f)
    for (Flt x = 0.29f; x < WorldSize; x += 2.3f) {
      PhysHit hit;
      ASSERT_TRUE(Physics.ray(Vec(x, 20, z), Vec(0, -40, 0), &hit, GroundGroup)) << x << ", " << z;
      Flt off = std::abs(hit.plane.pos.y - IslandGround(x, z));
      if (off > worst) worst = off, worst_at = Vec2(x, z);
    }
  EXPECT_LT(worst, 0.03f) << "the body parts from the drawn ground at " << worst_at.x << ", " << worst_at.y;

  struct Rim {
    Vec from, out;
    Flt face;  // the wall's face, along out
  } rims[] = {{Vec(10, 1, 128), Vec(-1, 0, 0), 0},
              {Vec(246, 1, 128), Vec(1, 0, 0), WorldSize},
              {Vec(128, 1, 10), Vec(0, 0, -1), 0},
              {Vec(128, 1, 246), Vec(0, 0, 1), WorldSize},
              {Vec(5, 30, 250), Vec(-1, 0, 0), 0}};  // high above a corner
  for (const Rim& r : rims) {
    PhysHit hit;
    ASSERT_TRUE(Physics.ray(r.from, r.out * 20, &hit, GroundGroup)) << r.from.x << ", " << r.from.z;
    EXPECT_NEAR(Dot(hit.plane.pos, r.out), r.face, 1e-3f) << r.from.x << ", " << r.from.z;
  }
}

// From the spawn out to the shore and back, every 10 degrees round the
// compass: each half second the capsule moves at least 0.8 (a walk covers
// 2) wherever the drawn ground under it is walkable, and its feet stay on
// the drawn ground; the walks out pass through every zone round the plaza.
TEST_F(GroundWalk, WalksFromThePlazaCrossEveryZoneToTheShoreAndBack) {
  const Vec2 spawn(WorldSpawn.x, WorldSpawn.z);
  std::set<Int> round_plaza, crossed;
  for (Int a = 0; a < 720; a++) {
    Flt t = a * PI2 / 720;
    round_plaza.insert(IslandZoneAt(spawn.x + 21 * std::cos(t), spawn.y + 21 * std::sin(t)));
  }
  ASSERT_GT(round_plaza.size(), 3u);
  const std::vector<ContentTool::ZoneSource> zones = ContentTool::IslandZones();
  auto name = [&](const Vec& p) { return std::string(Str8(zones[size_t(IslandZoneAt(p.x, p.z))].name)()); };

  for (Int heading = 0; heading < 360; heading += 10) {
    const Vec2 out(std::cos(heading * PI / 180), std::sin(heading * PI / 180));
    Controller c;
    c.create(AvatarRadius, AvatarHeight, Vec(spawn.x, WorldSpawn.y + AvatarHeight / 2 + 0.01f, spawn.y));
    for (Int back = 0; back < 2; back++) {
      const Vec dir = back ? Vec(-out.x, 0, -out.y) : Vec(out.x, 0, out.y);
      const char* way = back ? "back" : "out";
      Vec last = c.actor.pos();
      Bool arrived = false, failed = false;
      for (Int f = 1; f <= 60 * 30 && !arrived && !failed; f++) {
        frame(c, dir * WalkSpeed);
        const Vec at = c.actor.pos();
        const Flt from_spawn = Dist(Vec2(at.x, at.z), spawn), ground = IslandGround(at.x, at.z);
        if (!back) crossed.insert(IslandZoneAt(at.x, at.z));
        arrived = back ? from_spawn < 2 : ground < 0.3f;  // short of the water, where it would swim
        if (f % 15) continue;
        const Flt moved = Dist(Vec2(at.x, at.z), Vec2(last.x, last.z)), feet = at.y - AvatarHeight / 2;
        last = at;
        if (GroundNormal(at.x, at.z).y < Physics.min_ground_normal_y) continue;
        const std::string where = "heading " + std::to_string(heading) + " " + way + ", at " + std::to_string(at.x) +
                                  ", " + std::to_string(at.z) + " in " + name(at) + ", " +
                                  std::to_string(from_spawn) + " from the spawn";
        if (moved < 0.8f) ADD_FAILURE() << where << ": held, moved " << moved;
        else if (c.on_ground && std::abs(feet - ground) > 0.1f)
          ADD_FAILURE() << where << ": the feet at " << feet << ", the drawn ground at " << ground;
        else continue;
        failed = true;
      }
      EXPECT_TRUE(arrived || failed) << "heading " << heading << " " << way << " never arrived";
      if (failed) break;
    }
  }
  for (Int z : round_plaza) EXPECT_TRUE(crossed.count(z)) << Str8(zones[size_t(z)].name)() << " was not crossed";
}

} // namespace
} // namespace ZR
