/*
 * Pins down the character layer from the bottom up: first the tables that convert, classify and
 * rank single characters, then the comparisons and prefix tests on whole texts. Expected values
 * are written out as literals, so a changed table entry shows up both in its own test and in the
 * comparisons that depend on it. Comparison cases go through a shared helper that also runs them
 * reversed. Texts come as 16-bit units or as code page bytes, and several tests mix the two.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/char.h"

using namespace ZR;

namespace {
// Building a u16string from a null pointer is undefined, so null becomes a visible text and a
// failed path test prints it instead of crashing.
std::u16string U(CChar* t) { return t ? std::u16string(t) : std::u16string(u"(null)"); }
}

TEST(Char, CodePageTables) {
  CharTablesCheck();
  EXPECT_EQ(Char8To16[0x41], u'A');
  EXPECT_EQ(Char8To16[0x80], u'€');
  EXPECT_EQ(Char8To16[0x9F], u'Ÿ');
  EXPECT_EQ(Char8To16[0xE9], u'é');
  // Bytes the code page leaves undefined widen to their own value.
  for (Int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(Char8To16[b], Char(b)) << b;
  EXPECT_EQ(Char16To8[u'€'], Char8(0x80));
  // A character without a byte in the code page narrows to '?', so a '?' in narrowed text may be a
  // real one or a loss.
  EXPECT_EQ(Char16To8[u'Я'], '?');
  EXPECT_EQ(Char16To8[u'?'], '?');
  EXPECT_EQ(Char16To8[0], 0);
  // Every byte survives the round trip.
  for (Int b = 0; b < 256; b++) EXPECT_EQ(Byte(Char16To8[Char8To16[b]]), b);
}

TEST(Char, Classes) {
  // The word enum is needed because CharType also names the function called below, which hides the
  // type.
  struct Case { Char c; enum CharType type; };
  Case cases[] = {
    {u'_', CharType::Word}, {u'a', CharType::Word}, {u'Z', CharType::Word}, {u'5', CharType::Word},
    {u'\t', CharType::Other}, {u'\n', CharType::Other}, {0, CharType::Other},
    {u'-', CharType::Sign}, {u'`', CharType::Sign}, {u'~', CharType::Sign}, {u'.', CharType::Sign},
    {u' ', CharType::Space}, {0x00A0, CharType::Word}, {u'Я', CharType::Word}, {0x7F, CharType::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(CharType(c.c), c.type) << Int(c.c);

  // Flags overlap where the type is a single choice: the underscore is Letter, Sign and NotLetter
  // at once, yet its CharType is Word.
  EXPECT_EQ(CharFlags(u'_'), CharFlag::Letter | CharFlag::Sign | CharFlag::NotLetter);
  EXPECT_EQ(CharFlags(u'1'), CharFlag::BinDigit | CharFlag::Digit | CharFlag::Hex | CharFlag::NotLetter);
  EXPECT_EQ(CharFlags(u'F'), CharFlag::Hex | CharFlag::Letter | CharFlag::Upper);
  EXPECT_EQ(CharFlags(u'g'), CharFlag::Letter);
  EXPECT_EQ(CharFlags(u'Ł'), CharFlag::Letter | CharFlag::Upper);
  EXPECT_EQ(CharFlags(u'×'), CharFlag::Letter);  // >= 128 without case
  EXPECT_EQ(CharFlags(u' '), CharFlag::Space | CharFlag::NotLetter);
  EXPECT_EQ(CharFlags(u'\t'), CharFlag::NotLetter);
  EXPECT_EQ(CharFlagsPair(u'1', u' '), CharFlags(u'1') | CharFlags(u' '));
  EXPECT_EQ(CharFlagsPair('1', 'x'), CharFlags(u'1') | CharFlags(u'x'));

  // All 32 signs of ASCII.
  Int signs = 0;
  // ASCII has 95 printable characters; without the 62 letters and digits and the space, 32 remain,
  // so the underscore has to be counted as a sign.
  for (Int c = 0; c < 128; c++) signs += (CharFlags(Char(c)) & CharFlag::Sign) ? 1 : 0;
  EXPECT_EQ(signs, 32);

  EXPECT_EQ(HexDigitValue(u'7'), 7);
  EXPECT_EQ(HexDigitValue(u'b'), 11);
  EXPECT_EQ(HexDigitValue(u'F'), 15);
  EXPECT_EQ(HexDigitValue(u'g'), -1);
  EXPECT_TRUE(IsWhite(u'\r'));
  EXPECT_FALSE(IsWhite(0x00A0));
}

TEST(Char, Case) {
  struct Case { Char upper, lower; };
  Case pairs[] = {
    {u'A', u'a'}, {u'À', u'à'}, {u'Ö', u'ö'}, {u'Ø', u'ø'}, {u'Ý', u'ý'}, {u'Ą', u'ą'}, {u'Ł', u'ł'},
    {u'Ż', u'ż'}, {u'Σ', u'σ'}, {u'Ω', u'ω'}, {u'Я', u'я'}, {u'Ё', u'ё'}, {0x1E9E, u'ß'},
  };
  for (const Case& c : pairs) {
    EXPECT_EQ(ToLower(c.upper), c.lower) << Int(c.upper);
    EXPECT_EQ(ToUpper(c.lower), c.upper) << Int(c.lower);
  }
  // These must come back unchanged in both directions. × and ÷ lie 32 apart, just like À and à, so
  // a plain offset rule would wrongly pair them. ς cannot go to Σ and back, because Σ lowers to σ.
  for (Char c : {u'×', u'÷', u'Þ', u'þ', u'ÿ', u'ς', Char(0x0130), u'1'}) {
    EXPECT_EQ(ToLower(c), c) << Int(c);
    EXPECT_EQ(ToUpper(c), c) << Int(c);
  }
}

TEST(Char, OrderTable) {
  CharTablesCheck();
  EXPECT_EQ(CharOrder[0], 0);
  EXPECT_EQ(CharOrder[u'\r'], 1);
  EXPECT_EQ(CharOrder[u'?'], 32);
  EXPECT_EQ(CharOrder[u' '], 33);
  EXPECT_EQ(CharOrder[u'9'], 44);
  EXPECT_EQ(CharOrder[u'a'], 45);
  EXPECT_EQ(CharOrder[u'O'], 81);
  // Rank 82 is skipped between O and Ò, which the count below confirms; the gap is part of the
  // expected table.
  EXPECT_EQ(CharOrder[u'Ò'], 83);
  EXPECT_EQ(CharOrder[u'ź'], 109);
  // Unlisted units follow the last listed letter, so control character 1 ranks after ź (109),
  // while the listed carriage return ranks first after 0.
  EXPECT_EQ(CharOrder[1], 110);   // the first unlisted code unit
  EXPECT_EQ(CharOrder[65535], 65472);
  // Every rank from 1 up is given exactly once or twice, 82 never.
  std::vector<Int> count(65536);
  for (Int c = 0; c < 65536; c++) count[CharOrder[c]]++;
  EXPECT_EQ(count[82], 0);
  EXPECT_EQ(count[45], 2);
  EXPECT_EQ(count[3], 1);
  // The 8-bit table ranks a byte by the character it widens to: 0x80 takes the rank of €, not that
  // of code unit 0x80.
  EXPECT_EQ(CharOrder8[0xE9], CharOrder[u'é']);
  EXPECT_EQ(CharOrder8[0x80], CharOrder[u'€']);
}

namespace {
// One comparison: either text may be null, cs set means that case counts, and expect is the exact
// result, -1, 0 or 1, not merely its sign.
struct CompareCase {
  CChar* a;
  CChar* b;
  Bool cs;
  Int expect;
};

// Each case both ways round: swapping the texts negates the result.
template <size_t N>
void ExpectBothWays(Int (*compare)(CChar*, CChar*, Bool), const CompareCase (&cases)[N]) {
  for (size_t i = 0; i < N; i++) {
    const CompareCase& c = cases[i];
    EXPECT_EQ(compare(c.a, c.b, c.cs), c.expect) << "case " << i;
    EXPECT_EQ(compare(c.b, c.a, c.cs), -c.expect) << "case " << i << " reversed";
  }
}
}  // namespace

// With cs set code units decide, so a (0x61) follows B (0x42); without it the alphabet decides and
// a comes first. Null equals the empty text. Ignoring case here is not the same as applying
// ToLower: Я and я are a pair there but still differ here, whereas Ł and ł are equal.
TEST(Char, Compare) {
  const CompareCase cases[] = {
    {nullptr, u"", false, 0}, {nullptr, nullptr, false, 0}, {nullptr, u"a", false, -1},
    {u"a", nullptr, false, 1}, {u"", nullptr, false, 0},
    {u"abc", u"abd", true, -1}, {u"abc", u"abd", false, -1},
    {u"Apple", u"apple", false, 0}, {u"Apple", u"apple", true, -1},
    {u"é", u"e", false, 1}, {u"é", u"f", false, -1},
    {u"a", u"B", true, 1}, {u"a", u"B", false, -1},
    {u"Я", u"я", false, -1}, {u"Ω", u"ω", false, -1},
    {u"À", u"à", false, 0}, {u"Ł", u"ł", false, 0}, {u"ß", u"\u1E9E", false, 0},
    {u"ß", u"Ś", false, 1}, {u"ß", u"T", false, -1},
    {u"ab", u"abc", false, -1}, {u"abc", u"ab", false, 1},
    {u"_", u"0", false, -1}, {u"/", u"\\", false, -1}, {u" ", u"_", false, -1},
    {u"Ą", u"B", false, -1}, {u"A", u"Ą", false, -1},
  };
  ExpectBothWays(Compare, cases);
}

TEST(Char, CompareMixedWidths) {
  // 8-bit texts widen through the code page; two 8-bit texts compare bytes.
  EXPECT_EQ(Compare("\xE9t\xE9", u"été", true), 0);
  EXPECT_EQ(Compare(u"ÉTÉ", "\xE9t\xE9", false), 0);
  EXPECT_EQ(Compare("abc", "ABC", false), 0);
  EXPECT_EQ(Compare("abc", "ABC", true), 1);
  // 0x80 (€, U+20AC) against 0x9F (Ÿ, U+0178): bytes and code units disagree.
  EXPECT_EQ(Compare("\x80", "\x9F", true), -1);
  EXPECT_EQ(Compare("\x80", u"\u0178", true), 1);
  // The cast selects the 8-bit form, as a bare nullptr says nothing about the width.
  EXPECT_EQ(Compare(static_cast<CChar8*>(nullptr), u"", true), 0);
  EXPECT_EQ(Compare(u"x", static_cast<CChar8*>(nullptr), true), 1);
  EXPECT_TRUE(EqualChar(u'é', '\xC9', false));
  EXPECT_FALSE(EqualChar(u'é', '\xC9', true));
  EXPECT_TRUE(EqualChar(u'€', '\x80', true));
  EXPECT_TRUE(EqualCS('\x80', u'€'));
  EXPECT_FALSE(EqualCS('a', u'A'));
}

// Runs of digits compare as numbers: a2 comes before a10 because 2 is below 10, although the
// character 2 follows 1. With equal numbers the one with more leading zeros comes later, so x01
// follows x1. The dot is no decimal point: 1.10 follows 1.5 because 10 is above 5.
TEST(Char, CompareNatural) {
  const CompareCase cases[] = {
    {u"a2", u"a10", false, -1}, {u"x01", u"x1", false, 1}, {u"12a", u"123", false, -1},
    {u"1.5", u"1.10", false, -1}, {u"File", u"file", false, 0}, {u"File", u"file", true, -1},
    {u"a9b", u"a10a", false, -1}, {u"a10", u"a10", false, 0}, {u"a10b", u"a10c", false, -1},
    {u"a", u"a1", false, -1}, {nullptr, u"", false, 0}, {u"b", u"a", false, 1},
    {u"item20", u"item3", false, 1}, {u"v007", u"v7", false, 1},
  };
  ExpectBothWays(CompareNatural, cases);
  EXPECT_EQ(CompareNatural("a2", "a10", false), -1);
  EXPECT_EQ(CompareNatural("FILE2", "file10", false), -1);
}

// Both slashes count as the same separator, and one trailing separator is ignored, but not two:
// dir// follows dir. In the case with cs set the first letters already decide, D (0x44) being
// below d (0x64).
TEST(Char, ComparePath) {
  const CompareCase cases[] = {
    {u"Data/Mesh", u"data\\mesh", false, 0}, {u"Data/Mesh", u"data\\mesh", true, -1},
    {u"dir/", u"dir", false, 0}, {u"dir", u"dir\\", false, 0}, {u"dir//", u"dir", false, 1},
    {u"a/b", u"a/c", false, -1}, {u"a", u"a/b", false, -1}, {nullptr, u"", false, 0},
  };
  ExpectBothWays(ComparePath, cases);
}

// The third argument makes case count; the fourth demands that the match end at a word boundary.
// Textures fails there because an s continues the word, while a dot or the end of the text passes.
// An empty start matches a text that exists, but null on either side matches nothing.
TEST(Char, Starts) {
  EXPECT_TRUE(Starts(u"Texture", u"tex"));
  EXPECT_FALSE(Starts(u"Texture", u"tex", true));
  EXPECT_FALSE(Starts(u"Textures", u"Texture", false, true));
  EXPECT_TRUE(Starts(u"Texture.png", u"Texture", false, true));
  EXPECT_TRUE(Starts(u"Texture", u"Texture", false, true));
  EXPECT_TRUE(Starts(u"a.b", u"a.", false, true));  // start ends in a sign
  EXPECT_TRUE(Starts(u"x", u""));
  EXPECT_FALSE(Starts(nullptr, u""));
  EXPECT_FALSE(Starts(u"x", static_cast<CChar*>(nullptr)));
  EXPECT_FALSE(Starts(u"ab", u"abc"));
  EXPECT_TRUE(Starts("Texture", "TEX"));
  EXPECT_FALSE(Starts("Texture", "TEX", true));
  EXPECT_TRUE(Starts(u"été", "\xC9T", false));
  EXPECT_TRUE(Starts(u"€uro", "\x80", true));
}

// Prefixes match whole path components, ignoring case and the kind of slash, so Data/Me does not
// match Data/Mesh/a. The three functions differ at the edges: StartsPath accepts a path equal to
// its prefix, AfterPath returns null when nothing follows or the prefix is empty, and RelativePath
// hands back the path itself when the prefix does not match.
TEST(Char, PathPrefixes) {
  EXPECT_TRUE(StartsPath(u"Data/Mesh/a", u"data"));
  EXPECT_FALSE(StartsPath(u"Data/Mesh/a", u"Data/Me"));
  EXPECT_TRUE(StartsPath(u"Data/Mesh/a", u"Data/"));
  EXPECT_TRUE(StartsPath(u"Data\\Mesh", u"data/mesh"));
  EXPECT_TRUE(StartsPath(u"Data", u"data/"));
  EXPECT_TRUE(StartsPath(u"Data", u"Data"));
  EXPECT_FALSE(StartsPath(u"Database", u"Data"));
  EXPECT_TRUE(StartsPath(u"x", nullptr));
  EXPECT_FALSE(StartsPath(nullptr, u"x"));

  EXPECT_EQ(U(AfterPath(u"Data/Mesh/a", u"Data")), u"Mesh/a");
  EXPECT_EQ(U(AfterPath(u"Data/Mesh/a", u"data/")), u"Mesh/a");
  EXPECT_EQ(U(AfterPath(u"Data\\Mesh/a", u"data/mesh")), u"a");
  EXPECT_EQ(AfterPath(u"Data/", u"Data"), nullptr);
  EXPECT_EQ(AfterPath(u"Data", u"Data"), nullptr);
  EXPECT_EQ(AfterPath(u"Data", u"Data/"), nullptr);
  EXPECT_EQ(AfterPath(u"Database", u"Data"), nullptr);
  EXPECT_EQ(AfterPath(u"Data/x", u""), nullptr);

  CChar* p = u"Data/";
  // The result points into the path itself: four letters and the separator are skipped, which
  // leaves p + 5 on the terminator. AfterPath gives null for the same input.
  EXPECT_EQ(RelativePath(p, u"Data"), p + 5);  // an empty rest
  CChar* o = u"Other/x";
  EXPECT_EQ(RelativePath(o, u"Data"), o);
  EXPECT_EQ(RelativePath(o, u""), o);
  EXPECT_EQ(RelativePath(static_cast<CChar*>(nullptr), u"Data"), nullptr);
  EXPECT_EQ(RelativePath(u"Data", u"data"), nullptr);
  EXPECT_EQ(RelativePath(u"Data", u"data/"), nullptr);
  EXPECT_EQ(U(RelativePath(u"Data/Mesh/a", u"data")), u"Mesh/a");
  EXPECT_EQ(U(RelativePath(u"Data/Mesh/a", u"data\\")), u"Mesh/a");
  CChar8* n = "Data\\x.txt";
  EXPECT_EQ(RelativePath(n, "data"), n + 5);
  EXPECT_EQ(RelativePath(n, "Dat"), n);
}
