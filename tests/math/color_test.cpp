/*
 * Checks byte colours and 16-bit floats against worked values, and the conversion from half to
 * float for all 65536 patterns against HalfValue, a plainer second way to the same result. Floats
 * are compared through Bits where the sign of a zero or the payload of a NaN matters, since ==
 * sees neither.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math/color.h"
#include "math/half.h"

using namespace ZR;

static UInt Bits(Flt f) { UInt b; std::memcpy(&b, &f, 4); return b; }
static Flt FromBits(UInt b) { Flt f; std::memcpy(&f, &b, 4); return f; }
// Sets the pattern directly, so no conversion from Flt comes between.
static Half HalfOf(UShort bits) { Half h; h.data = bits; return h; }

static void ExpectColor(const Color& c, Int r, Int g, Int b, Int a) {
  EXPECT_EQ(c.r, r); EXPECT_EQ(c.g, g); EXPECT_EQ(c.b, b); EXPECT_EQ(c.a, a);
}

TEST(Color, FromFloats) {
  Flt nan = std::nanf("");
  // Scaled by 255 and rounded: 0.5 gives 127.5, which becomes 128. Values below 0 become 0.
  ExpectColor(Color(Vec4(1, 0.5f, 0, -1)), 255, 128, 0, 0);
  ExpectColor(Color(Vec4(2, 0.001f, 0.002f, nan)), 255, 0, 1, 0);
  // Beyond the Int range the truncation gives the smallest Int, so 0.
  ExpectColor(Color(Vec4(1e20f, -1e20f, 0.999f, 0.998f)), 0, 0, 255, 254);
  // 8e6 * 255 is 2.04e9, still within Int, so it is limited to 255 as usual, unlike the 1e20
  // above.
  ExpectColor(Color(Vec4(8e6f, 0, 0, 0)), 255, 0, 0, 0);
  ExpectColor(Color(Vec(0.2f, 0.4f, 0.6f)), 51, 102, 153, 255);
  ExpectColor(Color(0.5f), 128, 128, 128, 255);
  ExpectColor(Color(0.5f, 0.25f), 128, 128, 128, 64);
  EXPECT_EQ(FltToByte(nan), 0);
}

TEST(Color, ToFloats) {
  Vec4 v = Color(255, 0, 51, 255).asVec4();
  EXPECT_EQ(v.x, 1);
  EXPECT_EQ(v.y, 0);
  EXPECT_LE(std::abs(Int(Bits(v.z)) - Int(Bits(0.2f))), 1);
  EXPECT_EQ(v.w, 1);
  EXPECT_EQ(Color(1, 2, 3, 4).asVec(), Vec(1 * 0.003921569f, 2 * 0.003921569f, 3 * 0.003921569f));
  EXPECT_EQ(Bits(0.003921569f), 0x3B808081u);
  // Every byte survives the round trip.
  for (Int i = 0; i < 256; i++) EXPECT_EQ(Color(Color(Byte(i), 0, 0, 0).asVec4()).r, i);
}

TEST(Color, Arithmetic) {
  ExpectColor(ColorMul(Color(255, 128, 0, 255), Color(128, 128, 128, 128)), 128, 64, 0, 128);
  ExpectColor(ColorAdd(Color(200, 10, 0, 255), Color(100, 10, 0, 1)), 255, 20, 0, 255);
  ExpectColor(ColorMul(Color(100, 200, 0, 255), 1.5f), 150, 255, 0, 255);
  // The alpha comes out as 0, not as the 255 passed in.
  ExpectColor(ColorMulRGB(Color(100, 200, 0, 255), 0.5f), 50, 100, 0, 0);
  ExpectColor(ColorAlpha(Color(1, 2, 3, 200), 0.5f), 1, 2, 3, 100);
  ExpectColor(ColorInverse(Color(0, 100, 255, 7)), 255, 155, 0, 7);
  // Bytes compare as unsigned: 200 is above 4, where a signed byte would be -56.
  EXPECT_EQ(Compare(Color(1, 2, 3, 4), Color(1, 2, 3, 200)), -1);
  EXPECT_EQ(Compare(Color(1, 200, 3, 4), Color(1, 2, 3, 4)), 1);
  EXPECT_EQ(Compare(Color(1, 2, 3, 4), Color(1, 2, 3, 4)), 0);
}

TEST(Half, FromFloat) {
  // From 65536 on the exponent sticks at its top value but the mantissa bits stay, so 100000 =
  // 1.5259 * 2^16 gives 0x7C00 + 538 = 0x7E1A, a NaN pattern. Anything under 2^-14 becomes a
  // signed zero.
  struct { Flt f; UShort h; } cases[] = {
      {1.0f, 0x3C00}, {-2.0f, 0xC000}, {65504.0f, 0x7BFF}, {65535.9f, 0x7BFF}, {65536.0f, 0x7C00},
      {100000.0f, 0x7E1A}, {std::ldexp(1.0f, -14), 0x0400}, {std::ldexp(1.0f, -15), 0x0000},
      {-std::ldexp(1.0f, -15), 0x8000}, {0.0f, 0x0000}, {-0.0f, 0x8000},
      {INFINITY, 0x7C00}, {-INFINITY, 0xFC00}, {1.0009765f, 0x3C00} /* cut, not rounded */,
  };
  for (auto& c : cases) EXPECT_EQ(Half(c.f).data, c.h) << c.f;
}

// The reference conversion written out with float arithmetic, against which
// the bit-level one is checked for every half.
static Flt HalfValue(UShort h) {
  Int e = (h >> 10) & 31, m = h & 1023;
  Flt sign = (h & 0x8000) ? -1.0f : 1.0f;
  if (e == 0) return sign * 0.0f;
  // Moves the sign from bit 15 to 31 and the mantissa to the top of the 23-bit field.
  if (e == 31) return m ? FromBits(((h & 0x8000u) << 16) | 0x7F800000u | (UInt(m) << 13)) : sign * INFINITY;
  return sign * std::ldexp(1.0f + m / 1024.0f, e - 15);
}

TEST(Half, AllValues) {
  for (UInt h = 0; h < 65536; h++) {
    Flt f = HalfOf(UShort(h));
    Flt expect = HalfValue(UShort(h));
    ASSERT_EQ(Bits(f), Bits(expect)) << std::hex << h;
    // Every normal half, infinity and NaN converts back to itself; denormals
    // became signed zeros.
    UShort back = Half(f).data;
    if ((h & 0x7C00) == 0) ASSERT_EQ(back, h & 0x8000) << std::hex << h;
    else ASSERT_EQ(back, h) << std::hex << h;
  }
  EXPECT_EQ(Bits(HalfOf(0x0001)), 0u);
  EXPECT_EQ(Bits(HalfOf(0x8001)), 0x80000000u);
  EXPECT_TRUE(std::isinf(Flt(HalfOf(0x7C00))));
  EXPECT_EQ(Bits(HalfOf(0x7E00)), 0x7FC00000u);  // a quiet NaN
}

TEST(Half, Compare) {
  EXPECT_EQ(Compare(Half(1.0f), Half(2.0f)), -1);
  EXPECT_EQ(Compare(Half(-1.0f), Half(-2.0f)), 1);
  // The patterns differ, 0x0000 and 0x8000, so equality has to come from the values.
  EXPECT_EQ(Compare(Half(0.0f), Half(-0.0f)), 0);
  EXPECT_EQ(Compare(HalfVec(Vec(1, 2, 3)), HalfVec(Vec(1, 2, 4))), -1);
  EXPECT_EQ(Compare(HalfVec2(Vec2(HalfToFlt(0x7E00), 1)), HalfVec2(Vec2(0, 2))), -1);  // NaN passes on
}
