/*
 * Checks the 16-bit Str and the 8-bit Str8 through their observable state: text, length, capacity
 * and buffer address. The capacity max() counts the terminator, so n characters need n + 1.
 * Construction, copying, concatenation and assignment that outgrows the buffer allocate just that
 * much, while appends leave slack so that later appends can stay in place. Expected capacities are
 * therefore part of the contract here, and a changed growth rule breaks tests whose text is still
 * right. The helpers copy a string into a standard one, so that a failed comparison concerns the
 * content alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/str.h"

using namespace ZR;

namespace {
// Takes the length from the string instead of searching for the terminator, so a wrong length()
// shows up as a wrong text.
std::u16string U(const Str& s) { return std::u16string(s(), size_t(s.length())); }
std::string A(const Str8& s) { return std::string(s(), size_t(s.length())); }

// The invariants every string keeps.
void ExpectSound(const Str& s) {
  // Without a buffer both counts must be zero. With one, the length stays strictly below the
  // capacity, because the terminator sits at index length().
  if (!s.data()) {
    EXPECT_EQ(s.max(), 0);
    EXPECT_EQ(s.length(), 0);
  } else {
    EXPECT_LT(s.length(), s.max());
    EXPECT_EQ(s.data()[s.length()], 0);
  }
}
} // namespace

TEST(Str, ConstructorsAllocateExactly) {
  Str none;
  EXPECT_EQ(none.data(), nullptr);
  EXPECT_EQ(none.max(), 0);
  // Calling a string that has no buffer still yields a readable empty text, so callers need no
  // null check.
  EXPECT_EQ(none(), std::u16string());

  // A zero character counts as no text and allocates nothing, just like the empty and null texts
  // below.
  Str zero(Char(0));
  EXPECT_EQ(zero.data(), nullptr);
  Str one(Char(u'x'));
  EXPECT_EQ(one.max(), 2);
  EXPECT_EQ(U(one), u"x");

  Str wide(u"hello");
  EXPECT_EQ(wide.max(), 6);
  Str narrow("hello");
  EXPECT_EQ(narrow.max(), 6);
  EXPECT_EQ(U(narrow), u"hello");
  Str empty(u"");
  EXPECT_EQ(empty.data(), nullptr);
  Str null(static_cast<CChar*>(nullptr));
  EXPECT_EQ(null.data(), nullptr);

  Str grown;
  grown += u"ab";  // capacity 19
  // Copying drops the slack: the source holds 19 elements, the copy only 2 characters plus the
  // terminator.
  Str copy(grown);
  EXPECT_EQ(copy.max(), 3);
  EXPECT_EQ(U(copy), u"ab");
}

TEST(Str, MoveTakesTheBuffer) {
  Str a(u"abc");
  // The address is kept to prove that the move hands over this very buffer instead of copying the
  // text.
  CChar* buffer = a.data();
  Str b(static_cast<Str&&>(a));
  EXPECT_EQ(b.data(), buffer);
  EXPECT_EQ(a.data(), nullptr);
  EXPECT_EQ(a.length(), 0);
  EXPECT_EQ(a.max(), 0);
}

TEST(Str, GrowthRules) {
  Str c;
  c += Char(u'a');
  EXPECT_EQ(c.max(), 32);  // one character: +32 from no buffer
  // Adds 30 more characters, giving 31, which with the terminator fill the 32 elements exactly.
  for (Int i = 1; i < 31; i++) c += Char(u'a');
  EXPECT_EQ(c.max(), 32);
  c += Char(u'a');  // length 31 would leave no room for the terminator
  EXPECT_EQ(c.max(), 64);
  EXPECT_EQ(c.length(), 32);

  Str t;
  t += u"abcde";
  EXPECT_EQ(t.max(), 22);  // 5 + 1 + 16
  t += u"0123456789abcdef";  // needs 22: fits exactly
  EXPECT_EQ(t.max(), 22);
  // The text now needs 21 + 1 + 1 = 23 elements, one more than there are, so 16 spare ones are
  // added to the new need.
  t += u"x";
  EXPECT_EQ(t.max(), 23 + 16);
  ExpectSound(t);

  Str s;
  s += "ab";  // 8-bit text obeys the same rule
  EXPECT_EQ(s.max(), 19);
}

// Past 256 characters either append at least doubles the capacity, so a
// long string built piece by piece is copied a bounded number of times.
TEST(Str, LongAppendsGrowGeometrically) {
  Str c;
  std::vector<Int> capacities;
  for (Int i = 0; i < 3000; i++) {
    c += Char(u'a' + i % 26);
    // Records a capacity only when it changes, so the list shows each reallocation once.
    if (capacities.empty() || capacities.back() != c.max()) capacities.push_back(c.max());
  }
  // Steps of 32 lead up to 256; there another 32 would give 288, so doubling takes over.
  EXPECT_EQ(capacities, (std::vector<Int>{32, 64, 96, 128, 160, 192, 224, 256, 512, 1024, 2048, 4096}));
  EXPECT_EQ(c.length(), 3000);
  EXPECT_EQ(c[2999], u'a' + 2999 % 26);

  Str t;
  std::vector<Int> text_capacities;
  for (Int i = 0; i < 31; i++) {
    t += u"0123456789";
    if (text_capacities.empty() || text_capacities.back() != t.max()) text_capacities.push_back(t.max());
  }
  EXPECT_EQ(t.length(), 310);
  // The 25th append needs 251 elements but only 247 exist. Need plus 16 would be 267, which is
  // past 256, so the capacity doubles to 494 instead.
  EXPECT_EQ(text_capacities, (std::vector<Int>{27, 47, 67, 87, 107, 127, 147, 167, 187, 207, 227, 247, 494}));
  ExpectSound(t);

  // A temporary left operand becomes the result, exactly as long as the
  // text; one that is appended to itself still doubles.
  Str s(u"ab");
  // The right operand is the same object as the reused left one, so its text must survive the left
  // one's growth.
  Str r = static_cast<Str&&>(s) + s;
  EXPECT_EQ(U(r), u"abab");
  EXPECT_EQ(r.max(), 5);
}

TEST(Str, AssignmentReusesOrAllocatesExactly) {
  Str s;
  s.reserve(9);
  EXPECT_EQ(s.max(), 10);
  CChar* buffer = s.data();
  // Three characters fit into the reserved 10 elements, so the address and the capacity stay. The
  // 20 characters assigned next do not fit and get exactly 21.
  s = u"abc";
  EXPECT_EQ(s.data(), buffer);
  EXPECT_EQ(s.max(), 10);
  s = u"01234567890123456789";
  EXPECT_EQ(s.max(), 21);
  EXPECT_EQ(s.length(), 20);

  s = u"";
  EXPECT_NE(s.data(), nullptr);  // the buffer stays
  EXPECT_EQ(s.length(), 0);
  EXPECT_EQ(s.data()[0], 0);

  Str self(u"same");
  Str& same = self;
  self = same;
  self = self();
  EXPECT_EQ(U(self), u"same");
  // Source and destination overlap: the tail "me" must move to the front of the buffer without
  // being overwritten or freed first.
  self = self() + 2;  // a text inside the own buffer
  EXPECT_EQ(U(self), u"me");

  Str c;
  // Assigning one character to a string without a buffer allocates the same 32 elements as
  // appending one, not the exact 2.
  c = Char(u'z');
  EXPECT_EQ(c.max(), 32);
  c = Char(0);
  EXPECT_EQ(c.length(), 0);

  Str8 n;
  n = u"abc";
  EXPECT_EQ(A(n), "abc");
  Str w;
  w = n;
  EXPECT_EQ(U(w), u"abc");
}

TEST(Str, AppendToItself) {
  Str s(u"ab");
  s += s;
  EXPECT_EQ(U(s), u"abab");

  Str t(u"abc");  // capacity 4: the append must grow
  // The source points into the buffer that growth replaces, so the old text must stay readable
  // until "bc" is copied.
  t += t() + 1;
  EXPECT_EQ(U(t), u"abcbc");

  Str r;
  r.reserve(20);
  r = u"abc";
  // Here the buffer stays, but the first appended character lands on the old terminator. A copy
  // that ran until it met a terminator would lose its end mark.
  r += r() + 1;  // no growth
  EXPECT_EQ(U(r), u"abcbc");

  Str8 n("abc");
  n += n() + 1;
  EXPECT_EQ(A(n), "abcbc");
}

TEST(Str, NumberAppends) {
  struct Case { Str s; CChar* expect; };
  // Floats get three decimals, and bool and Byte print as numbers, whereas char and Char append
  // the character itself.
  Case cases[] = {
    {Str() + 2.0f, u"2.000"},
    {Str() + 1.5f, u"1.500"},
    {Str() + -0.25f, u"-0.250"},
    {Str() + true, u"1"},
    {Str() + false, u"0"},
    {Str() + Byte(255), u"255"},
    {Str() + -17, u"-17"},
    {Str() + 4000000000u, u"4000000000"},
    {Str(u"a") + 'b', u"ab"},
    {Str(u"a") + Char(u'é'), u"aé"},
    {Str(u"x=") + 5, u"x=5"},
  };
  for (const Case& c : cases) EXPECT_EQ(U(c.s), c.expect);

  Str p;
  // Pointers print as uppercase hexadecimal, padded with zeros to at least eight digits.
  p += static_cast<CPtr>(reinterpret_cast<void*>(UIntPtr(0xA)));
  EXPECT_EQ(U(p), u"0x0000000A");
  Str q;
  q += static_cast<CPtr>(reinterpret_cast<void*>(UIntPtr(0xDEADBEEF)));
  EXPECT_EQ(U(q), u"0xDEADBEEF");

  Str8 n;
  n += -42;
  n += 'x';
  n += Char(u'é');  // in the code page
  n += Char(u'Я');  // not in it
  EXPECT_EQ(A(n), "-42x\xE9?");
}

TEST(Str, NumberAppendsAllocateOnlyToGrow) {
  Str s;
  s.reserve(40);
  CChar* buffer = s.data();
  // Written as a subtraction because 2147483648 alone does not fit an int. The four numbers take
  // 11 + 5 + 10 + 1 = 27 characters, well inside the reserved space.
  s += -2147483647 - 1;
  s += 1.25f;
  s += 4294967295u;
  s += Byte(7);
  EXPECT_EQ(s.data(), buffer);
  EXPECT_EQ(U(s), u"-21474836481.25042949672957");
}

TEST(Str, Str8Forms) {
  Str8 a(u"wide");
  EXPECT_EQ(A(a), "wide");
  EXPECT_EQ(a.max(), 5);
  Str8 b(Str(u"from str"));
  EXPECT_EQ(A(b), "from str");
  Str8 e("");
  EXPECT_EQ(e.data(), nullptr);

  Str8 c;
  c += 'x';
  EXPECT_EQ(c.max(), 32);
  Str8 t;
  t += "abcde";
  EXPECT_EQ(t.max(), 22);
  t += t;
  EXPECT_EQ(A(t), "abcdeabcde");
  t.clip(3);
  EXPECT_EQ(A(t), "abc");
  // Clearing empties the text but keeps the 22 elements for reuse; del() gives the buffer up.
  t.clear();
  EXPECT_EQ(t.length(), 0);
  EXPECT_EQ(t.max(), 22);
  t.del();
  EXPECT_EQ(t.data(), nullptr);
  t.reserve(4);
  EXPECT_EQ(t.max(), 5);
  EXPECT_EQ(t.data()[0], 0);

  Str8 s("abc");
  Str8& same = s;
  s = same;
  s = s();
  EXPECT_EQ(A(s), "abc");
  s = s() + 1;
  EXPECT_EQ(A(s), "bc");
  s = Str(u"é");
  EXPECT_EQ(A(s), "\xE9");
  EXPECT_EQ(s[0], '\xE9');
  EXPECT_EQ(s[1], 0);
  // Reading outside the text, before the start or at its end, yields 0.
  EXPECT_EQ(s[-1], 0);
}

TEST(Str, ConcatenationHasExactCapacity) {
  const Str a(u"ab");
  Str r = a + u"cd";
  EXPECT_EQ(U(r), u"abcd");
  EXPECT_EQ(r.max(), 5);
  EXPECT_EQ(U(a), u"ab");

  Str t = Str(u"x") + u"yz";  // temporary left operand
  EXPECT_EQ(t.max(), 4);
  // Each step reuses the temporary on its left and still ends at an exact fit: 10 characters,
  // capacity 11.
  Str chain = a + "-" + 3 + u"/" + 1.5f;
  EXPECT_EQ(U(chain), u"ab-3/1.500");
  EXPECT_EQ(chain.max(), chain.length() + 1);

  Str e = Str() + u"";
  EXPECT_EQ(e.data(), nullptr);
  Str8 s8 = Str8("ab") + "cd";
  EXPECT_EQ(A(s8), "abcd");
  EXPECT_EQ(s8.max(), 5);
  Str w = Str(u"a") + Str8("b");
  EXPECT_EQ(U(w), u"ab");
}

TEST(Str, Editing) {
  Str s(u"abcdef");
  EXPECT_EQ(s[-1], 0);
  EXPECT_EQ(s[6], 0);
  EXPECT_EQ(s[0], u'a');

  // A negative length is taken as zero.
  s.clip(-5);
  EXPECT_EQ(s.length(), 0);
  ExpectSound(s);

  s = u"abcdef";
  // The range covers positions -2 to 0, and only the part inside the text is removed.
  s.remove(-2, 3);  // only the first character falls inside
  EXPECT_EQ(U(s), u"bcdef");
  s.remove(3, 100);
  EXPECT_EQ(U(s), u"bcd");
  s.remove(5, 1);
  EXPECT_EQ(U(s), u"bcd");
  s.removeLast(2);
  EXPECT_EQ(U(s), u"b");
  s.removeLast(5);
  EXPECT_EQ(s.length(), 0);
  ExpectSound(s);

  Str i(u"ad");
  i.insert(1, Str(u"bc"));
  EXPECT_EQ(U(i), u"abcd");
  EXPECT_EQ(i.max(), 5);
  // Positions outside the text are clamped: -3 inserts at the front, 99 at the end.
  i.insert(-3, Str(u"<"));
  i.insert(99, Str(u">"));
  EXPECT_EQ(U(i), u"<abcd>");
  // Inserting a string into itself must use the text as it was before the gap opened: "<", then
  // the whole "<abcd>", then the rest "abcd>".
  i.insert(1, i);
  EXPECT_EQ(U(i), u"<<abcd>abcd>");
  Str none;
  none.insert(0, Str(u"x"));
  EXPECT_EQ(U(none), u"x");
  ExpectSound(none);

  Str r(u"a/b/c/");
  r.replace(u'/', u'\\');
  EXPECT_EQ(U(r), u"a\\b\\c\\");
  // Replacing by zero removes the matches and closes the gaps, since a zero left inside would end
  // the text early.
  r.replace(u'\\', 0);
  EXPECT_EQ(U(r), u"abc");
}

TEST(Str, LinesSpacesAndSlashes) {
  Str s(u"text");
  // The argument is the number of line feeds wanted at the end, not the number to add, so
  // repeating the call changes nothing. space() works alike, and an empty string gets neither.
  s.line(2);
  EXPECT_EQ(U(s), u"text\n\n");
  s.line(2);
  EXPECT_EQ(U(s), u"text\n\n");
  Str e;
  e.line();
  e.space();
  e.tailSlash(true);
  EXPECT_EQ(e.length(), 0);

  Str w(u"a");
  w.space(2);
  EXPECT_EQ(U(w), u"a  ");
  w.space();
  EXPECT_EQ(U(w), u"a  ");

  Str p(u"dir/");
  p.tailSlash(true);
  EXPECT_EQ(U(p), u"dir/");
  // Removes a closing slash, except where it is the whole text, as with the root path below.
  p.tailSlash(false);
  EXPECT_EQ(U(p), u"dir");
  p.tailSlash(true);
  EXPECT_EQ(U(p), u"dir\\");
  Str root(u"/");
  root.tailSlash(false);
  EXPECT_EQ(U(root), u"/");
}

// setMax below the length cuts the text instead of leaving it without its
// terminator.
TEST(Str, SetMaxKeepsTheTerminatorInside) {
  Str s(u"abcdef");
  // Four elements leave room for three characters. The cut is final: raising the capacity later
  // does not bring "def" back.
  s.setMax(4);
  EXPECT_EQ(s.max(), 4);
  EXPECT_EQ(U(s), u"abc");
  ExpectSound(s);
  s.setMax(10);
  EXPECT_EQ(U(s), u"abc");
  s.setMax(0);
  EXPECT_EQ(s.data(), nullptr);
  EXPECT_EQ(s.length(), 0);

  Str r;
  r.reserve(3);
  EXPECT_EQ(r.max(), 4);
  EXPECT_EQ(r.data()[0], 0);  // a reserved string gets its terminator

  Str8 n("abcdef");
  n.setMax(2);
  EXPECT_EQ(A(n), "a");
}

TEST(Str, Narrowing) {
  Str s(u"aЯé€");
  Str8 n(s);
  EXPECT_EQ(A(n), "a?\xE9\x80");  // Windows-1252: é is 0xE9, € is 0x80
  // Widening restores é and €, but the letter that became '?' is lost for good.
  Str back(n);
  EXPECT_EQ(U(back), u"a?é€");
}

TEST(Str, CompareStrings) {
  EXPECT_EQ(Compare(Str(u"Abc"), Str(u"abc")), 0);
  // Case is ignored unless the last argument is true; then 'A' (0x41) sorts before 'a' (0x61).
  EXPECT_EQ(Compare(Str(u"Abc"), u"abc", true), -1);
  EXPECT_EQ(Compare(Str(), "", true), 0);
  EXPECT_EQ(Compare(Str8("b"), Str8("A")), 1);
  EXPECT_EQ(Compare(u"a", u"b"), -1);  // plain texts still pick the plain form
}

TEST(Str, CrLf) {
  Str s(u"a\r\nb\n");
  // Only the bare line feed gains a CR; the existing pair is not doubled.
  EXPECT_EQ(U(ToCrLf(s)), u"a\r\nb\r\n");
  EXPECT_EQ(ToCrLf(Str()).length(), 0);
}

TEST(Str, FromUtf8) {
  struct Case { CChar8* in; CChar* out; };
  Case cases[] = {
    {"abc", u"abc"},
    {"\xC3\xA9t\xC3\xA9", u"été"},
    {"\xE2\x82\xAC", u"€"},
    {"\xF0\x9F\x98\x80!", u"?!"},  // beyond 16 bits
    {"a\xE2\x82", u"a"},            // cut short by the end
    {"a\xC3", u"a"},
    {"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(U(FromUtf8(c.in)), c.out) << c.in;
  EXPECT_EQ(FromUtf8(nullptr).length(), 0);

  EXPECT_FALSE(HasNonAscii(Str(u"plain")));
  EXPECT_TRUE(HasNonAscii(Str(u"é")));
  EXPECT_FALSE(HasNonAscii(static_cast<CChar*>(nullptr)));
  // 0x80 is the first value outside ASCII, so this tests the boundary itself.
  EXPECT_TRUE(HasNonAscii(u"x\u0080"));
}

TEST(Str, ToUtf8) {
  struct Case { std::u16string in; std::string out; };
  // The pair D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, written in four bytes. A
  // surrogate without its partner becomes U+FFFD, the bytes EF BF BD, and the character after it
  // is kept.
  const Case cases[] = {
    {u"abc", "abc"},
    {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
    {u"\U0001F600!", "\xF0\x9F\x98\x80!"},                     // a surrogate pair is one character
    {std::u16string(u"a\xD83D") + u"b", "a\xEF\xBF\xBD" "b"},     // a lone high surrogate
    {std::u16string(u"\xDE00"), "\xEF\xBF\xBD"},                 // a lone low one
    {std::u16string(u"x\xD83D"), "x\xEF\xBF\xBD"},               // a high one at the end
    {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    {u"", ""},
  };
  for (const Case& c : cases) {
    Str s;
    for (char16_t u : c.in) s += Char(u);
    EXPECT_EQ(A(ToUtf8(s)), c.out);
  }
}
