// Vertex-cache ordering and welding against the same work done by
// meshoptimizer, on the same meshes in the same run.
//
// OptimizeFaces: the cache misses per triangle on a 12-entry FIFO (`acmr`,
// the peer's `acmr_peer`) and the time against meshopt_optimizeVertexCacheFifo
// (`time_ratio`). The peer builds its own vertex-to-triangle lists, so the
// like-for-like pair includes our adjacency (as the buffer optimisation runs
// it); the ordering alone is measured beside it.
//
// weldVtx (flags 0, tolerance 0) on a triangle soup of a 200x200 grid
// (240,000 vertexes) against meshopt_generateVertexRemap plus remapping the
// vertex and index buffers (`time_ratio`).

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <chrono>
#include <numeric>
#include <random>
#include <vector>

#include "bench/timing.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_optimize.h"

namespace {

using namespace ZR;
using Clock = std::chrono::steady_clock;

// Triangles of a shape, in a shuffled order.
struct TriMesh {
  std::vector<Vec> pos;
  std::vector<UInt> ind;
};

TriMesh Shuffled(MeshBase& m) {
  m.quadToTri(2.0f);
  TriMesh t;
  t.pos.assign(m.vtx.pos, m.vtx.pos + m.vtx.elms());
  std::vector<Int> order(size_t(m.tri.elms()));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(11));
  for (Int f : order) {
    const IntVec& c = m.tri.ind[f];
    t.ind.insert(t.ind.end(), {UInt(c.x), UInt(c.y), UInt(c.z)});
  }
  return t;
}

TriMesh Shape(Int kind) {
  MeshBase m;
  if (kind == 0) m.createGrid(300, 300, COMP_NONE);
  else m.createBallLatLong(Ball(1, Vec(0, 0, 0)), COMP_NONE, 300, 150);
  return Shuffled(m);
}

// Our ordering as the buffer optimisation runs it: triangle adjacency of
// the index list, then the face order, then the reordered indexes.
void OrderFaces(const TriMesh& t, std::vector<UInt>& out, Bool with_adjacency, const std::vector<UInt>* adjacency) {
  UInt faces = UInt(t.ind.size() / 3);
  std::vector<UInt> adj, remap(faces);
  const UInt* a = adjacency ? adjacency->data() : nullptr;
  if (with_adjacency) {
    MeshBase m(Int(t.pos.size()), 0, Int(faces), 0, COMP_NONE);  // positions unread on a manifold mesh
    std::copy(t.ind.begin(), t.ind.end(), reinterpret_cast<UInt*>(m.tri.ind));
    m.setAdjacencies(true, false);
    adj.assign(reinterpret_cast<const UInt*>(m.tri.adj_face), reinterpret_cast<const UInt*>(m.tri.adj_face) + faces * 3);
    a = adj.data();
  }
  OptimizeFaces(t.ind.data(), faces, a, nullptr, remap.data(), 12, 7);
  out.resize(t.ind.size());
  for (UInt n = 0; n < faces; ++n)
    for (Int k = 0; k < 3; ++k) out[n * 3 + UInt(k)] = t.ind[remap[n] * 3 + UInt(k)];
}

std::vector<UInt> Adjacency(const TriMesh& t) {
  MeshBase m(Int(t.pos.size()), 0, Int(t.ind.size() / 3), 0, COMP_NONE);
  std::copy(t.ind.begin(), t.ind.end(), reinterpret_cast<UInt*>(m.tri.ind));
  m.setAdjacencies(true, false);
  const UInt* a = reinterpret_cast<const UInt*>(m.tri.adj_face);
  return std::vector<UInt>(a, a + t.ind.size());
}

Flt Acmr(const TriMesh& t, const std::vector<UInt>& ind) {
  return meshopt_analyzeVertexCache(ind.data(), ind.size(), t.pos.size(), 12, 0, 0).acmr;
}

void PeerOrder(const TriMesh& t, std::vector<UInt>& out) {
  out.resize(t.ind.size());
  meshopt_optimizeVertexCacheFifo(out.data(), t.ind.data(), t.ind.size(), t.pos.size(), 12);
}

void BM_OptimizeFaces(benchmark::State& state) {
  TriMesh t = Shape(Int(state.range(0)));
  Bool with_adjacency = state.range(1) != 0;
  std::vector<UInt> adj = Adjacency(t), ours, peer;
  for (auto _ : state) {
    OrderFaces(t, ours, with_adjacency, &adj);
    benchmark::DoNotOptimize(ours.data());
  }
  PeerOrder(t, peer);
  state.counters["acmr"] = Acmr(t, ours);
  state.counters["acmr_peer"] = Acmr(t, peer);
  state.counters["acmr_ratio"] = Acmr(t, ours) / Acmr(t, peer);
  state.counters["time_ratio"] = SecondsPerRun([&] { OrderFaces(t, ours, with_adjacency, &adj); }) /
                                 SecondsPerRun([&] { PeerOrder(t, peer); });
  state.SetLabel(std::string(state.range(0) ? "lat-long ball" : "300x300 grid") + (with_adjacency ? ", with adjacency" : ""));
}
BENCHMARK(BM_OptimizeFaces)->Args({0, 1})->Args({0, 0})->Args({1, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

void BM_MeshoptOptimizeVertexCacheFifo(benchmark::State& state) {
  TriMesh t = Shape(Int(state.range(0)));
  std::vector<UInt> peer;
  for (auto _ : state) {
    PeerOrder(t, peer);
    benchmark::DoNotOptimize(peer.data());
  }
  state.counters["acmr"] = Acmr(t, peer);
}
BENCHMARK(BM_MeshoptOptimizeVertexCacheFifo)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 200x200 grid with every triangle on its own three vertexes.
void Soup(MeshBase& m) {
  MeshBase grid;
  grid.createGrid(201, 201, COMP_NONE).quadToTri(2.0f);
  Int tris = grid.tri.elms();
  m.create(tris * 3, 0, tris, 0);
  for (Int i = 0; i < tris; ++i) {
    const IntVec& c = grid.tri.ind[i];
    m.vtx.pos[i * 3] = grid.vtx.pos[c.x];
    m.vtx.pos[i * 3 + 1] = grid.vtx.pos[c.y];
    m.vtx.pos[i * 3 + 2] = grid.vtx.pos[c.z];
    m.tri.ind[i].set(i * 3, i * 3 + 1, i * 3 + 2);
  }
}

void PeerWeld(const MeshBase& soup, std::vector<UInt>& remap, std::vector<Vec>& vtx, std::vector<UInt>& ind) {
  size_t n = size_t(soup.vtx.elms()), indexes = size_t(soup.tri.elms()) * 3;
  const UInt* in = reinterpret_cast<const UInt*>(soup.tri.ind);
  remap.resize(n);
  size_t unique = meshopt_generateVertexRemap(remap.data(), in, indexes, soup.vtx.pos, n, sizeof(Vec));
  vtx.resize(unique);
  ind.resize(indexes);
  meshopt_remapVertexBuffer(vtx.data(), soup.vtx.pos, n, sizeof(Vec), remap.data());
  meshopt_remapIndexBuffer(ind.data(), in, indexes, remap.data());
}

void BM_WeldVtx(benchmark::State& state) {
  MeshBase soup, m;
  Soup(soup);
  for (auto _ : state) {
    state.PauseTiming();
    m.create(soup);
    state.ResumeTiming();
    m.weldVtx(COMP_NONE, 0, 0, false);
    benchmark::DoNotOptimize(m.vtx.pos);
  }
  state.counters["vertexes"] = Dbl(m.vtx.elms());
  std::vector<UInt> remap, ind;
  std::vector<Vec> vtx;
  Dbl ours = 0, peer = SecondsPerRun([&] { PeerWeld(soup, remap, vtx, ind); });
  for (Int i = 0; i < 5; ++i) {
    m.create(soup);
    auto start = Clock::now();
    m.weldVtx(COMP_NONE, 0, 0, false);
    ours += std::chrono::duration<Dbl>(Clock::now() - start).count() / 5;
  }
  state.counters["time_ratio"] = ours / peer;
}
BENCHMARK(BM_WeldVtx)->Unit(benchmark::kMillisecond);

void BM_MeshoptGenerateVertexRemap(benchmark::State& state) {
  MeshBase soup;
  Soup(soup);
  std::vector<UInt> remap, ind;
  std::vector<Vec> vtx;
  for (auto _ : state) {
    PeerWeld(soup, remap, vtx, ind);
    benchmark::DoNotOptimize(vtx.data());
  }
  state.counters["vertexes"] = Dbl(vtx.size());
}
BENCHMARK(BM_MeshoptGenerateVertexRemap)->Unit(benchmark::kMillisecond);

} // namespace
