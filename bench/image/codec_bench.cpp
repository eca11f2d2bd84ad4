// Block codecs against libsquish on the same picture, and BC7 encoding on
// the pool against one thread; in pairs (bench/pair.h), per pixel.
//
// Encoding (one thread on both sides, 512x512 picture): our BC1 and BC3
// encoders against squish::CompressImage with range fit and with cluster
// fit; "psnr" and "psnr_peer" are the quality of each (RGB for BC1, RGBA for
// BC3). Our encoder has one quality, which lies between libsquish's two
// fits, so neither row compares equal quality: each is judged on its time
// and its quality together (scripts/bench flags a side that is faster but
// worse, or slower but better, as a trade), never on its time alone.
//
// Decoding (1024x1024): our block decoders writing straight into the picture
// against squish::DecompressImage.
//
// BC7 on the pool: CompressBC7Data with the pool set to 1, 2 and 4 workers
// against CompressBC7Surface on the calling thread alone.

#include <benchmark/benchmark.h>
#include <omp.h>
#include <squish.h>

#include <vector>

#include "image/bc.h"
#include "image/bc7.h"
#include "image/codec_test.h"
#include "pair.h"

namespace {

using namespace ZR;

constexpr Bench::Timer Cpu = Bench::Timer::Thread;  // one thread on both sides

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

// Args: format (0 BC1 on an opaque picture, 2 BC3 on one with alpha), the
// peer's fit (0 range, 1 cluster).
void BM_EncodeBC(benchmark::State& state) {
  Int f = Int(state.range(0));
  Int fit = state.range(1) ? squish::kColourClusterFit : squish::kColourRangeFit;
  Picture p(512, f != 0);
  std::vector<Byte> blocks, theirs, rgba;
  Bench::Pair(
      state, Dbl(p.w) * p.h, [&] { Encode(p, Formats[f], blocks); }, [&] { SquishEncode(p, f, fit, theirs); }, Cpu);
  Decode(p, Formats[f], blocks, rgba);
  state.counters["psnr"] = Quality(p, rgba);
  SquishDecode(p, f, theirs, rgba);
  state.counters["psnr_peer"] = Quality(p, rgba);
  state.SetLabel(std::string(f ? "BC3" : "BC1") + (state.range(1) ? ", cluster fit" : ", range fit"));
}
ZR_PAIR(BM_EncodeBC)->Args({0, 0})->Args({0, 1})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

void BM_DecodeBC(benchmark::State& state) {
  Int f = Int(state.range(0));
  Picture p(1024, f != 0);
  std::vector<Byte> blocks, rgba, theirs;
  Encode(p, Formats[f], blocks);
  Bench::Pair(
      state, Dbl(p.w) * p.h, [&] { Decode(p, Formats[f], blocks, rgba); }, [&] { SquishDecode(p, f, blocks, theirs); },
      Cpu);
  state.SetLabel(f == 0 ? "BC1" : f == 1 ? "BC2" : "BC3");
}
ZR_PAIR(BM_DecodeBC)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Arg: pool workers. Wall clock: the pool works on threads of its own.
void BM_EncodeBC7Pool(benchmark::State& state) {
  Picture p(256, false);
  std::vector<Byte> blocks(size_t(p.w / 4) * (p.h / 4) * 16), single(blocks.size());
  BC7Pool.create();
  Int before = BC7Pool.pool.threads();
  BC7Pool.pool.setThreads(Int(state.range(0)));
  Bench::Pair(
      state, Dbl(p.w) * p.h,
      [&] { CompressBC7Data(p.rgba.data(), p.w, p.h, p.w * 4, blocks.data(), p.w / 4 * 16); },
      [&] { CompressBC7Surface(BC7Surface{p.rgba.data(), p.w, p.h, p.w * 4}, single.data()); }, Bench::Timer::Wall);
  BC7Pool.pool.setThreads(before);
}
ZR_PAIR(BM_EncodeBC7Pool)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
