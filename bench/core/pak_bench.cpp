// Finding entries of a large merged pak set against a std::unordered_map
// lookup, and reading an entry of a disk pak, or a plain file through File,
// against opening and reading the same bytes from a plain file with stdio;
// in pairs (bench/pair.h), both sides opening and closing in every batch.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "core/file.h"
#include "core/pak.h"
#include "pair.h"
#include "tools/pak/pak_writer.h"

namespace {

using namespace ZR;
using namespace ZR::Bench;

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

constexpr Int Lookups = 4096;

// Over 1.2 (1.4 to 1.6): the two find different things. Ours takes the
// set's lock (a set is shared by the loader threads), splits the path at
// its separators and binary-searches each folder's sorted children with a
// case-insensitive comparison, so "data/MESHES/x" and "Data/Meshes/x" are
// one file; the peer hashes the exact whole path in an unordered_map.
void PakSetFind(benchmark::State& state) {
  Large& l = Big();
  Pair(state, Lookups,
       [&] {
         size_t i = 0;
         for (Int k = 0; k < Lookups; k++, i = (i + 7919) % l.names.size()) benchmark::DoNotOptimize(l.set.find(l.names[i].c_str()));
       },
       [&] {
         size_t i = 0;
         for (Int k = 0; k < Lookups; k++, i = (i + 7919) % l.names.size()) benchmark::DoNotOptimize(l.map.find(l.names[i]));
       });
}
ZR_PAIR(PakSetFind);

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

constexpr Int Opens = 64;

// Opens the plain file with stdio and reads it whole, Opens times.
void ReadPlainStdio(const std::string& path, std::vector<Byte>& out) {
  for (Int k = 0; k < Opens; k++) {
    FILE* f = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(out.data(), 1, out.size(), f));
    std::fclose(f);
  }
}

void ReadPakEntry(benchmark::State& state) {
  OnDisk& d = Disk();
  std::string path(d.plain.begin(), d.plain.end());
  std::vector<Byte> out(EntrySize);
  File f;
  Pair(state, Opens,
       [&] {
         for (Int k = 0; k < Opens; k++) {
           f.readTry(u"Folder/entry.bin");
           f.get(out.data(), EntrySize);
           benchmark::DoNotOptimize(out.data());
         }
       },
       [&] { ReadPlainStdio(path, out); });
}
ZR_PAIR(ReadPakEntry);

void ReadPlainFile(benchmark::State& state) {
  OnDisk& d = Disk();
  std::string path(d.plain.begin(), d.plain.end());
  std::vector<Byte> out(EntrySize);
  File f;
  Pair(state, Opens,
       [&] {
         for (Int k = 0; k < Opens; k++) {
           f.readStdTry(d.plain.c_str());
           f.get(out.data(), EntrySize);
           f.del();
           benchmark::DoNotOptimize(out.data());
         }
       },
       [&] { ReadPlainStdio(path, out); });
}
ZR_PAIR(ReadPlainFile);

} // namespace
