// Sections: the cache | loading | glyph tables | measuring
//
// "FONT" files (little-endian; varint is the engine's variable-length
// unsigned integer):
//   magic "FONT", varint version 0..5
//   header   0: height, padding a (left, top), padding b (right, bottom)
//            1: height, left, right, top, bottom padding
//            2, 3: subPixel, then as 1
//            4, 5: subPixel, height, left, top, right, bottom padding
//   pages    count: UInt32 in 0..2, varint in 3..5
//   0..4     the glyph records, then each page: 4 bytes (an image magic,
//            not checked) and an image body
//   5        each page as an image body, then varint count and the
//            40-byte records of `Font::Glyph`
// Glyph records before version 5 (the band bytes are pairs: left, right of
// band 0, then of band 1, ...):
//   0..2  36 bytes: chr, image, width, 16 band bytes, tex
//   3, 4  40 bytes: chr, image, offsetY, width, height, 16 band bytes,
//         2 unused, tex

#include "renderer/font.h"
#include "core/global_order.h"

#include <cstring>

#include "core/char.h"
#include "mesh/asset_file.h"
#include "renderer/text_style.h"

namespace ZR {

/******************************************************************************/
// The cache

static Bool LoadFont(Font& font, const Str& file) { return font.load(file); }

Cache<Font> Fonts ZR_GLOBAL(Fonts)("Font", 2, LoadFont);
ZR_GLOBAL_CACHE(Fonts);
ZR_CACHE_FRAME_UPDATE(Fonts);

// The styles first: they hold references to the fonts.
void ShutFont() {
  TextStyles.del();
  Fonts.del();
}

/******************************************************************************/
// Loading

Font::Font() {
  std::memset(charToGlyph8, 0, sizeof(charToGlyph8));
  std::memset(charToGlyph, 0, sizeof(charToGlyph));
}

void Font::del() {
  glyphs.del();
  images.del();
  subPixel = false;
  height = paddingLeft = paddingTop = paddingRight = paddingBottom = 0;
  std::memset(charToGlyph8, 0, sizeof(charToGlyph8));
  std::memset(charToGlyph, 0, sizeof(charToGlyph));
}

Bool Font::load(const Str& name) { return LoadNamed(*this, name); }

Bool Font::load(File& f) {
  del();
  UInt version;
  if (GetHeader(f, "FONT", 5, version) && loadBody(f, version)) {
    if (version <= 3 && !subPixel) upgradeImages();
    setGlyphTables();
    return true;
  }
  del();
  return false;
}

namespace {

// Counts are weighed against the bytes left before anything is allocated.
Bool Fits(UInt count, Long record_bytes, const File& f) {
  return Long(count) * record_bytes <= Min<Long>(f.left(), 0x7FFFFFFF);
}

void SetPadded(Font::Glyph& g, const Font& font) {
  g.widthPadded = Byte(Min(g.width + font.paddingLeft + font.paddingRight, 255));
  g.heightPadded = Byte(Min(g.height + font.paddingTop + font.paddingBottom, 255));
}

// The glyph records of versions 0..4.
Bool ReadOldGlyphs(File& f, UInt version, Font& font) {
  UInt count = (version <= 2) ? f.getT<UInt>() : f.getVarUInt();
  Int record = (version <= 2) ? 36 : 40;
  if (!f.ok() || !Fits(count, record, f)) return false;
  font.glyphs.setNum(Int(count));
  for (Font::Glyph& g : font.glyphs) {
    Byte bands[2 * Font::Bands];
    g.chr = f.getT<UShort>();
    g.image = f.getByte();
    if (version <= 2) {
      g.offsetY = 0;
      g.width = f.getByte();
      g.height = font.height;
    } else {
      g.offsetY = f.getByte();
      g.width = f.getByte();
      g.height = f.getByte();
    }
    f.get(bands, Int(sizeof(bands)));
    if (version >= 3) f.getUpTo(nullptr, 2);
    f.get(g.tex);
    for (Int i = 0; i < Font::Bands; i++) g.left[i] = bands[2 * i], g.right[i] = bands[2 * i + 1];
    SetPadded(g, font);
  }
  if (f.ok()) return true;
  font.glyphs.del();
  return false;
}

} // namespace

Bool Font::loadBody(File& f, UInt version) {
  switch (version) {
    case 0: {
      height = f.getByte();
      Byte a = f.getByte(), b = f.getByte();
      paddingLeft = paddingTop = a;
      paddingRight = paddingBottom = b;
    } break;
    case 1:
    case 2:
    case 3:
      if (version >= 2) subPixel = f.getByte() != 0;
      height = f.getByte();
      paddingLeft = f.getByte(), paddingRight = f.getByte();
      paddingTop = f.getByte(), paddingBottom = f.getByte();
      break;
    default:
      subPixel = f.getByte() != 0;
      height = f.getByte();
      paddingLeft = f.getByte(), paddingTop = f.getByte();
      paddingRight = f.getByte(), paddingBottom = f.getByte();
      break;
  }
  UInt pages = (version <= 2) ? f.getT<UInt>() : f.getVarUInt();
  // A page takes at least its version byte, and before version 5 the 4
  // skipped bytes too.
  if (!f.ok() || !Fits(pages, (version < 5) ? 5 : 1, f)) return false;
  images.setNum(Int(pages));

  if (version < 5 && !ReadOldGlyphs(f, version, *this)) return false;
  for (Image& page : images) {
    if (version < 5) f.getUpTo(nullptr, 4);
    if (!page.loadData(f)) return false;
  }
  if (version == 5) {
    UInt count = f.getVarUInt();
    if (!f.ok() || !Fits(count, sizeof(Glyph), f)) return false;
    glyphs.setNum(Int(count));
    f.get(glyphs.data(), Int(count) * Int(sizeof(Glyph)));
  }
  if (!f.ok()) return false;
  // Drawing binds page `image` of each glyph it draws.
  for (const Glyph& g : glyphs)
    if (g.image >= images.elms()) return false;
  return true;
}

// Pages before version 4 held the coverage in alpha and the shadow in
// luminance: they become L8A8 with the two swapped.
void Font::upgradeImages() {
  for (Image& page : images) {
    if (!page.copyTry(page, -1, -1, -1, ImageType::L8A8)) continue;
    if (page.lock(LockMode::ReadWrite)) {
      for (Int y = 0; y < page.lock_size.y; y++)
        for (Int x = 0; x < page.lock_size.x; x++) {
          Color c = page.color(x, y);
          page.color(x, y, Color(c.a, c.a, c.a, c.r));
        }
      page.unlock();
    }
    page.updateMipMaps();
  }
}

/******************************************************************************/
// Glyph tables

void Font::setGlyphTables() {
  CharTablesCheck();
  std::fill(std::begin(charToGlyph8), std::end(charToGlyph8), NoGlyph);
  std::fill(std::begin(charToGlyph), std::end(charToGlyph), NoGlyph);
  // From the last glyph to the first: the first of a character wins. An
  // index the tables can not hold is never reached.
  for (Int i = Min(glyphs.elms(), Int(NoGlyph)) - 1; i >= 0; i--) {
    Char c = glyphs[i].chr;
    if (!c) continue;
    charToGlyph[c] = UShort(i);
    Char8 c8 = Char16To8[c];
    if (c8 && Char8To16[Byte(c8)] == c) charToGlyph8[Byte(c8)] = UShort(i);
  }
  UShort fallback = NoGlyph;
  for (Char8 c : {'?', '*', '#', '.'})
    if ((fallback = charToGlyph8[Byte(c)]) != NoGlyph) break;
  if (fallback == NoGlyph) return;
  for (Int i = 1; i < 256; i++)
    if (charToGlyph8[i] == NoGlyph) charToGlyph8[i] = fallback;
  for (Int i = 1; i < 65536; i++)
    if (charToGlyph[i] == NoGlyph) charToGlyph[i] = fallback;
  // A character beyond 16 bits is a pair of units: its first takes the
  // fallback, the second nothing, so that it draws as one fallback glyph
  // and what follows keeps its place.
  for (Int i = 0xDC00; i <= 0xDFFF; i++) charToGlyph[i] = NoGlyph;
}

/******************************************************************************/
// Measuring

namespace {

Bool NotLetter(Char a, Char b) { return CharFlagsPair(a, b) & CharFlag::NotLetter; }
Bool NotLetter(Char8 a, Char8 b) { return CharFlagsPair(a, b) & CharFlag::NotLetter; }

template <typename C> Int Advance(const Font& font, const C* text, Int spacing) {
  const Font::Glyph* g = font.glyph(text[0]);
  if (!g) return 0;
  if (spacing == 1) return g->width;
  if (spacing != 2) return 0;
  return Font::Kerned(*g, text[0] ? font.glyph(text[1]) : nullptr, NotLetter(text[0], text[0] ? text[1] : C(0)));
}

// One pass, each glyph looked up once: the next one is carried along.
template <typename C> Int Width(const Font& font, Int spacing, const C* text, Int max_length) {
  if ((spacing != 1 && spacing != 2) || !text || !max_length) return 0;
  Int sum = 0;
  const Font::Glyph* g = font.glyph(text[0]);
  for (Int i = 0; text[i]; i++) {
    if (i + 1 == max_length) return g ? sum + g->width : sum;
    const Font::Glyph* next = font.glyph(text[i + 1]);
    if (g) sum += (spacing == 1) ? g->width : Font::Kerned(*g, next, NotLetter(text[i], text[i + 1]));
    g = next;
  }
  return sum;
}

} // namespace

Int Font::Kerned(const Glyph& a, const Glyph* b, Bool not_letter) {
  if (!b) return a.width;
  Int k = 510;
  for (Int i = 0; i < Bands; i++)
    if (a.right[i] != 255 && b->left[i] != 255) k = Min(k, a.right[i] + b->left[i]);
  if (k == 510) return a.width;
  return a.width - (not_letter ? k / 2 : k);
}

Int Font::charWidth(Char c) const {
  const Glyph* g = glyph(c);
  return g ? g->width : 0;
}

Int Font::charAdvance(CChar* text, Int spacing) const { return text ? Advance(*this, text, spacing) : 0; }
Int Font::charAdvance(CChar8* text, Int spacing) const { return text ? Advance(*this, text, spacing) : 0; }
Int Font::textWidth(Int spacing, CChar* text, Int max_length) const { return Width(*this, spacing, text, max_length); }
Int Font::textWidth(Int spacing, CChar8* text, Int max_length) const { return Width(*this, spacing, text, max_length); }

} // namespace ZR
