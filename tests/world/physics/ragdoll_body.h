#pragma once
// A standing skeleton of typed ragdoll bones, for the ragdoll and character
// tests: the bone types, sides and chains a ragdoll and a character look
// their bones up by.

#include "mesh/skeleton.h"
#include "tools/anim/anim_writer.h"

namespace ZR {

inline SkelBone& Typed(Skeleton& s, CChar8* name, Int parent, const Vec& pos, const Vec& dir, Flt length,
                       Byte type, Int index = 0, Int sub = 0, Byte flags = BONE_RAGDOLL, Flt width = 0.2f) {
  SkelBone& b = AddBone(s, name, parent, pos, dir, length, flags);
  b.type = type;
  b.type_index = SByte(index);
  b.type_sub = Byte(sub);
  b.width = width;
  return b;
}

// A standing body facing +z, its left on +x: spine, chest, neck, head,
// arms (a middle finger on the left hand only) and legs (a toe on the left
// foot only). Fingers and toes have no bodies of their own.
inline void Body(Skeleton& s) {
  constexpr Byte R = BONE_RAGDOLL;
  const Vec up(0, 1, 0), down(0, -1, 0), left(1, 0, 0), right(-1, 0, 0), fwd(0, 0, 1);
  Typed(s, "Spine", BoneNone, Vec(0, 1, 0), up, 0.3f, BONE_SPINE, 0, 0);
  Typed(s, "Chest", 0, Vec(0, 1.3f, 0), up, 0.3f, BONE_SPINE, 0, 1);
  Typed(s, "Neck", 1, Vec(0, 1.6f, 0), up, 0.1f, BONE_NECK, 0, 0, R, 0.4f);
  Typed(s, "Head", 2, Vec(0, 1.7f, 0), up, 0.25f, BONE_HEAD, 0, 0, R, 0.5f);
  Typed(s, "Shoulder_L", 1, Vec(0.05f, 1.55f, 0), left, 0.15f, BONE_SHOULDER, -1);
  Typed(s, "UpperArm_L", 4, Vec(0.2f, 1.55f, 0), left, 0.3f, BONE_UPPER_ARM, -1);
  Typed(s, "Forearm_L", 5, Vec(0.5f, 1.55f, 0), left, 0.25f, BONE_LOWER_ARM, -1);
  Typed(s, "Hand_L", 6, Vec(0.75f, 1.55f, 0), left, 0.1f, BONE_HAND, -1, 0, R, 0.4f);
  Typed(s, "Finger_L", 7, Vec(0.85f, 1.55f, 0), left, 0.08f, BONE_FINGER, -3, 0, 0);
  Typed(s, "Shoulder_R", 1, Vec(-0.05f, 1.55f, 0), right, 0.15f, BONE_SHOULDER, 0);
  Typed(s, "UpperArm_R", 9, Vec(-0.2f, 1.55f, 0), right, 0.3f, BONE_UPPER_ARM, 0);
  Typed(s, "Forearm_R", 10, Vec(-0.5f, 1.55f, 0), right, 0.25f, BONE_LOWER_ARM, 0);
  Typed(s, "Hand_R", 11, Vec(-0.75f, 1.55f, 0), right, 0.1f, BONE_HAND, 0, 0, R, 0.4f);
  Typed(s, "UpperLeg_L", 0, Vec(0.1f, 1, 0), down, 0.45f, BONE_UPPER_LEG, -1);
  Typed(s, "LowerLeg_L", 13, Vec(0.1f, 0.55f, 0), down, 0.45f, BONE_LOWER_LEG, -1);
  Typed(s, "Foot_L", 14, Vec(0.1f, 0.1f, 0), fwd, 0.15f, BONE_FOOT, -1, 0, R, 0.4f);
  Typed(s, "Toe_L", 15, Vec(0.1f, 0.1f, 0.15f), fwd, 0.05f, BONE_TOE, -1, 0, 0, 0.2f);
  Typed(s, "UpperLeg_R", 0, Vec(-0.1f, 1, 0), down, 0.45f, BONE_UPPER_LEG, 0);
  Typed(s, "LowerLeg_R", 17, Vec(-0.1f, 0.55f, 0), down, 0.45f, BONE_LOWER_LEG, 0);
  Typed(s, "Foot_R", 18, Vec(-0.1f, 0.1f, 0), fwd, 0.15f, BONE_FOOT, 0, 0, R, 0.4f);
}

} // namespace ZR
