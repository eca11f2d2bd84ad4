#pragma once
// Shared by the benchmarks that hold the engine's GPU work against plain GL
// calls (tests/gl_raw.h: GL entry points by name, the GL name behind a
// shader view), timed as every pair is (bench/pair.h).

#include "pair.h"
#include "platform/gpu/gpu.h"
#include "tests/gl_raw.h"

#include <vector>

namespace ZR::GlPeer {

// A pair of single GL operations, batch of each per iteration, on the wall
// clock (the driver may work on threads of its own). Register with ZR_PAIR.
template <typename Ours, typename Peer> void Paired(benchmark::State& state, Int batch, Ours ours, Peer peer) {
  Bench::PairEach(state, batch, ours, peer, Bench::Timer::Wall);
}

// A hand-written renderer's bind in front of a draw: the pipeline it bound
// last and whether its constants changed since their upload, compared with
// what the draw asks for; the GL calls are made only on a change (never,
// here). Its cache lives in memory the calls around it may change, so each
// bind loads it again, as begin loads its epochs.
struct HandWrittenBind {
  GLuint pipeline = 0;
  Bool constants_changed = false;
  Long gl_calls = 0;
  PFNGLBINDPROGRAMPIPELINEPROC bind;
  void use(GLuint wanted) {
    if (wanted == pipeline && !constants_changed) return;
    pipeline = wanted;
    constants_changed = false;
    bind(wanted);
    gl_calls++;
  }
};

// Everything bound already: `begin` (a technique's, which binds it) and the
// hand-written check each asked to bind what is bound, batch of each per
// iteration. The pair fails when either side called GL or the bound
// pipeline changed (checked after the run).
template <typename Begin> void PairAllBound(benchmark::State& state, Begin begin) {
  auto get = Gl<PFNGLGETINTEGERVPROC>("glGetIntegerv");
  begin();
  GLint pipeline = 0;
  get(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
  static HandWrittenBind hand;
  hand = {GLuint(pipeline), false, 0, Gl<PFNGLBINDPROGRAMPIPELINEPROC>("glBindProgramPipeline")};
  benchmark::DoNotOptimize(&hand);
  Gpu::Counters before = Gpu::counters();
  Paired(
      state, 1024,
      [&] {
        begin();
        benchmark::ClobberMemory();
      },
      [&] {
        hand.use(GLuint(pipeline));
        benchmark::ClobberMemory();
      });
  GLint after = 0;
  get(GL_PROGRAM_PIPELINE_BINDING, &after);
  if ((Gpu::counters() - before).total() || hand.gl_calls || after != pipeline) Bench::Fail(state, "a bind changed something");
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
