#pragma once
// What the renderer's benchmarks share: the headless display (its own
// header) and the GL entry points of the hand-written peers.

#include "mesh/mesh.h"
#include "bench/gl_peer.h"
#include "bench/renderer/renderer_display.h"

namespace ZR::RendererBench {

using GlPeer::Gl;

// GL of the peers.
struct Gl_ {
  PFNGLCREATEBUFFERSPROC create_buffers = Gl<PFNGLCREATEBUFFERSPROC>("glCreateBuffers");
  PFNGLNAMEDBUFFERDATAPROC storage = Gl<PFNGLNAMEDBUFFERDATAPROC>("glNamedBufferData");
  PFNGLNAMEDBUFFERSUBDATAPROC sub_data = Gl<PFNGLNAMEDBUFFERSUBDATAPROC>("glNamedBufferSubData");
  PFNGLDELETEBUFFERSPROC del_buffers = Gl<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
  PFNGLCREATEVERTEXARRAYSPROC create_arrays = Gl<PFNGLCREATEVERTEXARRAYSPROC>("glCreateVertexArrays");
  PFNGLDELETEVERTEXARRAYSPROC del_arrays = Gl<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays");
  PFNGLENABLEVERTEXARRAYATTRIBPROC enable = Gl<PFNGLENABLEVERTEXARRAYATTRIBPROC>("glEnableVertexArrayAttrib");
  PFNGLVERTEXARRAYATTRIBFORMATPROC format = Gl<PFNGLVERTEXARRAYATTRIBFORMATPROC>("glVertexArrayAttribFormat");
  PFNGLVERTEXARRAYATTRIBBINDINGPROC attrib_binding =
      Gl<PFNGLVERTEXARRAYATTRIBBINDINGPROC>("glVertexArrayAttribBinding");
  PFNGLVERTEXARRAYVERTEXBUFFERPROC vertex_buffer = Gl<PFNGLVERTEXARRAYVERTEXBUFFERPROC>("glVertexArrayVertexBuffer");
  PFNGLVERTEXARRAYELEMENTBUFFERPROC element_buffer =
      Gl<PFNGLVERTEXARRAYELEMENTBUFFERPROC>("glVertexArrayElementBuffer");
  PFNGLGETVERTEXARRAYINDEXEDIVPROC array_indexed = Gl<PFNGLGETVERTEXARRAYINDEXEDIVPROC>("glGetVertexArrayIndexediv");
  PFNGLGETVERTEXARRAYIVPROC array_iv = Gl<PFNGLGETVERTEXARRAYIVPROC>("glGetVertexArrayiv");
  PFNGLBINDVERTEXARRAYPROC bind_array = Gl<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
  PFNGLBINDPROGRAMPIPELINEPROC bind_pipeline = Gl<PFNGLBINDPROGRAMPIPELINEPROC>("glBindProgramPipeline");
  PFNGLBINDBUFFERBASEPROC bind_base = Gl<PFNGLBINDBUFFERBASEPROC>("glBindBufferBase");
  PFNGLGETINTEGERVPROC get = Gl<PFNGLGETINTEGERVPROC>("glGetIntegerv");
  PFNGLGETINTEGERI_VPROC get_i = Gl<PFNGLGETINTEGERI_VPROC>("glGetIntegeri_v");
  PFNGLDRAWELEMENTSPROC draw = Gl<PFNGLDRAWELEMENTSPROC>("glDrawElements");
  PFNGLDRAWELEMENTSINSTANCEDPROC draw_instanced = Gl<PFNGLDRAWELEMENTSINSTANCEDPROC>("glDrawElementsInstanced");
  PFNGLFINISHPROC finish = Gl<PFNGLFINISHPROC>("glFinish");
};

// A part's own GL buffers, as the GPU layer attached them for a draw, in a
// vertex array of the peer's: the same buffers, the position attribute
// (all the tests' technique reads) and, with normals, the normal in the
// layer's format (the lit passes).
struct PeerPart {
  GLuint vao = 0;
  Int indexes = 0;
  GLenum type = GL_UNSIGNED_SHORT;

  void make(Gl_& g, const MeshPart& part, Bool normals = false) {
    part.render.set();
    Gpu::drawIndexed(3, 0, 0);  // the layer attaches the part's buffers to its array
    GLint array = 0, vb = 0, ib = 0;
    g.get(GL_VERTEX_ARRAY_BINDING, &array);
    g.array_indexed(GLuint(array), 0, GL_VERTEX_BINDING_BUFFER, &vb);
    g.array_iv(GLuint(array), GL_ELEMENT_ARRAY_BUFFER_BINDING, &ib);
    g.create_arrays(1, &vao);
    for (CChar8* semantic : {"POSITION", "NORMAL"}) {
      if (!normals && semantic[0] == 'N') break;
      GLuint loc = GLuint(Gpu::SemanticLocation(semantic, 0));
      GLint size = 0, kind = 0, normalized = 0, offset = 0;
      g.array_indexed(GLuint(array), loc, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
      g.array_indexed(GLuint(array), loc, GL_VERTEX_ATTRIB_ARRAY_TYPE, &kind);
      g.array_indexed(GLuint(array), loc, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
      g.array_indexed(GLuint(array), loc, GL_VERTEX_ATTRIB_RELATIVE_OFFSET, &offset);
      g.enable(vao, loc);
      g.format(vao, loc, size, GLenum(kind), GLboolean(normalized), GLuint(offset));
      g.attrib_binding(vao, loc, 0);
    }
    g.vertex_buffer(vao, 0, GLuint(vb), 0, part.render.vtxSize());
    g.element_buffer(vao, GLuint(ib));
    indexes = part.render.ib.indexes();
    type = part.render.ib.bit16() ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  }
};

// The GL the peer changes behind the layer's caches, put back afterwards.
struct SavedGl {
  Gl_& g;
  GLint array = 0, pipeline = 0, objects = 0, material = 0;
  static constexpr GLuint ObjectsBinding = Gpu::UniformBinding(Gpu::Stage::Vertex, 3);
  static constexpr GLuint MaterialBinding = Gpu::UniformBinding(Gpu::Stage::Pixel, 6);

  explicit SavedGl(Gl_& g) : g(g) {
    g.get(GL_VERTEX_ARRAY_BINDING, &array);
    g.get(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
    g.get_i(GL_UNIFORM_BUFFER_BINDING, ObjectsBinding, &objects);
    g.get_i(GL_UNIFORM_BUFFER_BINDING, MaterialBinding, &material);
  }
  ~SavedGl() {
    g.bind_array(GLuint(array));
    g.bind_pipeline(GLuint(pipeline));
    g.bind_base(GL_UNIFORM_BUFFER, ObjectsBinding, GLuint(objects));
    g.bind_base(GL_UNIFORM_BUFFER, MaterialBinding, GLuint(material));
  }
};

} // namespace ZR::RendererBench
