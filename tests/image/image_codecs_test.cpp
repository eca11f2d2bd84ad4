// The block codecs on whole images: conversions through copyTry agree with
// the block-level encoders and decoders, partial blocks and padded sizes.

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <vector>

#include "image/bc.h"
#include "image/bc7.h"
#include "image/codec_test.h"
#include "image/etc.h"
#include "image/image_codecs.h"
#include "image/image_fixtures.h"
#include "image/pvrtc.h"

namespace ZR {
namespace {

using test::Soft;

// A soft R8G8B8A8 image holding a test picture.
void PictureImage(Image& img, Int w, Int h, Bool alpha) {
  Soft(img, w, h, ImageType::R8G8B8A8);
  std::vector<Byte> picture = TestPicture(w, h, alpha);
  // Copied row by row because the image's pitch need not equal the picture's packed row of w * 4
  // bytes.
  for (Int y = 0; y < h; y++) memcpy(img.data + IntPtr(y) * img.pitch, &picture[size_t(y) * w * 4], size_t(w) * 4);
}

// Takes all of memUsage(), so comparing two results checks the size of the block data as well as
// its bytes.
std::vector<Byte> Blocks(const Image& img) { return std::vector<Byte>(img.data, img.data + img.memUsage()); }

TEST(ImageCodecs, EncodingThroughCopyMatchesTheBlockEncoders) {
  // 6x5: partial blocks on both sides repeat the last column and row.
  const Int w = 6, h = 5;
  Image picture;
  PictureImage(picture, w, h, true);
  // TestPicture seeds its generator with a constant, so this second call yields the same bytes
  // that PictureImage put into the image.
  std::vector<Byte> rgba = TestPicture(w, h, true);
  struct Case {
    ImageType type;
    Int block_size;
  } cases[] = {{ImageType::BC1, 8}, {ImageType::BC2, 16}, {ImageType::BC3, 16}, {ImageType::ETC1, 8}};
  for (const Case& c : cases) {
    Image encoded;
    ASSERT_TRUE(picture.copyTry(encoded, -1, -1, -1, c.type, Int(ImageMode::Soft))) << Int(c.type);
    // 6x5 pixels round up to 2 x 2 blocks: 32 bytes for the 8-byte formats and 64 for the 16-byte
    // ones.
    std::vector<Byte> expected(size_t(2 * 2 * c.block_size));
    // The block encoders get the true 6x5 size with unpadded pixels, so both sides of the
    // comparison have to fill the partial blocks themselves.
    if (c.type == ImageType::ETC1)
      CompressETC1Data(rgba.data(), w, h, w * 4, expected.data(), 2 * c.block_size);
    else
      CompressBCData(c.type == ImageType::BC1 ? BCFormat::BC1 : c.type == ImageType::BC2 ? BCFormat::BC2 : BCFormat::BC3,
                     rgba.data(), w, h, w * 4, expected.data(), 2 * c.block_size, false);
    EXPECT_EQ(expected, Blocks(encoded)) << Int(c.type);
  }
}

// A float image may hold any value: BC1 to BC3 encode it as the image with
// every channel clamped to 0..1 (a value that is not a number as 0).
TEST(ImageCodecs, FloatPixelsOutsideZeroToOneEncodeAsClamped) {
  const Flt inf = std::numeric_limits<Flt>::infinity(), nan = std::numeric_limits<Flt>::quiet_NaN();
  // Each pair holds the value written to the raw image and the value it must count as, which goes
  // into the clamped image.
  const Flt odd[][2] = {{nan, 0}, {inf, 1}, {-inf, 0}, {1e30f, 1}, {-1e30f, 0}, {1.7f, 1}, {-0.3f, 0}};
  Image raw, clamped;
  Soft(raw, 8, 4, ImageType::F32_4);
  Soft(clamped, 8, 4, ImageType::F32_4);
  for (Int i = 0; i < 32; i++) {
    // This background stays within 0..1 in each channel (alpha falls from 1 at i = 0 to 0 at i =
    // 31), so the two images differ only where the odd values go in.
    Vec4 c(Flt(i % 8) / 7, Flt(i / 8) / 3, 0.5f, 1 - Flt(i) / 31);
    raw.floatColor(i % 8, i / 8, c);
    clamped.floatColor(i % 8, i / 8, c);
  }
  for (Int k = 0; k < Int(std::size(odd)); k++)  // one odd value per pixel of a diagonal, channel by channel
    for (Int channel = 0; channel < 4; channel++) {
      // Row y takes odd values only in channel y, shifted right by 2 per row: k = 6 lands on x = 6
      // in row 0 and wraps to x = 0 in row 1. Seven values over eight columns leave one pixel of
      // each row untouched, and no pixel gets two odd channels.
      Int x = (k + 2 * channel) % 8, y = channel;
      // The colours are read back first so that the three other channels keep their gradient
      // values when the whole Vec4 is written again.
      Vec4 r = raw.floatColor(x, y), c = clamped.floatColor(x, y);
      (&r.x)[channel] = odd[k][0];
      (&c.x)[channel] = odd[k][1];
      raw.floatColor(x, y, r);
      clamped.floatColor(x, y, c);
    }
  for (ImageType type : {ImageType::BC1, ImageType::BC2, ImageType::BC3}) {
    Image a, b;
    ASSERT_TRUE(raw.copyTry(a, -1, -1, -1, type, Int(ImageMode::Soft))) << Int(type);
    ASSERT_TRUE(clamped.copyTry(b, -1, -1, -1, type, Int(ImageMode::Soft))) << Int(type);
    // Both images take the same path through copyTry, so a difference in the blocks can only come
    // from how the odd values were treated.
    EXPECT_EQ(Blocks(b), Blocks(a)) << Int(type);
  }
}

TEST(ImageCodecs, BC7ConvertsOtherTypesAndSizesToWholeBlocksFirst) {
  // A 6x6 B8G8R8A8 picture: encoded as the 8x8 R8G8B8A8 picture that
  // repeats its last column and row.
  std::vector<Byte> rgba = TestPicture(6, 6, true), padded(8 * 8 * 4);
  // Min(x, 5) sends columns 6 and 7 to column 5, and rows likewise: padded pixel (7, 2) is source
  // pixel (5, 2).
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++)
      for (Int c = 0; c < 4; c++) padded[(y * 8 + x) * 4 + c] = rgba[(Min(y, 5) * 6 + Min(x, 5)) * 4 + c];
  Image bgra, encoded;
  Soft(bgra, 6, 6, ImageType::B8G8R8A8);
  // Written through color(), which takes channels by meaning, so the picture is the same although
  // B8G8R8A8 stores its bytes in another order than rgba.
  for (Int i = 0; i < 36; i++) bgra.color(i % 6, i / 6, Color(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]));
  ASSERT_TRUE(bgra.copyTry(encoded, -1, -1, -1, ImageType::BC7, Int(ImageMode::Soft)));
  std::vector<Byte> expected(4 * 16);
  // 32 is the row pitch of the padded picture, 8 pixels of 4 bytes; its four blocks of 16 bytes
  // fill expected exactly.
  CompressBC7Surface(BC7Surface{padded.data(), 8, 8, 32}, expected.data());
  EXPECT_EQ(expected, Blocks(encoded));
}

TEST(ImageCodecs, DecodingAPartialBlockImageDropsWhatLiesOutside) {
  // 6x6 of random blocks of every decodable 4x4 type into an empty dest.
  struct Case {
    ImageType type;
    Int block_size;
    // One signature for all decoders. The lambdas capture nothing, so they convert to plain
    // function pointers; they supply the BC decoders' pitch of 16 bytes (4 pixels) and drop the
    // Bool that DecompressBlockETC1 returns.
    void (*decode)(const Byte*, Color*);
  } cases[] = {
      {ImageType::BC1, 8, [](const Byte* b, Color* out) { DecompressBlockBC1(b, out, 16); }},
      {ImageType::BC2, 16, [](const Byte* b, Color* out) { DecompressBlockBC2(b, out, 16); }},
      {ImageType::BC3, 16, [](const Byte* b, Color* out) { DecompressBlockBC3(b, out, 16); }},
      {ImageType::BC7, 16, [](const Byte* b, Color* out) { DecompressBlockBC7(b, out, 16); }},
      {ImageType::ETC1, 8, [](const Byte* b, Color* out) { DecompressBlockETC1(b, out); }},
      {ImageType::ETC2, 8, DecompressBlockETC2},
      {ImageType::ETC2_A1, 8, DecompressBlockETC2A1},
      {ImageType::ETC2_A8, 16, DecompressBlockETC2A8},
  };
  for (const Case& c : cases) {
    Image src, dest;
    Soft(src, 6, 6, c.type);
    test::FillRandom(src, 17);
    // dest has no size or type yet, so the checks below also pin down what ImageDecompress chooses
    // by itself: the used 6x6 size, R8G8B8A8 and soft memory.
    ASSERT_TRUE(ImageDecompress(src, dest)) << Int(c.type);
    EXPECT_EQ(IntVec(6, 6, 1), dest.size) << Int(c.type);
    EXPECT_EQ(ImageType::R8G8B8A8, dest.hw_type);
    EXPECT_TRUE(dest.soft());
    for (Int by = 0; by < 2; by++)
      for (Int bx = 0; bx < 2; bx++) {
        Color pixels[16];
        // For these types src.pitch spans a row of blocks, not of pixels: block (1, 1) of a BC1
        // image starts at pitch + 8.
        c.decode(src.data + by * src.pitch + bx * c.block_size, pixels);
        for (Int i = 0; i < 16; i++) {
          Int x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
          // Blocks with index 1 cover pixels 4 to 7, of which only 4 and 5 exist in a 6x6 image;
          // the rest has no counterpart in dest.
          if (x < 6 && y < 6) {
            ASSERT_EQ(pixels[i], dest.color(x, y)) << Int(c.type) << " at " << x << ", " << y;
          }
        }
      }
    // Single texels of the BC types read the same.
    if (c.type == ImageType::BC1 || c.type == ImageType::BC2 || c.type == ImageType::BC3 || c.type == ImageType::BC7) {
      // dest was checked against the block decoders above, so it can serve as the reference for
      // blockColor.
      for (Int i = 0; i < 36; i++) ASSERT_EQ(dest.color(i % 6, i / 6), src.blockColor(i % 6, i / 6)) << Int(c.type);
    }
  }
}

// A PVRTC pixel blends colours from neighbouring blocks, so unlike the 4x4 types it can't be
// checked block by block; the reference decodes the whole padded surface at once.
TEST(ImageCodecs, PVRTCDecodesAtThePaddedSizeThenTakesTheUsedSize) {
  Image src, dest;
  Soft(src, 5, 3, ImageType::PVRTC2);
  // The reference buffer and decode below rely on this 16x8 size, so the test stops here if the
  // padding differs.
  ASSERT_EQ(IntVec(16, 8, 1), src.hw_size);
  test::FillRandom(src, 5);
  ASSERT_TRUE(ImageDecompress(src, dest));
  EXPECT_EQ(IntVec(5, 3, 1), dest.size);
  EXPECT_EQ(IntVec(16, 8, 1), dest.hw_size);
  // Only 5x3 of the 16x8 pixels are in use, which marks the image as partial.
  EXPECT_TRUE(dest.partial);
  std::vector<Byte> expected(16 * 8 * 4);
  DecompressPVRTCData(reinterpret_cast<const UInt*>(src.data), expected.data(), 16, 8, 2);
  // The reference has rows of 16 pixels, so pixel (4, 2) is at index 36; only the used 5x3 corner
  // is compared.
  for (Int y = 0; y < 3; y++)
    for (Int x = 0; x < 5; x++)
      ASSERT_EQ(reinterpret_cast<const Color*>(expected.data())[y * 16 + x], dest.color(x, y)) << x << ", " << y;
}

TEST(ImageCodecs, ETC1DecodesA5x5ImageToA5x5SoftImage) {
  Image src, dest;
  Soft(src, 5, 5, ImageType::ETC1);
  test::FillRandom(src, 8);
  ASSERT_TRUE(ImageDecompress(src, dest));
  EXPECT_EQ(IntVec(5, 5, 1), dest.size);
  EXPECT_EQ(ImageType::R8G8B8A8, dest.hw_type);
  Color pixels[16];
  DecompressBlockETC1(src.data + src.pitch + 8, pixels);  // block (1, 1): pixels 4..7
  // Pixel (4, 4) is the only one of block (1, 1) inside the 5x5 image, and the first of that
  // block's 16 decoded colours.
  EXPECT_EQ(pixels[0], dest.color(4, 4));
}

TEST(ImageCodecs, TypesWithoutEncoderRefuseToEncode) {
  Image picture;
  PictureImage(picture, 8, 8, false);
  for (ImageType type : {ImageType::ETC2, ImageType::ETC2_A1, ImageType::ETC2_A8, ImageType::PVRTC2, ImageType::PVRTC4}) {
    Image dest;
    // ImageCompress has no type parameter, so dest must already carry the type to encode to.
    Soft(dest, 8, 8, type);
    EXPECT_FALSE(ImageCompress(picture, dest, false)) << Int(type);
  }
}

} // namespace
} // namespace ZR
