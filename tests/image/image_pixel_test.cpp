// Pixel encoding and decoding over every type, on soft images.

#include "core/memory.h"
#include "image_fixtures.h"
#include "math/half.h"

using namespace ZR;
using namespace ZR::test;

namespace {

// About 1/255. Many checks below compare floats bit for bit, so the expected values are formed as
// byte * K; dividing by 255 could round to a neighbouring float and fail.
constexpr Flt K = 0.003921569f;

TEST(PixelCodes, EveryTypeEncodesAndDecodesOneColour) {
  const Color c(200, 100, 50, 130);
  // Each byte is rescaled with rounding in integers: red gives (200 * 1023 + 127) / 255 = 802, and
  // alpha 130 gives (390 + 127) / 255 = 2 of 3, which decodes to 170 rather than 130.
  const UInt r10 = (200 * 1023 + 127) / 255 | ((100 * 1023 + 127) / 255) << 10 | ((50 * 1023 + 127) / 255) << 20 |
                   UInt((130 * 3 + 127) / 255) << 30;
  struct Case {
    ImageType type;
    UInt raw;
    Color decoded;
  };
  const Color none(0, 0, 0, 0), rgba(200, 100, 50, 130), rgb(200, 100, 50, 255), grey(200, 200, 200, 255);
  // One row per type, in enum order. The raw word has the first-named channel in its lowest bits,
  // so 200 = 0xC8 ends R8G8B8A8 and 50 = 0x32 ends B8G8R8A8. Types without alpha encode those bits
  // as ones. Narrow channels drop their low bits and decode with zeros there: 200 in four bits is
  // 0xC, read back as 0xC0 = 192.
  const Case cases[] = {
      {ImageType::None, 0, none},
      {ImageType::B8G8R8A8, 0x82C86432, rgba},
      {ImageType::R8G8B8A8, 0x823264C8, rgba},
      {ImageType::R8G8B8, 0xFF3264C8, rgb},
      {ImageType::R8G8, 0xFF0064C8, Color(200, 100, 0, 255)},
      {ImageType::R8, 0xFF0000C8, Color(200, 0, 0, 255)},
      {ImageType::A8, 0x82, Color(0, 0, 0, 130)},
      {ImageType::L8, 200, grey},
      {ImageType::L8A8, 0x82C8, Color(200, 200, 200, 130)},
      {ImageType::BC1, 0x823264C8, rgba},
      {ImageType::BC2, 0x823264C8, rgba},
      {ImageType::BC3, 0x823264C8, rgba},
      {ImageType::I8, 200, grey},
      {ImageType::I16, 0xC800, grey},
      {ImageType::I24, 0xC80000, grey},
      {ImageType::I32, 0xC8000000, grey},
      {ImageType::F16, 0, none},
      {ImageType::F32, 0, none},
      {ImageType::F16_2, 0, none},
      {ImageType::F32_2, 0, none},
      {ImageType::F16_3, 0, none},
      {ImageType::F32_3, 0, none},
      {ImageType::F16_4, 0, none},
      {ImageType::F32_4, 0, none},
      {ImageType::PVRTC2, 0x823264C8, rgba},
      {ImageType::PVRTC4, 0x823264C8, rgba},
      {ImageType::ETC1, 0x823264C8, rgba},
      {ImageType::ETC2, 0x823264C8, rgba},
      {ImageType::ETC2_A1, 0x823264C8, rgba},
      {ImageType::ETC2_A8, 0x823264C8, rgba},
      {ImageType::BC7, 0x823264C8, rgba},
      {ImageType::Separator, 0, none},
      {ImageType::B4G4R4X4, 0xFC63, Color(192, 96, 48, 255)},
      {ImageType::B4G4R4A4, 0x8C63, Color(192, 96, 48, 128)},
      {ImageType::B5G5R5X1, 0xE586, Color(200, 96, 48, 255)},
      {ImageType::B5G5R5A1, 0xE586, Color(200, 96, 48, 255)},
      {ImageType::B5G6R5, 0xCB26, Color(200, 100, 48, 255)},
      {ImageType::B8G8R8, 0xFFC86432, rgb},
      {ImageType::B8G8R8X8, 0xFFC86432, rgb},
      {ImageType::R8G8B8X8, 0xFF3264C8, rgb},
      {ImageType::R10G10B10A2, r10, Color(200, 100, 50, 170)},
      {ImageType::D16, 0, none},
      {ImageType::D24X8, 0, none},
      {ImageType::D24S8, 0, none},
      {ImageType::D32, 0, none},
      {ImageType::RAWZ, 0, none},
      {ImageType::INTZ, 0, none},
      {ImageType::DF24, 0, none},
      {ImageType::Null, 0, none},
  };
  // The row count must match the number of types, so a new type does not compile here until it has
  // a row; the check on the row's own type then catches one put in the wrong place.
  static_assert(Elms(cases) == ImageTypes);
  for (Int i = 0; i < ImageTypes; i++) {
    SCOPED_TRACE(i);
    ASSERT_EQ(Int(cases[i].type), i);
    EXPECT_EQ(EncodePixel(cases[i].type, c), cases[i].raw);
    EXPECT_TRUE(ColorIs(DecodePixel(cases[i].type, cases[i].raw), cases[i].decoded));
  }
}

TEST(PixelCodes, PartExamples) {
  // Blue 128 becomes (128 * 1023 + 127) / 255 = 514, and alpha 128 becomes 511 / 255 = 2.
  EXPECT_EQ(EncodePixel(ImageType::R10G10B10A2, Color(255, 0, 128, 128)), 1023u | 0u << 10 | 514u << 20 | 2u << 30);
  EXPECT_TRUE(ColorIs(DecodePixel(ImageType::R10G10B10A2, 1023u | 514u << 20 | 2u << 30), Color(255, 0, 128, 170)));
  EXPECT_EQ(EncodePixel(ImageType::B5G6R5, Color(255, 255, 255, 7)), 0xFFFFu);
  // Full five and six bit channels decode to 31 << 3 = 248 and 63 << 2 = 252, so white does not
  // come back as 255. In 0x7FFF below the top bit is clear, which makes alpha 0.
  EXPECT_TRUE(ColorIs(DecodePixel(ImageType::B5G6R5, 0xFFFF), Color(248, 252, 248, 255)));
  EXPECT_TRUE(ColorIs(DecodePixel(ImageType::B5G5R5A1, 0x7FFF), Color(248, 248, 248, 0)));
}

// Float colour (0.8, 0.4, 0.2, 0.6) written and read back, and the scalar 0.8
// written and read back, for every type a soft image can hold.
TEST(PixelCodes, FloatColoursAndScalarsOfEveryType) {
  const Vec4 v(0.8f, 0.4f, 0.2f, 0.6f);
  const Flt r = 204 * K, g = 102 * K, b = 51 * K, a = 153 * K;
  // I16 holds 0.8 * 65535 = 52428. The I24 value stays a float expression because floats of this
  // size, about 13.4 million, are 1 apart, so adding 0.5 is itself rounded and a hand-computed
  // integer could be off by one.
  const Flt i16 = 52428 * Flt(1.0 / 65535), i24 = UInt(0.8f * 16777215 + 0.5f) * Flt(1.0 / 16777215);
  const Flt h8 = Half(0.8f), h4 = Half(0.4f), h2 = Half(0.2f), h6 = Half(0.6f);
  // 0.8 * 1023 = 818.4 is stored as 818. In the same way the R10G10B10A2 row expects 409 and 205
  // for green and blue, and 0.6 * 3 = 1.8 stored as 2 for alpha.
  const Flt r10 = 818 * Flt(1.0 / 1023), zero = 0;
  const Vec4 nothing(0, 0, 0, 0);
  struct Case {
    ImageType type;
    Vec4 read;
    Flt scalar;  // after the scalar write of 0.8
  };
  // Channels a type lacks read as 0 and missing alpha as 1. The two writes can differ for one
  // type: A8 takes alpha from the float colour but the scalar itself from the scalar write, and
  // L8A8 stores the float colour yet ignores the scalar. Rows with nothing and zero are types
  // where neither write is stored.
  const Case cases[] = {
      {ImageType::B8G8R8A8, {r, g, b, a}, r},
      {ImageType::R8G8B8A8, {r, g, b, a}, r},
      {ImageType::R8G8B8, {r, g, b, 1}, r},
      {ImageType::R8G8, {r, g, 0, 1}, r},
      {ImageType::R8, {r, 0, 0, 1}, r},
      {ImageType::A8, {0, 0, 0, a}, r},
      {ImageType::L8, {r, r, r, 1}, r},
      {ImageType::L8A8, {r, r, r, a}, zero},
      {ImageType::BC1, {0, 0, 0, 1}, zero},  // a zero BC1 block is opaque black
      {ImageType::BC2, nothing, zero},
      {ImageType::BC3, nothing, zero},
      {ImageType::I8, {r, r, r, 1}, r},
      {ImageType::I16, {i16, i16, i16, 1}, i16},
      {ImageType::I24, {i24, i24, i24, 1}, i24},
      {ImageType::I32, {0.8f, 0.8f, 0.8f, 1}, 0.8f},
      {ImageType::F16, {h8, 0, 0, 1}, h8},
      {ImageType::F32, {0.8f, 0, 0, 1}, 0.8f},
      {ImageType::F16_2, {h8, h4, 0, 1}, h8},
      {ImageType::F32_2, {0.8f, 0.4f, 0, 1}, 0.8f},
      {ImageType::F16_3, {h8, h4, h2, 1}, h8},
      {ImageType::F32_3, {0.8f, 0.4f, 0.2f, 1}, 0.8f},
      {ImageType::F16_4, {h8, h4, h2, h6}, h8},
      {ImageType::F32_4, v, 0.8f},
      {ImageType::PVRTC2, nothing, zero},
      {ImageType::PVRTC4, nothing, zero},
      {ImageType::ETC1, nothing, zero},
      {ImageType::ETC2, nothing, zero},
      {ImageType::ETC2_A1, nothing, zero},
      {ImageType::ETC2_A8, nothing, zero},
      {ImageType::BC7, nothing, zero},
      {ImageType::B4G4R4X4, nothing, zero},
      {ImageType::B4G4R4A4, nothing, zero},
      {ImageType::B5G5R5X1, nothing, zero},
      {ImageType::B5G5R5A1, nothing, zero},
      {ImageType::B5G6R5, nothing, zero},
      {ImageType::B8G8R8, {r, g, b, 1}, r},
      {ImageType::B8G8R8X8, {r, g, b, 1}, r},
      {ImageType::R8G8B8X8, {r, g, b, 1}, r},
      {ImageType::R10G10B10A2, {r10, 409 * Flt(1.0 / 1023), 205 * Flt(1.0 / 1023), 2 * Flt(1.0 / 3)}, r10},
      {ImageType::D16, nothing, zero},
      {ImageType::D24S8, nothing, zero},
      {ImageType::D32, nothing, zero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Int(c.type));
    Image img;
    Soft(img, 4, 4, c.type);
    // Starting from zeros makes a write that stores nothing visible as the plain read of zero
    // memory, which is what the unsupported rows expect.
    Zero(img.data, img.memUsage());
    img.floatColor(1, 2, v);
    EXPECT_TRUE(SameBits(img.floatColor(1, 2), c.read));
    EXPECT_TRUE(SameBits(img.floatColor3D(1, 2, 0), c.read));
    // Cleared again so that the scalar read back depends on the scalar write alone.
    Zero(img.data, img.memUsage());
    img.scalar3D(2, 1, 0, 0.8f);
    EXPECT_TRUE(SameBits(img.scalar(2, 1), c.scalar)) << img.scalar(2, 1);
    // The byte colour follows the float colour for the high-precision types,
    // the pixel code for the others.
    if (!IsCompressed(c.type)) {
      EXPECT_EQ(img.color(2, 1), IsHighPrecision(c.type) ? Color(img.floatColor(2, 1))
                                                         : DecodePixel(c.type, img.rawPixel(2, 1)));
    }
  }
}

TEST(PixelAccess, RoundingOfFloatsToBytes) {
  Image img;
  Soft(img, 4, 1, ImageType::R8);
  // Both ends must be clamped before the conversion to a byte: 1.002 * 255 is about 255.5, which
  // would round to 256 and wrap to 0. In the middle, 0.5 * 255 = 127.5 rounds up to 128.
  const Flt in[] = {-0.001f, -0.5f, 0.5f, 1.002f};
  const Byte out[] = {0, 0, 128, 255};
  for (Int i = 0; i < 4; i++) img.floatColor(i, 0, Vec4(in[i], 0, 0, 0));
  for (Int i = 0; i < 4; i++) EXPECT_EQ(img.data[i], out[i]) << in[i];
}

TEST(PixelAccess, IntegerTypesOfSixteenAndThirtyTwoBits) {
  Image i32;
  Soft(i32, 2, 1, ImageType::I32);
  i32.floatColor(0, 0, Vec4(1, 1, 1, 1));
  i32.floatColor(1, 0, Vec4(0.5f, 0, 0, 0));
  // As a float, 4294967295 rounds up to 4294967296, one past what UInt holds, so a plain float
  // multiply and cast could not store full white. The half value is 2147483647.5, rounded up.
  EXPECT_EQ(i32.rawPixel(0, 0), 4294967295u);
  EXPECT_EQ(i32.rawPixel(1, 0), 2147483648u);
  EXPECT_EQ(i32.floatColor(0, 0).x, 1.0f);

  // Full white reaches the largest value of every integer type, through the
  // float, scalar and byte writes alike, and reads back as 1.
  const struct {
    ImageType type;
    UInt full;
  } whites[] = {{ImageType::I16, 0xFFFF}, {ImageType::I24, 0xFFFFFF}, {ImageType::I32, 0xFFFFFFFF}};
  for (const auto& c : whites) {
    SCOPED_TRACE(Int(c.type));
    Image img;
    Soft(img, 3, 1, c.type);
    img.floatColor(0, 0, Vec4(1, 1, 1, 1));
    img.scalar3D(1, 0, 0, 1);
    img.color(2, 0, Color(255, 255, 255, 255));
    for (Int x = 0; x < 3; x++) {
      EXPECT_EQ(img.rawPixel(x, 0), c.full) << x;
      EXPECT_EQ(img.floatColor(x, 0).x, 1.0f) << x;
    }
  }

  // A byte colour reaches I16 through the float colour: 200/255 of 65535.
  Image i16;
  Soft(i16, 1, 1, ImageType::I16);
  i16.color(0, 0, Color(200, 10, 20, 30));
  // 65535 / 255 = 257 and 200 * 257 = 51400. EncodePixel gives 0xC800 = 51200 for the same colour,
  // since it only places the byte in the top bits; the two routes are not interchangeable.
  EXPECT_EQ(i16.rawPixel(0, 0), 51400u);
  EXPECT_TRUE(ColorIs(i16.color(0, 0), Color(200, 200, 200, 255)));
  EXPECT_EQ(i16.floatColor(0, 0).x, 51400 * Flt(1.0 / 65535));
}

TEST(PixelAccess, WritesThatAreNotStored) {
  // Float colours have no 16-bit colour or block form; byte colours have no block form.
  for (ImageType type : {ImageType::B5G6R5, ImageType::B4G4R4A4, ImageType::BC1}) {
    Image img;
    Soft(img, 4, 4, type);
    // A nonzero fill shows up any stray write, including one that stores zeros.
    SetMem(img.data, 0x5A, img.memUsage());
    img.floatColor(1, 1, Vec4(1, 0, 0, 1));
    // The two 16-bit types are left out because they do store byte colours, as the B5G6R5 check
    // after this loop shows.
    if (type == ImageType::BC1) img.color(1, 1, Color(255, 0, 0, 255));
    for (Int i = 0; i < img.memUsage(); i++) ASSERT_EQ(img.data[i], 0x5A) << Int(type);
  }
  Image rgb565;
  Soft(rgb565, 1, 1, ImageType::B5G6R5);
  rgb565.color(0, 0, Color(255, 255, 255, 0));
  EXPECT_EQ(rgb565.rawPixel(0, 0), 0xFFFFu);

  Image img;
  Soft(img, 1, 1, ImageType::R8G8B8X8);
  img.scalar3D(0, 0, 0, 0.5f);
  // The scalar goes to all four bytes, the unused one included: 0.5 * 255 rounds to 128 = 0x80.
  EXPECT_EQ(img.rawPixel(0, 0), 0x80808080u);
  Soft(img, 1, 1, ImageType::R10G10B10A2);
  img.scalar3D(0, 0, 0, 0.5f);
  // 0.5 * 1023 = 511.5 rounds to 512 in each colour channel, while alpha is set to its full value
  // 3 instead of following the scalar.
  EXPECT_EQ(img.rawPixel(0, 0), 512u | 512u << 10 | 512u << 20 | 3u << 30);
  Soft(img, 1, 1, ImageType::L8A8);
  img.rawPixel(0, 0, 0x1234);
  img.scalar3D(0, 0, 0, 0.5f);
  EXPECT_EQ(img.rawPixel(0, 0), 0x1234u);
}

TEST(PixelAccess, OutsideTheLevelReadsZeroAndWritesNothing) {
  Image img;
  Soft(img, 3, 2, ImageType::R8G8B8, 2);
  SetMem(img.data, 7, img.memUsage());
  // The level is 3x2 with 2 slices, so 3, 2 and 2 are the first coordinates past each end.
  for (IntVec p : {IntVec(-1, 0, 0), IntVec(3, 0, 0), IntVec(0, 2, 0), IntVec(0, -1, 0), IntVec(0, 0, 2)}) {
    SCOPED_TRACE(p.x * 100 + p.y * 10 + p.z);
    EXPECT_EQ(img.rawPixel3D(p.x, p.y, p.z), 0u);
    // Alpha is 255 because R8G8B8 stores none; the R8G8B8A8 image further down gives alpha 0 for
    // the same kind of read.
    EXPECT_TRUE(ColorIs(img.color3D(p.x, p.y, p.z), Color(0, 0, 0, 255)));  // DecodePixel of 0
    EXPECT_TRUE(SameBits(img.floatColor3D(p.x, p.y, p.z), Vec4(0, 0, 0, 0)));
    EXPECT_EQ(img.scalar3D(p.x, p.y, p.z), 0);
    img.color3D(p.x, p.y, p.z, Color(1, 2, 3, 4));
    img.floatColor3D(p.x, p.y, p.z, Vec4(1, 1, 1, 1));
    img.scalar3D(p.x, p.y, p.z, 1);
    img.rawPixel3D(p.x, p.y, p.z, 0xFFFFFF);
  }
  for (Int i = 0; i < img.memUsage(); i++) ASSERT_EQ(img.data[i], 7);
  // The 2D forms read slice 0 without testing the depth.
  EXPECT_EQ(img.rawPixel(2, 1), 0x070707u);

  Image rgba;
  Soft(rgba, 1, 1, ImageType::R8G8B8A8);
  EXPECT_TRUE(ColorIs(rgba.color(5, 0), Color(0, 0, 0, 0)));
  // A record without memory (nothing locked) behaves the same.
  Image empty;
  EXPECT_EQ(empty.rawPixel(0, 0), 0u);
  EXPECT_TRUE(SameBits(empty.floatColor(0, 0), Vec4(0, 0, 0, 0)));
  // There is no result to compare: the write must simply return without touching the missing
  // memory.
  empty.color(0, 0, Color(1, 2, 3, 4));
}

// A stand-in decoder that names the texel it was asked for.
Color NamingTexel(ImageType type, const Byte* block, Int x, Int y) { return Color(block[0], Byte(x), Byte(y), Byte(type)); }

TEST(PixelAccess, BlockTexelsComeFromTheirBlock) {
  CodecHooks restore;
  ImageCodecHook.blockTexel = NamingTexel;
  Image bc1, bc3, etc;
  Soft(bc1, 8, 8, ImageType::BC1);
  Soft(bc3, 8, 8, ImageType::BC3);
  Soft(etc, 8, 8, ImageType::ETC1);
  // Each byte holds its own offset, so the first byte of a block, which NamingTexel returns as
  // red, tells which block was read.
  for (Int i = 0; i < bc1.memUsage(); i++) bc1.data[i] = Byte(i);
  for (Int i = 0; i < bc3.memUsage(); i++) bc3.data[i] = Byte(i);
  // Texel (6, 5): block (1, 1), texel (2, 1) of it.
  EXPECT_TRUE(ColorIs(bc1.color(6, 5), Color(bc1.pitch + 8, 2, 1, Byte(ImageType::BC1))));
  EXPECT_TRUE(ColorIs(bc3.blockColor(6, 5), Color(bc3.pitch + 16, 2, 1, Byte(ImageType::BC3))));
  EXPECT_TRUE(SameBits(bc3.floatColor(6, 5), Color(bc3.pitch + 16, 2, 1, Byte(ImageType::BC3)).asVec4()));
  // The scalar of a block image is the red of its decoded texel, scaled to 0..1.
  EXPECT_EQ(bc3.scalar(6, 5), (bc3.pitch + 16) * K);
  // NamingTexel would have returned green and blue of 1 here, so zeros show that ETC1 does not go
  // through this hook.
  EXPECT_TRUE(ColorIs(etc.color(1, 1), Color(0, 0, 0, 0)));
  EXPECT_TRUE(ColorIs(bc1.blockColor(8, 0), Color(0, 0, 0, 0)));
  ImageCodecHook.blockTexel = nullptr;
  // Without a decoder installed, block texels read as zero.
  EXPECT_TRUE(ColorIs(bc1.color(6, 5), Color(0, 0, 0, 0)));
}

TEST(PixelAccess, GatherOrderIsXThenYThenZ) {
  Image img;
  Soft(img, 4, 4, ImageType::R8G8B8A8, 2);
  FillColors(img, [](Int x, Int y, Int z) { return Color(Byte(x), Byte(y), Byte(z), 9); });
  // The lists are deliberately unsorted, so the output has to follow list order and not coordinate
  // order. With x fastest, out[7] is k = 1, j = 0, i = 1, which is pixel (1, 0, 0).
  const Int xs[2] = {3, 1}, ys[3] = {0, 2, 1}, zs[2] = {1, 0};
  Color out[12];
  img.gatherColors3D(out, xs, 2, ys, 3, zs, 2);
  Int n = 0;
  for (Int k = 0; k < 2; k++)
    for (Int j = 0; j < 3; j++)
      for (Int i = 0; i < 2; i++) EXPECT_TRUE(ColorIs(out[n++], Color(Byte(xs[i]), Byte(ys[j]), Byte(zs[k]), 9)));
}

TEST(PixelAccess, EveryGatherEqualsItsSingleReads) {
  CodecHooks restore;
  ImageCodecHook.blockTexel = NamingTexel;
  // Column 4 is the last of a width of 5, so for types with 4x4 blocks the gather has to cross
  // into a second block.
  const Int xs[3] = {4, 0, 2}, ys[2] = {3, 1}, zs[2] = {1, 0};
  for (Int t = 1; t < ImageTypes; t++) {
    ImageType type = ImageType(t);
    // Types with zero bits per pixel are passed over.
    if (!TypeInfo(type).bit_pp) continue;  // no memory to read
    SCOPED_TRACE(t);
    Image img;
    Soft(img, 5, 4, type, 2);
    FillRandom(img, t);
    Vec4 f[12];
    Color c[12];
    Flt s[6];
    img.gatherFloatColors3D(f, xs, 3, ys, 2, zs, 2);
    img.gatherColors3D(c, xs, 3, ys, 2, zs, 2);
    img.gatherScalars(s, xs, 3, ys, 2);
    for (Int k = 0, n = 0; k < 2; k++)
      for (Int j = 0; j < 2; j++)
        for (Int i = 0; i < 3; i++, n++) {
          // Random bytes in a float type can form a NaN, which is unequal even to itself, so
          // floats are compared by their bits.
          EXPECT_TRUE(SameBits(f[n], img.floatColor3D(xs[i], ys[j], zs[k])));
          EXPECT_EQ(c[n], img.color3D(xs[i], ys[j], zs[k]));
          // gatherScalars takes no z list and fills six values, so it is compared with the first
          // pass of k only, while n is still below 6.
          if (!k) {
            EXPECT_TRUE(SameBits(s[n], img.scalar(xs[i], ys[j])));
          }
        }
    // The 2D forms overwrite the first six entries of the same arrays. Entry 4, for example, is
    // xs[1] = 0 and ys[1] = 1.
    img.gatherFloatColors(f, xs, 3, ys, 2);
    img.gatherColors(c, xs, 3, ys, 2);
    for (Int n = 0; n < 6; n++) {
      EXPECT_TRUE(SameBits(f[n], img.floatColor(xs[n % 3], ys[n / 3])));
      EXPECT_EQ(c[n], img.color(xs[n % 3], ys[n / 3]));
    }
  }
}

} // namespace
