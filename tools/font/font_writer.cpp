// Sections: rasterising | packing | the file

#include "tools/font/font_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_LCD_FILTER_H

#include <cstring>

#include "image/image_type.h"
#include "tools/file_bytes.h"
#include "tools/gfx/gfx_writer.h"

namespace ZR::FontTool {

/******************************************************************************/
// Rasterising

namespace {

// Characters made when no ranges are given: ASCII, Latin-1, Latin
// Extended-A (Polish among others), Greek, Cyrillic (each block whole: the
// characters the font lacks are left out), and the punctuation and signs
// of the 8-bit code page above 0x2000.
const CharRange DefaultRanges[] = {{0x20, 0x7E},     {0xA0, 0x17F},    {0x192, 0x192},   {0x2C6, 0x2C6},
                                   {0x2DC, 0x2DC},   {0x370, 0x3FF},   {0x400, 0x4FF},   {0x2013, 0x2014},
                                   {0x2018, 0x201E}, {0x2020, 0x2022}, {0x2026, 0x2026}, {0x2030, 0x2030},
                                   {0x2039, 0x203A}, {0x20AC, 0x20AC}, {0x2122, 0x2122}};

// The combining-mark blocks of the scripts the default ranges cover
// (generic, Cyrillic, the supplements, and those for symbols and halves).
Bool CombiningMark(Char c) {
  return (c >= 0x300 && c <= 0x36F) || (c >= 0x483 && c <= 0x489) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// A pixel counts as ink for kerning from a quarter coverage on.
constexpr Byte InkCoverage = 64;

// One rendered glyph in cell coordinates: coverage (per channel for LCD)
// at x = left.., y = top.. (y down from the cell's top).
struct Raster {
  Char chr = 0;
  Int advance = 0;
  Int left = 0, top = 0, w = 0, h = 0;
  Memc<Byte> rgb;  // w x h x 3 (grey: the same value thrice)

  Byte at(Int x, Int y, Int ch) const {
    x -= left, y -= top;
    return (x >= 0 && y >= 0 && x < w && y < h) ? rgb[(y * w + x) * 3 + ch] : Byte(0);
  }
  Byte ink(Int x, Int y) const { return Max(at(x, y, 0), at(x, y, 1), at(x, y, 2)); }
};
} // namespace
} // namespace ZR::FontTool
namespace ZR {
template <> struct IsRelocatable<FontTool::Raster> : std::true_type {};
} // namespace ZR
namespace ZR::FontTool {
namespace {

Bool Render(FT_Face face, Char c, Bool lcd, Int ascender, Raster& r, Str8& error) {
  FT_UInt index = FT_Get_Char_Index(face, c);
  if (!index) return false;
  if (FT_Load_Glyph(face, index, lcd ? FT_LOAD_TARGET_LCD : FT_LOAD_DEFAULT) ||
      FT_Render_Glyph(face->glyph, lcd ? FT_RENDER_MODE_LCD : FT_RENDER_MODE_NORMAL)) {
    (error = "FreeType could not render character ") += Int(c);
    return false;
  }
  const FT_GlyphSlot g = face->glyph;
  const FT_Bitmap& b = g->bitmap;
  r.chr = c;
  r.advance = Int((g->advance.x + 32) >> 6);
  r.left = g->bitmap_left;
  r.top = ascender - g->bitmap_top;
  r.w = Int(lcd ? b.width / 3 : b.width);
  r.h = Int(b.rows);
  r.rgb.setNum(r.w * r.h * 3);
  for (Int y = 0; y < r.h; y++) {
    const Byte* row = b.buffer + ptrdiff_t(y) * b.pitch;
    for (Int x = 0; x < r.w; x++)
      for (Int ch = 0; ch < 3; ch++) r.rgb[(y * r.w + x) * 3 + ch] = lcd ? row[x * 3 + ch] : row[x];
  }
  return true;
}

// Empty columns between each cell edge and the ink, per band of rows.
void MeasureBands(const Raster& r, Int height, Font::Glyph& g) {
  for (Int band = 0; band < Font::Bands; band++) {
    Int y0 = band * height / Font::Bands, y1 = (band + 1) * height / Font::Bands;
    Int left = 255, right = 255;
    for (Int y = y0; y < y1; y++)
      for (Int x = r.left; x < r.left + r.w; x++)
        if (r.ink(x, y) >= InkCoverage) {
          left = Min(left, Clamp(x, 0, 254));
          right = Min(right, Clamp(r.advance - 1 - x, 0, 254));
        }
    g.left[band] = Byte(left);
    g.right[band] = Byte(right);
  }
}

} // namespace

/******************************************************************************/
// Packing

namespace {

struct Placed {
  Int page, x, y;
};

// Shelves of glyph images left to right, a gutter of one pixel between
// them; a page is full when the next shelf would pass `page` rows.
void Pack(FontDesc& d, Int page_width, Memc<Placed>& at) {
  Int page = 0, x = 0, y = 0, shelf = 0;
  Int width = page_width;
  for (const Font::Glyph& g : d.glyphs) width = Max(width, g.widthPadded + 1);
  Memc<Int> heights;
  heights.New() = 0;
  for (const Font::Glyph& g : d.glyphs) {
    if (x + g.widthPadded > width) x = 0, y += shelf + 1, shelf = 0;
    if (y + g.heightPadded > page_width && y > 0) page++, x = y = shelf = 0, heights.New() = 0;
    at.New() = Placed{page, x, y};
    x += g.widthPadded + 1;
    shelf = Max(shelf, Int(g.heightPadded));
    heights.last() = Max(heights.last(), y + g.heightPadded);
  }
  d.pages.setNum(heights.elms());
  for (Int p = 0; p < heights.elms(); p++) {
    PageDesc& pd = d.pages[p];
    pd.w = width;
    pd.h = Max(heights[p], 1);
    pd.rgba = d.subPixel;
    pd.pixels.setNum(pd.w * pd.h * (pd.rgba ? 4 : 2));
    std::memset(pd.pixels.data(), 0, size_t(pd.pixels.elms()));
  }
}

// A soft shadow: the coverage blurred over a square of radius r, doubled.
Byte Shadow(const Raster& r, Int x, Int y, Int radius) {
  Int sum = 0;
  for (Int dy = -radius; dy <= radius; dy++)
    for (Int dx = -radius; dx <= radius; dx++) sum += r.ink(x + dx, y + dy);
  Int n = (2 * radius + 1) * (2 * radius + 1);
  return Byte(Min(2 * sum / n, 255));
}

} // namespace

Bool Rasterize(CChar8* path, const RasterOptions& o, FontDesc& d, Str8& error) {
  d = FontDesc();
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) {
    error = "FreeType could not start";
    return false;
  }
  FT_Face face;
  if (FT_New_Face(lib, path, 0, &face)) {
    ((error = "FreeType could not read \"") += path) += "\"";
    FT_Done_FreeType(lib);
    return false;
  }
  Bool ok = false;
  Memc<Raster> rasters;
  if (o.subpixel) FT_Library_SetLcdFilter(lib, FT_LCD_FILTER_DEFAULT);
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(o.size))) {
    (error = "FreeType refused the size ") += o.size;
  } else {
    Int ascender = Int(face->size->metrics.ascender >> 6), descender = Int(-(face->size->metrics.descender >> 6));
    Int height = ascender + descender;
    const CharRange* ranges = o.ranges.elms() ? o.ranges.data() : DefaultRanges;
    Int range_count = o.ranges.elms() ? o.ranges.elms() : Elms(DefaultRanges);
    ok = height > 0 && height <= 255;
    if (!ok) ((error = "A cell of ") += height) += " pixels does not fit a font file";
    for (Int i = 0; ok && i < range_count; i++)
      for (UInt c = ranges[i].first; ok && c <= ranges[i].last; c++) {
        Raster& r = rasters.New();
        if (!Render(face, Char(c), o.subpixel, ascender, r, error)) {
          rasters.removeLast();  // a character the font lacks, or a failure (error set)
          ok = !error.is();
        } else if (r.advance < 0 || r.advance > 255) {
          ((((error = "Character ") += Int(c)) += " advances ") += r.advance) += " pixels";
          ok = false;
        }
      }
    d.height = Byte(height);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  if (!ok) return false;

  // Padding: what the ink needs beyond the cells, plus the shadow's spread.
  // Every glyph's quad carries the one padding, so combining marks do not
  // set it: they hang over the glyph before them (Cyrillic's enclosing
  // signs reach a whole cell to the left), and padding every glyph for them
  // made each quad more than twice as wide and spread the letters of one
  // word over several pages (a draw at each page change). A mark's ink
  // beyond the padding is cut off.
  Int radius = o.subpixel ? 0 : Max(1, d.height / 16);
  Int pad[4] = {0, 0, 0, 0};  // left, top, right, bottom
  Bool spacing = false;
  for (const Raster& r : rasters) spacing |= !CombiningMark(r.chr);
  for (const Raster& r : rasters) {
    if (spacing && CombiningMark(r.chr)) continue;
    pad[0] = Max(pad[0], -r.left);
    pad[1] = Max(pad[1], -r.top);
    pad[2] = Max(pad[2], r.left + r.w - r.advance);
    pad[3] = Max(pad[3], r.top + r.h - d.height);
  }
  for (Int& p : pad) p = (o.padding >= 0) ? o.padding : Min(p + radius, 64);
  d.subPixel = o.subpixel;
  d.paddingLeft = Byte(pad[0]), d.paddingTop = Byte(pad[1]), d.paddingRight = Byte(pad[2]), d.paddingBottom = Byte(pad[3]);
  for (const Raster& r : rasters) {
    Font::Glyph& g = d.glyphs.New();
    std::memset(&g, 0, sizeof(g));
    g.chr = r.chr;
    g.width = Byte(r.advance);
    g.height = d.height;
    g.widthPadded = Byte(Min(g.width + pad[0] + pad[2], 255));
    g.heightPadded = Byte(Min(g.height + pad[1] + pad[3], 255));
    MeasureBands(r, d.height, g);
  }

  Memc<Placed> at;
  Pack(d, Max(o.page, 16), at);
  for (Int i = 0; i < d.glyphs.elms(); i++) {
    Font::Glyph& g = d.glyphs[i];
    const Raster& r = rasters[i];
    PageDesc& page = d.pages[at[i].page];
    g.image = Byte(at[i].page);
    g.tex = Rect(Flt(at[i].x) / page.w, Flt(at[i].y) / page.h, Flt(at[i].x + g.widthPadded) / page.w,
                 Flt(at[i].y + g.heightPadded) / page.h);
    for (Int py = 0; py < g.heightPadded; py++)
      for (Int px = 0; px < g.widthPadded; px++) {
        Int cx = px - pad[0], cy = py - pad[1];  // cell coordinates
        Byte* p = &page.pixels[((at[i].y + py) * page.w + at[i].x + px) * (page.rgba ? 4 : 2)];
        if (page.rgba) {
          for (Int ch = 0; ch < 3; ch++) p[ch] = r.at(cx, cy, ch);
          p[3] = r.ink(cx, cy);
        } else {
          p[0] = r.ink(cx, cy);
          p[1] = Shadow(r, cx, cy, radius);
        }
      }
  }
  if (d.pages.elms() > 256) {
    error = "The glyphs need more than 256 pages";
    return false;
  }
  return true;
}

/******************************************************************************/
// The file

namespace {

// The page's levels as a GFX body: the first as given, each next one the
// 2 x 2 average of the one before.
Memc<Byte> PageLevels(const PageDesc& page, Bool swap, Bool mip_maps, Int& levels) {
  Int bpp = page.rgba ? 4 : 2;
  Memc<Byte> out, level;
  level.setNum(page.pixels.elms());
  std::memcpy(level.data(), page.pixels.data(), size_t(level.elms()));
  if (swap)
    for (Int i = 0; i < level.elms(); i += 2) Swap(level[i], level[i + 1]);
  Int w = page.w, h = page.h;
  for (levels = 0;; levels++) {
    Int n = out.elms();
    out.setNum(n + level.elms());
    std::memcpy(out.data() + n, level.data(), size_t(level.elms()));
    if (!mip_maps || (w == 1 && h == 1)) break;
    Int nw = Max(w / 2, 1), nh = Max(h / 2, 1);
    Memc<Byte> next;
    next.setNum(nw * nh * bpp);
    for (Int y = 0; y < nh; y++)
      for (Int x = 0; x < nw; x++)
        for (Int c = 0; c < bpp; c++) {
          Int sum = 0;
          for (Int k = 0; k < 4; k++) {
            Int sx = Min(2 * x + (k & 1), w - 1), sy = Min(2 * y + (k >> 1), h - 1);
            sum += level[(sy * w + sx) * bpp + c];
          }
          next[(y * nw + x) * bpp + c] = Byte((sum + 2) / 4);
        }
    Swap(Ptr(&level), Ptr(&next), Int(sizeof(level)));  // both own their blocks: swapped whole
    w = nw, h = nh;
  }
  levels++;
  return out;
}

void PutGlyphs(const FontDesc& d, Int version, File& f) {
  if (version <= 2) f.put(UInt(d.glyphs.elms()));
  else f.putVarUInt(UInt(d.glyphs.elms()));
  for (const Font::Glyph& g : d.glyphs) {
    f.put(g.chr);
    f.put(g.image);
    if (version >= 3) f.put(g.offsetY);
    f.put(g.width);
    if (version >= 3) f.put(g.height);
    for (Int i = 0; i < Font::Bands; i++) f.put(g.left[i]), f.put(g.right[i]);
    if (version >= 3) f.put(UShort(0));
    f.put(g.tex);
  }
}

} // namespace

void WriteFont(const FontDesc& d, Int version, File& f, Bool mip_maps) {
  f.put(UInt(0x544E4F46));  // "FONT"
  f.putVarUInt(UInt(version));
  switch (version) {
    case 0: f.put(d.height), f.put(d.paddingLeft), f.put(d.paddingRight); break;
    case 1:
    case 2:
    case 3:
      if (version >= 2) f.put(Byte(d.subPixel));
      f.put(d.height), f.put(d.paddingLeft), f.put(d.paddingRight), f.put(d.paddingTop), f.put(d.paddingBottom);
      break;
    default:
      f.put(Byte(d.subPixel)), f.put(d.height);
      f.put(d.paddingLeft), f.put(d.paddingTop), f.put(d.paddingRight), f.put(d.paddingBottom);
      break;
  }
  if (version <= 2) f.put(UInt(d.pages.elms()));
  else f.putVarUInt(UInt(d.pages.elms()));
  if (version < 5) PutGlyphs(d, version, f);
  for (const PageDesc& page : d.pages) {
    GfxHeader h;
    h.w = page.w, h.h = page.h;
    h.type = Byte(page.rgba ? ImageType::R8G8B8A8 : ImageType::L8A8);
    h.mode = Byte(d.soft ? 3 : 0);  // soft, else a 2D texture
    Int levels;
    Memc<Byte> bytes = PageLevels(page, version <= 3 && !page.rgba, mip_maps && !d.soft, levels);
    h.levels = Byte(levels);
    Memc<Byte> file = GfxFile(h, bytes, version == 5);  // before version 5 with the 4-byte magic
    f.put(file.data(), file.elms());
  }
  if (version == 5) {
    f.putVarUInt(UInt(d.glyphs.elms()));
    f.put(d.glyphs.data(), d.glyphs.elms() * Int(sizeof(Font::Glyph)));
  }
}

Memc<Byte> FontBytes(const FontDesc& d, Int version, Bool mip_maps) {
  File f;
  f.writeMem();
  WriteFont(d, version, f, mip_maps);
  return FileBytes(f);
}

} // namespace ZR::FontTool
