// Measuring text with a style, splitting it into lines and placing the lines
// in a rectangle.

#include "core/mem_t.h"
#include "core/global_order.h"
#include "renderer/text_style.h"

namespace ZR {

Memc<TextLineRange> TextLines ZR_GLOBAL(TextLines);
ZR_GLOBAL_MARK(TextLines);

namespace {

// Characters of text, up to max_length when that is not negative.
template <typename C> Int Length(const C* text, Int max_length) {
  Int n = 0;
  if (text)
    while (text[n] && (max_length < 0 || n < max_length)) n++;
  return n;
}

template <typename C> Flt Width(const TextStyleParams& s, const C* text, Int n, Int max_length) {
  const Font* font = s.fontUsed();
  if (!font || n <= 0) return 0;
  Flt gap = s.space * s.size.x;
  Flt w = s.size.x / font->height * Flt(font->textWidth(Int(s.spacing), text, max_length));
  switch (s.spacing) {
    case TextSpacing::Constant: return w + gap * Flt(n);
    case TextSpacing::Width:
    case TextSpacing::Kerned: return w + gap * Flt(n - 1);
    default: return w;
  }
}

Bool Advances(TextSpacing s) { return s == TextSpacing::Width || s == TextSpacing::Kerned; }

} // namespace

/******************************************************************************/
// Measuring

Flt TextStyleParams::textWidth(const Str& text, Int max_length) const {
  Int n = text.length();
  if (max_length >= 0 && max_length < n) n = max_length;
  return Width(*this, text(), n, max_length);
}
Flt TextStyleParams::textWidth(CChar* text, Int max_length) const {
  return Width(*this, text, Length(text, max_length), max_length);
}
Flt TextStyleParams::textWidth(CChar8* text, Int max_length) const {
  return Width(*this, text, Length(text, max_length), max_length);
}

// Constant spacing is measured by the glyph widths; the remaining width
// loses the advance only where the spacing advances by it.
Int TextStyleParams::textFit(CChar* text, Flt width, Bool half) const {
  const Font* font = fontUsed();
  if (!font || !text) return 0;
  Flt sx = size.x / font->height, gap = space * size.x;
  Int measure = (spacing == TextSpacing::Constant) ? Int(TextSpacing::Width) : Int(spacing);
  Int i = 0;
  for (; text[i]; i++) {
    Flt a = sx * Flt(font->charAdvance(text + i, measure));
    if ((half ? a * 0.5f : a) >= width) return i;
    if (Advances(spacing)) width -= a;
    width -= gap;
  }
  return i;
}

Int TextStyleParams::textLines(CChar* text, Flt width, Int auto_line, Flt* max_width) const {
  Memt<TextLineRange> lines;
  SplitTextLines(lines, text, *this, width, auto_line);
  if (max_width) {
    *max_width = 0;
    for (const TextLineRange& l : lines) *max_width = Max(*max_width, textWidth(l.text, l.length));
  }
  return lines.elms();
}

Flt TextStyleParams::posY(Flt y) const {
  const Font* font = fontUsed();
  if (!font) return y;
  return y + size.y / font->height * font->paddingTop + (align.y + 1) * 0.5f * size.y;
}

/******************************************************************************/
// Splitting

// Wrapping: as many characters as fit, back to the last space among them;
// without one, a word stays whole (Words) or is cut where the width ends.
// A space at the line's very start is no break: a line always takes at
// least one character, so splitting always advances. The break space (or
// '\n') is dropped; a second space begins the next line.
void SplitTextLines(Memp<TextLineRange> lines, CChar* text, const TextStyleParams& style, Flt width, Int auto_line) {
  lines.clear();
  if (!text || !text[0]) return;
  if (auto_line != AutoLine::Words && auto_line != AutoLine::WordsSplit && auto_line != AutoLine::Chars) {
    lines.New() = TextLineRange{text, -1, 0};
    for (CChar* p = text; *p; p++)
      if (*p == '\n') {
        TextLineRange& last = lines.last();
        last.length = Int(p - last.text);
        lines.New() = TextLineRange{p + 1, -1, Int(p + 1 - text)};
      }
    return;
  }
  width += 0.000035f;
  for (CChar* p = text;;) {
    Int c = style.textFit(p, width, false), length = -1, space = -1;
    for (Int i = 0; i <= c; i++) {
      if (!p[i] || p[i] == '\n') {
        length = i;
        break;
      }
      if (p[i] == ' ' && auto_line != AutoLine::Chars) space = i;
    }
    if (length < 0) {
      if (space > 0) {
        length = space;
      } else if (auto_line == AutoLine::Words) {
        length = c;
        while (p[length] && p[length] != ' ' && p[length] != '\n') length++;
        length = Max(length, 1);
      } else {
        length = Max(c, 1);
      }
    }
    lines.New() = TextLineRange{p, length, Int(p - text)};
    p += length;
    if (!*p) break;
    if (*p == '\n' || *p == ' ') p++;
  }
}

/******************************************************************************/
// Placing lines

void TextStyleParams::drawText(const Rect& rect, CChar* text, Int auto_line, const TextCodeSpan* spans,
                               Int span_count) const {
  if (!text || !text[0]) return;
  SplitTextLines(TextLines, text, *this, rect.w(), auto_line);
  drawLines(rect, TextLines, spans, span_count);
}

void DrawText(Flt x, Flt y, CChar* text) {
  if (const TextStyleParams* style = GuiSkinHook.textStyle ? GuiSkinHook.textStyle() : nullptr)
    style->drawText(x, y, text);
}

} // namespace ZR
