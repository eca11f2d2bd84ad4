// The sound engine's DSP modules: textbook forms (two-pole filters from the
// bilinear transform, a multi-tap delay line, first-order all-pass stages,
// windowed grains), each mixed with the dry sound by its impact.

#include <cmath>
#include <cstring>

#include "math/scalar.h"
#include "platform/sound/brel.h"

namespace Brel::DSP {

namespace {

// A finite value, else the fallback.
Flt Finite(Flt v, Flt fallback) { return std::isfinite(v) ? v : fallback; }

// Uniform in [-1, 1].
Flt Random(UInt& seed) {
  // A zero seed would stay zero through the shifts and give -1 for good, so every seed must start
  // non-zero.
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return Flt(seed) * (2.0f / 4294967295.0f) - 1;
}

// The LFO shapes at phase 0..1; hold is the random shape's current value.
Flt LfoValue(Int shape, Dbl phase, Flt hold) {
  switch (shape) {
    case lfoSine: return Flt(std::sin(2 * ZR::PID * phase));
    case lfoTriangle: return Flt(1 - 4 * std::fabs(phase - 0.5));
    case lfoSquare: return (phase < 0.5) ? 1.0f : -1.0f;
    case lfoSawUp: return Flt(2 * phase - 1);
    case lfoSawDown: return Flt(1 - 2 * phase);
    case lfoRandom: return hold;
    default: return 0;
  }
}

// Moves a phase on by step; at each wrap the random shape holds a new value.
void Advance(Dbl& phase, Dbl step, Flt& hold, UInt& seed) {
  phase += step;
  // The floor takes off whole turns in either direction: 1.3 becomes 0.3 and -0.2 becomes 0.8. A
  // step of several turns still draws only one new value.
  if (phase >= 1 || phase < 0) {
    phase -= std::floor(phase);
    hold = Random(seed);
  }
}

// The effects divide by the rate and index their per-channel memories with the channel number, so
// they rely on this check in process.
Bool Usable(const buffer& b) { return b.data && b.frames > 0 && (b.channels == 1 || b.channels == 2) && b.rate > 0; }

} // namespace

// Twelve notes double the frequency: 69 gives 440 Hz, 81 gives 880 Hz.
Flt MidiToFreq(Flt note) { return Flt(440.0 * std::pow(2.0, (Dbl(note) - 69) / 12)); }

/******************************************************************************/
// The module base

void module::prepare() {
  // The seed is left alone, so the random shape carries on its sequence instead of repeating it.
  _lfo_phase = 0;
  _lfo_hold = 0;
  clear();
}

void module::process(buffer& b) {
  if (bypass.load(std::memory_order_relaxed) || !Usable(b)) return;
  Flt k = impact.load(std::memory_order_relaxed);
  k = (k > 0) ? Min(k, 1.0f) : 0.0f;  // NaN too
  Int shape = lfoType.load(std::memory_order_relaxed);
  Flt rate = lfoFrequency.load(std::memory_order_relaxed);
  Bool lfo = shape > lfoOff && shape <= lfoRandom && rate > 0 && std::isfinite(rate);
  if (k == 1 && !lfo) {
    effect(b);
    return;
  }
  size_t n = size_t(b.frames) * b.channels;
  // The effect overwrites the buffer in place, so the dry sound has to be copied first.
  _dry.assign(b.data, b.data + n);
  effect(b);  // run even when unheard, so that lines and filters stay current
  Flt* d = b.data;
  const Flt* dry = _dry.data();
  if (!lfo) {
    if (k == 0) std::memcpy(d, dry, n * sizeof(Flt));
    else
      for (size_t i = 0; i < n; ++i) d[i] = dry[i] * (1 - k) + d[i] * k;
    return;
  }
  Dbl step = Dbl(rate) / b.rate;
  for (Int i = 0; i < b.frames; ++i) {
    // The LFO's -1..1 becomes 0..1, so the impact is the peak of the swing: with k = 0.8 a sine
    // moves the mix between 0 and 0.8. All channels of a frame share the value.
    Flt kk = k * (0.5f + 0.5f * LfoValue(shape, _lfo_phase, _lfo_hold));
    for (Int c = 0; c < b.channels; ++c) {
      size_t at = size_t(i) * b.channels + c;
      d[at] = dry[at] * (1 - kk) + d[at] * kk;
    }
    Advance(_lfo_phase, step, _lfo_hold, _lfo_seed);
  }
}

void Biquad::set(Kind kind, Flt frequency, Flt q, Int rate) {
  Dbl fs = rate;
  // The upper limit stays below half the rate, 21609 Hz at 44100, where the bilinear transform
  // still has a usable corner.
  Dbl f0 = (frequency > 10) ? Min<Dbl>(frequency, 0.49 * fs) : 10;  // NaN too
  Dbl Q = (q > 0.1f) ? Min<Dbl>(q, 100) : 0.1;
  Dbl w0 = 2 * ZR::PID * f0 / fs, cw = std::cos(w0), alpha = std::sin(w0) / (2 * Q);
  Dbl nb0, nb1, nb2;
  switch (kind) {
    case LowPass: nb0 = (1 - cw) / 2, nb1 = 1 - cw, nb2 = (1 - cw) / 2; break;
    case HighPass: nb0 = (1 + cw) / 2, nb1 = -(1 + cw), nb2 = (1 + cw) / 2; break;
    default: nb0 = alpha, nb1 = 0, nb2 = -alpha; break;
  }
  // Dividing all the coefficients by a0 makes the leading one 1, so it need not be stored.
  Dbl a0 = 1 + alpha;
  b0 = Flt(nb0 / a0);
  b1 = Flt(nb1 / a0);
  b2 = Flt(nb2 / a0);
  a1 = Flt(-2 * cw / a0);
  a2 = Flt((1 - alpha) / a0);
}

void Biquad::follow(Kind kind, Flt frequency, Flt q, Int rate) {
  // Spares the sine and cosine while nothing changes. A direct call of set does not update these
  // remembered values, so a filter should be driven by set or by follow, not by both.
  if (kind == _kind && frequency == _frequency && q == _q && rate == _rate) return;
  set(kind, frequency, q, rate);
  _kind = kind;
  _frequency = frequency;
  _q = q;
  _rate = rate;
}

void Biquad::run(Flt* data, Int frames, Int channels) {
  for (Int i = 0; i < frames; ++i)
    for (Int c = 0; c < channels; ++c) data[i * channels + c] = run(data[i * channels + c], c);
}

/******************************************************************************/
// Ring modulator and filters

void ringModulator::effect(buffer& b) {
  Dbl step = 2 * ZR::PID * Finite(_frequency.load(std::memory_order_relaxed), 0) / b.rate;
  for (Int i = 0; i < b.frames; ++i) {
    Flt m = Flt(std::sin(_phase));
    for (Int c = 0; c < b.channels; ++c) b.data[i * b.channels + c] *= m;
    // The phase is in radians and lives on between blocks, so the carrier has no jump at a block's
    // edge; wrapping it at each frame keeps it small and precise.
    _phase = std::fmod(_phase + step, 2 * ZR::PID);
  }
}

namespace MODULES {

void filter::effect(buffer& b) {
  _f.follow(_kind, _frequency.load(std::memory_order_relaxed), _q.load(std::memory_order_relaxed), b.rate);
  _f.run(b.data, b.frames, b.channels);
}

/******************************************************************************/
// Sweep filter and phaser: coefficients follow their sweep every few frames.

namespace {
constexpr Int SweepStep = 16;
}

void sweepFilter::clear() {
  _f.clear();
  _phase = 0;
  _hold = 0;
}

void sweepFilter::effect(buffer& b) {
  // The 0..100 control is spread evenly in pitch: 0 gives 20 Hz, 50 about 632 Hz, 100 gives 20
  // kHz. A full depth then moves three octaves either way.
  Dbl centre = 20 * std::pow(1000.0, Mid(_centre.load(std::memory_order_relaxed), 0, 100) / 100.0);
  Dbl octaves = 3 * Mid(_depth.load(std::memory_order_relaxed), 0, 100) / 100.0;
  Dbl speed = Max(Finite(_speed.load(std::memory_order_relaxed), 0), 0.0f);
  for (Int i = 0; i < b.frames; i += SweepStep) {
    Int n = Min(SweepStep, b.frames - i);
    Dbl f = centre * std::pow(2.0, octaves * LfoValue(_shape, _phase, _hold));
    _f.set(Biquad::LowPass, Flt(f), 3, b.rate);
    _f.run(b.data + i * b.channels, n, b.channels);
    // The phase moves by the n frames really filtered, so a short last stretch does not change the
    // sweep's speed.
    Advance(_phase, speed * n / b.rate, _hold, _seed);
  }
}

void phaser::clear() {
  _phase = 0;
  std::memset(_z, 0, sizeof _z);
  _feedback[0] = _feedback[1] = 0;
}

void phaser::effect(buffer& b) {
  Dbl speed = Max(Finite(_frequency.load(std::memory_order_relaxed), 0), 0.0f);
  // The largest range, 0.5, gives three octaves either way: the corner then swings between 55 and
  // 3520 Hz.
  Dbl octaves = 6 * Mid(Finite(_range.load(std::memory_order_relaxed), 0), 0.0f, 0.5f);
  for (Int i = 0; i < b.frames; i += SweepStep) {
    Int n = Min(SweepStep, b.frames - i);
    // The limit keeps the tangent below its pole at half the rate, so t stays positive and a
    // between -1 and 1, as a stable all-pass needs. At 44100 Hz a corner of 440 Hz gives a of
    // about -0.939.
    Dbl corner = Min(440 * std::pow(2.0, octaves * std::sin(2 * ZR::PID * _phase)), 0.45 * b.rate);
    Dbl t = std::tan(ZR::PID * corner / b.rate);
    Flt a = Flt((t - 1) / (t + 1));
    for (Int j = i; j < i + n; ++j)
      for (Int c = 0; c < b.channels; ++c) {
        Flt& io = b.data[j * b.channels + c];
        Flt x = io + _feedback[c] * 0.4f;
        for (Flt& z : _z[c]) {
          // Each stage needs one memory value: z carries what this frame adds to the next output.
          Flt y = a * x + z;
          z = x - a * y;
          x = y;
        }
        _feedback[c] = x;
        // The stages change only the phase; the notches appear here, where the shifted sound
        // cancels the input.
        io = (io + x) * 0.5f;
      }
    _phase = std::fmod(_phase + speed * n / b.rate, 1.0);
  }
}

/******************************************************************************/
// Granulator

granulator::granulator(UInt history, UInt grains) {
  // The minimum of 1024 keeps a quarter of the history above the shortest grain of 64 frames, so
  // the length limits in effect stay in order.
  _frames = Int(Mid<UInt>(history, 1024, 1u << 24));
  _history.assign(size_t(_frames) * 2, 0);
  _grains.resize(Mid<UInt>(grains, 1, 256));
}

void granulator::clear() {
  std::fill(_history.begin(), _history.end(), 0.0f);
  for (Grain& g : _grains) g = Grain();
  _written = 0;
  // With zero here the next frame processed starts a grain at once.
  _next = 0;
}

void granulator::effect(buffer& b) {
  UInt per_second = _frequency.load(std::memory_order_relaxed);
  // Length and spread are each held to half the Int range, so that their sum can not overflow.
  Int length = Int(Min<UInt>(_length.load(std::memory_order_relaxed), INT32_MAX / 2));
  Int spread = Int(Min<UInt>(_length_spread.load(std::memory_order_relaxed), INT32_MAX / 2));
  Flt transpose = Finite(_transpose.load(std::memory_order_relaxed), 0);
  Flt transpose_spread = Finite(_transpose_spread.load(std::memory_order_relaxed), 0);
  Flt gain = Finite(_gain.load(std::memory_order_relaxed), 0);
  Int channels = b.channels;
  for (Int i = 0; i < b.frames; ++i) {
    Flt* x = b.data + i * channels;
    Flt* h = _history.data() + size_t(_written % _frames) * 2;
    h[0] = x[0];
    // For mono this is the same sample as x[0], so the history is stereo either way and the grains
    // need no mono case.
    h[1] = x[channels - 1];
    ++_written;
    if (per_second && (_next -= 1) <= 0) {
      // Adding to the remainder keeps the fraction: 1000 grains a second at 44100 Hz start 44.1
      // frames apart on average.
      _next += Dbl(b.rate) / per_second;
      for (Grain& g : _grains) {
        if (g.age < g.length) continue;
        // A free grain: its length and speed with their spreads, reading
        // the past it can cover before it ends.
        Int len = length + Int(Random(_seed) * Flt(spread));
        len = Mid(len, 64, _frames / 4);
        Dbl step = Mid(std::pow(2.0, Dbl(transpose) + Dbl(Random(_seed)) * transpose_spread), 1.0 / 16, 16.0);
        // A grain reads len * step frames of the past, held to half the history: with 65536
        // frames, a length of 16384 at step 4 is cut to 8192.
        if (len * step > _frames / 2) len = Max(64, Int(_frames / 2 / step));
        // Starting this far back keeps a fast grain from overtaking the writer: 1000 frames at
        // step 2 begin 2001 frames before the write count.
        g.pos = Dbl(_written) - len * step - 1;
        g.step = step;
        g.length = len;
        g.age = 0;
        break;
      }
    }
    Flt out[2] = {};
    for (Grain& g : _grains) {
      if (g.age >= g.length) continue;
      // The window rises from 0 to 1 at mid-grain and falls again, so grains start and end without
      // a click.
      Flt w = Flt(0.5 - 0.5 * std::cos(2 * ZR::PID * g.age / g.length));
      Long at = Long(std::floor(g.pos));
      Flt t = Flt(g.pos - Dbl(at));
      // The remainder of a negative position is negative, hence the second one: in 1024 frames, -3
      // becomes 1021.
      const Flt* a = _history.data() + size_t(((at % _frames) + _frames) % _frames) * 2;
      const Flt* c = _history.data() + size_t((((at + 1) % _frames) + _frames) % _frames) * 2;
      for (Int k = 0; k < 2; ++k) out[k] += (a[k] + (c[k] - a[k]) * t) * w;
      g.pos += g.step;
      ++g.age;
    }
    for (Int k = 0; k < channels; ++k) x[k] = out[k] * gain;
  }
}

/******************************************************************************/
// Delays

void basicDelay::set(Int tap, Flt ms, Flt gain) {
  if (!ZR::InRange(tap, Taps)) return;
  _ms[tap].store(ms);
  _gain[tap].store(gain);
}

void basicDelay::clear() {
  std::fill(_line.begin(), _line.end(), 0.0f);
  _at = 0;
}

void basicDelay::effect(buffer& b) {
  if (b.rate != _rate) {  // a line of MaxMs at the rate
    _rate = b.rate;
    // The extra frame lets a delay of the full MaxMs fit, since the longest one readable is
    // _frames - 1.
    _frames = Int(Min<Long>(Long(MaxMs) * b.rate / 1000 + 1, 1 << 24));
    _line.assign(size_t(_frames) * 2, 0);
    _at = 0;
  }
  Int delay[Taps];
  Flt gain[Taps];
  for (Int t = 0; t < Taps; ++t) {
    Flt ms = Mid(Finite(_ms[t].load(std::memory_order_relaxed), 0), 0.0f, Flt(MaxMs));
    delay[t] = Mid(Int(std::lround(Dbl(ms) * b.rate / 1000)), 0, _frames - 1);
    gain[t] = Finite(_gain[t].load(std::memory_order_relaxed), 0);
  }
  Int channels = b.channels;
  _sum.resize(size_t(b.frames) * channels);
  for (Int i = 0; i < b.frames; ++i) {
    for (Int c = 0; c < channels; ++c) {
      // Written before the taps are read, so a delay of 0 returns the current frame. Only the
      // input enters the line, so echoes do not feed back.
      _line[size_t(_at) * 2 + c] = b.data[i * channels + c];
      Flt e = 0;
      for (Int t = 0; t < Taps; ++t) {
        if (gain[t] == 0) continue;
        Int j = _at - delay[t];
        // One correction is enough because a delay is shorter than the line: at 3 with a delay of
        // 10 in 100 frames, -7 becomes 93.
        if (j < 0) j += _frames;
        e += gain[t] * _line[size_t(j) * 2 + c];
      }
      _sum[size_t(i) * channels + c] = e;
    }
    if (++_at == _frames) _at = 0;
  }
  // The echoes are still apart from the input here, so filteredDelay colours them and leaves the
  // direct sound as it was.
  echoes(_sum.data(), b.frames, channels, b.rate);
  for (size_t i = 0; i < _sum.size(); ++i) b.data[i] += _sum[i];
}

void filteredDelay::clear() {
  basicDelay::clear();
  _f.clear();
}

void filteredDelay::echoes(Flt* sum, Int frames, Int channels, Int rate) {
  _f.follow(_kind, _frequency.load(std::memory_order_relaxed), 0.70710678f, rate);
  _f.run(sum, frames, channels);
}

} // namespace MODULES
} // namespace Brel::DSP
