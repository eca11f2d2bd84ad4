#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/sound_voice.h"
#include "core/time.h"
#include "core/uid.h"
#include "tests/app/sound_fixtures.h"

namespace ZR {
namespace {

std::atomic<Long> ClockNs{0};
Long DrivenClock() { return ClockNs.load(); }

// The engine's sound started on SDL's dummy driver (or on no driver at all),
// its thread stopped and the output held: each step moves Time's driven
// clock, pulls that much of the mix and runs one pass. There is no window to
// have the focus: the application runs (and sounds) while inactive.
struct SoundVoiceTest : ::testing::Test {
  PakFixture pak;
  std::string driver;
  UInt flags = Application.flags;
  std::vector<Flt> heard;  // every frame pulled from the output, left channel

  static constexpr Int Rate = 44100;
  std::vector<Short> tone = TestTone(Rate / 2, 2, Rate, 7);    // 0.5 s stereo
  std::vector<Short> blip = TestTone(Rate / 10, 1, Rate, 8);   // 0.1 s mono
  std::vector<Short> song = TestTone(Rate * 2, 1, Rate, 9);    // 2 s mono

  void SetUp() override {
    pak.add(u"tone.wav", Wav(Rate, 2, tone));
    pak.add(u"blip.wav", Wav(Rate, 1, blip));
    pak.add(u"song.wav", Wav(Rate, 1, song));
    std::vector<Byte> fast = Wav(Rate, 1, blip);
    fast[24] = 0, fast[25] = 0, fast[26] = 0, fast[27] = 0x80;  // a rate of 2^31
    pak.add(u"fast.wav", fast);
    std::vector<Byte> rate = Wav(192001, 1, blip);
    pak.add(u"rate.wav", rate);
    pak.add(UID(1, 2, 3, 4).asFileName()(), Wav(Rate, 1, blip));  // a file named by an id
    pak.mount();
    driver = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
  }
  void start(Bool device = true) {
    if (!device) setenv("SDL_AUDIODRIVER", "zr-none", 1);
    ClockNs = 1000000000;
    Time.clock(DrivenClock);
    Time.create();
    Application.flags |= APPF_RUN_INACTIVE;
    InitSound();
    SoundThreadStop();
    SoundOutput.hold(true);
    if (device) {
      ASSERT_EQ(SoundOutput.rate(), Rate);
    }
  }
  void TearDown() override {
    ShutSound();
    Application.flags = flags;
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    Time.clock(nullptr);
    Time.create();
    Time.speed(1);
  }
  void step(Flt seconds = 0.01f) {
    ClockNs += Long(std::llround(seconds * 1e9));
    if (SoundOutput.opened()) {
      std::vector<Flt> out(size_t(std::lround(seconds * Rate)) * 2);
      SoundOutput.render(out.data(), Int(out.size() / 2));
      for (size_t i = 0; i < out.size(); i += 2) heard.push_back(out[i]);
    }
    SoundPass();
  }
  void run(Flt seconds, Flt dt = 0.01f) {
    for (Int n = Int(std::lround(seconds / dt)); n > 0; --n) step(dt);
  }
  static Int Sounding() {
    Int n;
    SoundVoiceCount(&n);
    return n;
  }
};

TEST_F(SoundVoiceTest, TwentyEqualSoundsSixteenSoundAndFourEndOnTime) {
  start();
  for (Int i = 0; i < 20; ++i) SoundPlay(u"tone.wav", nullptr);
  step();
  EXPECT_EQ(SoundVoiceCount(), 20);
  EXPECT_EQ(Sounding(), 16);
  run(0.47f);  // the silent four run on to the sound's length
  EXPECT_EQ(SoundVoiceCount(), 20);
  run(0.04f);
  EXPECT_EQ(SoundVoiceCount(), 16);
  EXPECT_EQ(Sounding(), 16);
  run(0.3f);  // the audible ones end once their silence has played
  EXPECT_EQ(SoundVoiceCount(), 0);
}

TEST_F(SoundVoiceTest, ASoundingVoiceKeepsItsBufferAgainstAnEqualNewcomer) {
  start();
  SoundHandle voices[17];
  for (Int i = 0; i < 17; ++i) voices[i].create(u"song.wav", true, 0.5f, 0);
  for (Int i = 0; i < 16; ++i) voices[i].play();
  step();
  voices[16].play();
  run(0.05f);
  for (Int i = 0; i < 16; ++i) EXPECT_TRUE(voices[i].voice()->sounding) << i;
  EXPECT_FALSE(voices[16].voice()->sounding);
  EXPECT_FLOAT_EQ(voices[0].voice()->priority, 0.512f);
  // More than the bonus louder wins one of the buffers.
  voices[16].create(u"song.wav", true, 0.52f, 0);
  voices[16].play();
  step();
  EXPECT_TRUE(voices[16].voice()->sounding);
  EXPECT_EQ(Sounding(), 16);
}

TEST_F(SoundVoiceTest, ThreeDVoicesRankByDistanceOverRange) {
  start();
  struct Case { Flt distance, range, priority; Bool sounding; } cases[] = {
      {2, 1, 0.5f + 0.012f, true}, {0.5f, 1, 1.012f, true}, {40, 1, 0.025f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    SoundHandle h;
    h.create(u"song.wav", nullptr, true, 0);
    h.voice()->position = Vec(0, 0, c.distance);
    h.voice()->range = c.range;
    h.play();
    run(0.02f);
    EXPECT_FLOAT_EQ(h.voice()->priority, c.priority);
    EXPECT_EQ(h.voice()->sounding, c.sounding);
  }
}

TEST_F(SoundVoiceTest, GroupOneOutranksTheOtherGroups) {
  start();
  SoundHandle loud[16], music;
  for (SoundHandle& h : loud) {
    h.create(u"song.wav", true, 1, 0);
    h.play();
  }
  step();
  EXPECT_EQ(Sounding(), 16);
  music.create(u"song.wav", true, 0.05f, 1);
  music.play();
  step();
  EXPECT_TRUE(music.voice()->sounding);
  EXPECT_EQ(Sounding(), 16);
}

// The written samples come back from the output in order and complete; the
// voice ends after its silence: within two half buffers of its end.
TEST_F(SoundVoiceTest, AShortSoundPlaysWholeAndEndsWithinTwoHalfBuffers) {
  start();
  SoundPlay(u"blip.wav", nullptr);
  Flt t = 0;
  while (SoundVoiceCount() && t < 1) {
    step();
    t += 0.01f;
  }
  EXPECT_GE(t, 0.1f);
  EXPECT_LE(t, 0.1f + 2 * 0.104f + 0.02f);
  run(0.05f);
  size_t first = 0;
  while (first < heard.size() && heard[first] == 0) ++first;
  ASSERT_LE(first + blip.size(), heard.size());
  for (size_t i = 0; i < blip.size(); ++i) ASSERT_EQ(heard[first + i], blip[i] / 32768.0f) << i;
  for (size_t i = first + blip.size(); i < heard.size(); ++i) ASSERT_EQ(heard[i], 0) << i;
}

TEST_F(SoundVoiceTest, ARawPositionSetWhilePlayingMovesTheAudiblePosition) {
  start();
  SoundHandle h;
  h.create(u"song.wav", false, 1, 0);
  h.play();
  run(0.5f);
  EXPECT_NEAR(h.time(), 0.5f, 0.13f);
  Int target = Rate * 3 / 2 * 2;  // 1.5 s of mono 16-bit
  h.raw(target);
  EXPECT_FLOAT_EQ(h.time(), 1.5f);
  step();
  EXPECT_FLOAT_EQ(h.time(), 1.5f);  // the pass kept the time set from outside
  for (Int i = 0; i < 30; ++i) {
    step();
    EXPECT_GT(h.time(), 1.25f);
  }
  // What is heard now comes from after the new position.
  size_t at = heard.size() - 2000;
  Int found = -1;
  for (size_t s = 0; s + 64 <= song.size() && found < 0; ++s) {
    Bool match = true;
    for (size_t k = 0; k < 64 && match; ++k) match = heard[at + k] == song[s + k] / 32768.0f;
    if (match) found = Int(s);
  }
  EXPECT_GT(found, Rate * 3 / 2);
  EXPECT_NEAR(h.time(), Flt(found + 2000) / Rate, 0.11f);
}

TEST_F(SoundVoiceTest, FadeOutEndsTheVoice) {
  start();
  SoundHandle now, slow;
  now.create(u"song.wav", true, 1, 0);
  slow.create(u"song.wav", true, 1, 0);
  now.play();
  slow.play();
  step();
  now.fadeOut(0);
  slow.fadeOut(2);
  step();
  EXPECT_TRUE(now.voice()->finished);
  EXPECT_FALSE(now.playing());
  run(0.99f);
  EXPECT_NEAR(slow.voice()->fade, 0.5f, 0.001f);
  EXPECT_EQ(slow.voice()->buffer.level(), SoundVolumeLevel(slow.voice()->fade));
  run(0.99f);
  EXPECT_FALSE(slow.voice()->finished);
  run(0.03f);
  EXPECT_TRUE(slow.voice()->finished);
  EXPECT_FALSE(slow.voice()->buffer.created());
}

TEST_F(SoundVoiceTest, SoundPlayByIdNeedsANonZeroId) {
  start();
  SoundPlay(UIDZero);
  EXPECT_EQ(SoundVoiceCount(), 0);
  SoundPlay(UID(1, 2, 3, 4));
  step();
  EXPECT_EQ(Sounding(), 1);
}

TEST_F(SoundVoiceTest, RatesOutsideThePlayableRangeEndTheVoice) {
  start();
  for (const char16_t* name : {u"fast.wav", u"rate.wav"}) {
    SoundHandle h;
    h.create(name, false, 1, 0);
    h.play();
    step();
    EXPECT_TRUE(h.voice()->finished);
    EXPECT_FALSE(h.voice()->buffer.created());
  }
}

// A generated sound: counts its releases.
struct Silence : SoundCallback {
  Int dels = 0;
  Int size = 44100 * 2;  // -1: a length it does not know
  Bool create(Byte& b, Byte& c, Int& f, Int& s, Int&) override {
    b = 16, c = 1, f = 44100, s = size;
    return true;
  }
  Bool setPos(Int) override { return true; }
  Int read(Ptr data, Int n) override {
    std::memset(data, 0, size_t(n));
    return n;
  }
  void del() override { dels++; }
};

TEST_F(SoundVoiceTest, WithoutADeviceVoicesRunOnSilently) {
  start(false);
  EXPECT_TRUE(SoundDevice.initialised);
  EXPECT_FALSE(SoundDevice.available);
  Silence gen;
  SoundPlay(u"tone.wav", &gen);
  EXPECT_EQ(gen.dels, 1);  // released at once
  EXPECT_EQ(SoundVoiceCount(), 0);

  Time.speed(0.5f);
  SoundHandle game, music, looping, generated;
  game.create(u"tone.wav", false, 1, 0);
  music.create(u"tone.wav", false, 1, 1);
  looping.create(u"tone.wav", true, 1, 0);
  generated.create(u"", &gen, false, 3);
  for (SoundHandle* h : {&game, &music, &looping, &generated}) h->play();
  run(0.2f);
  EXPECT_NEAR(game.time(), 0.1f, 1e-4f);  // group 0 follows the game's speed
  EXPECT_NEAR(music.time(), 0.2f, 1e-4f);
  EXPECT_EQ(looping.time(), 0);
  EXPECT_EQ(Sounding(), 0);
  run(0.31f);
  EXPECT_TRUE(music.voice()->finished);  // at its length
  EXPECT_FALSE(game.voice()->finished);
  generated.del();
  step();
  EXPECT_EQ(gen.dels, 2);
  EXPECT_EQ(SoundVoiceCount(), 3);
}

// A generated sound of unknown length never reaches its end by its time: it
// runs on silently until it is released.
TEST_F(SoundVoiceTest, AGeneratedSoundOfUnknownLengthRunsOnSilently) {
  start(false);
  Silence gen;
  gen.size = -1;
  SoundHandle h;
  h.create(u"", &gen, false, 0);
  h.play();
  run(1);
  EXPECT_FALSE(h.voice()->finished);
  EXPECT_NEAR(h.time(), 1, 1e-4f);
  EXPECT_NEAR(h.raw(), 88200, 2);  // the time in the stream's bytes all the same
  h.del();
  step();
  EXPECT_EQ(gen.dels, 1);
  EXPECT_EQ(SoundVoiceCount(), 0);
}

} // namespace
} // namespace ZR
