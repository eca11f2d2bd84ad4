// MD5 throughput. No MD5 comes with the libraries the engine links, so the
// reference is zlib's CRC-32 over the same bytes: the cheapest whole-buffer
// digest at hand, giving the scale of what MD5 costs per byte.

#include <benchmark/benchmark.h>

#include <vector>
#include <zlib.h>

#include "core/md5.h"

namespace {

std::vector<ZR::Byte> Data(size_t n) {
  std::vector<ZR::Byte> d(n);
  for (size_t i = 0; i < n; i++) d[i] = ZR::Byte(i * 31 + (i >> 7));
  return d;
}

void BM_MD5(benchmark::State& state) {
  auto d = Data(size_t(state.range(0)));
  ZR::Byte out[16];
  for (auto _ : state) {
    ZR::MD5(d.data(), ZR::Int(d.size()), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MD5)->Arg(16)->Arg(4096)->Arg(1 << 20);

void BM_ZlibCrc32(benchmark::State& state) {
  auto d = Data(size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0, d.data(), uInt(d.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ZlibCrc32)->Arg(16)->Arg(4096)->Arg(1 << 20);

} // namespace
