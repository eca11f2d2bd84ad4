#pragma once
// PhysMesh: one collision mesh, convex or triangles, shared by every part and
// actor that uses it through a reference count. It keeps up to three forms of
// the same geometry: the source geometry (`base`), a cooked stream from the
// tools (`physx_data`) and an opaque block that is only carried through load
// and save (`bullet_data`). The physics layer's object is built from them
// when an actor first needs it: from `base` when there is one, else from the
// geometry that `MeshFromCooked` rebuilds out of the cooked stream. Building
// never changes or frees the three forms, so a loaded body saves back byte
// for byte.
//
// Meshes live in one pool (`PhysMeshes`) whose elements never move; parts and
// actors keep plain pointers to them.
//
// Cooked stream, as far as it is read here (32-bit little-endian values;
// NXS = 'N' 'X' 'S' 1, ICE = 'I' 'C' 'E' 1):
//   NXS, kind (4 characters), version, then by kind and version:
//   "MESH" 1:      flags, 12 bytes, vertices, triangles, positions, indexes
//                  (flags & 8: u8, else & 0x10: u16, else 32-bit)
//   "MESH" 9, 12:  flags, 4 bytes, vertices, triangles, positions, indexes
//                  (flags & 4: u8, else & 8: u16, else 32-bit)
//   "CVXM" 3:      4 bytes, ICE "CLHL" 0, ICE "CVHL" 5, vertices (1..256),
//                  triangles, 16 bytes, positions, 4 bytes, 3 u8 per triangle
//   "CVXM" 13:     4 bytes, ICE "CLHL" h, ICE "CVHL" h (h 6 or 7), vertices
//                  (1..256), 4 bytes, polygons, index bytes (> 0), positions,
//                  (h 6: 2 bytes), polygons of 20 bytes {16 bytes of plane,
//                  u16 first index, u8 count, u8}, the index bytes
//   Positions are 3 Flt each; the current forms are "MESH" 12 and "CVXM" 13
//   with hull version 7.

#include "core/mem_s.h"
#include "core/mem_x.h"
#include "core/thread.h"
#include "math/box.h"

namespace ZR {

class File;
struct MeshBase;
namespace SysPhys { class ConvexMesh; class TriangleMesh; }

// Physical part types; stored in files.
enum PHYS_TYPE : Byte {
  PHYS_NONE = 0,
  PHYS_SHAPE = 1,
  PHYS_CONVEX = 2,
  PHYS_MESH = 3,
};

struct PhysMesh {
  Int type = PHYS_NONE;   // PHYS_CONVEX or PHYS_MESH
  Int refs = 0;           // parts and actors that point here; changed atomically
  Box box = Box(Vec(0), Vec(0));  // in the mesh's own space
  MeshBase* base = nullptr;       // owned source geometry
  Mems<Byte> physx_data;          // owned cooked stream
  Byte* bullet_data = nullptr;    // owned, 16-byte aligned
  Int bullet_size = 0;
  SysPhys::ConvexMesh* px_convex = nullptr;  // the layer's object of a PHYS_CONVEX mesh
  SysPhys::TriangleMesh* px_mesh = nullptr;  // of a PHYS_MESH mesh

  PhysMesh() = default;
  ~PhysMesh() { del(); }
  PhysMesh(const PhysMesh&) = delete;
  PhysMesh& operator=(const PhysMesh&) = delete;

  // Releases the layer's object, the source, both blocks; clears every field.
  void del();

  // References. release drops one and leaves mesh null; the last one deletes
  // the mesh and takes it out of the pool; one too many is fatal.
  static void release(PhysMesh*& mesh);
  static void addRef(PhysMesh* mesh);
  // local (its refs set to 1) moves into a new pool element, out points at it.
  static void publish(PhysMesh& local, PhysMesh*& out);

  // Builds the layer's hull (at most 256 corners) or triangle mesh from base.
  // True when the object exists afterwards (also when it existed before);
  // false for a missing or empty base. Without the physics world: fatal.
  Bool cookConvex(const MeshBase* base, Bool use_triangles);
  Bool cookMesh(const MeshBase* base, Byte cooking);

  // The layer's object when it is missing and the physics world exists: from
  // base, else from the cooked stream. A mesh that can not be built keeps no
  // object, and an actor made of it fails.
  void createPhysX();
  Bool setBox();   // from base, else from the layer's object; false (and zero) without either
  void prepare();  // once after loading
};
template <> struct IsRelocatable<PhysMesh> : std::true_type {};

// The pool of meshes and its lock (around pool changes only).
extern Memx<PhysMesh> PhysMeshes;
extern Mutex PhysMeshesLock;

// Geometry (positions and triangles) out of a cooked stream of any version
// above, read from the current position. False, with base empty, for
// anything else, a count out of range, an index past the vertices, or hull
// polygons that make more triangles than a hull of their corners has.
Bool MeshFromCooked(MeshBase& base, File& f);
// The stream at the current position is of the current form.
Bool CookedCurrent(File& f);

} // namespace ZR
