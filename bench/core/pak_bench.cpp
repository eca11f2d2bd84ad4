// Finding and opening entries of a large merged pak set against a
// std::unordered_map lookup, and reading an entry of a disk pak against
// reading the same bytes from a plain file.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "core/file.h"
#include "core/pak.h"
#include "tools/pak/pak_writer.h"

namespace {

using namespace ZR;

constexpr Int Folders = 64, FilesPerFolder = 256;  // 16,384 entries
constexpr Int EntrySize = 64 * 1024;

std::u16string EntryName(Int folder, Int file) {
  std::string s = "Data/Folder" + std::to_string(folder) + "/asset_" + std::to_string(file) + ".bin";
  return std::u16string(s.begin(), s.end());
}

// A memory pak with many small entries, and the same names in a hash map.
struct Large {
  Memc<Byte> data;
  PakSet set;
  std::unordered_map<std::u16string, Int> map;
  std::vector<std::u16string> names;
  Large() {
    PakWriter w;
    Int id = 0;
    for (Int f = 0; f < Folders; f++)
      for (Int i = 0; i < FilesPerFolder; i++) {
        std::u16string name = EntryName(f, i);
        w.addFile(name.c_str(), &id, 4);
        map.emplace(name, id++);
        names.push_back(name);
      }
    w.save(data, 3);
    set.addMem(data.data(), data.elms());
  }
};
Large& Big() {
  static Large l;
  return l;
}

void BM_PakSetFind(benchmark::State& state) {
  Large& l = Big();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(l.set.find(l.names[i].c_str()));
    i = (i + 7919) % l.names.size();
  }
}
BENCHMARK(BM_PakSetFind);

void BM_PakSetOpenEntry(benchmark::State& state) {
  Large& l = Big();
  size_t i = 0;
  File f;
  for (auto _ : state) {
    Bool processed;
    const PakNode* node = l.set.find(l.names[i].c_str());
    benchmark::DoNotOptimize(PakRead(f, *node, nullptr, processed));
    i = (i + 7919) % l.names.size();
  }
}
BENCHMARK(BM_PakSetOpenEntry);

void BM_UnorderedMapFind(benchmark::State& state) {
  Large& l = Big();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(l.map.find(l.names[i]));
    i = (i + 7919) % l.names.size();
  }
}
BENCHMARK(BM_UnorderedMapFind);

// A disk pak holding one entry and a plain file with the same bytes.
struct OnDisk {
  std::string dir;
  std::u16string pak, plain;
  std::vector<Byte> bytes;
  OnDisk() : bytes(EntrySize) {
    char tmpl[] = "/tmp/zr_pak_bench_XXXXXX";
    dir = mkdtemp(tmpl);
    for (Int i = 0; i < EntrySize; i++) bytes[size_t(i)] = Byte(i * 31 + i / 97);
    std::string p = dir + "/bench.pak", q = dir + "/plain.bin";
    pak.assign(p.begin(), p.end());
    plain.assign(q.begin(), q.end());
    PakWriter w;
    w.addFile(u"Folder/entry.bin", bytes.data(), EntrySize);
    w.save(pak.c_str(), 3);
    FILE* f = std::fopen(q.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    Paks.add(pak.c_str());
  }
  ~OnDisk() {
    Paks.del();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
};
OnDisk& Disk() {
  static OnDisk d;
  return d;
}

void BM_ReadPakEntry(benchmark::State& state) {
  OnDisk& d = Disk();
  std::vector<Byte> out(EntrySize);
  File f;
  for (auto _ : state) {
    f.readTry(u"Folder/entry.bin");
    f.get(out.data(), EntrySize);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * EntrySize);
  (void)d;
}
BENCHMARK(BM_ReadPakEntry);

void BM_ReadPlainFileStdio(benchmark::State& state) {
  OnDisk& d = Disk();
  std::string path(d.plain.begin(), d.plain.end());
  std::vector<Byte> out(EntrySize);
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(out.data(), 1, out.size(), f));
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * EntrySize);
}
BENCHMARK(BM_ReadPlainFileStdio);

void BM_ReadPlainFileEngine(benchmark::State& state) {
  OnDisk& d = Disk();
  std::vector<Byte> out(EntrySize);
  File f;
  for (auto _ : state) {
    f.readStdTry(d.plain.c_str());
    f.get(out.data(), EntrySize);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * EntrySize);
}
BENCHMARK(BM_ReadPlainFileEngine);

} // namespace
