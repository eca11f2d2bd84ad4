#pragma once
// Sound fixtures of the app tests: sounds made by our WAV writer and the
// codec libraries' own encoders, served from a pak archive in memory so that
// every read goes through the pak set like a real asset.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem_c.h"
#include "core/pak.h"
#include "tools/pak/pak_writer.h"
#include "tools/sound/sound_writer.h"

namespace ZR {

inline std::vector<Byte> AsBytes(const std::vector<Short>& pcm) {
  const Byte* b = reinterpret_cast<const Byte*>(pcm.data());
  return std::vector<Byte>(b, b + pcm.size() * 2);
}

inline std::vector<Byte> Wav(Int rate, Int channels, const std::vector<Short>& pcm, const WavLayout& layout = {}) {
  return WavFile(rate, 16, channels, pcm.data(), Int(pcm.size() * 2), layout);
}

// FLAC takes its samples as Ints.
inline std::vector<Int> Widen(const std::vector<Short>& pcm, Int shift = 0) {
  std::vector<Int> out;
  for (Short s : pcm) out.push_back(shift >= 0 ? Int(s) >> shift : Int(s) << -shift);
  return out;
}

// Files added to one pak in memory, which joins the global pak set while the
// object lives.
class PakFixture {
 public:
  void add(const std::u16string& name, const std::vector<Byte>& data) {
    ASSERT_TRUE(writer_.addFile(name.c_str(), data.data(), Int(data.size())));
  }
  void mount() {
    ASSERT_TRUE(writer_.save(archive_));
    ASSERT_TRUE(Paks.addMemTry(archive_.data(), archive_.elms()));
  }
  ~PakFixture() { Paks.del(); }

 private:
  PakWriter writer_;
  Memc<Byte> archive_;
};

} // namespace ZR
