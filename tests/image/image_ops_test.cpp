// Whole-image operations: blur, crop, resize, statistics, normalisation, the
// used size and icons.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "image/codec_test.h"
#include "image/image_gpu_fixtures.h"
#include "platform/os/os.h"

namespace ZR {
namespace {

using test::Soft;

std::vector<Byte> Bytes(const Image& img) { return std::vector<Byte>(img.data, img.data + img.memUsage()); }

/******************************************************************************/
// Blur.

TEST(ImageBlur, RangeZeroEmptyAndSinglePixelImagesAreUnchanged) {
  Image img;
  Soft(img, 4, 4, ImageType::R8G8B8A8);
  test::FillRandom(img, 3);
  std::vector<Byte> before = Bytes(img);
  img.blur(0, true);
  EXPECT_EQ(before, Bytes(img));

  Image empty;
  empty.blur(3, false);
  EXPECT_FALSE(empty.is());

  Image one;
  Soft(one, 1, 1, ImageType::R8G8B8A8);
  one.color(0, 0, Color(10, 20, 30, 40));
  one.blur(5, false);
  EXPECT_EQ(Color(10, 20, 30, 40), one.color(0, 0));
}

TEST(ImageBlur, ClampKeepsTheEndsApartWrapMixesThem) {
  // A row with one white pixel at the start.
  for (Bool clamp : {true, false}) {
    Image row;
    Soft(row, 8, 1, ImageType::R8G8B8A8);
    for (Int x = 0; x < 8; x++) row.color(x, 0, Color(x ? 0 : 255, 0, 0, 255));
    row.blur(1, clamp);
    EXPECT_GT(row.color(1, 0).r, 0);
    EXPECT_EQ(clamp ? 0 : row.color(1, 0).r, row.color(7, 0).r) << "clamp " << clamp;
    // At the clamped end only the pixel and its one neighbour count, so it
    // keeps more of its own colour than a pixel inside the row would.
    if (clamp) {
      EXPECT_GT(row.color(0, 0).r, 255 - 2 * row.color(1, 0).r);
    }
    EXPECT_EQ(255, row.color(3, 0).a);
  }
}

TEST(ImageBlur, BC1ImageStaysBC1OfTheSameSizeModeAndLevels) {
  Image picture, img;
  Soft(picture, 12, 8, ImageType::R8G8B8A8);
  test::FillRandom(picture, 4);
  ASSERT_TRUE(picture.copyTry(img, -1, -1, -1, ImageType::BC1, Int(ImageMode::Soft)));
  std::vector<Byte> before = Bytes(img);
  img.blur(2, true);
  EXPECT_EQ(ImageType::BC1, img.hw_type);
  EXPECT_EQ(IntVec(12, 8, 1), img.size);
  EXPECT_EQ(ImageMode::Soft, img.mode);
  EXPECT_EQ(1, img.mip_maps);
  EXPECT_NE(before, Bytes(img));
}

TEST(ImageClear, ZeroesMemoryImagesAndLeavesRenderTargets) {
  Image img;
  Soft(img, 4, 4, ImageType::R8G8B8A8);
  test::FillRandom(img, 2);
  img.clear();
  EXPECT_EQ(std::vector<Byte>(size_t(img.memUsage()), 0), Bytes(img));

  ASSERT_TRUE(test::DeviceReady());
  Image target;
  ASSERT_TRUE(target.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  {
    MutexLocker lock(DisplayLock);
    Gpu::clear(target.rtv, Vec4(1, 0, 0, 1));
  }
  target.clear();
  std::vector<Byte> level = test::RawLevel(target, 0);
  for (size_t i = 0; i < level.size(); i += 4) ASSERT_EQ(Color(255, 0, 0, 255), Color(level[i], level[i + 1], level[i + 2], level[i + 3]));
}

/******************************************************************************/
// Crop, resize, statistics.

TEST(ImageCrop, BoxReachingOutsideReadsZeroThere) {
  Image img, out;
  Soft(img, 8, 8, ImageType::R8G8B8A8);
  test::FillColors(img, [](Int x, Int y, Int) { return Color(Byte(x * 30 + 1), Byte(y * 30 + 1), 7, 255); });
  ASSERT_TRUE(img.crop(out, -2, -2, 0, 4, 4, 1));
  EXPECT_EQ(IntVec(4, 4, 1), out.size);
  EXPECT_EQ(ImageType::R8G8B8A8, out.type);
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) {
      Color want = (x < 2 || y < 2) ? Color(0, 0, 0, 0) : img.color(x - 2, y - 2);
      EXPECT_TRUE(test::ColorIs(out.color(x, y), want)) << x << ", " << y;
    }
  EXPECT_FALSE(img.crop(out, 0, 0, 0, 0, 4, 1));
  EXPECT_FALSE(out.is());
}

TEST(ImageResize, ZeroSizeMakesOnePixel) {
  Image img;
  Soft(img, 8, 6, ImageType::R8G8B8A8);
  test::FillRandom(img, 1);
  img.resize(0, 0);
  EXPECT_EQ(IntVec(1, 1, 1), img.size);
  EXPECT_EQ(ImageType::R8G8B8A8, img.type);
}

TEST(ImageStats, UniformImageGivesItsColourThreeTimes) {
  Image img;
  Soft(img, 5, 3, ImageType::R8G8B8A8);
  test::FillColors(img, [](Int, Int, Int) { return Color(255, 0, 0, 255); });
  Vec4 lo, hi, avg;
  ASSERT_TRUE(img.stats(&lo, &hi, &avg));
  for (const Vec4& v : {lo, hi, avg}) EXPECT_TRUE(test::SameBits(v, Vec4(1, 0, 0, 1)));
  Image empty;
  EXPECT_FALSE(empty.stats(&lo, &hi, &avg));
  EXPECT_TRUE(test::SameBits(lo, Vec4(0)));
}

TEST(ImageNormalize, ChosenChannelsStretchToTheFullRange) {
  // Red spans 0.25..0.75; alpha varies and is not chosen.
  Image img;
  Soft(img, 4, 1, ImageType::F32_4);
  for (Int x = 0; x < 4; x++) img.floatColor(x, 0, Vec4(0.25f + x / 6.0f, 0.5f, 0.5f, 0.1f * x));
  img.normalize(true, true, true, false);
  EXPECT_FLOAT_EQ(0, img.floatColor(0, 0).x);
  EXPECT_FLOAT_EQ(1, img.floatColor(3, 0).x);
  EXPECT_NEAR(1.0f / 3, img.floatColor(1, 0).x, 1e-6f);
  EXPECT_FLOAT_EQ(0.5f, img.floatColor(2, 0).y);  // no span: left as it was
  EXPECT_FLOAT_EQ(0.3f, img.floatColor(3, 0).w);
}

/******************************************************************************/
// Used size.

TEST(ImageUsedSize, OnlyImagesOfOneLevelChange) {
  ASSERT_TRUE(test::DeviceReady());
  Image img;
  ASSERT_TRUE(img.createTry(256, 256, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 2));
  img.setUsedSize(100, 100, 1);
  EXPECT_EQ(IntVec(256, 256, 1), img.size);
  Image one;
  ASSERT_TRUE(one.createTry(256, 256, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  one.setUsedSize(1000, 1, 1);
  EXPECT_EQ(IntVec(256, 1, 1), one.size);
}

TEST(ImageUsedSize, StaysWithinThePaddedSize) {
  Image img;
  Soft(img, 5, 3, ImageType::PVRTC4);  // padded to 8x8
  img.setUsedSize(1000, 1, 1);
  EXPECT_EQ(IntVec(8, 1, 1), img.size);
  img.setUsedSize(0, 0, 0);
  EXPECT_EQ(IntVec(1, 1, 1), img.size);
  EXPECT_TRUE(img.partial);
  img.setUsedSize(8, 8, 1);
  EXPECT_FALSE(img.partial);
}

/******************************************************************************/
// Icons.

TEST(ImageIcon, HoldsTheDecodedPixelsOfABlockImage) {
  Image picture, bc3;
  Soft(picture, 32, 32, ImageType::R8G8B8A8);
  std::vector<Byte> rgba = TestPicture(32, 32, true);
  memcpy(picture.data, rgba.data(), rgba.size());
  ASSERT_TRUE(picture.copyTry(bc3, -1, -1, -1, ImageType::BC3, Int(ImageMode::Soft)));
  const IntVec2 hot_spot(3, 4);
  for (const IntVec2* spot : {static_cast<const IntVec2*>(nullptr), &hot_spot}) {
    OsIcon* icon = bc3.createIcon(spot);
    ASSERT_TRUE(icon);
    Int w = 0, h = 0, pitch = 0;
    const Byte* pixels = OsIconPixels(icon, w, h, pitch);
    ASSERT_EQ(32, w);
    ASSERT_EQ(32, h);
    for (Int y = 0; y < 32; y++)
      for (Int x = 0; x < 32; x++) {
        const Byte* p = pixels + y * pitch + x * 4;
        ASSERT_TRUE(test::ColorIs(Color(p[0], p[1], p[2], p[3]), bc3.blockColor(x, y))) << x << ", " << y;
      }
    EXPECT_FALSE(OsIconCursor(icon));  // the window system is not started
    OsIconDestroy(icon);
    EXPECT_FALSE(icon);
  }
}

// Needs a desktop video driver: SDL's offscreen and dummy drivers have no cursors.
TEST(ImageIcon, HotSpotMakesAColourCursor) {
  ASSERT_TRUE(OsStart()) << Str8(OsError())();
  Image img;
  Soft(img, 32, 32, ImageType::R8G8B8A8);
  test::FillRandom(img, 9);
  const IntVec2 hot_spot(3, 4);
  OsIcon* icon = img.createIcon(&hot_spot);
  ASSERT_TRUE(icon);
  OsCursor* cursor = OsIconCursor(icon);
  Str error = OsIconCursorError(icon);
  OsIconDestroy(icon);
  OsStop();
  if (!cursor) GTEST_SKIP() << "no cursors under this video driver: " << Str8(error)();
}

} // namespace
} // namespace ZR
