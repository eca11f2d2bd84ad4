#pragma once
// Brel: the game's sound engine. Sounds placed in 3D around a listener, on a
// tree of channels whose volumes multiply, a global reverb that channels can
// be routed through, an occlusion test that the game answers, every file
// read through callbacks that the game registers, and DSP objects that the
// game hangs on sounds. The engine mixes on its own thread into the
// process's one audio output (`ZR::SoundOutput`); without a device it keeps
// time by the clock, so sounds still advance and end. Tests and tools mix
// into memory instead (`system::initOffline`, `system::render`).
//
// Sections:
//   VECTOR     Brel::Vec
//   DSP        the buffer, dspObject, the LFO shapes, MidiToFreq, the modules
//   FILES      the seven file callbacks (io)
//   CHANNELS   channels and the global reverb
//   SOUNDS     one sound per handle
//   LISTENER
//   DEVICES    the output devices and their speaker layouts
//   SYSTEM     init, update, close, the occlusion callback, the offline mix
//
// Times are in samples at 44,100 per second whatever the sound's own rate.
// Handles (sounds, channels) are only a pointer to the engine's record, so
// they may be moved as raw bytes; they outlive `close`, after which they do
// nothing.
//
// Threads. Every call of the interface is made by the game's threads; the
// engine takes its state lock only to copy values, never while it runs
// anything of the game. Its loader thread opens files through the callbacks;
// its mix thread reads streamed files through them, runs the DSP objects
// attached to sounds and asks the occlusion callback, one after the other,
// never one inside the other.

#include <atomic>
#include <memory>
#include <vector>

#include "core/str.h"
#include "core/types.h"

namespace Brel {

using ZR::Bool;
using ZR::Byte;
using ZR::CChar8;
using ZR::Dbl;
using ZR::Flt;
using ZR::Int;
using ZR::Long;
using ZR::Ptr;
using ZR::Short;
using ZR::UInt;
using ZR::Elms;
using ZR::Max;
using ZR::Mid;
using ZR::Min;

namespace Engine {
struct ChannelRec;
struct SoundRec;
}
namespace SOUND {
class interfaceObject;
}
class system;

/******************************************************************************/
// VECTOR

struct Vec {
  Flt x = 0, y = 0, z = 0;
};

/******************************************************************************/
// DSP

namespace DSP {

// What a DSP object processes: one sound's frames after resampling to the
// output rate and before its 3D placement, interleaved, in place.
struct buffer {
  Flt* data = nullptr;
  Int frames = 0;
  Int channels = 0;  // the sound's own: 1 or 2
  Int rate = 0;      // frames per second
};

// The shapes of the modules' LFO (and of the sweep filter's sweep). Each
// runs from -1 to 1; `random` holds a new random value for each period.
enum Lfo : Int { lfoOff, lfoSine, lfoTriangle, lfoSquare, lfoSawUp, lfoSawDown, lfoRandom };

// The frequency of a MIDI note: 69 is 440 Hz, 12 notes an octave.
Flt MidiToFreq(Flt note);

// Base of every DSP object: the modules below and the game's own. The four
// fields are read by the mix thread while the game writes them, so each is
// atomic.
class dspObject {
 public:
  std::atomic<Bool> bypass{false};   // the object is skipped: the sound goes through unchanged
  std::atomic<Flt> impact{1};        // modules: 0 leaves the sound dry, 1 gives the effect alone
  std::atomic<Int> lfoType{lfoOff};  // modules: the shape of the LFO on the impact
  std::atomic<Flt> lfoFrequency{0};  // modules: Hz; 0 stops the LFO

  dspObject() = default;
  dspObject(const dspObject&) = delete;
  dspObject& operator=(const dspObject&) = delete;
  virtual ~dspObject() = default;
  virtual void prepare() {}                 // once, on a fresh object, before it is attached
  virtual void process(buffer& buffer) {}  // on the mix thread
};

// The modules. Each computes its effect on a copy of the sound (the wet
// signal) and mixes it with the sound by the impact k: out = dry x (1 - k) +
// wet x k, so impact 0 is the input exactly and 1 the effect alone. With an
// LFO (lfoType not lfoOff and lfoFrequency above 0) the impact swings from
// 0 to k and back at lfoFrequency. A bypassed module leaves the buffer as it
// is. Setters may be called from any thread while the module processes: they
// hand over their values as atomics, which the next `process` picks up.
// `prepare` clears what the module remembers of earlier sound (filter
// memories, delay lines, grains, phases). Up to two channels are processed;
// a buffer of more is left as it is.
class module : public dspObject {
 public:
  void prepare() override;
  void process(buffer& buffer) override;

 protected:
  virtual void clear() = 0;            // what prepare clears
  virtual void effect(buffer& b) = 0;  // the wet signal, in place

 private:
  std::vector<Flt> _dry;
  Dbl _lfo_phase = 0;
  Flt _lfo_hold = 0;
  UInt _lfo_seed = 0x2545F491;
};

// A two-pole (12 dB per octave) filter in transposed direct form II; its
// coefficients come from the usual bilinear-transform formulas.
struct Biquad {
  Flt b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  Flt z1[2] = {}, z2[2] = {};

  enum Kind : Byte { LowPass, HighPass, BandPass };  // the band pass peaks at 0 dB
  // The frequency is kept between 10 Hz and 0.49 of the rate, Q within 0.1..100.
  void set(Kind kind, Flt frequency, Flt q, Int rate);
  // set, only when a setting differs from the last follow's.
  void follow(Kind kind, Flt frequency, Flt q, Int rate);
  void clear() { z1[0] = z1[1] = z2[0] = z2[1] = 0; }
  Flt run(Flt x, Int c) {
    Flt y = b0 * x + z1[c];
    z1[c] = b1 * x - a1 * y + z2[c];
    z2[c] = b2 * x - a2 * y;
    return y;
  }
  void run(Flt* data, Int frames, Int channels);  // interleaved, in place

 private:
  Flt _frequency = -1, _q = -1;
  Int _rate = 0;
  Kind _kind = LowPass;
};

// Multiplies the sound by a sine of the frequency: the wet signal holds the
// sum and difference of each of its tones and the frequency.
class ringModulator : public module {
 public:
  void frequency(Flt hz) { _frequency.store(hz); }

 protected:
  void clear() override { _phase = 0; }
  void effect(buffer& b) override;

 private:
  std::atomic<Flt> _frequency{440};
  Dbl _phase = 0;
};

namespace MODULES {

// A Butterworth filter (Q 0.707) of one kind; the base of the three filters.
class filter : public module {
 public:
  void frequency(Flt hz) { _frequency.store(hz); }

 protected:
  explicit filter(Biquad::Kind kind) : _kind(kind) {}
  void clear() override { _f.clear(); }
  void effect(buffer& b) override;
  std::atomic<Flt> _frequency{1000};
  std::atomic<Flt> _q{0.70710678f};

 private:
  Biquad _f;
  Biquad::Kind _kind;
};

class lowPassFilter : public filter {
 public:
  lowPassFilter() : filter(Biquad::LowPass) {}
};

class highPassFilter : public filter {
 public:
  highPassFilter() : filter(Biquad::HighPass) {}
};

// Passes a band around the frequency, Q times narrower than the frequency.
class bandPassFilter : public filter {
 public:
  bandPassFilter() : filter(Biquad::BandPass) {}
  void setQ(Flt q) { _q.store(q); }
};

// A resonant low pass (Q 3) whose cutoff sweeps around a centre: frequency
// 0..100 places the centre from 20 Hz to 20 kHz on a logarithmic scale, depth
// 0..100 sweeps it up to three octaves either way, speed is the sweeps per
// second, and shape (an Lfo) their form.
class sweepFilter : public module {
 public:
  explicit sweepFilter(Int shape = lfoSine) : _shape(shape) {}
  void frequency(Int centre) { _centre.store(centre); }
  void speed(Flt hz) { _speed.store(hz); }
  void depth(Int depth) { _depth.store(depth); }

 protected:
  void clear() override;
  void effect(buffer& b) override;

 private:
  std::atomic<Int> _centre{50};
  std::atomic<Flt> _speed{1};
  std::atomic<Int> _depth{50};
  Int _shape;
  Biquad _f;
  Dbl _phase = 0;
  Flt _hold = 0;
  UInt _seed = 0x9E3779B9;
};

// Grains of the sound's recent past, replayed over each other: the module
// keeps the last `history` frames, starts grainFrequency grains a second
// (at most `grains` at once), each length +- spread frames long, played at
// 2^(transpose +- spread) the recorded speed (transpose in octaves) under a
// raised-cosine window, and the wet signal is their sum times the gain.
class granulator : public module {
 public:
  explicit granulator(UInt history = 220500, UInt grains = 16);
  void grainFrequency(UInt per_second) { _frequency.store(per_second); }
  void grainLength(UInt length, UInt spread) {
    _length.store(length);
    _length_spread.store(spread);
  }
  void grainTranspose(Flt octaves, Flt spread) {
    _transpose.store(octaves);
    _transpose_spread.store(spread);
  }
  void gain(Flt gain) { _gain.store(gain); }

 protected:
  void clear() override;
  void effect(buffer& b) override;

 private:
  struct Grain {
    Dbl pos = 0;  // frames behind the write position it started at
    Dbl step = 1;
    Int length = 0, age = 0;
  };
  std::atomic<UInt> _frequency{0};
  std::atomic<UInt> _length{4410}, _length_spread{0};
  std::atomic<Flt> _transpose{0}, _transpose_spread{0};
  std::atomic<Flt> _gain{1};
  std::vector<Flt> _history;  // stereo frames, a ring
  std::vector<Grain> _grains;
  Int _frames = 0;      // of the ring
  Long _written = 0;    // frames written since the last clear
  Dbl _next = 0;        // frames until the next grain starts
  UInt _seed = 0x6C8E9CF5;
};

// Six all-pass stages whose corner sweeps around 440 Hz (range 0..0.5 gives
// up to three octaves either way) at frequency sweeps a second, with a
// little feedback; the wet signal is the mean of the sound and the stages'
// output, whose notches move with the sweep.
class phaser : public module {
 public:
  void frequency(Flt hz) { _frequency.store(hz); }
  void range(Flt range) { _range.store(range); }

 protected:
  void clear() override;
  void effect(buffer& b) override;

 private:
  static constexpr Int Stages = 6;
  std::atomic<Flt> _frequency{0.5f};
  std::atomic<Flt> _range{0.25f};
  Dbl _phase = 0;
  Flt _z[2][Stages] = {}, _feedback[2] = {};
};

// Three taps on a line of the last two seconds: the wet signal is the sound
// plus each tap's delayed sound times its gain. Taps start at 0 ms, gain 0.
class basicDelay : public module {
 public:
  static constexpr Int Taps = 3;
  static constexpr Int MaxMs = 2000;
  void set(Int tap, Flt ms, Flt gain);  // a tap outside 0..2 is ignored

 protected:
  void clear() override;
  void effect(buffer& b) override;
  // The sum of the taps before it joins the sound: the filtered delays
  // filter it.
  virtual void echoes(Flt* sum, Int frames, Int channels, Int rate) {}

 private:
  std::atomic<Flt> _ms[Taps] = {}, _gain[Taps] = {};
  std::vector<Flt> _line;  // stereo frames, a ring
  std::vector<Flt> _sum;
  Int _frames = 0, _at = 0, _rate = 0;
};

// A delay whose echoes pass through a Butterworth filter of the frequency.
class filteredDelay : public basicDelay {
 public:
  void frequency(Flt hz) { _frequency.store(hz); }

 protected:
  explicit filteredDelay(Biquad::Kind kind) : _kind(kind) {}
  void clear() override;
  void echoes(Flt* sum, Int frames, Int channels, Int rate) override;

 private:
  std::atomic<Flt> _frequency{1000};
  Biquad _f;
  Biquad::Kind _kind;
};

class highPassDelay : public filteredDelay {
 public:
  highPassDelay() : filteredDelay(Biquad::HighPass) {}
};

class lowPassDelay : public filteredDelay {
 public:
  lowPassDelay() : filteredDelay(Biquad::LowPass) {}
};

} // namespace MODULES
} // namespace DSP

/******************************************************************************/
// FILES

// The seven callbacks through which the engine reads files once active.
// A handle is whatever open returns; the engine gives it back to the others
// and closes it exactly once. While inactive (or with a callback missing,
// which makes its operation fail) the names are paths of disk files.
class io {
 public:
  using ReadFunc = Int (*)(Ptr buffer, Int count, Ptr handle);  // bytes read
  using EndFunc = Bool (*)(Ptr handle);
  using ExistsFunc = Bool (*)(CChar8* name);
  using PositionFunc = Long (*)(Ptr handle);
  using SeekFunc = Bool (*)(Long position, Ptr handle);
  using OpenFunc = Bool (*)(CChar8* name, Long* size, Ptr* handle);
  using CloseFunc = void (*)(Ptr handle);

  io& read(ReadFunc f);
  io& endOfFile(EndFunc f);
  io& fileExists(ExistsFunc f);
  io& getPosition(PositionFunc f);
  io& setPosition(SeekFunc f);
  io& open(OpenFunc f);
  io& close(CloseFunc f);
  io& setActive(Bool on);  // from the next file opened on
  Bool isActive() const;
};
io& IO();

/******************************************************************************/
// CHANNELS

namespace CHANNEL {

// A channel: its volume scales every sound and channel below it. The four
// channels of the engine exist from init (master, with FX, ambient and music
// under it); a channel of the game's lives from create until its handle is
// released, when what lay below it moves to its parent.
class interfaceObject {
 public:
  interfaceObject() = default;
  ~interfaceObject() { release(); }
  interfaceObject(const interfaceObject&) = delete;
  interfaceObject& operator=(const interfaceObject&) = delete;

  // parent null: the master channel. Nothing happens before init.
  interfaceObject& create(CChar8* name, interfaceObject* parent = nullptr);
  void release();
  // Under another parent (null: master); a move under the channel itself or
  // below it, or of the master channel, is refused.
  interfaceObject& moveTo(interfaceObject* parent);
  interfaceObject& setVolume(Flt volume);  // 0..1
  // The channel's sounds (and those below it) are also sent through the
  // global reverb while it is active.
  interfaceObject& attachReverb(Bool on = true);

  Bool isValid() const;
  Flt getVolume() const;

 private:
  friend class SOUND::interfaceObject;
  friend class Brel::system;
  Engine::ChannelRec* _rec = nullptr;
};

} // namespace CHANNEL

CHANNEL::interfaceObject& ChannelMaster();
CHANNEL::interfaceObject& ChannelFX();
CHANNEL::interfaceObject& ChannelAmbient();
CHANNEL::interfaceObject& ChannelMusic();

namespace REVERB {

// The one global reverb: eight damped feedback combs and four all-passes a
// side. Presets: 0 small room, 1 room, 2 hall, 3 cave (longer and darker in
// that order). Off until setActive.
class interfaceObject {
 public:
  static constexpr Int Presets = 4;
  interfaceObject& setActive(Bool on);
  interfaceObject& setPreset(Int preset);  // outside 0..Presets-1 ignored
  Bool isActive() const;
  Int getPreset() const;
};

} // namespace REVERB

/******************************************************************************/
// SOUNDS

namespace SOUND {

// One sound. create names a file (read through io), loads it on the loader
// thread (isReady turns true), whole into memory or, streaming, a piece at
// a time as it plays. Everything set before it is ready applies once it is.
// Playing: play starts it, from where pause left it or else from the
// start; stop rewinds it; a sound played once stops at its end, rewound.
// fadeAndStop fades to silence over ms and then stops, leaving the volume
// at 0 (a later setVolume with a fade brings it back in); a setVolume in
// the meantime takes over the fade and cancels the stop. A setVolume fade
// runs on in time while the sound is stopped or paused (so one asked for
// just before play fades the sound in); stop ends it at its target. The
// speed plays the sound faster (higher) or slower by resampling; a 3D sound
// is further shifted by the Doppler effect of its and the listener's
// motion, which update measures. A 3D sound falls with distance (full up to 1, then as
// 1 / distance, fading out to nothing at 100) and is panned to the side it
// lies on; with occlusion on, the callback's answer (asked every 100 ms)
// lowers it to 30% and muffles it. 2D sounds play as they are.
class interfaceObject {
 public:
  interfaceObject() = default;
  ~interfaceObject() { release(); }
  interfaceObject(const interfaceObject&) = delete;
  interfaceObject& operator=(const interfaceObject&) = delete;

  // channel null: the master channel. A previous sound of the handle is
  // released first. Nothing happens before init or for an empty name.
  interfaceObject& create(CChar8* name, CHANNEL::interfaceObject* channel, Bool loop, Flt volume, Bool streaming);
  // Gives the sound back. Returns only when no `process` of its DSP object
  // runs, and none starts later.
  void release();

  Bool isValid() const;  // created, and its file has not failed to load
  Bool isReady() const;  // loaded: its length is known
  Bool isPlaying() const;
  Bool isStopped() const;  // neither playing nor paused

  interfaceObject& play();
  interfaceObject& pause();
  interfaceObject& stop();
  interfaceObject& fadeAndStop(Int ms);
  interfaceObject& setPosition(const Vec& pos);
  interfaceObject& setSpeed(Flt speed);  // 1 = recorded pitch; kept within 1/256..256
  interfaceObject& setVolume(Flt volume, Int fade_ms = 0);
  interfaceObject& set2D(Bool on);
  interfaceObject& setDoppler(Bool on);  // on from create
  interfaceObject& setLooping(Bool on);
  interfaceObject& setOcclusion(Bool on);  // off from create
  // The DSP object that processes the sound (null: none); the object stays
  // the caller's. Returns only when no `process` of the previous object
  // runs, and none starts later: never call it (nor release) holding a lock
  // that such a `process` takes.
  interfaceObject& setDSP(DSP::dspObject* dsp);
  interfaceObject& setTime(Flt samples);  // rounded to the sound's own frames, kept within its length

  Flt getTime() const;     // the play position
  UInt getLength() const;  // 0 until ready, and for a stream of unknown length

 private:
  Engine::SoundRec* _rec = nullptr;
};

} // namespace SOUND

/******************************************************************************/
// LISTENER

// Where the sounds are heard from: at the origin, facing +z with +y up,
// until set. The right ear lies along up x forward.
class listener {
 public:
  listener& setPosition(const Vec& pos);
  listener& setOrientation(const Vec& forward, const Vec& up);
};
listener& Listener();

/******************************************************************************/
// DEVICES

namespace DEVICE {

// Speaker layouts; the mix is stereo and goes to the front pair of larger
// layouts (a mono one gets the mean of the two).
enum Speakers : Int { mono = 1, stereo, quad, surround51Rear, surround51Side, surround61, surround71 };
Int SpeakerChannels(Int type);  // 1, 2, 4, 6, 6, 7, 8; 2 for an unknown type

// One output device as the system lists it; the host is SDL's driver.
class interfaceObject {
 public:
  CChar8* getName() const { return _name(); }
  CChar8* getTypeName() const { return _type(); }
  Int getNumOutputChannelNames() const { return _channels; }  // 2 when SDL can not tell

 private:
  friend class Brel::system;
  ZR::Str8 _name, _type;
  Int _channels = 0;
};

// The device to open: its index in the system's list.
class setupObject {
 public:
  setupObject& setOutput(Int device) {
    _output = device;
    return *this;
  }
  Int getOutput() const { return _output; }

 private:
  Int _output = -1;  // the default device
};

} // namespace DEVICE

/******************************************************************************/
// SYSTEM

class system {
 public:
  using OcclusionFunc = Flt (*)(const Vec& a, const Vec& b);  // 1 blocked .. 0 free

  // Starts the engine: the output (shared with the engine's own sound), the
  // loader and mix threads, the four channels. True also without a device.
  Bool init();
  // The same without the output and the mix thread: the caller mixes with
  // render. For tests and tools.
  Bool initOffline();
  void update();  // once a frame: measures the motion for the Doppler effect
  // Stops the threads and gives back the output; every sound and channel is
  // freed (handles still held only empty out).
  void close();
  Bool isInitialised() const;

  system& occlusionCallback(OcclusionFunc f);  // null: nothing is occluded
  REVERB::interfaceObject& getGlobalReverb();

  // The device list is read again by getNumDevices; the objects of getDevice
  // stay valid until then. Names compared with the listed ones; empty when
  // SDL can not tell.
  Int getNumDevices();
  DEVICE::interfaceObject* getDevice(Int i);  // null out of range
  CChar8* getDefaultHost();
  CChar8* getDefaultDevice();
  // Switching the output while sounds play: the mix goes on by the clock in
  // between. openDevice opens the setup's device with the speaker type's
  // channels; when that fails the default device is opened and the result is
  // false.
  void closeCurrentDevice();
  Bool openDevice(const DEVICE::setupObject& setup, Int speaker_type);

  // Offline only: mixes frames of interleaved stereo at rate into out.
  Bool render(Flt* out, Int frames, Int rate);

 private:
  Bool start(Bool offline);
  std::vector<std::unique_ptr<DEVICE::interfaceObject>> _devices;
  Int _device_count = 0;
  ZR::Str8 _default_host, _default_device;
};
system& System();

} // namespace Brel
