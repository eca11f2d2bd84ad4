#pragma once
// The mouse: per frame, eight button states (the keyboard's bits plus 0x10
// tapped), the cursor in screen coordinates and in window pixels, filtered
// relative motion, velocity, wheel notches, click, double-click, tap and drag
// detection; and the cursor itself: shown or hidden, an image cursor (drawn
// by the engine, or turned into a system cursor), confined to a rectangle or
// the window, or frozen in place while motion is still read.
//
// Buttons, wheel and relative motion arrive from the window's events; the
// position is read once per frame. Main thread only.

#include "core/util.h"
#include "math/rect.h"

namespace ZR {

class Image;
struct OsCursor;

// What the cursor image needs of the images and the renderer, filled in by
// them; null hooks: no cursor image can be made, sized or drawn.
struct CursorImageHooks {
  OsCursor* (*createCursor)(Image* image, const IntVec2& hot_spot) = nullptr;  // null on failure
  void (*draw)(Image* image, const Rect& rect) = nullptr;
  IntVec2 (*size)(Image* image) = nullptr;               // in pixels
  void (*reference)(Image* image, Bool add) = nullptr;   // a counted reference of the image cache
};
extern CursorImageHooks CursorImageHook;

class MouseClass {
 public:
  Byte buttons[8] = {};  // 0 left, 1 right, 2 middle, 3 first extra, 4 second extra
  Bool dragged = false;     // the last pushed button, while on, moved far enough from its press
  Bool drag_held = false;   // dragged and held at least 0.15 s
  Bool used = false;        // a button or motion, for callers that switch between input kinds
  Bool in_client = false;   // the cursor is over the window's client area
  Bool shown = true;        // the cursor is visible
  Bool frozen = false;      // the cursor is held in place
  Bool clip_rect_on = false, clip_window = false;  // confinement requests
  Bool freeze_requested = false;
  Bool moved = false;       // the cursor or the wheel moved this frame
  Bool system_cursor = false;
  Int last_button = -1;
  Flt speed = 0.005f;       // scale of the relative motion
  Flt press_time = 0;
  Vec2 wheel{0, 0};          // notches this frame (y vertical, x horizontal)
  Vec2 position{0, 0};       // screen coordinates
  Vec2 delta{0, 0};          // filtered relative motion
  Vec2 position_delta{0, 0};
  Vec2 counts{0, 0};         // relative motion times speed, y up
  Vec2 velocity{0, 0};       // position change per second over the last 1/15 s
  Vec2 press_position{0, 0};  // where the last push happened, screen coordinates
  IntVec2 pixel{0, 0};         // window pixels
  IntVec2 desktop{0, 0}, desktop_delta{0, 0};
  IntVec2 hot_spot{0, 0};
  Rect clip_rect{0, 0, 0, 0};  // screen coordinates

  Bool on(Int b) const { return InRange(b, 8) && (buttons[b] & 0x01); }
  Bool pushed(Int b) const { return InRange(b, 8) && (buttons[b] & 0x02); }
  Bool released(Int b) const { return InRange(b, 8) && (buttons[b] & 0x04); }
  Bool doubleClicked(Int b) const { return InRange(b, 8) && (buttons[b] & 0x08); }
  Bool tapped(Int b) const { return InRange(b, 8) && (buttons[b] & 0x10); }
  Image* cursorImage() const { return _image; }
  static CChar8* ButtonName(Int b);  // "Mouse1" .. "Mouse8"

  void create();
  void del();
  Bool update();  // per frame (MouseUpdate)
  void clear();   // end of frame

  // From the window's events. A push carries the window pixel it happened
  // at: on a slow frame the pointer may have moved on before the frame
  // reads it, and the press belongs where it was made.
  void push(Int b, Flt double_click_time, const IntVec2& at);
  void release(Int b);
  void move(const IntVec2& motion);  // relative motion of the device

  void eat(Int b);
  void eatAll();
  void eatWheel();

  // The cursor. Nothing happens when image, hot spot and flag are unchanged.
  void cursor(Image* image, const IntVec2& hot_spot, Bool system);
  void visible(Bool on);
  // For this frame: the cursor stays where it is, hidden, while the device's
  // motion still comes; let go, it is where it was when first asked, or,
  // when first asked in the frame of a press of the button still held,
  // where that press was made.
  void freeze();
  // rect in screen coordinates, null clears it; window -1 keeps the window
  // request, 0 or 1 sets it.
  void confine(const Rect* rect, Int window = -1);
  void draw();   // the software cursor
  void reset();  // confinement and cursor again (after an activation change)
  void applyCursor();
  void applyConfinement();

 private:
  Bool _double_armed = false;
  Bool _postponed_push = false;     // a left push that waits for the frame's end
  Bool _postponed_release = false;  // and its release, come in the same frame
  Flt _postponed_time = 0, _postponed_double_time = 0;  // when it came, its double-click time
  Bool _pushed_at_known = false;    // _pushed_at holds this frame's push
  IntVec2 _pushed_at{0, 0};         // window pixel of the last push event
  Bool _pushed_now = false;         // the last pushed button's push is this frame's
  IntVec2 _press_pixel{0, 0};       // window pixel of the last press, as press_position holds it
  IntVec2 _hold_at{0, 0};           // window pixel the frozen cursor goes back to
  IntVec2 _postponed_at{0, 0};
  IntVec2 _motion{0, 0};          // relative motion since the last read
  Image* _image = nullptr;
  OsCursor* _system = nullptr;
  SmoothValue _delta_filter[2] = {SmoothValue(5), SmoothValue(5)};
  SmoothValueTime _velocity_filter[2] = {SmoothValueTime(1.0f / 15), SmoothValueTime(1.0f / 15)};

  void pushNow(Int b, Flt double_click_time, Flt now);
  void rebuildCursor();
};
extern MouseClass Mouse;

// Per frame, from the input devices' update; returns whether it moved.
Bool MouseUpdate();

// Display conversions with no display: every screen position is 0.
Vec2 WindowPixelToScreen(const IntVec2& pixel);
Vec2 PixelToScreenSize(const IntVec2& pixel);
Flt DisplayScale();

} // namespace ZR
