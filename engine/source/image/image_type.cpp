/*
 * Works out how many bytes each mip level of an image takes, how many levels a full chain has, and
 * which image type stands for a device format. Padded width leads to the pitch and padded height
 * to the row count, and the two multiply into the face size, all in 64 bits, with the Int
 * functions as narrowing wrappers. The table drives both the sizes and the format lookup.
 * `TypeInfo` indexes it by the enum's value, so its rows must keep the order of `ImageType`.
 */
#include "image/image_type.h"

#include "core/mem_base.h"

namespace ZR {

namespace {
using F = Gpu::Format;
constexpr Bool Y = true, N = false;
} // namespace

// name, compressed, high_precision, byte_pp, bit_pp, r, g, b, a, d, s, channels, format
const ImageTypeInfo ImageTypeTable[ImageTypes] = {
    {u"None", N, N, 0, 0, 0, 0, 0, 0, 0, 0, 0, F::Unknown},
    {u"B8G8R8A8", N, N, 4, 32, 8, 8, 8, 8, 0, 0, 4, F::B8G8R8A8_UNORM},
    {u"R8G8B8A8", N, N, 4, 32, 8, 8, 8, 8, 0, 0, 4, F::R8G8B8A8_UNORM},
    {u"R8G8B8", N, N, 3, 24, 8, 8, 8, 0, 0, 0, 3, F::Unknown},
    {u"R8G8", N, N, 2, 16, 8, 8, 0, 0, 0, 0, 2, F::R8G8_UNORM},
    {u"R8", N, N, 1, 8, 8, 0, 0, 0, 0, 0, 1, F::R8_UNORM},
    {u"A8", N, N, 1, 8, 0, 0, 0, 8, 0, 0, 1, F::A8_UNORM},
    {u"L8", N, N, 1, 8, 0, 0, 0, 0, 0, 0, 1, F::Unknown},
    {u"L8A8", N, N, 2, 16, 0, 0, 0, 8, 0, 0, 2, F::L8A8_UNORM},
    {u"BC1", Y, N, 0, 4, 5, 6, 5, 1, 0, 0, 4, F::BC1_UNORM},
    {u"BC2", Y, N, 1, 8, 5, 6, 5, 4, 0, 0, 4, F::BC2_UNORM},
    {u"BC3", Y, N, 1, 8, 5, 6, 5, 8, 0, 0, 4, F::BC3_UNORM},
    {u"I8", N, N, 1, 8, 8, 0, 0, 0, 0, 0, 1, F::Unknown},
    {u"I16", N, Y, 2, 16, 16, 0, 0, 0, 0, 0, 1, F::Unknown},
    {u"I24", N, Y, 3, 24, 24, 0, 0, 0, 0, 0, 1, F::Unknown},
    {u"I32", N, Y, 4, 32, 32, 0, 0, 0, 0, 0, 1, F::Unknown},
    {u"F16", N, Y, 2, 16, 16, 0, 0, 0, 0, 0, 1, F::R16_FLOAT},
    {u"F32", N, Y, 4, 32, 32, 0, 0, 0, 0, 0, 1, F::R32_FLOAT},
    {u"F16_2", N, Y, 4, 32, 16, 16, 0, 0, 0, 0, 2, F::R16G16_FLOAT},
    {u"F32_2", N, Y, 8, 64, 32, 32, 0, 0, 0, 0, 2, F::R32G32_FLOAT},
    {u"F16_3", N, Y, 6, 48, 16, 16, 16, 0, 0, 0, 3, F::Unknown},
    {u"F32_3", N, Y, 12, 96, 32, 32, 32, 0, 0, 0, 3, F::R32G32B32_FLOAT},
    {u"F16_4", N, Y, 8, 64, 16, 16, 16, 16, 0, 0, 4, F::R16G16B16A16_FLOAT},
    {u"F32_4", N, Y, 16, 128, 32, 32, 32, 32, 0, 0, 4, F::R32G32B32A32_FLOAT},
    {u"PVRTC2", Y, N, 0, 2, 8, 8, 8, 8, 0, 0, 4, F::Unknown},
    {u"PVRTC4", Y, N, 0, 4, 8, 8, 8, 8, 0, 0, 4, F::Unknown},
    {u"ETC1", Y, N, 0, 4, 8, 8, 8, 0, 0, 0, 3, F::Unknown},
    {u"ETC2", Y, N, 0, 4, 8, 8, 8, 0, 0, 0, 3, F::Unknown},
    {u"ETC2_A1", Y, N, 0, 4, 8, 8, 8, 1, 0, 0, 4, F::Unknown},
    {u"ETC2_A8", Y, N, 1, 8, 8, 8, 8, 8, 0, 0, 4, F::Unknown},
    {u"BC7", Y, N, 1, 8, 7, 7, 7, 8, 0, 0, 4, F::BC7_UNORM},
    {u"", N, N, 0, 0, 0, 0, 0, 0, 0, 0, 0, F::Unknown},
    {u"B4G4R4X4", N, N, 2, 16, 4, 4, 4, 0, 0, 0, 3, F::Unknown},
    {u"B4G4R4A4", N, N, 2, 16, 4, 4, 4, 4, 0, 0, 4, F::Unknown},
    {u"B5G5R5X1", N, N, 2, 16, 5, 5, 5, 0, 0, 0, 3, F::B5G5R5A1_UNORM},
    {u"B5G5R5A1", N, N, 2, 16, 5, 5, 5, 1, 0, 0, 4, F::B5G5R5A1_UNORM},
    {u"B5G6R5", N, N, 2, 16, 5, 6, 5, 0, 0, 0, 3, F::B5G6R5_UNORM},
    {u"B8G8R8", N, N, 3, 24, 8, 8, 8, 0, 0, 0, 3, F::Unknown},
    {u"B8G8R8X8", N, N, 4, 32, 8, 8, 8, 0, 0, 0, 3, F::B8G8R8X8_UNORM},
    {u"R8G8B8X8", N, N, 4, 32, 8, 8, 8, 0, 0, 0, 3, F::R8G8B8A8_UNORM},
    {u"R10G10B10A2", N, Y, 4, 32, 10, 10, 10, 2, 0, 0, 4, F::R10G10B10A2_UNORM},
    {u"D16", N, Y, 2, 16, 0, 0, 0, 0, 16, 0, 1, F::D16_UNORM},
    {u"D24X8", N, Y, 4, 32, 0, 0, 0, 0, 24, 0, 1, F::D24_UNORM_S8_UINT},
    {u"D24S8", N, Y, 4, 32, 0, 0, 0, 0, 24, 8, 2, F::D24_UNORM_S8_UINT},
    {u"D32", N, Y, 4, 32, 0, 0, 0, 0, 32, 0, 1, F::D32_FLOAT},
    {u"RAWZ", N, Y, 4, 32, 0, 0, 0, 0, 24, 8, 2, F::Unknown},
    {u"INTZ", N, Y, 4, 32, 0, 0, 0, 0, 24, 8, 2, F::Unknown},
    {u"DF24", N, Y, 4, 32, 0, 0, 0, 0, 24, 0, 1, F::Unknown},
    {u"NULL", N, N, 0, 0, 0, 0, 0, 0, 0, 0, 0, F::Unknown},
};

/******************************************************************************/
// Level sizes. Computed in 64 bits: the sizes may come from a file header, and
// the public Int forms are only trusted once the whole image has been checked
// to fit in memory.

namespace {

// Shifting a 64-bit value by a negative count or by 64 and more is undefined, so such levels skip
// the shift and give 1, as do levels that shift down to 0: a base of 20 is 2 at mip 3 and 1 at mip
// 5.
Long LevelSide(Long base, Int mip) { return Max<Long>(1, (mip >= 0 && mip < 63) ? base >> mip : 0); }
Long Ceil4L(Long x) { return (x + 3) & ~Long(3); }
Long Ceil8L(Long x) { return (x + 7) & ~Long(7); }

// The 0 in the maximum keeps negative sides from turning into huge values in the cast to UInt.
Long PvrtcBase(Int w, Int h) { return CeilPow2(UInt(Max(w, h, 0))); }

// The level is taken first and padded afterwards. A BC1 width of 9 at mip 1 is 4, one block;
// padding first would give 12, then 6, and end at two blocks.
Long PaddedWidthL(Int w, Int h, Int mip, ImageType type) {
  Long x = LevelSide(IsPVRTC(type) ? PvrtcBase(w, h) : w, mip);
  // Small levels stop shrinking here: a 128 pixel PVRTC2 base gives 8 at mip 4, which is still
  // stored as 16.
  if (type == ImageType::PVRTC2) return Max<Long>(16, Ceil8L(x));
  if (type == ImageType::PVRTC4) return Max<Long>(8, Ceil4L(x));
  return IsCompressed(type) ? Ceil4L(x) : x;
}

Long PaddedHeightL(Int w, Int h, Int mip, ImageType type) {
  Long y = LevelSide(IsPVRTC(type) ? PvrtcBase(w, h) : h, mip);
  // Both PVRTC types have blocks 4 pixels high, so they share one minimum, unlike the widths.
  if (IsPVRTC(type)) return Max<Long>(8, Ceil4L(y));
  return IsCompressed(type) ? Ceil4L(y) : y;
}

} // namespace

Long ImageRowsLong(Int w, Int h, Int mip, ImageType type) {
  Long y = PaddedHeightL(w, h, mip, type);
  // The padded height of a block type is a multiple of 4, so the division is exact: BC1 at height
  // 10 pads to 12 and has 3 rows.
  return IsCompressed(type) ? y / 4 : y;
}

// The casts drop the high bits of larger results, so sizes that may not fit an Int have to go
// through the Long forms first.
Int PaddedWidth(Int w, Int h, Int mip, ImageType type) { return Int(PaddedWidthL(w, h, mip, type)); }
Int PaddedHeight(Int w, Int h, Int mip, ImageType type) { return Int(PaddedHeightL(w, h, mip, type)); }
Int ImageRows(Int w, Int h, Int mip, ImageType type) { return Int(ImageRowsLong(w, h, mip, type)); }

Long ImagePitchLong(Int w, Int h, Int mip, ImageType type) {
  const ImageTypeInfo& info = TypeInfo(type);
  Long x = PaddedWidthL(w, h, mip, type);
  // A row of blocks holds 4 pixel rows, hence x * 4 * bit_pp / 8 bytes. BC1 at width 10 pads to 12
  // and gives 12 * 4 / 2 = 24 bytes. byte_pp would not do here, being 0 for the 2 and 4 bit types.
  return info.compressed ? x * info.bit_pp / 2 : x * info.byte_pp;
}
Long ImageFaceSizeLong(Int w, Int h, Int mip, ImageType type) {
  // Two sides near the Int limit at 16 bytes per pixel come to about 2^66 bytes, more than a Long
  // holds, so the product saturates.
  return MulSat(ImagePitchLong(w, h, mip, type), ImageRowsLong(w, h, mip, type));
}
Int ImagePitch(Int w, Int h, Int mip, ImageType type) { return Int(ImagePitchLong(w, h, mip, type)); }
Int ImageFaceSize(Int w, Int h, Int mip, ImageType type) { return Int(ImageFaceSizeLong(w, h, mip, type)); }

Int TotalMipMaps(Int w, Int h, Int d, ImageType type) {
  Long m;
  // PVRTC levels are cut from the rounded-up square, so the chain is counted from that: 100 x 30
  // counts from 128 and has 8 levels, where other types count from 100 and have 7.
  if (IsPVRTC(type))
    m = Max<Long>(Max<Long>(CeilPow2(UInt(Max(w, 0))), CeilPow2(UInt(Max(h, 0)))), d);
  else
    m = Max(w, h, d);
  Int levels = 0;
  for (; m >= 1; m >>= 1) levels++;
  return levels;
}

ImageType ImageTypeFromFormat(Gpu::Format format) {
  // The cases settle formats the table lacks, such as the typeless and sRGB ones, and formats that
  // two rows share. An sRGB format gives the same type as its linear one, so the difference is
  // lost to the caller.
  switch (format) {
    case F::Unknown: return ImageType::None;
    case F::R8G8B8A8_UNORM: return ImageType::R8G8B8A8;
    // Typeless 32 and 16 bit formats are taken as depth, not as F32 or F16.
    case F::R32_TYPELESS: return ImageType::D32;
    case F::R24G8_TYPELESS:
    // The scan below would stop at the earlier D24X8 row, which has the same format but no stencil
    // bits.
    case F::D24_UNORM_S8_UINT: return ImageType::D24S8;
    case F::R16_TYPELESS: return ImageType::D16;
    case F::BC1_TYPELESS:
    case F::BC1_UNORM_SRGB: return ImageType::BC1;
    case F::BC2_TYPELESS:
    case F::BC2_UNORM_SRGB: return ImageType::BC2;
    case F::BC3_TYPELESS:
    case F::BC3_UNORM_SRGB: return ImageType::BC3;
    case F::BC7_TYPELESS:
    case F::BC7_UNORM_SRGB: return ImageType::BC7;
    // B5G5R5X1 comes first in the table with this same format, so without this case the alpha bit
    // would be lost.
    case F::B5G5R5A1_UNORM: return ImageType::B5G5R5A1;
    default: break;
  }
  // The first matching row wins, so a new row that repeats a format needs a case above if it is to
  // be the answer.
  for (Int i = 0; i < ImageTypes; i++)
    if (ImageTypeTable[i].format == format) return ImageType(i);
  return ImageType::None;
}

} // namespace ZR
