/*
 * Checks how vectors and colors become UTF-16 text and how text is read back into them. A digit
 * count steers the text of real vectors, while integer vectors are written by assigning or
 * appending them to a Str. Some tests also pin the buffer size reported by max(), so a change in
 * how a Str grows fails here even when the text is right. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "math/color.h"

using namespace ZR;

// Two character pointers would be compared by address; a std::u16string makes EXPECT_EQ compare
// the characters.
static std::u16string U(const Str& s) { return std::u16string(s()); }

TEST(VecText, RealComponents) {
  EXPECT_EQ(U(Vec(1, 2.5f, -3).asText()), u"1.000, 2.500, -3.000");
  // A negative count is an upper limit with trailing zeros dropped, so 2.5 stays "2.5"; a positive
  // one, as below, is a fixed number of digits.
  EXPECT_EQ(U(Vec(1, 2.5f, -3).asText(-3)), u"1, 2.5, -3");
  EXPECT_EQ(U(Vec(1, 2.5f, -3).asText(1)), u"1.0, 2.5, -3.0");
  // 0.125 is exact in binary and so a true tie at two digits: it goes up to 0.13, where rounding
  // to even would give 0.12.
  EXPECT_EQ(U(Vec2(0.125f, 0).asText(2)), u"0.13, 0.00");
  EXPECT_EQ(U(Vec4(1, 2, 3, 4).asText(0)), u"1, 2, 3, 4");
  EXPECT_EQ(U(DblVec2(0.5, 1).asText()), u"0.500000000, 1.000000000");
  EXPECT_EQ(U(DblVec(1, 2, 3).asText(-9)), u"1, 2, 3");
  EXPECT_EQ(U(DblVec4(1, 2, 3, 0.25).asText(-3)), u"1, 2, 3, 0.25");
}

TEST(VecText, IntegerVectorsAssigned) {
  Str s = u"old text";
  s = IntVec2(10, -3);
  EXPECT_EQ(U(s), u"10, -3");
  s = IntVec(1, 2, 3);
  EXPECT_EQ(U(s), u"1, 2, 3");
  // INT32_MIN has no positive counterpart in Int, so its digits can't come from simply negating
  // it.
  s = IntVec4(-1, 0, 1, INT32_MIN);
  EXPECT_EQ(U(s), u"-1, 0, 1, -2147483648");
  s = ByteVec(255, 0, 7);
  EXPECT_EQ(U(s), u"255, 0, 7");
  s = ByteVec4(1, 2, 3, 200);
  EXPECT_EQ(U(s), u"1, 2, 3, 200");
}

// Integer vectors become text only through assignment: a vector never
// stands in for a string argument.
static_assert(!std::is_convertible_v<IntVec2, Str> && !std::is_convertible_v<IntVec, Str> &&
                  !std::is_convertible_v<IntVec4, Str> && !std::is_convertible_v<ByteVec, Str> &&
                  !std::is_convertible_v<ByteVec4, Str>,
              "a vector converts to a string by itself");
// Not constructible is stricter than not convertible: it rules out an explicit Str(IntVec2) as
// well.
static_assert(!std::is_constructible_v<Str, IntVec2> && std::is_assignable_v<Str&, IntVec2> &&
                  std::is_assignable_v<Str&, ByteVec4>,
              "vector texts are assigned");

TEST(VecText, AssignedKeepsAFittingBuffer) {
  Str s = u"old text";
  ASSERT_EQ(s.max(), 9);
  s = IntVec2(10, -3);
  EXPECT_EQ(s.max(), 9);
  s = ByteVec(1, 2, 3);
  EXPECT_EQ(s.max(), 9);
  // The first component is assigned, the rest appended: a buffer that runs
  // short grows by the append rule (length + text + 1 + 16).
  s = IntVec4(-1, 0, 1, INT32_MIN);
  EXPECT_EQ(U(s), u"-1, 0, 1, -2147483648");
  // "-1, 0, 1" takes 8 characters and fills the 9 with its terminator. The next ", " forces the
  // growth to 27, which then has room for the last number.
  EXPECT_EQ(s.max(), 8 + 2 + 1 + 16);
  Str none;
  none = IntVec2(10, -3);
  EXPECT_EQ(none.max(), 3 + 2 + 16);  // "10" exactly, then ", " grows
  EXPECT_EQ(U(none), u"10, -3");
}

TEST(VecText, AppendAndConcatenate) {
  Str s = u"p ";
  s += Vec(1, -0.25f, 0);
  EXPECT_EQ(U(s), u"p 1.000, -0.250, 0.000");
  Str t = u"size ";
  t += IntVec2(640, -480);
  EXPECT_EQ(U(t), u"size 640, -480");

  const Str c = u"at ";
  Str r = c + IntVec2(1, 2);
  EXPECT_EQ(U(r), u"at 1, 2");
  // Concatenation allocates just the text and its terminator, without the 16 spare characters of
  // an append.
  EXPECT_EQ(r.max(), r.length() + 1);
  EXPECT_EQ(U(c), u"at ");
  Str v = Str(u"v ") + Vec(1, 2, 3);
  EXPECT_EQ(U(v), u"v 1.000, 2.000, 3.000");
  EXPECT_EQ(v.max(), v.length() + 1);
  Str w = Str(u"w ") + IntVec2(5, 6);
  EXPECT_EQ(U(w), u"w 5, 6");
}

TEST(ColorText, DecimalAndHex) {
  EXPECT_EQ(U(Color(255, 128, 0, 255).asText()), u"255, 128, 0, 255");
  EXPECT_EQ(U(Color(255, 128, 0, 255).asTextHex()), u"FF8000FF");
  // Each channel keeps two digits, so small values need their leading zero.
  EXPECT_EQ(U(Color(0, 1, 2, 3).asTextHex()), u"00010203");
}

TEST(VecText, Readers) {
  struct Case { CChar* text; Vec vec; IntVec2 ints; Color color; };
  // Integers round halves away from zero: -2.5 gives -3 and 2.5 gives 3. Color channels then keep
  // the low byte, so -3 becomes 253 and 256 becomes 0. Fields missing at the end read as 0, and a
  // null text reads like an empty one.
  const Case cases[] = {
    {u"1, 2, 3", Vec(1, 2, 3), IntVec2(1, 2), Color(1, 2, 3, 0)},
    {u"1;;2", Vec(1, 0, 2), IntVec2(1, 0), Color(1, 0, 2, 0)},      // an empty field reads as 0
    {u"255,128,0", Vec(255, 128, 0), IntVec2(255, 128), Color(255, 128, 0, 0)},
    // One character is skipped whatever it is: the space, then "x" reads as no number.
    {u"0.5 x -2.5", Vec(0.5f, 0, -2.5f), IntVec2(1, 0), Color(1, 0, 253, 0)},
    {u"-2.5,2.5,1.25,256", Vec(-2.5f, 2.5f, 1.25f), IntVec2(-3, 3), Color(253, 3, 1, 0)},
    {u"7", Vec(7, 0, 0), IntVec2(7, 0), Color(7, 0, 0, 0)},
    {u"", Vec(0, 0, 0), IntVec2(0, 0), Color(0, 0, 0, 0)},
    {nullptr, Vec(0, 0, 0), IntVec2(0, 0), Color(0, 0, 0, 0)},
    {u"0x10,0b11,12,13", Vec(16, 3, 12), IntVec2(16, 3), Color(16, 3, 12, 13)},
  };
  for (const Case& c : cases) {
    // Labels the failure message; the null case needs a text of its own.
    const Str8 name = c.text ? Str8(c.text) : Str8("null");
    Vec v = TextVec(c.text);
    EXPECT_EQ(v.x, c.vec.x) << name();
    EXPECT_EQ(v.y, c.vec.y) << name();
    EXPECT_EQ(v.z, c.vec.z) << name();
    IntVec2 i = TextIntVec2(c.text);
    EXPECT_EQ(i.x, c.ints.x) << name();
    EXPECT_EQ(i.y, c.ints.y) << name();
    EXPECT_EQ(TextColor(c.text), c.color) << name();
  }
}
