/*
 * Converts floats to and from 16-bit halves by moving bit fields and shifting the exponent bias,
 * and orders half vectors component by component, x first.
 */
#include "math/half.h"

#include <cstring>

namespace ZR {

UShort HalfBits(Flt f) {
  UInt b;
  std::memcpy(&b, &f, 4);
  UInt sign = (b >> 16) & 0x8000, e = b & 0x7F800000;
  if (e <= 0x38000000) return UShort(sign);  // below 2^-14: signed zero
  if (e >= 0x47800000) return UShort(sign | 0x7C00 | ((b >> 13) & 0x03FF));  // 65536 and up, Inf, NaN
  // Subtracting 0x38000000 takes the exponent bias from 127 to 15: 1.0 is 0x3F800000, which leaves
  // 0x07800000 >> 13 = 0x3C00.
  return UShort(sign | ((e - 0x38000000) >> 13) | ((b >> 13) & 0x03FF));
}

// A normal half gets 112 << 10 added to its exponent bits to restore the bias; Inf and NaN need
// the full float exponent instead.
Flt HalfToFlt(UShort h) {
  UInt sign = UInt(h & 0x8000) << 16, e = h & 0x7C00, b;
  if (!e) b = sign;
  else if (e == 0x7C00) b = sign | 0x7F800000 | (UInt(h & 0x03FF) << 13);
  else b = sign | ((e + 0x1C000) << 13) | (UInt(h & 0x03FF) << 13);
  Flt f;
  std::memcpy(&f, &b, 4);
  return f;
}

Int Compare(const HalfVec2& a, const HalfVec2& b) {
  if (Int c = Compare(a.x, b.x)) return c;
  return Compare(a.y, b.y);
}

Int Compare(const HalfVec& a, const HalfVec& b) {
  if (Int c = Compare(a.x, b.x)) return c;
  if (Int c = Compare(a.y, b.y)) return c;
  return Compare(a.z, b.z);
}

Int Compare(const HalfVec4& a, const HalfVec4& b) {
  if (Int c = Compare(a.x, b.x)) return c;
  if (Int c = Compare(a.y, b.y)) return c;
  if (Int c = Compare(a.z, b.z)) return c;
  return Compare(a.w, b.w);
}

} // namespace ZR
