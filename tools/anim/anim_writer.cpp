/*
 * Turns a Skeleton or an Animation into file bytes, in the newest layout or an older one. SaveSkel
 * and SaveAnim check the version, write the magic and the counts, then pass the records to helpers
 * that branch on the version, so the order of the puts is itself the format. SkelFile and AnimFile
 * run the same writers on a File in memory and collect the result through Bytes. The Add functions
 * and the two samples build input for them in code.
 */
#include "tools/anim/anim_writer.h"

#include "core/file.h"
#include "core/text.h"

namespace ZR {

namespace {

constexpr Int Unused = 36;  // the records versions 2 to 6 carry and readers skip

void PutZeros(File& f, Int bytes) { f.putUpTo(nullptr, bytes); }

// The cast keeps only the low 16 bits, so record counts are checked against 0xFFFF before they
// come here: 65536 would be stored as 0.
void PutU16(File& f, Int v) { f.put(UShort(v)); }

void PutMagic(File& f, CChar8* magic, Int version) {
  f.put(magic, 4);
  f.putVarUInt(UInt(version));
}

/******************************************************************************/
// SKEL

void PutBone(File& f, const SkelBone& b, Int version) {
  // Version 5 puts the record whole, so its layout follows SkelBone itself; a change to that
  // struct changes the format. The older versions spell their fields out below.
  if (version == 5) {
    f.put(b);
    return;
  }
  f.put(b.orn);
  // A fixed-width field: "Hips" takes the same 16 or 32 bytes as a longer name.
  f.put(b.name, (version <= 1) ? 16 : 32);
  f.putByte(b.parent);
  // Both branches write three bytes, which with the parent make four, so the fields after them
  // start at the same place. Only version 4 stores the range of children, and it puts the flags
  // last instead of first.
  if (version == 4) {
    f.putByte(b.children_offset);
    f.putByte(b.children_num);
    f.putByte(b.flags);
  } else {
    f.putByte(b.flags);
    PutZeros(f, 2);
  }
  f.put(b.length);
  f.put(b.width);
  f.put(b.frac);
  if (version >= 3) {
    f.put(b.offset);
    f.put(b.shape);
  }
}

void PutPoint(File& f, const SkelPoint& p, Int version) {
  if (version >= 2) {
    f.put(p);
    return;
  }
  // The older point has a 16-byte name, and three zero bytes after the bone's index fill up a
  // group of four.
  f.put(p.orn);
  f.put(p.name, 16);
  f.putByte(p.bone);
  PutZeros(f, 3);
}

/******************************************************************************/
// ANIM

void PutOldOrns(File& f, const Mems<AnimKeys::Orn>& keys) {
  // Each old orientation key has 24 more bytes behind it, for which AnimKeys::Orn holds no value,
  // so they go out as zeros.
  for (const AnimKeys::Orn& k : keys) {
    f.put(k);
    PutZeros(f, 24);
  }
}

template <typename KEY> void PutOldVecs(File& f, const Mems<KEY>& keys) {
  for (const KEY& k : keys) {
    f.put(k);
    PutZeros(f, 12);
  }
}

// Versions 4 scale all axes alike: the x scale stands for all three.
void PutScales4(File& f, const Mems<AnimKeys::Scale>& keys) {
  for (const AnimKeys::Scale& k : keys) {
    f.put(k.time);
    // A scale of (2, 3, 4) is stored as 2; the y and z values are lost in this version.
    f.put(k.scale.x);
    PutZeros(f, 4);
  }
}

// The count, then the array in one put with no filler between keys, so the layout of KEY in memory
// is the stored form.
template <typename KEY> void PutRaw(File& f, const Mems<KEY>& keys) {
  f.putVarUInt(UInt(keys.elms()));
  f.put(keys.data(), keys.elms() * Int(sizeof(KEY)));
}

// All four counts are tested whatever the version, so too many scale keys refuse even a version
// that drops them.
Bool Fit16(const AnimKeys& k, Int unused) {
  return k.orns.elms() <= 0xFFFF && k.poss.elms() <= 0xFFFF && k.scales.elms() <= 0xFFFF && unused <= 0xFFFF;
}

// The key forms of versions 3, 4, 5, 6 (also 7) and 8.
Bool PutKeys(File& f, const AnimKeys& k, Int version, Int unused) {
  switch (version) {
    case 3:
    case 4:
    case 5:
      if (!Fit16(k, unused)) return false;
      // Versions 3 to 5 put all counts first and then the records in the same order. The root of
      // SampleAnimation in version 5 with 3 unused records gives the counts 2, 3, 1, 1, 3.
      PutU16(f, k.orns.elms());
      PutU16(f, unused);
      PutU16(f, k.poss.elms());
      if (version >= 4) PutU16(f, k.scales.elms());
      if (version == 5) PutU16(f, unused);
      PutOldOrns(f, k.orns);
      PutZeros(f, unused * Unused);
      PutOldVecs(f, k.poss);
      if (version == 4) PutScales4(f, k.scales);
      if (version == 5) {
        PutOldVecs(f, k.scales);
        PutZeros(f, unused * Unused);
      }
      return true;
    case 6:
    case 7:
      // From version 6 each count stands right before its own records and has a variable length,
      // so no 16-bit limit applies. Version 7 shares this form, the two unused blocks included.
      f.putVarUInt(UInt(k.orns.elms()));
      PutOldOrns(f, k.orns);
      f.putVarUInt(UInt(unused));
      PutZeros(f, unused * Unused);
      f.putVarUInt(UInt(k.poss.elms()));
      PutOldVecs(f, k.poss);
      f.putVarUInt(UInt(k.scales.elms()));
      PutOldVecs(f, k.scales);
      f.putVarUInt(UInt(unused));
      PutZeros(f, unused * Unused);
      return true;
    default:
      // Version 8 has no place for unused records, so that argument has no effect here.
      PutRaw(f, k.orns);
      PutRaw(f, k.poss);
      PutRaw(f, k.scales);
      return true;
  }
}

// Bones of versions 0 to 2: orientation keys only in version 0, positions
// from version 1, the unused records from version 2.
Bool PutBoneOld(File& f, const AnimBone& b, Int version, Int unused) {
  if (!Fit16(b.keys, unused)) return false;
  PutU16(f, b.keys.orns.elms());
  if (version == 2) PutU16(f, unused);
  if (version >= 1) PutU16(f, b.keys.poss.elms());
  // The name stands between the counts and the keys here; from version 3 on PutAnimBone writes it
  // before both. Scale keys are not stored in these versions.
  f.put(b.name, 16);
  PutOldOrns(f, b.keys.orns);
  if (version == 2) PutZeros(f, unused * Unused);
  if (version >= 1) PutOldVecs(f, b.keys.poss);
  return true;
}

Bool PutAnimBone(File& f, const AnimBone& b, Int version, Int unused) {
  if (version <= 2) return PutBoneOld(f, b, version, unused);
  if (version <= 5) f.put(b.name, 32);
  else f.putStr(Str(b.name));
  if (version >= 7) {
    f.putByte(b.type);
    // An index of -1 is stored as the byte 255.
    f.putByte(Byte(b.type_index));
    f.putByte(b.type_sub);
  }
  return PutKeys(f, b.keys, version, unused);
}

// Writing leaves the position at the end, so it goes back to 0 before the read. A refused or
// failed write gives an empty result, never the part written before the refusal.
Memc<Byte> Bytes(File& f, Bool ok) {
  Memc<Byte> out;
  if (ok && f.ok()) {
    out.setNum(Int(f.size()));
    f.pos(0);
    f.get(out.data(), out.elms());
  }
  return out;
}

} // namespace

Bool SaveSkel(File& f, const Skeleton& skel, Int version) {
  if (!InRange(version, SkelVersionLast + 1)) return false;
  Int bones = skel.bones.elms(), points = skel.points.elms();
  PutMagic(f, "SKEL", version);
  if (version <= 2) {
    // The magic is already in f at this point, so a caller that gets false must drop what the file
    // holds.
    if (bones > 0xFFFF || points > 0xFFFF) return false;
    // The headers differ in filler: version 0 has one zero byte before the counts, version 1 two
    // after them, version 2 none.
    if (version == 0) f.putByte(0);
    PutU16(f, bones);
    PutU16(f, points);
    if (version == 1) PutZeros(f, 2);
  } else {
    f.putVarUInt(UInt(bones));
    f.putVarUInt(UInt(points));
  }
  for (const SkelBone& b : skel.bones) PutBone(f, b, version);
  for (const SkelPoint& p : skel.points) PutPoint(f, p, version);
  return f.ok();
}

Bool SaveAnim(File& f, const Animation& anim, Int version, Int unused) {
  if (!InRange(version, AnimVersionLast + 1)) return false;
  // A negative count would turn into a huge unsigned one and a negative number of bytes.
  unused = Max(unused, 0);
  Int bones = anim.bones.elms(), events = anim.events.elms();
  PutMagic(f, "ANIM", version);
  if (version <= 5) {
    if (bones > 0xFFFF || events > 0xFFFF) return false;
    if (version <= 1) f.putByte(0);
    PutU16(f, bones);
    PutU16(f, events);
    PutU16(f, anim.flags);
    f.put(anim.length);
    // Root keys exist from version 3 on; older files lose them.
    if (version >= 3 && !PutKeys(f, anim.root, version, unused)) return false;
  } else {
    f.putByte(anim.flags);
    f.put(anim.length);
    // The result is not needed: PutKeys can refuse only versions 3 to 5. The bone count follows
    // the root keys here, and the event count follows the bones.
    PutKeys(f, anim.root, version, unused);
    f.putVarUInt(UInt(bones));
  }
  for (const AnimBone& b : anim.bones)
    if (!PutAnimBone(f, b, version, unused)) return false;
  if (version >= 6) f.putVarUInt(UInt(events));
  for (const AnimEvent& e : anim.events) {
    if (version >= 3) {
      f.put(e);
    } else {
      f.put(e.name, 16);
      f.put(e.time);
    }
  }
  return f.ok();
}

Memc<Byte> SkelFile(const Skeleton& skel, Int version) {
  File f;
  f.writeMem();
  Bool ok = SaveSkel(f, skel, version);
  return Bytes(f, ok);
}

Memc<Byte> AnimFile(const Animation& anim, Int version, Int unused_records) {
  File f;
  f.writeMem();
  Bool ok = SaveAnim(f, anim, version, unused_records);
  return Bytes(f, ok);
}

/******************************************************************************/
// Fixture helpers

SkelBone& AddBone(Skeleton& skel, CChar8* name, Int parent, const Vec& pos, const Vec& dir, Flt length, Byte flags) {
  SkelBone& b = skel.bones.New();
  Set(b.name, name);
  b.parent = Byte(parent);
  b.orn = OrientPos(pos, dir);
  b.orn.orthonormalize();
  b.length = length;
  b.flags = flags;
  return b;
}

SkelPoint& AddPoint(Skeleton& skel, CChar8* name, Int bone, const Vec& pos, const Vec& dir) {
  SkelPoint& p = skel.points.New();
  Set(p.name, name);
  p.bone = Byte(bone);
  p.orn = OrientPos(pos, dir);
  p.orn.orthonormalize();
  return p;
}

AnimBone& AddAnimBone(Animation& anim, CChar8* name) {
  AnimBone& b = anim.bones.New();
  Set(b.name, name);
  return b;
}

AnimEvent& AddEvent(Animation& anim, CChar8* name, Flt time) {
  AnimEvent& e = anim.events.New();
  // Resets the whole record, since from version 3 SaveAnim puts it whole, with whatever stands
  // behind the name's end.
  e = AnimEvent{};
  Set(e.name, name);
  e.time = time;
  return e;
}

void AddKey(Mems<AnimKeys::Orn>& keys, Flt time, const Orient& orn) { keys.New() = AnimKeys::Orn{time, orn}; }
void AddKey(Mems<AnimKeys::Pos>& keys, Flt time, const Vec& pos) { keys.New() = AnimKeys::Pos{time, pos}; }
void AddKey(Mems<AnimKeys::Scale>& keys, Flt time, const Vec& scale) { keys.New() = AnimKeys::Scale{time, scale}; }


/******************************************************************************/
// Samples

void SampleBody(Skeleton& s) {
  // Parents and points refer to bones by their place in this list: 0 is the hips, 1 and 2 the left
  // arm and hand, 3 and 4 the right. A bone inserted between them shifts the numbers below.
  AddBone(s, "Hips", BoneNone, Vec(0, 1, 0), Vec(0, 1, 0), 0.2f, BONE_RAGDOLL);
  AddBone(s, "UpperArm_L", 0, Vec(0.2f, 1.5f, 0), Vec(1, 0, 0), 0.3f, BONE_RAGDOLL);
  AddBone(s, "Hand_L", 1, Vec(0.5f, 1.5f, 0), Vec(1, 0, 0), 0.1f);
  AddBone(s, "UpperArm_R", 0, Vec(-0.2f, 1.5f, 0), Vec(-1, 0, 0), 0.3f, BONE_RAGDOLL);
  AddBone(s, "Hand_R", 3, Vec(-0.5f, 1.5f, 0), Vec(-1, 0, 0), 0.1f);
  AddPoint(s, "Grip_L", 2, Vec(0.55f, 1.5f, 0));
  AddPoint(s, "Grip_R", 4, Vec(-0.55f, 1.5f, 0));
}

void SampleAnimation(Animation& a) {
  const Orient forward(Vec(0, 0, 1), Vec(0, 1, 0)), right(Vec(1, 0, 0), Vec(0, 1, 0));
  a.flags = ANIM_LOOP;
  a.length = 2;
  AddKey(a.root.orns, 0, forward);
  AddKey(a.root.orns, 1, right);
  AddKey(a.root.poss, 0.5f, Vec(1, 2, 3));
  AddKey(a.root.scales, 0.5f, Vec(2, 3, 4));
  {
    AnimBone& b = AddAnimBone(a, "UpperArm_L");
    b.type = BONE_UPPER_ARM;
    b.type_index = -1;
    b.type_sub = 2;
    AddKey(b.keys.orns, 0.25f, right);
    AddKey(b.keys.poss, 0.75f, Vec(4, 5, 6));
    AddKey(b.keys.scales, 1, Vec(0.5f, 0.6f, 0.7f));
  }
  AnimBone& c = AddAnimBone(a, "Hand_L");
  AddKey(c.keys.orns, 0, forward);
  AddKey(c.keys.orns, 1.5f, right);
  AddEvent(a, "step", 0.3f);
  AddEvent(a, "Swing", 1.2f);
}

} // namespace ZR
