#pragma once
// 16-bit float in IEEE half layout (sign, 5 exponent bits with bias 15, 10
// mantissa bits). Converting from Flt cuts the mantissa (no rounding) and
// flushes magnitudes below 2^-14 to a signed zero; converting back turns half
// denormals into signed zeros.

#include "math/vec.h"

namespace ZR {

struct Half {
  UShort data;

  Half() = default;
  Half(Flt f);
  operator Flt() const;
};

inline constexpr Half HalfZero{};  // 0.0, the zero of 2D image drawing

struct HalfVec2 {
  Half x, y;
  HalfVec2() = default;
  HalfVec2(const Vec2& v) : x(v.x), y(v.y) {}
};

struct HalfVec {
  Half x, y, z;
  HalfVec() = default;
  HalfVec(const Vec& v) : x(v.x), y(v.y), z(v.z) {}
};

struct HalfVec4 {
  Half x, y, z, w;
  HalfVec4() = default;
  HalfVec4(const Vec4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
};

static_assert(sizeof(Half) == 2 && sizeof(HalfVec2) == 4 && sizeof(HalfVec) == 6 && sizeof(HalfVec4) == 8,
              "half sizes");

UShort HalfBits(Flt f);
Flt HalfToFlt(UShort h);

inline Half::Half(Flt f) : data(HalfBits(f)) {}
inline Half::operator Flt() const { return HalfToFlt(data); }

// Halves compare by their Flt values.
inline Int Compare(const Half& a, const Half& b) { return Private::CompareValue(Flt(a), Flt(b)); }
Int Compare(const HalfVec2& a, const HalfVec2& b);
Int Compare(const HalfVec& a, const HalfVec& b);
Int Compare(const HalfVec4& a, const HalfVec4& b);

} // namespace ZR
