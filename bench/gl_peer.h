#pragma once
// Shared by the benchmarks that hold the engine's GPU work against plain GL
// calls (tests/gl_raw.h: GL entry points by name, the GL name behind a
// shader view), timed as every pair is (bench/pair.h).

#include "pair.h"
#include "tests/gl_raw.h"

#include <vector>

namespace ZR::GlPeer {

// A pair of single GL operations, batch of each per iteration, on the wall
// clock (the driver may work on threads of its own). Register with ZR_PAIR.
template <typename Ours, typename Peer> void Paired(benchmark::State& state, Int batch, Ours ours, Peer peer) {
  Bench::PairEach(state, batch, ours, peer, Bench::Timer::Wall);
}

// The calls a peer makes to keep its own vertexes (buffers, mapped and
// unmapped, and a vertex array over them) and to draw from them: binds,
// queries of what it must put back, draws, and the read-back of a picture.
struct VertexArrayCalls {
  PFNGLCREATEBUFFERSPROC createBuffers = Gl<PFNGLCREATEBUFFERSPROC>("glCreateBuffers");
  PFNGLNAMEDBUFFERDATAPROC bufferData = Gl<PFNGLNAMEDBUFFERDATAPROC>("glNamedBufferData");
  PFNGLMAPNAMEDBUFFERRANGEPROC map = Gl<PFNGLMAPNAMEDBUFFERRANGEPROC>("glMapNamedBufferRange");
  PFNGLUNMAPNAMEDBUFFERPROC unmap = Gl<PFNGLUNMAPNAMEDBUFFERPROC>("glUnmapNamedBuffer");
  PFNGLDELETEBUFFERSPROC deleteBuffers = Gl<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
  PFNGLCREATEVERTEXARRAYSPROC createArrays = Gl<PFNGLCREATEVERTEXARRAYSPROC>("glCreateVertexArrays");
  PFNGLDELETEVERTEXARRAYSPROC deleteArrays = Gl<PFNGLDELETEVERTEXARRAYSPROC>("glDeleteVertexArrays");
  PFNGLENABLEVERTEXARRAYATTRIBPROC enable = Gl<PFNGLENABLEVERTEXARRAYATTRIBPROC>("glEnableVertexArrayAttrib");
  PFNGLVERTEXARRAYATTRIBFORMATPROC format = Gl<PFNGLVERTEXARRAYATTRIBFORMATPROC>("glVertexArrayAttribFormat");
  PFNGLVERTEXARRAYATTRIBBINDINGPROC attribBinding = Gl<PFNGLVERTEXARRAYATTRIBBINDINGPROC>("glVertexArrayAttribBinding");
  PFNGLVERTEXARRAYVERTEXBUFFERPROC vertexBuffer = Gl<PFNGLVERTEXARRAYVERTEXBUFFERPROC>("glVertexArrayVertexBuffer");
  PFNGLNAMEDBUFFERSUBDATAPROC subData = Gl<PFNGLNAMEDBUFFERSUBDATAPROC>("glNamedBufferSubData");
  PFNGLVERTEXARRAYELEMENTBUFFERPROC elementBuffer = Gl<PFNGLVERTEXARRAYELEMENTBUFFERPROC>("glVertexArrayElementBuffer");
  PFNGLBINDVERTEXARRAYPROC bindArray = Gl<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
  PFNGLBINDPROGRAMPIPELINEPROC bindPipeline = Gl<PFNGLBINDPROGRAMPIPELINEPROC>("glBindProgramPipeline");
  PFNGLBINDTEXTUREUNITPROC bindUnit = Gl<PFNGLBINDTEXTUREUNITPROC>("glBindTextureUnit");
  PFNGLBINDSAMPLERPROC bindSampler = Gl<PFNGLBINDSAMPLERPROC>("glBindSampler");
  PFNGLACTIVETEXTUREPROC activeTexture = Gl<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
  PFNGLDRAWARRAYSPROC drawArrays = Gl<PFNGLDRAWARRAYSPROC>("glDrawArrays");
  PFNGLDRAWELEMENTSPROC drawElements = Gl<PFNGLDRAWELEMENTSPROC>("glDrawElements");
  PFNGLDRAWELEMENTSBASEVERTEXPROC drawElementsBaseVertex = Gl<PFNGLDRAWELEMENTSBASEVERTEXPROC>("glDrawElementsBaseVertex");
  PFNGLGETINTEGERVPROC getInteger = Gl<PFNGLGETINTEGERVPROC>("glGetIntegerv");
  PFNGLGETTEXTUREIMAGEPROC getImage = Gl<PFNGLGETTEXTUREIMAGEPROC>("glGetTextureImage");
  PFNGLFINISHPROC finish = Gl<PFNGLFINISHPROC>("glFinish");

  // A w x h texture's level 0 as tightly packed RGBA bytes.
  std::vector<Byte> pixels(GLuint texture, Int w, Int h) const {
    std::vector<Byte> px(size_t(w) * size_t(h) * 4);
    TightPacking tight;
    getImage(texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(px.size()), px.data());
    return px;
  }
};

} // namespace ZR::GlPeer
