/*
 * Turns a typed number into a plain integer or float, choosing the route by its type code. Reals
 * and vectors share one route through r, which overlaps c[0]; the integer forms round it and hold
 * it to the target's range before the cast.
 */
#include "core/calc_value.h"

#include <cmath>

namespace ZR {

CChar8* CalcTypeName(CalcType type) {
  switch (type) {
    case CalcType::Int:  return "Int";
    case CalcType::Real: return "Real";
    case CalcType::Vec2: return "Vec2";
    case CalcType::Vec:  return "Vec";
    case CalcType::Vec4: return "Vec4";
    default:             return "";
  }
}

// Truncation toward zero into [lo, hi]; NaN gives 0. Keeps the conversion
// from trapping (or being undefined) outside the target range.
template <typename T> static T TruncSat(Dbl x, Dbl lo, Dbl hi) {
  if (!(x == x)) return 0;
  if (x <= lo) return T(lo);
  if (x >= hi) return T(hi);
  return T(x);
}

static Bool IsReal(CalcType t) { return t >= CalcType::Real && t <= CalcType::Vec4; }

Int CalcValue::asInt() const {
  if (type == CalcType::Int) return Int(UInt(ULong(i)));
  if (IsReal(type)) {
    Dbl x = r;
    // The cast drops the fraction, so the half is added away from zero: 2.5 becomes 3.0 and gives
    // 3, -2.5 becomes -3.0 and gives -3.
    return TruncSat<Int>((x >= 0) ? x + 0.5 : x - 0.5, -2147483648.0, 2147483647.0);
  }
  return 0;
}

UInt CalcValue::asUInt() const {
  if (type == CalcType::Int) return UInt(ULong(i));
  if (IsReal(type)) return TruncSat<UInt>(r + 0.5, 0.0, 4294967295.0);
  return 0;
}

ULong CalcValue::asULong() const {
  if (type == CalcType::Int) return ULong(i);
  if (IsReal(type)) {
    Dbl x = r + 0.5;
    if (!(x == x) || x <= 0) return 0;
    // The greatest ULong has no exact double, so the limit tested is 2^64, the first value that no
    // longer fits.
    if (x >= 18446744073709551616.0) return ~ULong(0);
    return ULong(x);
  }
  return 0;
}

Flt CalcValue::asFlt() const {
  if (type == CalcType::Int) return Flt(Dbl(i));
  if (IsReal(type)) return Flt(r);
  return 0;
}

} // namespace ZR
