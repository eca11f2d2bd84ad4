/*
 * Pins the results of the vector math on small inputs that can be worked out by hand. Most
 * expectations are exact rather than within a tolerance, so a change in the order of operations or
 * in rounding can fail a test. Edge cases get the same attention as ordinary values: zero vectors,
 * negative zero, NaN, integer wrap-around, null arrays and ties. Each test builds its own vectors
 * and depends on no other test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math/matrix.h"
#include "math/rect.h"

using namespace ZR;

// Copying the bytes reads the bit pattern without breaking the aliasing rules, as a pointer cast
// would.
static UInt Bits(Flt f) { UInt b; std::memcpy(&b, &f, 4); return b; }

TEST(Vec, Epsilon) {
  // These are the bits of 3.5e-5f, so the next line tests a difference of exactly EPS, which still
  // counts as equal.
  EXPECT_EQ(Bits(EPS), 0x3812CCF7u);
  EXPECT_TRUE(Equal(Vec2(0, 0), Vec2(3.5e-5f, 0)));
  EXPECT_FALSE(Equal(Vec2(0, 0), Vec2(3.6e-5f, 0)));
  EXPECT_TRUE(Equal(Vec(1, 2, 3), Vec(1.1f, 2, 3), 0.11f));
  EXPECT_FALSE(Equal(Vec(1, 2, 3), Vec(1, 2, 3.2f), 0.11f));
}

TEST(Vec, NormalizeAndLength) {
  Vec z(0, 0, 0);
  // The return value is the length before the change. A zero vector returns 0 and stays zero
  // instead of turning into NaN.
  EXPECT_EQ(z.normalize(), 0);
  EXPECT_EQ(z, Vec(0, 0, 0));
  Vec2 v(3, 4);
  EXPECT_EQ(v.normalize(), 5);
  EXPECT_EQ(v, Vec2(0.6f, 0.8f));
  Vec w(0, 3, 4);
  // Also returns the old length, 5; the vector is scaled by 10 / 5 = 2.
  EXPECT_EQ(w.setLength(10), 5);
  EXPECT_EQ(w, Vec(0, 6, 8));
  Vec c(0, 3, 4);
  c.clampLength(1);
  EXPECT_FLOAT_EQ(c.length(), 1);
  c = Vec(0, 3, 4);
  // The limit only shortens: a length of 5 is below 6, so nothing changes.
  c.clampLength(6);
  EXPECT_EQ(c, Vec(0, 3, 4));
  DblVec4 d(0, 0, 3, 4);
  EXPECT_EQ(d.normalize(), 5);
  EXPECT_EQ(d, DblVec4(0, 0, 0.6, 0.8));
  EXPECT_EQ(Dist(Vec(1, 1, 1), Vec(1, 1, 1)), 0);
  EXPECT_EQ(Dist(Vec2(0, 0), Vec2(3, 4)), 5);
  EXPECT_EQ(Dist2(IntVec2(1, 2), IntVec2(4, 6)), 25);
}

TEST(Vec, Perpendiculars) {
  struct { Vec in, out; } cases[] = {
      {Vec(1, 0, 0), Vec(0, 1, 0)},  // y²+z² not greater than x²: the second form
      {Vec(0, 1, 0), Vec(0, 0, -1)},
      {Vec(0, 0, 1), Vec(0, 1, -0.0f)},
      {Vec(0, 0, 0), Vec(0, 0, 0)},
  };
  for (auto& c : cases) {
    Vec p = PerpN(c.in);
    EXPECT_EQ(p, c.out);
    // == treats 0 and -0 as equal, so the sign of z, expected negative for (0, 0, 1), needs a
    // check of its own.
    EXPECT_EQ(std::signbit(p.z), std::signbit(c.out.z));
  }
  EXPECT_EQ(PerpN(Vec2(0, 2)), Vec2(1, 0));
  // The 2D perpendicular is (y, -x), with the length kept; PerpN above also scales it to 1.
  EXPECT_EQ(Perp(IntVec2(2, 3)), IntVec2(3, -2));
  EXPECT_EQ(Perp(DblVec(1, 2, 0)), DblVec(0, 0, -2));
  EXPECT_EQ(Cross(Vec(1, 0, 0), Vec(0, 1, 0)), Vec(0, 0, 1));
  EXPECT_EQ(CrossN(Vec(2, 0, 0), Vec(0, 3, 0)), Vec(0, 0, 1));
  // Parallel vectors have a zero cross product, which must stay zero when normalized.
  EXPECT_EQ(CrossN(Vec(2, 0, 0), Vec(4, 0, 0)), Vec(0, 0, 0));
  EXPECT_EQ(Cross(Vec2(1, 2), Vec2(3, 4)), -2);
}

TEST(Vec, CompareAndEquality) {
  EXPECT_EQ(Compare(Vec2(1, 2), Vec2(1, 3)), -1);
  EXPECT_EQ(Compare(Vec2(1, 3), Vec2(1, 2)), 1);
  EXPECT_EQ(Compare(Vec(1, 2, 3), Vec(1, 2, 3)), 0);
  Flt nan = std::nanf("");
  EXPECT_EQ(Compare(Vec2(nan, 1), Vec2(0, 2)), -1);  // NaN passes to the next component
  EXPECT_EQ(Compare(IntVec4(1, 2, 3, 4), IntVec4(1, 2, 3, -4)), 1);
  // As a signed byte 200 would be -56 and sort below 100.
  EXPECT_EQ(Compare(ByteVec(1, 200, 0), ByteVec(1, 100, 0)), 1);  // unsigned
  EXPECT_EQ(Compare(DblVec(1, 2, 3), DblVec(1, 2, 4)), -1);
  Vec a(nan, 0, 0), b = a;
  // NaN differs from itself, so even a copy with identical bits is unequal; comparing the memory
  // would get this wrong.
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(Vec4(nan, 0, 0, 0) != Vec4(nan, 0, 0, 0));
}

TEST(Vec, Negate) {
  Vec v(0, 1, -2);
  v.negate();
  // Negating 0 must flip its sign bit; computing 0 - x would give +0.
  EXPECT_TRUE(std::signbit(v.x));
  EXPECT_EQ(v, Vec(0, -1, 2));
  IntVec2 i(INT32_MIN, 3);
  i.negate();
  // INT32_MIN wraps back to itself, since +2147483648 doesn't fit.
  EXPECT_EQ(i, IntVec2(INT32_MIN, -3));
  Vec arr[2] = {Vec(1, 2, 3), Vec(-1, 0, 0)};
  Negate(arr, 2);
  EXPECT_EQ(arr[0], Vec(-1, -2, -3));
  // A null array is skipped even with a count; the test passes by not crashing.
  Negate(nullptr, 5);
}

TEST(Vec, MaxIndexReverseBounds) {
  // On a tie the lowest index wins: 0 here, 1 for the two sevens below.
  EXPECT_EQ(MaxIndex(5, 5, 1, 0), 0);
  EXPECT_EQ(MaxIndex(1, 7, 7, 2), 1);
  EXPECT_EQ(MaxIndex(1, 2, 3, 4), 3);
  IntVec t[1] = {IntVec(1, 2, 3)};
  // The components inside each element are reversed, not the order of the elements, which is why
  // one element is enough.
  Reverse(t, 1);
  EXPECT_EQ(t[0], IntVec(3, 2, 1));
  IntVec4 q[1] = {IntVec4(1, 2, 3, 4)};
  Reverse(q, 1);
  EXPECT_EQ(q[0], IntVec4(4, 3, 2, 1));
  IntVec2 e[1] = {IntVec2(1, 2)};
  Reverse(e, 1);
  EXPECT_EQ(e[0], IntVec2(2, 1));

  Vec min(7, 7, 7), max(8, 8, 8);
  EXPECT_FALSE(Bounds((const Vec*)nullptr, 3, min, max));
  Vec pts[3] = {Vec(1, 5, 0), Vec(-1, 6, 2), Vec(3, 4, -2)};
  EXPECT_FALSE(Bounds(pts, 0, min, max));
  // Both failed calls above must leave min and max as they were.
  EXPECT_EQ(min, Vec(7, 7, 7));
  EXPECT_TRUE(Bounds(pts, 3, min, max));
  EXPECT_EQ(min, Vec(-1, 4, -2));
  EXPECT_EQ(max, Vec(3, 6, 2));
}

TEST(Vec, ClampRotateMirror) {
  // clamp accepts a type of the caller's own that has min and max, not just the engine's
  // rectangles.
  struct R { Vec2 min, max; } rect{Vec2(0, 0), Vec2(2, 2)};
  Vec2 v(-1, 5);
  v.clamp(rect);
  EXPECT_EQ(v, Vec2(0, 2));
  struct RI { IntVec2 min, max; } ri{IntVec2(0, 0), IntVec2(2, 2)};
  IntVec2 iv(3, -1);
  iv.clamp(ri);
  EXPECT_EQ(iv, IntVec2(2, 0));
  // The engine's rectangles, per axis: below min becomes min, else above max becomes max.
  struct { Vec2 in, out; } flt[] = {
      {Vec2(-1, 5), Vec2(0, 2)}, {Vec2(1, 1), Vec2(1, 1)}, {Vec2(3, -0.5f), Vec2(2, 0)}, {Vec2(2, 0), Vec2(2, 0)},
  };
  for (auto& c : flt) EXPECT_EQ(Vec2(c.in).clamp(Rect(0, 0, 2, 2)), c.out);
  EXPECT_EQ(IntVec2(-7, 9).clamp(RectI(-2, 0, 4, 3)), IntVec2(-2, 3));
  Vec2 r(1, 0);
  r.rotate(PI_2);
  // A quarter turn takes +x to +y; the float cosine of PI_2 isn't exactly 0, hence the tolerance.
  EXPECT_TRUE(Equal(r, Vec2(0, 1)));
  EXPECT_EQ(Mirror(Vec(1, -1, 0), Vec(0, 1, 0)), Vec(1, 1, 0));
  // Here the plane is y = 1: a point 2 above it lands 2 below, at -1.
  EXPECT_EQ(Mirror(Vec(1, 3, 0), Vec(0, 1, 0), Vec(0, 1, 0)), Vec(1, -1, 0));
}

TEST(Vec, IntegerDistanceWraps) {
  // Far-apart grid cells overflow the Int square: the result wraps instead of
  // being undefined.
  EXPECT_EQ(Dist2(IntVec2(INT32_MIN, 0), IntVec2(INT32_MAX, 0)), 1);
  // 65536² is 2³², whose low 32 bits are 0, so distinct cells can be at distance 0. In the line
  // above the difference itself wraps to 1 or -1.
  EXPECT_EQ(Dist2(IntVec2(0, 65536), IntVec2(0, 0)), 0);
  EXPECT_EQ(Dist2(IntVec2(-3, 4), IntVec2(0, 0)), 25);
}

TEST(Vec, DoubleVectorsInPlace) {
  DblVec4 s(1.5, -0.5, 0.25, std::nan(""));
  s.sat();
  EXPECT_EQ(s.x, 1);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.z, 0.25);
  EXPECT_TRUE(std::isnan(s.w));  // a NaN stays
  DblVec a(-0.0, -2, 3);
  a.abs();
  // A test for x < 0 would miss -0 and leave its sign set.
  EXPECT_FALSE(std::signbit(a.x));
  EXPECT_EQ(a, DblVec(0, 2, 3));
  DblVec2 n(0, 0);
  EXPECT_EQ(n.normalize(), 0);
  EXPECT_EQ(n, DblVec2(0, 0));
  DblVec m(0, 3, 4);
  EXPECT_EQ(m.normalize(), 5);
  // In double 3 * (1 / 5.0) is 0.6000000000000001, not 0.6, so the expected value repeats the
  // computation.
  EXPECT_EQ(m, DblVec(0, 3 * (1 / 5.0), 4 * (1 / 5.0)));  // one reciprocal, then products
  EXPECT_EQ(Cross(DblVec(1, 0, 0), DblVec(0, 1, 0)), DblVec(0, 0, 1));
  Vec2 v(3, 4);
  EXPECT_EQ(v.setLength(10), 5);
  EXPECT_EQ(v, Vec2(6, 8));
  Vec c(0, 3, 4);
  c.clampLength(-2);  // a negative limit acts through its square
  // 25 exceeds (-2)² = 4, so the vector is scaled by -2 / 5: its length becomes 2 and its
  // direction reverses.
  EXPECT_EQ(c, Vec(0, 3 * (-2 / 5.0f), 4 * (-2 / 5.0f)));
}
