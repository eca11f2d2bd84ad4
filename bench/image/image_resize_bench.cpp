// Resizing against stb_image_resize on the same R8G8B8A8 picture (1024 x
// 1024, or 512 x 512 for the enlargement by 2), in the same run (both plain,
// without alpha weighting, clamping at the edges, linear colour).
//
// time_ratio is our time over the peer's: the half-size box against its box
// filter (goal at most 1), the half-size Catmull-Rom against its Catmull-Rom
// (goal within 3), and general resampling, reducing and enlarging, against
// its Catmull-Rom (goal within 4). Enlarging takes the radial sinc, two
// double-precision sines per tap (by polynomial, in as many lanes as the
// processor has), computed once per pair of sub-pixel offsets: few for a
// simple ratio (by 2), many for 1024 to 1500. Each side allocates nothing
// inside the loop: the destination exists before.

#include <benchmark/benchmark.h>
#include <time.h>
#include <stb_image_resize.h>

#include <ctime>
#include <random>

#include "image/image.h"

namespace {

using namespace ZR;

// A picture with smooth gradients and noise, so that no filter meets only flat areas.
void Picture(Image& img, Int side) {
  img.create(side, side, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1);
  std::mt19937 rng(7);
  for (Int y = 0; y < side; y++)
    for (Int x = 0; x < side; x++)
      img.color(x, y, Color(Byte(x * 255 / side), Byte(y * 255 / side), Byte(rng() & 63), Byte(200 + (rng() & 31))));
}

// Processor time of this thread: the machine is shared, so wall time would
// measure the neighbours as well.
Dbl ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return Dbl(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Ours over the peer's, measured in alternating rounds (the smaller of each side's rounds).
template <typename A, typename B> Dbl TimeRatio(A ours, B peer) {
  ours();
  peer();
  Dbl best_ours = 1e30, best_peer = 1e30;
  for (Int round = 0; round < 5; round++) {
    for (Int side = 0; side < 2; side++) {
      Int runs = 0;
      Dbl start = ThreadSeconds(), elapsed = 0;
      do {
        side ? peer() : ours();
        ++runs;
        elapsed = ThreadSeconds() - start;
      } while (elapsed < 0.05);
      Dbl& best = side ? best_peer : best_ours;
      best = Min(best, elapsed / runs);
    }
  }
  return best_ours / best_peer;
}

struct Case {
  Int src, dst, filter;
  stbir_filter peer;
  const char* label;
};
const Case Cases[] = {
    {1024, 512, ImageFilter::Linear, STBIR_FILTER_BOX, "half box"},
    {1024, 512, ImageFilter::Adaptive, STBIR_FILTER_CATMULLROM, "half Catmull-Rom"},
    {1024, 700, ImageFilter::Adaptive, STBIR_FILTER_CATMULLROM, "reduce to 700"},
    {1024, 1500, ImageFilter::Adaptive, STBIR_FILTER_CATMULLROM, "enlarge to 1500"},
    {512, 1024, ImageFilter::Adaptive, STBIR_FILTER_CATMULLROM, "enlarge 512 by 2"},
    {1024, 700, ImageFilter::MitchellNetravali, STBIR_FILTER_MITCHELL, "reduce to 700, Mitchell-Netravali"},
};

void Peer(const Image& src, Image& dst, stbir_filter filter) {
  stbir_resize_uint8_generic(src.data, src.size.x, src.size.y, src.pitch, dst.data, dst.size.x, dst.size.y,
                             dst.pitch, 4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, filter,
                             STBIR_COLORSPACE_LINEAR, nullptr);
}

void BM_Resize(benchmark::State& state) {
  const Case& c = Cases[state.range(0)];
  Image src, dst, peer;
  Picture(src, c.src);
  dst.create(c.dst, c.dst, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1);
  peer.create(c.dst, c.dst, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1);
  for (auto _ : state) {
    src.copyPixels(dst, c.filter, true, false, false);
    benchmark::DoNotOptimize(dst.data);
  }
  state.counters["time_ratio"] =
      TimeRatio([&] { src.copyPixels(dst, c.filter, true, false, false); }, [&] { Peer(src, peer, c.peer); });
  state.SetLabel(c.label);
}
BENCHMARK(BM_Resize)->DenseRange(0, Elms(Cases) - 1)->Unit(benchmark::kMillisecond);

void BM_StbResize(benchmark::State& state) {
  const Case& c = Cases[state.range(0)];
  Image src, peer;
  Picture(src, c.src);
  peer.create(c.dst, c.dst, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1);
  for (auto _ : state) {
    Peer(src, peer, c.peer);
    benchmark::DoNotOptimize(peer.data);
  }
  state.SetLabel(c.label);
}
BENCHMARK(BM_StbResize)->DenseRange(0, Elms(Cases) - 1)->Unit(benchmark::kMillisecond);

} // namespace
