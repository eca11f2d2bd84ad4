// Input layouts and the draw-time bindings: vertex arrays with their
// buffers, uniform buffers, texture units, samplers, pipelines, draws.
//
// Direct3D binds vertex buffers to the context, GL to each vertex array: the
// context's bindings are kept here and pushed into the vertex array in use
// at each draw, where they differ from what that array already holds.

#include <strings.h>

#include <cstring>

#include "platform/gpu/gpu_gl.h"

namespace ZR::Gpu {

/******************************************************************************/
// Input layouts

Int SemanticLocation(CChar8* semantic, Int index) {
  if (!semantic) return -1;
  struct Row { CChar8* name; Int first, count; };
  static const Row rows[] = {
      {"POSITION", 0, 1}, {"NORMAL", 1, 1}, {"TANGENT", 2, 1}, {"BINORMAL", 3, 1}, {"TEXCOORD", 5, 3},
      {"BLENDINDICES", 8, 1}, {"BLENDWEIGHT", 9, 1}, {"PSIZE", 10, 1}, {"COLOR", 11, 2},
  };
  // POSITION 1 has location 4, apart from POSITION 0, so it is answered before the table, whose
  // POSITION row holds a single index.
  if (!strcasecmp(semantic, "POSITION") && index == 1) return 4;
  // The first matching name decides, ignoring case: TEXCOORD 2 gives 5 + 2 = 7, while TEXCOORD 3
  // is outside its row's count and gives -1.
  for (const Row& r : rows)
    if (!strcasecmp(semantic, r.name)) return InRange(index, r.count) ? r.first + index : -1;
  return -1;
}

InputLayout* createInputLayout(const InputElement* elements, Int count) {
  MutexLocker lock(DisplayLock);
  if (!created() || !elements || count <= 0) return nullptr;
  // Bit masks of the locations and slots seen so far. The highest location is 12 (COLOR 1), so a
  // location fits a 32-bit mask.
  UInt locations = 0, slots = 0;
  // All elements are checked before any GL object is made, so a refusal has nothing to undo. The
  // second loop can then use locations and formats without testing them again.
  for (Int i = 0; i < count; i++) {
    const InputElement& e = elements[i];
    Int loc = SemanticLocation(e.semantic, e.index);
    const GlFormat* g = FindGlFormat(e.format);
    if (loc < 0 || (locations & (1u << loc)) || !g || !g->attr_size || !InRange(e.slot, MaxVertexSlots) || e.offset < 0 ||
        e.instance_step < 0) {
      SetError("Input layout creation: unknown semantic, repeated location, or a format that is no vertex attribute");
      return nullptr;
    }
    locations |= 1u << loc;
    // Several elements may share a slot; the mask then lists it once, and draws visit just the
    // slots this layout reads.
    slots |= 1u << e.slot;
  }
  auto* l = new InputLayout{};
  l->gen = Generation;
  l->slots = slots;
  gl.CreateVertexArrays(1, &l->vao);
  for (Int i = 0; i < count; i++) {
    const InputElement& e = elements[i];
    GLuint loc = SemanticLocation(e.semantic, e.index);
    const GlFormat* g = FindGlFormat(e.format);
    gl.EnableVertexArrayAttrib(l->vao, loc);
    if (g->info.integer)
      gl.VertexArrayAttribIFormat(l->vao, loc, g->attr_size, g->attr_type, e.offset);
    else
      gl.VertexArrayAttribFormat(l->vao, loc, g->attr_size, g->attr_type, g->attr_normalized, e.offset);
    gl.VertexArrayAttribBinding(l->vao, loc, e.slot);
    // The divisor belongs to the slot, not to the attribute, so elements that share a slot share
    // its instance step. Zero is GL's default, advancing per vertex.
    if (e.instance_step) gl.VertexArrayBindingDivisor(l->vao, e.slot, e.instance_step);
  }
  if (!CheckGl("Input layout creation")) {
    gl.DeleteVertexArrays(1, &l->vao);
    delete l;
    return nullptr;
  }
  // Live layouts form a doubly linked list headed by the cache, so that releasing a buffer can
  // find every vertex array that still holds it.
  l->next = Cache.layouts;
  if (l->next) l->next->prev = l;
  Cache.layouts = l;
  return l;
}

void release(InputLayout*& layout) {
  if (!layout) return;
  MutexLocker lock(DisplayLock);
  if (Live(layout->gen)) {
    // This must come before the delete: GL would drop a deleted array from the context while the
    // cache still took its name as bound.
    Unbind(layout);
    // A layout without a predecessor is the head of the list, so the head moves on to its
    // successor.
    if (layout->prev) layout->prev->next = layout->next;
    else Cache.layouts = layout->next;
    if (layout->next) layout->next->prev = layout->prev;
    gl.DeleteVertexArrays(1, &layout->vao);
  }
  delete layout;
  layout = nullptr;
}

/******************************************************************************/
// Bindings

void setTopology(Topology topology) {
  MutexLocker lock(DisplayLock);
  Cache.topology = topology;  // read by the draws; no GL call of its own
}

void setInputLayout(InputLayout* layout) {
  MutexLocker lock(DisplayLock);
  // A layout from an earlier device counts as none. Only the cache changes here; the vertex array
  // is bound at the next draw.
  if (layout && !Live(layout->gen)) layout = nullptr;
  if (layout == Cache.layout) return Skip();
  Cache.layout = layout;
}

void setVertexBuffer(Int slot, Buffer* buffer, Int stride, Int offset) {
  MutexLocker lock(DisplayLock);
  if (!InRange(slot, MaxVertexSlots)) return;
  if (buffer && !Live(buffer->gen)) buffer = nullptr;
  // Slots are recorded even if the current layout does not read them, so buffers and layout may be
  // set in either order before a draw.
  Cache.vertex[slot] = {buffer, stride, offset};
}

void setIndexBuffer(Buffer* buffer, Bool bit16, Int offset) {
  MutexLocker lock(DisplayLock);
  if (buffer && !Live(buffer->gen)) buffer = nullptr;
  Cache.index = buffer;
  Cache.index16 = bit16;
  // The offset is in bytes and is added to the first index at the draw; it is not part of the
  // vertex array's state.
  Cache.index_offset = offset;
}

void setPipeline(Pipeline* pipeline) {
  MutexLocker lock(DisplayLock);
  if (!created()) return;
  if (pipeline && !Live(pipeline->gen)) pipeline = nullptr;
  if (pipeline == Cache.pipeline) return Skip();
  Cache.pipeline = pipeline;
  gl.BindProgramPipeline(pipeline ? pipeline->name : 0);
}

void setUniformBuffer(Int binding, Buffer* buffer, Int offset, Int bytes) {
  MutexLocker lock(DisplayLock);
  // The capability is capped at MaxUniformBindings when the device is created, so an accepted
  // binding also fits the cache array.
  if (!created() || !InRange(binding, caps().max_uniform_bindings)) return;
  if (buffer && !Live(buffer->gen)) buffer = nullptr;
  if (buffer) {
    // A negative count takes the rest: a 1024-byte buffer at offset 256 binds 768 bytes. A range
    // that does not fit returns with the previous binding left in place.
    if (bytes < 0) bytes = buffer->desc.bytes - offset;
    if (offset < 0 || bytes <= 0 || bytes > buffer->desc.bytes - offset) return;
  } else {
    // With no buffer the range is zeroed, so that repeated unbinding compares equal whatever
    // offset and size were passed.
    offset = bytes = 0;
  }
  StateCache::UniformSlot& s = Cache.uniforms[binding];
  if (s.buffer == buffer && s.offset == offset && s.bytes == bytes) return Skip();
  s = {buffer, offset, bytes};
  // A partial range needs the range call; the whole buffer, or none, goes through the base call,
  // where name 0 clears the binding.
  if (buffer && (offset || bytes != buffer->desc.bytes))
    gl.BindBufferRange(GL_UNIFORM_BUFFER, binding, buffer->name, offset, bytes);
  else
    gl.BindBufferBase(GL_UNIFORM_BUFFER, binding, buffer ? buffer->name : 0);
}

void setTexture(Int unit, ShaderView* view) {
  MutexLocker lock(DisplayLock);
  // The unit limit is capped at MaxUnits when the capabilities are read, which keeps the index
  // inside the cached array.
  if (!created() || !InRange(unit, caps().max_texture_units)) return;
  if (view && !Live(view->gen)) view = nullptr;
  if (Cache.textures[unit] == view) return Skip();
  Cache.textures[unit] = view;
  gl.BindTextureUnit(unit, view ? view->name : 0);
}

void setSampler(Int unit, Sampler* sampler) {
  MutexLocker lock(DisplayLock);
  if (!created() || !InRange(unit, caps().max_texture_units)) return;
  // Samplers are cached apart from textures, so changing one on a unit leaves the other bound.
  if (sampler && !Live(sampler->gen)) sampler = nullptr;
  if (Cache.samplers[unit] == sampler) return Skip();
  Cache.samplers[unit] = sampler;
  gl.BindSampler(unit, sampler ? sampler->name : 0);
}

/******************************************************************************/
// Draws

static void PrepareVertexArray() {
  StateCache& c = Cache;
  // Without a layout the cache's own empty vertex array is used, because a core context cannot
  // draw with none bound.
  InputLayout* l = c.layout ? c.layout : &c.empty;
  if (l->vao != c.vao) gl.BindVertexArray(c.vao = l->vao);
  // Visits the set bits from the lowest up: 0b101 handles slot 0, becomes 0b100, handles slot 2
  // and ends. The loop test also keeps zero from __builtin_ctz, whose result would be undefined.
  for (UInt slots = l->slots; slots;) {
    Int slot = __builtin_ctz(slots);
    slots &= slots - 1;
    const StateCache::VertexSlot& want = c.vertex[slot];
    InputLayout::Bound& has = l->bound[slot];
    // The comparison is with what this vertex array holds, not with the last draw, since each
    // array keeps its own attachments while others are in use.
    if (has.buffer != want.buffer || has.stride != want.stride || has.offset != want.offset) {
      has = {want.buffer, want.stride, want.offset};
      gl.VertexArrayVertexBuffer(l->vao, slot, want.buffer ? want.buffer->name : 0, want.offset, want.stride);
    }
  }
  // The index buffer is also part of the vertex array in GL, so each layout remembers its own.
  if (l->index != c.index) {
    l->index = c.index;
    gl.VertexArrayElementBuffer(l->vao, c.index ? c.index->name : 0);
  }
}

static GLenum Mode(Topology t) {
  switch (t) {
    case Topology::PointList: return GL_POINTS;
    case Topology::LineList: return GL_LINES;
    case Topology::LineStrip: return GL_LINE_STRIP;
    case Topology::TriangleStrip: return GL_TRIANGLE_STRIP;
    // GL_PATCHES does not carry the number of vertices per patch; GL keeps that as separate state,
    // three by default.
    case Topology::PatchList3: return GL_PATCHES;
    default: return GL_TRIANGLES;
  }
}

void drawInstanced(Int vertexes, Int instances, Int first, Int first_instance) {
  MutexLocker lock(DisplayLock);
  if (!created() || vertexes <= 0 || instances <= 0 || first < 0 || first_instance < 0) return;
  // The cached bindings reach GL only here, so this must precede the draw call.
  PrepareVertexArray();
  PrepareDrawBuffers();
  gl.DrawArraysInstancedBaseInstance(Mode(Cache.topology), first, vertexes, instances, first_instance);
}

void drawIndexedInstanced(Int indexes, Int instances, Int first_index, Int base_vertex, Int first_instance) {
  MutexLocker lock(DisplayLock);
  // An index buffer is required, because the pointer passed below is an offset into it. The base
  // vertex may be negative, as it is added to each index after the fetch.
  if (!created() || !Cache.index || indexes <= 0 || instances <= 0 || first_index < 0 || first_instance < 0) return;
  PrepareVertexArray();
  PrepareDrawBuffers();
  Int size = Cache.index16 ? 2 : 4;
  // The result is in bytes: 16-bit indexes with a buffer offset of 64 and first index 10 start at
  // 64 + 10 * 2 = 84.
  auto offset = reinterpret_cast<const void*>(UIntPtr(Cache.index_offset) + UIntPtr(first_index) * size);
  GLenum type = Cache.index16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  // One plain instance takes the driver's shortest path.
  if (instances == 1 && !base_vertex && !first_instance) gl.DrawElements(Mode(Cache.topology), indexes, type, offset);
  else
    gl.DrawElementsInstancedBaseVertexBaseInstance(Mode(Cache.topology), indexes, type, offset, instances, base_vertex,
                                                   first_instance);
}

void draw(Int vertexes, Int first) { drawInstanced(vertexes, 1, first, 0); }
void drawIndexed(Int indexes, Int first_index, Int base_vertex) {
  drawIndexedInstanced(indexes, 1, first_index, base_vertex, 0);
}

/******************************************************************************/
// Unbinding released objects

void Unbind(const Buffer* buffer) {
  // Runs while the buffer's GL name still exists, and clears both the wanted bindings and those
  // already pushed to GL. Clearing only the first would leave stale addresses for later draws to
  // compare with.
  StateCache& c = Cache;
  for (auto& v : c.vertex)
    if (v.buffer == buffer) v = {};
  if (c.index == buffer) c.index = nullptr;
  // Vertex arrays keep their attachments: detach it from every one, so that a
  // new buffer at the same address is attached again.
  for (InputLayout* l = &c.empty; l; l = (l == &c.empty) ? c.layouts : l->next) {
    for (Int slot = 0; slot < MaxVertexSlots; slot++)
      if (l->bound[slot].buffer == buffer) {
        l->bound[slot] = {};
        gl.VertexArrayVertexBuffer(l->vao, slot, 0, 0, 0);
      }
    if (l->index == buffer) {
      l->index = nullptr;
      gl.VertexArrayElementBuffer(l->vao, 0);
    }
  }
  // Uniform bindings belong to the context, not to a vertex array. One buffer may sit at several
  // bindings, so the search does not stop at the first.
  for (Int b = 0; b < MaxUniformBindings; b++)
    if (c.uniforms[b].buffer == buffer) {
      c.uniforms[b] = {};
      gl.BindBufferBase(GL_UNIFORM_BUFFER, b, 0);
    }
}

void Unbind(const ShaderView* view) {
  // A view can be bound to several units, so all are searched; a stale pointer could match a new
  // view at the same address and skip its bind.
  for (Int u = 0; u < MaxUnits; u++)
    if (Cache.textures[u] == view) {
      Cache.textures[u] = nullptr;
      gl.BindTextureUnit(u, 0);
    }
}

void Unbind(const InputLayout* layout) {
  StateCache& c = Cache;
  if (c.layout == layout) c.layout = nullptr;
  // The bound array can differ from the selected layout, since selection takes effect at a draw,
  // so the two are tested separately. The empty array takes its place.
  if (c.vao == layout->vao) gl.BindVertexArray(c.vao = c.empty.vao);
}

void Unbind(const Pipeline* pipeline) {
  if (Cache.pipeline != pipeline) return;
  Cache.pipeline = nullptr;
  gl.BindProgramPipeline(0);
}

} // namespace ZR::Gpu
