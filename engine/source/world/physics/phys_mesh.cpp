// Shared physical meshes: references, building the layer's objects, and the
// cooked streams of the tools.

#include "world/physics/phys_mesh.h"

#include <cstring>

#include "app/application.h"
#include "core/exit.h"
#include "core/file.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_index.h"
#include "platform/physics/physics.h"
#include "world/physics/physics.h"

namespace ZR {

/******************************************************************************/
// References

void PhysMesh::del() {
  // The physics lock is taken just for meshes that own a layer object, because releasing one
  // changes the layer's state; a plain record is cleared without it.
  if (px_convex || px_mesh) {
    WriteLockGuard guard(Physics.lock);
    if (px_convex) px_convex->release();
    if (px_mesh) px_mesh->release();
    px_convex = nullptr;
    px_mesh = nullptr;
  }
  delete base;
  base = nullptr;
  physx_data.del();
  FreeAlign(bullet_data);
  bullet_size = 0;
  type = PHYS_NONE;
  refs = 0;
  box.zero();
}

// The caller's pointer is taken by reference and set to null, so a second release through the same
// variable does nothing.
void PhysMesh::release(PhysMesh*& mesh) {
  if (!mesh) return;
  if (!PhysMeshes.elms()) {  // the pool is gone (the end of the program)
    mesh = nullptr;
    return;
  }
  Int left = AtomicDec(mesh->refs) - 1;
  if (left < 0) Exit(u"PhysMesh has <0 references");
  if (left == 0) {
    // The contents go before the pool lock is taken. del may take the physics lock, and this order
    // keeps the two locks from being nested here.
    mesh->del();
    MutexLocker guard(PhysMeshesLock);
    PhysMeshes.removeData(mesh);
  }
  mesh = nullptr;
}

void PhysMesh::addRef(PhysMesh* mesh) {
  if (mesh) AtomicInc(mesh->refs);
}

// out is overwritten without a release, so the caller must have dropped its old mesh first, as the
// part code does with del. After the swap local holds the empty contents of the new element, and
// its destructor frees nothing that was published.
void PhysMesh::publish(PhysMesh& local, PhysMesh*& out) {
  local.refs = 1;
  MutexLocker guard(PhysMeshesLock);
  PhysMesh& elm = PhysMeshes.New();
  Swap(&elm, &local, Int(sizeof(PhysMesh)));  // both are plain records: the contents trade places
  out = &elm;
}

/******************************************************************************/
// The layer's objects

Bool PhysMesh::cookConvex(const MeshBase* src, Bool use_triangles) {
  if (px_convex) return true;
  if (!src || src->vtx.elms() <= 0 || !src->vtx.pos) return false;
  // A missing world ends the program here. createPhysX tests for the world before it calls the
  // cook methods, so loading a body without one merely leaves the object unbuilt.
  if (!Physx.created()) Exit(u"PhysPart.createConvex\nPhysics hasn't been created");
  // The hull comes from the points; given faces of a convex shape bound the
  // same hull, so use_triangles changes nothing here.
  px_convex = SysPhys::ConvexMesh::Create(src->vtx.pos, src->vtx.elms());
  return px_convex != nullptr;
}

Bool PhysMesh::cookMesh(const MeshBase* src, Byte cooking) {
  if (px_mesh) return true;
  if (!src || src->vtx.elms() <= 0 || !src->vtx.pos) return false;
  // A face list without an index array counts as empty, and geometry with neither triangles nor
  // quads is refused below.
  Int tris = src->tri.ind ? src->tri.elms() : 0, quads = src->quad.ind ? src->quad.elms() : 0;
  if (tris + quads <= 0) return false;
  if (!Physx.created()) Exit(u"PhysPart.createMesh\nPhysics hasn't been created");
  Mems<Int> indexes;
  // A quad becomes two triangles: 10 triangles and 5 quads give 20 triangles and 60 indexes.
  indexes.setNum((tris + 2 * quads) * 3);
  SetFaceIndexes(indexes.data(), src->tri.ind, tris, src->quad.ind, quads, false);
  px_mesh = SysPhys::TriangleMesh::Create(src->vtx.pos, src->vtx.elms(), indexes.data(), tris + 2 * quads);
  return px_mesh != nullptr;
}

void PhysMesh::createPhysX() {
  if ((type == PHYS_CONVEX && !px_convex) || (type == PHYS_MESH && !px_mesh)) {
    WriteLockGuard guard(Physics.lock);
    // The condition is tested again under the lock, since another thread may have built the object
    // while this one waited.
    if (Physx.created() && ((type == PHYS_CONVEX && !px_convex) || (type == PHYS_MESH && !px_mesh))) {
      // The rebuilt geometry lives only for this block and is not stored in base, so the mesh
      // still saves with the cooked stream alone.
      MeshBase rebuilt;
      const MeshBase* src = base;
      if (!src && physx_data.elms()) {
        File f(physx_data.data(), physx_data.elms());
        if (MeshFromCooked(rebuilt, f)) src = &rebuilt;
      }
      if (src) (type == PHYS_CONVEX) ? cookConvex(src, true) : cookMesh(src, 0);
    }
  }
  // The application may let meshes drop their sources once the layer's
  // object exists (it saves memory where bodies are never saved; the game
  // leaves the flag off).
  if (AppCore.flags & APPF_PHYSICS_STREAM) {
    FreeAlign(bullet_data);
    bullet_size = 0;
    // With the object built, both sources can go. If building failed but a cooked stream exists,
    // just base is dropped and the stream stays for a later attempt; a mesh whose sole source is
    // base keeps it.
    if (px_convex || px_mesh) {
      delete base;
      base = nullptr;
      physx_data.del();
    } else if (physx_data.elms()) {
      delete base;
      base = nullptr;
    }
  }
}

Bool PhysMesh::setBox() {
  // base comes first because it needs no layer object; the bounds of the object serve meshes that
  // came with a cooked stream only.
  if (base && base->getBox(box)) return true;
  if (type == PHYS_CONVEX && px_convex) {
    box = px_convex->bounds();
    return true;
  }
  if (type == PHYS_MESH && px_mesh) {
    box = px_mesh->bounds();
    return true;
  }
  box.zero();
  return false;
}

void PhysMesh::prepare() { createPhysX(); }

/******************************************************************************/
// Cooked streams

static constexpr Char8 NXS[4] = {'N', 'X', 'S', 1};
static constexpr Char8 ICE[4] = {'I', 'C', 'E', 1};

// The four bytes are consumed even when they do not match, so a caller that wants to try another
// form must restore the position itself.
static Bool Tag(File& f, const Char8* tag) {
  Char8 b[4];
  return f.getNoFill(b, 4) && std::memcmp(b, tag, 4) == 0;
}
static UInt U32(File& f) { return f.getT<UInt>(); }
static Bool Skip(File& f, Int n) {
  if (f.left() < n) return false;
  return f.pos(f.pos() + n);
}
// A count read as a 32-bit value, within 1..max.
static Bool Count(File& f, Int& n, Int max) {
  UInt v = U32(f);
  n = Int(v);
  return f.ok() && v >= 1 && v <= UInt(max);
}

// Positions, then triangles of 1, 2 or 4 bytes per index, each below the vertex count.
static Bool ReadMesh(MeshBase& base, File& f, Int vtxs, Int tris, Int index_size) {
  // The size is worked out in Long before anything is created. 100 vertices and 50 triangles with
  // 2-byte indexes need 1200 + 300 = 1500 bytes.
  if (Long(vtxs) * 12 + Long(tris) * 3 * index_size > f.left()) return false;
  base.create(vtxs, 0, tris, 0);
  if (!f.getNoFill(base.vtx.pos, vtxs * Int(sizeof(Vec)))) return false;
  Int* ind = &base.tri.ind[0].x;
  for (Int i = 0; i < tris * 3; ++i) {
    UInt v = (index_size == 1) ? f.getByte() : (index_size == 2) ? f.getT<UShort>() : U32(f);
    // The unsigned comparison also refuses 32-bit values that would turn negative as Int.
    if (v >= UInt(vtxs)) return false;
    ind[i] = Int(v);
  }
  return f.ok();
}

// The same flag bit has different meanings by version: flags of 8 select 1-byte indexes in version
// 1 but 2-byte ones in versions 9 and 12. When both bits are set, the smaller size wins.
static Bool TriangleMeshFromCooked(MeshBase& base, File& f, UInt version) {
  UInt flags = U32(f);
  Int index_size;
  if (version == 1) {
    if (!Skip(f, 12)) return false;
    index_size = (flags & 8) ? 1 : (flags & 0x10) ? 2 : 4;
  } else if (version == 9 || version == 12) {
    if (!Skip(f, 4)) return false;
    index_size = (flags & 4) ? 1 : (flags & 8) ? 2 : 4;
  } else {
    return false;
  }
  Int vtxs, tris;
  if (!Count(f, vtxs, INT32_MAX) || !Count(f, tris, INT32_MAX)) return false;
  return ReadMesh(base, f, vtxs, tris, index_size);
}

static Bool HullHeader(File& f, UInt hull_version, UInt polygons_version) {
  return Skip(f, 4) && Tag(f, ICE) && Tag(f, "CLHL") && U32(f) == hull_version && Tag(f, ICE) && Tag(f, "CVHL") &&
         U32(f) == polygons_version && f.ok();
}

// Hull corners are indexed by one byte, 0 to 255, so 256 is the most that can be addressed.
static constexpr Int HullVertexLimit = 256;

static Bool ConvexFromCooked(MeshBase& base, File& f, UInt version) {
  if (version == 3) {
    Int vtxs;
    if (!HullHeader(f, 0, 5) || !Count(f, vtxs, HullVertexLimit)) return false;
    // Unlike the vertex count, the triangle count may be 0; the index pointer is then null and the
    // loop below does not run.
    UInt tris = U32(f);
    if (!f.ok() || tris > UInt(INT32_MAX) || !Skip(f, 16)) return false;
    if (Long(vtxs) * 12 + 4 + Long(tris) * 3 > f.left()) return false;
    base.create(vtxs, 0, Int(tris), 0);
    if (!f.getNoFill(base.vtx.pos, vtxs * Int(sizeof(Vec))) || !Skip(f, 4)) return false;
    Int* ind = base.tri.elms() ? &base.tri.ind[0].x : nullptr;
    for (Int i = 0; i < Int(tris) * 3; ++i) {
      Byte v = f.getByte();
      if (v >= vtxs) return false;
      ind[i] = v;
    }
    return f.ok();
  }
  if (version != 13) return false;
  Long start = f.pos();
  UInt hull = 0;
  for (UInt h : {7u, 6u}) {  // the two hull versions of this stream version
    // A failed header test leaves the position somewhere inside the header, so both attempts begin
    // again from the saved start.
    f.pos(start);
    if (HullHeader(f, h, h)) { hull = h; break; }
  }
  Int vtxs;
  if (!hull || !Count(f, vtxs, HullVertexLimit) || !Skip(f, 4)) return false;
  UInt polygons = U32(f);
  Int index_bytes;
  if (!f.ok() || !Count(f, index_bytes, INT32_MAX)) return false;
  // For a cube with hull version 7, 8 vertices, 6 polygons and 24 index bytes need 96 + 120 + 24 =
  // 240 bytes; hull version 6 needs 2 more.
  if (Long(vtxs) * 12 + (hull == 6 ? 2 : 0) + Long(polygons) * 20 + index_bytes > f.left()) return false;
  MeshBase points;  // the positions, until the triangles are counted
  points.create(vtxs, 0, 0, 0);
  if (!f.getNoFill(points.vtx.pos, vtxs * Int(sizeof(Vec)))) return false;
  if (hull == 6 && !Skip(f, 2)) return false;
  Mems<Byte> polys, ind;
  polys.setNum(Int(polygons) * 20);
  ind.setNum(index_bytes);
  if (!f.getNoFill(polys.data(), polys.elms()) || !f.getNoFill(ind.data(), index_bytes)) return false;
  Long tris = 0;
  for (UInt p = 0; p < polygons; ++p) {
    const Byte* rec = polys.data() + p * 20;
    // The first index is little-endian: bytes 0x34 0x12 give 0x1234. This pass checks ranges and
    // counts triangles, so the second pass can index without tests.
    Int first = rec[16] | (rec[17] << 8), n = rec[18];
    if (n < 3) continue;
    if (first + n > index_bytes) return false;  // the polygon reaches past the index bytes
    for (Int k = 0; k < n; ++k)
      if (ind[first + k] >= vtxs) return false;
    tris += n - 2;
  }
  // A closed hull of v corners has 2 v - 4 triangles; polygons that share
  // their index bytes could claim far more than the stream holds.
  if (tris > 2 * vtxs) return false;
  base.create(vtxs, 0, Int(tris), 0);
  Copy(base.vtx.pos, points.vtx.pos, vtxs * Int(sizeof(Vec)));
  Int t = 0;
  for (UInt p = 0; p < polygons; ++p) {  // each polygon as a fan from its first vertex
    const Byte* rec = polys.data() + p * 20;
    // Corners a b c d give the triangles a b c and a c d. A polygon of n corners yields n - 2
    // triangles, as counted above, so t ends exactly at the created size.
    Int first = rec[16] | (rec[17] << 8), n = rec[18];
    for (Int i = 0; i + 3 <= n; ++i, ++t)
      base.tri.ind[t].set(ind[first], ind[first + i + 1], ind[first + i + 2]);
  }
  return true;
}

Bool MeshFromCooked(MeshBase& base, File& f) {
  base.del();
  Char8 kind[4];
  Bool ok = false;
  if (Tag(f, NXS) && f.getNoFill(kind, 4)) {
    UInt version = U32(f);
    if (f.ok()) {
      if (!std::memcmp(kind, "MESH", 4)) ok = TriangleMeshFromCooked(base, f, version);
      else if (!std::memcmp(kind, "CVXM", 4)) ok = ConvexFromCooked(base, f, version);
    }
  }
  // The readers may fail after they created arrays in base, so a partial mesh is removed here.
  if (!ok) base.del();
  return ok;
}

// The test moves the read position, so a caller that goes on to read the stream must return to the
// start. A readable stream need not be current: "MESH" 9 and a hull of version 6 give false.
Bool CookedCurrent(File& f) {
  Char8 kind[4];
  if (!Tag(f, NXS) || !f.getNoFill(kind, 4)) return false;
  UInt version = U32(f);
  if (!f.ok()) return false;
  if (!std::memcmp(kind, "MESH", 4)) return version == 12;
  if (!std::memcmp(kind, "CVXM", 4)) return version == 13 && Skip(f, 4) && Tag(f, ICE) && Tag(f, "CLHL") && U32(f) == 7 && f.ok();
  return false;
}

} // namespace ZR
