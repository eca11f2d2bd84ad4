// Physical parts and bodies, and their files.

#include "world/physics/phys_body.h"

#include <cstring>

#include "core/file.h"
#include "core/memory.h"
#include "core/util.h"
#include "mesh/mesh_base.h"
#include "world/content_lookup.h"
#include "world/physics/physics.h"

namespace ZR {

/******************************************************************************/
// Parts

PhysPart& PhysPart::del() {
  PhysMesh::release(mesh);
  density = 0;
  shape = Shape();
  type = PHYS_NONE;
  return *this;
}

// The part is cleared first, so a failed build leaves it as PHYS_NONE. The new mesh is put
// together in a local record and becomes visible to others through publish once the hull exists.
Bool PhysPart::createConvex(const MeshBase& base, Flt part_density, Bool use_triangles) {
  del();
  if (base.vtx.elms() <= 0) return true;
  PhysMesh local;
  // The mesh keeps a copy of the geometry as its source, so that the part
  // can be saved and built again; the caller keeps its own.
  local.base = new MeshBase;
  // The copy keeps positions and faces and drops edges, and the hull is then built from this copy
  // rather than from the caller's geometry.
  local.base->create(base, COMP_POSITION | COMP_TRI_VERTICES | COMP_QUAD_VERTICES).exclude(COMP_EDGE_MASK);
  if (!local.cookConvex(local.base, use_triangles)) return false;  // local goes with its destructor
  local.type = PHYS_CONVEX;
  // The box comes from the caller's geometry and is set before createPhysX, which may delete
  // local.base when the application lets meshes drop their sources.
  base.getBox(local.box);
  local.createPhysX();
  PhysMesh::publish(local, mesh);
  type = PHYS_CONVEX;
  density = part_density;
  return true;
}

void PhysPart::createPhysX() const {
  if (mesh) mesh->createPhysX();
}

Bool PhysPart::getBox(Box& out) const {
  if (type == PHYS_SHAPE) {
    out = Box(shape);
    return true;
  }
  if ((type == PHYS_CONVEX || type == PHYS_MESH) && mesh) {
    out = mesh->box;
    return true;
  }
  out.zero();
  return false;
}

static constexpr Int OldShapeArea = 72;  // the fixed room of a shape in the oldest part record

// Type and density reach the part at the very end. Until then it stays PHYS_NONE, so an early
// return does not leave a type without its data.
Bool PhysPart::load(File& f) {
  del();
  UInt version = f.getVarUInt();
  if (!f.ok() || version > 4) return false;
  if (version == 0) f.getByte();
  Byte part_type = f.getByte();
  Flt part_density = f.getT<Flt>();
  // Larger types are refused here, so the default case below can only be PHYS_CONVEX or PHYS_MESH.
  if (!f.ok() || part_type > PHYS_MESH) return false;
  switch (part_type) {
    case PHYS_NONE: break;
    case PHYS_SHAPE:
      if (version == 0) {
        UInt kind = Byte(f.getT<Int>());
        Byte area[OldShapeArea];
        // The whole fixed area is read whatever the kind, which leaves the file at the next
        // record; just the first DataSize(kind) bytes are meaningful.
        if (!f.getNoFill(area, OldShapeArea) || kind >= SHAPE_NUM) return false;
        shape.kind = ShapeKind(kind);
        std::memcpy(&shape.point, area, size_t(Shape::DataSize(kind)));
      } else if (!shape.load(f)) {
        shape = Shape();
        return false;
      }
      break;
    default: {  // a mesh
      PhysMesh local;
      local.type = part_type;
      // Fields appear by version: has_base from 2, the marker from 3, the box in 4. A version 1
      // record goes straight to the cooked stream.
      if (version == 4) f.get(local.box);
      if (version >= 2 && f.getByte() == 1) {
        local.base = new MeshBase;
        if (!local.base->load(f)) return false;
      }
      // A negative size counts as 0, and the size is compared with the bytes left before setNum
      // allocates for it.
      Int n = Max(f.getT<Int>(), 0);
      if (n > f.left()) return false;
      local.physx_data.setNum(n);
      if (!f.getNoFill(local.physx_data.data(), n)) return false;
      if (version >= 3) {
        UInt marker = f.getVarUInt();
        // Marker 1 is kept so that save can write it back. A block with another marker is stepped
        // over and leaves no trace in the mesh.
        if (marker != 0) {
          Int size = Max(f.getT<Int>(), 0);
          if (!f.ok() || size > f.left()) return false;
          if (marker == 1) {
            local.bullet_data = static_cast<Byte*>(AllocAlign(size));
            local.bullet_size = size;
            if (!f.getNoFill(local.bullet_data, size)) return false;
          } else if (!f.pos(f.pos() + size)) {
            return false;
          }
        }
      }
      if (!f.ok()) return false;
      // prepare must come before setBox: a mesh without source geometry gets its box from the
      // layer's object, which prepare builds. A version 4 record brought its own box.
      local.prepare();
      if (version != 4) local.setBox();
      PhysMesh::publish(local, mesh);
    } break;
  }
  if (!f.ok()) {
    del();
    return false;
  }
  type = part_type;
  density = part_density;
  return true;
}

Bool PhysPart::save(File& f) const {
  if (type > PHYS_MESH) return false;
  // Version 4 fits in one byte as a var value, so version, type and density form a fixed block of
  // 1 + 1 + 4 = 6 bytes.
  Byte head[6] = {4, type};
  std::memcpy(head + 2, &density, 4);
  f.put(head, 6);
  if (type == PHYS_SHAPE) {
    if (!shape.save(f)) return false;
  } else if (type != PHYS_NONE) {
    static const PhysMesh empty;  // a mesh part that lost its mesh saves as an empty one
    const PhysMesh& m = mesh ? *mesh : empty;
    f.put(m.box);
    f.putByte(m.base ? 1 : 0);
    if (m.base && !m.base->saveData(f)) return false;
    f.put<Int>(m.physx_data.elms());
    f.put(m.physx_data.data(), m.physx_data.elms());
    if (m.bullet_data) {
      f.putVarUInt(1);
      f.put<Int>(m.bullet_size);
      f.put(m.bullet_data, m.bullet_size);
    } else {
      f.putVarUInt(0);
    }
  }
  return f.ok();
}

/******************************************************************************/
// Bodies

PhysBody& PhysBody::del() {
  for (Int i = parts.elms() - 1; i >= 0; --i) parts[i].del();  // meshes go from the last part to the first
  parts.del();
  density = 1;
  box.zero();
  material = nullptr;
  return *this;
}

// Parts without a box are passed over, and the first box found replaces the old value instead of
// joining it, so neither a stale box nor the origin widens the result.
PhysBody& PhysBody::setBox() {
  Bool any = false;
  for (Int i = parts.elms() - 1; i >= 0; --i) {
    Box b;
    if (!parts[i].getBox(b)) continue;
    if (any) box.include(b);
    else box = b;
    any = true;
  }
  if (!any) box.zero();
  return *this;
}

// A body of density 2 with a material of density 3 gives 6; without a material it stays 2.
Flt PhysBody::finalDensity() const { return material ? density * material->density() : density; }

Bool PhysBody::load(const Str& name) {
  File f;
  if (!f.readTry(name())) {
    del();
    return false;
  }
  return load(f, GetPath(name)());
}

// The older files hold one part record and no body header, so density and material keep the values
// that del set and the box is taken from the part.
Bool PhysBody::loadPart(File& f) {
  parts.setNum(1);
  if (!parts[0].load(f)) return false;
  setBox();
  return true;
}

// The smallest part record: a one-byte version, then type and density.
static constexpr Int MinPartBytes = 6;

Bool PhysBody::loadPhys(File& f, CChar* path) {
  UInt version = f.getVarUInt();
  if (!f.ok()) return false;
  UInt count;
  if (version == 1) {
    density = f.getT<Flt>();
    f.get(box);
    Str name;
    f.getStr32(name);
    count = f.getVarUInt();
    if (!f.ok()) return false;
    // One the archives lack is told once; the body rolls with the default.
    if (name.length() && !(material = PhysicsMaterials.get(name(), path, false)))
      TellMissing("physics body", Str("Can't load ") + PhysicsMaterials.typeName() + " \"" + name +
                                      "\". Moves with the default one.");
  } else if (version == 0) {
    f.getByte();
    Int n = f.getT<Int>();
    f.getByte();
    density = f.getT<Flt>();
    // The sign is tested before the cast, since -1 would turn into a huge unsigned count.
    if (!f.ok() || n < 0) return false;
    count = UInt(n);
  } else {
    return false;
  }
  // The product is formed in ULong so that a large count can not wrap. With 100 bytes left, 16
  // parts (96 bytes) pass and 17 (102 bytes) are refused before setNum allocates.
  if (ULong(count) * MinPartBytes > ULong(f.left())) return false;
  parts.setNum(Int(count));
  for (Int i = 0; i < parts.elms(); ++i)
    if (!parts[i].load(f)) return false;
  if (version == 0) setBox();
  return f.ok();
}

Bool PhysBody::load(File& f, CChar* path) {
  del();
  Char8 magic[4];
  Bool ok = false;
  if (f.getNoFill(magic, 4)) {
    if (!std::memcmp(magic, "PHYS", 4)) ok = loadPhys(f, path);
    else if (!std::memcmp(magic, "PHSB", 4) || !std::memcmp(magic, "PHSP", 4)) ok = loadPart(f);
  }
  // loadPhys and loadPart may stop halfway with some parts read; this reset is what keeps such a
  // body from the caller.
  if (!ok) del();
  return ok;
}

// The file is read into a separate body first, so when this one already has parts a failed load
// leaves it unchanged. A file without parts changes nothing and still returns true.
Bool PhysBody::loadAdd(File& f, CChar* path) {
  if (!parts.elms()) return load(f, path);
  PhysBody other;
  if (!other.load(f, path)) return false;
  if (Int n = other.parts.elms()) {
    density = (density + other.density) * 0.5f;
    box.include(other.box);
    Int at = parts.elms();
    parts.setNum(at + n);
    // The byte swap hands the mesh pointers over without touching their reference counts. The
    // fresh empty parts end up in other, whose destructor then has nothing to release.
    for (Int i = 0; i < n; ++i) Swap(&parts[at + i], &other.parts[i], Int(sizeof(PhysPart)));  // moved, not copied
  }
  return true;
}

Bool PhysBody::save(File& f, CChar* path) const {
  f.put("PHYS", 4);
  // The block is 1 byte of version, 4 of density and 24 of box (6 Flt), 29 in total.
  Byte head[29] = {1};  // the version, then density and box, as one block
  std::memcpy(head + 1, &density, 4);
  std::memcpy(head + 5, &box, 24);
  f.put(head, 29);
  CChar* name = material ? PhysicsMaterials.name(material, path) : nullptr;
  f.putStr32(Str(name ? name : u""));
  f.putVarUInt(UInt(parts.elms()));
  for (Int i = 0; i < parts.elms(); ++i)
    if (!parts[i].save(f)) return false;
  return f.ok();
}

} // namespace ZR
