// Text codes in displayed strings (data files and other players' messages):
// any text parses without reading past its end, into spans that lie inside
// the parsed text in order; then the text is measured and split into lines
// in every mode, which always ends with every character placed.
#include "fuzz/fuzz.h"

#include <cstring>

#include "core/file.h"
#include "renderer/text_style.h"
#include "tools/font/font_writer.h"

using namespace ZR;

namespace {

// Every character 3 to 9 pixels wide in a cell of 8, '?' the fallback.
const Font& TestFont() {
  static Font font;
  static Bool made = false;
  if (!made) {
    made = true;
    FontTool::FontDesc d;
    d.soft = true;
    d.height = 8;
    for (Char c : {Char(' '), Char('?'), Char('a'), Char('W'), Char('.'), Char('['), Char(0x104)}) {
      Font::Glyph& g = d.glyphs.New();
      std::memset(&g, 0, sizeof(g));
      g.chr = c, g.width = Byte(3 + c % 7), g.height = 8, g.widthPadded = g.width, g.heightPadded = 8;
      for (Int i = 0; i < Font::Bands; i++) g.left[i] = Byte(c % 3), g.right[i] = Byte(i % 2 ? 255 : 1);
    }
    FontTool::PageDesc& page = d.pages.New();
    page.w = page.h = 2;
    page.pixels.setNum(8);
    Memc<Byte> bytes = FontTool::FontBytes(d, 5);
    File f(bytes.data(), bytes.elms());
    if (!font.load(f)) __builtin_trap();
  }
  return font;
}

}  // namespace

ZR_FUZZ_TARGET(data, size) {
  Str source = Fuzz::Text(data, size);
  Str text;
  Memc<TextCodeSpan> spans;
  TextCodesParse(source, text, spans);
  for (Int i = 0; i < spans.elms(); i++)
    if (spans[i].pos < 0 || spans[i].pos > text.length() || (i && spans[i].pos < spans[i - 1].pos)) __builtin_trap();

  TextStyleParams style;
  style.font = const_cast<Font*>(&TestFont());
  style.size.set(0.08f, 0.08f);
  Flt width = (size ? data[size - 1] : 0) * 0.01f;
  style.textWidth(text);
  style.textFit(text(), width, true);
  for (Int mode = 0; mode < 4; mode++) {
    Memc<TextLineRange> lines;
    SplitTextLines(lines, text(), style, width, mode);
    Int end = 0;
    for (const TextLineRange& l : lines) {
      if (l.offset < end || l.offset > text.length() || l.length > text.length() - l.offset) __builtin_trap();
      end = l.offset + Max(l.length, 0);
    }
    if (text.is() && mode && end != text.length()) __builtin_trap();
  }
}

ZR_FUZZ_SEEDS(seeds) {
  for (const char* t : {"[col=f00]red[/col]plain", "[col=f00]a[col=00ff00]b[/col]c[/col]d", "[COLOR=80FF0080]x",
                        "[shd=8]x[/sh] [shadow=]y", "[nocode][col=f00][/nocode]", "a[b]c [col=f00",
                        "a long line of words that wraps  twice\nand a second line\n"})
    seeds.add(t, Fuzz::TextSeed(t));
}
