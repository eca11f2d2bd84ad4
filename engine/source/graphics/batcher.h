#pragma once
// The immediate-draw batcher (the one global `Batcher`): vertexes written by
// the CPU into one dynamic vertex buffer, drawn in as few calls as possible.
// 2D shapes, images and text, the GUI, particles, debug lines and
// full-screen technique draws all go through it.
//
// A batch has one vertex type (its layout, stride and default technique),
// one primitive kind, one colour, one image and one technique. A change of
// colour or image draws the open batch first; type, primitive kind and
// technique are set between batches (`end` or `flush` first).
//
// The buffer works as a ring: filled from the front after a discarding lock,
// appended to without discarding (the GPU may still read earlier batches)
// until a reservation no longer fits; one lock per fill, not per reservation.
//
// Vertex types (stride, vertex, default technique; 7..16 test depth and cull
// with `cull`):
//    1   8  Vec2                             Draw2DFlat
//    2  12  Vec2, Color                      Draw2DCol
//    3  16  Vec2, Vec2 texture               Draw2DTex (Draw2DTexC with flag 8)
//    4  20  Vec2, Vec2, Color                Draw2DTexCol
//    5  24  Vec2, Vec2, Vec2                 DrawMask
//    6  20  Vec2, Vec2, Flt                  Font
//    7  12  Vec                              Draw3DFlat
//    8  16  Vec, Color                       Draw3DCol
//    9  20  Vec, Vec2                        Draw3DTex
//   10  24  Vec, Vec2, Color                 Draw3DTexCol
//   11  32  Vec, 4 Half, 4 bytes, Flt, Color Bilb
//   12  36  as 11 and a Flt                  none
//   13  24  Vec, Vec normal                  none
//   14  36  Vec, Vec, Vec2, Color            Simple
//   15  52  Vec, Vec, Vec4 tangent, Vec2, Color  Simple
//   16  96  the full vertex                  none
// A type without a technique draws only with one given by `shader`.

#include "core/types.h"
#include "graphics/vertex_format.h"
#include "graphics/vertex_index_buffer.h"
#include "math/color.h"
#include "math/geometry.h"
#include "math/rect.h"
#include "platform/gpu/gpu.h"

namespace ZR {

class Image;
struct ShaderTech;

enum : Byte {  // state flags
  BATCH_CULL = 1 << 0,     // back-face culling for the 3D types
  BATCH_SAMPLER = 1 << 3,  // pixel sampler slot 0 was replaced; clear restores it
};
enum : UInt {  // setType flags
  BATCH_LINES = 1 << 0,
  BATCH_STRIP = 1 << 1,    // with lines a line strip
  BATCH_QUADS = 1 << 2,    // indexed quads through IndexBufferQuads
  BATCH_COLORED = 1 << 3,  // type 3: Draw2DTexC
};

// What the batcher asks of the materials (above this library).
struct BatcherHooks {
  void (*forgetBoundMaterials)() = nullptr;  // the next material bind uploads its images again
};
extern BatcherHooks BatcherHook;

class BatcherClass {
 public:
  static constexpr Int BufferSize = 32768;

  ~BatcherClass() { del(); }
  void create();  // layouts, the two cached formats, the buffer; fatal when the buffer can not be made
  void del();

  void setType(Int type, UInt flags = 0);  // opens a batch; never draws (end or flush first)
  void setTypeIfNone(Int type, UInt flags);
  Ptr addVtx(Int n);  // room for n vertexes of the current stride, null when it can not be had
  void flush();       // draws the open batch, keeping its settings
  void flushIndexed(const IndexBuffer& ib, Int indexes);  // with the caller's indexes (left bound)
  void end() {
    flush();
    clear();
  }
  void clear();  // closes the batch without drawing; the colour stays

  void color(const Color& c);     // "Color[0]"; draws the open batch first when it changes
  void colorAdd(const Color& c);  // "Color[1]", for the open batch too
  void image(const Image* img);   // "Col" and "ColMS"; draws the open batch first when it changes
  // A deleted image is no longer the batch's: an image made later at its
  // address (a cache's reused slot) would pass for it and never be bound.
  void forgetImage(const Image& img) {
    if (_image == &img) _image = nullptr;
  }
  void shader(ShaderTech* tech) { _tech = tech; }  // kept until clear
  void cull(Bool on) { _flags = on ? Byte(_flags | BATCH_CULL) : Byte(_flags & ~BATCH_CULL); }
  void samplerLinearWrap();
  void samplerLinearWCC();
  void unlock();  // for callers that touch the device between reservations

  void line(const Vec2& a, const Vec2& b);
  void tri(const Vec2& a, const Vec2& b, const Vec2& c);
  void line(const Vec& a, const Vec& b);
  void quad(const Quad& q);
  void texQuad(const Rect& rect, const Rect& tex);
  void fontQuad(const Rect& rect, const Rect& tex);

  // State, for the renderer and tests.
  Int type() const { return _type; }
  Int open() const { return _open; }
  Int used() const { return _used; }
  Int usedBytes() const { return _used_bytes; }
  Int capacity() const { return _vb.vtxs(); }
  Byte stateFlags() const { return _flags; }
  Bool indexedQuads() const { return _indexed_quads; }
  const Image* currentImage() const { return _image; }
  ShaderTech* tech() const { return _tech; }
  Gpu::InputLayout* layout(Int index) const { return InRange(index, VertexFixedLayouts) ? _layouts[index] : nullptr; }
  VertexFormat* format(Int i) const { return InRange(i, 2) ? _formats[i] : nullptr; }
  const VertexBuffer& buffer() const { return _vb; }

 private:
  ShaderTech* defaultTech(Int type, UInt flags) const;

  Bool _indexed_quads = false;
  Byte _type = 0;
  Byte _flags = 0;
  Int _buffer_size = BufferSize;
  Int _open = 0;
  Int _used = 0;
  Int _used_bytes = 0;
  Color _color{0, 0, 0, 0};
  const Image* _image = nullptr;
  ShaderTech* _tech = nullptr;
  Byte* _write = nullptr;
  Gpu::InputLayout* _layouts[VertexFixedLayouts] = {};
  VertexFormat* _formats[2] = {};  // {position, normal} and {position, normal, bone indices, bone weights}
  VertexBuffer _vb;
  Gpu::Topology _topology = Gpu::Topology::TriangleList;
};
extern BatcherClass Batcher;

} // namespace ZR
