/*
 * Checks the image type table and the size arithmetic built on it, without a device or any pixels.
 * Layouts follow one path: a size is reduced to its mip level, padded to the type's blocks, then
 * turned into pitch, rows and face size. The remaining tests cover level counts, sizes beyond 32
 * bits and the mapping from device formats back to image types.
 */
#include <gtest/gtest.h>

#include "image/image_type.h"

using namespace ZR;

namespace {

TEST(ImageTypeTable, RowsMatchTheirTypes) {
  EXPECT_EQ(ImageTypes, 49);
  const ImageTypeInfo& rgba = ImageTypeTable[Int(ImageType::R8G8B8A8)];
  EXPECT_STREQ(reinterpret_cast<const char*>(u"R8G8B8A8"), reinterpret_cast<const char*>(rgba.name));
  EXPECT_EQ(rgba.byte_pp, 4);
  EXPECT_EQ(rgba.format, Gpu::Format::R8G8B8A8_UNORM);
  EXPECT_TRUE(ImageTypeTable[Int(ImageType::BC1)].compressed);
  EXPECT_TRUE(ImageTypeTable[Int(ImageType::R10G10B10A2)].high_precision);
  EXPECT_EQ(ImageTypeTable[Int(ImageType::Separator)].name[0], 0);
  EXPECT_EQ(ImageTypeTable[Int(ImageType::D24S8)].s, 8);
  EXPECT_EQ(ImageTypeTable[Int(ImageType::Null)].format, Gpu::Format::Unknown);
  // Every uncompressed type's bits per pixel are its bytes times 8.
  for (Int i = 0; i < ImageTypes; i++) {
    // Compressed types store whole blocks, so bytes per pixel times 8 need not give their bits per
    // pixel.
    if (ImageTypeTable[i].compressed) continue;
    EXPECT_EQ(ImageTypeTable[i].bit_pp, ImageTypeTable[i].byte_pp * 8) << i;
  }
}

struct SizeCase {
  Int w, h, mip;
  ImageType type;
  // The padded size is in pixels, the pitch in bytes, and rows counts block rows for compressed
  // types: 5 x 5 in BC1 pads to 8 x 8 but has 2 rows.
  Int padded_w, padded_h, pitch, rows;
};

TEST(ImageTypeTable, LevelLayouts) {
  const SizeCase cases[] = {
      {5, 5, 0, ImageType::BC1, 8, 8, 16, 2},
      {1, 1, 3, ImageType::BC3, 4, 4, 16, 1},
      {5, 3, 0, ImageType::PVRTC2, 16, 8, 16, 2},
      {5, 3, 0, ImageType::PVRTC4, 8, 8, 16, 2},
      {7, 7, 0, ImageType::R8G8B8, 7, 7, 21, 7},
      {256, 64, 8, ImageType::R8G8B8A8, 1, 1, 4, 1},
      {100, 30, 2, ImageType::F32_3, 25, 7, 300, 7},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(Int(c.type));
    EXPECT_EQ(PaddedWidth(c.w, c.h, c.mip, c.type), c.padded_w);
    EXPECT_EQ(PaddedHeight(c.w, c.h, c.mip, c.type), c.padded_h);
    EXPECT_EQ(ImagePitch(c.w, c.h, c.mip, c.type), c.pitch);
    EXPECT_EQ(ImageRows(c.w, c.h, c.mip, c.type), c.rows);
    EXPECT_EQ(ImageFaceSize(c.w, c.h, c.mip, c.type), c.pitch * c.rows);
  }
}

TEST(ImageTypeTable, MipCounts) {
  EXPECT_EQ(TotalMipMaps(256, 64, 1, ImageType::R8G8B8A8), 9);
  EXPECT_EQ(TotalMipMaps(1, 1, 1, ImageType::BC1), 1);
  EXPECT_EQ(TotalMipMaps(0, 0, 0, ImageType::R8), 0);
  EXPECT_EQ(TotalMipMaps(100, 30, 1, ImageType::PVRTC4), 8);  // counted as 128 x 32
  // Depth counts as well: 64 slices take seven levels to reach 1, though width and height need
  // three.
  EXPECT_EQ(TotalMipMaps(4, 4, 64, ImageType::R8), 7);
}

TEST(ImageTypeTable, SizesOfHugeHeadersDoNotWrap) {
  // A header's sizes reach the 64-bit forms before anything trusts them.
  EXPECT_EQ(ImageFaceSizeLong(65536, 65536, 0, ImageType::R8G8B8A8), Long(1) << 34);
  EXPECT_EQ(ImagePitchLong(0x7FFFFFFF, 1, 0, ImageType::F32_4), Long(0x7FFFFFFF) * 16);
  // The width is counted as the next power of two, 2^31, which gives 32 levels but does not fit a
  // signed 32-bit integer.
  EXPECT_EQ(TotalMipMaps(0x7FFFFFFF, 1, 1, ImageType::PVRTC2), 32);
}

TEST(ImageTypeTable, TypesFromDeviceFormats) {
  // Typeless and sRGB formats map to the same type as their plain form, and a format with no
  // matching type gives None.
  struct { Gpu::Format format; ImageType type; } cases[] = {
      {Gpu::Format::D24_UNORM_S8_UINT, ImageType::D24S8}, {Gpu::Format::R24G8_TYPELESS, ImageType::D24S8},
      {Gpu::Format::R8G8B8A8_UNORM, ImageType::R8G8B8A8}, {Gpu::Format::R11G11B10_FLOAT, ImageType::None},
      {Gpu::Format::B5G5R5A1_UNORM, ImageType::B5G5R5A1}, {Gpu::Format::BC7_UNORM_SRGB, ImageType::BC7},
      {Gpu::Format::BC2_TYPELESS, ImageType::BC2},         {Gpu::Format::R32_TYPELESS, ImageType::D32},
      {Gpu::Format::R16_TYPELESS, ImageType::D16},         {Gpu::Format::B8G8R8X8_UNORM, ImageType::B8G8R8X8},
      {Gpu::Format::Unknown, ImageType::None},             {Gpu::Format::R16_FLOAT, ImageType::F16},
  };
  for (auto& c : cases) EXPECT_EQ(ImageTypeFromFormat(c.format), c.type) << UInt(c.format);
}

} // namespace
