// Measuring and splitting text with a style, on a hand-built font: every
// character 10 font pixels wide in a cell of 10, so that with a cell of 0.1
// screen units a character is 0.1 wide.

#include <gtest/gtest.h>

#include <vector>

#include "font_fixture.h"
#include "renderer/text_style.h"

using namespace ZR;
using namespace ZR::FontTest;

namespace {

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Load(font_, Hand({G('a', 10), G('b', 10), G('c', 10), G('d', 10), G(' ', 10), G('?', 10)})));
    style_.font = &font_;
    style_.size.set(0.1f, 0.1f);
    style_.space = 0;
  }
  Font font_;
  TextStyleParams style_;
};

struct Line {
  Int offset, length;
};

}  // namespace

TEST_F(Layout, Widths) {
  style_.space = 0.1f;  // a gap of 0.01 between characters
  struct Case { TextSpacing spacing; CChar* text; Int max_length; Flt width; };
  const Case cases[] = {
      {TextSpacing::Kerned, u"aaa", -1, 0.3f + 0.02f},
      {TextSpacing::Width, u"aaa", -1, 0.3f + 0.02f},
      {TextSpacing::Constant, u"aaa", -1, 0.03f},  // the gap is the whole cell
      {TextSpacing::Kerned, u"aaa", 2, 0.2f + 0.01f},
      {TextSpacing::Kerned, u"aaa", 0, 0},
      {TextSpacing::Kerned, u"aaa", 7, 0.32f},
      {TextSpacing::Kerned, u"", -1, 0},
      {TextSpacing::Kerned, nullptr, -1, 0},
  };
  for (const Case& c : cases) {
    style_.spacing = c.spacing;
    EXPECT_NEAR(style_.textWidth(c.text, c.max_length), c.width, 1e-6) << Int(c.spacing) << " " << c.max_length;
  }
  style_.spacing = TextSpacing::Kerned;
  EXPECT_NEAR(style_.textWidth("aaa", 2), 0.21f, 1e-6);
  Str with_zero(u"ab#c");
  with_zero.data()[2] = 0;
  EXPECT_NEAR(style_.textWidth(with_zero), 0.2f + 0.03f, 1e-6);  // the Str's own length gives the gaps
  style_.font = nullptr;  // no font, no skin: nothing measures
  EXPECT_EQ(style_.textWidth(u"aaa"), 0);
  EXPECT_EQ(style_.textFit(u"aaa", 1), 0);
  EXPECT_EQ(style_.posY(0.5f), 0.5f);
}

TEST_F(Layout, Fit) {
  struct Case { Flt width; Bool half; Int fit; };
  const Case cases[] = {
      {0.35f, false, 3}, {0.29f, false, 2}, {0.31f, false, 3}, {0.05f, false, 0}, {9, false, 4},
      {0.26f, true, 3},  {0.24f, true, 2},  {0.04f, true, 0},  {0.06f, true, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(style_.textFit(u"abcd", c.width, c.half), c.fit) << c.width << c.half;
  style_.spacing = TextSpacing::Constant;  // measured by the glyphs, advancing by the cell
  style_.space = 1;
  EXPECT_EQ(style_.textFit(u"abcd", 0.25f), 2);
}

TEST_F(Layout, SplitLines) {
  using namespace AutoLine;
  struct Case { CChar* text; Flt chars; Int mode; std::vector<Line> lines; };
  const Case cases[] = {
      {u"ab\ncd", 1, None, {{0, 2}, {3, -1}}},
      {u"a\n", 1, None, {{0, 1}, {2, -1}}},  // a final '\n' gives an empty line
      {u"abcd", 1, 7, {{0, -1}}},            // other modes break only at '\n'
      {u"", 3, Words, {}},
      {u"aaaaaaa bb", 3, Words, {{0, 7}, {8, 2}}},  // a word wider than the line stays whole
      {u"aaaaaaa bb", 3, WordsSplit, {{0, 3}, {3, 3}, {6, 1}, {8, 2}}},
      {u"abc", 0.5f, WordsSplit, {{0, 1}, {1, 1}, {2, 1}}},  // narrower than a character
      {u"abc", 0.5f, Words, {{0, 3}}},
      {u"ab  cd", 2, Words, {{0, 2}, {3, 3}}},  // two spaces: the first dropped, the second begins the line
      {u"aa bb", 2, Words, {{0, 2}, {3, 2}}},
      {u"ab cd", 2, Chars, {{0, 2}, {3, 2}}},
      {u"abcd", 3, Chars, {{0, 3}, {3, 1}}},
      {u"a\n", 3, Words, {{0, 1}, {2, 0}}},
      {u"a b\n\nc", 9, WordsSplit, {{0, 3}, {4, 0}, {5, 1}}},
      {u" abc", 2, Words, {{0, 4}}},  // only a space at the start: no break there
      {u" abc", 2, WordsSplit, {{0, 2}, {2, 2}}},
  };
  for (const Case& c : cases) {
    Memc<TextLineRange> lines;
    SplitTextLines(lines, c.text, style_, c.chars * 0.1f, c.mode);
    std::vector<Line> got;
    for (const TextLineRange& l : lines) {
      got.push_back({l.offset, l.length});
      EXPECT_EQ(l.text, c.text + l.offset);
    }
    ASSERT_EQ(got.size(), c.lines.size()) << Str8(Str(c.text))() << " mode " << c.mode;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].offset, c.lines[i].offset) << Str8(Str(c.text))() << " line " << i;
      EXPECT_EQ(got[i].length, c.lines[i].length) << Str8(Str(c.text))() << " line " << i;
    }
  }
}

TEST_F(Layout, LinesAndTheirWidestWidth) {
  Flt widest = -1;
  EXPECT_EQ(style_.textLines(u"aaaaa bb ccc", 0.35f, AutoLine::Words, &widest), 3);
  EXPECT_NEAR(widest, 0.5f, 1e-6);
  EXPECT_EQ(style_.textLines(u"", 1, AutoLine::Words, &widest), 0);
  EXPECT_EQ(widest, 0);
  EXPECT_EQ(style_.textLines(u"a\nb\nc", 1, AutoLine::None), 3);
}

// The top of the glyph cell (plus the font's top padding) stands above the
// position by align.y's share of the cell.
TEST_F(Layout, PosY) {
  font_.paddingTop = 2;
  struct Case { Flt align, y; };
  const Case cases[] = {{1, 0.5f + 0.02f + 0.1f}, {0, 0.5f + 0.02f + 0.05f}, {-1, 0.5f + 0.02f}};
  for (const Case& c : cases) {
    style_.align.y = c.align;
    EXPECT_NEAR(style_.posY(0.5f), c.y, 1e-6) << c.align;
  }
}
