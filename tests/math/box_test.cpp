/*
 * Checks boxes, oriented boxes and the box grid in two ways: against values worked out by hand,
 * and against brute-force sampling of random shapes. Each random test builds its own Rng from the
 * same seed, so a case depends on the draws made before it, and adding a draw changes the later
 * cases of that test. A sample found inside both shapes proves an overlap, but finding none proves
 * nothing unless a margin is allowed for the gaps between samples.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "math/shape.h"

using namespace ZR;

namespace {
// A xorshift generator. The state must not be zero, since shifts and xors of zero stay zero and
// every draw would then be the same.
struct Rng {
  ULong s = 0x2545F4914F6CDD1Dull;
  // The top 53 bits of the state, as many as a Dbl holds exactly, are divided by 2^53 to give a
  // fraction from 0 to below 1. Narrowing it to Flt can still round up to 1, so hi itself may come
  // out.
  Flt operator()(Flt lo, Flt hi) {
    s ^= s << 13; s ^= s >> 7; s ^= s << 17;
    return lo + Flt(Dbl(s >> 11) / Dbl(1ull << 53)) * (hi - lo);
  }
  // x and y are drawn into locals first because C++ does not fix the order in which call arguments
  // are evaluated, and the components could otherwise swap between compilers.
  Vec vec(Flt lo, Flt hi) { Flt x = (*this)(lo, hi), y = (*this)(lo, hi); return Vec(x, y, (*this)(lo, hi)); }
  // Points outside the unit ball are thrown away, or directions would crowd towards the corners of
  // the cube. Those shorter than 0.1 go too, so that normalizing does not divide by almost
  // nothing.
  Vec dir() { Vec v; do v = vec(-1, 1); while (v.length2() < 0.01f || v.length2() > 1); v.normalize(); return v; }
  Matrix rotation(const Vec& pos) {
    Matrix m;
    m.setPosDir(pos, dir());
    return m;
  }
};
}  // namespace

static void ExpectBox(const Box& b, Vec min, Vec max, Flt eps = 1e-5f) {
  EXPECT_TRUE(Equal(b.min, min, eps)) << b.min.x << " " << b.min.y << " " << b.min.z;
  EXPECT_TRUE(Equal(b.max, max, eps)) << b.max.x << " " << b.max.y << " " << b.max.z;
}

TEST(Box, FromPointsAndShapes) {
  // Starts with a box away from the origin, so the failed from below is seen to reset it and not
  // merely to leave it alone.
  Box b(Vec(5, 5, 5), Vec(6, 6, 6));
  EXPECT_FALSE(b.from(nullptr, 3));
  ExpectBox(b, Vec(0, 0, 0), Vec(0, 0, 0));
  Vec pts[3] = {Vec(1, -2, 3), Vec(-1, 4, 0), Vec(0, 0, 7)};
  EXPECT_TRUE(b.from(pts, 3));
  ExpectBox(b, Vec(-1, -2, 0), Vec(1, 4, 7));
  EXPECT_FALSE(b.from(pts, 0));
  ExpectBox(b, Vec(0, 0, 0), Vec(0, 0, 0));

  Vec up(0, 1, 0);
  // The capsule's height of 4 includes its round ends: y runs from -2 to 2, where a straight part
  // of 4 would reach 3 with the radius of 1.
  ExpectBox(Box(Capsule(1, 4, Vec(0, 0, 0), up)), Vec(-1, -2, -1), Vec(1, 2, 1));
  ExpectBox(Box(Tube(1, 4, Vec(0, 0, 0), up)), Vec(-1, -2, -1), Vec(1, 2, 1));
  ExpectBox(Box(Torus(2, 0.5f, Vec(0, 0, 0), up)), Vec(-2.5f, -0.5f, -2.5f), Vec(2.5f, 0.5f, 2.5f));
  ExpectBox(Box(Ball(2, Vec(1, 2, 3))), Vec(-1, 0, 1), Vec(3, 4, 5));
  ExpectBox(Box(Circle(1, Vec2(2, 3))), Vec(1, 2, 0), Vec(3, 4, 0));
  ExpectBox(Box(Rect(1, 2, 3, 4)), Vec(1, 2, 0), Vec(3, 4, 0));
  ExpectBox(Box(Edge(Vec(1, 5, 0), Vec(0, 2, 3))), Vec(0, 2, 0), Vec(1, 5, 3));
  // A cone stands on its position, while the capsule and tube are centred on theirs: y runs from 0
  // to 3, and the wider end of 2 sets x and z.
  ExpectBox(Box(Cone(2, 1, 3, Vec(0, 0, 0), up)), Vec(-2, 0, -2), Vec(2, 3, 2));
  ExpectBox(Box(Pyramid(OrientPos(Vec(0, 0, 1), Vec(0, 1, 0), Vec(0, 0, 0)), 0.5f, 2)), Vec(-1, -1, 0), Vec(1, 1, 2));
  ExpectBox(Box(Shape()), Vec(0, 0, 0), Vec(0, 0, 0));
  ExpectBox(Box(Shape(Plane(Vec(1, 1, 1), up))), Vec(0, 0, 0), Vec(0, 0, 0));
  ExpectBox(Box(Shape(Vec(1, 2, 3))), Vec(1, 2, 3), Vec(1, 2, 3));
  ExpectBox(Box(Shape(Ball(2, Vec(1, 2, 3)))), Vec(-1, 0, 1), Vec(3, 4, 5));

  // The bounds of the round shapes hold every sample of their surface and
  // are reached by them.
  Rng rng;
  for (Int k = 0; k < 50; k++) {
    Vec axis = rng.dir(), pos = rng.vec(-3, 3);
    Vec u = PerpN(axis), w = Cross(axis, u);
    Tube t(rng(0.1f, 2), rng(0.1f, 3), pos, axis);
    Torus tor(rng(1, 3), rng(0.1f, 0.9f), pos, axis);
    Cone cone(rng(0, 2), rng(0, 2), rng(0.1f, 3), pos, axis);
    Box bt(t), btor(tor), bcone(cone), seen_t(pos, pos), seen_tor(pos, pos), seen_cone(pos, pos);
    // Steps of half a degree miss an extreme by at most a quarter of one, which shortens the reach
    // by about one part in 100000, far below the 0.01 allowed after the loop.
    for (Int i = 0; i < 720; i++) {
      Flt a = i * (PI2 / 720);
      Vec radial = w * Cos(a) + u * Sin(a);
      for (Flt s : {-0.5f, 0.5f}) {
        Vec p = pos + radial * t.r + axis * (t.h * s);
        // The extend methods change the box they are called on, so a copy is widened and bt keeps
        // its true bounds for the comparison after the loop.
        EXPECT_TRUE(Intersect(p, Box(bt).extendX(1e-4f).extendY(1e-4f).extendZ(1e-4f))) << k;
        seen_t.include(p);
      }
      for (Vec p : {pos + radial * cone.r_low, pos + radial * cone.r_high + axis * cone.h}) {
        EXPECT_TRUE(Intersect(p, Box(bcone).extendX(1e-4f).extendY(1e-4f).extendZ(1e-4f))) << k;
        seen_cone.include(p);
      }
      for (Int j = 0; j < 8; j++) {
        Flt b = j * (PI2 / 8);
        Vec p = pos + radial * (tor.R + tor.r * Cos(b)) + axis * (tor.r * Sin(b));
        EXPECT_TRUE(Intersect(p, Box(btor).extendX(1e-4f).extendY(1e-4f).extendZ(1e-4f))) << k;
      }
    }
    ExpectBox(seen_t, bt.min, bt.max, 0.01f);
    ExpectBox(seen_cone, bcone.min, bcone.max, 0.01f);
  }
}

TEST(Box, OrientedBounds) {
  Rng rng;
  for (Int k = 0; k < 50; k++) {
    OrientedBox o(Box(rng.vec(-2, 0), rng.vec(0.1f, 2)), rng.rotation(rng.vec(-5, 5)));
    Vec c[8], c2[8];
    o.corners(c);
    Box direct;
    direct.from(c, 8);
    // A box is convex, so its extremes along each world axis lie at corners, and the bounds of the
    // eight corners are the exact answer.
    ExpectBox(Box(o), direct.min, direct.max, 1e-4f);
    o.box.corners(c2);
    for (Int i = 0; i < 8; i++) EXPECT_TRUE(Equal(c[i], c2[i] * o.matrix, 1e-4f));
    EXPECT_TRUE(Equal(o.center(), o.box.center() * o.matrix));
  }
  Box b(Vec(0, 0, 0), Vec(1, 2, 3));
  Vec c[8];
  b.corners(c);
  EXPECT_EQ(c[0], Vec(0, 0, 0));
  EXPECT_EQ(c[1], Vec(1, 0, 0));
  EXPECT_EQ(c[2], Vec(0, 2, 0));
  EXPECT_EQ(c[7], Vec(1, 2, 3));
}

TEST(Box, Modify) {
  Box b(Vec(0, 0, 0), Vec(1, 1, 1));
  b.include(Vec(2, -1, 0.5f));
  ExpectBox(b, Vec(0, -1, 0), Vec(2, 1, 1));
  b.include(Box(Vec(-1, 0, 0), Vec(0, 0, 5)));
  ExpectBox(b, Vec(-1, -1, 0), Vec(2, 1, 5));
  b.extendX(1).extendY(2).extendZ(3);
  ExpectBox(b, Vec(-2, -3, -3), Vec(3, 3, 8));

  Matrix m;
  m.setRotateZ(PI_2);
  m.pos = Vec(10, 0, 0);
  // The quarter turn takes (x, y) to (-y, x), so the 2 by 1 base covers x -1..0 and y 0..2 before
  // 10 is added to x.
  Box r = Box(Vec(0, 0, 0), Vec(2, 1, 1)) * m;
  ExpectBox(r, Vec(9, 0, 0), Vec(10, 2, 1), 1e-5f);

  // The scale of the matrix moves into the box.
  OrientedBox o(Box(Vec(-1, -1, -1), Vec(1, 1, 1)), MatrixIdentity);
  Matrix s;
  s.setScalePos(Vec(2, 3, 4), Vec(1, 0, 0));
  o.mul(s);
  ExpectBox(o.box, Vec(-2, -3, -4), Vec(2, 3, 4));
  EXPECT_EQ(o.matrix.x, Vec(1, 0, 0));
  EXPECT_EQ(o.matrix.z, Vec(0, 0, 1));
  EXPECT_EQ(o.matrix.pos, Vec(1, 0, 0));
  // With true the scale stays in the matrix: its y axis becomes (0, 3, 0) and the box keeps its
  // size.
  OrientedBox kept(Box(Vec(-1, -1, -1), Vec(1, 1, 1)), MatrixIdentity);
  kept.mul(s, true);
  EXPECT_EQ(kept.matrix.y, Vec(0, 3, 0));
  ExpectBox(kept.box, Vec(-1, -1, -1), Vec(1, 1, 1));

  o = OrientedBox(Box(Vec(-1, -1, -1), Vec(1, 1, 1)), MatrixIdentity);
  o.matrix.pos = Vec(1, 1, 1);
  // Scaling is about the world origin, so the position is multiplied along with the box: (1, 1, 1)
  // moves to (2, 3, 4).
  o.scale(Vec(2, 3, 4));
  ExpectBox(o.box, Vec(-2, -3, -4), Vec(2, 3, 4));
  EXPECT_EQ(o.matrix.pos, Vec(2, 3, 4));
  o.scale(0.5f);
  ExpectBox(o.box, Vec(-1, -1.5f, -2), Vec(1, 1.5f, 2));
  EXPECT_EQ(o.matrix.pos, Vec(1, 1.5f, 2));
}

TEST(Box, Tests) {
  Box a(Vec(-1, -1, -1), Vec(1, 1, 1));
  EXPECT_TRUE(Intersect(Vec(1, 0, 0), a));  // on a face
  EXPECT_FALSE(Intersect(Vec(1.001f, 0, 0), a));
  EXPECT_TRUE(Intersect(a, Box(Vec(1, 0, 0), Vec(2, 1, 1))));  // touching faces
  EXPECT_FALSE(Intersect(a, Box(Vec(1.01f, 0, 0), Vec(2, 1, 1))));
  EXPECT_TRUE(Inside(Box(Vec(0, 0, 0), Vec(1, 1, 1)), a));
  EXPECT_FALSE(Inside(Box(Vec(0, 0, 0), Vec(1, 1, 1.5f)), a));
  EXPECT_TRUE(Intersect(Rect(0.5f, 0.5f, 3, 3), Box(Vec(-1, -1, 100), Vec(1, 1, 101))));
  EXPECT_FALSE(Intersect(Rect(1.5f, 0.5f, 3, 3), a));

  EXPECT_TRUE(Intersect(Edge(Vec(-5, 0.5f, 0.5f), Vec(5, 0.5f, 0.5f)), a));  // through, both ends outside
  EXPECT_TRUE(Intersect(Edge(Vec(5, 0, 0), Vec(1, 0, 0)), a));               // ending on a face
  EXPECT_FALSE(Intersect(Edge(Vec(-5, 2, 0), Vec(5, 2, 0)), a));
  EXPECT_TRUE(Intersect(Edge(Vec(0, 0, -9), Vec(0, 0, 9)), a));
  EXPECT_TRUE(Intersect(Edge(Vec(0, 5, 0), Vec(0, -5, 0)), a));

  EXPECT_EQ(Dist(Edge(Vec(-5, 0, 0), Vec(5, 0, 0)), a), 0);
  EXPECT_EQ(Dist(Edge(Vec(3, 0, 0), Vec(3, 5, 0)), a), 2);
  // An edge of no length acts as a point: it is 2 away from the box on x and on y, and sqrt(4 + 4)
  // = sqrt(8).
  EXPECT_FLOAT_EQ(Dist(Edge(Vec(3, 3, 1), Vec(3, 3, 1)), a), SqrtS(8.0f));

  EXPECT_TRUE(Intersect(a, Ball(1, Vec(2, 0, 0))));  // touching a face
  EXPECT_FALSE(Intersect(a, Ball(1, Vec(2.01f, 0, 0))));
  // The nearest point of the box is (1, 1, 0), at 0.8 * sqrt(2) = 1.13, although 1.8 is within 1
  // of the face on each axis alone.
  EXPECT_FALSE(Intersect(a, Ball(1, Vec(1.8f, 1.8f, 0))));  // near the edge but outside the rounded corner
}

// Brute force: overlap tests against dense sampling of one shape and the
// exact test of the other, and distances against a dense search.
TEST(Box, TestsAgainstSampling) {
  Rng rng;
  Box a(Vec(-1, -0.5f, -2), Vec(1, 0.5f, 2));
  for (Int k = 0; k < 300; k++) {
    Edge e(rng.vec(-4, 4), rng.vec(-4, 4));
    // Distance by dense search along the segment (the box's nearest point is a clamp).
    Flt best = FLT_MAX;
    Bool hit = false;
    for (Int i = 0; i <= 2000; i++) {
      Vec p = Lerp(e.p[0], e.p[1], i / 2000.0f), q = p;
      q.x = Mid(q.x, a.min.x, a.max.x); q.y = Mid(q.y, a.min.y, a.max.y); q.z = Mid(q.z, a.min.z, a.max.z);
      best = Min(best, Dist(p, q));
      hit |= Intersect(p, a);
    }
    Flt d = Dist(e, a);
    EXPECT_LE(d, best + 1e-4f) << k;
    // An edge is at most 8 * sqrt(3) = 13.9 long, so samples lie no more than 0.007 apart and best
    // can exceed the true distance by less than 0.01.
    EXPECT_GE(d, best - 0.01f) << k;
    if (hit) { EXPECT_TRUE(Intersect(e, a)) << k; }
    if (Intersect(e, a)) { EXPECT_LE(d, 1e-4f) << k; }
    else { EXPECT_GT(d, 0) << k; }

    // Same through an oriented box.
    OrientedBox o(a, rng.rotation(rng.vec(-1, 1)));
    Edge local = e;
    local.div(o.matrix, true);
    EXPECT_EQ(Intersect(e, o), Intersect(local, a));
  }

  for (Int k = 0; k < 400; k++) {
    OrientedBox o(Box(rng.vec(-1.5f, -0.1f), rng.vec(0.1f, 1.5f)), rng.rotation(rng.vec(-3.5f, 3.5f)));
    Box b(rng.vec(-2, 0), rng.vec(0, 2));
    Bool sat = Intersect(b, o);
    EXPECT_EQ(sat, Intersect(o, b));
    OrientedBox ob(b, MatrixIdentity);
    EXPECT_EQ(sat, Intersect(ob, o)) << k;
    EXPECT_EQ(sat, Intersect(o, ob)) << k;
    // A sample of o inside b proves an overlap; then the test must say so.
    Vec s = o.box.size();
    Bool found = false;
    for (Int i = 0; i <= 12 && !found; i++)
      for (Int j = 0; j <= 12 && !found; j++)
        for (Int l = 0; l <= 12 && !found; l++)
          found = Intersect((o.box.min + Vec(s.x * i / 12, s.y * j / 12, s.z * l / 12)) * o.matrix, b);
    if (found) { EXPECT_TRUE(sat) << k; }
    // Disjoint when the test says so: no sample of either inside the other.
    if (!sat) {
      // Only b needs sampling here, since a sample of o inside b with no overlap reported has
      // already failed above.
      Vec bs = b.size();
      for (Int i = 0; i <= 8; i++)
        for (Int j = 0; j <= 8; j++)
          for (Int l = 0; l <= 8; l++)
            EXPECT_FALSE(Intersect(b.min + Vec(bs.x * i / 8, bs.y * j / 8, bs.z * l / 8), o)) << k;
    }
  }

  for (Int k = 0; k < 300; k++) {
    OrientedBox o(Box(rng.vec(-1.5f, -0.1f), rng.vec(0.1f, 1.5f)), rng.rotation(rng.vec(-2, 2)));
    Ball ball(rng(0.1f, 1.5f), rng.vec(-3, 3));
    Capsule cap(rng(0.1f, 1), rng(0.2f, 4), rng.vec(-3, 3), rng.dir());
    Bool hit_ball = false, hit_cap = false;
    Vec s = o.box.size();
    for (Int i = 0; i <= 14; i++)
      for (Int j = 0; j <= 14; j++)
        for (Int l = 0; l <= 14; l++) {
          Vec p = (o.box.min + Vec(s.x * i / 14, s.y * j / 14, s.z * l / 14)) * o.matrix;
          hit_ball |= Intersect(p, ball);
          hit_cap |= Intersect(p, cap);
        }
    if (hit_ball) { EXPECT_TRUE(Intersect(o, ball)) << k; }
    if (hit_cap) { EXPECT_TRUE(Intersect(o, cap)) << k; }
    // Shrinking the ball or the capsule by a margin larger than the sampling
    // step must not leave a hit that no sample saw.
    Flt step = s.length() / 14;
    // step is the diagonal of one sampling cell, so every point of the box has a sample within
    // half of it. Were the smaller ball to touch the box, that sample would lie within r - step /
    // 2 of the centre, and the full ball would have been hit.
    Ball small(ball.r - step, ball.pos);
    if (!hit_ball && small.r > 0) { EXPECT_FALSE(Intersect(o, small)) << k; }
    Capsule thin = cap;
    thin.r -= step;
    // The height includes both round ends, so it loses twice what the radius does. This leaves the
    // inner segment, h / 2 - r to each side, as it was.
    thin.h -= 2 * step;
    if (!hit_cap && thin.r > 0) { EXPECT_FALSE(Intersect(o, thin)) << k; }
    // The axis-aligned forms agree with the oriented ones under the identity.
    OrientedBox id(o.box, MatrixIdentity);
    EXPECT_EQ(Intersect(o.box, ball), Intersect(id, ball));
    EXPECT_EQ(Intersect(o.box, cap), Intersect(id, cap));
  }
}

TEST(Box, Grid) {
  struct Case {
    Vec size;
    Int wanted;
    IntVec cells;
  };
  // With 2 x 3 x 4 and 24 wanted, each cell gets a volume of 1 and so a side of 1. For 100000000
  // in a unit cube the count per side would be about 464, cut to 255. The 4e-13 cube has a volume
  // of 6.4e-38, still a normal float, but 1000 divided by it passes the largest float, so one cell
  // is left.
  const Case cases[] = {
      // Three-dimensional: the counts' product is what was asked, up to 255 a side.
      {Vec(10, 10, 10), 1000, IntVec(10, 10, 10)},
      {Vec(2, 3, 4), 24, IntVec(2, 3, 4)},
      {Vec(1, 1, 1), 1000000, IntVec(100, 100, 100)},
      {Vec(1, 1, 1), 100000000, IntVec(255, 255, 255)},
      {Vec(1e-11f, 1e-11f, 1e-11f), 1000, IntVec(10, 10, 10)},  // small, but all in normal floats
      // Flat: the thin axis gets one cell (also one of no thickness).
      {Vec(100, 1, 100), 100, IntVec(10, 1, 10)},
      {Vec(10, 10, 0), 100, IntVec(10, 10, 1)},
      // Linear: the strictly longest axis takes them all, at most 255.
      {Vec(100, 1, 1), 50, IntVec(50, 1, 1)},
      {Vec(0, 0, 1000), 1000, IntVec(1, 1, 255)},
      {Vec(1e-30f, 0, 0), 50, IntVec(50, 1, 1)},
      // Nothing asked, or nothing to divide: one cell.
      {Vec(10, 10, 10), 0, IntVec(1, 1, 1)},
      {Vec(0, 0, 0), 1000, IntVec(1, 1, 1)},
      // Microscopic: the volume (or area) is no normal float, or the quotient
      // overflows; once these took 255 cells a side.
      {Vec(1e-16f, 1e-16f, 1e-16f), 1000, IntVec(1, 1, 1)},
      {Vec(1e-28f, 1e-28f, 1e-28f), 24, IntVec(1, 1, 1)},
      {Vec(4e-13f, 4e-13f, 4e-13f), 1000, IntVec(1, 1, 1)},
      {Vec(1e-30f, 1e-30f, 0), 1000, IntVec(1, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y << " x " << c.size.z << ", " << c.wanted);
    BoxGrid g;
    g.set(Box(Vec(0, 0, 0), c.size), c.wanted);
    EXPECT_EQ(g.cells, c.cells);
    EXPECT_LE(Long(g.cells.x) * g.cells.y * g.cells.z, Max(c.wanted, 1));
  }

  BoxGrid g;
  g.set(Box(Vec(0, 0, 0), Vec(10, 10, 10)), 1000);
  EXPECT_EQ(g.cell_size, Vec(1, 1, 1));
  g.set(Box(Vec(0, 0, 0), Vec(100, 1, 1)), 50);
  EXPECT_EQ(g.cell_size, Vec(2, 1, 1));
  g.set(Box(Vec(0, 0, 0), Vec(1e-30f, 1e-30f, 0)), 1000);
  EXPECT_EQ(g.cell(Vec(1, 1, 1)), IntVec(0, 0, 0));

  g.set(Box(Vec(0, 0, 0), Vec(10, 10, 10)), 1000);
  EXPECT_EQ(g.cell(Vec(3.5f, 0.2f, 9.9f)), IntVec(3, 0, 9));
  // Points outside go to the nearest cell. So does the max face itself: 10 / 1 gives index 10, one
  // past the last.
  EXPECT_EQ(g.cell(Vec(-5, 50, 10)), IntVec(0, 9, 9));
  // Values far beyond the Int range must still land at the right end, which a plain conversion to
  // Int before limiting would not ensure; NaN goes to cell 0.
  EXPECT_EQ(g.cell(Vec(1e30f, -1e30f, NAN)), IntVec(9, 0, 0));
}
