#pragma once
// The sound layer: the stream decoders, the process's one audio output, and
// our software form of the streaming-buffer path the engine's voices play on.
// The engine includes only this header; no SDL or codec type crosses it.
//
// Sections:
//   DECODERS  formats, the byte source the decoders read, opening and reading
//   OUTPUT    the one SDL audio device and the clients that mix into it
//   DEVICE    the engine's device with its listener, and SoundBuffer
//
// One output per process: SDL opens a single audio device (its dummy driver
// refuses a second one), so every client (the engine's buffers, a mixer of
// the game's sound engine) registers a `SoundMixer` with `SoundOutput` and
// adds its share into one stereo float mix, which the output converts to the
// device's 16-bit samples.

#include <atomic>
#include <cmath>

#include "core/str.h"
#include "core/thread.h"
#include "core/types.h"
#include "math/vec.h"

namespace ZR {

/******************************************************************************/
// DECODERS

enum class SoundCodec : Byte { None, Wav, Flac, Vorbis, Opus, Mp3, Callback };

// PCM produced by a decoder: little-endian, unsigned 8-bit or signed 16-bit
// after decoding (a WAV file may report 3 or 4 bytes per sample, which
// nothing plays). size is in bytes, -1 when unknown.
struct SoundFormat {
  Byte bytes = 0;     // bytes per sample
  Byte channels = 0;
  Byte block = 0;     // channels x bytes: bytes per frame
  Int frequency = 0;  // frames per second
  Int size = 0;
  Int bit_rate = 0;   // of the source, for information
};

// Where decoders read their bytes from. The engine's streams implement it
// over a File (so sounds come from paks); a mixer may implement it over its
// own file callbacks. Positions are absolute byte offsets.
class SoundSource {
 public:
  virtual Int read(Ptr data, Int size) = 0;  // up to size bytes; 0 at the end or on error
  virtual Bool seek(Long pos) = 0;
  virtual Long pos() = 0;
  virtual Long size() = 0;

 protected:
  ~SoundSource() = default;
};

// A library decoder bound to one source. The source is only referenced: when
// the object that holds it moves, `source` re-aims the decoder at it.
class SoundDecoder {
 public:
  virtual ~SoundDecoder() = default;
  virtual Int read(Ptr data, Int size) = 0;  // PCM bytes; 0 or less at the end or on an error
  virtual Bool seek(Long frame) = 0;         // from the start of the sound
  virtual void source(SoundSource& src) = 0;

  // Which decoders exist, in the order they are tried (after WAV).
  static constexpr SoundCodec Order[] = {SoundCodec::Vorbis, SoundCodec::Opus, SoundCodec::Mp3, SoundCodec::Flac};
};

// Once per process, before the first decoder: the libraries' global set-up.
void SoundCodecsInit();

// Our RIFF WAVE reader, from the source's current position. On success the
// format is filled and data_offset is the source position of the first PCM
// byte; any failure leaves the format zeroed.
Bool SoundWavOpen(SoundSource& src, SoundFormat& format, Long& data_offset);

// One library decoder on the source from its current position; null when the
// data is not of that codec (the format is then zeroed).
SoundDecoder* SoundDecoderOpen(SoundCodec codec, SoundSource& src, SoundFormat& format);

// Recognises the data by trying WAV, Vorbis, Opus, MP3 and FLAC in that
// order, rewinding the source to 0 before each but the first. Returns the
// codec (None when no decoder accepts it); decoder is null for WAV, whose
// PCM is read from the source at data_offset.
SoundCodec SoundOpen(SoundSource& src, SoundFormat& format, Long& data_offset, SoundDecoder*& decoder);

/******************************************************************************/
// OUTPUT

// A client of the output. `mix` adds frames of interleaved stereo floats
// (full scale 1.0) at the given rate into out; it runs on SDL's audio thread
// (or on the caller of `SoundOutputClass::render`) under the output lock, so
// it must not wait on anything the main or sound threads hold while they
// take that lock.
class SoundMixer {
 public:
  virtual void mix(Flt* out, Int frames, Int rate) = 0;

 protected:
  ~SoundMixer() = default;
};

// The output's conversion of the float mix to the device's samples: full
// scale 1.0 to 32768, rounded to nearest, clamped.
inline Short SoundSample(Flt v) {
  Flt s = std::nearbyint(v * 32768.0f);
  return Short(Mid(s, -32768.0f, 32767.0f));
}
void SoundToShorts(const Flt* in, Short* out, Int samples);

class SoundOutputClass {
 public:
  static constexpr Int Channels = 2;
  static constexpr Int WantedRate = 44100;

  // Counted: the first open starts SDL's audio and opens the default device
  // (stereo, signed 16-bit; SDL may choose the rate); the last close closes
  // it. open returns whether the device is open.
  Bool open();
  void close();
  Bool opened() const { return _device != 0; }
  Int rate() const { return _rate; }  // frames per second of the device; 0 while closed
  Int deviceChannels() const { return _device_channels; }  // 0 while closed

  // The output devices as SDL lists them on its current driver. While the
  // output is not open, SDL's audio is started just for the question.
  Int deviceCount();
  Str8 deviceName(Int i);     // empty out of range
  Int deviceChannels(Int i);  // 0 when SDL can not tell
  Str8 driverName();          // empty when no driver starts
  Str8 defaultDeviceName();   // empty when SDL can not tell

  // Another device while the output is open (not after the last close):
  // device index i of the list (-1: the default one) with 1..8 channels. The
  // clients stay registered; the mix stays stereo and goes to the front pair
  // (a mono device gets the mean of the two). When that device does not
  // open, the default one is opened in its place and the result is false.
  Bool openDevice(Int index, Int channels);
  // Closes the device but keeps the users and the clients: nothing is mixed
  // until openDevice.
  void closeDevice();

  // Clients mix while registered (up to 8; the process has two); remove
  // returns only when no mix of that client runs, and none starts afterwards.
  void add(SoundMixer& mixer);
  void remove(SoundMixer& mixer);

  // While held, SDL's thread pulls nothing (the device plays silence) and the
  // mix advances only through render: tests step the output by hand.
  void hold(Bool on);
  // out (frames x 2 floats) zeroed, then every client's share added.
  void render(Flt* out, Int frames);

  // Taken around every mix; clients take it to change what their mix reads.
  Mutex& lock() { return _lock; }

 private:
  friend struct SoundOutputThread;
  Mutex _lock;
  Mutex _open_lock;
  Int _users = 0;
  // Read without a lock by the clients' threads.
  std::atomic<UInt> _device{0};
  std::atomic<Int> _rate{0};
  std::atomic<Int> _device_channels{0};
  SoundMixer* _mixers[8] = {};
  Int _mixer_count = 0;
  Flt* _scratch = nullptr;  // the SDL callback's float mix
  Int _scratch_frames = 0;

  void mixLocked(Flt* out, Int frames);
  Bool openLocked(CChar8* name, Int channels);  // under _open_lock
  void closeLocked();
};
extern SoundOutputClass SoundOutput;

/******************************************************************************/
// DEVICE

// The engine's sound device: the output seen as one device with a 3D
// listener. The listener is at the origin looking along +z with +y up until
// someone changes it; changed properties reach the 3D buffers at the next
// commit. The engine's start and shut (InitSound, ShutSound) drive it under
// `lock`.
struct SoundDeviceClass {
  enum : UInt { LISTENER_POS = 1, LISTENER_VEL = 2, LISTENER_ORIENT = 4 };

  Vec listener_front{0, 0, 1};
  Vec listener_up{0, 1, 0};
  Vec listener_pos{0, 0, 0};
  Vec listener_vel{0, 0, 0};
  UInt listener_changes = LISTENER_ORIENT;  // changed only atomically

  std::atomic<Bool> initialised{false};  // the engine's sound is started
  std::atomic<Bool> available{false};    // the output is open: buffers can be made
  Mutex lock;                            // the device lock

  // The application's focus, filled by its owner. A buffer made while
  // globalFocus() says no (null: no) is silent whenever active() says the
  // application has not the focus (null: it has).
  Bool (*active)() = nullptr;
  Bool (*globalFocus)() = nullptr;

  Bool create();  // opens the output and the listener; true when sound is available
  void del();     // closes them; buffers still alive go silent
  Bool listener() const { return _listener; }
  // Sends the changed listener properties and commits every deferred 3D
  // setting of the buffers. Called by the sound thread once per pass.
  void commitListener();

 private:
  Bool _listener = false;
};
extern SoundDeviceClass SoundDevice;

// Volume as the buffer takes it: hundredths of a decibel, 10000 x v^0.1 -
// 10000 rounded (halves away from zero), so 1 is 0 and 0 is -10000; the gain
// applied is 10^(level / 2000). Speed: the frequency x s rounded, clamped to
// 100..200000.
Int SoundVolumeLevel(Flt volume);
Int SoundSpeedFrequency(Int frequency, Flt speed);

struct SoundRing;

// One streaming buffer: a ring of PCM that the output plays from its play
// cursor onwards, looping or once, at its own frequency (resampled to the
// device), with a volume and either a centred stereo image or, for a 3D
// buffer, a distance gain (inverse distance beyond the minimum distance) and
// a pan from the direction in the listener's frame. The writer locks the part
// the cursor is not in and fills it.
class SoundBuffer {
 public:
  SoundBuffer() = default;
  ~SoundBuffer() { del(); }
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // Refused (false, the buffer zeroed) without an available device, or for a
  // frequency <= 0, bits other than 8 and 16, channels other than 1 and 2, a
  // size <= 0 or not a whole number of frames.
  Bool create(Int frequency, Int bits, Int channels, Int size, Bool is3D);
  void del();  // stops, releases, zeroes every field
  Bool created() const { return _buffer != nullptr; }

  // Fails without a buffer or while a lock is held; size < 0 means to the end.
  // The region never wraps: it is cut at the end of the buffer.
  Bool lock(Int offset, Int size);
  void unlock();
  Byte* lockData() const { return _lock_data; }
  Int lockSize() const { return _lock_size; }

  void play(Bool loop);  // from the current position
  void stop();           // the position stays
  Int playCursor() const;  // bytes; follows what the output has consumed; 0 without a buffer
  Bool playing() const;

  void volume(Flt volume);     // 0..1, mapped by SoundVolumeLevel
  void speed(Flt speed);       // the play frequency, by SoundSpeedFrequency
  void position(const Vec& pos);  // 3D, applied at the next listener commit
  void velocity(const Vec& vel);  // 3D, applied at the next listener commit (kept, not heard)
  void range(Flt range);          // 3D minimum distance = max(range, 0), at the next commit

  Int level() const;          // the volume level in hundredths of a decibel
  Int playFrequency() const;  // the frequency after speed

  // The buffer's format: size in bytes, bit rate = frequency x bits x channels.
  const SoundFormat& format() const { return _format; }
  Byte bytes() const { return _format.bytes; }
  Byte channels() const { return _format.channels; }
  Byte block() const { return _format.block; }
  Int frequency() const { return _format.frequency; }
  Int size() const { return _format.size; }
  Int bitRate() const { return _format.bit_rate; }

 private:
  SoundFormat _format;
  Byte* _lock_data = nullptr;
  Int _lock_size = 0;
  SoundRing* _buffer = nullptr;
};

} // namespace ZR
