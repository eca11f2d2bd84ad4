// Template bodies of every version. Version 7 is drawn in object.h; the
// older ones, after the version (Str32: 32-bit count form, StrZ16 and StrZ8:
// Int32 length and length + 1 units with the terminator, Char8[256]: a fixed
// zero-terminated field; a bracketed field is present when its flag is set):
//
//   6  u16 flags; matrix; Str32 base; [0x20 Str32 (ignored), 16 type];
//      [0x02 Str32 mesh]; [0x04 Str32 (ignored, bit cleared)]; [0x10 Str32
//      phys]; [0x40 u8 placement]; [0x80 u8 extra]; [0x08 u8 align];
//      i32 parameters; i32 sub-objects
//   5  u8 flags; matrix; Str32 base; [0x20 Str32 type name]; [0x02 mesh];
//      [0x04 ignored]; [0x10 phys]; [0x40 u8 old placement]; [0x80 u8
//      extra]; [0x08 u8 align]; i32 parameters; i32 sub-objects
//   4  as 5, but [0x80 Str32 skeleton] after [0x04] in place of the extra
//      byte; the skeleton's name becomes the Text parameter "skeleton"
//   3  as 4 with StrZ16 for every Str32
//   2  u8 flags; matrix; StrZ8 base; [0x20 type name]; [0x02 mesh]; [0x04
//      ignored]; [0x10 phys]; [0x40 u8 old placement]; [0x08 u8 align];
//      i32 parameters; i32 sub-objects
//   1  u8 (ignored); u8 flags; matrix (diagonal: a uniform scale); StrZ8
//      base; [0x20 type]; [0x02 mesh]; [0x04 ignored]; [0x10 phys]; [0x08
//      u8 align]; i32 parameters; i32 sub-objects
//   0  u8 (ignored); u8 kind (1 OBJ_STATIC, 2 OBJ_CHR, 3 OBJ_ITEM, 4
//      OBJ_DOOR, else OBJ_NONE); u8 flags; matrix; Char8[256] base;
//      [0x02 mesh]; [0x04 ignored]; [0x10 phys]; [0x08 u8 align]; i32 old
//      parameter records; i32 sub-objects read without a path
//
// Versions 0 and 1 have no placement: flag 0x80 (then cleared) makes the
// template a constant world object. Versions 2 to 5 guess the placement of a
// template that names none and has no base. Version 0 does not look at the
// outcome of its parameters and sub-objects, only at the File at the end.

#include <cstring>

#include "core/file.h"
#include "math/scalar.h"
#include "mesh/skeleton.h"
#include "world/content_lookup.h"
#include "world/object.h"

namespace ZR {

namespace {

constexpr UInt LastVersion = 7;
constexpr Int MaxNesting = 256;    // sub-object levels below a template
constexpr Long MinParamBytes = 4;  // the smallest parameter record of any version
constexpr Long MinBodyBytes = 50;  // the smallest body: version, flags and matrix
constexpr Int OldNameElms = 256;

// A reference as a body names it: by id (version 7) or by name.
struct Ref {
  UID id;
  Str name;

  // An asset the archives lack (or one still loading: a base chain back to
  // itself) is told once and left out: the template stands without it.
  template <typename T, Cache<T>& C> void resolve(CachePtr<T, C>& ptr, CChar* path) const {
    Char text[25];
    Str file = id.valid() ? Str(EncodeFileName(id, text)) : name;
    if (!ptr.get(file, path) && file.is()) TellMissingAsset("template", C.typeName(), file);
  }
};

} // namespace

// Reads one body; the template's own fields are filled as it goes, what it
// names is required at the end.
struct ObjectReader {
  File& f;
  Object& o;
  UInt version = 0;
  CChar* path;
  Int depth;
  Ref base, mesh, phys;
  Str type_name, skeleton;
  Int old_placement = -1;  // versions 0 to 5: the byte to convert, -1 for none

  ObjectReader(File& f, Object& o, CChar* path, Int depth) : f(f), o(o), path(path), depth(depth) {}

  // A name in the version's string form.
  Str name() {
    Str s;
    if (version >= 4) {
      f.getStr32(s);
    } else if (version == 3) {
      f.getStrZ16(s);
    } else if (version >= 1) {
      Str8 s8;
      f.getStrZ8(s8);
      s = s8;
    } else {
      Char8 field[OldNameElms];
      f.get(field, OldNameElms);
      field[OldNameElms - 1] = 0;
      s = field;
    }
    return s;
  }
  Ref ref() {
    Ref r;
    if (version == LastVersion) f.getUID(r.id);
    else r.name = name();
    return r;
  }
  Bool has(UShort flag) const { return o.flags & flag; }

  // A signed 32-bit count (versions 0 to 6) or a varint: none at 0 or below;
  // more than the bytes left can hold fails the body.
  Bool count(Int& n, Long min_bytes) {
    if (version == LastVersion) {
      UInt v = f.getVarUInt();
      if (Long(v) > f.left() / min_bytes) return false;
      n = Int(v);
    } else {
      n = f.getT<Int>();
      if (Long(n) > f.left() / min_bytes) return false;
      if (n < 0) n = 0;
    }
    return f.ok();
  }

  Bool head();
  Bool params();
  Bool subObjects();
  void resolve();
  Bool read();
};

Bool ObjectReader::head() {
  if (version <= 1) f.getByte();
  if (version == 0) {
    static CChar8* const kinds[5] = {"OBJ_NONE", "OBJ_STATIC", "OBJ_CHR", "OBJ_ITEM", "OBJ_DOOR"};
    Byte kind = f.getByte();
    o.type = ObjType.id(ObjType.find(kinds[kind <= 4 ? kind : 0]));
  }
  o.flags = (version >= 6) ? f.getT<UShort>() : f.getByte();
  f.get(&o.matrix, sizeof(Matrix));
  if (version == 1) {
    Matrix3& m = o.matrix.orn();
    if (!m.x.y && !m.x.z && !m.y.x && !m.y.z && !m.z.x && !m.z.y) m.setScale(m.x.length());
  }
  base = ref();

  if (has(Object::OwnType)) {
    if (version == LastVersion) {
      f.get(o.type);
    } else if (version == 6) {
      name();
      f.get(o.type);
    } else if (version >= 1) {
      type_name = name();
      o.type = ObjType.id(ObjType.find(type_name()));
    }
  }
  if (has(Object::OwnMesh)) mesh = ref();
  if (has(Object::OwnVariation)) {
    if (version == LastVersion) {
      f.get(o.meshVariation);
    } else {
      name();
      o.flags &= ~Object::OwnVariation;
    }
  }
  if ((version == 3 || version == 4) && has(0x80)) skeleton = name();
  if (has(Object::OwnPhys)) phys = ref();
  if (version >= 6) {
    if (has(Object::OwnPlacement)) o.placement = f.getByte();
    if (has(Object::OwnExtra)) o.extra = f.getByte();
  } else if (version >= 2) {
    if (has(Object::OwnPlacement)) old_placement = f.getByte();
    if (version == 5 && has(Object::OwnExtra)) o.extra = f.getByte();
  }
  if (has(Object::OwnAlign)) o.align = f.getByte();
  if (version <= 1) {
    old_placement = has(0x80) ? 1 : 0;
    o.flags &= ~0x80;
  }
  return f.ok();
}

Bool ObjectReader::params() {
  Int n;
  if (!count(n, MinParamBytes)) return false;
  o.params.setNum(n);
  for (Param& p : o.params) {
    if (version == 0) p.loadOld(f);
    else if (!p.load(f, path)) return false;
  }
  return true;
}

Bool ObjectReader::subObjects() {
  Int n;
  if (!count(n, MinBodyBytes)) return false;
  o.subObjects.setNum(n);
  for (Object& sub : o.subObjects) {
    ObjectReader reader(f, sub, version ? path : nullptr, depth + 1);
    if (!reader.read() && version) return false;
  }
  return true;
}

// What the body names, once it read well: the assets, then what depends on
// the base (the old placement, inheritance).
void ObjectReader::resolve() {
  CChar* ref_path = version ? path : nullptr;
  base.resolve(o.base, ref_path);
  mesh.resolve(o.mesh, ref_path);
  phys.resolve(o.phys, ref_path);
  if (skeleton.is()) {
    if (Skeleton* s = Skeletons.get(skeleton(), path, false)) {
      Param& p = o.params.New();
      p.type = ParamType::Text;
      p.name = "skeleton";
      p.text = Skeletons.name(s);
      o.sortParams();
    } else {
      TellMissingAsset("template", Skeletons.typeName(), skeleton);
    }
  }
  if (version == 3 || version == 4) o.flags &= ~0x80;
  if (old_placement >= 0) o.convertOldPlacement(Byte(old_placement));
  o.updateBase();
  if (version >= 2 && version <= 5) o.guessOldPlacement(type_name);
}

Bool ObjectReader::read() {
  o.del();
  version = f.getVarUInt();
  if (f.ok() && version <= LastVersion && depth <= MaxNesting && head() && params() && subObjects() && f.ok()) {
    resolve();
    return true;
  }
  o.del();
  return false;
}

Bool Object::load(File& f, CChar* path) { return ObjectReader(f, *this, path, 0).read(); }

void Object::convertOldPlacement(Byte v) {
  flags |= OwnPlacement;
  Bool base_constant = base && (base->flags & Constant);
  if (v >= 2 && v <= 4) {
    placement = Byte(v - 1);
  } else if (v == 1) {
    placement = Placement::WorldObject;
    if (!base_constant) flags |= OwnConstant | Constant;
  } else {
    placement = Placement::WorldObject;
    if (base_constant) flags = UShort((flags | OwnConstant) & ~Constant);
  }
}

void Object::guessOldPlacement(const Str& type_name) {
  if ((flags & OwnPlacement) || base) return;
  if ((type_name.is() && Compare(type_name, u"OBJ_STATIC")) || params.elms() || subObjects.elms()) {
    flags |= OwnPlacement;
    placement = Placement::WorldObject;
  }
}

} // namespace ZR
