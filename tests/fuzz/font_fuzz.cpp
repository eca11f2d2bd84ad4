// Font files of every version ("FONT" 0 to 5) with their glyph pages as
// textures on the headless device: loading, then what drawing and measuring
// read of a loaded font (tables, glyph pages, kerning).
#include "fuzz/fuzz.h"

#include <cstring>

#include "core/file.h"
#include "platform/gpu/gpu.h"
#include "renderer/font.h"
#include "tools/font/font_writer.h"

using namespace ZR;

static Bool Device() { return Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok; }

ZR_FUZZ_TARGET(data, size) {
  if (!Device() || size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  Font font;
  if (!font.load(f)) return;
  // Every mapped glyph names a page that exists.
  for (Int c = 0; c < 65536; c++)
    if (const Font::Glyph* g = font.glyph(Char(c)))
      if (g->image >= font.images.elms() || !font.page(*g)) __builtin_trap();
  font.textWidth(2, u"AVA Wa. To\u0104\u20AC?");
  font.textWidth(1, "kerned \x80 text", 9);
  for (Int c = 0; c < 256; c++) {
    Char8 pair[3] = {Char8(c), Char8(255 - c), 0};
    font.charAdvance(pair, 2);
  }
}

namespace {

Font::Glyph Glyph(Char c, Byte image, Byte width, Byte band) {
  Font::Glyph g;
  std::memset(&g, 0, sizeof(g));
  g.chr = c, g.image = image, g.width = width, g.height = 6, g.widthPadded = Byte(width + 2), g.heightPadded = 8;
  for (Int i = 0; i < Font::Bands; i++) g.left[i] = Byte(band + i), g.right[i] = (i & 1) ? 255 : band;
  g.tex = Rect(0, 0, 0.5f, 1);
  return g;
}

// Two small pages, a few glyphs (a repeat, the fallback, one on page 1).
FontTool::FontDesc Small(Bool subpixel) {
  FontTool::FontDesc d;
  d.subPixel = subpixel;
  d.height = 6;
  d.paddingLeft = d.paddingTop = d.paddingRight = d.paddingBottom = 1;
  for (Font::Glyph g : {Glyph('A', 0, 4, 1), Glyph('V', 1, 4, 0), Glyph('A', 0, 5, 2), Glyph('?', 0, 3, 0), Glyph('.', 1, 2, 3)})
    d.glyphs.New() = g;
  for (Int p = 0; p < 2; p++) {
    FontTool::PageDesc& page = d.pages.New();
    page.w = 4, page.h = 2, page.rgba = subpixel;
    page.pixels.setNum(4 * 2 * (subpixel ? 4 : 2));
    for (Int i = 0; i < page.pixels.elms(); i++) page.pixels[i] = Byte(i * 29 + p);
  }
  return d;
}

}  // namespace

ZR_FUZZ_SEEDS(seeds) {
  FontTool::FontDesc small = Small(false);
  for (Int v = 0; v <= 5; v++) seeds.add(("small_v" + std::to_string(v)).c_str(), FontTool::FontBytes(small, v, v & 1));
  seeds.add("subpixel_v3", FontTool::FontBytes(Small(true), 3));
  seeds.add("subpixel_v5", FontTool::FontBytes(Small(true), 5));
  // A few letters of DejaVu Sans through FreeType.
  FontTool::RasterOptions o;
  o.size = 8;
  o.ranges.New() = FontTool::CharRange{'?', 'C'};
  FontTool::FontDesc dejavu;
  Str8 error;
  if (FontTool::Rasterize(ZR_DEFAULT_TTF, o, dejavu, error)) {
    seeds.add("dejavu_v5", FontTool::FontBytes(dejavu, 5));
    seeds.add("dejavu_v2", FontTool::FontBytes(dejavu, 2, false));
  }
}
