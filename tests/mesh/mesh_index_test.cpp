/*
 * Tests the index helpers on small arrays with known answers, and the face optimizer on generated
 * shapes. FromMesh turns a mesh into corner and neighbour lists with the faces shuffled, so that
 * OptimizeFaces has disorder to repair. Its result maps each output position to the face placed
 * there, and the tests check that no face is lost or repeated, that runs stay apart and that a
 * simulated vertex cache misses less often.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/mem_c.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_buckets.h"
#include "mesh/mesh_index.h"
#include "mesh/mesh_optimize.h"

using namespace ZR;

TEST(MeshIndex, RemapAndSetRemap) {
  Bool keep[5] = {true, false, true, true, false};
  Memc<Int> remap;
  // Kept entries are numbered consecutively, so 0, 2 and 3 become 0, 1 and 2. Dropped entries get
  // -1, as do 5 and 6, for which keep has no flag.
  SetRemap(remap, Memp<Bool>(keep), 7);
  ASSERT_EQ(remap.elms(), 7);
  const Int want[7] = {0, -1, 1, 2, -1, -1, -1};
  for (Int i = 0; i < 7; ++i) EXPECT_EQ(remap[i], want[i]) << i;

  // Covers a kept index (3 becomes 2), a dropped one (1), one that is already -1, and 7, which
  // lies past the table; the last three all end as -1.
  Int values[5] = {3, 1, -1, 7, 0};
  RemapIndexes(remap, values, 5);
  const Int mapped[5] = {2, -1, -1, -1, 0};
  for (Int i = 0; i < 5; ++i) EXPECT_EQ(values[i], mapped[i]) << i;
}

TEST(MeshIndex, FaceIndexesSplitQuads) {
  const IntVec tris[1] = {IntVec(7, 8, 9)};
  const IntVec4 quads[1] = {IntVec4(1, 2, 3, 65537)};
  UInt out32[9];
  SetFaceIndexes(out32, tris, 1, quads, 1, false);
  // The triangle is copied first, then quad (a, b, c, d) becomes (a, b, d) and (d, b, c). In the
  // 16-bit output below, 65537 keeps only its low 16 bits, which is 1.
  const UInt want[9] = {7, 8, 9, 1, 2, 65537, 65537, 2, 3};
  for (Int i = 0; i < 9; ++i) EXPECT_EQ(out32[i], want[i]) << i;
  UShort out16[9];
  SetFaceIndexes(out16, tris, 1, quads, 1, true);
  EXPECT_EQ(out16[5], 1);  // truncated
  EXPECT_EQ(out16[8], 3);
}

TEST(MeshIndex, BucketsListItemsInOrder) {
  Buckets b;
  const Int of[7] = {2, 0, 2, 1, 2, 0, 3};
  // Order matters: create sizes 5 buckets for 7 items, the caller records each item's bucket and
  // counts it in elms, and only then can build hand out the item lists. Bucket 2 receives items 0,
  // 2 and 4, while bucket 4 stays empty.
  b.create(5, 7);
  for (Int i = 0; i < 7; ++i) {
    b.item_bucket[i] = of[i];
    b.bucket[of[i]].elms++;
  }
  b.build();
  EXPECT_EQ(b.placed, 7);
  EXPECT_EQ(b.largest, 3);
  ASSERT_EQ(b.bucket[2].elms, 3);
  EXPECT_EQ(b.bucket[2].items[0], 0);
  EXPECT_EQ(b.bucket[2].items[2], 4);
  EXPECT_EQ(b.bucket[0].items[1], 5);
  EXPECT_EQ(b.bucket[4].elms, 0);
  b.del();
  EXPECT_EQ(b.buckets, 0);
  EXPECT_EQ(b.pool, nullptr);
}

namespace {
// Both lists have three entries per face: ind holds vertex numbers, adj holds the neighbouring
// faces, with 0xFFFFFFFF for no neighbour.
struct Faces {
  std::vector<UInt> ind, adj;
  UInt count() const { return UInt(ind.size() / 3); }
};

// Triangles of a shape with their adjacency, faces in a scrambled order.
Faces FromMesh(MeshBase& m, UInt seed) {
  // All quads have to be split first, as adj can name triangles only. This changes the caller's
  // mesh.
  m.quadToTri(2.0f).setAdjacencies(true, false);
  Faces f;
  std::vector<UInt> order(size_t(m.tri.elms()));
  std::iota(order.begin(), order.end(), 0u);
  // A shuffle driven by the seed alone, so each run of the test sees the same order.
  for (size_t i = order.size(); i > 1; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(order[i - 1], order[seed % i]);
  }
  std::vector<UInt> where(order.size());
  // order maps new to old and where is its inverse, needed because adjacency names old faces. With
  // order {2, 0, 1}, where is {1, 2, 0}, so a link to old face 2 becomes a link to 0.
  for (size_t i = 0; i < order.size(); ++i) where[order[i]] = UInt(i);
  for (UInt t : order) {
    const Int* c = &m.tri.ind[t].x;
    const Int* a = &m.tri.adj_face[t].x;
    for (Int k = 0; k < 3; ++k) {
      f.ind.push_back(UInt(c[k]));
      f.adj.push_back(a[k] < 0 ? 0xFFFFFFFF : where[size_t(a[k])]);
    }
  }
  return f;
}
} // namespace

TEST(MeshOptimize, GivesAPermutationAndKeepsRuns) {
  MeshBase m;
  m.createBallLatLong(Ball(1, Vec(0, 0, 0)), COMP_NONE, 16, 12);
  Faces f = FromMesh(m, 5);
  UInt n = f.count();
  f.ind[3 * 7 + 1] = 0xFFFFFFFF;  // an unused face is never placed
  std::vector<Int> attr(n);
  for (UInt i = 0; i < n; ++i) attr[i] = Int(i * 3 / n);  // three runs
  std::vector<UInt> remap(n, 12345);
  ASSERT_TRUE(OptimizeFaces(f.ind.data(), n, f.adj.data(), attr.data(), remap.data(), 12, 7));
  std::vector<Bool> seen(n, false);
  for (UInt pos = 0; pos < n; ++pos) {
    UInt face = remap[pos];
    if (face == 0xFFFFFFFF) {
      // Only the last slot of the first run passes here, so there can be just one hole. All other
      // slots must then hold distinct faces, which makes the result a complete permutation of the
      // used ones.
      EXPECT_TRUE(attr[pos] == 0 && attr[pos + 1] == 1) << "the unused face's slot ends its run";
      continue;
    }
    ASSERT_LT(face, n);
    EXPECT_FALSE(seen[face]);
    seen[face] = true;
    EXPECT_EQ(attr[face], attr[pos]) << "faces stay inside their run";
  }
  EXPECT_FALSE(seen[7]);
}

TEST(MeshOptimize, OneTriangleAndBadInput) {
  const UInt ind[3] = {4, 5, 6}, adj[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  UInt remap[1] = {9};
  EXPECT_TRUE(OptimizeFaces(ind, 1, adj, nullptr, remap, 12, 7));
  EXPECT_EQ(remap[0], 0u);

  const UInt bad_adj[3] = {3, 0xFFFFFFFF, 0xFFFFFFFF};  // no face 3
  // The 9 is a marker: it is still there at the end only if none of the failing calls wrote to
  // remap.
  remap[0] = 9;
  EXPECT_FALSE(OptimizeFaces(ind, 1, bad_adj, nullptr, remap, 12, 7));
  EXPECT_FALSE(OptimizeFaces(ind, 0, adj, nullptr, remap, 12, 7));
  EXPECT_FALSE(OptimizeFaces(ind, 1, adj, nullptr, remap, 0, 7));
  EXPECT_EQ(remap[0], 9u);  // untouched on failure
}

// Adjacency handed in from outside may disagree with itself: a face naming a
// neighbour twice drops it, while the neighbour still names the face back.
// Such one-sided links are dropped on both sides, so every face is still
// placed exactly once and no unprocessed count goes below zero.
TEST(MeshOptimize, OneSidedAdjacencyStillGivesAPermutation) {
  UInt seed = 7;
  auto next = [&](UInt n) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    return (seed >> 8) % n;
  };
  for (Int round = 0; round < 20; ++round) {
    MeshBase m;
    m.createBallLatLong(Ball(1, Vec(0, 0, 0)), COMP_NONE, 8 + round, 6);
    Faces f = FromMesh(m, UInt(round));
    const UInt n = f.count();
    for (UInt k = 0; k < n / 4; ++k) {  // a quarter of the faces name one neighbour twice
      // Adding 1 or 2 modulo 3 always picks a different side: from 2 with next(2) = 1 gives (2 + 1
      // + 1) % 3 = 1.
      UInt face = next(n), from = next(3), to = (from + 1 + next(2)) % 3;
      f.adj[face * 3 + to] = f.adj[face * 3 + from];
    }
    std::vector<UInt> remap(n);
    ASSERT_TRUE(OptimizeFaces(f.ind.data(), n, f.adj.data(), nullptr, remap.data(), 12, 7)) << round;
    // Once sorted, a permutation reads 0 to n - 1, so a repeated, missing or unplaced face shows
    // as a mismatch.
    std::sort(remap.begin(), remap.end());
    for (UInt i = 0; i < n; ++i) ASSERT_EQ(remap[i], i) << round;
  }
}

// Faces ordered for a small cache reuse it: on a grid the strips load each
// vertex about once, where the scrambled order reloads most of them.
TEST(MeshOptimize, ReducesCacheMisses) {
  MeshBase m;
  m.createGrid(40, 40, COMP_NONE);
  Faces f = FromMesh(m, 9);
  UInt n = f.count();
  // Simulates a first-in, first-out cache of 12 vertices and returns misses per triangle, at most
  // 3. A hit does not refresh its entry, and w points at the oldest slot, the next to be replaced.
  auto misses = [&](const std::vector<UInt>& order) {
    std::vector<UInt> cache(12, 0xFFFFFFFF);
    size_t w = 0;
    Int miss = 0;
    for (UInt face : order)
      for (Int k = 0; k < 3; ++k) {
        UInt v = f.ind[face * 3 + UInt(k)];
        if (std::find(cache.begin(), cache.end(), v) != cache.end()) continue;
        cache[w] = v;
        w = (w + 1) % cache.size();
        ++miss;
      }
    return Flt(miss) / Flt(n);
  };
  std::vector<UInt> scrambled(n), remap(n);
  // Counting upwards is already the scrambled order, because FromMesh shuffled the faces
  // themselves.
  std::iota(scrambled.begin(), scrambled.end(), 0u);
  ASSERT_TRUE(OptimizeFaces(f.ind.data(), n, f.adj.data(), nullptr, remap.data(), 12, 7));
  EXPECT_GT(misses(scrambled), 1.2f);
  // The grid has 40 * 40 = 1600 vertices and 39 * 39 * 2 = 3042 triangles, so loading each vertex
  // once would give about 0.53; the limit leaves some room above that.
  EXPECT_LT(misses(remap), 0.8f);
}
