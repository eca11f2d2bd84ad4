// Vertex-cache ordering and welding against the same work done by
// meshoptimizer, on the same meshes, in pairs (bench/pair.h).
//
// OptimizeFaces, per triangle: our adjacency and ordering against
// meshopt_optimizeVertexCacheFifo (the same 12-entry FIFO model) and against
// meshopt_optimizeVertexCache (its quality orderer); "acmr" and
// "acmr_peer" are the cache misses per triangle of each on a 12-entry FIFO.
//
// weldVtx (flags 0, tolerance 0) on a triangle soup of a 200x200 grid
// (240,000 vertexes) against meshopt_generateVertexRemap plus remapping the
// vertex and index buffers, per vertex.

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <numeric>
#include <random>
#include <vector>

#include "mesh/mesh_base.h"
#include "mesh/mesh_optimize.h"
#include "pair.h"

namespace {

using namespace ZR;

constexpr Bench::Timer Cpu = Bench::Timer::Thread;  // both sides compute on this thread alone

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
// the index list, then the face order, then the reordered indexes (the peer
// builds its own vertex-to-triangle lists inside its time too).
void OrderFaces(const TriMesh& t, std::vector<UInt>& out) {
  UInt faces = UInt(t.ind.size() / 3);
  std::vector<UInt> remap(faces);
  MeshBase m(Int(t.pos.size()), 0, Int(faces), 0, COMP_NONE);  // positions unread on a manifold mesh
  std::copy(t.ind.begin(), t.ind.end(), reinterpret_cast<UInt*>(m.tri.ind));
  m.setAdjacencies(true, false);
  OptimizeFaces(t.ind.data(), faces, reinterpret_cast<const UInt*>(m.tri.adj_face), nullptr, remap.data(), 12, 7);
  out.resize(t.ind.size());
  for (UInt n = 0; n < faces; ++n)
    for (Int k = 0; k < 3; ++k) out[n * 3 + UInt(k)] = t.ind[remap[n] * 3 + UInt(k)];
}

Flt Acmr(const TriMesh& t, const std::vector<UInt>& ind) {
  return meshopt_analyzeVertexCache(ind.data(), ind.size(), t.pos.size(), 12, 0, 0).acmr;
}

// The peers: meshoptimizer's FIFO orderer (the same cache model as ours)
// and its quality orderer.
void PeerOrder(const TriMesh& t, std::vector<UInt>& out, Bool quality) {
  out.resize(t.ind.size());
  if (quality) meshopt_optimizeVertexCache(out.data(), t.ind.data(), t.ind.size(), t.pos.size());
  else meshopt_optimizeVertexCacheFifo(out.data(), t.ind.data(), t.ind.size(), t.pos.size(), 12);
}

// Args: shape (0 grid, 1 ball), peer (0 FIFO, 1 quality).
void BM_OptimizeFaces(benchmark::State& state) {
  TriMesh t = Shape(Int(state.range(0)));
  Bool quality = state.range(1) != 0;
  std::vector<UInt> ours, peer;
  Bench::Pair(
      state, Dbl(t.ind.size() / 3), [&] { OrderFaces(t, ours); }, [&] { PeerOrder(t, peer, quality); }, Cpu);
  state.counters["acmr"] = Acmr(t, ours);
  state.counters["acmr_peer"] = Acmr(t, peer);
  state.SetLabel(std::string(state.range(0) ? "lat-long ball" : "300x300 grid") +
                 (quality ? " | meshopt_optimizeVertexCache" : " | meshopt_optimizeVertexCacheFifo"));
}
ZR_PAIR(BM_OptimizeFaces)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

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

// meshoptimizer's remap, then both buffers remapped, into outputs sized for
// the welded mesh and made for each run, as welding makes the mesh's own.
void PeerWeld(const MeshBase& soup, Int& unique) {
  size_t n = size_t(soup.vtx.elms()), indexes = size_t(soup.tri.elms()) * 3;
  const UInt* in = reinterpret_cast<const UInt*>(soup.tri.ind);
  std::vector<UInt> remap(n);
  size_t kept = meshopt_generateVertexRemap(remap.data(), in, indexes, soup.vtx.pos, n, sizeof(Vec));
  std::vector<Vec> vtx(kept, Vec(0, 0, 0));
  std::vector<UInt> ind(indexes);
  meshopt_remapVertexBuffer(vtx.data(), soup.vtx.pos, n, sizeof(Vec), remap.data());
  meshopt_remapIndexBuffer(ind.data(), in, indexes, remap.data());
  unique = Int(kept);
  benchmark::DoNotOptimize(vtx.data());
  benchmark::DoNotOptimize(ind.data());
}

// weldVtx (flags 0, tolerance 0) against meshoptimizer's exact remap: both
// read the same soup, each in its own loop; the copy our side welds in
// place is made outside its time.
void BM_WeldVtx(benchmark::State& state) {
  MeshBase soup, m;
  Soup(soup);
  Int unique = 0;
  Bench::Pair(
      state, Dbl(soup.vtx.elms()),
      [&] {
        m.create(soup);
        Bench::Stopwatch watch(Cpu);
        m.weldVtx(COMP_NONE, 0, 0, false);
        benchmark::DoNotOptimize(m.vtx.pos);
        return watch.seconds();
      },
      [&] { PeerWeld(soup, unique); }, Cpu);
  state.counters["vertexes"] = Dbl(m.vtx.elms());
  state.counters["vertexes_peer"] = Dbl(unique);
}
ZR_PAIR(BM_WeldVtx)->Unit(benchmark::kMillisecond);

} // namespace
