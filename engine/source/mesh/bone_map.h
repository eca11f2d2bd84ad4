#pragma once
// BoneMap: the compact list of bone names and parents that meshes keep to
// find their bones in a skeleton. Entries {parent, name offset} lie in one
// block followed by the packed zero-terminated names. A mesh bone missing
// from the skeleton follows its nearest mapped ancestor.

#include "mesh/skeleton.h"

namespace ZR {

class BoneMap {
 public:
  BoneMap() = default;
  ~BoneMap() { del(); }
  BoneMap(const BoneMap&) = delete;
  BoneMap& operator=(const BoneMap&) = delete;

  void del();
  Int bones() const { return _bones; }
  CChar8* name(Int i) const;  // null outside 0..bones-1
  Byte parent(Int i) const { return InRange(i, _bones) ? _entries[i].parent : Byte(BoneNone); }

  BoneMap& create(const Skeleton& skel);
  // Same count, and every parent and name (no case) equal to the bone's.
  Bool same(const Skeleton& skel) const;
  // remap[i] = the skeleton bone of entry i; an entry missing from the
  // skeleton follows its nearest mapped ancestor, else 255.
  void setRemap(const Skeleton& skel, Memp<Byte> remap) const;
  // The map in a new bone order (old index -> new index, 255 dropped).
  BoneMap& remap(const Memp<Byte>& old_to_new);

  Bool save(File& f) const;
  Bool load(File& f);     // a failure leaves the map empty
  Bool loadOld(File& f);  // the older form with 32-bit counts and offsets

 private:
  struct Entry {
    Byte parent;
    Int name_offset;  // into the packed names
  };
  Int _bones = 0;
  Int _names_size = 0;
  Entry* _entries = nullptr;  // one block: the entries, then the names

  CChar8* names() const { return reinterpret_cast<CChar8*>(_entries + _bones); }
  // Packs count entries whose parents and names are given by the callbacks.
  template <typename PARENT, typename NAME> void build(Int count, PARENT parent, NAME name);
  Bool loadBody(File& f, Bool old);
};
template <> struct IsRelocatable<BoneMap> : std::true_type {};

} // namespace ZR
