// Our software form of streaming buffers: each SoundBuffer is a ring of PCM
// that one output client (the buffer mixer) plays, resampled to the device,
// with its volume and its stereo placement. Everything the mix reads is
// changed under the output lock, except the PCM bytes themselves: the writer
// fills the part of the ring the cursor is not in, as with any streaming
// buffer.

#include "platform/sound/sound.h"
#include "core/global_order.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ZR {

SoundDeviceClass SoundDevice ZR_GLOBAL(SoundDevice);

struct SoundRing {
  SoundRing* next = nullptr;
  SoundRing* prev = nullptr;
  Byte* data = nullptr;
  Int frames = 0;
  Byte bytes = 0, channels = 0;
  Bool is3D = false;
  Bool global_focus = false;  // audible while the application is inactive
  Bool playing = false, loop = false;
  ULong pos = 0;          // play position in frames, 32.32 fixed point
  Int freq = 0;           // play frequency
  Int level = 0;          // hundredths of a decibel
  Flt gain = 1;
  // 3D settings as set, and as the last commit applied them.
  Vec set_pos{0, 0, 0}, set_vel{0, 0, 0};
  Flt set_min = 1;
  Vec pos3{0, 0, 0}, vel3{0, 0, 0};
  Flt min3 = 1;
  Flt left = 1, right = 1;  // placement gains

  void sample(Int frame, Flt& l, Flt& r) const {
    if (bytes == 1) {
      const Byte* s = data + frame * channels;
      l = Flt(Int(s[0]) - 128) * (1.0f / 128);
      r = (channels == 2) ? Flt(Int(s[1]) - 128) * (1.0f / 128) : l;
    } else {
      const Byte* s = data + frame * channels * 2;
      l = Flt(Short(UShort(s[0] | s[1] << 8))) * (1.0f / 32768);
      r = (channels == 2) ? Flt(Short(UShort(s[2] | s[3] << 8))) * (1.0f / 32768) : l;
    }
  }
};

namespace {

// The output client that plays every buffer, and the listener as the last
// commit left it.
struct BufferMixer final : SoundMixer {
  SoundRing* first = nullptr;
  Vec front{0, 0, 1}, up{0, 1, 0}, pos{0, 0, 0}, vel{0, 0, 0};

  void link(SoundRing* r) {
    r->next = first;
    if (first) first->prev = r;
    first = r;
  }
  void unlink(SoundRing* r) {
    if (r->prev) r->prev->next = r->next;
    else first = r->next;
    if (r->next) r->next->prev = r->prev;
    r->next = r->prev = nullptr;
  }

  // Distance gain: 1 up to the minimum distance, then inversely with the
  // distance. Pan: the side of the listener the sound is on, which only
  // lowers the far channel, so a sound straight ahead is at full level on both.
  void place(SoundRing& r) const {
    if (!r.is3D) {
      r.left = r.right = 1;
      return;
    }
    Vec d = r.pos3 - pos;
    Flt dist = Dist(r.pos3, pos);
    Flt att = (dist <= r.min3) ? 1.0f : (r.min3 > 0) ? r.min3 / dist : 0.0f;
    Flt side = 0;
    if (dist > 0) {
      Vec right = Cross(up, front);
      Flt len = right.length();
      if (len > 0) side = Mid(Dot(d, right) / (dist * len), -1.0f, 1.0f);
    }
    r.left = att * Min(1.0f, 1 - side);
    r.right = att * Min(1.0f, 1 + side);
  }

  void mix(Flt* out, Int frames, Int rate) override {
    Bool active = !SoundDevice.active || SoundDevice.active();
    for (SoundRing* r = first; r; r = r->next) {
      if (!r->playing || !r->frames) continue;
      Flt focus = (active || r->global_focus) ? 1.0f : 0.0f;
      Flt gl = r->gain * r->left * focus, gr = r->gain * r->right * focus;
      ULong step = (ULong(r->freq) << 32) / ULong(rate);
      ULong end = ULong(r->frames) << 32;
      for (Int i = 0; i < frames; ++i) {
        if (r->pos >= end) {
          if (!r->loop) {  // a buffer played once stops at its end, rewound
            r->playing = false;
            r->pos = 0;
            break;
          }
          r->pos %= end;
        }
        Int at = Int(r->pos >> 32);
        UInt frac = UInt(r->pos);
        Flt l, rr;
        r->sample(at, l, rr);
        if (frac) {  // between two frames: linear interpolation
          Int next = at + 1;
          if (next >= r->frames) next = r->loop ? 0 : at;
          Flt l2, r2;
          r->sample(next, l2, r2);
          Flt t = Flt(frac) * (1.0f / 4294967296.0f);
          l += (l2 - l) * t;
          rr += (r2 - rr) * t;
        }
        out[2 * i] += l * gl;
        out[2 * i + 1] += rr * gr;
        r->pos += step;
      }
    }
  }
};

BufferMixer Buffers ZR_GLOBAL(SoundDevice);
ZR_GLOBAL_MARK(SoundDevice);

} // namespace

/******************************************************************************/
// Device and listener.

Bool SoundDeviceClass::create() {
  if (available) return true;
  if (!SoundOutput.open()) return false;
  SoundOutput.add(Buffers);
  _listener = true;
  available = true;
  return true;
}

void SoundDeviceClass::del() {
  if (!_listener) return;
  available = false;
  _listener = false;
  SoundOutput.remove(Buffers);
  SoundOutput.close();
}

void SoundDeviceClass::commitListener() {
  UInt changes = std::atomic_ref<UInt>(listener_changes).load();
  if (changes) changes = AtomicClearBits(listener_changes, LISTENER_POS | LISTENER_VEL | LISTENER_ORIENT);
  if (!_listener) return;
  MutexLocker lock(SoundOutput.lock());
  if (changes & LISTENER_POS) Buffers.pos = listener_pos;
  if (changes & LISTENER_VEL) Buffers.vel = listener_vel;
  if (changes & LISTENER_ORIENT) {
    Buffers.front = listener_front;
    Buffers.up = listener_up;
  }
  for (SoundRing* r = Buffers.first; r; r = r->next) {
    r->pos3 = r->set_pos;
    r->vel3 = r->set_vel;
    r->min3 = r->set_min;
    Buffers.place(*r);
  }
}

Int SoundVolumeLevel(Flt volume) {
  if (!(volume > 0)) return -10000;
  return Int(std::llround(10000 * std::pow(Dbl(Min(volume, 1.0f)), 0.1) - 10000));
}

Int SoundSpeedFrequency(Int frequency, Flt speed) {
  Dbl f = Dbl(frequency) * speed;
  if (!(f > 100)) return 100;
  return Int(Min<Long>(std::llround(Min(f, 1e9)), 200000));
}

/******************************************************************************/
// Buffers.

Bool SoundBuffer::create(Int frequency, Int bits, Int channels, Int size, Bool is3D) {
  del();
  if (!SoundDevice.available || frequency <= 0 || (bits != 8 && bits != 16) || (channels != 1 && channels != 2) ||
      size <= 0)
    return false;
  Int block = channels * bits / 8;
  if (size % block) return false;
  auto* r = new SoundRing;
  r->data = static_cast<Byte*>(std::malloc(size_t(size)));
  std::memset(r->data, (bits == 8) ? 0x80 : 0, size_t(size));  // silence
  r->frames = size / block;
  r->bytes = Byte(bits / 8);
  r->channels = Byte(channels);
  r->is3D = is3D;
  r->global_focus = SoundDevice.globalFocus && SoundDevice.globalFocus();
  r->freq = frequency;
  _format.bytes = Byte(bits / 8);
  _format.channels = Byte(channels);
  _format.block = Byte(block);
  _format.frequency = frequency;
  _format.size = size;
  _format.bit_rate = Int(Min<Long>(Long(frequency) * bits * channels, INT_MAX));
  _buffer = r;
  MutexLocker lock(SoundOutput.lock());
  Buffers.link(r);
  return true;
}

void SoundBuffer::del() {
  if (SoundRing* r = _buffer) {
    {
      MutexLocker lock(SoundOutput.lock());
      Buffers.unlink(r);
    }
    std::free(r->data);
    delete r;
  }
  _format = SoundFormat();
  _lock_data = nullptr;
  _lock_size = 0;
  _buffer = nullptr;
}

Bool SoundBuffer::lock(Int offset, Int size) {
  if (!_buffer || _lock_data) return false;
  Int total = _format.size;
  if (!InRange(offset, total)) return false;
  if (size < 0 || size > total - offset) size = total - offset;
  if (size <= 0) return false;
  _lock_data = _buffer->data + offset;
  _lock_size = size;
  return true;
}

void SoundBuffer::unlock() {
  _lock_data = nullptr;
  _lock_size = 0;
}

void SoundBuffer::play(Bool loop) {
  if (!_buffer) return;
  MutexLocker lock(SoundOutput.lock());
  _buffer->playing = true;
  _buffer->loop = loop;
}

void SoundBuffer::stop() {
  if (!_buffer) return;
  MutexLocker lock(SoundOutput.lock());
  _buffer->playing = false;
}

Bool SoundBuffer::playing() const {
  if (!_buffer) return false;
  MutexLocker lock(SoundOutput.lock());
  return _buffer->playing;
}

Int SoundBuffer::playCursor() const {
  if (!_buffer) return 0;
  MutexLocker lock(SoundOutput.lock());
  // The mix leaves the position at the ring's end when its last frame was the
  // ring's last: that is the start again (or, played once, the rewind).
  Int frame = Int(_buffer->pos >> 32);
  if (frame >= _buffer->frames) frame = _buffer->loop ? frame % _buffer->frames : 0;
  return frame * _format.block;
}

void SoundBuffer::volume(Flt volume) {
  if (!_buffer) return;
  Int level = SoundVolumeLevel(volume);
  Flt gain = Flt(std::pow(10.0, level / 2000.0));
  MutexLocker lock(SoundOutput.lock());
  _buffer->level = level;
  _buffer->gain = gain;
}

void SoundBuffer::speed(Flt speed) {
  if (!_buffer) return;
  Int freq = SoundSpeedFrequency(_format.frequency, speed);
  MutexLocker lock(SoundOutput.lock());
  _buffer->freq = freq;
}

void SoundBuffer::position(const Vec& pos) {
  if (!_buffer) return;
  MutexLocker lock(SoundOutput.lock());
  _buffer->set_pos = pos;
}

void SoundBuffer::velocity(const Vec& vel) {
  if (!_buffer) return;
  MutexLocker lock(SoundOutput.lock());
  _buffer->set_vel = vel;
}

void SoundBuffer::range(Flt range) {
  if (!_buffer) return;
  MutexLocker lock(SoundOutput.lock());
  _buffer->set_min = Max(range, 0.0f);
}

Int SoundBuffer::level() const {
  if (!_buffer) return 0;
  MutexLocker lock(SoundOutput.lock());
  return _buffer->level;
}

Int SoundBuffer::playFrequency() const {
  if (!_buffer) return 0;
  MutexLocker lock(SoundOutput.lock());
  return _buffer->freq;
}

} // namespace ZR
