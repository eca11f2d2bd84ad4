#pragma once
// Vertex formats: how the components of a mesh vertex (`MeshComponent`
// bits) are packed into a GPU vertex, their byte offsets, the input layouts
// that describe a packing (cached by component and compression flags), the
// packed-normal codec, and the start-up step that makes the batcher's fixed
// layouts and the shared index buffers.
//
// Packing order and sizes (uncompressed / compressed):
//   position 12 | normal 12 / 4 (snorm) | tangent 12, binormal 12 / one
//   shared 4 (snorm, w the handedness) | helper position 12 | texture sets
//   0-2 8 each | bone indices 4 (uint) | bone weights 4 | size 4 |
//   material weights 4 | colour 4
// Absent components take no bytes. Each semantic has one attribute location
// (`Gpu::SemanticLocation`); a layout enables only the elements that carry
// data, so a shader reading an absent one reads GL's default.

#include "core/map.h"
#include "core/types.h"
#include "graphics/mesh_component.h"
#include "graphics/vertex_index_buffer.h"
#include "math/vec.h"
#include "platform/gpu/gpu.h"

namespace ZR {

using VertexCompress = UInt;
enum : VertexCompress {
  VTX_COMPRESS_NORMAL = 1,   // normals in 4 bytes
  VTX_COMPRESS_TANGENT = 2,  // tangent and binormal together in 4 bytes
  VTX_COMPRESS_NRM_TAN = VTX_COMPRESS_NORMAL | VTX_COMPRESS_TANGENT,  // what mesh buffers use, or 0
};

Int VertexSize(MeshComponent flags, VertexCompress compress);
// Offset of the first component present in flags that is also in
// component, or -1; compressed means both compression bits (the tangent and
// the binormal then share one offset).
Int VertexOffset(MeshComponent flags, Bool compressed, MeshComponent component);

// One element of an input layout. `data`: the component is present (only
// those are enabled); an absent one sits where the next would start.
struct VertexElement {
  CChar8* semantic;
  Int index;
  Gpu::Format format;
  Int offset;
  Bool data;
};

// The element list of a packing: POSITION 0, NORMAL, TANGENT, BINORMAL
// (uncompressed tangents only), POSITION 1, TEXCOORD 0-2, BLENDINDICES,
// BLENDWEIGHT, PSIZE, COLOR 0, COLOR 1. Returns 13, or 12 with
// VTX_COMPRESS_TANGENT.
Int VertexLayoutElements(MeshComponent flags, VertexCompress compress, VertexElement (&out)[13]);
// The input layout of elements carrying data, under the display lock; null
// without a device or when the GPU refuses.
Gpu::InputLayout* VertexLayoutCreate(const VertexElement* elements, Int count);
Gpu::InputLayout* VertexLayoutBuild(MeshComponent flags, VertexCompress compress);
// Release of one layout: first unbound from the display state when it holds it.
void VertexLayoutRelease(Gpu::InputLayout*& layout);

// The batcher's fixed layouts: index 0..14 the vertex types 1..15, 15 the
// renderer's list layout (position, normal, texture set 0), 16 type 16.
constexpr Int VertexFixedLayouts = 17;
Int VertexFixedStride(Int index);
Gpu::InputLayout* VertexFixedLayoutBuild(Int index);

class VertexFormat {
 public:
  Gpu::InputLayout* layout = nullptr;

  VertexFormat() = default;
  ~VertexFormat() { VertexLayoutRelease(layout); }
  VertexFormat(const VertexFormat&) = delete;
  VertexFormat& operator=(const VertexFormat&) = delete;
};
template <> struct IsRelocatable<VertexFormat> : std::true_type {};

struct VertexFormatKey {
  MeshComponent flags;
  VertexCompress compress;
};

// Every packing's layout, made on first request from any thread; fatal when
// it can not be made. Emptied as the display deletes its device.
extern Map<VertexFormatKey, VertexFormat> VertexFormats;
VertexFormat* GetVertexFormat(MeshComponent flags, VertexCompress compress);

/******************************************************************************/
// Packed normals. Signed packing: v = f x 127.5 rounded half away from zero,
// clamped to -128..127. A packed value's w is 0 for a normal and the
// handedness for a tangent (-128: the binormal is Cross(normal, tangent)
// negated). The offset packing of older files is the same plus 128.

struct VecSB4 {
  SByte x, y, z, w;
};

VecSB4 PackNormal(const Vec& n);
VecSB4 PackTangent(const Vec* tangent, const Vec* binormal, const Vec* normal);
Vec UnpackNormal(const VecSB4& v);
void UnpackTangent(const VecSB4& v, Vec* tangent, Vec* binormal, const Vec* normal);
ByteVec4 PackNormalOffset(const Vec& n);
ByteVec4 PackTangentOffset(const Vec* tangent, const Vec* binormal, const Vec* normal);
Vec UnpackNormalOffset(const ByteVec4& v);
void UnpackTangentOffset(const ByteVec4& v, Vec* tangent, Vec* binormal, const Vec* normal);

/******************************************************************************/
// Shared index buffers (16-bit, static), made by InitVtxInd:
//   Quads         16384 quads: quad q with a = 4q is (a, a+1, a+3), (a+3, a+1, a+2)
//   FrameSplit    a frame whose fourth side has its own two vertexes 8 and 9
//   NinePatch     a 4x4 vertex grid: eight outer cells (48 indexes), then the centre
//   NinePatch20   the same nine cells over 20 vertexes (the middle row has its own edges)
//   Frame         outer corners 0-3, inner corners 4-7
//   FrameFilled   the frame, then its inside

extern IndexBuffer IndexBufferQuads, IndexBufferFrameSplit, IndexBufferNinePatch, IndexBufferNinePatch20,
    IndexBufferFrame, IndexBufferFrameFilled;

// Start-up after the device exists: the batcher's layouts, the two cached
// formats the batcher keeps, its buffer, the index buffers (fatal when one
// can not be made). Shut releases them; the display's del then empties the
// cache of formats, which meshes fill on demand with or without this step.
void InitVtxInd();
void ShutVtxInd();

} // namespace ZR
