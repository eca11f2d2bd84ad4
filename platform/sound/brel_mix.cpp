// The sound engine's mix: one block at a time, the records' controls are
// copied into their voices under the state lock; then, without it, the
// occlusion questions are asked, each playing voice is read (resampled),
// run through its DSP object, placed and added to the dry bus (and the
// reverb's send); the reverb joins the dry bus, the master volume scales it,
// and what changed is reported back under the lock.
//
// Sections:
//   RESAMPLING  reading a voice's frames at any step
//   REVERB
//   MIXER       the block

#include <xmmintrin.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "math/scalar.h"
#include "platform/sound/brel_engine.h"

namespace Brel::Engine {

namespace {

// The float form of 16-bit samples.
constexpr Flt SampleScale = 1.0f / 32768;

// Denormal floats in the filters' and the reverb's decaying memories cost a
// hundred times a normal operation: the mix flushes them to zero.
struct NoDenormals {
  UInt saved = _mm_getcsr();
  NoDenormals() { _mm_setcsr(saved | 0x8040); }  // flush to zero, denormals are zero
  ~NoDenormals() { _mm_setcsr(saved); }
};

/******************************************************************************/
// RESAMPLING

// Reads frames [begin, end) of s (frame begin at s[0]) from pos, step
// source frames an output frame, into up to n frames at dst; returns how
// many it made. Between two frames it interpolates linearly. It stops at the
// first frame it can not make: at end when the data is final, else where the
// next frame (still to come) would be needed. wrap: the frame that follows
// the last one (a loop's first), null when none does.
template <Int CH>
Int ResampleCh(const Short* s, Long begin, Long end, Bool final, Dbl& pos, Dbl step, Flt* dst, Int n,
               const Short* wrap) {
  if (step == 1.0 && pos == std::floor(pos)) {  // the sound's own rate: a plain copy
    Long at = Long(pos);
    Int run = Int(Mid<Long>(end - at, 0, n));
    const Short* p = s + (at - begin) * CH;
    for (Int j = 0; j < run * CH; ++j) dst[j] = Flt(p[j]) * SampleScale;
    pos += run;
    return run;
  }
  Long last = final ? end : end - 1;
  Int i = 0;
  for (; i < n; ++i) {
    Long at = Long(pos);
    if (at >= last) break;
    Flt t = Flt(pos - Dbl(at));
    const Short* a = s + (at - begin) * CH;
    const Short* b = (at + 1 < end) ? a + CH : wrap ? wrap : a;
    for (Int c = 0; c < CH; ++c) dst[i * CH + c] = (Flt(a[c]) + (Flt(b[c]) - Flt(a[c])) * t) * SampleScale;
    pos += step;
  }
  return i;
}

Int Resample(Int channels, const Short* s, Long begin, Long end, Bool final, Dbl& pos, Dbl step, Flt* dst, Int n,
             const Short* wrap) {
  return (channels == 2) ? ResampleCh<2>(s, begin, end, final, pos, step, dst, n, wrap)
                         : ResampleCh<1>(s, begin, end, final, pos, step, dst, n, wrap);
}

// dst (stereo) += src (channels 1 or 2) x gains that go linearly from
// (l0, r0) at the first frame to (l1, r1) after the last.
void Add(Flt* dst, const Flt* src, Int channels, Int n, Flt l0, Flt r0, Flt l1, Flt r1) {
  if (n <= 0) return;
  if (l0 == l1 && r0 == r1) {
    if (channels == 2)
      for (Int i = 0; i < n; ++i) {
        dst[2 * i] += src[2 * i] * l0;
        dst[2 * i + 1] += src[2 * i + 1] * r0;
      }
    else
      for (Int i = 0; i < n; ++i) {
        dst[2 * i] += src[i] * l0;
        dst[2 * i + 1] += src[i] * r0;
      }
    return;
  }
  Flt dl = (l1 - l0) / Flt(n), dr = (r1 - r0) / Flt(n);
  for (Int i = 0; i < n; ++i) {
    Flt gl = l0 + dl * Flt(i), gr = r0 + dr * Flt(i);
    Flt a = src[channels == 2 ? 2 * i : i], b = src[channels == 2 ? 2 * i + 1 : i];
    dst[2 * i] += a * gl;
    dst[2 * i + 1] += b * gr;
  }
}

Flt Length(const Vec& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
Flt Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Sub(const Vec& a, const Vec& b) { return Vec{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(const Vec& a, const Vec& b) { return Vec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

} // namespace

/******************************************************************************/
// REVERB

namespace {

// Line lengths in milliseconds; the right side's are a little longer, which
// keeps the two sides apart.
constexpr Flt CombMs[Reverb::Combs] = {23.9f, 25.7f, 27.4f, 29.9f, 31.3f, 33.7f, 35.9f, 38.3f};
constexpr Flt PassMs[Reverb::Passes] = {12.1f, 9.7f, 7.3f, 4.9f};
constexpr Flt SpreadMs = 0.53f;

struct Preset {
  Flt feedback, damp, wet;
};
constexpr Preset Presets[REVERB::interfaceObject::Presets] = {
    {0.70f, 0.45f, 0.20f},  // small room
    {0.80f, 0.35f, 0.25f},  // room
    {0.88f, 0.25f, 0.30f},  // hall
    {0.93f, 0.15f, 0.35f},  // cave
};

} // namespace

void Reverb::setup(Int new_rate, Int preset) {
  const Preset& p = Presets[Mid(preset, 0, REVERB::interfaceObject::Presets - 1)];
  feedback = p.feedback;
  damp = p.damp;
  wet = p.wet;
  if (new_rate == rate) return;
  rate = new_rate;
  for (Int s = 0; s < 2; ++s) {
    Flt spread = s ? SpreadMs : 0;
    for (Int c = 0; c < Combs; ++c) comb[s][c].buf.assign(size_t(Max(1, Int(std::lround((CombMs[c] + spread) * rate / 1000)))), 0);
    for (Int a = 0; a < Passes; ++a) pass[s][a].buf.assign(size_t(Max(1, Int(std::lround((PassMs[a] + spread) * rate / 1000)))), 0);
  }
  clear();
}

void Reverb::clear() {
  for (Int s = 0; s < 2; ++s) {
    for (Line& l : comb[s]) std::fill(l.buf.begin(), l.buf.end(), 0.0f), l.at = 0, l.store = 0;
    for (Line& l : pass[s]) std::fill(l.buf.begin(), l.buf.end(), 0.0f), l.at = 0, l.store = 0;
  }
}

void Reverb::run(const Flt* send, Flt* out, Int frames) {
  // The combs ring with a gain of 1 / (1 - feedback) each: the input is
  // scaled so that their sum has about the gain of the sound itself.
  Flt in_gain = (1 - feedback) / Combs * 0.5f;
  for (Int s = 0; s < 2; ++s) {
    for (Int i = 0; i < frames; ++i) {
      Flt in = (send[2 * i] + send[2 * i + 1]) * in_gain;
      Flt acc = 0;
      for (Line& l : comb[s]) {
        Flt y = l.buf[size_t(l.at)];
        l.store = y * (1 - damp) + l.store * damp;
        l.buf[size_t(l.at)] = in + l.store * feedback;
        if (++l.at == Int(l.buf.size())) l.at = 0;
        acc += y;
      }
      for (Line& l : pass[s]) {
        Flt b = l.buf[size_t(l.at)];
        l.buf[size_t(l.at)] = acc + b * 0.5f;
        acc = b - acc;
        if (++l.at == Int(l.buf.size())) l.at = 0;
      }
      out[2 * i + s] += acc * wet;
    }
  }
}

/******************************************************************************/
// MIXER

struct Mixer {
  std::vector<SoundRec*> voices, dead;
  std::vector<Flt> dry, send, tmp;
  Reverb reverb;
  Vec lpos, lvel, lright;
  Bool has_right = false;
  Flt master = 1, master_prev = 1;
  Bool master_fresh = true;
  system::OcclusionFunc occlusion = nullptr;
  Bool reverb_on = false, reverb_was = false;
  Int preset = 1;

  Mixer() : dry(Block * 2), send(Block * 2), tmp(Block * 2) {}

  void snapshot(Int frames, Int rate);
  void apply(SoundRec& r, Int frames, Int rate);
  void occlude(Int frames, Int rate);
  void place(Voice& v, Flt& l, Flt& r, Dbl& doppler) const;
  Int fetch(SoundRec& r, Flt* dst, Int frames, Dbl step);
  void runDsp(SoundRec& r, Flt* data, Int frames, Int rate);
  void voice(SoundRec& r, Int frames, Int rate);
  void publish();
};

Mixer* NewMixer() { return new Mixer; }
void DeleteMixer(Mixer* m) { delete m; }

// Under the state lock: what the block mixes, as the game last set it.
void Mixer::snapshot(Int frames, Int rate) {
  // Records that no handle holds and no loader works on go. A record the
  // loader has just marked loaded is still the loader's until it lets go.
  for (SoundRec** at = &Sys.sounds; *at;) {
    SoundRec* r = *at;
    if (!r->handle && r != Sys.loading && (r->load == Load::Ready || r->load == Load::Failed)) {
      *at = r->next;
      dead.push_back(r);
    } else {
      at = &r->next;
    }
  }
  for (ChannelRec* c = Sys.channels; c; c = c->next) {
    Flt gain = 1;
    Bool sent = false;
    for (ChannelRec* a = c; a; a = a->parent) {
      if (a != Sys.master) gain *= a->volume;
      sent |= a->reverb;
    }
    c->gain = gain;
    c->send = sent && Sys.reverb_on;
  }
  master = Sys.master ? Sys.master->volume : 1;
  occlusion = Sys.occlusion;
  reverb_on = Sys.reverb_on;
  preset = Sys.preset;
  lpos = Sys.listener_pos;
  lvel = Sys.listener_vel;
  Vec right = Cross(Sys.listener_up, Sys.listener_front);
  Flt len = Length(right);
  has_right = len > 0 && std::isfinite(len);
  if (has_right) lright = Vec{right.x / len, right.y / len, right.z / len};
  voices.clear();
  for (SoundRec* r = Sys.sounds; r; r = r->next)
    if (r->load == Load::Ready && r->handle) {
      apply(*r, frames, rate);
      if (r->voice.playing) voices.push_back(r);
    }
}

void Mixer::apply(SoundRec& r, Int frames, Int rate) {
  Control& c = r.ctl;
  Voice& v = r.voice;
  if (c.rewind) {  // a stop ends any fade at its target
    v.pos = 0;
    v.reseek = true;
    c.rewind = false;
    v.volume = v.fade_to;
    v.fade_left = 0;
    v.fade_stop = false;
  }
  if (c.seek >= 0) {
    Dbl at = std::floor(Dbl(c.seek) * r.rate / TimeRate + 0.5);
    if (r.frames > 0) at = Min(at, Dbl(r.frames - 1));
    v.pos = at;
    v.reseek = true;
    c.seek = -1;
  }
  Bool playing = c.state == Play::Playing;
  if (c.fade_ms >= 0) {
    // A change without a fade still takes a block, which keeps it from clicking.
    v.fade_to = c.volume;
    v.fade_stop = c.fade_stop;
    v.fade_left = Int(Mid<Dbl>(Dbl(c.fade_ms) * rate / 1000, frames, INT_MAX));
    v.fade_step = (v.fade_to - v.volume) / Flt(v.fade_left);
    c.fade_ms = -1;
  }
  // A fade runs on in time while the sound is not heard: one asked for just
  // before play then sounds the same whether or not a block starts between
  // the two calls. A fade out to a stop waits until the sound plays on.
  if (!playing && v.fade_left > 0 && !v.fade_stop) {
    Int k = Min(v.fade_left, frames);
    v.fade_left -= k;
    v.volume = v.fade_left ? v.volume + v.fade_step * Flt(k) : v.fade_to;
  }
  if (playing && !v.playing) v.fresh = true;
  v.playing = playing;
  v.serial = c.serial;
  v.speed = c.speed;
  v.pos3 = c.pos;
  v.vel = c.vel;
  v.is2D = c.is2D;
  v.doppler = c.doppler;
  v.loop = c.loop;
  v.occlusion = c.occlusion;
  v.chan_gain = r.channel ? r.channel->gain : 1;
  v.send = r.channel && r.channel->send;
  r.time = v.pos;
}

// Under the state lock: positions and ends back to the controls. An end
// reported for a state the game has changed since is dropped.
void Mixer::publish() {
  for (SoundRec* r : voices) {
    Voice& v = r->voice;
    r->time = v.pos;
    if (v.ended) {
      if (r->ctl.serial == v.serial) r->ctl.state = Play::Stopped;
      v.ended = false;
    }
  }
}

// Distance gain: full up to MinDistance, then MinDistance / distance, faded
// out between FadeDistance and MaxDistance. Pan: the side of the listener,
// which only lowers the far channel. Doppler: the usual ratio of the speeds
// of sound relative to listener and source along the line between them.
// A distance that is not a number, or too large to measure, is silent: its
// gains would make the whole mix (and the reverb's memory) not a number, and
// its Doppler step would leave the voice's position so for good.
void Mixer::place(Voice& v, Flt& l, Flt& r, Dbl& doppler) const {
  Vec d = Sub(v.pos3, lpos);
  Flt dist = Length(d);
  doppler = 1;
  if (!std::isfinite(dist)) {
    l = r = 0;
    return;
  }
  Flt att = (dist <= MinDistance) ? 1.0f
            : (dist >= MaxDistance) ? 0.0f
                                    : MinDistance / dist * Min(1.0f, (MaxDistance - dist) / (MaxDistance - FadeDistance));
  Flt side = (dist > 0 && has_right) ? Mid(Dot(d, lright) / dist, -1.0f, 1.0f) : 0.0f;
  l = v.chan_gain * att * Min(1.0f, 1 - side);
  r = v.chan_gain * att * Min(1.0f, 1 + side);
  if (v.doppler && dist > 0) {
    Vec u{-d.x / dist, -d.y / dist, -d.z / dist};  // source to listener
    Flt limit = SpeedOfSound * 0.5f;
    Flt vl = Mid(Dot(lvel, u), -limit, limit), vs = Mid(Dot(v.vel, u), -limit, limit);
    Dbl ratio = (SpeedOfSound - vl) / (SpeedOfSound - vs);
    if (std::isfinite(ratio)) doppler = Mid(ratio, 0.5, 2.0);  // a speed measured from such a place is not
  }
}

// Outside the lock: the occlusion questions due this block, never while a
// DSP object processes.
void Mixer::occlude(Int frames, Int rate) {
  Int interval = Max(1, Int(OcclusionSeconds * rate));
  Flt move = Flt(frames) / Flt(interval);
  for (SoundRec* r : voices) {
    Voice& v = r->voice;
    Bool asked = occlusion && !v.is2D && v.occlusion && Length(Sub(v.pos3, lpos)) < MaxDistance;
    if (!asked) {
      v.occ_target = 0;
    } else if ((v.occ_wait -= frames) <= 0 || v.fresh) {
      Flt o = occlusion(v.pos3, lpos);
      v.occ_target = (o > 0) ? Min(o, 1.0f) : 0.0f;
      v.occ_wait = interval;
    }
    if (v.fresh) v.occ = v.occ_target;
    else v.occ = (v.occ < v.occ_target) ? Min(v.occ + move, v.occ_target) : Max(v.occ - move, v.occ_target);
  }
}

// The voice's frames at the step, looping or not; returns how many there
// were before its end.
Int Mixer::fetch(SoundRec& r, Flt* dst, Int frames, Dbl step) {
  Voice& v = r.voice;
  Int ch = r.channels, done = 0;
  if (!r.stream) {
    const Short* s = r.pcm.data();
    Long n = r.frames;
    while (done < frames) {
      done += Resample(ch, s, 0, n, true, v.pos, step, dst + done * ch, frames - done, v.loop ? s : nullptr);
      if (done == frames || !v.loop) break;
      v.pos = std::fmod(v.pos, Dbl(n));
    }
    return done;
  }
  Stream& st = *r.stream;
  while (done < frames) {
    Long at = Long(v.pos);
    st.ensure(at, Int(Min<Dbl>((frames - done) * step + 2, Stream::Capacity)));
    Long end = st.start() + st.count();
    done += Resample(ch, st.window(), st.start(), end, st.eof(), v.pos, step, dst + done * ch, frames - done, nullptr);
    if (done == frames || !st.eof() || Long(v.pos) < end) continue;
    // The end of the file: the next pass starts again at its first frame.
    if (!v.loop || end <= 0) break;
    v.pos = std::fmod(v.pos, Dbl(end));
    st.seek(0);
  }
  return done;
}

// The sound's DSP object, unless the game is taking it away: `running`
// says which object is in `process`, and whoever takes an object out of a
// record waits until it is no longer the one (WaitDsp). Checking the record
// again after announcing the object closes the gap in between.
void Mixer::runDsp(SoundRec& r, Flt* data, Int frames, Int rate) {
  DSP::dspObject* d = r.dsp.load();
  if (!d) return;
  Sys.running.store(d);
  if (r.dsp.load() == d && !d->bypass.load(std::memory_order_relaxed)) {
    DSP::buffer b;
    b.data = data;
    b.frames = frames;
    b.channels = r.channels;
    b.rate = rate;
    d->process(b);
  }
  Sys.running.store(nullptr);
  Sys.running.notify_all();
}

void Mixer::voice(SoundRec& r, Int frames, Int rate) {
  Voice& v = r.voice;
  if (v.reseek) {
    if (r.stream) r.stream->seek(Long(v.pos));
    v.reseek = false;
  }
  Flt ol, orr;
  Dbl doppler = 1;
  if (v.is2D) {
    ol = orr = v.chan_gain;
  } else {
    place(v, ol, orr, doppler);
    Flt og = 1 - (1 - OccludedGain) * v.occ;
    ol *= og;
    orr *= og;
  }
  if (v.fresh) {
    v.ol = ol;
    v.or_ = orr;
  }
  Int ch = r.channels;
  Flt* buf = tmp.data();
  Int got = fetch(r, buf, frames, Dbl(v.speed) * doppler * r.rate / rate);
  if (got < frames) std::memset(buf + got * ch, 0, sizeof(Flt) * size_t(frames - got) * ch);

  // The volume: a fade runs to its end within the block or past it.
  Flt vol0 = v.volume, volk = vol0;
  Int k = frames;
  Bool stop = false;
  if (v.fade_left > 0) {
    k = Min(v.fade_left, frames);
    v.fade_left -= k;
    volk = v.fade_left ? v.volume + v.fade_step * Flt(k) : v.fade_to;
    v.volume = volk;
    stop = !v.fade_left && v.fade_stop;
  }
  Bool silent = (vol0 == 0 && volk == 0) || (ol == 0 && orr == 0 && v.ol == 0 && v.or_ == 0);
  if (!silent) {
    runDsp(r, buf, frames, rate);
    Int out_ch = ch;
    if (!v.is2D) {  // placed as one point
      if (ch == 2)
        for (Int i = 0; i < frames; ++i) buf[i] = (buf[2 * i] + buf[2 * i + 1]) * 0.5f;
      out_ch = 1;
      if (v.occ > 0) {  // muffled: a low pass from 20 kHz down to 1 kHz
        Flt fc = 1000 * std::pow(20.0f, 1 - v.occ);
        Flt a = 1 - std::exp(-2 * ZR::PI * fc / Flt(rate));
        for (Int i = 0; i < frames; ++i) buf[i] = v.muffle += a * (buf[i] - v.muffle);
      }
    }
    // Gains at frame i: the volume times the placement, which moves from the
    // last block's to this one's over the block.
    auto gains = [&](Int i, Flt vol, Flt& gl, Flt& gr) {
      Flt t = Flt(i) / Flt(frames);
      gl = vol * (v.ol + (ol - v.ol) * t);
      gr = vol * (v.or_ + (orr - v.or_) * t);
    };
    Flt l0, r0, l1, r1;
    gains(0, vol0, l0, r0);
    gains(k, volk, l1, r1);
    Add(dry.data(), buf, out_ch, k, l0, r0, l1, r1);
    if (v.send) Add(send.data(), buf, out_ch, k, l0, r0, l1, r1);
    if (!stop && k < frames) {
      Flt l2, r2;
      gains(frames, volk, l2, r2);
      Add(dry.data() + 2 * k, buf + k * out_ch, out_ch, frames - k, l1, r1, l2, r2);
      if (v.send) Add(send.data() + 2 * k, buf + k * out_ch, out_ch, frames - k, l1, r1, l2, r2);
    }
  }
  v.ol = ol;
  v.or_ = orr;
  v.fresh = false;
  if (got < frames || stop) {  // played to its end, or faded out: rewound
    v.playing = false;
    v.ended = true;
    v.fade_stop = false;
    v.pos = 0;
    v.reseek = true;
  }
}

void MixBlock(Flt* out, Int frames, Int rate) {
  ZR::MutexLocker mix(Sys.mix_lock);
  Mixer* m = Sys.mix;
  if (!m || frames <= 0) {
    std::memset(out, 0, sizeof(Flt) * 2 * size_t(Max(frames, 0)));
    return;
  }
  NoDenormals flush;
  {
    ZR::MutexLocker lock(Sys.lock);
    m->snapshot(frames, rate);
  }
  for (SoundRec* r : m->dead) FreeSound(r);
  m->dead.clear();
  m->occlude(frames, rate);
  std::memset(m->dry.data(), 0, sizeof(Flt) * 2 * size_t(frames));
  std::memset(m->send.data(), 0, sizeof(Flt) * 2 * size_t(frames));
  for (SoundRec* r : m->voices) m->voice(*r, frames, rate);
  if (m->reverb_on) {
    if (!m->reverb_was) m->reverb.clear();
    m->reverb.setup(rate, m->preset);
    m->reverb.run(m->send.data(), m->dry.data(), frames);
  }
  m->reverb_was = m->reverb_on;
  Flt g0 = m->master_fresh ? m->master : m->master_prev, g1 = m->master;
  const Flt* dry = m->dry.data();
  if (g0 == g1) {
    for (Int i = 0; i < frames * 2; ++i) out[i] = dry[i] * g1;
  } else {
    Flt dg = (g1 - g0) / Flt(frames);
    for (Int i = 0; i < frames; ++i) {
      Flt g = g0 + dg * Flt(i);
      out[2 * i] = dry[2 * i] * g;
      out[2 * i + 1] = dry[2 * i + 1] * g;
    }
  }
  m->master_prev = g1;
  m->master_fresh = false;
  ZR::MutexLocker lock(Sys.lock);
  m->publish();
}

} // namespace Brel::Engine
