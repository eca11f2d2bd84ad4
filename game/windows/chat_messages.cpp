#include "game/windows/chat_messages.h"

#include <cmath>

#include "graphics/display.h"
#include "gui/region.h"

using namespace ZR;

namespace gui {

const UID chatMessages::StyleID(0x0C6EE3BE, 0x45FC7F85, 0x892206A5, 0xFB23950C);

/******************************************************************************/
// The safe line

namespace {
// Appends a field as plain characters: control characters become spaces,
// at most the record's limit of them.
void AppendField(Str& out, const Str& field) {
  Int n = Min(field.length(), chatMessage::MaxText);
  for (Int i = 0; i < n; i++) {
    Char c = field[i];
    out += (c < 32 || c == 127) ? Char(' ') : c;
  }
}

void ColourFrom(Memc<TextCodeSpan>& spans, Int pos, const Color& colour) {
  TextCodeSpan& s = spans.New();
  s.shadowMode = TextCodeMode::Default;
  s.colorMode = TextCodeMode::Set;
  s.noCodeMode = TextCodeMode::Default;
  s.shadow = 255;
  s.color = colour;
  s.pos = pos;
}

Color Rgb(UInt rgb) { return Color(Byte(rgb >> 16), Byte(rgb >> 8), Byte(rgb), 255); }

// The chat's lines stand on a light panel, and a player picks a colour for
// the avatar, not for reading: a colour is darkened, its hue kept, until it
// stands 5.2 : 1 against white (relative luminances plus 0.05), which keeps
// it above 4.5 : 1 on the panel.
Flt Linear(Byte c) {
  Flt v = c / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
Color Readable(Color c) {
  for (Int i = 0; i < 40; i++) {
    Flt l = 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
    if (1.05f / (l + 0.05f) >= 5.2f) break;
    c = Color(Byte(c.r * 0.9f), Byte(c.g * 0.9f), Byte(c.b * 0.9f), c.a);
  }
  return c;
}
} // namespace

void chatLineText(const chatMessage& m, CodedText& out) {
  out.text.clear();
  out.codes.clear();
  UInt text_colour;
  switch (m.type) {
    case chatMessage::Local: text_colour = 0x2B242A; break;
    case chatMessage::Global: text_colour = 0x522724; break;
    case chatMessage::Group: text_colour = 0x0071BC; break;
    case chatMessage::Whisper: text_colour = 0x0092F2; break;
    case chatMessage::System: text_colour = 0x882724; break;
    case chatMessage::Error: text_colour = 0xD12724; break;
    default: return;
  }
  if (chatMessage::HasSender(m.type)) {
    ColourFrom(out.codes, 0, Readable(m.colour));
    if (m.type == chatMessage::Local) out.text += u"(area) ";
    if (m.type == chatMessage::Global) out.text += u"(world) ";
    AppendField(out.text, m.sender);
    out.text += m.type == chatMessage::Whisper ? u" whispers: " : u": ";
  }
  ColourFrom(out.codes, out.text.length(), Readable(Rgb(text_colour)));
  AppendField(out.text, m.text);
  TextCodeSpan& end = out.codes.New();
  end = out.codes[out.codes.elms() - 2];
  end.colorMode = TextCodeMode::Default;
  end.color = Color(255, 255, 255, 255);
  end.pos = out.text.length();
}

/******************************************************************************/
// The list

chatMessages::~chatMessages() {}

chatMessages& chatMessages::create() {
  GuiCustom::create();
  margin = 0.01f;
  hold = false;
  style = TextStyles.get(StyleID, nullptr, false);
  fallback.reset(true);
  fitLineStyle();
  return *this;
}

void chatMessages::fitLineStyle() {
  lineStyle = style ? static_cast<const TextStyleParams&>(*style) : static_cast<const TextStyleParams&>(fallback);
  lineStyle.align = Vec2(1, -1);  // right of and below the rectangle's top-left corner
  // A cell taller than a line is scaled down to it; a smaller one keeps its
  // size, its wrapped lines spaced a line height apart.
  if (lineStyle.size.y > LineHeight) lineStyle.size *= LineHeight / lineStyle.size.y;
  lineStyle.lineSpacing = lineStyle.size.y > 0 ? LineHeight / lineStyle.size.y : 1;
}

chatMessages& chatMessages::add(const chatMessage& message) {
  chatLineText(message, lines.New().text);
  layout();
  return *this;
}

chatMessages& chatMessages::add(const Str& tagged) {
  lines.New().text.set(tagged);
  layout();
  return *this;
}

Flt chatMessages::width() const {
  if (!GuiIs(parent, GO_REGION)) return 0;
  const Region& r = static_cast<const Region&>(*parent);
  return r.clientRect.w() - margin;
}

Flt chatMessages::measureNew(Flt w) {
  if (w != laidWidth) {
    laidWidth = w;
    laidLines = 0;
  }
  Flt sum = laidLines ? lines[laidLines - 1].bottom : 0;
  for (Int i = laidLines; i < lines.elms(); i++) {
    chatLine& l = lines[i];
    Int n = Max(1, lineStyle.textLines(l.text.text(), w, AutoLine::WordsSplit));
    l.height = n * LineHeight;
    l.top = sum;
    sum += l.height;
    l.bottom = sum;
  }
  laidLines = lines.elms();
  return sum;
}

void chatMessages::layout() {
  Flt sum = measureNew(width());
  if (!GuiIs(parent, GO_REGION)) return;
  Region& r = static_cast<Region&>(*parent);
  // The content size shows or hides the vertical bar, which changes the
  // width: measure again at the new one. A narrower width never makes the
  // content shorter, so the second pass settles it.
  for (Int pass = 0; pass < 2; pass++) {
    Vec2 size(0, sum);
    r.setExtents(&size);
    if (width() == laidWidth) break;
    sum = measureNew(width());
  }
  if (!hold) {
    SlideBar& bar = r.slideBars[1];
    bar.offset(bar.maxOffset());
  }
}

void chatMessages::barMoved() {
  if (!GuiIs(parent, GO_REGION)) return;
  const SlideBar& bar = static_cast<Region&>(*parent).slideBars[1];
  // Content that fits has nowhere to scroll: nothing to hold.
  hold = bar.maxOffset() > 0 && bar.fraction() != 1.0f;
}

void chatMessages::visibleRange(Flt o, Flt v, Int& first, Int& end) const {
  Int n = lines.elms();
  const Memb<chatLine>& l = lines;
  // first line whose bottom is not above the view's top
  Int lo = 0, hi = n;
  while (lo < hi) {
    Int mid = (lo + hi) >> 1;
    if (l[mid].bottom < o) lo = mid + 1; else hi = mid;
  }
  first = lo;
  // first line whose top is not above the view's bottom
  hi = n;
  Flt limit = o + v;
  while (lo < hi) {
    Int mid = (lo + hi) >> 1;
    if (l[mid].top < limit) lo = mid + 1; else hi = mid;
  }
  end = lo;
}

void chatMessages::draw(const GuiParentContext& ctx) {
  drawnLines = 0;
  if (!_visible || !ctx.visible || !GuiIs(parent, GO_REGION)) return;
  // The region was resized since the last line came: its rows first.
  if (width() != laidWidth) layout();
  const Region& r = static_cast<const Region&>(*parent);
  Display.clip(&ctx.clip);
  Int first, end;
  visibleRange(r.slideBars[1].offset(), r.clientRect.h(), first, end);
  Flt w = r.clientRect.w();
  for (Int i = first; i < end; i++) {
    const chatLine& l = lines[i];
    Rect rect(ctx.offset.x + margin, ctx.offset.y - l.top - l.height, ctx.offset.x + w, ctx.offset.y - l.top);
    l.text.draw(lineStyle, rect, AutoLine::WordsSplit);
    drawnLines++;
  }
}

} // namespace gui
