#pragma once
// MeshRender: the drawable form of one mesh part. A static vertex buffer
// packed from a MeshBase by the vertex-format rules (graphics/vertex_format.h),
// a static index buffer of triangles (16-bit up to 65536 vertexes), the input
// layout of the packing, and, for skinned geometry whose bone indices go
// above 59, the records of its bone splits: runs of faces that together use
// at most 60 bones, so that each run can be drawn with one upload of bone
// matrices.
//
// The vertexes of split k follow those of splits 0..k-1 in the vertex buffer
// and its triangles follow theirs in the index buffer. Bone indices in the
// vertex buffer are mesh bone indices; each split lists the bones its faces
// use. Only data loaded from older files differs (offset-packed normals, bone
// indices local to their split) until `upgrade` repairs it.
//
// Sections of the implementation:
//   mesh_render.cpp           building, bone splits, copy, merge, upgrade
//   mesh_render_packing.h/cpp the packed vertex read and written component-wise
//   mesh_render_optimize.cpp  vertex-cache ordering of faces and vertexes
//   mesh_base_readback.cpp    MeshBase built back from the buffers

#include "graphics/mesh_component.h"
#include "graphics/vertex_format.h"
#include "graphics/vertex_index_buffer.h"
#include "math/box.h"

namespace ZR {

class File;
struct MeshBase;

enum : Byte {
  RENDER_COMPRESSED = 1 << 0,   // normals and tangents packed into four bytes each
  RENDER_SIGNED = 1 << 1,       // packed values use the signed packing (else the offset one)
  RENDER_LOCAL_BONES = 1 << 2,  // bone indices are local to their split (older files, until upgrade)
};

// The vertex components that reach a GPU vertex.
constexpr MeshComponent COMP_UPLOADED = 0xB80001FF;

// One bone split, stored in mesh files exactly like this (268 bytes):
//   Byte bones[256]   local bone i stands for mesh bone bones[i]; 0 from bone_count on
//   Int  vtxs         vertexes of the split
//   Int  tris         triangles of the split
//   Int  bone_count   at most 60
struct MeshRenderSplit {
  Byte bones[256];
  Int vtxs;
  Int tris;
  Int bone_count;
};
static_assert(sizeof(MeshRenderSplit) == 268, "split records are stored as raw bytes");

// A split holds at most this many bones; geometry whose bone indices stay
// below it is never split.
constexpr Int MeshRenderSplitBones = 60;

struct MeshRender {
  VertexBuffer vb;                    // static
  IndexBuffer ib;                     // static; 16-bit when there are at most 65536 vertexes
  Byte flags = 0;                     // RENDER_*
  Int tris = 0;                       // index count / 3
  Int split_count = 0;
  MeshComponent components = 0;       // of the packed vertex (uploaded components only)
  MeshRenderSplit* splits = nullptr;  // split_count records, owned
  VertexFormat* format = nullptr;     // shared through VertexFormats; none without components

  MeshRender() = default;
  ~MeshRender() { del(); }
  MeshRender(const MeshRender&) = delete;  // copies go through create(src), which can fail
  MeshRender& operator=(const MeshRender&) = delete;
  friend void Swap(MeshRender& a, MeshRender& b);

  MeshRender& del();  // both buffers, the split records, every field zero

  // Built from geometry: the components of base in flag_and are packed
  // (normals and tangents into four bytes each with compress), quads become
  // two triangles each, and skinned geometry using bones above 59 is split.
  // False, with an empty record, when a buffer cannot be made.
  Bool create(const MeshBase& base, MeshComponent flag_and = COMP_ALL, Bool optimize = false, Bool compress = false);
  // A copy keeping the kind of both buffers.
  Bool create(const MeshRender& src);
  // Merge of several renders (null entries skipped): vertexes and triangles
  // in entry order, each converted to the result's packing where they differ.
  // False, with an empty record, when a source cannot be read.
  Bool create(const MeshRender* const* src, Int n, MeshComponent flag_and = COMP_ALL, Bool optimize = false,
              Bool compress = false);

  // Reorders faces (within their split) and vertexes (by first use) for the
  // GPU's post-transform vertex cache.
  MeshRender& optimize(Bool faces = true, Bool vertexes = true);

  // Byte offset of a component inside the packed vertex, -1 when absent.
  Int vertexOffset(MeshComponent component) const;
  // Bounds of the positions in the vertex buffer; false with a zero box when
  // there are none or they cannot be read.
  Bool getBox(Box& box) const;
  // Repairs data loaded from older files: offset-packed normals and tangents
  // become signed, split-local bone indices become mesh bone indices.
  MeshRender& upgrade();

  Bool compressed() const { return flags & RENDER_COMPRESSED; }
  Int vtxs() const { return vb.vtxs(); }
  Int vtxSize() const { return vb.vtxSize(); }
  // Whether the packing of the components fits the buffer's vertex size, so
  // that every component of every vertex lies inside the buffer (loaded
  // records may claim otherwise).
  Bool packingFits() const;

  // "MSHR" and the newest buffer record (mesh/mesh_file.cpp, with the other
  // mesh records); a failed load empties the buffers. saveData and loadData:
  // the buffer body alone (every older version read), as other records
  // embed it.
  Bool save(File& f) const;
  Bool load(File& f);
  Bool saveData(File& f) const;
  Bool loadData(File& f);

  // Drawing (mesh_render_draw.cpp), under the display lock. set binds the
  // vertex buffer (slot 0, the vertex size as stride), the index buffer and
  // the input layout of the packing. draw draws every triangle split by
  // split: a split reaching past the buffers (split records are not checked
  // when they load) draws nothing, nor do those after it. drawable: both
  // buffers hold data, the vertexes have a size, and the splits are there
  // (inline: every queued instance asks). The draws return the draw calls
  // made.
  const MeshRender& set() const;
  Int draw() const;
  Int drawInstanced(Int instances) const;
  Bool drawable() const {
    return vb.buffer() && ib.buffer() && vb.vtxSize() > 0 && vb.vtxs() > 0 && ib.indexes() >= 3 &&
           (split_count <= 0 || splits);
  }

 private:
  Bool createBuffers(Int vtxs, Long tris, MeshComponent comps, Bool compress);
  Bool createDirect(const MeshBase& base, MeshComponent flag_and, Bool compress);
  Bool createSplit(const MeshBase& base, MeshComponent flag_and, Bool compress);
};

template <> struct IsRelocatable<MeshRender> : std::true_type {};

// n split records for the loader, uninitialised (null for n <= 0); an old
// block in dest is not freed.
void AllocMeshRenderSplits(MeshRenderSplit*& dest, Int n);

} // namespace ZR
