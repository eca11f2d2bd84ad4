#pragma once
// Ragdoll: the bones of a posed skeleton as physics bodies, so that a
// character's body can be moved by the simulation instead of by animation.
// Every skeleton bone marked as a ragdoll bone gets a ball or a capsule
// sized from the bone (a hand reaching to its middle finger's end, a foot
// with its toe as one body); the first spine bone's body is the root, bone
// 0. Bodies are joined to their parents' by hinges (knees, elbows, hands,
// feet) or ball joints with fixed limits by bone type, overlapping bodies
// ignore each other, and all of them form one aggregate. The ragdoll is
// placed from a pose (`fromSkel`), drives a pose (`toSkel`), or is blended
// into one (`toSkelBlend`).
//
// The bodies are built where the bones rest in the skeleton's space (times
// the pose's scale), their actors' origins at the world's, and the joints
// there too: `fromSkel` then takes them to the pose. A joint's axes are in
// its bone's own frame, so limbs bend alike whichever way the body faces.
//
// Save record: var version 0, then 15 bytes taken from bone 0's body (zero
// without bones), then a byte telling whether body records follow:
//    0  u8   collision group     1 u8 dominance group     2 u8 0
//    3  u32  user value (0 for null, else its low 32 bits; never applied on load)
//    7  u32  flags: 0x10 kinematic, 0x20 gravity, 0x40 ray, 0x80 collision,
//            0x200 sleeping, 0x400 continuous collision detection
//   11  Flt  sleep threshold
// Body records: Int count, then per body 72 bytes: Vec linear velocity, Vec
// angular velocity, Matrix pose.

#include "core/mem_c.h"
#include "core/mem_s.h"
#include "mesh/skel_pose.h"
#include "world/physics/actor.h"

namespace ZR {

namespace SysPhys { class Aggregate; }

struct RagdollBone {
  Char8 name[32] = {};        // the skeleton bone's
  Actor body;
  Byte skel_bone = 0;         // its skeleton bone
  Byte parent = BoneNone;     // ragdoll index of the parent body, 255 none
};
template <> struct IsRelocatable<RagdollBone> : std::true_type {};

class Ragdoll {
 public:
  Flt scale = 0;                     // of the pose it was built from
  Skeleton* skeleton = nullptr;      // the skeleton it was built for
  Mems<RagdollBone> bones;           // bone 0 is the root
  Memc<Int> resets;                  // skeleton bones whose pose state toSkel clears
  Memc<Joint> joints;
  SysPhys::Aggregate* aggregate = nullptr;

  Ragdoll() = default;
  ~Ragdoll() { del(); }
  Ragdoll(const Ragdoll&) = delete;
  Ragdoll& operator=(const Ragdoll&) = delete;

  // False without a skeleton or when a body can not be made; the bodies made
  // until then stay until del. create is fatal instead.
  void create(const SkelPose& pose, Flt density = 1, Bool kinematic = false);
  Bool createTry(const SkelPose& pose, Flt density = 1, Bool kinematic = false);
  Ragdoll& del();

  // Bodies at the pose's bone matrices (for another skeleton: nothing). A
  // kinematic ragdoll gets them as targets unless teleport; bodies placed at
  // once take vel and stop turning.
  Ragdoll& fromSkel(const SkelPose& pose, const Vec& vel = Vec(0), Bool teleport = false);
  // The bodies drive the pose, or move it blend of the way toward that.
  Ragdoll& toSkel(SkelPose& pose);
  Ragdoll& toSkelBlend(SkelPose& pose, Flt blend);

  // on: every body collides, is hit by queries, moves and is awake; off:
  // none of that, kinematic and still.
  Ragdoll& active(Bool on);

  // Settings given to every body.
  Ragdoll& group(Int group);
  Ragdoll& dominance(Byte d);
  Ragdoll& user(Ptr user);
  Ragdoll& obj(Ptr obj);
  Ragdoll& gravity(Bool on);
  Ragdoll& kinematic(Bool on);
  Ragdoll& ray(Bool on);
  Ragdoll& collision(Bool on);
  Ragdoll& sleep(Bool on);
  Ragdoll& ccd(Bool on);
  Ragdoll& sleepThreshold(Flt t);
  Ragdoll& ignore(Actor& actor, Bool ignore = true);  // e.g. the character's own capsule

  Ragdoll& pos(const Vec& pos);  // every body moved with the root going to pos
  Vec pos() const;               // the root body's, (0, 0, 0) without bones

  // The body of a skeleton bone or of its nearest ancestor with one: -1
  // without bones; 0 for a bone out of range, without a skeleton, or when no
  // ancestor has a body.
  Int findBone(Int skel_bone) const;

  Bool save(File& f, Bool bodies) const;
  Bool load(File& f);  // into a ragdoll already created

 private:
  Orient bodyOrient(Int i, const Matrix3& root) const;
};

} // namespace ZR
