// The geometry record, "MSHB" on its own and embedded in larger bodies.
//
//   varint  version (3 written; 0 to 3 read)
//   u32     component mask (of the present arrays)
//   varint  vertex, edge, triangle, quad counts V, E, T, Q
//   raw     vertex arrays (file order below), then face normals, flags, ids
//   packed  index arrays (mesh_index.h): edge, triangle, quad vertices bounded
//           by V; face and edge references unbounded
//
// Older records: u32 mask and counts (version 0 after one skipped byte); ids of
// 8 bytes each, skipped; versions 0 and 1 keep one float bone weight per
// vertex, version 0 stores colours b, g, r, a.
//
// Every count is checked against the bytes left before anything is
// allocated, and every stored index against what it indexes: the algorithms
// index by them without checks.

#include "core/file.h"
#include "core/memory.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_index.h"

namespace ZR {

namespace {
constexpr MeshComponent VertexOrder[] = {
    COMP_POSITION, COMP_NORMAL, COMP_TANGENT, COMP_BINORMAL, COMP_HELPER_POSITION, COMP_TEXCOORD0, COMP_TEXCOORD1,
    COMP_TEXCOORD2, COMP_BONE_INDICES, COMP_BONE_WEIGHTS, COMP_SIZE, COMP_MATERIAL_WEIGHTS, COMP_COLOR, COMP_VERTEX_FLAGS,
};
constexpr MeshComponent FaceDataOrder[] = {
    COMP_EDGE_NORMAL, COMP_TRI_NORMAL, COMP_QUAD_NORMAL, COMP_EDGE_FLAGS, COMP_TRI_FLAGS,
    COMP_QUAD_FLAGS, COMP_EDGE_ID, COMP_TRI_ID, COMP_QUAD_ID,
};
constexpr MeshComponent IndexOrder[] = {
    COMP_EDGE_VERTICES, COMP_TRI_VERTICES, COMP_QUAD_VERTICES, COMP_EDGE_FACES,
    COMP_TRI_FACES, COMP_QUAD_FACES, COMP_TRI_EDGES, COMP_QUAD_EDGES,
};
constexpr MeshComponent BoundedIndexes = COMP_EDGE_VERTICES | COMP_TRI_VERTICES | COMP_QUAD_VERTICES;
constexpr MeshComponent OldIds = COMP_EDGE_ID | COMP_TRI_ID | COMP_QUAD_ID;
constexpr Byte Magic[4] = {'M', 'S', 'H', 'B'};

Int Values(MeshComponent bit) { return MeshComponentSize(bit) / 4; }  // Ints per element of an index array

// Each value a vertex index (bounded), a face reference or an edge index.
Bool ValidIndexes(const MeshBase& m) {
  Int v = m.vtx.elms(), e = m.edge.elms(), t = m.tri.elms(), q = m.quad.elms();
  for (MeshComponent bit : IndexOrder) {
    const Int* a = static_cast<const Int*>(m.array(bit));
    if (!a) continue;
    Int n = m.elms(bit) * Values(bit);
    if (bit & BoundedIndexes) {
      for (Int i = 0; i < n; ++i)
        if (!InRange(a[i], v)) return false;
    } else if (bit == COMP_TRI_EDGES || bit == COMP_QUAD_EDGES) {
      for (Int i = 0; i < n; ++i)
        if (a[i] != -1 && !InRange(a[i], e)) return false;
    } else {
      for (Int i = 0; i < n; ++i)
        if (a[i] != -1 && !InRange(FaceIndex(a[i]), FaceIsQuad(a[i]) ? q : t)) return false;
    }
  }
  return true;
}
} // namespace

Bool MeshBase::save(File& f) const {
  f.put(Magic, 4);
  return saveData(f);
}

Bool MeshBase::saveData(File& f) const {
  MeshComponent mask = flag();
  f.putVarUInt(3);
  f.put<UInt>(mask);
  f.putVarUInt(UInt(vtx._elms)).putVarUInt(UInt(edge._elms)).putVarUInt(UInt(tri._elms)).putVarUInt(UInt(quad._elms));
  for (MeshComponent bit : VertexOrder)
    if (CPtr a = array(bit)) f.put(a, vtx._elms * MeshComponentSize(bit));
  for (MeshComponent bit : FaceDataOrder)
    if (CPtr a = array(bit)) f.put(a, elms(bit) * MeshComponentSize(bit));
  for (MeshComponent bit : IndexOrder)
    if (CPtr a = array(bit))
      WritePackedIndexes(f, static_cast<const Int*>(a), elms(bit) * Values(bit), (bit & BoundedIndexes) ? vtx._elms : 0);
  return f.ok();
}

// load(File&, path), which also reads whole meshes, is in mesh_file.cpp.

Bool MeshBase::load(File& f) {
  if (loadBody(f)) return true;
  del();
  return false;
}

Bool MeshBase::loadBody(File& f) {
  del();
  UInt version = f.getVarUInt();
  if (version > 3 || !f.ok()) return false;
  MeshComponent mask;
  ULong count[4];
  if (version == 3) {
    f.get(mask);
    for (ULong& c : count) c = f.getVarUInt();
  } else {
    if (version == 0) f.getByte();
    f.get(mask);
    for (ULong& c : count) c = f.getT<UInt>();
  }
  if (!f.ok()) return false;
  MeshComponent skipped_ids = (version < 3) ? mask & OldIds : 0;
  mask &= ~skipped_ids;

  // Bytes the record must still hold: every stored array at its smallest.
  ULong need = 0, group_bytes[4] = {};
  auto group = [](MeshComponent bit) { return (bit & COMP_VERTEX_MASK) ? 0 : (bit & COMP_EDGE_MASK) ? 1 : (bit & COMP_TRI_MASK) ? 2 : 3; };
  for (MeshComponent bit : VertexOrder)
    if (mask & bit) group_bytes[0] += MeshComponentSize(bit);
  for (MeshComponent bit : FaceDataOrder)
    if (mask & bit) group_bytes[group(bit)] += MeshComponentSize(bit);
  for (MeshComponent bit : IndexOrder)
    if (mask & bit) group_bytes[group(bit)] += Values(bit);  // one byte per index at the least
  if (skipped_ids & COMP_EDGE_ID) group_bytes[1] += 8;
  if (skipped_ids & COMP_TRI_ID) group_bytes[2] += 8;
  if (skipped_ids & COMP_QUAD_ID) group_bytes[3] += 8;
  for (Int g = 0; g < 4; ++g) {
    if (count[g] > 0x7FFFFFFF) return false;
    // A count that no stored byte stands for cannot be checked against the record.
    if (count[g] && !group_bytes[g]) return false;
    need += count[g] * group_bytes[g];
  }
  for (MeshComponent bit : IndexOrder)
    if ((mask & bit) && count[group(bit)]) need += 1;  // the packed header
  if (need > ULong(Max<Long>(f.left(), 0))) return false;
  MeshComponent created = mask | COMP_BASE;
  for (Int b = 0; b < 32; ++b) {
    MeshComponent bit = 1u << b;
    if ((created & bit) && count[group(bit)] * MeshComponentSize(bit) > 0x7FFFFFFF) return false;
  }

  create(Int(count[0]), Int(count[1]), Int(count[2]), Int(count[3]), mask);
  // Arrays that every geometry has but the record does not hold start as zeros;
  // duplicate links, never stored, as every vertex its own.
  for (MeshComponent bit : {COMP_POSITION, COMP_EDGE_VERTICES, COMP_TRI_VERTICES, COMP_QUAD_VERTICES})
    if (!(mask & bit))
      if (Ptr a = array(bit)) Zero(a, elms(bit) * MeshComponentSize(bit));
  if (vtx.dup)
    for (Int i = 0; i < vtx._elms; ++i) vtx.dup[i] = i;

  Int v = vtx._elms;
  for (MeshComponent bit : VertexOrder) {
    Ptr a = (mask & bit) ? array(bit) : nullptr;
    if (!a) continue;
    if (bit == COMP_BONE_WEIGHTS && version <= 1) {  // one float: the blend of the first two bones
      for (Int i = 0; i < v; ++i) {
        Byte c = FltToByte(f.getT<Flt>());
        vtx.weight[i] = ByteVec4(c, Byte(255 - c), 0, 0);
      }
      continue;
    }
    f.get(a, v * MeshComponentSize(bit));
    if (bit == COMP_COLOR && version == 0)
      for (Int i = 0; i < v; ++i) Swap(vtx.color[i].r, vtx.color[i].b);
  }
  for (MeshComponent bit : FaceDataOrder) {
    if (skipped_ids & bit) {
      for (Long left = Long(elms(bit)) * 8; left > 0 && f.ok();) {
        Int n = Int(Min<Long>(left, 1 << 20));
        if (f.getUpTo(nullptr, n) != n) f.clearOk();
        left -= n;
      }
      continue;
    }
    if (Ptr a = (mask & bit) ? array(bit) : nullptr) f.get(a, elms(bit) * MeshComponentSize(bit));
  }
  if (!f.ok()) return false;
  for (MeshComponent bit : IndexOrder)
    if (Ptr a = (mask & bit) ? array(bit) : nullptr)
      if (!ReadPackedIndexes(f, static_cast<Int*>(a), elms(bit) * Values(bit))) return false;
  return f.ok() && ValidIndexes(*this);
}

} // namespace ZR
