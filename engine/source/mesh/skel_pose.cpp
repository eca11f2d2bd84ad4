/*
 * Turns animation tracks into the world matrices of a skeleton's bones. In a frame the states are
 * cleared, animate adds weighted keys to them, updateMatrix builds the matrices from the root
 * down, and updateVelocities compares the new positions with those of its last run. The renderer
 * uploads and the skin view then read the matrices, so they come last. A pose has to be created
 * for its skeleton first, which sizes the bone and point arrays. The editing calls shift finished
 * matrices, and the next updateMatrix overwrites that shift.
 */
#include "mesh/skel_pose.h"

#include "core/exit.h"
#include "core/file.h"
#include "core/log.h"
#include "core/mem_t.h"
#include "core/time.h"
#include "core/uid.h"
#include "graphics/renderer_hook.h"
#include "mesh/motion.h"
#include "mesh/physics_step.h"

// Sections: states · animating · matrices · velocities · editing · lookups ·
// shader uploads · records

namespace ZR {

PhysicsStepHook PhysicsStepSeam;

static Bool Any(const Vec& v) { return v.x || v.y || v.z; }

/******************************************************************************/
// States

AnimSkelBone& AnimSkelBone::zero() {
  *this = AnimSkelBone{};
  return *this;
}

// Clears only what a frame gathers: the keyed values, rot and roll, and the manual and extra
// flags, which therefore have to be set again after each clear. The disabled flags, the matrices
// and the velocities stay.
AnimSkelBone& AnimSkelBone::clear() {
  orn.zero();
  rot.zero();
  roll = 0;
  pos.zero();
  scale.zero();
  manual = extra = false;
  return *this;
}

SkelPose& SkelPose::create(Skeleton* skel, Flt s, const Matrix& initial_matrix) {
  velocities_ready = false;
  scale = s;
  skeleton = skel;
  if (skel) {
    // The arrays run parallel to the skeleton's: entry i of the pose belongs to bone or point i of
    // the skeleton.
    bones.setNum(skel->bones.elms());
    points.setNum(skel->points.elms());
    for (AnimSkelBone& b : bones) b.zero();
    for (OrientPos& p : points) p.zero();
  } else {
    bones.del();
    points.del();
  }
  fur_stiffness = 0.0001f;
  fur_gravity = -1;
  fur_vel_scale = -0.75f;
  root.zero();
  root.center = initial_matrix.pos;
  root.matrix = initial_matrix;
  // Gives the axes the length s whatever scale the passed matrix had, so only s decides the size
  // of the pose.
  root.matrix.orn().normalize(s);
  return *this;
}

SkelPose& SkelPose::del() {
  bones.del();
  points.del();
  fur_stiffness = fur_gravity = fur_vel_scale = 0;
  root.zero();
  velocities_ready = false;
  scale = 0;
  // The skeleton is only let go here, not freed; the pose does not own it.
  skeleton = nullptr;
  return *this;
}

SkelPose& SkelPose::clear() {
  root.clear();
  for (AnimSkelBone& b : bones) b.clear();
  return *this;
}

// Taking the smaller count keeps an index below it valid in both arrays, should their sizes
// differ.
Int SkelPose::skelBones() const { return skeleton ? Min(skeleton->bones.elms(), bones.elms()) : 0; }

/******************************************************************************/
// Animating

// Adds one track set to a state: the evaluated values times blend; with
// replace, what the state held is first weakened to weight.
static void Animate(AnimSkelBone& state, const AnimKeys& keys, const AnimParams& p, Flt blend, Flt weight, Bool replace) {
  if (state.disabled) return;
  Orient o;
  // A channel that yields no value leaves the state untouched, even with replace. Otherwise, with
  // replace and a blend of 0.25, the state keeps 0.75 of what it held and gains 0.25 of the new
  // value.
  if (keys.orn(o, p)) {
    if (replace) state.orn *= weight;
    // Directions are summed as plain vectors and are in general no longer unit length or
    // perpendicular; updateRoot and updateBone orthonormalize a copy before use.
    state.orn.dir += o.dir * blend;
    state.orn.perp += o.perp * blend;
  }
  Vec v;
  if (keys.pos(v, p)) {
    if (replace) state.pos *= weight;
    state.pos += v * blend;
  }
  if (keys.scale(v, p)) {
    if (replace) state.scale *= weight;
    state.scale += v * blend;
  }
}

SkelPose& SkelPose::animate(const SkelAnim* skel_anim, Flt time, Flt blend, Bool replace) {
  if (blend <= EPS || !skel_anim || !skel_anim->animation) return *this;
  const Animation& anim = *skel_anim->animation;
  AnimParams p(anim, time);
  // A blend above 1 gives weight 0 rather than a negative one, which would turn the old state
  // around.
  Flt weight = Sat(1 - blend);
  Animate(root, anim.root, p, blend, weight, replace);
  for (Int n = Min(anim.bones.elms(), skel_anim->bone_map.elms()) - 1; n >= 0; n--) {
    // The map leads from the animation's bone n to the pose's bone b; entries at or above the
    // pose's bone count are skipped.
    Int b = skel_anim->bone_map[n];
    if (b < bones.elms()) Animate(bones[b], anim.bones[n].keys, p, blend, weight, replace);
  }
  return *this;
}

SkelPose& SkelPose::animate(const UID& animation_id, Flt time, Flt blend, Bool replace, CChar8* owner) {
  if (!animation_id.valid() || blend <= EPS) return *this;
  // A failed lookup passes null on, and the overload above then leaves the pose as it is.
  if (skeleton) return animate(findSkelAnim(animation_id, owner), time, blend, replace);
  // Without a skeleton only the body moves.
  const Animation* anim = Animations.get(animation_id, nullptr, false);
  if (!anim) {
    LogOnce(Str(owner ? owner : "") + ": Can't load Animation \"" + animation_id.asFileName() + "\". Drawn without it.");
    return *this;
  }
  Animate(root, anim->root, AnimParams(*anim, time), blend, Sat(1 - blend), replace);
  return *this;
}

SkelPose& SkelPose::animate(const Motion& motion, Bool replace) {
  // The blend of a Motion runs linearly in time; the easing is applied only here, on reading, so
  // the fades keep their timing.
  if (motion.skel_anim) animate(motion.skel_anim, motion.time, SmoothCube(motion.blend), replace);
  return *this;
}

/******************************************************************************/
// Matrices

static void ScaleAxes(Matrix3& m, const Vec& s) {
  m.x *= ScaleFactor(s.x);
  m.y *= ScaleFactor(s.y);
  m.z *= ScaleFactor(s.z);
}

void SkelPose::updateRoot(const Matrix& body) {
  AnimSkelBone& r = root;
  // A disabled root ignores its keys and offsets and takes the body's matrix, with only the pose's
  // scale applied.
  if (r.disabled) {
    r.matrix = body;
    r.matrix.orn().scale(scale);
    return;
  }
  Orient o = r.orn;
  Bool orn_ok = o.orthonormalize();
  Matrix3 m3;
  Bool rotated = true;
  if (Any(r.rot) || r.roll) {
    Vec axis = r.rot;
    // rot holds the axis times the angle, so normalising it returns the angle. With roll alone,
    // rot is zero and so is the angle.
    Flt angle = axis.normalize();
    // Vectors stand left of matrices here, so the turns apply in reading order: roll about z, then
    // rot, then the keyed orientation.
    if (r.roll) m3.setRotateZ(r.roll).rotate(axis, angle);
    else m3.setRotate(axis, angle);
    if (orn_ok) m3 *= Matrix3(o);
  } else if (orn_ok) {
    m3 = Matrix3(o);
  } else {
    rotated = false;
  }
  if (rotated) {
    if (Any(r.scale)) ScaleAxes(m3, r.scale);
    Matrix m(m3, r.pos);
    if (scale != 1) m.scale(scale);
    m.mul(body, r.matrix);
    return;
  }
  r.matrix = body;
  if (scale != 1) r.matrix.orn().scale(scale);
  // The offset uses axes that carry the pose's scale but not yet the root's own. Swapping this
  // line with the next would let r.scale stretch the offset, which the rotated branch above does
  // not do.
  if (Any(r.pos)) r.matrix.pos += r.pos * r.matrix.orn();
  if (Any(r.scale)) ScaleAxes(r.matrix, r.scale);
}

// Animation keys are relative to the parent's rest frame; the result turns
// the bone about its rest start and then moves with its parent.
void SkelPose::updateBone(Int i) {
  const Mems<SkelBone>& skel = skeleton->bones;
  const SkelBone& sb = skel[i];
  Int parent = sb.parent;
  const SkelBone* ps = (parent < skel.elms()) ? &skel[parent] : nullptr;
  // A parent index outside the array means the bone hangs on the root. The parent's matrix is read
  // as it stands, so the parent must have been updated first.
  const AnimSkelBone& pb = (parent < bones.elms()) ? bones[parent] : root;
  AnimSkelBone& b = bones[i];

  // A manual matrix wins over the disabled flag and over all keys, and is taken as a finished
  // world matrix.
  if (b.manual) {
    b.matrix = b.manual_matrix;
  } else if (b.disabled) {
    // With the parent's matrix unchanged, the bone keeps its rest placement relative to the
    // parent.
    b.matrix = pb.matrix;
  } else {
    Matrix3 rest;  // the parent's rest frame
    if (ps) rest = Matrix3(ps->orn);
    Orient o = b.orn;
    Bool orn_ok = o.orthonormalize();
    if (orn_ok && ps) o.mul(rest, true);
    Matrix3 m3;
    Bool rigid = false;
    if (Any(b.rot) || b.roll) {
      Vec axis = b.rot;
      Flt angle = axis.normalize();
      if (ps) axis *= rest;
      // roll turns about the bone's own rest direction; rot follows, about an axis that was just
      // taken out of the parent's rest frame.
      if (b.roll) m3.setRotate(sb.orn.dir, b.roll).rotate(axis, angle);
      else m3.setRotate(axis, angle);
      if (orn_ok) {
        Matrix3 t;
        // The rotation from the rest orientation to the keyed one, so keys equal to the rest pose
        // leave the bone unturned.
        GetTransform(t, sb.orn, o);
        m3 *= t;
      }
    } else if (orn_ok) {
      GetTransform(m3, sb.orn, o);
    } else if (Any(b.scale)) {
      m3.identity();
    } else {
      rigid = true;
    }
    Vec p = b.pos;
    if (ps) p *= rest;
    if (rigid) {
      // Nothing turns or scales the bone, so the parent's matrix is copied without a matrix
      // product and only an offset is added.
      b.matrix = pb.matrix;
      if (Any(b.pos)) b.matrix.pos += p * pb.matrix.orn();
    } else {
      if (Any(b.scale)) {
        // Scaling has to follow the bone's axes after its turn; along the unturned rest axes it
        // would skew a rotated bone.
        Orient e = sb.orn;  // the rest axes, turned with the bone
        e.mul(m3);
        m3.scale(e.cross(), ScaleFactor(b.scale.x));
        m3.scale(e.perp, ScaleFactor(b.scale.y));
        m3.scale(e.dir, ScaleFactor(b.scale.z));
      }
      // The translation keeps the rest start in place. For a start at (0, 2, 0) that m3 turns to
      // (-2, 0, 0), it is (2, 2, 0), which brings the start back to (0, 2, 0). The matrix thus
      // maps rest positions of the whole skeleton, not positions local to the bone.
      Matrix local(m3, sb.orn.pos - sb.orn.pos * m3);
      if (Any(b.pos)) local.pos += p;
      local.mul(pb.matrix, b.matrix);
    }
  }
  // Applied last, about the bone's start in the world, and also to manual and disabled bones.
  // Children updated afterwards inherit it through this matrix.
  if (b.extra) b.matrix.transformAt(sb.orn.pos * b.matrix, b.extra_matrix);
}

SkelPose& SkelPose::updateMatrix(const Matrix& body_matrix) {
  updateRoot(body_matrix);
  Int n = skelBones();
  // The ascending order relies on parents being stored before their children; a child visited
  // earlier would use its parent's matrix from the last update.
  for (Int i = 0; i < n; i++) updateBone(i);
  if (skeleton)
    for (Int i = Min(points.elms(), skeleton->points.elms()) - 1; i >= 0; i--) {
      const SkelPoint& sp = skeleton->points[i];
      points[i] = sp.orn;
      // Points whose bone index is out of range hang on the root.
      points[i].mul((sp.bone < n) ? bones[sp.bone].matrix : root.matrix);
    }
  return *this;
}

// Updates just the root, one bone and the ancestors between them; other bones and all points keep
// their earlier matrices. An index out of range updates the root alone.
SkelPose& SkelPose::updateMatrixParents(const Matrix& body_matrix, Int bone) {
  updateRoot(body_matrix);
  Int n = skelBones();
  if (!InRange(bone, n)) return *this;
  Memt<Byte, 256> chain;  // the bone, then its ancestors upwards
  for (Int cur = bone;;) {
    chain.New() = Byte(cur);
    Int p = skeleton->bones[cur].parent;
    // Each step must go to a smaller index, so the walk ends even if parent indexes form a loop.
    // Bone 7 with parents 3 and 0 gives the chain 7, 3, 0, which is then updated as 0, 3, 7.
    if (p >= n || p >= cur) break;
    cur = p;
  }
  for (Int k = chain.elms() - 1; k >= 0; k--) updateBone(chain[k]);
  return *this;
}

/******************************************************************************/
// Velocities

Vec SkelPose::middle(Int i) const { return skeleton->bones[i].middle() * bones[i].matrix; }

SkelPose& SkelPose::updateVelocities(Bool physics_step, Bool ragdoll_bones_only) {
  Int n = skelBones();
  // The first run after create only records the positions; measuring against centers never set
  // would give a huge false velocity.
  if (!velocities_ready) {
    root.center = root.matrix.pos;
    for (Int i = 0; i < n; i++) bones[i].center = middle(i);
    velocities_ready = true;
    return *this;
  }
  Flt dt = Time.frameTime(), step = dt;
  if (physics_step && PhysicsStepSeam.worldExists()) {
    // Bodies driven by the physics move only in frames that stepped it.
    if (!PhysicsStepSeam.stepped || !PhysicsStepSeam.stepped()) return *this;
    step = PhysicsStepSeam.stepTime ? PhysicsStepSeam.stepTime() : 0;
  }
  // A step of almost no time would divide by zero; the plain displacement is used as the velocity
  // instead.
  Flt k = (step > EPS) ? 1 / step : 1;

  auto follow = [&](AnimSkelBone& b, const Vec& center) {
    b.vel = (center - b.center) * k;
    b.center = center;
    // The negative default scale makes fur trail behind the motion. At velocity (1, 0, 0) the
    // defaults give (-0.75, -1, 0) of length 1.25, which is cut to about (-0.55, -0.74, 0).
    Vec target(b.vel.x * fur_vel_scale, b.vel.y * fur_vel_scale + fur_gravity, b.vel.z * fur_vel_scale);
    target.clampLength(0.92f);
    AdjustTime(b.fur_vel, target, fur_stiffness, dt);
  };
  follow(root, root.matrix.pos);
  for (Int i = 0; i < n; i++) {
    const SkelBone& sb = skeleton->bones[i];
    AnimSkelBone& b = bones[i];
    if (!ragdoll_bones_only || (sb.flags & BONE_RAGDOLL)) {
      follow(b, middle(i));
    } else {
      const AnimSkelBone& p = (sb.parent < n) ? bones[sb.parent] : root;
      // The parent was handled earlier in this loop, so its values are this frame's. Chains of
      // bones without the flag pass on those of their nearest flagged ancestor, or of the root.
      b.center = p.center;
      b.vel = p.vel;
      b.fur_vel = p.fur_vel;
    }
  }
  return *this;
}

/******************************************************************************/
// Editing

SkelPose& SkelPose::offset(const Vec& delta) {
  root.matrix.pos += delta;
  // Shifting the centers with the matrices hides the jump from updateVelocities. move leaves the
  // centers alone, so there the same shift counts as motion.
  root.center += delta;
  for (AnimSkelBone& b : bones) {
    b.matrix.pos += delta;
    b.center += delta;
  }
  for (OrientPos& p : points) p.pos += delta;
  return *this;
}

SkelPose& SkelPose::move(const Vec& delta) {
  root.matrix.pos += delta;
  for (AnimSkelBone& b : bones) b.matrix.pos += delta;
  for (OrientPos& p : points) p.pos += delta;
  return *this;
}

SkelPose& SkelPose::disable(Int bone, Bool on) {
  if (InRange(bone, bones.elms())) bones[bone].disabled = on;
  return *this;
}

// Down the child ranges, which lie after their bone.
static void DisableDescendants(const Skeleton& skel, Mems<AnimSkelBone>& bones, Int bone, Bool on) {
  BoneChildren children(skel.bones, bone);
  for (Int k = children.from, end = Min(children.to, bones.elms()); k < end; k++) {
    bones[k].disabled = on;
    DisableDescendants(skel, bones, k, on);
  }
}

SkelPose& SkelPose::disableChildren(Int bone, Bool on) {
  // A repeated call with the same value changes nothing, so flags set since with disable survive
  // it. A call that does switch overwrites the flag of every descendant, including those set
  // singly.
  if (!InRange(bone, bones.elms()) || bones[bone].disabled_children == on) return *this;
  bones[bone].disabled_children = on;
  if (skeleton && bone < skeleton->bones.elms()) DisableDescendants(*skeleton, bones, bone, on);
  return *this;
}

/******************************************************************************/
// Lookups

// `what "name" not found in skeleton "file".`
static Str NotFoundText(CChar8* what, const Str& name, const Skeleton* skel) {
  CChar* file = skel ? Skeletons.name(skel) : nullptr;
  return Str(what) + " \"" + name + "\" not found in skeleton \"" + (file ? file : u"") + "\".";
}

[[noreturn]] static void NotFound(CChar8* what, const Str& name, const Skeleton* skel) {
  // The get lookups end the program through this when a name is missing, so their callers need no
  // null check; the find lookups return null or -1.
  Exit(NotFoundText(what, name, skel));
}

// The same text after the owner's kind, once a run.
static void TellNotFound(CChar8* owner, CChar8* what, const Str& name, const Skeleton* skel) {
  LogOnce(Str(owner ? owner : "") + ": " + NotFoundText(what, name, skel) + " Drawn without it.");
}

Int SkelPose::findBoneIndex(Int type, Int type_index, Int type_sub) const {
  return skeleton ? skeleton->findBoneIndex(type, type_index, type_sub) : -1;
}

Int SkelPose::getBoneIndex(CChar8* name) const {
  Int i = skeleton ? skeleton->findBoneIndex(name) : -1;
  // Tested against the pose's own array, so the returned index can be used on bones directly.
  if (!InRange(i, bones.elms())) NotFound("Bone", name, skeleton);
  return i;
}

OrientPos* SkelPose::findPoint(CChar8* name) {
  Int i = skeleton ? skeleton->findPointIndex(name) : -1;
  return InRange(i, points.elms()) ? &points[i] : nullptr;
}

OrientPos* SkelPose::getPoint(CChar8* name) {
  OrientPos* p = findPoint(name);
  if (!p) NotFound("Point", name, skeleton);
  return p;
}

OrientPos* SkelPose::findPoint(CChar8* name, CChar8* owner) {
  OrientPos* p = findPoint(name);
  if (!p) TellNotFound(owner, "Point", name, skeleton);
  return p;
}

SkelAnim* SkelPose::findSkelAnim(const UID& animation_id, CChar8* owner) const {
  SkelAnim* s = findSkelAnim(animation_id);
  // An id that is not valid counts as no animation wanted and gives null without a log line.
  if (!s && animation_id.valid()) TellNotFound(owner, "SkelAnim", animation_id.asText(), skeleton);
  return s;
}

SkelAnim* SkelPose::findSkelAnim(const Str& name, CChar8* owner) const {
  SkelAnim* s = skeleton && name.is() ? skeleton->skel_anims.get(name(), nullptr, false) : nullptr;
  if (!s && name.is()) TellNotFound(owner, "SkelAnim", name, skeleton);
  return s;
}

SkelAnim* SkelPose::findSkelAnim(const UID& animation_id) const {
  return skeleton ? skeleton->skel_anims.get(animation_id, nullptr, false) : nullptr;
}

SkelAnim* SkelPose::getSkelAnim(const UID& animation_id) const {
  SkelAnim* s = findSkelAnim(animation_id);
  if (!s) NotFound("SkelAnim", animation_id.asText(), skeleton);
  return s;
}

SkelAnim* SkelPose::getSkelAnim(const Str& name) const {
  SkelAnim* s = skeleton ? skeleton->skel_anims.get(name(), nullptr, false) : nullptr;
  if (!s) NotFound("SkelAnim", name, skeleton);
  return s;
}

/******************************************************************************/
// Shader uploads

const SkelPose& SkelPose::setMatrix() const {
  const RendererHook& r = RendererSeam;
  // Slot 0 is the root and bone i goes to slot i + 1, so a pose of 30 bones uploads 31 matrices.
  // Bones from BonesMax on are not uploaded.
  Int n = Min(bones.elms(), BonesMax);
  if (r.motionBlurOn() && r.mode() == 2) {
    if (r.setMatrixVel) {
      r.setMatrixVel(0, root.matrix, root.vel);
      for (Int i = 0; i < n; i++) r.setMatrixVel(i + 1, bones[i].matrix, bones[i].vel);
    }
    if (r.setObjectAngVel) r.setObjectAngVel(VecZero);
  } else if (r.setMatrixIndex) {
    r.setMatrixIndex(0, root.matrix);
    for (Int i = 0; i < n; i++) r.setMatrixIndex(i + 1, bones[i].matrix);
  }
  if (r.setMatrixCount) r.setMatrixCount(n + 1);
  if (r.setObjectMatrixCurrent) r.setObjectMatrixCurrent(root.matrix);
  return *this;
}

const SkelPose& SkelPose::setFurVel() const {
  const RendererHook& r = RendererSeam;
  if (!r.setFurVel) return *this;
  // The same slots as in setMatrix, so one bone index serves both the matrices and the fur.
  r.setFurVel(0, root.matrix, root.fur_vel);
  for (Int i = 0, n = Min(bones.elms(), BonesMax); i < n; i++) r.setFurVel(i + 1, bones[i].matrix, bones[i].fur_vel);
  return *this;
}

SkinPose SkelPose::skinPose() const {
  SkinPose s;
  // The view points into the bone array and steps by the size of a state, so it holds only until
  // the array is resized or freed. The root matrix is a copy.
  s.bone = bones.elms() ? &bones[0].matrix : nullptr;
  s.bones = bones.elms();
  s.stride = Int(sizeof(AnimSkelBone));
  s.root = root.matrix;
  return s;
}

/******************************************************************************/
// Records

Bool SkelPose::save(File& f) const {
  f.putVarUInt(0);
  f.put(scale);
  f.put(root.matrix);
  // Neither keys nor bone matrices are written: a loaded pose has zeroed bones and needs
  // updateMatrix before its matrices are used.
  f.putUID(skeleton ? Skeletons.id(skeleton) : UIDZero);
  f.put(fur_stiffness);
  f.put(fur_gravity);
  f.put(fur_vel_scale);
  return f.ok();
}

Bool SkelPose::load(File& f) {
  UInt version = f.getVarUInt();
  Flt s = f.getT<Flt>();
  Matrix matrix;
  f.get(matrix);
  UID id = f.getUID();
  if (!f.ok() || version != 0) {
    del();
    return false;
  }
  create(Skeletons.require(id, nullptr, false), s, matrix);
  // The root as saved: normalising a matrix whose axes already have length s
  // again is not exact, and each area streamed out and back would move it.
  root.matrix = matrix;
  // Read only after create, which sets the three fur values to their defaults and would overwrite
  // them.
  f.get(fur_stiffness);
  f.get(fur_gravity);
  f.get(fur_vel_scale);
  if (f.ok()) return true;
  del();
  return false;
}

} // namespace ZR
