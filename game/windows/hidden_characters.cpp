#include "game/windows/hidden_characters.h"

#include <algorithm>
#include <iterator>

namespace gui {
using namespace ZR;

namespace {

struct Range {
  UInt first, last;  // both in the set
};

// The set of the header as sorted, disjoint ranges; neighbours of
// different kinds are merged into one range.
constexpr Range Hidden[] = {
    {0x0000, 0x0020},   // C0 controls, the space
    {0x007F, 0x00A0},   // DEL, C1 controls, the no-break space
    {0x00AD, 0x00AD},   // soft hyphen
    {0x034F, 0x034F},   // combining grapheme joiner
    {0x0600, 0x0605},   // Arabic number signs (format)
    {0x061C, 0x061C},   // Arabic letter mark
    {0x06DD, 0x06DD},   // Arabic end of ayah (format)
    {0x070F, 0x070F},   // Syriac abbreviation mark
    {0x0890, 0x0891},   // Arabic pound and piastre marks (format)
    {0x08E2, 0x08E2},   // Arabic disputed end of ayah (format)
    {0x115F, 0x1160},   // Hangul choseong and jungseong fillers
    {0x1680, 0x1680},   // Ogham space mark
    {0x17B4, 0x17B5},   // Khmer inherent vowels
    {0x180B, 0x180F},   // Mongolian variation selectors, vowel separator
    {0x2000, 0x200F},   // spaces of every width, zero-width space, joiners, direction marks
    {0x2028, 0x202F},   // line and paragraph separators, embeddings, overrides, narrow no-break space
    {0x205F, 0x206F},   // medium mathematical space, word joiner, invisible operators, isolates,
                        // reserved U+2065, deprecated format characters
    {0x2800, 0x2800},   // Braille pattern blank
    {0x3000, 0x3000},   // ideographic space
    {0x3164, 0x3164},   // Hangul filler
    {0xFE00, 0xFE0F},   // variation selectors 1 to 16
    {0xFEFF, 0xFEFF},   // byte order mark
    {0xFFA0, 0xFFA0},   // halfwidth Hangul filler
    {0xFFF0, 0xFFFD},   // reserved U+FFF0..U+FFF8, interlinear annotation, object replacement, replacement
    {0x110BD, 0x110BD}, // Kaithi number sign
    {0x110CD, 0x110CD}, // Kaithi number sign above
    {0x13430, 0x1343F}, // Egyptian hieroglyph format controls
    {0x13441, 0x13442}, // Egyptian hieroglyph full and half blanks
    {0x16FE4, 0x16FE4}, // Khitan small script filler
    {0x1BCA0, 0x1BCA3}, // shorthand format controls
    {0x1D159, 0x1D159}, // musical symbol null notehead
    {0x1D173, 0x1D17A}, // musical beam, tie, slur and phrase controls
    {0xE0000, 0xE0FFF}, // tags, variation selectors 17 to 256, and the reserved rest of the block
};

constexpr Bool sortedAndDisjoint() {
  for (UInt i = 0; i < std::size(Hidden); ++i) {
    if (Hidden[i].first > Hidden[i].last) return false;
    if (i > 0 && Hidden[i].first <= Hidden[i - 1].last) return false;
  }
  return true;
}
static_assert(sortedAndDisjoint(), "the binary search needs the ranges sorted and apart");

} // namespace

Bool isHiddenCharacter(UInt code_point) {
  // The first range that ends at or after the code point holds it, if any does.
  const Range* r = std::lower_bound(std::begin(Hidden), std::end(Hidden), code_point,
                                    [](const Range& range, UInt c) { return range.last < c; });
  return r != std::end(Hidden) && r->first <= code_point;
}

Bool hasHiddenCharacter(const Str& text) {
  for (Int i = 0; i < text.length(); ++i) {
    UInt c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      Bool paired = c <= 0xDBFF && i + 1 < text.length() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
      if (!paired) return true;
      c = 0x10000 + ((c - 0xD800) << 10) + (UInt(text[++i]) - 0xDC00);
    }
    if (isHiddenCharacter(c)) return true;
  }
  return false;
}

} // namespace gui
