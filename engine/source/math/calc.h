#pragma once
// The calculator: operations on CalcValue, the operator and function tables
// of the expression language, and an evaluator that drives them.
//
// Every operation writes its result into its first operand and returns true;
// when the operand types do not fit it writes "name(Type, Type)" into
// CalcError and returns false (the first operand is then not meaningful).

#include <cstddef>

#include "core/calc_value.h"
#include "math/vec.h"

namespace ZR {

// The evaluator's last error text; one global buffer, used from one thread at a time.
extern Char CalcError[128];

using CalcFn1 = Bool (*)(CalcValue& a);
using CalcFn2 = Bool (*)(CalcValue& a, const CalcValue& b);
using CalcFn3 = Bool (*)(CalcValue& a, const CalcValue& b, const CalcValue& c);
using CalcFn4 = Bool (*)(CalcValue& a, const CalcValue& b, const CalcValue& c, const CalcValue& d);

// An operation of 1 to 4 operands; which member is valid follows from the row's operand count.
union CalcOperation {
  CalcFn1 f1;
  CalcFn2 f2;
  CalcFn3 f3;
  CalcFn4 f4;

  constexpr CalcOperation(std::nullptr_t) : f1(nullptr) {}
  constexpr CalcOperation(CalcFn1 f) : f1(f) {}
  constexpr CalcOperation(CalcFn2 f) : f2(f) {}
  constexpr CalcOperation(CalcFn3 f) : f3(f) {}
  constexpr CalcOperation(CalcFn4 f) : f4(f) {}

  // v holds args values; the result replaces v[0].
  Bool call(Int args, CalcValue* v) const;
};

struct CalcOp {
  Byte priority;  // 0 binds tightest, 9 loosest
  Byte args;      // 1 prefix, 2 between two operands, 0 punctuation
  CChar8* name;
  CalcOperation func;  // null for punctuation
};

struct CalcFunc {
  Int args;  // 1..4
  CChar8* name;
  CalcOperation func;
};

extern const CalcOp CalcOps[25];
extern const CalcFunc CalcFuncs[63];

// Table rows by exact symbol or name; null when there is none.
const CalcOp* CalcFindOp(CChar8* symbol);
const CalcFunc* CalcFindFunc(CChar8* name);

// Double-vector views of a value's components.
inline DblVec2& CalcVec2(CalcValue& v) { return *reinterpret_cast<DblVec2*>(v.c); }
inline DblVec& CalcVec(CalcValue& v) { return *reinterpret_cast<DblVec*>(v.c); }
inline DblVec4& CalcVec4(CalcValue& v) { return *reinterpret_cast<DblVec4*>(v.c); }
inline const DblVec2& CalcVec2(const CalcValue& v) { return *reinterpret_cast<const DblVec2*>(v.c); }
inline const DblVec& CalcVec(const CalcValue& v) { return *reinterpret_cast<const DblVec*>(v.c); }
inline const DblVec4& CalcVec4(const CalcValue& v) { return *reinterpret_cast<const DblVec4*>(v.c); }

// Evaluates an expression: numbers, the operators of CalcOps (longest symbol
// first, equal priorities from left to right), function calls Name(a, b, ...)
// with exactly the table's argument count, and parentheses. Spaces are
// skipped. On failure the result is false and CalcError tells why.
Bool Calculate(CalcValue& result, CChar* text);
Bool Calculate(CalcValue& result, CChar8* text);

} // namespace ZR
