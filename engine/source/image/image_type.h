#pragma once
// Pixel formats and image kinds.
//
// Every image, in memory or on the device, is typed by one `ImageType`: an
// index into `ImageTypeTable`, 49 rows giving each format's name, channel
// bits, bytes per pixel and the device format that holds it (a DXGI number;
// the GPU layer maps it to GL). Rows 0..30 are the formats images are made,
// converted and stored in; row 31 is an empty separator; rows 32..48 are
// formats a device or a back buffer may hold (16-bit and padded colour,
// 10-bit colour, depth).
//
// `ImageMode` says what kind of resource an image is. The size functions
// below give the memory layout of one mip level: rows of pixels, or rows of
// 4-pixel-high blocks for the block-compressed types, each row padded as the
// type requires. They are pure and take no lock.

#include "core/types.h"
#include "graphics/vertex_index_buffer.h"  // LockMode, CompatibleLock
#include "platform/gpu/gpu.h"

namespace ZR {

enum class ImageType : Byte {
  None,
  B8G8R8A8, R8G8B8A8, R8G8B8, R8G8, R8, A8, L8, L8A8,
  BC1, BC2, BC3,
  I8, I16, I24, I32,
  F16, F32, F16_2, F32_2, F16_3, F32_3, F16_4, F32_4,
  PVRTC2, PVRTC4, ETC1, ETC2, ETC2_A1, ETC2_A8, BC7,
  Separator,  // row 31: all zero, empty name
  B4G4R4X4, B4G4R4A4, B5G5R5X1, B5G5R5A1, B5G6R5,
  B8G8R8, B8G8R8X8, R8G8B8X8, R10G10B10A2,
  D16, D24X8, D24S8, D32, RAWZ, INTZ, DF24,
  Null,  // the row named "NULL" (a render target without memory)
  Num,   // 49: never a valid type
};
constexpr Int ImageTypes = Int(ImageType::Num);

enum class ImageMode : Byte {
  Tex2D,             // 2D texture, shader resource
  Tex3D,             // volume texture
  Cube,              // six faces of one 2D size
  Soft,              // memory only, no device resource
  RenderTarget,      // 2D render target and shader resource
  Staging,           // 2D texture the CPU maps (modes 6 and 7 behave alike)
  RenderTargetCube = 8,
  DepthStencil,      // depth-stencil texture, readable by shaders where the device allows
  MainDepthStencil,  // the main depth buffer, made like DepthStencil
  ShadowMap,         // made like DepthStencil
};

// Resampling filter of copies and mip maps (`Image::copyPixels`); an Int
// wherever it is passed.
struct ImageFilter {
  enum : Int {
    Nearest,
    Linear,
    CatmullRom,
    MitchellNetravali,
    CatmullRomRadial,
    Sinc,
    SincRadial,
    Adaptive,   // radial sinc when enlarging, radial Catmull-Rom when reducing; every internal conversion
    NoStretch,  // no scaling: the source repeats (wrap) or its edge extends (clamp)
  };
};

// One row of the table.
struct ImageTypeInfo {
  CChar* name;          // as printed in the texture-creation error
  Bool compressed;      // stored in blocks 4 rows high
  Bool high_precision;  // a channel above 8 bits or a float: read and written through float colours
  Byte byte_pp;         // bytes per pixel; for block types the whole-byte part (0 for 2 and 4 bits)
  Byte bit_pp;
  Byte r, g, b, a;      // channel bits (the one channel of the integer and float types counts as red)
  Byte d, s;            // depth and stencil bits
  Byte channels;
  Gpu::Format format;   // DXGI number; Unknown where the device cannot hold the type
};

extern const ImageTypeInfo ImageTypeTable[ImageTypes];

inline const ImageTypeInfo& TypeInfo(ImageType type) { return ImageTypeTable[Int(type) < ImageTypes ? Int(type) : 0]; }
inline Bool ImageTypeValid(ImageType type) { return Int(type) >= 1 && Int(type) < ImageTypes; }
inline Bool IsCompressed(ImageType type) { return TypeInfo(type).compressed; }
inline Bool IsHighPrecision(ImageType type) { return TypeInfo(type).high_precision; }
inline Bool IsPVRTC(ImageType type) { return type == ImageType::PVRTC2 || type == ImageType::PVRTC4; }
inline Bool IsCube(ImageMode mode) { return mode == ImageMode::Cube || mode == ImageMode::RenderTargetCube; }

// Memory layout of level mip of a w x h image. Widths and heights are in
// pixels: block types pad to whole blocks, PVRTC to square powers of two of
// at least 16 x 8 (2 bits) or 8 x 8 (4 bits). Rows are rows of blocks for
// block types, of pixels otherwise; pitch is the bytes of one row.
Int PaddedWidth(Int w, Int h, Int mip, ImageType type);
Int PaddedHeight(Int w, Int h, Int mip, ImageType type);
Int ImageRows(Int w, Int h, Int mip, ImageType type);
Int ImagePitch(Int w, Int h, Int mip, ImageType type);
Int ImageFaceSize(Int w, Int h, Int mip, ImageType type);  // pitch x rows
// The same in 64 bits, for sizes read from files before anything is trusted
// (a face size too large for 64 bits saturates).
Long ImageRowsLong(Int w, Int h, Int mip, ImageType type);
Long ImagePitchLong(Int w, Int h, Int mip, ImageType type);
Long ImageFaceSizeLong(Int w, Int h, Int mip, ImageType type);
// Side of level mip of a side of x pixels: x >> mip, at least 1 (also for
// levels past the 31st, which files may name).
inline Int MipSide(Int x, Int mip) { return (mip < 31 && (x >> mip) > 1) ? x >> mip : 1; }

// a * b for a, b >= 0, held at the largest Long instead of overflowing.
inline Long MulSat(Long a, Long b) { return (b && a > INT64_MAX / b) ? INT64_MAX : a * b; }

// Levels of a full chain: floor(log2(max(w, h, d))) + 1, 0 when all are below 1.
Int TotalMipMaps(Int w, Int h, Int d, ImageType type);

// The type a device texture of that format has.
ImageType ImageTypeFromFormat(Gpu::Format format);

} // namespace ZR
