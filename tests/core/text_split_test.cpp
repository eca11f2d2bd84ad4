/*
 * Checks cutting text into an array of Str, either at one separator character or into words and
 * symbols. Split keeps empty pieces while Tokenize drops blanks, so the two disagree on empty
 * text. Both empty the output array before filling it, and Split can also return a new array,
 * whose assignment and move are tested here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text_split.h"

using namespace ZR;

namespace {
// Reads each piece up to its terminator, not by its length.
std::vector<std::u16string> V(const Memp<Str>& m) {
  std::vector<std::u16string> v;
  for (Int i = 0; i < m.elms(); i++) v.emplace_back(m[i]());
  return v;
}
using List = std::vector<std::u16string>;
}

TEST(TextSplit, Split) {
  // A text with n separators gives n + 1 pieces, so "," gives two empty ones and empty text gives
  // one.
  struct Case { CChar* text; Char separator; List expect; };
  Case cases[] = {
    {u"a,,b", u',', {u"a", u"", u"b"}},
    {u"", u',', {u""}},
    {u",", u',', {u"", u""}},
    {u"abc", u',', {u"abc"}},
    {u"a/b/c/", u'/', {u"a", u"b", u"c", u""}},
  };
  for (const Case& c : cases) {
    Memc<Str> out;
    Split(out, Str(c.text), c.separator);
    EXPECT_EQ(V(out), c.expect) << std::u16string(c.text).size();
    Memc<Str> returned = Split(Str(c.text), c.separator);  // the same pieces in a new array
    EXPECT_EQ(V(returned), c.expect) << std::u16string(c.text).size();
  }
}

TEST(TextSplit, ReturnedArrayReplacesAnOldOne) {
  Memc<Str> pieces = Split(Str(u"a b"), u' ');
  pieces = Split(Str(u"x,y,z"), u',');
  EXPECT_EQ(V(pieces), (List{u"x", u"y", u"z"}));
}

TEST(TextSplit, ReturnedArrayLeavesItsSourceEmpty) {
  Memc<Str> pieces = Split(Str(u"left|right"), u'|');
  ASSERT_EQ(pieces.elms(), 2);
  // The cast does what std::move does and selects the move constructor; a copy would leave two
  // pieces behind.
  Memc<Str> moved(static_cast<Memc<Str>&&>(pieces));
  EXPECT_EQ(pieces.elms(), 0);
  EXPECT_EQ(pieces.data(), nullptr);
  EXPECT_EQ(V(moved), (List{u"left", u"right"}));
  pieces.New() = u"again";  // the emptied array is still usable
  EXPECT_EQ(V(pieces), (List{u"again"}));
}

TEST(TextSplit, SplitEmptiesEveryKindOfOutput) {
  Memc<Str> c;
  c.New() = u"old";
  Split(c, Str(u"x y"), u' ');
  EXPECT_EQ(V(c), (List{u"x", u"y"}));

  Mems<Str> s;
  Split(s, Str(u"1;2;3"), u';');
  // Two pieces after three: an array not emptied first would still hold the earlier ones.
  Split(s, Str(u"4;5"), u';');
  EXPECT_EQ(V(s), (List{u"4", u"5"}));

  Memb<Str> b;
  Split(b, Str(u"p.q"), u'.');
  EXPECT_EQ(V(b), (List{u"p", u"q"}));
}

TEST(TextSplit, Tokenize) {
  // Letters, digits and '_' join into words, and other visible characters become tokens of one
  // character each.
  struct Case { CChar* text; List expect; };
  Case cases[] = {
    {u"a_b+=7 c", {u"a_b", u"+", u"=", u"7", u"c"}},
    {u"", {}},
    {u"  x  ", {u"x"}},
    {u"a\tb", {u"a", u"b"}},    // control characters end a word
    {u"f(x, 2)", {u"f", u"(", u"x", u",", u"2", u")"}},
    {u"zażółć+1", {u"zażółć", u"+", u"1"}},
    {u"12ab", {u"12ab"}},
  };
  for (const Case& c : cases) {
    Memc<Str> out;
    // The old entry must vanish even for empty text, where no token is added.
    out.New() = u"old";
    Tokenize(out, Str(c.text));
    EXPECT_EQ(V(out), c.expect) << std::u16string(c.text).size();
  }
}
