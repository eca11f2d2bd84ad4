// The physics world: creation, group masks, step rate, stepping, the frame
// hooks, and real scenes deciding collisions and reporting contacts.

#include <cmath>
#include <vector>

#include "app/application.h"
#include "app/state.h"
#include "graphics/display.h"
#include "mesh/physics_step.h"
#include "physics_fixture.h"

using namespace ZR;

// A plain TEST without the fixture, so no world may be left from an earlier test. The hooks are
// null here because createTry sets them and del clears them.
TEST(PhysicsWorld, WithoutCreationNothingAnswers) {
  ASSERT_FALSE(Physics.created());
  EXPECT_EQ(Physics.collisionMask(0), 0u);
  Physics.startSimulation(1);
  EXPECT_EQ(Physics.step_state, 0);
  Physics.del();  // safe without a world
  PhysicsMaterial fresh;
  // A material reads -1 until create or load gives it values.
  EXPECT_EQ(fresh.bounciness(), -1);
  EXPECT_EQ(fresh.density(), -1);
  EXPECT_EQ(fresh.material(), nullptr);
  EXPECT_EQ(StateHook.stepPhysics, nullptr);
  EXPECT_FALSE(PhysicsStepSeam.worldExists());
}

TEST_F(PhysicsTest, CreationSetsTheWorldUp) {
  EXPECT_TRUE(Physics.createTry());  // already there
  EXPECT_EQ(Physics.steps_per_second, 60);
  EXPECT_EQ(Physics.steps_requested, 60);
  EXPECT_FLOAT_EQ(Physics.step, 1.0f / 60);
  EXPECT_FLOAT_EQ(Physics.skin_width, 0.005f);
  EXPECT_EQ(Physics.gravity_value.y, -9.8f);
  EXPECT_EQ(Physics.ground_groups, 0u);
  // Every bit except 30, which is the one bit of the character groups below; together the two
  // masks cover all 32 groups.
  EXPECT_EQ(Physics.slope_groups, 0xBFFFFFFFu);
  EXPECT_EQ(Physics.character_groups, 0x40000000u);
  EXPECT_FLOAT_EQ(Physics.min_ground_normal_y, 0.65f);
  // Every pair collides, a group with itself included, except 29 with 31, which is checked in both
  // directions.
  for (Int a = 0; a < PhysGroups; ++a)
    for (Int b = 0; b < PhysGroups; ++b)
      EXPECT_EQ((Physics.collisionMask(a) >> b) & 1, ((a == 29 && b == 31) || (a == 31 && b == 29)) ? 0u : 1u) << a << " " << b;
  const PhysicsMaterial& d = Physics.material_default;
  EXPECT_FLOAT_EQ(d.bounciness(), 0.3f);
  EXPECT_FLOAT_EQ(d.frictionStatic(), 1.2f);
  EXPECT_FLOAT_EQ(d.frictionDynamic(), 1.0f);
  EXPECT_EQ(d.bouncinessMode(), PHYS_COMBINE_AVERAGE);
  EXPECT_EQ(d.frictionMode(), PHYS_COMBINE_AVERAGE);
  EXPECT_FLOAT_EQ(Physics.material_ctrl_move.frictionStatic(), 2.5f);
  EXPECT_EQ(Physics.material_ctrl_move.frictionMode(), PHYS_COMBINE_AVERAGE);
  EXPECT_FLOAT_EQ(Physics.material_ctrl_stand.frictionStatic(), 12);
  EXPECT_EQ(Physics.material_ctrl_stand.frictionMode(), PHYS_COMBINE_MAXIMUM);
  EXPECT_NE(StateHook.stepPhysics, nullptr);
  EXPECT_NE(AppHook.delPhysics, nullptr);
  EXPECT_NE(DisplayHook.refreshRate, nullptr);
  EXPECT_TRUE(PhysicsStepSeam.worldExists());
  ASSERT_TRUE(PhysicsStepSeam.lock && PhysicsStepSeam.unlock);
  PhysicsStepSeam.lock();  // the writing side, re-entrant on this thread
  Physics.gravity(Vec(0, -9.8f, 0));
  PhysicsStepSeam.unlock();

  Physics.del();  // the character controller's mode 1 slides without friction
  ASSERT_TRUE(Physics.createTry(Str(), 1));
  // Zero times the other friction stays 0, where an average would leave half of it.
  EXPECT_EQ(Physics.material_ctrl_move.frictionStatic(), 0);
  EXPECT_EQ(Physics.material_ctrl_move.frictionMode(), PHYS_COMBINE_MULTIPLY);
}

// Calling the hook deletes the world and also clears the hook itself, along with the state,
// display and step seam hooks.
TEST_F(PhysicsTest, ShutLeavesNoLayerObjects) {
  AppHook.delPhysics();  // as the application's shut does
  EXPECT_FALSE(Physics.created());
  EXPECT_EQ(Physics.material_default.material(), nullptr);
  EXPECT_EQ(StateHook.stepPhysics, nullptr);
  EXPECT_EQ(AppHook.delPhysics, nullptr);
  EXPECT_EQ(DisplayHook.refreshRate, nullptr);
  EXPECT_FALSE(PhysicsStepSeam.worldExists());
  EXPECT_EQ(PhysicsStepSeam.lock, nullptr);
  EXPECT_EQ(Physics.gravity_value.y, 0);
  // Counted while no world exists, so that the world created next must raise it. TearDown deletes
  // that one.
  Int before = SysPhys::LiveAllocations();
  ASSERT_TRUE(Physics.createTry());
  EXPECT_GT(Physx.allocations(), before);  // the world, its wheel hull, materials
}

// A pair is stored in the masks of both its groups: ignoring 3 with 5 is read back from the mask
// of 5. A group beyond 31 changes nothing.
TEST_F(PhysicsTest, IgnoreTouchesOnlyGroupsOfTheWorld) {
  UInt mask3 = Physics.collisionMask(3);
  Physics.ignore(3, 40, true);
  EXPECT_EQ(Physics.collisionMask(3), mask3);
  Physics.ignore(3, 3, true);
  EXPECT_EQ(Physics.collisionMask(3), mask3 & ~(1u << 3));
  Physics.ignore(3, 5, true);
  EXPECT_EQ((Physics.collisionMask(5) >> 3) & 1, 0u);
  Physics.ignore(3, 5, false);
  EXPECT_EQ((Physics.collisionMask(5) >> 3) & 1, 1u);
  // 259 has the low byte 3. The low bytes of 40 and -1 are 40 and 255, outside the 32 groups, so
  // their masks are empty.
  EXPECT_EQ(Physics.collisionMask(256 + 3), Physics.collisionMask(3));  // the low byte counts
  EXPECT_EQ(Physics.collisionMask(40), 0u);
  EXPECT_EQ(Physics.collisionMask(-1), 0u);
}

TEST_F(PhysicsTest, PrecisionFollowsTheDisplayWhenAutomatic) {
  struct Case {
    Int asked, display, rate, requested;
  };
  // Zero or less asks for the automatic rate and is kept as 0: it takes the display's rate, or 60
  // when the display gives 0. An asked 30 wins over a display at 75.
  const Case cases[] = {{0, 75, 75, 0}, {0, 0, 60, 0}, {30, 75, 30, 30}, {-5, 50, 50, 0}};
  // Display is global and the fixture does not restore it, so the test puts the old rate back at
  // its end.
  Int kept = Display.refreshRate;
  for (const Case& c : cases) {
    Display.refreshRate = c.display;
    Physics.precision(c.asked);
    EXPECT_EQ(Physics.steps_per_second, c.rate) << c.asked << " " << c.display;
    EXPECT_FLOAT_EQ(Physics.step, 1.0f / c.rate);
    EXPECT_EQ(Physics.steps_requested, c.requested);
  }
  // The display tells of a new rate: an automatic step rate follows, an asked one stays.
  Display.refreshRate = 144;
  // The last case asked for -5, so the rate is automatic at this point and follows the hook. After
  // precision(30) the same call changes nothing.
  DisplayHook.refreshRate(144);
  EXPECT_EQ(Physics.steps_per_second, 144);
  Physics.precision(30);
  DisplayHook.refreshRate(144);
  EXPECT_EQ(Physics.steps_per_second, 30);
  Display.refreshRate = kept;
}

TEST_F(PhysicsTest, SteppingSchedulesFixedSubSteps) {
  struct Case {
    Flt dt;
    Int steps;         // simulated by the frame
    Flt sub_step;      // when it steps
    Flt stepped_time;
    Flt left;          // accumulator afterwards
  };
  // A step is 1/60 s, about 0.0167, so 0.01 is too short. One second would take 60 steps but a
  // frame runs at most 16, so each grows to 1/16 = 0.0625. 0.04 s holds 2.4 steps: two run and
  // about 0.0067 s stays.
  const Case cases[] = {
      {0.01f, 0, 0, 0, 0.01f},        // too short: nothing runs, the time carries
      {1.0f, 16, 0.0625f, 1.0f, 0},   // too long: 16 longer sub-steps, nothing dropped
      {-1.0f, 0, 0, 0, 0},            // negative: nothing added
      {0.04f, 2, 1.0f / 60, 2.0f / 60, 0.04f - 2.0f / 60},
  };
  for (const Case& c : cases) {
    // A new world starts with an empty accumulator, so the time left by one case does not reach
    // the next.
    Physics.del();
    ASSERT_TRUE(Physics.createTry());
    // Must follow createTry, since the counter belongs to the world just made.
    Int before = Physx.world->steps();
    Physics.startSimulation(c.dt);
    Physics.startSimulation(c.dt);  // a second start in the same frame does nothing
    Physics.stopSimulation();
    EXPECT_EQ(Physx.world->steps() - before, c.steps) << c.dt;
    EXPECT_EQ(Physics.stepped, c.steps > 0) << c.dt;
    EXPECT_NEAR(Physics.stepped_time, c.stepped_time, 1e-6f) << c.dt;
    EXPECT_NEAR(Physics.accumulator, c.left, 1e-6f) << c.dt;
    if (c.steps) {
      EXPECT_FLOAT_EQ(Physics.sub_step, c.sub_step) << c.dt;
    }
    EXPECT_EQ(Physics.step_state, 0);
  }
}

// Two frames of 0.01 s add up to 0.02 s: one step of 1/60 s runs in the second frame and about
// 0.0033 s is left.
TEST_F(PhysicsTest, CarriedTimeStepsInTheNextFrame) {
  Physics.startSimulation(0.01f);
  Physics.stopSimulation();
  EXPECT_FALSE(Physics.stepped);
  Physics.startSimulation(0.01f);
  Physics.stopSimulation();
  EXPECT_TRUE(Physics.stepped);
  EXPECT_NEAR(Physics.stepped_time, 1.0f / 60, 1e-6f);
  EXPECT_NEAR(Physics.accumulator, 0.02f - 1.0f / 60, 1e-6f);
}

// One second is split into 16 sub-steps. The start runs one, each call of the hook one more, and
// stopSimulation runs what is still pending: 1 + 3 + 12 = 16.
TEST_F(PhysicsTest, FrameHookRunsOnePendingSubStep) {
  Int before = Physx.world->steps();
  Physics.startSimulation(1);
  EXPECT_EQ(Physics.steps_pending, 15);  // the first one runs at once
  for (Int i = 0; i < 3; ++i) StateHook.stepPhysics();
  EXPECT_EQ(Physics.steps_pending, 12);
  EXPECT_EQ(Physx.world->steps() - before, 4);
  Physics.stopSimulation();
  EXPECT_EQ(Physics.steps_pending, 0);
  EXPECT_EQ(Physx.world->steps() - before, 16);
  StateHook.stepPhysics();  // nothing pending: nothing runs
  EXPECT_EQ(Physx.world->steps() - before, 16);
  EXPECT_TRUE(PhysicsStepSeam.stepped());
  // The whole time stepped by the frame, 16 * 0.0625, not the length of one sub-step.
  EXPECT_FLOAT_EQ(PhysicsStepSeam.stepTime(), 1);
}

TEST_F(PhysicsTest, BoxComesToRestOnAPlane) {
  Actor plane, box;
  ASSERT_TRUE(plane.createTry(Plane(Vec(0), Vec(0, 1, 0))));
  ASSERT_TRUE(box.createTry(UnitBox(Vec(0, 2, 0))));
  EXPECT_FALSE(plane.dynamic);
  Run(3);
  // Half the box's height: its centre rests that far above the plane.
  EXPECT_NEAR(box.pos().y, 0.5f, 0.005f);
  EXPECT_LT(box.vel().length(), 0.01f);
  // The box's own up axis in the world; y near 1 means it has not tipped. A turn about y would not
  // show.
  Vec up = Vec(0, 1, 0) * box.orn();
  EXPECT_NEAR(up.y, 1, 1e-3f);
}

TEST_F(PhysicsTest, GroupMasksAndIgnoredActorsDecideCollisions) {
  struct Case {
    const char* name;
    Byte ball_group, floor_group;
    Bool ignore_groups, ignore_actors, collide;
  };
  // The last two cases share groups 3 and 5, so the fourth tests the ignored actors only if the
  // group mask set by the third is gone.
  const Case cases[] = {
      {"same group", 0, 0, false, false, true},
      {"groups 29 and 31", 29, 31, false, false, false},
      {"ignored groups", 3, 5, true, false, false},
      {"ignored actors", 3, 5, false, true, false},
  };
  for (const Case& c : cases) {
    // Deleting the world resets the group masks.
    Physics.del();
    ASSERT_TRUE(Physics.createTry());
    if (c.ignore_groups) Physics.ignore(c.ball_group, c.floor_group, true);
    Actor floor, ball;
    Floor(floor);
    floor.group(c.floor_group);
    ASSERT_TRUE(ball.createTry(Ball(0.5f, Vec(0, 1, 0))));
    ball.group(c.ball_group);
    if (c.ignore_actors) ball.ignore(floor);
    Run(1);
    if (c.collide) {
      EXPECT_NEAR(ball.pos().y, 0.5f, 0.02f) << c.name;
    } else {
      // One second of free fall from height 1 ends near -3.9, far below the floor, so -2 tells a
      // miss from a ball at rest at 0.5.
      EXPECT_LT(ball.pos().y, -2) << c.name;
    }
  }
}

namespace {
// Copies what a hook was given, so that a test can look at it after the step. Contact reports
// leave event at -1.
struct Report {
  PhysHit a, b;
  std::vector<PhysContact> points;
  Int event = -1;
};
// The hook lambdas capture nothing and write here instead. Each test clears it before it sets its
// hook, as reports of an earlier test may remain.
std::vector<Report> Reports;
} // namespace

TEST_F(PhysicsTest, ContactReportsCarryBothActorsAndTheForces) {
  // Set in both orders, so it does not matter which group of the pair comes first.
  Physics.contact_report[2][7] = Physics.contact_report[7][2] = 1;
  Actor floor, box;
  Int floor_obj = 0, box_user = 0;
  Floor(floor);
  floor.group(7).obj(&floor_obj);
  ASSERT_TRUE(box.createTry(UnitBox(Vec(0, 0.5f, 0)), 2));
  box.group(2).user(&box_user);
  // The box settles before the hook is set, so the forces measured are its weight and not a
  // landing.
  Run(0.5f);
  Reports.clear();
  Physics.contactHook = [](const PhysHit& a, const PhysHit& b, const PhysContact* c, Int n) {
    Reports.push_back({a, b, std::vector<PhysContact>(c, c + n), -1});
  };
  // A single frame of one step, hence exactly one report for the one pair.
  Run(1.0f / 60);
  ASSERT_EQ(Reports.size(), 1u);
  const Report& r = Reports[0];
  // The test does not rely on which actor comes first and finds the box by its group.
  const PhysHit& box_side = r.a.group == 2 ? r.a : r.b;
  const PhysHit& floor_side = r.a.group == 2 ? r.b : r.a;
  EXPECT_EQ(box_side.user, &box_user);
  EXPECT_TRUE(box_side.dynamic);
  EXPECT_TRUE(box_side.collision);
  EXPECT_EQ(floor_side.group, 7);
  EXPECT_EQ(floor_side.obj, &floor_obj);
  EXPECT_FALSE(floor_side.dynamic);
  ASSERT_FALSE(r.points.empty());
  Flt total = 0;
  for (const PhysContact& p : r.points) total += p.force.length();
  // A unit box of density 2 has mass 2, so the forces of all points should add up to about 19.6,
  // within a tenth.
  EXPECT_NEAR(total, box.mass() * 9.8f, box.mass() * 9.8f * 0.1f);  // the floor carries the box's weight
  EXPECT_NEAR(box.mass(), 2, 1e-4f);

  Physics.contact_report[2][7] = Physics.contact_report[7][2] = 0;  // other pairs report nothing
  Physics.del();
  ASSERT_TRUE(Physics.createTry());
  Actor floor2, box2;
  Floor(floor2);
  // Both actors keep group 0, a pair not switched on for reports, so the resting contact stays
  // silent.
  ASSERT_TRUE(box2.createTry(UnitBox(Vec(0, 0.5f, 0))));
  Reports.clear();
  Physics.contactHook = [](const PhysHit& a, const PhysHit& b, const PhysContact*, Int) { Reports.push_back({a, b, {}, -1}); };
  Run(0.5f);
  EXPECT_TRUE(Reports.empty());
}

// The ball meets the gate's top at 0 and has left it once its centre is below -1.25, well within
// the 1.5 s. Event 0 comes on entering, 1 while it stays inside and 2 on leaving.
TEST_F(PhysicsTest, TriggerReportsFoundAndLost) {
  Actor gate, ball;
  ASSERT_TRUE(gate.createTry(Box(Vec(-2, -1, -2), Vec(2, 0, 2)), 0));
  gate.trigger(true);
  ASSERT_TRUE(ball.createTry(Ball(0.25f, Vec(0, 0.5f, 0))));
  Reports.clear();
  Physics.triggerHook = [](const PhysHit& t, const PhysHit& o, Int event) { Reports.push_back({t, o, {}, event}); };
  Run(1.5f);
  // At least one report of each kind; it also makes front and back valid below.
  ASSERT_GE(Reports.size(), 3u);
  EXPECT_EQ(Reports.front().event, 0);
  EXPECT_EQ(Reports.back().event, 2);
  // Skips the first and the last report, which were checked above.
  for (size_t i = 1; i + 1 < Reports.size(); ++i) EXPECT_EQ(Reports[i].event, 1);
  EXPECT_FALSE(Reports.front().a.collision);  // the gate only reports
  EXPECT_TRUE(Reports.front().b.dynamic);
  EXPECT_LT(ball.pos().y, -1.5f);  // it fell through
}
