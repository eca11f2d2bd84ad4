// Ragdolls from skeletons written with our own fixture helpers: the shape of
// each body, the root, parents and the joint table, kinematic ragdolls,
// placing from a pose and driving a pose, and the record.

#include <cmath>
#include <cstring>

#include "core/file.h"
#include "physics_fixture.h"
#include "ragdoll_body.h"
#include "tools/anim/anim_writer.h"
#include "tools/physics/phys_writer.h"
#include "world/physics/ragdoll.h"

using namespace ZR;

namespace {

constexpr Byte R = BONE_RAGDOLL;

Int BodyOf(const Ragdoll& r, CChar8* name) {
  for (Int i = 0; i < r.bones.elms(); ++i)
    if (!std::strcmp(r.bones[i].name, name)) return i;
  return -1;
}

// The world segment of a capsule body (or the centre twice for a ball), and its radius.
struct Segment {
  Vec a, b;
  Flt r;
  Bool ball;
};
Segment ShapeOf(const Actor& body) {
  const SysPhys::Geometry& g = body.actor->shape(0);
  Matrix m = body.actor->shapeLocalPose(0) * body.matrix();
  Vec half = m.x * g.half_height;
  return {m.pos - half, m.pos + half, g.radius, g.type == SysPhys::GEOMETRY_SPHERE};
}

const SysPhys::Joint* JointOf(const Ragdoll& r, Int body) {
  for (const Joint& j : r.joints)
    if (j.joint && j.joint->actor(false) == r.bones[body].body.actor) return j.joint;
  return nullptr;
}

class RagdollTest : public PhysicsTest {
 protected:
  Skeleton skel;
  SkelPose pose;
  Ragdoll ragdoll;
  void TearDown() override {
    ragdoll.del();
    PhysicsTest::TearDown();
  }
  void Make(Flt scale = 1, Bool kinematic = false, const Matrix& at = MatrixIdentity) {
    pose.create(&skel, scale, at);
    pose.updateMatrix(at);
    ASSERT_TRUE(ragdoll.createTry(pose, 1, kinematic));
  }
};

} // namespace

// One bone from the origin up, of length 1: a ball from width 0.5, else a
// capsule from r below the bone's start to its end; the pose's scale sizes it.
TEST_F(RagdollTest, WideBonesAreBallsAndOthersCapsules) {
  struct Case {
    Flt width, scale;
    Bool ball;
    Flt r;
    Vec a, b;  // segment of the capsule (a ball's centre twice)
  };
  const Case cases[] = {
      {0.5f, 1, true, 0.5f, Vec(0, 0.5f, 0), Vec(0, 0.5f, 0)},
      {0.49f, 1, false, 0.49f, Vec(0, 0.49f - 0.49f, 0), Vec(0, 1 - 0.49f, 0)},
      {0.49f, 2, false, 0.98f, Vec(0), Vec(0, 2 - 0.98f, 0)},
      {0.001f, 1, false, 0.01f, Vec(0, 0, 0), Vec(0, 0.99f, 0)},
  };
  for (const Case& c : cases) {
    Skeleton one;
    Typed(one, "Bone", BoneNone, Vec(0), Vec(0, 1, 0), 1, BONE_UNKNOWN, 0, 0, R, c.width);
    SkelPose p;
    p.create(&one, c.scale);
    Ragdoll r;
    ASSERT_TRUE(r.createTry(p));
    ASSERT_EQ(r.bones.elms(), 1);
    Segment s = ShapeOf(r.bones[0].body);
    EXPECT_EQ(s.ball, c.ball) << c.width;
    EXPECT_NEAR(s.r, c.r, 1e-5f) << c.width;
    EXPECT_TRUE(Equal(s.a, c.a, 1e-5f) && Equal(s.b, c.b, 1e-5f)) << c.width << " " << s.a.y << " " << s.b.y;
    EXPECT_EQ(r.bones[0].body.pos(), Vec(0));  // the actor's origin is the world's
  }
}

TEST_F(RagdollTest, HandsReachTheirMiddleFingerAndFeetTakeTheirToe) {
  Body(skel);
  Make();
  EXPECT_EQ(ragdoll.bones.elms(), 18);
  struct Case {
    CChar8* name;
    Vec from, to;
    Flt w;
  };
  const Flt toe_w = (0.4f + 0.2f) / 4, toe_back = 0.125f * toe_w / 2;
  const Case cases[] = {
      {"Hand_L", Vec(0.75f, 1.55f, 0), Vec(0.93f, 1.55f, 0), 0.4f * 0.6f},  // to the finger's end, narrower
      {"Hand_R", Vec(-0.75f, 1.55f, 0), Vec(-0.85f, 1.55f, 0), 0.4f},        // no finger: its own end
      {"Foot_L", Vec(0.1f, 0.1f, 0.075f - toe_back), Vec(0.1f, 0.1f, 0.2f - toe_back), toe_w},
      {"Foot_R", Vec(-0.1f, 0.1f, 0), Vec(-0.1f, 0.1f, 0.15f), 0.4f * 0.8f},
  };
  for (const Case& c : cases) {
    Int i = BodyOf(ragdoll, c.name);
    ASSERT_GE(i, 0) << c.name;
    Segment s = ShapeOf(ragdoll.bones[i].body);
    Flt length = Dist(c.from, c.to), r = length * c.w;
    Vec axis = (c.to - c.from) / length;
    EXPECT_NEAR(s.r, r, 1e-5f) << c.name;
    EXPECT_TRUE(Equal(s.a, c.from, 1e-5f)) << c.name;  // the capsule's lower sphere sits on `from`
    EXPECT_TRUE(Equal(s.b, c.to - axis * r, 1e-5f)) << c.name;
  }
  EXPECT_EQ(BodyOf(ragdoll, "Finger_L"), -1);
  EXPECT_EQ(ragdoll.resets.elms(), 3);  // the finger, the toe and the first spine bone
}

TEST_F(RagdollTest, TheFirstSpineBoneBecomesTheRoot) {
  Typed(skel, "Tail", BoneNone, Vec(0, 1, -0.1f), Vec(0, 0, -1), 0.5f, BONE_TAIL);
  Typed(skel, "Spine", BoneNone, Vec(0, 1, 0), Vec(0, 1, 0), 0.3f, BONE_SPINE);
  Typed(skel, "Chest", 1, Vec(0, 1.3f, 0), Vec(0, 1, 0), 0.3f, BONE_SPINE, 0, 1);
  Typed(skel, "Tip", 0, Vec(0, 1, -0.6f), Vec(0, 0, -1), 0.1f, BONE_TAIL, 0, 1, 0);
  Make();
  ASSERT_EQ(ragdoll.bones.elms(), 3);
  EXPECT_STREQ(ragdoll.bones[0].name, "Spine");
  EXPECT_EQ(ragdoll.bones[0].skel_bone, 1);
  EXPECT_STREQ(ragdoll.bones[1].name, "Tail");
  EXPECT_TRUE(Equal(ShapeOf(ragdoll.bones[1].body).b.z, -0.6f + 0.1f, 1e-5f));  // its shape came along
  EXPECT_EQ(ragdoll.bones[0].parent, BoneNone);
  EXPECT_EQ(ragdoll.bones[1].parent, BoneNone);  // a root of the skeleton itself
  EXPECT_EQ(ragdoll.bones[2].parent, 0);
  EXPECT_EQ(ragdoll.findBone(3), 1);   // the tip has no body: its tail's
  EXPECT_EQ(ragdoll.findBone(99), 0);
  EXPECT_EQ(ragdoll.findBone(-1), 0);
  EXPECT_EQ(ragdoll.joints.elms(), 2);  // the tail to the root as well
  EXPECT_EQ(ragdoll.pos(), ragdoll.bones[0].body.pos());
}

// Each bone's joint to its parent's body: ball joints (cone, twist) and
// hinges (the layer's pair is the engine's negated and swapped), the hinge
// axes in the bone's own frame.
TEST_F(RagdollTest, BoneTypesChooseTheirJoints) {
  Body(skel);
  Make();
  const Flt d = PI / 180;
  struct Case {
    CChar8* name;
    CChar8* parent;
    Bool hinge;
    Flt lower, upper, twist;
    Int axis;  // hinge: 1 cross, 2 perp, -2 minus perp
  };
  const Case cases[] = {
      {"Chest", "Spine", false, 40 * d, 40 * d, 30 * d, 0},
      {"Neck", "Chest", false, 20 * d, 20 * d, 5 * d, 0},
      {"Head", "Neck", false, 30 * d, 30 * d, 35 * d, 0},
      {"Shoulder_L", "Chest", false, 5 * d, 5 * d, 5 * d, 0},
      {"UpperArm_R", "Shoulder_R", false, 1.2566371f, 1.2566371f, 30 * d, 0},
      {"UpperLeg_L", "Spine", false, 1.2566371f, 1.2566371f, 25 * d, 0},
      {"Forearm_L", "UpperArm_L", true, -140 * d, 0, 0, 2},
      {"Forearm_R", "UpperArm_R", true, -140 * d, 0, 0, -2},
      {"Hand_L", "Forearm_L", true, -80 * d, 80 * d, 0, 2},
      {"Hand_R", "Forearm_R", true, -80 * d, 80 * d, 0, -2},
      {"LowerLeg_R", "UpperLeg_R", true, -150 * d, 0, 0, 1},
      {"Foot_L", "LowerLeg_L", true, -45 * d, 45 * d, 0, 1},
  };
  EXPECT_EQ(ragdoll.joints.elms(), 17);
  for (const Case& c : cases) {
    Int i = BodyOf(ragdoll, c.name), p = BodyOf(ragdoll, c.parent);
    const SysPhys::Joint* j = JointOf(ragdoll, i);
    ASSERT_NE(j, nullptr) << c.name;
    EXPECT_EQ(ragdoll.bones[i].parent, p) << c.name;
    EXPECT_EQ(j->actor(true), ragdoll.bones[p].body.actor) << c.name;
    EXPECT_EQ(j->type(), c.hinge ? SysPhys::JOINT_REVOLUTE : SysPhys::JOINT_SPHERICAL) << c.name;
    SysPhys::Limit l;
    ASSERT_TRUE(j->limit(l));
    EXPECT_NEAR(l.lower, c.lower, 1e-5f) << c.name;
    EXPECT_NEAR(l.upper, c.upper, 1e-5f) << c.name;
    const SkelBone& b = skel.bones[ragdoll.bones[i].skel_bone];
    Matrix frame = j->localPose(false);  // in the body's space, whose axes are the world's
    EXPECT_TRUE(Equal(frame.pos, b.orn.pos, 1e-5f)) << c.name;
    if (c.hinge) {
      Vec axis = c.axis == 1 ? b.orn.cross() : b.orn.perp * (c.axis > 0 ? 1.0f : -1.0f);
      EXPECT_TRUE(Equal(frame.x, axis, 1e-5f)) << c.name;
    } else {
      EXPECT_NEAR(l.twist, c.twist, 1e-5f) << c.name;
      EXPECT_TRUE(Equal(frame.x, b.orn.dir, 1e-5f)) << c.name;
    }
  }
  // Touching bodies ignore each other: the chest and the neck, not the feet.
  Int chest = BodyOf(ragdoll, "Chest"), neck = BodyOf(ragdoll, "Neck");
  Int foot_l = BodyOf(ragdoll, "Foot_L"), foot_r = BodyOf(ragdoll, "Foot_R");
  EXPECT_TRUE(PhysicsClass::ignored(ragdoll.bones[chest].body.actor, ragdoll.bones[neck].body.actor));
  EXPECT_FALSE(PhysicsClass::ignored(ragdoll.bones[foot_l].body.actor, ragdoll.bones[foot_r].body.actor));
  ASSERT_NE(ragdoll.aggregate, nullptr);
  EXPECT_EQ(ragdoll.aggregate->actors(), 18);
  EXPECT_TRUE(ragdoll.aggregate->selfCollision());
  EXPECT_FLOAT_EQ(ragdoll.bones[BodyOf(ragdoll, "Head")].body.dampingAngular(), 7);
  EXPECT_FLOAT_EQ(ragdoll.bones[chest].body.dampingAngular(), 4);
  EXPECT_FLOAT_EQ(ragdoll.bones[chest].body.dampingLinear(), 0.5f);
  EXPECT_FLOAT_EQ(ragdoll.bones[chest].body.sleepThreshold(), 0.1f);

  Skeleton headless;  // a head straight on the chest may turn farther
  Typed(headless, "Spine", BoneNone, Vec(0, 1, 0), Vec(0, 1, 0), 0.3f, BONE_SPINE);
  Typed(headless, "Head", 0, Vec(0, 1.3f, 0), Vec(0, 1, 0), 0.25f, BONE_HEAD);
  SkelPose p;
  p.create(&headless);
  Ragdoll r;
  ASSERT_TRUE(r.createTry(p));
  SysPhys::Limit l;
  ASSERT_TRUE(JointOf(r, 1)->limit(l));
  EXPECT_NEAR(l.lower, 50 * d, 1e-5f);
  EXPECT_NEAR(l.twist, 40 * d, 1e-5f);
}

TEST_F(RagdollTest, KinematicRagdollsHaveNoJointsOrIgnoredPairs) {
  Body(skel);
  Make(1, true);
  EXPECT_EQ(ragdoll.bones.elms(), 18);
  EXPECT_EQ(ragdoll.joints.elms(), 0);
  for (const RagdollBone& b : ragdoll.bones) {
    EXPECT_EQ(b.body.ignore_index, 0);
    EXPECT_TRUE(b.body.kinematic());
  }
  EXPECT_NE(ragdoll.aggregate, nullptr);
}

TEST_F(RagdollTest, WithoutRagdollBonesThereAreNoBodies) {
  Typed(skel, "Spine", BoneNone, Vec(0, 1, 0), Vec(0, 1, 0), 0.3f, BONE_SPINE, 0, 0, 0);
  Typed(skel, "Head", 0, Vec(0, 1.3f, 0), Vec(0, 1, 0), 0.3f, BONE_HEAD, 0, 0, 0);
  Make();
  EXPECT_EQ(ragdoll.bones.elms(), 0);
  EXPECT_EQ(ragdoll.resets.elms(), 2);
  EXPECT_EQ(ragdoll.pos(), Vec(0));
  EXPECT_EQ(ragdoll.findBone(1), -1);
  EXPECT_EQ(ragdoll.skeleton, &skel);
  SkelPose none;
  EXPECT_FALSE(ragdoll.createTry(none));  // no skeleton
  EXPECT_EQ(ragdoll.skeleton, nullptr);
}

// The bodies go where the pose's bones are; a kinematic ragdoll is given
// targets that the next step reaches, or is placed at once on a teleport.
TEST_F(RagdollTest, FromSkelPlacesTheBodiesOrSetsTheirTargets) {
  Body(skel);
  Matrix at;
  at.orn().setRotateY(0.7f);
  at.pos = Vec(3, 0, 5);
  Make(1.5f, true);
  pose.updateMatrix(at);
  Int hand = BodyOf(ragdoll, "Hand_L");
  Matrix expected = pose.bones[ragdoll.bones[hand].skel_bone].matrix;
  expected.orn() /= 1.5f;
  ragdoll.fromSkel(pose, Vec(1, 0, 0), false);
  Matrix target;
  EXPECT_TRUE(ragdoll.bones[hand].body.actor->pendingTarget(target));
  EXPECT_EQ(ragdoll.bones[hand].body.pos(), Vec(0));  // not yet
  EXPECT_TRUE(Equal(target.pos, expected.pos, 1e-5f));
  Run(1.0f / 60);
  EXPECT_TRUE(Equal(ragdoll.bones[hand].body.pos(), expected.pos, 1e-4f));

  pose.updateMatrix(MatrixIdentity);
  ragdoll.fromSkel(pose, Vec(0), true);  // teleport: there at once
  EXPECT_FALSE(ragdoll.bones[hand].body.actor->pendingTarget(target));
  EXPECT_TRUE(Equal(ragdoll.bones[hand].body.pos(), Vec(0), 1e-5f));

  ragdoll.kinematic(false);
  pose.updateMatrix(at);
  ragdoll.fromSkel(pose, Vec(1, 2, 3), false);
  EXPECT_TRUE(Equal(ragdoll.bones[hand].body.matrix().pos, expected.pos, 1e-5f));
  EXPECT_TRUE(Equal(ragdoll.bones[hand].body.matrix().z, expected.z, 1e-5f));
  EXPECT_EQ(ragdoll.bones[hand].body.vel(), Vec(1, 2, 3));
  SkelPose other;
  other.create(&skel);
  Skeleton different;
  other.skeleton = &different;
  other.updateMatrix(MatrixIdentity);
  ragdoll.fromSkel(other, Vec(0), true);  // another skeleton: nothing
  EXPECT_TRUE(Equal(ragdoll.bones[hand].body.matrix().pos, expected.pos, 1e-5f));
  other.skeleton = &skel;
}

// Bodies placed from a bent pose drive a fresh pose back into the same bone
// matrices; a full blend does the same, none leaves the pose as it was.
TEST_F(RagdollTest, ToSkelPutsTheBonesOnTheBodies) {
  Body(skel);
  for (Flt scale : {1.0f, 1.5f}) {
    ragdoll.del();
    Make(scale);
    Matrix at;
    at.orn().setRotateY(2.5f);
    at.pos = Vec(1, 2, 3);
    SkelPose bent;
    bent.create(&skel, scale, at);
    Int forearm = skel.findBoneIndex("Forearm_L"), head = skel.findBoneIndex("Head"), knee = skel.findBoneIndex("LowerLeg_R");
    bent.bones[forearm].rot = Vec(0, 0, 1.2f);
    bent.bones[head].rot = Vec(0, 0.5f, 0);
    bent.bones[knee].rot = Vec(0.8f, 0, 0);
    bent.updateMatrix(at);
    ragdoll.fromSkel(bent, Vec(0), true);

    SkelPose driven;
    driven.create(&skel, scale);
    ragdoll.toSkel(driven);
    for (Int i = 0; i < skel.bones.elms(); ++i) {
      const Matrix &a = bent.bones[i].matrix, &b = driven.bones[i].matrix;
      EXPECT_TRUE(Equal(a.pos, b.pos, 1e-4f) && Equal(a.x, b.x, 1e-4f) && Equal(a.y, b.y, 1e-4f) && Equal(a.z, b.z, 1e-4f))
          << scale << " " << skel.bones[i].name;
    }

    SkelPose blended;
    blended.create(&skel, scale);
    ragdoll.toSkelBlend(blended, 1);
    for (Int i = 0; i < skel.bones.elms(); ++i)
      EXPECT_TRUE(Equal(blended.bones[i].matrix.pos, bent.bones[i].matrix.pos, 1e-4f)) << scale << " " << skel.bones[i].name;
    SkelPose kept;
    kept.create(&skel, scale, at);
    kept.updateMatrix(at);
    Vec hand = kept.bones[7].matrix.pos;
    ragdoll.toSkelBlend(kept, 0);
    EXPECT_TRUE(Equal(kept.bones[7].matrix.pos, hand, 1e-4f));
  }
}

TEST_F(RagdollTest, SettingsReachEveryBodyAndPosMovesThemTogether) {
  Body(skel);
  Make();
  Actor capsule;
  ASSERT_TRUE(capsule.createTry(Capsule(0.3f, 2, Vec(0, 1, 0), Vec(0, 1, 0)), 1));
  Int user = 0;
  ragdoll.group(7).user(&user).obj(this).gravity(false).ccd(true).sleepThreshold(0.3f).ignore(capsule);
  ragdoll.group(40);  // not a group: nothing
  for (const RagdollBone& b : ragdoll.bones) {
    EXPECT_EQ(b.body.group(), 7);
    EXPECT_EQ(b.body.user(), &user);
    EXPECT_EQ(b.body.obj(), this);
    EXPECT_FALSE(b.body.gravity());
    EXPECT_TRUE(b.body.ccd());
    EXPECT_FLOAT_EQ(b.body.sleepThreshold(), 0.3f);
    EXPECT_TRUE(PhysicsClass::ignored(b.body.actor, capsule.actor));
  }
  Vec head = ragdoll.bones[BodyOf(ragdoll, "Head")].body.pos(), root = ragdoll.pos();
  ragdoll.pos(Vec(10, 0, 0));
  EXPECT_TRUE(Equal(ragdoll.pos(), Vec(10, 0, 0), 1e-5f));
  EXPECT_TRUE(Equal(ragdoll.bones[BodyOf(ragdoll, "Head")].body.pos(), head + Vec(10, 0, 0) - root, 1e-5f));
  ragdoll.active(false);
  for (const RagdollBone& b : ragdoll.bones) {
    EXPECT_FALSE(b.body.collision() || b.body.ray());
    EXPECT_TRUE(b.body.kinematic());
    EXPECT_EQ(b.body.vel(), Vec(0));
  }
  ragdoll.active(true);
  for (const RagdollBone& b : ragdoll.bones) {
    EXPECT_TRUE(b.body.collision() && b.body.ray());
    EXPECT_FALSE(b.body.kinematic() || b.body.sleep());
  }
}

TEST_F(RagdollTest, TheRecordKeepsTheSettingsAndTheBodies) {
  Body(skel);
  Make();
  Int user = 0;
  ragdoll.group(6).dominance(3).user(&user).sleepThreshold(0.25f).gravity(false).ccd(true);
  ragdoll.bones[3].body.vel(Vec(1, 2, 3));
  File f;
  f.writeMem();
  ASSERT_TRUE(ragdoll.save(f, true));
  EXPECT_EQ(f.size(), 1 + 15 + 1 + 4 + 18 * 72);
  Byte raw[16];
  f.pos(0);
  f.get(raw, 16);
  EXPECT_EQ(raw[1], 6);
  EXPECT_EQ(raw[2], 3);
  UInt stored, flags;
  std::memcpy(&stored, raw + 4, 4);
  std::memcpy(&flags, raw + 8, 4);
  EXPECT_EQ(stored, UInt(UIntPtr(&user)));  // the low half of the pointer
  EXPECT_EQ(flags, 0x40u | 0x80u | 0x400u);

  Ragdoll back;
  ASSERT_TRUE(back.createTry(pose));
  f.pos(0);
  ASSERT_TRUE(back.load(f));
  for (Int i = 0; i < back.bones.elms(); ++i) {
    const Actor& b = back.bones[i].body;
    EXPECT_EQ(b.group(), 6);
    EXPECT_EQ(b.dominance(), 3);
    EXPECT_EQ(b.user(), nullptr);  // a pointer of another run is never applied
    EXPECT_FALSE(b.gravity());
    EXPECT_TRUE(b.ccd());
    EXPECT_FLOAT_EQ(b.sleepThreshold(), 0.25f);
    EXPECT_EQ(b.vel(), ragdoll.bones[i].body.vel());
  }

  // Records of a ragdoll with other bones: every body at the first one.
  Skeleton small;
  Typed(small, "Spine", BoneNone, Vec(0, 1, 0), Vec(0, 1, 0), 0.3f, BONE_SPINE);
  Typed(small, "Chest", 0, Vec(0, 1.3f, 0), Vec(0, 1, 0), 0.3f, BONE_SPINE, 0, 1);
  SkelPose small_pose;
  small_pose.create(&small);
  Ragdoll two;
  ASSERT_TRUE(two.createTry(small_pose));
  two.bones[0].body.pos(Vec(4, 5, 6));
  two.bones[0].body.vel(Vec(0, 0, 1));
  File g;
  g.writeMem();
  ASSERT_TRUE(two.save(g, true));
  g.pos(0);
  ASSERT_TRUE(back.load(g));
  for (const RagdollBone& b : back.bones) {
    EXPECT_TRUE(Equal(b.body.pos(), Vec(4, 5, 6), 1e-5f));
    EXPECT_EQ(b.body.vel(), Vec(0, 0, 1));
  }

  File bad;  // a wrong version, a short record, fewer body records than counted
  bad.writeMem();
  bad.putVarUInt(1);
  bad.pos(0);
  EXPECT_FALSE(back.load(bad));
  File shorter(raw, 10);
  EXPECT_FALSE(back.load(shorter));
  Memc<Byte> cut = FileBytes(g);
  File truncated(cut.data(), cut.elms() - 1);
  EXPECT_FALSE(back.load(truncated));
  Ragdoll empty;
  File none;
  none.writeMem();
  ASSERT_TRUE(empty.save(none, false));
  EXPECT_EQ(none.size(), 1 + 15 + 1);
}

// Dropped on a floor from a turned pose, the bodies stay joined where their
// bones meet and come to rest on it.
TEST_F(RagdollTest, ADroppedRagdollHoldsTogetherAndSettles) {
  Body(skel);
  Actor floor;
  Floor(floor);
  Matrix at;
  at.orn().setRotateY(1);
  at.orn().rotateX(0.3f);
  at.pos = Vec(0, 1, 0);
  Make(1, false, at);
  ragdoll.fromSkel(pose, Vec(0, -1, 0), true);
  Run(3);
  for (Int i = 1; i < ragdoll.bones.elms(); ++i) {
    const RagdollBone& b = ragdoll.bones[i];
    const SkelBone& sb = skel.bones[b.skel_bone];
    // The bone's start, carried by its body and by its parent's.
    Vec own = sb.orn.pos * b.body.matrix(), theirs = sb.orn.pos * ragdoll.bones[b.parent].body.matrix();
    EXPECT_LT(Dist(own, theirs), 0.05f) << sb.name;
    EXPECT_GT(own.y, -0.02f) << sb.name;  // on the floor, not through it
    EXPECT_LT(b.body.vel().length(), 0.2f) << sb.name;
  }
}
