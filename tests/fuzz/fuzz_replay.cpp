// Entry of the ordinary test build: no fuzzing, only a replay of the empty
// input, every seed, and each input file or folder of inputs named on the
// command line (a folder that does not exist holds nothing), each from a
// heap block of exactly its size so that the address checker sees a read
// past the end.
//   <name>_fuzz [--write-seeds <folder>] | [input file or folder...]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_support.h"

namespace {

void Run(const std::vector<ZR::Byte>& bytes) {
  ZR::Byte* copy = new ZR::Byte[bytes.size()];
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  LLVMFuzzerTestOneInput(copy, bytes.size());
  delete[] copy;
}

} // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  ZR::Fuzz::Prepare();
  ZR::Int code = ZR::Fuzz::WriteSeedsRequested(argc, argv);
  if (code >= 0) return code;

  size_t inputs = 0;
  Run({});
  ++inputs;
  ZR::Fuzz::Seeds seeds;
  ZrFuzzSeeds(seeds);
  for (const ZR::Fuzz::Seeds::Seed& s : seeds.all()) {
    std::fprintf(stderr, "seed %s\n", s.name.c_str());
    Run(s.bytes);
    ++inputs;
  }

  for (int a = 1; a < argc; a++) {
    std::vector<fs::path> files;
    std::error_code error;
    if (fs::is_directory(argv[a], error)) {
      for (const fs::directory_entry& e : fs::directory_iterator(argv[a], error))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
    } else if (fs::exists(argv[a], error)) {
      files.push_back(argv[a]);
    }
    for (const fs::path& p : files) {
      std::ifstream in(p, std::ios::binary);
      std::vector<ZR::Byte> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!in.eof() && in.fail()) {
        std::fprintf(stderr, "can't read %s\n", p.c_str());
        return 1;
      }
      std::fprintf(stderr, "input %s\n", p.c_str());
      Run(bytes);
      ++inputs;
    }
  }
  std::printf("%zu inputs replayed\n", inputs);
  return 0;
}
