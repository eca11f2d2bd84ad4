/*
 * Keeps the cache of templates and implements what a template does in memory: copying, parameter
 * lookup, inheritance, alignment and writing itself out. Inheritance takes two routes: updateBase
 * copies the fields a template does not own from its base, while findParam walks the base chain at
 * lookup time. Copied fields therefore keep their old values when a base changes, until updateBase
 * runs again. Lookup is a binary search, so sortParams has to run after parameters are appended.
 */
#include "world/object.h"
#include "core/global_order.h"

#include <cstring>

#include "app/application.h"
#include "core/file.h"
#include "core/util.h"
#include "math/box.h"

namespace ZR {

static Bool LoadObject(Object& object, const Str& name) { return object.load(name); }

Cache<Object> Objects ZR_GLOBAL(Objects)("Object", 64, LoadObject);
Enum ObjType ZR_GLOBAL(ObjType);
ZR_GLOBAL_MARK(ObjType);

// The application's shut empties the cache between the world and physics.
static const GlobalStep ObjectsShutHooked ZR_GLOBAL(Objects) = (AppHook.delObjects = [] { Objects.del(); }, true);
ZR_GLOBAL_CACHE(Objects);
ZR_CACHE_FRAME_UPDATE(Objects);

/******************************************************************************/
// Life.

Object::Object() { matrix.identity(); }

Object& Object::del() {
  params.del();
  subObjects.del();
  phys.clear();
  mesh.clear();
  base.clear();
  matrix.identity();
  flags = 0;
  // 12 is 0 + 4 * 3 + 16 * 0: the minimum of y sits at the position, x and z are kept.
  align = 12;
  placement = Placement::AreaObject;
  extra = 0;
  type.zero();
  meshVariation = 0;
  return *this;
}

Object& Object::operator=(const Object& src) {
  // Without this test, del would empty the source before it is copied.
  if (this == &src) return *this;
  del();
  matrix = src.matrix;
  type = src.type;
  flags = src.flags;
  placement = src.placement;
  extra = src.extra;
  align = src.align;
  base = src.base;
  mesh = src.mesh;
  phys = src.phys;
  meshVariation = src.meshVariation;
  params.setNum(src.params.elms());
  for (Int i = 0; i < params.elms(); i++) params[i] = src.params[i];
  subObjects.setNum(src.subObjects.elms());
  // Runs this operator again for the nested template, so the copy has its own sub-objects at all
  // levels.
  for (Int i = 0; i < subObjects.elms(); i++) subObjects[i] = src.subObjects[i];
  return *this;
}

/******************************************************************************/
// Parameters.

Param* Object::findParam(const Str& name) {
  // The nearest template wins: a name found here hides the same name in a base. The halving search
  // relies on the name order that sortParams sets up; an empty list passes straight on to the
  // base.
  for (Object* o = this; o; o = o->base()) {
    UInt lo = 0, hi = UInt(o->params.elms());
    while (lo < hi) {
      UInt mid = (lo + hi) / 2;
      Int c = Compare(name, o->params[Int(mid)].name);
      if (!c) return &o->params[Int(mid)];
      if (c < 0) hi = mid;
      else lo = mid + 1;
    }
  }
  return nullptr;
}

Object& Object::sortParams() {
  params.sort(Param::compareByName);
  return *this;
}

/******************************************************************************/
// Inheritance.

Object& Object::setBase(const ObjectPtr& new_base) {
  base = new_base;
  return updateBase();
}

Object& Object::setAlign(Bool on, Byte x, Byte y, Byte z) {
  if (on) {
    flags |= OwnAlign;
    // An axis value must be 0 to 3 or it spills into the next axis: y = 4 would add 16, which
    // reads as z = 1.
    align = Byte(x + 4 * y + 16 * z);
    return *this;
  }
  // Giving up the override fetches the base's alignment at once, or the default without a base.
  flags &= ~OwnAlign;
  return updateBase();
}

Object& Object::updateBase() {
  static const Object defaults;
  const Object* b = base();
  const Object& from = b ? *b : defaults;
  if (!(flags & OwnType)) type = from.type;
  if (!(flags & OwnMesh)) mesh = from.mesh;
  if (!(flags & OwnVariation)) meshVariation = from.meshVariation;
  if (!(flags & OwnPhys)) phys = from.phys;
  if (!(flags & OwnAlign)) align = from.align;
  if (!(flags & OwnPlacement)) placement = from.placement;
  if (!(flags & OwnExtra)) extra = from.extra;
  // Only the Constant bit comes from the base; the override bits describe this template alone.
  if (!(flags & OwnConstant)) flags = UShort((flags & ~Constant) | (from.flags & Constant));
  if (!(flags & OwnScale)) {
    if (b) {
      matrix.x.setLength(b->matrix.x.length());
      matrix.y.setLength(b->matrix.y.length());
      matrix.z.setLength(b->matrix.z.length());
    } else {
      matrix.orn().normalize();  // the identity when an axis has no length
    }
  }
  return *this;
}

// A chain that returns to a template already seen ends the walk: only the
// cache can make one, and every other reader follows the chain as it is.
ObjectPtr Object::firstStored() const {
  ObjectPtr stored;
  Memc<const Object*> seen;
  for (const Object* o = this; o; o = o->base()) {
    for (const Object* s : seen)
      if (s == o) return stored;
    seen.New() = o;
    // A template built in code is not in the cache, so the walk goes on to its base.
    if (Objects.contains(o)) {
      stored.require(Objects.name(o));
      return stored;
    }
  }
  return stored;
}

/******************************************************************************/
// Placement.

Matrix Object::matrixFinal() const {
  // Two bits for each of three axes: when all six are 0 nothing moves and no box is needed.
  if (!(align & 0x3F)) return matrix;
  // The world-space box: the body's parts (from the last), else the mesh,
  // else a ball of radius 0.5 at the origin, under the matrix.
  Box box;
  Bool have = false;
  if (const PhysBody* body = phys())
    for (Int i = body->parts.elms() - 1; i >= 0; i--) {
      const PhysPart& part = body->parts[i];
      Box b;
      // A shape is transformed before it is boxed; another part has its local box moved by the
      // matrix, or is skipped when it has none.
      if (part.type == PHYS_SHAPE) b = Box(part.shape * matrix);
      else if (part.getBox(b)) b *= matrix;
      else continue;
      if (have) box.include(b);
      else box = b;
      have = true;
    }
  if (!have) box = (mesh && mesh->parts.elms()) ? mesh->box * matrix : Box(Ball(0.5f, Vec(0))) * matrix;

  Matrix m = matrix;
  for (Int a = 0; a < 3; a++) {
    Flt p = (&matrix.pos.x)[a], min = (&box.min.x)[a], max = (&box.max.x)[a];
    // The position shifts so that the chosen point of the box lands where the position was. With p
    // = 10 and a box from 9 to 13: case 1 gives 7 (box 6 to 10), case 2 gives 9 (box 8 to 12),
    // case 3 gives 11 (box 10 to 14).
    switch ((align >> (2 * a)) & 3) {
      case 1: p = 2 * p - max; break;
      case 2: p = 2 * p - (min + max) / 2; break;
      case 3: p = 2 * p - min; break;
    }
    (&m.pos.x)[a] = p;
  }
  return m;
}

Int Object::meshVariationIndex() const {
  // Tested before the mesh, so the default variation is 0 even for a template without one.
  if (!meshVariation) return 0;
  if (!mesh) return -1;
  return mesh->variationFind(Int(meshVariation));
}

/******************************************************************************/
// Files.

Bool Object::load(const Str& name) {
  File f;
  Byte magic[4];
  // Four bytes are compared, so the zero ending "OBJ" is part of the marker. A file that fails
  // here leaves the template at its defaults.
  if (!f.readTry(name()) || !f.get(magic, 4) || std::memcmp(magic, "OBJ", 4)) {
    del();
    return false;
  }
  return load(f, GetPath(name)());
}

static_assert(sizeof(Matrix) == 48, "a matrix is written as its 12 floats");

Bool Object::save(File& f, CChar* path) const {
  Byte head[1 + 2 + sizeof(Matrix)];
  static_assert(sizeof(head) == 51, "version, flags and matrix go out as one block");
  head[0] = 7;
  std::memcpy(head + 1, &flags, 2);
  std::memcpy(head + 3, &matrix, sizeof(Matrix));
  f.put(head, sizeof(head));
  f.putUID(Objects.id(base()));
  // The reader learns from the same override bits which fields follow, so the conditions and their
  // order must match ObjectReader::head.
  if (flags & OwnType) f.put(type);
  if (flags & OwnMesh) f.putUID(Meshes.id(mesh()));
  if (flags & OwnVariation) f.put(meshVariation);
  if (flags & OwnPhys) f.putUID(PhysBodies.id(phys()));
  if (flags & OwnPlacement) f.putByte(placement);
  if (flags & OwnExtra) f.putByte(extra);
  if (flags & OwnAlign) f.putByte(align);
  f.putVarUInt(UInt(params.elms()));
  // Records go out in the order held and reading a version 7 body does not sort them, so the list
  // must be sorted before saving for findParam to work after loading.
  for (const Param& p : params)
    if (!p.save(f, path)) return false;
  f.putVarUInt(UInt(subObjects.elms()));
  for (const Object& o : subObjects)
    if (!o.save(f, path)) return false;
  return f.ok();
}

} // namespace ZR
