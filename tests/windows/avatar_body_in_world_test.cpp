// The avatar's body with the whole client in the world. The body is a
// figure whose limbs are bound to the skeleton's bones: walking swings its
// legs, a wave raises the right arm over the head and a dance moves the
// arms, and the drawn frame shows the limb where its bone carries it. Each
// is drawn from in front of the avatar and saved as
// screenshots/game/avatar_walk.png, avatar_wave.png and avatar_dance.png.
// Another player's avatar has the same body, and swings its legs as that
// player walks. Crouching on the grass north of the plaza keeps the feet on
// the ground, held and after letting go, and draws the avatar lower than
// standing (avatar_standing.png, avatar_crouched.png); walking on crouched
// keeps it low, stepping with the feet on the ground (avatar_crouch_walk.png,
// from the side). Looking fully up or down bends the body over feet that
// stay on the ground (avatar_looking_up.png, avatar_looking_down.png, from
// the side).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/client/asset_ids.h"
#include "game/client/avatar_peer.h"
#include "game/client/avatar_player.h"
#include "mesh/skeleton.h"
#include "renderer/camera.h"
#include "tools/content/content_world.h"
#include "world_frame.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

class AvatarBodyInWorld : public GameTest::WorldFrame {
 protected:
  static avatar::player& Me() { return *avatar::localPlayer(); }
  static Int Bone(CChar8* name, const avatar::character& a = Me()) {
    const Skeleton* s = a.pose.skeleton;
    Int i = s ? s->findBoneIndex(name) : -1;
    EXPECT_GE(i, 0) << name;
    return i;
  }
  // How far the bone is turned from where it lies in the body at rest.
  static Flt Turn(CChar8* name, const avatar::character& a = Me()) {
    Int i = Bone(name, a);
    if (i < 0) return 0;
    const SkelPose& pose = a.pose;
    const Vec dir = pose.skeleton->bones[i].orn.dir;
    return AngleBetween(dir * pose.root.matrix.orn(), dir * pose.bones[i].matrix.orn());
  }
  // A point of the body at rest (in the avatar's own frame) where the
  // bone carries it now.
  static Vec Carried(CChar8* name, const Vec& at_rest) {
    Int i = Bone(name);
    return i < 0 ? Vec(0) : at_rest * Me().pose.bones[i].matrix;
  }
  // The bottom of the walking capsule, which stays put while it shrinks,
  // and the soles of the body drawn over it (the lower ankle, less its
  // height at rest): the lower of the two, and the higher.
  static Vec2 Feet() {
    const Controller& c = Me().controller;
    Flt capsule = c.actor.pos().y + c.offset.y - c.height() / 2, soles = 1e9f;
    for (CChar8* foot : {"Foot_L", "Foot_R"}) {
      Int i = Bone(foot);
      Vec ankle = i < 0 ? Vec(0) : Me().pose.skeleton->bones[i].orn.pos;
      soles = Min(soles, Carried(foot, ankle).y - ankle.y);
    }
    return Vec2(Min(capsule, soles), Max(capsule, soles));
  }
  // The frame drawn by a camera standing before the avatar and a little to
  // its side, or (from_side) beside it and a little ahead, slightly above,
  // looking at its chest.
  void drawFacing(Bool from_side = false) {
    avatar::player& p = Me();
    Vec ahead(Cos(p.yaw + PI_2), 0, Sin(p.yaw + PI_2)), side(ahead.z, 0, -ahead.x);
    Vec chest = p.pos() + Vec(0, 1.1f, 0), eye = from_side ? ahead * 1.2f + side * 3.2f : ahead * 3.2f + side * 1.2f;
    ActiveCamera.setFromAt(chest + eye + Vec(0, 0.4f, 0), chest).set();
    drawWorld();
  }
  // Whether the frame shows the avatar's orange at a point of the world.
  Bool orangeAt(const Vec& at) {
    Vec c = colour(onScreen(at));
    return c.x - c.z > 60;
  }
  // How many rows of the frame drawFacing draws the avatar over: the rows
  // with a pixel of its orange that the same frame without it lacks. The
  // frame with it stays for saveFrame.
  Int drawnRows(Bool from_side = false) {
    const Byte mode = gameCamera.mode;
    Me().flyMode = true;  // with the camera in its head, its body is not drawn
    gameCamera.mode = 0;
    drawFacing(from_side);
    Me().flyMode = false;
    gameCamera.mode = mode;
    std::vector<Color> without;
    if (Image* f = frame()) {
      for (Int y = 0; y < f->h(); y++)
        for (Int x = 0; x < f->w(); x++) without.push_back(f->color(x, y));
      f->unlock();
    }
    drawFacing(from_side);
    Image* f = frame();
    if (!f) return 0;
    Int top = f->h(), bottom = -1;
    for (Int y = 0; y < f->h(); y++)
      for (Int x = 0; x < f->w(); x++) {
        Color c = f->color(x, y), o = without[size_t(y * f->w() + x)];
        if (c.r - c.b > 60 && std::abs(c.r - o.r) + std::abs(c.g - o.g) + std::abs(c.b - o.b) > 24)
          top = Min(top, y), bottom = Max(bottom, y);
      }
    f->unlock();
    return Max(0, bottom - top + 1);
  }
  // Where a bone's start is now.
  static Vec Joint(CChar8* name) {
    Int i = Bone(name);
    return i < 0 ? Vec(0) : Carried(name, Me().pose.skeleton->bones[i].orn.pos);
  }
  // The head bone's start above the avatar's feet.
  static Flt HeadHeight() {
    Int i = Me().anims.head;
    return i < 0 ? 0 : (Me().pose.skeleton->bones[i].orn.pos * Me().pose.bones[i].matrix).y - Me().pos().y;
  }
  void enterAtNoon() {
    enter(ServerOptions().openSignup().hour(12).accounts("account={name=Ann password=pw level=1}\n"), u"Ann");
    if (HasFatalFailure()) return;
    frames(20);
  }
};

TEST_F(AvatarBodyInWorld, WalkingAWaveAndADanceMoveTheLimbsThatAreDrawn) {
  enterAtNoon();
  if (HasFatalFailure()) return;
  EXPECT_LT(Turn("UpperLeg_L"), 0.1f) << "standing, the legs hang";
  EXPECT_LT(Turn("UpperArm_R"), 0.1f) << "standing, the arms hang";

  // The walk: the legs swing both ways.
  key('W', true);
  Flt forth = 0, back = 0;
  Bool shot = false;
  for (Int f = 0; f < 40; f++) {
    step();
    Vec foot = Carried("UpperLeg_L", Vec(0.075f, 0.1f, 0)) - Carried("Spine", Vec(0.075f, 0.1f, 0));
    Flt along = Dot(foot, Vec(Cos(Me().yaw + PI_2), 0, Sin(Me().yaw + PI_2)));
    forth = Max(forth, along), back = Min(back, along);
    if (!shot && Turn("UpperLeg_L") > 0.25f) {
      drawFacing(true);
      EXPECT_TRUE(orangeAt(Carried("UpperLeg_L", Vec(0.075f, 0.15f, 0)))) << "the swung leg's foot is drawn";
      saveFrame("avatar_walk");
      shot = true;
    }
  }
  key('W', false);
  EXPECT_TRUE(shot) << "a leg swung by more than 0.25";
  EXPECT_GT(forth, 0.15f) << "the left foot ahead of where it hangs";
  EXPECT_LT(back, -0.15f) << "and behind it";
  frames(30);

  // A wave: the right hand rises above the head.
  Me().emote(0);
  Bool raised = false;
  for (Int f = 0; f < 30 && !raised; f++) {
    step();
    raised = Turn("UpperArm_R") > 2.3f;
  }
  ASSERT_TRUE(raised) << "the right arm turned up";
  Vec hand = Carried("UpperArm_R", Vec(-0.291f, 0.86f, 0));
  EXPECT_GT(hand.y, Me().pos().y + 1.7f) << "over the head";
  drawFacing();
  EXPECT_TRUE(orangeAt(hand)) << "the raised arm is drawn";
  saveFrame("avatar_wave");
  frames(40);

  // A dance: the arms leave the sides. Dancing plays one of five dances
  // picked at random; each is played here in turn. A dance's first cycle
  // starts once it has faded in, so the march, whose arms swing the least
  // (0.7 either way), shows its widest swing about a second in.
  Me().setDancing(true);
  for (Int d = 0; d < assetIds::avatarDances; d++) {
    Me().danceMotion.set(Me().pose, assetIds::avatarDance(d));
    Flt arms = 0;
    for (Int f = 0; f < 60 && arms <= 0.6f; f++) {
      step();
      arms = Max(arms, Max(Turn("UpperArm_L"), Turn("UpperArm_R")));
    }
    EXPECT_GT(arms, 0.6f) << "dance " << d << ": an arm turned";
    if (d == 0) {
      drawFacing();
      saveFrame("avatar_dance");
    }
  }
  Me().setDancing(false);
}

TEST_F(AvatarBodyInWorld, AnotherPlayersAvatarHasTheSameBodyAndWalksWithIt) {
  enterAtNoon();
  if (HasFatalFailure()) return;
  ScriptedPlayer bea;
  enterScripted(bea, u"Bea", Vec(3, 0, 0));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return avatar::avatarPeers.elms() == 1; }, 200));
  avatar::peer& p = avatar::avatarPeers[0];
  EXPECT_EQ(p.mesh, Me().mesh);
  bea.walkAround(ContentTool::WorldSpawn + Vec(3, 0, 3), 3, 2);
  Flt swing = 0;
  for (Int f = 0; f < 60 && swing <= 0.2f; f++) {
    step(), bea.update();
    p.updatePose();  // as its draw makes it
    swing = Max(swing, Turn("UpperLeg_L", p));
  }
  EXPECT_GT(swing, 0.2f) << "her avatar's left leg swings";
  bea.moveTo(bea.pos());
}

// Left Shift held on the sloping grass north of the plaza, in the middle of
// one of the ground's cells (whose top stands at the ground's height there):
// the capsule shrinks and stands up again with its bottom on the ground.
TEST_F(AvatarBodyInWorld, CrouchingOnTheGrassKeepsTheFeetOnTheGround) {
  enterAtNoon();
  if (HasFatalFailure()) return;
  const Flt cell = 4;
  Vec spot = ContentTool::WorldSpawn + Vec(4, 0, 30);
  spot.x = (std::floor(spot.x / cell) + 0.5f) * cell;
  spot.z = (std::floor(spot.z / cell) + 0.5f) * cell;
  spot.y = ContentTool::IslandGround(spot.x, spot.z);
  ASSERT_GT(spot.y, 0.5f) << "on land";
  Me().pos(spot + Vec(0, 0.2f, 0));
  gameCamera.snapFrames = 1;
  frames(30);
  ASSERT_NEAR(Feet().x, spot.y, 0.05f) << "standing";
  ASSERT_NEAR(Feet().y, spot.y, 0.05f) << "standing";
  const Flt head = HeadHeight();
  const Int standing = drawnRows();
  saveFrame("avatar_standing");

  // The body's soles and the capsule's bottom, lowest and highest, while
  // frames pass.
  Flt lowest = spot.y, highest = spot.y;
  auto watch = [&](Int n) {
    for (Int f = 0; f < n; f++) {
      step();
      lowest = Min(lowest, Feet().x), highest = Max(highest, Feet().y);
    }
  };
  key(KB_LSHIFT, true);
  for (Int f = 0; f < 60 && !Me().controller.crouched; f++) watch(1);
  ASSERT_TRUE(Me().controller.crouched);
  watch(20);
  EXPECT_TRUE(Me().controller.crouched);
  EXPECT_NEAR(lowest, spot.y, 0.05f) << "held";
  EXPECT_NEAR(highest, spot.y, 0.05f) << "held";
  EXPECT_LT(HeadHeight(), head - 0.5f) << "held";
  const Int crouched = drawnRows();
  EXPECT_LT(crouched, standing * 0.8f) << "drawn " << crouched << " rows high against " << standing << " standing";
  EXPECT_TRUE(orangeAt(Me().pos() + Vec(0, 0.7f, 0)));
  saveFrame("avatar_crouched");

  // Walking on crouched, down the slope and its steps: on the ground, the
  // soles on the capsule's bottom, the head low, and a planted foot holding
  // its place while the body passes; the frame is taken from the side once
  // one foot is lifted over the other.
  key('W', true);
  Flt apart = 0, highest_head = 0, travel = 0, slid = 0;
  Bool shot = false;
  Int planted = -1;  // the foot on the ground while the other is lifted
  Vec ankle[2];
  for (Int f = 0; f < 60; f++) {
    const Vec was = Me().pos();
    step();
    const Vec now[2] = {Carried("Foot_L", Vec(0.075f, 0.08f, 0)), Carried("Foot_R", Vec(-0.075f, 0.08f, 0))};
    const Flt lift = now[0].y - now[1].y;
    const Int lower = lift > 0;
    if (f >= 15 && Me().controller.on_ground) {  // moving in full
      apart = Max(apart, Feet().y - Feet().x);
      highest_head = Max(highest_head, HeadHeight());
      if (planted == lower) {
        travel += Dist(Vec2(Me().pos().x, Me().pos().z), Vec2(was.x, was.z));
        slid += Dist(Vec2(now[lower].x, now[lower].z), Vec2(ankle[lower].x, ankle[lower].z));
      }
    }
    planted = std::fabs(lift) > 0.01f ? lower : -1;
    ankle[0] = now[0], ankle[1] = now[1];
    if (!shot && std::fabs(lift) > 0.06f) {
      EXPECT_LT(drawnRows(true), standing * 0.8f) << "walking crouched";
      saveFrame("avatar_crouch_walk");
      shot = true;
    }
  }
  key('W', false);
  EXPECT_TRUE(shot) << "a foot lifted by more than 0.06";
  EXPECT_LT(apart, 0.05f) << "walking crouched, the soles on the capsule's bottom";
  EXPECT_LT(highest_head, head - 0.45f) << "walking crouched";
  EXPECT_GT(travel, 0.5f) << "a foot planted while it walked";
  EXPECT_LT(slid, 0.15f * travel) << "a planted foot keeps its place on the ground";
  frames(20);
  lowest = highest = spot.y = Feet().x;  // where it came to rest

  key(KB_LSHIFT, false);
  for (Int f = 0; f < 60 && Me().controller.crouched; f++) watch(1);
  ASSERT_FALSE(Me().controller.crouched);
  watch(20);
  EXPECT_NEAR(lowest, spot.y, 0.05f) << "after letting go";
  EXPECT_NEAR(highest, spot.y, 0.05f) << "after letting go";
}

// Looking fully up, then fully down, standing: the head goes back, then
// forward, and the feet stay where they stood, on the ground, drawn there.
TEST_F(AvatarBodyInWorld, LookingUpOrDownBendsTheBodyOverFeetOnTheGround) {
  enterAtNoon();
  if (HasFatalFailure()) return;
  const Vec ahead(Cos(Me().yaw + PI_2), 0, Sin(Me().yaw + PI_2));
  CChar8* const feet[] = {"Foot_L", "Foot_R"};
  Vec level[2];
  for (Int i = 0; i < 2; i++) level[i] = Joint(feet[i]);
  const Vec head = Joint("Head");
  const Vec2 ground = Feet();
  ASSERT_NEAR(ground.y - ground.x, 0, 0.05f) << "standing on the ground";
  for (Flt pitch : {PI_2, -PI_2}) {
    Camera eye;  // which way the first-person view turns at this pitch
    eye.setAngle(Vec(0), Me().yaw, pitch, 0);
    const Bool up = eye.matrix.z.y > 0;
    SCOPED_TRACE(up ? "up" : "down");
    Me().pitch = pitch;
    frames(10);
    ASSERT_EQ(Me().pitch, pitch);
    const Flt forward = Dot(Joint("Head") - head, ahead);
    if (up) EXPECT_LT(forward, -0.05f) << "the head goes back";
    else EXPECT_GT(forward, 0.05f) << "the head goes forward";
    drawFacing(true);
    for (Int i = 0; i < 2; i++) {
      EXPECT_LT(Dist(Joint(feet[i]), level[i]), 0.03f) << feet[i];
      EXPECT_TRUE(orangeAt(Joint(feet[i]))) << feet[i] << " drawn";
    }
    saveFrame(up ? "avatar_looking_up" : "avatar_looking_down");
  }
  Me().pitch = 0;
}

} // namespace
} // namespace ZR
