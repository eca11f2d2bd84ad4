// The sound engine's mix, rendered offline: loops, speed, channel volumes,
// fades, times, 3D placement, occlusion, reverb and the Doppler effect.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "tests/platform/sound/brel_fixture.h"

namespace ZR::BrelTest {
namespace {

using Sound = Brel::SOUND::interfaceObject;
using Brel::Vec;

// A sound of one constant sample value: what the mix makes of it is the gain.
std::vector<Byte> Level(Short value, Int frames = 44100, Int channels = 1) {
  return Wav(44100, channels, std::vector<Short>(size_t(frames) * channels, value));
}

Int Mismatches(const std::vector<Flt>& out, const std::vector<Short>& src, Int channels, Int frames, Flt gain) {
  Int bad = 0, n = Int(src.size()) / channels;
  for (Int i = 0; i < frames; ++i)
    for (Int c = 0; c < 2; ++c)
      if (out[size_t(i) * 2 + c] != Flt(src[size_t(i % n) * channels + c % channels]) / 32768 * gain) ++bad;
  return bad;
}

using BrelMix = BrelOffline;

TEST_F(BrelMix, LoopRepeatsSeamlesslyFromMemoryAndStreamed) {
  std::vector<Short> src = TestTone(1000, 2, 44100, 7);
  Files()["loop.wav"] = Wav(44100, 2, src);
  for (Bool streaming : {false, true}) {
    SCOPED_TRACE(streaming ? "streamed" : "in memory");
    Sound s;
    s.create("loop.wav", nullptr, true, 1, streaming).set2D(true).play();
    WaitLoaded(s);
    ASSERT_TRUE(s.isReady());
    EXPECT_EQ(s.getLength(), 1000u);
    std::vector<Flt> out = Render(3500);
    EXPECT_EQ(Mismatches(out, src, 2, 3500, 1), 0);
    EXPECT_EQ(s.getTime(), 500);
  }
}

TEST_F(BrelMix, SpeedScalesThePitch) {
  Files()["sine.wav"] = Wav(44100, 1, Sine(441, 44100, 44100));
  struct Case { Flt speed; Dbl heard, gone; } cases[] = {{1, 441, 882}, {2, 882, 441}, {0.5f, 220.5, 441}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Sound s;
    s.create("sine.wav", nullptr, true, 1, false).set2D(true).setSpeed(c.speed).play();
    WaitLoaded(s);
    std::vector<Flt> out = Render(4400);  // whole periods of all three tones
    EXPECT_NEAR(Tone(out.data(), 2, 0, 0, 4400, c.heard, 44100), 0.5, 0.01);
    EXPECT_LT(Tone(out.data(), 2, 0, 0, 4400, c.gone, 44100), 0.01);
  }
}

TEST_F(BrelMix, ChannelVolumesMultiplyDownTheTree) {
  std::vector<Short> src = TestTone(4000, 1, 44100, 3);
  Files()["tone.wav"] = Wav(44100, 1, src);
  Brel::CHANNEL::interfaceObject world;
  world.create("worldChannel", &Brel::ChannelMaster());
  Brel::ChannelFX().moveTo(&world);
  Brel::ChannelMaster().setVolume(0.5f);
  struct Case { Flt fx, world, gain; } cases[] = {{0.5f, 1, 0.25f}, {1, 0.5f, 0.25f}, {0.5f, 0.5f, 0.125f}};
  auto heard = [&](Flt gain) {
    Sound s;
    s.create("tone.wav", &Brel::ChannelFX(), true, 1, false).set2D(true).play();
    WaitLoaded(s);
    std::vector<Flt> out = Render(1024);
    Int bad = 0;
    for (Int i = 0; i < 1024; ++i)
      if (std::fabs(out[size_t(i) * 2] - Flt(src[size_t(i)]) / 32768 * gain) > 1e-6f) ++bad;
    return bad;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    Brel::ChannelFX().setVolume(c.fx);
    world.setVolume(c.world);
    EXPECT_EQ(heard(c.gain), 0);
  }
  // Without its parent the FX channel hangs under master again.
  Brel::ChannelFX().setVolume(0.5f);
  world.release();
  EXPECT_EQ(heard(0.25f), 0);
  // A channel never moves below itself.
  Brel::CHANNEL::interfaceObject child;
  child.create("child", &Brel::ChannelFX());
  Brel::ChannelFX().moveTo(&child);
  EXPECT_EQ(heard(0.25f), 0);
}

TEST_F(BrelMix, FadeAndStopIsSilentFromItsEnd) {
  Files()["sine.wav"] = Wav(44100, 1, Sine(441, 44100, 44100));
  Sound s;
  s.create("sine.wav", nullptr, true, 1, false).set2D(true).play();
  WaitLoaded(s);
  Render(512);
  s.fadeAndStop(500);
  EXPECT_TRUE(s.isPlaying());
  std::vector<Flt> out = Render(44100);
  Dbl start = Rms(out, 0, 0, 2205), late = Rms(out, 0, 22050 - 2205, 2205);
  EXPECT_GT(start, 0.3);
  EXPECT_GT(late, 0);
  EXPECT_LT(late, start * 0.1);
  Int loud = 0;
  for (Int i = 22050; i < 44100; ++i) loud += out[size_t(i) * 2] != 0 || out[size_t(i) * 2 + 1] != 0;
  EXPECT_EQ(loud, 0);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(s.isStopped());
  EXPECT_EQ(s.getTime(), 0);
  // Played again it stays silent until a fade brings it back.
  s.play();
  EXPECT_EQ(Rms(Render(1024), 0, 0, 1024), 0);
  s.setVolume(1, 100);
  out = Render(8820);
  EXPECT_LT(Rms(out, 0, 0, 441), Rms(out, 0, 4410, 441));
  EXPECT_NEAR(Tone(out.data(), 2, 0, 4410, 4400, 441, 44100), 0.5, 0.01);
}

// A fade asked for just before play (the game's "volume to 0.8 over two
// seconds, and play") fades in whether or not the mix thread starts a block
// between the two calls; meanwhile the fade runs on in time.
TEST_F(BrelMix, AFadeAskedBeforePlayFadesInWhereverTheBlocksFall) {
  Files()["sine.wav"] = Wav(44100, 1, Sine(441, 44100, 44100));
  struct Case { const char* label; Int between; Bool stopped; } cases[] = {
      {"played at once", 0, false},
      {"played a block later", 512, false},
      {"played half a second later", 22050, false},
      {"faded out and stopped before", 512, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Sound s;
    s.create("sine.wav", nullptr, true, 0, false).set2D(true);
    WaitLoaded(s);
    if (c.stopped) {
      s.setVolume(1).play();
      Render(4410);
      s.fadeAndStop(50);
      Render(4410);
      ASSERT_TRUE(s.isStopped());
    }
    s.setVolume(1, 1000);
    if (c.between) Render(c.between);
    s.play();
    std::vector<Flt> out = Render(44100 + 4410);
    Dbl at = Dbl(c.between) / 44100;  // how far the fade has come when the sound starts
    EXPECT_NEAR(Tone(out.data(), 2, 0, 0, 4410, 441, 44100), 0.5 * (at + 0.05), 0.02);
    EXPECT_NEAR(Tone(out.data(), 2, 0, 44100, 4410, 441, 44100), 0.5, 0.01);
  }
}

TEST_F(BrelMix, PlayPauseStopAndTimeInSamplesOf44100) {
  Files()["half.wav"] = WavFile(22050, 16, 1, Sine(441, 11025, 22050).data(), 11025 * 2);  // half a second
  Sound s;
  s.create("half.wav", nullptr, false, 1, true).set2D(true);
  WaitLoaded(s);
  EXPECT_EQ(s.getLength(), 22050u);
  EXPECT_TRUE(s.isStopped());
  s.play();
  Render(11025);
  EXPECT_EQ(s.getTime(), 11025);
  s.pause();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_FALSE(s.isStopped());
  Render(4096);
  EXPECT_EQ(s.getTime(), 11025);
  s.play();
  Render(1000);
  EXPECT_EQ(s.getTime(), 12025);
  s.stop();
  EXPECT_EQ(s.getTime(), 0);
  s.setTime(11074);
  EXPECT_EQ(s.getTime(), 11074);
  Render(512);
  EXPECT_EQ(s.getTime(), 11074);  // stopped: the position waits
  s.play();
  Render(30000);  // past the end: played once, it stops rewound
  EXPECT_TRUE(s.isStopped());
  EXPECT_EQ(s.getTime(), 0);
}

TEST_F(BrelMix, FilesThatDoNotLoadAreNeverReady) {
  Files()["junk.wav"] = std::vector<Byte>(3000, 0x5A);
  for (const char* name : {"missing.wav", "junk.wav"}) {
    SCOPED_TRACE(name);
    Sound s;
    s.create(name, nullptr, true, 1, false).play();
    WaitLoaded(s);
    EXPECT_FALSE(s.isReady());
    EXPECT_FALSE(s.isValid());
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.getLength(), 0u);
  }
}

// Until the game's callbacks are made active a name is a path on disk;
// from then on the same path is only what the callbacks make of it.
TEST_F(BrelMix, NamesArePathsOnDiskUntilTheCallbacksAreActive) {
  char dir[] = "/tmp/zr_brel_path_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/tone.wav";
  std::vector<Byte> wav = Wav(22050, 1, TestTone(3000, 1, 22050, 4));
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(wav.data(), 1, wav.size(), f);
  std::fclose(f);
  for (Bool active : {false, true}) {
    SCOPED_TRACE(active ? "callbacks active" : "inactive");
    if (active) UseMemFiles();
    else ResetIo();
    for (Bool streaming : {false, true}) {
      Sound s;
      s.create(path.c_str(), nullptr, false, 1, streaming);
      WaitLoaded(s);
      EXPECT_EQ(s.isReady(), !active);
      EXPECT_EQ(s.getLength(), active ? 0u : 6000u);
    }
  }
  std::remove(path.c_str());
  rmdir(dir);
}

TEST_F(BrelMix, PlacementFallsWithDistanceAndPansBySide) {
  Files()["level.wav"] = Level(16384);  // 0.5
  struct Case {
    const char* label;
    Vec pos, forward;
    Flt left, right;
  } cases[] = {
      {"ahead 2", {0, 0, 2}, {0, 0, 1}, 0.25f, 0.25f},
      {"ahead 8", {0, 0, 8}, {0, 0, 1}, 0.0625f, 0.0625f},
      {"within 1", {0, 0.5f, 0}, {0, 0, 1}, 0.5f, 0.5f},
      {"right 5", {5, 0, 0}, {0, 0, 1}, 0, 0.1f},
      {"left 5", {-5, 0, 0}, {0, 0, 1}, 0.1f, 0},
      {"fading at 90", {0, 0, 90}, {0, 0, 1}, 0.5f / 90 * 0.5f, 0.5f / 90 * 0.5f},
      {"beyond 100", {0, 0, 150}, {0, 0, 1}, 0, 0},
      {"ahead, facing +x: left", {0, 0, 5}, {1, 0, 0}, 0.1f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Brel::Listener().setOrientation(c.forward, Vec{0, 1, 0});
    Sound s;
    s.create("level.wav", nullptr, true, 1, false).setPosition(c.pos).play();
    WaitLoaded(s);
    std::vector<Flt> out = Render(1024);
    EXPECT_NEAR(out[2000], c.left, 1e-6f);
    EXPECT_NEAR(out[2001], c.right, 1e-6f);
  }
}

struct Asked {
  Vec a, b;
  Int calls = 0;
  Flt answer = 1;
};
Asked Occluder;

Flt Occlude(const Vec& a, const Vec& b) {
  Occluder.a = a;
  Occluder.b = b;
  Occluder.calls++;
  return Occluder.answer;
}

TEST_F(BrelMix, OcclusionLowersAndMuffles) {
  Files()["level.wav"] = Level(16384);
  Files()["high.wav"] = Wav(44100, 1, Sine(11025, 44100, 44100));
  Brel::System().occlusionCallback(Occlude);
  Brel::Listener().setPosition(Vec{1, 2, 3});
  Occluder = Asked();
  Sound s;
  s.create("level.wav", nullptr, true, 1, false).setPosition(Vec{1, 2, 5}).setOcclusion(true).play();
  WaitLoaded(s);
  std::vector<Flt> out = Render(44100);
  EXPECT_NEAR(out[44000 * 2], 0.5f * 0.5f * 0.3f, 1e-4f);  // distance 2, occluded: 30%
  EXPECT_GE(Occluder.calls, 10);  // every 100 ms
  EXPECT_LE(Occluder.calls, 11);
  EXPECT_EQ(Occluder.a.z, 5);
  EXPECT_EQ(Occluder.b.y, 2);
  Occluder.answer = 0;  // free again: back to full within a few blocks
  out = Render(22050);
  EXPECT_NEAR(out[22000 * 2], 0.25f, 1e-6f);
  // A high tone loses more than the 30%: it is muffled.
  s.release();
  Occluder.answer = 1;
  s.create("high.wav", nullptr, true, 1, false).setPosition(Vec{1, 2, 5}).setOcclusion(true).play();
  WaitLoaded(s);
  out = Render(8820);
  EXPECT_LT(Tone(out.data(), 2, 0, 4410, 4400, 11025, 44100), 0.25 * 0.3 * 0.5);
  // Switched off for the sound, it is not asked.
  Occluder.calls = 0;
  s.setOcclusion(false);
  Render(8820);
  EXPECT_EQ(Occluder.calls, 0);
}

TEST_F(BrelMix, ReverbLeavesATailOnlyForItsChannels) {
  std::vector<Short> click = TestTone(200, 1, 44100, 5);
  Files()["click.wav"] = Wav(44100, 1, click);
  Brel::ChannelFX().attachReverb();
  struct Case { const char* label; Bool active; Brel::CHANNEL::interfaceObject* channel; Bool tail; } cases[] = {
      {"active, attached", true, &Brel::ChannelFX(), true},
      {"inactive", false, &Brel::ChannelFX(), false},
      {"active, not attached", true, &Brel::ChannelMusic(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Brel::System().getGlobalReverb().setActive(c.active).setPreset(2);
    Sound s;
    s.create("click.wav", c.channel, false, 1, false).set2D(true).play();
    WaitLoaded(s);
    std::vector<Flt> out = Render(22050);
    Dbl tail = Rms(out, 0, 2000, 8000) + Rms(out, 1, 2000, 8000);
    if (c.tail) EXPECT_GT(tail, 1e-3);
    else EXPECT_EQ(tail, 0);
    Brel::System().getGlobalReverb().setActive(false);
    Render(44100);  // the tail dies away
  }
}

TEST_F(BrelMix, DopplerRaisesAnApproachingSoundUnlessOff) {
  Files()["sine.wav"] = Wav(44100, 1, Sine(441, 44100, 44100));
  for (Bool doppler : {true, false}) {
    SCOPED_TRACE(doppler);
    Sound s;
    s.create("sine.wav", nullptr, true, 1, false).setDoppler(doppler).setPosition(Vec{0, 0, 1750}).play();
    WaitLoaded(s);
    Brel::System().update();
    // The two updates measure the speed over the time between them (at
    // least a millisecond): 1,730 units in up to 10 s is over half the speed
    // of sound, where the shift is at its limit, twice the pitch, however
    // long a busy machine keeps this thread from the second update.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s.setPosition(Vec{0, 0, 20});
    Brel::System().update();
    std::vector<Flt> out = Render(8800);
    Dbl up = Tone(out.data(), 2, 0, 4400, 4400, 882, 44100), same = Tone(out.data(), 2, 0, 4400, 4400, 441, 44100);
    if (doppler) EXPECT_GT(up, same * 20);
    else EXPECT_GT(same, up * 20);
  }
}

// Positions and volumes the game gets wrong (not a number, or too large to
// measure a distance of) make the sound inaudible, never a crash of the
// mix or a reverb that sounds of nothing but them from then on.
TEST_F(BrelMix, PositionsAndVolumesOutOfRangeLeaveTheMixFinite) {
  Files()["sine.wav"] = Wav(44100, 1, Sine(441, 44100, 44100));
  const Flt nan = std::numeric_limits<Flt>::quiet_NaN(), inf = std::numeric_limits<Flt>::infinity();
  Brel::ChannelFX().attachReverb();
  Brel::System().getGlobalReverb().setActive(true);
  struct Case { const char* label; Vec sound, listener; Flt volume; } cases[] = {
      {"sound not a number", {nan, 0, 5}, {}, 1},
      {"sound at infinity", {0, inf, 5}, {}, 1},
      {"sound too far to measure", {3e38f, -3e38f, 5}, {}, 1},
      {"listener not a number", {0, 0, 5}, {0, nan, 0}, 1},
      {"volume not a number", {0, 0, 5}, {}, nan},
  };
  auto finite = [](const std::vector<Flt>& out) {
    return std::all_of(out.begin(), out.end(), [](Flt v) { return std::isfinite(v); });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Sound s;
    s.create("sine.wav", &Brel::ChannelFX(), true, c.volume, false).setPosition(Vec{0, 0, 5}).play();
    WaitLoaded(s);
    // Measured moving to the bad place and back: its speed is not a number either.
    for (Int step = 0; step < 3; ++step) {
      s.setPosition(step == 1 ? c.sound : Vec{0, 0, 5});
      Brel::Listener().setPosition(step == 1 ? c.listener : Vec());
      Brel::System().update();
      EXPECT_TRUE(finite(Render(1024)));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    s.setVolume(1);
    std::vector<Flt> out = Render(8820);
    EXPECT_TRUE(finite(out));
    EXPECT_NEAR(Tone(out.data(), 2, 0, 4410, 4410, 441, 44100), 0.5 / 5, 0.02);  // back to normal
  }
}

} // namespace
} // namespace ZR::BrelTest
