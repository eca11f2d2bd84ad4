// The character controller in real scenes on a box floor: creation, walls,
// a ledge, a low ceiling, another character, a steep wall taken as ground,
// standing still on a slope, and the record; crouching on several grounds.

#include <cmath>
#include <cstring>

#include "core/file.h"
#include "mesh/anim_fixtures.h"
#include "physics_fixture.h"
#include "world/physics/controller.h"
#include "world/physics/phys_body.h"

using namespace ZR;

namespace {

class ControllerTest : public PhysicsTest {
 protected:
  test::FrameClock clock{1.0f / 60};
  Actor floor;

  void SetUp() override {
    PhysicsTest::SetUp();
    Floor(floor);
  }
  void TearDown() override {
    floor.del();
    PhysicsTest::TearDown();
  }
  // One frame as the world runs it: the clock, the simulation, then the
  // character's update.
  void Frame(Controller& c, const Vec& vel, Bool crouch = false, Flt jump = 0) {
    clock.step();
    Physics.startSimulation(Time.d());
    Physics.stopSimulation();
    c.update(vel, crouch, jump);
  }
  void Frames(Int n, Controller& c, const Vec& vel, Bool crouch = false) {
    for (Int i = 0; i < n; ++i) Frame(c, vel, crouch);
  }
  // A controller of radius 0.4 and height 2 standing on the floor at (x, z).
  void Stand(Controller& c, Flt x = 0, Flt z = 0) {
    c.create(0.4f, 2, Vec(x, 1.01f, z));
    Frames(20, c, Vec(0));
    ASSERT_TRUE(c.on_ground);
  }
};

SysPhys::Material* MaterialOf(const Actor& a) { return a.actor->material(); }

} // namespace

TEST_F(ControllerTest, CreationFitsRadiusAndHeight) {
  struct Case {
    Flt radius, height;
    Flt r, h, crouch;
  };
  const Case cases[] = {{1, 1, 0.495f, 1, 0.67f}, {0.001f, 0.5f, 0.02f, 0.5f, 0.335f}, {0.4f, 2, 0.4f, 2, 1.34f},
                        {0.5f, 0.1f, 0.045f, 0.1f, 0.067f}};
  for (const Case& c : cases) {
    Controller ctrl;
    ctrl.create(c.radius, c.height, Vec(0, 5, 0));
    EXPECT_FLOAT_EQ(ctrl.radius, c.r) << c.radius << " " << c.height;
    EXPECT_FLOAT_EQ(ctrl.height(), c.h);
    EXPECT_FLOAT_EQ(ctrl.height_cur, c.h);
    EXPECT_FLOAT_EQ(ctrl.crouch_height, c.crouch);
    EXPECT_FLOAT_EQ(ctrl.step_height, c.r);
    EXPECT_EQ(ctrl.actor.group(), 30);
    EXPECT_EQ(ctrl.actor.lock.lockAngular(), 7u);
    EXPECT_EQ(MaterialOf(ctrl.actor), Physics.material_ctrl_move.material());
  }
  Controller anchored;
  Vec anchor(0, 4, 0);
  anchored.create(0.4f, 2, Vec(0, 5, 0), &anchor);
  EXPECT_EQ(anchored.offset, Vec(0, 1, 0));
  EXPECT_EQ(anchored.actor.pos(), anchor);
  anchored.del();
  EXPECT_EQ(anchored.actor.actor, nullptr);
  EXPECT_EQ(anchored.offset, Vec(0));
  EXPECT_EQ(anchored.height(), 0);
  anchored.update(Vec(1, 0, 0), true, 5);  // without an actor: nothing
  anchored.height(1);
  EXPECT_FALSE(anchored.crouched || anchored.jumping);
  EXPECT_EQ(anchored.height_cur, 0);
}

TEST_F(ControllerTest, WalkingSetsTheBodysVelocityAlongTheGround) {
  Controller c;
  Stand(c);
  Frames(30, c, Vec(1.5f, 0, 0));
  EXPECT_TRUE(c.on_ground);
  EXPECT_NEAR(c.actor.vel().x, 1.5f, 0.05f);
  EXPECT_NEAR(c.actor.vel().y, 0, 0.2f);
  EXPECT_GT(c.actor.pos().x, 0.5f);  // less than 0.75: the floor's friction slows it within each step
  EXPECT_NEAR(c.actor.pos().y, 1, 0.03f);
  Frames(30, c, Vec(0));
  EXPECT_NEAR(c.actor.vel().length(), 0, 0.05f);  // its own velocity taken out again
}

// Only a fixed obstacle reaching the capsule's lower body is a wall: a kerb
// below it, or a box that the character can push, leaves the walk as it is.
TEST_F(ControllerTest, AWallTakesOnlyTheInwardPart) {
  struct Case {
    Flt top;
    Flt density;
    Flt into;  // what is left of the walk of 2 into it
  };
  const Case cases[] = {{3, 0, 0}, {0.2f, 0, 2}, {3, 1, 2}};
  for (const Case& w : cases) {
    Actor wall;
    ASSERT_TRUE(wall.createTry(Box(Vec(1, 0.01f, -10), Vec(2, w.top, 10)), w.density));
    wall.gravity(false);
    Controller c;
    Stand(c, 0.59f);
    Frame(c, Vec(2, 0, 1));
    EXPECT_NEAR(c.actor.vel().x, w.into, 0.02f) << w.top << " " << w.density;
    EXPECT_NEAR(c.actor.vel().z, 1, 0.02f) << w.top << " " << w.density;
    Frame(c, Vec(-2, 0, 1));  // away from it: all of it
    EXPECT_NEAR(c.actor.vel().x, -2, 0.02f);
    EXPECT_NEAR(c.actor.vel().z, 1, 0.02f);
  }
}

// Walking off a ledge, a jump is still taken 0.15 s later, not 0.25 s later.
TEST_F(ControllerTest, AJumpIsTakenShortlyAfterLeavingTheGround) {
  floor.del();
  ASSERT_TRUE(floor.createTry(Box(Vec(-10, -1, -10), Vec(0, 0, 10)), 0));
  for (Flt delay : {0.15f, 0.25f}) {
    Controller c;
    Stand(c, -0.5f);
    Int frames = 0;
    while (c.on_ground && frames++ < 120) Frame(c, Vec(3, 0, 0));
    ASSERT_FALSE(c.on_ground);
    while (c.air_time < delay - 0.5f / 60) Frame(c, Vec(3, 0, 0));
    Flt before = c.actor.vel().y;
    Frame(c, Vec(3, 0, 0), false, 5);
    EXPECT_EQ(c.jumping, delay < 0.2f) << delay;
    EXPECT_NEAR(c.actor.vel().y - before, delay < 0.2f ? 5 : 0, 0.3f) << delay;
  }
}

TEST_F(ControllerTest, FlyingIgnoresJumpsAndGravity) {
  Controller c;
  c.create(0.4f, 2, Vec(0, 10, 0));
  c.flying(true);
  EXPECT_TRUE(c.flying());
  EXPECT_FALSE(c.actor.gravity());
  for (Int i = 0; i < 30; ++i) Frame(c, Vec(0, 0, 6), false, 5);
  EXPECT_FALSE(c.jumping);
  EXPECT_NEAR(c.actor.vel().y, 0, 1e-4f);
  EXPECT_NEAR(c.actor.vel().z, 6 * 30 / 60.0f, 0.05f);  // the wanted velocity is added each frame
  EXPECT_EQ(c.vel_prev, Vec(0));
  c.flying(false);
  EXPECT_TRUE(c.actor.gravity());
}

TEST_F(ControllerTest, CrouchingHoldsUnderALowCeiling) {
  Controller c;
  Stand(c);
  Frames(2, c, Vec(0), true);
  ASSERT_TRUE(c.crouched);
  EXPECT_FLOAT_EQ(c.height_cur, 1.34f);
  const SysPhys::Geometry& g = c.actor.actor->shape(0);
  EXPECT_FLOAT_EQ(g.half_height, 1.34f / 2 - 0.4f);
  EXPECT_NEAR(c.actor.actor->shapeLocalPose(0).pos.y, -0.33f, 1e-5f);  // the bottom stays
  Frames(20, c, Vec(0), true);
  EXPECT_NEAR(c.actor.pos().y, 1, 0.03f);
  Actor ceiling;
  ASSERT_TRUE(ceiling.createTry(Box(Vec(-5, 1.6f, -5), Vec(5, 2, 5)), 0));
  Frames(10, c, Vec(0), false);
  EXPECT_TRUE(c.crouched);
  EXPECT_FLOAT_EQ(c.height_cur, 1.34f);
  ceiling.del();
  Frame(c, Vec(0), false);
  EXPECT_FALSE(c.crouched);
  EXPECT_FLOAT_EQ(c.height_cur, 2);
  EXPECT_NEAR(c.actor.actor->shapeLocalPose(0).pos.y, 0, 1e-6f);
}

// A small character walking into a tall one meets its round lower end: the
// contact normal leans, but a character is a wall, so all of the walk into
// it is taken out, none turned into a climb.
TEST_F(ControllerTest, OtherCharactersAreVerticalWalls) {
  Controller big, small;
  big.create(0.5f, 2, Vec(0.8f, 1.01f, 0));
  small.create(0.2f, 0.5f, Vec(0, 0.26f, 0));
  for (Int i = 0; i < 20; ++i) {
    Frame(big, Vec(0));
    small.update(Vec(0), false, 0);
  }
  ASSERT_TRUE(small.on_ground);
  for (Int i = 0; i < 10; ++i) {
    Frame(small, Vec(1, 0, 0));
    big.update(Vec(0), false, 0);
  }
  EXPECT_NEAR(small.actor.vel().x, 0, 0.05f);
}

// A wall of a ground group has a normal of (0, 0.005, 1): as ground it would
// send the walk up at almost any speed; the repaired normal (0, 1.015, 1)
// turns it up by 45 degrees.
TEST_F(ControllerTest, AGroundNormalAlmostLevelWithTheWallIsRepaired) {
  Physics.ground_groups = 1u << 5;
  Actor wall;
  OrientedBox obox(Box(Vec(-5, -5, -1), Vec(5, 5, 0)), MatrixIdentity);
  Vec n(0, 0.005f, 1);
  n.normalize();
  obox.matrix.setPosDir(Vec(0, 0, -0.5f), n, Vec(0, 1, 0));
  ASSERT_TRUE(wall.createTry(obox, 0));
  wall.group(5);
  Controller c;
  c.create(0.4f, 2, Vec(0, 3, 0));
  c.actor.gravity(false);
  Frame(c, Vec(0, 0, -1));
  ASSERT_TRUE(c.on_ground);
  EXPECT_TRUE(Equal(c.ground.normal, n, 3e-3f));  // as near as Bullet's sweep gives it
  const Vec& g = c.ground.normal;
  Vec expected(g.x, g.y + 1.01f, g.z);
  expected.normalize();
  EXPECT_TRUE(Equal(c.ground_nrm, expected, 1e-6f));
  EXPECT_NEAR(c.actor.vel().y, 0.7017f, 0.01f);  // the walk of 1 turned up the repaired slope
  EXPECT_NEAR(c.actor.vel().z, -0.7124f, 0.01f);
  Physics.ground_groups = 0;
}

TEST_F(ControllerTest, StandingStillOnASlopeHoldsByTheMode) {
  for (Int mode : {1, 2, 3}) {
    Physics.del();
    ASSERT_TRUE(Physics.createTry(Str(), mode));
    Actor slope;
    OrientedBox obox(Box(Vec(-10, -1, -10), Vec(10, 0, 10)), MatrixIdentity);
    obox.matrix.orn().setRotateZ(0.2f);
    ASSERT_TRUE(slope.createTry(obox, 0));
    Controller c;
    c.create(0.4f, 2, Vec(0, 1.1f, 0));
    Frames(40, c, Vec(0));
    ASSERT_TRUE(c.on_ground) << mode;
    auto held = [&] {
      switch (mode) {
        case 1: return MaterialOf(c.actor) == Physics.material_ctrl_stand.material();
        case 2: return !c.actor.gravity();
        default: return c.actor.posLocked();
      }
    };
    EXPECT_TRUE(held()) << mode;
    Vec at = c.actor.pos();
    Frames(30, c, Vec(0));
    EXPECT_NEAR(Dist(c.actor.pos(), at), 0, 0.03f) << mode;  // it does not slide away
    Frame(c, Vec(0, 0, 1));
    EXPECT_FALSE(held()) << mode;
    c.del();
    slope.del();
  }
  floor.del();
}

TEST_F(ControllerTest, TheRecordKeepsEveryValueAndTheActor) {
  Controller c;
  Stand(c);
  Frames(2, c, Vec(0.5f, 0, 0), true);
  c.air_walk = true;
  File f;
  f.writeMem();
  ASSERT_TRUE(c.save(f));
  EXPECT_EQ(f.size(), 1 + 89 + 1 + 99);
  Byte raw[90];
  f.pos(0);
  f.get(raw, 90);
  EXPECT_EQ(raw[0], 0);
  EXPECT_EQ(raw[1], 1 | 2 | 0x10);
  Flt r;
  std::memcpy(&r, raw + 2, 4);
  EXPECT_EQ(r, 0.4f);

  f.pos(0);
  Controller back;
  ASSERT_TRUE(back.load(f));
  EXPECT_TRUE(back.crouched && back.on_ground && back.air_walk);
  EXPECT_FALSE(back.jumping || back.flying());
  EXPECT_EQ(back.radius, c.radius);
  EXPECT_EQ(back.height(), c.height());
  EXPECT_EQ(back.height_cur, c.height_cur);
  EXPECT_EQ(back.vel_prev, c.vel_prev);
  EXPECT_EQ(back.ground.normal, c.ground.normal);
  EXPECT_TRUE(Equal(back.actor.pos(), c.actor.pos(), 1e-5f));
  EXPECT_EQ(back.actor.group(), 30);
  EXPECT_EQ(back.actor.lock.lockAngular(), 7u);
  EXPECT_EQ(MaterialOf(back.actor), Physics.material_ctrl_move.material());
  EXPECT_FLOAT_EQ(back.actor.actor->shape(0).half_height, c.actor.actor->shape(0).half_height);
  Frames(5, back, Vec(0), true);
  EXPECT_TRUE(back.on_ground);

  File bad;  // a wrong version, a short record: an empty controller
  bad.writeMem();
  bad.putVarUInt(1);
  bad.pos(0);
  EXPECT_FALSE(back.load(bad));
  EXPECT_EQ(back.actor.actor, nullptr);
  EXPECT_EQ(back.radius, 0);
  File shorter(raw, 60);
  EXPECT_FALSE(back.load(shorter));
  EXPECT_EQ(back.actor.actor, nullptr);
}

// A jump leaves the ground for 0.2 s without probing it (so the character
// is not found standing while it is still within the probe's reach), and a
// second jump meanwhile is no jump; then the ground is found again.
TEST_F(ControllerTest, AJumpLeavesTheGroundForAFifthOfASecond) {
  Controller c;
  Stand(c);
  Frame(c, Vec(0), false, 4);
  EXPECT_TRUE(c.jumping);
  EXPECT_FALSE(c.on_ground);
  EXPECT_NEAR(c.actor.vel().y, 4, 0.05f);
  Frame(c, Vec(0), false, 4);
  EXPECT_FALSE(c.on_ground);  // a frame up, still over the ground
  EXPECT_LT(c.actor.vel().y, 4);  // no second jump
  EXPECT_NEAR(c.jump_time, 1.0f / 60, 1e-4f);
  Int frames = 2;
  while (c.jumping && frames < 60) {
    Frame(c, Vec(0), false, 4);
    ++frames;
  }
  EXPECT_EQ(frames, 14);  // the frame whose jump time passed 0.2 s ends it
  EXPECT_EQ(c.jump_time, 0);
  for (Int i = 0; i < 120 && !c.on_ground; ++i) Frame(c, Vec(0));
  EXPECT_TRUE(c.on_ground);
  EXPECT_NEAR(c.actor.pos().y, 1, 0.05f);
}

// Standing with its foot just past an edge, a character walking on away
// from it still finds the ground behind it, but only when it stood the
// frame before.
TEST_F(ControllerTest, TheGroundJustBehindKeepsACharacterStanding) {
  floor.del();
  ASSERT_TRUE(floor.createTry(Box(Vec(-10, -1, -10), Vec(0, 0, 10)), 0));
  for (Bool stood : {true, false}) {
    Controller c;
    c.create(0.4f, 2, Vec(0.3f, 1, 0));
    c.actor.gravity(false);
    c.on_ground = stood;
    Frame(c, Vec(1, 0, 0));
    EXPECT_EQ(c.on_ground, stood);
    if (stood) {
      EXPECT_GT(c.ground.normal.x, 0.3f);  // the edge's corner
    }
  }
}

// The velocity the controller wanted is replaced each frame; whatever else
// moves the body (here a push along the same way and a fall) stays.
TEST_F(ControllerTest, ItsOwnVelocityIsReplacedAndOtherMotionKept) {
  Controller c;
  c.create(0.4f, 2, Vec(0, 10, 0));
  c.actor.gravity(false);
  c.air_walk = true;
  c.actor.vel(Vec(0, -3, 2));
  Frame(c, Vec(0, -1, 1));
  EXPECT_TRUE(Equal(c.actor.vel(), Vec(0, -4, 3), 0.02f)) << c.actor.vel().x << " " << c.actor.vel().y << " " << c.actor.vel().z;
  EXPECT_EQ(c.vel_prev, Vec(0, -1, 1));  // off the ground: only what it wanted
  Frame(c, Vec(0, -1, 1));
  EXPECT_TRUE(Equal(c.actor.vel(), Vec(0, -4, 3), 0.02f)) << c.actor.vel().x << " " << c.actor.vel().y << " " << c.actor.vel().z;  // not twice
  Frame(c, Vec(0));
  EXPECT_TRUE(Equal(c.actor.vel(), Vec(0, -3, 2), 0.02f)) << c.actor.vel().x << " " << c.actor.vel().y << " " << c.actor.vel().z;
  c.air_walk = false;  // off the ground without it: the walk is added up
  Frame(c, Vec(0, 0, 6));
  Frame(c, Vec(0, 0, 6));
  EXPECT_TRUE(Equal(c.actor.vel(), Vec(0, -3, 2.2f), 0.02f)) << c.actor.vel().x << " " << c.actor.vel().y << " " << c.actor.vel().z;
  EXPECT_EQ(c.vel_prev, Vec(0));
}

// On a slope the walk follows the ground, up or down; a jump downhill keeps
// it level instead, so that the jump is not spent on the slope.
TEST_F(ControllerTest, TheWalkFollowsASlopeUnlessItJumpsDownhill) {
  floor.del();
  OrientedBox obox(Box(Vec(-10, -1, -10), Vec(10, 0, 10)), MatrixIdentity);
  obox.matrix.orn().setRotateZ(0.2f);
  ASSERT_TRUE(floor.createTry(obox, 0));
  struct Case {
    Flt way;  // 1 uphill, -1 downhill
    Flt jump;
    Flt y;    // the body's vertical velocity after the frame
  };
  const Flt rise = 2 * std::sin(0.2f);
  const Case cases[] = {{1, 0, rise}, {-1, 0, -rise}, {1, 4, 4 + rise}, {-1, 4, 4}};
  for (const Case& k : cases) {
    Controller c;
    c.create(0.4f, 2, Vec(0, 1.01f, 0));  // just over the slope
    c.actor.gravity(false);
    Frame(c, Vec(0));
    ASSERT_TRUE(c.on_ground);
    Vec up_hill(-c.ground_nrm.x, 0, -c.ground_nrm.z);
    up_hill.normalize();
    Frame(c, up_hill * (2 * k.way), false, k.jump);
    EXPECT_NEAR(c.actor.vel().y, k.y, 0.03f) << k.way << " " << k.jump;
    EXPECT_NEAR(Vec(c.actor.vel().x, 0, c.actor.vel().z).length(), k.jump && k.way < 0 ? 2 : 2 * std::cos(0.2f), 0.03f);
  }
}

// An asleep body is not probed (its ground and air time stay), and a frame
// that did not step changes nothing of the body's motion.
TEST_F(ControllerTest, NothingIsProbedAsleepOrMovedWithoutAStep) {
  Controller c;
  Stand(c);
  c.on_ground = false;
  c.air_time = 0.1f;
  c.actor.sleep(true);
  Frame(c, Vec(0));
  EXPECT_FALSE(c.on_ground);
  EXPECT_EQ(c.air_time, 0.1f);
  Frame(c, Vec(0));  // awake again (the frame before set its velocity)
  EXPECT_TRUE(c.on_ground);
  EXPECT_EQ(c.air_time, 0);

  clock.step();
  Physics.startSimulation(0);
  Physics.stopSimulation();
  ASSERT_FALSE(Physics.stepped);
  Vec vel = c.actor.vel(), prev = c.vel_prev;
  c.update(Vec(2, 0, 0), false, 0);
  EXPECT_EQ(c.actor.vel(), vel);
  EXPECT_EQ(c.vel_prev, prev);
  EXPECT_TRUE(c.on_ground);
}

// A character of the avatar's size, its origin at its feet, crouches for a
// second and stands up again: on a flat floor, on a slope as steep as the
// world's hills, on ground made of box columns whose tops step up the hill
// (as the world's ground is), and against a wall it touches. The capsule
// shrinks towards its bottom, which stays on the ground the whole time.
TEST_F(ControllerTest, CrouchingAndStandingKeepTheFeetOnTheGround) {
  floor.del();
  enum Ground { Flat, Slope, Columns, Wall };
  for (Ground kind : {Flat, Slope, Columns, Wall}) {
    SCOPED_TRACE(kind);
    Actor ground, wall;
    Vec feet(1.3f, 0.05f, 2);
    if (kind == Slope) {
      OrientedBox obox(Box(Vec(-10, -1, -10), Vec(10, 0, 10)), MatrixIdentity);
      obox.matrix.orn().setRotateX(0.2f);
      ASSERT_TRUE(ground.createTry(obox, 0));
      feet.y = -feet.z * std::tan(0.2f) + 0.05f;
    } else if (kind == Columns) {
      PhysBody body;  // cells of 4 by 4, each 0.6 higher than the one south of it
      body.parts.setNum(16);
      for (Int j = 0; j < 4; j++)
        for (Int i = 0; i < 4; i++) {
          PhysPart& p = body.parts[j * 4 + i];
          p.type = PHYS_SHAPE;
          Flt x = -8 + i * 4, z = -8 + j * 4;
          p.shape = Shape(Box(Vec(x, -10, z), Vec(x + 4, 0.15f * (z + 2), z + 4)));
          p.density = 1;
        }
      body.setBox();
      ASSERT_TRUE(ground.createTry(body, 0));
      feet.y = 0.15f * 2 + 0.05f;
    } else {
      Floor(ground);
      if (kind == Wall) {
        ASSERT_TRUE(wall.createTry(Box(Vec(feet.x + 0.45f, 0, -5), Vec(3, 3, 5)), 0));  // touching
      }
    }
    Controller c;
    c.create(0.45f, 1.8f, feet + Vec(0, 0.9f, 0), &feet);
    Frames(60, c, Vec(0));
    ASSERT_TRUE(c.on_ground);
    const Flt stand = c.actor.pos().y;
    // The capsule's bottom, from where its shape stands in the actor.
    auto bottom = [&] { return stand + c.actor.actor->shapeLocalPose(0).pos.y - c.height_cur / 2; };
    EXPECT_NEAR(bottom(), stand, 1e-4f);
    Flt low = stand, high = stand;
    for (Int f = 0; f < 60; f++) {
      Frame(c, Vec(0), true);
      low = Min(low, c.actor.pos().y), high = Max(high, c.actor.pos().y);
    }
    EXPECT_TRUE(c.crouched);
    EXPECT_FLOAT_EQ(c.height_cur, 0.67f * 1.8f);
    EXPECT_NEAR(bottom(), stand, 1e-4f);
    EXPECT_TRUE(c.on_ground);
    Frame(c, Vec(0), false);
    EXPECT_FALSE(c.crouched);
    for (Int f = 0; f < 60; f++) {
      Frame(c, Vec(0), false);
      low = Min(low, c.actor.pos().y), high = Max(high, c.actor.pos().y);
    }
    EXPECT_TRUE(c.on_ground);
    EXPECT_NEAR(low, stand, 0.01f);
    EXPECT_NEAR(high, stand, 0.01f);
  }
}
