#pragma once
// 8-bit RGBA colour and its conversions to and from the float colour (Vec4
// r, g, b, a or Vec r, g, b; 1.0 is full intensity).

#include "math/vec.h"

namespace ZR {


struct Color {
  Byte r, g, b, a;

  Color() = default;
  constexpr Color(Byte r, Byte g, Byte b, Byte a = 255) : r(r), g(g), b(b), a(a) {}
  explicit Color(const Vec4& v);
  explicit Color(const Vec& v);
  explicit Color(Flt grey);
  Color(Flt grey, Flt alpha);

  UInt bits() const { return UInt(r) | UInt(g) << 8 | UInt(b) << 16 | UInt(a) << 24; }

  Vec4 asVec4() const;
  Vec asVec() const;
  Str asText() const;
  Str asTextHex() const;
};

static_assert(sizeof(Color) == 4, "Color is copied as one 32-bit value");

inline Bool operator==(const Color& x, const Color& y) { return x.bits() == y.bits(); }
inline Bool operator!=(const Color& x, const Color& y) { return x.bits() != y.bits(); }

// r, g, b, a read from text as TextVec reads its numbers: the low byte of
// each rounded number; missing ones 0 (alpha too).
Color TextColor(CChar* text);

// Byte from a float channel: v*255 + 0.5 truncated, clamped to 0..255 (NaN gives 0).
Byte FltToByte(Flt v);

Color ColorAlpha(const Color& c, Flt alpha);
Color ColorMul(const Color& a, const Color& b);
Color ColorMul(const Color& c, Flt f);
Color ColorMulRGB(const Color& c, Flt f);  // alpha becomes 0
Color ColorAdd(const Color& a, const Color& b);
Color ColorInverse(const Color& c);
Int Compare(const Color& a, const Color& b);

} // namespace ZR
