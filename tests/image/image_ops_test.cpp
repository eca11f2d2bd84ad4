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

// Every face of a cube is blurred; a face of one colour stays that colour,
// where a face left out would come back empty.
TEST(ImageBlur, CubeKeepsEveryFace) {
  ASSERT_TRUE(test::DeviceReady());
  Image cube;
  ASSERT_TRUE(cube.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Cube, 1));
  auto face_color = [](Int face) { return Color(Byte(40 * face + 10), Byte(200 - 30 * face), 77, 255); };
  for (Int face = 0; face < 6; face++) {
    ASSERT_TRUE(cube.lock(LockMode::Write, 0, face));
    test::FillColors(cube, [&](Int, Int, Int) { return face_color(face); });
    cube.unlock();
  }
  cube.blur(2, false);
  EXPECT_EQ(ImageMode::Cube, cube.mode);
  std::vector<Byte> faces = test::RawLevel(cube, 0);
  ASSERT_EQ(size_t(6 * 8 * 8 * 4), faces.size());
  for (Int face = 0; face < 6; face++)
    for (Int i = 0; i < 64; i++) {
      const Byte* p = &faces[size_t(face * 64 + i) * 4];
      ASSERT_TRUE(test::ColorIs(Color(p[0], p[1], p[2], p[3]), face_color(face))) << "face " << face << ", pixel " << i;
    }
}

// A line of 8 pixels, the first lit, blurred by range 1 along each axis: the
// bell's weights are 0.5, 1, 0.5 (bytes 128, 255, 128). Clamped, the first
// pixel divides by the weights inside the line only; wrapped, the last pixel
// takes as much of the first as the second does.
TEST(ImageBlur, LitPixelSpreadsByTheBellWeightsAlongEachAxis) {
  struct Case {
    ImageType type;
    Bool clamp;
    Flt first, second, last;
  } cases[] = {
      {ImageType::R8G8B8A8, true, 170 / 255.0f, 64 / 255.0f, 0},    // (255*255 + 191) / 383, (255*128 + 255) / 511
      {ImageType::R8G8B8A8, false, 127 / 255.0f, 64 / 255.0f, 64 / 255.0f},  // (255*255 + 255) / 511
      {ImageType::F32_4, true, 1 / 1.5f, 0.25f, 0},
      {ImageType::F32_4, false, 0.5f, 0.25f, 0.25f},
  };
  for (const Case& c : cases)
    for (Int axis = 0; axis < 3; axis++) {
      Image line;
      Int n[3] = {1, 1, 1};
      n[axis] = 8;
      Soft(line, n[0], n[1], c.type, n[2]);
      auto at = [&](Int i) { return IntVec(axis == 0 ? i : 0, axis == 1 ? i : 0, axis == 2 ? i : 0); };
      for (Int i = 0; i < 8; i++) line.floatColor3D(at(i).x, at(i).y, at(i).z, Vec4(i ? 0.0f : 1.0f, 0, 0, 1));
      line.blur(1, c.clamp);
      const Flt want[8] = {c.first, c.second, 0, 0, 0, 0, 0, c.last};
      for (Int i = 0; i < 8; i++) {
        Vec4 got = line.floatColor3D(at(i).x, at(i).y, at(i).z);
        EXPECT_NEAR(want[i], got.x, 1e-6f)
            << "type " << Int(c.type) << ", clamp " << c.clamp << ", axis " << axis << ", pixel " << i;
        EXPECT_NEAR(1, got.w, 1e-6f);
      }
    }
}

TEST(ImageBlur, BC1ImageStaysBC1OfTheSameSizeModeAndLevels) {
  ASSERT_TRUE(test::DeviceReady());
  Image picture;
  Soft(picture, 12, 8, ImageType::R8G8B8A8);
  test::FillColors(picture, [](Int x, Int y, Int) { return Color(Byte(x * 21), Byte(y * 31), Byte((x ^ y) * 16), 255); });
  struct Case {
    ImageMode mode;
    Int mip_maps;
  } cases[] = {{ImageMode::Soft, 1}, {ImageMode::Tex2D, 3}};
  for (const Case& c : cases) {
    Image img;
    ASSERT_TRUE(picture.copyTry(img, -1, -1, -1, ImageType::BC1, Int(c.mode), c.mip_maps));
    Color before = img.blockColor(5, 3);
    img.blur(2, true);
    EXPECT_EQ(ImageType::BC1, img.hw_type);
    EXPECT_EQ(IntVec(12, 8, 1), img.size);
    EXPECT_EQ(c.mode, img.mode);
    EXPECT_EQ(c.mip_maps, img.mip_maps);
    ASSERT_TRUE(img.lockRead());
    EXPECT_NE(before, img.blockColor(5, 3)) << "mode " << Int(c.mode);
    img.unlock();
  }
}

// The image's hw_type, mode and level count come back, and a block image
// becomes a soft R8G8B8A8 image of one level holding its decoded pixels.
TEST(ImageEdit, UncompressForEditReportsTheFormAndDecodesInPlace) {
  ASSERT_TRUE(test::DeviceReady());
  Image picture, img;
  Soft(picture, 8, 8, ImageType::R8G8B8A8);
  test::FillRandom(picture, 6);
  ASSERT_TRUE(picture.copyTry(img, -1, -1, -1, ImageType::BC3, Int(ImageMode::Tex2D), 2));
  ASSERT_TRUE(img.lockRead());
  std::vector<Color> decoded;
  for (Int i = 0; i < 64; i++) decoded.push_back(img.blockColor(i % 8, i / 8));
  img.unlock();

  ImageType hw_type;
  ImageMode mode;
  Int mip_maps;
  ASSERT_TRUE(img.uncompressForEdit(hw_type, mode, mip_maps));
  EXPECT_EQ(ImageType::BC3, hw_type);
  EXPECT_EQ(ImageMode::Tex2D, mode);
  EXPECT_EQ(2, mip_maps);
  EXPECT_EQ(ImageType::R8G8B8A8, img.hw_type);
  EXPECT_TRUE(img.soft());
  EXPECT_EQ(1, img.mip_maps);
  for (Int i = 0; i < 64; i++) ASSERT_EQ(decoded[i], img.color(i % 8, i / 8)) << i;

  Image empty;
  EXPECT_FALSE(empty.uncompressForEdit(hw_type, mode, mip_maps));
  EXPECT_EQ(ImageType::None, hw_type);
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

// Every level of a texture, every slice of a volume and every face of a cube.
TEST(ImageClear, ZeroesEveryLevelSliceAndFaceOfTextures) {
  ASSERT_TRUE(test::DeviceReady());
  struct Case {
    ImageMode mode;
    Int d;
  } cases[] = {{ImageMode::Tex2D, 1}, {ImageMode::Tex3D, 4}, {ImageMode::Cube, 1}};
  for (const Case& c : cases) {
    Image img;
    ASSERT_TRUE(img.createTry(8, 8, c.d, ImageType::R8G8B8A8, c.mode, 0)) << Int(c.mode);
    for (Int face = 0; face < (img.cube() ? 6 : 1); face++)
      for (Int mip = 0; mip < img.mip_maps; mip++) {
        ASSERT_TRUE(img.lock(LockMode::Write, mip, face));
        memset(img.data, 0x5A, size_t(img.lock_size.z) * img.slice_pitch);
        img.unlock();
      }
    img.clear();
    for (Int mip = 0; mip < img.mip_maps; mip++) {
      std::vector<Byte> level = test::RawLevel(img, mip);
      EXPECT_EQ(std::vector<Byte>(level.size(), 0), level) << "mode " << Int(c.mode) << ", level " << mip;
    }
  }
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

// Each face of a cube gives its own box; a face left out would come back
// empty, and cropping a cube into itself would lose five of its faces.
TEST(ImageCrop, CubeCropsEveryFace) {
  ASSERT_TRUE(test::DeviceReady());
  Image cube;
  ASSERT_TRUE(cube.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Cube, 1));
  auto pattern = [](Int x, Int y, Int face) { return Color(Byte(x * 30), Byte(y * 30), Byte(face * 40 + 5), 255); };
  for (Int face = 0; face < 6; face++) {
    ASSERT_TRUE(cube.lock(LockMode::Write, 0, face));
    test::FillColors(cube, [&](Int x, Int y, Int) { return pattern(x, y, face); });
    cube.unlock();
  }
  ASSERT_TRUE(cube.crop(cube, 2, 3, 0, 4, 4, 1));
  EXPECT_EQ(ImageMode::Cube, cube.mode);
  EXPECT_EQ(IntVec(4, 4, 1), cube.size);
  std::vector<Byte> faces = test::RawLevel(cube, 0);
  ASSERT_EQ(size_t(6 * 4 * 4 * 4), faces.size());
  for (Int face = 0; face < 6; face++)
    for (Int i = 0; i < 16; i++) {
      const Byte* p = &faces[size_t(face * 16 + i) * 4];
      ASSERT_TRUE(test::ColorIs(Color(p[0], p[1], p[2], p[3]), pattern(2 + i % 4, 3 + i / 4, face)))
          << "face " << face << ", pixel " << i;
    }
}

// A block image is read through a decoded copy and left as it is; the box
// comes back in the image's own type.
TEST(ImageCrop, BlockImageIsCroppedIntoItsOwnType) {
  Image picture, img, out;
  Soft(picture, 8, 8, ImageType::R8G8B8A8);
  test::FillRandom(picture, 12);
  ASSERT_TRUE(picture.copyTry(img, -1, -1, -1, ImageType::BC1, Int(ImageMode::Soft)));
  std::vector<Byte> before = Bytes(img);
  ASSERT_TRUE(img.crop(out, 4, 0, 0, 4, 4, 1));
  EXPECT_EQ(before, Bytes(img));
  EXPECT_EQ(ImageType::BC1, out.hw_type);
  EXPECT_EQ(IntVec(4, 4, 1), out.size);
  // The same as cropping the decoded pixels and encoding the box.
  Image decoded, box, expected;
  ASSERT_TRUE(img.copyTry(decoded, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Soft)));
  ASSERT_TRUE(decoded.crop(box, 4, 0, 0, 4, 4, 1));
  ASSERT_TRUE(box.copyTry(expected, -1, -1, -1, ImageType::BC1));
  EXPECT_EQ(Bytes(expected), Bytes(out));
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

// The colour change reaches the mip maps of a plain image, and a block image
// comes back in its own type, mode and level count.
TEST(ImageMulAdd, ChangesEveryPixelRebuildsLevelsAndKeepsTheBlockForm) {
  ASSERT_TRUE(test::DeviceReady());
  const Color grey(100, 100, 100, 255), want(50, 151, 100, 128);
  const Vec4 mul(0.5f, 1, 1, 1), add(0, 0.2f, 0, -0.5f);
  Image img;
  ASSERT_TRUE(img.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 4));
  for (Int mip = 0; mip < img.mip_maps; mip++) {
    ASSERT_TRUE(img.lock(LockMode::Write, mip));
    test::FillColors(img, [&](Int, Int, Int) { return grey; });
    img.unlock();
  }
  img.mulAdd(mul, add);
  for (Int mip = 0; mip < img.mip_maps; mip++) {
    std::vector<Byte> level = test::RawLevel(img, mip);
    EXPECT_TRUE(test::ColorIs(Color(level[0], level[1], level[2], level[3]), want)) << "level " << mip;
  }

  Image picture, bc3;
  Soft(picture, 8, 8, ImageType::R8G8B8A8);
  test::FillColors(picture, [&](Int, Int, Int) { return grey; });
  ASSERT_TRUE(picture.copyTry(bc3, -1, -1, -1, ImageType::BC3, Int(ImageMode::Tex2D), 2));
  bc3.mulAdd(mul, add);
  EXPECT_EQ(ImageType::BC3, bc3.hw_type);
  EXPECT_EQ(ImageMode::Tex2D, bc3.mode);
  EXPECT_EQ(2, bc3.mip_maps);
  for (Int mip = 0; mip < 2; mip++) {
    std::vector<Byte> level = test::RawLevel(bc3, mip);
    Color got[16];
    DecompressBlockBC3(level.data(), got, 16);
    // Within what the 5:6:5 endpoints and the alpha steps can hold.
    EXPECT_NEAR(want.r, got[5].r, 4) << "level " << mip;
    EXPECT_NEAR(want.g, got[5].g, 4) << "level " << mip;
    EXPECT_NEAR(want.b, got[5].b, 4) << "level " << mip;
    EXPECT_NEAR(want.a, got[5].a, 4) << "level " << mip;
  }
}

// Statistics and colour changes cover every face of a cube (as they do once
// a block cube is decoded), so normalize stretches the cube as a whole.
TEST(ImageNormalize, CubeIsMeasuredAndChangedOnEveryFace) {
  ASSERT_TRUE(test::DeviceReady());
  Image cube;
  ASSERT_TRUE(cube.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Cube, 1));
  for (Int face = 0; face < 6; face++) {
    ASSERT_TRUE(cube.lock(LockMode::Write, 0, face));
    test::FillColors(cube, [&](Int, Int, Int) { return Color(Byte(50 + 20 * face), 0, 0, 255); });
    cube.unlock();
  }
  Vec4 lo, hi, avg;
  ASSERT_TRUE(cube.stats(&lo, &hi, &avg));
  EXPECT_FLOAT_EQ(50 / 255.0f, lo.x);
  EXPECT_FLOAT_EQ(150 / 255.0f, hi.x);
  EXPECT_NEAR(100 / 255.0f, avg.x, 1e-6f);
  cube.normalize(true, false, false, false);
  std::vector<Byte> faces = test::RawLevel(cube, 0);
  for (Int face = 0; face < 6; face++) EXPECT_EQ(Byte(face * 51), faces[size_t(face * 16) * 4]) << "face " << face;
}

TEST(ImageStats, BlockImageIsReadDecodedAndLeftAlone) {
  Image picture, bc1;
  Soft(picture, 8, 4, ImageType::R8G8B8A8);
  test::FillColors(picture, [](Int x, Int, Int) { return x < 4 ? Color(0, 0, 0, 255) : Color(255, 255, 255, 255); });
  ASSERT_TRUE(picture.copyTry(bc1, -1, -1, -1, ImageType::BC1, Int(ImageMode::Soft)));
  std::vector<Byte> before = Bytes(bc1);
  Vec4 lo, hi, avg;
  ASSERT_TRUE(bc1.stats(&lo, &hi, &avg));
  EXPECT_TRUE(test::SameBits(lo, Vec4(0, 0, 0, 1)));
  EXPECT_TRUE(test::SameBits(hi, Vec4(1, 1, 1, 1)));
  EXPECT_NEAR(0.5f, avg.x, 1e-6f);
  EXPECT_EQ(before, Bytes(bc1));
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
