#pragma once
// What the renderer's benchmarks share: the headless display (its own
// header) and the GL entry points of the hand-written peers.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/image.h"
#include "mesh/mesh.h"
#include "graphics/shader.h"
#include "renderer/shader_matrix.h"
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

  void make(Gl_& g, const MeshRender& render, Bool normals = false) {
    render.set();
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
    g.vertex_buffer(vao, 0, GLuint(vb), 0, render.vtxSize());
    g.element_buffer(vao, GLuint(ib));
    indexes = render.ib.indexes();
    type = render.ib.bit16() ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  }
};

// One view as our frame drew it: the camera block (projection, camera,
// clip plane), the inverse camera the instances are placed with, and the
// viewport.
struct View {
  Byte camera[128];
  Matrix inv;
  RectI rect;

  void record(const RectI& r) {
    ConstantBuffer* b = ConstantBuffers.find(Str8("Camera"));
    if (b && b->data) std::memcpy(camera, b->data, sizeof(camera));
    inv = CameraMatrixInv;
    rect = r;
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

// What the frame peers call beside the entry points above.
struct PassGl {
  PFNGLCREATEFRAMEBUFFERSPROC create_framebuffers = Gl<PFNGLCREATEFRAMEBUFFERSPROC>("glCreateFramebuffers");
  PFNGLDELETEFRAMEBUFFERSPROC del_framebuffers = Gl<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
  PFNGLNAMEDFRAMEBUFFERTEXTUREPROC attach = Gl<PFNGLNAMEDFRAMEBUFFERTEXTUREPROC>("glNamedFramebufferTexture");
  PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = Gl<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
  PFNGLCLEARNAMEDFRAMEBUFFERFVPROC clear = Gl<PFNGLCLEARNAMEDFRAMEBUFFERFVPROC>("glClearNamedFramebufferfv");
  PFNGLBLITNAMEDFRAMEBUFFERPROC blit = Gl<PFNGLBLITNAMEDFRAMEBUFFERPROC>("glBlitNamedFramebuffer");
  PFNGLCREATETEXTURESPROC create_textures = Gl<PFNGLCREATETEXTURESPROC>("glCreateTextures");
  PFNGLDELETETEXTURESPROC del_textures = Gl<PFNGLDELETETEXTURESPROC>("glDeleteTextures");
  PFNGLTEXTURESTORAGE2DPROC storage = Gl<PFNGLTEXTURESTORAGE2DPROC>("glTextureStorage2D");
  PFNGLBINDTEXTUREUNITPROC bind_texture = Gl<PFNGLBINDTEXTUREUNITPROC>("glBindTextureUnit");
  PFNGLVIEWPORTPROC viewport = Gl<PFNGLVIEWPORTPROC>("glViewport");
  PFNGLENABLEPROC enable = Gl<PFNGLENABLEPROC>("glEnable");
  PFNGLDISABLEPROC disable = Gl<PFNGLDISABLEPROC>("glDisable");
  PFNGLISENABLEDPROC enabled = Gl<PFNGLISENABLEDPROC>("glIsEnabled");
  PFNGLDEPTHFUNCPROC depth_func = Gl<PFNGLDEPTHFUNCPROC>("glDepthFunc");
  PFNGLDEPTHMASKPROC depth_mask = Gl<PFNGLDEPTHMASKPROC>("glDepthMask");
  PFNGLGETBOOLEANVPROC get_bool = Gl<PFNGLGETBOOLEANVPROC>("glGetBooleanv");
  PFNGLBLENDFUNCPROC blend_func = Gl<PFNGLBLENDFUNCPROC>("glBlendFunc");
  PFNGLPOLYGONOFFSETPROC polygon_offset = Gl<PFNGLPOLYGONOFFSETPROC>("glPolygonOffset");
  PFNGLDRAWARRAYSPROC draw_arrays = Gl<PFNGLDRAWARRAYSPROC>("glDrawArrays");
  PFNGLSTENCILFUNCPROC stencil_func = Gl<PFNGLSTENCILFUNCPROC>("glStencilFunc");
  PFNGLSTENCILOPPROC stencil_op = Gl<PFNGLSTENCILOPPROC>("glStencilOp");
  PFNGLSTENCILMASKPROC stencil_mask = Gl<PFNGLSTENCILMASKPROC>("glStencilMask");
  PFNGLBLENDFUNCSEPARATEPROC blend_func_separate = Gl<PFNGLBLENDFUNCSEPARATEPROC>("glBlendFuncSeparate");
  PFNGLGETFLOATVPROC get_float = Gl<PFNGLGETFLOATVPROC>("glGetFloatv");
  PFNGLACTIVETEXTUREPROC active_texture = Gl<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
  PFNGLBINDSAMPLERPROC bind_sampler = Gl<PFNGLBINDSAMPLERPROC>("glBindSampler");
  PFNGLCULLFACEPROC cull_face = Gl<PFNGLCULLFACEPROC>("glCullFace");
  PFNGLCLEARNAMEDFRAMEBUFFERFIPROC clear_ds = Gl<PFNGLCLEARNAMEDFRAMEBUFFERFIPROC>("glClearNamedFramebufferfi");
  PFNGLCOPYIMAGESUBDATAPROC copy_image = Gl<PFNGLCOPYIMAGESUBDATAPROC>("glCopyImageSubData");
  PFNGLNAMEDFRAMEBUFFERDRAWBUFFERSPROC draw_buffers =
      Gl<PFNGLNAMEDFRAMEBUFFERDRAWBUFFERSPROC>("glNamedFramebufferDrawBuffers");
};

// Everything a peer changes behind the GPU layer's caches, put back
// afterwards so that our side finds GL as its caches believe.
struct SavedState {
  static constexpr Int Bindings = 64;  // the uniform blocks of the four stages
  Gl_& g;
  PassGl& l;
  GLint array = 0, pipeline = 0, framebuffer = 0, viewport[4] = {}, depth_func = 0, blend[2] = {}, cull_face = 0;
  GLint ubo[Bindings] = {};
  GLint stencil[7] = {};  // function, reference, read mask, fail, depth fail, pass, write mask
  GLboolean depth_mask = 0, on[6] = {};
  static constexpr GLenum Switches[6] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND, GL_POLYGON_OFFSET_FILL, GL_STENCIL_TEST,
                                        GL_SCISSOR_TEST};
  static constexpr GLenum StencilNames[7] = {GL_STENCIL_FUNC, GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_STENCIL_FAIL,
                                             GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS,
                                             GL_STENCIL_WRITEMASK};
  GLint blend_alpha[2] = {};
  GLfloat offset[2] = {};  // polygon offset factor and units
  static constexpr Int Units = 20;  // the pixel stage's texture units, with the samplers bound there
  GLint textures[Units] = {}, samplers[Units] = {}, active = 0;

  SavedState(Gl_& g, PassGl& l) : g(g), l(l) {
    g.get(GL_VERTEX_ARRAY_BINDING, &array);
    g.get(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
    g.get(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    g.get(GL_VIEWPORT, viewport);
    g.get(GL_DEPTH_FUNC, &depth_func);
    g.get(GL_CULL_FACE_MODE, &cull_face);
    g.get(GL_BLEND_SRC_RGB, &blend[0]);
    g.get(GL_BLEND_DST_RGB, &blend[1]);
    g.get(GL_BLEND_SRC_ALPHA, &blend_alpha[0]);
    g.get(GL_BLEND_DST_ALPHA, &blend_alpha[1]);
    l.get_float(GL_POLYGON_OFFSET_FACTOR, &offset[0]);
    l.get_float(GL_POLYGON_OFFSET_UNITS, &offset[1]);
    l.get_bool(GL_DEPTH_WRITEMASK, &depth_mask);
    for (Int i = 0; i < 6; i++) on[i] = l.enabled(Switches[i]);
    for (Int i = 0; i < 7; i++) g.get(StencilNames[i], &stencil[i]);
    for (Int i = 0; i < Bindings; i++) g.get_i(GL_UNIFORM_BUFFER_BINDING, GLuint(i), &ubo[i]);
    g.get(GL_ACTIVE_TEXTURE, &active);
    for (Int i = 0; i < Units; i++) {
      l.active_texture(GLenum(GL_TEXTURE0 + Gpu::TextureUnit(Gpu::Stage::Pixel, i)));
      g.get(GL_TEXTURE_BINDING_2D, &textures[i]);
      g.get(GL_SAMPLER_BINDING, &samplers[i]);
    }
    l.active_texture(GLenum(active));
  }
  ~SavedState() {
    g.bind_array(GLuint(array));
    g.bind_pipeline(GLuint(pipeline));
    l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, GLuint(framebuffer));
    l.viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    l.depth_func(GLenum(depth_func));
    l.cull_face(GLenum(cull_face));
    l.blend_func_separate(GLenum(blend[0]), GLenum(blend[1]), GLenum(blend_alpha[0]), GLenum(blend_alpha[1]));
    l.polygon_offset(offset[0], offset[1]);
    l.depth_mask(depth_mask);
    for (Int i = 0; i < 6; i++) on[i] ? l.enable(Switches[i]) : l.disable(Switches[i]);
    l.stencil_func(GLenum(stencil[0]), stencil[1], GLuint(stencil[2]));
    l.stencil_op(GLenum(stencil[3]), GLenum(stencil[4]), GLenum(stencil[5]));
    l.stencil_mask(GLuint(stencil[6]));
    for (Int i = 0; i < Bindings; i++) g.bind_base(GL_UNIFORM_BUFFER, GLuint(i), GLuint(ubo[i]));
    for (Int i = 0; i < Units; i++) {
      const GLuint unit = GLuint(Gpu::TextureUnit(Gpu::Stage::Pixel, i));
      l.bind_texture(unit, GLuint(textures[i]));
      l.bind_sampler(unit, GLuint(samplers[i]));
    }
  }
  // The uniform buffers as saved, bound again (the peer's programs read
  // the blocks our side left).
  void rebind() const {
    for (Int i = 0; i < Bindings; i++)
      if (ubo[i]) g.bind_base(GL_UNIFORM_BUFFER, GLuint(i), GLuint(ubo[i]));
  }
};

// A texture of the peer's.
inline GLuint Texture(PassGl& l, GLenum format, Int w, Int h) {
  GLuint t = 0;
  l.create_textures(GL_TEXTURE_2D, 1, &t);
  l.storage(t, 1, format, w, h);
  return t;
}

// The pipeline a technique binds.
inline GLuint PipelineOf(Gl_& g, ShaderTech& t) {
  t.begin();
  GLint p = 0;
  g.get(GL_PROGRAM_PIPELINE_BINDING, &p);
  return GLuint(p);
}

// A vertex array of strips in clip space with texture coordinates (x, y,
// u, v a vertex), as our quads are drawn.
inline GLuint QuadArray(Gl_& g, GLuint buffer) {
  GLuint vao = 0;
  g.create_arrays(1, &vao);
  const GLint locs[2] = {Gpu::SemanticLocation("POSITION", 0), Gpu::SemanticLocation("TEXCOORD", 0)};
  for (Int k = 0; k < 2; k++) {
    g.enable(vao, GLuint(locs[k]));
    g.format(vao, GLuint(locs[k]), 2, GL_FLOAT, GL_FALSE, GLuint(8 * k));
    g.attrib_binding(vao, GLuint(locs[k]), 0);
  }
  g.vertex_buffer(vao, 0, buffer, 0, sizeof(Vec4));
  return vao;
}

// The share of pixels (0..1) of the back buffer that the peer's colour
// texture holds within 4 levels per channel: both sides drew the same picture.
// A frame pair below SameLeast fails (Bench::RequireSame): its ratio timed
// two different pictures.
constexpr Dbl SameLeast = 0.99;
inline Dbl SameShare(PassGl& l, GLuint peer_color) {
  Image ours;
  if (!ours.capture(Renderer.mainColorImage)) return 0;
  const Int W = ours.w(), H = ours.h();
  std::vector<Byte> peer(size_t(W) * H * 4);
  auto get = Gl<PFNGLGETTEXTUREIMAGEPROC>("glGetTextureImage");
  GlPeer::TightPacking tight;
  get(peer_color, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(peer.size()), peer.data());
  if (!ours.lockRead()) return 0;
  Long same = 0;
  for (Int y = 0; y < H; y++)
    for (Int x = 0; x < W; x++) {
      Color c = ours.color(x, y);
      const Byte* q = &peer[(size_t(y) * W + x) * 4];
      same += std::abs(c.r - q[0]) <= 4 && std::abs(c.g - q[1]) <= 4 && std::abs(c.b - q[2]) <= 4;
    }
  ours.unlock();
  return Dbl(same) / (Dbl(W) * H);
}

} // namespace ZR::RendererBench
