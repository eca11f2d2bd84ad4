#pragma once
// Skeletons: the shared, read-only hierarchy of bones and of named points
// attached to bones, loaded from "SKEL" files through the `Skeletons` cache.
// Parents always precede their children and the children of one bone are
// contiguous, so one pass in index order reaches every parent first.
//
// Files older than the current version are completed on load: the bones are
// sorted parents-first with their child ranges, typed by body part from their
// names, and given a collision capsule.
//
// Sections: bone records · Skeleton · caches

#include "core/mem_p.h"
#include "math/shapes.h"
#include "mesh/animation.h"

namespace ZR {

/******************************************************************************/
// Bone records

enum BONE_FLAG : Byte {
  BONE_RAGDOLL = 1 << 0,  // gets its own body in a ragdoll and ends its parent's capsule
};

enum BONE_TYPE : Byte {
  BONE_UNKNOWN,
  BONE_SPINE,
  BONE_SHOULDER,
  BONE_UPPER_ARM,
  BONE_LOWER_ARM,
  BONE_HAND,
  BONE_FINGER,
  BONE_UPPER_LEG,
  BONE_LOWER_LEG,
  BONE_FOOT,
  BONE_TOE,
  BONE_NECK,
  BONE_HEAD,
  BONE_JAW,
  BONE_TONGUE,
  BONE_NOSE,
  BONE_EYE,
  BONE_EYELID,
  BONE_EYEBROW,
  BONE_EAR,
  BONE_BREAST,
  BONE_BUTT,
  BONE_TAIL,
  BONE_WING,
  BONE_CAPE,
  BONE_TYPES,
};

// The types along the body's middle: they never come in sides.
Bool BoneTypeCenter(Int type);

// Bone indexes are bytes: at most 255 bones, 255 means none.
constexpr Int BoneNone = 255;
constexpr Int BonesMax = 255;

// The current file form of a bone, byte for byte:
//    0  orn (dir, perp, pos: 9 f32)   bone start and direction in skeleton space
//   36  name (32 bytes, zero-terminated)
//   68  parent, children_offset, children_num, flags, type (u8), type_index (s8), type_sub (u8), pad
//   76  length, width, frac (f32)
//   88  offset (3 f32)
//  100  shape (Capsule: r, h, pos, up: 8 f32)
struct SkelBone {
  OrientPos orn{Vec(0, 0, 1), Vec(0, 1, 0), Vec(0, 0, 0)};
  Char8 name[32] = {};
  Byte parent = BoneNone;
  Byte children_offset = 0;  // index of the first child
  Byte children_num = 0;
  Byte flags = 0;            // BONE_FLAG
  Byte type = BONE_UNKNOWN;  // BONE_TYPE
  SByte type_index = 0;      // side and order among bones of that type: 0, 1.. on one side, -1, -2.. on the other
  Byte type_sub = 0;         // position in a chain of bones of that type, 0 at its top
  Byte pad = 0;
  Flt length = 0.3f;
  Flt width = 0.2f;          // capsule radius is width × length
  Flt frac = 0.3f;           // kept for the content tools
  Vec offset{0, 0, 0};       // added to the capsule centre
  Capsule shape{0.06f, 0.3f, Vec(0, 0, 0.5f), Vec(0, 1, 0)};

  Vec middle() const { return orn.pos + orn.dir * (length * 0.5f); }
  Bool hasParent(Int bones) const { return parent < bones; }
};
static_assert(sizeof(SkelBone) == 132, "bones are stored as raw records");

// The child range of bone i as [from, to): cut to the bones, and empty unless
// it starts after i, so that a walk down the ranges always moves on and ends.
struct BoneChildren {
  Int from, to;
  BoneChildren(const Mems<SkelBone>& bones, Int i) {
    const SkelBone& b = bones[i];
    from = b.children_offset;
    to = (from > i) ? Min(from + Int(b.children_num), bones.elms()) : from;
  }
};

//    0  orn (9 f32)
//   36  name (32 bytes)
//   68  bone (u8, 255 = none), 3 bytes pad
struct SkelPoint {
  OrientPos orn{Vec(0, 0, 1), Vec(0, 1, 0), Vec(0, 0, 0)};
  Char8 name[32] = {};
  Byte bone = BoneNone;
  Byte pad[3] = {};
};
static_assert(sizeof(SkelPoint) == 72, "points are stored as raw records");

/******************************************************************************/
// Skeleton

class Skeleton {
 public:
  Mems<SkelBone> bones;
  Mems<SkelPoint> points;
  // Bindings of animations to these bones, by animation file name; an entry
  // is made on first request. Bindings made for old bones are never reused.
  Cache<SkelAnim> skel_anims;

  Skeleton();
  ~Skeleton();
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  void del();  // bindings, points and bones
  // "SKEL" versions 0 to 5; a failure leaves the skeleton empty.
  Bool load(File& f);
  Bool load(const Str& name);  // through the pak set, then the disk

  // Lookups answer the highest matching index, -1 for none; names compare
  // without case and a null or empty name finds nothing.
  Int findBoneIndex(CChar8* name) const;
  Int findBoneIndex(Int type, Int type_index, Int type_sub) const;  // -1 for type 0
  // By name; when no name matches and type is not 0, the lowest bone of that
  // type, type index and sub (how animation bones find their bone).
  Int findBoneIndex(CChar8* name, Int type, Int type_index, Int type_sub) const;
  SkelBone* findBone(Int type, Int type_index, Int type_sub);
  const SkelBone* findBone(Int type, Int type_index, Int type_sub) const;
  Int findPointIndex(CChar8* name) const;

  // Parents-first order with child ranges; bones that reach no root and
  // bones past the 255th are dropped. old_to_new, when given, receives each
  // old index's new index (255 for dropped bones).
  Skeleton& sortBones(Memp<Byte> old_to_new = Memp<Byte>());
  // Body-part types, sides and chain positions from the bone names and places.
  Skeleton& setBoneTypes();
  // Collision capsules from the bones' lengths and widths.
  Skeleton& setBoneShapes();
};

/******************************************************************************/
// Caches

// The shared skeletons, by file name.
extern Cache<Skeleton> Skeletons;

// At application shut: every animation and skeleton.
void ShutAnimation();

} // namespace ZR
