#pragma once
// The frame clock. One global `Time` measures the rhythm of the main loop and
// gives every part of the engine the same per-frame deltas and totals.
//
// Time is kept in 64-bit nanoseconds and double seconds; the Flt values
// handed out are computed from those, so a session of days still resolves
// milliseconds.

#include <atomic>

#include "core/types.h"
#include "core/util.h"

namespace ZR {

class TimeClass {
 public:
  // A monotonic clock in nanoseconds from an arbitrary origin. Tests drive
  // the clock by installing their own before create.
  using ClockFunc = Long (*)();
  static Long SystemClock();

  TimeClass();

  void create();  // start of the clock; before the first update
  void update();  // once per main-loop pass
  // The next frames updates keep the previous frame delta. Any thread may ask
  // (the world's loader, a target made there); the main thread's update takes
  // the count down.
  void skipUpdate(Byte frames = 1);

  Flt curTime() const { return Flt(curTimeD()); }  // seconds since create, read now
  Dbl curTimeD() const;
  UInt curTimeMs() const;  // milliseconds since create, wrapping at 2^32
  static void wait(Int ms);  // sleeps when ms > 0

  // Values of the current frame, in seconds. The main thread's update writes
  // them; other threads read them as well (the world's loader updates the
  // objects it streams in, the sound thread reads the speed), so each is
  // read and written whole, never as a set: a reader on another thread may
  // see one value of the frame before and another of this one.
  Flt realD() const { return Get(_raw_delta); }        // measured, unfiltered
  Flt smoothD() const { return Get(_frame_delta); }    // filtered (single spikes ignored)
  Flt frameTime() const { return Get(_frame_delta); }
  Flt d() const { return Get(_game_delta); }           // filtered, times speed
  Flt scaledFrameTime() const { return Get(_game_delta); }
  Flt realTime() const { return Flt(Get(_real_time)); }  // since create, at the latest update
  Dbl realTimeD() const { return Get(_real_time); }
  Flt appTime() const { return Flt(Get(_app_time)); }    // sum of frame deltas
  Dbl appTimeD() const { return Get(_app_time); }
  Flt stateTime() const { return Flt(Get(_state_time)); }  // since the current application state began
  Flt gameTime() const { return Flt(Get(_game_time)); }    // sum of game deltas
  Flt scaledTime() const { return Flt(Get(_game_time)); }
  Flt fps() const { return Get(_fps); }
  Int frame() const { return Get(_frame); }
  Byte skip() const { return Get(_skip); }
  Bool precise() const { return _precise; }

  Flt speed() const { return Get(_speed); }
  void speed(Flt s) { Put(_speed, s); }
  void stateTimeReset() { Put(_state_time, 0.0); }

  Flt updateDuration() const { return Get(_update_duration); }
  Flt drawDuration() const { return Get(_draw_duration); }
  void updateDuration(Flt s) { Put(_update_duration, s); }
  void drawDuration(Flt s) { Put(_draw_duration, s); }

  // The clock source (before create) and whether the display waits for
  // vertical sync, which the spike test takes into account; the display
  // installs the latter when it exists.
  void clock(ClockFunc f) { _clock = f ? f : SystemClock; }
  Bool (*vsyncHook)() = nullptr;

 private:
  // Whole reads and writes of a value other threads read (relaxed: no other
  // data is published through them).
  template <typename T> static T Get(const T& v) {
    return std::atomic_ref<T>(const_cast<T&>(v)).load(std::memory_order_relaxed);
  }
  template <typename T> static void Put(T& v, T x) { std::atomic_ref<T>(v).store(x, std::memory_order_relaxed); }

  Bool _precise = false;
  Byte _skip = 0;  // frames left to skip
  Int _fps_frames = 0;
  UInt _start_ms = 0;
  Int _frame = 0;
  Long _start_ns = 0;
  Flt _fps = 0;
  Flt _raw_delta2 = 0, _raw_delta1 = 0, _raw_delta = 0;
  Flt _frame_delta = 0;
  Flt _game_delta = 0;
  Dbl _real_time = 0;
  Dbl _app_time = 0;
  Dbl _state_time = 0;
  Dbl _game_time = 0;
  Flt _speed = 1;
  Dbl _fps_time = 0;
  Flt _update_duration = 0;
  Flt _draw_duration = 0;
  SmoothValue _filter{5};
  ClockFunc _clock = SystemClock;
};

extern TimeClass Time;

// t lies in [start, start + length).
inline Bool TimeInRange(Flt t, Flt start, Flt length) { return t >= start && t < start + length; }

// Estimates the average gap between irregular events (network updates) and
// how far the time since the last event has progressed through it.
struct IntervalEstimator {
  Flt frac = 0;     // progress through the expected interval, at most 1.25
  Flt average = 0;  // estimated interval
  Dbl last = 0;     // clock's real time of the last event
  Bool first = true;

  void reset();
  void sample(const TimeClass& clock = Time);  // an event arrived now
  void update(const TimeClass& clock = Time);  // once per frame
};

} // namespace ZR
