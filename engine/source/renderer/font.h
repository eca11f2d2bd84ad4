#pragma once
// A bitmap font made ahead of time by our font tool: glyph pages (images)
// and one record per glyph that says where the glyph lies on its page, how
// wide it is, and how much room its left and right edges leave on each of
// eight horizontal bands, which kerning reads. A font draws nothing itself:
// the text renderer (renderer/text_style.h) reads its records and pages.
//
// Every glyph image carries padding around it on its page (room for the
// shadow and for filtering); the drawn quad includes the padding. Pages of
// ordinary fonts hold coverage in luminance and the shadow in alpha (L8A8);
// sub-pixel fonts hold coverage per colour channel.
//
// Characters map to glyphs through two tables kept in the object (8-bit and
// UTF-16), so lookups never search; a character the font lacks maps to one
// fallback glyph ('?', else '*', '#', '.') chosen once at load, or to none.
// A character beyond 16 bits (a surrogate pair) takes one fallback glyph:
// the pair's second unit maps to none.
//
// Fonts are shared through the "Font" cache (`Fonts`, `FontPtr`).

#include "core/cache.h"
#include "core/file.h"
#include "core/mem_s.h"
#include "image/image.h"

namespace ZR {

class Font {
 public:
  static constexpr UShort NoGlyph = 0xFFFF;
  static constexpr Int Bands = 8;

  // One glyph, the same in memory and in files of the newest version:
  //   offset size
  //        0    2  chr            UTF-16 character (0: ignored)
  //        2    1  image          page index
  //        3    1  offsetY        pixels from the line cell's top down to the quad's top
  //        4    1  width          advance, also the glyph image's width without padding
  //        5    1  height         glyph image height without padding
  //        6    1  widthPadded    width + left and right padding (at most 255): the quad's width
  //        7    1  heightPadded   height + top and bottom padding (at most 255)
  //        8    8  left[8]        per band (top to bottom) empty pixels left of the ink; 255 no ink
  //       16    8  right[8]       the same from the right edge
  //       24   16  tex            page coordinates: min the top-left (u, v), max the bottom-right
  struct Glyph {
    UShort chr;
    Byte image, offsetY, width, height, widthPadded, heightPadded;
    Byte left[Bands], right[Bands];
    Rect tex;
  };
  static_assert(sizeof(Glyph) == 40, "glyph record size");

  Bool subPixel = false;  // pages hold per-channel coverage (drawn through blend factors)
  Byte height = 0;        // cell height in pixels: every pixel measure divides by it
  Byte paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0;
  UShort charToGlyph8[256];     // 8-bit character to glyph; NoGlyph none
  UShort charToGlyph[65536];    // UTF-16 character to glyph; NoGlyph none
  Mems<Glyph> glyphs;
  Mems<Image> images;           // the pages

  Font();
  ~Font() { del(); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Reads a "FONT" file of any version 0..5; on any failure the font is
  // emptied and false returned. The name form opens the pak set's entry,
  // else the disk file.
  Bool load(File& f);
  Bool load(const Str& name);
  void del();  // no glyphs or pages, header 0, both tables 0

  // The glyph of a character, null when it has none (a stale table entry
  // past the glyph count counts as none).
  const Glyph* glyph(Char c) const { return glyphAt(charToGlyph[c]); }
  const Glyph* glyph(Char8 c) const { return glyphAt(charToGlyph8[Byte(c)]); }
  const Image* page(const Glyph& g) const { return &images[g.image]; }  // load checked the index

  // Measures in font pixels for a text style's spacing (1 width, 2 kerned;
  // 0 and other values: no advance). charAdvance is text[0]'s advance, kerned
  // against text[1] for spacing 2. textWidth sums a whole text (max_length
  // < 0) or its first max_length characters, the last of them unkerned.
  Int charWidth(Char c) const;
  Int charAdvance(CChar* text, Int spacing) const;
  Int charAdvance(CChar8* text, Int spacing) const;
  Int textWidth(Int spacing, CChar* text, Int max_length = -1) const;
  Int textWidth(Int spacing, CChar8* text, Int max_length = -1) const;

  // The kerned advance of glyph a before glyph b (null: a's width): a's
  // width less the closest band distance between a's right and b's left
  // ink, only half of it when either character is no letter. May be negative.
  static Int Kerned(const Glyph& a, const Glyph* b, Bool not_letter);

 private:
  const Glyph* glyphAt(UShort i) const { return i < glyphs.elms() ? &glyphs[i] : nullptr; }
  Bool loadBody(File& f, UInt version);
  void upgradeImages();
  void setGlyphTables();
};

// The "Font" cache; a font a text style names is required through it.
extern Cache<Font> Fonts;
using FontPtr = CachePtr<Font, Fonts>;

// Deletes every cached text style, then every cached font: the display calls
// it when it shuts (the renderer fills DisplayHook.fontsShut).
void ShutFont();

} // namespace ZR
