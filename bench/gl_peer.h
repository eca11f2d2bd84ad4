#pragma once
// Shared by the benchmarks that hold the engine's GPU work against plain GL
// calls (tests/gl_raw.h: GL entry points by name, the GL name behind a
// shader view): the paired run that alternates batches of both sides so that
// they meet the same machine load ("ours_ns", "peer_ns", "ratio").

#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/gl_raw.h"

namespace ZR::GlPeer {

// Each iteration runs a batch of the peer, then a batch of ours.
template <typename Ours, typename Peer> void Paired(benchmark::State& state, Int batch, Ours ours, Peer peer) {
  using Clock = std::chrono::steady_clock;
  Dbl ours_ns = 0, peer_ns = 0;
  Long n = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (Int i = 0; i < batch; i++) peer();
    auto t1 = Clock::now();
    for (Int i = 0; i < batch; i++) ours();
    auto t2 = Clock::now();
    peer_ns += std::chrono::duration<Dbl, std::nano>(t1 - t0).count();
    ours_ns += std::chrono::duration<Dbl, std::nano>(t2 - t1).count();
    n += batch;
  }
  if (!n) return;
  state.counters["ours_ns"] = ours_ns / Dbl(n);
  state.counters["peer_ns"] = peer_ns / Dbl(n);
  state.counters["ratio"] = peer_ns > 0 ? ours_ns / peer_ns : 0;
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
