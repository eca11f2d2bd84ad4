// Sections: packing | layouts | the cache | packed normals | start-up

#include "graphics/vertex_format.h"
#include "core/global_order.h"

#include <cmath>

#include "core/exit.h"
#include "core/log.h"
#include "core/thread.h"
#include "graphics/batcher.h"
#include "graphics/display.h"

namespace ZR {

/******************************************************************************/
// Packing

namespace {

using F = Gpu::Format;

// One row per mesh component: its flag, its shader semantic, and its format and byte size in both
// forms. A compressed size of 0 marks a component with no bytes of its own.
struct Component {
  MeshComponent bit;
  CChar8* semantic;
  Int index;
  F format, compressed_format;
  Int size, compressed_size;
};

// In packing order. The compressed tangent holds the binormal as well.
const Component Components[] = {
    {COMP_POSITION, "POSITION", 0, F::R32G32B32_FLOAT, F::R32G32B32_FLOAT, 12, 12},
    {COMP_NORMAL, "NORMAL", 0, F::R32G32B32_FLOAT, F::R8G8B8A8_SNORM, 12, 4},
    {COMP_TANGENT, "TANGENT", 0, F::R32G32B32_FLOAT, F::R8G8B8A8_SNORM, 12, 4},
    {COMP_BINORMAL, "BINORMAL", 0, F::R32G32B32_FLOAT, F::Unknown, 12, 0},
    {COMP_HELPER_POSITION, "POSITION", 1, F::R32G32B32_FLOAT, F::R32G32B32_FLOAT, 12, 12},
    {COMP_TEXCOORD0, "TEXCOORD", 0, F::R32G32_FLOAT, F::R32G32_FLOAT, 8, 8},
    {COMP_TEXCOORD1, "TEXCOORD", 1, F::R32G32_FLOAT, F::R32G32_FLOAT, 8, 8},
    {COMP_TEXCOORD2, "TEXCOORD", 2, F::R32G32_FLOAT, F::R32G32_FLOAT, 8, 8},
    {COMP_BONE_INDICES, "BLENDINDICES", 0, F::R8G8B8A8_UINT, F::R8G8B8A8_UINT, 4, 4},
    {COMP_BONE_WEIGHTS, "BLENDWEIGHT", 0, F::R8G8B8A8_UNORM, F::R8G8B8A8_UNORM, 4, 4},
    {COMP_SIZE, "PSIZE", 0, F::R32_FLOAT, F::R32_FLOAT, 4, 4},
    {COMP_MATERIAL_WEIGHTS, "COLOR", 0, F::R8G8B8A8_UNORM, F::R8G8B8A8_UNORM, 4, 4},
    {COMP_COLOR, "COLOR", 1, F::R8G8B8A8_UNORM, F::R8G8B8A8_UNORM, 4, 4},
};

// The bits a component's bytes stand for in flags: a compressed tangent is
// there when either the tangent or the binormal is.
MeshComponent Bits(const Component& c, Bool compressed_tangent) {
  // With both bits here, a lookup of the binormal lands on the packed tangent, and a mesh that has
  // only a binormal still gets the packed value.
  if (compressed_tangent && c.bit == COMP_TANGENT) return COMP_TANGENT | COMP_BINORMAL;
  return c.bit;
}

// Normal and tangent are compressed independently of each other; the remaining components have one
// size, whatever compress says.
Int Size(const Component& c, VertexCompress compress) {
  if (c.bit == COMP_NORMAL) return (compress & VTX_COMPRESS_NORMAL) ? 4 : 12;
  if (c.bit == COMP_TANGENT || c.bit == COMP_BINORMAL) return (compress & VTX_COMPRESS_TANGENT) ? c.compressed_size : 12;
  return c.size;
}

} // namespace

// Sums the components present. Position, normal, tangent, binormal and TEXCOORD0 take 12 + 12 + 12
// + 12 + 8 = 56 bytes, or 12 + 4 + 4 + 0 + 8 = 28 with normal and tangent compressed.
Int VertexSize(MeshComponent flags, VertexCompress compress) {
  Int size = 0;
  Bool packed_tangent = compress & VTX_COMPRESS_TANGENT;
  for (const Component& c : Components)
    if (flags & Bits(c, packed_tangent)) size += Size(c, compress);
  return size;
}

// Walks the packing order, adding sizes until it meets the component; -1 when flags lack it. With
// position, normal, tangent, binormal and TEXCOORD0, the last is at 48 plain and at 20 compressed,
// where tangent and binormal both answer 16. The single Bool cannot describe a vertex with only
// one of normal and tangent compressed. If component has several bits, the first one present in
// packing order decides.
Int VertexOffset(MeshComponent flags, Bool compressed, MeshComponent component) {
  VertexCompress compress = compressed ? VertexCompress(VTX_COMPRESS_NRM_TAN) : 0u;
  Int offset = 0;
  for (const Component& c : Components) {
    MeshComponent bits = Bits(c, compressed);
    if (compressed && c.bit == COMP_BINORMAL) continue;  // inside the tangent's value
    if (!(flags & bits)) continue;
    if (component & bits) return offset;
    offset += Size(c, compress);
  }
  return -1;
}

/******************************************************************************/
// Layouts

Int VertexLayoutElements(MeshComponent flags, VertexCompress compress, VertexElement (&out)[13]) {
  // Absent components are listed too, with data false, so the count depends only on the tangent's
  // form: 13 elements, or 12 when the binormal is folded into the tangent.
  Bool packed_tangent = compress & VTX_COMPRESS_TANGENT;
  Int n = 0, offset = 0;
  for (const Component& c : Components) {
    if (packed_tangent && c.bit == COMP_BINORMAL) continue;
    Bool data = flags & Bits(c, packed_tangent);
    Bool compact = c.bit == COMP_NORMAL ? (compress & VTX_COMPRESS_NORMAL) : c.bit == COMP_TANGENT ? packed_tangent : false;
    out[n++] = VertexElement{c.semantic, c.index, compact ? c.compressed_format : c.format, offset, data};
    // Only present components advance the offset, which keeps these offsets in step with
    // VertexSize and VertexOffset.
    if (data) offset += Size(c, compress);
  }
  return n;
}

// Keeps only the elements that carry data and makes the GPU layout from them. The result is null
// while the display is not created, so callers must expect that.
Gpu::InputLayout* VertexLayoutCreate(const VertexElement* elements, Int count) {
  Gpu::InputElement in[16];
  Int n = 0;
  for (Int i = 0; i < count && n < Elms(in); i++)
    if (elements[i].data) {
      in[n].semantic = elements[i].semantic;
      in[n].index = elements[i].index;
      in[n].format = elements[i].format;
      in[n].offset = elements[i].offset;
      n++;
    }
  // Taken before the created test, so that the test and the creation happen under one lock.
  MutexLocker lock(DisplayLock);
  return Display.created() ? Gpu::createInputLayout(in, n) : nullptr;
}

Gpu::InputLayout* VertexLayoutBuild(MeshComponent flags, VertexCompress compress) {
  VertexElement e[13];
  // The inner call fills e while the arguments are evaluated, so the elements are ready when
  // VertexLayoutCreate starts reading them.
  return VertexLayoutCreate(e, VertexLayoutElements(flags, compress, e));
}

void VertexLayoutRelease(Gpu::InputLayout*& layout) {
  if (!layout) return;
  MutexLocker lock(DisplayLock);
  // The display must let go of the layout before it is released, or it would keep a stale pointer
  // as its current layout.
  if (DisplayAlive() && Display._input_layout == layout) Display.setInputLayout(nullptr);
  Gpu::release(layout);
}

namespace {

// A vertex type whose layout is written out by hand instead of being computed from component
// flags. Offsets and stride are literal, so changing an element means adjusting every later offset
// and the stride.
struct FixedLayout {
  Int stride;
  Bool position3;  // the position is a Vec (types 7 on), else a Vec2
  VertexElement data[12];  // the elements carrying data; semantic null ends the list
};

constexpr F Unorm4 = F::R8G8B8A8_UNORM;
// Shared by both position sizes; VertexFixedLayoutBuild must replace the Unknown format before the
// element is used.
const VertexElement Pos = {"POSITION", 0, F::Unknown, 0, true};  // format from position3
VertexElement E(CChar8* s, Int i, F f, Int offset) { return VertexElement{s, i, f, offset, true}; }

// Does not check index: callers test the range first. The table is built on the first call.
const FixedLayout& Fixed(Int index) {
  static const FixedLayout t[VertexFixedLayouts] = {
      {8, false, {Pos}},
      {12, false, {Pos, E("COLOR", 1, Unorm4, 8)}},
      {16, false, {Pos, E("TEXCOORD", 0, F::R32G32_FLOAT, 8)}},
      {20, false, {Pos, E("TEXCOORD", 0, F::R32G32_FLOAT, 8), E("COLOR", 1, Unorm4, 16)}},
      {24, false, {Pos, E("TEXCOORD", 0, F::R32G32_FLOAT, 8), E("TEXCOORD", 1, F::R32G32_FLOAT, 16)}},
      {20, false, {Pos, E("TEXCOORD", 0, F::R32G32_FLOAT, 8), E("PSIZE", 0, F::R32_FLOAT, 16)}},
      {12, true, {Pos}},
      {16, true, {Pos, E("COLOR", 1, Unorm4, 12)}},
      {20, true, {Pos, E("TEXCOORD", 0, F::R32G32_FLOAT, 12)}},
      {24, true, {Pos, E("TEXCOORD", 0, F::R32G32_FLOAT, 12), E("COLOR", 1, Unorm4, 20)}},
      {32, true, {Pos, E("TANGENT", 0, F::R16G16B16A16_FLOAT, 12), E("TEXCOORD", 0, Unorm4, 20),
                  E("PSIZE", 0, F::R32_FLOAT, 24), E("COLOR", 1, Unorm4, 28)}},
      {36, true, {Pos, E("TANGENT", 0, F::R16G16B16A16_FLOAT, 12), E("TEXCOORD", 0, Unorm4, 20),
                  E("PSIZE", 0, F::R32_FLOAT, 24), E("COLOR", 1, Unorm4, 28), E("TEXCOORD", 1, F::R32_FLOAT, 32)}},
      {24, true, {Pos, E("NORMAL", 0, F::R32G32B32_FLOAT, 12)}},
      {36, true, {Pos, E("NORMAL", 0, F::R32G32B32_FLOAT, 12), E("TEXCOORD", 0, F::R32G32_FLOAT, 24),
                  E("COLOR", 1, Unorm4, 32)}},
      {52, true, {Pos, E("NORMAL", 0, F::R32G32B32_FLOAT, 12), E("TANGENT", 0, F::R32G32B32A32_FLOAT, 24),
                  E("TEXCOORD", 0, F::R32G32_FLOAT, 40), E("COLOR", 1, Unorm4, 48)}},
      {32, true, {Pos, E("NORMAL", 0, F::R32G32B32_FLOAT, 12), E("TEXCOORD", 0, F::R32G32_FLOAT, 24)}},
      {96, true, {Pos, E("POSITION", 1, F::R32G32B32_FLOAT, 12), E("NORMAL", 0, F::R32G32B32_FLOAT, 24),
                  E("TANGENT", 0, F::R32G32B32A32_FLOAT, 36), E("TEXCOORD", 0, F::R32G32_FLOAT, 52),
                  E("TEXCOORD", 1, F::R32G32_FLOAT, 60), E("TEXCOORD", 2, F::R32G32_FLOAT, 68),
                  E("COLOR", 1, Unorm4, 76), E("COLOR", 0, Unorm4, 80), E("BLENDINDICES", 0, F::R8G8B8A8_UINT, 84),
                  E("BLENDWEIGHT", 0, Unorm4, 88), E("PSIZE", 0, F::R32_FLOAT, 92)}},
  };
  return t[index];
}

} // namespace

Int VertexFixedStride(Int index) { return InRange(index, VertexFixedLayouts) ? Fixed(index).stride : 0; }

Gpu::InputLayout* VertexFixedLayoutBuild(Int index) {
  if (!InRange(index, VertexFixedLayouts)) return nullptr;
  const FixedLayout& l = Fixed(index);
  VertexElement e[12];
  Int n = 0;
  // The limit of 12 matters as well as the null semantic: the 96-byte type fills all twelve
  // entries and has no terminator.
  for (; n < 12 && l.data[n].semantic; n++) e[n] = l.data[n];
  e[0].format = l.position3 ? F::R32G32B32_FLOAT : F::R32G32_FLOAT;
  return VertexLayoutCreate(e, n);
}

/******************************************************************************/
// The cache

static Int CompareKey(const VertexFormatKey& a, const VertexFormatKey& b) {
  // Compares instead of subtracting, as a difference of flags might not fit the Int result. Keys
  // differ even where the layout would not, such as VTX_COMPRESS_NORMAL on flags without a normal.
  if (a.flags != b.flags) return a.flags < b.flags ? -1 : 1;
  if (a.compress != b.compress) return a.compress < b.compress ? -1 : 1;
  return 0;
}

// Fails when no layout could be made, as happens before the display is created.
static Bool CreateFormat(VertexFormat& f, const VertexFormatKey& key, Ptr) {
  f.layout = VertexLayoutBuild(key.flags, key.compress);
  return f.layout != nullptr;
}

Map<VertexFormatKey, VertexFormat> VertexFormats ZR_GLOBAL(VertexFormats)(CompareKey, CreateFormat);

VertexFormat* GetVertexFormat(MeshComponent flags, VertexCompress compress) {
  return &VertexFormats(VertexFormatKey{flags, compress});
}

/******************************************************************************/
// Packed normals

// Values past +-1 saturate and a NaN packs as 0: vectors read back from
// damaged buffers reach here, and turning either into an Int unclamped is
// undefined.
static SByte PackSigned(Flt f) {
  // Rounds to nearest by adding a half away from zero and truncating. 1 becomes 127.5, then 128,
  // and is clamped to 127; -1 becomes -128; 0.5 becomes 63.75, then 64.25, and is stored as 64.
  Flt v = f * 127.5f;
  if (v != v) return 0;
  return SByte(Int(Mid(v >= 0 ? v + 0.5f : v - 0.5f, -128.0f, 127.0f)));
}

// Maps -128 to -1 and 127 to 1 exactly. There is no exact zero: 0 gives 128 / 127.5 - 1, about
// 0.004.
static Flt UnpackSigned(SByte s) { return Byte(s + 128) / 127.5f - 1; }

VecSB4 PackNormal(const Vec& n) { return VecSB4{PackSigned(n.x), PackSigned(n.y), PackSigned(n.z), 0}; }

// Stores the tangent in x, y, z and the binormal's side in w, so that UnpackTangent can rebuild
// the binormal from the normal.
VecSB4 PackTangent(const Vec* tangent, const Vec* binormal, const Vec* normal) {
  Vec t;
  // A missing tangent is derived so that Cross(normal, tangent) gives the binormal's direction
  // back, which is why w stays positive in that case.
  if (tangent) t = *tangent;
  else if (binormal && normal) t = Cross(*binormal, *normal);
  else return VecSB4{0, 0, 0, 0};
  // True for mirrored texture mapping. With normal (0,0,1), binormal (0,1,0) and tangent (-1,0,0)
  // the cross product is (1,0,0) and the dot product -1, so w is -128.
  Bool negative = tangent && binormal && normal && Dot(Cross(*binormal, *normal), *tangent) < 0;
  return VecSB4{PackSigned(t.x), PackSigned(t.y), PackSigned(t.z), SByte(negative ? -128 : 127)};
}

Vec UnpackNormal(const VecSB4& v) {
  Vec n(UnpackSigned(v.x), UnpackSigned(v.y), UnpackSigned(v.z));
  // Rounding to bytes changes the length slightly, so it is restored here.
  n.normalize();
  return n;
}

void UnpackTangent(const VecSB4& v, Vec* tangent, Vec* binormal, const Vec* normal) {
  Vec t = UnpackNormal(v);
  if (tangent) *tangent = t;
  if (binormal) {
    // Without the normal the stored side means nothing, so w is ignored and the binormal comes
    // from the tangent alone.
    if (normal) {
      *binormal = Cross(*normal, t);
      if (v.w < 0) *binormal = -*binormal;
    } else {
      *binormal = PerpN(t);
    }
  }
}

// The offset forms are the signed ones plus 128 in every byte.
static ByteVec4 Offset(const VecSB4& v) {
  // Moves -128..127 to 0..255, so a signed 0 is stored as 128. Signed undoes it exactly.
  return ByteVec4(Byte(v.x + 128), Byte(v.y + 128), Byte(v.z + 128), Byte(v.w + 128));
}
static VecSB4 Signed(const ByteVec4& v) {
  return VecSB4{SByte(v.x - 128), SByte(v.y - 128), SByte(v.z - 128), SByte(v.w - 128)};
}

ByteVec4 PackNormalOffset(const Vec& n) { return Offset(PackNormal(n)); }
ByteVec4 PackTangentOffset(const Vec* tangent, const Vec* binormal, const Vec* normal) {
  // Returns plain zero bytes; going through Offset would turn PackTangent's zeros into 128s.
  if (!tangent && !(binormal && normal)) return ByteVec4(0, 0, 0, 0);
  return Offset(PackTangent(tangent, binormal, normal));
}
Vec UnpackNormalOffset(const ByteVec4& v) { return UnpackNormal(Signed(v)); }
void UnpackTangentOffset(const ByteVec4& v, Vec* tangent, Vec* binormal, const Vec* normal) {
  UnpackTangent(Signed(v), tangent, binormal, normal);
}

/******************************************************************************/
// Start-up

IndexBuffer IndexBufferQuads ZR_GLOBAL(VertexFormats), IndexBufferFrameSplit ZR_GLOBAL(VertexFormats),
    IndexBufferNinePatch ZR_GLOBAL(VertexFormats), IndexBufferNinePatch20 ZR_GLOBAL(VertexFormats),
    IndexBufferFrame ZR_GLOBAL(VertexFormats), IndexBufferFrameFilled ZR_GLOBAL(VertexFormats);
ZR_GLOBAL_MARK(VertexFormats);

namespace {

// Four quads in an open ring: outer vertexes 8, 3, 0, 1, 2 and inner 9, 7, 4, 5, 6. The ends 2, 6
// and 8, 9 are separate, so each can carry its own data.
const UShort FrameSplit[] = {0, 1, 4, 1, 5, 4, 1, 2, 5, 2, 6, 5, 3, 0, 7, 0, 4, 7, 8, 3, 9, 3, 7, 9};
// Sixteen vertexes in rows of four. The top three cells come first, then the bottom three, left,
// right and the centre.
const UShort NinePatch[] = {0, 1, 4,  1,  5,  4, 1,  2,  5,  2,  6,  5,  2, 3, 6, 3, 7,  6,
                            8, 9, 12, 9,  13, 12, 9, 10, 13, 10, 14, 13, 10, 11, 14, 11, 15, 14,
                            4, 5, 8,  5,  9,  8, 6,  7,  10, 7,  11, 10, 5, 6, 9, 6, 10, 9};
// The inner vertexes are doubled: the middle row uses 8, 9, 11, 12 where the top and bottom rows
// use 5, 6, 14, 15, so its columns can split at other places.
const UShort NinePatch20[] = {0,  1,  4,  1,  5,  4,  1,  2,  5,  2,  6,  5,  2,  3,  6,  3,  7,  6,
                              10, 14, 16, 14, 17, 16, 14, 15, 17, 15, 18, 17, 15, 13, 18, 13, 19, 18,
                              4,  8,  10, 8,  11, 10, 9,  7,  12, 7,  13, 12, 8,  9,  11, 9,  12, 11};
// A closed ring of four quads between outer corners 0..3 and inner corners 4..7. FrameFilled adds
// two triangles over the inner rectangle.
const UShort Frame[] = {0, 1, 4, 1, 5, 4, 1, 2, 5, 2, 6, 5, 2, 3, 6, 3, 7, 6, 3, 0, 7, 0, 4, 7};
const UShort FrameFilled[] = {0, 1, 4, 1, 5, 4, 1, 2, 5, 2, 6, 5, 2, 3, 6, 3, 7, 6, 3, 0, 7, 0, 4, 7, 4, 5, 6, 6, 7, 4};

// Returns with the buffer still locked: the caller writes exactly count indexes and then unlocks
// it.
UShort* LockIndexes(IndexBuffer& b, Int count) {
  b.create(count, true, false);
  auto* p = reinterpret_cast<UShort*>(b.lock(LockMode::Write));
  if (!p) Exit("Can't create Index Buffer");
  return p;
}

template <Int N> void Fill(IndexBuffer& b, const UShort (&indexes)[N]) {
  UShort* p = LockIndexes(b, N);
  for (Int i = 0; i < N; i++) p[i] = indexes[i];
  b.unlock();
}

} // namespace

void InitVtxInd() {
  if (LogInit) LogLine(u"InitVtxInd");
  Batcher.create();  // its fixed layouts, its two cached formats, its buffer
  UShort* q = LockIndexes(IndexBufferQuads, 16384 * 6);
  for (Int quad = 0; quad < 16384; quad++, q += 6) {
    // 16384 quads are the most that 16-bit indexes can address: the last one starts at 65532 and
    // ends at 65535.
    UShort a = UShort(quad * 4);
    // Corners run around the quad, and both triangles share the diagonal from a + 1 to a + 3. Quad
    // 1 gives 4, 5, 7, 7, 5, 6.
    q[0] = a, q[1] = UShort(a + 1), q[2] = UShort(a + 3), q[3] = UShort(a + 3), q[4] = UShort(a + 1), q[5] = UShort(a + 2);
  }
  IndexBufferQuads.unlock();
  Fill(IndexBufferFrameSplit, FrameSplit);
  Fill(IndexBufferNinePatch, NinePatch);
  Fill(IndexBufferNinePatch20, NinePatch20);
  Fill(IndexBufferFrame, Frame);
  Fill(IndexBufferFrameFilled, FrameFilled);
}

void ShutVtxInd() {
  for (IndexBuffer* b : {&IndexBufferFrameSplit, &IndexBufferNinePatch, &IndexBufferNinePatch20, &IndexBufferFrame,
                         &IndexBufferFrameFilled, &IndexBufferQuads})
    b->del();
  Batcher.del();
}

} // namespace ZR
