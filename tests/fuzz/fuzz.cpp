// What both builds of a fuzz target share: the seed list, writing the seeds
// out, and turning the engine's fatal exit into an abort.
#include "fuzz/fuzz_support.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/exit.h"
#include "core/file.h"

namespace ZR::Fuzz {

void Seeds::add(const char* name, const void* data, size_t size) {
  const Byte* b = static_cast<const Byte*>(data);
  _seeds.push_back(Seed{name, std::vector<Byte>(b, b + (b ? size : 0))});
}

void Seeds::add(const char* name, std::string_view text) { add(name, text.data(), text.size()); }

void Seeds::add(const char* name, File& f) {
  Long at = f.pos();
  std::vector<Byte> bytes(size_t(Max<Long>(f.size(), 0)));
  f.pos(0);
  bytes.resize(size_t(Max(f.getUpTo(bytes.data(), Int(bytes.size())), 0)));
  f.pos(at);
  _seeds.push_back(Seed{name, std::move(bytes)});
}

Str Text(const Byte* data, size_t size) {
  Str text;
  if (!size) return text;
  Bool wide = data[0] & 1;
  size_t n = wide ? (size - 1) / 2 : size - 1;
  text.reserve(Int(n));
  for (size_t i = 0; i < n; i++) {
    Char c = wide ? Char(data[1 + 2 * i] | data[2 + 2 * i] << 8) : Char(data[1 + i]);
    if (!c) break;
    text += c;
  }
  return text;
}

std::string TextSeed(std::string_view text) { return std::string(1, '\0') + std::string(text); }

// The fuzzer only sees a crash: a quiet exit with an error text would pass
// for a clean run, so the text is shown and the process aborts.
static void AbortOnFatal(CChar* text) {
  ShowError(text);
  std::fflush(stderr);
  std::abort();
}

void Prepare() { AppCore.exit = AbortOnFatal; }

static Bool WriteSeeds(const char* folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(folder, error);
  Seeds seeds;
  ZrFuzzSeeds(seeds);
  for (const Seeds::Seed& s : seeds.all()) {
    // A seed named by its text may hold characters that no file name can.
    std::string file = "seed-" + s.name;
    for (char& c : file)
      if (!std::isalnum(Byte(c)) && c != '-' && c != '_' && c != '.') c = '_';
    std::ofstream out(fs::path(folder) / file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(s.bytes.data()), std::streamsize(s.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "can't write seed \"%s\" into %s\n", s.name.c_str(), folder);
      return false;
    }
  }
  std::printf("%zu seeds written to %s\n", seeds.all().size(), folder);
  return true;
}

Int WriteSeedsRequested(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--write-seeds")) return -1;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s --write-seeds <folder>\n", argv[0]);
    return 2;
  }
  return WriteSeeds(argv[2]) ? 0 : 1;
}

} // namespace ZR::Fuzz
