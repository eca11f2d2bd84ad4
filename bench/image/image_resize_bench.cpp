// Resizing against stb_image_resize on the same R8G8B8A8 picture (1024 x
// 1024, or 512 x 512 for the enlargement by 2), in pairs (bench/pair.h,
// this thread's CPU time, per destination pixel); both plain, without alpha
// weighting, clamping at the edges, in linear colour, and each side writes
// into a destination that exists before.
//
// Each row says the filter of each side, ours first. Rows with our radial
// filters (the engine's own: the adaptive filter reduces with the radial
// Catmull-Rom and enlarges with the radial sinc) stand beside rows where
// both sides run the same separable filter, so that the cost of the filter
// and the cost of the code are seen apart. The half-size box and Catmull-Rom
// take the integer shortcuts of the copy engine.

#include <benchmark/benchmark.h>
#include <stb_image_resize.h>

#include <random>
#include <string>

#include "image/image.h"
#include "pair.h"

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

struct Case {
  Int src, dst, filter;
  stbir_filter peer;
  const char* label;
};
const Case Cases[] = {
    {1024, 512, ImageFilter::Linear, STBIR_FILTER_BOX, "half: box | box"},
    {1024, 512, ImageFilter::Adaptive, STBIR_FILTER_CATMULLROM, "half: radial Catmull-Rom 8x8 | Catmull-Rom"},
    {1024, 700, ImageFilter::Adaptive, STBIR_FILTER_CATMULLROM, "to 700: radial Catmull-Rom | Catmull-Rom"},
    {1024, 700, ImageFilter::CatmullRom, STBIR_FILTER_CATMULLROM, "to 700: Catmull-Rom | Catmull-Rom"},
    {1024, 700, ImageFilter::MitchellNetravali, STBIR_FILTER_MITCHELL, "to 700: radial Mitchell | Mitchell"},
    {1024, 1500, ImageFilter::Adaptive, STBIR_FILTER_CATMULLROM, "to 1500: radial sinc | Catmull-Rom"},
    {1024, 1500, ImageFilter::CatmullRom, STBIR_FILTER_CATMULLROM, "to 1500: Catmull-Rom | Catmull-Rom"},
    {512, 1024, ImageFilter::Adaptive, STBIR_FILTER_CATMULLROM, "512 by 2: radial sinc | Catmull-Rom"},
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
  Bench::Pair(
      state, Dbl(c.dst) * c.dst, [&] { src.copyPixels(dst, c.filter, true, false, false); },
      [&] { Peer(src, peer, c.peer); }, Bench::Timer::Thread);
  state.SetLabel(c.label);
}
ZR_PAIR(BM_Resize)->DenseRange(0, Elms(Cases) - 1)->Unit(benchmark::kMillisecond);

} // namespace
