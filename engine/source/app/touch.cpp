/*
 * Turns the window's contact events into per-frame touch state and scrolls the GUI region under
 * each finger. TouchBegin, TouchMove and TouchEnd record positions and state bits; TouchesUpdate
 * then derives deltas, velocity, drags, scrolling and taps from them. TouchesClear has to come
 * after the update in a frame, since it remembers taps, drops lifted records and clears the
 * one-frame bits. The GUI is reached through GuiHook, whose hooks may be null.
 */
#include "app/touch.h"
#include "core/global_order.h"

#include <cmath>

#include "app/gui_seam.h"
#include "app/keyboard.h"
#include "app/mouse.h"
#include "core/time.h"

namespace ZR {

Memc<Touch> Touches ZR_GLOBAL(Touches);
Memc<TouchTap> TouchTaps ZR_GLOBAL(Touches);
ZR_GLOBAL_MARK(Touches);

GuiHooks GuiHook;

static Int TouchIds = 0;  // the last engine id given

/******************************************************************************/
// The GUI's regions, as touches scroll them.

GuiObj* ScrollRegionOf(GuiObj* obj) { return (obj && GuiHook.scrollRegion) ? GuiHook.scrollRegion(obj) : nullptr; }

static GuiObj* SlideBar(GuiObj* region, Int axis) { return GuiHook.slideBar ? GuiHook.slideBar(region, axis) : nullptr; }

static void RegionScroll(GuiObj* region, Int axis, Flt delta, Bool immediate) {
  GuiObj* bar = SlideBar(region, axis);
  if (bar && GuiHook.scroll) GuiHook.scroll(bar, delta, immediate);
}

void RegionScrollX(GuiObj* region, Flt delta, Bool immediate) { RegionScroll(region, 0, delta, immediate); }
void RegionScrollY(GuiObj* region, Flt delta, Bool immediate) { RegionScroll(region, 1, delta, immediate); }

// obj is in (is or descends from) the region's slide bar on that axis.
static Bool InSlideBar(GuiObj* region, Int axis, GuiObj* obj) {
  GuiObj* bar = SlideBar(region, axis);
  return bar && GuiHook.contains && GuiHook.contains(bar, obj);
}

static GuiObj* RegionView(GuiObj* region) { return GuiHook.regionView ? GuiHook.regionView(region) : nullptr; }

static Int DragTouch() { return GuiHook.dragTouch ? GuiHook.dragTouch() : 0; }

/******************************************************************************/
// Events.

Touch* TouchFind(Int id) {
  for (Touch& t : Touches)
    if (t.id == id) return &t;
  return nullptr;
}

Touch* TouchFindPointer(Long pointer) {
  for (Touch& t : Touches)
    if (t.pointer == pointer) return &t;
  return nullptr;
}

// A contact starts (again) here: its start, where it is, and what it is on.
static void Restart(Touch& t, const IntVec2& pixel, const Vec2& pos) {
  t.start_time = Time.appTime();
  t.start_pos = t.pos = pos;
  t.pixel = pixel;
  t.gui_obj = GuiHook.objectAt ? GuiHook.objectAt(pos) : nullptr;
}

void TouchBegin(Long pointer, const IntVec2& pixel) {
  Vec2 pos = WindowPixelToScreen(pixel);
  Touch* t = TouchFindPointer(pointer);
  if (!t) {
    t = &Touches.New();
    t->id = ++TouchIds;
    t->pointer = pointer;
    // Both filters start filled with the first position, so smooth_pos begins under the finger
    // instead of gliding there from elsewhere.
    for (Int a = 0; a < 2; a++) t->pos_filter[a].fill(a ? pos.y : pos.x);
    t->prev_pos = t->smooth_pos = pos;
    Restart(*t, pixel, pos);
  } else {
    // The same contact came back before TouchesClear dropped its record: the record and its id are
    // kept, and clearing the flag saves it from removal.
    t->removed = false;
    Restart(*t, pixel, pos);
    t->scroll_axes = 0;
  }
  t->state |= KS_ON | KS_PUSHED;
}

void TouchMove(Long pointer, const IntVec2& pixel) {
  Touch* t = TouchFindPointer(pointer);
  if (!t) return;
  t->pixel_delta += IntVec2(pixel.x - t->pixel.x, pixel.y - t->pixel.y);
  t->pixel = pixel;
  t->pos = WindowPixelToScreen(pixel);
}

void TouchEnd(Long pointer, const IntVec2& pixel) {
  // The final position goes in first, so the release frame's delta includes it. The record stays
  // until TouchesClear, letting UpdateTouch see the release.
  TouchMove(pointer, pixel);
  Touch* t = TouchFindPointer(pointer);
  if (!t) return;
  t->removed = true;
  if (t->state & KS_ON) t->state = Byte((t->state & ~KS_ON) | KS_RELEASED);
}

/******************************************************************************/
// Per frame.

static Bool DragsWith(Byte type) {
  switch (type) {
    case GO_BUTTON: case GO_CHECKBOX: case GO_COMBOBOX: case GO_SLIDEBAR: case GO_SLIDER: case GO_TABS:
    case GO_TEXTBOX: case GO_TEXTLINE: return true;
    default: return false;
  }
}

static void UpdateTouch(Touch& t, Flt dt, Flt now, Flt scale) {
  t.delta = t.pos - t.prev_pos;
  t.prev_pos = t.pos;
  t.scaled_delta = t.delta * scale;
  t.smooth_pos.set(t.pos_filter[0].update(t.pos.x), t.pos_filter[1].update(t.pos.y));

  Bool moving = t.delta.x || t.delta.y;
  // A press or release frame without movement feeds no zero step to the filters, which would lower
  // the speed a fling starts from.
  if (moving || !(t.state & (KS_PUSHED | KS_RELEASED)))
    t.velocity.set(t.velocity_filter[0].update(t.scaled_delta.x, dt), t.velocity_filter[1].update(t.scaled_delta.y, dt));

  // A rest before the lift is passed to the filters' forget, capped at 1/30 s: a rest of 0.1 s
  // passes 0.033 s. The velocity is then read again for the fling below.
  if ((t.state & KS_RELEASED) && t.still_time > 0) {
    Flt still = Min(t.still_time, 1.0f / 30);
    for (SmoothValueTime& f : t.velocity_filter) f.forget(still);
    t.velocity.set(t.velocity_filter[0].value(), t.velocity_filter[1].value());
    t.still_time = 0;
  } else if (moving) {
    t.still_time = 0;
  } else {
    t.still_time += dt;
  }

  Int drag_touch = DragTouch();
  if (t.state & KS_ON) {
    Flt d2 = Dist2(t.start_pos, t.pos) * scale * scale;
    // The limits are squared: a finger drags from a scaled distance of 0.025, while a pen must
    // also have been down for 0.07 s plus a frame or have moved beyond 0.065.
    if (!t.dragged && d2 >= 0.000625f && (!t.pen || now - t.start_time >= dt + 0.07f || d2 > 0.004225f))
      t.dragged = true;
    if (t.dragged && now - t.start_time >= dt + 0.15f) t.drag_held = true;

    if (t.id != drag_touch) {
      // The faster axis is added, ties going to vertical, and none is taken away: a stroke that
      // runs sideways and later down ends with 3 and scrolls both ways.
      if (t.velocity.x || t.velocity.y) t.scroll_axes |= (std::fabs(t.velocity.x) > std::fabs(t.velocity.y)) ? 1 : 2;
      if (GuiObj* region = ScrollRegionOf(t.gui_obj)) {
        if (!InSlideBar(region, 0, t.gui_obj) && !InSlideBar(region, 1, t.gui_obj) && t.gui_obj != RegionView(region)) {
          t.scrolled = true;
          if (t.scroll_axes & 1) RegionScrollX(region, -t.delta.x, true);
          if (t.scroll_axes & 2) RegionScrollY(region, t.delta.y, true);
          // Once dragged, a touch that began on such a control is handed to the region, so gui_obj
          // no longer names the control.
          if (t.dragged && GuiHook.type && DragsWith(GuiHook.type(t.gui_obj))) t.gui_obj = region;
        }
      }
    }
  } else if (!(t.state & KS_RELEASED)) {
    t.dragged = t.drag_held = false;
  }

  if (t.state & KS_RELEASED) {
    if (!t.dragged && now - t.start_time <= dt + 0.25f) t.state |= KS_TAPPED;
    GuiObj* region = ScrollRegionOf(t.gui_obj);
    if (t.scroll_axes && t.id != drag_touch && region && t.gui_obj != RegionView(region)) {
      // The fling is a tenth of the velocity and needs a length of 0.15: a horizontal speed of 2
      // gives 0.2 and scrolls, a speed of 1 gives 0.1 and does not. On a slide bar the direction
      // is reversed and the other axis dropped.
      Flt h = (t.scroll_axes & 1) ? t.velocity.x * -0.1f : 0;
      Flt v = (t.scroll_axes & 2) ? t.velocity.y * 0.1f : 0;
      if (InSlideBar(region, 0, t.gui_obj)) {
        h = -h;
        v = 0;
      } else if (InSlideBar(region, 1, t.gui_obj)) {
        v = -v;
        h = 0;
      }
      if (h * h + v * v >= 0.0225f) {
        RegionScrollX(region, h, false);
        RegionScrollY(region, v, false);
      }
    }
  }

  if (t.state & KS_PUSHED) {
    // Tap ages run from press to press, as TouchesClear stores the start time. With a 0.02 s
    // frame, a press 0.34 s after the earlier one can still pair, one after 0.36 s cannot.
    for (Int i = TouchTaps.elms() - 1; i >= 0; i--)
      if (now - TouchTaps[i].time > dt + 0.33f) TouchTaps.remove(i, true);
    for (Int i = TouchTaps.elms() - 1; i >= 0; i--)
      if (Dist2(TouchTaps[i].pos, t.pos) * scale * scale <= 0.0064f) {
        // The matched tap is used up and this touch may not leave one, so a third quick press does
        // not pair with the second.
        t.state |= KS_DOUBLE;
        t.tap_allowed = false;
        TouchTaps.remove(i, true);
        break;
      }
  }
}

void TouchesUpdate() {
  Flt dt = Time.frameTime(), now = Time.appTime(), scale = DisplayScale();
  for (Int i = Touches.elms() - 1; i >= 0; i--) UpdateTouch(Touches[i], dt, now, scale);
}

void TouchesClear() {
  for (Int i = Touches.elms() - 1; i >= 0; i--) {
    Touch& t = Touches[i];
    if ((t.state & KS_RELEASED) && t.tap_allowed) TouchTaps.New() = TouchTap{t.start_time, t.start_pos};
    if (t.removed) {
      Touches.remove(i, true);
    } else {
      t.pixel_delta.zero();
      t.state &= KS_KEEP;
    }
  }
}

void TouchesDel() {
  Touches.del();
  TouchTaps.del();
}

} // namespace ZR
