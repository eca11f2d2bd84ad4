#pragma once
// The sound engine's insides, shared by its files: the records behind the
// handles, file access and streams, the engine state with its two threads,
// and the mix.
//
// Who touches what. A record's control (what the game set) and the lists
// are changed under the state lock. The mix thread copies the controls into
// its voices at the start of each block and reports back at its end, both
// under that lock; in between it works on its own copies, without the lock,
// so that nothing of the game (a DSP object's chain lock, the physics lock
// behind the occlusion callback, the pak lock behind the file callbacks) is
// ever run under it. Records are freed only by the mixer, at the start of a
// block, once no handle and no loader holds them; after close the handles
// free what they still hold.

#include <atomic>
#include <vector>

#include "core/thread.h"
#include "platform/sound/brel.h"
#include "platform/sound/sound.h"

namespace Brel::Engine {

constexpr Int TimeRate = 44100;  // the interface's time unit, in samples a second
constexpr Int Block = 512;       // frames mixed at a time
constexpr Flt MinDistance = 1, FadeDistance = 80, MaxDistance = 100;
constexpr Flt SpeedOfSound = 343;  // world units (metres) a second
constexpr Flt OccludedGain = 0.3f;
constexpr Flt OcclusionSeconds = 0.1f;  // between two questions, and to move from free to blocked
constexpr Flt MinSpeed = 1.0f / 256, MaxSpeed = 256;

/******************************************************************************/
// Files

// The file callbacks a file is opened with. The inactive table reads disk
// files by their path.
struct IoTable {
  io::ReadFunc read = nullptr;
  io::EndFunc end = nullptr;
  io::ExistsFunc exists = nullptr;
  io::PositionFunc pos = nullptr;
  io::SeekFunc seek = nullptr;
  io::OpenFunc open = nullptr;
  io::CloseFunc close = nullptr;
};
const IoTable& DiskIo();

// One file opened through a table, as the decoders' byte source.
class FileSource final : public ZR::SoundSource {
 public:
  ~FileSource() { close(); }
  Bool open(const IoTable& io, CChar8* name);
  void close();
  Int read(Ptr data, Int size) override;
  Bool seek(Long pos) override;
  Long pos() override;
  Long size() override { return _size; }
  Long length() const { return _size; }

 private:
  IoTable _io;
  Ptr _handle = nullptr;
  Bool _open = false;
  Long _size = 0;
};

// A sound file being decoded: our WAV reader or one of the library decoders,
// and a window of decoded frames (16-bit, interleaved) that moves forward as
// the mix reads.
class Stream {
 public:
  ~Stream();
  // False when the file does not open or no decoder reads it, or when its
  // PCM is of a width nothing plays.
  Bool open(const IoTable& io, CChar8* name);

  Int channels() const { return _format.channels; }
  Int rate() const { return _format.frequency; }
  Long frames() const;  // -1 when the format does not say

  // The window: frames [start, start + count), then eof when the file ended
  // right after them.
  const Short* window() const { return _window.data(); }
  Long start() const { return _start; }
  Int count() const { return _count; }
  Bool eof() const { return _eof; }

  // Keeps frames from `from` on and decodes until the window holds `need`
  // of them (fewer at the end of the file, at most Capacity). Moving back
  // seeks.
  void ensure(Long from, Int need);
  void seek(Long frame);  // the window empties and starts at frame
  // Decodes up to frames frames into out (the whole-sound load); the count.
  Int read(Short* out, Int frames);

  static constexpr Int Capacity = 8192;

 private:
  FileSource _file;
  ZR::SoundDecoder* _decoder = nullptr;
  ZR::SoundFormat _format;
  Long _data_offset = 0, _data_read = 0;  // WAV
  std::vector<Short> _window;
  std::vector<Byte> _raw;
  Long _start = 0;
  Int _count = 0;
  Bool _eof = false;
};

/******************************************************************************/
// Records

struct ChannelRec {
  ChannelRec* next = nullptr;  // the engine's list
  ChannelRec* parent = nullptr;
  ZR::Str8 name;
  Flt volume = 1;
  Bool reverb = false;
  Bool handle = true;  // a handle holds it
  Bool listed = true;  // the engine lists it; after close the handle frees it
  // As the last block's start computed them: the volumes from here up to
  // the master channel (its own excluded), and whether the reverb hears it.
  Flt gain = 1;
  Bool send = false;
};

enum class Load : Byte { Queued, Loading, Ready, Failed };
enum class Play : Byte { Stopped, Playing, Paused };

// What the game set, under the state lock.
struct Control {
  Play state = Play::Stopped;
  UInt serial = 0;  // counts play, pause and stop: the mix's report of an older state is dropped
  Flt volume = 1;
  Int fade_ms = -1;  // a volume change the mix has not taken yet; -1 none
  Bool fade_stop = false;
  Bool rewind = false;
  Flt seek = -1;  // a setTime the mix has not taken yet, in TimeRate samples; -1 none
  Flt speed = 1;
  Vec pos, vel, last_pos;
  Bool measured = false;  // last_pos holds the position at the last update
  Bool is2D = false, doppler = true, loop = false, occlusion = false;
};

// The mix thread's own state of a sound.
struct Voice {
  Bool playing = false;
  Bool fresh = true;   // starts with the next block: its gains start where they are aimed
  Bool reseek = false; // a stream must seek to pos before it reads
  Bool ended = false;  // stopped by itself in the last block (end or fade)
  UInt serial = 0;
  Dbl pos = 0;  // in the sound's own frames
  Flt volume = 1, fade_to = 1, fade_step = 0;
  Int fade_left = 0;  // frames
  Bool fade_stop = false;
  Flt speed = 1;
  Vec pos3, vel;
  Bool is2D = false, doppler = true, loop = false, occlusion = false;
  Flt chan_gain = 1;
  Bool send = false;
  Flt ol = 0, or_ = 0;  // placement gains (channels, distance, side, occlusion) at the end of the last block
  Flt occ = 0, occ_target = 0;  // 0 free .. 1 blocked
  Int occ_wait = 0;             // frames until the next question
  Flt muffle = 0;               // the occlusion low pass's memory
};

struct SoundRec {
  SoundRec* next = nullptr;  // the engine's list
  ZR::Str8 name;
  Bool streaming = false;
  Bool handle = true, listed = true;
  Load load = Load::Queued;
  ChannelRec* channel = nullptr;
  // The sound, set by the loader before it marks the record ready; read by
  // the mix thread after that (the memory PCM never changes again).
  Int channels = 0, rate = 0;
  Long frames = -1;
  std::vector<Short> pcm;
  Stream* stream = nullptr;
  std::atomic<DSP::dspObject*> dsp{nullptr};
  Control ctl;
  Dbl time = 0;  // the play position in frames, as the last block left it
  Voice voice;

  ~SoundRec() { delete stream; }
};

/******************************************************************************/
// Reverb

struct Reverb {
  static constexpr Int Combs = 8, Passes = 4;
  struct Line {
    std::vector<Flt> buf;
    Int at = 0;
    Flt store = 0;  // a comb's damping memory
  };
  Line comb[2][Combs], pass[2][Passes];
  Int rate = 0;
  Flt feedback = 0, damp = 0, wet = 0;

  void setup(Int rate, Int preset);  // the lines for the rate, cleared when they change
  void clear();
  // The mean of the stereo send becomes the input; the wet stereo output is added to out.
  void run(const Flt* send, Flt* out, Int frames);
};

/******************************************************************************/
// Output

// The frames the mix thread has mixed ahead for the device. One writer (the
// mix thread) and one reader (SDL's thread, through the output), so plain
// atomic counters suffice; the reader never waits.
struct Output final : ZR::SoundMixer {
  static constexpr Int Capacity = 4096;  // frames
  static constexpr Int Ahead = 2048;     // frames the writer keeps ready

  Flt ring[Capacity * 2] = {};
  std::atomic<Long> head{0}, tail{0};  // frames written, frames read
  std::atomic<Int> ring_rate{0};       // the rate of what was written last

  Int fill() const { return Int(head.load(std::memory_order_acquire) - tail.load(std::memory_order_acquire)); }
  void push(const Flt* data, Int frames, Int rate);
  void mix(Flt* out, Int frames, Int rate) override;
};

/******************************************************************************/
// Engine

struct Mixer;

struct State {
  ZR::Mutex lock;      // controls, lists, settings
  ZR::Mutex mix_lock;  // one block at a time
  Bool initialised = false, offline = false, output_open = false;
  ChannelRec* channels = nullptr;
  SoundRec* sounds = nullptr;
  ChannelRec* master = nullptr;
  std::vector<SoundRec*> queue;  // waiting for the loader
  SoundRec* loading = nullptr;   // the loader's record: not freed until the loader lets it go
  system::OcclusionFunc occlusion = nullptr;
  Bool reverb_on = false;
  Int preset = 1;
  Vec listener_pos, listener_front{0, 0, 1}, listener_up{0, 1, 0}, listener_vel, listener_last;
  Bool listener_measured = false;
  Dbl last_update = -1;  // seconds, steady clock
  IoTable io;
  Bool io_active = false;

  std::atomic<DSP::dspObject*> running{nullptr};  // the DSP object in `process` now
  ZR::Thread loader, mixer;
  ZR::ThreadEvent loader_wake, mixer_wake;
  Output output;
  Mixer* mix = nullptr;
};
extern State Sys;

// The current IO table (the game's once active), under the state lock.
IoTable CurrentIo();
// Waits until no `process` of obj runs; the caller has taken obj out of
// every record first, so none starts afterwards.
void WaitDsp(DSP::dspObject* obj);
// Frees a record the engine no longer lists nor any handle holds; a stream
// closes its file through the callbacks, so never under the state lock.
void FreeSound(SoundRec* r);
// Loads one record (loader thread, no lock held).
void LoadSound(SoundRec& r, const IoTable& io);

// Mixes frames (at most Block) at rate into out (stereo, overwritten),
// taking the mix lock. For the mix thread and the offline render.
void MixBlock(Flt* out, Int frames, Int rate);
Mixer* NewMixer();
void DeleteMixer(Mixer* m);

Dbl Seconds();  // steady clock

} // namespace Brel::Engine
