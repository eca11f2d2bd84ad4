// Slide bars: lengths and offset, gliding, layout, input, drawing and the
// file record.
//
// Sections: life | offset and gliding | layout | input | drawing | file record

#include "gui/slide_bar.h"

#include <cmath>

#include "app/application.h"
#include "app/keyboard.h"
#include "app/mouse.h"
#include "app/touch.h"
#include "core/file.h"
#include "core/time.h"
#include "core/uid.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "gui/value_bar.h"
#include "math/scalar.h"

namespace ZR {

/******************************************************************************/
// Life

SlideBar::~SlideBar() { del(); }

GuiSkin* SlideBar::skinUsed() const { return _skin ? _skin() : GUI.skin(); }

// The buttons belong to the bar: it is their parent, they run along it, and
// their skin records follow the bar's direction.
void SlideBar::adopt() {
  type = GO_SLIDEBAR;
  for (Button& b : buttons) {
    b.parent = this;
    b.vertical = vertical;
  }
  buttons[0].skinKind = ButtonSkinKind::SlideBarCenter;
  buttons[1].skinKind = vertical ? ButtonSkinKind::SlideBarIncrease : ButtonSkinKind::SlideBarDecrease;
  buttons[2].skinKind = vertical ? ButtonSkinKind::SlideBarDecrease : ButtonSkinKind::SlideBarIncrease;
}

SlideBar& SlideBar::create() {
  del();
  _visible = true;
  scrollable = true;
  viewLength = 1;
  totalLength = 11;
  for (Button& b : buttons) {
    b.create();
    b.mode = ButtonMode::Continuous;
    b.kbFocus(false);
  }
  adopt();
  return *this;
}

SlideBar& SlideBar::del() {
  _skin.clear();
  for (Button& b : buttons) b.del();
  GuiObj::del();
  clickMode = 1;
  instantScroll = gliding = vertical = scrollable = false;
  _kbFocus = true;
  target = _offset = viewLength = totalLength = 0;
  pageFraction = 0.5f, pageAdd = 0, buttonSpeed = 1.5f, buttonLength = 0;
  funcUser = nullptr;
  _func = nullptr;
  return *this;
}

SlideBar& SlideBar::operator=(const SlideBar& src) {
  if (this == &src) return *this;
  if (!src.type) {
    del();
    return *this;
  }
  copyBase(src);
  type = GO_SLIDEBAR;
  clickMode = src.clickMode, instantScroll = src.instantScroll, gliding = src.gliding, vertical = src.vertical;
  scrollable = src.scrollable, _kbFocus = src._kbFocus, target = src.target, _offset = src._offset;
  viewLength = src.viewLength, totalLength = src.totalLength, pageFraction = src.pageFraction, pageAdd = src.pageAdd;
  buttonSpeed = src.buttonSpeed, buttonLength = src.buttonLength, funcUser = src.funcUser, _func = src._func;
  _skin = src._skin();
  for (Int i = 0; i < 3; i++) {
    buttons[i] = src.buttons[i];
    buttons[i].parent = this;
  }
  return *this;
}

SlideBar& SlideBar::func(void (*f)(Ptr user), Ptr user) {
  _func = f;
  funcUser = user;
  return *this;
}

SlideBar& SlideBar::skin(const GuiSkinPtr& s) {
  if (s == _skin) return *this;
  _skin = s();
  for (Button& b : buttons) b.skin = s();
  layout();
  return *this;
}

SlideBar& SlideBar::desc(const Str& text) {
  GuiObj::desc(text);
  for (Button& b : buttons) b.desc(text);
  return *this;
}

SlideBar& SlideBar::move(const Vec2& d) {
  GuiObj::move(d);
  for (Button& b : buttons) b.move(d);
  return *this;
}

SlideBar& SlideBar::rect(const Rect& r) {
  GuiObj::rect(r);
  if ((r.h() > r.w()) != vertical) {
    vertical = !vertical;
    adopt();
  }
  buttonLength = vertical ? r.w() : r.h();
  layout();
  return *this;
}

/******************************************************************************/
// Offset and gliding. clamp limits to the range from above first, so that
// a content shorter than the view gives 0.

Flt SlideBar::clamp(Flt x) const {
  Flt max = maxOffset();
  if (x > max) x = max;
  if (x < 0) x = 0;
  return x;
}

void SlideBar::setOffset(Flt o, Bool quiet) {
  o = clamp(o);
  if (o == _offset) return;
  _offset = o;
  if (!quiet) GUI.addFuncCall(_func, funcUser);
}

SlideBar& SlideBar::setLengths(Flt view, Flt total) {
  if (!type) return *this;
  totalLength = Max(total, 0.0f);
  viewLength = Max(view, 0.0f);
  scrollable = totalLength > viewLength + 0.0002f;
  setOffset(_offset, false);
  layout();
  return *this;
}

SlideBar& SlideBar::offset(Flt o, Bool stop_glide, Bool quiet) {
  if (stop_glide) gliding = false;
  setOffset(o, quiet);
  layout();
  return *this;
}

Flt SlideBar::fraction() const { return totalLength == viewLength ? 0 : _offset / maxOffset(); }

SlideBar& SlideBar::setFraction(Flt f, Bool quiet) {
  gliding = false;
  setOffset(maxOffset() * Sat(f), quiet);
  layout();
  return *this;
}

static Int SignOf(Flt x) { return (x > 0) - (x < 0); }

SlideBar& SlideBar::scroll(Flt delta, Bool immediate) {
  if (immediate) {
    if (gliding) target = clamp(target + delta);  // the glide goes on towards the moved target
    setOffset(_offset + delta, false);
    layout();
    return *this;
  }
  // Steps in one direction add up while a glide runs; a step the other way
  // restarts from where the view is.
  Flt base = (gliding && SignOf(target - _offset) == SignOf(delta)) ? target : _offset;
  target = clamp(base + delta);
  gliding = true;
  return *this;
}

SlideBar& SlideBar::scrollFit(Flt min, Flt max_pos, Bool immediate) {
  Flt e = clamp(min), p = Mid(max_pos, 0.0f, totalLength);
  if (e < _offset) {
    target = e, gliding = true;
  } else if (p > _offset + viewLength) {
    target = p - viewLength, gliding = true;
  } else {
    gliding = false;
    target = _offset;
  }
  if (immediate) {
    gliding = false;
    setOffset(target, false);
    layout();
  }
  return *this;
}

SlideBar& SlideBar::scrollTo(Flt pos, Bool immediate) { return scrollFit(pos, pos, immediate); }

/******************************************************************************/
// Layout: an end button shows when its skin record has a look; the rest of
// the bar is the track, in which the handle's length is the view's share
// (at least 0.9 of the thickness, so it stays grabbable) and its place the
// offset's fraction.

static Bool HasLook(const Button& b) {
  GuiSkin* s = b.skinUsed();
  if (!s) return false;
  const GuiSkin::ButtonImage* with;
  const GuiSkin::Button& rec = ButtonRecord(*s, b.skinKind, &with);
  return rec.normal || (with && with->image);
}

void SlideBar::layout() {
  if (!type || Application.closed) return;
  Bool show[3] = {true, HasLook(buttons[1]), HasLook(buttons[2])};
  Int n = show[1] + show[2];
  Flt length = vertical ? _rect.h() : _rect.w();
  Flt m = n ? Min(buttonLength, length / n) : 0;
  Flt l = length - n * m;
  Flt t = totalLength == 0 ? 0 : Sat(viewLength / totalLength) * l;
  t = Max(t, Min(0.9f * buttonLength, l));
  Flt w = fraction(), s1 = show[1], s2 = show[2];
  const Rect& r = _rect;
  if (vertical) {
    Flt top = r.max.y - (l - t) * w - s1 * m;
    buttons[0]._rect = Rect(r.min.x, top - t, r.max.x, top);
  } else {
    Flt left = r.min.x + (l - t) * w + s1 * m;
    buttons[0]._rect = Rect(left, r.min.y, left + t, r.max.y);
  }
  Vec2 h = vertical ? Vec2(buttonLength, m) : Vec2(m, buttonLength);
  buttons[1]._rect = Rect(r.min.x, r.max.y - s1 * h.y, r.min.x + s1 * h.x, r.max.y);
  buttons[2]._rect = Rect(r.max.x - s2 * h.x, r.min.y, r.max.x, r.min.y + s2 * h.y);
  for (Int i = 0; i < 3; i++) {
    buttons[i].vertical = vertical;
    if (buttons[i].type) show[i] ? buttons[i].show() : buttons[i].hide();
  }
}

Flt SlideBar::innerDistance() const {
  return vertical ? buttons[1]._rect.min.y - buttons[2]._rect.max.y : buttons[2]._rect.min.x - buttons[1]._rect.max.x;
}

/******************************************************************************/
// Input

GuiObj* SlideBar::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  if (!GuiObj::test(ctx, pos, mouse_wheel)) return nullptr;
  if (scrollable) mouse_wheel = this;
  for (Int i = 2; i >= 0; i--)
    if (GuiObj* hit = buttons[i].test(ctx, pos, mouse_wheel)) return hit;
  return this;
}

void SlideBar::update(const GuiParentContext& ctx) {
  GuiParentContext c;
  c.set(ctx, _visible, !_disabled);
  if (!c.enabled) return;
  GUIClass& g = GUI;
  Int steps = 0;

  // Presses on the track, by every pointer whose object is the bar: the
  // touches from the last to the first, then the mouse.
  Rect handle(buttons[0]._rect.min + ctx.offset, buttons[0]._rect.max + ctx.offset);
  Flt centre = along(handle.center());
  auto press = [&](const Vec2& pos, Bool pushed, Bool down, GuiObj*& object) {
    Flt p = along(pos);
    Bool before = vertical ? p > centre : p < centre;  // above or left of the handle's centre
    switch (clickMode) {
      case 1:
        if (pushed && p != centre) steps += before ? -1 : 1;
        break;
      case 2:
        if (pushed) object = &buttons[before ? 1 : 2];  // held for as long as the pointer stays down
        break;
      case 3:
        if (pushed || down) {
          Flt h = (vertical ? handle.h() : handle.w()) / 2;
          Flt start = vertical ? buttons[1]._rect.min.y - h : buttons[1]._rect.max.x + h;
          Flt end = vertical ? buttons[2]._rect.max.y + h : buttons[2]._rect.min.x - h;
          // A bar no longer than its buttons and handle has no room to jump in.
          if (end != start) setFraction((p - along(ctx.offset) - start) / (end - start), false);
        }
        break;
      default: break;
    }
  };
  for (Int i = Touches.elms() - 1; i >= 0; i--) {
    Touch& t = Touches[i];
    if (t.gui_obj == this) press(t.pos, t.pushed(), t.on(), t.gui_obj);
  }
  if (g.ms == this) press(Mouse.position, Mouse.pushed(0), Mouse.on(0), g.ms);

  Flt wheel = (g.wheel == this) ? -Mouse.wheel.y : 0;  // a notch up scrolls back

  if (g.kb == this) {
    const KeyboardClass& kb = Keyboard;
    if (kb.on(vertical ? KB_UP : KB_LEFT)) buttons[1].push();
    if (kb.on(vertical ? KB_DOWN : KB_RIGHT)) buttons[2].push();
    switch (kb.key) {
      case KB_PGDN: steps++; break;
      case KB_PGUP: steps--; break;
      case KB_HOME: scrollFit(0, 0, false), steps = 0; break;
      case KB_END: scrollFit(totalLength, totalLength, false), steps = 0; break;
      default: break;
    }
  }

  for (Button& b : buttons) b.update(c);

  if (scrollable && (buttons[0].on || buttons[1].on || buttons[2].on)) {
    Flt d = 0;
    if (buttons[0].on) {
      // Down or right is positive; a bar with no room between its end
      // buttons moves nothing.
      Flt distance = innerDistance(), sign = vertical ? -1 : 1;
      if (distance > 0) {
        if (g.ms == &buttons[0] && Mouse.on(0) && !Mouse.pushed(0)) d += sign * along(Mouse.position_delta) * totalLength / distance;
        for (Int i = Touches.elms() - 1; i >= 0; i--) {
          const Touch& t = Touches[i];
          if (t.gui_obj == &buttons[0] && t.on()) d += sign * along(t.delta) * totalLength / distance;
        }
      }
    }
    if (buttons[1].on) d -= buttonSpeed * Time.frameTime();
    if (buttons[2].on) d += buttonSpeed * Time.frameTime();
    gliding = false;
    setOffset(_offset + d, false);
    layout();
  }

  if (steps || wheel) scroll((pageFraction * viewLength + pageAdd) * (steps + wheel), instantScroll);

  if (gliding) {
    Flt o;
    if (instantScroll || std::fabs(target - _offset) <= 0.001f) {
      o = target;
      gliding = false;
    } else {
      o = _offset;
      AdjustTime(o, target, 0.0001f, Time.d());
    }
    setOffset(o, false);
    layout();
  }
}

/******************************************************************************/
// Drawing

void SlideBar::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  GuiSkin* s = skinUsed();
  if (!s) return;
  const GuiSkin::SlideBar& look = s->slideBar;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset), outer = r;
  if (look.background) look.background->outerRect(r, outer);
  if (!Overlaps(outer, ctx.clip)) return;
  Display.clip(&ctx.clip);

  // The track between the end buttons.
  Rect track = r;
  if (vertical) track.min.y = buttons[2]._rect.max.y + ctx.offset.y, track.max.y = buttons[1]._rect.min.y + ctx.offset.y;
  else track.min.x = buttons[1]._rect.max.x + ctx.offset.x, track.max.x = buttons[2]._rect.min.x + ctx.offset.x;
  ValueBar{look.background(), nullptr, look.backgroundColor, Color(0, 0, 0, 0), false, vertical}.drawTrack(track);

  // A faint handle where the glide will end.
  GuiSkin* handle_skin = buttons[0].skinUsed();
  if (gliding && scrollable && handle_skin && totalLength != viewLength) {
    Button preview;
    preview = buttons[0];
    Flt shift = (innerDistance() - along(buttons[0]._rect.size())) * (target - _offset) / maxOffset();
    preview._rect.min += vertical ? Vec2(0, -shift) : Vec2(shift, 0);
    preview._rect.max += vertical ? Vec2(0, -shift) : Vec2(shift, 0);
    GuiSkin::ButtonImage& faint = SlideBarScratchSkin.slideBar.center;
    faint = handle_skin->slideBar.center;
    faint.normalColor.a = Byte(faint.normalColor.a * 96 / 256);
    faint.pushedColor.a = Byte(faint.pushedColor.a * 96 / 256);
    preview.skin = &SlideBarScratchSkin;
    preview.draw(ctx);
    faint.reset();
  }

  buttons[0].draw(ctx);
  for (Int i = 1; i < 3; i++)
    if (buttons[i].type) buttons[i].draw(ctx);
  if (GUI.kb == this && GUI.drawKeyboardHighlight) GUI.drawKeyboardHighlight(*this, r, s);
}

/******************************************************************************/
// File record (after the base record); version 6 is written. After the
// bar's own fields come the three buttons' whole records: the handle, the
// left or top end, the right or bottom end.
//
//   6: Byte clickMode | Byte instantScroll | Byte vertical | Byte scrollable
//      | Byte kbFocus | Flt offset, viewLength, totalLength, pageFraction,
//      pageAdd, buttonSpeed, buttonLength | skin (compact UID)
//   5: as 6 with the skin as an asset reference
//   4: Byte kbFocus | 4 skipped | Byte instantScroll | Byte vertical
//      | Byte scrollable | Flt offset, viewLength, totalLength, pageFraction,
//      pageAdd, buttonSpeed, buttonLength | Byte clickMode | one discarded
//      string (32-bit counted)
//   3: as 4 without clickMode (1)
//   2, 1: as 3 without buttonSpeed
//   0: as 2 without the discarded string

Bool SlideBar::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(6);
  f.putByte(clickMode);
  f.putByte(instantScroll);
  f.putByte(vertical);
  f.putByte(scrollable);
  f.putByte(_kbFocus);
  for (Flt x : {_offset, viewLength, totalLength, pageFraction, pageAdd, buttonSpeed, buttonLength}) f.put(x);
  f.putUID(_skin ? GuiSkins.id(_skin()) : UID());
  for (const Button& b : buttons)
    if (!b.save(f, path)) return false;
  return f.ok();
}

Bool SlideBar::load(File& f, const Str& path) {
  del();
  Str skin_name;
  Bool ok = GuiObj::load(f, path), by_id = false;
  UInt version = f.getVarUInt();
  if (ok && f.ok()) switch (version) {
      case 6: case 5:
        f.getByte(clickMode);
        instantScroll = f.getByte() != 0;
        vertical = f.getByte() != 0;
        scrollable = f.getByte() != 0;
        _kbFocus = f.getByte() != 0;
        for (Flt* x : {&_offset, &viewLength, &totalLength, &pageFraction, &pageAdd, &buttonSpeed, &buttonLength}) f.get(*x);
        by_id = version == 6;
        by_id ? f.getAssetID(skin_name) : f.getAsset(skin_name);
        break;
      case 4: case 3: case 2: case 1: case 0: {
        Byte skip[4];
        _kbFocus = f.getByte() != 0;
        f.get(skip, 4);
        instantScroll = f.getByte() != 0;
        vertical = f.getByte() != 0;
        scrollable = f.getByte() != 0;
        for (Flt* x : {&_offset, &viewLength, &totalLength, &pageFraction, &pageAdd}) f.get(*x);
        if (version >= 3) f.get(buttonSpeed);
        f.get(buttonLength);
        if (version == 4) f.getByte(clickMode);
        if (version >= 1) f.getStr32();
      } break;
      default: ok = false;
    }
  for (Button& b : buttons)
    if (ok) ok = f.ok() && b.load(f, path);
  if (ok && f.ok()) {
    _skin.require(skin_name, by_id ? nullptr : path());
    adopt();
    layout();
    return true;
  }
  del();
  return false;
}

} // namespace ZR
