// The glyph renderer on llvmpipe: glyphs against FreeType's own bitmaps,
// draws per style, span and page, alignment, the edit cursor and selection,
// sub-pixel fonts, and a coded paragraph saved as a screenshot.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

#include "app/application.h"
#include "app/keyboard.h"
#include "build_paths.h"
#include "draw_fixture.h"
#include "font_fixture.h"
#include "renderer/text_style.h"

using namespace ZR;
using namespace ZR::DrawTest;
using namespace ZR::FontTest;

namespace {

// The pixel box of everything brighter than a threshold: min inclusive,
// max exclusive; empty (min > max) when nothing is.
RectI Ink(const Memc<Color>& px, Int w, Int h, Int threshold = 40) {
  RectI box(w, h, -1, -1);
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++)
      if (Max(px[y * w + x].r, px[y * w + x].g, px[y * w + x].b) > threshold) box.include(IntVec2(x, y));
  box.max += 1;
  return box;
}

class Text : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    active_ = Application.active;
    Application.active = true;
  }
  void TearDown() override {
    Application.active = active_;
    Keyboard.caret_phase = false;
    Fixture::TearDown();
  }
  // A style drawing font 1:1: one font pixel on one target pixel.
  TextStyleParams onePixel(Font& font) const {
    TextStyleParams s;
    s.font = &font;
    s.size = Display.unitsPerPixel() * Flt(font.height);
    s.space = 0;
    s.align.set(1, -1);  // right of and below the position: the cell's top-left on it
    return s;
  }
  Bool active_ = false;
};

}  // namespace

/******************************************************************************/
// Against FreeType

// DejaVu Sans at 32 pixels drawn 1:1 on whole pixels, without contrast,
// shadow or shade, white on black: every pixel is FreeType's coverage
// (within 1/255), glyphs laid over each other where their ink meets.
TEST_F(Text, GlyphsEqualFreeTypesBitmaps) {
  ASSERT_TRUE(start(320, 96));
  Font font;
  ASSERT_TRUE(Load(font, DejaVu(32)));
  TextStyleParams s = onePixel(font);
  s.spacing = TextSpacing::Width;
  s.shadow = 0;
  s.shade = 0;
  CChar* text = u"Ag W?fj";
  const Int left = 12, top = 20;
  s.drawText(screen(left, top).x, Display.pixelToScreen(Vec2(0, Flt(top))).y, text);
  Memc<Color> got = pixels();

  FT_Library lib;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  ASSERT_EQ(FT_New_Face(lib, ZR_DEFAULT_TTF, 0, &face), 0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 32), 0);
  Int ascender = Int(face->size->metrics.ascender >> 6);
  Memc<Flt> expected;
  expected.setNum(target.w() * target.h());
  for (Flt& e : expected) e = 0;
  Int pen = left;
  for (CChar* c = text; *c; c++) {
    ASSERT_EQ(FT_Load_Char(face, *c, FT_LOAD_RENDER), 0);
    const FT_Bitmap& b = face->glyph->bitmap;
    for (Int y = 0; y < Int(b.rows); y++)
      for (Int x = 0; x < Int(b.width); x++) {
        Int px = pen + face->glyph->bitmap_left + x, py = top + ascender - face->glyph->bitmap_top + y;
        Flt a = b.buffer[y * b.pitch + x] / 255.0f, &e = expected[py * target.w() + px];
        e = a + e * (1 - a);  // over what is already there, as the blending does
      }
    pen += Int(face->glyph->advance.x >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);

  Int differ = 0, ink = 0;
  for (Int i = 0; i < got.elms(); i++) {
    Int e = Int(std::lround(expected[i] * 255));
    ink += e > 0;
    if (std::abs(got[i].r - e) > 1 || got[i].g != got[i].r || got[i].b != got[i].r) {
      if (differ++ < 10) ADD_FAILURE() << "pixel " << i % target.w() << "," << i / target.w() << ": " << Int(got[i].r) << " for " << e;
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(ink, 500);
  SaveScreenshot(target, "renderer", "TextFreeTypeGlyphs");
}

/******************************************************************************/
// Draws

// One style is one draw; a span that changes the colour or shadow, or a
// page change, is one more.
TEST_F(Text, DrawsOnlyWhereASpanBeginsOrThePageChanges) {
  ASSERT_TRUE(start(128, 32));
  Font font;
  // 'a' and 'c' on page 0, 'b' on page 1.
  FontTool::FontDesc d = Hand({G('a', 6), G('b', 6, 0, 0, 1), G('c', 6)}, 2);
  d.soft = false;
  ASSERT_TRUE(Load(font, d));
  TextStyleParams s = onePixel(font);
  struct Case { CChar* source; ULong draws; };
  const Case cases[] = {
      {u"acacac", 1},
      {u"aabb", 2},
      {u"abab", 4},
      {u"[col=f00]ac[/col]ca", 2},  // the span at the start applies before anything is open
      {u"a[col=f00]c[shd=8]a[/sh]c", 4},
      {u"a c", 1},  // a space draws nothing
  };
  for (const Case& c : cases) {
    CodedText t;
    t.set(c.source);
    mark();
    s.drawText(0, 0, nullptr, t.text(), -1, t.codes.data(), t.codes.elms(), 0);
    EXPECT_EQ(draws(), c.draws) << Str8(Str(c.source))();
  }
  // The lines of a rectangle share the batch; a span that changes nothing
  // draws nothing.
  struct Lines { CChar* source; ULong draws; };
  const Lines lines[] = {{u"ac\nca\nac", 1}, {u"a[col=fff]c[/col]\nca", 1}, {u"ac\nc[col=f00]a", 2}};
  for (const Lines& c : lines) {
    CodedText t;
    t.set(c.source);
    mark();
    t.draw(s, Display.rect(), AutoLine::None);
    EXPECT_EQ(draws(), c.draws) << Str8(Str(c.source))();
  }
}

// align (1, 1) puts the text right of and above the position, (-1, -1) left
// of and below it, (0, 0) centred on it. Lines in a rectangle: (1, 1) from
// its left, the last line standing on its bottom; (-1, -1) ending at its
// right, the first line hanging from its top.
TEST_F(Text, Alignment) {
  ASSERT_TRUE(start(200, 100));
  Font font;
  ASSERT_TRUE(Load(font, DejaVu(32)));
  TextStyleParams s = onePixel(font);
  s.shadow = 0;
  const Vec2 at = screen(100, 50);
  struct Case { Vec2 align; Bool right, above, centred; };
  const Case cases[] = {{Vec2(1, 1), true, true, false}, {Vec2(-1, -1), false, false, false}, {Vec2(0, 0), false, false, true}};
  for (const Case& c : cases) {
    clear();
    s.align = c.align;
    s.drawText(at.x, at.y, u"HH");
    RectI box = Ink(pixels(), 200, 100);
    if (c.centred) {
      EXPECT_NEAR((box.min.x + box.max.x) * 0.5f, 100, 2);
      EXPECT_LT(box.min.y, 50);
      EXPECT_GT(box.max.y, 50);
    } else {
      EXPECT_EQ(box.min.x >= 100, c.right) << box.min.x;
      EXPECT_EQ(box.max.x <= 100, !c.right) << box.max.x;
      EXPECT_EQ(box.max.y <= 50, c.above) << box.max.y;
      EXPECT_EQ(box.min.y >= 50, !c.above) << box.min.y;
    }
  }
  // Lines in a rectangle.
  Rect r = screen(20, 10, 180, 90);
  const Int cell = font.height;
  for (Vec2 align : {Vec2(1, 1), Vec2(-1, -1), Vec2(0, 0)}) {
    clear();
    s.align = align;
    s.drawText(r, u"I\nI", AutoLine::None);
    RectI box = Ink(pixels(), 200, 100);
    if (align.x > 0) {
      EXPECT_NEAR(box.min.x, 20, 6);
      EXPECT_LE(box.max.y, 90);  // the last line's cell on the bottom: its baseline above
      EXPECT_GE(box.max.y, 90 - cell / 3);
    } else if (align.x < 0) {
      EXPECT_NEAR(box.max.x, 180, 6);
      EXPECT_GE(box.min.y, 10);  // the first line's cell hangs from the top
      EXPECT_LE(box.min.y, 10 + cell / 3);
    } else {
      EXPECT_NEAR((box.min.x + box.max.x) * 0.5f, 100, 3);
      EXPECT_NEAR((box.min.y + box.max.y) * 0.5f, 50, 8);
    }
    EXPECT_GT(box.max.y - box.min.y, cell);  // two lines
  }
}

// Under a scissor only the lines it reaches are drawn.
TEST_F(Text, LinesOutsideTheClipAreSkipped) {
  ASSERT_TRUE(start(200, 400));
  Font font;
  ASSERT_TRUE(Load(font, DejaVu(12)));
  TextStyleParams s = onePixel(font);
  Str text;
  for (Int i = 0; i < 20; i++) text += u"line\n";
  Rect whole = Display.rect(), band = screen(0, 100, 200, 130);  // some 2 lines of 20
  auto glyphs = [&] {
    Int before = Batcher.usedBytes();
    s.drawText(whole, text(), AutoLine::None);
    return (Batcher.usedBytes() - (before + 19) / 20 * 20) / 20 / 4;  // four font vertexes of 20 bytes a glyph
  };
  EXPECT_EQ(glyphs(), 20 * 4);
  Display.clip(&band);
  Int clipped = glyphs();
  EXPECT_GE(clipped, 2 * 4);
  EXPECT_LE(clipped, 4 * 4);
  Display.clip(nullptr);
}

/******************************************************************************/
// The edit cursor and the selection

class Cursor : public Text {
 protected:
  void SetUp() override {
    Text::SetUp();
    ASSERT_TRUE(start(160, 48));
    ASSERT_TRUE(Load(font_, DejaVu(32)));
    style_ = onePixel(font_);
    style_.spacing = TextSpacing::Width;
    style_.shadow = 0;
    style_.edit = &edit_;
    style_.selectionColor = Color(0, 0, 255, 255);
  }
  // The pen x (pixels from 10) before character i of "abcd".
  Int penX(Int i) const { return 10 + Int(std::lround(style_.textWidth(u"abcd", i) / Display.unitsPerPixel().x)); }
  void draw(CChar* text, Int offset = 0) {
    clear();
    style_.drawText(screen(10, 8).x, Display.pixelToScreen(Vec2(0, 8)).y, nullptr, text, -1, nullptr, 0, offset);
  }
  Font font_;
  TextStyleParams style_;
  TextEditState edit_;
};

TEST_F(Cursor, CursorAndSelectionAreDrawn) {
  edit_.cursor = 1;
  edit_.sel = 3;
  draw(u"abcd");
  Int y = 8 + font_.height / 2;
  // The selection: blue between b and d where no glyph ink is.
  Int between = (penX(2) + penX(3)) / 2;
  EXPECT_GT(at(between, 8 + 2).b, 100);
  EXPECT_LT(at(penX(0) - 3, 8 + 2).b, 20);
  // The insert cursor inverts a bar height / 11 wide around x of 'b'.
  Color bar = at(penX(1), y);
  EXPECT_GT(bar.r, 200);
  EXPECT_GT(at(penX(1), 8 + 1).r, 200);
  EXPECT_LT(at(penX(1) + 4, 8 + 1).r, 60);

  // Overwrite: the block covers 'b', at least 0.2 x height wide.
  edit_.overwrite = true;
  edit_.sel = -1;
  draw(u"abcd");
  EXPECT_GT(at(penX(1) + 1, 8 + 1).r, 200);
  EXPECT_GT(at(penX(2) - 1, 8 + 1).r, 200);
  EXPECT_LT(at(penX(2) + 2, 8 + 1).r, 60);
}

TEST_F(Cursor, NothingOfTheCursorElsewhere) {
  edit_.cursor = 2;
  edit_.sel = 0;
  struct Case { CChar8* what; void (*setup)(TextEditState&); Int offset; Bool caret, selection; };
  const Case cases[] = {
      {"shown", [](TextEditState&) {}, 0, true, true},
      {"on another line", [](TextEditState&) {}, 7, false, false},
      {"inactive", [](TextEditState&) { Application.active = false; }, 0, false, false},
      {"blink hidden", [](TextEditState&) { Keyboard.caret_phase = true; }, 0, false, true},
  };
  for (const Case& c : cases) {
    Application.active = true;
    Keyboard.caret_phase = false;
    c.setup(edit_);
    draw(u"abcd", c.offset);
    EXPECT_EQ(at(penX(2), 8 + 1).r > 200, c.caret) << c.what;
    EXPECT_EQ(at(penX(0) + 2, 8 + 1).b > 100, c.selection) << c.what;
  }
}

// An empty text with the cursor at its start draws the cursor alone.
TEST_F(Cursor, EmptyTextStillShowsTheCursor) {
  edit_.cursor = 0;
  edit_.sel = -1;
  mark();
  draw(u"");
  EXPECT_EQ(draws(), 1u);  // the cursor only
  EXPECT_GT(at(penX(0), 8 + 1).r, 200);
  edit_.cursor = 1;  // past the end of this (empty) line
  draw(u"");
  EXPECT_LT(at(penX(0), 8 + 1).r, 60);
}

/******************************************************************************/
// Sub-pixel fonts

// Coverage per channel blends against the colour held as the blend factor:
// white text has channels that differ at its edges, red text no green or
// blue anywhere.
TEST_F(Text, SubPixelFontsBlendPerChannel) {
  ASSERT_TRUE(start(160, 48));
  Font font;
  ASSERT_TRUE(Load(font, DejaVu(24, true)));
  ASSERT_TRUE(font.subPixel);
  TextStyleParams s = onePixel(font);
  AlphaMode before = Display.alpha(AlphaMode::Blend);
  s.drawText(screen(4, 4).x, Display.pixelToScreen(Vec2(0, 4)).y, u"Wave");
  EXPECT_EQ(Display._alpha, AlphaMode::Blend);  // the mode comes back
  Memc<Color> px = pixels();
  Int fringe = 0, ink = 0;
  for (const Color& c : px) {
    ink += c.g > 128;
    fringe += std::abs(c.r - c.b) > 40;
  }
  EXPECT_GT(ink, 50);
  EXPECT_GT(fringe, 10);
  clear();
  s.color = Color(255, 0, 0, 255);
  s.drawText(screen(4, 4).x, Display.pixelToScreen(Vec2(0, 4)).y, u"Wave");
  px = pixels();
  Int red = 0;
  for (const Color& c : px) {
    red += c.r > 128;
    EXPECT_LT(Max(c.g, c.b), 3);
  }
  EXPECT_GT(red, 50);
  Display.alpha(before);
}

/******************************************************************************/
// A coded paragraph

// Colour codes, kerning, wrapping, a cursor and a selection in 1280 x 720
// with the font and style the build writes: the red span's glyph pixels have
// no green or blue, every other glyph pixel is grey.
TEST_F(Text, CodedParagraph) {
  ASSERT_TRUE(start(1280, 720, Color(0, 0, 0, 255)));
  TextStyle style;
  ASSERT_TRUE(style.load(Str(BuildPath("/Gui/Default.txds").c_str())));
  ASSERT_TRUE(style.font);
  style.size.set(0.09f, 0.09f);
  style.align.set(1, -1);
  CodedText t;
  t.set(u"[col=f00]Red words[/col] open a paragraph of plain text: AVAWAY Ta. To. We.\n"
        u"[shd=0]Without a shadow,[/sh] [col=ffffff80]half see-through[/col], and kerned pairs: "
        u"LT Yo Vo Wa.\nThe cursor and a selection are on this line.");
  Rect r(-Display.w() + 0.1f, -Display.h() + 0.1f, Display.w() - 0.1f, Display.h() - 0.1f);
  // The red words open the first line.
  Flt red_width = style.textWidth(u"Red words");
  t.draw(style, r, AutoLine::Words);
  Memc<Color> px = pixels();
  RectI red_box(Round(Display.screenToPixel(Vec2(r.min.x, 0)).x), 0,
                Round(Display.screenToPixel(Vec2(r.min.x + red_width, 0)).x),
                Round(Display.screenToPixel(Vec2(0, r.max.y - style.size.y)).y));
  Int red = 0, grey = 0, wrong = 0;
  Int first_line_bottom = red_box.max.y;
  for (Int y = 0; y < first_line_bottom; y++)
    for (Int x = 0; x < target.w(); x++) {
      const Color& c = px[y * target.w() + x];
      if (Max(c.r, c.g, c.b) < 60) continue;
      Bool in_red = x >= red_box.min.x && x < red_box.max.x;
      if (in_red) {
        red++;
        wrong += Max(c.g, c.b) > 4;
      } else {
        grey++;
        wrong += std::abs(c.r - c.g) > 2 || std::abs(c.r - c.b) > 2;
      }
    }
  EXPECT_GT(red, 200);
  EXPECT_GT(grey, 1000);
  EXPECT_EQ(wrong, 0);

  // The cursor and the selection on the last line.
  TextEditState edit;
  edit.cursor = 4;
  edit.sel = 14;
  style.edit = &edit;
  Memc<TextLineRange> lines;
  SplitTextLines(lines, t.text(), style, r.w(), AutoLine::Words);
  edit.cursor += lines.last().offset;
  edit.sel += lines.last().offset;
  clear();
  t.draw(style, r, AutoLine::Words);
  SaveScreenshot(target, "renderer", "TextParagraph");
}
