// The shader runtime: the bind caches, techniques found and made on first
// use, binding for a draw, and quads drawn with a technique.
//
// Sections: bind caches | finding techniques | binding | quads

#include <cstring>
#include "core/global_order.h"

#include "core/exit.h"
#include "core/thread.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/image_seam.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/sampler.h"
#include "graphics/shader.h"
#include "graphics/shader_bind.h"

namespace ZR {

/******************************************************************************/
// Bind caches

namespace {

// A value no real object has: the next bind of an entry holding it always
// reaches the GPU.
template <typename T> T* Unknown() { return reinterpret_cast<T*>(~UIntPtr(0)); }

struct BindCaches {
  Gpu::ShaderView* views[ShaderStages][ShaderImageSlots];
  Gpu::Buffer* buffers[ShaderStages][ShaderBufferSlots];
  Gpu::Sampler* unit_samplers[ShaderStages][ShaderImageSlots];
  const SamplerState* stage_samplers[ShaderStages][ShaderSamplerSlots] = {};  // what is recorded, not a cache
  Gpu::Pipeline* pipeline;
  Int topology;
  ShaderTech* current = nullptr;

  BindCaches() { reset(); }
  void reset() {
    for (auto& s : views)
      for (auto& v : s) v = Unknown<Gpu::ShaderView>();
    for (auto& s : buffers)
      for (auto& b : s) b = Unknown<Gpu::Buffer>();
    for (auto& s : unit_samplers)
      for (auto& u : s) u = Unknown<Gpu::Sampler>();
    pipeline = Unknown<Gpu::Pipeline>();
    topology = -1;
  }
};
BindCaches B ZR_GLOBAL(ShaderBinds);
ZR_GLOBAL_MARK(ShaderBinds);

} // namespace

UInt ShaderBindEpoch = 0;
UInt ShaderParamWrites = 0;

namespace {

void UnitSampler(Int stage, Int slot, const SamplerState* s) {
  Gpu::Sampler* g = s ? s->state : nullptr;
  Gpu::Sampler*& cached = B.unit_samplers[stage][slot];
  if (cached == g) return;
  cached = g;
  ShaderBindEpoch++;
  Gpu::setSampler(Gpu::TextureUnit(Gpu::Stage(stage), slot), g);
}

} // namespace

void ResetBindCaches() {
  B.reset();
  ShaderBindEpoch++;
}

// Every stage's entries: the GPU layer unbinds a released view everywhere,
// and a new view at the same address must not pass for bound. Images die on
// any thread; the rendering thread holds the display lock while it binds.
void ForgetBoundView(Gpu::ShaderView* view) {
  if (!view) return;
  MutexLocker lock(DisplayLock);
  for (Int s = ShaderStages - 1; s >= 0; s--)
    for (Int slot = ShaderImageSlots - 1; slot >= 0; slot--)
      if (B.views[s][slot] == view) B.views[s][slot] = nullptr;
  ShaderBindEpoch++;
}

// A released buffer is unbound everywhere by the GPU layer.
void ForgetBoundBuffer(Gpu::Buffer* buffer) {
  if (!buffer) return;
  MutexLocker lock(DisplayLock);
  for (auto& s : B.buffers)
    for (auto& b : s)
      if (b == buffer) b = nullptr;
  ShaderBindEpoch++;
}

Bool UniformBufferBound(Int stage, Int slot, const Gpu::Buffer* buffer) {
  return InRange(stage, ShaderStages) && InRange(slot, ShaderBufferSlots) && B.buffers[stage][slot] == buffer;
}

void SetTopology(Gpu::Topology topology) {
  if (B.topology == Int(topology)) return;
  B.topology = Int(topology);
  ShaderBindEpoch++;
  Gpu::setTopology(topology);
}

void SetPipeline(Gpu::Pipeline* pipeline) {
  if (B.pipeline == pipeline) return;
  B.pipeline = pipeline;
  ShaderBindEpoch++;
  Gpu::setPipeline(pipeline);
}

void SetUniformBuffer(Int stage, Int slot, Gpu::Buffer* buffer) {
  Gpu::Buffer*& cached = B.buffers[stage][slot];
  if (cached == buffer) return;
  cached = buffer;
  ShaderBindEpoch++;
  Gpu::setUniformBuffer(Gpu::UniformBinding(Gpu::Stage(stage), slot), buffer);
}

void SetTextureView(Int stage, Int slot, Gpu::ShaderView* view) {
  Gpu::ShaderView*& cached = B.views[stage][slot];
  if (cached == view) return;
  cached = view;
  ShaderBindEpoch++;
  Gpu::setTexture(Gpu::TextureUnit(Gpu::Stage(stage), slot), view);
}

void BindStageSampler(Int stage, Int slot, const SamplerState* sampler) {
  if (!InRange(stage, ShaderStages) || !InRange(slot, ShaderSamplerSlots)) return;
  if (B.stage_samplers[stage][slot] != sampler) ShaderBindEpoch++;
  B.stage_samplers[stage][slot] = sampler;
  if (ShaderTech* t = B.current)
    for (const ShaderImageBind& b : t->image_binds[stage])
      if (t->samplers[stage][b.slot] == slot) UnitSampler(stage, b.slot, sampler);
}

void ForgetSampler(const SamplerState* sampler) {
  if (!sampler->state) return;
  for (auto& s : B.unit_samplers)
    for (auto& u : s)
      if (u == sampler->state) u = Unknown<Gpu::Sampler>();
  ShaderBindEpoch++;
}

const SamplerState* StageSampler(Int stage, Int slot) {
  return InRange(stage, ShaderStages) && InRange(slot, ShaderSamplerSlots) ? B.stage_samplers[stage][slot] : nullptr;
}

ShaderTech* CurrentTech() { return B.current; }

void RestoreImages() {
  if (ShaderTech* t = B.current) t->setPSImages();
}

/******************************************************************************/
// Finding techniques

ShaderTech::ShaderTech() { std::memset(samplers, 0xFF, sizeof(samplers)); }

ShaderTech::~ShaderTech() {
  if (B.current == this) B.current = nullptr;
  if (pipeline || pipeline_tess) {
    MutexLocker lock(DisplayLock);
    if (B.pipeline == pipeline || B.pipeline == pipeline_tess) B.pipeline = Unknown<Gpu::Pipeline>();
    Gpu::release(pipeline);
    Gpu::release(pipeline_tess);
  }
}

// The stage programs, once: each code becomes a program at most once (its
// text is freed whether or not that worked), techniques sharing it share
// the program; then the technique's pipelines. True when it can draw.
static Bool MakeStages(ShaderFile& file, ShaderTech& t) {
  if (t.pipeline) return true;
  MutexLockerOpt lock(DisplayLock, false);
  for (Int s = 0; s < ShaderStages; s++) {
    if (t.shaders[s]) continue;
    lock.on();
    if (UInt(t.code[s]) >= UInt(file.codes[s].elms())) continue;
    ShaderCode& c = file.codes[s][t.code[s]];
    if (!c.shader && c.code.elms()) {
      ShaderSamplerMap(c.code.data(), c.code.elms(), c.samplers);
      if (Display.created()) {
        Mems<Char8> text;
        text.setNum(c.code.elms() + 1);
        std::memcpy(text.data(), c.code.data(), c.code.elms());
        text.last() = 0;
        c.shader = Gpu::createShader(Gpu::Stage(s), text.data());
      }
      c.code.del();
    }
    t.shaders[s] = c.shader;
    std::memcpy(t.samplers[s], c.samplers, sizeof(c.samplers));
  }
  if (!t.shaders[1] || !t.shaders[2]) t.shaders[1] = t.shaders[2] = nullptr;  // tessellation needs both
  if (!t.shaders[0] || !t.shaders[3]) return false;
  lock.on();
  t.pipeline = Gpu::createPipeline(t.shaders[0], nullptr, nullptr, t.shaders[3]);
  if (t.shaders[1] && t.pipeline) t.pipeline_tess = Gpu::createPipeline(t.shaders[0], t.shaders[1], t.shaders[2], t.shaders[3]);
  return t.pipeline != nullptr;
}

// An empty name is among no file's techniques: it gets the same reason.
ShaderTech* ShaderFile::findTech(const Str8& name, Str* messages) {
  Int lo = 0, hi = name.is() ? techs.elms() : 0;
  while (lo < hi) {
    Int mid = (lo + hi) / 2;
    Int c = Compare(name(), techs[mid].name(), true);
    if (!c) return MakeStages(*this, techs[mid]) ? &techs[mid] : nullptr;
    if (c < 0) hi = mid;
    else lo = mid + 1;
  }
  if (messages) *messages = u"Technique not found in shader.";
  return nullptr;
}

ShaderTech* ShaderFile::getTech(const Str8& name) {
  if (!name.is()) return nullptr;
  Str reason;
  if (ShaderTech* t = findTech(name, &reason)) return t;
  Str text(u"Error accessing ShaderTech \"");
  text += name;
  text += u"\" in Shader \"";
  text += Shaders.name(this);
  text += u"\".";
  if (reason.is()) (text += u"\n") += reason;
  Exit(text);
}

/******************************************************************************/
// Binding

namespace {

// Walked from the last entry to the first, as the caches expect.
void BindBuffers(const ShaderTech& t, Int stage) {
  const Mems<ShaderBufferBind>& list = t.buffer_binds[stage];
  for (Int i = list.elms() - 1; i >= 0; i--) {
    ConstantBuffer& b = *list[i].buffer;
    b.upload();
    SetUniformBuffer(stage, list[i].slot, b.bound_buffer);
  }
}

void BindImages(const ShaderTech& t, Int stage) {
  const Mems<ShaderImageBind>& list = t.image_binds[stage];
  for (Int i = list.elms() - 1; i >= 0; i--) {
    Int slot = list[i].slot;
    SetTextureView(stage, slot, ImageView(list[i].image->image));
    Byte sampler = t.samplers[stage][slot];
    if (sampler != 0xFF) UnitSampler(stage, slot, B.stage_samplers[stage][sampler]);
  }
}

Bool Tessellate(const ShaderTech& t) { return Display.tesselation() && t.pipeline_tess; }

void BindShaders(ShaderTech& t, Bool tess) {
  B.current = &t;
  SetPipeline(tess ? t.pipeline_tess : t.pipeline);
  SetTopology(tess ? Gpu::Topology::PatchList3 : Gpu::Topology::TriangleList);
}

} // namespace

// Nothing bound since this technique bound everything: only the uploads.
void ShaderTech::beginChanged() {
  if (bound_epoch == ShaderBindEpoch) {
    updateBuffers();
    return;
  }
  Bool tess = Tessellate(*this);
  BindShaders(*this, tess);
  if (tess) {
    BindBuffers(*this, 1);
    BindBuffers(*this, 2);
    BindImages(*this, 1);
    BindImages(*this, 2);
  }
  BindBuffers(*this, 0);
  BindBuffers(*this, 3);
  BindImages(*this, 0);
  BindImages(*this, 3);
  bound_epoch = ShaderBindEpoch;
  uploaded_writes = ShaderParamWrites;
}

void ShaderTech::setShadersAndImages() {
  Bool tess = Tessellate(*this);
  BindShaders(*this, tess);
  if (tess) {
    BindImages(*this, 1);
    BindImages(*this, 2);
  }
  BindImages(*this, 0);
  BindImages(*this, 3);
}

void ShaderTech::commitBuffers() {
  if (tessellated()) {
    BindBuffers(*this, 1);
    BindBuffers(*this, 2);
  }
  BindBuffers(*this, 0);
  BindBuffers(*this, 3);
}

void ShaderTech::updateBuffers() {
  for (ConstantBuffer* b : buffers) b->upload();
  uploaded_writes = ShaderParamWrites;
}

void ShaderTech::setPSImages() { BindImages(*this, 3); }

/******************************************************************************/
// Quads

namespace {

struct QuadVertex {
  Vec2 pos, tex;
};

// The active viewport in pixels, whether it covers the whole target, and
// the target's size (without a renderer, the viewport's own extent).
struct ActiveView {
  RectI rect;
  IntVec2 target;
  Bool full;
};

ActiveView View() {
  ActiveView v;
  v.rect = Display._viewport_rect;
  v.target = RendererSeam.target_size;
  if (v.target.x <= 0 || v.target.y <= 0) v.target.set(v.rect.max.x, v.rect.max.y);
  v.full = v.rect.min.x == 0 && v.rect.min.y == 0 && v.rect.max.x == v.target.x && v.rect.max.y == v.target.y;
  return v;
}

// Top-left, top-right, bottom-left, bottom-right.
void FullPositions(QuadVertex* q) {
  q[0].pos.set(-1, 1), q[1].pos.set(1, 1), q[2].pos.set(-1, -1), q[3].pos.set(1, -1);
}

void Texcoords(QuadVertex* q, Flt x0, Flt y0, Flt x1, Flt y1) {
  q[0].tex.set(x0, y0), q[1].tex.set(x1, y0), q[2].tex.set(x0, y1), q[3].tex.set(x1, y1);
}

// A screen rectangle as pixels of the viewport: false when it misses the
// viewport. Positions mirror on each axis given backwards.
Bool RectPositions(const Rect& rect, const ActiveView& v, QuadVertex* q, RectI& pixels) {
  if (!RendererSeam.screenToPixel) return false;
  RectI p = RendererSeam.screenToPixel(rect);
  Bool swap_x = p.max.x < p.min.x, swap_y = p.max.y < p.min.y;
  if (swap_x) Swap(p.min.x, p.max.x);
  if (swap_y) Swap(p.min.y, p.max.y);
  const RectI& r = v.rect;
  if (p.max.x < r.min.x || p.min.x > r.max.x || p.max.y < r.min.y || p.min.y > r.max.y) return false;
  Flt w = Flt(r.max.x - r.min.x), h = Flt(r.max.y - r.min.y);
  Flt left = 2 * (p.min.x - r.min.x) / w - 1, right = 2 * (p.max.x - r.min.x) / w - 1;
  Flt top = 2 * (r.max.y - p.min.y) / h - 1, bottom = 2 * (r.max.y - p.max.y) / h - 1;
  if (swap_x) Swap(left, right);
  if (swap_y) Swap(top, bottom);
  q[0].pos.set(left, top), q[1].pos.set(right, top), q[2].pos.set(left, bottom), q[3].pos.set(right, bottom);
  pixels = p;
  return true;
}

// The batcher's part of every quad: image, technique, a strip of {position,
// texture} vertexes; "PixSize" from the image. Null when nothing could be
// reserved (the batch is then ended).
QuadVertex* Begin(ShaderTech& t, const Image* image) {
  Batcher.image(image);
  Batcher.shader(&t);
  Batcher.setType(3, BATCH_STRIP);
  if (image)
    if (ShaderParam* p = MainShader.params.PixSize) {
      IntVec2 hw = ImageInfo(image).hw_size;
      p->set(Vec2(hw.x ? 1.0f / hw.x : 0.0f, hw.y ? 1.0f / hw.y : 0.0f));
    }
  auto* q = static_cast<QuadVertex*>(Batcher.addVtx(4));
  if (!q) Batcher.end();
  return q;
}

} // namespace

// The quad's positions over rect's pixels (mirrored on an axis given
// backwards) or over the whole viewport. Null when nothing could be
// reserved, or when rect misses the viewport: the batch is then cleared,
// after the image change has drawn what another image had open.
static QuadVertex* Quad(ShaderTech& t, const Image* image, const Rect* rect, const ActiveView& v, RectI& pixels) {
  QuadVertex* q = Begin(t, image);
  if (!q) return nullptr;
  if (!rect) {
    FullPositions(q);
  } else if (!RectPositions(*rect, v, q, pixels)) {
    Batcher.clear();
    return nullptr;
  }
  return q;
}

TechQuadCounters TechQuads;

// A quad's pixels within the viewport.
static void CountQuad(const ActiveView& v, const RectI& q) {
  RectI p(Max(q.min.x, v.rect.min.x), Max(q.min.y, v.rect.min.y), Min(q.max.x, v.rect.max.x), Min(q.max.y, v.rect.max.y));
  TechQuads.passes++;
  TechQuads.full += p.min.x <= 0 && p.min.y <= 0 && p.max.x >= v.target.x && p.max.y >= v.target.y;
  TechQuads.pixels += ULong(Max(p.max.x - p.min.x, 0)) * ULong(Max(p.max.y - p.min.y, 0));
}

Bool ShaderTech::draw(const Image* image, const Rect* rect) {
  ActiveView v = View();
  RectI p = v.rect;
  QuadVertex* q = Quad(*this, image, rect, v, p);
  if (!q) return false;
  CountQuad(v, p);
  if (!rect && v.full) {
    Texcoords(q, 0, 0, 1, 1);
  } else {
    Flt W = Flt(Max(v.target.x, 1)), H = Flt(Max(v.target.y, 1));
    Texcoords(q, p.min.x / W, p.min.y / H, p.max.x / W, p.max.y / H);
  }
  Batcher.end();
  return true;
}

Bool ShaderTech::draw(const Image* image, const Rect* rect, const Rect& tex) {
  ActiveView v = View();
  RectI p = v.rect;
  QuadVertex* q = Quad(*this, image, rect, v, p);
  if (!q) return false;
  CountQuad(v, p);
  Texcoords(q, tex.min.x, tex.min.y, tex.max.x, tex.max.y);
  Batcher.end();
  return true;
}

} // namespace ZR
