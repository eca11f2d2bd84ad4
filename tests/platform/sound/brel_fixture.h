#pragma once
// The sound engine under test: files served from memory through its file
// callbacks, the engine started offline (the test pulls the mix) or on
// SDL's dummy driver, and the measures the tests take of what was mixed.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/brel.h"
#include "sign_wait.h"
#include "tests/platform/sound/brel_mem_files.h"
#include "tools/sound/sound_writer.h"

namespace ZR::BrelTest {

/******************************************************************************/
// Sounds and measures.

inline std::vector<Byte> Wav(Int rate, Int channels, const std::vector<Short>& pcm) {
  return WavFile(rate, 16, channels, pcm.data(), Int(pcm.size() * 2));
}

// frames of a sine (every channel alike), amplitude amp of full scale.
inline std::vector<Short> Sine(Dbl hz, Int frames, Int rate, Int channels = 1, Dbl amp = 0.5) {
  std::vector<Short> s(size_t(frames) * channels);
  for (Int i = 0; i < frames; ++i)
    for (Int c = 0; c < channels; ++c)
      s[size_t(i) * channels + c] = Short(std::lround(amp * 32767 * std::sin(2 * 3.14159265358979 * hz * i / rate)));
  return s;
}

// The amplitude of the tone hz in samples [from, from + count) of one
// channel of interleaved data (Goertzel; count should hold whole periods).
inline Dbl Tone(const Flt* x, Int channels, Int channel, Int from, Int count, Dbl hz, Int rate) {
  Dbl w = 2 * 3.14159265358979 * hz / rate, k = 2 * std::cos(w), s1 = 0, s2 = 0;
  for (Int i = 0; i < count; ++i) {
    Dbl s = x[size_t(from + i) * channels + channel] + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return 2 * std::sqrt(Max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / count;
}

inline Dbl Rms(const std::vector<Flt>& x, Int channel, Int from, Int count) {
  Dbl sum = 0;
  for (Int i = from; i < from + count; ++i) sum += Dbl(x[size_t(i) * 2 + channel]) * x[size_t(i) * 2 + channel];
  return std::sqrt(sum / Max(count, 1));
}

// Until the loader is done with the sound: ready, or failed.
inline void WaitLoaded(const Brel::SOUND::interfaceObject& s) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZR::Test::SignWaitMs);
  while (s.isValid() && !s.isReady() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

/******************************************************************************/
// The engine offline, files from memory.

struct BrelOffline : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(Brel::System().initOffline());
    UseMemFiles();
  }
  void TearDown() override {
    Brel::System().close();
    ResetIo();
    Files().clear();
  }
  static std::vector<Flt> Render(Int frames, Int rate = 44100) {
    std::vector<Flt> out(size_t(frames) * 2);
    EXPECT_TRUE(Brel::System().render(out.data(), frames, rate));
    return out;
  }
};

} // namespace ZR::BrelTest
