// The block encoders on pixels of any value, as an image read from a file
// hands them over: BC1, BC2 and BC3 on float colours (a float image's pixels
// may be anything, not a number included), BC7 and ETC1 on bytes.
//
// Input: one byte choosing the encoder (low bits; the top bit picks the flat
// channel weights of BC1 to BC3), then blocks of pixels, row order: 16 x 4
// floats each for BC1 to BC3, 16 x 4 bytes for BC7 and ETC1. A last partial
// block is filled with zeros.
#include "fuzz/fuzz.h"

#include <cstring>
#include <vector>

#include "image/bc.h"
#include "image/bc7.h"
#include "image/codec_test.h"
#include "image/etc.h"

using namespace ZR;

namespace {

enum Encoder : Byte { BC1, BC2, BC3, BC7, ETC1, ENCODERS };

Int PixelBytes(Encoder e) { return (e <= BC3) ? Int(sizeof(Vec4)) : 4; }

void EncodeBlock(Encoder e, Bool flat_weights, const Byte* pixels) {
  Byte block[16];
  if (e <= BC3) {
    Vec4 colors[16];
    memcpy(colors, pixels, sizeof(colors));
    Vec weights = BCWeights(colors, flat_weights);
    if (e == BC1) CompressBlockBC1(block, colors, weights);
    if (e == BC2) CompressBlockBC2(block, colors, weights);
    if (e == BC3) CompressBlockBC3(block, colors, weights);
    return;
  }
  Color colors[16];
  memcpy(colors, pixels, sizeof(colors));
  if (e == BC7) CompressBlockBC7(block, colors);
  if (e == ETC1) PackETC1Block(block, colors);
}

std::vector<Byte> Input(Encoder e, const void* pixels, size_t size) {
  std::vector<Byte> input{Byte(e)};
  input.insert(input.end(), static_cast<const Byte*>(pixels), static_cast<const Byte*>(pixels) + size);
  return input;
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (size < 1) return;
  Encoder e = Encoder((data[0] & 0x7F) % ENCODERS);
  Bool flat_weights = data[0] & 0x80;
  data++;
  size--;
  const size_t block = size_t(PixelBytes(e)) * 16;
  for (size_t at = 0; at < size || at == 0; at += block) {
    Byte pixels[16 * sizeof(Vec4)] = {};
    memcpy(pixels, data + at, Min(block, size - Min(at, size)));
    EncodeBlock(e, flat_weights, pixels);
  }
}

ZR_FUZZ_SEEDS(seeds) {
  // Two blocks of a picture with alpha, as bytes and as float colours, and
  // the float block stretched past 0..1 as a bright image gives it.
  const Int w = 8, h = 4;
  std::vector<Byte> picture = TestPicture(w, h, true), bytes;
  std::vector<Vec4> colors, bright;
  for (Int bx = 0; bx < 2; bx++)
    for (Int i = 0; i < 16; i++) {
      const Byte* p = &picture[(size_t(i / 4) * w + bx * 4 + i % 4) * 4];
      bytes.insert(bytes.end(), p, p + 4);
      colors.push_back(Vec4(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f));
      bright.push_back(colors.back() * 4 - Vec4(1.5f));
    }
  seeds.add("bc1", Input(BC1, colors.data(), colors.size() * sizeof(Vec4)));
  seeds.add("bc2", Input(BC2, colors.data(), colors.size() * sizeof(Vec4)));
  seeds.add("bc3", Input(BC3, colors.data(), colors.size() * sizeof(Vec4)));
  std::vector<Byte> flat = Input(BC1, bright.data(), bright.size() * sizeof(Vec4));
  flat[0] |= 0x80;
  seeds.add("bc1_bright_flat", flat);
  seeds.add("bc3_bright", Input(BC3, bright.data(), bright.size() * sizeof(Vec4)));
  seeds.add("bc7", Input(BC7, bytes.data(), bytes.size()));
  seeds.add("etc1", Input(ETC1, bytes.data(), bytes.size()));
}
