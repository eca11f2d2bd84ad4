#pragma once
// The packed GPU vertex of a MeshRender read and written component by
// component: the buffer builder writes geometry into it, the read-back and
// the merge read it, and the merge writes one packing into another.
// Vertex bytes are read and written with memcpy: a loaded buffer's vertex
// size need not keep its floats aligned.

#include "graphics/mesh_component.h"
#include "graphics/vertex_format.h"
#include "math/color.h"
#include "math/vec.h"

namespace ZR {

struct MeshRenderSplit;

// Where each component of one packing lies (offsets, -1 absent). With
// compression the tangent and the binormal share one packed value.
struct VertexPacking {
  MeshComponent comps;  // uploaded components present
  Bool compressed;      // normal and tangent values packed into four bytes
  Bool offset_form;     // packed values in the offset form of older files
  Int size;             // bytes the components take
  Int pos, nrm, tan, bin, hlp, tex[3], bone, weight, psize, material, color;

  VertexPacking(MeshComponent comps, Byte render_flags);
};

// One vertex unpacked. Components a packing lacks read as the defaults of a
// merge: zero vectors, bone index 0, all weight on the first bone and the
// first material, white opaque colour.
struct UnpackedVertex {
  Vec pos, nrm, tan, bin, hlp;
  Vec2 tex[3];
  ByteVec4 bone, weight, material;
  Flt size;
  Color color;
  VecSB4 packed_nrm, packed_tan;  // as stored, in the signed form, when the packing is compressed
};

void DefaultVertex(UnpackedVertex& v);
void ReadVertex(const VertexPacking& p, const Byte* from, UnpackedVertex& v);
// Writes v in packing p. `have`: the components v really carries (the
// others are defaults); `packed`: v's packed values are real, and are copied
// as they are where p packs too.
void WriteVertex(const VertexPacking& p, Byte* to, const UnpackedVertex& v, MeshComponent have, Bool packed);

// Bone indices local to their split made mesh bone indices, in place: split
// k covers the next splits[k].vtxs vertexes. `first` is the first vertex's
// four index bytes, `stride` the step to the next. The walk ends after vtxs
// vertexes whatever the records add up to: they come from files.
void LocalBonesToMesh(Byte* first, Int stride, Int vtxs, const MeshRenderSplit* splits, Int split_count);

} // namespace ZR
