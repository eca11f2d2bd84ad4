#pragma once
// Shared by the block codec tests and benchmarks: pictures made here (smooth
// colour waves, a disc and bands with hard edges, and patches of noise, which
// give an encoder gradients, edges and detail; optionally an alpha wave),
// their PSNR, and colours printed as numbers in test messages.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <vector>

#include "image/bc.h"
#include "math/color.h"

namespace ZR {

inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "(" << Int(c.r) << ", " << Int(c.g) << ", " << Int(c.b) << ", " << Int(c.a) << ")";
}

inline std::vector<Byte> TestPicture(Int width, Int height, Bool alpha) {
  std::vector<Byte> rgba(size_t(width) * height * 4);
  std::mt19937 rng(7);
  std::uniform_int_distribution<Int> noise(-12, 12);
  for (Int y = 0; y < height; y++)
    for (Int x = 0; x < width; x++) {
      Dbl u = Dbl(x) / width, v = Dbl(y) / height;
      Dbl r = 0.5 + 0.5 * std::sin(u * 9 + v * 3), g = 0.5 + 0.5 * std::sin(v * 11 - u * 2 + 1),
          b = 0.5 + 0.5 * std::cos(u * 5 * v * 7);
      if ((u - 0.3) * (u - 0.3) + (v - 0.6) * (v - 0.6) < 0.04) r = 0.9, g = 0.2, b = 0.1;
      if ((x / 37 + y / 53) % 5 == 0) r = 1 - r, b = 0.2;
      Int n = ((x * 7 + y * 13) % 64 < 32) ? noise(rng) : 0;
      Byte* p = &rgba[(size_t(y) * width + x) * 4];
      p[0] = Byte(std::clamp(Int(r * 255) + n, 0, 255));
      p[1] = Byte(std::clamp(Int(g * 255) + n, 0, 255));
      p[2] = Byte(std::clamp(Int(b * 255) + n, 0, 255));
      p[3] = alpha ? Byte(std::clamp(Int((0.5 + 0.5 * std::sin(u * 6 + v * 4)) * 255), 0, 255)) : 255;
    }
  return rgba;
}

// Peak signal-to-noise ratio in dB over the first `channels` channels of two
// RGBA8 pictures of `pixels` pixels.
inline Dbl PSNR(const Byte* a, const Byte* b, Int pixels, Int channels) {
  Dbl sum = 0;
  for (Int i = 0; i < pixels; i++)
    for (Int c = 0; c < channels; c++) sum += Dbl(a[i * 4 + c] - b[i * 4 + c]) * (a[i * 4 + c] - b[i * 4 + c]);
  if (sum == 0) return 999;
  return 10 * std::log10(255.0 * 255.0 * pixels * channels / sum);
}

// A picture (sides multiples of 4) through one of our BC encoders and back.
inline std::vector<Byte> BCRoundTrip(BCFormat format, const std::vector<Byte>& rgba, Int w, Int h) {
  Int size = BCBlockSize(format);
  std::vector<Byte> blocks(size_t(w / 4) * (h / 4) * size), out(rgba.size());
  CompressBCData(format, rgba.data(), w, h, w * 4, blocks.data(), w / 4 * size, false);
  for (Int by = 0; by < h / 4; by++)
    for (Int bx = 0; bx < w / 4; bx++) {
      const Byte* block = &blocks[size_t(by * (w / 4) + bx) * size];
      Color* dest = reinterpret_cast<Color*>(&out[(size_t(by) * 4 * w + bx * 4) * 4]);
      if (format == BCFormat::BC1) DecompressBlockBC1(block, dest, w * 4);
      if (format == BCFormat::BC2) DecompressBlockBC2(block, dest, w * 4);
      if (format == BCFormat::BC3) DecompressBlockBC3(block, dest, w * 4);
    }
  return out;
}

} // namespace ZR
