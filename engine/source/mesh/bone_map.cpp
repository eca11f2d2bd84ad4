#include "mesh/bone_map.h"

#include <cstring>

#include "core/char.h"
#include "core/file.h"
#include "core/mem_c.h"
#include "core/mem_t.h"
#include "core/text.h"

namespace ZR {

void BoneMap::del() {
  Free(_entries);
  _bones = 0;
  _names_size = 0;
}

CChar8* BoneMap::name(Int i) const { return InRange(i, _bones) ? names() + _entries[i].name_offset : nullptr; }

// The names are always packed in entry order, whatever order a file kept
// them in, so that the stored block size is the end of the last name.
template <typename PARENT, typename NAME> void BoneMap::build(Int count, PARENT parent, NAME name) {
  Long size = 0;
  for (Int i = 0; i < count; i++) size += Length(name(i)) + 1;
  Entry* entries = nullptr;
  if (count > 0) entries = static_cast<Entry*>(Alloc(MemBytes(ULong(count) * sizeof(Entry) + ULong(size), 1)));
  Char8* packed = reinterpret_cast<Char8*>(entries + count);
  Int at = 0;
  for (Int i = 0; i < count; i++) {
    CChar8* n = name(i);
    Int length = Length(n);
    entries[i].parent = parent(i);
    entries[i].name_offset = at;
    std::memcpy(packed + at, n ? n : "", size_t(length));
    packed[at + length] = 0;
    at += length + 1;
  }
  del();  // only now: the callbacks may read the old map
  _entries = entries;
  _bones = Max(count, 0);
  _names_size = Int(size);
}

BoneMap& BoneMap::create(const Skeleton& skel) {
  build(
      skel.bones.elms(), [&](Int i) { return skel.bones[i].parent; }, [&](Int i) { return skel.bones[i].name; });
  return *this;
}

Bool BoneMap::same(const Skeleton& skel) const {
  if (_bones != skel.bones.elms()) return false;
  for (Int i = 0; i < _bones; i++)
    if (_entries[i].parent != skel.bones[i].parent || Compare(name(i), skel.bones[i].name)) return false;
  return true;
}

void BoneMap::setRemap(const Skeleton& skel, Memp<Byte> remap) const {
  remap.clear();
  for (Int i = 0; i < _bones; i++) {
    Int bone = skel.findBoneIndex(name(i));
    if (bone < 0) {
      // Missing from the skeleton: move with the nearest ancestor that is there.
      Int p = _entries[i].parent;
      bone = (p < remap.elms()) ? remap[p] : BoneNone;
    }
    remap.New() = Byte(bone);
  }
}

BoneMap& BoneMap::remap(const Memp<Byte>& old_to_new) {
  Int old_bones = Min(_bones, old_to_new.elms());
  Int new_bones = 0;
  for (Int n = 0; n < old_bones; n++)
    if (old_to_new[n] != BoneNone) new_bones = Max(new_bones, old_to_new[n] + 1);
  Memt<Int, 1024> rev;  // new index -> old entry, -1 for none
  rev.setNum(new_bones);
  for (Int j = 0; j < new_bones; j++) rev[j] = -1;
  for (Int n = old_bones - 1; n >= 0; n--)
    if (old_to_new[n] != BoneNone) rev[old_to_new[n]] = n;
  build(
      new_bones,
      [&](Int j) -> Byte {
        Int old = rev[j];
        if (old < 0) return BoneNone;
        Int p = _entries[old].parent;
        return (p < old_bones) ? old_to_new[p] : Byte(BoneNone);
      },
      [&](Int j) -> CChar8* { return (rev[j] >= 0) ? name(rev[j]) : ""; });
  return *this;
}

Bool BoneMap::save(File& f) const {
  f.putVarUInt(UInt(_bones));
  if (_bones) {
    f.putVarUInt(UInt(_names_size));
    for (Int i = 0; i < _bones; i++) {
      f.putByte(_entries[i].parent);
      f.putVarUInt(UInt(_entries[i].name_offset));
    }
    f.put(names(), _names_size);
  }
  return f.ok();
}

Bool BoneMap::load(File& f) { return loadBody(f, false); }
Bool BoneMap::loadOld(File& f) { return loadBody(f, true); }

Bool BoneMap::loadBody(File& f, Bool old) {
  del();
  UInt count = old ? f.getT<UInt>() : f.getVarUInt();
  if (!f.ok()) return false;
  if (!count) return true;
  UInt size = old ? f.getT<UInt>() : f.getVarUInt();
  // Every entry takes at least its parent byte and one offset byte.
  ULong need = ULong(count) * (old ? 5 : 2) + size;
  if (!f.ok() || need > ULong(Max<Long>(f.left(), 0))) return false;

  Memc<Entry> entries;
  entries.setNum(Int(count));
  for (Entry& e : entries) {
    e.parent = f.getByte();
    e.name_offset = old ? f.getT<Int>() : Int(f.getVarUInt());
  }
  Memc<Char8> packed;
  packed.setNum(Int(size));
  f.get(packed.data(), Int(size));
  // Every name must start inside the block, and the block end with a
  // terminator, or a name would run on past it.
  Bool valid = f.ok() && size && !packed[Int(size) - 1];
  for (const Entry& e : entries) valid &= UInt(e.name_offset) < size;
  if (!valid) return false;

  build(
      Int(count), [&](Int i) { return entries[i].parent; }, [&](Int i) { return packed.data() + entries[i].name_offset; });
  return true;
}

} // namespace ZR
