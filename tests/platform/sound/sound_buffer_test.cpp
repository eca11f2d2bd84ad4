#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sound/sound.h"

namespace ZR {
namespace {

// The device opened on SDL's dummy driver and held, so that the tests pull
// the mix themselves.
struct SoundBufferTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(SoundDevice.create());
    SoundOutput.hold(true);
    ASSERT_GT(SoundOutput.rate(), 0);
  }
  void TearDown() override {
    SoundDevice.del();
    SoundDevice.active = nullptr;
    SoundDevice.globalFocus = nullptr;
  }

  static std::vector<Flt> Render(Int frames) {
    std::vector<Flt> out(size_t(frames) * 2);
    SoundOutput.render(out.data(), frames);
    return out;
  }

  // A buffer at the device's rate whose frame i holds (i + 1, -(i + 1)).
  static void Ramp(SoundBuffer& b, Int frames, Bool is3D = false) {
    ASSERT_TRUE(b.create(SoundOutput.rate(), 16, 2, frames * 4, is3D));
    ASSERT_TRUE(b.lock(0, -1));
    auto* s = reinterpret_cast<Short*>(b.lockData());
    for (Int i = 0; i < frames; ++i) s[2 * i] = Short(i + 1), s[2 * i + 1] = Short(-(i + 1));
    b.unlock();
  }
};

TEST_F(SoundBufferTest, VolumeAndSpeedMapToTheBufferLevels) {
  SoundBuffer b;
  ASSERT_TRUE(b.create(44100, 16, 2, 4000, false));
  struct { Flt volume; Int level; } volumes[] = {{1, 0}, {0.5f, -670}, {0.1f, -2057}, {0, -10000}};
  for (auto v : volumes) {
    b.volume(v.volume);
    EXPECT_EQ(b.level(), v.level) << v.volume;
  }
  struct { Flt speed; Int frequency; } speeds[] = {{2, 88200}, {1, 44100}, {0.5f, 22050}, {0, 100}};
  for (auto s : speeds) {
    b.speed(s.speed);
    EXPECT_EQ(b.playFrequency(), s.frequency) << s.speed;
  }
  EXPECT_EQ(SoundSpeedFrequency(192000, 2), 200000);  // the upper limit
  // A rate far above any device's: its bit rate saturates instead of overflowing.
  ASSERT_TRUE(b.create(1 << 28, 16, 2, 4000, false));
  EXPECT_EQ(b.bitRate(), INT_MAX);
}

TEST_F(SoundBufferTest, RefusedFormatsLeaveTheBufferZeroed) {
  struct Case { const char* label; Int frequency, bits, channels, size; } cases[] = {
      {"24 bits", 44100, 24, 2, 6000},     {"3 channels", 44100, 16, 3, 6000}, {"partial frame", 44100, 16, 2, 4002},
      {"no frequency", 0, 16, 2, 4000},    {"no size", 44100, 8, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SoundBuffer b;
    ASSERT_TRUE(b.create(44100, 8, 1, 100, false));  // a previous buffer goes too
    EXPECT_FALSE(b.create(c.frequency, c.bits, c.channels, c.size, false));
    EXPECT_FALSE(b.created());
    EXPECT_EQ(b.size() + b.frequency() + b.block() + b.bytes() + b.channels() + b.bitRate(), 0);
    EXPECT_FALSE(b.lock(0, -1));
  }
  SoundDevice.del();
  SoundBuffer b;
  EXPECT_FALSE(b.create(44100, 16, 2, 4000, false));  // no device
}

TEST_F(SoundBufferTest, LocksAreSingleAndNeverWrap) {
  SoundBuffer b;
  ASSERT_TRUE(b.create(22050, 16, 1, 1000, false));
  EXPECT_EQ(b.bitRate(), 22050 * 16);
  ASSERT_TRUE(b.lock(600, 800));
  EXPECT_EQ(b.lockSize(), 400);  // cut at the end of the buffer
  EXPECT_FALSE(b.lock(0, 10));   // one lock at a time
  b.unlock();
  ASSERT_TRUE(b.lock(100, -1));
  EXPECT_EQ(b.lockSize(), 900);
  b.unlock();
  EXPECT_FALSE(b.lock(1000, 10));
}

TEST_F(SoundBufferTest, OutputPlaysTheRingFromItsCursor) {
  SoundBuffer b;
  Ramp(b, 500);
  EXPECT_EQ(b.playCursor(), 0);
  std::vector<Flt> out = Render(100);
  EXPECT_EQ(out[0], 0);  // not playing yet
  b.play(true);
  out = Render(700);  // past the end: the ring wraps
  for (Int i : {0, 1, 499, 500, 699}) {
    Int frame = i % 500;
    EXPECT_EQ(out[2 * i], (frame + 1) / 32768.0f) << i;
    EXPECT_EQ(out[2 * i + 1], -(frame + 1) / 32768.0f) << i;
  }
  EXPECT_EQ(b.playCursor(), 200 * 4);
  Render(300);  // up to the very end of the ring: the cursor is back at its start
  EXPECT_EQ(b.playCursor(), 0);
  Render(200);
  EXPECT_EQ(b.playCursor(), 200 * 4);
  b.stop();
  Render(50);
  EXPECT_EQ(b.playCursor(), 200 * 4);  // stopped where it was
  b.play(false);
  out = Render(400);
  EXPECT_EQ(out[2 * 299], 500 / 32768.0f);
  EXPECT_EQ(out[2 * 300], 0);  // played once: silent after the end, and rewound
  EXPECT_FALSE(b.playing());
  EXPECT_EQ(b.playCursor(), 0);
}

TEST_F(SoundBufferTest, MonoEightBitFeedsBothSides) {
  SoundBuffer b;
  ASSERT_TRUE(b.create(SoundOutput.rate(), 8, 1, 4, false));
  ASSERT_TRUE(b.lock(0, -1));
  Byte pcm[4] = {0x80, 0xC0, 0x40, 0xFF};
  std::memcpy(b.lockData(), pcm, 4);
  b.unlock();
  b.play(true);
  std::vector<Flt> out = Render(4);
  Flt want[4] = {0, 0.5f, -0.5f, 127 / 128.0f};
  for (Int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[2 * i], want[i]);
    EXPECT_EQ(out[2 * i + 1], want[i]);
  }
}

TEST_F(SoundBufferTest, VolumeAndSpeedChangeWhatIsHeard) {
  SoundBuffer b;
  Ramp(b, 1000);
  b.volume(0.5f);
  b.speed(2);
  b.play(true);
  std::vector<Flt> out = Render(100);
  Flt gain = Flt(std::pow(10.0, -670 / 2000.0));
  for (Int i : {0, 1, 37, 99}) EXPECT_FLOAT_EQ(out[2 * i], (2 * i + 1) / 32768.0f * gain) << i;
  EXPECT_EQ(b.playCursor(), 200 * 4);  // twice as fast through the ring
  Render(400);  // the 1,000th frame was the last one played: the ring turned
  EXPECT_EQ(b.playCursor(), 0);
  Render(100);
  b.speed(0.5f);
  b.volume(1);
  out = Render(4);
  EXPECT_FLOAT_EQ(out[2], 201.5f / 32768);  // halfway between two frames
}

TEST_F(SoundBufferTest, ThreeDBuffersFallOffBeyondTheirRangeAndPanInTheListenersFrame) {
  struct Case { Vec pos; Flt range; Flt left, right; } cases[] = {
      {{0, 0, 0.5f}, 1, 1, 1},        // within the range: full level
      {{0, 0, 2}, 1, 0.5f, 0.5f},     // ahead, twice the range: half
      {{4, 0, 0}, 2, 0, 0.5f},        // on the right
      {{-1, 0, 1}, 1, 1 / std::sqrt(2.0f), 1 / std::sqrt(2.0f) * (1 - std::sqrt(0.5f))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos.x << " " << c.pos.z);
    SoundBuffer b;
    Ramp(b, 100, true);
    b.position(c.pos);
    b.range(c.range);
    b.play(true);
    SoundDevice.commitListener();
    std::vector<Flt> out = Render(1);
    EXPECT_NEAR(out[0], 1 / 32768.0f * c.left, 1e-9);
    EXPECT_NEAR(out[1], -1 / 32768.0f * c.right, 1e-9);
  }
  // Turning the listener round swaps the sides.
  SoundBuffer b;
  Ramp(b, 100, true);
  b.position(Vec(4, 0, 0));
  b.range(2);
  b.play(true);
  SoundDevice.listener_front = Vec(0, 0, -1);
  AtomicSetBits(SoundDevice.listener_changes, SoundDeviceClass::LISTENER_ORIENT);
  SoundDevice.commitListener();
  std::vector<Flt> out = Render(1);
  EXPECT_NEAR(out[0], 0.5f / 32768, 1e-9);
  EXPECT_EQ(out[1], 0);
  SoundDevice.listener_front = Vec(0, 0, 1);
  AtomicSetBits(SoundDevice.listener_changes, SoundDeviceClass::LISTENER_ORIENT);
  SoundDevice.commitListener();
}

TEST_F(SoundBufferTest, WithoutTheFocusOnlyRunInactiveBuffersAreHeard) {
  static Bool active, run_inactive;
  active = true;  // set here, not at the first run only: the test may be repeated
  run_inactive = false;
  SoundDevice.active = [] { return active; };
  SoundDevice.globalFocus = [] { return run_inactive; };
  SoundBuffer plain, global;
  Ramp(plain, 100);
  run_inactive = true;
  Ramp(global, 100);
  plain.play(true);
  global.play(true);
  active = false;
  std::vector<Flt> out = Render(10);
  EXPECT_EQ(out[0], 1 / 32768.0f);  // the run-inactive buffer only
  EXPECT_EQ(plain.playCursor(), 10 * 4);  // the silent one plays on
  global.stop();
  out = Render(1);
  EXPECT_EQ(out[0], 0);
  active = true;
  out = Render(1);
  EXPECT_EQ(out[0], 12 / 32768.0f);
}

TEST(SoundOutputTest, OpensOncePerProcessAndOnlyWithADriver) {
  ASSERT_TRUE(SoundOutput.open());
  Int rate = SoundOutput.rate();
  EXPECT_TRUE(SoundOutput.open());  // a second user shares the device
  SoundOutput.close();
  EXPECT_TRUE(SoundOutput.opened());
  EXPECT_EQ(SoundOutput.rate(), rate);
  SoundOutput.close();
  EXPECT_FALSE(SoundOutput.opened());

  std::string driver = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
  setenv("SDL_AUDIODRIVER", "zr-none", 1);
  EXPECT_FALSE(SoundOutput.open());
  EXPECT_FALSE(SoundDevice.create());
  EXPECT_FALSE(SoundDevice.available);
  setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  EXPECT_TRUE(SoundOutput.open());  // a failed open left nothing behind
  SoundOutput.close();
}

} // namespace
} // namespace ZR
