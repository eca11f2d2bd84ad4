// Text widgets: drawing and their file record.

#include "gui/text.h"

#include <cstring>

#include "core/file.h"
#include "graphics/display.h"
#include "gui/gui.h"

namespace ZR {

Text::~Text() { del(); }

Text& Text::create(const Str& t, const TextStylePtr& s) {
  del();
  type = GO_TEXT;
  _visible = true;
  text = t;
  style = s;
  return *this;
}

Text& Text::set(const Str& t) {
  spans.del();
  text = t;
  return *this;
}

Text& Text::clear() {
  spans.del();
  text.del();
  return *this;
}

TextStyle* Text::textStyle() const {
  if (style) return style();
  GuiSkin* s = skin ? skin() : GUI.skin();
  return s ? s->text() : nullptr;
}

Text& Text::del() {
  spans.del();
  text.del();
  style.clear();
  skin.clear();
  GuiObj::del();
  autoLine = 0;
  return *this;
}

void Text::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible || !text.is()) return;
  TextStyle* s = textStyle();
  if (!s) return;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  Display.clip(&ctx.clip);  // no overlap test: the clip alone hides what lies outside
  s->drawText(r, text(), autoLine, spans.data(), spans.elms());
}

/******************************************************************************/
// File record (after the base record); version 5 is written.
//
//   5: Byte autoLine | text (current form) | style, skin (asset references)
//      | VarUInt span count | spans of 12 bytes (TextCodeSpan)
//   4: Byte autoLine | text, style name, a discarded string (32-bit counted)
//      | UInt32 span count | spans of 12 bytes
//   3: as 4, each span 17 bytes: shadowMode, 3 skipped, colorMode, 3 skipped,
//      shadow, Color, UInt32 pos (noCodeMode Default)
//   2: Byte autoLine | text, style name, a discarded string (32-bit counted)
//   1: text, style name, a discarded string (old zero-terminated UTF-16)
//   0: text, style name, a discarded string (old zero-terminated 8-bit)

namespace {

// A version-3 span, 17 bytes: +0 shadowMode | +1 3 skipped | +4 colorMode
// | +5 3 skipped | +8 shadow | +9 Color | +13 UInt32 pos.
constexpr Int SpanV3Size = 17;

// Spans after their count: false for a count beyond the bytes left or a
// position past the text.
Bool ReadSpans(File& f, UInt version, UInt count, const Str& text, Memc<TextCodeSpan>& spans) {
  Int size = version == 3 ? SpanV3Size : Int(sizeof(TextCodeSpan));
  if (!f.ok() || Long(count) * size > f.left()) return false;
  spans.setNum(Int(count));
  for (TextCodeSpan& s : spans) {
    if (version == 3) {
      Byte v[SpanV3Size];
      f.get(v, SpanV3Size);
      s.shadowMode = TextCodeMode(v[0]), s.colorMode = TextCodeMode(v[4]), s.noCodeMode = TextCodeMode::Default;
      s.shadow = v[8];
      std::memcpy(&s.color, v + 9, 4);
      std::memcpy(&s.pos, v + 13, 4);
    } else {
      f.get(s);
    }
    if (UInt(s.pos) > UInt(text.length())) return false;
  }
  return f.ok();
}

} // namespace

Bool Text::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(5);
  f.putByte(autoLine);
  f.putStr(text);
  f.putAsset(style ? TextStyles.name(style(), path()) : nullptr);
  f.putAsset(skin ? GuiSkins.name(skin(), path()) : nullptr);
  f.putVarUInt(UInt(spans.elms()));
  if (spans.elms()) f.put(spans.data(), spans.elms() * Int(sizeof(TextCodeSpan)));
  return f.ok();
}

Bool Text::load(File& f, const Str& path) {
  del();
  Str style_name, skin_name;
  Bool ok = GuiObj::load(f, path);
  UInt version = f.getVarUInt();
  if (ok && f.ok()) switch (version) {
      case 5: {
        f.getByte(autoLine);
        f.getStr(text);
        f.getAsset(style_name);
        f.getAsset(skin_name);
        ok = ReadSpans(f, version, f.getVarUInt(), text, spans);
      } break;
      case 4: case 3: case 2: {
        f.getByte(autoLine);
        f.getStr32(text);
        f.getStr32(style_name);
        f.getStr32();
        if (version >= 3) {
          UInt count = 0;
          f.get(count);
          ok = ReadSpans(f, version, count, text, spans);
        }
      } break;
      case 1: {
        Str discard;
        f.getStrZ16(text).getStrZ16(style_name).getStrZ16(discard);
      } break;
      case 0: {
        Str8 t, s, discard;
        f.getStrZ8(t).getStrZ8(s).getStrZ8(discard);
        text = t, style_name = s;
      } break;
      default: ok = false;
    }
  if (ok && f.ok()) {
    // Required only once the whole record read well.
    style.require(style_name, path());
    skin.require(skin_name, path());
    type = GO_TEXT;
    return true;
  }
  del();
  return false;
}

} // namespace ZR
