#pragma once
// Writes skeletons ("SKEL", versions 0 to 5) and animations ("ANIM", versions
// 0 to 8) from the engine's own records, for tests and content. Fields an
// older version does not store are left out: names longer than its fields are
// cut, and keys it has no room for are dropped. The fixture helpers build
// skeletons and animations in code.

#include "core/mem_c.h"
#include "mesh/skeleton.h"

namespace ZR {

class File;

constexpr Int SkelVersionLast = 5;
constexpr Int AnimVersionLast = 8;

// False when the version is unknown or a count does not fit its field.
Bool SaveSkel(File& f, const Skeleton& skel, Int version = SkelVersionLast);
// unused_records: how many of the 36-byte records that versions 2 to 6 carry
// (and readers skip) to write in each place they may stand.
Bool SaveAnim(File& f, const Animation& anim, Int version = AnimVersionLast, Int unused_records = 0);

// The same as whole files in memory; empty when the writer refused.
Memc<Byte> SkelFile(const Skeleton& skel, Int version = SkelVersionLast);
Memc<Byte> AnimFile(const Animation& anim, Int version = AnimVersionLast, Int unused_records = 0);

// Fixture helpers. Each returns the new record, valid until the next one is
// added to the same array. A bone's perp is made perpendicular to its dir.
SkelBone& AddBone(Skeleton& skel, CChar8* name, Int parent, const Vec& pos, const Vec& dir = Vec(0, 1, 0),
                  Flt length = 0.3f, Byte flags = 0);
SkelPoint& AddPoint(Skeleton& skel, CChar8* name, Int bone, const Vec& pos, const Vec& dir = Vec(0, 0, 1));
AnimBone& AddAnimBone(Animation& anim, CChar8* name);
AnimEvent& AddEvent(Animation& anim, CChar8* name, Flt time);
void AddKey(Mems<AnimKeys::Orn>& keys, Flt time, const Orient& orn);
void AddKey(Mems<AnimKeys::Pos>& keys, Flt time, const Vec& pos);
void AddKey(Mems<AnimKeys::Scale>& keys, Flt time, const Vec& scale);

// Small complete samples, for tests and fuzz seeds:
// a body: "Hips" (a ragdoll bone) with "UpperArm_L" and "UpperArm_R" (both
// ragdoll bones), each with a hand ("Hand_L", "Hand_R"), listed so that
// sorting moves the hands behind both arms, and a point on each hand
// ("Grip_L", "Grip_R");
void SampleBody(Skeleton& skel);
// an animation of length 2 that loops, with root keys of all three kinds,
// the bones "UpperArm_L" (typed, one key of each kind) and "Hand_L" (two
// orientation keys), and the events "step" at 0.3 and "Swing" at 1.2.
void SampleAnimation(Animation& anim);

} // namespace ZR
