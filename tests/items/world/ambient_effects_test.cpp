// The effects around the player: which systems respawn under which zone
// flags and hour events, the strays brought back into the ball, and the
// under-water system drawn only with the camera under water.

#include <gtest/gtest.h>

#include "game/items/world/ambient_effects.h"
#include "renderer/water.h"
#include "world/game/draw_scene.h"
#include "world_fixture.h"

using namespace ZR;
using namespace ZR::ItemsTest;

namespace {

class AmbientEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    now->hasPlayer = true;
    now->player = Vec(0, 50, 0);  // well above the flat ground of no world
    for (Int i = 0; i < ambientEffectsClass::Systems; i++) {
      Particles& p = effects.system(i).particles;
      p.particles.setNum(8);
      for (Particle& e : p.particles) e = Particle{};
      p.life = 100;
    }
  }

  // Which systems respawn (their reborn flag) after one update.
  UInt Reborn() {
    effects.update();
    UInt mask = 0;
    for (Int i = 0; i < ambientEffectsClass::Systems; i++)
      if (effects.system(i).particles.reborn) mask |= 1u << i;
    return mask;
  }

  ContextScope now;
  ambientEffectsClass effects;
};

} // namespace

// Hour event A is on from 11 to 12 (open), then the zone's snow flags pick
// the systems; event B drives the sound effect; zone 9 system 5; system 6
// always, under water.
TEST_F(AmbientEffects, SystemsFollowTheZoneAndTheHourEvents) {
  struct Row {
    CChar8* what;
    Bool eventA, eventB, snow[3];
    Int zone;
    UInt reborn;
  } rows[] = {
      {"11.5 in a snow2 zone", true, false, {false, true, false}, 0, 0x42},
      {"12.0 in a snow2 zone", false, false, {false, true, false}, 0, 0x40},
      {"all snow", true, false, {true, true, true}, 0, 0x47},
      {"8.5", false, true, {false, false, false}, 0, 0x48},
      {"zone 9", false, false, {false, false, false}, 9, 0x60},
      {"underground: no event", false, false, {true, true, true}, 0, 0x40},
  };
  for (const Row& r : rows) {
    now->eventA = r.eventA;
    now->eventB = r.eventB;
    for (Int i = 0; i < 3; i++) now->snow[i] = r.snow[i];
    now->zone = r.zone;
    EXPECT_EQ(Reborn(), r.reborn) << r.what;
    EXPECT_EQ(effects.area.pos, Vec(0, 50, 0));
    EXPECT_EQ(effects.area.r, 8);
  }
}

// Without a local player nothing moves or changes.
TEST_F(AmbientEffects, NoPlayerNoUpdate) {
  now->hasPlayer = false;
  now->eventA = true;
  now->snow[0] = true;
  effects.system(0).particles.reborn = false;
  effects.update();
  EXPECT_FALSE(effects.system(0).particles.reborn);
}

// A particle far outside the ball is respawned in it while its system is
// on, and dies while it is off.
TEST_F(AmbientEffects, StraysComeBackIntoTheBall) {
  Particles& p = effects.system(1).particles;
  for (Particle& e : p.particles) {
    e.pos = Vec(500, 50, 0);
    e.life = 1;
    e.life_max = 50;
  }
  now->eventA = true;
  now->snow[1] = true;
  effects.update();
  for (const Particle& e : p.particles) {
    EXPECT_LE(Dist(e.pos, Vec(0, 50, 0)), 8.01f);
    EXPECT_GT(e.life_max, 0);
  }
  for (Particle& e : p.particles) e.pos = Vec(500, 50, 0);
  now->eventA = false;
  effects.update();
  for (const Particle& e : p.particles) EXPECT_EQ(e.life_max, 0);
}

// Water below height 0: the camera under it sees system 6, above it not.
TEST_F(AmbientEffects, TheUnderWaterSystemIsDrawnUnderWaterOnly) {
  WorldTest::DrawScene scene;
  ASSERT_TRUE(scene.start());
  Bool draw = Water.draw;
  Vec plane = Water.planePos;
  Water.draw = true;
  Water.planePos = Vec(0, 0, 0);
  ActiveCamera.matrix.pos = Vec(0, -5, 0);
  EXPECT_EQ(effects.draw(), 0xFFu);
  ActiveCamera.matrix.pos = Vec(0, 5, 0);
  EXPECT_EQ(effects.draw(), 0xBFu);
  Water.draw = draw;
  Water.planePos = plane;
  scene.stop();
}
