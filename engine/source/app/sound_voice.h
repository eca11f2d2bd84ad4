#pragma once
// The engine's own sounds. Every sound is a `SoundVoice`: a stream, its play
// state and, while it is audible, one streaming buffer that it refills half
// by half. One high-priority sound thread owns every voice: once per frame
// (or every 26 ms) it advances fades, ranks the voices, gives buffers to the
// 16 most important, lets the others run on silently (so that one coming
// back resumes where it would have been), keeps the audible buffers filled
// and removes finished voices.
//
// The main thread creates voices (`SoundPlay`, `SoundHandle`) and changes
// them through handles; what the sound thread reads of those writes is atomic
// and flagged by change bits. Locks, always taken in this order: the voice
// list, then the device or the stream lock.

#include "app/sound_stream.h"
#include "core/str.h"
#include "core/uid.h"
#include "math/vec.h"

namespace ZR {

struct SoundVoice {
  // Change bits.
  enum : UInt {
    CHANGE_POS = 1,
    CHANGE_VEL = 2,
    CHANGE_RANGE = 8,
    CHANGE_VOLUME = 16,
    CHANGE_SPEED = 32,
    CHANGE_MOVE = 64,         // move the stream to the time
    CHANGE_TIME_SET = 128,    // the time was set from outside: this pass keeps it
    CHANGE_REMOVE = 256,      // remove at the next pass
    CHANGE_AUTO_REMOVE = 512, // remove by itself once finished (fire-and-forget)
  };

  Bool play = false;         // should be heard (set by the main thread, atomically)
  Bool sounding = false;     // owns a playing buffer now
  Bool loop = false;
  Bool is3D = false;
  Bool stream_open = false;  // the opening of the stream is settled (atomic)
  Bool finished = false;     // ended for good (atomic)
  Byte filled_half = 255;    // the buffer half filled last; 255 without a buffer
  Byte end_count = 0;        // 2 when the stream ran out; counts down at each half fill
  Byte volume_group = 0;     // 0..3
  Int write_pos = 0;         // stream byte after the last one written to the buffer
  UInt changes = 0;          // changed only atomically
  Flt volume = 1;
  Flt speed = 1;             // requested playback speed
  Flt effective_speed = 1;   // speed x the game speed for groups 0 and 3
  Flt range = 1;             // 3D: full volume up to this distance
  Flt time = 0;              // play position in seconds
  Flt fade = 1;
  Flt fade_speed = 0;        // per second
  Flt priority = -1;         // computed each pass; -1 when not playing
  Vec position{0, 0, 0}, velocity{0, 0, 0};
  Str name;                  // empty for a generated sound
  SoundCallback* callback = nullptr;  // a generated sound until its stream opens
  SoundStream stream;
  SoundBuffer buffer;

  SoundVoice() = default;
  ~SoundVoice();
  SoundVoice(const SoundVoice&) = delete;
  SoundVoice& operator=(const SoundVoice&) = delete;

  void reset();  // the values of a new voice; stream_open and finished stay
};

// A voice seen from the main thread. It does not own the voice's memory:
// releasing it marks the voice for removal by the sound thread. Every
// operation does nothing (or returns 0) without a voice or while the engine's
// sound is not started.
class SoundHandle {
 public:
  SoundHandle() = default;
  ~SoundHandle() { del(); }
  SoundHandle(const SoundHandle&) = delete;
  SoundHandle& operator=(const SoundHandle&) = delete;

  // Releases the current voice first. A new voice does not play until `play`.
  void create(const Str& name, SoundCallback* callback, Bool is3D, Int volume_group);
  void create(const Str& name, Bool loop, Flt volume, Int volume_group);  // an empty name only releases
  void del();

  void play();
  Bool playing() const;
  void fadeIn(Flt time);             // the fade rises from where it is
  void fadeInFromSilence(Flt time);
  void fadeOut(Flt time);            // the voice ends when the fade falls below 0
  Flt time() const;                  // seconds
  Flt length() const;                // seconds; opens the stream when needed
  Int raw() const;                   // stream bytes at the time
  void raw(Int raw);                 // moves the time to that stream byte

  SoundVoice* voice() const { return _voice; }
  friend void Swap(SoundHandle& a, SoundHandle& b) { Swap(a._voice, b._voice); }

 private:
  SoundVoice* _voice = nullptr;
};

// Fire-and-forget: plays the sound once at that volume (0..1), volume group
// (0..3) and speed, when a device is available; otherwise a given callback
// is released at once. A zero id plays nothing.
void SoundPlay(const Str& name, SoundCallback* callback, Flt volume = 1, Int volume_group = 0, Flt speed = 1);
void SoundPlay(const UID& id, Flt volume = 1, Int volume_group = 0, Flt speed = 1);

// The engine's sound start and shut, from the application's init and shut.
// Without a device the sound thread still runs: voices made through handles
// then run on silently, and SoundPlay does nothing.
void InitSound();
void ShutSound();

void SoundWake();  // the once-per-frame wake-up of the sound thread
void SoundThreadStart();
void SoundThreadStop();  // also deletes every voice
// Voices alive and, of them, those holding a buffer now.
Int SoundVoiceCount(Int* sounding = nullptr);
// One pass of the sound thread, without its wait. Tests stop the thread and
// step the passes themselves with Time's driven clock.
void SoundPass();

} // namespace ZR
