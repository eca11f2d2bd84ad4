// Skeleton poses: blending, matrices, velocities and fur, the renderer and
// physics seams, records and the fatal lookups.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "anim_fixtures.h"
#include "graphics/renderer_hook.h"
#include "core/log.h"
#include "core/text.h"
#include "mesh/motion.h"
#include "mesh/physics_step.h"
#include "mesh/skel_pose.h"

using namespace ZR;
using namespace ZR::test;

namespace {

// Checks that a skeleton pose turns blended animation keys into bone matrices, and that those
// matrices then feed points, skinning, velocities, fur and shader uploads. Most pose tests share a
// fixture with a four-bone arm, and the bone constants here are the indices that arm's bones get.
// The usual path is clear, animate, updateMatrix, then velocities or uploads, since animation adds
// to what the pose holds and later steps read finished matrices. Random skeletons are compared
// with a separate double-precision composition. The renderer and physics are replaced through
// global hooks, which their doubles put back on destruction, and files are served from memory.
enum : Int { SPINE, UPPER_ARM, FOREARM, HAND };

// A spine with an arm along +x, a point in the hand and one on no bone.
void Arm(Skeleton& s) {
  // The order of these calls gives each bone the index its constant stands for, and a parent is
  // passed as such an index, so it is added before its children. The arm's bones join end to end
  // along x: 0.2 to 0.5, 0.5 to 0.8, then the hand.
  AddBone(s, "Spine", BoneNone, Vec(0, 1, 0), Vec(0, 1, 0), 0.5f);
  AddBone(s, "UpperArm", SPINE, Vec(0.2f, 1.4f, 0), Vec(1, 0, 0), 0.3f, BONE_RAGDOLL);
  AddBone(s, "Forearm", UPPER_ARM, Vec(0.5f, 1.4f, 0), Vec(1, 0, 0), 0.3f);
  AddBone(s, "Hand", FOREARM, Vec(0.8f, 1.4f, 0), Vec(1, 0, 0), 0.1f);
  AddPoint(s, "Grip", HAND, Vec(0.85f, 1.4f, 0));
  AddPoint(s, "Anchor", BoneNone, Vec(0, 0, 1));
}

Orient Turned(const Vec& axis, Flt angle) {
  Matrix3 m;
  m.setRotate(axis, angle);
  return Orient(m);
}

// One animation turning the named bones by their angles about z, with an
// optional position key.
void Turn(Animation& a, std::initializer_list<std::pair<CChar8*, Flt>> bones, const Vec& pos = Vec(0, 0, 0)) {
  // The keys sit at time 0, the time the tests sample at, so the length plays no part in the
  // expected values.
  a.length = 1;
  for (auto [name, angle] : bones) {
    AnimBone& b = AddAnimBone(a, name);
    AddKey(b.keys.orns, 0, Turned(Vec(0, 0, 1), angle));
    // A zero position adds no key at all, so by default a bone has an orientation key alone. A
    // nonzero one is given to each of the named bones alike.
    if (pos.length2()) AddKey(b.keys.poss, 0, pos);
  }
}

// Gives each test a fresh arm and a pose created on it. The pose keeps a pointer to the skeleton,
// so skel is declared first and outlives pose on destruction.
struct PoseTest : ::testing::Test {
  Skeleton skel;
  SkelPose pose;
  void SetUp() override {
    Arm(skel);
    skel.sortBones();  // the child ranges; the order stays
    pose.create(&skel);
  }
  // Runs one whole frame at time 0 with an identity body matrix. The clear is needed because
  // animate adds to the earlier content; disable flags outlast it, which the disabling test relies
  // on.
  void frame(const SkelAnim* a, Flt blend = 1, Bool replace = false) {
    pose.clear();
    pose.animate(a, 0, blend, replace);
    pose.updateMatrix(MatrixIdentity);
  }
  const Matrix& matrix(Int bone) const { return pose.bones[bone].matrix; }
};

// Compares the three axes and the position. An eps of 0 asks for exact equality, used where a
// matrix should be a plain copy rather than a recomputed value.
Bool Same(const Matrix& a, const Matrix& b, Flt eps = 1e-5f) {
  return Equal(a.x, b.x, eps) && Equal(a.y, b.y, eps) && Equal(a.z, b.z, eps) && Equal(a.pos, b.pos, eps);
}

} // namespace

/******************************************************************************/
// Creating and blending

TEST_F(PoseTest, CreateScalesTheRootAndClearKeepsTheDisableFlags) {
  Matrix m;
  // The given matrix contributes its position and the directions of its axes, not their lengths:
  // 2, 0 and 0.5 all have to come out as the scale, 3. The zero axis cannot be normalised, so its
  // direction must come from elsewhere.
  m.setScalePos(Vec(2, 0, 0.5f), Vec(1, 2, 3));  // a zero axis
  pose.create(&skel, 3, m);
  EXPECT_TRUE(Same(pose.root.matrix, Matrix().setScalePos(3, Vec(1, 2, 3))));
  ExpectNear(pose.root.center, Vec(1, 2, 3));
  EXPECT_EQ(pose.bones.elms(), 4);
  EXPECT_EQ(pose.points.elms(), 2);
  // These defaults are what the fur test further down computes its numbers from.
  EXPECT_EQ(pose.fur_stiffness, 0.0001f);
  EXPECT_EQ(pose.fur_gravity, -1);
  EXPECT_EQ(pose.fur_vel_scale, -0.75f);

  // One setting of each kind: disabled is a lasting choice and must outlive clear, while roll is
  // an input for one frame and has to go back to zero.
  pose.bones[HAND].disabled = true;
  pose.bones[HAND].roll = 1;
  pose.clear();
  EXPECT_TRUE(pose.bones[HAND].disabled);
  EXPECT_EQ(pose.bones[HAND].roll, 0);

  pose.del();
  EXPECT_EQ(pose.skeleton, nullptr);
  EXPECT_EQ(pose.bones.elms(), 0);
  EXPECT_EQ(pose.scale, 0);
}

TEST_F(PoseTest, NegligibleBlendChangesNothing) {
  Animation a;
  Turn(a, {{"Forearm", 1}}, Vec(1, 1, 1));
  SkelAnim bound;
  bound.create(skel, a);
  // A weight this small must be skipped outright. Were it added, the forearm's direction would no
  // longer be exactly zero, and a zero direction is how a bone without orientation shows after
  // clear.
  frame(&bound, 0.00003f);
  for (Int i = 0; i < 4; i++) {
    EXPECT_TRUE(Equal(pose.bones[i].orn.dir, Vec(0, 0, 0), 0));
    EXPECT_TRUE(Same(matrix(i), MatrixIdentity, 0));
  }
}

TEST_F(PoseTest, ReplaceWithFullBlendEqualsThatAnimationAlone) {
  Animation a, b;
  // Both animations key the same three bones with orientation and position, so a leftover of the
  // first in any of them would show in the exact comparison.
  Turn(a, {{"UpperArm", 0.5f}, {"Forearm", 1}, {"Hand", 0.1f}}, Vec(0.1f, 0, 0));
  Turn(b, {{"UpperArm", -0.4f}, {"Forearm", -0.3f}, {"Hand", 0.2f}}, Vec(0, 0.2f, 0));
  SkelAnim ba, bb;
  ba.create(skel, a);
  bb.create(skel, b);

  frame(&bb);
  Matrix alone[4];
  for (Int i = 0; i < 4; i++) alone[i] = matrix(i);
  pose.clear();
  pose.animate(&ba, 0, 1);
  // The last argument asks to replace. At full weight nothing of the first animation may remain,
  // not even rounding, hence the tolerance of 0 below.
  pose.animate(&bb, 0, 1, true);
  pose.updateMatrix(MatrixIdentity);
  for (Int i = 0; i < 4; i++) EXPECT_TRUE(Same(matrix(i), alone[i], 0)) << i;
}

TEST_F(PoseTest, TwoHalfBlendsAverageThePoses) {
  Animation a, b, mean;
  Turn(a, {{"Forearm", 0.8f}}, Vec(0.1f, 0, 0));
  Turn(b, {{"Forearm", -0.2f}}, Vec(0, 0.1f, 0));
  Turn(mean, {{"Forearm", 0.3f}}, Vec(0.05f, 0.05f, 0));  // halfway, both ways
  SkelAnim ba, bb, bm;
  ba.create(skel, a);
  bb.create(skel, b);
  bm.create(skel, mean);

  frame(&bm);
  Matrix expected = matrix(FOREARM);
  pose.clear();
  // Neither call replaces, so the halves add up. Two equally weighted unit directions sum to one
  // along the bisecting angle, (0.8 - 0.2) / 2 = 0.3, and the positions give 0.5 * 0.1 = 0.05 on
  // each axis.
  pose.animate(&ba, 0, 0.5f);
  pose.animate(&bb, 0, 0.5f);
  pose.updateMatrix(MatrixIdentity);
  EXPECT_TRUE(Same(matrix(FOREARM), expected));
}

TEST_F(PoseTest, BonesWithoutKeysFollowTheirParentRigidly) {
  Animation a;
  Turn(a, {{"UpperArm", 0.7f}});
  SkelAnim bound;
  bound.create(skel, a);
  frame(&bound);
  EXPECT_FALSE(Same(matrix(UPPER_ARM), MatrixIdentity));
  // A bone matrix takes rest positions in skeleton space to posed ones, so a child without keys
  // can use its parent's matrix unchanged, wherever its own rest position lies. The spine, above
  // the turned bone, stays at identity.
  EXPECT_TRUE(Same(matrix(FOREARM), matrix(UPPER_ARM), 0));
  EXPECT_TRUE(Same(matrix(HAND), matrix(UPPER_ARM), 0));
  EXPECT_TRUE(Same(matrix(SPINE), MatrixIdentity, 0));
}

TEST_F(PoseTest, DisabledChildrenFollowTheBoneUntilEnabledAgain) {
  Animation a;
  Turn(a, {{"UpperArm", 0.7f}, {"Forearm", 0.4f}, {"Hand", -0.5f}});
  SkelAnim bound;
  bound.create(skel, a);

  // This reaches all descendants: the hand is a grandchild of the upper arm and has to follow it
  // too, although its animation has a key of its own.
  pose.disableChildren(UPPER_ARM, true);
  frame(&bound);
  EXPECT_TRUE(Same(matrix(FOREARM), matrix(UPPER_ARM), 0));
  EXPECT_TRUE(Same(matrix(HAND), matrix(UPPER_ARM), 0));

  // A second call with the same value changes nothing, not even a bone
  // enabled on its own since.
  pose.disable(FOREARM, false);
  pose.disableChildren(UPPER_ARM, true);
  frame(&bound);
  EXPECT_FALSE(Same(matrix(FOREARM), matrix(UPPER_ARM)));
  // The hand is still disabled, so it now follows the forearm, its nearest parent, instead of the
  // upper arm.
  EXPECT_TRUE(Same(matrix(HAND), matrix(FOREARM), 0));

  pose.disableChildren(UPPER_ARM, false);
  frame(&bound);
  EXPECT_FALSE(Same(matrix(HAND), matrix(FOREARM)));
  // The skeleton has bones 0 to 3, so -1, 4 and 9 all lie outside. The calls still return the
  // pose, which lets the chain go on.
  pose.disable(-1, true).disable(4, true).disableChildren(9, true);  // ignored
}

TEST_F(PoseTest, MotionsBlendWithTheirEasedWeight) {
  Animation a;
  // With a root key of exactly 1 along x, the root's x position reads directly as the weight that
  // was applied.
  AddKey(a.root.poss, 0, Vec(1, 0, 0));
  SkelAnim bound;
  bound.create(skel, a);
  Motion m;
  m.skel_anim = &bound;
  m.blend = 0.25f;
  pose.animate(m);
  EXPECT_FLOAT_EQ(pose.root.pos.x, SmoothCube(0.25f));
  // The pose is not cleared in between, so a motion without an animation that still added
  // something would change the sum.
  m.skel_anim = nullptr;
  pose.animate(m);
  EXPECT_FLOAT_EQ(pose.root.pos.x, SmoothCube(0.25f));
}

TEST(SkelPose, WithoutASkeletonAnAnimationMovesTheBodyOnly) {
  MemoryFiles files;
  Animation a;
  AddKey(a.root.poss, 0, Vec(0, 0, 2));
  // Without a skeleton there is no bone to bind this key to. Its large values would stand out if
  // they leaked into the root.
  AddKey(AddAnimBone(a, "Arm").keys.poss, 0, Vec(9, 9, 9));
  const UID id(3, 1, 4, 1);
  files.add(id, AnimFile(a));
  SkelPose pose;
  pose.create(nullptr, 1, Matrix().setPos(Vec(1, 0, 0)));
  pose.animate(UIDZero, 0, 1).animate(id, 0, EPS);  // nothing to do
  EXPECT_EQ(pose.root.pos.z, 0);
  // Half of the root key's 2 gives 1. The root starts from 0 because the two calls before it, with
  // no id and with a negligible weight, added nothing.
  pose.animate(id, 0, 0.5f);
  EXPECT_EQ(pose.root.pos.z, 1);
  pose.updateMatrix(MatrixIdentity);
  // The x of 1 given to create is gone: updateMatrix builds the root from the matrix it receives
  // and does not compose it with the earlier one.
  ExpectNear(pose.root.matrix.pos, Vec(0, 0, 1));
  EXPECT_EQ(pose.findBoneIndex(BONE_HAND, 0, 0), -1);
  EXPECT_EQ(pose.findPoint("Grip"), nullptr);
  // The animation does exist under this id, but a skeletal animation is bound to a skeleton, and
  // this pose has none.
  EXPECT_EQ(pose.findSkelAnim(id), nullptr);
}

/******************************************************************************/
// Matrices

namespace {

// The plain composition in double precision: a bone's skinning matrix takes
// skeleton space into the bone's rest frame, then through its animated frame
// relative to the parent's rest frame out through the parent's animated
// frame.
struct M4 {
  // Vectors are rows, so the axes fill rows 0 to 2 and the position row 3. The zero start matters,
  // because the product adds into its result.
  double m[4][4] = {};
  static M4 Identity() {
    M4 r;
    for (Int i = 0; i < 4; i++) r.m[i][i] = 1;
    return r;
  }
  static M4 Frame(const Orient& o, const Vec& pos) {
    Matrix3 r(o);
    return From(Matrix(r, pos));
  }
  static M4 From(const Matrix& a) {
    M4 r;
    const Vec* rows[4] = {&a.x, &a.y, &a.z, &a.pos};
    for (Int i = 0; i < 4; i++) {
      r.m[i][0] = rows[i]->x;
      r.m[i][1] = rows[i]->y;
      r.m[i][2] = rows[i]->z;
    }
    r.m[3][3] = 1;
    return r;
  }
  // With row vectors, a * b applies a first and b second. The long products below therefore read
  // from left to right.
  M4 operator*(const M4& b) const {
    M4 r;
    for (Int i = 0; i < 4; i++)
      for (Int j = 0; j < 4; j++)
        for (Int k = 0; k < 4; k++) r.m[i][j] += m[i][k] * b.m[k][j];
    return r;
  }
  // The inverse of a rigid frame.
  M4 rigidInverse() const {
    // For orthonormal axes the transpose is the inverse, and the position becomes the negated old
    // one seen in those axes. A scaled matrix would come out wrong, so this is used on rest frames
    // alone. A pure shift by (1, 2, 3) gives (-1, -2, -3).
    M4 r;
    for (Int i = 0; i < 3; i++)
      for (Int j = 0; j < 3; j++) r.m[i][j] = m[j][i];
    for (Int j = 0; j < 3; j++) r.m[3][j] = -(m[3][0] * r.m[0][j] + m[3][1] * r.m[1][j] + m[3][2] * r.m[2][j]);
    r.m[3][3] = 1;
    return r;
  }
  Vec apply(const Vec& v) const {
    return Vec(Flt(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0]),
               Flt(v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1]),
               Flt(v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]));
  }
};

void ExpectM4(const Matrix& got, const M4& want, Flt eps) {
  const Vec* rows[4] = {&got.x, &got.y, &got.z, &got.pos};
  for (Int i = 0; i < 4; i++) {
    EXPECT_NEAR(rows[i]->x, want.m[i][0], eps) << i;
    EXPECT_NEAR(rows[i]->y, want.m[i][1], eps) << i;
    EXPECT_NEAR(rows[i]->z, want.m[i][2], eps) << i;
  }
}

Orient RandomOrient(Randomizer& r) {
  Orient o(r.point(Ball(1, Vec(0, 0, 0)), false));
  // A direction alone leaves the turn about it to the constructor. Spinning perp by up to a full
  // turn covers that freedom too, and orthonormalizing afterwards removes the rounding this
  // brings.
  o.perp *= Matrix3().setRotate(o.dir, r.flt(0, PI2));
  o.orthonormalize();
  return o;
}

} // namespace

TEST(SkelPoseMatrices, MatchAPlainCompositionOnRandomSkeletons) {
  // A fixed seed repeats the same skeletons on each run, so the round number in the trace is
  // enough to find a failing case again.
  Randomizer r(UID(7, 7, 7, 7));
  for (Int round = 0; round < 40; round++) {
    SCOPED_TRACE(round);
    Skeleton skel;
    Animation anim;
    Int n = 1 + Int(r(40));
    struct Keys {
      Bool orn, pos;
      Orient o;
      Vec p;
    };
    std::vector<Keys> keys(static_cast<size_t>(n));
    for (Int i = 0; i < n; i++) {
      // Animation bones are matched to skeleton bones by name, so names must differ. Two digits
      // suffice for at most 40 bones; bone 7 is B07.
      Char8 name[8] = {'B', Char8('0' + i / 10), Char8('0' + i % 10), 0};
      // A parent is drawn from the earlier bones, so its expected matrix is ready when the child
      // needs it. About one bone in five has no parent, and bone 0 cannot have one.
      Int parent = (i == 0 || !r(5)) ? BoneNone : Int(r(UInt(i)));
      SkelBone& b = AddBone(skel, name, parent, r.vec(-1, 1), Vec(0, 0, 1), r.flt(0.1f, 1));
      Orient rest = RandomOrient(r);
      // Only the two directions are replaced, because the rest position given to AddBone must
      // stay.
      b.orn.dir = rest.dir;
      b.orn.perp = rest.perp;
      Keys& k = keys[size_t(i)];
      k.orn = r(10) < 7;
      // A position key is drawn only along with an orientation key. The expected composition below
      // treats a bone without orientation as following its parent outright and would ignore a
      // position.
      k.pos = k.orn && r(2);
      k.o = RandomOrient(r);
      k.p = r.vec(-0.3f, 0.3f);
      if (k.orn) {
        AnimBone& ab = AddAnimBone(anim, name);
        AddKey(ab.keys.orns, 0, k.o);
        if (k.pos) AddKey(ab.keys.poss, 0, k.p);
      }
    }
    Orient root_o = RandomOrient(r);
    Vec root_p = r.vec(-2, 2);
    AddKey(anim.root.orns, 0, root_o);
    AddKey(anim.root.poss, 0, root_p);
    Matrix body(Matrix3(RandomOrient(r)), r.vec(-5, 5));
    Flt scale = (round % 2) ? 1.0f : 1.5f;

    SkelAnim bound;
    bound.create(skel, anim);
    SkelPose pose;
    pose.create(&skel, scale);
    pose.animate(&bound, 0, 1);
    pose.updateMatrix(body);

    M4 s = M4::Identity();
    for (Int i = 0; i < 3; i++) s.m[i][i] = scale;
    // Reading from the left: the animated root frame, then the scale, then the body. At scale 1.5
    // a root position of (2, 0, 0) becomes (3, 0, 0) before the body moves it, while the body's
    // own position is not scaled.
    M4 root = M4::Frame(root_o, root_p) * s * M4::From(body);  // the scale takes the position too
    ExpectM4(pose.root.matrix, root, 1e-4f);
    std::vector<M4> world(static_cast<size_t>(n));
    for (Int i = 0; i < n; i++) {
      const SkelBone& b = skel.bones[i];
      Bool has_parent = b.parent != BoneNone;
      M4 parent_rest = has_parent ? M4::Frame(skel.bones[b.parent].orn, skel.bones[b.parent].orn.pos) : M4::Identity();
      const M4& parent_world = has_parent ? world[b.parent] : root;
      const Keys& k = keys[size_t(i)];
      if (!k.orn) {
        world[size_t(i)] = parent_world;
      } else {
        // A position key is an offset in the axes of the parent's rest frame, added to the place
        // where the bone rests in that frame. It does not replace that place.
        Vec start = parent_rest.rigidInverse().apply(b.orn.pos) + (k.pos ? k.p : Vec(0, 0, 0));
        // If the key equals the bone's rest orientation within its parent and there is no offset,
        // the first three factors cancel and parent_world remains. That makes this branch agree
        // with the one for bones without keys.
        world[size_t(i)] = M4::Frame(b.orn, b.orn.pos).rigidInverse() * M4::Frame(k.o, start) * parent_rest * parent_world;
      }
      // Float errors build up from parent to child, and a chain can be as long as the skeleton, so
      // the tolerance is five times that of the root.
      ExpectM4(pose.bones[i].matrix, world[size_t(i)], 5e-4f);
    }
  }
}

TEST_F(PoseTest, PerFrameInputsTurnTheBoneAboutItsStart) {
  const SkelBone& fore = skel.bones[FOREARM];
  // In numbers, the forearm runs from (0.5, 1.4, 0) to (0.8, 1.4, 0). Following these two rest
  // points through the matrix shows what each input does to the bone.
  Vec start = fore.orn.pos, end = fore.orn.pos + fore.orn.dir * fore.length;
  auto moved = [&](const Vec& v) { return v * matrix(FOREARM); };

  pose.clear();
  pose.bones[FOREARM].roll = 1;  // about its own direction: both ends stay
  pose.updateMatrix(MatrixIdentity);
  ExpectNear(moved(start), start);
  ExpectNear(moved(end), end);
  // Both ends would also stay put if the roll were ignored, so a direction across the bone has to
  // be seen turning.
  EXPECT_FALSE(Equal(Vec(0, 1, 0) * matrix(FOREARM).orn(), Vec(0, 1, 0)));

  pose.clear();
  // Zero leaves an axis as it is and 1 doubles it. The z component lies along the bone, so the far
  // end goes from x = 0.8 to 0.5 + 2 * 0.3 = 1.1.
  pose.bones[FOREARM].scale = Vec(0, 0, 1);  // twice as long along its direction
  pose.updateMatrix(MatrixIdentity);
  ExpectNear(moved(start), start);
  ExpectNear(moved(end), start + fore.orn.dir * (2 * fore.length));

  pose.clear();
  // A quarter turn about the world's z, which is the -x of the parent's rest frame.
  pose.bones[FOREARM].rot = Vec(-PI_2, 0, 0);
  pose.updateMatrix(MatrixIdentity);
  ExpectNear(moved(start), start);
  ExpectNear(moved(end), start + Vec(0, fore.length, 0));

  pose.clear();
  pose.bones[FOREARM].extra = true;  // on top, about the start
  // Unlike rot above, this turn is given in skeleton axes: a turn about z swings the bone up to
  // (0.5, 1.7, 0). In the parent's rest frame z would be the bone's own direction, and the end
  // would not move.
  pose.bones[FOREARM].extra_matrix.identity().setRotateZ(PI_2);
  pose.updateMatrix(MatrixIdentity);
  ExpectNear(moved(start), start);
  ExpectNear(moved(end), start + Vec(0, fore.length, 0));

  pose.clear();
  pose.bones[FOREARM].manual = true;
  // A manual matrix is taken as it stands, with its scale and position, in place of the computed
  // one. The hand has no input of its own and so inherits it exactly.
  pose.bones[FOREARM].manual_matrix.setScalePos(2, Vec(1, 2, 3));
  pose.updateMatrix(MatrixIdentity);
  EXPECT_TRUE(Same(matrix(FOREARM), Matrix().setScalePos(2, Vec(1, 2, 3)), 0));
  EXPECT_TRUE(Same(matrix(HAND), matrix(FOREARM), 0));

  // A disabled root keeps the body's position and scales its axes only.
  pose.create(&skel, 2);
  pose.root.disabled = true;
  // This position must be ignored while the root is disabled. Were it used, the root would land
  // far from (1, 0, 0).
  pose.root.pos = Vec(5, 5, 5);
  pose.updateMatrix(Matrix().setPos(Vec(1, 0, 0)));
  EXPECT_TRUE(Same(pose.root.matrix, Matrix().setScalePos(2, Vec(1, 0, 0)), 0));
}

TEST_F(PoseTest, RollTurnsAboutTheRestDirectionBeforeTheBlendedOrientation) {
  // The blended orientation still decides where the bone points; the roll
  // only turns it about that direction.
  const Orient o = Turned(Vec(0, 0.70710677f, 0.70710677f), 0.6f);
  const SkelBone& fore = skel.bones[FOREARM];
  const Matrix3 rest(skel.bones[UPPER_ARM].orn);  // the parent's rest frame
  // The blended orientation is given in the parent's rest frame, so it is multiplied by that frame
  // to get directions comparable with the skinned ones.
  Vec pointing = o.dir * rest, up = o.perp * rest;

  pose.clear();
  pose.bones[FOREARM].orn = o;
  pose.updateMatrix(MatrixIdentity);
  ExpectNear(fore.orn.dir * matrix(FOREARM).orn(), pointing);
  ExpectNear(fore.orn.perp * matrix(FOREARM).orn(), up);
  // No clear is needed here: updateMatrix recomputes the matrices from the inputs, so changing one
  // and calling it again gives the same pose plus the roll.
  pose.bones[FOREARM].roll = 0.5f;
  pose.updateMatrix(MatrixIdentity);
  ExpectNear(fore.orn.dir * matrix(FOREARM).orn(), pointing);
  // Both vectors are unit length and perpendicular to the bone, so a pure turn by 0.5 about the
  // bone leaves a dot product of cos(0.5).
  EXPECT_NEAR(Dot(fore.orn.perp * matrix(FOREARM).orn(), up), std::cos(0.5f), 1e-5f);

  // The root rolls about its own z before its orientation.
  pose.clear();
  pose.root.orn = o;
  pose.root.roll = 0.5f;
  pose.updateMatrix(MatrixIdentity);
  ExpectNear(pose.root.matrix.z, o.dir);
  EXPECT_NEAR(Dot(pose.root.matrix.y, o.perp), std::cos(0.5f), 1e-5f);
}

TEST_F(PoseTest, PointsFollowTheirBonesAndParentsCanBeUpdatedAlone) {
  Animation a;
  Turn(a, {{"UpperArm", 0.7f}, {"Hand", 0.3f}});
  SkelAnim bound;
  bound.create(skel, a);
  Matrix body(Matrix3().setRotateZ(0.2f), Vec(3, 0, 0));
  pose.animate(&bound, 0, 1).updateMatrix(body);
  ExpectNear(pose.points[0].pos, skel.points[0].orn.pos * matrix(HAND));
  // A point on no bone follows the root, so it still moves with the body.
  ExpectNear(pose.points[1].pos, skel.points[1].orn.pos * pose.root.matrix);
  ExpectNear(pose.findPoint("grip")->pos, pose.points[0].pos);

  Matrix full[4];
  for (Int i = 0; i < 4; i++) full[i] = matrix(i);
  SkelPose chain;
  // Only the root and the chain from the spine down to the forearm are computed. The result must
  // match the full update exactly, while the hand keeps the zero matrix from create and would
  // collapse whatever is skinned to it.
  chain.create(&skel).animate(&bound, 0, 1).updateMatrixParents(body, FOREARM);
  for (Int i : {SPINE, UPPER_ARM, FOREARM}) EXPECT_TRUE(Same(chain.bones[i].matrix, full[i], 0)) << i;
  EXPECT_TRUE(Same(chain.bones[HAND].matrix, Matrix().zero(), 0));  // not reached
}

TEST_F(PoseTest, SkinningReadsTheBoneMatricesWhereTheyLie) {
  Animation a;
  Turn(a, {{"Forearm", 0.9f}});
  SkelAnim bound;
  bound.create(skel, a);
  pose.animate(&bound, 0, 1).updateMatrix(Matrix().setPos(Vec(0, 0, 4)));
  SkinPose skin = pose.skinPose();
  EXPECT_EQ(skin.bones, 4);
  // The addresses are compared, not the values: the skin refers to the pose's own matrices. It is
  // therefore usable only as long as the pose's bones stay in place.
  for (Int i = 0; i < 4; i++) EXPECT_EQ(&skin.boneMatrix(i), &pose.bones[i].matrix);
  EXPECT_TRUE(Same(skin.root, pose.root.matrix, 0));

  // A triangle skinned to the forearm lands where the forearm took it.
  struct OneTriangle : RandomMeshSource {
    Int parts() const override { return 1; }
    Int baseTris(Int) const override { return 1; }
    Int baseQuads(Int) const override { return 0; }
    Bool baseSkinned(Int) const override { return true; }
    void baseFace(Int, Int, Corner c[4]) const override {
      const Vec p[3] = {Vec(0.5f, 1.4f, 0), Vec(0.6f, 1.4f, 0), Vec(0.5f, 1.5f, 0)};
      // Skinning index 0 belongs to the root, so a bone's index is shifted by one. The single
      // weight of 255 binds each corner fully to the forearm.
      for (Int i = 0; i < 3; i++) c[i] = Corner{p[i], ByteVec4(FOREARM + 1, 0, 0, 0), ByteVec4(255, 0, 0, 0)};
    }
    Int renderTris(Int) const override { return 0; }
    Bool renderLock(Int) const override { return false; }
    void renderUnlock(Int) const override {}
    void renderTri(Int, Int, Corner[3], Bool&) const override {}
  } mesh;
  Randomizer r(UID(1, 2, 3, 4));
  Vec p = r.point(mesh, &skin);
  Vec local = p;
  Matrix inv;
  // Undoing the forearm's matrix brings the sampled point back to the rest triangle, where its
  // plane is z = 0 and its smallest x and y are 0.5 and 1.4.
  matrix(FOREARM).inverse(inv);
  local *= inv;
  EXPECT_NEAR(local.z, 0, 1e-4f);  // on the triangle's plane, carried by the forearm
  EXPECT_GE(local.x, 0.5f - 1e-4f);
  EXPECT_GE(local.y, 1.4f - 1e-4f);
}

/******************************************************************************/
// Velocities and fur

TEST_F(PoseTest, OffsetTeleportsAndMoveIsSeenAsVelocity) {
  FrameClock clock(0.1f);
  // The expected velocity uses the frame time the clock really reports, so the check does not
  // depend on its being exactly 0.1.
  Flt dt = Time.frameTime();
  pose.updateMatrix(MatrixIdentity);
  pose.updateVelocities();  // the first call only notes the centres
  EXPECT_TRUE(pose.velocities_ready);
  ExpectNear(pose.root.center, Vec(0, 0, 0));
  // A bone's centre is the middle of its length, 0.5 + 0.3 / 2 = 0.65, while the root's centre is
  // its position.
  ExpectNear(pose.bones[FOREARM].center, Vec(0.65f, 1.4f, 0));
  for (const AnimSkelBone* b : {&pose.root, &pose.bones[HAND]}) {
    EXPECT_TRUE(Equal(b->vel, Vec(0, 0, 0), 0));
    EXPECT_TRUE(Equal(b->fur_vel, Vec(0, 0, 0), 0));
  }

  // An offset carries the noted centres along, so the next measurement sees no motion. The move
  // further down leaves them behind, and the same distance then counts as speed.
  pose.offset(Vec(10, 0, 0)).updateVelocities();
  for (const AnimSkelBone* b : {&pose.root, &pose.bones[SPINE], &pose.bones[HAND]}) ExpectNear(b->vel, Vec(0, 0, 0));
  ExpectNear(pose.points[0].pos, Vec(10.85f, 1.4f, 0));

  pose.move(Vec(10, 0, 0)).updateVelocities();
  for (const AnimSkelBone* b : {&pose.root, &pose.bones[SPINE], &pose.bones[HAND]}) ExpectNear(b->vel, Vec(10 / dt, 0, 0), 1e-2f);
}

TEST_F(PoseTest, FurTrailsTowardsAClampedTarget) {
  FrameClock clock(0.5f);
  // This first call merely notes the centres, so the fur starts from zero at the next one.
  pose.updateMatrix(MatrixIdentity).updateVelocities();
  pose.updateVelocities();
  // At rest the target is gravity alone, (0, -1, 0), cut to 0.92; after half
  // a second at stiffness 0.0001 a hundredth of the way is left.
  for (const AnimSkelBone* b : {&pose.root, &pose.bones[HAND]}) ExpectNear(b->fur_vel, Vec(0, -0.92f * 0.99f, 0), 1e-5f);
  // The share still missing is the stiffness raised to the elapsed time: 0.0001 to the power 0.5
  // is 0.01, and after a second half-second 0.01 * 0.01 = 0.0001.
  pose.updateVelocities();
  ExpectNear(pose.root.fur_vel, Vec(0, -0.92f * 0.9999f, 0), 1e-5f);
}

namespace {

// Stands in for the physics world while it lives. The hooked lambdas capture nothing, so their
// values are static; the constructor resets them, and the destructor puts the default hook back
// for later tests.
struct PhysicsDouble {
  static inline Bool created = false, stepped = false;
  static inline Flt step = 0;
  PhysicsDouble() {
    created = stepped = false;
    step = 0;
    PhysicsStepSeam.created = [] { return created; };
    PhysicsStepSeam.stepped = [] { return stepped; };
    PhysicsStepSeam.stepTime = [] { return step; };
  }
  ~PhysicsDouble() { PhysicsStepSeam = PhysicsStepHook(); }
};

} // namespace

TEST_F(PoseTest, PhysicsStepModeMeasuresPerStepAndSkipsFramesWithoutOne) {
  FrameClock clock(0.1f);
  PhysicsDouble physics;
  physics.created = true;
  physics.stepped = false;
  physics.step = 0.02f;
  pose.updateMatrix(MatrixIdentity).updateVelocities();

  pose.move(Vec(1, 0, 0)).updateVelocities(true);
  EXPECT_TRUE(Equal(pose.root.vel, Vec(0, 0, 0), 0));
  // The centre has to stay at the old place when no step ran. Noting the new one would lose this
  // frame's motion before a step could measure it.
  ExpectNear(pose.root.center, Vec(0, 0, 0));

  physics.stepped = true;
  pose.updateVelocities(true);
  // The move from the skipped frame is measured now, over the length of the step: 1 / 0.02 = 50.
  ExpectNear(pose.root.vel, Vec(50, 0, 0), 1e-3f);

  physics.step = 0;  // a step of no length counts the motion as it is
  pose.move(Vec(2, 0, 0)).updateVelocities(true);
  ExpectNear(pose.root.vel, Vec(2, 0, 0));
  pose.offset(Vec(-2, 0, 0));

  // Step mode is still asked for below, but without a physics world the frame time has to be used
  // instead.
  physics.created = false;  // no world: per frame
  pose.move(Vec(1, 0, 0)).updateVelocities(true);
  ExpectNear(pose.root.vel, Vec(1 / Time.frameTime(), 0, 0), 1e-3f);

  // Only ragdoll bones measure; the others take their parent's motion.
  pose.move(Vec(0, 1, 0)).updateVelocities(false, true);
  ExpectNear(pose.bones[SPINE].center, pose.root.center);
  ExpectNear(pose.bones[FOREARM].center, pose.bones[UPPER_ARM].center);
  // The upper arm is the one ragdoll bone. Its rest middle is (0.35, 1.4, 0), and the moves and
  // the offset add 1 + 2 - 2 + 1 = 2 along x and 1 along y.
  ExpectNear(pose.bones[UPPER_ARM].center, Vec(2.35f, 2.4f, 0));  // its own middle
}

/******************************************************************************/
// Shader uploads

namespace {

// One recorded renderer call. Arguments a call does not have are stored as identity or zero, and
// for a count the index field holds the number.
struct Upload {
  char kind;  // 'i' index, 'v' velocity, 'c' count, 'a' angular velocity, 'f' fur, 'o' object matrix
  Int index;
  Matrix matrix;
  Vec vel;
};

// Records uploads in the order they arrive, so tests can check the sequence as well as the values.
// As with the physics double, the state is static because the lambdas capture nothing, and the
// default hook returns on destruction.
struct RendererDouble {
  static inline std::vector<Upload> log;
  static inline Bool blur = false;
  static inline Int mode = 0;
  RendererDouble() {
    log.clear();
    blur = false;
    mode = 0;
    RendererSeam.setMatrixIndex = [](Int i, const Matrix& m) { log.push_back({'i', i, m, Vec(0, 0, 0)}); };
    RendererSeam.setMatrixVel = [](Int i, const Matrix& m, const Vec& v) { log.push_back({'v', i, m, v}); };
    RendererSeam.setMatrixCount = [](Int n) { log.push_back({'c', n, MatrixIdentity, Vec(0, 0, 0)}); };
    RendererSeam.setObjectAngVel = [](const Vec& v) { log.push_back({'a', 0, MatrixIdentity, v}); };
    RendererSeam.setFurVel = [](Int i, const Matrix& m, const Vec& v) { log.push_back({'f', i, m, v}); };
    RendererSeam.setObjectMatrixCurrent = [](const Matrix& m) { log.push_back({'o', 0, m, Vec(0, 0, 0)}); };
    RendererSeam.motionBlur = [] { return blur; };
    RendererSeam.renderMode = [] { return mode; };
  }
  ~RendererDouble() { RendererSeam = RendererHook(); }
};

} // namespace

TEST_F(PoseTest, SetMatrixSendsTheRootFirstThenTheBones) {
  RendererDouble renderer;
  pose.updateMatrix(Matrix().setPos(Vec(0, 2, 0)));
  for (Int i = 0; i < 4; i++) pose.bones[i].vel = Vec(Flt(i), 0, 0);
  pose.root.vel = Vec(9, 0, 0);

  struct Case {
    Bool blur;
    Int mode;
    char kind;
  };
  // Velocities are sent only when blur is on and the mode is 2. The first two cases each lack one
  // of these conditions and must fall back to plain matrices.
  for (const Case& c : {Case{false, 2, 'i'}, Case{true, 1, 'i'}, Case{true, 2, 'v'}}) {
    renderer.blur = c.blur;
    renderer.mode = c.mode;
    renderer.log.clear();
    pose.setMatrix();
    const std::vector<Upload>& log = renderer.log;
    Int matrices = 5;
    // Five matrices, for the root and four bones, then the count and the object matrix make 7
    // calls; with velocities an angular velocity comes before those two, making 8.
    ASSERT_EQ(Int(log.size()), matrices + (c.kind == 'v') + 2);
    for (Int i = 0; i < matrices; i++) {
      EXPECT_EQ(log[i].kind, c.kind);
      EXPECT_EQ(log[i].index, i);
      // Slot 0 is the root and slot i holds bone i - 1, the same shift the skinned triangle uses.
      EXPECT_TRUE(Same(log[i].matrix, i ? pose.bones[i - 1].matrix : pose.root.matrix, 0));
      if (c.kind == 'v') {
        EXPECT_TRUE(Equal(log[i].vel, i ? pose.bones[i - 1].vel : pose.root.vel, 0));
      }
    }
    if (c.kind == 'v') {
      EXPECT_EQ(log[matrices].kind, 'a');
      EXPECT_TRUE(Equal(log[matrices].vel, Vec(0, 0, 0), 0));
    }
    EXPECT_EQ(log[log.size() - 2].kind, 'c');
    EXPECT_EQ(log[log.size() - 2].index, 5);
    EXPECT_EQ(log.back().kind, 'o');
    EXPECT_TRUE(Same(log.back().matrix, pose.root.matrix, 0));
  }

  renderer.log.clear();
  pose.bones[HAND].fur_vel = Vec(0, -0.5f, 0);
  pose.setFurVel();
  ASSERT_EQ(renderer.log.size(), 5u);
  EXPECT_EQ(renderer.log[0].index, 0);
  // The hand is bone 3 and so lies in slot 4.
  EXPECT_TRUE(Equal(renderer.log[4].vel, Vec(0, -0.5f, 0), 0));
  EXPECT_TRUE(Same(renderer.log[4].matrix, matrix(HAND), 0));
}

TEST(SkelPose, AtMost256MatricesReachTheShader) {
  RendererDouble renderer;
  Skeleton big;
  // With the root this makes 301 matrices, so the limit leaves room for the root and the first 255
  // bones. The shared name does no harm, as nothing here looks bones up by name.
  for (Int i = 0; i < 300; i++) AddBone(big, "Bone", i ? 0 : BoneNone, Vec(0, 0, 0));
  SkelPose pose;
  pose.create(&big).updateMatrix(MatrixIdentity).setMatrix().setFurVel();
  Int index = 0, fur = 0, count = 0;
  for (const Upload& u : renderer.log) {
    index += u.kind == 'i';
    fur += u.kind == 'f';
    if (u.kind == 'c') count = u.index;
  }
  EXPECT_EQ(index, 256);
  EXPECT_EQ(fur, 256);
  EXPECT_EQ(count, 256);
}

TEST_F(PoseTest, WithoutARendererUploadsDoNothing) {
  // No double is alive, so the default hooks are in place, and the chained calls have to get
  // through them without a renderer.
  pose.updateMatrix(MatrixIdentity).setMatrix().setFurVel();
}

/******************************************************************************/
// Records and lookups

TEST(SkelPose, SavedPosesLoadWithTheirSkeleton) {
  MemoryFiles files;
  Skeleton arm;
  Arm(arm);
  const UID id(11, 12, 13, 14);
  // The skeleton has to be available as a file, because loading a pose finds it again by its id.
  // The pointer check below shows that both poses share one loaded skeleton.
  files.add(id, SkelFile(arm));
  Skeleton* skel = Skeletons.get(id);
  ASSERT_NE(skel, nullptr);

  SkelPose pose;
  pose.create(skel, 1.5f, Matrix(Matrix3().setRotateZ(0.3f), Vec(1, 2, 3)));
  pose.fur_stiffness = 0.25f;
  pose.fur_gravity = -2;
  pose.fur_vel_scale = 0.5f;
  File f;
  f.writeMem();
  ASSERT_TRUE(pose.save(f));
  Long size = f.size();

  f.pos(0);
  SkelPose loaded;
  ASSERT_TRUE(loaded.load(f));
  EXPECT_EQ(loaded.skeleton, skel);
  EXPECT_EQ(loaded.scale, 1.5f);
  EXPECT_EQ(loaded.bones.elms(), 4);
  EXPECT_TRUE(Same(loaded.root.matrix, pose.root.matrix, 0));
  EXPECT_EQ(loaded.fur_stiffness, 0.25f);
  EXPECT_EQ(loaded.fur_gravity, -2);
  EXPECT_EQ(loaded.fur_vel_scale, 0.5f);

  Memc<Byte> bytes;
  bytes.setNum(Int(size));
  f.pos(0);
  f.get(bytes.data(), bytes.elms());
  // Each shorter prefix has to fail and leave the pose empty. At cut 0 the pose still holds the
  // good load from above, so this also shows that a failed load drops earlier content.
  for (Int cut = 0; cut < bytes.elms(); cut++) {
    File part(bytes.data(), cut);
    EXPECT_FALSE(loaded.load(part)) << cut;
    EXPECT_EQ(loaded.skeleton, nullptr);
  }
  bytes[0] = 1;  // another version
  File other(bytes.data(), bytes.elms());
  EXPECT_FALSE(loaded.load(other));
  EXPECT_EQ(loaded.bones.elms(), 0);
}

TEST_F(PoseTest, LookupsFindBonesPointsAndTypes) {
  // The types are set after the pose was created, yet the pose finds them, because it asks the
  // skeleton it points to and holds no copy of it.
  skel.setBoneTypes();
  EXPECT_EQ(pose.getBoneIndex("hand"), HAND);
  EXPECT_EQ(pose.getBone("Forearm"), &pose.bones[FOREARM]);
  EXPECT_EQ(pose.findBoneIndex(BONE_LOWER_ARM, 0, 0), FOREARM);
  EXPECT_EQ(pose.getPoint("Anchor"), &pose.points[1]);
  EXPECT_EQ(pose.findPoint("Nowhere"), nullptr);
}

TEST(SkelPoseDeathTest, LookupsThatMustSucceedEndTheProgramNamingTheSkeleton) {
  MemoryFiles files;
  Skeleton arm;
  Arm(arm);
  files.add(u"Obj/arm.skel", SkelFile(arm));
  SkelPose pose, bare;
  pose.create(Skeletons.get(u"Obj/arm.skel"));
  ASSERT_NE(pose.skeleton, nullptr);

  // The statement runs in a child process that must end with code 255, so the test itself goes on.
  // The expected text is a regular expression, which is why dots and parentheses are escaped.
  EXPECT_EXIT(pose.getBoneIndex("Tail"), testing::ExitedWithCode(255),
              "Bone \"Tail\" not found in skeleton \"Obj/arm.skel\"\\.");
  EXPECT_EXIT(pose.getPoint("Nope"), testing::ExitedWithCode(255),
              "Point \"Nope\" not found in skeleton \"Obj/arm.skel\"\\.");
  EXPECT_EXIT(pose.getSkelAnim(UID(1, 2, 3, 4)), testing::ExitedWithCode(255),
              "SkelAnim \"UID\\(1, 2, 3, 4\\)\" not found in skeleton \"Obj/arm.skel\"\\.");
  EXPECT_EXIT(pose.getSkelAnim(Str(u"walk.anim")), testing::ExitedWithCode(255),
              "SkelAnim \"walk.anim\" not found in skeleton \"Obj/arm.skel\"\\.");
  // A pose without a skeleton must still end with the message, with an empty skeleton name, and
  // not fail while reading the name.
  EXPECT_EXIT(bare.getBoneIndex("Spine"), testing::ExitedWithCode(255), "Bone \"Spine\" not found in skeleton \"\"\\.");
}

// Content's forms: what the skeleton (or a pose without one) lacks is told
// once in the log with the kind of object that looked, whatever the number
// of frames that look, and nothing is found, blended or moved.
TEST(SkelPose, ContentLookupsSayOnceWhatIsMissingAndGoOn) {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char folder[] = "/tmp/zr_pose_log_XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  const std::string path = std::string(folder) + "/log.txt";
  Char saved[1024];
  // The log name is global to the program, so it is kept here and put back before the checks, and
  // later tests log where they did before.
  Set(saved, LogFileName);
  Set(LogFileName, path.c_str());
  // Messages are told once per program run, so those already told must be forgotten first, or a
  // line an earlier test caused could be missing here.
  LogOnceForget();
  MemoryFiles files;
  Skeleton arm;
  Arm(arm);
  files.add(u"Obj/arm.skel", SkelFile(arm));
  SkelPose pose, bare;
  pose.create(Skeletons.get(u"Obj/arm.skel"));
  bare.create(nullptr);
  const Matrix before = pose.root.matrix;
  // Three identical frames would give three copies of each line if the log did not hold back
  // repeats.
  for (Int frame = 0; frame < 3; frame++) {
    EXPECT_EQ(pose.findPoint("light1", "board"), nullptr);
    EXPECT_EQ(pose.findPoint("Grip", "board"), &pose.points[0]);
    EXPECT_EQ(bare.findPoint("light1", "board"), nullptr);
    EXPECT_EQ(pose.findSkelAnim(UID(1, 2, 3, 4), "npc"), nullptr);
    EXPECT_EQ(pose.findSkelAnim(Str(u"walk.anim"), "animatable"), nullptr);
    EXPECT_EQ(pose.findSkelAnim(UID(), "npc"), nullptr);  // no animation asked for: nothing to tell
    pose.clear().animate(UID(5, 6, 7, 8), 0, 1, false, "lamp").updateMatrix(before);
    bare.clear().animate(UID(5, 6, 7, 8), 0, 1, false, "lamp");
  }
  for (Int i = 0; i < 12; i++) EXPECT_NEAR((&pose.root.matrix.x.x)[i], (&before.x.x)[i], 1e-5f) << "unmoved " << i;
  Set(LogFileName, saved);

  std::string log;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 2, SEEK_SET);  // the UTF-16 mark
    // Reads two bytes per character, the low one first. Characters outside the first 256 become a
    // question mark and carriage returns are dropped, so lines end in a plain newline as in the
    // expected texts.
    for (int lo, hi; (lo = std::fgetc(f)) != EOF && (hi = std::fgetc(f)) != EOF;)
      if (lo != '\r') log += char(hi ? '?' : lo);
    std::fclose(f);
  }
  // The file goes first, because rmdir removes only an empty folder.
  std::remove(path.c_str());
  rmdir(folder);
  // The same missing point is expected twice, since the two poses name different skeletons. The
  // last entry is just the start of a line, so the rest of that message is left open.
  const std::string lines[] = {
      "board: Point \"light1\" not found in skeleton \"Obj/arm.skel\". Drawn without it.\n",
      "board: Point \"light1\" not found in skeleton \"\". Drawn without it.\n",
      "npc: SkelAnim \"UID(1, 2, 3, 4)\" not found in skeleton \"Obj/arm.skel\". Drawn without it.\n",
      "animatable: SkelAnim \"walk.anim\" not found in skeleton \"Obj/arm.skel\". Drawn without it.\n",
      "lamp: SkelAnim \"UID(5, 6, 7, 8)\" not found in skeleton \"Obj/arm.skel\". Drawn without it.\n",
      "lamp: Can't load Animation \"",
  };
  for (const std::string& line : lines) {
    size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << line << "\n" << log;
    if (at != std::string::npos) {
      EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "once: " << line;
    }
  }
  // Finding the lines does not rule out others. The total shows that the point that was found and
  // the lookup with an empty id wrote nothing.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), Int(std::size(lines))) << log;
}
