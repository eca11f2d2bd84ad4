/*
 * Checks the rectangle, grid and shape types of math/shape.h, from single operations up to the
 * Shape type that can hold any one of the kinds. Most tests compare against values worked out by
 * hand, many of them placed exactly on a boundary, because touching counts as a hit. Where that is
 * not enough, a seeded generator makes random shapes and the result is compared with dense
 * sampling or with the overload for the concrete types. The file tests write shapes to a memory
 * file and read them back, so the byte layout is fixed from both directions. The last test ties
 * the pair dispatch to the direct tests and lists pairs that answer false.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/file.h"
#include "math/shape.h"

using namespace ZR;

namespace {
// An xorshift generator with a fixed start value, so each run sees the same shapes and a failing
// index can be repeated. The state must not be zero, since shifts and xors would keep it there.
struct Rng {
  ULong s = 0x853C49E6748FEA9Bull;
  Flt operator()(Flt lo, Flt hi) {
    s ^= s << 13; s ^= s >> 7; s ^= s << 17;
    // The top 53 bits over 2^53 give a fraction below 1 in Dbl, but the cast to Flt can round it
    // up to 1, so hi itself can come out.
    return lo + Flt(Dbl(s >> 11) / Dbl(1ull << 53)) * (hi - lo);
  }
  // Two draws go into named variables first because the order in which function arguments are
  // evaluated is unspecified; this way the order is x, y, z with any compiler.
  Vec vec(Flt lo, Flt hi) { Flt x = (*this)(lo, hi), y = (*this)(lo, hi); return Vec(x, y, (*this)(lo, hi)); }
  // Draws again until the vector lies between length 0.1 and 1. Dropping the corners of the cube
  // keeps the directions evenly spread, and dropping short vectors keeps the normalization
  // accurate.
  Vec dir() { Vec v; do v = vec(-1, 1); while (v.length2() < 0.01f || v.length2() > 1); v.normalize(); return v; }
};

// Returns the bytes that save wrote, also when it reports failure, so that a partial write can be
// checked. The result pointer may be null when the caller needs only the bytes.
std::vector<Byte> Saved(const Shape& s, Bool* result = nullptr) {
  File f;
  f.writeMem();
  Bool r = s.save(f);
  if (result) *result = r;
  std::vector<Byte> bytes(size_t(f.size()));
  // Writing left the position at the end, so it has to go back to the start before reading.
  f.pos(0);
  f.get(bytes.data(), Int(bytes.size()));
  return bytes;
}

// Lays the values out as raw 4-byte floats in the machine's own byte order, the form the saved
// data is compared with.
std::vector<Byte> Floats(std::initializer_list<Flt> v) {
  std::vector<Byte> b;
  for (Flt f : v) {
    Byte x[4];
    std::memcpy(x, &f, 4);
    b.insert(b.end(), x, x + 4);
  }
  return b;
}

Shape Loaded(const std::vector<Byte>& bytes, Bool& ok) {
  File f(bytes.data(), Int(bytes.size()));
  // Starts as a ball so that a kind of none after a failed load must have been set by load itself.
  Shape s(Ball(5, Vec(5, 5, 5)));
  ok = s.load(f);
  return s;
}
}  // namespace

// ---------------------------------------------------------------------------
TEST(Rect, Operations) {
  EXPECT_TRUE(Overlaps(Rect(0, 0, 1, 1), Rect(1, 0, 2, 1)));  // shared edge
  EXPECT_TRUE(Overlaps(Rect(0, 0, 1, 1), Rect(1, 1, 2, 2)));  // shared corner
  EXPECT_FALSE(Overlaps(Rect(0, 0, 1, 1), Rect(1.01f, 0, 2, 1)));
  EXPECT_TRUE(Inside(Vec2(1, 0.5f), Rect(0, 0, 1, 1)));
  EXPECT_FALSE(Inside(Vec2(1, 1.01f), Rect(0, 0, 1, 1)));
  // The integer form includes its max corner too, so 0..3 covers four values per axis.
  EXPECT_TRUE(Inside(IntVec2(3, 3), RectI(0, 0, 3, 3)));
  EXPECT_FALSE(Inside(IntVec2(4, 3), RectI(0, 0, 3, 3)));

  Rect r(0, 0, 1, 1);
  // Takes the larger min and the smaller max per axis and does not repair the result. Disjoint
  // inputs therefore give an inverted rectangle, here x from 2 to 1, which is how a caller can
  // tell.
  r &= Rect(2, -1, 3, 0.5f);
  EXPECT_GT(r.min.x, r.max.x);  // disjoint on x
  EXPECT_EQ(r.min, Vec2(2, 0));
  EXPECT_EQ(r.max, Vec2(1, 0.5f));
  RectI ri(0, 0, 5, 5);
  ri &= RectI(2, 3, 9, 4);
  EXPECT_EQ(ri.min, IntVec2(2, 3));
  EXPECT_EQ(ri.max, IntVec2(5, 4));
  r = Rect(0, 0, 1, 1);
  r.include(Rect(-1, 0.5f, 0.5f, 2));
  EXPECT_EQ(r.min, Vec2(-1, 0));
  EXPECT_EQ(r.max, Vec2(1, 2));
  // Moves both sides outwards by the amount: (-1, 0)..(1, 2) becomes (-2, -2)..(2, 4).
  r.extend(Vec2(1, 2));
  EXPECT_EQ(r.min, Vec2(-2, -2));
  r.extend(0.5f);
  EXPECT_EQ(r.max, Vec2(2.5f, 4.5f));

  Vec pts[2] = {Vec(1, 5, 9), Vec(-1, 2, -9)};
  // Only x and y of the points are used. With no points it returns false and the rectangle is
  // reset to zero instead of keeping its old sides.
  EXPECT_TRUE(r.from(pts, 2));
  EXPECT_EQ(r.min, Vec2(-1, 2));
  EXPECT_EQ(r.max, Vec2(1, 5));
  EXPECT_FALSE(r.from(pts, 0));
  EXPECT_EQ(r.max, Vec2(0, 0));
}

// include moves one side per axis, even on an inverted rectangle; the
// range forms move both sides independently.
TEST(Rect, IncludeAndExtend) {
  struct Case { Rect r; Vec2 p; Rect expected; };
  const Case cases[] = {
      {Rect(0, 0, 1, 1), Vec2(-1, 2), Rect(-1, 0, 1, 2)},
      {Rect(0, 0, 1, 1), Vec2(0.5f, 0.5f), Rect(0, 0, 1, 1)},
      {Rect(2, 2, 1, 1), Vec2(1.5f, 3), Rect(1.5f, 2, 1, 3)},  // below min: max untouched
      {Rect(2, 2, 1, 1), Vec2(3, 0), Rect(2, 0, 3, 1)},
  };
  for (const Case& c : cases) {
    Rect r = c.r;
    r.include(c.p);
    EXPECT_EQ(r.min, c.expected.min) << c.p.x << "," << c.p.y;
    EXPECT_EQ(r.max, c.expected.max) << c.p.x << "," << c.p.y;
  }
  Rect r(0, 0, 1, 1);
  // Each call works on the result of the one before. On x: 0..3, then -1..4, then -1.5..4.5. On y:
  // -2..1, then -4..3, then -5..4.
  r.includeX(0.5f, 3).includeY(-2, 0.5f).extend(1, 2).extendX(0.5f).extendY(1);
  EXPECT_EQ(r.min, Vec2(-1.5f, -5));
  EXPECT_EQ(r.max, Vec2(4.5f, 4));
  r.swapY();
  EXPECT_EQ(r.min.y, 4);
  EXPECT_EQ(r.max.y, -5);

  RectI ri(0, 0, 2, 2);
  // On x this goes -3..2, -3..7, -4..8, and on y 0..5, -1..5, -2..6.
  ri.include(IntVec2(-3, 5)).includeX(1, 7).includeY(-1, 0).extend(1);
  EXPECT_EQ(ri.min, IntVec2(-4, -2));
  EXPECT_EQ(ri.max, IntVec2(8, 6));
}

TEST(Rect, CutsCountsTouchingEdges) {
  EXPECT_TRUE(Cuts(RectI(0, 0, 2, 2), RectI(2, 0, 4, 2)));  // a shared edge
  EXPECT_TRUE(Cuts(RectI(0, 0, 2, 2), RectI(2, 2, 3, 3)));  // a shared corner
  EXPECT_FALSE(Cuts(RectI(0, 0, 2, 2), RectI(3, 0, 4, 2)));
  EXPECT_FALSE(Cuts(RectI(0, 0, 2, 2), RectI(0, -2, 2, -1)));
  // The nearest corner is (2, 2), and the offset (3, 4) to the centre has length 5.
  EXPECT_TRUE(Cuts(Rect(0, 0, 2, 2), Circle(5, Vec2(5, 6))));  // the corner at exactly r
  EXPECT_FALSE(Cuts(Rect(0, 0, 2, 2), Circle(4.99f, Vec2(5, 6))));
}

// The grid aims at square cells: 2 x 1 split into 8 gives cells of side sqrt(2 / 8) = 0.5, hence 4
// by 2. A long, thin rectangle gets a single row with the whole count along its length. Both
// counts are kept within 1..255.
TEST(Rect, GridCounts) {
  struct Case { Rect rect; Int cells; Int nx, ny; };
  const Case cases[] = {
      {Rect(0, 0, 100, 1), 1000, 255, 1},   // long and thin
      {Rect(0, 0, 1, 100), 7, 1, 7},
      {Rect(0, 0, 1, 1), 1000, 32, 32},      // a square
      {Rect(0, 0, 2, 1), 8, 4, 2},
      {Rect(0, 0, 0, 0), 1000, 1, 255},      // no area counts as long and thin
      {Rect(0, 0, 1, 1), 0, 1, 1},
      {Rect(0, 0, 1, 1), 10000000, 255, 255},
      {Rect(0, 0, 1e-30f, 1e-30f), 1000, 255, 255},  // a huge quotient
      {Rect(0, 0, 3, 3), -5, 1, 1},
  };
  for (const Case& c : cases) {
    RectGrid g;
    g.set(c.rect, c.cells);
    EXPECT_EQ(g.nx, c.nx) << c.rect.max.x << " " << c.cells;
    EXPECT_EQ(g.ny, c.ny) << c.rect.max.x << " " << c.cells;
    // The cell size follows from the final counts, so the cells still cover the whole rectangle
    // after rounding and clamping.
    EXPECT_EQ(g.cellSize, Vec2(c.rect.w() / Flt(c.nx), c.rect.h() / Flt(c.ny)));
  }
}

TEST(Rect, GridCellsClampToTheGrid) {
  RectGrid g;
  g.set(Rect(0, 0, 2, 1), 8);  // 4 x 2 cells of 0.5
  struct Case { Vec2 pos; IntVec2 cell; };
  const Case cases[] = {
      {Vec2(0.1f, 0.1f), IntVec2(0, 0)}, {Vec2(1.9f, 0.9f), IntVec2(3, 1)}, {Vec2(1.2f, 0.4f), IntVec2(2, 0)},
      {Vec2(-5, -5), IntVec2(0, 0)},     {Vec2(9, 9), IntVec2(3, 1)},
  };
  // The offset is divided by the cell size and cut to whole cells: (1.2, 0.4) / 0.5 = (2.4, 0.8)
  // gives cell (2, 0). Positions outside land in the nearest border cell.
  for (const Case& c : cases) EXPECT_EQ(g.cell(c.pos), c.cell) << c.pos.x << "," << c.pos.y;
  // Zero-size cells: 0/0 and x/0 give cell 0 on that axis, never a NaN cast.
  g.set(Rect(1, 1, 1, 1), 1000);
  EXPECT_EQ(g.cell(Vec2(1, 1)), IntVec2(0, 0));
  EXPECT_EQ(g.cell(Vec2(5, -5)), IntVec2(0, 0));
}

TEST(Rect, FitAspect) {
  // Mode 0 fits inside the area, 1 covers it, 2 keeps the width and 3 keeps the height; 7 behaves
  // like 0. The result stays centred: a 1 x 2 area at aspect 4 gets height 0.25 around y = 1, so
  // 0.875 to 1.125.
  struct Case { Rect area; Flt aspect; Int mode; Rect expected; };
  const Case cases[] = {
      {Rect(0, 0, 2, 1), 1, 0, Rect(0.5f, 0, 1.5f, 1)},
      {Rect(0, 0, 2, 1), 1, 1, Rect(0, -0.5f, 2, 1.5f)},
      {Rect(2, 0, 0, 1), 1, 0, Rect(1.5f, 0, 0.5f, 1)},  // reversed x comes back reversed
      {Rect(0, 1, 2, 0), 1, 1, Rect(0, 1.5f, 2, -0.5f)},
      {Rect(0, 0, 2, 1), 1, 2, Rect(0, -0.5f, 2, 1.5f)},  // keeps the width
      {Rect(0, 0, 2, 1), 1, 3, Rect(0.5f, 0, 1.5f, 1)},   // keeps the height
      {Rect(0, 0, 2, 1), 1, 7, Rect(0.5f, 0, 1.5f, 1)},
      {Rect(0, 0, 1, 2), 4, 0, Rect(0, 0.875f, 1, 1.125f)},
  };
  for (const Case& c : cases) {
    Rect out;
    // The returned reference is the output argument itself, so calls can be chained.
    EXPECT_EQ(&FitAspect(out, c.aspect, c.area, c.mode), &out);
    EXPECT_EQ(out.min, c.expected.min) << c.mode;
    EXPECT_EQ(out.max, c.expected.max) << c.mode;
  }
}

// ---------------------------------------------------------------------------
TEST(Shapes, CircleTests) {
  EXPECT_TRUE(Intersect(Vec2(1, 0), Circle(1, Vec2(0, 0))));  // on the circle
  EXPECT_FALSE(Intersect(Vec2(1.01f, 0), Circle(1, Vec2(0, 0))));
  EXPECT_TRUE(Intersect(Circle(1, Vec2(0, 0)), Circle(2, Vec2(3, 0))));
  EXPECT_FALSE(Intersect(Circle(1, Vec2(0, 0)), Circle(2, Vec2(3.01f, 0))));
  EXPECT_TRUE(Intersect(Rect(0, 0, 2, 2), Circle(1, Vec2(3, 1))));
  EXPECT_TRUE(Intersect(Rect(0, 0, 2, 2), Circle(0.1f, Vec2(1, 1))));  // centre inside
  // The circle comes within 0.8 of both side lines, but the corner is 0.8 * sqrt(2), about 1.13,
  // away. Testing the axes separately would wrongly report a hit.
  EXPECT_FALSE(Intersect(Rect(0, 0, 2, 2), Circle(1, Vec2(2.8f, 2.8f))));  // beyond the corner
  EXPECT_TRUE(Intersect(Rect(0, 0, 2, 2), Circle(1.5f, Vec2(3, 3))));
  EXPECT_TRUE(Intersect(Rect(0, 0, 2, 2), Circle(1, Vec2(1, -1))));
}

TEST(Shapes, PointTests) {
  Vec up(0, 1, 0);
  EXPECT_TRUE(Intersect(Vec(0, 0, 0), Plane(Vec(0, 0, 0), up)));
  // A plane counts as a half-space: everything on the side its normal points away from is a hit.
  EXPECT_TRUE(Intersect(Vec(0, -5, 0), Plane(Vec(0, 0, 0), up)));
  EXPECT_FALSE(Intersect(Vec(0, 0.001f, 0), Plane(Vec(0, 0, 0), up)));
  EXPECT_TRUE(Intersect(Vec(0, 3, 0), Ball(3, Vec(0, 0, 0))));
  EXPECT_FALSE(Intersect(Vec(0, 3.01f, 0), Ball(3, Vec(0, 0, 0))));
  EXPECT_TRUE(Intersect(Ball(1, Vec(0, 0, 0)), Ball(2, Vec(3, 0, 0))));

  Cone flat(1, 1, 0, Vec(0, 0, 0), up);
  // Without height there is no radius to interpolate, so even the cone's own centre is a miss.
  EXPECT_FALSE(Intersect(Vec(0, 0, 0), flat));
  Cone c(2, 0, 4, Vec(0, 0, 0), up);
  EXPECT_TRUE(Intersect(Vec(2, 0, 0), c));
  // The radius falls from 2 to 0 over height 4, so at height 2 it is 1.
  EXPECT_TRUE(Intersect(Vec(0.9f, 2, 0), c));
  EXPECT_FALSE(Intersect(Vec(1.1f, 2, 0), c));
  EXPECT_FALSE(Intersect(Vec(0, 4.01f, 0), c));
  EXPECT_FALSE(Intersect(Vec(0, -0.01f, 0), c));

  // The apex is at the position and the pyramid widens along its direction. The half-width is
  // scale times depth: 1 at the base depth of 2, and 0.5 at depth 1.
  Pyramid p(OrientPos(Vec(0, 0, 1), up, Vec(0, 0, 0)), 0.5f, 2);
  EXPECT_TRUE(Intersect(Vec(0, 0, 0), p));
  EXPECT_TRUE(Intersect(Vec(1, 1, 2), p));  // a base corner
  EXPECT_FALSE(Intersect(Vec(1.01f, 0, 2), p));
  EXPECT_FALSE(Intersect(Vec(0.6f, 0, 1), p));
  EXPECT_FALSE(Intersect(Vec(0, 0, 2.01f), p));

  Tube t(1, 2, Vec(0, 0, 0), up);
  // The position is the middle of the tube, so height 2 reaches from -1 to 1 along the axis.
  EXPECT_TRUE(Intersect(Vec(1, 1, 0), t));
  EXPECT_FALSE(Intersect(Vec(1, 1.01f, 0), t));
  EXPECT_FALSE(Intersect(Vec(0.8f, 0, 0.8f), t));

  // A capsule with h = 2r tests like a ball; with h < 2r its segment's ends swap.
  Capsule round(1, 2, Vec(0, 0, 0), up);
  EXPECT_TRUE(Intersect(Vec(0, 1, 0), round));
  EXPECT_FALSE(Intersect(Vec(0, 1.01f, 0), round));
  Capsule squat(1, 1, Vec(0, 0, 0), up);
  // The ends lie h / 2 - r = -0.5 along the axis from the centre, so the first one is on the upper
  // side. The ball around it reaches 0.5 + 1 = 1.5, beyond h / 2.
  Edge in = squat.inner();
  EXPECT_EQ(in.p[0], Vec(0, 0.5f, 0));
  EXPECT_TRUE(Intersect(Vec(0, 1.5f, 0), squat));
  EXPECT_FALSE(Intersect(Vec(0, 1.51f, 0), squat));
}

TEST(Shapes, TransformsAndAreas) {
  // The side 2 * pi * r * h is 4 pi and the two discs add 2 pi.
  EXPECT_FLOAT_EQ(Cone(1, 1, 2, Vec(0, 0, 0), Vec(0, 1, 0)).area(), Flt(6 * PID));
  // Radius 3 and height 4 give a slant of 5, so the side is 15 pi and the disc 9 pi; the pointed
  // end adds nothing.
  EXPECT_FLOAT_EQ(Cone(0, 3, 4, Vec(0, 0, 0), Vec(0, 1, 0)).area(), Flt(24 * PID));
  EXPECT_FLOAT_EQ(Cone(3, 0, 4, Vec(0, 0, 0), Vec(0, 1, 0)).area(), Flt(24 * PID));
  // A truncated cone: the whole cone's side less the tip's, plus both discs.
  Flt side_whole = Flt(PID * 2 * SqrtS(20.0f)), side_tip = Flt(PID * 1 * SqrtS(5.0f));
  // Continued to its tip, the cone has radius 2 and height 4, slant sqrt(20). The removed tip has
  // radius 1 and height 2, slant sqrt(5).
  EXPECT_NEAR(Cone(1, 2, 2, Vec(0, 0, 0), Vec(0, 1, 0)).area(), side_whole - side_tip + Flt(PID * 5), 1e-4f);
  Pyramid p(OrientPos(Vec(0, 0, 1), Vec(0, 1, 0), Vec(0, 0, 0)), 0.5f, 2);
  // The base is 2 x 2, and each side is a triangle with base 2 and slant height sqrt(2² + 1²).
  EXPECT_FLOAT_EQ(p.area(), 4 + 4 * (2 * SqrtS(5.0f)) / 2);

  Capsule c(1, 4, Vec(1, 1, 1), Vec(0, 1, 0));
  // Only the factor along the axis stretches the height, while the radius takes the factors across
  // it, here 1. The position is scaled too.
  c.scale(Vec(1, 2, 1));
  EXPECT_EQ(c.h, 8);
  EXPECT_EQ(c.r, 1);
  EXPECT_EQ(c.up, Vec(0, 1, 0));
  EXPECT_EQ(c.pos, Vec(1, 2, 1));

  Matrix m;
  // Doubles and then moves 5 along z. The same matrix is applied to the shapes in the rest of this
  // test.
  m.setScalePos(2, Vec(0, 0, 5));
  c = Capsule(1, 4, Vec(1, 0, 0), Vec(0, 1, 0));
  c *= m;
  EXPECT_EQ(c.pos, Vec(2, 0, 5));
  EXPECT_EQ(c.h, 8);
  EXPECT_FLOAT_EQ(c.r, 2);
  EXPECT_EQ(c.up, Vec(0, 1, 0));

  Ball b(1, Vec(1, 2, 3));
  b *= m;
  EXPECT_EQ(b.r, 2);
  EXPECT_EQ(b.pos, Vec(2, 4, 11));
  b *= 0.5f;
  EXPECT_EQ(b.pos, Vec(1, 2, 5.5f));
  Ball from_box(Box(Vec(0, 0, 0), Vec(2, 2, 1)));
  // Half the diagonal: sqrt(4 + 4 + 1) / 2.
  EXPECT_EQ(from_box.r, 1.5f);
  EXPECT_EQ(from_box.pos, Vec(1, 1, 0.5f));
  Ball posed(Box(Vec(0, 0, 0), Vec(2, 2, 1)), m);
  // The form with a matrix takes 0.75 of the diagonal, not half, and then the scale: 4.5, where
  // scaling the ball above would give 3.
  EXPECT_EQ(posed.r, 3 * 0.75f * 2);
  EXPECT_EQ(posed.pos, Vec(2, 2, 6));
  // The distance is measured from the ball's surface: the centre is 3 above the plane, less the
  // radius 1.
  EXPECT_EQ(DistBallPlane(Ball(1, Vec(0, 3, 0)), Vec(0, 0, 0), Vec(0, 1, 0)), 2);

  Torus t(2, 0.5f, Vec(0, 0, 0), Vec(0, 2, 0));
  t *= m;
  EXPECT_EQ(t.R, 4);
  EXPECT_EQ(t.r, 1);
  // The axis was given with length 2 and the matrix doubles it, so a unit result shows that the
  // transform normalizes it.
  EXPECT_EQ(t.up, Vec(0, 1, 0));
  Cone cone(1, 2, 3, Vec(0, 0, 0), Vec(0, 0, 1));
  cone *= m;
  EXPECT_EQ(cone.h, 6);
  EXPECT_EQ(cone.r_high, 4);
  EXPECT_EQ(cone.pos, Vec(0, 0, 5));
  p *= m;
  EXPECT_EQ(p.h, 4);
  // The scale is a ratio of half-width to depth, so it stays the same when both of them double.
  EXPECT_EQ(p.scale, 0.5f);
  EXPECT_EQ(p.orn.pos, Vec(0, 0, 5));
  EXPECT_EQ(p.orn.dir, Vec(0, 0, 1));
  Vec corners[5];
  p.toCorners(corners);
  // The apex is at z = 5 and the height is 4, so the base lies at z = 9 with half-width 4 * 0.5 =
  // 2.
  EXPECT_EQ(corners[1], Vec(-2, 2, 9));  // (-x, +y)
  EXPECT_EQ(corners[3], Vec(2, -2, 9));  // (+x, -y)
}

// Edge against tube, against a dense search of the segment.
TEST(Shapes, EdgeTubeAgainstSampling) {
  Rng rng;
  for (Int k = 0; k < 400; k++) {
    Tube t(rng(0.2f, 1.5f), rng(0.2f, 3), rng.vec(-1, 1), rng.dir());
    Edge e(rng.vec(-3, 3), rng.vec(-3, 3));
    Bool hit = false;
    // Stops at the first sample inside the tube; both end points are among the samples.
    for (Int i = 0; i <= 3000 && !hit; i++) hit = Intersect(Lerp(e.p[0], e.p[1], i / 3000.0f), t);
    Bool test = Intersect(e, t);
    // A sample inside the tube proves that they meet, so the test has to agree. The reverse does
    // not hold, as a short graze can fall between two samples.
    if (hit) { EXPECT_TRUE(test) << k; }
    // A slightly thinner, shorter tube that the test still hits must have
    // been hit by some sample of the full one.
    Tube thin(t.r - 0.01f, t.h - 0.02f, t.pos, t.up);
    // The edge is at most about 10.4 long, so samples are less than 0.0035 apart. That is well
    // under the 0.01 taken off the radius and each end, so any hit on the thin tube has a sample
    // nearby inside the full one.
    if (Intersect(e, thin)) { EXPECT_TRUE(hit) << k; }
  }
}

// ---------------------------------------------------------------------------
TEST(Shape, FileFormEveryKind) {
  Bool ok;
  // The file form is a version byte 0, a kind byte and then the floats of that kind; none has no
  // floats.
  EXPECT_EQ(Saved(Shape(), &ok), (std::vector<Byte>{0, 0}));
  EXPECT_TRUE(ok);
  Shape none = Loaded({0, 0}, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(none.kind, SHAPE_NONE);

  // The kind number is written out here on purpose: saved files contain it, so renumbering the
  // kinds has to fail this test. With four floats the form is 2 + 16 = 18 bytes.
  std::vector<Byte> ball = {0, 7};
  for (Byte b : Floats({2, 1, 2, 3})) ball.push_back(b);
  EXPECT_EQ(Saved(Shape(Ball(2, Vec(1, 2, 3)))), ball);
  EXPECT_EQ(ball.size(), 18u);

  Matrix om;
  om.setPosDir(Vec(10, 11, 12), Vec(0, 0, 1));
  struct Case { Shape shape; std::vector<Flt> data; };
  const Case cases[] = {
      {Shape(Vec(1, 2, 3)), {1, 2, 3}},
      {Shape(Edge(Vec(1, 2, 3), Vec(4, 5, 6))), {1, 2, 3, 4, 5, 6}},
      {Shape(Rect(1, 2, 3, 4)), {1, 2, 3, 4}},
      {Shape(Box(Vec(1, 2, 3), Vec(4, 5, 6))), {1, 2, 3, 4, 5, 6}},
      {Shape(OrientedBox(Box(Vec(1, 2, 3), Vec(4, 5, 6)), om)),
       {1, 2, 3, 4, 5, 6, om.x.x, om.x.y, om.x.z, om.y.x, om.y.y, om.y.z, 0, 0, 1, 10, 11, 12}},
      {Shape(Circle(1, Vec2(2, 3))), {1, 2, 3}},
      {Shape(Ball(1, Vec(2, 3, 4))), {1, 2, 3, 4}},
      {Shape(Capsule(1, 2, Vec(3, 4, 5), Vec(6, 7, 8))), {1, 2, 3, 4, 5, 6, 7, 8}},
      {Shape(Tube(1, 2, Vec(3, 4, 5), Vec(6, 7, 8))), {1, 2, 3, 4, 5, 6, 7, 8}},
      {Shape(Torus(1, 2, Vec(3, 4, 5), Vec(6, 7, 8))), {1, 2, 3, 4, 5, 6, 7, 8}},
      {Shape(Cone(1, 2, 3, Vec(4, 5, 6), Vec(7, 8, 9))), {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {Shape(Pyramid(OrientPos(Vec(1, 2, 3), Vec(4, 5, 6), Vec(7, 8, 9)), 10, 11)), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {Shape(Plane(Vec(1, 2, 3), Vec(4, 5, 6))), {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    std::vector<Byte> expected = {0, Byte(c.shape.kind)};
    for (Flt f : c.data) for (Byte b : Floats({f})) expected.push_back(b);
    // Ties the size table to the expected bytes, so a kind whose fields change without its size is
    // caught.
    EXPECT_EQ(Int(expected.size()), 2 + Shape::DataSize(c.shape.kind));
    std::vector<Byte> bytes = Saved(c.shape, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(bytes, expected) << c.shape.kind;
    Shape back = Loaded(bytes, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.kind, c.shape.kind);
    // The kinds share their storage, so comparing from the point member over the kind's data size
    // covers the fields of whichever kind it is.
    EXPECT_EQ(std::memcmp(&back.point, &c.shape.point, size_t(Shape::DataSize(c.shape.kind))), 0);

    // Cut short anywhere inside the data: false and kind none.
    bytes.pop_back();
    Shape cut = Loaded(bytes, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(cut.kind, SHAPE_NONE);
  }
}

TEST(Shape, FileFormErrors) {
  Bool ok;
  Shape s = Loaded({1, 7, 0, 0, 0, 0}, ok);  // version 1
  EXPECT_FALSE(ok);
  EXPECT_EQ(s.kind, SHAPE_NONE);
  // The kinds run from 0 to 13, so 14 is the first number that must be refused.
  s = Loaded({0, 14}, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(s.kind, SHAPE_NONE);
  s = Loaded({0}, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(s.kind, SHAPE_NONE);
  s = Loaded({}, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(s.kind, SHAPE_NONE);

  Shape bad;
  bad.kind = ShapeKind(20);
  // Save writes both header bytes before it finds that the kind has no known data, so a failed
  // save still leaves two bytes behind.
  EXPECT_EQ(Saved(bad, &ok), (std::vector<Byte>{0, 20}));
  EXPECT_FALSE(ok);
}

TEST(Shape, TransformsByKind) {
  Matrix m;
  m.setScalePos(2, Vec(1, 0, 0));
  m.rotateY(0.3f);
  Shape rect(Rect(1, 2, 3, 4)), circle(Circle(1, Vec2(2, 3))), plane(Plane(Vec(1, 2, 3), Vec(0, 1, 0)));
  // A matrix leaves these three kinds as they are. Comparing the whole object also shows that no
  // other byte of it changed.
  for (Shape* s : {&rect, &circle, &plane}) {
    Shape t = *s * m;
    EXPECT_EQ(std::memcmp(&t, s, sizeof(Shape)), 0);
  }
  Shape ps = plane * 3.0f, pv = plane * Vec(1, 2, 3);
  EXPECT_EQ(std::memcmp(&ps, &plane, sizeof(Shape)), 0);
  EXPECT_EQ(std::memcmp(&pv, &plane, sizeof(Shape)), 0);

  // A ball, circle, torus or pyramid cannot take different factors per axis, so these become one
  // common factor, 2 for (1, 2, 3). The position uses it as well: (2, 3) goes to (4, 6), not (2,
  // 6).
  Shape c = circle * Vec(1, 2, 3);
  EXPECT_EQ(c.circle.r, 2);
  EXPECT_EQ(c.circle.pos, Vec2(4, 6));
  // A rectangle does scale per axis, and the z factor is ignored.
  Shape r = rect * Vec(2, 3, 4);
  EXPECT_EQ(r.rect.min, Vec2(2, 6));
  EXPECT_EQ(r.rect.max, Vec2(6, 12));
  r = rect * 2.0f;
  EXPECT_EQ(r.rect.max, Vec2(6, 8));
  Shape pt = Shape(Vec(1, 2, 3)) * Vec(2, 3, 4);
  EXPECT_EQ(pt.point, Vec(2, 6, 12));
  pt = Shape(Vec(1, 2, 3)) * m;
  EXPECT_EQ(pt.point, Vec(1, 2, 3) * m);
  Shape ball = Shape(Ball(1, Vec(1, 2, 3))) * Vec(1, 2, 3);
  EXPECT_EQ(ball.ball.r, 2);
  EXPECT_EQ(ball.ball.pos, Vec(2, 4, 6));
  Shape torus = Shape(Torus(2, 1, Vec(1, 1, 1), Vec(0, 1, 0))) * Vec(3, 3, 3);
  EXPECT_FLOAT_EQ(torus.torus.R, 6);
  Shape box = Shape(Box(Vec(-1, -1, -1), Vec(1, 1, 1))) * m;
  EXPECT_EQ(box.kind, SHAPE_BOX);
  EXPECT_TRUE(Equal(box.box.min, (Box(Vec(-1, -1, -1), Vec(1, 1, 1)) * m).min));
  Shape ob = Shape(OrientedBox(Box(Vec(-1, -1, -1), Vec(1, 1, 1)), MatrixIdentity)) * m;
  // The scale moves into the box and the matrix keeps unit axes, so later code can use those axes
  // as directions.
  EXPECT_NEAR(ob.obox.box.max.x, 2, 1e-5f);
  EXPECT_NEAR(ob.obox.matrix.x.length(), 1, 1e-5f);
  Shape py = Shape(Pyramid(OrientPos(Vec(0, 0, 1), Vec(0, 1, 0), Vec(0, 0, 0)), 0.5f, 2)) * Vec(1, 2, 3);
  EXPECT_EQ(py.pyramid.h, 4);
  EXPECT_EQ(py.pyramid.scale, 0.5f);

  // Placement matrices.
  EXPECT_EQ(Shape().asMatrix().x, Vec(1, 0, 0));
  EXPECT_EQ(Shape(Vec(1, 2, 3)).asMatrix().pos, Vec(1, 2, 3));
  // A rectangle is placed at its centre, at z = 0.
  EXPECT_EQ(Shape(Rect(0, 0, 2, 4)).asMatrix().pos, Vec(1, 2, 0));
  EXPECT_EQ(Shape(Circle(1, Vec2(2, 3))).asMatrix().pos, Vec(2, 3, 0));
  Matrix em = Shape(Edge(Vec(1, 0, 0), Vec(1, 0, 5))).asMatrix();
  // For an edge, z runs along the edge and the origin is its first point. The kinds with an axis
  // or a normal, tested below, put that on y instead.
  EXPECT_EQ(em.z, Vec(0, 0, 1));
  EXPECT_EQ(em.pos, Vec(1, 0, 0));
  Matrix cm = Shape(Capsule(1, 4, Vec(1, 2, 3), Vec(0, 0, 1))).asMatrix();
  EXPECT_EQ(cm.y, Vec(0, 0, 1));
  EXPECT_EQ(cm.pos, Vec(1, 2, 3));
  Matrix obm;
  obm.setPosDir(Vec(5, 0, 0), Vec(1, 0, 0));
  Matrix om = Shape(OrientedBox(Box(Vec(0, 0, 0), Vec(2, 2, 2)), obm)).asMatrix();
  EXPECT_EQ(om.z, obm.z);
  // The origin is the box's centre carried through its matrix, not the matrix's own position.
  EXPECT_TRUE(Equal(om.pos, Vec(1, 1, 1) * obm));
  Matrix pm = Shape(Plane(Vec(1, 2, 3), Vec(1, 0, 0))).asMatrix();
  EXPECT_EQ(pm.y, Vec(1, 0, 0));
}

TEST(Shape, IntersectDispatch) {
  Shape point(Vec(1, 2, 3));
  EXPECT_TRUE(Intersect(point, Shape(Rect(0, 0, 2, 2))));
  EXPECT_TRUE(Intersect(Shape(Circle(1, Vec2(1, 2))), point));  // z plays no part
  // Two equal points still give false, since this pair has no test; false can therefore mean
  // either no contact or no test.
  EXPECT_FALSE(Intersect(point, Shape(Vec(1, 2, 3))));
  EXPECT_FALSE(Intersect(Shape(Edge(Vec(0, 0, 0), Vec(2, 4, 6))), point));  // on the edge, but the pair is untested
  EXPECT_FALSE(Intersect(Shape(Torus(1, 1, Vec(0, 0, 0), Vec(0, 1, 0))), Shape(Ball(100, Vec(0, 0, 0)))));
  EXPECT_FALSE(Intersect(Shape(Circle(1, Vec2(0, 0))), Shape(Ball(100, Vec(0, 0, 0)))));
  EXPECT_FALSE(Intersect(Shape(OrientedBox(Box(Vec(-9, -9, -9), Vec(9, 9, 9)), MatrixIdentity)), Shape(Rect(0, 0, 1, 1))));
  EXPECT_FALSE(Intersect(Shape(), Shape()));
  EXPECT_TRUE(Intersect(Shape(Vec(0, 0, 0)), Shape(Plane(Vec(0, 0, 0), Vec(0, 1, 0)))));

  // Every pair of kinds, both ways round, against the direct test.
  Rng rng;
  // New random shapes every round, so that pairs are seen both touching and apart.
  for (Int k = 0; k < 60; k++) {
    Matrix om;
    om.setPosDir(rng.vec(-1, 1), rng.dir());
    Vec2 c2(rng(-1, 1), rng(-1, 1));
    Shape shapes[] = {
        Shape(),
        Shape(rng.vec(-1.5f, 1.5f)),
        Shape(Edge(rng.vec(-2, 2), rng.vec(-2, 2))),
        Shape(Rect(c2.x - 1, c2.y - 0.5f, c2.x + 0.5f, c2.y + 1)),
        Shape(Box(rng.vec(-2, 0), rng.vec(0, 2))),
        Shape(OrientedBox(Box(rng.vec(-1, 0), rng.vec(0, 1)), om)),
        Shape(Circle(rng(0.1f, 1), Vec2(rng(-1, 1), rng(-1, 1)))),
        Shape(Ball(rng(0.1f, 1), rng.vec(-1.5f, 1.5f))),
        Shape(Capsule(rng(0.1f, 1), rng(0.5f, 3), rng.vec(-1.5f, 1.5f), rng.dir())),
        Shape(Tube(rng(0.1f, 1), rng(0.5f, 3), rng.vec(-1.5f, 1.5f), rng.dir())),
        Shape(Torus(1, 0.3f, rng.vec(-1, 1), rng.dir())),
        Shape(Cone(rng(0, 1), rng(0, 1), rng(0.5f, 2), rng.vec(-1, 1), rng.dir())),
        Shape(Pyramid(OrientPos(rng.vec(-1, 1), rng.dir()), rng(0.2f, 1), rng(0.5f, 2))),
        Shape(Plane(rng.vec(-1, 1), rng.dir())),
    };
    // Stops the build when the number of kinds changes without this list, which the loops below
    // index by kind.
    static_assert(Elms(shapes) == SHAPE_NUM);
    for (Int a = 0; a < Int(SHAPE_NUM); a++) {
      // The list must follow the order of the kind numbers, or the fixed indices used below would
      // name the wrong shapes.
      ASSERT_EQ(shapes[a].kind, UInt(a));
      // The dispatch must not depend on which shape comes first, whether or not the pair has a
      // test.
      for (Int b = 0; b < Int(SHAPE_NUM); b++) EXPECT_EQ(Intersect(shapes[a], shapes[b]), Intersect(shapes[b], shapes[a])) << a << " " << b;
    }
    // Short names for the kinds that have a direct test; none at 0 and the torus at 10 are left
    // out.
    const Shape &P = shapes[1], &E = shapes[2], &R = shapes[3], &B = shapes[4], &O = shapes[5], &C = shapes[6],
                &L = shapes[7], &K = shapes[8], &T = shapes[9], &N = shapes[11], &Y = shapes[12], &Q = shapes[13];
    EXPECT_EQ(Intersect(P, B), Intersect(P.point, B.box));
    EXPECT_EQ(Intersect(P, O), Intersect(P.point, O.obox));
    EXPECT_EQ(Intersect(P, L), Intersect(P.point, L.ball));
    EXPECT_EQ(Intersect(P, K), Intersect(P.point, K.capsule));
    EXPECT_EQ(Intersect(P, T), Intersect(P.point, T.tube));
    EXPECT_EQ(Intersect(P, N), Intersect(P.point, N.cone));
    EXPECT_EQ(Intersect(P, Y), Intersect(P.point, Y.pyramid));
    EXPECT_EQ(Intersect(P, Q), Intersect(P.point, Q.plane));
    // Against flat shapes a point takes part with only its x and y.
    EXPECT_EQ(Intersect(P, R), Inside(P.point.xy(), R.rect));
    EXPECT_EQ(Intersect(P, C), Intersect(P.point.xy(), C.circle));
    EXPECT_EQ(Intersect(E, B), Intersect(E.edge, B.box));
    EXPECT_EQ(Intersect(E, O), Intersect(E.edge, O.obox));
    EXPECT_EQ(Intersect(E, L), Intersect(E.edge, L.ball));
    EXPECT_EQ(Intersect(E, K), Intersect(E.edge, K.capsule));
    EXPECT_EQ(Intersect(E, T), Intersect(E.edge, T.tube));
    EXPECT_EQ(Intersect(R, B), Intersect(R.rect, B.box));
    EXPECT_EQ(Intersect(R, C), Intersect(R.rect, C.circle));
    EXPECT_EQ(Intersect(R, R), true);
    EXPECT_EQ(Intersect(B, O), Intersect(B.box, O.obox));
    EXPECT_EQ(Intersect(B, L), Intersect(B.box, L.ball));
    EXPECT_EQ(Intersect(B, K), Intersect(B.box, K.capsule));
    EXPECT_EQ(Intersect(O, O), true);
    EXPECT_EQ(Intersect(O, L), Intersect(O.obox, L.ball));
    EXPECT_EQ(Intersect(O, K), Intersect(O.obox, K.capsule));
    EXPECT_EQ(Intersect(L, K), Intersect(L.ball, K.capsule));
    EXPECT_EQ(Intersect(K, K), true);
    // Two shapes of one kind reach the test in the order given.
    const Shape &O2 = Shape(OrientedBox(Box(rng.vec(-1, 0), rng.vec(0, 1)), om * Matrix3().setRotateX(rng(0, 3)))),
                &K2 = Shape(Capsule(rng(0.1f, 1), rng(0.5f, 3), rng.vec(-1.5f, 1.5f), rng.dir()));
    // Both orders are checked against the direct call with the same order, since a test on two
    // shapes of one kind need not treat its arguments alike.
    EXPECT_EQ(Intersect(O, O2), Intersect(O.obox, O2.obox));
    EXPECT_EQ(Intersect(O2, O), Intersect(O2.obox, O.obox));
    EXPECT_EQ(Intersect(K, K2), Intersect(K.capsule, K2.capsule));
    EXPECT_EQ(Intersect(K2, K), Intersect(K2.capsule, K.capsule));
    for (Int b = 0; b < Int(SHAPE_NUM); b++) EXPECT_FALSE(Intersect(shapes[10], shapes[b]));  // torus
    // Pairs without a test, even where the shapes plainly meet.
    EXPECT_FALSE(Intersect(E, E));
    EXPECT_FALSE(Intersect(T, T));
    EXPECT_FALSE(Intersect(N, N));
    EXPECT_FALSE(Intersect(Y, Y));
    EXPECT_FALSE(Intersect(Q, Q));
    // The ball's centre is the cone's own position, so they surely overlap and false can only come
    // from the missing pair.
    EXPECT_FALSE(Intersect(Shape(Ball(100, N.cone.pos)), N));
    EXPECT_FALSE(Intersect(Shape(Box(Vec(-100, -100, -100), Vec(100, 100, 100))), Y));
    EXPECT_FALSE(Intersect(Shape(Box(Vec(-100, -100, -100), Vec(100, 100, 100))), Q));
    // Starts at 2 because the point at 1 does have a test against a circle, as do the two kinds
    // skipped below.
    for (Int b = 2; b < Int(SHAPE_NUM); b++)
      if (b != SHAPE_RECT && b != SHAPE_CIRCLE) { EXPECT_FALSE(Intersect(C, shapes[b])) << b; }
  }
}
