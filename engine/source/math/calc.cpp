/*
 * Evaluates arithmetic written as text into an integer, a real or a vector of two to four
 * components. Calculate runs a Parser over the text; the Parser finds operators and functions in
 * the CalcOps and CalcFuncs tables and calls their handlers as soon as the operands are known,
 * without building a tree. A handler overwrites its first operand with the result, or returns
 * false after describing the problem in CalcError. That buffer is shared by all evaluations and
 * cleared when the next one starts, so read it before calling again.
 */
#include "math/calc.h"

#include <cmath>
#include <initializer_list>

#include "core/text.h"
#include "core/text_number.h"

namespace ZR {

Char CalcError[128];

namespace {

constexpr CalcType TInt = CalcType::Int, TReal = CalcType::Real, TVec2 = CalcType::Vec2, TVec = CalcType::Vec,
                   TVec4 = CalcType::Vec4;

inline Bool IsS(const CalcValue& v) { return v.type == TInt || v.type == TReal; }
inline Bool IsVec(const CalcValue& v) { return v.type >= TVec2 && v.type <= TVec4; }
// Relies on the order of CalcType, as IsVec does: the vector types must stay consecutive and
// ascending, with Vec2 at 3. For Int this gives 0, so component loops do nothing.
inline Int Dims(CalcType t) { return Int(t) - 1; }  // Vec2 2, Vec 3, Vec4 4
// Only for scalars: any type but Int is read through r. Integers beyond 2^53 in size may lose
// their low digits.
inline Dbl D(const CalcValue& v) { return (v.type == TInt) ? Dbl(v.i) : v.r; }
inline Bool True(const CalcValue& v) { return (v.type == TInt) ? v.i != 0 : v.r != 0; }  // a NaN is true

// Conversions that give the smallest integer for NaN and out-of-range values,
// as the hardware truncation does, instead of undefined behaviour.
inline Long ToLong(Dbl x) { return (x >= -9223372036854775808.0 && x < 9223372036854775808.0) ? Long(x) : INT64_MIN; }
// The limits lie one beyond the Int range because the fraction is cut off: -2147483648.9 still
// converts to a valid Int.
inline Int ToInt(Dbl x) { return (x > -2147483649.0 && x < 2147483648.0) ? Int(x) : INT32_MIN; }
// 2.5 becomes 3.0 and -2.5 becomes -3.0; 2.7 becomes 3.2, which truncates to 3.
inline Dbl RoundHalfAway(Dbl x) { return (x >= 0) ? x + 0.5 : x - 0.5; }  // then truncated toward zero

// The type error text: name(Type, Type, ...), cut to fit CalcError.
Bool Fail(CChar8* name, std::initializer_list<const CalcValue*> ops) {
  // Handlers call this before changing an operand, so the text shows the types as they were given,
  // for instance a name followed by two type names in brackets. Returning false lets them end with
  // "return Fail(...)".
  Char8 text[256];
  Set(text, name);
  Append(text, "(");
  Bool first = true;
  for (const CalcValue* v : ops) {
    if (!first) Append(text, ", ");
    Append(text, CalcTypeName(v->type));
    first = false;
  }
  Append(text, ")");
  Set(CalcError, text);
  return false;
}
Bool Fail(CChar8* name, const CalcValue& a) { return Fail(name, {&a}); }
Bool Fail(CChar8* name, const CalcValue& a, const CalcValue& b) { return Fail(name, {&a, &b}); }
Bool Fail(CChar8* name, const CalcValue& a, const CalcValue& b, const CalcValue& c) { return Fail(name, {&a, &b, &c}); }
Bool Fail(CChar8* name, const CalcValue& a, const CalcValue& b, const CalcValue& c, const CalcValue& d) {
  return Fail(name, {&a, &b, &c, &d});
}

// ---------------------------------------------------------------------------
// Arithmetic.

enum class Arith { Add, Sub, Mul, Div };

inline Dbl Apply(Arith op, Dbl x, Dbl y) {
  switch (op) {
    case Arith::Add: return x + y;
    case Arith::Sub: return x - y;
    case Arith::Mul: return x * y;
    default: return x / y;
  }
}

Bool Arithmetic(CalcValue& a, const CalcValue& b, Arith op, CChar8* name) {
  // Division is left out, so two Ints divide as reals: 7 / 2 is 3.5.
  if (a.type == TInt && b.type == TInt && op != Arith::Div) {  // wraps on overflow
    // Unsigned arithmetic gives the wrapped bits without the undefined behaviour of signed
    // overflow.
    ULong x = ULong(a.i), y = ULong(b.i);
    a.i = Long((op == Arith::Add) ? x + y : (op == Arith::Sub) ? x - y : x * y);
    return true;
  }
  if (IsS(a) && IsS(b)) { a.setReal(Apply(op, D(a), D(b))); return true; }
  if (IsS(a) && IsVec(b)) {
    // Must be read before the type changes, since D chooses the field by type.
    Dbl s = D(a);
    a.type = b.type;
    for (Int i = 0; i < Dims(b.type); i++) a.c[i] = Apply(op, s, b.c[i]);
    return true;
  }
  if (IsVec(a) && IsS(b)) {
    Dbl s = D(b);
    // The reciprocal is rounded once before the multiplication, so these results can differ in the
    // last bit from a direct division, which Vec4 uses.
    if (op == Arith::Div && a.type != TVec4) {  // the 2 and 3 component forms multiply by the reciprocal
      Dbl inv = 1 / s;
      for (Int i = 0; i < Dims(a.type); i++) a.c[i] *= inv;
    } else {
      for (Int i = 0; i < Dims(a.type); i++) a.c[i] = Apply(op, a.c[i], s);
    }
    return true;
  }
  if (IsVec(a) && a.type == b.type) {
    // Also for "*" and "/": vectors of equal size combine component by component. Different sizes
    // fail.
    for (Int i = 0; i < Dims(a.type); i++) a.c[i] = Apply(op, a.c[i], b.c[i]);
    return true;
  }
  return Fail(name, a, b);
}

Bool CalcAdd(CalcValue& a, const CalcValue& b) { return Arithmetic(a, b, Arith::Add, "+"); }
Bool CalcSub(CalcValue& a, const CalcValue& b) { return Arithmetic(a, b, Arith::Sub, "-"); }
Bool CalcMul(CalcValue& a, const CalcValue& b) { return Arithmetic(a, b, Arith::Mul, "*"); }
Bool CalcDiv(CalcValue& a, const CalcValue& b) { return Arithmetic(a, b, Arith::Div, "/"); }

Bool CalcMod(CalcValue& a, const CalcValue& b) {
  if (a.type != TInt || b.type != TInt) return Fail("%", a, b);
  // A zero divisor gives 0 rather than a trap. Otherwise the sign follows the left operand: -7 % 3
  // is -1.
  a.i = (b.i == 0 || b.i == -1) ? 0 : a.i % b.i;  // x % -1 is 0 (and the smallest Long % -1 would trap)
  return true;
}

Bool CalcBitAnd(CalcValue& a, const CalcValue& b) {
  if (a.type != TInt || b.type != TInt) return Fail("&", a, b);
  a.i &= b.i;
  return true;
}

Bool CalcBitOr(CalcValue& a, const CalcValue& b) {
  if (a.type != TInt || b.type != TInt) return Fail("|", a, b);
  a.i |= b.i;
  return true;
}

Bool CalcBitXor(CalcValue& a, const CalcValue& b) {
  if (a.type != TInt || b.type != TInt) return Fail("^", a, b);
  a.i ^= b.i;
  return true;
}

Bool CalcShl(CalcValue& a, const CalcValue& b) {
  if (a.type != TInt || b.type != TInt) return Fail("<<", a, b);
  // Only the low 8 bits of the count matter: a count of 256 shifts by 0, and -1 becomes 255, which
  // clears the value. Counts of 64 and up are handled apart because the language leaves such
  // shifts undefined.
  UInt n = UInt(b.i) & 0xFF;
  a.i = (n >= 64) ? 0 : Long(ULong(a.i) << n);
  return true;
}

Bool CalcShr(CalcValue& a, const CalcValue& b) {
  if (a.type != TInt || b.type != TInt) return Fail(">>", a, b);
  UInt n = UInt(b.i) & 0xFF;
  // The sign is kept, so -8 >> 1 is -4, and large counts end at -1 for negative values and 0 for
  // the rest.
  a.i = (n >= 64) ? ((a.i < 0) ? -1 : 0) : (a.i >> n);
  return true;
}

Bool CalcBitNot(CalcValue& a) {
  if (a.type != TInt) return Fail("~", a);
  a.i = ~a.i;
  return true;
}

Bool CalcNot(CalcValue& a) {
  // The meaning depends on the type: scalars get logical negation and keep their type, while
  // vectors are normalized in place.
  switch (a.type) {
    case TInt: a.i = (a.i == 0); return true;
    case TReal: a.r = (a.r == 0) ? 1 : 0; return true;
    case TVec2: CalcVec2(a).normalize(); return true;
    case TVec: CalcVec(a).normalize(); return true;
    case TVec4: CalcVec4(a).normalize(); return true;
    default: return Fail("!", a);
  }
}

// ---------------------------------------------------------------------------
// Comparisons and logic; results are Int 1 or 0.

enum class Cmp { Eq, Ne, Gt, Lt, Ge, Le };

template <typename T> inline Bool Test(Cmp op, T x, T y) {
  switch (op) {
    case Cmp::Eq: return x == y;
    case Cmp::Ne: return x != y;
    case Cmp::Gt: return x > y;
    case Cmp::Lt: return x < y;
    case Cmp::Ge: return x >= y;
    default: return x <= y;
  }
}

Bool CompareOp(CalcValue& a, const CalcValue& b, Cmp op, CChar8* name) {
  Bool r;
  // Two Ints are compared exactly. A mixed pair is compared as Dbl, so 9007199254740993 equals
  // 9007199254740992.0.
  if (a.type == TInt && b.type == TInt) r = Test(op, a.i, b.i);
  else if (IsS(a) && IsS(b)) r = Test(op, D(a), D(b));
  else if ((op == Cmp::Eq || op == Cmp::Ne) && IsVec(a) && a.type == b.type) {
    Bool equal = true;
    // A NaN component makes the vectors unequal, so == gives 0 and != gives 1. Vectors have no
    // ordering; the other comparisons fail on them.
    for (Int i = 0; i < Dims(a.type); i++) equal &= (a.c[i] == b.c[i]);
    r = (op == Cmp::Eq) ? equal : !equal;
  } else return Fail(name, a, b);
  a.setInt(r);
  return true;
}

Bool CalcEqual(CalcValue& a, const CalcValue& b) { return CompareOp(a, b, Cmp::Eq, "=="); }
Bool CalcNotEqual(CalcValue& a, const CalcValue& b) { return CompareOp(a, b, Cmp::Ne, "!="); }
Bool CalcGreater(CalcValue& a, const CalcValue& b) { return CompareOp(a, b, Cmp::Gt, ">"); }
Bool CalcLess(CalcValue& a, const CalcValue& b) { return CompareOp(a, b, Cmp::Lt, "<"); }
Bool CalcGreaterEq(CalcValue& a, const CalcValue& b) { return CompareOp(a, b, Cmp::Ge, ">="); }
Bool CalcLessEq(CalcValue& a, const CalcValue& b) { return CompareOp(a, b, Cmp::Le, "<="); }

Bool CalcAndL(CalcValue& a, const CalcValue& b) {
  if (!IsS(a) || !IsS(b)) return Fail("&&", a, b);
  // Both sides were evaluated before this call, so there is no short circuit: an error on the
  // right fails the expression even when the left is 0.
  a.setInt(True(a) && True(b));
  return true;
}

Bool CalcOrL(CalcValue& a, const CalcValue& b) {
  if (!IsS(a) || !IsS(b)) return Fail("||", a, b);
  a.setInt(True(a) || True(b));
  return true;
}

Bool CalcXorL(CalcValue& a, const CalcValue& b) {
  if (!IsS(a) || !IsS(b)) return Fail("^^", a, b);
  a.setInt(True(a) != True(b));
  return true;
}

// ---------------------------------------------------------------------------
// Per-value functions.

// Applies f to a Real or to every component of a vector; Ints are the caller's.
template <typename F> inline void EachReal(CalcValue& a, F f) {
  if (a.type == TReal) a.r = f(a.r);
  else for (Int i = 0; i < Dims(a.type); i++) a.c[i] = f(a.c[i]);
}

inline Dbl SignOf(Dbl x) { return (x > 0) ? 1.0 : (x < 0) ? -1.0 : 0.0; }

Bool CalcAbs(CalcValue& a) {
  // Negated as unsigned so that the smallest Long, which has no positive counterpart, stays itself
  // instead of overflowing.
  if (a.type == TInt) { if (a.i < 0) a.i = Long(0 - ULong(a.i)); return true; }
  if (!IsVec(a) && a.type != TReal) return Fail("Abs", a);
  EachReal(a, [](Dbl x) { return std::fabs(x); });
  return true;
}

Bool CalcSign(CalcValue& a) {
  if (a.type == TInt) { a.i = (a.i > 0) ? 1 : (a.i < 0) ? -1 : 0; return true; }
  // A Real turns into an Int here, whereas a vector keeps its type.
  if (a.type == TReal) { a.setInt(Long(SignOf(a.r))); return true; }  // a NaN gives 0
  if (!IsVec(a)) return Fail("Sign", a);
  EachReal(a, SignOf);
  return true;
}

Bool CalcSat(CalcValue& a) {
  if (a.type == TInt) { a.i = (a.i < 0) ? 0 : (a.i > 1) ? 1 : a.i; return true; }
  if (!IsVec(a) && a.type != TReal) return Fail("Sat", a);
  EachReal(a, [](Dbl x) { return Sat(x); });  // a NaN stays
  return true;
}

// Min and Max: on a tie or a NaN the second operand wins. Vector components are
// compared and chosen as Flt.
Bool MinMax(CalcValue& a, const CalcValue& b, Bool max, CChar8* name) {
  if (a.type == TInt && b.type == TInt) {
    a.i = max ? ((a.i > b.i) ? a.i : b.i) : ((a.i < b.i) ? a.i : b.i);
    return true;
  }
  if (IsS(a) && IsS(b)) {
    Dbl x = D(a), y = D(b);
    // The operand order matters with NaN: Min(NaN, 1) is 1 but Min(1, NaN) is NaN. A mixed pair
    // always gives a Real.
    a.setReal(max ? ((x > y) ? x : y) : ((x < y) ? x : y));
    return true;
  }
  if (IsVec(a) && a.type == b.type) {
    for (Int i = 0; i < Dims(a.type); i++) {
      // The chosen component is stored back from Flt, so it loses Dbl precision even when it is
      // a's own value.
      Flt x = Flt(a.c[i]), y = Flt(b.c[i]);
      a.c[i] = max ? ((x > y) ? x : y) : ((x < y) ? x : y);
    }
    return true;
  }
  return Fail(name, a, b);
}

Bool CalcMin(CalcValue& a, const CalcValue& b) { return MinMax(a, b, false, "Min"); }
Bool CalcMax(CalcValue& a, const CalcValue& b) { return MinMax(a, b, true, "Max"); }

Bool CalcAvg(CalcValue& a, const CalcValue& b) {
  // Two Ints also give a Real: the average of 1 and 2 is 1.5.
  if (IsS(a) && IsS(b)) { a.setReal((D(a) + D(b)) * 0.5); return true; }
  if (IsVec(a) && a.type == b.type) {
    for (Int i = 0; i < Dims(a.type); i++) a.c[i] = (a.c[i] + b.c[i]) * 0.5;
    return true;
  }
  return Fail("Avg", a, b);
}

Bool CalcSqr(CalcValue& a) {
  if (a.type == TInt) { ULong x = ULong(a.i); a.i = Long(x * x); return true; }
  if (!IsVec(a) && a.type != TReal) return Fail("Sqr", a);
  EachReal(a, [](Dbl x) { return x * x; });
  return true;
}

Bool CalcCube(CalcValue& a) {
  if (a.type == TInt) { ULong x = ULong(a.i); a.i = Long(x * x * x); return true; }
  if (!IsVec(a) && a.type != TReal) return Fail("Cube", a);
  EachReal(a, [](Dbl x) { return x * x * x; });
  return true;
}

Bool CalcSqrt(CalcValue& a) {
  if (IsS(a)) { a.setReal(SqrtS(D(a))); return true; }
  if (!IsVec(a)) return Fail("Sqrt", a);
  EachReal(a, [](Dbl x) { return SqrtS(x); });
  return true;
}

Bool CalcCbrt(CalcValue& a) {
  if (IsS(a)) { a.setReal(Cbrt(D(a))); return true; }
  if (!IsVec(a)) return Fail("Cbrt", a);
  EachReal(a, [](Dbl x) { return Cbrt(x); });
  return true;
}

Bool CalcPow(CalcValue& a, const CalcValue& b) {
  if (!IsS(a) || !IsS(b)) return Fail("Pow", a, b);
  // The result is a Real even for two Ints, so 2 ** 3 % 5 fails, because % takes Ints only.
  a.setReal(std::pow(D(a), D(b)));
  return true;
}

// Rounding: Reals become 64-bit Ints, vector components go through a 32-bit Int.
enum class Rnd { Trunc, Round, Floor, Ceil };

inline Dbl RoundDbl(Rnd mode, Dbl x) {  // to an integral value, still a Dbl
  switch (mode) {
    // Trunc and Round may still carry a fraction here; the caller's integer conversion drops it.
    case Rnd::Trunc: return x;
    case Rnd::Round: return RoundHalfAway(x);
    case Rnd::Floor: return Floor(x);
    default: return std::ceil(x);
  }
}

Bool Rounding(CalcValue& a, Rnd mode, CChar8* name) {
  if (a.type == TInt) return true;
  if (a.type == TReal) { a.setInt(ToLong(RoundDbl(mode, a.r))); return true; }
  if (!IsVec(a)) return Fail(name, a);
  // The range is narrower than for a Real: 3e9 as a Real floors to 3000000000, but as a vector
  // component it becomes -2147483648.
  for (Int i = 0; i < Dims(a.type); i++) a.c[i] = ToInt(RoundDbl(mode, a.c[i]));
  return true;
}

Bool CalcTrunc(CalcValue& a) { return Rounding(a, Rnd::Trunc, "Trunc"); }
Bool CalcRound(CalcValue& a) { return Rounding(a, Rnd::Round, "Round"); }
Bool CalcFloor(CalcValue& a) { return Rounding(a, Rnd::Floor, "Floor"); }
Bool CalcCeil(CalcValue& a) { return Rounding(a, Rnd::Ceil, "Ceil"); }

Bool CalcFrac(CalcValue& a) {
  if (a.type == TInt) { a.i = 0; return true; }
  if (a.type == TReal) { a.r = Frac(a.r); return true; }
  if (!IsVec(a)) return Fail("Frac", a);
  for (Int i = 0; i < Dims(a.type); i++) {
    Flt c = Flt(a.c[i]);
    // Measured from the floor, so a component of -0.25 gives 0.75.
    a.c[i] = c - Floor(c);
  }
  return true;
}

Bool Align(CalcValue& a, const CalcValue& b, Rnd mode, CChar8* name) {
  if (!IsS(a) || !IsS(b)) return Fail(name, a, b);
  Dbl step = D(b), q = D(a) / step;
  // The step count passes through a 32-bit Int, so a quotient outside that range, or NaN, becomes
  // -2147483648 steps; with a step of 0 the product is zero. AlignRound(7, 5) has q = 1.4, so 1
  // step and 5; AlignCeil gives 2 steps and 10.
  a.setReal(ToInt(RoundDbl(mode, q)) * step);
  return true;
}

Bool CalcAlignTrunc(CalcValue& a, const CalcValue& b) { return Align(a, b, Rnd::Trunc, "AlignTrunc"); }
Bool CalcAlignRound(CalcValue& a, const CalcValue& b) { return Align(a, b, Rnd::Round, "AlignRound"); }
Bool CalcAlignFloor(CalcValue& a, const CalcValue& b) { return Align(a, b, Rnd::Floor, "AlignFloor"); }
Bool CalcAlignCeil(CalcValue& a, const CalcValue& b) { return Align(a, b, Rnd::Ceil, "AlignCeil"); }

// Scalar functions in Dbl.
template <Dbl (*F)(Dbl)> Bool RealFunc(CalcValue& a, CChar8* name) {
  if (!IsS(a)) return Fail(name, a);
  a.setReal(F(D(a)));
  return true;
}

Dbl DegToRad(Dbl x) { return x * 0.017453292519943295; }
Dbl RadToDeg(Dbl x) { return x * 57.29577951308232; }
// These wrappers give the math functions the exact Dbl(Dbl) signature that RealFunc requires.
Dbl LnD(Dbl x) { return Ln(x); }
Dbl Log2D(Dbl x) { return Log2(x); }
Dbl SinD(Dbl x) { return Sin(x); }
Dbl CosD(Dbl x) { return Cos(x); }
Dbl TanD(Dbl x) { return Tan(x); }
Dbl AcosD(Dbl x) { return Acos(x); }
Dbl AsinD(Dbl x) { return Asin(x); }
Dbl AtanD(Dbl x) { return Atan(x); }

Bool CalcLn(CalcValue& a) { return RealFunc<LnD>(a, "Ln"); }
Bool CalcLog2(CalcValue& a) { return RealFunc<Log2D>(a, "Log2"); }
Bool CalcSin(CalcValue& a) { return RealFunc<SinD>(a, "Sin"); }
Bool CalcCos(CalcValue& a) { return RealFunc<CosD>(a, "Cos"); }
Bool CalcTan(CalcValue& a) { return RealFunc<TanD>(a, "Tan"); }
Bool CalcCtg(CalcValue& a) { return RealFunc<Ctg>(a, "Ctg"); }
Bool CalcAcos(CalcValue& a) { return RealFunc<AcosD>(a, "Acos"); }
Bool CalcAsin(CalcValue& a) { return RealFunc<AsinD>(a, "Asin"); }
Bool CalcAtan(CalcValue& a) { return RealFunc<AtanD>(a, "Atan"); }
Bool CalcDegToRad(CalcValue& a) { return RealFunc<DegToRad>(a, "DegToRad"); }
Bool CalcRadToDeg(CalcValue& a) { return RealFunc<RadToDeg>(a, "RadToDeg"); }

Bool CalcLog(CalcValue& a, const CalcValue& b) {
  if (!IsS(a) || !IsS(b)) return Fail("Log", a, b);
  a.setReal(Log(D(a), D(b)));
  return true;
}

Bool CalcAngle(CalcValue& a, const CalcValue& b) {
  if (!IsS(a) || !IsS(b)) return Fail("Angle", a, b);
  // The arguments are in x, y order, the reverse of atan2: Angle(0, 1) is a quarter turn. The
  // result is in radians.
  a.setReal(std::atan2(D(b), D(a)));
  return true;
}

// Curves computed in Flt.
inline Flt Fl(const CalcValue& v) { return Flt(D(v)); }

Bool CalcPinch(CalcValue& a, const CalcValue& b) {
  if (!IsS(a) || !IsS(b)) return Fail("Pinch", a, b);
  a.setReal(Pinch(Fl(a), Fl(b)));
  return true;
}

// The operand is narrowed to Flt before C runs, so the Real stored here has only Flt precision.
template <Flt (*C)(Flt)> Bool Curve(CalcValue& a, CChar8* name) {
  if (!IsS(a)) return Fail(name, a);
  a.setReal(C(Fl(a)));
  return true;
}

template <Flt (*C)(Flt, Flt)> Bool Curve2(CalcValue& a, const CalcValue& b, CChar8* name) {
  if (!IsS(a) || !IsS(b)) return Fail(name, a, b);
  a.setReal(C(Fl(a), Fl(b)));
  return true;
}

Bool CalcSmoothSqr(CalcValue& a) { return Curve<SmoothSqr>(a, "SmoothSqr"); }
Bool CalcSmoothCube(CalcValue& a) { return Curve<SmoothCube>(a, "SmoothCube"); }
Bool CalcSmoothCube2(CalcValue& a) { return Curve<SmoothCube2>(a, "SmoothCube2"); }
Bool CalcSmoothSextic(CalcValue& a) { return Curve<SmoothSextic>(a, "SmoothSextic"); }
Bool CalcSmoothSin(CalcValue& a) { return Curve<SmoothSin>(a, "SmoothSin"); }
Bool CalcSmoothPow(CalcValue& a, const CalcValue& b) { return Curve2<SmoothPow>(a, b, "SmoothPow"); }
Bool CalcSmoothPinch(CalcValue& a, const CalcValue& b) { return Curve2<SmoothPinch>(a, b, "SmoothPinch"); }

template <Flt (*C)(Flt)> Bool LerpCurve(CalcValue& a, const CalcValue& b, const CalcValue& t, CChar8* name) {
  if (!IsS(a) || !IsS(b) || !IsS(t)) return Fail(name, a, b, t);
  Flt x = Fl(a), y = Fl(b);
  // The curve reshapes t alone, and the result is then blended linearly between x and y. Nothing
  // here limits t; that is up to C.
  a.setReal(x + (y - x) * C(Fl(t)));
  return true;
}

template <Flt (*C)(Flt, Flt)>
Bool LerpCurve2(CalcValue& a, const CalcValue& b, const CalcValue& t, const CalcValue& p, CChar8* name) {
  if (!IsS(a) || !IsS(b) || !IsS(t) || !IsS(p)) return Fail(name, a, b, t, p);
  Flt x = Fl(a), y = Fl(b);
  a.setReal(x + (y - x) * C(Fl(t), Fl(p)));
  return true;
}

Bool CalcLerpSmoothSqr(CalcValue& a, const CalcValue& b, const CalcValue& t) { return LerpCurve<SmoothSqr>(a, b, t, "LerpSmoothSqr"); }
Bool CalcLerpSmoothCube(CalcValue& a, const CalcValue& b, const CalcValue& t) { return LerpCurve<SmoothCube>(a, b, t, "LerpSmoothCube"); }
Bool CalcLerpSmoothCube2(CalcValue& a, const CalcValue& b, const CalcValue& t) { return LerpCurve<SmoothCube2>(a, b, t, "LerpSmoothCube2"); }
Bool CalcLerpSmoothSextic(CalcValue& a, const CalcValue& b, const CalcValue& t) { return LerpCurve<SmoothSextic>(a, b, t, "LerpSmoothSextic"); }
Bool CalcLerpSmoothSin(CalcValue& a, const CalcValue& b, const CalcValue& t) { return LerpCurve<SmoothSin>(a, b, t, "LerpSmoothSin"); }
Bool CalcLerpSmoothPow(CalcValue& a, const CalcValue& b, const CalcValue& t, const CalcValue& p) {
  return LerpCurve2<SmoothPow>(a, b, t, p, "LerpSmoothPow");
}
Bool CalcLerpSmoothPinch(CalcValue& a, const CalcValue& b, const CalcValue& t, const CalcValue& p) {
  return LerpCurve2<SmoothPinch>(a, b, t, p, "LerpSmoothPinch");
}

Bool CalcScaleFactor(CalcValue& a) {
  if (!IsS(a)) return Fail("ScaleFactor", a);
  a.setReal(ScaleFactor(Fl(a)));
  return true;
}

Bool CalcScaleFactorR(CalcValue& a) {
  if (!IsS(a)) return Fail("ScaleFactorR", a);
  Flt x = Fl(a);
  // Both branches meet at 0 when x is 1: 3 gives 2, and 0.5 gives -1. Zero divides to minus
  // infinity.
  a.setReal((x >= 1) ? x - 1 : 1 - 1 / x);
  return true;
}

// ---------------------------------------------------------------------------
// Vectors.

Bool CalcMakeVec2(CalcValue& a, const CalcValue& b) {
  if (!IsS(a) || !IsS(b)) return Fail("Vec2", a, b);
  // All scalars are read before a is rewritten, because D depends on a.type and a is also the
  // first component. The larger forms below do the same.
  Dbl x = D(a), y = D(b);
  a.type = TVec2;
  a.c[0] = x; a.c[1] = y;
  return true;
}

Bool CalcMakeVec(CalcValue& a, const CalcValue& b, const CalcValue& c) {
  if (!IsS(a) || !IsS(b) || !IsS(c)) return Fail("Vec", a, b, c);
  Dbl x = D(a), y = D(b), z = D(c);
  a.type = TVec;
  a.c[0] = x; a.c[1] = y; a.c[2] = z;
  return true;
}

Bool CalcMakeVec4(CalcValue& a, const CalcValue& b, const CalcValue& c, const CalcValue& d) {
  if (!IsS(a) || !IsS(b) || !IsS(c) || !IsS(d)) return Fail("Vec4", a, b, c, d);
  Dbl x = D(a), y = D(b), z = D(c), w = D(d);
  a.type = TVec4;
  a.c[0] = x; a.c[1] = y; a.c[2] = z; a.c[3] = w;
  return true;
}

Dbl Length2Of(CalcValue& a) {
  switch (a.type) {
    case TVec2: return CalcVec2(a).length2();
    case TVec: return CalcVec(a).length2();
    // Whatever is not Vec2 or Vec is treated as Vec4, so callers must check IsVec first.
    default: return CalcVec4(a).length2();
  }
}

Bool CalcLength(CalcValue& a) {
  if (!IsVec(a)) return Fail("Length", a);
  a.setReal(std::sqrt(Length2Of(a)));
  return true;
}

Bool CalcLength2(CalcValue& a) {
  if (!IsVec(a)) return Fail("Length2", a);
  a.setReal(Length2Of(a));
  return true;
}

Bool CalcDot(CalcValue& a, const CalcValue& b) {
  if (!IsVec(a) || a.type != b.type) return Fail("Dot", a, b);
  Dbl d = (a.type == TVec2) ? Dot(CalcVec2(a), CalcVec2(b))
        : (a.type == TVec)  ? Dot(CalcVec(a), CalcVec(b))
                            : Dot(CalcVec4(a), CalcVec4(b));
  a.setReal(d);
  return true;
}

Bool CalcCross(CalcValue& a, const CalcValue& b) {
  if (a.type != TVec || b.type != TVec) return Fail("Cross", a, b);
  CalcVec(a) = Cross(CalcVec(a), DblVec(b.c[0], b.c[1], b.c[2]));
  return true;
}

Bool CalcPerp(CalcValue& a) {
  if (a.type == TVec2) { CalcVec2(a) = Perp(CalcVec2(a)); return true; }
  if (a.type == TVec) { CalcVec(a) = Perp(CalcVec(a)); return true; }
  return Fail("Perp", a);
}

Bool CalcLerp(CalcValue& a, const CalcValue& b, const CalcValue& t) {
  if (IsS(t)) {
    Dbl s = D(t);
    // t is not limited, so values outside 0..1 extrapolate: Lerp(2, 6, 1.5) is 8. Two Ints still
    // give a Real.
    if (IsS(a) && IsS(b)) { Dbl x = D(a); a.setReal(x + (D(b) - x) * s); return true; }
    if (IsVec(a) && a.type == b.type) {
      for (Int i = 0; i < Dims(a.type); i++) a.c[i] = a.c[i] + (b.c[i] - a.c[i]) * s;
      return true;
    }
  }
  return Fail("Lerp", a, b, t);
}

Bool CalcLerpR(CalcValue& a, const CalcValue& b, const CalcValue& x) {
  if (!IsS(a) || !IsS(b) || !IsS(x)) return Fail("LerpR", a, b, x);
  Dbl from = D(a);
  // Finds where x lies between a and b: LerpR(2, 6, 5) is 0.75. Equal ends divide by zero and give
  // an infinity or NaN.
  a.setReal((D(x) - from) / (D(b) - from));
  return true;
}

Bool CalcLerpRS(CalcValue& a, const CalcValue& b, const CalcValue& x) {
  if (!IsS(a) || !IsS(b) || !IsS(x)) return Fail("LerpRS", a, b, x);
  Dbl from = D(a), r = (D(x) - from) / (D(b) - from);
  // Limits the ratio to 0..1. With equal ends, x above them gives 1 and x below gives 0, but x
  // equal to them gives NaN, which passes both comparisons.
  a.setReal((r >= 1) ? 1.0 : (r <= 0) ? 0.0 : r);
  return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Tables.

const CalcOp CalcOps[25] = {
    {0, 1, "!", CalcNot},          {0, 1, "~", CalcBitNot},       {3, 2, "+", CalcAdd},
    {3, 2, "-", CalcSub},          {2, 2, "*", CalcMul},          {1, 2, "**", CalcPow},
    {2, 2, "/", CalcDiv},          {2, 2, "%", CalcMod},          {4, 2, "&", CalcBitAnd},
    {4, 2, "|", CalcBitOr},        {4, 2, "^", CalcBitXor},       {5, 2, "<<", CalcShl},
    {5, 2, ">>", CalcShr},         {6, 2, "==", CalcEqual},       {6, 2, "!=", CalcNotEqual},
    {6, 2, ">", CalcGreater},      {6, 2, "<", CalcLess},         {6, 2, ">=", CalcGreaterEq},
    {6, 2, "<=", CalcLessEq},      {7, 2, "&&", CalcAndL},        {7, 2, "||", CalcOrL},
    {7, 2, "^^", CalcXorL},        {8, 0, ",", nullptr},          {9, 0, "(", nullptr},
    {9, 0, ")", nullptr},
};

// The number is the argument count, by which CalcOperation::call picks the function type, so it
// must match the handler's parameters and stay at 4 or less, the size of the Parser's argument
// array. Names are case-sensitive and must fit the Parser's 31 characters. Len and Len2 are second
// names for Length and Length2, and their errors show the longer name.
const CalcFunc CalcFuncs[63] = {
    {1, "Abs", CalcAbs},
    {1, "Sign", CalcSign},
    {1, "Sat", CalcSat},
    {2, "Min", CalcMin},
    {2, "Max", CalcMax},
    {2, "Avg", CalcAvg},
    {1, "Trunc", CalcTrunc},
    {1, "Round", CalcRound},
    {1, "Floor", CalcFloor},
    {1, "Ceil", CalcCeil},
    {1, "Frac", CalcFrac},
    {2, "AlignTrunc", CalcAlignTrunc},
    {2, "AlignRound", CalcAlignRound},
    {2, "AlignFloor", CalcAlignFloor},
    {2, "AlignCeil", CalcAlignCeil},
    {1, "Ln", CalcLn},
    {1, "Log2", CalcLog2},
    {2, "Log", CalcLog},
    {1, "Sin", CalcSin},
    {1, "Cos", CalcCos},
    {1, "Tan", CalcTan},
    {1, "Ctg", CalcCtg},
    {1, "Acos", CalcAcos},
    {1, "Asin", CalcAsin},
    {1, "Atan", CalcAtan},
    {1, "DegToRad", CalcDegToRad},
    {1, "RadToDeg", CalcRadToDeg},
    {2, "Angle", CalcAngle},
    {1, "Sqr", CalcSqr},
    {1, "Cube", CalcCube},
    {1, "Sqrt", CalcSqrt},
    {1, "Cbrt", CalcCbrt},
    {2, "Pow", CalcPow},
    {2, "Pinch", CalcPinch},
    {1, "SmoothSqr", CalcSmoothSqr},
    {1, "SmoothCube", CalcSmoothCube},
    {1, "SmoothCube2", CalcSmoothCube2},
    {1, "SmoothSextic", CalcSmoothSextic},
    {1, "SmoothSin", CalcSmoothSin},
    {2, "SmoothPow", CalcSmoothPow},
    {2, "SmoothPinch", CalcSmoothPinch},
    {2, "Vec2", CalcMakeVec2},
    {3, "Vec", CalcMakeVec},
    {4, "Vec4", CalcMakeVec4},
    {1, "Len", CalcLength},
    {1, "Length", CalcLength},
    {1, "Len2", CalcLength2},
    {1, "Length2", CalcLength2},
    {2, "Dot", CalcDot},
    {2, "Cross", CalcCross},
    {1, "Perp", CalcPerp},
    {3, "Lerp", CalcLerp},
    {3, "LerpR", CalcLerpR},
    {3, "LerpRS", CalcLerpRS},
    {3, "LerpSmoothSqr", CalcLerpSmoothSqr},
    {3, "LerpSmoothCube", CalcLerpSmoothCube},
    {3, "LerpSmoothCube2", CalcLerpSmoothCube2},
    {3, "LerpSmoothSextic", CalcLerpSmoothSextic},
    {3, "LerpSmoothSin", CalcLerpSmoothSin},
    {4, "LerpSmoothPow", CalcLerpSmoothPow},
    {4, "LerpSmoothPinch", CalcLerpSmoothPinch},
    {1, "ScaleFactor", CalcScaleFactor},
    {1, "ScaleFactorR", CalcScaleFactorR},
};

// The values are changed in place and the result is left in v[0]. A count outside 1..4 returns
// false without setting CalcError.
Bool CalcOperation::call(Int args, CalcValue* v) const {
  switch (args) {
    case 1: return f1(v[0]);
    case 2: return f2(v[0], v[1]);
    case 3: return f3(v[0], v[1], v[2]);
    case 4: return f4(v[0], v[1], v[2], v[3]);
    default: return false;
  }
}

static Bool Same(CChar8* a, CChar8* b) {
  for (;; a++, b++) {
    if (*a != *b) return false;
    // Both strings end here together, so a prefix such as "Len" does not match "Length".
    if (!*a) return true;
  }
}

// The comma and the brackets are found too, but they have no handler, so look at args before
// calling func. Null and unknown symbols give nullptr.
const CalcOp* CalcFindOp(CChar8* symbol) {
  if (symbol)
    for (const CalcOp& op : CalcOps) if (Same(op.name, symbol)) return &op;
  return nullptr;
}

const CalcFunc* CalcFindFunc(CChar8* name) {
  if (name)
    for (const CalcFunc& f : CalcFuncs) if (Same(f.name, name)) return &f;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Evaluator: precedence climbing over the tables. Operators of equal priority
// group from the left; "!" and "~" apply to the operand right after them.

namespace {

struct Parser {
  // The read position in the zero-terminated text. Parsing only moves it forward, and after an
  // error it stays where reading stopped.
  CChar* p;
  Int depth = 0;

  // Each bracket level passes through eight calls of binary plus primary and primaryInner, about
  // ten stack frames, so the stack must hold roughly 2000. Chains such as "!!!x" count as well.
  static constexpr Int MaxDepth = 200;  // keeps hostile nesting off the stack's end

  Bool error(CChar8* text) {
    Set(CalcError, text);
    return false;
  }

  void skip() { while (*p == ' ' || *p == '\t') p++; }

  // Length of symbol when the text at p starts with it, else 0.
  Int matches(CChar8* symbol) const {
    Int i = 0;
    // The end of the text differs from any symbol character, so the comparison never reads beyond
    // it. Going through Byte keeps 8-bit characters from being sign-extended.
    for (; symbol[i]; i++) if (p[i] != Char(Byte(symbol[i]))) return 0;
    return i;
  }

  // The longest operator with that operand count at p (a symbol is taken by its longest match).
  const CalcOp* op(Int args) {
    skip();
    const CalcOp* best = nullptr;
    Int best_len = 0;
    for (const CalcOp& o : CalcOps) {
      Int len = matches(o.name);
      if (len > best_len) { best_len = len; best = &o; }
    }
    // The count is checked only after the longest match is chosen, so "!=" is never taken as "!"
    // nor "**" as "*". The symbol itself is not consumed, which lets a caller decline it; only
    // blanks are skipped.
    return (best && best->args == args) ? best : nullptr;
  }

  Bool primary(CalcValue& v) {
    if (++depth > MaxDepth) return error("Expression nested too deeply");
    Bool ok = primaryInner(v);
    depth--;
    return ok;
  }

  Bool primaryInner(CalcValue& v) {
    skip();
    if (const CalcOp* o = op(1)) {
      p += Length(o->name);
      // The operand is a single primary, so a prefix operator binds tighter than any binary one:
      // !0 + 1 is 2. The recursion allows several in a row.
      return primary(v) && o->func.f1(v);
    }
    if (*p == '(') {
      p++;
      // 7 is the loosest priority among the two-operand entries of CalcOps, so this reads a whole
      // expression. It must change with the table, here and in the other calls that pass 7.
      if (!binary(v, 7)) return false;
      skip();
      if (*p != ')') return error("Missing ')'");
      p++;
      return true;
    }
    if ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || *p == '_') {
      Char8 name[32];
      Int n = 0;
      while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '_') {
        // Keeps room for the terminator. A longer name can't be in the table, so it is rejected at
        // once.
        if (n < Elms(name) - 1) name[n++] = Char8(*p);
        else return error("Unknown function");
        p++;
      }
      name[n] = 0;
      const CalcFunc* f = CalcFindFunc(name);
      if (!f) return error("Unknown function");
      skip();
      if (*p != '(') return error("Missing '(' after a function name");
      p++;
      CalcValue args[4];
      for (Int i = 0; i < f->args; i++) {
        if (i) {
          skip();
          if (*p != ',') return error("Wrong number of function arguments");
          p++;
        }
        // Each argument is a full expression. The comma has no operands in the table, so op(2)
        // returns null and binary stops at it.
        if (!binary(args[i], 7)) return false;
      }
      skip();
      // Catches too many arguments, while the comma check in the loop catches too few; both give
      // the same message.
      if (*p != ')') return error("Wrong number of function arguments");
      p++;
      if (!f->func.call(f->args, args)) return false;
      // The handler left its result in the first argument.
      v = args[0];
      return true;
    }
    // A leading minus also ends up here, since "-" exists in the table only with two operands.
    CChar* end = TextValue(p, v, true);
    // Failure is recognised by the type alone, and p moves on only when a value was read.
    if (v.type == CalcType::None) return error("Number expected");
    p = end;
    return true;
  }

  // Operands joined by operators of priority up to level.
  Bool binary(CalcValue& v, Int level) {
    // Level 0 is a bare operand; every higher level first collects what binds tighter. In 2 + 3 *
    // 4, level 3 takes 2, sees "+", and its right side at level 2 yields 12, giving 14.
    if (level < 1) return primary(v);
    if (!binary(v, level - 1)) return false;
    for (;;) {
      const CalcOp* o = op(2);
      // An operator of another priority is left unread for an enclosing level to pick up.
      if (!o || o->priority != level) return true;
      p += Length(o->name);
      CalcValue right;
      // Reading the right side one level lower stops it at the next operator of equal priority, so
      // 7 - 2 - 1 is (7 - 2) - 1 = 4, and 2 ** 3 ** 2 is 64. The result accumulates in v.
      if (!binary(right, level - 1) || !o->func.f2(v, right)) return false;
    }
  }
};

} // namespace

Bool Calculate(CalcValue& result, CChar* text) {
  // Reset first, so a failed call leaves a default value instead of the previous result. Null text
  // fails with an empty CalcError.
  result = CalcValue();
  CalcError[0] = 0;
  if (!text) return false;
  Parser parser{text};
  CalcValue v;
  if (!parser.binary(v, 7)) return false;
  parser.skip();
  // The parser stops at the first thing that can't continue the expression, as in "1 2" or a stray
  // ")"; without this check the rest would be silently ignored.
  if (*parser.p) {
    Set(CalcError, "Unexpected text after the expression");
    return false;
  }
  result = v;
  return true;
}

Bool Calculate(CalcValue& result, CChar8* text) {
  if (!text) { result = CalcValue(); CalcError[0] = 0; return false; }
  Int n = Length(text);
  Char* wide = new Char[n + 1];
  // The Parser reads Char only, so the text is widened into a temporary copy; n + 1 makes room for
  // the terminator.
  Set(wide, text, n + 1);
  Bool ok = Calculate(result, wide);
  delete[] wide;
  return ok;
}

} // namespace ZR
