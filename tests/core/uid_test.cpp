/*
 * Pins down the text and byte forms of a 128-bit UID: a 24-character base-41 file name, a tuple
 * and 32 hex digits, along with its ordering and the packing of raw bytes into text. Most tests
 * encode a value, decode it and compare, then feed malformed input and check what the target holds
 * afterwards. That leftover state is part of the contract and differs by case: some failures clear
 * the id, others keep what was already read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/uid.h"

namespace ZR {
namespace {

// Copies by length, not up to the first zero character, so a zero inside the text would show in a
// comparison.
std::u16string S(const Str& s) { return std::u16string(s(), size_t(s.length())); }

std::u16string FileName(const UID& id) {
  // Each of the four 32-bit words takes 6 characters, as 41^5 is below 2^32 and 41^6 above it; the
  // last element is the terminator.
  Char text[25];
  return EncodeFileName(id, text);
}

TEST(UID, FileNameFormExamples) {
  EXPECT_EQ(FileName(UIDZero), std::u16string(24, u'!'));
  // GCC 12 at -O3 warns falsely inside libstdc++'s string concatenation.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
  EXPECT_EQ(FileName(UID(1, 0, 0, 0)), u"#" + std::u16string(23, u'!'));
  // Digits run lowest first within a word: 1000 = 16 + 24 * 41 gives b then j, and 41 = 0 + 1 * 41
  // gives ! then #.
  EXPECT_EQ(FileName(UID(1000, 41, 0, 0)), u"bj!!!!!#!!!!" + std::u16string(12, u'!'));
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  EXPECT_EQ(S(UID(1000, 41, 0, 0).asFileName()), FileName(UID(1000, 41, 0, 0)));
}

TEST(UID, FileNameFormRoundTripsInEitherCase) {
  for (Int n = 0; n < 200; n++) {
    UID id;
    id.randomize();
    // Random ids would hardly ever hit the largest value of a word, so the first round forces it.
    if (n == 0) id = UID(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    std::u16string name = FileName(id);
    ASSERT_EQ(name.size(), 24u);
    for (Char c : name) {
      EXPECT_FALSE(c >= u'A' && c <= u'Z');
      EXPECT_EQ(std::u16string(u" /\\:.").find(c), std::u16string::npos);
    }
    UID back;
    EXPECT_TRUE(DecodeFileName(name.c_str(), back));
    EXPECT_EQ(back, id);
    for (Char& c : name)
      if (c >= u'a' && c <= u'z') c = Char(c - 32);
    UID upper;
    EXPECT_TRUE(DecodeFileName(name.c_str(), upper));
    EXPECT_EQ(upper, id);
  }
}

TEST(UID, DecodeFileNameRefusesOtherLengthsAndCharacters) {
  std::u16string good = FileName(UID(7, 8, 9, 10));
  UID id;
  EXPECT_FALSE(DecodeFileName(good.substr(0, 23).c_str(), id));
  EXPECT_FALSE(DecodeFileName((good + u"!").c_str(), id));
  EXPECT_EQ(id, UIDZero);
  std::u16string dot = good;
  dot[14] = u'.';  // in word 2: words 0 and 1 stay decoded
  EXPECT_FALSE(DecodeFileName(dot.c_str(), id));
  EXPECT_EQ(id.i[0], 7u);
  EXPECT_EQ(id.i[1], 8u);
  EXPECT_EQ(id.i[3], 0u);
  std::u16string wide = good;
  // The low byte equals 'a', so a decoder that cut characters to 8 bits would accept this one.
  wide[0] = Char(0x100 + u'a');
  EXPECT_FALSE(DecodeFileName(wide.c_str(), id));
  EXPECT_FALSE(DecodeFileName(nullptr, id));
  EXPECT_EQ(id, UIDZero);
}

TEST(UID, TupleAndHexForms) {
  UID id(1, 2, 3, 4);
  EXPECT_EQ(S(id.asText()), u"UID(1, 2, 3, 4)");
  UID back;
  EXPECT_TRUE(back.fromText(id.asText()));
  EXPECT_EQ(back, id);
  EXPECT_TRUE(back.zero().fromTuple(u"uid(1,2,3,4)"));
  EXPECT_EQ(back, id);
  // Fractions round to the nearest integer: 2.4 becomes 2 and 2.6 becomes 3.
  EXPECT_TRUE(back.fromTuple(u"  UID ( 1 , 2.4 , 2.6 , 4294967295 )"));
  EXPECT_EQ(back, UID(1, 2, 3, 0xFFFFFFFF));

  // 16 values are bytes, 2 values the low half then the high half.
  EXPECT_TRUE(back.fromTuple(u"(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,256)"));
  for (Int k = 0; k < 15; k++) EXPECT_EQ(back.b[k], k + 1);
  EXPECT_EQ(back.b[15], 0);
  EXPECT_TRUE(back.fromTuple(u"UID(5, 0x100000000)"));
  EXPECT_EQ(back.l[0], 5u);
  EXPECT_EQ(back.l[1], 0x100000000ull);
  // Five values fit no layout, and the id ends up zero instead of keeping the first four.
  EXPECT_FALSE(back.fromTuple(u"UID(1, 2, 3, 4, 5)"));
  EXPECT_EQ(back, UIDZero);
  EXPECT_FALSE(back.fromTuple(u"UID(1, 2, x, 4)"));
  EXPECT_FALSE(back.fromTuple(u"UID("));
  back.zero();
  EXPECT_FALSE(back.fromTuple(u"UID(1, 2, 3, 4"));  // values stay
  EXPECT_EQ(back, id);

  UID h;
  h.b[15] = 0x12;
  std::u16string hex = S(h.asHex());
  EXPECT_EQ(hex, u"12" + std::u16string(30, u'0'));
  EXPECT_EQ(S(UID(0x01234567, 0x89ABCDEF, 0, 0).asHex()), u"000000000000000089ABCDEF01234567");
  UID hb;
  EXPECT_TRUE(hb.fromHex(Str(hex.c_str())));
  EXPECT_EQ(hb, h);
  // The missing digit belongs to b[0], which is zero in h anyway, so the partly read id still
  // equals h.
  EXPECT_FALSE(hb.fromHex(Str(hex.substr(0, 31).c_str())));
  EXPECT_EQ(hb, h);  // the bytes read stay
  EXPECT_FALSE(hb.fromHex(u"12g4"));
  EXPECT_EQ(hb.b[15], 0x12);
  EXPECT_EQ(hb.b[14], 0);
  // The lone 3 is stored as the high half of b[14] before the missing digit is noticed, hence
  // 0x30.
  EXPECT_FALSE(hb.fromHex(u"123"));
  EXPECT_EQ(hb.b[14], 0x30);
}

TEST(UID, FromTextAcceptsQuotedAndTrailingText) {
  UID id(0xDEADBEEF, 1, 0x12345678, 0x9ABCDEF0);
  UID back;
  std::u16string hex = S(id.asHex());
  EXPECT_TRUE(back.fromText(Str((u"  \"" + hex + u"\"  ").c_str())));
  EXPECT_EQ(back, id);
  EXPECT_TRUE(back.zero().fromText(Str((S(id.asText()) + u" and more").c_str())));
  EXPECT_EQ(back, id);
  EXPECT_TRUE(back.zero().fromText(Str((FileName(id) + u"\nsecond line").c_str())));
  EXPECT_EQ(back, id);
  EXPECT_FALSE(back.fromText(u"nothing here"));
  EXPECT_EQ(back, UIDZero);
}

TEST(UID, CompareOrdersHighHalfFirst) {
  UID high(0, 0, 0, 1), low(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0);
  EXPECT_EQ(Compare(high, low), 1);
  EXPECT_EQ(Compare(low, high), -1);
  EXPECT_EQ(Compare(low, low), 0);
  // Word 1 outranks word 0, so 2 against 1 in word 0 doesn't decide.
  EXPECT_EQ(Compare(UID(2, 0, 0, 0), UID(1, 1, 0, 0)), -1);
  EXPECT_EQ(Compare(UID(0, 0, 0x80000000, 0), UID(0, 0, 1, 0)), 1);  // unsigned
}

TEST(UID, Base41OfBytesAndFileNameToID) {
  // The bytes form a little-endian number, 0x636261 = 6513249 = 158859 * 41 + 30, and digit 30 is
  // p. A tail of 1, 2 or 3 bytes takes 2, 3 or 5 characters.
  EXPECT_EQ(S(EncodeFileName("abc", 3)), u"pkf7^");
  EXPECT_EQ(S(EncodeFileName("abcd", 4)).size(), 6u);
  EXPECT_EQ(S(EncodeFileName("abcde", 5)).size(), 8u);
  EXPECT_EQ(S(EncodeFileName("abcdef", 6)).size(), 9u);
  EXPECT_EQ(EncodeFileName(nullptr, 3).length(), 0);
  EXPECT_EQ(EncodeFileName("a", 0).length(), 0);
  UID id(11, 22, 33, 44);
  std::u16string name = FileName(id);
  EXPECT_EQ(FileNameToID(Str((u"Data\\Obj\\" + name).c_str())), id);
  EXPECT_EQ(FileNameToID(Str((u"Data/" + name + u"/").c_str())), id);
  EXPECT_EQ(FileNameToID(Str(name.c_str())), id);
  EXPECT_EQ(FileNameToID(u"Data\\notanid"), UIDZero);
  EXPECT_EQ(FileNameToID(Str()), UIDZero);
}

TEST(UID, BytesPackIntoText) {
  const Byte data[5] = {0x01, 0x00, 0x00, 0x00, 0xFF};
  Str s = BytesToStr(data, 5);
  ASSERT_EQ(s.length(), 3);
  EXPECT_EQ(s()[0], 0x0001);
  EXPECT_EQ(s()[1], 0x0000);  // a zero character stays inside the text
  EXPECT_EQ(s()[2], 0x00FF);
  EXPECT_EQ(s.max(), 4);  // exactly the text and its terminator
  Byte back[5] = {};
  EXPECT_TRUE(StrToBytes(s, back, 5));
  EXPECT_EQ(std::memcmp(back, data, 5), 0);
  // Six bytes also make three characters, so the size fits, and a null destination is accepted.
  EXPECT_TRUE(StrToBytes(s, nullptr, 6));
  EXPECT_FALSE(StrToBytes(s, back, 4));
  EXPECT_EQ(BytesToStr(data, 0).length(), 0);
  EXPECT_EQ(BytesToStr(nullptr, 4).length(), 0);
}

TEST(UID, LongBytesWithZerosPackIntoText) {
  Byte data[301];
  // Two zeros in every five bytes give whole zero characters as well as half-zero ones, starting
  // with the first.
  for (Int i = 0; i < 301; i++) data[i] = (i % 5 < 2) ? 0 : Byte(i * 7 + 1);
  Str s = BytesToStr(data, 301);
  ASSERT_EQ(s.length(), 151);
  EXPECT_EQ(s.max(), 152);
  EXPECT_EQ(s()[0], 0);
  EXPECT_EQ(s()[151], 0);  // terminator
  Byte back[301] = {};
  EXPECT_TRUE(StrToBytes(s, back, 301));
  EXPECT_EQ(std::memcmp(back, data, 301), 0);
}

} // namespace
} // namespace ZR
