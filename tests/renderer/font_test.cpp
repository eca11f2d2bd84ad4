// Fonts: every file version (hand-built records and DejaVu Sans made by our
// font maker), the character tables and their fallback, kerning by bands,
// widths, and damaged files.

#include <gtest/gtest.h>

#include "core/char.h"
#include "font_fixture.h"
#include "graphics/display_fixture.h"
#include "tools/gfx/gfx_writer.h"

using namespace ZR;
using namespace ZR::FontTest;

namespace {

void ExpectEmpty(const Font& f) {
  EXPECT_EQ(f.glyphs.elms(), 0);
  EXPECT_EQ(f.images.elms(), 0);
  EXPECT_EQ(f.height, 0);
  EXPECT_EQ(f.paddingLeft + f.paddingTop + f.paddingRight + f.paddingBottom, 0);
  EXPECT_FALSE(f.subPixel);
  EXPECT_EQ(f.charToGlyph['A'], 0);
  EXPECT_EQ(f.charToGlyph8['A'], 0);
}

// Bytes of a soft L8A8 page body (w x h, one level) holding (l, a).
Memc<Byte> PageBody(Int w, Int h, Byte l, Byte a, Bool magic) {
  Memc<Byte> levels;
  for (Int i = 0; i < w * h; i++) levels.New() = l, levels.New() = a;
  GfxHeader hd;
  hd.w = w, hd.h = h, hd.type = Byte(ImageType::L8A8), hd.mode = 3;
  return GfxFile(hd, levels, !magic);
}

template <typename T> void Put(Memc<Byte>& b, const T& v) {
  const Byte* p = reinterpret_cast<const Byte*>(&v);
  for (size_t i = 0; i < sizeof(T); i++) b.New() = p[i];
}
void Put(Memc<Byte>& b, const Memc<Byte>& more) {
  for (Byte x : more) b.New() = x;
}

// The one-byte count at i becomes 0x0FFFFFFF.
void Varint(Memc<Byte>& b, Int i) {
  b[i] = 0xFF;
  b.NewAt(i + 1) = 0x7F;
  b.NewAt(i + 1) = 0xFF;
  b.NewAt(i + 1) = 0xFF;
}

Color PagePixel(const Font& f, Int page, Int x, Int y) {
  const Image& img = f.images[page];
  EXPECT_TRUE(img.lockRead());
  Color c = img.color(x, y);
  img.unlock();
  return c;
}

}  // namespace

/******************************************************************************/
// Versions

// The header and what each version leaves out or computes.
TEST(Font, HeaderOfEveryVersion) {
  FontTool::FontDesc d = Hand({G('A', 6, 1, 2), G('B', 7, 0, 0)});
  d.subPixel = false;
  d.paddingLeft = 1, d.paddingTop = 2, d.paddingRight = 3, d.paddingBottom = 4;
  d.glyphs[0].offsetY = 3, d.glyphs[0].height = 8;
  d.glyphs[0].widthPadded = 6 + 1 + 3, d.glyphs[0].heightPadded = 8 + 2 + 4;
  for (Int v = 0; v <= 5; v++) {
    Font f;
    ASSERT_TRUE(Load(f, d, v)) << v;
    EXPECT_EQ(f.height, 10) << v;
    // Version 0 stores one padding for left and top, one for right and bottom.
    EXPECT_EQ(f.paddingLeft, 1) << v;
    EXPECT_EQ(f.paddingTop, v ? 2 : 1) << v;
    EXPECT_EQ(f.paddingRight, 3) << v;
    EXPECT_EQ(f.paddingBottom, v ? 4 : 3) << v;
    ASSERT_EQ(f.glyphs.elms(), 2) << v;
    const Font::Glyph& g = f.glyphs[0];
    EXPECT_EQ(g.chr, 'A');
    EXPECT_EQ(g.width, 6);
    EXPECT_EQ(g.offsetY, v <= 2 ? 0 : 3) << v;  // versions 0..2: no offset, the font's height
    EXPECT_EQ(g.height, v <= 2 ? 10 : 8) << v;
    EXPECT_EQ(g.widthPadded, 6 + f.paddingLeft + f.paddingRight) << v;
    EXPECT_EQ(g.heightPadded, g.height + f.paddingTop + f.paddingBottom) << v;
    EXPECT_EQ(g.left[5], 1);
    EXPECT_EQ(g.right[5], 2);
    EXPECT_EQ(g.tex.max, Vec2(1, 1));
    ASSERT_EQ(f.images.elms(), 1);
  }
}

// Version 0 by hand: height, then the padding of left and top, then that of
// right and bottom; UInt32 counts; 36-byte glyph records; pages behind a
// 4-byte magic.
TEST(Font, VersionZeroPaddingOrder) {
  Memc<Byte> b;
  for (Byte c : {Byte('F'), Byte('O'), Byte('N'), Byte('T'), Byte(0), Byte(10), Byte(2), Byte(5)}) b.New() = c;
  Put(b, UInt(1));  // pages
  Put(b, UInt(1));  // glyphs
  Put(b, UShort('A'));
  b.New() = 0, b.New() = 6;  // image, width
  for (Int i = 0; i < 16; i++) b.New() = Byte(i);  // band pairs: left 0, right 1, left 2, ...
  Put(b, Rect(0, 0, 0.5f, 1));
  Put(b, PageBody(2, 2, 10, 200, true));
  Font f;
  ASSERT_TRUE(LoadBytes(f, b));
  EXPECT_EQ(f.paddingLeft, 2);
  EXPECT_EQ(f.paddingTop, 2);
  EXPECT_EQ(f.paddingRight, 5);
  EXPECT_EQ(f.paddingBottom, 5);
  const Font::Glyph& g = f.glyphs[0];
  EXPECT_EQ(g.widthPadded, 6 + 2 + 5);
  EXPECT_EQ(g.heightPadded, 10 + 2 + 5);
  EXPECT_EQ(g.left[3], 6);
  EXPECT_EQ(g.right[3], 7);
  EXPECT_EQ(g.tex.max.x, 0.5f);
  EXPECT_EQ(PagePixel(f, 0, 1, 1), Color(200, 200, 200, 10));  // coverage was stored in alpha
}

// Pages before version 4 held the coverage in alpha and the shadow in
// luminance: the loader swaps them unless the font is sub-pixel. Our writer
// stores them that way, so every version loads the same page.
TEST(Font, OldPagesSwapLuminanceAndAlpha) {
  struct Case { Int version; Bool subpixel; };
  const Case cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, false}, {5, false},
                        {2, true},  {3, true},  {4, true},  {5, true}};
  for (const Case& c : cases) {
    FontTool::FontDesc d = Hand({G('A', 6)});
    d.subPixel = c.subpixel;
    if (c.subpixel) {
      d.pages[0].rgba = true;
      d.pages[0].pixels.setNum(4 * 4 * 4);
      for (Int i = 0; i < d.pages[0].pixels.elms(); i++) d.pages[0].pixels[i] = Byte(i * 3);
    }
    Font f;
    ASSERT_TRUE(Load(f, d, c.version)) << c.version;
    EXPECT_EQ(f.subPixel, c.subpixel) << c.version;
    const Byte* p = &d.pages[0].pixels[(2 * 4 + 1) * (c.subpixel ? 4 : 2)];
    Color expected = c.subpixel ? Color(p[0], p[1], p[2], p[3]) : Color(p[0], p[0], p[0], p[1]);
    EXPECT_EQ(PagePixel(f, 0, 1, 2), expected) << c.version << " " << c.subpixel;
  }
  // Version 4 stores its pages as they are.
  Memc<Byte> b = FontTool::FontBytes(Hand({G('A', 6)}), 4);
  Font f;
  ASSERT_TRUE(LoadBytes(f, b));
  EXPECT_EQ(f.images[0].type, ImageType::L8A8);
}

/******************************************************************************/
// Character tables

TEST(Font, TablesMapTheFirstGlyphOfACharacter) {
  CharTablesCheck();
  Font f;
  ASSERT_TRUE(Load(f, Hand({G('A', 5), G('A', 9), G(0x20AC, 7), G(0x104, 8), G(0, 3), G('#', 4)})));
  EXPECT_EQ(f.glyph(Char('A'))->width, 5);
  EXPECT_EQ(f.glyph(Char8('A'))->width, 5);
  EXPECT_EQ(f.glyph(Char(0x20AC))->width, 7);
  EXPECT_EQ(f.glyph(Char8(0x80))->width, 7);  // the euro sign's byte in the code page
  EXPECT_EQ(f.glyph(Char(0x104))->width, 8);
  // A glyph of character 0 is ignored, and 0 never maps to the fallback.
  EXPECT_EQ(f.charToGlyph[0], Font::NoGlyph);
  EXPECT_EQ(f.charToGlyph8[0], Font::NoGlyph);
  EXPECT_FALSE(f.glyph(Char(0)));
}

// The fallback is the glyph of '?', else '*', '#', '.'; without any of them
// an unknown character has no glyph: it measures 0 and draws nothing.
TEST(Font, UnknownCharactersTakeOneFallback) {
  struct Case { std::initializer_list<Font::Glyph> glyphs; Int width; };
  const Case cases[] = {
      {{G('A', 5), G('.', 2), G('#', 3), G('*', 4), G('?', 6)}, 6},
      {{G('A', 5), G('.', 2), G('#', 3), G('*', 4)}, 4},
      {{G('A', 5), G('.', 2), G('#', 3)}, 3},
      {{G('A', 5), G('.', 2)}, 2},
      {{G('A', 5)}, 0},
  };
  for (const Case& c : cases) {
    Font f;
    ASSERT_TRUE(Load(f, Hand(c.glyphs)));
    EXPECT_EQ(f.charWidth('z'), c.width);
    EXPECT_EQ(f.charWidth(0x4E00), c.width);
    EXPECT_EQ(f.textWidth(1, u"zz"), 2 * c.width);
    EXPECT_EQ(f.textWidth(1, "zz"), 2 * c.width);
  }
}

// A character beyond 16 bits (a surrogate pair) measures and draws as one
// fallback glyph, and every character after it keeps its own.
TEST(Font, ACharacterBeyondSixteenBitsIsOneFallback) {
  Font f;
  ASSERT_TRUE(Load(f, Hand({G('A', 5), G('?', 6), G('b', 3)})));
  struct Case { CChar* text; Int width; };
  const Case cases[] = {
      {u"A\U0001F600b", 5 + 6 + 3},
      {u"A\U0001F600\U0001F600b", 5 + 6 + 6 + 3},
      {u"\U0001F600", 6},
      {u"A\xD83D" u"b", 5 + 6 + 3},  // a first unit alone: the fallback
  };
  for (const Case& c : cases) EXPECT_EQ(f.textWidth(1, c.text), c.width) << c.width;
  EXPECT_FALSE(f.glyph(Char(0xDE00)));
}

/******************************************************************************/
// Kerning and widths

// 'A' leans right in its lower bands; 'V' has ink at its left edge in the
// top bands; '.' sits low. Bands hold empty columns, 255 no ink.
TEST(Font, KerningByBands) {
  Font::Glyph a = G('A', 10), v = G('V', 9), dot = G('.', 4), bar = G('|', 3), i = G('i', 2);
  const Byte a_right[8] = {5, 5, 4, 3, 2, 1, 1, 1};
  const Byte v_left[8] = {0, 0, 1, 2, 3, 4, 255, 255};
  const Byte dot_left[8] = {255, 255, 255, 255, 255, 255, 2, 2};
  const Byte bar_left[8] = {255, 255, 255, 255, 255, 255, 255, 255};  // no ink at all
  for (Int b = 0; b < 8; b++) a.right[b] = a_right[b], v.left[b] = v_left[b], dot.left[b] = dot_left[b];
  for (Int b = 0; b < 8; b++) bar.left[b] = bar_left[b], i.right[b] = 0, i.left[b] = 0;
  Font f;
  ASSERT_TRUE(Load(f, Hand({a, v, dot, bar, i})));
  struct Case { CChar* text; Int spacing, advance; };
  const Case cases[] = {
      {u"AV", 2, 10 - 5},      // closest bands: 5 + 0, 4 + 1, 3 + 2, ... = 5
      {u"A.", 2, 10 - 3 / 2},  // '.' is no letter: half of 1 + 2, rounded down
      {u"A|", 2, 10},          // no band with ink on both sides
      {u"A", 2, 10},           // against the terminator
      {u"Az", 2, 10 - 3},      // 'z' takes the fallback '.', here a letter's pair: all of 1 + 2
      {u"AV", 1, 10},          // width spacing
      {u"AV", 0, 0},           // constant spacing advances by the cell elsewhere
      {u"AV", 3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(f.charAdvance(c.text, c.spacing), c.advance) << c.spacing;
  EXPECT_EQ(f.charAdvance("A.", 2), 10 - 1);  // 8-bit text alike
  // A kerned advance may go below zero.
  Font::Glyph narrow = G('n', 2, 9, 9), wide = G('w', 2, 9, 9);
  EXPECT_EQ(Font::Kerned(narrow, &wide, false), 2 - 18);
}

TEST(Font, TextWidthsWithAndWithoutALimit) {
  Font::Glyph a = G('A', 10), v = G('V', 9);
  for (Int b = 0; b < 8; b++) a.right[b] = 2, v.left[b] = 1;
  Font f;
  ASSERT_TRUE(Load(f, Hand({a, v})));
  struct Case { Int spacing; CChar* text; Int max_length, width; };
  const Case cases[] = {
      {2, u"AVA", -1, 7 + 9 + 10},  // the last one against the terminator: plain
      {2, u"AVA", 2, 7 + 9},        // the limit's last character plain
      {2, u"AVA", 1, 10},
      {2, u"AVA", 0, 0},
      {2, u"AVA", 9, 7 + 9 + 10},   // stops at the terminator
      {1, u"AVA", -1, 29},
      {0, u"AVA", -1, 0},
      {2, u"", -1, 0},
      {2, nullptr, -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(f.textWidth(c.spacing, c.text, c.max_length), c.width) << c.max_length;
  EXPECT_EQ(f.textWidth(2, "AVA", 2), 7 + 9);
}

/******************************************************************************/
// Damaged files

TEST(Font, DamagedFilesFailAndLeaveTheFontEmpty) {
  FontTool::FontDesc d = Hand({G('A', 5), G('?', 4)});
  struct Case { CChar8* what; Int version; void (*damage)(Memc<Byte>& b); };
  const Case cases[] = {
      {"magic", 5, [](Memc<Byte>& b) { b[0] = 'X'; }},
      {"version 6", 5, [](Memc<Byte>& b) { b[4] = 6; }},
      {"a glyph's page past the pages", 5, [](Memc<Byte>& b) { b[b.elms() - 2 * 40 + 2] = 1; }},
      // magic and version 5 bytes, the header 6, the page count 1, the glyph count 1, chr 2
      {"a glyph's page past the pages (old)", 3, [](Memc<Byte>& b) { b[5 + 6 + 1 + 1 + 2] = 1; }},
      {"huge page count", 5, [](Memc<Byte>& b) { Varint(b, 5 + 6); }},
      {"huge glyph count", 3, [](Memc<Byte>& b) { Varint(b, 5 + 6 + 1); }},
      {"huge old page count", 0, [](Memc<Byte>& b) { b[5 + 3 + 3] = 0x7F; }},
  };
  for (const Case& c : cases) {
    Memc<Byte> b = FontTool::FontBytes(d, c.version);
    c.damage(b);
    Font f;
    ASSERT_TRUE(Load(f, d, 5));
    EXPECT_FALSE(LoadBytes(f, b)) << c.what;
    ExpectEmpty(f);
  }
  // Cut short anywhere.
  for (Int v : {0, 3, 5}) {
    Memc<Byte> whole = FontTool::FontBytes(d, v);
    for (Int n = 0; n < whole.elms(); n++) {
      Memc<Byte> part;
      for (Int i = 0; i < n; i++) part.New() = whole[i];
      Font f;
      EXPECT_FALSE(LoadBytes(f, part)) << v << " " << n;
      ExpectEmpty(f);
    }
  }
}

/******************************************************************************/
// Our font maker's files on the device

class ToolFonts : public DisplayTest::Fixture {};

// DejaVu Sans at 12 pixels, written in every version and loaded as
// textures: every version gives the same glyphs and pages.
TEST_F(ToolFonts, EveryVersionLoadsAlike) {
  ASSERT_TRUE(start());
  FontTool::RasterOptions o;
  o.size = 12;
  o.padding = 2;  // one padding all round: version 0 can hold it
  FontTool::FontDesc d;
  Str8 error;
  ASSERT_TRUE(FontTool::Rasterize(ZR_DEFAULT_TTF, o, d, error)) << error();
  ASSERT_GT(d.glyphs.elms(), 300);
  for (Int v = 0; v <= 5; v++) {
    Font f;
    ASSERT_TRUE(Load(f, d, v)) << v;
    EXPECT_EQ(f.height, d.height);
    ASSERT_EQ(f.glyphs.elms(), d.glyphs.elms());
    for (Int i = 0; i < d.glyphs.elms(); i++)
      ASSERT_EQ(std::memcmp(&f.glyphs[i], &d.glyphs[i], sizeof(Font::Glyph)), 0) << v << " glyph " << i;
    ASSERT_EQ(f.images.elms(), d.pages.elms());
    const FontTool::PageDesc& page = d.pages[0];
    EXPECT_EQ(f.images[0].w(), page.w);
    EXPECT_EQ(f.images[0].mode, ImageMode::Tex2D);
    EXPECT_GT(f.images[0].mip_maps, 1);
    const Image& img = f.images[0];
    ASSERT_TRUE(img.lockRead());
    for (Int y = 0; y < page.h; y++)
      for (Int x = 0; x < page.w; x++) {
        const Byte* p = &page.pixels[(y * page.w + x) * 2];
        ASSERT_EQ(img.color(x, y), Color(p[0], p[0], p[0], p[1])) << v << " at " << x << "," << y;
      }
    img.unlock();
    EXPECT_EQ(f.glyph(Char('W'))->chr, 'W');
    EXPECT_EQ(f.glyph(Char(0x4E00))->chr, '?');
  }
}

// The default characters hold every character of DejaVu Sans in Latin,
// Latin-1, Latin Extended-A, Greek and Cyrillic.
TEST_F(ToolFonts, TheDefaultCharactersHoldLatinGreekAndCyrillic) {
  ASSERT_TRUE(start());
  FontTool::RasterOptions o;
  o.size = 12;
  FontTool::FontDesc d;
  Str8 error;
  ASSERT_TRUE(FontTool::Rasterize(ZR_DEFAULT_TTF, o, d, error)) << error();
  Font f;
  ASSERT_TRUE(Load(f, d, 5));
  auto held = [&](UInt first, UInt last) {
    Int n = 0;
    for (UInt c = first; c <= last; c++) n += f.glyph(Char(c))->chr == Char(c);
    return n;
  };
  struct Block { CChar8* name; UInt first, last; Int atLeast; } blocks[] = {
      {"Latin", 0x20, 0x7E, 95}, {"Latin-1", 0xA0, 0xFF, 96}, {"Latin Extended-A", 0x100, 0x17F, 128},
      {"Greek", 0x370, 0x3FF, 120}, {"Cyrillic", 0x400, 0x4FF, 250},
  };
  for (const Block& b : blocks) EXPECT_GE(held(b.first, b.last), b.atLeast) << b.name;
  for (UInt c : {0x3A9u, 0x3B1u, 0x3CEu, 0x416u, 0x463u, 0x490u, 0x4D8u, 0x4E9u}) EXPECT_EQ(f.glyph(Char(c))->chr, Char(c)) << c;
}

// A combining mark hangs over the glyph before it; it does not pad every
// glyph's quad: the default characters take the padding of the same set
// without Cyrillic's combining signs (which reach a whole cell to the left),
// the signs are still held, and the printable ASCII shares the first page,
// so that a line of English text is one draw.
TEST_F(ToolFonts, CombiningMarksDoNotPadEveryGlyph) {
  const FontTool::FontDesc& all = DejaVu(32);
  FontTool::RasterOptions o;
  o.size = 32;
  for (FontTool::CharRange r : {FontTool::CharRange{0x20, 0x7E}, {0xA0, 0x17F}, {0x192, 0x192}, {0x2C6, 0x2C6},
                                {0x2DC, 0x2DC}, {0x370, 0x3FF}, {0x400, 0x482}, {0x48A, 0x4FF}, {0x2013, 0x2014},
                                {0x2018, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026}, {0x2030, 0x2030},
                                {0x2039, 0x203A}, {0x20AC, 0x20AC}, {0x2122, 0x2122}})
    o.ranges.New() = r;
  FontTool::FontDesc without;
  Str8 error;
  ASSERT_TRUE(FontTool::Rasterize(ZR_DEFAULT_TTF, o, without, error)) << error();
  EXPECT_EQ(all.paddingLeft, without.paddingLeft);
  EXPECT_EQ(all.paddingTop, without.paddingTop);
  EXPECT_EQ(all.paddingRight, without.paddingRight);
  EXPECT_EQ(all.paddingBottom, without.paddingBottom);
  EXPECT_LT(all.paddingLeft, all.height / 4);
  Int marks = 0;
  for (const Font::Glyph& g : all.glyphs) {
    marks += g.chr >= 0x483 && g.chr <= 0x489;
    if (g.chr >= 0x20 && g.chr <= 0x7E) {
      EXPECT_EQ(g.image, 0) << Int(g.chr);
    }
  }
  EXPECT_GT(marks, 0);
}

TEST_F(ToolFonts, SubPixelFontsHoldCoveragePerChannel) {
  ASSERT_TRUE(start());
  const FontTool::FontDesc& d = DejaVu(16, true);
  Font f;
  ASSERT_TRUE(Load(f, d, 5));
  EXPECT_TRUE(f.subPixel);
  EXPECT_EQ(f.images[0].type, ImageType::R8G8B8A8);
  // Somewhere the channels differ: the coverage is per channel.
  Bool differ = false;
  const FontTool::PageDesc& page = d.pages[0];
  for (Int i = 0; i < page.pixels.elms() && !differ; i += 4) differ = page.pixels[i] != page.pixels[i + 2];
  EXPECT_TRUE(differ);
}
