// Sections:
//   STATE      the sound system's globals and settings
//   VOICES     reset, stream access, end, fills and the cursor time
//   PASS       the sound thread's pass
//   HANDLES    SoundHandle and SoundPlay
//   START      InitSound, ShutSound and the thread

#include "app/sound_voice.h"
#include "core/global_order.h"

#include "app/application.h"
#include "app/playlist.h"
#include "app/state.h"
#include "core/log.h"
#include "core/mem_x.h"
#include "core/time.h"
#include "math/random.h"
#include "math/scalar.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace ZR {

/******************************************************************************/
// STATE

namespace {

constexpr Int MaxVoices = 16;          // buffers handed out per pass (negative: no limit)
constexpr Flt MinPriority = 0.03f;     // voices below it get no buffer
constexpr Flt SoundingBonus = 0.012f;  // keeps a sounding voice ahead of an equal newcomer
constexpr Int VoiceThreads = 1;        // threads processing the audible voices
constexpr Flt MasterVolume = 1;
constexpr Flt GroupVolume[4] = {1, 1, 1, 1};
constexpr Int MaxFrequency = 192000;   // the highest rate a voice gets a buffer for

Flt GroupBias[4] = {0, 0, 0, 0};  // group 1 (music) gets 1 when the thread starts

Memx<SoundVoice> Voices ZR_GLOBAL(SoundThread)(32);
Memc<SoundVoice*> ActiveVoices ZR_GLOBAL(SoundThread);
Mutex VoiceLock ZR_GLOBAL(SoundThread);
Mutex StreamLock ZR_GLOBAL(SoundThread);
Thread SoundThread ZR_GLOBAL(SoundThread);
ThreadEvent SoundEvent ZR_GLOBAL(SoundThread);
WorkerPool SoundPool ZR_GLOBAL(SoundThread);
ZR_GLOBAL_MARK(SoundThread);

Dbl PreviousTime = 0;

// Fields the main thread writes while the sound thread reads them.
Flt Get(const Flt& x) { return std::atomic_ref<Flt>(const_cast<Flt&>(x)).load(); }
void Set(Flt& x, Flt v) { std::atomic_ref<Flt>(x).store(v); }
Bool Get(const Bool& x) { return std::atomic_ref<Bool>(const_cast<Bool&>(x)).load(); }
void Set(Bool& x, Bool v) { std::atomic_ref<Bool>(x).store(v); }
UInt Changes(const SoundVoice& v) { return std::atomic_ref<UInt>(const_cast<UInt&>(v.changes)).load(); }

Flt EffectiveSpeed(const SoundVoice& v) {
  Flt s = Get(v.speed);
  return (v.volume_group == 1 || v.volume_group == 2) ? s : s * Time.speed();
}

/******************************************************************************/
// VOICES

// Opens the stream on first use. A named sound is opened outside every lock
// and swapped in under the stream lock, unless someone settled it meanwhile.
// A failed opening still counts as settled.
void OpenStream(SoundVoice& v) {
  if (Get(v.stream_open) || Get(v.finished)) return;
  if (v.name.is()) {
    SoundStream temp;
    temp.open(v.name);
    MutexLocker lock(StreamLock);
    if (!Get(v.stream_open) && !Get(v.finished)) {
      Swap(temp, v.stream);
      Set(v.stream_open, true);
    }
  } else {
    MutexLocker lock(StreamLock);
    if (!Get(v.stream_open) && !Get(v.finished)) {
      if (SoundCallback* c = v.callback) {
        v.callback = nullptr;
        v.stream.open(c);
      }
      Set(v.stream_open, true);
    }
  }
}

void ReleaseStream(SoundVoice& v) {
  if (Get(v.stream_open)) {
    v.stream.del();
    return;
  }
  MutexLocker lock(StreamLock);
  v.stream.del();
  if (SoundCallback* c = v.callback) {
    v.callback = nullptr;
    c->del();
  }
}

// A voice stops for good; a fire-and-forget one is removed at the next pass.
void End(SoundVoice& v) {
  Set(v.finished, true);
  v.buffer.del();
  ReleaseStream(v);
  v.reset();
  if (Changes(v) & SoundVoice::CHANGE_AUTO_REMOVE) AtomicSetBits(v.changes, SoundVoice::CHANGE_REMOVE);
}

// The time is stored against the value read earlier, so that a time set from
// outside in between is not lost.
void StoreTime(SoundVoice& v, Flt expected, Flt t) { AtomicCAS(v.time, expected, t); }

// p within [0, size): the place of a byte in a looping stream; 0 for size 0.
Long Wrapped(Long p, Long size) { return size ? ((p % size) + size) % size : 0; }

// The stream time at the buffer's play cursor.
Flt CursorTime(SoundVoice& v) {
  Long p = v.write_pos;
  if (v.filled_half != 255) {
    Long c = v.buffer.playCursor(), h = v.buffer.size() / 2;
    if (v.filled_half == 1) p = p - 2 * h + c;
    else p = (c < h) ? p - h + c : p - 3 * h + c;
  }
  Long size = v.stream.size();
  if (v.loop && size >= 0) p = Wrapped(p, size);
  Dbl rate = Dbl(v.stream.block()) * v.stream.frequency();
  return rate ? Flt(p / rate) : 0;
}

// Streams n bytes into the locked region: the stream's bytes from the write
// position, silence before its start and after its end (which starts the end
// count), wrapping when looping.
void StreamFill(SoundVoice& v, Byte* out, Int n) {
  SoundStream& s = v.stream;
  Long size = s.size();
  Byte silence = (s.bytes() == 1) ? 0x80 : 0;
  Long p = v.write_pos;  // wide: silence may run on past the end of the largest sound
  auto wrap = [&] {
    if (size >= 0 && v.loop) p = Wrapped(p, size);
  };
  while (n > 0) {
    wrap();
    Int quiet = 0;
    if (v.end_count) {
      quiet = n;
    } else if (p < 0) {
      quiet = Int(Min(-p, Long(n)));
    } else if (size >= 0 && p >= size) {
      v.end_count = 2;
      quiet = n;
    }
    if (quiet) {
      std::memset(out, silence, size_t(quiet));
      out += quiet;
      n -= quiet;
      p += quiet;
      continue;
    }
    Int want = (size >= 0) ? Int(Min(size - p, Long(n))) : n;
    Int got = (p <= INT_MAX && s.setPos(Int(p))) ? s.read(out, want) : 0;
    if (got <= 0) {
      v.end_count = 2;  // the next turn writes silence
      continue;
    }
    got = Min(got, want);
    out += got;
    n -= got;
    p += got;
  }
  wrap();
  v.write_pos = Int(Mid<Long>(p, INT_MIN, INT_MAX));
}

// Fills half h; fails once the end count runs out, after the silence played.
Bool FillHalf(SoundVoice& v, Int h) {
  if (v.end_count && --v.end_count == 0) return false;
  v.filled_half = Byte(h);
  Int half = v.buffer.size() / 2;
  if (!v.buffer.lock(h * half, half)) return false;
  StreamFill(v, v.buffer.lockData(), v.buffer.lockSize());
  v.buffer.unlock();
  return true;
}

void ApplySpeed(SoundVoice& v) {
  v.effective_speed = EffectiveSpeed(v);
  v.buffer.speed(Mid(v.effective_speed, 0.0f, 2.0f));
}

// Applies the changes taken from the change bits to the buffer.
void ApplyChanges(SoundVoice& v, UInt taken) {
  if (taken & SoundVoice::CHANGE_POS) v.buffer.position(v.position);
  if (taken & SoundVoice::CHANGE_VEL) v.buffer.velocity(v.velocity);
  if (taken & SoundVoice::CHANGE_RANGE) v.buffer.range(v.range);
  if (taken & SoundVoice::CHANGE_VOLUME)
    v.buffer.volume(Get(v.fade) * Get(v.volume) * GroupVolume[v.volume_group] * MasterVolume);
  if (taken & SoundVoice::CHANGE_SPEED) ApplySpeed(v);
  if (taken & SoundVoice::CHANGE_MOVE) {
    SoundStream& s = v.stream;
    Int block = s.block();
    Long p = std::llround(Dbl(block) * Get(v.time) * s.frequency());
    p -= Wrapped(p, block);
    p = Mid<Long>(p, INT_MIN, INT_MAX);
    if (v.end_count && v.write_pos >= s.size() && p < s.size()) v.end_count = 0;
    v.write_pos = Int(p);
  }
}

// One audible voice, on the sound thread or a worker: its buffer made when
// missing, its changes applied, and the half the cursor left refilled.
void ProcessVoice(SoundVoice& v) {
  // What a new buffer takes from the voice.
  constexpr UInt Settings = SoundVoice::CHANGE_POS | SoundVoice::CHANGE_VEL | SoundVoice::CHANGE_RANGE |
                            SoundVoice::CHANGE_VOLUME | SoundVoice::CHANGE_SPEED | SoundVoice::CHANGE_MOVE;
  if (!v.buffer.created()) {
    OpenStream(v);
    SoundStream& s = v.stream;
    Int freq = s.frequency();
    // A rate from a damaged header must not overflow the buffer's size.
    if (freq < 1 || freq > MaxFrequency) return End(v);
    Int frames = freq * 208 / 1000;  // about 208 ms in two equal halves
    frames += frames & 1;
    if (!v.buffer.create(freq, s.bytes() * 8, s.channels(), frames * s.block(), v.is3D)) return End(v);
    AtomicSetBits(v.changes, Settings);
  }
  constexpr UInt Applied = Settings | SoundVoice::CHANGE_TIME_SET;
  UInt taken = 0;
  if (Changes(v) & ~4u) {
    taken = AtomicClearBits(v.changes, Applied) & Applied;
    ApplyChanges(v, taken);
  }
  if (!v.sounding) {
    if (!FillHalf(v, 0) || !FillHalf(v, 1)) return End(v);
    v.sounding = true;
    v.buffer.play(true);  // a ring
    return;
  }
  Flt before = Get(v.time);
  Int c = v.buffer.playCursor(), h = v.buffer.size() / 2;
  if ((v.filled_half == 1) ? c >= h : c < h) {
    if (!FillHalf(v, v.filled_half ^ 1)) return End(v);
  }
  if (!(taken & (SoundVoice::CHANGE_MOVE | SoundVoice::CHANGE_TIME_SET))) StoreTime(v, before, CursorTime(v));
}

// Fades, the removal request and the priority. True: remove the voice.
Bool UpdateVoice(SoundVoice& v, Flt dt) {
  Flt fade_speed = Get(v.fade_speed);
  if (fade_speed != 0) {
    Flt fade = Get(v.fade) + dt * fade_speed;
    if (fade > 1) {
      Set(v.fade, 1);
      Set(v.fade_speed, 0);
    } else if (fade < 0) {
      End(v);
    } else {
      Set(v.fade, fade);
    }
    AtomicSetBits(v.changes, SoundVoice::CHANGE_VOLUME);
  }
  if (Changes(v) & SoundVoice::CHANGE_REMOVE) {
    End(v);
    return true;
  }
  if (!Get(v.play)) {
    v.priority = -1;
    return false;
  }
  // The fade and the group volume do not enter the priority.
  Flt priority = Get(v.volume);
  if (v.is3D) {
    Flt dist = Dist(SoundDevice.listener_pos, v.position);
    if (dist > v.range) priority = v.range / dist * priority;
  }
  priority += GroupBias[v.volume_group];
  if (v.sounding) priority += SoundingBonus;
  v.priority = priority;
  return false;
}

// A voice without a buffer this pass.
void SilentVoice(SoundVoice& v, Flt dt) {
  if (Get(v.finished)) return;
  if (v.sounding) {
    Flt before = Get(v.time);
    if (!(Changes(v) & (SoundVoice::CHANGE_MOVE | SoundVoice::CHANGE_TIME_SET))) StoreTime(v, before, CursorTime(v));
    v.sounding = false;
    v.filled_half = 255;
    v.buffer.del();
    return;
  }
  if (!Get(v.play) || v.loop) return;  // a looping voice keeps its time
  if (Changes(v) & SoundVoice::CHANGE_SPEED) {
    AtomicClearBits(v.changes, SoundVoice::CHANGE_SPEED);
    ApplySpeed(v);
  }
  Flt before = Get(v.time), t = before + v.effective_speed * dt;
  StoreTime(v, before, t);
  OpenStream(v);
  // A generated sound may not know its length (size -1): its time never
  // reaches an end, and only its reads can end it.
  if (v.stream.size() >= 0 && t >= v.stream.length()) End(v);
}

Int ByPriority(const SoundVoice& a, const SoundVoice& b) {
  return (a.priority > b.priority) ? -1 : (a.priority < b.priority) ? 1 : 0;
}

} // namespace

SoundVoice::~SoundVoice() {
  buffer.del();
  stream.del();
  if (callback) callback->del();
}

void SoundVoice::reset() {
  Set(play, false);
  sounding = loop = is3D = false;
  filled_half = 255;
  end_count = 0;
  volume_group = 0;
  write_pos = 0;
  Set(volume, 1);
  Set(speed, 1);
  effective_speed = 1;
  range = 1;
  Set(fade, 1);
  Set(time, 0);
  Set(fade_speed, 0);
  priority = -1;
  position.zero();
  velocity.zero();
}

/******************************************************************************/
// PASS

void SoundPass() {
  PlaylistUpdate();
  ActiveVoices.clear();
  Dbl now = Time.curTimeD();
  Flt dt = Flt(now - PreviousTime);
  PreviousTime = now;
  {
    MutexLocker lock(VoiceLock);
    for (Int i = Voices.elms() - 1; i >= 0; --i)
      if (UpdateVoice(Voices[i], dt)) Voices.removeValid(i);
    Voices.sort(ByPriority);
    Int taken = 0;
    if (SoundDevice.available)
      for (; taken < Voices.elms(); ++taken) {
        SoundVoice& v = Voices[taken];
        if (v.priority < MinPriority || (MaxVoices >= 0 && taken >= MaxVoices)) break;
        ActiveVoices.New() = &v;
      }
    for (Int i = taken; i < Voices.elms(); ++i) SilentVoice(Voices[i], dt);
  }
  if (VoiceThreads > 1 && ActiveVoices.elms() > 1) {
    if (SoundPool.threads() != VoiceThreads - 1) SoundPool.create(VoiceThreads - 1);
    SoundPool.processData(ActiveVoices.data(), ActiveVoices.elms(), Int(sizeof(Ptr)),
                          [](Ptr voice, Ptr, Int) { ProcessVoice(*static_cast<SoundVoice*>(voice)); }, nullptr,
                          VoiceThreads, true);
  } else {
    for (SoundVoice* v : ActiveVoices) ProcessVoice(*v);
  }
  SoundDevice.commitListener();
}

Int SoundVoiceCount(Int* sounding) {
  MutexLocker lock(VoiceLock);
  if (sounding) {
    *sounding = 0;
    for (Int i = 0; i < Voices.elms(); ++i) *sounding += Voices[i].sounding;
  }
  return Voices.elms();
}

/******************************************************************************/
// HANDLES

namespace {

Bool Running() { return SoundDevice.initialised; }

SoundVoice* NewVoice(const Str& name, SoundCallback* callback, Bool is3D, Int group) {
  SoundVoice& v = Voices.New();
  v.name = name;
  v.callback = callback;
  v.is3D = is3D;
  v.volume_group = Byte(Mid(group, 0, 3));
  v.effective_speed = EffectiveSpeed(v);
  return &v;
}

void SetVolume(SoundVoice& v, Flt volume) {
  Flt vol = Sat(volume);
  if (vol != Get(v.volume)) {
    Set(v.volume, vol);
    AtomicSetBits(v.changes, SoundVoice::CHANGE_VOLUME);
  }
}

} // namespace

void SoundHandle::create(const Str& name, SoundCallback* callback, Bool is3D, Int volume_group) {
  del();
  if ((name.is() || callback) && Running()) {
    MutexLocker lock(VoiceLock);
    _voice = NewVoice(name, callback, is3D, volume_group);
  } else if (callback) {
    callback->del();
  }
}

void SoundHandle::create(const Str& name, Bool loop, Flt volume, Int volume_group) {
  if (!name.is()) {
    del();
    return;
  }
  create(name, nullptr, false, volume_group);
  if (!_voice) return;
  MutexLocker lock(VoiceLock);
  _voice->loop = loop;
  SetVolume(*_voice, volume);
}

void SoundHandle::del() {
  if (_voice && Running()) AtomicSetBits(_voice->changes, SoundVoice::CHANGE_REMOVE);
  _voice = nullptr;
}

void SoundHandle::play() {
  if (_voice && Running()) Set(_voice->play, true);
}

Bool SoundHandle::playing() const { return _voice && Running() && Get(_voice->play); }

void SoundHandle::fadeIn(Flt time) {
  if (!_voice || !Running()) return;
  if (time >= 0.0002f) {
    Set(_voice->fade_speed, 1 / time);
  } else {
    Set(_voice->fade_speed, 0);
    Set(_voice->fade, 1);
    AtomicSetBits(_voice->changes, SoundVoice::CHANGE_VOLUME);
  }
}

void SoundHandle::fadeInFromSilence(Flt time) {
  if (!_voice || !Running()) return;
  if (time >= 0.0002f) {
    Set(_voice->fade, 0);
    Set(_voice->fade_speed, 1 / time);
  } else {
    fadeIn(time);
  }
}

void SoundHandle::fadeOut(Flt time) {
  if (!_voice || !Running()) return;
  if (time >= 0.0002f) {
    Set(_voice->fade_speed, -1 / time);
  } else {
    Set(_voice->fade, 0);
    Set(_voice->fade_speed, -1);
  }
}

Flt SoundHandle::time() const { return (_voice && Running()) ? Get(_voice->time) : 0; }

Flt SoundHandle::length() const {
  if (!_voice || !Running()) return 0;
  OpenStream(*_voice);
  return _voice->stream.length();
}

Int SoundHandle::raw() const {
  Flt len = length();
  if (!len) return 0;
  return Int(Dbl(time()) / len * _voice->stream.size());
}

void SoundHandle::raw(Int raw) {
  Flt len = length();
  if (!_voice || !Running()) return;
  Int size = _voice->stream.size();
  Flt t = size ? Flt(Dbl(len) / size * raw) : 0;
  if (t != Get(_voice->time)) {
    // In this order, so the thread never overwrites the new time.
    AtomicSetBits(_voice->changes, SoundVoice::CHANGE_TIME_SET);
    Set(_voice->time, t);
    AtomicSetBits(_voice->changes, SoundVoice::CHANGE_MOVE);
  }
}

void SoundPlay(const Str& name, SoundCallback* callback, Flt volume, Int volume_group, Flt speed) {
  if (!SoundDevice.available) {
    if (callback) callback->del();
    return;
  }
  MutexLocker lock(VoiceLock);
  SoundVoice& v = *NewVoice(name, callback, false, volume_group);
  AtomicSetBits(v.changes, SoundVoice::CHANGE_AUTO_REMOVE);
  SetVolume(v, volume);
  Flt s = Max(speed, 0.0f);
  if (s != Get(v.speed)) {
    Set(v.speed, s);
    AtomicSetBits(v.changes, SoundVoice::CHANGE_SPEED);
  }
  Set(v.play, true);
}

void SoundPlay(const UID& id, Flt volume, Int volume_group, Flt speed) {
  if (!id.valid()) return;
  SoundPlay(id.asFileName(), nullptr, volume, volume_group, speed);
}

/******************************************************************************/
// START

namespace {

// The output reads these from its own thread: plain reads of the
// application's flags.
Bool ApplicationActive() { return !StateHook.active || StateHook.active(); }
Bool ApplicationRunsInactive() { return (Application.flags & APPF_RUN_INACTIVE) != 0; }

Bool SoundThreadFunc(Thread& thread) {
  SoundEvent.wait(26);
  if (thread.wantStop()) return false;
  SoundPass();
  return true;
}

} // namespace

void SoundWake() { SoundEvent.signal(); }

void SoundThreadStart() {
  GroupBias[1] = 1;
  PreviousTime = Time.curTimeD();
  // The shuffle draws from its own generator: the shared one belongs to the main thread.
  PlaylistRandom = Randomizer(UID(Random.next(), Random.next(), Random.next(), Random.next()));
  SoundThread.create(SoundThreadFunc, nullptr, 2);
}

void SoundThreadStop() {
  SoundThread.stop();
  SoundEvent.signal();
  SoundEvent.signal();
  SoundThread.del();
  SoundPool.del();  // its workers, fed by the sound thread alone, end with it, not at the process's exit
  MutexLocker voices(VoiceLock);
  MutexLocker device(SoundDevice.lock);
  ActiveVoices.del();
  Voices.del();
}

void InitSound() {
  if (SoundDevice.initialised) return;
  if (LogInit) LogLine(Str("InitSound"));
  MutexLocker lock(SoundDevice.lock);
  SoundDevice.initialised = true;
  SoundDevice.active = ApplicationActive;
  SoundDevice.globalFocus = ApplicationRunsInactive;
  SoundDevice.create();
  SoundThreadStart();
}

void ShutSound() {
  SoundDevice.available = false;
  SoundDevice.initialised = false;
  SoundThreadStop();
  PlaylistShut();
  MutexLocker lock(SoundDevice.lock);
  SoundDevice.del();
}

} // namespace ZR
