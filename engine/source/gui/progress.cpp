// Progress bars: drawing and the file record.

#include "gui/progress.h"

#include <climits>

#include "core/file.h"
#include "core/text_number.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "gui/value_bar.h"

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
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  Bool vertical = r.h() > r.w();
  ValueBar bar = ValueBar::of(p, vertical);
  if (!Overlaps(bar.outerRect(r), ctx.clip)) return;
  Display.clip(&ctx.clip);
  Display.screenAlignToPixel(r);
  bar.drawTrack(r);
  bar.drawValue(r, value, true, true);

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
