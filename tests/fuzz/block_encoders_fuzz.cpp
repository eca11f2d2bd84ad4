// The block encoders on pixels of any value, as an image read from a file
// hands them over: BC1, BC2 and BC3 encoding a float image (whose pixels may
// be anything, not a number included), BC7 and ETC1 blocks of bytes.
//
// Input: one byte choosing the encoder (low bits; the top bit picks the flat
// channel weights of BC1 to BC3), then blocks of pixels, row order: 16 x 4
// floats each for BC1 to BC3, 16 x 4 bytes for BC7 and ETC1. A last partial
// block is filled with zeros. The float blocks stand side by side in one
// F32_4 image 4 pixels high (at most 64 of them).
#include "fuzz/fuzz.h"

#include <cstring>
#include <vector>

#include "image/bc7.h"
#include "image/codec_test.h"
#include "image/etc.h"
#include "image/image_codec_hook.h"

using namespace ZR;

namespace {

enum Encoder : Byte { BC1, BC2, BC3, BC7, ETC1, ENCODERS };

// A float image of the blocks side by side, encoded as an image copy does.
void EncodeFloatImage(Encoder e, Bool flat_weights, const Byte* data, size_t size) {
  const size_t block = 16 * sizeof(Vec4);
  Int blocks = Int(Max<size_t>(1, (Min<size_t>(size, 64 * block) + block - 1) / block));
  Image src, dest;
  const ImageType types[3] = {ImageType::BC1, ImageType::BC2, ImageType::BC3};
  if (!src.createTry(4 * blocks, 4, 1, ImageType::F32_4, ImageMode::Soft, 1, false) ||
      !dest.createTry(4 * blocks, 4, 1, types[e], ImageMode::Soft, 1, false))
    return;
  for (Int b = 0; b < blocks; b++)
    for (Int i = 0; i < 16; i++) {
      Vec4 c(0);
      size_t at = size_t(b) * block + size_t(i) * sizeof(Vec4);
      if (at < size) memcpy(&c, data + at, Min(sizeof(Vec4), size - at));
      src.floatColor(4 * b + i % 4, i / 4, c);
    }
  ImageCompress(src, dest, flat_weights);
}

void EncodeByteBlock(Encoder e, const Byte* pixels) {
  Byte block[16];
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
  if (e <= BC3) return EncodeFloatImage(e, flat_weights, data, size);
  for (size_t at = 0; at < size || at == 0; at += 64) {
    Byte pixels[64] = {};
    memcpy(pixels, data + at, Min<size_t>(64, size - Min(at, size)));
    EncodeByteBlock(e, pixels);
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
