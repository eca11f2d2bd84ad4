#pragma once
// Touches: one record per finger on the window, with the mouse buttons'
// state bits (on, pushed, released, double-tapped, tapped), positions in
// window pixels and screen coordinates, drag detection, and scrolling of the
// GUI region under the finger: dragged immediately, flung smoothly on
// release. Recent taps are kept a moment so that a second tap near the first
// counts as a double tap. Main thread only.

#include "core/mem_c.h"
#include "core/util.h"
#include "math/vec.h"

namespace ZR {

class GuiObj;

struct Touch {
  Bool dragged = false;
  Bool drag_held = false;    // dragged and held for 0.15 s
  Bool scrolled = false;     // it scrolled a GUI region
  Bool pen = false;          // a pen contact (the window system reports none)
  Bool tap_allowed = true;   // may count as the first of a double tap
  Bool removed = false;      // lifted: the record goes at the frame's end
  Byte state = 0;
  Byte scroll_axes = 0;      // 1 horizontal, 2 vertical
  Int id = 0;                // engine id, from 1
  Flt start_time = 0;
  Flt still_time = 0;        // how long it has not moved
  IntVec2 pixel{0, 0}, pixel_delta{0, 0};
  Vec2 start_pos{0, 0}, prev_pos{0, 0}, pos{0, 0}, smooth_pos{0, 0};
  Vec2 delta{0, 0}, scaled_delta{0, 0}, velocity{0, 0};  // screen coordinates
  Long pointer = 0;          // the window system's contact id
  GuiObj* gui_obj = nullptr; // the GUI object under the start position
  SmoothValue pos_filter[2] = {SmoothValue(5), SmoothValue(5)};
  SmoothValueTime velocity_filter[2] = {SmoothValueTime(1.0f / 15), SmoothValueTime(1.0f / 15)};

  Bool on() const { return state & 0x01; }
  Bool pushed() const { return state & 0x02; }
  Bool released() const { return state & 0x04; }
  Bool doubleTapped() const { return state & 0x08; }
  Bool tapped() const { return state & 0x10; }
};

struct TouchTap {
  Flt time;
  Vec2 pos;
};

extern Memc<Touch> Touches;
extern Memc<TouchTap> TouchTaps;

Touch* TouchFind(Int id);
Touch* TouchFindPointer(Long pointer);

// From the window's events (client pixels).
void TouchBegin(Long pointer, const IntVec2& pixel);
void TouchMove(Long pointer, const IntVec2& pixel);
void TouchEnd(Long pointer, const IntVec2& pixel);

void TouchesUpdate();  // per frame
void TouchesClear();   // end of frame: taps remembered, lifted touches removed
void TouchesDel();

} // namespace ZR
