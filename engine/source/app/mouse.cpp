#include "app/mouse.h"
#include "core/global_order.h"

#include "app/application.h"
#include "app/keyboard.h"
#include "app/present.h"
#include "app/state.h"
#include "core/log.h"
#include "core/time.h"
#include "platform/input/input.h"
#include "platform/os/os.h"

namespace ZR {

MouseClass Mouse ZR_GLOBAL(Mouse);
CursorImageHooks CursorImageHook;

static const GlobalStep MouseDrawConnected ZR_GLOBAL(Mouse) = (StateHook.drawMouse = [] { Mouse.draw(); }, true);
ZR_GLOBAL_MARK(Mouse);

Vec2 WindowPixelToScreen(const IntVec2& pixel) { return AppDisplay ? AppDisplay->windowPixelToScreen(pixel) : Vec2(0, 0); }
Vec2 PixelToScreenSize(const IntVec2& pixel) { return AppDisplay ? AppDisplay->pixelToScreenSize(pixel) : Vec2(0, 0); }
Flt DisplayScale() { return AppDisplay ? AppDisplay->scale() : 1.0f; }

// The drawn part of the window in client pixels.
static RectI WindowArea() {
  if (AppDisplay) return AppDisplay->windowArea();
  IntVec2 size = OsWindowSize(Application.window);
  return RectI(0, 0, size.x, size.y);
}

CChar8* MouseClass::ButtonName(Int b) {
  static CChar8* const Names[8] = {"Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5", "Mouse6", "Mouse7", "Mouse8"};
  return InRange(b, 8) ? Names[b] : nullptr;
}

void MouseClass::create() {
  if (LogInit) LogLine(Str("Mouse.create"));
  // The relative motion comes with the window's motion events; nothing to open.
  _motion.zero();
  used = true;
}

void MouseClass::del() {
  cursor(nullptr, IntVec2(0, 0), false);
  OsCursorDestroy(_system);
}

/******************************************************************************/
// Buttons.

void MouseClass::push(Int b, Flt double_click_time, const IntVec2& at) {
  if (!InRange(b, 8) || (buttons[b] & KS_ON)) return;
  // One frame never carries both a release and a new push of the left button:
  // the push waits for the frame's end, keeping the time it came at, so that
  // a double click that a slow frame split still counts from its presses.
  if (b == 0 && (buttons[0] & KS_RELEASED)) {
    if (_postponed_push) return;
    _postponed_push = true;
    _postponed_at = at;
    _postponed_time = Time.appTime();
    _postponed_double_time = double_click_time;
    return;
  }
  _pushed_at = at;
  _pushed_at_known = true;
  pushNow(b, double_click_time, Time.appTime());
}

void MouseClass::pushNow(Int b, Flt double_click_time, Flt now) {
  buttons[b] |= KS_ON | KS_PUSHED;
  used = true;
  if (b == last_button && _double_armed && now <= press_time + double_click_time + Time.frameTime()) {
    buttons[b] |= KS_DOUBLE;
    _double_armed = false;
  } else {
    _double_armed = true;
  }
  press_position = position;
  last_button = b;
  press_time = now;
}

void MouseClass::release(Int b) {
  // The release of a push still waiting goes with it: a quick click stays a
  // click, and the button is not left held.
  if (b == 0 && _postponed_push) _postponed_release = true;
  if (!InRange(b, 8) || !(buttons[b] & KS_ON)) return;
  buttons[b] = Byte((buttons[b] & ~KS_ON) | KS_RELEASED);
  if (!dragged && Time.appTime() - press_time <= Time.frameTime() + 0.25f) buttons[b] |= KS_TAPPED;
}

void MouseClass::move(const IntVec2& motion) { _motion += motion; }

void MouseClass::eat(Int b) {
  if (InRange(b, 8)) buttons[b] &= KS_KEEP;
}

void MouseClass::eatAll() {
  for (Byte& s : buttons) s &= KS_KEEP;
}

void MouseClass::eatWheel() { wheel.y = 0; }

void MouseClass::clear() {
  wheel.zero();
  counts.zero();
  desktop_delta.zero();
  eatAll();
  if (_postponed_push) {
    _postponed_push = false;
    if (!(buttons[0] & KS_ON)) {
      _pushed_at = _postponed_at;
      _pushed_at_known = true;
      pushNow(0, _postponed_double_time, _postponed_time);
    }
    if (_postponed_release) release(0);
    _postponed_release = false;
  }
}

/******************************************************************************/
// Per frame.

Bool MouseUpdate() { return Mouse.update(); }

Bool MouseClass::update() {
  counts.set(Flt(_motion.x), -Flt(_motion.y));
  _motion.zero();

  // A release that happened where the window could not see it.
  for (Int b = 4; b >= 0; b--)
    if ((buttons[b] & KS_ON) && !OsMouseDown(b)) release(b);

  if (freeze_requested) {
    freeze_requested = false;
    frozen = true;
    applyConfinement();
  } else if (frozen) {
    frozen = false;
    applyConfinement();
  }

  OsWindow* window = Application.window;
  IntVec2 p;
  if (OsCursorPixel(window, p)) {
    IntVec2 pos = OsWindowPos(window);
    IntVec2 d(pos.x + p.x, pos.y + p.y);
    desktop_delta.set(d.x - desktop.x, d.y - desktop.y);
    desktop = d;
    pixel = p;
  }

  IntVec2 res = AppDisplay ? AppDisplay->resolution() : OsWindowSize(window);
  in_client = window && pixel.x >= 0 && pixel.y >= 0 && pixel.x < res.x && pixel.y < res.y &&
              OsWindowAtCursor() == window;

  counts *= speed;
  Vec2 old = position;
  position = WindowPixelToScreen(pixel);
  position_delta = position - old;
  // A press is where its event put it: when the motion that brought the
  // pointer there, the press and the first motion of a drag all come in
  // one frame (a quick hand, a slow frame), the press happened neither where
  // the last frame left the pointer nor where this frame finds it.
  _pushed_now = InRange(last_button, 8) && (buttons[last_button] & KS_PUSHED);
  if (_pushed_now) {
    _press_pixel = _pushed_at_known ? _pushed_at : pixel;
    press_position = WindowPixelToScreen(_press_pixel);
  }
  _pushed_at_known = false;

  Flt dt = Time.frameTime();
  delta.set(_delta_filter[0].update(counts.x), _delta_filter[1].update(counts.y));
  velocity.set(_velocity_filter[0].update(position_delta.x, dt), _velocity_filter[1].update(position_delta.y, dt));

  if (InRange(last_button, 8)) {
    Byte s = buttons[last_button];
    if (s & KS_ON) {
      Flt scale = DisplayScale();
      if (Dist2(press_position, position) * scale * scale >= 0.000169f) dragged = true;
      if (dragged && Time.appTime() - press_time >= dt + 0.15f) drag_held = true;
    } else if (!(s & KS_RELEASED)) {
      dragged = drag_held = false;
    }
  } else {
    dragged = drag_held = false;
  }

  moved = desktop_delta.x || desktop_delta.y || wheel.x || wheel.y;
  if (moved) used = true;
  return moved;
}

/******************************************************************************/
// Cursor.

void MouseClass::applyCursor() {
  if (Application.active && in_client) {
    if (!shown) OsCursorApply(nullptr, false);
    else if (_system) OsCursorApply(_system, true);
    else if (_image) OsCursorApply(nullptr, false);  // the engine draws it
    else OsCursorApply(nullptr, true);
  } else {
    OsCursorApply(nullptr, true);
  }
}

void MouseClass::rebuildCursor() {
  OsCursorDestroy(_system);
  if (system_cursor && _image && CursorImageHook.createCursor) _system = CursorImageHook.createCursor(_image, hot_spot);
  applyCursor();
}

void MouseClass::cursor(Image* image, const IntVec2& hot, Bool system) {
  if (image == _image && hot.x == hot_spot.x && hot.y == hot_spot.y && system == system_cursor) return;
  if (image != _image && CursorImageHook.reference) {
    if (_image) CursorImageHook.reference(_image, false);
    if (image) CursorImageHook.reference(image, true);
  }
  _image = image;
  hot_spot = hot;
  system_cursor = system;
  rebuildCursor();
}

void MouseClass::visible(Bool on) {
  shown = on;
  applyCursor();
}

// Where the cursor goes back to is fixed when the hold is first asked for.
// A hold asked for in the frame of a press (the look round while the right
// button is held) goes back to the press: the pointer still moves until the
// hold starts at the next update, and motion that came with the press or
// just after it (a hand already moving) would otherwise leave it a step
// away from where the button went down.
void MouseClass::freeze() {
  if (!frozen && !freeze_requested)
    _hold_at = _pushed_now && (buttons[last_button] & KS_ON) ? _press_pixel : pixel;
  freeze_requested = true;
}

void MouseClass::confine(const Rect* rect, Int window) {
  clip_rect_on = rect != nullptr;
  if (rect) clip_rect = *rect;
  if (window >= 0) clip_window = window != 0;
  applyConfinement();
}

// The rectangle in screen coordinates as client pixels; without a display
// there is no screen to convert from, and the window area stands for it.
static RectI ScreenRectToPixels(const Rect& r) {
  if (!AppDisplay) return WindowArea();
  Vec2 a = AppDisplay->screenToWindowPixel(r.min), b = AppDisplay->screenToWindowPixel(r.max);
  return RectI(Int(Min(a.x, b.x)), Int(Min(a.y, b.y)), Int(Max(a.x, b.x)), Int(Max(a.y, b.y)));
}

// Frozen, the mouse is held by the window system: the cursor stays where
// it is, hidden, while the device's motion still comes. A pointer pinned in
// a one-pixel rectangle instead stops, and on X11 its motion events stop
// with it. The hold is let go before any confinement, which would stop the
// pointer's way back. Pinning remains for a window system that cannot hold
// the mouse (SDL's offscreen driver).
void MouseClass::applyConfinement() {
  OsWindow* window = Application.window;
  if (!window) return;
  const Bool hold = Application.active && frozen;
  if (!hold) InputMouseHold(window, false, _hold_at);
  if (!Application.active || !(frozen || clip_rect_on || clip_window)) {
    InputMouseConfine(window, nullptr);
    return;
  }
  if (hold) {
    InputMouseConfine(window, nullptr);
    if (InputMouseHold(window, true, pixel)) return;
  }
  // Rectangles here hold their corner pixels; the window area's max is one past.
  RectI area = WindowArea(), r;
  area.max -= 1;
  if (frozen) {
    IntVec2 p = pixel;
    if (clip_rect_on) p.clamp(ScreenRectToPixels(clip_rect));
    if (clip_window) p.clamp(area);
    r = RectI(p, p);
  } else if (clip_rect_on) {
    r = ScreenRectToPixels(clip_rect);
    if (clip_window) r &= area;
  } else {
    r = area;
  }
  r.max.x++;
  r.max.y++;
  InputMouseConfine(window, &r);
}

void MouseClass::reset() {
  applyConfinement();
  applyCursor();
}

void MouseClass::draw() {
  if (!_image || !shown || _system || !in_client || !CursorImageHook.draw || !CursorImageHook.size) return;
  Vec2 hot = PixelToScreenSize(hot_spot), size = PixelToScreenSize(CursorImageHook.size(_image));
  Vec2 top_left(position.x - hot.x, position.y + hot.y);
  CursorImageHook.draw(_image, Rect(top_left.x, top_left.y - size.y, top_left.x + size.x, top_left.y));
}

} // namespace ZR
