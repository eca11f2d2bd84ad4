#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/log.h"
#include "core/text.h"
#include "core/time.h"

namespace ZR {
namespace {

// A clock the test moves by hand.
Long Now = 0;
Long DrivenClock() { return Now; }
Bool VSync = false;
Bool VSyncOn() { return VSync; }

constexpr Long Ms = 1000000;

struct TimeTest : ::testing::Test {
  TimeClass time;
  void SetUp() override {
    Now = 5000 * Ms;  // any origin
    VSync = false;
    time.clock(DrivenClock);
    time.vsyncHook = VSyncOn;
    time.create();
  }
  void step(Long ms) {
    Now += ms * Ms;
    time.update();
  }
};

TEST_F(TimeTest, FirstUpdateIsASpikeAndTheFilterStartsFromZero) {
  step(16);
  EXPECT_FLOAT_EQ(time.realD(), 0.016f);
  EXPECT_EQ(time.smoothD(), 0);  // compared with a previous delta of 0
  EXPECT_EQ(time.frame(), 1);
  step(16);
  // Bell weights 1, 0.84375, 0.5, 0.15625 over a ring that starts at zero.
  EXPECT_FLOAT_EQ(time.smoothD(), 0.016f / 2.5f);
  step(16);
  EXPECT_FLOAT_EQ(time.smoothD(), 0.016f * 1.84375f / 2.5f);
}

// Made again on another clock (or after a long run), the first frame's
// delta is the time since the new start, as on a fresh object.
TEST_F(TimeTest, CreatedAgainTheFirstFrameCountsFromTheNewStart) {
  for (Int i = 0; i < 10; i++) step(16);
  step(50000);
  Now = 0;
  time.create();
  step(16);
  EXPECT_FLOAT_EQ(time.realD(), 0.016f);
  EXPECT_EQ(time.smoothD(), 0);
  step(16);
  EXPECT_FLOAT_EQ(time.smoothD(), 0.016f / 2.5f);
}

TEST_F(TimeTest, SingleSpikeRepeatsThePreviousDelta) {
  for (Int i = 0; i < 10; i++) step(16);
  Flt steady = time.smoothD();
  EXPECT_NEAR(steady, 0.016f, 1e-6f);
  Dbl app = time.appTimeD();
  step(100);
  EXPECT_FLOAT_EQ(time.realD(), 0.1f);
  EXPECT_EQ(time.smoothD(), steady);
  EXPECT_NEAR(time.appTimeD() - app, steady, 1e-9);
  // The next frame is compared with 100 ms and passes into the filter.
  step(20);
  EXPECT_GT(time.smoothD(), steady);
}

TEST_F(TimeTest, VerticalSyncLooksAtTheJitterOfTheLastDeltas) {
  VSync = true;
  for (Int i = 0; i < 6; i++) step(16);
  step(17);
  step(16);  // raw deltas 16, 17, 16: jitter 1 + 1 + 0 = 2 ms, limit 10 ms
  Flt before = time.smoothD();
  step(50);
  EXPECT_EQ(time.smoothD(), before);  // 50 > 3 x 16 and 50 > 10: a spike

  for (Int i = 0; i < 6; i++) step(16);
  step(40);
  step(30);
  step(16);  // deltas 40, 30, 16: jitter 10 + 14 + 24 = 48 ms, limit 240 ms
  before = time.smoothD();
  step(60);  // above 3 x 16 but not a spike with this jitter
  EXPECT_NE(time.smoothD(), before);
}

TEST_F(TimeTest, SkipNeverLowersAndSpeedScalesGameTime) {
  time.skipUpdate(3);
  time.skipUpdate(1);
  EXPECT_EQ(time.skip(), 3);
  step(16);
  step(16);
  step(16);
  EXPECT_EQ(time.smoothD(), 0);
  EXPECT_EQ(time.skip(), 0);
  time.speed(2);
  step(16);
  EXPECT_FLOAT_EQ(time.d(), 2 * time.smoothD());
  EXPECT_FLOAT_EQ(time.gameTime(), time.d());
  EXPECT_FLOAT_EQ(time.stateTime(), time.smoothD());
  time.stateTimeReset();
  EXPECT_EQ(time.stateTime(), 0);
}

// The world's loader asks for skips on its own thread while the main loop
// updates (scripts/tsan runs this against the count both threads touch):
// the count stays within what was asked, and the last request, made after
// the loop, is kept whole and spent by the next updates.
TEST_F(TimeTest, SkipsAskedOnAnotherThreadAreSpentByTheMainLoop) {
  std::atomic<Bool> stop{false};
  std::thread loader([&] {
    while (!stop.load()) time.skipUpdate(1);
    time.skipUpdate(2);
  });
  for (Int i = 0; i < 200; i++) {
    step(16);
    EXPECT_LE(time.skip(), 1);
  }
  stop = true;
  loader.join();
  EXPECT_EQ(time.skip(), 2);
  Flt before = time.smoothD();
  step(30);
  step(30);
  EXPECT_EQ(time.smoothD(), before);
  EXPECT_EQ(time.skip(), 0);
  step(20);
  EXPECT_NE(time.smoothD(), before);
}

TEST_F(TimeTest, FramesPerSecondAfterOneSecondOfRawDeltas) {
  for (Int i = 0; i < 39; i++) step(25);
  EXPECT_EQ(time.fps(), 0);  // 975 ms so far
  step(25);
  EXPECT_NEAR(time.fps(), 40, 1e-3);
  step(25);
  EXPECT_NEAR(time.fps(), 40, 1e-3);  // kept until the next second is full
}

// Totals are summed in double: after a week of 60 Hz frames the application
// time still moves by each frame's delta.
TEST_F(TimeTest, LongSessionsKeepMillisecondPrecision) {
  Now += Long(7) * 24 * 3600 * 1000 * Ms;
  time.update();  // a week in one step (a spike)
  for (Int i = 0; i < 20; i++) step(16);
  Dbl before = time.appTimeD();
  step(16);
  EXPECT_NEAR(time.appTimeD() - before, 0.016, 1e-6);
  EXPECT_NEAR(time.realD(), 0.016f, 1e-6f);  // a float sum would be off by more than 30 ms
  EXPECT_NEAR(time.curTimeD(), 7 * 24 * 3600 + 0.016 * 21, 1e-6);
  EXPECT_EQ(time.curTimeMs(), UInt(Long(7) * 24 * 3600 * 1000 + 16 * 21));
}

TEST_F(TimeTest, IntervalEstimatorGrowsFastShrinksSlowlyAndCapsProgress) {
  IntervalEstimator est;
  est.reset();
  EXPECT_TRUE(est.first);
  step(10);
  step(10);
  est.sample(time);
  EXPECT_FALSE(est.first);
  EXPECT_FLOAT_EQ(est.average, 0.010f);  // the first sample takes the raw delta
  for (Int i = 0; i < 10; i++) step(10);
  est.sample(time);  // 100 ms elapsed: 90% of the way up
  EXPECT_NEAR(est.average, 0.010f + 0.09f * 0.9f, 1e-5f);
  Flt high = est.average;
  step(10);
  est.sample(time);  // 10 ms: 10% of the way down
  EXPECT_NEAR(est.average, high + (0.010f - high) * 0.1f, 1e-5f);
  step(10);
  est.update(time);
  EXPECT_GT(est.frac, 0);
  for (Int i = 0; i < 200; i++) step(10);
  est.update(time);
  EXPECT_EQ(est.frac, 1.25f);
}

TEST(Time, RealClockAndRanges) {
  TimeClass t;
  t.create();
  Flt a = t.curTime();
  TimeClass::wait(5);
  TimeClass::wait(0);
  EXPECT_GE(t.curTime() - a, 0.004f);
  EXPECT_GE(t.curTimeMs(), 4u);
  EXPECT_TRUE(TimeInRange(1, 1, 0.5f));
  EXPECT_FALSE(TimeInRange(1.5f, 1, 0.5f));
  EXPECT_FALSE(TimeInRange(0.99f, 1, 0.5f));
}

TEST(Time, CreateLogsItsNameOnlyWhenStartUpIsLogged) {
  Char saved[1024];
  Set(saved, LogFileName);
  LogFileName[0] = 0;  // stderr only
  TimeClass t;
  testing::internal::CaptureStderr();
  t.create();
  LogInit = true;
  t.create();
  LogInit = false;
  std::string err = testing::internal::GetCapturedStderr();
  Set(LogFileName, saved);
  size_t first = err.find("TimeClass.create");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(err.find("TimeClass.create", first + 1), std::string::npos);
}

} // namespace
} // namespace ZR
