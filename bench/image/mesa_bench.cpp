// BC7, ETC2 and ETC2+EAC decoding against Mesa's (llvmpipe through the GPU
// layer: upload of the blocks, a texel-for-texel draw into an R8G8B8A8
// target, read-back) on the same 1024x1024 picture of random blocks, one
// thread on each side; in pairs (bench/pair.h), per pixel. The peer's time
// holds the upload, the draw and the read-back around its decode, so the
// same GL path is also timed with an uncompressed R8G8B8A8 texture of the
// same size: "ratio" is ours over Mesa's whole path, "ratio_corrected" ours
// over that path less the uncompressed one (Mesa's decode alone, as near as
// it can be told apart). The two decodes must agree on every pixel
// ("same" 1, or the pair fails).

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/bc7.h"
#include "image/etc.h"
#include "image/mesa_decoder.h"
#include "pair.h"

namespace {

using namespace ZR;
struct Kind {
  const char* name;
  Gpu::Format gpu;
  Int block_size;
  void (*decode)(const Byte* block, Color* pixels);
};
const Kind Kinds[] = {
    {"BC7", Gpu::Format::BC7_UNORM, 16, [](const Byte* b, Color* out) { DecompressBlockBC7(b, out, 16); }},
    {"ETC2", Gpu::Format::ETC2_RGB8, 8, DecompressBlockETC2},
    {"ETC2+EAC", Gpu::Format::ETC2_RGBA8_EAC, 16, DecompressBlockETC2A8},
};

// Our decode of the whole picture into R8G8B8A8 rows.
void Decode(const Kind& k, const std::vector<Byte>& blocks, Int w, Int h, std::vector<Byte>& rgba) {
  rgba.resize(size_t(w) * h * 4);
  const Byte* block = blocks.data();
  for (Int by = 0; by < h / 4; by++)
    for (Int bx = 0; bx < w / 4; bx++, block += k.block_size) {
      Color pixels[16];
      k.decode(block, pixels);
      for (Int y = 0; y < 4; y++) memcpy(&rgba[(size_t(by * 4 + y) * w + bx * 4) * 4], &pixels[y * 4], 16);
    }
}

void BM_DecodeAgainstMesa(benchmark::State& state) {
  const Kind& k = Kinds[state.range(0)];
  const Int w = 1024, h = 1024;
  std::vector<Byte> blocks(size_t(w / 4) * (h / 4) * k.block_size), rgba, plain(size_t(w) * h * 4);
  std::mt19937 rng(3);
  for (Byte& b : blocks) b = Byte(rng());
  for (Byte& b : plain) b = Byte(rng());
  static MesaDecoder* mesa = new MesaDecoder;  // one device for the whole run
  if (!mesa->ok()) return state.SkipWithError("no GPU device");
  Bench::PairOverBase(
      state, Dbl(w) * h, [&] { Decode(k, blocks, w, h, rgba); },
      [&] { benchmark::DoNotOptimize(mesa->decode(k.gpu, blocks.data(), w, h).data()); },
      [&] { benchmark::DoNotOptimize(mesa->decode(Gpu::Format::R8G8B8A8_UNORM, plain.data(), w, h).data()); });
  state.SetLabel(k.name);
  // Both decodes give the same pixels, byte for byte, or the pair times two
  // different pieces of work.
  std::vector<Byte> theirs = mesa->decode(k.gpu, blocks.data(), w, h);
  size_t same = 0;
  if (theirs.size() == rgba.size())
    for (size_t i = 0; i < rgba.size(); i += 4) same += std::memcmp(&rgba[i], &theirs[i], 4) == 0;
  Bench::RequireSame(state, Dbl(same) / Dbl(size_t(w) * h), 1.0);
}
ZR_PAIR(BM_DecodeAgainstMesa)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
