// Motions on the frame clock: fading in, playing, fading out.
#include "anim_fixtures.h"
#include "mesh/motion.h"
#include "mesh/skel_pose.h"

using namespace ZR;
using namespace ZR::test;

namespace {

struct MotionTest : ::testing::Test {
  // Declared first, so the clock is set up before the other members and outlives them.
  FrameClock clock{0.1f};
  Animation anim;
  SkelAnim bound;
  Motion m;
  Flt dt = 0;

  void SetUp() override {
    // The steps are measured in the frame time actually in force, which may differ from 0.1 by
    // rounding.
    dt = Time.frameTime();
    ASSERT_NEAR(dt, 0.1f, 1e-5f);
    anim.length = 0.25f;
    bound.animation = &anim;
    m.clear();
    // Bound directly, without a pose or a file. The motion points to bound, and bound to anim, so
    // they live together in the fixture.
    m.skel_anim = &bound;
  }
};

} // namespace

TEST_F(MotionTest, AutoHoldsTheStartWhileFadingInThenPlaysAndFadesOut) {
  // A frame changes the blend by 4 * 0.1 = 0.4. The third would reach 1.2 and is held at 1, and in
  // that same frame time starts with a whole step. At 3 * dt = 0.3 the length is passed, so the
  // next frame fades while time stands still.
  struct Step {
    Bool result;
    Flt blend, time;
  };
  // Blend speeds 4: in over two and a half frames, out over the same.
  const Step steps[] = {
      {true, 0.4f, 0},   {true, 0.8f, 0},          // time held while fading in
      {true, 1, 1 * dt}, {true, 1, 2 * dt}, {true, 1, 3 * dt},  // past the length of 0.25
      {true, 0.6f, 3 * dt}, {true, 0.2f, 3 * dt},  // fading out
      {false, 0, 3 * dt},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(m.updateAuto(4, 4, 1), s.result);
    EXPECT_NEAR(m.blend, s.blend, 1e-5f);
    EXPECT_NEAR(m.time, s.time, 1e-5f);
  }
  EXPECT_EQ(m.skel_anim, nullptr);
  EXPECT_FALSE(m.updateAuto(4, 4, 1));
}

TEST_F(MotionTest, TimeAdvancesByTheTimeSpeed) {
  // Starting fully blended skips the fade, so this one update advances time: 0.05 + 0.5 * 0.1 =
  // 0.1.
  m.blend = 1;
  m.time = 0.05f;
  EXPECT_TRUE(m.updateAuto(4, 4, 0.5f));
  EXPECT_NEAR(m.time_prev, 0.05f, 1e-6f);
  EXPECT_NEAR(m.time_delta, 0.5f * dt, 1e-6f);
  EXPECT_NEAR(m.time, 0.05f + 0.5f * dt, 1e-6f);
}

TEST_F(MotionTest, InPlaysUntilTheEndAndOutFadesToNothing) {
  EXPECT_TRUE(m.updateIn(5, 1));  // blend 0.5
  EXPECT_EQ(m.time, 0);
  EXPECT_TRUE(m.updateIn(5, 1));  // blend 1: time 0.1
  EXPECT_TRUE(m.updateIn(5, 1));  // 0.2
  EXPECT_FALSE(m.updateIn(5, 1)); // 0.3: the end is reached
  EXPECT_NEAR(m.time, 3 * dt, 1e-5f);
  // Reaching the end does not unbind the motion; it stays at full blend until updateOut has faded
  // it.
  EXPECT_EQ(m.skel_anim, &bound);

  EXPECT_TRUE(m.updateOut(5));
  EXPECT_NEAR(m.blend, 0.5f, 1e-5f);
  EXPECT_FALSE(m.updateOut(5));
  EXPECT_EQ(m.blend, 0);
  EXPECT_EQ(m.skel_anim, nullptr);
  // Once faded out nothing is bound, and both updates report false.
  EXPECT_FALSE(m.updateIn(5, 1));
  EXPECT_FALSE(m.updateOut(5));
}

TEST_F(MotionTest, SetBindsThroughThePoseAndClearsTheRest) {
  MemoryFiles files;
  const UID id(5, 6, 7, 8);
  files.add(id, AnimFile(anim));
  Skeleton skel;
  AddBone(skel, "Root", BoneNone, Vec(0, 0, 0));
  SkelPose pose;
  pose.create(&skel);

  // Stale values that set must clear.
  m.time = m.blend = 0.7f;
  m.set(pose, id);
  ASSERT_NE(m.skel_anim, nullptr);
  EXPECT_EQ(m.time, 0);
  EXPECT_EQ(m.blend, 0);
  EXPECT_EQ(m.length(), 0.25f);
  // No file has this id, so the earlier binding is dropped rather than kept.
  m.set(pose, UID(1, 1, 1, 1));
  EXPECT_EQ(m.skel_anim, nullptr);
  EXPECT_EQ(m.length(), 0);
}
