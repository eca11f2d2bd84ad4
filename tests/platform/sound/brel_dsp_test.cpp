// The DSP modules by what they do to a buffer: bypass and impact, filters at
// tones around their cutoff, delay taps, the ring modulator's sum and
// difference tones, the LFO on the impact.

#include <functional>
#include <map>
#include <memory>

#include "tests/platform/sound/brel_fixture.h"

namespace ZR::BrelTest {
namespace {

using namespace Brel::DSP;
using namespace Brel::DSP::MODULES;

constexpr Int Rate = 44100;

buffer Of(Flt* data, Int frames, Int channels = 1) {
  buffer b;
  b.data = data;
  b.frames = frames;
  b.channels = channels;
  b.rate = Rate;
  return b;
}

// A mono buffer of a tone, processed by the module; the amplitude of that
// tone afterwards, over its last half (the first lets the filter settle).
Dbl Through(dspObject& m, Dbl hz, Int frames = 8820) {
  std::vector<Flt> x(static_cast<size_t>(frames));
  for (Int i = 0; i < frames; ++i) x[size_t(i)] = Flt(0.5 * std::sin(2 * 3.14159265358979 * hz * i / Rate));
  buffer b = Of(x.data(), frames);
  m.process(b);
  return Tone(x.data(), 1, 0, frames / 2, frames / 2, hz, Rate) / 0.5;
}

TEST(BrelDsp, MidiNotesAreEqualTemperedOnA440) {
  EXPECT_EQ(MidiToFreq(69), 440);
  EXPECT_EQ(MidiToFreq(81), 880);
  EXPECT_EQ(MidiToFreq(57), 220);
  EXPECT_NEAR(MidiToFreq(60), 261.6256f, 1e-3f);
}

// Each module as the game sets it up, with settings that change the sound.
struct Made {
  const char* name;
  std::function<std::unique_ptr<dspObject>()> make;
};
const Made Modules[] = {
    {"ring modulator", [] { auto m = std::make_unique<ringModulator>(); m->frequency(300); return m; }},
    {"low pass", [] { auto m = std::make_unique<lowPassFilter>(); m->frequency(500); return m; }},
    {"high pass", [] { auto m = std::make_unique<highPassFilter>(); m->frequency(5000); return m; }},
    {"band pass", [] { auto m = std::make_unique<bandPassFilter>(); m->frequency(3000); m->setQ(4); return m; }},
    {"sweep filter", [] { auto m = std::make_unique<sweepFilter>(1); m->frequency(40); m->speed(4); m->depth(80); return m; }},
    {"granulator", [] {
       auto m = std::make_unique<granulator>(220500, 16);
       m->grainFrequency(20);
       m->grainLength(2000, 500);
       m->grainTranspose(0.5f, 0.1f);
       m->gain(1);
       return m;
     }},
    {"phaser", [] { auto m = std::make_unique<phaser>(); m->frequency(2); m->range(0.4f); return m; }},
    {"delay", [] { auto m = std::make_unique<basicDelay>(); m->set(0, 50, 0.5f); m->set(2, 120, 0.3f); return m; }},
    {"high pass delay", [] { auto m = std::make_unique<highPassDelay>(); m->set(1, 30, 0.7f); m->frequency(3000); return m; }},
    {"low pass delay", [] { auto m = std::make_unique<lowPassDelay>(); m->set(1, 30, 0.7f); m->frequency(300); return m; }},
};

TEST(BrelDsp, BypassAndZeroImpactGiveTheInputExactlyAndFullImpactChangesIt) {
  std::vector<Short> tone = TestTone(Rate / 2, 2, Rate, 9);
  std::vector<Flt> input(tone.size());
  for (size_t i = 0; i < tone.size(); ++i) input[i] = tone[i] / 32768.0f;
  for (const Made& made : Modules) {
    SCOPED_TRACE(made.name);
    std::unique_ptr<dspObject> m = made.make();
    m->prepare();
    auto run = [&](Int block) {
      std::vector<Flt> x = input;
      for (Int at = 0; at < Int(x.size()) / 2; at += block) {
        buffer b = Of(x.data() + at * 2, Min(block, Int(x.size()) / 2 - at), 2);
        m->process(b);
      }
      return x;
    };
    m->bypass = true;
    EXPECT_EQ(run(512), input);
    m->bypass = false;
    m->impact.exchange(0);
    EXPECT_EQ(run(300), input);
    m->impact.exchange(1);
    std::vector<Flt> wet = run(512);
    EXPECT_NE(wet, input);
    Bool finite = true;
    for (Flt v : wet) finite &= std::isfinite(v) && std::fabs(v) < 8;
    EXPECT_TRUE(finite);
  }
}

TEST(BrelDsp, FiltersPassAndStopTonesAroundTheirCutoff) {
  struct Case {
    const char* label;
    std::function<std::unique_ptr<dspObject>()> make;
    Dbl hz, low, high;  // the gain at hz lies in [low, high]
  } cases[] = {
      {"low pass, an octave below", [] { auto m = std::make_unique<lowPassFilter>(); m->frequency(1000); return m; }, 500, 0.95, 1.01},
      {"low pass, at the cutoff", [] { auto m = std::make_unique<lowPassFilter>(); m->frequency(1000); return m; }, 1000, 0.68, 0.73},
      {"low pass, two octaves above", [] { auto m = std::make_unique<lowPassFilter>(); m->frequency(1000); return m; }, 4000, 0, 0.08},
      {"high pass, two octaves below", [] { auto m = std::make_unique<highPassFilter>(); m->frequency(1000); return m; }, 250, 0, 0.08},
      {"high pass, at the cutoff", [] { auto m = std::make_unique<highPassFilter>(); m->frequency(1000); return m; }, 1000, 0.68, 0.73},
      {"high pass, an octave above", [] { auto m = std::make_unique<highPassFilter>(); m->frequency(1000); return m; }, 2000, 0.95, 1.01},
      {"band pass, at its centre", [] { auto m = std::make_unique<bandPassFilter>(); m->frequency(1000); m->setQ(4); return m; }, 1000, 0.97, 1.01},
      {"band pass, an octave below", [] { auto m = std::make_unique<bandPassFilter>(); m->frequency(1000); m->setQ(4); return m; }, 500, 0, 0.2},
      {"band pass, an octave above", [] { auto m = std::make_unique<bandPassFilter>(); m->frequency(1000); m->setQ(4); return m; }, 2000, 0, 0.2},
      {"band pass, Q 0 kept usable", [] { auto m = std::make_unique<bandPassFilter>(); m->frequency(1000); m->setQ(0); return m; }, 1000, 0.9, 1.01},
      // An echo at once: the sound plus its filtered copy.
      {"low pass delay, below", [] { auto m = std::make_unique<lowPassDelay>(); m->set(0, 0, 1); m->frequency(1000); return m; }, 250, 1.9, 2.01},
      {"low pass delay, above", [] { auto m = std::make_unique<lowPassDelay>(); m->set(0, 0, 1); m->frequency(1000); return m; }, 8000, 0.95, 1.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::unique_ptr<dspObject> m = c.make();
    Dbl gain = Through(*m, c.hz);
    EXPECT_GE(gain, c.low);
    EXPECT_LE(gain, c.high);
  }
}

TEST(BrelDsp, DelayTapsEchoAnImpulseAtTheirTimesAndGains) {
  basicDelay d;
  d.set(0, 100, 0.5f);
  d.set(1, 250, -0.25f);
  d.set(2, 400, 0.125f);
  d.set(3, 10, 1);  // no such tap
  std::vector<Flt> x(size_t(Rate / 2));
  x[0] = 1;
  for (Int at = 0; at < Int(x.size()); at += 512) {  // as the mix hands it over, block by block
    buffer b = Of(x.data() + at, Min(512, Int(x.size()) - at));
    d.process(b);
  }
  std::map<Int, Flt> expected = {{0, 1}, {4410, 0.5f}, {11025, -0.25f}, {17640, 0.125f}};
  for (Int i = 0; i < Int(x.size()); ++i) {
    Flt want = expected.count(i) ? expected[i] : 0;
    if (x[size_t(i)] != want) ADD_FAILURE() << "frame " << i << ": " << x[size_t(i)] << ", not " << want;
  }
}

TEST(BrelDsp, RingModulatorGivesSumAndDifferenceTones) {
  ringModulator r;
  r.frequency(300);
  std::vector<Flt> x(8820);
  for (size_t i = 0; i < x.size(); ++i) x[i] = Flt(0.5 * std::sin(2 * 3.14159265358979 * 1000 * Dbl(i) / Rate));
  buffer b = Of(x.data(), Int(x.size()));
  r.process(b);
  EXPECT_NEAR(Tone(x.data(), 1, 0, 0, 8820, 700, Rate), 0.25, 0.01);
  EXPECT_NEAR(Tone(x.data(), 1, 0, 0, 8820, 1300, Rate), 0.25, 0.01);
  EXPECT_LT(Tone(x.data(), 1, 0, 0, 8820, 1000, Rate), 0.01);
}

TEST(BrelDsp, LfoSwingsTheImpactInItsShape) {
  // A ring modulator at 0 Hz multiplies by sin 0: its wet signal is silence,
  // so the output is the input times 1 - the LFO's impact.
  ringModulator r;
  r.frequency(0);
  r.lfoType = lfoSquare;
  r.lfoFrequency.exchange(10);
  std::vector<Flt> x(size_t(Rate / 5), 0.5f);
  buffer b = Of(x.data(), Int(x.size()));
  r.process(b);
  // Square: the first half period (50 ms) at full impact, the next dry.
  EXPECT_EQ(x[100], 0);
  EXPECT_EQ(x[2000], 0);
  EXPECT_EQ(x[2300], 0.5f);
  EXPECT_EQ(x[4300], 0.5f);
  EXPECT_EQ(x[4500], 0);
  r.lfoFrequency.exchange(0);  // stopped: the impact itself
  r.impact.exchange(0.5f);
  std::fill(x.begin(), x.end(), 0.5f);
  r.process(b);
  EXPECT_EQ(x[100], 0.25f);
  EXPECT_EQ(x[4500], 0.25f);
}

} // namespace
} // namespace ZR::BrelTest
