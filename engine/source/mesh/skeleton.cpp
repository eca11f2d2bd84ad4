#include "mesh/skeleton.h"
#include "core/global_order.h"

#include <cstring>

#include "core/char.h"
#include "mesh/asset_file.h"
#include "core/mem_t.h"
#include "math/geometry.h"

// Sections: caches · loading · lookups · sorting · shapes

namespace ZR {

/******************************************************************************/
// Caches

static Bool LoadSkeleton(Skeleton& skel, const Str& file) { return skel.load(file); }

Cache<Skeleton> Skeletons ZR_GLOBAL(Skeletons)("Skeleton", 64, LoadSkeleton);
ZR_GLOBAL_CACHE(Skeletons);

// The skeletons first: their bindings point into the animations.
void ShutAnimation() {
  Skeletons.del();
  Animations.del();
}

// The creation step of a skeleton's bindings: the animation of that name,
// kept for good, bound to the owning skeleton.
static Bool CreateSkelAnim(SkelAnim& skel_anim, const Str& file, Ptr user) {
  if (Animation* anim = Animations.get(file(), nullptr, false)) {
    skel_anim.create(*static_cast<const Skeleton*>(user), *anim);
    return true;
  }
  skel_anim.del();
  return false;
}

Skeleton::Skeleton() : skel_anims("Animation", 16) { skel_anims.setLoadUser(CreateSkelAnim, this); }

Skeleton::~Skeleton() { del(); }

void Skeleton::del() {
  skel_anims.del();
  points.del();
  bones.del();
}

/******************************************************************************/
// Loading

namespace {

// Sizes of one bone and one point record in the file, by version.
constexpr Int BoneRecord[6] = {68, 68, 84, 128, 128, 132};
constexpr Int PointRecord[6] = {56, 56, 72, 72, 72, 72};

// The fields every bone record of versions 0 to 4 shares after its name.
void GetBoneTail(File& f, SkelBone& b, Bool stored_children) {
  b.parent = f.getByte();
  if (stored_children) {
    b.children_offset = f.getByte();
    b.children_num = f.getByte();
    b.flags = f.getByte();
  } else {
    b.flags = f.getByte();
    f.getUpTo(nullptr, 2);
  }
  f.get(b.length);
  f.get(b.width);
  f.get(b.frac);
}

// Stored orders are walked by poses, bone maps and ragdolls without further
// checks: every parent lies before its bone, and every child range lies after
// its bone, inside the bones, and holds only that bone's children (so a walk
// down the ranges meets each bone once).
Bool StoredOrderValid(const Mems<SkelBone>& bones) {
  Int n = bones.elms();
  for (Int i = 0; i < n; i++) {
    const SkelBone& b = bones[i];
    if (b.parent != BoneNone && b.parent >= i) return false;
    if (!b.children_num) continue;
    if (b.children_offset <= i || b.children_offset + b.children_num > n) return false;
    for (Int k = b.children_offset; k < b.children_offset + b.children_num; k++)
      if (bones[k].parent != i) return false;
  }
  return true;
}

} // namespace

Bool Skeleton::load(File& f) {
  del();
  UInt version;
  if (!GetHeader(f, "SKEL", 5, version)) return false;

  UInt bone_count, point_count;
  switch (version) {
    case 0:
      f.getByte();
      bone_count = f.getT<UShort>();
      point_count = f.getT<UShort>();
      break;
    case 1:
      bone_count = f.getT<UShort>();
      point_count = f.getT<UShort>();
      f.getUpTo(nullptr, 2);
      break;
    case 2:
      bone_count = f.getT<UShort>();
      point_count = f.getT<UShort>();
      break;
    default:
      bone_count = f.getVarUInt();
      point_count = f.getVarUInt();
      break;
  }
  // A damaged count fails here, before anything is allocated for it.
  ULong bytes = ULong(bone_count) * BoneRecord[version] + ULong(point_count) * PointRecord[version];
  if (!f.ok() || bytes > ULong(Max<Long>(f.left(), 0))) return false;
  if (version >= 4 && bone_count > UInt(BonesMax)) return false;

  bones.setNum(Int(bone_count));
  points.setNum(Int(point_count));
  Int name_bytes = (version <= 1) ? 16 : 32;
  if (version == 5) {
    f.get(bones.data(), Int(bone_count) * Int(sizeof(SkelBone)));
  } else {
    for (SkelBone& b : bones) {
      f.get(&b.orn, Int(sizeof(b.orn)));
      f.get(b.name, name_bytes);
      GetBoneTail(f, b, version == 4);
      if (version >= 3) {
        f.get(b.offset);
        f.get(b.shape);
      }
    }
  }
  if (version >= 2) {
    f.get(points.data(), Int(point_count) * Int(sizeof(SkelPoint)));
  } else {
    for (SkelPoint& p : points) {
      f.get(&p.orn, Int(sizeof(p.orn)));
      f.get(p.name, 16);
      p.bone = f.getByte();
      f.getUpTo(nullptr, 3);
    }
  }
  if (!f.ok()) {
    del();
    return false;
  }
  TerminateNames(bones);
  TerminateNames(points);

  if (version >= 4 && !StoredOrderValid(bones)) {
    del();
    return false;
  }
  if (version <= 3) sortBones();
  if (version <= 4) setBoneTypes();
  if (version <= 2) setBoneShapes();
  return true;
}

Bool Skeleton::load(const Str& name) { return LoadNamed(*this, name); }

/******************************************************************************/
// Lookups

static Bool NameIs(CChar8* a, CChar8* b) { return !Compare(a, b); }

Int Skeleton::findBoneIndex(CChar8* name) const {
  if (!name || !name[0]) return -1;
  for (Int i = bones.elms() - 1; i >= 0; i--)
    if (NameIs(bones[i].name, name)) return i;
  return -1;
}

static Bool TypeIs(const SkelBone& b, Int type, Int type_index, Int type_sub) {
  return b.type == type && b.type_index == type_index && b.type_sub == type_sub;
}

Int Skeleton::findBoneIndex(Int type, Int type_index, Int type_sub) const {
  if (!type) return -1;
  for (Int i = bones.elms() - 1; i >= 0; i--)
    if (TypeIs(bones[i], type, type_index, type_sub)) return i;
  return -1;
}

Int Skeleton::findBoneIndex(CChar8* name, Int type, Int type_index, Int type_sub) const {
  Int i = findBoneIndex(name);
  if (i >= 0 || !type) return i;
  for (i = 0; i < bones.elms(); i++)
    if (TypeIs(bones[i], type, type_index, type_sub)) return i;
  return -1;
}

SkelBone* Skeleton::findBone(Int type, Int type_index, Int type_sub) {
  Int i = findBoneIndex(type, type_index, type_sub);
  return (i >= 0) ? &bones[i] : nullptr;
}

const SkelBone* Skeleton::findBone(Int type, Int type_index, Int type_sub) const {
  Int i = findBoneIndex(type, type_index, type_sub);
  return (i >= 0) ? &bones[i] : nullptr;
}

Int Skeleton::findPointIndex(CChar8* name) const {
  if (!name || !name[0]) return -1;
  for (Int i = points.elms() - 1; i >= 0; i--)
    if (NameIs(points[i].name, name)) return i;
  return -1;
}

/******************************************************************************/
// Sorting

namespace {

struct BoneSorter {
  Mems<SkelBone>& bones;
  Int limit;                 // only the first 255 bones can be indexed by a byte
  Memt<Byte, 256> order;     // new index -> old index
  Memt<Byte, 256> old_to_new;

  // Appends the children of p (255: the roots) in index order, gives p their
  // range, then visits each of them in turn. Every bone has one parent, so a
  // bone is appended at most once and the walk ends.
  void visit(Int p) {
    Int first = order.elms();
    for (Int j = 0; j < limit; j++)
      if (bones[j].parent == p) {
        old_to_new[j] = Byte(order.elms());
        order.New() = Byte(j);
      }
    Int last = order.elms();
    if (p != BoneNone && last > first) {
      bones[p].children_offset = Byte(first);
      bones[p].children_num = Byte(last - first);
    }
    for (Int k = first; k < last; k++) visit(order[k]);
  }
};

} // namespace

Skeleton& Skeleton::sortBones(Memp<Byte> old_to_new) {
  Int n = bones.elms();
  BoneSorter sorter{bones, Min(n, BonesMax), {}, {}};
  for (SkelBone& b : bones) b.children_offset = b.children_num = 0;
  sorter.old_to_new.setNum(n);
  for (Int i = 0; i < n; i++) sorter.old_to_new[i] = BoneNone;
  sorter.visit(BoneNone);

  auto remapped = [&](Byte old) { return (old < n) ? sorter.old_to_new[old] : Byte(BoneNone); };
  Mems<SkelBone> sorted;
  sorted.setNum(sorter.order.elms());
  for (Int i = 0; i < sorted.elms(); i++) {
    sorted[i] = bones[sorter.order[i]];
    sorted[i].parent = remapped(sorted[i].parent);
  }
  for (SkelPoint& p : points) p.bone = remapped(p.bone);
  bones.setNum(sorted.elms());
  for (Int i = 0; i < sorted.elms(); i++) bones[i] = sorted[i];

  if (old_to_new.kind() != MempKind::Ptr) old_to_new.setNum(n);
  if (old_to_new.elms() >= n)
    for (Int i = 0; i < n; i++) old_to_new[i] = sorter.old_to_new[i];
  return *this;
}

/******************************************************************************/
// Shapes

Skeleton& Skeleton::setBoneShapes() {
  Int n = bones.elms();
  for (Int i = n - 1; i >= 0; i--) {
    SkelBone& bone = bones[i];
    Vec start = bone.orn.pos, end = start + bone.orn.dir * bone.length;
    Flt r = bone.width * bone.length;
    if (bone.flags & BONE_RAGDOLL) {
      // A ragdoll bone's capsule runs on through the child that continues it,
      // up to the next ragdoll bone.
      for (Int cur = i;;) {
        const SkelBone& c = bones[cur];
        Int found = -1, count = 0;
        BoneChildren children(bones, cur);
        for (Int k = children.from; k < children.to; k++) {
          const SkelBone& child = bones[k];
          Flt along = DistPointPlane(child.orn.pos, c.orn.pos, c.orn.dir) / c.length;
          Flt aside = DistPointLine(child.orn.pos, c.orn.pos, c.orn.dir) / (c.length * c.width);
          if (along > Sqr(aside) + 0.5f) {
            found = k;
            count++;
          }
        }
        if (count != 1) break;
        const SkelBone& next = bones[found];
        if (next.flags & BONE_RAGDOLL) {
          end = next.orn.pos;
          break;
        }
        end = next.orn.pos + next.orn.dir * next.length;
        cur = found;
      }
    }
    Vec up = end - start;
    up.normalize();
    if (bone.hasParent(n)) start -= up * r;
    bone.shape = Capsule(r, Max((end - start).length(), 2 * r), bone.offset + (start + end) * 0.5f, up);
  }
  return *this;
}

} // namespace ZR
