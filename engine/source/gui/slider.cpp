// Sliders: input, hit area, drawing and the file record.

#include "gui/slider.h"

#include "app/keyboard.h"
#include "app/mouse.h"
#include "app/touch.h"
#include "core/file.h"
#include "core/time.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "gui/value_bar.h"

namespace ZR {

Slider::~Slider() { del(); }

Slider& Slider::operator=(const Slider& src) {
  if (this == &src) return *this;
  if (!src.type) {
    del();
    return *this;
  }
  copyBase(src);
  type = GO_SLIDER;
  skin = src.skin;
  vertical = src.vertical, kbFocus = src.kbFocus, value = src.value, lit = src.lit;
  funcUser = src.funcUser, _func = src._func;
  return *this;
}

Slider& Slider::del() {
  skin.clear();
  GuiObj::del();
  vertical = kbFocus = false;
  value = lit = 0;
  funcUser = nullptr;
  _func = nullptr;
  return *this;
}

Slider& Slider::func(void (*f)(Ptr user), Ptr user) {
  _func = f;
  funcUser = user;
  return *this;
}

// A NaN (a pointer on a slider of no length) leaves the value as it was:
// it would pass the clamp and differ from itself every frame.
void Slider::change(Flt v) {
  if (v != v) return;
  v = Sat(v);
  if (v == value) return;
  value = v;
  if (_func) GUI.addFuncCall(_func, funcUser);
}

Slider& Slider::set(Flt v, Bool quiet) {
  if (quiet) {
    if (v == v) value = Sat(v);
  } else {
    change(v);
  }
  return *this;
}

GuiSkin* Slider::skinUsed() const { return skin ? skin() : GUI.skin(); }

Slider& Slider::rect(const Rect& r) {
  GuiObj::rect(r);
  vertical = _rect.h() > _rect.w();
  return *this;
}

Flt Slider::handleAspect() const {
  const GuiSkin* s = skinUsed();
  const PanelImage* handle = s ? s->slider.slider() : nullptr;
  return handle && handle->h() ? Flt(handle->w()) / handle->h() : 0;
}

GuiObj* Slider::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  if (!_visible || !ctx.visible || !type) return nullptr;
  Rect r = _rect;
  if (Flt a = handleAspect()) {
    if (vertical) {
      Flt c = r.min.y + value * r.h(), half = a * r.w() * 0.5f;
      r.min.y = Min(r.min.y, c - half), r.max.y = Max(r.max.y, c + half);
    } else {
      Flt c = r.min.x + value * r.w(), half = a * r.h() * 0.5f;
      r.min.x = Min(r.min.x, c - half), r.max.x = Max(r.max.x, c + half);
    }
  }
  r.min += ctx.offset, r.max += ctx.offset;
  r &= ctx.clip;
  if (pos.x < r.min.x || pos.x > r.max.x || pos.y < r.min.y || pos.y > r.max.y) return nullptr;
  mouse_wheel = this;
  return this;
}

void Slider::update(const GuiParentContext& ctx) {
  if (_disabled || !ctx.enabled) return;  // the highlight stays as it was
  GUIClass& g = GUI;
  if (g.wheel == this && (Mouse.wheel.x || Mouse.wheel.y)) change(value + (Mouse.wheel.y + Mouse.wheel.x) * 0.1f);
  if (g.kb == this) {
    Flt step = 0.2f * Time.d();
    Byte down = vertical ? KB_DOWN : KB_LEFT, up = vertical ? KB_UP : KB_RIGHT;
    if (Keyboard.on(down)) change(value - step);
    if (Keyboard.on(up)) change(value + step);
  }
  const Vec2* pointer = nullptr;
  if (g.ms == this && Mouse.on(0)) pointer = &Mouse.position;
  else
    for (Int i = 0; i < Touches.elms(); i++)
      if (Touches[i].gui_obj == this && Touches[i].on()) {
        pointer = &Touches[i].pos;
        break;
      }
  if (pointer) {
    Vec2 local = *pointer - (ctx.offset + _rect.min);
    change(vertical ? local.y / _rect.h() : local.x / _rect.w());
  }
  lit = g.ms == this ? 1 : Max(0.0f, lit - g.lightStep);
}

void Slider::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  GuiSkin* s = skinUsed();
  if (!s) return;
  const GuiSkin::Slider& S = s->slider;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  ValueBar bar = ValueBar::of(S, vertical);
  if (!Overlaps(bar.outerRect(r), ctx.clip)) return;
  Display.clip(&ctx.clip);
  Display.screenAlignToPixel(r);

  // The track is r shrunk across the bar; the handle spans the whole r.
  Rect t = r;
  if (vertical) t.min.x += S.backgroundShrink * r.w(), t.max.x -= S.backgroundShrink * r.w();
  else t.min.y += S.backgroundShrink * r.h(), t.max.y -= S.backgroundShrink * r.h();
  bar.drawTrack(t);
  bar.drawValue(t, value, false, false);

  if (S.slider) {
    Flt a = handleAspect();
    Rect k;
    if (vertical) {
      Flt c = r.min.y + value * r.h(), cx = r.center().x, half = r.w() / 2;
      k = Rect(cx - half, c - a * half, cx + half, c + a * half);
    } else {
      Flt c = r.min.x + value * r.w(), cy = r.center().y, half = r.h() / 2;
      k = Rect(c - a * half, cy - half, c + a * half, cy + half);
    }
    Display.screenAlignToPixel(k);
    Color add = ColorMulRGB(s->mouseHighlightColor, lit);
    if (vertical) S.slider->drawVertical(S.sliderColor, add, k);
    else S.slider->draw(S.sliderColor, add, k);
  }
  if (GUI.kb == this && GUI.drawKeyboardHighlight) GUI.drawKeyboardHighlight(*this, r, s);
}

/******************************************************************************/
// File record (after the base record); version 2 is written; every version
// sets type 13 and `vertical` from the loaded rectangle. The loaded value
// is not clamped.
//
//   2: Byte kbFocus | Flt value | Flt lit | skin (asset reference)
//   1: Byte kbFocus | Flt value | Flt lit | two discarded strings (32-bit counted)
//   0: Byte kbFocus | 4 skipped | Flt value | Flt lit | one discarded old 8-bit string

Bool Slider::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(2);
  f.putByte(kbFocus);
  f.put(value);
  f.put(lit);
  f.putAsset(skin ? GuiSkins.name(skin(), path()) : nullptr);
  return f.ok();
}

Bool Slider::load(File& f, const Str& path) {
  del();
  Str skin_name;
  Bool ok = GuiObj::load(f, path);
  UInt version = f.getVarUInt();
  if (ok && f.ok() && version <= 2) {
    kbFocus = f.getByte() != 0;
    if (version == 0) {
      Byte skip[4];
      f.get(skip, 4);
    }
    f.get(value), f.get(lit);
    if (version == 2) f.getAsset(skin_name);
    else if (version == 1) f.getStr32(), f.getStr32();
    else {
      Str8 discard;
      f.getStrZ8(discard);
    }
    if (f.ok()) {
      skin.require(skin_name, path());
      type = GO_SLIDER;
      vertical = _rect.h() > _rect.w();
      return true;
    }
  }
  del();
  return false;
}

} // namespace ZR
