/*
 * Checks the functions that work on plain character arrays: measuring, copying, appending and
 * joining paths. Sizes count elements including the terminator, so a size of n holds at most n - 1
 * characters and longer text is cut. When the destination is a real array its size is deduced,
 * while a pointer needs it passed. Filling an array with a known character first reveals writes
 * past the given size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/text.h"

using namespace ZR;

TEST(TextBuffer, Length) {
  EXPECT_EQ(Length(static_cast<CChar8*>(nullptr)), 0);
  EXPECT_EQ(Length(static_cast<CChar*>(nullptr)), 0);
  EXPECT_EQ(Length("abc"), 3);
  EXPECT_EQ(Length(u"ab"), 2);
  EXPECT_EQ(Length(u""), 0);
}

TEST(TextBuffer, SetNeverWritesPastTheArray) {
  Char8 d[8];
  std::memset(d, 'x', sizeof(d));
  // A size of one leaves room for the terminator only; a size of zero writes nothing at all.
  Set(d, "abcdefghij", 1);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 'x');
  std::memset(d, 'x', sizeof(d));
  Set(d, "abcdefghij", 0);
  EXPECT_EQ(d[0], 'x');
  Set(d, "abcdefghij", 4);
  EXPECT_STREQ(d, "abc");
  EXPECT_EQ(d[4], 'x');
  EXPECT_EQ(Set(static_cast<Char8*>(nullptr), "a", 4), nullptr);
  // A null source empties the destination, unlike in Append, where it changes nothing.
  Set(d, static_cast<CChar8*>(nullptr));
  EXPECT_STREQ(d, "");
  Set(d, "0123456789");  // the array's own size
  EXPECT_STREQ(d, "0123456");

  // Conversions through the code page.
  Set(d, u"aЯé");
  EXPECT_STREQ(d, "a?\xE9");
  Char w[8];
  Set(w, "\x80z");
  EXPECT_EQ(std::u16string(w), u"€z");
  Set(w, u"wide text");
  EXPECT_EQ(std::u16string(w), u"wide te");

  EXPECT_EQ(SetLen(w, u"abc", 8), 3);
  // Returns the number of characters stored, not the length of the source: 7 of 10 fit beside the
  // terminator.
  EXPECT_EQ(SetLen(w, u"abcdefghij", 8), 7);
  EXPECT_EQ(SetLen(w, u"abc", 0), 0);
  EXPECT_EQ(SetLen(w, nullptr, 8), 0);
  EXPECT_EQ(w[0], 0);
}

TEST(TextBuffer, Append) {
  Char8 d[6] = "ab";
  Append(d, "cd");
  EXPECT_STREQ(d, "abcd");
  // Four of the six elements hold text and one the terminator, so just 'e' still fits.
  Append(d, "efgh");
  EXPECT_STREQ(d, "abcde");
  Append(d, "z");  // full: unchanged
  EXPECT_STREQ(d, "abcde");
  Append(d, nullptr);
  EXPECT_STREQ(d, "abcde");
  EXPECT_EQ(Append(static_cast<Char8*>(nullptr), "a", 4), nullptr);

  Char w[5] = u"a";
  Append(w, "\xE9\x80xyz");
  EXPECT_EQ(std::u16string(w), u"aé€x");
  // Not terminated inside the array: nothing is appended and nothing read past it.
  Char8 full[3] = {'a', 'b', 'c'};
  Append(full, "d");
  EXPECT_EQ(full[2], 'c');
}

TEST(TextBuffer, MergePath) {
  struct Case { CChar* path; CChar* name; Int elms; CChar* expect; };
  Case cases[] = {
    {u"Data", u"a.txt", 64, u"Data\\a.txt"},
    {u"Data/", u"a.txt", 64, u"Data/a.txt"},
    {u"Data\\", u"a.txt", 64, u"Data\\a.txt"},
    {u"", u"a.txt", 64, u"a.txt"},
    {nullptr, u"a.txt", 64, u"a.txt"},
    {u"Data", nullptr, 64, u"Data\\"},
    {u"Data", u"a.txt", 7, u"Data\\a"},
    {u"Data", u"a.txt", 6, u"Data\\"},
    {u"Data", u"a.txt", 5, u"Data"},  // no room for the separator
    {u"Data", u"a.txt", 3, u"Da"},
  };
  for (const Case& c : cases) {
    Char d[64];
    // The limit covers path, separator, name and terminator. With 7 elements, "Data\" takes 5, one
    // is left for 'a' and the last ends the text. A separator is added only after a non-empty path
    // that lacks one, even when the name is null.
    MergePath(d, c.path, c.name, c.elms);
    EXPECT_EQ(std::u16string(d), c.expect) << c.elms;
  }
}
