// Vertex-cache ordering of a MeshRender: its triangles reordered by
// OptimizeFaces (each inside its bone split), then its vertexes renumbered
// in the order the triangles first use them.

#include <cstring>

#include "core/mem_t.h"
#include "core/memory.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_index.h"
#include "mesh/mesh_optimize.h"
#include "mesh/mesh_render.h"

namespace ZR {

namespace {
constexpr UInt NONE = 0xFFFFFFFF;

// Faces that OptimizeFaces left unplaced (a corner of -1) fill the empty
// slots at the ends of their runs in their old order, so that the buffer
// keeps every triangle it had.
void FillUnplaced(UInt* remap, Int faces) {
  Memt<Bool> placed;
  placed.setNum(faces);
  Zero(placed.data(), faces);
  for (Int n = 0; n < faces; ++n)
    if (remap[n] != NONE) placed[Int(remap[n])] = true;
  for (Int n = 0, next = 0; n < faces; ++n)
    if (remap[n] == NONE) {
      while (placed[next]) ++next;
      remap[n] = UInt(next++);
    }
}
} // namespace

MeshRender& MeshRender::optimize(Bool faces, Bool vertexes) {
  // A vertex buffer without bytes (no components) can hold any count;
  // faces are then ordered as if there were no vertexes rather than sizing
  // tables by a count no memory stands behind.
  Int vtx_count = vb.bytes() ? vb.vtxs() : 0;
  Byte* locked = nullptr;  // the index buffer, when the face step wrote it

  if (faces) {
    // Triangles naming a vertex at or past the vertex count get no
    // neighbours (the adjacency leaves such faces out), but are still ordered.
    MeshBase t;
    if (t.setTrisFromBuffer(ib)) {
      t.vtx._elms = vtx_count;
      t.setAdjacencies(true, false);
      Int tri_count = t.tri.elms();
      Memt<Int> attributes;  // the split of each triangle
      if (split_count > 0 && splits) {
        attributes.setNum(tri_count);
        Int f = 0;
        for (Int s = 0; s < split_count && f < tri_count; ++s)
          for (Int end = f + Mid(splits[s].tris, 0, tri_count - f); f < end; ++f) attributes[f] = s;
        for (; f < tri_count; ++f) attributes[f] = split_count;  // beyond the records: a run of their own
      }
      Memt<UInt> remap;
      remap.setNum(tri_count);
      if (tri_count >= 1 && tri_count < 1431655766 &&
          OptimizeFaces(reinterpret_cast<const UInt*>(t.tri.ind), UInt(tri_count),
                        reinterpret_cast<const UInt*>(t.tri.adj_face), attributes.elms() ? attributes.data() : nullptr,
                        remap.data(), 12, 7)) {
        FillUnplaced(remap.data(), tri_count);
        // A count that is no multiple of three keeps its last indexes.
        locked = ib.lock((ib.indexes() % 3) ? LockMode::ReadWrite : LockMode::Write);
        if (locked) {
          Bool bit16 = ib.bit16();
          for (Int n = 0; n < tri_count; ++n) {
            const IntVec& tri = t.tri.ind[remap[n]];
            SetIndex(locked, bit16, n * 3, UInt(tri.x));
            SetIndex(locked, bit16, n * 3 + 1, UInt(tri.y));
            SetIndex(locked, bit16, n * 3 + 2, UInt(tri.z));
          }
        }
      }
    }
  }

  if (vertexes) {
    if (!locked) locked = ib.lock(LockMode::ReadWrite);
    if (!locked) return *this;
    Bool bit16 = ib.bit16();
    Int count = ib.indexes();
    Memt<Int> remap;
    remap.setNum(vtx_count);
    SetMem(remap.data(), 0xFF, vtx_count * Int(sizeof(Int)));
    Int next = 0;
    Bool valid = true;
    for (Int k = 0; k < count && valid; ++k) {
      UInt v = GetIndex(locked, bit16, k);
      if (v >= UInt(vtx_count)) valid = false;  // keeps the vertex order
      else if (remap[Int(v)] < 0) remap[Int(v)] = next++;
    }
    Bool moved = false;
    if (valid)
      for (Int v = 0; v < vtx_count; ++v) {
        if (remap[v] < 0) remap[v] = next++;
        moved |= (remap[v] != v);
      }
    if (moved)
      if (Byte* data = vb.lock(LockMode::ReadWrite)) {
        Int stride = vb.vtxSize();
        Memt<Byte> block;
        block.setNum(vb.bytes());
        for (Int v = 0; v < vtx_count; ++v)
          std::memcpy(block.data() + size_t(remap[v]) * stride, data + size_t(v) * stride, size_t(stride));
        std::memcpy(data, block.data(), size_t(vb.bytes()));
        vb.unlock();
        for (Int k = 0; k < count; ++k) SetIndex(locked, bit16, k, UInt(remap[Int(GetIndex(locked, bit16, k))]));
      }
  }
  if (locked) ib.unlock();
  return *this;
}

} // namespace ZR
