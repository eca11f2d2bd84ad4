#pragma once
// Where the block codecs plug into images.
//
// Images convert through `copyTry`, which decodes block-compressed sources
// and encodes block-compressed destinations around its copy engine, and read
// single texels of BC1, BC2, BC3 and BC7 images (`Image::blockColor`). The
// codecs themselves live beside the image (same library) and fill
// `ImageCodecHook`; an empty entry makes the operation fail (false, or the
// texel (0, 0, 0, 0)), exactly as a type without a codec does.

#include "image/image.h"

namespace ZR {

struct ImageCodecHooks {
  // Encodes the first level of src (any type, any mode) into the first level
  // of dest, already created with a block hw_type of src's size. The hook
  // locks both. False when dest's type has no encoder (only BC1, BC2, BC3,
  // BC7 and ETC1 have one) or a lock failed.
  Bool (*compress)(const Image& src, Image& dest, Bool flat_weights) = nullptr;
  // Decodes the first level of a block-typed src into the first level of
  // dest, already created with src's size and an uncompressed hw_type. The
  // hook locks both. False for a type it cannot decode or a failed lock.
  Bool (*decompress)(const Image& src, Image& dest) = nullptr;
  // Texel (x, y), each 0..3, of the 4x4 block at block (8 bytes for BC1, 16
  // for BC2, BC3 and BC7) of an image of that type.
  Color (*blockTexel)(ImageType type, const Byte* block, Int x, Int y) = nullptr;
  // The image operations' blur of a whole image, used by updateMipMaps when
  // asked for.
  void (*blur)(Image& image, Byte range, Bool clamp) = nullptr;
};
extern ImageCodecHooks ImageCodecHook;

// Encodes src into dest by dest's hw_type (dest created as above).
Bool ImageCompress(const Image& src, Image& dest, Bool flat_weights);
// Decodes a block-typed src into dest by src's hw_type. A dest that is not
// of src's size, or holds a block type, is first created as a soft
// R8G8B8A8 image of one level.
Bool ImageDecompress(const Image& src, Image& dest);

} // namespace ZR
