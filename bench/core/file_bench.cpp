// File against stdio on the same disk file and the same piece sizes, and
// the memory Files against a plain memcpy.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/cipher.h"
#include "core/file.h"

namespace {

using namespace ZR;

constexpr Int Total = 4 << 20;  // bytes per iteration

std::string TempName() { return "/tmp/zr_file_bench_" + std::to_string(getpid()); }
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::vector<Byte> Data(Int n) {
  std::vector<Byte> d(static_cast<size_t>(n));
  for (Int i = 0; i < n; i++) d[size_t(i)] = Byte(i * 7);
  return d;
}

void MakeFile() {
  auto d = Data(Total);
  FILE* f = std::fopen(TempName().c_str(), "wb");
  std::fwrite(d.data(), 1, d.size(), f);
  std::fclose(f);
}

void BM_FileWrite(benchmark::State& state) {
  Int piece = Int(state.range(0));
  auto d = Data(piece);
  auto name = Wide(TempName());
  for (auto _ : state) {
    File f;
    f.writeTry(name.c_str());
    for (Int at = 0; at < Total; at += piece) f.put(d.data(), piece);
    f.del();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Total);
  unlink(TempName().c_str());
}
BENCHMARK(BM_FileWrite)->Arg(16)->Arg(4096)->Arg(1 << 20);

void BM_Fwrite(benchmark::State& state) {
  Int piece = Int(state.range(0));
  auto d = Data(piece);
  for (auto _ : state) {
    FILE* f = std::fopen(TempName().c_str(), "wb");
    for (Int at = 0; at < Total; at += piece) std::fwrite(d.data(), 1, size_t(piece), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Total);
  unlink(TempName().c_str());
}
BENCHMARK(BM_Fwrite)->Arg(16)->Arg(4096)->Arg(1 << 20);

void BM_FileRead(benchmark::State& state) {
  MakeFile();
  Int piece = Int(state.range(0));
  std::vector<Byte> d(static_cast<size_t>(piece));
  auto name = Wide(TempName());
  for (auto _ : state) {
    File f;
    f.readStdTry(name.c_str());
    for (Int at = 0; at < Total; at += piece) f.get(d.data(), piece);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Total);
  unlink(TempName().c_str());
}
BENCHMARK(BM_FileRead)->Arg(16)->Arg(4096)->Arg(1 << 20);

void BM_Fread(benchmark::State& state) {
  MakeFile();
  Int piece = Int(state.range(0));
  std::vector<Byte> d(static_cast<size_t>(piece));
  for (auto _ : state) {
    FILE* f = std::fopen(TempName().c_str(), "rb");
    for (Int at = 0; at < Total; at += piece) benchmark::DoNotOptimize(std::fread(d.data(), 1, size_t(piece), f));
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Total);
  unlink(TempName().c_str());
}
BENCHMARK(BM_Fread)->Arg(16)->Arg(4096)->Arg(1 << 20);

// Reading through the cipher: the buffer is deciphered in place once per fill.
void BM_FileReadCiphered(benchmark::State& state) {
  MakeFile();
  Cipher1 c;
  c.randomize();
  std::vector<Byte> d(4096);
  auto name = Wide(TempName());
  for (auto _ : state) {
    File f;
    f.readStdTry(name.c_str(), &c);
    for (Int at = 0; at < Total; at += 4096) f.get(d.data(), 4096);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Total);
  unlink(TempName().c_str());
}
BENCHMARK(BM_FileReadCiphered);

// Building a message in block memory against appending to a std::vector.
void BM_FileMemBlocksWrite(benchmark::State& state) {
  auto d = Data(64);
  File f;
  f.writeMem();
  for (auto _ : state) {
    f.reset();
    for (Int at = 0; at < (1 << 20); at += 64) f.put(d.data(), 64);
    benchmark::DoNotOptimize(f.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) << 20);
}
BENCHMARK(BM_FileMemBlocksWrite);

void BM_VectorAppend(benchmark::State& state) {
  auto d = Data(64);
  std::vector<Byte> v;
  for (auto _ : state) {
    v.clear();
    for (Int at = 0; at < (1 << 20); at += 64) v.insert(v.end(), d.begin(), d.end());
    benchmark::DoNotOptimize(v.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) << 20);
}
BENCHMARK(BM_VectorAppend);

// Typed decoding of a memory File: variable-length integers.
void BM_FileVarUIntRead(benchmark::State& state) {
  File w;
  w.writeMem();
  for (UInt i = 0; i < 100000; i++) w.putVarUInt(i * 37);
  std::vector<Byte> bytes(static_cast<size_t>(w.size()));
  w.pos(0);
  w.get(bytes.data(), Int(bytes.size()));
  for (auto _ : state) {
    File r(bytes.data(), Int(bytes.size()));
    UInt sum = 0;
    for (Int i = 0; i < 100000; i++) sum += r.getVarUInt();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_FileVarUIntRead);

} // namespace
