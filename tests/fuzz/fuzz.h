#pragma once
// One fuzz target: a function that takes any bytes and must never crash,
// hang or run out of memory on them, and a handful of valid inputs made by
// our own writers (the seeds) for the fuzzer to start from.
//
//   #include "fuzz/fuzz.h"
//   ZR_FUZZ_TARGET(data, size) { ...read data[0, size)... }
//   ZR_FUZZ_SEEDS(seeds) { seeds.add("small", bytes); ... }
//
// The same file builds two ways (tests/fuzz/README.md): as a libFuzzer binary
// with clang, and in the ordinary test build as a replay of the seeds and of
// the saved inputs under tests/fuzz/corpus/<name>/. In both, a fatal error of
// the engine (Exit, the out-of-memory exit) aborts, so that it counts as a
// crash instead of a quiet exit.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/str.h"
#include "core/types.h"

namespace ZR {

class File;

namespace Fuzz {

// Bytes as engine text for the readers of text: after a first byte that is
// even, every byte is one character (0..255); after an odd one, the bytes
// are UTF-16 units, so that any character can appear. The text ends at the
// first zero, as the readers see it.
Str Text(const Byte* data, size_t size);
// The seed of a text in the first form (8-bit characters).
std::string TextSeed(std::string_view text);

class Seeds {
 public:
  struct Seed {
    std::string name;
    std::vector<Byte> bytes;
  };

  void add(const char* name, const void* data, size_t size);
  void add(const char* name, std::string_view text);
  void add(const char* name, File& f);  // the whole content, whatever the position
  // Any block of bytes: std::vector<Byte>, std::string, Memc<Byte>, ...
  template <typename Bytes>
    requires requires(const Bytes& b) { b.data(); }
  void add(const char* name, const Bytes& bytes) {
    if constexpr (requires { bytes.size(); }) add(name, bytes.data(), size_t(bytes.size()) * sizeof(*bytes.data()));
    else add(name, bytes.data(), size_t(bytes.elms()) * sizeof(*bytes.data()));
  }

  const std::vector<Seed>& all() const { return _seeds; }

 private:
  std::vector<Seed> _seeds;
};

} // namespace Fuzz
} // namespace ZR

// Filled by each target file through the two macros below.
void ZrFuzzSeeds(ZR::Fuzz::Seeds& seeds);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#define ZR_FUZZ_TARGET(data, size)                                   \
  static void ZrFuzzOne(const ZR::Byte* data, size_t size);          \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n) { \
    ZrFuzzOne(d, n);                                                 \
    return 0;                                                        \
  }                                                                  \
  static void ZrFuzzOne(const ZR::Byte* data, size_t size)

#define ZR_FUZZ_SEEDS(seeds) void ZrFuzzSeeds(ZR::Fuzz::Seeds& seeds)
