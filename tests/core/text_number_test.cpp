/*
 * Checks the conversion of numbers to decimal, hex and real text, and the reading of numbers back
 * from text into a CalcValue. Most tests walk a table of inputs with the exact text or value
 * expected, and pass the input as the failure message. The writers fill a caller's TextBuffer and
 * return a pointer to the text, or return a Str when no buffer is given. TextValue reports its
 * result twice, as the type and value stored in the CalcValue and as the pointer where reading
 * stopped. The last test sets CalcValue directly, to pin down the rounding, wrapping and
 * saturation that apply once a number is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/text_number.h"

using namespace ZR;

namespace {
// Copies by length instead of stopping at the first zero unit, so a Str with a wrong length fails
// the comparison.
std::u16string U(const Str& s) { return std::u16string(s(), size_t(s.length())); }
}

TEST(TextNumber, Dec) {
  // With digits at -1 the number takes the digits it needs. Otherwise it shows exactly that many:
  // 123 at 5 is padded to "00123", and 1234567 at 2 keeps the lowest two, "67". The minus sign is
  // not counted, so -5 with 0 digits still gives "-". Grouping runs from the right and includes
  // padding, as in "0 100".
  struct Case { Long value; Int digits, separate; CChar8* expect; };
  Case cases[] = {
    {1234567, -1, 3, "1 234 567"}, {1234567, 2, 0, "67"}, {0, 3, 0, "000"}, {-5, 0, 0, "-"},
    {0, -1, 0, "0"}, {0, 0, 0, ""}, {-123, -1, 0, "-123"}, {123, 5, 0, "00123"},
    {123456, -1, 2, "12 34 56"}, {-1000, -1, 3, "-1 000"}, {100, 4, 3, "0 100"},
  };
  for (const Case& c : cases) {
    TextBuffer temp;
    // The table's values fit in 32 bits, so the cast loses nothing and both overloads must give
    // the same text.
    EXPECT_STREQ(TextDec(Int(c.value), temp, c.digits, c.separate), c.expect) << c.value;
    EXPECT_STREQ(TextDec(c.value, temp, c.digits, c.separate), c.expect) << c.value;
  }
  TextBuffer temp;
  // The lowest value has no positive counterpart in its own type, so a plain negation before
  // taking digits would overflow.
  EXPECT_STREQ(TextDec(Int(-2147483647 - 1), temp), "-2147483648");
  EXPECT_STREQ(TextDec(Long(-9223372036854775807LL - 1), temp), "-9223372036854775808");
  EXPECT_STREQ(TextDec(UInt(4294967295u), temp), "4294967295");
  EXPECT_STREQ(TextDec(ULong(18446744073709551615ull), temp, -1, 3), "18 446 744 073 709 551 615");
  // Far more digits than the buffer holds stay inside it.
  CChar8* many = TextDec(Int(-7), temp, 1000, 1);
  // The text need not begin at temp[0], so use the returned pointer and not the buffer's start.
  EXPECT_GE(many, temp);
  EXPECT_EQ(many[0], '-');
  EXPECT_EQ(U(TextDec(42)), u"42");
}

TEST(TextNumber, Hex) {
  // The prefix is not counted in digits: 0xABC at 2 digits gives "0xBC", and 0 digits leave the
  // bare "0x".
  struct Case { UInt value; Int digits, separate; Bool prefix; CChar8* expect; };
  Case cases[] = {
    {255, -1, 0, true, "0xFF"}, {255, 4, 0, false, "00FF"}, {0, -1, 0, true, "0x0"},
    {0xDEADBEEF, -1, 4, false, "DEAD BEEF"}, {0xABC, 2, 0, true, "0xBC"}, {0, 0, 0, true, "0x"},
  };
  for (const Case& c : cases) {
    TextBuffer temp;
    EXPECT_STREQ(TextHex(c.value, temp, c.digits, c.separate, c.prefix), c.expect) << c.value;
  }
  TextBuffer temp;
  EXPECT_STREQ(TextHex(ULong(0x0123456789ABCDEFull), temp, -1, 0, true), "0x123456789ABCDEF");
  EXPECT_EQ(U(TextHex(10u, 2, 0, true)), u"0x0A");

  Byte bytes[] = {0x00, 0x7F, 0xA5};
  Str m = TextHexMem(bytes, 3, true);
  // Bytes come out in memory order with two digits each, so the leading 0x00 stays, unlike a
  // leading zero in TextHex.
  EXPECT_EQ(U(m), u"0x007FA5");
  // Two units for the prefix, six for the digits and one for the terminator make 9.
  EXPECT_EQ(m.max(), 9);
  EXPECT_EQ(U(TextHexMem(bytes, 1, false)), u"00");
  // Null memory counts as empty whatever the size says, but a requested prefix is still written.
  EXPECT_EQ(TextHexMem(nullptr, 5, false).length(), 0);
  EXPECT_EQ(U(TextHexMem(nullptr, 5, true)), u"0x");
}

TEST(TextNumber, Real) {
  // A positive precision fixes the number of decimals, while a negative one is an upper limit with
  // trailing zeros dropped: 1.5 gives "1.500" at 3 and "1.5" at -3. Halves round away from zero,
  // so 0.125 at 2 gives "0.13" and -2.5 at 0 gives "-3". A small negative keeps its sign with
  // fixed decimals ("-0.000") but loses it when only "0" remains. Groups are counted from the
  // point in both directions.
  struct Case { Dbl value; Int precision, separate; CChar8* expect; };
  Case cases[] = {
    {1.5, 3, 0, "1.500"}, {1.5, -3, 0, "1.5"}, {2.0, -3, 0, "2"}, {-0.0001, 3, 0, "-0.000"},
    {-0.0001, -3, 0, "0"}, {1234567.25, 2, 3, "1 234 567.25"}, {3000000000.0, 0, 0, "3000000000"},
    {1e20, 0, 0, "100000000000000000000"}, {2.9999, 3, 0, "3.000"}, {2.9999, -3, 0, "3"},
    {0.125, 2, 0, "0.13"}, {2.5, 0, 0, "3"}, {-2.5, 0, 0, "-3"}, {-0.4, 0, 0, "0"},
    {-0.0, 3, 0, "0.000"}, {0.0, 0, 0, "0"}, {-1.25, -2, 0, "-1.25"}, {0.5, -9, 0, "0.5"},
    {1.0 / 3, 6, 3, "0.333 333"}, {1.0 / 3, 12, 0, "0.333333333333"}, {0.1, 20, 0, "0.100000000000000"},
    {-1.5, 1, 0, "-1.5"}, {1e10, 0, 3, "10 000 000 000"}, {4294967295.0, 0, 0, "4294967295"},
    {INFINITY, 3, 0, "Inf"}, {-INFINITY, 3, 0, "-Inf"}, {NAN, 3, 0, "NaN"},
  };
  for (const Case& c : cases) {
    TextBuffer temp;
    EXPECT_STREQ(TextReal(c.value, temp, c.precision, c.separate), c.expect)
        << c.value << " precision " << c.precision;
  }
  EXPECT_EQ(U(TextReal(0.25, 2)), u"0.25");
  // The largest double: digits from the lowest up, never past the buffer.
  TextBuffer temp;
  // This value has 309 digits before the point, so the highest ones are dropped. The sign takes a
  // place of its own, which makes the negative text one longer.
  EXPECT_EQ(std::string(TextReal(1.7976931348623157e308, temp, 0, 0)).size(), 126u);
  EXPECT_EQ(std::string(TextReal(-1.7976931348623157e308, temp, 0, 0)).size(), 127u);
  CChar8* grouped = TextReal(-1.7976931348623157e308, temp, 3, 1);
  EXPECT_GE(grouped, temp);
  EXPECT_EQ(grouped[0], '-');
}

TEST(TextNumber, Value) {
  // The field stop is how many characters were consumed, leading spaces included. Only the member
  // matching type is compared, and X fills r where it is not looked at.
  struct Case { CChar8* text; CalcType type; Long i; Dbl r; Int stop; };
  const Dbl X = 0;
  // An exponent counts only after a point, so "1e3" stops at 1 while "1.5e3" gives 1500. An
  // integer beyond the Long range turns into a Real, hex included, yet the lowest Long still reads
  // as Int. A base prefix without a valid digit is consumed but gives None, as in "0b2".
  Case cases[] = {
    {"0x1F", CalcType::Int, 31, X, 4},
    {"-0b101", CalcType::Int, -5, X, 6},
    {"0b2", CalcType::None, 0, X, 2},
    {"12abc", CalcType::Int, 12, X, 2},
    {"1e3", CalcType::Int, 1, X, 1},
    {"1.5e3", CalcType::Real, 0, 1500, 5},
    {"2.e-2", CalcType::Real, 0, 0.02, 5},
    {"1.5E+1x", CalcType::Real, 0, 15, 6},
    {"1.5ex", CalcType::Real, 0, 1.5, 4},  // the e is consumed,
    {".", CalcType::Real, 0, 0, 1},
    {"-0", CalcType::Int, 0, X, 2},
    {"4294967296", CalcType::Int, 4294967296LL, X, 10},
    {"9223372036854775807", CalcType::Int, 9223372036854775807LL, X, 19},
    {"-9223372036854775808", CalcType::Int, -9223372036854775807LL - 1, X, 20},
    {"9223372036854775808", CalcType::Real, 0, 9223372036854775808.0, 19},
    {"99999999999999999999", CalcType::Real, 0, 1e20, 20},
    {"0xFFFFFFFFFFFFFFFF", CalcType::Real, 0, 18446744073709551615.0, 18},
    {"  7", CalcType::Int, 7, X, 3},
    {"- 7", CalcType::None, 0, X, 1},
    {"+7", CalcType::None, 0, X, 0},
    {"1.2.3", CalcType::Real, 0, 1.2, 3},
    {"0x1.8", CalcType::Real, 0, 1.5, 5},
    {"0x1.8e2", CalcType::Real, 0, 1.5 + 14.0 / 256 + 2.0 / 4096, 7},  // e is a hex digit
    {"", CalcType::None, 0, X, 0},
    {"abc", CalcType::None, 0, X, 0},
  };
  for (const Case& c : cases) {
    CalcValue v;
    CChar8* end = TextValue(c.text, v, true);
    EXPECT_EQ(v.type, c.type) << c.text;
    EXPECT_EQ(end - c.text, c.stop) << c.text;
    if (c.type == CalcType::Int) { EXPECT_EQ(v.i, c.i) << c.text; }
    if (c.type == CalcType::Real) { EXPECT_DOUBLE_EQ(v.r, c.r) << c.text; }
  }

  CalcValue v;
  TextValue("-0.0", v, true);
  EXPECT_EQ(v.type, CalcType::Real);
  // The sign bit is tested because -0.0 == 0.0 holds, so comparing values would not notice a lost
  // sign.
  EXPECT_TRUE(std::signbit(v.r));
  EXPECT_EQ(TextValue(static_cast<CChar8*>(nullptr), v, true), nullptr);
  // The type was Real from the call before, so this shows that null text also resets the output.
  EXPECT_EQ(v.type, CalcType::None);

  // Without reals the point ends the number.
  CChar8* t = "3.75";
  EXPECT_EQ(TextValue(t, v, false), t + 1);
  EXPECT_EQ(v.type, CalcType::Int);
  EXPECT_EQ(v.i, 3);

  // Wide text reads alike, and a code unit whose low byte is a digit is none.
  CChar* w = u"  -12.5x";
  // Two spaces and the five characters of "-12.5" make 7; the x is left unread.
  EXPECT_EQ(TextValue(w, v, true), w + 7);
  EXPECT_EQ(v.r, -12.5);
  // The low byte of U+0131 is 0x31, the code of '1', so narrowing to 8 bits before the test would
  // read a 1.
  CChar* odd = u"\u0131";
  EXPECT_EQ(TextValue(odd, v, true), odd);
  EXPECT_EQ(v.type, CalcType::None);
  // Huge exponents saturate instead of overflowing.
  TextValue("1.0e99999999999", v, true);
  EXPECT_TRUE(std::isinf(v.r));
}

TEST(TextNumber, Readers) {
  EXPECT_EQ(TextInt("2.5"), 3);
  EXPECT_EQ(TextInt(u"-2.5"), -3);
  // 4294967297 is 2^32 + 1, and an integer keeps its low 32 bits.
  EXPECT_EQ(TextInt("4294967297"), 1);
  EXPECT_EQ(TextInt(static_cast<CChar*>(nullptr)), 0);
  EXPECT_EQ(TextFlt(u"0.25"), 0.25f);
  // 2^24 + 1 lies halfway between two floats and rounds to the even one.
  EXPECT_EQ(TextFlt(u"16777217"), 16777216.0f);

  // The word must match whole, though in any case, so "true " fails. Numbers behave as if rounded
  // to an integer first: 0.4 becomes 0 and 0.5 becomes 1.
  struct Case { CChar* text; Bool expect; };
  Case bools[] = {{u"TRUE", true}, {u"true", true}, {u"1", true}, {u"0.4", false}, {u"0.5", true},
                  {u"yes", false}, {u"", false}, {nullptr, false}, {u"true ", false}, {u"-1", true}};
  for (const Case& c : bools) EXPECT_EQ(TextBool(c.text), c.expect) << (c.text ? "" : "null");

  // One array read into again and again: entries a text leaves empty are reset.
  constexpr Int Empty = INT32_MIN;
  struct ValuesCase { CChar* text; Int expect[3]; };
  const ValuesCase values[] = {{u"1, 2, 3", {1, 2, 3}}, {u"1;;2", {1, Empty, 2}}, {u"255,128,0", {255, 128, 0}},
                               {u"7", {7, Empty, Empty}}};
  // Declared outside the loop on purpose: "1;;2" must clear the 2 left in the middle by "1, 2, 3".
  CalcValue v[3];
  for (const ValuesCase& c : values) {
    TextValues(c.text, v, 3);
    for (Int i = 0; i < 3; i++) {
      if (c.expect[i] == Empty) {
        EXPECT_EQ(v[i].type, CalcType::None) << Str8(c.text)() << " [" << i << "]";
        EXPECT_EQ(v[i].asInt(), 0) << Str8(c.text)() << " [" << i << "]";
      } else {
        EXPECT_EQ(v[i].asInt(), c.expect[i]) << Str8(c.text)() << " [" << i << "]";
      }
    }
  }
}

TEST(CalcValue, Conversions) {
  CalcValue v;
  EXPECT_EQ(v.type, CalcType::None);
  EXPECT_EQ(v.asInt(), 0);
  EXPECT_EQ(v.asUInt(), 0u);
  EXPECT_EQ(v.asULong(), 0u);
  EXPECT_EQ(v.asFlt(), 0.0f);

  v.setReal(2.5);
  EXPECT_EQ(v.asInt(), 3);
  EXPECT_EQ(v.asUInt(), 3u);
  v.setReal(-2.5);
  EXPECT_EQ(v.asInt(), -3);
  v.setReal(-2.4);
  EXPECT_EQ(v.asInt(), -2);
  // Integers wrap to the low 32 bits, whereas reals out of range saturate, as checked further
  // down.
  v.setInt(0x100000001LL);
  EXPECT_EQ(v.asInt(), 1);
  EXPECT_EQ(v.asUInt(), 1u);
  EXPECT_EQ(v.asULong(), 0x100000001ull);
  v.setInt(-1);
  EXPECT_EQ(v.asUInt(), 0xFFFFFFFFu);
  EXPECT_EQ(v.asULong(), ~0ull);
  // 2^53 + 1 is the first integer a double cannot hold; the float result is 2^53.
  v.setInt((1LL << 53) + 1);
  EXPECT_EQ(v.asFlt(), 9007199254740992.0f);

  // Vectors convert through their first component.
  v.type = CalcType::Vec;
  v.c[0] = 1.6;
  v.c[1] = 9;
  EXPECT_EQ(v.asInt(), 2);
  EXPECT_EQ(v.asFlt(), 1.6f);

  // Out of range saturates; NaN gives 0.
  v.setReal(1e30);
  EXPECT_EQ(v.asInt(), 2147483647);
  EXPECT_EQ(v.asUInt(), 4294967295u);
  EXPECT_EQ(v.asULong(), ~0ull);
  v.setReal(-1e30);
  EXPECT_EQ(v.asInt(), -2147483647 - 1);
  EXPECT_EQ(v.asUInt(), 0u);
  EXPECT_EQ(v.asULong(), 0u);
  v.setReal(NAN);
  EXPECT_EQ(v.asInt(), 0);
  EXPECT_EQ(v.asULong(), 0u);

  EXPECT_STREQ(CalcTypeName(CalcType::Int), "Int");
  EXPECT_STREQ(CalcTypeName(CalcType::Real), "Real");
  EXPECT_STREQ(CalcTypeName(CalcType::Vec2), "Vec2");
  EXPECT_STREQ(CalcTypeName(CalcType::Vec), "Vec");
  EXPECT_STREQ(CalcTypeName(CalcType::Vec4), "Vec4");
  // The name for None is an empty string and not null, which EXPECT_STREQ tells apart.
  EXPECT_STREQ(CalcTypeName(CalcType::None), "");
}
