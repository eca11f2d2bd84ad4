#pragma once
// Our font maker: "FONT" files from a TrueType font, rasterised by FreeType
// (which stays inside this library: the engine only loads the result), and
// the writer of every file version (0..4 for fixtures, 5 what fonts ship as).
//
// Each glyph's image is its cell: the advance wide and the font's cell
// height (ascender to descender) tall, with the pen at the cell's left and
// the baseline ascender pixels down. Ink beyond the cell (overhangs, the
// shadow) lies in the padding around every image, which is measured over
// all glyphs unless given. Per band of the cell (eight, top to bottom) the
// empty columns left and right of the ink are measured on coverage for
// kerning. Pages hold the coverage in luminance and a soft shadow in alpha
// (L8A8), or for sub-pixel fonts (FreeType's LCD rendering) the coverage
// per colour channel with their maximum in alpha (R8G8B8A8). Pages are GFX
// image bodies with a full mip chain.

#include "core/file.h"
#include "core/mem_c.h"
#include "core/str.h"
#include "renderer/font.h"

namespace ZR::FontTool {

// One page's first level, rows top to bottom: L, A pairs, or R, G, B, A.
struct PageDesc {
  Int w = 0, h = 0;
  Bool rgba = false;
  Memc<Byte> pixels;
};
} // namespace ZR::FontTool
namespace ZR {
template <> struct IsRelocatable<FontTool::PageDesc> : std::true_type {};
} // namespace ZR
namespace ZR::FontTool {

// A font as its records: written as they stand (tests build damaged and
// edge fonts with them).
struct FontDesc {
  Bool soft = false;  // pages as memory images of one level, for measuring without a GPU
  Bool subPixel = false;
  Byte height = 0, paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0;
  Memc<Font::Glyph> glyphs;
  Memc<PageDesc> pages;
};

struct CharRange {
  Char first, last;
};

struct RasterOptions {
  Int size = 32;         // FreeType's pixel size (the em)
  Int padding = -1;      // around every glyph image; < 0: as much as the ink and the shadow need
                         // (of the glyphs that are not combining marks: those are cut to it)
  Bool subpixel = false; // per-channel coverage through FreeType's LCD rendering
  Int page = 512;        // page width (and the height a page grows to)
  Memc<CharRange> ranges;  // empty: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and the code page's punctuation
};

// The font of a TrueType (or any FreeType-readable) file; false with the
// reason when it can not be read or a glyph does not fit the format.
Bool Rasterize(CChar8* path, const RasterOptions& options, FontDesc& out, Str8& error);

// The file of version 0..5. Versions before 4 store ordinary pages with the
// coverage in alpha and the shadow in luminance (the loader swaps them),
// version 0 one padding for left and top and one for right and bottom (the
// left and right ones). mip_maps false writes one level per page.
void WriteFont(const FontDesc& d, Int version, File& f, Bool mip_maps = true);
Memc<Byte> FontBytes(const FontDesc& d, Int version, Bool mip_maps = true);

} // namespace ZR::FontTool
