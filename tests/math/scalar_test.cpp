/*
 * Checks the scalar helpers behind math/vec.h at the inputs where plain arithmetic goes wrong:
 * arguments just outside a function's domain, halves, negative operands, zero divisors and values
 * too big for an Int. The tests share no state, so they can run in any order. Exact comparison is
 * used where the result has to be that very number, and tolerant comparison where rounding is
 * expected. The helpers that change a variable in place are run as short sequences, so a later
 * check there starts from the value the previous call left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math/vec.h"

using namespace ZR;

// Copies the bytes out so that two floats can be compared by bit pattern; a plain float comparison
// would treat 0 and -0 as equal.
static UInt Bits(Flt f) { UInt b; std::memcpy(&b, &f, 4); return b; }

TEST(Scalar, GuardedLibraryCalls) {
  // The literal rounds to the nearest Flt above 1, where std::acos would return NaN.
  EXPECT_EQ(Acos(1.0000001f), 0);
  EXPECT_EQ(Acos(-2.0f), PI);
  EXPECT_EQ(Acos(-2.0), PID);
  EXPECT_EQ(Asin(1.0f), PI_2);
  EXPECT_EQ(Asin(-1.5), -PID_2);
  EXPECT_EQ(SqrtS(-4.0f), 0);
  EXPECT_EQ(SqrtS(0.0f), 0);
  EXPECT_EQ(SqrtS(-4.0), 0);
  EXPECT_EQ(SqrtS(9.0), 3);
  EXPECT_FLOAT_EQ(Cbrt(-8.0f), -2);
  EXPECT_DOUBLE_EQ(Cbrt(27.0), 3);
  EXPECT_EQ(Ctg(0.0), 0);
  EXPECT_DOUBLE_EQ(Ctg(PID / 4), 1 / Dbl(Flt(std::tan(PID / 4))));
  EXPECT_DOUBLE_EQ(Log2(8.0), std::log(8.0) * 1.4426950408889634);
  EXPECT_DOUBLE_EQ(Log(100.0, 10.0), 2);
  EXPECT_EQ(Bits(PI), Bits(Flt(PID)));
}

TEST(Scalar, Rounding) {
  // 1e10f does not fit a 32-bit Int, so a floor that went through one would fail here.
  struct { Flt x, f; } floors[] = {{-0.5f, -1}, {2.0f, 2}, {-3.7f, -4}, {1e10f, 1e10f}, {3.5f, 3}, {-8388609.0f, -8388609.0f}};
  for (auto& c : floors) EXPECT_EQ(Floor(c.x), c.f) << c.x;
  EXPECT_EQ(Floor(-0.5), -1.0);
  EXPECT_EQ(Floor(1e300), 1e300);
  EXPECT_EQ(FloorI(-2.5), -3);
  EXPECT_EQ(CeilI(-2.5), -2);
  EXPECT_EQ(Frac(-0.25), 0.75);
  EXPECT_EQ(Trunc(-2.7), -2);
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
  EXPECT_EQ(Round(2.5f), 3);
  EXPECT_EQ(Round(-2.5f), -3);
  EXPECT_EQ(Round(-0.4f), 0);
  // With a positive divisor the result is never negative, so -1 becomes 4. The built-in remainder
  // is undefined for a zero divisor and for INT32_MIN with -1; both give 0 here.
  EXPECT_EQ(Mod(-1, 5), 4);
  EXPECT_EQ(Mod(7, 5), 2);
  EXPECT_EQ(Mod(3, 0), 0);
  EXPECT_EQ(Mod(INT32_MIN, -1), 0);
  EXPECT_EQ(Clamp(5, 0, 3), 3);
  EXPECT_EQ(Clamp(-1, 0, 3), 0);
  EXPECT_EQ(Sat(1.5f), 1);
  EXPECT_EQ(Sat(-0.5f), 0);
  EXPECT_EQ(ScaleFactor(0.0f), 1);
  EXPECT_EQ(ScaleFactor(1.0f), 2);
  EXPECT_EQ(ScaleFactor(-1.0f), 0.5f);
  EXPECT_TRUE(IsInf(-INFINITY));
  EXPECT_FALSE(IsInf(std::nan("")));
  EXPECT_TRUE(IsNan(std::nan("")));
  EXPECT_FALSE(IsNan(1e308));
}

TEST(Scalar, Angles) {
  EXPECT_FLOAT_EQ(AngleWrap(3 * PI / 2), -PI / 2);
  EXPECT_FLOAT_EQ(AngleWrap(-PI / 2), -PI / 2);
  EXPECT_FLOAT_EQ(AngleWrap(2 * PI), 0);
  // The Flt pi lies above the Dbl pi, so it wraps to the negative side.
  EXPECT_EQ(AngleWrap(3.1415927f), Flt(Dbl(3.1415927f) - 6.283185307179586));
  EXPECT_LT(AngleWrap(3.1415927f), -3.14159f);

  Vec x(1, 0, 0), y(0, 1, 0);
  // The angle is measured from the second argument towards the third, so the negated third gives
  // -PI/2.
  EXPECT_EQ(AngleFast(y, x, y), Flt(PID_2));
  EXPECT_EQ(AngleFast(Vec(-1, 0, 0), x, y), Flt(PID));
  EXPECT_EQ(AngleFast(Vec(0, -1, 0), x, y), Flt(-PID_2));
  EXPECT_EQ(AngleFast(Vec(0, 0, 0), x, y), 0);
  EXPECT_EQ(AngleFast(Vec(1, 0, 0), x, y), 0);
  EXPECT_EQ(AngleBetween(Vec(2, 0, 0), Vec(0, 0, 3)), Flt(std::acos(0.0f)));
  EXPECT_EQ(AngleBetween(Vec(2, 0, 0), Vec(-1, 0, 0)), PI);
  EXPECT_EQ(AngleBetween(Vec(2, 0, 0), Vec(1, 0, 0)), 0);
  EXPECT_EQ(Angle(Vec2(0, 1)), std::atan2(1.0f, 0.0f));
}

TEST(Scalar, EasingCurves) {
  Flt (*curves[])(Flt) = {SmoothSqr, SmoothCube, SmoothCube2, SmoothSextic, SmoothSin};
  for (auto f : curves) {
    EXPECT_EQ(f(0), 0);
    EXPECT_NEAR(f(1), 1, 1e-6f);
    // Inputs outside 0..1 are clamped to the nearer end.
    EXPECT_EQ(f(-3), f(0));
    EXPECT_EQ(f(7), f(1));
  }
  EXPECT_EQ(SmoothCube(0.5f), 0.5f);
  // The lower half is 2x², so 0.25 gives 0.125; the upper half mirrors it, 1 - 2 * 0.25² = 0.875.
  EXPECT_EQ(SmoothSqr(0.25f), 0.125f);
  EXPECT_EQ(SmoothSqr(0.75f), 0.875f);
  EXPECT_EQ(SmoothCube2(0.75f), 1 - 4 * 0.25f * 0.25f * 0.25f);
  EXPECT_EQ(SmoothPow(0.25f, 2), 0.125f);
  EXPECT_EQ(SmoothPow(-1, 2), 0);
  EXPECT_EQ(SmoothPow(2, 2), 1);
  for (Flt x : {0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 1.0f}) EXPECT_FLOAT_EQ(SmoothPinch(x, 1), x);
  EXPECT_EQ(Pinch(0, 3), 0);
  EXPECT_EQ(Pinch(1, 3), 1);
  EXPECT_GT(Pinch(0.5f, 3), 0.5f);
  EXPECT_EQ(SmoothCubeBell(0), 1);
  EXPECT_EQ(SmoothCubeBell(1), 0);
  EXPECT_EQ(SmoothCubeBell(-0.5f), 0.5f);
  EXPECT_TRUE(std::isnan(SmoothCube(std::nanf(""))));
}

TEST(Scalar, CatmullRom) {
  EXPECT_EQ(LerpCatmullRom(1.0f, 2.0f, 4.0f, 8.0f, 0), 2);
  EXPECT_EQ(LerpCatmullRom(1.0f, 2.0f, 4.0f, 8.0f, 1), 4);
  Vec a(1, 2, 3), b(4, 5, 6), c(7, 8, 9), d(0, 0, 0);
  EXPECT_EQ(LerpCatmullRom(a, b, c, d, 0), b);
  EXPECT_EQ(LerpCatmullRom(a, b, c, d, 1), c);
  // Halfway, the inner weights are 9/16 and the outer ones -1/16, which add up to 1.
  Vec4 w = LerpCatmullRomWeights(0.5f);
  EXPECT_EQ(w.x, -0.0625f);
  EXPECT_EQ(w.y, 0.5625f);
  EXPECT_EQ(w.w, -0.0625f);
  EXPECT_EQ(w.z, 0.5625f);
}

TEST(Scalar, Approach) {
  Flt v = 0.05f;
  // The step 0.1 is longer than the remaining 0.05, so the value stops on the target.
  AdjustDir(v, 0, 0.1f);
  EXPECT_EQ(v, 0);
  v = -0.5f;
  AdjustDir(v, 0, 0.1f, 0.2f);
  // With two steps given, this rise uses the last one: -0.5 + 0.2.
  EXPECT_EQ(v, -0.3f);
  v = 0.95f;
  AdjustDir(v, 1, 0.1f);
  EXPECT_EQ(v, 1);
  v = 0;
  AdjustDir(v, 0, 0.1f);
  EXPECT_EQ(v, 0);

  v = 0.95f;
  AdjustBool(v, true, 0.1f);
  EXPECT_EQ(v, 1);
  AdjustBool(v, false, 0.25f, 0.5f);
  EXPECT_EQ(v, 0.5f);
  // The second flag makes it jump; a step of 0.1 would only reach 0.6.
  AdjustBool(v, true, true, 0.1f);
  EXPECT_EQ(v, 1);

  v = 10;
  AdjustTime(v, 2, 0.5f, 1);
  // Half the remaining distance goes per unit of time: 10 is 8 away from 2, so 4 is left.
  EXPECT_EQ(v, 6);
  AdjustTime(v, 2, 0.5f, 0);
  EXPECT_EQ(v, 6);
  Vec p(10, 0, -2);
  AdjustTime(p, Vec(2, 0, 0), 0.5f, 1);
  EXPECT_EQ(p, Vec(6, 0, -1));
}

TEST(Scalar, Solve) {
  Flt x = 7, y = 7;
  EXPECT_EQ(Solve(1, 0, 0, 1, 3, 4, x, y), 1);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  x = y = 7;
  EXPECT_EQ(Solve(1, 2, 2, 4, 1, 1, x, y), 0);
  // Both right-hand sides zero give -1, and x and y keep their 7 through this call and the one
  // before.
  EXPECT_EQ(Solve(1, 0, 0, 1, 0, 0, x, y), -1);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 7);
  EXPECT_EQ(Solve(2, 0, 0, 4, 1, 1, x, y), 1);
  EXPECT_EQ(x, 0.5f);
  EXPECT_EQ(y, 0.25f);
}

// Round adds a half with the sign of x and truncates: -1.5 becomes -2. 2147483520 is the largest
// Flt below 2^31, so it still converts.
TEST(Scalar, RoundBeyondTheIntRange) {
  // The hardware truncation's answer for what does not fit: the smallest Int.
  struct { Flt x; Int r; } cases[] = {
      {1e20f, INT32_MIN}, {-1e20f, INT32_MIN}, {std::nanf(""), INT32_MIN}, {INFINITY, INT32_MIN},
      {2147483520.0f, 2147483520}, {-2147483520.0f, -2147483520}, {-1.5f, -2},
      {0.49999997f, 1},  // the sum x + 0.5 rounds to 1 in Flt before the truncation
  };
  for (auto& c : cases) EXPECT_EQ(Round(c.x), c.r) << c.x;
}
