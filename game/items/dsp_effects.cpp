/*
 * Connects sound balls to the DSP objects near them and keeps one sound module per connected pair.
 * Balls and sources join shared lists in their constructors; updateDspEffects walks these, links a
 * pair that first comes within reach, then refreshes the links. The links stay at fixed addresses
 * in one container, while a second list of pointers, sorted by pair, serves the binary search; a
 * removal leaves that list unsorted until the next pass. The mix thread enters through
 * dspProcessor::process and meets the main thread at the chain lock and the modules' atomics.
 */
#include "game/items/dsp_effects.h"

#include <algorithm>
#include <climits>

#include "core/global_kept.h"
#include "core/global_order.h"
#include "core/mem_l.h"
#include "math/random.h"
#include "math/scalar.h"
#include "math/vec.h"
#include "renderer/draw_2d.h"

using namespace ZR;
namespace DSP = Brel::DSP;
namespace MOD = Brel::DSP::MODULES;

// Never destroyed: the world's item maps are globals too, and a ball or DSP
// object that goes at the program's end still takes its links out of these.
static GlobalKept<Memx<dspEffect>> Links ZR_GLOBAL(DspEffects)(32);
static GlobalKept<Memc<dspEffect*>> Order ZR_GLOBAL(DspEffects);
static GlobalKept<Memc<dspBall*>> Balls ZR_GLOBAL(DspEffects);
static GlobalKept<Memc<dspSource*>> Sources ZR_GLOBAL(DspEffects);
ZR_GLOBAL_MARK(DspEffects);
Memx<dspEffect>& dspEffects::links = Links.object;
Memc<dspEffect*>& dspEffects::order = Order.object;
// True after RemoveLinks has moved entries about. The pass sorts before its first search, since
// FindPair works only on a sorted list.
Bool dspEffects::needsSort = false;
Memc<dspBall*>& dspEffects::balls = Balls.object;
Memc<dspSource*>& dspEffects::sources = Sources.object;

/******************************************************************************/
// Module pools: one list per module class, whose elements never move (the
// mix thread holds their addresses through the chains). A module is built
// when a pair first meets and destroyed when its link goes.
namespace {

// Bounds the range checks and the colour table, and must match the cases of WithPool.
constexpr Int Types = 10;

struct Pools {
  Meml<DSP::ringModulator> ring;
  Meml<MOD::lowPassFilter> lowPass;
  Meml<MOD::highPassFilter> highPass;
  Meml<MOD::bandPassFilter> bandPass;
  Meml<MOD::sweepFilter> sweep;  // the default shape is the sine
  Meml<MOD::granulator> granulator;  // 220,500 frames of history, 16 grains
  Meml<MOD::phaser> phaser;
  Meml<MOD::basicDelay> delay;
  Meml<MOD::highPassDelay> highPassDelay;
  Meml<MOD::lowPassDelay> lowPassDelay;
};

Pools& ThePools() {
  static Pools* pools = new Pools;  // never destroyed, as the links above
  return *pools;
}

// Calls f with the pool of that type. The pools hold different classes, so f has to be generic,
// and its result type must be the same for all of them. A type outside 0..9 would fall into the
// last pool, so callers check the range first.
template <typename F> auto WithPool(Int type, F f) {
  Pools& p = ThePools();
  switch (type) {
    case 0: return f(p.ring);
    case 1: return f(p.lowPass);
    case 2: return f(p.highPass);
    case 3: return f(p.bandPass);
    case 4: return f(p.sweep);
    case 5: return f(p.granulator);
    case 6: return f(p.phaser);
    case 7: return f(p.delay);
    case 8: return f(p.highPassDelay);
    default: return f(p.lowPassDelay);
  }
}

DSP::module* NewModule(Int type) {
  // The stated return type converts each pool's own pointer to the base class; without it the
  // cases of WithPool would deduce different types and not compile.
  return WithPool(type, [](auto& pool) -> DSP::module* { return &pool.New(); });
}

// The type must be the one the module was made with, because the cast down to the pool's class is
// unchecked. A link keeps its own effectType for this, independent of later changes in the DSP
// object.
void FreeModule(Int type, DSP::module* m) {
  WithPool(type, [m](auto& pool) {
    using T = std::remove_reference_t<decltype(*pool[0])>;
    pool.removeData(static_cast<T*>(m));
    return 0;
  });
}

// Maps 0..1 linearly onto MIDI notes 0..128, so equal steps of the parameter are equal musical
// intervals: 0.5 gives note 64.
Flt Note(Flt parm) { return DSP::MidiToFreq(parm * 128); }

// Truncations of received values: a NaN or a value past the type's range
// (which a cast leaves undefined) lands on the nearest end instead.
Int TruncInt(Flt v) {
  // The negated comparison is true for a NaN as well, which the self-comparison then tells apart
  // from a value that is too low.
  if (!(v > -2147483648.0f)) return v != v ? 0 : INT_MIN;
  // INT_MAX has no exact float, so the test is against 2 to the power 31, the first value that no
  // longer fits.
  return v < 2147483648.0f ? Int(v) : INT_MAX;
}
UInt TruncUInt(Flt v) {
  if (!(v > 0)) return 0;
  return v < 4294967296.0f ? UInt(v) : UINT_MAX;
}

// The order of the links: by ball, then DSP object.
struct PairKey {
  const dspBall* ball;
  const dspSource* dsp;
};
Int ComparePair(const dspEffect& e, const PairKey& k) {
  // std::less gives a total order even for pointers to unrelated objects, which the plain operator
  // does not promise. FindPair must order pairs the same way, or it would miss entries sorted by
  // this comparison.
  if (e.ball != k.ball) return std::less<const dspBall*>()(e.ball, k.ball) ? -1 : 1;
  if (e.dsp != k.dsp) return std::less<const dspSource*>()(e.dsp, k.dsp) ? -1 : 1;
  return 0;
}
Int CompareLinks(dspEffect* const& a, dspEffect* const& b) { return ComparePair(*a, PairKey{b->ball, b->dsp}); }

// The pair's link, or where it goes: the per-frame pass asks this for every
// pair, so the search is typed and inline rather than the pool's generic one.
Bool FindPair(const Memc<dspEffect*>& order, const dspBall* ball, const dspSource* dsp, Int& at) {
  std::less<const void*> less;
  Int lo = 0, hi = order.elms();
  // Entries before lo sort below the pair, those from hi on above it. When the range is empty, lo
  // is where an insertion keeps the order; that is the element count if the pair sorts last.
  while (lo < hi) {
    Int mid = (lo + hi) >> 1;
    const dspEffect& e = *order[mid];
    if (e.ball == ball && e.dsp == dsp) {
      at = mid;
      return true;
    }
    if (e.ball != ball ? less(e.ball, ball) : less(e.dsp, dsp)) lo = mid + 1;
    else hi = mid;
  }
  at = lo;
  return false;
}

} // namespace

Int dspEffects::modulesInUse(Int type) {
  // Without this check WithPool would count the last pool for a type out of range.
  if (type < 0 || type >= Types) return 0;
  return WithPool(type, [](auto& pool) { return pool.elms(); });
}

dspEffect* dspEffects::find(const dspBall& ball, const dspSource& dsp) {
  Int i;
  return FindPair(order, &ball, &dsp, i) ? order[i] : nullptr;
}

/******************************************************************************/
// Balls and DSP objects.

dspBall::dspBall() { dspEffects::balls.include(this); }
dspBall::~dspBall() {
  // Has to run while the processor member still exists, since unlinking takes its chain lock.
  removeDspEffectsOfBall(*this);
  dspEffects::balls.exclude(this, true);
}

dspSource::dspSource() { dspEffects::sources.include(this); }
dspSource::~dspSource() {
  // Links read position and parameters through their pointer to this object, so none may outlast
  // it.
  removeDspEffectsOfDsp(*this);
  dspEffects::sources.exclude(this, true);
}

/******************************************************************************/
// The processor.

void dspProcessor::process(DSP::buffer& buffer) {
  // Held over the whole chain: dspProcessor::remove waits until the run ends, so unlink cannot
  // free a module that is still processing.
  MutexLocker lock(chainLock);
  for (dspEffect* link : chain) {
    DSP::module* m = link->module;
    // Relaxed order is enough because the flag guards no other data; a change seen late just takes
    // effect with a later buffer.
    if (!m->bypass.load(std::memory_order_relaxed)) m->process(buffer);
  }
}

void dspProcessor::add(dspEffect* link) {
  MutexLocker lock(chainLock);
  chain.New() = link;
}

void dspProcessor::remove(dspEffect* link) {
  MutexLocker lock(chainLock);
  chain.exclude(link, true);
}

Bool dspProcessor::hasActive() const {
  // Read without the lock, which is sound only on the main thread, where the chain is changed.
  for (const dspEffect* link : chain)
    if (!link->module->bypass.load(std::memory_order_relaxed)) return true;
  return false;
}

void dspProcessor::sortByDistance() {
  if (chain.elms() < 2) return;
  // Distances once, outside the lock; the mix thread waits only for the swap.
  Flt d[64];
  Memc<Flt> more;
  Flt* dist = d;
  // A longer chain keeps its distances in a container that lives to the end of the function, so
  // dist stays valid for the sort below.
  if (chain.elms() > Int(Elms(d))) dist = &more.setNum(chain.elms())[0];
  Bool sorted = true;
  for (Int i = 0; i < chain.elms(); i++) {
    dist[i] = chain[i]->distance();
    if (i && dist[i] < dist[i - 1]) sorted = false;
  }
  if (sorted) return;
  // A stable insertion sort: chains are short, and equal distances keep their order.
  MutexLocker lock(chainLock);
  // Link and distance move together so that their indexes keep matching. Distances 3, 1, 2 become
  // 1, 3, 2 and then 1, 2, 3.
  for (Int i = 1; i < chain.elms(); i++) {
    dspEffect* link = chain[i];
    Flt di = dist[i];
    Int j = i;
    for (; j > 0 && dist[j - 1] > di; j--) {
      chain[j] = chain[j - 1];
      dist[j] = dist[j - 1];
    }
    chain[j] = link;
    dist[j] = di;
  }
}

void dspProcessor::drawCables() {
  for (Int i = chain.elms() - 1; i >= 0; i--) chain[i]->draw();
}

/******************************************************************************/
// The cable.

Color effectCable::TypeColour(Int type) {
  static constexpr Color colours[Types] = {
      {36, 219, 36, 0}, {78, 18, 187, 0},  {23, 188, 208, 0}, {23, 93, 208, 0}, {18, 187, 173, 0},
      {94, 187, 18, 0}, {81, 139, 35, 0}, {177, 33, 14, 0},   {241, 53, 27, 0}, {125, 24, 11, 0},
  };
  return type >= 0 && type < Types ? colours[type] : Color(255, 255, 255, 0);
}

/******************************************************************************/
// A link.

Flt dspEffect::distance() const { return Dist(ball->dspPos, dsp->dspPos); }
Flt dspEffect::radius() const { return dsp->reach(); }

void dspEffect::applyBypass() { module->bypass.store(!active); }

Bool dspEffect::link(dspBall& b, dspSource& d) {
  // Checked before anything is taken, so a refusal leaves no module or chain entry behind.
  if (d.effectType < 0 || d.effectType >= Types || !d.params) return false;
  ball = &b;
  dsp = &d;
  effectType = d.effectType;
  module = NewModule(effectType);
  module->prepare();

  const netItem& p = *d.params;
  updateParams(true);
  // Stored unconditionally: updateParams compares the LFO values with applied, which starts at
  // zero, so a rate or type of 0 would not have reached the new module.
  module->lfoFrequency.store(p.frequency * 16);
  applied.freq = p.frequency;
  module->lfoType.store(p.type);
  applied.type = p.type;

  // From here on the mix thread may run the module, so its settings have to be in place by now.
  ball->processor.add(this);
  active = true;
  cable.colour = effectCable::TypeColour(effectType);
  for (effectCable::Point& pt : cable.points) {
    pt.base = Vec(0);
    pt.offset = Vec(0, Random.flt(-0.1f, 0.1f), 0);
  }
  return true;
}

void dspEffect::unlink() {
  // A null module marks a link that holds nothing, so a second call does nothing.
  if (!module) return;
  ball->processor.remove(this);
  FreeModule(effectType, module);
  module = nullptr;
}

void dspEffect::update(Flt frame_time) {
  // The order matters: the cable takes its alpha from impact and its shaking rate from
  // applied.freq, both brought up to date first.
  updateImpact();
  updateParams();
  updateCable(frame_time);
}

void dspEffect::updateImpact() {
  Flt r = radius(), h = r * 0.5f, d = distance();
  // Full strength up to half the reach, then a linear fall to 0 at its edge. With a reach of 5 and
  // a distance of 3.75, h is 2.5 and the impact is 1 - 1.25 / 2.5 = 0.5.
  impact = d < h ? 1.0f : 1 - (d - h) / h;
  // The negated test also turns a NaN into 0.
  if (!(impact >= 0)) impact = 0;
  module->impact.store(impact);
}

// Each setting the type uses reaches the module when it differs from what
// the module was last given (a NaN from outside always differs, so it goes
// again: the modules keep their own settings in range).
void dspEffect::updateParams(Bool all) {
  const netItem& p = *dsp->params;
  Bool changed[7];
  for (Int i = 0; i < 7; i++) changed[i] = all || !(p.parameters[i] == applied.parm[i]);
  auto take = [&](Int i) {
    applied.parm[i] = p.parameters[i];
    sets[i]++;
  };
  const Flt* v = p.parameters;
  switch (effectType) {
    case 0:
      if (changed[0]) take(0), static_cast<DSP::ringModulator*>(module)->frequency(Note(v[0]));
      break;
    case 1:
    case 2:
      if (changed[0]) take(0), static_cast<MOD::filter*>(module)->frequency(Note(v[0]));
      break;
    case 3: {
      auto* m = static_cast<MOD::bandPassFilter*>(module);
      if (changed[0]) take(0), m->frequency(Note(v[0]));
      // Squaring gives finer control at the low end: 0.5 becomes a Q of 2.25, 1 becomes 9.
      if (changed[1]) take(1), m->setQ((v[1] * 3) * (v[1] * 3));
    } break;
    case 4: {
      auto* m = static_cast<MOD::sweepFilter*>(module);
      if (changed[0]) take(0), m->frequency(TruncInt(v[0] * 100));
      if (changed[1]) take(1), m->speed(v[1] * 16);
      if (changed[2]) take(2), m->depth(TruncInt(v[2] * 100));
    } break;
    case 5: {
      auto* m = static_cast<MOD::granulator*>(module);
      if (changed[0]) take(0), m->grainFrequency(TruncUInt(v[0] * 20));
      if (changed[1]) take(1), m->grainLength(TruncUInt(v[1] * 44100), TruncUInt(v[1] * 22000));
      // The curve runs from -0.5 at 0 through 0.125 at 0.5 to 2 at 1.
      if (changed[2]) take(2), m->grainTranspose(v[2] * v[2] * 2.5f - 0.5f, 0);
      if (changed[3]) take(3), m->gain(v[3]);
    } break;
    case 6: {
      auto* m = static_cast<MOD::phaser*>(module);
      if (changed[0]) take(0), m->frequency(v[0] * 16);
      if (changed[1]) take(1), m->range(v[1] * 0.5f);
    } break;
    default: {  // 7, 8, 9: the three taps, delay and gain each
      auto* m = static_cast<MOD::basicDelay*>(module);
      // Tap n takes its delay from parameter n and its gain from n + 3. Both go to the module in
      // one call, so when one changes the other is repeated from applied: a new gain beside a
      // delay of 0.25 sends 250 and that gain.
      for (Int tap = 0; tap < 3; tap++) {
        Int delay = tap, gain = tap + 3;
        if (!changed[delay] && !changed[gain]) continue;
        if (changed[delay]) take(delay);
        if (changed[gain]) take(gain);
        m->set(tap, applied.parm[delay] * 1000, applied.parm[gain]);
      }
      if (effectType != 7 && changed[6]) take(6), static_cast<MOD::filteredDelay*>(module)->frequency(Note(v[6]));
    } break;
  }
  if (!(p.frequency == applied.freq)) {
    applied.freq = p.frequency;
    sets[SetFreq]++;
    module->lfoFrequency.store(p.frequency * 16);
  }
  if (p.type != applied.type) {
    applied.type = p.type;
    sets[SetType]++;
    module->lfoType.store(p.type);
  }
}

void dspEffect::updateCable(Flt frame_time) {
  constexpr Int N = effectCable::Points;
  Vec a = ball->dspPos, b = dsp->dspPos;
  // Ten points at steps of 0.1 get only to 0.9 of the way, so the last is then put on the DSP
  // object itself and the final segment spans 0.2 of the cable.
  for (Int i = 0; i < N; i++) cable.points[i].base = a + (b - a) * (0.1f * Flt(i));
  cable.points[0].base = a;
  cable.points[N - 1].base = b;
  cable.points[0].offset = cable.points[N - 1].offset = Vec(0);

  Flt interval = (1 - applied.freq) * 0.5f;
  // Taking the smaller value lets a raised rate shorten a wait already running. A rate of 0 gives
  // an interval of 0.5, a rate of 1 gives 0 and so a new shape in each frame that takes time.
  cable.jitterTimer = Min(cable.jitterTimer, interval) - frame_time;
  if (cable.jitterTimer < 0) {
    cable.jitterTimer = interval;
    Vec step = (b - a) * 0.1f;  // the per-step difference picks the axis the cable shakes on
    Int axis = (step.x < step.y && step.x < step.z) ? 0 : step.y < step.z ? 1 : 2;
    for (Int i = 1; i < N - 1; i++) {
      Vec o(0);
      (&o.x)[axis] = Random.flt(-0.1f, 0.1f);
      cable.points[i].offset = o;
    }
  }
  for (Int i = 0; i < N; i++) cable.renderPoints[i] = cable.points[i].base + cable.points[i].offset;
  cable.impact = impact;
  cable.colour.a = Byte(Mid(impact, 0.0f, 1.0f) * 255);
}

void dspEffect::draw() const {
  // An inactive link is not updated, so its cable points are out of date.
  if (!active) return;
  DrawPathTube(cable.colour, cable.colour, cable.impact * 5, 0.01f, false,
               Memp<Vec>(const_cast<Vec*>(cable.renderPoints), effectCable::Points));
}

/******************************************************************************/
// The pass.

void updateDspEffects(Flt frame_time) {
  Memx<dspEffect>& links = dspEffects::links;
  Memc<dspEffect*>& order = dspEffects::order;
  if (dspEffects::needsSort) {
    order.sort(CompareLinks);
    dspEffects::needsSort = false;
  }
  // Squared reaches once per DSP object (negative: it makes no link).
  Memc<dspSource*>& sources = dspEffects::sources;
  Flt stack[64];
  Memc<Flt> more;
  Flt* reach2 = sources.elms() <= Int(Elms(stack)) ? stack : &more.setNum(sources.elms())[0];
  for (Int di = 0; di < sources.elms(); di++) {
    const dspSource& dsp = *sources[di];
    Flt r = dsp.reach();
    // No squared distance is below -1, so these sources drop out in the distance test alone. A NaN
    // range fails r > 0 and ends here too.
    reach2[di] = dsp.effectType < 0 || dsp.effectType >= Types || !dsp.params || !(r > 0) ? -1 : r * r;
  }
  for (Int bi = dspEffects::balls.elms() - 1; bi >= 0; bi--) {
    dspBall& ball = *dspEffects::balls[bi];
    for (Int di = sources.elms() - 1; di >= 0; di--) {
      if (!(Dist2(ball.dspPos, sources[di]->dspPos) < reach2[di])) continue;
      Int at;
      if (FindPair(order, &ball, sources[di], at)) continue;
      dspEffect& e = links.New();
      order.NewAt(at) = &e;
      // Cannot refuse, because the reach of -1 has already screened out a bad type and missing
      // parameters.
      e.link(ball, *sources[di]);
    }
  }
  for (Int i = order.elms() - 1; i >= 0; i--) {
    dspEffect& e = *order[i];
    // Covers the links made just above as well. A DSP object without parameters has a reach of 0,
    // which no distance is below, so update never reads through the null pointer.
    e.setActive(e.distance() < e.radius());
    e.applyBypass();
    // Settings changed while out of reach are not lost: updateParams compares with what the module
    // last got and sends the difference once the link is active again.
    if (e.active) e.update(frame_time);
  }
}

static void RemoveLinks(const dspBall* ball, const dspSource* dsp) {
  Memc<dspEffect*>& order = dspEffects::order;
  for (Int i = order.elms() - 1; i >= 0; i--) {
    dspEffect& e = *order[i];
    // The callers pass null for one of the two, which matches no link, so the other one selects.
    if (e.ball != ball && e.dsp != dsp) continue;
    // Comes before removeData because it still needs the link's ball and module.
    e.unlink();
    dspEffects::links.removeData(&e);
    // The entry moved into this place comes from the end, which the backward loop has already
    // passed, so none is skipped.
    order.remove(i, false);  // the last takes its place
    dspEffects::needsSort = true;
  }
}

void removeDspEffectsOfBall(dspBall& ball) { RemoveLinks(&ball, nullptr); }
void removeDspEffectsOfDsp(dspSource& dsp) { RemoveLinks(nullptr, &dsp); }
