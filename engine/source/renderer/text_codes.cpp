#include "renderer/text_codes.h"

#include "core/char.h"
#include "core/mem_t.h"
#include "renderer/text_style.h"

namespace ZR {

namespace {

const Color White(255, 255, 255, 255);

// A span at pos: the first one with every mode Default, white and full
// shadow; a later one carries the values before it, Default where its
// predecessor was Default and Keep elsewhere.
TextCodeSpan& NewSpan(Memp<TextCodeSpan>& spans, Int pos) {
  TextCodeSpan& s = spans.New();
  Int n = spans.elms();
  if (n == 1) {
    s.shadowMode = s.colorMode = s.noCodeMode = TextCodeMode::Default;
    s.shadow = 255;
    s.color = White;
  } else {
    const TextCodeSpan& prev = spans[n - 2];
    auto carry = [](TextCodeMode m) { return m == TextCodeMode::Default ? m : TextCodeMode::Keep; };
    s.shadowMode = carry(prev.shadowMode);
    s.colorMode = carry(prev.colorMode);
    s.noCodeMode = carry(prev.noCodeMode);
    s.shadow = prev.shadow;
    s.color = prev.color;
  }
  s.pos = pos;
  return s;
}

// An opening code sets its value and puts it on its stack; a closing one
// takes its stack's top off and restores the value under it, or with none
// left the style's own.
template <typename T> void Open(TextCodeMode& mode, T& field, T value, _Memt<T>& stack) {
  mode = TextCodeMode::Set;
  field = value;
  stack.New() = value;
}
template <typename T> void Close(TextCodeMode& mode, T& field, T style_value, _Memt<T>& stack) {
  stack.removeLast();
  mode = stack.elms() ? TextCodeMode::Restore : TextCodeMode::Default;
  field = stack.elms() ? stack.last() : style_value;
}

CChar* SkipWhite(CChar* p) {
  while (IsWhite(*p)) p++;
  return p;
}

// Up to max hex digits at p; count receives how many there were.
UInt HexDigits(CChar* p, Int max, Int& count) {
  UInt v = 0;
  for (count = 0; count < max; count++) {
    Int d = HexDigitValue(p[count]);
    if (d < 0) break;
    v = (v << 4) | UInt(d);
  }
  return v;
}

} // namespace

Color ParseHexColor(CChar* digits) {
  if (!digits) return White;
  Int n;
  UInt v = HexDigits(SkipWhite(digits), 8, n);
  auto nibble = [&](Int i) { return Byte(((v >> (4 * i)) & 15) * 17); };
  auto byte = [&](Int i) { return Byte(v >> (8 * i)); };
  switch (n) {
    case 3: return Color(nibble(2), nibble(1), nibble(0), 255);
    case 4: return Color(nibble(3), nibble(2), nibble(1), nibble(0));
    case 6: return Color(byte(2), byte(1), byte(0), 255);
    case 8: return Color(byte(3), byte(2), byte(1), byte(0));
    default: return White;
  }
}

Byte ParseHexByte(CChar* digits) {
  if (!digits) return 255;
  Int n;
  UInt v = HexDigits(SkipWhite(digits), 2, n);
  return (n == 1) ? Byte(v * 17) : (n == 2) ? Byte(v) : 255;
}

// One pass over the source. A recognised code continues after the next ']'
// (searched from its '=' or its keyword); without one the rest is dropped.
// Every read stops at the source's length or at a zero, which the buffer
// always ends with.
void TextCodesParse(const Str& source, Str& text, Memp<TextCodeSpan> spans) {
  text.clear();
  spans.clear();
  Memt<Color, 1024 * sizeof(Color)> colors;
  Memt<Byte, 1024> shadows;
  CChar* s = source();
  Int n = source.length();
  Bool nocode = false;
  text.reserve(n);
  for (Int i = 0; i < n;) {
    if (s[i] != '[') {
      Int j = i;
      while (j < n && s[j] != '[') j++;
      text.append(s + i, j - i);
      i = j;
      continue;
    }
    CChar* p = s + i + 1;
    CChar* search = nullptr;
    if (!nocode) {
      if (Starts(p, "col=") || Starts(p, "color=")) {
        search = p + (Starts(p, "col=") ? 3 : 5);
        TextCodeSpan& span = NewSpan(spans, text.length());
        Open(span.colorMode, span.color, ParseHexColor(search + 1), colors);
      } else if (Starts(p, "shd=") || Starts(p, "shadow=")) {
        search = p + (Starts(p, "shd=") ? 3 : 6);
        TextCodeSpan& span = NewSpan(spans, text.length());
        Open(span.shadowMode, span.shadow, ParseHexByte(search + 1), shadows);
      } else if (Starts(p, "/col")) {
        search = p;
        TextCodeSpan& span = NewSpan(spans, text.length());
        Close(span.colorMode, span.color, White, colors);
      } else if (Starts(p, "/sh")) {
        search = p;
        TextCodeSpan& span = NewSpan(spans, text.length());
        Close(span.shadowMode, span.shadow, Byte(255), shadows);
      }
    }
    if (!search) {
      Bool on = Starts(p, "nocode");
      if (!on && !Starts(p, "/nocode")) {
        text += Char('[');
        i++;
        continue;
      }
      search = p;
      nocode = on;
      NewSpan(spans, text.length()).noCodeMode = on ? TextCodeMode::Set : TextCodeMode::Default;
    }
    Int end = Int(search - s);
    while (end < n && s[end] != ']') end++;
    if (end >= n) break;
    i = end + 1;
  }
}

const TextCodeSpan* TextCodeSpanFind(const TextCodeSpan* spans, Int count, Int pos) {
  // The first span whose pos is above the position; the one before it is
  // in force, unless spans at exactly the position exist, where the first
  // of them is taken.
  Int lo = 0, hi = count;
  while (lo < hi) {
    Int mid = (lo + hi) / 2;
    if (spans[mid].pos < pos) lo = mid + 1;
    else hi = mid;
  }
  if (lo < count && spans[lo].pos == pos) return &spans[lo];
  return lo ? &spans[lo - 1] : nullptr;
}

void CodedText::draw(const TextStyleParams& style, const Rect& rect, Int auto_line) const {
  if (text.is()) style.drawText(rect, text(), auto_line, codes.data(), codes.elms());
}

} // namespace ZR
