// BC1, BC2 and BC3: the encoder's block rules, the integer decoders against
// hand-computed palettes, and picture quality against libsquish.

#include <gtest/gtest.h>
#include <squish.h>

#include <random>
#include <vector>

#include "image/bc.h"
#include "image/codec_test.h"

namespace ZR {
namespace {

using Blocks = std::vector<Byte>;

// Block counts round up, so a partial block at the right or bottom edge still takes a whole block:
// 5x3 gives (5+3)/4 = 2 by (3+3)/4 = 1 blocks. The destination pitch is the bytes in one row of
// blocks, not one row of pixels.
std::vector<Byte> Encode(BCFormat format, const std::vector<Byte>& rgba, Int w, Int h) {
  Blocks blocks(size_t((w + 3) / 4) * ((h + 3) / 4) * BCBlockSize(format));
  CompressBCData(format, rgba.data(), w, h, w * 4, blocks.data(), (w + 3) / 4 * BCBlockSize(format), false);
  return blocks;
}

void Fill(Vec4 colors[16], const Vec4& c) {
  for (Int i = 0; i < 16; i++) colors[i] = c;
}

// Endpoints are 16-bit and low byte first: bytes 0x10, 0x84 read as 0x8410. For BC2 and BC3 the
// caller must pass block + 8, since their first 8 bytes hold alpha.
UInt Endpoint(const Byte* colour_block, Int k) { return colour_block[2 * k] | colour_block[2 * k + 1] << 8; }
// Each row of pixels has one byte from byte 4 on, with the leftmost pixel in the lowest two bits:
// 0xE4 reads as indices 0, 1, 2, 3.
UInt ColourIndex(const Byte* colour_block, Int i) { return (colour_block[4 + i / 4] >> (2 * (i & 3))) & 3; }
// The 3-bit indices cross byte borders (pixel 2 takes bits 6 to 8), so bytes 2 to 7 are first
// joined into one 48-bit number. The mask comes last because the shifted value still holds the
// later pixels.
UInt AlphaIndex(const Byte* block, Int i) {
  ULong bits = 0;
  for (Int k = 0; k < 6; k++) bits |= ULong(block[2 + k]) << (8 * k);
  return UInt(bits >> (3 * i)) & 7;
}

/******************************************************************************/
// Encoder block rules.

TEST(BC1, AllTransparentBlockIsTheKeyBlockAndDecodesToTransparentBlack) {
  Vec4 colors[16];
  // The colour is far from black on purpose: the expected bytes show that it leaves no trace once
  // alpha is 0.
  Fill(colors, Vec4(0.7f, 0.2f, 0.4f, 0));
  Byte block[8];
  CompressBlockBC1(block, colors, BCWeights(colors, false));
  // Endpoint 0 (0x0000) is not above endpoint 1 (0xFFFF), which selects the three-colour form, and
  // all index bits set means index 3, transparent black, for all 16 pixels.
  const Byte expected[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(0, memcmp(block, expected, 8));
  Color out[16];
  DecompressBlockBC1(block, out, 16);
  for (const Color& c : out) EXPECT_EQ(Color(0, 0, 0, 0), c);
}

TEST(BC1, OnePixelBelowHalfAlphaMakesAThreeColourBlockWithIndex3There) {
  Vec4 colors[16];
  for (Int i = 0; i < 16; i++) colors[i] = Vec4(i / 15.0f, 0.5f, 1 - i / 15.0f, 1);
  colors[5].w = 0.3f;
  Byte block[8];
  CompressBlockBC1(block, colors, BCWeights(colors, false));
  // The order of the endpoints is the only mode switch in a BC1 block. With endpoint 0 above
  // endpoint 1, index 3 would be an opaque blend and pixel 5 could not be transparent.
  EXPECT_LE(Endpoint(block, 0), Endpoint(block, 1));
  Color out[16];
  DecompressBlockBC1(block, out, 16);
  for (Int i = 0; i < 16; i++) {
    // Checked both ways: pixel 5 must have index 3, and no other pixel may, as it would become a
    // hole in the picture.
    EXPECT_EQ(i == 5, ColourIndex(block, i) == 3) << "pixel " << i;
    EXPECT_EQ(i == 5 ? 0 : 255, out[i].a) << "pixel " << i;
  }
}

// Colours that 5:6:5 holds exactly; others are dithered across the block by
// the error diffusion and get two endpoints.
TEST(BC, OpaqueSingleColourGivesEqualEndpointsAndZeroIndices) {
  const Vec4 cases[] = {{0, 0, 0, 1}, {1, 1, 1, 1}, {10.0f / 31, 40.0f / 63, 29.0f / 31, 1}, {1.0f / 31, 62.0f / 63, 0, 1}};
  for (const Vec4& c : cases)
    for (BCFormat format : {BCFormat::BC1, BCFormat::BC2, BCFormat::BC3}) {
      Vec4 colors[16];
      Fill(colors, c);
      Byte block[16];
      if (format == BCFormat::BC1) CompressBlockBC1(block, colors, BCWeights(colors, false));
      if (format == BCFormat::BC2) CompressBlockBC2(block, colors, BCWeights(colors, false));
      if (format == BCFormat::BC3) CompressBlockBC3(block, colors, BCWeights(colors, false));
      const Byte* colour = (format == BCFormat::BC1) ? block : block + 8;
      EXPECT_EQ(Endpoint(colour, 0), Endpoint(colour, 1)) << c.x << "," << c.y << "," << c.z << " format " << Int(format);
      // Equal endpoints put a BC1 block in the three-colour form, where a stray index 3 would turn
      // an opaque pixel transparent. Zero indices avoid that.
      for (Int i = 4; i < 8; i++) EXPECT_EQ(0, colour[i]) << c.x << "," << c.y << "," << c.z << " format " << Int(format);
    }
}

TEST(BC3, AlphaOneEverywhereGivesEndpoints255AndZeroIndices) {
  Vec4 colors[16];
  for (Int i = 0; i < 16; i++) colors[i] = Vec4(i / 15.0f, 0, 0, 1);
  Byte block[16];
  CompressBlockBC3(block, colors, BCWeights(colors, false));
  // Equal endpoints fall under the six-alpha form, where index 0 still means endpoint 0, so every
  // pixel reads 255. Only the alpha half is compared; the red ramp affects just the other 8 bytes.
  const Byte expected[8] = {255, 255, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, memcmp(block, expected, 8));
}

TEST(BC3, AlphasOfExactly0And1UseTheSixAlphaCodes) {
  // Columns of alpha 0, 0.4, 0.6 and 1.
  const Flt column_alpha[4] = {0, 0.4f, 0.6f, 1};
  Vec4 colors[16];
  for (Int i = 0; i < 16; i++) colors[i] = Vec4(0.5f, 0.5f, 0.5f, column_alpha[i & 3]);
  Byte block[16];
  CompressBlockBC3(block, colors, BCWeights(colors, false));
  EXPECT_LE(block[0], block[1]);  // the six-alpha form
  Color out[16];
  DecompressBlockBC3(block, out, 16);
  for (Int i = 0; i < 16; i++) {
    if ((i & 3) == 0) {
      // In the six-alpha form code 6 is a fixed 0 and code 7 a fixed 255, so the outer columns are
      // exact whatever the endpoints are. The endpoints are left to serve 0.4 and 0.6, that is 102
      // and 153.
      EXPECT_EQ(6u, AlphaIndex(block, i)) << "pixel " << i;
    }
    if ((i & 3) == 3) {
      EXPECT_EQ(7u, AlphaIndex(block, i)) << "pixel " << i;
    }
    EXPECT_NEAR(column_alpha[i & 3] * 255, out[i].a, 4) << "pixel " << i;
  }
}

TEST(BC, PartialBlocksRepeatTheLastColumnAndRow) {
  // A 5x3 picture encodes as 2x1 blocks, the same as the 8x4 picture that
  // repeats column 4 and row 2.
  std::vector<Byte> small = TestPicture(5, 3, true), padded(8 * 4 * 4);
  // Min clamps the source position: columns 5 to 7 read column 4, and row 3 reads row 2.
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 8; x++)
      for (Int c = 0; c < 4; c++) padded[(y * 8 + x) * 4 + c] = small[(Min(y, 2) * 5 + Min(x, 4)) * 4 + c];
  for (BCFormat format : {BCFormat::BC1, BCFormat::BC2, BCFormat::BC3}) {
    Blocks a = Encode(format, small, 5, 3), b = Encode(format, padded, 8, 4);
    ASSERT_EQ(size_t(2 * BCBlockSize(format)), a.size());
    EXPECT_EQ(b, a) << "format " << Int(format);
  }
}

TEST(BC1, FourColourBlocksAlwaysStoreEndpoint0AboveEndpoint1) {
  // Random opaque blocks: noise, gradients and single colours that 5:6:5
  // holds exactly (which give equal endpoints), with both weightings.
  std::mt19937 rng(11);
  std::uniform_real_distribution<Flt> unit(0, 1);
  Int equal = 0;
  // The kind of block follows n % 3 and the weighting n & 1, so every six blocks cover each kind
  // with both weightings. The fixed seed keeps a failing block number repeatable.
  for (Int n = 0; n < 6000; n++) {
    Vec4 colors[16], base(unit(rng), unit(rng), unit(rng), 1), step(unit(rng) - 0.5f, unit(rng) - 0.5f, unit(rng) - 0.5f, 0);
    for (Int i = 0; i < 16; i++) {
      switch (n % 3) {
        case 0: colors[i] = Vec4(unit(rng), unit(rng), unit(rng), 1); break;
        case 1: colors[i] = base + step * (i / 15.0f); break;
        default: colors[i] = Vec4(Flt(n % 32) / 31, Flt(n % 64) / 63, Flt(n / 3 % 32) / 31, 1); break;
      }
      // A gradient can leave the 0 to 1 range, for example base 0.9 with step 0.4 ends at 1.3, so
      // it is clamped before encoding.
      colors[i] = Vec4(Mid(colors[i].x, 0.0f, 1.0f), Mid(colors[i].y, 0.0f, 1.0f), Mid(colors[i].z, 0.0f, 1.0f), 1);
    }
    Byte block[8];
    CompressBlockBC1(block, colors, BCWeights(colors, n & 1));
    UInt e0 = Endpoint(block, 0), e1 = Endpoint(block, 1);
    // Endpoint 0 above endpoint 1 is the four-colour form and needs no more checks. Otherwise the
    // only form allowed for an opaque block is equal endpoints with all indices 0.
    if (e0 > e1) continue;
    ASSERT_EQ(e0, e1) << "block " << n;
    ASSERT_EQ(0u, block[4] | block[5] | block[6] | block[7]) << "block " << n;
    equal++;
  }
  EXPECT_GT(equal, 0);  // the near-flat blocks reached the equal-endpoint form
}

// Points spread evenly along one diagonal of their bounding box: the search
// must pick that diagonal (swapping green, blue or both between the box's
// corners) and, the points lying on the palette already, keep its ends.
TEST(BC, EndpointSearchFollowsTheDiagonalThePointsLieOn) {
  // Red rises from 0 to 1 in all four pairs while green and blue take each direction. This also
  // fixes which end is expected in first: the one with red 0.
  const Vec ends[4][2] = {
      {Vec(0, 0, 0), Vec(1, 1, 1)}, {Vec(0, 0, 1), Vec(1, 1, 0)}, {Vec(0, 1, 0), Vec(1, 0, 1)}, {Vec(0, 1, 1), Vec(1, 0, 0)}};
  for (Int steps : {3, 4})
    for (const auto& e : ends) {
      Vec4 points[16];
      // The points fall on the palette positions of the form under test: 0, 1/2, 1 for three steps
      // and 0, 1/3, 2/3, 1 for four.
      for (Int i = 0; i < 16; i++) points[i] = Vec4(e[0] + (e[1] - e[0]) * (Flt(i % steps) / (steps - 1)), 0);
      Vec first, second;
      OptimizeColorEndpoints(first, second, points, steps, nullptr);
      for (Int c = 0; c < 3; c++) {
        EXPECT_NEAR((&e[0].x)[c], (&first.x)[c], 1e-5f) << steps << " steps, channel " << c << " towards " << e[1].y << e[1].z;
        EXPECT_NEAR((&e[1].x)[c], (&second.x)[c], 1e-5f) << steps << " steps, channel " << c << " towards " << e[1].y << e[1].z;
      }
    }
}

// The six-alpha form holds 0 and 1 with fixed codes, so those values leave
// the endpoints to the others.
TEST(BC3, SixAlphaEndpointsLeaveZeroAndOneToTheFixedCodes) {
  // The values between 0 and 1 are the six steps from 0.2 to 0.7, 0.1 apart, which endpoints 0.2
  // and 0.7 reproduce exactly. If 0 and 1 counted, they would pull the endpoints outwards.
  const Flt values[16] = {0, 1, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0, 1, 0.2f, 0.7f, 0, 1, 0.5f, 0.5f};
  Flt low, high;
  OptimizeAlphaEndpoints(low, high, values, 6);
  EXPECT_NEAR(0.2f, low, 1e-6f);
  EXPECT_NEAR(0.7f, high, 1e-6f);
}

// Alpha above 1 or below 0 everywhere: BC2's nibbles are 15 or 0, not a
// larger number spilling into the next pixel's.
TEST(BC2, AlphaOutsideZeroToOneStaysInItsOwnNibble) {
  // Unclamped, 2.0 * 15 = 30 needs five bits and would run into the neighbouring nibble.
  for (Flt alpha : {2.0f, -1.0f}) {
    Vec4 colors[16];
    Fill(colors, Vec4(0.5f, 0.5f, 0.5f, alpha));
    Byte block[16];
    CompressBlockBC2(block, colors, BCWeights(colors, false));
    // Bytes 0 to 7 hold the alpha, two pixels per byte, so 0xFF is two nibbles of 15.
    for (Int i = 0; i < 8; i++) EXPECT_EQ(alpha > 0 ? 0xFF : 0, block[i]) << "alpha " << alpha;
  }
}

/******************************************************************************/
// Decoders.

// 5:6:5 endpoints widen as c * 255 / 31 (or 63), truncated: red 16 gives 131
// and green 32 gives 129, where bit replication would give 132 and 130.
TEST(BC, DecodersFollowTheTruncatingFormulas) {
  // c0 is endpoint 0x8410: red 16, green 32, blue 16. Blended entries are rounded, unlike the
  // widening: 131 / 3 = 43.67 gives 44, and 129 / 2 = 64.5 gives 65.
  const Color c0(131, 129, 131), black(0, 0, 0);
  struct Case {
    const char* what;
    // Bytes left out of an initializer are zero, so the rows below the first have index 0; only
    // the first row is compared.
    Byte block[16];
    BCFormat format;
    Color first_row[4];
  } cases[] = {
      {"BC1 four colours", {0x10, 0x84, 0x00, 0x00, 0xE4}, BCFormat::BC1,
       {c0, black, Color(87, 86, 87), Color(44, 43, 44)}},
      {"BC1 three colours", {0x00, 0x00, 0x10, 0x84, 0xE4}, BCFormat::BC1,
       {black, c0, Color(66, 65, 66), Color(0, 0, 0, 0)}},
      {"BC2 colour is always four colours, alpha nibble * 17",
       {0x10, 0x32, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x10, 0x84, 0xE4},
       BCFormat::BC2,
       {Color(0, 0, 0, 0), Color(131, 129, 131, 17), Color(44, 43, 44, 34), Color(87, 86, 87, 51)}},
      // Alpha 255 > 0: eight alphas; indices 0, 1, 2, 7 on the first row.
      {"BC3 eight alphas", {255, 0, 0x88, 0x0E, 0, 0, 0, 0, 0x10, 0x84, 0x00, 0x00, 0x00}, BCFormat::BC3,
       {Color(131, 129, 131, 255), Color(131, 129, 131, 0), Color(131, 129, 131, 219), Color(131, 129, 131, 36)}},
      // Alpha 0 <= 255: six alphas plus 0 and 255; indices 2, 5, 6, 7.
      {"BC3 six alphas", {0, 255, 0xAA, 0x0F, 0, 0, 0, 0, 0x10, 0x84, 0x00, 0x00, 0x00}, BCFormat::BC3,
       {Color(131, 129, 131, 51), Color(131, 129, 131, 204), Color(131, 129, 131, 0), Color(131, 129, 131, 255)}},
  };
  for (const Case& c : cases) {
    Color out[16];
    if (c.format == BCFormat::BC1) DecompressBlockBC1(c.block, out, 16);
    if (c.format == BCFormat::BC2) DecompressBlockBC2(c.block, out, 16);
    if (c.format == BCFormat::BC3) DecompressBlockBC3(c.block, out, 16);
    for (Int x = 0; x < 4; x++) EXPECT_EQ(c.first_row[x], out[x]) << c.what << ", pixel " << x;
  }
}

TEST(BC, PixelDecodersAgreeWithBlockDecoders) {
  std::mt19937 rng(5);
  for (Int n = 0; n < 3000; n++) {
    Byte block[16];
    // Random bytes give both endpoint orders, so the three- and four-colour forms and both alpha
    // forms are reached. BC1 uses just the first 8 bytes.
    for (Byte& b : block) b = Byte(rng());
    Color whole[3][16];
    DecompressBlockBC1(block, whole[0], 16);
    DecompressBlockBC2(block, whole[1], 16);
    DecompressBlockBC3(block, whole[2], 16);
    for (Int i = 0; i < 16; i++) {
      Color one[3];
      // The position is passed as column, then row: pixel 6 is (2, 1).
      DecompressPixelBC1(one[0], block, i & 3, i >> 2);
      DecompressPixelBC2(one[1], block, i & 3, i >> 2);
      DecompressPixelBC3(one[2], block, i & 3, i >> 2);
      for (Int f = 0; f < 3; f++) ASSERT_EQ(whole[f][i], one[f]) << "format " << f << ", block " << n << ", pixel " << i;
    }
  }
}

/******************************************************************************/
// Pictures.

TEST(BC1, PictureQualityIsNotBelowLibsquishRangeFit) {
  const Int w = 256, h = 256;
  std::vector<Byte> picture = TestPicture(w, h, false), squished(size_t(w) * h * 4);
  Blocks theirs(size_t(w / 4) * (h / 4) * 8);
  squish::CompressImage(picture.data(), w, h, theirs.data(), squish::kDxt1 | squish::kColourRangeFit);
  squish::DecompressImage(squished.data(), w, h, theirs.data(), squish::kDxt1);
  std::vector<Byte> decoded = BCRoundTrip(BCFormat::BC1, picture, w, h);
  // Both results are measured against the same source, so the bar moves with the test picture and
  // no fixed decibel figure is needed.
  EXPECT_GE(PSNR(picture.data(), decoded.data(), w * h, 3), PSNR(picture.data(), squished.data(), w * h, 3));
}

TEST(BC, AlphaSurvivesARoundTrip) {
  const Int w = 64, h = 64;
  std::vector<Byte> picture = TestPicture(w, h, true);
  struct Case {
    BCFormat format;
    Int max_error;  // BC2 keeps 4 bits of alpha (within one step of 17), BC3 interpolates 8-bit endpoints
  } cases[] = {{BCFormat::BC2, 17}, {BCFormat::BC3, 6}};
  for (const Case& c : cases) {
    std::vector<Byte> decoded = BCRoundTrip(c.format, picture, w, h);
    Int worst = 0;
    // The bytes are promoted to int before subtracting, so a negative difference does not wrap.
    // Taking the worst pixel exposes a single bad alpha that an average over 4096 pixels would
    // hide.
    for (Int i = 0; i < w * h; i++) worst = Max(worst, std::abs(decoded[i * 4 + 3] - picture[i * 4 + 3]));
    EXPECT_LE(worst, c.max_error) << "format " << Int(c.format);
  }
}

} // namespace
} // namespace ZR
