// Block codecs against libsquish on the same picture in the same run, and
// BC7 encoding on the pool against one thread.
//
// Encoding (one thread on both sides, 512x512 picture): our BC1 and BC3 encoders against
// squish::CompressImage with cluster fit and with range fit; `time_ratio_*`
// is our time over theirs (below 1: we are faster), `psnr*` the quality of
// each (RGB for BC1, RGBA for BC3).
//
// Decoding (1024x1024): our block decoders writing straight into the picture
// against squish::DecompressImage (`time_ratio`).
//
// BC7 on the pool: CompressBC7Data with the pool set to 1, 2 and 4 workers
// against CompressBC7Surface on the calling thread alone (`speedup`).

#include <benchmark/benchmark.h>
#include <omp.h>
#include <squish.h>

#include <vector>

#include "bench/timing.h"
#include "image/bc.h"
#include "image/bc7.h"
#include "image/codec_test.h"

namespace {

using namespace ZR;

// libsquish spreads an image over OpenMP threads; the pairs compare one thread with one.
const Int SquishThreads = (omp_set_num_threads(1), 1);

const BCFormat Formats[3] = {BCFormat::BC1, BCFormat::BC2, BCFormat::BC3};
const Int SquishFormats[3] = {squish::kDxt1, squish::kDxt3, squish::kDxt5};

struct Picture {
  Int w, h;
  Bool alpha;
  std::vector<Byte> rgba;
  Picture(Int size, Bool alpha) : w(size), h(size), alpha(alpha), rgba(TestPicture(size, size, alpha)) {}
  Int blockBytes(BCFormat f) const { return (w / 4) * (h / 4) * BCBlockSize(f); }
};

void Encode(const Picture& p, BCFormat f, std::vector<Byte>& blocks) {
  blocks.resize(size_t(p.blockBytes(f)));
  CompressBCData(f, p.rgba.data(), p.w, p.h, p.w * 4, blocks.data(), p.w / 4 * BCBlockSize(f), false);
}

void Decode(const Picture& p, BCFormat f, const std::vector<Byte>& blocks, std::vector<Byte>& rgba) {
  rgba.resize(p.rgba.size());
  Int size = BCBlockSize(f);
  const Byte* block = blocks.data();
  for (Int by = 0; by < p.h / 4; by++)
    for (Int bx = 0; bx < p.w / 4; bx++, block += size) {
      Color* out = reinterpret_cast<Color*>(&rgba[(size_t(by) * 4 * p.w + bx * 4) * 4]);
      switch (f) {
        case BCFormat::BC1: DecompressBlockBC1(block, out, p.w * 4); break;
        case BCFormat::BC2: DecompressBlockBC2(block, out, p.w * 4); break;
        case BCFormat::BC3: DecompressBlockBC3(block, out, p.w * 4); break;
      }
    }
}

void SquishEncode(const Picture& p, Int f, Int fit, std::vector<Byte>& blocks) {
  blocks.resize(size_t(p.blockBytes(Formats[f])));
  squish::CompressImage(p.rgba.data(), p.w, p.h, blocks.data(), SquishFormats[f] | fit);
}

void SquishDecode(const Picture& p, Int f, const std::vector<Byte>& blocks, std::vector<Byte>& rgba) {
  rgba.resize(p.rgba.size());
  squish::DecompressImage(rgba.data(), p.w, p.h, blocks.data(), SquishFormats[f]);
}

Dbl Quality(const Picture& p, const std::vector<Byte>& rgba) { return PSNR(p.rgba.data(), rgba.data(), p.w * p.h, p.alpha ? 4 : 3); }

// Arg: 0 BC1 (opaque picture), 2 BC3 (picture with alpha).
void BM_EncodeBC(benchmark::State& state) {
  Int f = Int(state.range(0));
  Picture p(512, f != 0);
  std::vector<Byte> blocks, rgba;
  for (auto _ : state) {
    Encode(p, Formats[f], blocks);
    benchmark::DoNotOptimize(blocks.data());
  }
  Decode(p, Formats[f], blocks, rgba);
  state.counters["psnr"] = Quality(p, rgba);
  state.counters["Mpix/s"] = benchmark::Counter(Dbl(p.w) * p.h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  Dbl ours = SecondsPerRun([&] { Encode(p, Formats[f], blocks); });
  for (Int fit : {squish::kColourClusterFit, squish::kColourRangeFit}) {
    const char* name = (fit == squish::kColourClusterFit) ? "cluster" : "range";
    std::vector<Byte> theirs;
    state.counters[std::string("time_ratio_") + name] = ours / SecondsPerRun([&] { SquishEncode(p, f, fit, theirs); });
    SquishDecode(p, f, theirs, rgba);
    state.counters[std::string("psnr_") + name] = Quality(p, rgba);
  }
  state.SetLabel(f ? "BC3" : "BC1");
}
BENCHMARK(BM_EncodeBC)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// Args: format, fit (0 cluster, 1 range).
void BM_SquishCompressImage(benchmark::State& state) {
  Int f = Int(state.range(0)), fit = state.range(1) ? squish::kColourRangeFit : squish::kColourClusterFit;
  Picture p(512, f != 0);
  std::vector<Byte> blocks;
  for (auto _ : state) {
    SquishEncode(p, f, fit, blocks);
    benchmark::DoNotOptimize(blocks.data());
  }
  state.counters["Mpix/s"] = benchmark::Counter(Dbl(p.w) * p.h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(std::string(f ? "BC3" : "BC1") + (state.range(1) ? ", range fit" : ", cluster fit"));
}
BENCHMARK(BM_SquishCompressImage)->Args({0, 0})->Args({0, 1})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

void BM_DecodeBC(benchmark::State& state) {
  Int f = Int(state.range(0));
  Picture p(1024, f != 0);
  std::vector<Byte> blocks, rgba, theirs;
  Encode(p, Formats[f], blocks);
  for (auto _ : state) {
    Decode(p, Formats[f], blocks, rgba);
    benchmark::DoNotOptimize(rgba.data());
  }
  state.counters["Mpix/s"] = benchmark::Counter(Dbl(p.w) * p.h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["time_ratio"] = SecondsPerRun([&] { Decode(p, Formats[f], blocks, rgba); }) /
                                 SecondsPerRun([&] { SquishDecode(p, f, blocks, theirs); });
  state.SetLabel(f == 0 ? "BC1" : f == 1 ? "BC2" : "BC3");
}
BENCHMARK(BM_DecodeBC)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SquishDecompressImage(benchmark::State& state) {
  Int f = Int(state.range(0));
  Picture p(1024, f != 0);
  std::vector<Byte> blocks, rgba;
  Encode(p, Formats[f], blocks);
  for (auto _ : state) {
    SquishDecode(p, f, blocks, rgba);
    benchmark::DoNotOptimize(rgba.data());
  }
  state.counters["Mpix/s"] = benchmark::Counter(Dbl(p.w) * p.h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.SetLabel(f == 0 ? "BC1" : f == 1 ? "BC2" : "BC3");
}
BENCHMARK(BM_SquishDecompressImage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Arg: pool workers.
void BM_EncodeBC7Pool(benchmark::State& state) {
  Picture p(256, false);
  std::vector<Byte> blocks(size_t(p.w / 4) * (p.h / 4) * 16);
  BC7Pool.create();
  Int before = BC7Pool.pool.threads();
  BC7Pool.pool.setThreads(Int(state.range(0)));
  auto pooled = [&] { CompressBC7Data(p.rgba.data(), p.w, p.h, p.w * 4, blocks.data(), p.w / 4 * 16); };
  for (auto _ : state) {
    pooled();
    benchmark::DoNotOptimize(blocks.data());
  }
  state.counters["Mpix/s"] = benchmark::Counter(Dbl(p.w) * p.h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["speedup"] = SecondsPerRun([&] { CompressBC7Surface(BC7Surface{p.rgba.data(), p.w, p.h, p.w * 4}, blocks.data()); }) /
                              SecondsPerRun(pooled);
  BC7Pool.pool.setThreads(before);
}
BENCHMARK(BM_EncodeBC7Pool)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
