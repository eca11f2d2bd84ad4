#pragma once
// PhysBody: the collision description of an asset: a density, a bounding box,
// an optional physics material and a list of parts. A part (`PhysPart`) is
// one basic shape or a shared mesh (`PhysMesh`), convex or triangles. Bodies
// load through the "PhysBody" cache and become actors (world/physics/actor.h).
//
// File (little-endian):
//   4      magic: "PHYS", or the older single-part "PHSB" / "PHSP" (one part record follows)
//   "PHYS": var version
//     1:   Flt density, Box box (6 Flt), Str32 material name (relative to the
//          body's folder; empty: none), var part count, part records
//     0:   1 byte, Int32 part count, 1 byte, Flt density, part records
//          (no material; the box comes from the parts)
//
// Part record:
//   var    version 0..4 (written: 4)
//   v1..4: u8 type, Flt density      v0: 1 byte, u8 type, Flt density
//   type 1 (shape): v0: Int32 kind, 72 bytes of which the kind's data fills
//          the start; v1..4: the Shape record
//   types 2, 3 (meshes): v4: Box; v2..4: u8 has_base, then the geometry
//          record when 1; Int32 n and n bytes of cooked stream; v3..4: var
//          marker 0 none, 1 Int32 n and n bytes of Bullet data, other: Int32
//          n and n bytes skipped
// Counts and sizes are checked against the bytes left before anything is
// allocated for them.

#include "core/cache.h"
#include "math/shape.h"
#include "world/physics/phys_mesh.h"

namespace ZR {

class PhysicsMaterial;

struct PhysPart {
  Flt density = 0;
  Shape shape;              // of a PHYS_SHAPE part
  Byte type = PHYS_NONE;
  PhysMesh* mesh = nullptr; // counted, for PHYS_CONVEX and PHYS_MESH

  PhysPart() = default;
  ~PhysPart() { del(); }
  PhysPart(const PhysPart&) = delete;
  PhysPart& operator=(const PhysPart&) = delete;

  PhysPart& del();  // releases the mesh, then the cleared state

  // A convex part from the geometry; the part keeps its own copy of the
  // positions and faces as the mesh's source. Geometry without vertices
  // leaves a PHYS_NONE part and true.
  Bool createConvex(const MeshBase& base, Flt density, Bool use_triangles);
  void createPhysX() const;  // of the shared mesh
  Bool getBox(Box& box) const;  // false (and zero) for a part without one

  Bool load(File& f);  // a failed record leaves the part cleared
  Bool save(File& f) const;
};
template <> struct IsRelocatable<PhysPart> : std::true_type {};

struct PhysBody {
  Flt density = 1;
  Box box = Box(Vec(0), Vec(0));
  PhysicsMaterial* material = nullptr;  // from "Physics Material", not counted; null: the default
  Mems<PhysPart> parts;

  PhysBody() = default;
  PhysBody(const PhysBody&) = delete;
  PhysBody& operator=(const PhysBody&) = delete;

  PhysBody& del();  // no parts, density 1, box zero, no material

  // A failed load leaves the body reset. name: from the pak set or the disk,
  // path: the folder the material name is relative to.
  Bool load(const Str& name);
  Bool load(File& f, CChar* path);
  // Appends another body's parts (area data joins bodies): density the mean
  // of both, box their union, the material kept. Without parts: load.
  Bool loadAdd(File& f, CChar* path);
  Bool save(File& f, CChar* path) const;

  PhysBody& setBox();        // union of the parts' boxes
  Flt finalDensity() const;  // density times the material's

 private:
  Bool loadPhys(File& f, CChar* path);
  Bool loadPart(File& f);
};

// The "PhysBody" cache, and its counted handle.
extern Cache<PhysBody> PhysBodies;
using PhysBodyPtr = CachePtr<PhysBody, PhysBodies>;

} // namespace ZR
