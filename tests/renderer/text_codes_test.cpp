// Text codes: marked-up strings into text and spans, the hex readers, and
// the span in force at a position.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "renderer/text_codes.h"

using namespace ZR;

namespace {

using M = TextCodeMode;
const Color White(255, 255, 255, 255), Red(255, 0, 0, 255), Green(0, 255, 0, 255);

// The expected values of one span. The defaulted members let a table row stop at the last thing
// its codes touch: a colour-only row still checks that the shadow stayed Default at 255 and that
// nocode stayed Default.
struct Span {
  // Counted in the text left after the codes are taken out, not in the source: in
  // "[col=f00]red[/col]plain" the closing code's span is at 3.
  Int pos;
  M color_mode;
  Color color;
  M shadow_mode = M::Default;
  Byte shadow = 255;
  M nocode_mode = M::Default;
};

// An empty string skips the conversion, so std::string is never built from whatever pointer an
// empty Str8 gives. The characters are copied before the temporary Str8 is destroyed. The copy
// ends at the first zero, whatever the Str's length.
std::string Text(const Str& s) { return std::string(s.length() ? Str8(s)() : ""); }

}  // namespace

TEST(TextCodes, ParseTable) {
  struct Case { CChar* source; CChar8* text; std::vector<Span> spans; };
  // A closing code gives Restore, with the outer value, while another of its kind is still open,
  // and Default once none is: in the second row "[/col]" at 2 returns to Red and the one at 3 to
  // White. A single shadow digit is doubled, so 8 is 0x88 = 136, while 80 is 128 as it stands.
  const Case cases[] = {
      {u"[col=f00]red[/col]plain", "redplain", {{0, M::Set, Red}, {3, M::Default, White}}},
      {u"[col=f00]a[col=00ff00]b[/col]c[/col]d", "abcd",
       {{0, M::Set, Red}, {1, M::Set, Green}, {2, M::Restore, Red}, {3, M::Default, White}}},
      {u"[COLOR=80FF0080]x", "x", {{0, M::Set, Color(128, 255, 0, 128)}}},
      {u"[col=12345]x", "x", {{0, M::Set, White}}},  // five digits
      {u"[shd=8]x", "x", {{0, M::Default, White, M::Set, 136}}},
      {u"[shd=]x", "x", {{0, M::Default, White, M::Set, 255}}},
      {u"[nocode][col=f00][/nocode]", "[col=f00]",
       {{0, M::Default, White, M::Default, 255, M::Set}, {9, M::Default, White, M::Default, 255, M::Default}}},
      {u"a[b]c", "a[b]c", {}},
      {u"[col=f00", "", {{0, M::Set, Red}}},  // unterminated: the rest is dropped
      {u"ab[/col]c", "abc", {{2, M::Default, White}}},  // unbalanced: the style's own
      // Spans carry what was in force: Keep for a mode set before, Default
      // where nothing set it.
      {u"[col=f00]a[shd=80]b[/sh]c", "abc",
       {{0, M::Set, Red}, {1, M::Keep, Red, M::Set, 128}, {2, M::Keep, Red, M::Default, 255}}},
      {u"[shadow=1][shadow=2]a[/shadow]b", "ab",
       {{0, M::Default, White, M::Set, 17}, {0, M::Default, White, M::Set, 34}, {1, M::Default, White, M::Restore, 17}}},
      {u"[colour]x[/colx]y", "[colour]xy", {{9, M::Default, White}}},  // "/col" is a prefix test
      {u"x [ col=f00]y", "x [ col=f00]y", {}},
      {u"[col= 0f0 junk]z", "z", {{0, M::Set, Green}}},  // white space before the digits; the rest ignored
      {u"[", "[", {}},
      {u"", "", {}},
  };
  for (const Case& c : cases) {
    Str text;
    Memc<TextCodeSpan> spans;
    TextCodesParse(Str(c.source), text, spans);
    EXPECT_EQ(Text(text), c.text) << Text(Str(c.source));
    // Fatal, because the loop below indexes both lists by the same i and would run past the
    // shorter one.
    ASSERT_EQ(spans.elms(), Int(c.spans.size())) << Text(Str(c.source));
    for (Int i = 0; i < spans.elms(); i++) {
      const TextCodeSpan& s = spans[i];
      const Span& e = c.spans[size_t(i)];
      EXPECT_EQ(s.pos, e.pos) << Text(Str(c.source)) << " span " << i;
      EXPECT_EQ(s.colorMode, e.color_mode) << Text(Str(c.source)) << " span " << i;
      EXPECT_EQ(s.color, e.color) << Text(Str(c.source)) << " span " << i;
      EXPECT_EQ(s.shadowMode, e.shadow_mode) << Text(Str(c.source)) << " span " << i;
      EXPECT_EQ(s.shadow, e.shadow) << Text(Str(c.source)) << " span " << i;
      EXPECT_EQ(s.noCodeMode, e.nocode_mode) << Text(Str(c.source)) << " span " << i;
    }
  }
}

// A code inside the source's length never reads past it, even where the
// string holds a zero before its end.
TEST(TextCodes, EmbeddedZeroEndsTheCode) {
  Str source(u"[col=#f00]x");
  // Index 5 is the '#', a placeholder. Overwriting it in place leaves the length at 11, so the "]"
  // and the "x" still lie inside the source.
  source.data()[5] = 0;
  Str text;
  Memc<TextCodeSpan> spans;
  TextCodesParse(source, text, spans);
  ASSERT_EQ(spans.elms(), 1);
  EXPECT_EQ(spans[0].color, White);  // no digits before the zero
  EXPECT_EQ(Text(text), "x");
}

TEST(TextCodes, DeepNestingSpillsToTheHeap) {
  Str source;
  // No text separates the codes, yet each one gives its own span: 3000 from the opening codes,
  // then 3000 from the closing ones. In the second half "/col" has the even indexes and "/sh" the
  // odd ones.
  for (Int i = 0; i < 1500; i++) source += u"[col=f00][shd=1]";
  for (Int i = 0; i < 1500; i++) source += u"[/col][/sh]";
  Str text;
  Memc<TextCodeSpan> spans;
  TextCodesParse(source, text, spans);
  ASSERT_EQ(spans.elms(), 6000);
  EXPECT_EQ(spans[5998].colorMode, M::Default);   // the last "/col"
  EXPECT_EQ(spans[5996].colorMode, M::Restore);   // the one before it
  EXPECT_EQ(spans[5997].shadowMode, M::Restore);
  EXPECT_EQ(spans[5999].shadowMode, M::Default);
}

TEST(TextCodes, HexDigitCounts) {
  struct Case { CChar* digits; Color color; };
  // Three or four digits are doubled one by one, six or eight are read in pairs, and a missing
  // alpha is 255. Any other count gives white.
  const Case colors[] = {
      {u"", White},
      {u"f", White},
      {u"ff", White},
      {u"f00", Red},
      {u"f008", Color(255, 0, 0, 136)},
      {u"12345", White},
      {u"00ff00", Green},
      {u"1234567", White},
      {u"ff000080", Color(255, 0, 0, 128)},
      {u"FFF00000ff", Color(255, 240, 0, 0)},  // eight digits at most
      {u" \t\r\nABC", Color(170, 187, 204, 255)},
      {u"0f0]", Green},
      {u"x0f0", White},
  };
  for (const Case& c : colors) EXPECT_EQ(ParseHexColor(c.digits), c.color) << Text(Str(c.digits));
  struct ByteCase { CChar* digits; Byte value; };
  // The third digit of "801" is ignored. "\n0" shows that a zero which was read is kept apart from
  // the 255 given when there are no digits.
  const ByteCase bytes[] = {{u"", 255}, {u"8", 136}, {u"80", 128}, {u"801", 128}, {u" f", 255}, {u"g", 255}, {u"\n0", 0}};
  for (const ByteCase& c : bytes) EXPECT_EQ(ParseHexByte(c.digits), c.value) << Text(Str(c.digits));
  EXPECT_EQ(ParseHexColor(nullptr), White);
  EXPECT_EQ(ParseHexByte(nullptr), 255);
}

TEST(TextCodes, SpanInForce) {
  TextCodeSpan spans[4] = {};
  // Ascending, with 5 twice, as two codes with no text between them would give.
  const Int positions[4] = {2, 5, 5, 9};
  for (Int i = 0; i < 4; i++) spans[i].pos = positions[i];
  struct Case { Int pos, index; };
  // On a shared position the first span there is found, past it the last: 5 gives index 1, 6 gives
  // index 2. Before the first span there is none, written here as -1.
  const Case cases[] = {{0, -1}, {1, -1}, {2, 0}, {4, 0}, {5, 1}, {6, 2}, {9, 3}, {20, 3}};
  for (const Case& c : cases) {
    const TextCodeSpan* s = TextCodeSpanFind(spans, 4, c.pos);
    EXPECT_EQ(s ? Int(s - spans) : -1, c.index) << c.pos;
  }
  EXPECT_EQ(TextCodeSpanFind(spans, 0, 3), nullptr);
}

TEST(TextCodes, CodedTextKeepsItsParse) {
  CodedText t;
  t.set(u"[col=f00]hi[/col] there");
  EXPECT_EQ(Text(t.text), "hi there");
  ASSERT_EQ(t.codes.elms(), 2);
  EXPECT_EQ(t.codes[1].pos, 2);
}
