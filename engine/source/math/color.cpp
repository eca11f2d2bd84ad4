/*
 * Converts colour channels between floats and bytes and does byte arithmetic on whole colours.
 * Scaled floats go through ClampByte, which cuts off the fraction, so its callers add 0.5 first to
 * round. Products and sums of two bytes stay in integers and end in 0..255 instead of wrapping.
 */
#include "math/color.h"

namespace ZR {

// The hardware truncation gives the smallest Int for NaN and out-of-range
// values; both then clamp to 0.
static inline Int TruncInt(Flt f) { return (f > -2147483648.0f && f < 2147483648.0f) ? Int(f) : INT32_MIN; }

static inline Byte ClampByte(Flt f) {
  Int i = TruncInt(f);
  return (i >= 255) ? 255 : (i <= 0) ? 0 : Byte(i);
}

Byte FltToByte(Flt v) { return ClampByte(v * 255 + 0.5f); }

Color::Color(const Vec4& v) : r(FltToByte(v.x)), g(FltToByte(v.y)), b(FltToByte(v.z)), a(FltToByte(v.w)) {}
Color::Color(const Vec& v) : r(FltToByte(v.x)), g(FltToByte(v.y)), b(FltToByte(v.z)), a(255) {}
// g and b copy the converted r; this works because Color declares r before them, so it is
// initialized first.
Color::Color(Flt grey) : r(FltToByte(grey)), g(r), b(r), a(255) {}
Color::Color(Flt grey, Flt alpha) : r(FltToByte(grey)), g(r), b(r), a(FltToByte(alpha)) {}

static constexpr Flt ByteToFlt = 0.003921569f;  // nearest Flt to 1/255

Vec4 Color::asVec4() const { return Vec4(r * ByteToFlt, g * ByteToFlt, b * ByteToFlt, a * ByteToFlt); }
Vec Color::asVec() const { return Vec(r * ByteToFlt, g * ByteToFlt, b * ByteToFlt); }

Color ColorAlpha(const Color& c, Flt alpha) { return Color(c.r, c.g, c.b, ClampByte(c.a * alpha + 0.5f)); }

// 255 acts as one: 200 * 255 + 128 = 51128, and dividing by 255 gives 200 again.
static inline Byte MulByte(Byte x, Byte y) { return Byte((UInt(x) * y + 128) / 255); }

Color ColorMul(const Color& x, const Color& y) {
  return Color(MulByte(x.r, y.r), MulByte(x.g, y.g), MulByte(x.b, y.b), MulByte(x.a, y.a));
}

Color ColorMul(const Color& c, Flt f) {
  return Color(ClampByte(c.r * f + 0.5f), ClampByte(c.g * f + 0.5f), ClampByte(c.b * f + 0.5f), ClampByte(c.a * f + 0.5f));
}

Color ColorMulRGB(const Color& c, Flt f) {
  return Color(ClampByte(c.r * f + 0.5f), ClampByte(c.g * f + 0.5f), ClampByte(c.b * f + 0.5f), 0);
}

// Summed as UInt so the carry survives: 200 + 100 = 300 gives 255, where a Byte sum would wrap to
// 44.
static inline Byte AddByte(Byte x, Byte y) { UInt s = UInt(x) + y; return (s >= 255) ? 255 : Byte(s); }

Color ColorAdd(const Color& x, const Color& y) {
  return Color(AddByte(x.r, y.r), AddByte(x.g, y.g), AddByte(x.b, y.b), AddByte(x.a, y.a));
}

Color ColorInverse(const Color& c) { return Color(255 - c.r, 255 - c.g, 255 - c.b, c.a); }

Int Compare(const Color& x, const Color& y) {
  if (Int c = Private::CompareValue(x.r, y.r)) return c;
  if (Int c = Private::CompareValue(x.g, y.g)) return c;
  if (Int c = Private::CompareValue(x.b, y.b)) return c;
  return Private::CompareValue(x.a, y.a);
}

} // namespace ZR
