#pragma once
// Fonts for the tests: hand-built records (a soft page, so that they load
// and measure without a GPU) and DejaVu Sans made by our font maker.

#include <cstring>
#include <initializer_list>

#include "core/file.h"
#include "renderer/font.h"
#include "tools/font/font_writer.h"

namespace ZR::FontTest {

// A glyph of the given advance whose ink keeps `left` and `right` empty
// columns in every band (255: no ink at all).
inline Font::Glyph G(Char c, Byte width, Byte left = 0, Byte right = 0, Byte image = 0) {
  Font::Glyph g;
  std::memset(&g, 0, sizeof(g));
  g.chr = c;
  g.image = image;
  g.width = width;
  g.height = 10;
  g.widthPadded = Byte(width + 2);
  g.heightPadded = 12;
  for (Int i = 0; i < Font::Bands; i++) g.left[i] = left, g.right[i] = right;
  g.tex = Rect(0, 0, 1, 1);
  return g;
}

// Cell height 10, padding 1 on every side, one soft 4 x 4 page.
inline FontTool::FontDesc Hand(std::initializer_list<Font::Glyph> glyphs, Int pages = 1) {
  FontTool::FontDesc d;
  d.soft = true;
  d.height = 10;
  d.paddingLeft = d.paddingTop = d.paddingRight = d.paddingBottom = 1;
  for (const Font::Glyph& g : glyphs) d.glyphs.New() = g;
  for (Int p = 0; p < pages; p++) {
    FontTool::PageDesc& page = d.pages.New();
    page.w = page.h = 4;
    page.pixels.setNum(4 * 4 * 2);
    for (Int i = 0; i < page.pixels.elms(); i++) page.pixels[i] = Byte(i * 7 + p);
  }
  return d;
}

inline Bool LoadBytes(Font& font, const Memc<Byte>& bytes) {
  File f(bytes.data(), bytes.elms());
  return font.load(f);
}

inline Bool Load(Font& font, const FontTool::FontDesc& d, Int version = 5) {
  return LoadBytes(font, FontTool::FontBytes(d, version));
}

// DejaVu Sans through FreeType at a pixel size, made once per process.
inline const FontTool::FontDesc& DejaVu(Int size, Bool subpixel = false) {
  struct Made {
    Int size;
    Bool subpixel;
    FontTool::FontDesc desc;
  };
  static Made made[4];
  static Int count = 0;
  for (Int i = 0; i < count; i++)
    if (made[i].size == size && made[i].subpixel == subpixel) return made[i].desc;
  Made& m = made[count < 4 ? count++ : 3];
  m.size = size;
  m.subpixel = subpixel;
  FontTool::RasterOptions o;
  o.size = size;
  o.subpixel = subpixel;
  Str8 error;
  EXPECT_TRUE(FontTool::Rasterize(ZR_DEFAULT_TTF, o, m.desc, error)) << error();
  return m.desc;
}

} // namespace ZR::FontTest
