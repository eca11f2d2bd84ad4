#include "mesh/animation.h"
#include "core/global_order.h"

#include <cstring>

#include "core/char.h"
#include "mesh/asset_file.h"
#include "mesh/skeleton.h"

// Sections: cache · loading · events · bindings

namespace ZR {

/******************************************************************************/
// Cache

static Bool LoadAnimation(Animation& anim, const Str& file) { return anim.load(file); }

Cache<Animation> Animations ZR_GLOBAL(Animations)("Animation", 64, LoadAnimation);
ZR_GLOBAL_CACHE(Animations);

void AnimKeys::del() {
  orns.del();
  poss.del();
  scales.del();
}

void Animation::del() {
  bones.del();
  events.del();
  root.del();
  flags = 0;
  length = 0;
}

/******************************************************************************/
// Loading
//
// Versions 0 to 5 keep their counts in 16 bits and their keys in the old
// padded records; versions 6 and 7 count with varints; version 8 stores the
// keys as they lie in memory. Versions 2 to 6 also carry records of 36 bytes
// that nothing reads any more (counts X and Y below); they are skipped.

namespace {

constexpr Int OldOrnKey = 52;   // time, orn, 24 bytes unused
constexpr Int OldPosKey = 28;   // time, pos or scale, 12 bytes unused
constexpr Int OldScale4Key = 12;  // time, one scale for all axes, 4 bytes unused
constexpr Int UnusedRecord = 36;

// Fewest bytes one bone takes in each version: its counts and its name.
constexpr Int BoneMinBytes[9] = {18, 20, 22, 38, 40, 42, 5, 8, 7};

// Whether count records of size bytes are still in the file; a damaged count
// fails here, before anything is allocated for it.
Bool Fits(File& f, ULong count, ULong size) {
  if (f.ok() && count * size <= ULong(Max<Long>(f.left(), 0))) return true;
  f.clearOk();
  return false;
}

Bool Skip(File& f, UInt count) {
  if (!Fits(f, count, UnusedRecord)) return false;
  return f.pos(f.pos() + Long(count) * UnusedRecord);
}

Bool GetOldOrns(File& f, Mems<AnimKeys::Orn>& keys, UInt count) {
  if (!Fits(f, count, OldOrnKey)) return false;
  keys.setNum(Int(count));
  for (AnimKeys::Orn& k : keys) {
    f.get(k.time);
    f.get(k.orn);
    f.getUpTo(nullptr, OldOrnKey - 28);
  }
  return f.ok();
}

// Old position and scale keys share one record.
template <typename KEY> Bool GetOldVecs(File& f, Mems<KEY>& keys, UInt count) {
  static_assert(sizeof(KEY) == 16);
  if (!Fits(f, count, OldPosKey)) return false;
  keys.setNum(Int(count));
  for (KEY& k : keys) {
    f.get(&k, 16);
    f.getUpTo(nullptr, OldPosKey - 16);
  }
  return f.ok();
}

Bool GetScales4(File& f, Mems<AnimKeys::Scale>& keys, UInt count) {
  if (!Fits(f, count, OldScale4Key)) return false;
  keys.setNum(Int(count));
  for (AnimKeys::Scale& k : keys) {
    f.get(k.time);
    k.scale = Vec(f.getT<Flt>());
    f.getUpTo(nullptr, OldScale4Key - 8);
  }
  return f.ok();
}

template <typename KEY> Bool GetRaw(File& f, Mems<KEY>& keys) {
  UInt count = f.getVarUInt();
  if (!Fits(f, count, sizeof(KEY))) return false;
  keys.setNum(Int(count));
  return f.get(keys.data(), Int(count * sizeof(KEY)));
}

// One key set in the form of the version (3, 4 and 5 have forms of their own,
// 6 and 7 share one, 8 is the raw form).
Bool GetKeys(File& f, AnimKeys& keys, UInt version) {
  switch (version) {
    case 3:
    case 4:
    case 5: {
      UInt orns = f.getT<UShort>(), x = f.getT<UShort>(), poss = f.getT<UShort>();
      UInt scales = (version >= 4) ? f.getT<UShort>() : 0;
      UInt y = (version == 5) ? f.getT<UShort>() : 0;
      return GetOldOrns(f, keys.orns, orns) && Skip(f, x) && GetOldVecs(f, keys.poss, poss) &&
             ((version == 4) ? GetScales4(f, keys.scales, scales) : GetOldVecs(f, keys.scales, scales)) && Skip(f, y);
    }
    case 6:
    case 7:
      return GetOldOrns(f, keys.orns, f.getVarUInt()) && Skip(f, f.getVarUInt()) &&
             GetOldVecs(f, keys.poss, f.getVarUInt()) && GetOldVecs(f, keys.scales, f.getVarUInt()) &&
             Skip(f, f.getVarUInt());
    default:
      return GetRaw(f, keys.orns) && GetRaw(f, keys.poss) && GetRaw(f, keys.scales);
  }
}

// Bones of versions 0 to 2: counts, a 16-byte name, then the keys.
Bool GetBoneOld(File& f, AnimBone& bone, UInt version) {
  UInt orns = f.getT<UShort>();
  UInt x = (version == 2) ? f.getT<UShort>() : 0;
  UInt poss = (version >= 1) ? f.getT<UShort>() : 0;
  f.get(bone.name, 16);
  return GetOldOrns(f, bone.keys.orns, orns) && Skip(f, x) && GetOldVecs(f, bone.keys.poss, poss);
}

Bool GetBone(File& f, AnimBone& bone, UInt version) {
  if (version <= 2) return GetBoneOld(f, bone, version);
  if (version <= 5) f.get(bone.name, 32);
  else f.getStr(bone.name, Elms(bone.name));
  if (version >= 7) {
    bone.type = f.getByte();
    bone.type_index = SByte(f.getByte());
    bone.type_sub = f.getByte();
  }
  return GetKeys(f, bone.keys, version);
}

Bool GetEvents(File& f, Mems<AnimEvent>& events, UInt version, UInt count) {
  if (version >= 6) count = f.getVarUInt();
  Int size = (version <= 2) ? 20 : Int(sizeof(AnimEvent));
  if (!Fits(f, count, size)) return false;
  events.setNum(Int(count));
  if (version >= 3) return f.get(events.data(), Int(count) * size);
  for (AnimEvent& e : events) {
    std::memset(e.name, 0, sizeof(e.name));
    f.get(e.name, 16);
    f.get(e.time);
  }
  return f.ok();
}

} // namespace

Bool Animation::load(File& f) {
  del();
  UInt version;
  if (!GetHeader(f, "ANIM", 8, version)) return false;

  UInt bone_count = 0, event_count = 0;
  Bool ok;
  if (version <= 5) {
    if (version <= 1) f.getByte();
    bone_count = f.getT<UShort>();
    event_count = f.getT<UShort>();
    flags = Byte(f.getT<UShort>());
    f.get(length);
    ok = f.ok() && (version < 3 || GetKeys(f, root, version));
  } else {
    // The flags byte and the length lie next to each other in the file.
    Byte head[5];
    f.get(head, 5);
    flags = head[0];
    std::memcpy(&length, head + 1, 4);
    ok = GetKeys(f, root, version);
    bone_count = f.getVarUInt();
  }
  ok = ok && Fits(f, bone_count, BoneMinBytes[version]);
  if (ok) {
    bones.setNum(Int(bone_count));
    for (AnimBone& bone : bones)
      if (!(ok = GetBone(f, bone, version))) break;
  }
  if (!ok || !GetEvents(f, events, version, event_count) || !f.ok()) {
    del();
    return false;
  }
  TerminateNames(bones);
  TerminateNames(events);
  return true;
}

Bool Animation::load(const Str& name) { return LoadNamed(*this, name); }

/******************************************************************************/
// Events

// The time of one looping turn; a looping animation without length is
// evaluated at its start instead of dividing by zero.
static Flt Wrap(Flt time, Flt length) {
  if (!length) return 0;
  Flt turns = time / length;
  return (turns - Floor(turns)) * length;
}

AnimParams::AnimParams(const Animation& anim, Flt t)
    : loop(anim.loop()), linear(anim.linear()), length(anim.length), time(loop ? Wrap(t, length) : t) {}

Bool Animation::eventCrossed(CChar8* name, Flt time, Flt dt) const {
  Bool wrapped = false;
  for (Int i = events.elms() - 1; i >= 0; i--) {
    if (Compare(events[i].name, name)) continue;
    Flt e = events[i].time;
    if (loop() && length) {
      if (!wrapped) {
        time = Wrap(time, length);
        wrapped = true;
      }
      if (time > e) e += length;
    }
    if (e >= time && time + dt > e) return true;
  }
  return false;
}

/******************************************************************************/
// Bindings

SkelAnim& SkelAnim::create(const Skeleton& skel, const Animation& anim) {
  bone_map.setNum(anim.bones.elms());
  for (Int i = 0; i < anim.bones.elms(); i++) {
    const AnimBone& b = anim.bones[i];
    Int bone = skel.findBoneIndex(b.name, b.type, b.type_index, b.type_sub);
    bone_map[i] = (bone >= 0) ? Byte(bone) : Byte(BoneNone);
  }
  animation = &anim;
  return *this;
}

void SkelAnim::del() {
  bone_map.del();
  animation = nullptr;
}

} // namespace ZR
