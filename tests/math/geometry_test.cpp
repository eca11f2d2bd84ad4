/*
 * Checks the distance, intersection, triangle, grid-walk and convex-hull functions in two ways.
 * Small cases come with results worked out by hand, while random input is compared with a slower
 * independent answer: dense sampling, rebuilding a point from its weights, or holding the input
 * points against each hull edge. The random numbers start from a fixed seed, so a failing index
 * names the same case on each run. Walk and Hull turn the walker's steps and the container output
 * into plain vectors that can be compared whole.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "core/mem_c.h"
#include "core/mem_t.h"
#include "core/memory.h"
#include "math/geometry.h"

using namespace ZR;

// A small repeatable generator for the brute-force checks.
struct TestRng {
  // The state must not be zero: the shifts and xors below would then give zero forever.
  ULong s = 0x9E3779B97F4A7C15ull;
  Flt operator()(Flt lo, Flt hi) {
    s ^= s << 13; s ^= s >> 7; s ^= s << 17;
    // The shift leaves 53 bits, which a Dbl holds exactly, so the quotient lies in [0, 1).
    // Narrowing it to Flt can round up to 1, so hi itself is a possible result.
    return lo + Flt(Dbl(s >> 11) / Dbl(1ull << 53)) * (hi - lo);
  }
  // x and y are drawn in statements of their own because C++ leaves the evaluation order of
  // arguments open; three draws inside one call could swap components between compilers.
  Vec vec(Flt lo, Flt hi) { Flt x = (*this)(lo, hi), y = (*this)(lo, hi); return Vec(x, y, (*this)(lo, hi)); }
};

TEST(Geometry, DistPointEdgeEndsAndInside) {
  Vec a(0, 0, 0), b(2, 0, 0);
  Int n = 0;
  EXPECT_EQ(DistPointEdge(Vec(-3, 4, 0), a, b, &n), 5);
  EXPECT_EQ(n, EDGE_NEAREST_A);
  EXPECT_EQ(DistPointEdge(Vec(0, 1, 0), a, b, &n), 1);  // level with the first end
  EXPECT_EQ(n, EDGE_NEAREST_A);
  EXPECT_EQ(DistPointEdge(Vec(2, 1, 0), a, b, &n), 1);  // level with the second end
  EXPECT_EQ(n, EDGE_NEAREST_B);
  // Past the second end the offset from b counts: (5, 0, 4) - (2, 0, 0) = (3, 0, 4), length 5.
  EXPECT_EQ(DistPointEdge(Vec(5, 0, 4), a, b, &n), 5);
  EXPECT_EQ(n, EDGE_NEAREST_B);
  EXPECT_FLOAT_EQ(DistPointEdge(Vec(1, 3, 4), a, b, &n), 5);
  EXPECT_EQ(n, EDGE_NEAREST_INNER);
  // A degenerate segment measures to a.
  EXPECT_EQ(DistPointEdge(Vec(3, 4, 0), a, a, &n), 5);
  EXPECT_EQ(n, EDGE_NEAREST_A);
  EXPECT_EQ(DistPointEdge(Vec(1, 1, 0), a, b), 1);  // nearest may be null

  Vec2 a2(0, 0), b2(0, 2);
  EXPECT_FLOAT_EQ(DistPointEdge(Vec2(-3, 1), a2, b2, &n), 3);
  EXPECT_EQ(n, EDGE_NEAREST_INNER);
  EXPECT_FLOAT_EQ(DistPointEdge(Vec2(3, 6), a2, b2, &n), 5);
  EXPECT_EQ(n, EDGE_NEAREST_B);
}

TEST(Geometry, LinesAndPlanes) {
  EXPECT_EQ(DistPointPlane(Vec(1, 5, 1), Vec(0, 2, 0), Vec(0, 1, 0)), 3);
  // The distance is signed, negative on the side the normal points away from: -5 - 2 = -7.
  EXPECT_EQ(DistPointPlane(Vec(1, -5, 1), Vec(0, 2, 0), Vec(0, 1, 0)), -7);
  EXPECT_EQ(DistPointPlane(Vec2(3, 1), Vec2(1, 0), Vec2(1, 0)), 2);
  EXPECT_EQ(PointOnPlane(Vec(1, 5, 1), Vec(0, 1, 0)), Vec(1, 0, 1));
  EXPECT_EQ(PointOnPlane(Vec(1, 5, 1), Vec(0, 2, 0), Vec(0, 1, 0)), Vec(1, 2, 1));
  // The last two arguments act as signed distances of the ends from a plane. With 1 and -3 the
  // crossing lies 1 / (1 + 3) of the way along, at x = 1 of 4.
  EXPECT_EQ(PointOnEdge(Vec(0, 0, 0), Vec(4, 0, 0), 1, -3), Vec(1, 0, 0));
  EXPECT_EQ(LinePlaneIntersect(Vec(1, 1, 5), Vec(0, 0, 2), Vec(0, 0, 1), Vec(0, 0, -1)), Vec(1, 1, 2));
  EXPECT_EQ(LinePlaneIntersect(Vec(1, 1, 5), Vec(0, 0, 1), Vec(0, 0, -1)), Vec(1, 1, 0));
  // The line has no ends, so x = 7 costs nothing and only the offset (3, 4) across it remains.
  EXPECT_FLOAT_EQ(DistPointLine(Vec(7, 3, 4), Vec(0, 0, 0), Vec(1, 0, 0)), 5);

  Edge n(Vec(9, 9, 9), Vec(9, 9, 9));
  // Opposite directions count as parallel too. The function then returns false, and the nines set
  // beforehand show that the output was not written.
  EXPECT_FALSE(NearestPointsOnLines(Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(-1, 0, 0), n));
  EXPECT_EQ(n.p[0], Vec(9, 9, 9));  // untouched
  ASSERT_TRUE(NearestPointsOnLines(Vec(0, 0, 0), Vec(1, 0, 0), Vec(3, 2, 1), Vec(0, 0, 1), n));
  EXPECT_TRUE(Equal(n.p[0], Vec(3, 0, 0)));
  EXPECT_TRUE(Equal(n.p[1], Vec(3, 2, 0)));
}

TEST(Geometry, SegmentDistances) {
  // Parallel side by side: the end points decide.
  EXPECT_FLOAT_EQ(Dist(Edge(Vec(0, 0, 0), Vec(2, 0, 0)), Edge(Vec(0, 1, 0), Vec(2, 1, 0))), 1);
  // Crossing skew lines.
  EXPECT_FLOAT_EQ(Dist(Edge(Vec(-1, 0, 0), Vec(1, 0, 0)), Edge(Vec(0, -1, 2), Vec(0, 1, 2))), 2);
  // Nearest points of the lines outside a segment.
  EXPECT_FLOAT_EQ(Dist(Edge(Vec(0, 0, 0), Vec(1, 0, 0)), Edge(Vec(3, -1, 0), Vec(3, 1, 0))), 2);

  // Segments of length 0 (the inner segment of a capsule with h = 2r) measure
  // as points, either way round.
  TestRng rng;
  for (Int k = 0; k < 50; k++) {
    Vec p = rng.vec(-2, 2), q = rng.vec(-2, 2);
    Edge b(rng.vec(-2, 2), rng.vec(-2, 2)), pp(p, p), qq(q, q);
    EXPECT_FLOAT_EQ(Dist(pp, b), DistPointEdge(p, b)) << k;
    EXPECT_FLOAT_EQ(Dist(b, pp), DistPointEdge(p, b)) << k;
    EXPECT_FLOAT_EQ(Dist(pp, qq), Dist(p, q)) << k;
  }

  // Against a dense search along both segments.
  for (Int k = 0; k < 200; k++) {
    Edge a(rng.vec(-2, 2), rng.vec(-2, 2)), b(rng.vec(-2, 2), rng.vec(-2, 2));
    Flt best = FLT_MAX;
    const Int N = 200;
    for (Int i = 0; i <= N; i++) {
      // Only the first segment is sampled; for each sample DistPointEdge finds the nearest point
      // of the second one directly.
      Vec pa = Lerp(a.p[0], a.p[1], Flt(i) / N);
      best = Min(best, DistPointEdge(pa, b));
    }
    Flt d = Dist(a, b);
    // A sampled minimum cannot lie below the true distance, so d may exceed it by rounding only.
    EXPECT_LE(d, best + 1e-4f) << k;
    // A segment in this cube is at most about 6.93 long, so samples are at most 0.035 apart and
    // one lies within 0.018 of the true nearest point. The sampled minimum is too large by no more
    // than that, which 0.05 covers.
    EXPECT_GE(d, best - 0.05f) << k;
  }
}

TEST(Geometry, EdgePlaneCut) {
  Plane p(Vec(0, 0, 0), Vec(0, 1, 0));
  Vec c;
  // Both ends are on the positive side, yet an end this close to the plane counts as touching it,
  // and that end is returned unchanged instead of a computed cut.
  EXPECT_TRUE(IntersectEdgePlane(Edge(Vec(1, 0.00001f, 0), Vec(1, 1, 0)), p, &c));
  EXPECT_EQ(c, Vec(1, 0.00001f, 0));
  EXPECT_FALSE(IntersectEdgePlane(Edge(Vec(1, 1, 0), Vec(2, 1, 0)), p, &c));
  // The heights 1 and -3 put the cut a quarter of the way down: 1 - 4 / 4 = 0.
  EXPECT_TRUE(IntersectEdgePlane(Edge(Vec(0, 1, 0), Vec(0, -3, 0)), p, &c));
  EXPECT_EQ(c, Vec(0, 0, 0));
  EXPECT_TRUE(IntersectEdgePlane(Edge(Vec(5, 1, 0), Vec(5, 0, 0)), p));  // an end on the plane
  Edge e(Vec(1, 2, 3), Vec(4, 5, 6));
  Edge moved = e - Vec(1, 1, 1);
  EXPECT_EQ(moved.p[1], Vec(3, 4, 5));
  Matrix m;
  m.setPos(Vec(10, 0, 0));
  e *= m;
  EXPECT_EQ(e.p[0], Vec(11, 2, 3));
  e.div(m, true);
  EXPECT_EQ(e.p[0], Vec(1, 2, 3));
}

TEST(Geometry, Triangles) {
  EXPECT_EQ(TriNormal(Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0)), Vec(0, 0, 1));
  // The unnormalized normal is the plain cross product, so its length 4 is twice the triangle's
  // area of 2.
  EXPECT_EQ(TriNormalU(Vec(0, 0, 0), Vec(2, 0, 0), Vec(0, 2, 0)), Vec(0, 0, 4));
  // Corners on one line give a zero normal, not NaN from a division by zero length.
  EXPECT_EQ(TriNormal(Vec(0, 0, 0), Vec(1, 1, 1), Vec(2, 2, 2)), Vec(0, 0, 0));
  Tri t(Vec(0, 0, 0), Vec(2, 0, 0), Vec(0, 2, 0));
  EXPECT_EQ(t.n, Vec(0, 0, 1));
  EXPECT_EQ(t.area(), 2);
  EXPECT_TRUE(t.valid());
  Vec up(0, 1, 0);
  // A normal that is passed in is taken as it is, even though these corners would give (0, 0, 1).
  t.set(Vec(0, 0, 0), Vec(2, 0, 0), Vec(0, 2, 0), &up);
  EXPECT_EQ(t.n, up);
  EXPECT_FALSE(Tri(Vec(0, 0, 0), Vec(1, 1, 1), Vec(2, 2, 2)).valid());
  EXPECT_FALSE(Tri(Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 0, 0)).valid());
  EXPECT_FALSE(Tri(Vec(1, 0, 0), Vec(0, 0, 0), Vec(1, 0, 0)).valid());

  Quad q(Vec(0, 0, 0), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0));
  EXPECT_EQ(q.n, Vec(0, 0, 1));
  EXPECT_TRUE(q.valid());
  // Three corners on one line make the quad invalid although the fourth lies off that line.
  EXPECT_FALSE(Quad(Vec(0, 0, 0), Vec(1, 0, 0), Vec(2, 0, 0), Vec(0, 1, 0)).valid());

  Tri2 ccw(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1)), cw(Vec2(0, 0), Vec2(0, 1), Vec2(1, 0));
  // Both windings must give the same answers, so Inside may not depend on the sign of the area.
  for (const Tri2& tri : {ccw, cw}) {
    EXPECT_TRUE(Inside(Vec2(0.2f, 0.2f), tri));
    EXPECT_TRUE(Inside(Vec2(0.5f, 0.5f), tri));  // on the edge
    EXPECT_TRUE(Inside(Vec2(0, 0), tri));
    EXPECT_FALSE(Inside(Vec2(1, 1), tri));
    EXPECT_FALSE(Inside(Vec2(-0.1f, 0.5f), tri));
  }
  Quad2 sq(Vec2(0, 0), Vec2(2, 0), Vec2(2, 2), Vec2(0, 2)), sq_cw(Vec2(0, 0), Vec2(0, 2), Vec2(2, 2), Vec2(2, 0));
  for (const Quad2& quad : {sq, sq_cw}) {
    EXPECT_TRUE(Inside(Vec2(1, 1), quad));
    EXPECT_TRUE(Inside(Vec2(2, 1), quad));
    EXPECT_FALSE(Inside(Vec2(2.1f, 1), quad));
    EXPECT_FALSE(Inside(Vec2(1, -0.1f), quad));
  }

  Tri2 b(Vec2(0, 0), Vec2(4, 0), Vec2(0, 4));
  EXPECT_EQ(TriBlend(Vec2(0, 4), b), Vec(0, 0, 1));
  EXPECT_EQ(TriBlend(Vec2(0, 0), b), Vec(1, 0, 0));
  // The weights belong to the corners in order and sum to 1: 1/4 for each of the two far corners
  // leaves 1/2 for the first.
  EXPECT_EQ(TriBlend(Vec2(1, 1), b), Vec(0.5f, 0.25f, 0.25f));
  // A triangle without area has no unique weights; the whole weight then goes to the last corner.
  EXPECT_EQ(TriBlend(Vec2(3, 7), Tri2(Vec2(0, 0), Vec2(1, 1), Vec2(2, 2))), Vec(0, 0, 1));
  // The weights rebuild the point.
  TestRng rng;
  for (Int k = 0; k < 100; k++) {
    Tri2 t2(Vec2(rng(-5, 5), rng(-5, 5)), Vec2(rng(-5, 5), rng(-5, 5)), Vec2(rng(-5, 5), rng(-5, 5)));
    // The cross product is twice the area. Near zero it would magnify rounding in the weights
    // beyond the tolerances below, so slivers are skipped.
    if (std::fabs(Cross(t2.p[1] - t2.p[0], t2.p[2] - t2.p[0])) < 0.5f) continue;
    Vec2 p(rng(-5, 5), rng(-5, 5));
    Vec w = TriBlend(p, t2);
    Vec2 r = t2.p[0] * w.x + t2.p[1] * w.y + t2.p[2] * w.z;
    EXPECT_TRUE(Equal(r, p, 1e-3f)) << k;
    EXPECT_EQ(Inside(p, t2), w.x >= -1e-5f && w.y >= -1e-5f && w.z >= -1e-5f) << k;
  }
}

static std::vector<IntVec2> Walk(Vec2 from, Vec2 to) {
  std::vector<IntVec2> cells;
  CellWalker w;
  // start() already places the walker on the first cell, so out is read before each step; active
  // turns false once the last cell has been passed.
  for (w.start(from, to); w.active; w.step()) {
    cells.push_back(w.out);
    // Stops a walk that fails to end, so that the test reports wrong cells instead of hanging.
    if (cells.size() > 1000) break;
  }
  return cells;
}

TEST(Geometry, CellWalk) {
  auto cells = Walk(Vec2(0.5f, 0.5f), Vec2(2.5f, 1.5f));
  // The line crosses x = 1 at y = 0.75, then y = 1 at x = 1.5, then x = 2 at y = 1.25, hence
  // right, up, right.
  std::vector<IntVec2> expected = {{0, 0}, {1, 0}, {1, 1}, {2, 1}};
  EXPECT_EQ(cells, expected);
  cells = Walk(Vec2(0.2f, 0.3f), Vec2(0.7f, 0.9f));
  EXPECT_EQ(cells, std::vector<IntVec2>{IntVec2(0, 0)});
  cells = Walk(Vec2(-0.5f, 2.5f), Vec2(-0.5f, -1.5f));  // straight down along y
  // Cells are floors, not truncations: x = -0.5 belongs to column -1 and y = -1.5 to row -2.
  expected = {{-1, 2}, {-1, 1}, {-1, 0}, {-1, -1}, {-1, -2}};
  EXPECT_EQ(cells, expected);

  // Every walk is joined edge to edge, runs from the start cell to the end
  // cell, and holds every cell that points along the segment fall into.
  TestRng rng;
  for (Int k = 0; k < 300; k++) {
    Vec2 from(rng(-6, 6), rng(-6, 6)), to(rng(-6, 6), rng(-6, 6));
    cells = Walk(from, to);
    // Must stop the test here, since front() and back() of an empty vector are undefined.
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front(), IntVec2(Int(Floor(from.x)), Int(Floor(from.y)))) << k;
    EXPECT_EQ(cells.back(), IntVec2(Int(Floor(to.x)), Int(Floor(to.y)))) << k;
    for (size_t i = 1; i < cells.size(); i++)
      EXPECT_EQ(std::abs(cells[i].x - cells[i - 1].x) + std::abs(cells[i].y - cells[i - 1].y), 1) << k;
    for (Int i = 0; i <= 400; i++) {
      Vec2 p = Lerp(from, to, Flt(i) / 400);
      IntVec2 c(Int(Floor(p.x)), Int(Floor(p.y)));
      // Skip samples too close to a grid line to tell.
      if (std::fabs(p.x - std::round(p.x)) < 1e-3f || std::fabs(p.y - std::round(p.y)) < 1e-3f) continue;
      Bool found = false;
      for (const IntVec2& cc : cells) found |= (cc == c);
      EXPECT_TRUE(found) << k << " " << c.x << "," << c.y;
    }
  }
}

static std::vector<Vec2> Hull(std::initializer_list<Vec> pts) {
  std::vector<Vec> v(pts);
  Memc<Vec> hull;
  // The hull is built from x and y alone; the loop below also checks that z comes out as 0,
  // whatever the input held.
  ConvexHull2D(hull, v.data(), Int(v.size()));
  std::vector<Vec2> r;
  for (Int i = 0; i < hull.elms(); i++) {
    EXPECT_EQ(hull[i].z, 0);
    r.push_back(hull[i].xy());
  }
  return r;
}

TEST(Geometry, ConvexHull) {
  // The hull starts at the leftmost point, the lower one on a tie, and runs clockwise. The inner
  // point is dropped.
  EXPECT_EQ(Hull({Vec(0, 0, 5), Vec(1, 0, 0), Vec(1, 1, 0), Vec(0, 1, 0), Vec(0.5f, 0.5f, 0)}),
            (std::vector<Vec2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  // Points on one line collapse to the two extreme ones.
  EXPECT_EQ(Hull({Vec(0, 0, 0), Vec(1, 1, 0), Vec(2, 2, 0)}), (std::vector<Vec2>{{0, 0}, {2, 2}}));
  EXPECT_EQ(Hull({Vec(3, 1, 0), Vec(1, 2, 0)}), (std::vector<Vec2>{{1, 2}, {3, 1}}));
  EXPECT_EQ(Hull({Vec(0, 0, 0), Vec(0, 2, 0), Vec(0, 1, 0), Vec(1, 0, 0)}),
            (std::vector<Vec2>{{0, 0}, {0, 2}, {1, 0}}));
  EXPECT_EQ(Hull({Vec(4, 5, 6)}), (std::vector<Vec2>{{4, 5}}));
  // Points tied on the last edge back to the pivot (slope 0 from it, the
  // same dy): the sort's order of equal records decides which of them ends
  // the hull, here (2, 0).
  EXPECT_EQ(Hull({Vec(0, 2, 0), Vec(2, 4, 0), Vec(4, 3, 0), Vec(2, 2, 0), Vec(2, 1, 0), Vec(4, 2, 0), Vec(2, 1, 0),
                  Vec(1, 2, 0), Vec(3, 3, 0), Vec(0, 0, 0), Vec(4, 1, 0), Vec(3, 1, 0), Vec(3, 2, 0), Vec(0, 2, 0),
                  Vec(2, 0, 0), Vec(3, 2, 0), Vec(1, 1, 0), Vec(4, 0, 0), Vec(0, 2, 0), Vec(3, 1, 0), Vec(3, 4, 0),
                  Vec(1, 4, 0), Vec(0, 1, 0), Vec(1, 2, 0), Vec(4, 4, 0), Vec(2, 2, 0), Vec(3, 3, 0), Vec(3, 0, 0),
                  Vec(0, 4, 0), Vec(3, 1, 0), Vec(1, 4, 0), Vec(0, 3, 0), Vec(0, 3, 0), Vec(1, 0, 0), Vec(4, 1, 0),
                  Vec(1, 0, 0), Vec(3, 1, 0)}),
            (std::vector<Vec2>{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {2, 0}}));
  Memc<Vec> hull;
  // An element left over from earlier use shows that empty input clears the output. With a count
  // of 0 the point array may be null.
  hull.New() = Vec(1, 1, 1);
  ConvexHull2D(hull, nullptr, 0);
  EXPECT_EQ(hull.elms(), 0);

  // Up to 4096 points the sort records live inside the temporary array: no
  // heap block is taken when the output stays in its own inline buffer.
  {
    TestRng r;
    std::vector<Vec> pts;
    for (Int i = 0; i < 4096; i++) pts.push_back(Vec(r(-10, 10), r(-10, 10), 0));
    Memt<Vec> h;
    // Read after pts and h exist, so that their own storage does not enter the comparison.
    Int live = MemoryLiveCount();
    ConvexHull2D(h, pts.data(), 4096);
    EXPECT_EQ(MemoryLiveCount(), live);
    EXPECT_GE(h.elms(), 3);
  }

  // Random clouds, also beyond the inline records of the temporary array:
  // clockwise, convex, and no point outside.
  TestRng rng;
  // 5000 exceeds the 4096 records that fit inline, so this size takes the path with larger
  // storage.
  for (Int n : {10, 100, 5000}) {
    std::vector<Vec> pts;
    for (Int i = 0; i < n; i++) pts.push_back(Vec(rng(-10, 10), rng(-10, 10), rng(-1, 1)));
    Memt<Vec> h;
    ConvexHull2D(h, pts.data(), n);
    ASSERT_GE(h.elms(), 3);
    for (Int i = 0; i < h.elms(); i++) {
      // The modulo joins the last hull point back to the first, so the closing edge is checked as
      // well.
      Vec2 a = h[i].xy(), b = h[(i + 1) % h.elms()].xy();
      Vec2 edge = b - a;
      for (const Vec& p : pts) EXPECT_LE(Cross(edge, p.xy() - a), 1e-3f) << n;  // all on the right
    }
  }
}
