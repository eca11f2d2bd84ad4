#pragma once
// The sound engine under test: files served from memory through its file
// callbacks, the engine started offline (the test pulls the mix) or on
// SDL's dummy driver, and the measures the tests take of what was mixed.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/brel.h"
#include "tools/sound/sound_writer.h"

namespace ZR::BrelTest {

/******************************************************************************/
// Files in memory, by name.

inline std::map<std::string, std::vector<Byte>>& Files() {
  static std::map<std::string, std::vector<Byte>> files;
  return files;
}

struct MemFile {
  const std::vector<Byte>* data;
  Long pos = 0;
};

inline MemFile& F(Ptr h) { return *static_cast<MemFile*>(h); }

inline void UseMemFiles() {
  Brel::IO()
      .read([](Ptr buffer, Int count, Ptr h) {
        Int n = Int(Min<Long>(count, Long(F(h).data->size()) - F(h).pos));
        std::memcpy(buffer, F(h).data->data() + F(h).pos, size_t(Max(n, 0)));
        F(h).pos += Max(n, 0);
        return Max(n, 0);
      })
      .endOfFile([](Ptr h) { return F(h).pos >= Long(F(h).data->size()); })
      .fileExists([](CChar8* name) { return Files().count(name) > 0; })
      .getPosition([](Ptr h) { return F(h).pos; })
      .setPosition([](Long pos, Ptr h) {
        if (pos < 0 || pos > Long(F(h).data->size())) return false;
        F(h).pos = pos;
        return true;
      })
      .open([](CChar8* name, Long* size, Ptr* handle) {
        auto it = Files().find(name);
        if (it == Files().end()) return false;
        *size = Long(it->second.size());
        *handle = new MemFile{&it->second};
        return true;
      })
      .close([](Ptr h) { delete &F(h); })
      .setActive(true);
}

inline void ResetIo() {
  Brel::IO().read(nullptr).endOfFile(nullptr).fileExists(nullptr).getPosition(nullptr).setPosition(nullptr);
  Brel::IO().open(nullptr).close(nullptr).setActive(false);
}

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
  for (Int i = 0; i < 5000 && s.isValid() && !s.isReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
