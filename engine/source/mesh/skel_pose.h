#pragma once
// SkelPose: one animated instance of a skeleton. Each frame its owner clears
// the per-frame inputs (`clear`), blends animations into them (`animate`),
// turns them into world matrices (`updateMatrix`), derives velocities and a
// damped fur motion from the change of the bone centres (`updateVelocities`)
// and hands the matrices to the shader while drawing (`setMatrix`,
// `setFurVel`). A pose without a skeleton keeps only its root.

#include "core/mem_s.h"
#include "math/random.h"
#include "mesh/skeleton.h"

namespace ZR {

struct Motion;

// The state of one bone, and of the root.
struct AnimSkelBone {
  Orient orn;             // blended orientation (per frame)
  Vec rot;                // extra rotation, axis × angle in radians (per frame)
  Flt roll;               // extra rotation about the bone's own direction (per frame)
  Vec pos;                // blended position offset (per frame)
  Vec scale;              // blended scale offsets along the bone's axes (per frame); factor ScaleFactor(s)
  Bool disabled;          // ignores animation and follows its parent rigidly
  Bool disabled_children; // its descendants are disabled
  Bool manual;            // per frame: manual_matrix is the whole matrix
  Bool extra;             // per frame: extra_matrix is applied about the bone's start
  Vec center;             // world position of the bone's middle at the last velocity update
  Vec vel;                // velocity of the bone's middle, units per second
  Vec fur_vel;            // smoothed fur motion
  Matrix matrix;          // the resulting world matrix
  Matrix manual_matrix;
  Matrix extra_matrix;

  AnimSkelBone& zero();
  AnimSkelBone& clear();  // the per-frame inputs; the disable flags stay
};

struct SkelPose {
  // Fur motion: how much of its distance to the target fur keeps per second,
  // the downward pull, and how strongly it trails the movement.
  Flt fur_stiffness = 0, fur_gravity = 0, fur_vel_scale = 0;
  AnimSkelBone root;            // the body; its matrix is the pose's world matrix
  Mems<AnimSkelBone> bones;     // one per skeleton bone
  Mems<OrientPos> points;       // one per skeleton point, in world space after updateMatrix
  Bool velocities_ready = false;
  Flt scale = 0;
  Skeleton* skeleton = nullptr;  // element of Skeletons, or null
  mutable Int list_slot[4] = {-1, -1, -1, -1};  // its group in the renderer's solid, ambient, blend and shadow lists

  SkelPose() { root.zero(); }
  SkelPose(const SkelPose&) = delete;
  SkelPose& operator=(const SkelPose&) = delete;

  SkelPose& create(Skeleton* skeleton, Flt scale = 1, const Matrix& initial_matrix = MatrixIdentity);
  SkelPose& del();
  SkelPose& clear();

  // Blends an animation into the per-frame inputs with weight blend; replace
  // first fades out what earlier calls of the frame accumulated.
  SkelPose& animate(const SkelAnim* skel_anim, Flt time, Flt blend, Bool replace = false);
  // By id, content's form: an animation the skeleton lacks (or, without a
  // skeleton, one that does not load) is said once in the log with `owner`
  // and blends nothing.
  SkelPose& animate(const UID& animation_id, Flt time, Flt blend, Bool replace = false, CChar8* owner = "SkelPose");
  SkelPose& animate(const Motion& motion, Bool replace = false);

  // World matrices: the root from the body matrix, then every bone (parents
  // first), then every point.
  SkelPose& updateMatrix(const Matrix& body_matrix);
  // Only the root and the chain down to one bone, for callers that need it early.
  SkelPose& updateMatrixParents(const Matrix& body_matrix, Int bone);
  // physics_step: velocities per physics step, and nothing in frames without
  // one; ragdoll_bones_only: other bones take their parent's motion.
  SkelPose& updateVelocities(Bool physics_step = false, Bool ragdoll_bones_only = false);

  SkelPose& offset(const Vec& delta);  // a teleport: no velocity results
  SkelPose& move(const Vec& delta);    // the next velocity update sees the motion

  SkelPose& disable(Int bone, Bool on);
  SkelPose& disableChildren(Int bone, Bool on);

  // Lookups. The get forms end the program when there is nothing to get:
  // for callers whose skeleton is their own, never for content.
  Int findBoneIndex(Int type, Int type_index, Int type_sub) const;
  Int getBoneIndex(CChar8* name) const;
  AnimSkelBone* getBone(CChar8* name) { return &bones[getBoneIndex(name)]; }
  OrientPos* findPoint(CChar8* name);
  OrientPos* getPoint(CChar8* name);
  SkelAnim* findSkelAnim(const UID& animation_id) const;
  SkelAnim* getSkelAnim(const UID& animation_id) const;
  SkelAnim* getSkelAnim(const Str& name) const;
  // The find forms for content met while playing: what the skeleton (or a
  // pose without one) lacks is said once in the log, with `owner`, the kind
  // of object that looked, and the caller goes on without it.
  OrientPos* findPoint(CChar8* name, CChar8* owner);
  SkelAnim* findSkelAnim(const UID& animation_id, CChar8* owner) const;
  SkelAnim* findSkelAnim(const Str& name, CChar8* owner) const;  // the name as the caches read it

  // Shader uploads: at most 256 matrices, the root and the first 255 bones.
  const SkelPose& setMatrix() const;
  const SkelPose& setFurVel() const;

  // The matrices random points on a skinned mesh are placed with; the bone
  // matrices are read where they lie, not copied.
  SkinPose skinPose() const;

  // version (varint 0), scale, root matrix, skeleton id, fur parameters.
  Bool save(File& f) const;
  Bool load(File& f);  // the skeleton is required from Skeletons

 private:
  Int skelBones() const;  // bones both the skeleton and the states have
  void updateRoot(const Matrix& body_matrix);
  void updateBone(Int i);
  Vec middle(Int i) const;
};

} // namespace ZR
