#pragma once
// Text codes: colour and shadow marks inside displayed strings, between '['
// and ']' with case ignored: "col=" or "color=" and hex digits, "shd=" or
// "shadow=" and hex digits, the closing "/col" and "/sh", and "nocode" ...
// "/nocode" around text whose brackets are to be shown as they stand.
// Parsing turns a marked-up string into plain text and a list of spans,
// each saying from which character on a colour or shadow is in force; the
// text renderer applies them while it draws. Colour and shadow codes nest:
// a closing code restores the enclosing code's value, or the style's own.
//
// Text arrives marked up from data files and from other players' messages:
// any text parses without reading past its end.

#include "core/mem_c.h"
#include "core/mem_p.h"
#include "core/str.h"
#include "math/color.h"
#include "math/rect.h"

namespace ZR {

struct TextStyleParams;

enum class TextCodeMode : Byte {
  Keep,     // the value in force before the span continues (the span holds a copy)
  Set,      // set by an opening code
  Restore,  // set back to the enclosing code's value by a closing code
  Default,  // the text style's own value
};

// One span, also the record GUI object files store:
//   offset size
//        0    1  shadowMode   TextCodeMode
//        1    1  colorMode    TextCodeMode
//        2    1  noCodeMode   Set where "nocode" stood, Default where "/nocode" did
//        3    1  shadow
//        4    4  color        r, g, b, a
//        8    4  pos          index of the first character it applies to
// The index, not an address: a pointer into the text would dangle once the
// text is copied.
struct TextCodeSpan {
  TextCodeMode shadowMode, colorMode, noCodeMode;
  Byte shadow;
  Color color;
  Int pos;
};
static_assert(sizeof(TextCodeSpan) == 12, "text code span record size");

// Empties text and spans, then fills them from source. Spans come sorted by
// pos; several may share one position, the last of them in force from there.
void TextCodesParse(const Str& source, Str& text, Memp<TextCodeSpan> spans);

// The span in force at character index pos: among spans[0, count) sorted by
// pos, the first of those at pos, else the last one before it; null for none.
const TextCodeSpan* TextCodeSpanFind(const TextCodeSpan* spans, Int count, Int pos);

// Hex digits after leading white space (tab, line feed, carriage return,
// space), up to 8 for a colour: 3 RGB, 4 RGBA (each digit x 17), 6 RRGGBB,
// 8 RRGGBBAA; any other count gives white. Up to 2 for a byte: 1 digit x 17,
// 2 digits the byte, none 255.
Color ParseHexColor(CChar* digits);
Byte ParseHexByte(CChar* digits);

// A marked-up string kept parsed for repeated drawing (chat lines).
struct CodedText {
  Str text;
  Memc<TextCodeSpan> codes;

  void set(const Str& source) { TextCodesParse(source, text, codes); }
  void draw(const TextStyleParams& style, const Rect& rect, Int auto_line) const;
};
template <> struct IsRelocatable<CodedText> : std::true_type {};

} // namespace ZR
