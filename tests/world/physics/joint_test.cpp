// Hinges and ball joints between real bodies: the limits they are given and
// where the bodies stop when driven against them; and the grab.

#include <cmath>

#include "physics_fixture.h"
#include "world/physics/grab.h"

using namespace ZR;

namespace {

// A bar from the anchor at the origin along +x, free of gravity, and a
// static post to join it to.
class JointTest : public PhysicsTest {
 protected:
  Actor bar, post;
  void SetUp() override {
    PhysicsTest::SetUp();
    ASSERT_TRUE(bar.createTry(Box(Vec(0, -0.1f, -0.1f), Vec(2, 0.1f, 0.1f)), 1));
    bar.gravity(false);
    ASSERT_TRUE(post.createTry(Box(Vec(-1.5f, -0.5f, -0.5f), Vec(-0.5f, 0.5f, 0.5f)), 0));
  }
  void TearDown() override {
    bar.del();
    post.del();
    PhysicsTest::TearDown();
  }
  // The bar's turn about z from where it started.
  Flt turn() const {
    Vec x = Vec(1, 0, 0) * bar.orn();
    return std::atan2(x.y, x.x);
  }
  // Where the bar's far end swings to, as the angle from its rest direction.
  Flt swing() const {
    Vec x = Vec(1, 0, 0) * bar.orn();
    return std::acos(Max(-1.0f, Min(1.0f, x.x)));
  }
};

} // namespace

TEST_F(JointTest, HingeLimitsHoldTheAngleBetweenItsTwoEnds) {
  Joint hinge;
  hinge.createHinge(bar, post, Vec(0), Vec(0, 0, 1), -0.5f, 1);
  ASSERT_NE(hinge.joint, nullptr);
  SysPhys::Limit l;
  ASSERT_TRUE(hinge.joint->limit(l));
  EXPECT_EQ(l.lower, -1);
  EXPECT_EQ(l.upper, 0.5f);
  EXPECT_FLOAT_EQ(l.restitution, 0.1f);
  EXPECT_FLOAT_EQ(l.contact_distance, 0.1f);
  EXPECT_EQ(hinge.joint->type(), SysPhys::JOINT_REVOLUTE);
  EXPECT_FALSE(hinge.joint->collision());
  Matrix frame = hinge.localPose(false);  // x along the axis, at the anchor in the bar's space
  EXPECT_TRUE(Equal(frame.x, Vec(0, 0, 1)));
  EXPECT_TRUE(Equal(frame.pos, Vec(0) - bar.matrix().pos, 1e-5f));
  for (Flt push : {4.0f, -4.0f}) {
    for (Int i = 0; i < 60; ++i) {
      bar.angVel(Vec(0, 0, push));
      Run(1.0f / 60);
    }
    EXPECT_NEAR(turn(), push > 0 ? 1 : -0.5f, 0.06f) << push;
  }
  Run(0.5f);
  EXPECT_NEAR((frame.pos * bar.matrix()).length(), 0, 0.01f);  // the anchor stays where it was
}

// Kicked once, the bar swings out to the cone and no farther than Bullet's
// cone gives under a push (a little, more for a wide one).
TEST_F(JointTest, BallJointConesAreCappedAndNeverClosed) {
  struct Case {
    Flt swing, cone;             // asked, given to the layer
    Flt widest_min, widest_max;  // measured
  };
  const Case cases[] = {{2, 1.2566371f, 1.2f, 1.45f}, {0, 3.5e-5f, 0, 0.05f}};
  for (const Case& c : cases) {
    bar.matrix(MatrixIdentity).angVel(Vec(0)).vel(Vec(0));
    Joint ball;
    ball.createSpherical(bar, post, Vec(0), Vec(1, 0, 0), c.swing, 0.3f);
    ASSERT_NE(ball.joint, nullptr);
    SysPhys::Limit l;
    ASSERT_TRUE(ball.joint->limit(l));
    EXPECT_EQ(l.lower, c.cone);
    EXPECT_EQ(l.upper, c.cone);
    EXPECT_EQ(l.twist, 0.3f);
    EXPECT_FLOAT_EQ(l.restitution, 0.1f);
    Flt widest = 0;
    bar.angVel(Vec(0, 1.2f, 1.6f));
    for (Int i = 0; i < 90; ++i) {
      Run(1.0f / 60);
      widest = Max(widest, swing());
    }
    EXPECT_GT(widest, c.widest_min) << c.swing;
    EXPECT_LT(widest, c.widest_max) << c.swing;
    EXPECT_LT(swing(), c.swing ? 1.45f : 0.01f);  // a closed cone brings it back
  }
}

TEST_F(JointTest, TheSevenArgumentBallJointLimitsOnlyWhatItIsGiven) {
  Joint free;
  free.createSpherical(bar, nullptr, Vec(0), Vec(1, 0, 0), nullptr, nullptr, true);
  ASSERT_NE(free.joint, nullptr);
  SysPhys::Limit l;
  EXPECT_FALSE(free.joint->limit(l));
  EXPECT_TRUE(free.joint->collision());
  EXPECT_EQ(free.joint->actor(true), nullptr);  // against the world
  for (Int i = 0; i < 60; ++i) {
    bar.angVel(Vec(0, 0, 4));
    Run(1.0f / 60);
  }
  EXPECT_GT(std::fabs(turn()), 2);  // far past any cone

  Flt wide = 3;  // not capped
  free.createSpherical(bar, &post, Vec(0), Vec(1, 0, 0), &wide, nullptr, false);
  ASSERT_TRUE(free.joint->limit(l));
  EXPECT_EQ(l.lower, 3);
  EXPECT_EQ(l.restitution, 0);
  EXPECT_FALSE(free.joint->collision());
}

TEST_F(JointTest, StillActorsOrNoWorldGetNoJoint) {
  Actor other;
  ASSERT_TRUE(other.createTry(Box(Vec(5), Vec(6)), 0));
  Joint j;
  j.createHinge(post, other, Vec(0), Vec(0, 1, 0), 0, 1);
  EXPECT_EQ(j.joint, nullptr);
  j.createSpherical(post, other, Vec(0), Vec(0, 1, 0), 1, 1);
  EXPECT_EQ(j.joint, nullptr);
  j.createSpherical(post, nullptr, Vec(0), Vec(0, 1, 0), nullptr, nullptr, false);
  EXPECT_EQ(j.joint, nullptr);
  Actor none;
  j.createHinge(bar, none, Vec(0), Vec(0, 1, 0), 0, 1);
  EXPECT_EQ(j.joint, nullptr);
  j.createHinge(bar, post, Vec(0), Vec(0, 1, 0), 0, 1);
  EXPECT_NE(j.joint, nullptr);
  j.createHinge(post, other, Vec(0), Vec(0, 1, 0), 0, 1);  // the joint before goes
  EXPECT_EQ(j.joint, nullptr);
  EXPECT_EQ(j.localPose(true).pos, Vec(0));
}

TEST_F(JointTest, AGrabDragsItsTargetAndASecondOneLetsTheFirstGo) {
  Actor box;
  ASSERT_TRUE(box.createTry(UnitBox(Vec(0, 5, 5)), 1));
  box.gravity(false);
  Int actors = Physx.world->actors();
  Grab grab;
  grab.create(bar, Vec(1, 0, 0), 3);  // the bar's far end
  EXPECT_TRUE(grab.active);
  EXPECT_EQ(grab.power, 3);
  EXPECT_EQ(grab.target, &bar);
  EXPECT_EQ(Physx.world->actors(), actors + 1);
  EXPECT_TRUE(grab.actor.kinematic());
  EXPECT_FALSE(grab.actor.collision());
  EXPECT_FALSE(grab.actor.ray());
  EXPECT_TRUE(Equal(grab.actor.pos(), Vec(2, 0, 0)));
  SysPhys::Joint* first = grab.joint.joint;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->actor(false), bar.actor);
  EXPECT_EQ(first->actor(true), grab.actor.actor);
  for (Int i = 1; i <= 60; ++i) {  // the ball goes up; the bar's end follows
    grab.actor.kinematicPos(Vec(2, i * 0.05f, 0));
    Run(1.0f / 60);
  }
  EXPECT_NEAR(Dist(Vec(1, 0, 0) * bar.matrix(), grab.actor.pos()), 0, 0.05f);

  grab.create(box, Vec(0.5f, 0, 0), 1);
  EXPECT_EQ(Physx.world->actors(), actors + 1);  // the first ball is gone
  EXPECT_EQ(grab.target, &box);
  EXPECT_EQ(grab.joint.joint->actor(false), box.actor);
  EXPECT_TRUE(Equal(grab.actor.pos(), Vec(0.5f, 5, 5), 1e-5f));
  grab.del();
  EXPECT_FALSE(grab.active);
  EXPECT_EQ(grab.target, nullptr);
  EXPECT_EQ(grab.joint.joint, nullptr);
  EXPECT_EQ(grab.actor.actor, nullptr);
  EXPECT_EQ(grab.power, 0);
  EXPECT_EQ(Physx.world->actors(), actors);
}
