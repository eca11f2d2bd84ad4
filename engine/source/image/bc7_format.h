#pragma once
// The BC7 block layout shared by the decoder and the encoder: the eight
// modes, the partition and anchor tables, the interpolation weights, endpoint
// expansion and a 128-bit reader and writer (bit 0 = lowest bit of byte 0).

#include "core/types.h"

namespace ZR::BC7 {

struct Mode {
  Byte subsets;         // 1 to 3
  Byte partition_bits;  // 0, 4 or 6
  Byte rotation_bits;   // 2 in modes 4 and 5: alpha swaps with red, green or blue
  Byte isb_bits;        // 1 in mode 4: which index set the colour takes
  Byte color_bits;      // per colour channel of an endpoint
  Byte alpha_bits;      // 0: no alpha, decodes as 255
  Byte endpoint_pbits;  // one low bit per endpoint, shared by its channels
  Byte shared_pbits;    // one low bit per subset, shared by both endpoints
  Byte index_bits;      // primary index set
  Byte index2_bits;     // secondary set (modes 4 and 5), 0 when none
};

inline constexpr Mode Modes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

// Two-subset partitions: bit i set when pixel i belongs to subset 1.
inline constexpr UShort Partitions2[64] = {
    0xCCCC, 0x8888, 0xEEEE, 0xECC8, 0xC880, 0xFEEC, 0xFEC8, 0xEC80, 0xC800, 0xFFEC, 0xFE80, 0xE800, 0xFFE8,
    0xFF00, 0xFFF0, 0xF000, 0xF710, 0x008E, 0x7100, 0x08CE, 0x008C, 0x7310, 0x3100, 0x8CCE, 0x088C, 0x3110,
    0x6666, 0x366C, 0x17E8, 0x0FF0, 0x718E, 0x399C, 0xAAAA, 0xF0F0, 0x5A5A, 0x33CC, 0x3C3C, 0x55AA, 0x9696,
    0xA55A, 0x73CE, 0x13C8, 0x324C, 0x3BDC, 0x6996, 0xC33C, 0x9966, 0x0660, 0x0272, 0x04E4, 0x4E40, 0x2720,
    0xC936, 0x936C, 0x39C6, 0x639C, 0x9336, 0x9CC6, 0x817E, 0xE718, 0xCCF0, 0x0FCC, 0x7744, 0xEE22,
};

// Three-subset partitions: 2 bits per pixel, pixel 0 lowest.
inline constexpr UInt Partitions3[64] = {
    0xAA685050, 0x6A5A5040, 0x5A5A4200, 0x5450A0A8, 0xA5A50000, 0xA0A05050, 0x5555A0A0, 0x5A5A5050,
    0xAA550000, 0xAA555500, 0xAAAA5500, 0x90909090, 0x94949494, 0xA4A4A4A4, 0xA9A59450, 0x2A0A4250,
    0xA5945040, 0x0A425054, 0xA5A5A500, 0x55A0A0A0, 0xA8A85454, 0x6A6A4040, 0xA4A45000, 0x1A1A0500,
    0x0050A4A4, 0xAAA59090, 0x14696914, 0x69691400, 0xA08585A0, 0xAA821414, 0x50A4A450, 0x6A5A0200,
    0xA9A58000, 0x5090A0A8, 0xA8A09050, 0x24242424, 0x00AA5500, 0x24924924, 0x24499224, 0x50A50A50,
    0x500AA550, 0xAAAA4444, 0x66660000, 0xA5A0A5A0, 0x50A050A0, 0x69286928, 0x44AAAA44, 0x66666600,
    0xAA444444, 0x54A854A8, 0x95809580, 0x96969600, 0xA85454A8, 0x80959580, 0xAA141414, 0x96960000,
    0xAAAA1414, 0xA05050A0, 0xA0A5A5A0, 0x96000000, 0x40804080, 0xA9A8A9A8, 0xAAAAAA44, 0x2A4A5254,
};

// Anchor pixels (stored with one index bit fewer) of subset 1 of two, and of
// subsets 1 and 2 of three; subset 0's anchor is pixel 0.
inline constexpr Byte Anchors2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2, 8, 2, 2, 8, 8, 15, 2, 8, 2, 2, 8, 8, 2, 2,
    15, 15, 6,  8,  2,  8,  15, 15, 2,  8,  2,  2,  2,  15, 15, 6,  6,  2, 6, 8, 15, 15, 2, 2, 15, 15, 15, 15, 15, 2, 2, 15,
};
inline constexpr Byte Anchors3a[64] = {
    3, 3, 15, 15, 8, 3,  15, 15, 8,  8, 6,  6,  6,  5,  3,  3,  3,  3,  8,  15, 3, 3, 6, 10, 5, 8,  8, 6,  8,  5,  15, 15,
    8, 15, 3, 5,  6, 10, 8,  15, 15, 3, 15, 5,  15, 15, 15, 15, 3,  15, 5,  5,  5, 8, 5, 10, 5, 10, 8, 13, 15, 12, 3,  3,
};
inline constexpr Byte Anchors3b[64] = {
    15, 8,  8,  3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,  15, 8,  3,  15, 6,  10, 15, 15, 10, 8,
    15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15, 3,  6,  6,  8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8,
};

inline constexpr Byte Weights2[4] = {0, 21, 43, 64};
inline constexpr Byte Weights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
inline constexpr Byte Weights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

inline const Byte* WeightsFor(Int index_bits) {
  return (index_bits == 2) ? Weights2 : (index_bits == 3) ? Weights3 : Weights4;
}

inline Int Subset(Int subsets, Int partition, Int pixel) {
  if (subsets == 2) return (Partitions2[partition] >> pixel) & 1;
  if (subsets == 3) return (Partitions3[partition] >> (2 * pixel)) & 3;
  return 0;
}

inline Int Anchor(Int subsets, Int partition, Int subset) {
  if (subset == 0) return 0;
  if (subsets == 2) return Anchors2[partition];
  return (subset == 1) ? Anchors3a[partition] : Anchors3b[partition];
}

// An endpoint component of n bits (the P-bit included) widened to 8 bits by
// repeating its top bits below it.
inline Int Expand(Int v, Int n) {
  v <<= 8 - n;
  return v | (v >> n);
}

inline Int Interpolate(Int e0, Int e1, Int w) { return (e0 * (64 - w) + e1 * w + 32) >> 6; }

class BitReader {
 public:
  explicit BitReader(const Byte* block) {
    for (Int i = 0; i < 8; i++) {
      lo_ |= ULong(block[i]) << (8 * i);
      hi_ |= ULong(block[8 + i]) << (8 * i);
    }
  }
  ULong low() const { return lo_; }
  Int read(Int bits) {
    if (!bits) return 0;
    ULong v;
    if (pos_ >= 64)
      v = hi_ >> (pos_ - 64);
    else if (pos_ + bits <= 64)
      v = lo_ >> pos_;
    else
      v = (lo_ >> pos_) | (hi_ << (64 - pos_));
    pos_ += bits;
    return Int(v & ((1u << bits) - 1));
  }

 private:
  ULong lo_ = 0, hi_ = 0;
  Int pos_ = 0;
};

class BitWriter {
 public:
  void write(UInt value, Int bits) {
    for (Int i = 0; i < bits; i++, pos_++)
      if ((value >> i) & 1) bytes_[pos_ >> 3] |= Byte(1u << (pos_ & 7));
  }
  Int position() const { return pos_; }
  const Byte* bytes() const { return bytes_; }

 private:
  Byte bytes_[16] = {};
  Int pos_ = 0;
};

} // namespace ZR::BC7
