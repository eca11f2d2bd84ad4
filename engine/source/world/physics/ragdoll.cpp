// Ragdolls: bodies and joints from a skeleton, placing them from a pose and
// driving a pose from them, the per-body settings, and the record.
//
// Sections: creation, poses, settings, record.

#include "world/physics/ragdoll.h"

#include <cstring>

#include "core/exit.h"
#include "core/file.h"
#include "core/mem_t.h"
#include "core/text.h"
#include "math/shape.h"
#include "world/physics/physics.h"

namespace ZR {

/******************************************************************************/
// Creation

// A bone's body from its segment and width: a ball when it is at least half
// as wide as long, else a capsule that reaches r before `from` and ends at
// `to`.
static Shape BoneShape(const Vec& from, const Vec& to, Flt w) {
  // For a bone of length 0.4 and width 0.25, r is 0.1 and the capsule is 0.5 high. Its centre lies
  // 0.05 before the middle, so it runs from 0.1 before `from` exactly to `to`.
  Flt length = Dist(from, to);
  Vec middle = (from + to) * 0.5f;
  if (w >= 0.5f) return Shape(Ball(length * w, middle));
  // The floor of 0.01 keeps a very thin or very short bone from getting a capsule without
  // thickness.
  Flt r = Max(length * w, 0.01f);
  Vec axis = to - from;
  axis.normalize();
  return Shape(Capsule(r, length + r, middle - axis * (r * 0.5f), axis));
}

static constexpr Flt DegRad = PI / 180;

static Vec BoneEnd(const SkelBone& b) { return b.orn.pos + b.orn.dir * b.length; }

// How a bone is joined to its parent body: a ball joint (swing, twist) or a
// hinge about an axis of the bone's own frame (x right, y perp, z dir) within
// lo..hi; angles in degrees.
struct BoneJoint {
  // Chooses how a and b are read: as the lower and upper limit of a hinge, or as the swing and
  // twist of a ball joint, where the axis is unused.
  Bool hinge;
  Vec axis;
  Flt a, b;
};

static BoneJoint JointFor(const SkelBone& bone, Int parent_type) {
  auto ball = [](Flt swing, Flt twist) { return BoneJoint{false, Vec(0), swing, twist}; };
  auto hinge = [](const Vec& axis, Flt lo, Flt hi) { return BoneJoint{true, axis, lo, hi}; };
  // The hinge axis of hands and lower arms is mirrored by the sign of type_index, so that the same
  // positive angles bend both sides the mirrored way.
  Vec side = (bone.type_index < 0) ? Vec(0, 1, 0) : Vec(0, -1, 0);
  switch (bone.type) {
    case BONE_HEAD: return parent_type == BONE_NECK ? ball(30, 35) : ball(50, 40);
    case BONE_NECK: return ball(20, 5);
    case BONE_SHOULDER: return ball(5, 5);
    case BONE_UPPER_ARM: return ball(80, 30);
    case BONE_UPPER_LEG: return ball(155, 25);
    case BONE_FOOT: return hinge(Vec(1, 0, 0), -45, 45);
    case BONE_HAND: return hinge(side, -80, 80);
    case BONE_LOWER_ARM: return hinge(side, 0, 140);
    case BONE_LOWER_LEG: return hinge(Vec(1, 0, 0), 0, 150);
    default: return ball(40, 30);
  }
}

void Ragdoll::create(const SkelPose& pose, Flt density, Bool kinematic) {
  if (!createTry(pose, density, kinematic)) Exit("Can't create Ragdoll");
}

Bool Ragdoll::createTry(const SkelPose& pose, Flt density, Bool kinematic) {
  // Clears whatever an earlier creation left, also when the pose then turns out to have no
  // skeleton.
  del();
  if (!pose.skeleton) return false;
  skeleton = pose.skeleton;
  scale = pose.scale;
  const Mems<SkelBone>& skel = skeleton->bones;
  Int count = 0;
  // Counted first so that `bones` gets its final size before any body is made; the joints and the
  // aggregate below refer to the bodies in place.
  for (const SkelBone& b : skel) count += (b.flags & BONE_RAGDOLL) != 0;
  bones.setNum(count);
  Memt<Shape> shapes;
  Int root = 0;
  const Vec origin(0);

  for (Int i = 0, n = 0; i < skel.elms(); ++i) {
    const SkelBone& b = skel[i];
    if (!(b.flags & BONE_RAGDOLL)) {
      // `resets` collects the skeleton bones that no body drives; toSkel puts them back to rest
      // and toSkelBlend moves them toward it.
      resets.New() = i;
      continue;
    }
    Vec from = b.orn.pos, to = BoneEnd(b);
    Flt w = b.width;
    if (b.type == BONE_FOOT) {  // the foot and its toe as one body, set back a little
      if (const SkelBone* toe = skeleton->findBone(BONE_TOE, b.type_index, 0)) {
        from = b.middle();
        to = BoneEnd(*toe);
        // Half the average of the two widths: 0.4 and 0.6 give 0.25. The set back below is then an
        // eighth of the segment's length.
        w = (b.width + toe->width) * 0.25f;
        Vec back = b.orn.dir * (Dist(from, to) * w * 0.5f);
        from -= back;
        to -= back;
      } else {
        w *= 0.8f;
      }
    } else if (b.type == BONE_HAND) {  // to the middle finger's end
      if (const SkelBone* finger = skeleton->findBone(BONE_FINGER, b.type_index >= 0 ? 2 : -3, 0)) {
        to = BoneEnd(*finger);
        w *= 0.6f;
      }
    } else if (b.type == BONE_SPINE && b.type_sub == 0) {
      // n is still the index this bone is about to get. The bone is also listed in `resets`,
      // because its body sets the root matrix of the pose and its own state must add nothing to
      // that.
      root = n;
      resets.New() = i;
    }
    Shape shape = BoneShape(from, to, w) * scale;
    shapes.New() = shape;
    RagdollBone& rb = bones[n++];
    Set(rb.name, b.name);
    rb.skel_bone = Byte(i);
    rb.parent = BoneNone;
    // The shape is in skeleton space at the pose's scale, and the body is not turned at creation.
    // bodyOrient relies on this when it takes a body's rotation as the change from the rest pose.
    if (!rb.body.createTry(shape, density, &origin, kinematic)) return false;
  }

  if (root > 0) {  // the root is bone 0
    // Must come before the parents are looked up, since these are stored as indexes into `bones`.
    // The shapes are swapped along because the overlap test below pairs shapes[i] with bones[i].
    Swap(&bones[0], &bones[root], Int(sizeof(RagdollBone)));
    Swap(shapes[0], shapes[root]);
  }
  // Bone 0 is left out and keeps BoneNone. For the others findBone climbs from the skeleton parent
  // to the nearest ancestor with a body, or gives 0 when there is none.
  for (Int i = bones.elms() - 1; i >= 1; --i) {
    Byte parent = skel[bones[i].skel_bone].parent;
    if (parent < skel.elms()) bones[i].parent = Byte(findBone(parent));
  }
  for (RagdollBone& rb : bones) {
    rb.body.dampingAngular(skel[rb.skel_bone].type == BONE_HEAD ? 7 : 4).dampingLinear(0.5f).sleepThreshold(0.1f);
  }

  // Kinematic bodies follow the poses given to them, so a ragdoll created kinematic gets neither
  // joints nor ignored pairs.
  if (!kinematic) {
    for (Int i = bones.elms() - 1; i >= 1; --i) {
      RagdollBone& rb = bones[i];
      // A bone at the top of the skeleton has no parent body and is joined to the root body
      // instead, so the ragdoll stays in one piece.
      RagdollBone& parent = bones[rb.parent == BoneNone ? 0 : rb.parent];
      const SkelBone& b = skel[rb.skel_bone];
      BoneJoint j = JointFor(b, skel[parent.skel_bone].type);
      // The joint sits where the bone starts, scaled as the shapes were; directions need no scale.
      Vec anchor = b.orn.pos * scale;
      if (j.hinge) {
        const Orient& o = b.orn;
        // Turns the axis from the bone's own frame into skeleton space, where the bodies stand at
        // creation.
        Vec axis = o.cross() * j.axis.x + o.perp * j.axis.y + o.dir * j.axis.z;
        joints.New().createHinge(rb.body, parent.body, anchor, axis, j.a * DegRad, j.b * DegRad);
      } else {
        joints.New().createSpherical(rb.body, parent.body, anchor, b.orn.dir, j.a * DegRad, j.b * DegRad);
      }
    }
    for (Int a = 0; a < bones.elms(); ++a)
      for (Int b = a + 1; b < bones.elms(); ++b)
        if (Intersect(shapes[a], shapes[b])) bones[a].body.ignore(bones[b].body);
  }

  WriteLockGuard guard(Physics.lock);
  if (Physx.created()) {
    // Sized for exactly the bodies of this ragdoll. Each one leaves the world as a single actor
    // and joins the aggregate, which then enters the world as a whole.
    aggregate = Physx.world->createAggregate(bones.elms(), true);
    for (RagdollBone& rb : bones) {
      Physx.world->remove(*rb.body.actor, false);
      aggregate->add(*rb.body.actor);
    }
    Physx.world->add(*aggregate);
  }
  return true;
}

Ragdoll& Ragdoll::del() {
  // Joints go first, while the bodies they connect still exist; the aggregate is released after
  // its bodies.
  for (Joint& j : joints) j.del();
  joints.del();
  bones.del();
  resets.del();
  if (aggregate) {
    WriteLockGuard guard(Physics.lock);
    aggregate->release();
    aggregate = nullptr;
  }
  // With no skeleton the pose functions return at once until the next creation.
  scale = 0;
  skeleton = nullptr;
  return *this;
}

// Returns the index in `bones` of the body that carries a skeleton bone: its own, else that of the
// nearest ancestor with one. A finger without a body gives the hand's body if the hand has one.
// The result is 0, the root, when no ancestor has a body, and -1 only for an empty ragdoll.
Int Ragdoll::findBone(Int skel_bone) const {
  if (!bones.elms()) return -1;
  if (!skeleton) return 0;
  const Mems<SkelBone>& skel = skeleton->bones;
  // Parents precede their children, so the walk ends; the count bounds it all the same.
  for (Int b = skel_bone, steps = 0; InRange(b, skel.elms()) && steps <= skel.elms(); b = skel[b].parent, ++steps)
    for (Int i = 0; i < bones.elms(); ++i)
      if (bones[i].skel_bone == b) return i;
  return 0;
}

/******************************************************************************/
// Poses

Ragdoll& Ragdoll::fromSkel(const SkelPose& pose, const Vec& vel, Bool teleport) {
  // Bone indexes mean something only within one skeleton, so a pose of another one is ignored.
  if (pose.skeleton != skeleton || !skeleton) return *this;
  // Kinematic bodies are given a target to move to, unless a teleport is asked for. Only the root
  // is tested, and its answer is used for every body.
  Bool targets = !teleport && bones.elms() && bones[0].body.kinematic();
  for (Int i = bones.elms() - 1; i >= 0; --i) {
    RagdollBone& rb = bones[i];
    if (rb.skel_bone >= pose.bones.elms()) continue;
    Matrix m = pose.bones[rb.skel_bone].matrix;
    // The pose's axes carry the ragdoll's scale, while the shapes were scaled at creation, so the
    // scale is taken out of the axes. The position stays as it is.
    if (scale != 1) m.orn() /= scale;
    if (targets) {
      rb.body.kinematicMatrix(m);
    } else {
      rb.body.matrix(m).vel(vel).angVel(Vec(0));
    }
  }
  return *this;
}

// The pose state of body i: its skeleton bone's rest orientation carried by
// the body's rotation, relative to the parent skeleton bone's rest
// orientation carried by the parent body's rotation (or, for a bone at the
// top of the skeleton, to the root's rotation).
Orient Ragdoll::bodyOrient(Int i, const Matrix3& root) const {
  const Mems<SkelBone>& skel = skeleton->bones;
  const RagdollBone& rb = bones[i];
  const SkelBone& b = skel[rb.skel_bone];
  Orient o = b.orn, parent(root);
  // While no body has turned, both rotations are identity and the result is the bone's rest
  // orientation relative to its parent's.
  o.mul(rb.body.orn(), true);
  if (b.parent < skel.elms()) {
    parent = skel[b.parent].orn;
    // A skeleton parent without a body is carried by the body found for it by findBone, as if
    // fixed to that ancestor.
    parent.mul(rb.parent != BoneNone ? bones[rb.parent].body.orn() : root, true);
  }
  Orient relative;
  relative.relative(o, &parent);
  return relative;
}

Ragdoll& Ragdoll::toSkel(SkelPose& pose) {
  if (pose.skeleton != skeleton || !skeleton || !bones.elms()) return *this;
  // The pose may hold fewer bones than the skeleton; indexes from n on are skipped.
  Int n = Min(skeleton->bones.elms(), pose.bones.elms());
  pose.root.clear();
  for (Int r : resets)
    if (r < n) pose.bones[r].clear();
  Matrix root = bones[0].body.matrix();
  // Starts at 1: body 0 goes into the pose as the root matrix.
  for (Int i = 1; i < bones.elms(); ++i) {
    if (bones[i].skel_bone >= n) continue;
    AnimSkelBone& state = pose.bones[bones[i].skel_bone];
    state.clear();
    state.orn = bodyOrient(i, root.orn());
  }
  // Comes last, as the matrices follow from the bone states set above.
  pose.updateMatrix(root);
  return *this;
}

Ragdoll& Ragdoll::toSkelBlend(SkelPose& pose, Flt blend) {
  if (pose.skeleton != skeleton || !skeleton || !bones.elms()) return *this;
  const Mems<SkelBone>& skel = skeleton->bones;
  Int n = Min(skel.elms(), pose.bones.elms());
  // A blend of 0 keeps the pose and 1 gives the ragdoll; at 0.25 each state is three quarters old
  // and one quarter new. The value is not clamped here.
  Flt keep = 1 - blend;
  for (Int r : resets) {  // toward the rest pose
    if (r >= n) continue;
    Orient rest;
    // A bone at the top of the skeleton has no parent to be relative to, hence the null.
    rest.relative(skel[r].orn, skel[r].parent < skel.elms() ? &skel[skel[r].parent].orn : nullptr);
    pose.bones[r].orn *= keep;
    pose.bones[r].orn += rest * blend;
  }
  Matrix now = pose.root.matrix, body = bones[0].body.matrix();
  // Takes the pose's scale out of the axes so that they mix evenly with the body's unscaled ones;
  // a scale of 0 is left alone to avoid the division.
  if (pose.scale) now.orn() /= pose.scale;
  for (Int i = 1; i < bones.elms(); ++i) {
    if (bones[i].skel_bone >= n) continue;
    AnimSkelBone& state = pose.bones[bones[i].skel_bone];
    state.orn *= keep;
    state.orn += bodyOrient(i, body.orn()) * blend;
  }
  Matrix m;
  m.x = now.x * keep + body.x * blend;
  m.y = now.y * keep + body.y * blend;
  m.z = now.z * keep + body.z * blend;
  m.pos = now.pos * keep + body.pos * blend;
  // A mix of two unit axes is shorter than 1: halfway between two perpendicular ones it is about
  // 0.71. Without this the pose would shrink during the blend.
  m.orn().normalize();
  pose.updateMatrix(m);
  return *this;
}

/******************************************************************************/
// Settings

Ragdoll& Ragdoll::active(Bool on) {
  for (RagdollBone& rb : bones) {
    Actor& a = rb.body;
    if (on) {
      // Waking comes last, once the body is dynamic again and can fall under the simulation.
      a.collision(true).ray(true).kinematic(false).sleep(false);
    } else {
      // The velocities are cleared before the switch to kinematic, so no old motion is left for a
      // later activation.
      a.collision(false).ray(false).vel(Vec(0)).angVel(Vec(0)).kinematic(true).sleep(true);
    }
  }
  return *this;
}

// Each setting goes to every body.
#define ZR_RAGDOLL_EACH(NAME, TYPE)                   \
  Ragdoll& Ragdoll::NAME(TYPE value) {                \
    for (RagdollBone& rb : bones) rb.body.NAME(value); \
    return *this;                                     \
  }
ZR_RAGDOLL_EACH(dominance, Byte)
ZR_RAGDOLL_EACH(user, Ptr)
ZR_RAGDOLL_EACH(obj, Ptr)
ZR_RAGDOLL_EACH(gravity, Bool)
ZR_RAGDOLL_EACH(kinematic, Bool)
ZR_RAGDOLL_EACH(ray, Bool)
ZR_RAGDOLL_EACH(collision, Bool)
ZR_RAGDOLL_EACH(sleep, Bool)
ZR_RAGDOLL_EACH(ccd, Bool)
ZR_RAGDOLL_EACH(sleepThreshold, Flt)
#undef ZR_RAGDOLL_EACH

Ragdoll& Ragdoll::group(Int g) {
  // Checked here for the whole ragdoll; a group outside 0..31 changes no body.
  if (InRange(g, PhysGroups))
    for (RagdollBone& rb : bones) rb.body.group(Byte(g));
  return *this;
}

Ragdoll& Ragdoll::ignore(Actor& actor, Bool on) {
  for (RagdollBone& rb : bones) rb.body.ignore(actor, on);
  return *this;
}

Ragdoll& Ragdoll::pos(const Vec& p) {
  if (bones.elms()) {
    // Every body moves by the same offset, which keeps the ragdoll's shape: with the root at x 2
    // and p at x 5, all move by 3. Rotations and velocities are not set.
    Vec delta = p - bones[0].body.pos();
    for (RagdollBone& rb : bones) rb.body.pos(rb.body.pos() + delta);
  }
  return *this;
}

Vec Ragdoll::pos() const { return bones.elms() ? bones[0].body.pos() : Vec(0); }

/******************************************************************************/
// Record

static constexpr Int RagdollRecordSize = 15, BodyRecordSize = 72;
// Three bytes, of which save fills two and leaves the third 0, then the user value, the flags and
// the sleep threshold at offsets 3, 7 and 11.
static_assert(3 + 4 + 4 + sizeof(Flt) == RagdollRecordSize, "the ragdoll record is 15 bytes");
// Two vectors of 12 bytes and a matrix of 48; save and ApplyBody copy with these sizes written
// out.
static_assert(2 * sizeof(Vec) + sizeof(Matrix) == BodyRecordSize, "a body record is 72 bytes");

enum : UInt {
  // These bits are stored in the record, so changing one changes the meaning of saved data.
  RAGDOLL_KINEMATIC = 0x10, RAGDOLL_GRAVITY = 0x20, RAGDOLL_RAY = 0x40, RAGDOLL_COLLISION = 0x80,
  RAGDOLL_SLEEP = 0x200, RAGDOLL_CCD = 0x400,
};

Bool Ragdoll::save(File& f, Bool bodies) const {
  f.putVarUInt(0);
  Byte raw[RagdollRecordSize] = {};
  // The settings are taken from the root body alone and load gives them to every body, so
  // differences between bodies are not kept. An empty ragdoll writes zeros.
  if (bones.elms()) {
    const Actor& a = bones[0].body;
    raw[0] = a.group();
    raw[1] = a.dominance();
    // The user value is a pointer: only its low half fits, and it means
    // nothing to a later run (load never applies it).
    UInt user = UInt(UIntPtr(a.user()));
    UInt flags = (a.kinematic() ? RAGDOLL_KINEMATIC : 0u) | (a.gravity() ? RAGDOLL_GRAVITY : 0u) |
                 (a.ray() ? RAGDOLL_RAY : 0u) | (a.collision() ? RAGDOLL_COLLISION : 0u) |
                 (a.sleep() ? RAGDOLL_SLEEP : 0u) | (a.ccd() ? RAGDOLL_CCD : 0u);
    Flt threshold = a.sleepThreshold();
    std::memcpy(raw + 3, &user, 4);
    std::memcpy(raw + 7, &flags, 4);
    std::memcpy(raw + 11, &threshold, 4);
  }
  f.put(raw, RagdollRecordSize);
  f.putByte(bodies);
  if (bodies) {
    // The count goes first so that load can tell whether the records fit its own bodies.
    f.put(bones.elms());
    for (const RagdollBone& rb : bones) {
      Byte body[BodyRecordSize];
      Vec vel = rb.body.vel(), ang_vel = rb.body.angVel();
      Matrix pose = rb.body.matrix();
      std::memcpy(body, &vel, 12);
      std::memcpy(body + 12, &ang_vel, 12);
      std::memcpy(body + 24, &pose, 48);
      f.put(body, BodyRecordSize);
    }
  }
  return f.ok();
}

// Reads the layout save writes: velocity at 0, angular velocity at 12, pose at 24. The copies go
// through memcpy because the bytes need not be aligned.
static void ApplyBody(Actor& a, const Byte record[BodyRecordSize]) {
  Vec vel, ang_vel;
  Matrix pose;
  std::memcpy(&vel, record, 12);
  std::memcpy(&ang_vel, record + 12, 12);
  std::memcpy(&pose, record + 24, 48);
  a.vel(vel).angVel(ang_vel).matrix(pose);
}

// Applies a record to the bodies that exist and creates none, so the ragdoll has to be created
// first.
Bool Ragdoll::load(File& f) {
  Byte raw[RagdollRecordSize];
  // Another version or a short header returns before any body is touched.
  if (f.getVarUInt() != 0 || !f.ok() || !f.getNoFill(raw, RagdollRecordSize)) return false;
  UInt flags;
  Flt threshold;
  std::memcpy(&flags, raw + 7, 4);
  std::memcpy(&threshold, raw + 11, 4);
  for (RagdollBone& rb : bones) {
    rb.body.group(raw[0]).dominance(raw[1]).sleepThreshold(threshold);
    rb.body.kinematic(flags & RAGDOLL_KINEMATIC).gravity(flags & RAGDOLL_GRAVITY).ray(flags & RAGDOLL_RAY);
    rb.body.collision(flags & RAGDOLL_COLLISION).sleep(flags & RAGDOLL_SLEEP).ccd(flags & RAGDOLL_CCD);
  }
  if (f.getByte()) {
    Int count = f.getT<Int>();
    Byte record[BodyRecordSize];
    // Records carry no bone names: with equal counts they are matched by index alone.
    if (count == bones.elms()) {
      for (RagdollBone& rb : bones)
        if (f.getNoFill(record, BodyRecordSize)) ApplyBody(rb.body, record);
    } else if (count > 0 && f.getNoFill(record, BodyRecordSize)) {
      // Records for another ragdoll: every body takes the first one.
      for (RagdollBone& rb : bones) ApplyBody(rb.body, record);
      // The first record is already read, so a count of 20 leaves 19 * 72 = 1368 bytes to skip.
      // Long keeps the product from overflowing when the count is huge.
      Long rest = Long(count - 1) * BodyRecordSize;
      if (rest > f.left()) return false;  // fewer records than it counts
      // Leaves the file behind the last record, where whatever the caller stored next begins.
      f.pos(f.pos() + rest);
    }
  }
  return f.ok();
}

} // namespace ZR
