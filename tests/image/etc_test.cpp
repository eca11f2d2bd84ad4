// ETC1, ETC2 and EAC: hand-built blocks through the decoders, and the ETC1
// encoder's block rules and quality.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/codec_test.h"
#include "image/etc.h"

namespace ZR {
namespace {

// Red 31 + 1 in differential mode, green and blue 10 + 0, tables 0, flip 0,
// every pixel code 2 (-small).
const Byte RedOverflow[8] = {31 << 3 | 1, 10 << 3, 10 << 3, 0x02, 0xFF, 0xFF, 0x00, 0x00};

TEST(ETC1, DifferentialOverflowClampsTheColourAndReportsIt) {
  Color out[16];
  EXPECT_FALSE(DecompressBlockETC1(RedOverflow, out));
  // Both halves: red 31 (255), green and blue 10 (82), minus 2.
  for (const Color& c : out) EXPECT_EQ(Color(253, 80, 80), c);
}

TEST(ETC2, TheSameOverflowSelectsTMode) {
  // T mode reads colour 1 = (13, 5, 0) and colour 2 = (5, 0, 0) in 4 bits,
  // distance 3; code 2 paints colour 2: (85, 0, 0).
  Color out[16];
  DecompressBlockETC2(RedOverflow, out);
  for (const Color& c : out) EXPECT_EQ(Color(85, 0, 0), c);
}

TEST(ETC2A1, TransparentCodeInDifferentialModeWithoutTheOpaqueBit) {
  // Base (16, 8, 4) + 0, table 1 (5, 17), no opaque bit; pixel codes 0, 1, 2,
  // 3 down the first column (pixel indexes 0 to 3).
  const Byte block[8] = {16 << 3, 8 << 3, 4 << 3, 1 << 5 | 1 << 2, 0x00, 0x0C, 0x00, 0x0A};
  Color out[16];
  DecompressBlockETC2A1(block, out);
  EXPECT_EQ(Color(132, 66, 33), out[0]);        // +0: the small modifier is 0
  EXPECT_EQ(Color(149, 83, 50), out[4]);        // +17
  EXPECT_EQ(Color(0, 0, 0, 0), out[8]);         // transparent
  EXPECT_EQ(Color(115, 49, 16), out[12]);       // -17
}

TEST(ETC2A8, MultiplierZeroGivesTheBaseAlphaEverywhere) {
  Byte block[16] = {77, 0x0B, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  for (Int i = 8; i < 16; i++) block[i] = RedOverflow[i - 8];
  Color out[16];
  DecompressBlockETC2A8(block, out);
  for (const Color& c : out) EXPECT_EQ(Color(85, 0, 0, 77), c);
}

/******************************************************************************/
// ETC1 encoding.

Int BlockError(const Byte block[8], const Color pixels[16]) {
  Color decoded[16];
  DecompressBlockETC1(block, decoded);
  Int error = 0;
  for (Int i = 0; i < 16; i++)
    error += Sqr(decoded[i].r - pixels[i].r) + Sqr(decoded[i].g - pixels[i].g) + Sqr(decoded[i].b - pixels[i].b);
  return error;
}

TEST(ETC1, SolidBlockUsesOneColourTableAndCode) {
  const Color colours[] = {Color(0, 0, 0), Color(255, 255, 255), Color(200, 13, 77, 9), Color(128, 129, 130)};
  for (const Color& colour : colours) {
    Color pixels[16];
    for (Color& p : pixels) p = colour;
    Byte block[8];
    UInt error = PackETC1Block(block, pixels);
    Bool differential = block[3] & 2;
    EXPECT_EQ(0, block[3] & 1);                          // flip 0
    EXPECT_EQ(block[3] >> 5, (block[3] >> 2) & 7);       // one table
    for (Int c = 0; c < 3; c++)                           // one colour
      EXPECT_EQ(differential ? 0 : block[c] >> 4, differential ? block[c] & 7 : block[c] & 15);
    for (Int plane = 4; plane < 8; plane += 2) {          // one code
      EXPECT_EQ(block[plane], block[plane + 1]);
      EXPECT_TRUE(block[plane] == 0 || block[plane] == 0xFF);
    }
    EXPECT_EQ(Int(error), BlockError(block, pixels));
    EXPECT_LE(error, 16u * 12);  // every channel within 2
  }
}

TEST(ETC1, PartialBlocksRepeatTheLastColumnAndRow) {
  std::vector<Byte> small = TestPicture(6, 6, false), padded(8 * 8 * 4);
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++)
      for (Int c = 0; c < 4; c++) padded[(y * 8 + x) * 4 + c] = small[(Min(y, 5) * 6 + Min(x, 5)) * 4 + c];
  std::vector<Byte> a(4 * 8), b(4 * 8);
  CompressETC1Data(small.data(), 6, 6, 6 * 4, a.data(), 2 * 8);
  CompressETC1Data(padded.data(), 8, 8, 8 * 4, b.data(), 2 * 8);
  EXPECT_EQ(b, a);
}

// Random blocks (noise, gradients, two-colour halves): the reported error is
// the decoded one, and differential blocks never leave the 5-bit range (so
// ETC2 decoders read them as ETC1 blocks too).
TEST(ETC1, BlocksDecodeWithTheReportedErrorAndWithoutOverflow) {
  std::mt19937 rng(9);
  Int differential = 0;
  for (Int n = 0; n < 600; n++) {
    auto random = [&rng] { return Color(Byte(rng()), Byte(rng()), Byte(rng())); };
    Color pixels[16], a = random(), b = random();
    for (Int i = 0; i < 16; i++) {
      Int x = i & 3, y = i >> 2;
      switch (n % 3) {
        case 0: pixels[i] = random(); break;
        case 1: pixels[i] = Color(Byte((a.r * (6 - x - y) + b.r * (x + y)) / 6), Byte((a.g * (6 - x - y) + b.g * (x + y)) / 6),
                                  Byte((a.b * (6 - x - y) + b.b * (x + y)) / 6)); break;
        default: pixels[i] = (y < 2) ? a : Color(Byte(Mid(a.r + 9, 0, 255)), a.g, Byte(Mid(a.b - 20, 0, 255))); break;
      }
    }
    Byte block[8];
    UInt error = PackETC1Block(block, pixels);
    Color decoded[16];
    ASSERT_TRUE(DecompressBlockETC1(block, decoded)) << "block " << n;
    ASSERT_EQ(Int(error), BlockError(block, pixels)) << "block " << n;
    differential += (block[3] >> 1) & 1;
  }
  EXPECT_GT(differential, 100);
}

TEST(ETC1, PictureQualityFloor) {
  const Int w = 128, h = 128;
  std::vector<Byte> picture = TestPicture(w, h, false), blocks(size_t(w / 4) * (h / 4) * 8), decoded(picture.size());
  CompressETC1Data(picture.data(), w, h, w * 4, blocks.data(), w / 4 * 8);
  for (Int by = 0; by < h / 4; by++)
    for (Int bx = 0; bx < w / 4; bx++) {
      Color out[16];
      DecompressBlockETC1(&blocks[size_t(by * (w / 4) + bx) * 8], out);
      for (Int i = 0; i < 16; i++)
        reinterpret_cast<Color*>(decoded.data())[(by * 4 + i / 4) * w + bx * 4 + (i & 3)] = out[i];
    }
  EXPECT_GE(PSNR(picture.data(), decoded.data(), w * h, 3), 27);  // 27.5 dB when first measured
}

} // namespace
} // namespace ZR
