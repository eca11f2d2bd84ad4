#pragma once
// The DSP effect chain: a DSP object filters the sound of every sound ball
// within its reach (five times its range). For each pair of a ball and a
// DSP object that has ever met, one link (`dspEffect`) holds a sound-engine
// module of the DSP object's effect type, set from its parameters, weakened
// with distance and hung in the ball's `dspProcessor`, which the mix thread
// runs on the ball's sound. Links of pairs out of reach stay, bypassed,
// until the ball or the DSP object goes. A glowing cable runs from each
// ball to each DSP object that affects it.
//
// Effect types: 0 ring modulator, 1 low pass, 2 high pass, 3 band pass,
// 4 sweep filter (shape sine), 5 granulator (220,500 frames, 16 grains),
// 6 phaser, 7 delay, 8 high-pass delay, 9 low-pass delay. A DSP object of
// any other type makes no link.
//
// Threads. The main thread owns the links, the module pools and every
// change of a chain; the mix thread runs `dspProcessor::process`. Each
// processor's chainLock is held by the mix thread while it runs the chain
// and by the main thread while it adds, removes or reorders links, so a
// link leaves its chain before its module goes back to the pool. Module
// settings change while the module may be processing: the engine's modules
// take them as atomics.
//
//   dspBall, dspSource   what the chain needs of a sound ball and a DSP object
//   effectCable          the cable's points and colour
//   dspEffect            one link
//   dspProcessor         a ball's chain, run by the mix thread
//   dspEffects           every link, and their order by ball then DSP object

#include "core/mem_c.h"
#include "core/mem_x.h"
#include "core/thread.h"
#include "game/client/net_records.h"
#include "math/color.h"
#include "platform/sound/brel.h"

class dspEffect;
class dspBall;
class dspSource;

/******************************************************************************/
// A ball's effect chain: the links whose modules process its sound, nearest
// DSP object first.
class dspProcessor : public Brel::DSP::dspObject {
 public:
  ZR::Memc<dspEffect*> chain;
  ZR::Mutex chainLock;

  // Mix thread: under chainLock, in chain order, each module not bypassed.
  void process(Brel::DSP::buffer& buffer) override;

  void add(dspEffect* link);     // at the end
  void remove(dspEffect* link);  // found from the end, the others keep their order
  ZR::Bool hasActive() const;    // a module of the chain is not bypassed
  void sortByDistance();         // nearest DSP object first
  void drawCables();             // last link first
};

/******************************************************************************/
// What the chain needs of a sound ball and of a DSP object. The item
// classes derive from these; each joins the list that the per-frame pass
// walks while it lives, and its links go with it.
class dspBall {
 public:
  dspProcessor processor;
  ZR::Vec dspPos{0, 0, 0};  // the ball's position, kept by its owner

  dspBall();
  ~dspBall();  // its links first
  dspBall(const dspBall&) = delete;
  dspBall& operator=(const dspBall&) = delete;
};

class dspSource {
 public:
  const netItem* params = nullptr;  // range, parameters, LFO type and rate
  ZR::Int effectType = -1;          // 0..9; another makes no link
  ZR::Vec dspPos{0, 0, 0};          // the DSP object's position, kept by its owner

  dspSource();
  ~dspSource();  // its links first
  dspSource(const dspSource&) = delete;
  dspSource& operator=(const dspSource&) = delete;

  ZR::Flt reach() const { return params ? params->range * 5 : 0; }
};

/******************************************************************************/
struct effectCable {
  static constexpr ZR::Int Points = 10;
  struct Point {
    ZR::Vec base{0, 0, 0}, offset{0, 0, 0};
  };
  Point points[Points];
  ZR::Vec renderPoints[Points];
  ZR::Color colour{0, 0, 0, 0};  // alpha follows the impact
  ZR::Flt jitterTimer = 1;
  ZR::Flt impact = 0;

  static ZR::Color TypeColour(ZR::Int type);  // alpha 0
};

/******************************************************************************/
// One pair of a ball and a DSP object.
class dspEffect {
 public:
  // The values a module was last given, and how often each was given
  // (parm1..parm7, then freq, then type).
  struct Applied {
    ZR::Flt parm[7] = {};
    ZR::Flt freq = 0;
    ZR::Int type = 0;
  };
  enum : ZR::Int { SetFreq = 7, SetType = 8, Settings = 9 };

  ZR::Bool active = false;
  dspBall* ball = nullptr;
  dspSource* dsp = nullptr;
  ZR::Int effectType = -1;
  Brel::DSP::module* module = nullptr;
  effectCable cable;
  Applied applied;
  ZR::Flt impact = 0;
  ZR::Int sets[Settings] = {};  // per setting, the times it reached the module

  // Takes a module of the DSP object's type from its pool, sets it and
  // joins the ball's chain; false (nothing taken) for a type outside 0..9.
  ZR::Bool link(dspBall& ball, dspSource& dsp);
  void unlink();  // out of the chain first, then the module back to its pool

  ZR::Flt distance() const;  // ball to DSP object
  ZR::Flt radius() const;    // the DSP object's reach
  void setActive(ZR::Bool on) { active = on; }
  void applyBypass();        // the module is bypassed while inactive
  // Each frame of an active link: impact, changed parameters, the cable
  // (its jitter timed by the speed-scaled frame time).
  void update(ZR::Flt frame_time);
  void updateImpact();
  void updateParams(ZR::Bool all = false);  // all: every setting the type uses
  void updateCable(ZR::Flt frame_time);
  void draw() const;  // the cable, when active
};

/******************************************************************************/
struct dspEffects {
  static ZR::Memx<dspEffect>& links;   // every link, at a stable address
  static ZR::Memc<dspEffect*>& order;  // the links by ball, then DSP object
  static ZR::Bool needsSort;
  static ZR::Memc<dspBall*>& balls;
  static ZR::Memc<dspSource*>& sources;

  static dspEffect* find(const dspBall& ball, const dspSource& dsp);  // null when the pair has no link
  // Modules in use in each type's pool, for tests.
  static ZR::Int modulesInUse(ZR::Int type);
};

// The per-frame pass, after the world update: new links for pairs that came
// within reach, then every link's activity, bypass and update.
void updateDspEffects(ZR::Flt frame_time);
void removeDspEffectsOfBall(dspBall& ball);
void removeDspEffectsOfDsp(dspSource& dsp);
