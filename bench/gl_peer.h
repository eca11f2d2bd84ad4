#pragma once
// Shared by the benchmarks that hold the engine's GPU work against plain GL
// calls (tests/gl_raw.h: GL entry points by name, the GL name behind a
// shader view), timed as every pair is (bench/pair.h).

#include "pair.h"
#include "tests/gl_raw.h"

namespace ZR::GlPeer {

// A pair of single GL operations, batch of each per iteration, on the wall
// clock (the driver may work on threads of its own). Register with ZR_PAIR.
template <typename Ours, typename Peer> void Paired(benchmark::State& state, Int batch, Ours ours, Peer peer) {
  Bench::PairEach(state, batch, ours, peer, Bench::Timer::Wall);
}

// The calls a peer makes to keep its own vertexes: buffers, mapped and
// unmapped, and a vertex array over them.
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
};

} // namespace ZR::GlPeer
