/*
 * Checks the calculator's values, its tables of operators and functions, and the evaluator that
 * reads expressions as text. The short builders make typed values, RunCalc finds a name in the
 * tables and calls it, and ExpectValue compares type and content. A call works in place on an
 * array of values and leaves its result in the first one. A type error leaves its message in the
 * global CalcError, so the tests read it right after the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "math/calc.h"

using namespace ZR;

static CalcValue I(Long i) { CalcValue v; v.setInt(i); return v; }
static CalcValue R(Dbl r) { CalcValue v; v.setReal(r); return v; }
static CalcValue V2(Dbl x, Dbl y) { CalcValue v; v.type = CalcType::Vec2; v.c[0] = x; v.c[1] = y; return v; }
static CalcValue V3(Dbl x, Dbl y, Dbl z) { CalcValue v; v.type = CalcType::Vec; v.c[0] = x; v.c[1] = y; v.c[2] = z; return v; }
static CalcValue V4(Dbl x, Dbl y, Dbl z, Dbl w) {
  CalcValue v; v.type = CalcType::Vec4; v.c[0] = x; v.c[1] = y; v.c[2] = z; v.c[3] = w; return v;
}
static CalcValue None() { return CalcValue(); }

static std::u16string Error() { return std::u16string(CalcError); }

// Runs the operator or function of that name (operators first) on the values.
static Bool RunCalc(const char* name, std::initializer_list<CalcValue> in, CalcValue& out) {
  // Four slots match the longest argument list used here, such as that of LerpSmoothPow; a longer
  // list would run past the end.
  CalcValue v[4];
  Int n = 0;
  for (auto& x : in) v[n++] = x;
  Bool ok;
  if (const CalcOp* op = CalcFindOp(name)) {
    EXPECT_EQ(op->args, n) << name;
    ok = op->func.call(n, v);
  } else {
    const CalcFunc* f = CalcFindFunc(name);
    EXPECT_NE(f, nullptr) << name;
    // EXPECT_NE only records the failure and goes on, so a missing function has to leave here
    // before f is used.
    if (!f) return false;
    EXPECT_EQ(f->args, n) << name;
    ok = f->func.call(n, v);
  }
  out = v[0];
  return ok;
}

static void ExpectValue(const CalcValue& got, const CalcValue& want, const char* what) {
  // ASSERT leaves this helper alone, not the test that called it: a wrong type skips the content,
  // and the next case still runs.
  ASSERT_EQ(Int(got.type), Int(want.type)) << what;
  if (want.type == CalcType::Int) EXPECT_EQ(got.i, want.i) << what;
  else
    for (Int i = 0; i < (want.type == CalcType::Real ? 1 : Int(want.type) - 1); i++) {
      // NaN equals nothing, itself included, so it is checked by kind. The loop takes the number
      // of components from the enum, as the type less one, which ties it to the order of CalcType.
      // EXPECT_DOUBLE_EQ allows a few units in the last place and takes -0 and +0 as equal.
      if (std::isnan(want.c[i])) EXPECT_TRUE(std::isnan(got.c[i])) << what;
      else EXPECT_DOUBLE_EQ(got.c[i], want.c[i]) << what << " component " << i;
    }
}

// The list does not own its values: they live as long as the table the case is written in, so a
// case must not be kept beyond it.
struct Case {
  const char* name;
  std::initializer_list<CalcValue> in;
  CalcValue out;
};

TEST(Calc, Operations) {
  // In plain arithmetic two Ints stay Int, apart from / and ** which give a Real, and a number
  // beside a vector is applied to each component. Int results wrap: INT64_MAX * 2 is -2. % gives 0
  // for a zero divisor and for INT64_MIN % -1, both undefined in plain C++. ! is a logical not for
  // numbers but normalizes a vector: (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). Min on
  // vectors passes through Flt, hence the wanted Flt(0.1).
  const Case cases[] = {
      {"+", {I(2), I(3)}, I(5)},
      {"+", {I(2), R(0.5)}, R(2.5)},
      {"+", {I(1), V3(1, 2, 3)}, V3(2, 3, 4)},
      {"-", {I(1), V3(1, 2, 3)}, V3(0, -1, -2)},
      {"-", {V2(1, 2), R(0.5)}, V2(0.5, 1.5)},
      {"*", {V4(1, 2, 3, 4), V4(2, 2, 2, 2)}, V4(2, 4, 6, 8)},
      {"+", {I(INT64_MAX), I(1)}, I(INT64_MIN)},
      {"*", {I(INT64_MAX), I(2)}, I(-2)},
      {"/", {I(7), I(2)}, R(3.5)},
      {"/", {I(1), V2(2, 4)}, V2(0.5, 0.25)},
      {"/", {V3(1, 2, 3), I(2)}, V3(0.5, 1, 1.5)},
      {"/", {V4(1, 2, 3, 4), R(4)}, V4(0.25, 0.5, 0.75, 1)},
      {"/", {V2(1, 2), V2(4, 8)}, V2(0.25, 0.25)},
      {"%", {I(-7), I(2)}, I(-1)},
      {"%", {I(7), I(0)}, I(0)},
      {"%", {I(INT64_MIN), I(-1)}, I(0)},
      {"&", {I(12), I(10)}, I(8)},
      {"|", {I(12), I(10)}, I(14)},
      {"^", {I(12), I(10)}, I(6)},
      {"<<", {I(1), I(64)}, I(0)},
      {"<<", {I(1), I(0x103)}, I(8)},  // lowest byte of the count
      {">>", {I(-8), I(1)}, I(-4)},
      {">>", {I(-8), I(64)}, I(-1)},
      {">>", {I(8), I(200)}, I(0)},
      {"~", {I(0)}, I(-1)},
      {"!", {I(0)}, I(1)},
      {"!", {I(5)}, I(0)},
      {"!", {R(0)}, R(1)},
      {"!", {R(NAN)}, R(0)},
      {"!", {V3(3, 0, 4)}, V3(0.6, 0, 0.8)},
      {"!", {V2(0, 0)}, V2(0, 0)},
      {"==", {I(3), R(3)}, I(1)},
      {"!=", {V2(1, 2), V2(1, 2)}, I(0)},
      {"==", {V3(1, 2, NAN), V3(1, 2, NAN)}, I(0)},
      {">", {I(-1), I(1)}, I(0)},
      {"<", {R(NAN), I(1)}, I(0)},
      {">=", {R(2), I(2)}, I(1)},
      {"<=", {I(3), I(2)}, I(0)},
      {"&&", {I(1), R(NAN)}, I(1)},
      {"&&", {I(1), R(0)}, I(0)},
      {"||", {I(0), R(0.1)}, I(1)},
      {"^^", {I(1), I(2)}, I(0)},
      {"**", {I(2), I(3)}, R(8)},
      {"Pow", {I(2), I(3)}, R(8)},
      {"Abs", {I(-5)}, I(5)},
      {"Abs", {I(INT64_MIN)}, I(INT64_MIN)},
      {"Abs", {V2(-1, 2)}, V2(1, 2)},
      {"Sign", {R(-0.0)}, I(0)},
      {"Sign", {R(NAN)}, I(0)},
      {"Sign", {R(-3)}, I(-1)},
      {"Sign", {V3(-2, 0, 5)}, V3(-1, 0, 1)},
      {"Sat", {I(5)}, I(1)},
      {"Sat", {I(-5)}, I(0)},
      {"Sat", {V2(1.5, 0.25)}, V2(1, 0.25)},
      {"Min", {I(3), I(-2)}, I(-2)},
      {"Max", {R(NAN), R(1)}, R(1)},
      {"Max", {R(1), R(NAN)}, R(NAN)},  // a NaN second operand is returned
      {"Min", {V2(0.1, 5), V2(0.2, 4)}, V2(Flt(0.1), 4)},
      {"Avg", {I(1), I(2)}, R(1.5)},
      {"Avg", {V2(1, 2), V2(3, 4)}, V2(2, 3)},
      {"Sqr", {I(-3)}, I(9)},
      {"Cube", {R(-2)}, R(-8)},
      {"Sqrt", {I(-4)}, R(0)},
      {"Sqrt", {V2(4, 9)}, V2(2, 3)},
      {"Cbrt", {R(-27)}, R(-3)},
      {"Round", {R(-2.5)}, I(-3)},
      {"Round", {V2(2.5, -2.5)}, V2(3, -3)},
      {"Trunc", {R(-2.7)}, I(-2)},
      {"Floor", {R(-2.5)}, I(-3)},
      {"Ceil", {R(2.1)}, I(3)},
      {"Ceil", {I(7)}, I(7)},
      {"Floor", {V3(1.5, -1.5, 0)}, V3(1, -2, 0)},
      {"Frac", {I(7)}, I(0)},
      {"Frac", {R(-0.25)}, R(0.75)},
      {"Frac", {V2(1.25, -0.25)}, V2(0.25, 0.75)},
      {"AlignRound", {R(7), I(5)}, R(5)},
      {"AlignRound", {R(7.5), I(5)}, R(10)},
      {"AlignFloor", {R(-1), R(5)}, R(-5)},
      {"AlignCeil", {R(1), R(5)}, R(5)},
      {"AlignTrunc", {R(-9), R(5)}, R(-5)},
      {"Acos", {R(2)}, R(0)},
      {"Asin", {I(-3)}, R(-1.5707963267948966)},
      {"Log", {I(8), I(2)}, R(std::log(8.0) / std::log(2.0))},
      {"DegToRad", {I(180)}, R(180 * 0.017453292519943295)},
      {"RadToDeg", {R(1)}, R(57.29577951308232)},
      {"Angle", {I(0), I(1)}, R(std::atan2(1.0, 0.0))},
      {"Ctg", {I(0)}, R(0)},
      {"Pinch", {R(0.5), I(1)}, R(0.5)},
      {"SmoothCube", {R(0.5)}, R(0.5)},
      {"SmoothSqr", {I(2)}, R(1)},
      {"SmoothPow", {R(0.25), I(2)}, R(0.125)},
      {"Vec", {I(1), R(2.5), I(3)}, V3(1, 2.5, 3)},
      {"Vec2", {I(1), I(2)}, V2(1, 2)},
      {"Vec4", {I(1), I(2), I(3), I(4)}, V4(1, 2, 3, 4)},
      {"Len", {V2(3, 4)}, R(5)},
      {"Length", {V4(1, 1, 1, 1)}, R(2)},
      {"Len2", {V3(1, 2, 2)}, R(9)},
      {"Dot", {V3(1, 2, 3), V3(4, 5, 6)}, R(32)},
      {"Cross", {V3(1, 0, 0), V3(0, 1, 0)}, V3(0, 0, 1)},
      {"Perp", {V2(1, 2)}, V2(2, -1)},
      {"Perp", {V3(1, 0, 0)}, V3(0, 1, 0)},
      {"Perp", {V3(0, 2, 0)}, V3(0, 0, -2)},
      {"Lerp", {I(1), I(3), R(0.5)}, R(2)},
      {"Lerp", {V2(0, 2), V2(2, 4), R(0.25)}, V2(0.5, 2.5)},
      {"LerpR", {I(2), I(4), I(3)}, R(0.5)},
      {"LerpRS", {I(2), I(4), I(7)}, R(1)},
      {"LerpSmoothCube", {I(0), I(10), R(0.5)}, R(5)},
      {"LerpSmoothPow", {I(0), I(8), R(0.25), I(2)}, R(1)},
      {"ScaleFactor", {I(-1)}, R(0.5)},
      {"ScaleFactorR", {R(0.5)}, R(-1)},
      {"ScaleFactorR", {R(3)}, R(2)},
  };
  // Some wanted values worked out: SmoothPow(0.25, 2) is (2 * 0.25)^2 / 2 = 0.125, so
  // LerpSmoothPow from 0 to 8 gives 1. ScaleFactor(-1) is 1 / (1 + 1) = 0.5, and ScaleFactorR
  // takes 0.5 back to -1.
  for (const Case& c : cases) {
    CalcValue out;
    EXPECT_TRUE(RunCalc(c.name, c.in, out)) << c.name;
    ExpectValue(out, c.out, c.name);
  }
}

TEST(Calc, TypeErrors) {
  // The text names the function that failed and the types it was given, with nothing in the place
  // of an untyped value. The name comes from the function and not from the one looked up: Len
  // reports Length and ** reports Pow, as each pair shares one function.
  struct Err {
    const char* name;
    std::initializer_list<CalcValue> in;
    const char16_t* text;
  } cases[] = {
      {"+", {V2(1, 2), V3(1, 2, 3)}, u"+(Vec2, Vec)"},
      {"+", {I(1), None()}, u"+(Int, )"},
      {"Length", {R(2)}, u"Length(Real)"},
      {"Len", {R(2)}, u"Length(Real)"},
      {"Len2", {I(2)}, u"Length2(Int)"},
      {"**", {V3(1, 2, 3), I(2)}, u"Pow(Vec, Int)"},
      {"Pow", {V3(1, 2, 3), I(2)}, u"Pow(Vec, Int)"},
      {"Abs", {None()}, u"Abs()"},
      {"Vec", {V2(1, 2), I(1), I(2)}, u"Vec(Vec2, Int, Int)"},
      {"Lerp", {V2(1, 2), V3(1, 2, 3), R(0.5)}, u"Lerp(Vec2, Vec, Real)"},
      {"Lerp", {V2(1, 2), V2(1, 2), V2(0, 1)}, u"Lerp(Vec2, Vec2, Vec2)"},
      {"%", {R(1), I(2)}, u"%(Real, Int)"},
      {"<<", {I(1), R(2)}, u"<<(Int, Real)"},
      {"~", {R(1)}, u"~(Real)"},
      {">", {V2(1, 2), V2(1, 2)}, u">(Vec2, Vec2)"},
      {"Cross", {V2(1, 2), V2(1, 2)}, u"Cross(Vec2, Vec2)"},
      {"Perp", {V4(1, 2, 3, 4)}, u"Perp(Vec4)"},
      {"Dot", {V3(1, 2, 3), V4(1, 2, 3, 4)}, u"Dot(Vec, Vec4)"},
      {"Min", {V2(1, 2), I(1)}, u"Min(Vec2, Int)"},
      {"Sqrt", {None()}, u"Sqrt()"},
      {"LerpSmoothPinch", {I(0), I(1), R(0.5), V4(1, 2, 3, 4)}, u"LerpSmoothPinch(Int, Int, Real, Vec4)"},
      {"AlignRound", {V2(1, 2), I(1)}, u"AlignRound(Vec2, Int)"},
      {"&&", {V2(1, 2), I(1)}, u"&&(Vec2, Int)"},
  };
  for (auto& c : cases) {
    CalcValue out;
    // Cleared first, or a case that fails without a message could pass on the text left by the one
    // before.
    CalcError[0] = 0;
    EXPECT_FALSE(RunCalc(c.name, c.in, out)) << c.name;
    EXPECT_EQ(Error(), std::u16string(c.text)) << c.name;
  }
  // A value of no type fails every operation and every function.
  for (const CalcOp& op : CalcOps)
    if (op.func.f1) {
      // The null check above skips the last operator of the table, which has no function. The
      // array is new for each call because a result would overwrite v[0] and give it a type.
      CalcValue v[4];
      EXPECT_FALSE(op.func.call(op.args, v)) << op.name;
    }
  for (const CalcFunc& f : CalcFuncs) {
    CalcValue v[4];
    EXPECT_FALSE(f.func.call(f.args, v)) << f.name;
  }
}

TEST(Calc, Tables) {
  // Counts and positions are pinned, so adding an entry means updating the indexes below as well.
  EXPECT_EQ(Elms(CalcOps), 25);
  EXPECT_EQ(Elms(CalcFuncs), 63);
  EXPECT_STREQ(CalcOps[4].name, "*");
  EXPECT_STREQ(CalcOps[5].name, "**");
  EXPECT_EQ(CalcOps[5].priority, 1);
  EXPECT_EQ(CalcOps[21].priority, 7);
  EXPECT_EQ(CalcOps[24].func.f1, nullptr);
  EXPECT_STREQ(CalcFuncs[44].name, "Len");
  EXPECT_EQ(CalcFuncs[44].func.f1, CalcFuncs[45].func.f1);
  EXPECT_EQ(CalcOps[5].func.f2, CalcFindFunc("Pow")->func.f2);
  EXPECT_STREQ(CalcFuncs[62].name, "ScaleFactorR");
  EXPECT_EQ(CalcFindFunc("len"), nullptr);  // names match as written
}

static void ExpectCalc(const char16_t* text, const CalcValue& want) {
  CalcValue v;
  EXPECT_TRUE(Calculate(v, text)) << std::string(text, text + std::char_traits<char16_t>::length(text));
  ExpectValue(v, want, "expression");
}

TEST(Calc, Evaluator) {
  ExpectCalc(u"1 + 2 * 3", I(7));
  ExpectCalc(u"(1 + 2) * 3", I(9));
  ExpectCalc(u"2 ** 3 * 2", R(16));
  ExpectCalc(u"2*3**2", R(18));
  ExpectCalc(u"10 - 2 - 3", I(5));  // equal priorities from the left
  // + binds tighter than <<: 1 << 3 = 8, where the other order would give 5.
  ExpectCalc(u"1 << 2 + 1", I(8));
  ExpectCalc(u"3 <= 2 || 1 < 2", I(1));
  // A prefix operator takes only the value next to it: (!0) + 1 = 2, not !(0 + 1) = 0.
  ExpectCalc(u"!0 + 1", I(2));
  ExpectCalc(u"~0", I(-1));
  ExpectCalc(u"1 != 2 && 2 >= 2", I(1));
  ExpectCalc(u"5 - -3", I(8));
  ExpectCalc(u"Vec(1, 2.5, 3) * 2", V3(2, 5, 6));
  ExpectCalc(u"Len(Vec2(3, 4))", R(5));
  ExpectCalc(u"Length(!Vec(0, 3, 4))", R(1));
  ExpectCalc(u"Max(Min(1, 2), Abs(-7))", I(7));
  ExpectCalc(u"LerpSmoothPow(0, 8, 0.25, 2)", R(1));
  ExpectCalc(u"  0x10 | 0b1  ", I(17));
  ExpectCalc(u"Min(1,2)+Vec2(1,2)", V2(2, 3));
  ExpectCalc(u"2*-3", I(-6));
  ExpectCalc(u"1-2", I(-1));
  ExpectCalc(u"2**-1", R(0.5));
  ExpectCalc(u"!!Vec4(0,0,0,2)", V4(0, 0, 0, 1));

  CalcValue v;
  // The message of the failing function comes through the evaluator unchanged.
  EXPECT_FALSE(Calculate(v, u"Vec(Vec2(1, 2), 1, 2)"));
  EXPECT_EQ(Error(), u"Vec(Vec2, Int, Int)");
  EXPECT_FALSE(Calculate(v, u"Vec(1, 2) + 1"));
  EXPECT_FALSE(Calculate(v, u"Nope(1)"));
  EXPECT_FALSE(Calculate(v, u"(1 + 2"));
  EXPECT_FALSE(Calculate(v, u"1 +"));
  EXPECT_FALSE(Calculate(v, u"1 2"));
  EXPECT_FALSE(Calculate(v, u""));
  // The cast picks the wide-text form; a bare nullptr would fit the 8-bit one just as well.
  EXPECT_FALSE(Calculate(v, (CChar*)nullptr));
  EXPECT_TRUE(Calculate(v, "Sqr(3)"));
  ExpectValue(v, I(9), "8-bit text");
  // The brackets balance, so it is the depth that has to be refused; without a limit, deeply
  // nested text could use up the stack of a recursive reader.
  std::u16string deep(1000, u'(');
  deep += u"1";
  deep += std::u16string(1000, u')');
  EXPECT_FALSE(Calculate(v, deep.c_str()));
}

TEST(Calc, DotKeepsTheSignOfZero) {
  // The products summed as they are, without a leading +0 that would turn a -0 sum into +0.
  CalcValue out;
  // Both products are -0, and -0 + -0 stays -0. A comparison with 0 could not see the sign, hence
  // signbit below.
  ASSERT_TRUE(RunCalc("Dot", {V2(-1, 0), V2(0, -1)}, out));
  EXPECT_EQ(out.type, CalcType::Real);
  EXPECT_TRUE(std::signbit(out.r));
  ASSERT_TRUE(RunCalc("Dot", {V4(1, 2, 3, 4), V4(1, 1, 1, 0.5)}, out));
  EXPECT_EQ(out.r, 8);
}
