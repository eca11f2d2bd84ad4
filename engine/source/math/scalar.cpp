/*
 * Guards library functions against arguments outside their domain, rounds and classifies
 * floating-point values, wraps angles, bends 0..1 values into easing curves and steps values
 * toward a limit. No state is kept between calls; the Adjust functions change the caller's
 * variable through a reference. The easing curves pass x through EaseIn first, except
 * SmoothCubeBell, which is centred on zero and fades out on both sides.
 */
#include "math/scalar.h"

#include <cstring>

namespace ZR {

Dbl Ctg(Dbl x) {
  // The zero test sees the tangent after narrowing to Flt, so an x of 1e-50 gives 0.0 instead of a
  // huge quotient.
  Flt t = Flt(std::tan(x));
  return t ? 1 / Dbl(t) : 0.0;
}

Flt Acos(Flt x) { return (x >= 1) ? 0.0f : (x <= -1) ? PI : std::acos(x); }
Dbl Acos(Dbl x) { return (x >= 1) ? 0.0 : (x <= -1) ? PID : std::acos(x); }
Flt Asin(Flt x) { return (x >= 1) ? PI_2 : (x <= -1) ? -PI_2 : std::asin(x); }
Dbl Asin(Dbl x) { return (x >= 1) ? PID_2 : (x <= -1) ? -PID_2 : std::asin(x); }

// pow gives NaN for a negative base with a fractional exponent, so the sign is taken out first: -8
// gives about -2.
Flt Cbrt(Flt x) { return (x >= 0) ? std::pow(x, 0.33333334f) : -std::pow(-x, 0.33333334f); }
Dbl Cbrt(Dbl x) { return (x >= 0) ? std::pow(x, 0.3333333333333333) : -std::pow(-x, 0.3333333333333333); }

// Adding and removing 2^23 (2^52) rounds to an integer in the current rounding
// mode; values that large are integers already and pass through unchanged.
Flt Floor(Flt x) {
  Flt c = (std::fabs(x) < 8388608.0f) ? 8388608.0f : 0.0f;
  // c takes the sign of x so that the sum stays at or beyond 2^23 in size, where Flt has no
  // fractions; -2.5 plus a positive c would be 8388605.5, fraction and all.
  c = std::copysign(c, x);
  Flt r = (x + c) - c;
  // Rounding to nearest can land above x: 2.7 becomes 3 and is taken back to 2.
  if (r > x) r -= 1;
  return r;
}

Dbl Floor(Dbl x) {
  Dbl c = (std::fabs(x) < 4503599627370496.0) ? 4503599627370496.0 : 0.0;
  c = std::copysign(c, x);
  Dbl r = (x + c) - c;
  if (r > x) r -= 1;
  return r;
}

// Out-of-range values and NaN give the smallest Long, as the hardware conversion does.
static Long ToLong(Dbl x) {
  return (x >= -9223372036854775808.0 && x < 9223372036854775808.0) ? Long(x) : INT64_MIN;
}
Long FloorI(Dbl x) { return ToLong(Floor(x)); }
Long CeilI(Dbl x) { return ToLong(std::ceil(x)); }

Dbl Trunc(Dbl x) {
  Dbl whole;
  std::modf(x, &whole);
  return whole;
}

Bool IsInf(Dbl x) {
  ULong b;
  std::memcpy(&b, &x, 8);
  return (b & 0x7FFFFFFFFFFFFFFFull) == 0x7FF0000000000000ull;
}

Bool IsNan(Dbl x) {
  ULong b;
  std::memcpy(&b, &x, 8);
  return (b & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull;
}

Flt AngleWrap(Flt a) {
  Flt x = a * 0.15915494f;
  Flt i = (x >= 0) ? std::trunc(x) : Floor(x);
  Flt f = (x - i) * PI2;
  // f lies within one turn counted from 0, and the part above pi moves down a turn: 4 becomes
  // about -2.283.
  return (Dbl(f) > PID) ? Flt(Dbl(f) - PID2) : f;
}

// Clamp of the easing curves; written so that a NaN falls through unchanged.
static inline Flt EaseIn(Flt x) { return (x < 0) ? 0.0f : (x > 1) ? 1.0f : x; }

Flt SmoothSqr(Flt x) {
  x = EaseIn(x);
  if (x <= 0.5f) return 2 * (x * x);
  Flt y = 1 - x;
  return 1 - 2 * (y * y);
}

Flt SmoothCube(Flt x) {
  x = EaseIn(x);
  return (3 - 2 * x) * (x * x);
}

Flt SmoothCube2(Flt x) {
  x = EaseIn(x);
  if (x <= 0.5f) return 4 * (x * x * x);
  Flt y = 1 - x;
  return 1 - 4 * (y * y * y);
}

Flt SmoothSextic(Flt x) {
  x = EaseIn(x);
  Flt s = x * x;
  return 0.44444445f * (s * s * s) - 1.8888888f * (s * s) + 2.4444444f * s;
}

Flt SmoothSin(Flt x) {
  x = EaseIn(x);
  return 0.5f - 0.5f * std::cos(x * PI);
}

// Two mirrored power curves meet at (0.5, 0.5); p = 2 gives the curve of SmoothSqr and p = 3 that
// of SmoothCube2.
Flt SmoothPow(Flt x, Flt p) {
  x = EaseIn(x);
  if (x <= 0.5f) return 0.5f * std::pow(2 * x, p);
  return 1 - 0.5f * std::pow(2 - 2 * x, p);
}

Flt SmoothPinch(Flt x, Flt p) {
  x = EaseIn(x);
  Flt c = 2 * x;
  if (x <= 0.5f) return 0.5f * Pinch(c, p);
  return 1 - 0.5f * Pinch(2 - c, p);
}

Flt SmoothCubeBell(Flt x) {
  Flt a = std::fabs(x);
  // A NaN fails the comparison and gives 0 here, unlike in the clamped curves.
  return (a < 1) ? 1 - (3 - 2 * a) * (x * x) : 0.0f;
}

void AdjustBool(Flt& value, Bool on, Flt step) {
  if (on) value += step; else value -= step;
  if (value >= 1) value = 1; else if (value <= 0) value = 0;
}

void AdjustBool(Flt& value, Bool on, Flt step_on, Flt step_off) {
  if (on) value += step_on; else value -= step_off;
  if (value >= 1) value = 1; else if (value <= 0) value = 0;
}

void AdjustBool(Flt& value, Bool on, Bool instant, Flt step) {
  if (instant) value = on ? 1.0f : 0.0f;
  else AdjustBool(value, on, step);
}

static inline Int SignOf(Flt x) { return (x > 0) ? 1 : (x < 0) ? -1 : 0; }

void AdjustDir(Flt& value, Int dir, Flt step, Flt return_step) {
  if (dir) {
    value += dir * step;
    if (value < -1) value = -1; else if (value > 1) value = 1;
    return;
  }
  Int s = SignOf(value);
  if (!s) return;
  value -= s * return_step;
  if (SignOf(value) != s) value = 0;  // never overshoot past zero
}

void AdjustDir(Flt& value, Int dir, Flt step) { AdjustDir(value, dir, step, step); }

Int Solve(Flt a, Flt b, Flt c, Flt d, Flt e, Flt f, Flt& x, Flt& y) {
  // Cramer's rule with g as the determinant: (2, 0), (0, 4) and (2, 8) give g = 8, nx = 8 and ny =
  // 16, so x = 1 and y = 2.
  Flt g = a * d - b * c;
  if (g == 0) return 0;
  Flt nx = d * e - c * f, ny = a * f - b * e;
  if (nx == 0 && ny == 0) return -1;
  Flt inv = 1 / g;
  x = nx * inv;
  y = ny * inv;
  return 1;
}

} // namespace ZR
