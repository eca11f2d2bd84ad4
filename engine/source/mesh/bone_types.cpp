// Body-part types of bones, read from their names, then refined by where the
// bones hang and where they lie: fingers and toes by their hand or foot,
// forearms and calves by their place in a limb, sides by the body's centre
// line, and chains of bones of one type by their top bone.

#include <initializer_list>

#include "core/char.h"
#include "core/mem_t.h"
#include "core/text.h"
#include "core/text_search.h"
#include "mesh/skeleton.h"

namespace ZR {

Bool BoneTypeCenter(Int type) {
  switch (type) {
    case BONE_SPINE:
    case BONE_NECK:
    case BONE_HEAD:
    case BONE_JAW:
    case BONE_TONGUE:
    case BONE_NOSE:
    case BONE_TAIL:
    case BONE_CAPE: return true;
    default: return false;
  }
}

namespace {

constexpr SByte IndexUnset = 127;

Bool LowerAscii(Char8 c) { return c >= 'a' && c <= 'z'; }

// Names are written in any case style ("LeftUpperArm", "upper_arm_l",
// "Forearm"), so a word counts where it starts the name, follows a character
// that is no lower-case letter, or itself starts upper-case, and where no
// lower-case letter follows it: "Arm" is a word of "LeftUpperArm" but not of
// "Forearm".
Bool HasWord(CChar8* name, CChar8* word) {
  Int length = Length(word);
  for (Int skip = 0;; skip++) {
    CChar8* at = TextPos(name, word, skip, false, false);
    if (!at) return false;
    Bool left = at == name || !LowerAscii(at[-1]) || !LowerAscii(at[0]);
    if (left && !LowerAscii(at[length])) return true;
  }
}

Bool HasAny(CChar8* name, std::initializer_list<CChar8*> words) {
  for (CChar8* w : words)
    if (HasWord(name, w)) return true;
  return false;
}

// The first rule that holds gives the type; the order settles names that
// hold several words ("LegPalm" is a foot, "Forearm" never an upper arm).
Byte TypeFromName(CChar8* n) {
  if (HasAny(n, {"Spine", "Pelvis", "Hip", "Hips", "Chest", "Torso", "Body", "Ribs", "Ribcage", "Rib Cage", "Rib_Cage"}))
    return BONE_SPINE;
  if (HasAny(n, {"Shoulder", "Shoulders", "Clavicle", "Collarbone"})) return BONE_SHOULDER;
  if (HasAny(n, {"Forearm", "Elbow"})) return BONE_LOWER_ARM;
  if (HasAny(n, {"Hand", "Wrist"}) || (HasWord(n, "Palm") && !HasWord(n, "LegPalm"))) return BONE_HAND;
  if (HasAny(n, {"Finger", "Fingers", "Fing"})) return BONE_FINGER;
  if (HasAny(n, {"Calf", "Crus", "Shin", "LowerLeg", "HorseLink"})) return BONE_LOWER_LEG;
  if (HasAny(n, {"Toe", "Toes"}) || !Compare(n, "FootL0") || !Compare(n, "FootR0")) return BONE_TOE;
  if (HasAny(n, {"Foot", "Ankle", "LegPalm"})) return BONE_FOOT;
  if (HasWord(n, "Neck")) return BONE_NECK;
  if (HasWord(n, "Jaw")) return BONE_JAW;
  if (HasWord(n, "Tongue")) return BONE_TONGUE;
  if (HasAny(n, {"Nose", "Snout"})) return BONE_NOSE;
  if (HasAny(n, {"Eyelid", "Eyelids"})) return BONE_EYELID;
  if (HasAny(n, {"Eyebrow", "Eyebrows", "brows"})) return BONE_EYEBROW;
  if (HasWord(n, "Ear")) return BONE_EAR;
  if (HasAny(n, {"Breast", "Boob"})) return BONE_BREAST;
  if (HasWord(n, "Butt")) return BONE_BUTT;
  if (HasWord(n, "Tail") && !HasAny(n, {"PonyTail", "Pony Tail", "Pony_Tail"})) return BONE_TAIL;
  if (HasAny(n, {"Wing", "Wings"})) return BONE_WING;
  if (HasAny(n, {"Cape", "Cloak"})) return BONE_CAPE;
  if (HasWord(n, "Eye")) return BONE_EYE;
  if (HasWord(n, "Head")) return BONE_HEAD;
  if (HasAny(n, {"Arm", "UpArm", "UpperArm"})) return BONE_UPPER_ARM;
  if (HasAny(n, {"Thigh", "Leg", "UpLeg", "UpperLeg"})) return BONE_UPPER_LEG;
  return BONE_UNKNOWN;
}

Bool HasChildOfType(const Mems<SkelBone>& bones, Int i, Int type) {
  BoneChildren c(bones, i);
  for (Int k = c.from; k < c.to; k++)
    if (bones[k].type == type) return true;
  return false;
}

// A thumb or toe may hang under an untyped bone; the nearest typed ancestor
// tells a hand (and its arm) from a foot (and its leg).
Byte DigitType(const Mems<SkelBone>& bones, Int i) {
  for (Int cur = i;;) {
    Int p = bones[cur].parent;
    if (p >= bones.elms() || p >= cur) return BONE_UNKNOWN;
    switch (bones[p].type) {
      case BONE_UNKNOWN: cur = p; continue;
      case BONE_UPPER_ARM:
      case BONE_HAND:
      case BONE_FINGER: return BONE_FINGER;
      case BONE_UPPER_LEG:
      case BONE_FOOT:
      case BONE_TOE: return BONE_TOE;
      default: return BONE_UNKNOWN;
    }
  }
}

// A bone under a parent of its own type continues that parent's chain: one
// step further down, with the chain top's type index.
void VisitChildren(Mems<SkelBone>& bones, Int p) {
  const SkelBone& parent = bones[p];
  BoneChildren c(bones, p);
  for (Int k = c.from; k < c.to; k++) {
    SkelBone& b = bones[k];
    if (parent.type && parent.type == b.type) {
      b.type_index = parent.type_index;
      b.type_sub = Byte(parent.type_sub + 1);
    } else {
      b.type_sub = 0;
    }
    VisitChildren(bones, k);
  }
}

void Chains(Mems<SkelBone>& bones) {
  for (Int i = 0; i < bones.elms() && bones[i].parent == BoneNone; i++) {
    bones[i].type_sub = 0;
    VisitChildren(bones, i);
  }
}

struct Ranked {
  Int bone;
  Int group;  // bones under the same limb stay together
  Flt key;
};

Bool Before(const Ranked& a, const Ranked& b) { return (a.group != b.group) ? a.group < b.group : a.key < b.key; }

// Stable, so that equal places keep the order they were listed in.
void SortRanked(Memt<Ranked, 4096>& list) {
  for (Int i = 1; i < list.elms(); i++) {
    Ranked r = list[i];
    Int j = i;
    for (; j > 0 && Before(r, list[j - 1]); j--) list[j] = list[j - 1];
    list[j] = r;
  }
}

Bool SideOne(const Mems<SkelBone>& bones, Int i, Flt x0) {
  const SkelBone& b = bones[i];
  if (BoneTypeCenter(b.type)) return true;
  Flt x = b.orn.pos.x;
  if (Equal(x, x0, 0.01f)) {
    // On the centre line itself: the side its children lean to.
    BoneChildren c(bones, i);
    if (c.to <= c.from) return false;
    Flt sum = 0;
    for (Int k = c.from; k < c.to; k++) sum += bones[k].orn.pos.x;
    x = sum / Flt(c.to - c.from);
  }
  return x >= x0;
}

// Toes order outwards; fingers across their hand, mirrored for a hand on the
// other side; everything else from top to bottom and back to front.
Flt SortKey(const Mems<SkelBone>& bones, Int i) {
  const SkelBone& b = bones[i];
  if (b.type == BONE_TOE) return std::fabs(b.orn.pos.x);
  if (b.type == BONE_FINGER) {
    Vec local = b.orn.pos;
    if (b.hasParent(bones.elms())) {
      const SkelBone& p = bones[b.parent];
      local.div(Matrix(p.orn));
      local.normalize();
      return (p.type_index < 0) ? -local.x : local.x;
    }
    local.normalize();
    return local.x;
  }
  return -b.orn.pos.y - b.orn.pos.z;
}

Int GroupKey(const Mems<SkelBone>& bones, Int i) {
  const SkelBone& b = bones[i];
  if (!b.hasParent(bones.elms())) return 0;
  const SkelBone& p = bones[b.parent];
  if (p.type == BONE_UNKNOWN || p.type == BONE_SPINE || p.type == BONE_NECK) return 0;
  return std::abs(Int(p.type_index));
}

} // namespace

Skeleton& Skeleton::setBoneTypes() {
  Int n = bones.elms();
  for (SkelBone& b : bones) {
    b.type = TypeFromName(b.name);
    b.type_index = IndexUnset;
  }

  for (Int i = n - 1; i >= 0; i--) {
    SkelBone& b = bones[i];
    if (b.type != BONE_UNKNOWN && b.type != BONE_UPPER_ARM && b.type != BONE_HAND && b.type != BONE_UPPER_LEG &&
        b.type != BONE_FOOT)
      continue;
    Byte digit = DigitType(bones, i);
    if (digit && HasAny(b.name, {"Thumb", "Index", "Middle", "Ring", "Pinky", "Little", "Digit"})) b.type = digit;
  }

  for (Int i = n - 1; i >= 0; i--) {
    SkelBone& b = bones[i];
    if (!b.hasParent(n) || bones[b.parent].type != b.type) continue;
    if (b.type == BONE_UPPER_ARM && HasChildOfType(bones, i, BONE_HAND)) b.type = BONE_LOWER_ARM;
    else if (b.type == BONE_UPPER_LEG && HasChildOfType(bones, i, BONE_FOOT)) b.type = BONE_LOWER_LEG;
  }

  Chains(bones);

  Flt x0 = 0;
  for (const SkelBone& b : bones)
    if (b.type == BONE_SPINE) {
      x0 = b.orn.pos.x;
      break;
    }

  Memt<Ranked, 4096> side[2];
  for (Int i = 0; i < n; i++) {
    const SkelBone& b = bones[i];
    if (b.type == BONE_UNKNOWN || b.type_sub || b.type_index != IndexUnset) continue;
    side[0].clear();
    side[1].clear();
    for (Int j = n - 1; j >= 0; j--)
      if (bones[j].type == b.type && !bones[j].type_sub)
        side[SideOne(bones, j, x0)].New() = Ranked{j, GroupKey(bones, j), SortKey(bones, j)};
    SortRanked(side[0]);
    SortRanked(side[1]);
    for (Int k = 0; k < side[1].elms(); k++) bones[side[1][k].bone].type_index = SByte(k);
    for (Int k = 0; k < side[0].elms(); k++) bones[side[0][k].bone].type_index = SByte(-(k + 1));
  }
  for (SkelBone& b : bones)
    if (b.type_index == IndexUnset) b.type_index = 0;

  Chains(bones);
  return *this;
}

} // namespace ZR
