// The block codecs on whole images: encoders into and decoders out of the
// first level of an image, and the entries they give `ImageCodecHook`.
//
// Every operation takes the images' own locks around its work. Decoders into
// an R8G8B8A8 destination write the blocks that lie wholly inside the image
// straight into its rows; the blocks of the right column and bottom row, and
// every block for any other destination type, go through the pixel setters,
// which convert and drop what lies outside the image.
//
// Sections:
//   shared steps
//   BC1 to BC3
//   BC7
//   ETC
//   PVRTC
//   hook

#include "image/image_codecs.h"

#include <cstring>

#include "image/bc.h"
#include "image/bc7.h"
#include "image/etc.h"
#include "image/image_codec_hook.h"
#include "image/image_internal.h"
#include "image/pvrtc.h"

namespace ZR {

/******************************************************************************/
// Shared steps.

using ImagePrivate::LevelLock;

namespace {

// The 4x4 coordinates of block (bx, by) in slice z, clamped to the image, so
// that a partial block repeats its last column and row.
struct BlockCoords {
  Int xs[4], ys[4], z;
  BlockCoords(const Image& image, Int bx, Int by, Int slice) {
    for (Int i = 0; i < 4; i++) {
      xs[i] = Min(bx * 4 + i, image.w() - 1);
      ys[i] = Min(by * 4 + i, image.h() - 1);
    }
    z = Min(slice, image.d() - 1);
  }
};

// Block (bx, by) of slice z of a locked block image's level 0.
Byte* BlockAt(const Image& image, Int bx, Int by, Int z, Int block_size) {
  return image.data + IntPtr(z) * image.slice_pitch + IntPtr(by) * image.pitch + IntPtr(bx) * block_size;
}

// A float image's colour as the block formats can hold it: each channel in
// 0..1, one that is not a number as 0. The encoders' arithmetic assumes that
// range: a huge value or one that is not a number overflows its integer steps
// or picks an index outside its tables, and what lies beyond would be
// carried by the error diffusion into the neighbouring pixels.
Vec4 ClampUnit(const Vec4& c) {
  auto unit = [](Flt v) { return (v > 0) ? Min(v, 1.0f) : 0.0f; };
  return Vec4(unit(c.x), unit(c.y), unit(c.z), unit(c.w));
}

// A decoder's destination: an empty one becomes a soft R8G8B8A8 image of
// src's size; any other must already have that size.
Bool PrepareDest(const Image& src, Image& dest) {
  if (!dest.is() && !dest.createTry(src.w(), src.h(), src.d(), ImageType::R8G8B8A8, ImageMode::Soft, 1))
    return false;
  return dest.size == src.size;
}

// Decodes every block of level 0 of src into dest (both locked) with
// decode(block, 16 pixels in row order).
template <typename DECODE>
void DecodeBlocks(const Image& src, Image& dest, Int block_size, DECODE decode) {
  Bool direct = dest.hw_type == ImageType::R8G8B8A8;
  Int bw = (src.w() + 3) / 4, bh = (src.h() + 3) / 4;
  for (Int z = 0; z < src.d(); z++)
    for (Int by = 0; by < bh; by++)
      for (Int bx = 0; bx < bw; bx++) {
        const Byte* block = BlockAt(src, bx, by, z, block_size);
        Color pixels[16];
        decode(block, pixels);
        if (direct && bx * 4 + 4 <= dest.w() && by * 4 + 4 <= dest.h()) {
          Byte* out = dest.data + IntPtr(z) * dest.slice_pitch + IntPtr(by * 4) * dest.pitch + bx * 16;
          for (Int y = 0; y < 4; y++) memcpy(out + IntPtr(y) * dest.pitch, &pixels[y * 4], 16);
        } else {
          for (Int i = 0; i < 16; i++) dest.color3D(bx * 4 + (i & 3), by * 4 + (i >> 2), z, pixels[i]);
        }
      }
}

} // namespace

/******************************************************************************/
// BC1 to BC3.

Bool CompressBC(const Image& src, Image& dest, Bool flat_weights) {
  ImageType type = dest.hw_type;
  if (type != ImageType::BC1 && type != ImageType::BC2 && type != ImageType::BC3) return false;
  LevelLock src_lock(src, LockMode::Read);
  if (!src_lock) return false;
  LevelLock dest_lock(dest, LockMode::Write);
  if (!dest_lock) return false;
  Int block_size = (type == ImageType::BC1) ? 8 : 16;
  for (Int z = 0; z < dest.d(); z++)
    for (Int by = 0; by < dest.hw_size.y / 4; by++)
      for (Int bx = 0; bx < dest.hw_size.x / 4; bx++) {
        BlockCoords at(src, bx, by, z);
        Vec4 colors[16];
        src.gatherFloatColors3D(colors, at.xs, 4, at.ys, 4, &at.z, 1);
        for (Vec4& c : colors) c = ClampUnit(c);
        Vec weights = BCWeights(colors, flat_weights);
        Byte* block = BlockAt(dest, bx, by, z, block_size);
        if (type == ImageType::BC1) CompressBlockBC1(block, colors, weights);
        if (type == ImageType::BC2) CompressBlockBC2(block, colors, weights);
        if (type == ImageType::BC3) CompressBlockBC3(block, colors, weights);
      }
  return true;
}

Bool DecompressBC(const Image& src, Image& dest) {
  ImageType type = src.hw_type;
  if (type != ImageType::BC1 && type != ImageType::BC2 && type != ImageType::BC3) return false;
  if (!PrepareDest(src, dest)) return false;
  LevelLock dest_lock(dest, LockMode::Write);
  if (!dest_lock) return false;
  LevelLock src_lock(src, LockMode::Read);
  if (!src_lock) return false;
  if (type == ImageType::BC1) DecodeBlocks(src, dest, 8, [](const Byte* b, Color* out) { DecompressBlockBC1(b, out, 16); });
  if (type == ImageType::BC2) DecodeBlocks(src, dest, 16, [](const Byte* b, Color* out) { DecompressBlockBC2(b, out, 16); });
  if (type == ImageType::BC3) DecodeBlocks(src, dest, 16, [](const Byte* b, Color* out) { DecompressBlockBC3(b, out, 16); });
  return true;
}

/******************************************************************************/
// BC7.

Bool CompressBC7(const Image& src, Image& dest) {
  if (dest.hw_type != ImageType::BC7) return false;
  // The encoder reads R8G8B8A8 rows of whole blocks: any other source is
  // converted first, its edges repeated to the block size.
  const Image* source = &src;
  Image converted;
  if (src.hw_type != ImageType::R8G8B8A8 || src.w() != dest.hw_size.x || src.h() != dest.hw_size.y) {
    if (!src.copyTry(converted, dest.hw_size.x, dest.hw_size.y, 1, ImageType::R8G8B8A8, Int(ImageMode::Soft), 1,
                     ImageFilter::NoStretch, true, false, false, false, true))
      return false;
    source = &converted;
  }
  LevelLock src_lock(*source, LockMode::Read);
  if (!src_lock) return false;
  LevelLock dest_lock(dest, LockMode::Write);
  if (!dest_lock) return false;
  CompressBC7Data(source->data, source->w(), source->h(), source->pitch, dest.data, dest.pitch);
  return true;
}

Bool DecompressBC7(const Image& src, Image& dest) {
  if (src.hw_type != ImageType::BC7 || !PrepareDest(src, dest)) return false;
  LevelLock dest_lock(dest, LockMode::Write);
  if (!dest_lock) return false;
  LevelLock src_lock(src, LockMode::Read);
  if (!src_lock) return false;
  if (dest.hw_type == ImageType::R8G8B8A8) {
    // Bytes are what value / 255 converts back to.
    DecodeBlocks(src, dest, 16, [](const Byte* b, Color* out) { DecompressBlockBC7(b, out, 16); });
    return true;
  }
  Int bw = (src.w() + 3) / 4, bh = (src.h() + 3) / 4;
  for (Int z = 0; z < src.d(); z++)
    for (Int by = 0; by < bh; by++)
      for (Int bx = 0; bx < bw; bx++) {
        Vec4 colors[16];
        DecompressBlockBC7(BlockAt(src, bx, by, z, 16), colors);
        for (Int i = 0; i < 16; i++) dest.floatColor3D(bx * 4 + (i & 3), by * 4 + (i >> 2), z, colors[i]);
      }
  return true;
}

/******************************************************************************/
// ETC.

Bool CompressETC1(const Image& src, Image& dest) {
  if (dest.hw_type != ImageType::ETC1) return false;
  LevelLock src_lock(src, LockMode::Read);
  if (!src_lock) return false;
  LevelLock dest_lock(dest, LockMode::Write);
  if (!dest_lock) return false;
  for (Int z = 0; z < dest.d(); z++)
    for (Int by = 0; by < (dest.h() + 3) / 4; by++)
      for (Int bx = 0; bx < (dest.w() + 3) / 4; bx++) {
        BlockCoords at(src, bx, by, z);
        Color pixels[16];
        src.gatherColors3D(pixels, at.xs, 4, at.ys, 4, &at.z, 1);
        PackETC1Block(BlockAt(dest, bx, by, z, 8), pixels);
      }
  return true;
}

// ETC1 and PVRTC decode into a soft image of the source's padded size, then
// give it the source's used size.
static Bool CreatePadded(const Image& src, Image& dest) {
  return dest.createTry(src.hw_size.x, src.hw_size.y, src.d(), ImageType::R8G8B8A8, ImageMode::Soft, 1);
}

Bool DecompressETC1(const Image& src, Image& dest) {
  if (src.hw_type != ImageType::ETC1 || !CreatePadded(src, dest)) return false;
  {
    LevelLock src_lock(src, LockMode::Read);
    if (!src_lock) return false;
    for (Int z = 0; z < src.d(); z++)
      for (Int by = 0; by < dest.h() / 4; by++)
        for (Int bx = 0; bx < dest.w() / 4; bx++) {
          Color pixels[16];
          DecompressBlockETC1(BlockAt(src, bx, by, z, 8), pixels);
          Byte* out = dest.data + IntPtr(z) * dest.slice_pitch + IntPtr(by * 4) * dest.pitch + bx * 16;
          for (Int y = 0; y < 4; y++) memcpy(out + IntPtr(y) * dest.pitch, &pixels[y * 4], 16);
        }
  }
  dest.setUsedSize(src.w(), src.h(), src.d());
  return true;
}

Bool DecompressETC2(const Image& src, Image& dest) {
  ImageType type = src.hw_type;
  if (type != ImageType::ETC2 && type != ImageType::ETC2_A1 && type != ImageType::ETC2_A8) return false;
  if (!PrepareDest(src, dest)) return false;
  LevelLock dest_lock(dest, LockMode::Write);
  if (!dest_lock) return false;
  LevelLock src_lock(src, LockMode::Read);
  if (!src_lock) return false;
  if (type == ImageType::ETC2) DecodeBlocks(src, dest, 8, DecompressBlockETC2);
  if (type == ImageType::ETC2_A1) DecodeBlocks(src, dest, 8, DecompressBlockETC2A1);
  if (type == ImageType::ETC2_A8) DecodeBlocks(src, dest, 16, DecompressBlockETC2A8);
  return true;
}

/******************************************************************************/
// PVRTC.

Bool DecompressPVRTC(const Image& src, Image& dest) {
  if (!IsPVRTC(src.hw_type) || !CreatePadded(src, dest)) return false;
  {
    LevelLock src_lock(src, LockMode::Read);
    if (!src_lock) return false;
    for (Int z = src.d() - 1; z >= 0; z--)
      DecompressPVRTCData(reinterpret_cast<const UInt*>(src.data + IntPtr(z) * src.slice_pitch),
                          dest.data + IntPtr(z) * dest.slice_pitch, dest.w(), dest.h(),
                          (src.hw_type == ImageType::PVRTC2) ? 2 : 4);
  }
  dest.setUsedSize(src.w(), src.h(), src.d());
  return true;
}

/******************************************************************************/
// Hook.

Bool CompressByType(const Image& src, Image& dest, Bool flat_weights) {
  switch (dest.hw_type) {
    case ImageType::BC1: case ImageType::BC2: case ImageType::BC3: return CompressBC(src, dest, flat_weights);
    case ImageType::BC7: return CompressBC7(src, dest);
    case ImageType::ETC1: return CompressETC1(src, dest);
    default: return false;  // ETC2 and PVRTC can only be decoded
  }
}

Bool DecompressByType(const Image& src, Image& dest) {
  switch (src.hw_type) {
    case ImageType::BC1: case ImageType::BC2: case ImageType::BC3: return DecompressBC(src, dest);
    case ImageType::BC7: return DecompressBC7(src, dest);
    case ImageType::ETC1: return DecompressETC1(src, dest);
    case ImageType::ETC2: case ImageType::ETC2_A1: case ImageType::ETC2_A8: return DecompressETC2(src, dest);
    case ImageType::PVRTC2: case ImageType::PVRTC4: return DecompressPVRTC(src, dest);
    default: return false;
  }
}

Color BlockTexel(ImageType type, const Byte* block, Int x, Int y) {
  Color c(0, 0, 0, 0);
  switch (type) {
    case ImageType::BC1: DecompressPixelBC1(c, block, x, y); break;
    case ImageType::BC2: DecompressPixelBC2(c, block, x, y); break;
    case ImageType::BC3: DecompressPixelBC3(c, block, x, y); break;
    case ImageType::BC7: DecompressPixelBC7(c, block, x, y); break;
    default: break;
  }
  return c;
}

void BlurImage(Image& image, Byte range, Bool clamp) { image.blur(range, clamp); }

} // namespace ZR
