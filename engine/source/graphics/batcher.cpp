/*
 * Turns reserved vertexes into draws. Setting a type fixes the stride, layout, topology and
 * technique; reservations then hand out places in the locked buffer, and a flush unlocks it and
 * draws them. _used counts the vertexes at the front that are finished with, _open those reserved
 * after them and not yet drawn, and _used_bytes keeps the finished part in bytes so that it
 * survives a change of stride. The shape functions open a type themselves when none is set.
 */
#include "graphics/batcher.h"
#include "core/global_order.h"

#include "core/exit.h"
#include "graphics/display.h"
#include "graphics/image_seam.h"
#include "graphics/main_shader.h"
#include "graphics/sampler.h"
#include "graphics/shader_bind.h"

namespace ZR {

BatcherClass Batcher ZR_GLOBAL(Batcher);
ZR_GLOBAL_MARK(Batcher);

BatcherHooks BatcherHook;

void BatcherClass::create() {
  for (Int i = 0; i < VertexFixedLayouts; i++) _layouts[i] = VertexFixedLayoutBuild(i);  // a failed one stays null
  _formats[0] = GetVertexFormat(COMP_POSITION | COMP_NORMAL, 0);
  _formats[1] = GetVertexFormat(COMP_POSITION | COMP_NORMAL | COMP_BONE_INDICES | COMP_BONE_WEIGHTS, 0);
  _buffer_size = BufferSize;
  _used_bytes = _used = _open = 0;
  _write = nullptr;
  _vb.del();
  // With a stride of 1 the vertex count is the byte count; setType later divides the same memory
  // by the real stride.
  if (!_vb.create(1, _buffer_size, true)) Exit("Can't create Vertex/Index Buffer");
  clear();
}

void BatcherClass::del() {
  unlock();
  _vb.del();
  for (Gpu::InputLayout*& l : _layouts) VertexLayoutRelease(l);
  _formats[0] = _formats[1] = nullptr;  // the cache's
}

ShaderTech* BatcherClass::defaultTech(Int type, UInt flags) const {
  const MainShaderClass::Techs& t = MainShader.techs;
  switch (type) {
    case 1: return t.Draw2DFlat;
    case 2: return t.Draw2DCol;
    case 3: return (flags & BATCH_COLORED) ? t.Draw2DTexC : t.Draw2DTex;
    case 4: return t.Draw2DTexCol;
    case 5: return t.DrawMask;
    case 6: return t.Font;
    case 7: return t.Draw3DFlat;
    case 8: return t.Draw3DCol;
    case 9: return t.Draw3DTex[0][0];
    case 10: return t.Draw3DTexCol[0][0];
    case 11: return t.Bilb;
    case 14:
    case 15: return t.Simple;
    default: return nullptr;
  }
}

void BatcherClass::setType(Int type, UInt flags) {
  _type = Byte(type);
  if (!InRange(type - 1, 16)) return;
  // Types 1 to 15 take slots 0 to 14, but type 16 takes slot 16, skipping 15.
  Int index = type <= 15 ? type - 1 : 16;
  Int stride = VertexFixedStride(index);
  Bool three_d = type >= 7;
  Display.depth(three_d);
  // The cull flag is read only here, so cull must be called before the type is set, and again
  // after clear, which drops it.
  Display.cull(three_d && (_flags & BATCH_CULL));
  if (!_tech) _tech = defaultTech(type, flags);
  _vb.reinterpret(stride, Min(_buffer_size / stride, 65535));
  // Rounded up so that no drawn vertex is overwritten: five vertexes of type 1 end at byte 40, and
  // type 5 (stride 24) continues at vertex (40 + 23) / 24 = 2, byte 48.
  _used = (_used_bytes + stride - 1) / stride;  // after everything written with other strides
  _indexed_quads = flags & BATCH_QUADS;
  if (_indexed_quads) Gpu::setIndexBuffer(IndexBufferQuads.buffer(), true);
  Bool lines = flags & BATCH_LINES, strip = flags & BATCH_STRIP;
  _topology = lines ? (strip ? Gpu::Topology::LineStrip : Gpu::Topology::LineList)
                    : (strip ? Gpu::Topology::TriangleStrip : Gpu::Topology::TriangleList);
  Gpu::setVertexBuffer(0, _vb.buffer(), stride, 0);
  Display.setInputLayout(_layouts[index]);
}

// An open type stays even when the arguments differ. A 3D line followed by a quad without end
// between them would draw the quad's four corners as two separate lines.
void BatcherClass::setTypeIfNone(Int type, UInt flags) {
  if (!_type) setType(type, flags);
}

void BatcherClass::unlock() {
  if (!_write) return;
  _vb.unlock();
  _write = nullptr;
}

// The pointer holds until the next unlock or flush. A full buffer draws the open batch and starts
// again at 0: with stride 8 it holds 4096, so 4000 used, 94 open and 4 more draw the 94 first. A
// strip is cut there.
Ptr BatcherClass::addVtx(Int n) {
  Int capacity = _vb.vtxs();
  if (_used + _open + n > capacity) {
    flush();
    // Needed besides flush, which returns early with the lock still held when nothing is open.
    unlock();
    _used = _used_bytes = 0;
    if (n > capacity) return nullptr;
  }
  if (!_write) {
    _write = _vb.lock(_used ? LockMode::Append : LockMode::Write);
    if (!_write) return nullptr;
  }
  Ptr at = _write + (_used + _open) * _vb.vtxSize();
  _open += n;
  return at;
}

void BatcherClass::flush() {
  if (_open <= 0) return;
  unlock();
  Int draw = _indexed_quads ? _open / 4 : _open;  // quads are drawn whole
  if (!_tech || !draw) {
    // _used does not advance, so the next reservation takes over the dropped vertexes' places.
    _open = 0;
    return;
  }
  _tech->begin();
  if (_indexed_quads) {
    // Six indexes per quad: 8 open vertexes give 2 quads and 12 indexes.
    Gpu::drawIndexed(draw * 6, 0, _used);
  } else {
    if (_topology != Gpu::Topology::TriangleList) SetTopology(_topology);
    Gpu::draw(_open, _used);
  }
  _used += _open;
  _used_bytes = _used * _vb.vtxSize();
  _open = 0;
}

// Quad indexes are bound only by setType, so a quad batch after this call needs its type set
// again.
void BatcherClass::flushIndexed(const IndexBuffer& ib, Int indexes) {
  if (_open <= 0) return;
  unlock();
  if (ib.indexes() >= indexes && _tech) {
    Gpu::setIndexBuffer(ib.buffer(), ib.bit16());
    _tech->begin();
    if (_topology != Gpu::Topology::TriangleList) SetTopology(_topology);
    Gpu::drawIndexed(indexes, 0, _used);
    _used += _open;
    _used_bytes = _used * _vb.vtxSize();
  }
  _open = 0;
}

void BatcherClass::clear() {
  _type = 0;
  _open = 0;
  _image = nullptr;
  _tech = nullptr;
  if (BatcherHook.forgetBoundMaterials) BatcherHook.forgetBoundMaterials();
  // Has to be tested before the flags are zeroed below.
  if (_flags & BATCH_SAMPLER) PixelSampler0(Display._sampler_clamp_on);
  _flags = 0;
}

void BatcherClass::color(const Color& c) {
  if (c != _color) {
    // The colour is a shader parameter, not vertex data, so the open vertexes must be drawn before
    // it changes.
    flush();
    _color = c;
  }
  // Written only when the buffer holds another value: an upload before
  // every draw of one colour would cost more than the draw.
  if (ShaderParam* p = MainShader.params.Color[0]) p->setConditional(c);
}

void BatcherClass::colorAdd(const Color& c) {
  if (ShaderParam* p = MainShader.params.Color[1]) p->setConditional(c);
}

void BatcherClass::image(const Image* img) {
  if (img == _image) return;
  flush();
  _image = img;
  const MainShaderClass::Images& i = MainShader.images;
  if (i.Col) i.Col->set(img);
  if (i.ColMS) i.ColMS->set(img);
}

// Does not flush: vertexes already open are drawn with this sampler too.
void BatcherClass::samplerLinearWrap() {
  SamplerLinearWrap.setPS(0);
  _flags |= BATCH_SAMPLER;
}

void BatcherClass::samplerLinearWCC() {
  SamplerLinearWCC.setPS(0);
  _flags |= BATCH_SAMPLER;
}

/******************************************************************************/
// Shapes

void BatcherClass::line(const Vec2& a, const Vec2& b) {
  setTypeIfNone(1, BATCH_LINES);
  if (auto* v = static_cast<Vec2*>(addVtx(2))) v[0] = a, v[1] = b;
}

void BatcherClass::tri(const Vec2& a, const Vec2& b, const Vec2& c) {
  setTypeIfNone(1, 0);
  if (auto* v = static_cast<Vec2*>(addVtx(3))) v[0] = a, v[1] = b, v[2] = c;
}

void BatcherClass::line(const Vec& a, const Vec& b) {
  setTypeIfNone(7, BATCH_LINES);
  if (auto* v = static_cast<Vec*>(addVtx(2))) v[0] = a, v[1] = b;
}

void BatcherClass::quad(const Quad& q) {
  setTypeIfNone(7, BATCH_QUADS);
  if (auto* v = static_cast<Vec*>(addVtx(4)))
    for (Int i = 0; i < 4; i++) v[i] = q.p[i];
}

namespace {

// Both structs are written straight into the buffer, so their sizes must equal the strides of
// types 3 and 6, 16 and 20 bytes.
struct TexVertex {
  Vec2 pos, tex;
};
struct FontVertex {
  Vec2 pos, tex;
  Flt shade;
};

// Corners from the top left clockwise; an image in a larger texture scales
// its coordinates to the part it uses.
template <typename V> void Corners(V* v, const Rect& rect, const Rect& tex, const Image* image) {
  v[0].pos.set(rect.min.x, rect.max.y), v[0].tex.set(tex.min.x, tex.min.y);
  v[1].pos.set(rect.max.x, rect.max.y), v[1].tex.set(tex.max.x, tex.min.y);
  v[2].pos.set(rect.max.x, rect.min.y), v[2].tex.set(tex.max.x, tex.max.y);
  v[3].pos.set(rect.min.x, rect.min.y), v[3].tex.set(tex.min.x, tex.max.y);
  // With a partial_uv of (0.5, 0.75), for example, a texture corner at (1, 1) becomes (0.5, 0.75).
  ImageDrawInfo info = ImageInfo(image);
  if (info.partial)
    for (Int i = 0; i < 4; i++) v[i].tex *= info.partial_uv;
}

} // namespace

void BatcherClass::texQuad(const Rect& rect, const Rect& tex) {
  setTypeIfNone(3, BATCH_QUADS | BATCH_COLORED);
  // The scaling uses the batch's current image, so image must be called before the quad is added.
  if (auto* v = static_cast<TexVertex*>(addVtx(4))) Corners(v, rect, tex, _image);
}

void BatcherClass::fontQuad(const Rect& rect, const Rect& tex) {
  setTypeIfNone(6, BATCH_QUADS);
  auto* v = static_cast<FontVertex*>(addVtx(4));
  if (!v) return;
  Corners(v, rect, tex, _image);
  v[0].shade = v[1].shade = 3.5f;   // the corners at the top edge
  v[2].shade = v[3].shade = -1.5f;  // at the bottom edge
}

} // namespace ZR
