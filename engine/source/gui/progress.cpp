// Progress bars: drawing and the file record.

#include "gui/progress.h"

#include <climits>

#include "core/file.h"
#include "core/text_number.h"
#include "graphics/display.h"
#include "gui/gui.h"

namespace ZR {

Progress::~Progress() { del(); }

Progress& Progress::del() {
  skin.clear();
  GuiObj::del();
  mode = ProgressMode::NoText;
  value = 0;
  return *this;
}

Progress& Progress::set(Flt v) {
  value = Sat(v);
  if (value != value) value = 0;  // NaN
  return *this;
}

GuiSkin* Progress::skinUsed() const { return skin ? skin() : GUI.skin(); }

// The percentage rounds half up; a loaded value is not clamped, so the
// conversion saturates (NaN shows 0) instead of overflowing.
Str Progress::text() const {
  if (mode == ProgressMode::NoText) return Str();
  if (mode != ProgressMode::Percent) return TextReal(value, 3);
  Flt v = value * 100 + 0.5f;
  Int n = v != v ? 0 : v >= Flt(INT_MAX) ? INT_MAX : v <= Flt(INT_MIN) ? INT_MIN : Int(v);
  return Str() + n + u"%";
}

void Progress::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  GuiSkin* s = skinUsed();
  if (!s) return;
  const GuiSkin::Progress& p = s->progress;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset), outer = r, bar_outer;
  if (p.background) p.background->outerRect(r, outer);
  if (p.progress && p.progress->extend && p.progress->outerRect(r, bar_outer)) outer.include(bar_outer);
  if (!Overlaps(outer, ctx.clip)) return;
  Bool vertical = r.h() > r.w();
  Display.clip(&ctx.clip);
  Display.screenAlignToPixel(r);
  const Color none(0, 0, 0, 0);

  if (p.background) {
    if (vertical) p.background->drawVertical(p.backgroundColor, none, r);
    else p.background->draw(p.backgroundColor, none, r);
  } else if (p.backgroundColor.a) {
    r.draw(p.backgroundColor);
  }

  Rect f = r;
  if (vertical) f.max.y = r.min.y + value * r.h();
  else f.max.x = r.min.x + value * r.w();
  if (p.progress && p.partial) {
    if (vertical) p.progress->drawVerticalPartial(p.progressColor, none, r, value, true);
    else p.progress->drawPartial(p.progressColor, none, r, value, true);
  } else if (p.progress) {
    // A bar shorter than the image's least length is thinned across,
    // keeping its centre line, instead of drawn squeezed.
    if (p.progress->extend) {
      Flt least = vertical ? p.progress->minSize.y : p.progress->minSize.x, scale;
      if (p.progress->scale(r, scale)) least *= scale;
      Flt length = vertical ? f.h() : f.w();
      if (least > length && least > 0) {
        Flt k = length / least;
        if (vertical) {
          Flt c = f.center().x, half = f.w() * k / 2;
          f.min.x = c - half, f.max.x = c + half;
        } else {
          Flt c = f.center().y, half = f.h() * k / 2;
          f.min.y = c - half, f.max.y = c + half;
        }
      }
    }
    if (vertical) p.progress->drawVertical(p.progressColor, none, f);
    else p.progress->draw(p.progressColor, none, f);
  } else if (p.progressColor.a) {
    f.draw(p.progressColor);
  }

  if (mode != ProgressMode::NoText && p.textStyle) {
    TextStyleParams t = *p.textStyle;
    Flt size = p.textSize * (vertical ? r.w() / 2 : r.h());
    t.size.set(size, size);
    Vec2 c = r.center();
    t.drawText(c.x, c.y, text()());
  }
}

/******************************************************************************/
// File record (after the base record); version 4 is written; every version
// sets type 10. The value read is not clamped.
//
//   4: Flt value | Byte mode | skin (asset reference)
//   3, 2: Byte mode | 13 skipped | Flt value | two discarded strings (32-bit counted)
//   1: Byte mode | 12 skipped | Flt value | two discarded old 8-bit strings
//   0: Byte mode | 8 skipped | Flt value | one discarded old 8-bit string

Bool Progress::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(4);
  f.put(value);
  f.putByte(mode);
  f.putAsset(skin ? GuiSkins.name(skin(), path()) : nullptr);
  return f.ok();
}

Bool Progress::load(File& f, const Str& path) {
  del();
  Str skin_name;
  Bool ok = GuiObj::load(f, path);
  UInt version = f.getVarUInt();
  if (ok && f.ok() && version <= 4) {
    if (version == 4) {
      f.get(value);
      f.getByte(mode);
      f.getAsset(skin_name);
    } else {
      Byte skip[13];
      f.getByte(mode);
      f.get(skip, version >= 2 ? 13 : version == 1 ? 12 : 8);
      f.get(value);
      Str8 discard;
      if (version >= 2) f.getStr32(), f.getStr32();
      else
        for (Int i = version == 1 ? 2 : 1; i > 0; i--) f.getStrZ8(discard);
    }
    if (f.ok()) {
      skin.require(skin_name, path());
      type = GO_PROGRESS;
      return true;
    }
  }
  del();
  return false;
}

} // namespace ZR
