// The sound engine running on its own threads over SDL's dummy driver: its
// devices, switching devices while sounds play, and DSP objects attached
// and taken away while the mix thread runs them.

#include <atomic>

#include "platform/sound/sound.h"
#include "tests/platform/sound/brel_fixture.h"

namespace ZR::BrelTest {
namespace {

using Sound = Brel::SOUND::interfaceObject;

struct BrelSystem : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(Brel::System().init());
    UseMemFiles();
    Files()["sine.wav"] = Wav(44100, 2, Sine(441, 44100, 44100, 2));
  }
  void TearDown() override {
    Brel::System().close();
    ResetIo();
    Files().clear();
  }
  // True once the sound's play position has moved on from where it was.
  static Bool Advances(const Sound& s) {
    Flt from = s.getTime();
    for (Int i = 0; i < 2000; ++i) {
      if (s.getTime() != from) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

TEST_F(BrelSystem, DevicesAreSdlsOutputsOnItsDriver) {
  Int n = Brel::System().getNumDevices();
  ASSERT_EQ(n, SoundOutput.deviceCount());
  ASSERT_GE(n, 1);  // the dummy driver's one
  for (Int i = 0; i < n; ++i) {
    Brel::DEVICE::interfaceObject* d = Brel::System().getDevice(i);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->getName(), SoundOutput.deviceName(i)());
    EXPECT_STREQ(d->getTypeName(), "dummy");
    EXPECT_EQ(d->getNumOutputChannelNames(), 2);  // the driver does not say: the mix's stereo
  }
  EXPECT_EQ(Brel::System().getDevice(n), nullptr);
  EXPECT_EQ(Brel::System().getDevice(-1), nullptr);
  EXPECT_STREQ(Brel::System().getDefaultHost(), "dummy");
  EXPECT_STREQ(Brel::System().getDefaultDevice(), "");  // the dummy driver can not tell
  struct { Int type, channels; } layouts[] = {{1, 1}, {2, 2}, {3, 4}, {4, 6}, {5, 6}, {6, 7}, {7, 8}, {0, 2}, {9, 2}};
  for (auto l : layouts) EXPECT_EQ(Brel::DEVICE::SpeakerChannels(l.type), l.channels) << l.type;
}

TEST_F(BrelSystem, DeviceSwitchesWhileSoundsPlay) {
  Sound s;
  s.create("sine.wav", &Brel::ChannelFX(), true, 1, false).set2D(true).play();
  WaitLoaded(s);
  ASSERT_TRUE(s.isReady());
  EXPECT_TRUE(Advances(s));

  Brel::System().closeCurrentDevice();
  EXPECT_FALSE(SoundOutput.opened());
  EXPECT_TRUE(Advances(s));  // by the clock

  Brel::DEVICE::setupObject setup;
  EXPECT_TRUE(Brel::System().openDevice(setup.setOutput(0), Brel::DEVICE::surround71));
  EXPECT_EQ(SoundOutput.deviceChannels(), 8);
  EXPECT_TRUE(Advances(s));

  EXPECT_FALSE(Brel::System().openDevice(setup.setOutput(99), Brel::DEVICE::stereo));
  EXPECT_TRUE(SoundOutput.opened());  // the default one instead
  EXPECT_EQ(SoundOutput.deviceChannels(), 2);
  EXPECT_TRUE(Advances(s));
  EXPECT_TRUE(s.isPlaying());
}

// Counts its process calls, and any made after it was taken away.
struct Probe : Brel::DSP::dspObject {
  std::atomic<Int> calls{0}, late{0};
  std::atomic<Bool> detached{false};
  void process(Brel::DSP::buffer& b) override {
    if (detached) late++;
    calls++;
    for (Int i = 0; i < b.frames * b.channels; ++i) b.data[i] *= 0.5f;
  }
};

TEST_F(BrelSystem, NoProcessRunsOnceADspObjectIsTakenAway) {
  Sound s;
  s.create("sine.wav", &Brel::ChannelFX(), true, 1, false).set2D(true).play();
  WaitLoaded(s);
  ASSERT_TRUE(s.isReady());
  Int calls = 0, late = 0;
  // Each probe is freed as soon as setDSP(nullptr) returns: a process after
  // that is a use after free, which the address checker reports.
  for (Int round = 0; round < 40; ++round) {
    auto* p = new Probe;
    s.setDSP(p);
    // Until the mix thread has run it twice (a block about every 12 ms; 10 s
    // at most, for a busy machine that holds the thread back).
    for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         p->calls < 2 && std::chrono::steady_clock::now() < give_up;)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    Probe* next = (round & 1) ? new Probe : nullptr;  // replaced by another object, or by none
    s.setDSP(next);
    p->detached = true;
    calls += p->calls;
    late += p->late;
    delete p;
    if (next) {
      s.setDSP(nullptr);
      next->detached = true;
      late += next->late;
      delete next;
    }
  }
  EXPECT_GT(calls, 40);
  EXPECT_EQ(late, 0);
}

TEST_F(BrelSystem, ModulesTakeSettingsWhileTheyProcess) {
  Sound s;
  s.create("sine.wav", &Brel::ChannelFX(), true, 1, false).set2D(true).play();
  WaitLoaded(s);
  Brel::DSP::MODULES::lowPassDelay m;
  m.prepare();
  s.setDSP(&m);
  for (Int i = 0; i < 3000; ++i) {
    m.frequency(Brel::DSP::MidiToFreq(Flt(i % 128)));
    m.set(i % 3, Flt(i % 1000), 0.5f);
    m.impact.exchange(Flt(i % 10) / 10);
    m.lfoFrequency.exchange(Flt(i % 16));
    m.lfoType = i % 7;
    m.bypass = (i % 5) == 0;
    if (i % 100 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Released while it still holds the module: returns only once the module is free.
  s.release();
}

std::atomic<Int> OcclusionAsked{0};
Flt Blocked(const Brel::Vec& a, const Brel::Vec& b) { return Flt(OcclusionAsked++ & 1); }

// The game's threads change everything a handle can change while the mix
// thread mixes, asks the occlusion callback and runs DSP objects, and the
// loader opens files: what the address and thread checkers watch.
TEST_F(BrelSystem, EveryCallWhileTheMixRuns) {
  Files()["short.wav"] = Wav(22050, 1, Sine(300, 2000, 22050));
  OcclusionAsked = 0;
  Brel::System().occlusionCallback(Blocked);
  Brel::System().getGlobalReverb().setActive(true).setPreset(3);
  Brel::DSP::MODULES::bandPassFilter filter;
  filter.prepare();
  Probe probe;
  Brel::CHANNEL::interfaceObject* parents[] = {&Brel::ChannelFX(), &Brel::ChannelAmbient(), &Brel::ChannelMusic()};
  Sound sounds[4];
  Brel::CHANNEL::interfaceObject world;
  auto start = std::chrono::steady_clock::now();
  auto running = [&] {
    auto t = std::chrono::steady_clock::now() - start;
    return t < std::chrono::milliseconds(400) || ((probe.calls < 2 || OcclusionAsked < 2) && t < std::chrono::seconds(10));
  };
  for (Int i = 0; running(); ++i) {
    Sound& s = sounds[i % 4];
    if (i % 16 == 0 || !s.isValid()) {
      s.create((i & 1) ? "sine.wav" : "short.wav", parents[i % 3], i % 3 == 0, 0.8f, (i & 2) != 0);
      s.setPosition(Brel::Vec{Flt(i % 7) - 3, 0, 2}).setOcclusion(true).setDSP((i & 4) ? &probe : nullptr).play();
    }
    if (i % 24 == 0) world.create("worldChannel", &Brel::ChannelMaster()).attachReverb();
    parents[i % 3]->moveTo((i & 8) ? &world : nullptr).setVolume(Flt(i % 5) / 4);
    switch (i % 9) {
      case 0: s.setSpeed(0.5f + Flt(i % 4) / 2); break;
      case 1: s.setVolume(Flt(i % 3) / 2, i % 50); break;
      case 2: s.pause(); break;
      case 3: s.play(); break;
      case 4: s.setTime(Flt(i % 20000)); break;
      case 5: s.fadeAndStop(i % 30); break;
      case 6: s.setDSP((i & 1) ? static_cast<Brel::DSP::dspObject*>(&filter) : &probe); break;
      case 7: s.set2D(i & 16).setDoppler(i & 32).setLooping(true); break;
      default: filter.frequency(Flt(200 + i % 3000)); filter.setQ(Flt(i % 8)); filter.impact.exchange(0.5f); break;
    }
    if (i % 40 == 0) world.release();
    Brel::Listener().setPosition(Brel::Vec{0, Flt(i % 3), 0}).setOrientation(Brel::Vec{0, 0, 1}, Brel::Vec{0, 1, 0});
    Brel::System().update();
    (void)s.getTime(), (void)s.getLength(), (void)s.isPlaying();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  for (Sound& s : sounds) s.release();
  EXPECT_GE(probe.calls, 2);
  EXPECT_GE(OcclusionAsked, 2);
}

} // namespace
} // namespace ZR::BrelTest
