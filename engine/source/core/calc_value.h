#pragma once
// The typed number of the expression evaluator and of the text-to-number
// reader: an integer or a real, or a vector of two to four reals, always at
// the widest precision (64-bit integers, doubles).
//
// The record only needs core; the arithmetic on it lives with the math
// library, which reads the vector members as its double vectors.

#include "core/types.h"

namespace ZR {

enum class CalcType : Int {
  None = 0,  // no value (the text reader read no digit)
  Int  = 1,  // i
  Real = 2,  // r
  Vec2 = 3,  // c[0..1]
  Vec  = 4,  // c[0..2]
  Vec4 = 5,  // c[0..3]
};

// "Int", "Real", "Vec2", "Vec", "Vec4"; an empty text for None (and for any
// other code).
CChar8* CalcTypeName(CalcType type);

struct CalcValue {
  CalcType type = CalcType::None;
  union {
    Long i;
    Dbl  r;
    Dbl  c[4] = {0, 0, 0, 0};  // vector components x, y, z, w; c[0] aliases r
  };

  // Integers give their low 32 (or all 64) bits; reals and vectors round
  // their first component, halves away from zero for asInt and up for the
  // unsigned forms; None gives 0. Reals outside the target range saturate
  // (NaN gives 0).
  Int   asInt() const;
  UInt  asUInt() const;
  ULong asULong() const;
  Flt   asFlt() const;

  CalcValue& setInt(Long value) { type = CalcType::Int; i = value; return *this; }
  CalcValue& setReal(Dbl value) { type = CalcType::Real; r = value; return *this; }
};

static_assert(sizeof(CalcValue) == 40, "CalcValue: a type code and four doubles");

} // namespace ZR
