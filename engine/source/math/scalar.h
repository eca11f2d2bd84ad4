#pragma once
// Scalar mathematics: guarded wrappers of the run-time library, rounding
// without library calls, clamps, wraps, easing curves and the approach
// functions that move a value toward a target.
//
// Everything computes in the precision of its arguments: the Flt forms stay in
// single precision so that results match bit for bit on every machine.

#include <cmath>

#include "core/types.h"

namespace ZR {

constexpr Flt PI   = 3.1415927f;  // nearest Flt to pi
constexpr Flt PI2  = 6.2831855f;  // 2*pi as Flt
constexpr Flt PI_2 = 1.5707964f;  // pi/2 as Flt
constexpr Dbl PID   = 3.141592653589793;
constexpr Dbl PID2  = 6.283185307179586;
constexpr Dbl PID_2 = 1.5707963267948966;

// Engine epsilon of approximate comparisons and geometric tolerances.
constexpr Flt EPS = 3.5e-5f;

// Library wrappers.
inline Flt Sin(Flt x) { return std::sin(x); }
inline Dbl Sin(Dbl x) { return std::sin(x); }
inline Flt Cos(Flt x) { return std::cos(x); }
inline Dbl Cos(Dbl x) { return std::cos(x); }
inline Flt Tan(Flt x) { return std::tan(x); }
inline Dbl Tan(Dbl x) { return std::tan(x); }
inline void SinCos(Flt& sin, Flt& cos, Flt angle) { sin = std::sin(angle); cos = std::cos(angle); }
Dbl Ctg(Dbl x);
inline Flt Atan(Flt x) { return std::atan(x); }
inline Dbl Atan(Dbl x) { return std::atan(x); }
Flt Acos(Flt x);
Dbl Acos(Dbl x);
Flt Asin(Flt x);
Dbl Asin(Dbl x);
inline Flt Pow(Flt x, Flt y) { return std::pow(x, y); }
Flt Cbrt(Flt x);
Dbl Cbrt(Dbl x);
inline Dbl Ln(Dbl x) { return std::log(x); }
inline Flt Log2(Flt x) { return std::log(x) * 1.442695f; }
inline Dbl Log2(Dbl x) { return std::log(x) * 1.4426950408889634; }
inline Dbl Log(Dbl x, Dbl base) { return std::log(x) / std::log(base); }
inline Flt SqrtS(Flt x) { return (x <= 0) ? 0.0f : std::sqrt(x); }
inline Dbl SqrtS(Dbl x) { return (x <= 0) ? 0.0 : std::sqrt(x); }

inline Flt Sqr(Flt x) { return x * x; }
inline Dbl Sqr(Dbl x) { return x * x; }
inline Int Sqr(Int x) { return x * x; }
inline Flt Cube(Flt x) { return x * x * x; }
inline Dbl Cube(Dbl x) { return x * x * x; }

// Rounding and clamping.
Flt Floor(Flt x);
Dbl Floor(Dbl x);
inline Flt Ceil(Flt x) { return std::ceil(x); }
inline Dbl Ceil(Dbl x) { return std::ceil(x); }
Long FloorI(Dbl x);
Long CeilI(Dbl x);
inline Dbl Frac(Dbl x) { return x - Floor(x); }
Dbl Trunc(Dbl x);
// Halves away from zero. NaN and values beyond the Int range give the smallest
// Int, as the hardware truncation does, rather than an undefined conversion.
inline Int Round(Flt x) {
  Flt r = (x >= 0) ? x + 0.5f : x - 0.5f;
  return (r > -2147483648.0f && r < 2147483648.0f) ? Int(r) : INT32_MIN;
}
inline Flt Sat(Flt x) { return (x >= 1) ? 1.0f : (x <= 0) ? 0.0f : x; }
inline Dbl Sat(Dbl x) { return (x >= 1) ? 1.0 : (x <= 0) ? 0.0 : x; }
inline Int Clamp(Int x, Int min, Int max) { return (x >= max) ? max : (x > min) ? x : min; }
inline Int Mod(Int a, Int b) {
  if (!b) return 0;
  if (b == -1) return 0;  // a % -1 is 0, and INT_MIN % -1 would trap
  Int r = a % b;
  return (r < 0) ? r + b : r;
}
inline Flt ScaleFactor(Flt x) { return (x >= 0) ? 1 + x : 1 / (1 - x); }
inline Flt PowOneMinus(Flt a, Flt x) { return Pow(1 - a, x); }
Bool IsInf(Dbl x);
Bool IsNan(Dbl x);

inline Flt Lerp(Flt a, Flt b, Flt t) { return a + (b - a) * t; }
inline Dbl Lerp(Dbl a, Dbl b, Dbl t) { return a + (b - a) * t; }

// Angles.
Flt AngleWrap(Flt a);

// Easing curves: x is clamped into 0..1 first (a NaN passes into the formula).
Flt SmoothSqr(Flt x);
Flt SmoothCube(Flt x);
Flt SmoothCube2(Flt x);
Flt SmoothSextic(Flt x);
Flt SmoothSin(Flt x);
Flt SmoothPow(Flt x, Flt p);
Flt SmoothPinch(Flt x, Flt p);
inline Flt Pinch(Flt x, Flt p) { return x * p / ((p - 1) * x + 1); }
Flt SmoothCubeBell(Flt x);

// Interpolation and approach.
Flt LerpCatmullRom(Flt p0, Flt p1, Flt p2, Flt p3, Flt t);
void AdjustBool(Flt& value, Bool on, Flt step);
void AdjustBool(Flt& value, Bool on, Flt step_on, Flt step_off);
void AdjustBool(Flt& value, Bool on, Bool instant, Flt step);
void AdjustDir(Flt& value, Int dir, Flt step);
void AdjustDir(Flt& value, Int dir, Flt step, Flt return_step);
inline void AdjustTime(Flt& value, Flt target, Flt remain, Flt dt) { value = target + (value - target) * Pow(remain, dt); }
// Finds x and y with x*(a, b) + y*(c, d) = (e, f): 1 solved, 0 singular, -1 the
// trivial solution (both zero); x and y are written only for 1.
Int Solve(Flt a, Flt b, Flt c, Flt d, Flt e, Flt f, Flt& x, Flt& y);

} // namespace ZR
