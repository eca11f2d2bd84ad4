#include "core/time.h"
#include "core/global_order.h"

#include "core/log.h"

#include <cmath>
#include <ctime>
#include <cerrno>

namespace ZR {

TimeClass Time ZR_GLOBAL(Time);
ZR_GLOBAL_MARK(Time);

Long TimeClass::SystemClock() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return Long(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

TimeClass::TimeClass() {}

void TimeClass::create() {
  if (LogInit) LogLine(Str("TimeClass.create"));
  // The monotonic clock always exists here, at nanosecond resolution.
  _precise = true;
  _start_ns = _clock();
  _start_ms = UInt(ULong(_start_ns / 1000000));
  // The readings start again from 0: the last one and the deltas taken from
  // the clock before (another clock, or a time long past) would make the
  // next frame's delta negative or huge and feed it to the filter.
  Put(_real_time, 0.0);
  _raw_delta1 = _raw_delta2 = 0;
  Put(_raw_delta, 0.0f);
  Put(_frame_delta, 0.0f);
  Put(_skip, Byte(0));
  _filter = SmoothValue{5};
}

Dbl TimeClass::curTimeD() const { return Dbl(_clock() - _start_ns) * 1e-9; }

UInt TimeClass::curTimeMs() const { return UInt(ULong(_clock() / 1000000)) - _start_ms; }

void TimeClass::wait(Int ms) {
  if (ms <= 0) return;
  timespec ts{ms / 1000, Long(ms % 1000) * 1000000};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

// A request raises the count and never lowers it.
void TimeClass::skipUpdate(Byte frames) {
  std::atomic_ref<Byte> count(_skip);
  Byte s = count.load(std::memory_order_relaxed);
  while (s < frames && !count.compare_exchange_weak(s, frames, std::memory_order_relaxed)) {}
}

void TimeClass::update() {
  Dbl now = curTimeD();
  Flt delta = Flt(now - _real_time);

  // A frame asked for is taken off the count in one step, so that a request
  // another thread makes meanwhile is neither lost nor spent on this frame
  // twice; one that comes after the load waits for the next update.
  std::atomic_ref<Byte> count(_skip);
  Byte asked = count.load(std::memory_order_relaxed);
  while (asked && !count.compare_exchange_weak(asked, Byte(asked - 1), std::memory_order_relaxed)) {}
  Bool skipped = asked != 0;

  if (!skipped && delta > 3 * _raw_delta) {
    skipped = true;  // a spike
    if (vsyncHook && vsyncHook())
      skipped = delta > 5 * (std::fabs(_raw_delta1 - _raw_delta2) + std::fabs(_raw_delta - _raw_delta1) +
                             std::fabs(_raw_delta - _raw_delta2));
  }

  // Only this thread writes these, so it reads them plainly.
  _raw_delta2 = _raw_delta1;
  _raw_delta1 = _raw_delta;
  Put(_real_time, now);
  Put(_raw_delta, delta);

  if (!skipped) Put(_frame_delta, _filter.update(delta));  // a skipped frame repeats the previous delta

  Put(_app_time, _app_time + _frame_delta);
  Put(_state_time, _state_time + _frame_delta);
  Put(_frame, _frame + 1);
  _fps_frames++;
  Put(_game_delta, speed() * _frame_delta);
  Put(_game_time, _game_time + _game_delta);

  _fps_time += _raw_delta;
  if (_fps_time >= 1) {
    Put(_fps, Flt(_fps_frames / _fps_time));
    _fps_time = 0;
    _fps_frames = 0;
  }
}

void IntervalEstimator::reset() {
  frac = average = 0;
  last = 0;
  first = true;
}

void IntervalEstimator::sample(const TimeClass& clock) {
  Dbl now = clock.realTimeD();
  Flt elapsed = Flt(now - last);
  if (last == 0) average = clock.realD();
  else average += (elapsed - average) * ((elapsed > average) ? 0.9f : 0.1f);
  last = now;
  frac = 0;
  first = false;
}

void IntervalEstimator::update(const TimeClass& clock) {
  if (average != 0) frac = Min(Flt((clock.realTimeD() - last) / average), 1.25f);
}

} // namespace ZR
