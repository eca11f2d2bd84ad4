/*
 * Checks searching, replacing and case conversion on 8-bit and 16-bit text. The table tests share
 * two switches, cs for matching case and ww for whole words, and their rows fix how the functions
 * differ on empty search text and overlapping matches. Null text is accepted and counts as having
 * no match. Positions come back as an index with -1 for none, or as a pointer with null for none.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/text_search.h"

using namespace ZR;

namespace {
std::u16string U(const Str& s) { return std::u16string(s(), size_t(s.length())); }
}

TEST(TextSearch, Characters) {
  // The last argument is how many matches to pass over: the slashes sit at 1 and 3, so skipping
  // two finds nothing.
  EXPECT_EQ(TextIndex(u"a/b/c", u'/', 0), 1);
  EXPECT_EQ(TextIndex(u"a/b/c", u'/', 1), 3);
  EXPECT_EQ(TextIndex(u"a/b/c", u'/', 2), -1);
  EXPECT_EQ(TextIndex("a/b/c", '/', 1), 3);
  // The terminator is not part of the text, so looking for zero gives -1 and not 3.
  EXPECT_EQ(TextIndex(u"abc", Char(0)), -1);
  EXPECT_EQ(TextIndex(static_cast<CChar*>(nullptr), u'a'), -1);
  CChar* t = u"xyz";
  EXPECT_EQ(TextPos(t, u'z'), t + 2);
  EXPECT_EQ(TextPos(t, u'z', -1), nullptr);
  EXPECT_TRUE(HasChar(u"abc", u'b'));
  EXPECT_FALSE(HasChar(u"abc", u'B'));
  EXPECT_FALSE(HasChar(nullptr, u'a'));
}

TEST(TextSearch, TextIndex) {
  // Matches may overlap here: "aa" is in "aaa" at 0 and, with one skipped, at 1. The whole word
  // test looks only at ends of the search text that are word characters, so ".txt" may follow
  // "file" but must not be followed by x. Skip counts only matches that pass this test.
  struct Case { CChar8* text; CChar8* find; Int skip; Bool cs, ww; Int expect; };
  Case cases[] = {
    {"aaa", "aa", 0, false, false, 0}, {"aaa", "aa", 1, false, false, 1}, {"aaa", "aa", 2, false, false, -1},
    {"abc", "", 0, false, false, -1}, {nullptr, "a", 0, false, false, -1}, {"abc", nullptr, 0, false, false, -1},
    {"Hello", "LL", 0, false, false, 2}, {"Hello", "LL", 0, true, false, -1},
    {"\xC9t\xE9", "\xE9T", 0, false, false, 0},  // ranks of the 8-bit order table
    {"concatenate cat", "cat", 0, false, true, 12}, {"cat cat", "cat", 1, false, true, 4},
    {"cats cat", "cat", 0, false, true, 5}, {"file.txt.bak", ".txt", 0, false, true, 4},
    {"a.txtx", ".txt", 0, false, true, -1}, {"x+y", "+", 0, false, true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextIndex(c.text, c.find, c.skip, c.cs, c.ww), c.expect)
        << (c.text ? c.text : "null") << " / " << (c.find ? c.find : "null");
  }
  CChar8* h = "Hello";
  EXPECT_EQ(TextPos(h, "lo"), h + 3);
  EXPECT_EQ(TextPos(h, "xx"), nullptr);
}

TEST(TextSearch, Contains) {
  // Empty search text is contained in any text but null, whereas TextIndex gives -1 for it.
  // Ignoring case covers À but not Я, although ToLower below does convert Я.
  struct Case { CChar* text; CChar* find; Bool cs, ww; Bool expect; };
  Case cases[] = {
    {u"abc", u"", false, false, true}, {nullptr, u"", false, false, false}, {u"abc", nullptr, false, false, false},
    {u"concatenate", u"cat", false, true, false}, {u"the cat sat", u"cat", false, true, true},
    {u"file.txt.bak", u".txt", false, true, true}, {u"CAT", u"cat", false, false, true},
    {u"CAT", u"cat", true, false, false}, {u"ÀB", u"àb", false, false, true}, {u"Я", u"я", false, false, false},
    {u"a_cat", u"cat", false, true, false},  // '_' is a word character
    {u"écat", u"cat", false, true, false},   // so is every code unit from 128 up
    {u"(cat)", u"cat", false, true, true}, {u"ab", u"abc", false, false, false},
  };
  Int i = 0;
  for (const Case& c : cases) EXPECT_EQ(Contains(c.text, c.find, c.cs, c.ww), c.expect) << "case " << i++;

  EXPECT_TRUE(ContainsAny(u"the quick fox", u"dog  fox", false, false));
  EXPECT_FALSE(ContainsAny(u"the quick fox", u"dog cat", false, false));
  // Only spaces means no words at all. An empty piece taken as a word would match everything, as
  // the first row of the Contains table shows.
  EXPECT_FALSE(ContainsAny(u"the quick fox", u"   ", false, false));
  EXPECT_FALSE(ContainsAny(u"foxes", u"fox", false, true));
  EXPECT_TRUE(ContainsAny(u"FOX", u"fox", false, true));
  EXPECT_FALSE(ContainsAny(nullptr, u"fox", false, false));
  EXPECT_FALSE(ContainsAny(u"fox", nullptr, false, false));
}

TEST(TextSearch, Replace) {
  // Matches are taken from left to right without overlap, so "aaa" gives "ba", unlike the
  // overlapping count in TextIndex. Empty search text changes nothing.
  struct Case { CChar* text; CChar* from; CChar* to; Bool cs, ww; CChar* expect; };
  Case cases[] = {
    {u"Hello @!", u"@", u"hero", false, false, u"Hello hero!"},
    {u"ABab", u"ab", u"x", false, false, u"xx"},
    {u"ABab", u"ab", u"x", true, false, u"ABx"},
    {u"a a", u"a", u"b", false, true, u"b b"},
    {u"aa", u"a", u"b", false, true, u"aa"},
    {u"aaa", u"aa", u"b", false, false, u"ba"},
    {u"cat concat", u"cat", u"", false, true, u" concat"},
    {u"", u"a", u"b", false, false, u""},
    {u"abc", u"", u"x", false, false, u"abc"},
    {u"x.txt.txt", u".txt", u"!", false, true, u"x!!"},  // neighbouring matches
  };
  for (const Case& c : cases) EXPECT_EQ(U(Replace(Str(c.text), Str(c.from), Str(c.to), c.cs, c.ww)), c.expect) << U(Str(c.text)).size();
}

TEST(TextSearch, WhiteAndCase) {
  EXPECT_EQ(U(SkipWhite(Str(u"\t x"))), u"x");
  EXPECT_EQ(U(SkipWhite(Str(u" \r\n"))), u"");
  EXPECT_EQ(SkipWhite(static_cast<CChar*>(nullptr)), nullptr);
  CChar8* t = " \tab";
  EXPECT_EQ(SkipWhite(t), t + 2);

  EXPECT_EQ(U(ToLower(Str(u"ÀÉ"))), u"àé");
  EXPECT_EQ(U(ToLower(Str(u"ЁЯ"))), u"ёя");
  EXPECT_EQ(U(ToLower(Str(u"\u0130"))), u"\u0130");
  Str lower = ToLower(Str(u"MiXeD"));
  EXPECT_EQ(U(lower), u"mixed");
  // Five letters and a terminator, so the result has no spare room.
  EXPECT_EQ(lower.max(), 6);
  EXPECT_EQ(ToLower(Str()).data(), nullptr);
  EXPECT_EQ(ToUpper(u'ł'), u'Ł');

  EXPECT_STREQ(KeyCharName(u' '), "Space");
  EXPECT_STREQ(KeyCharName(u'`'), "Tilde");
  // Null means the character has no special name, so a caller has to test for it.
  EXPECT_EQ(KeyCharName(u'a'), nullptr);
}
