#pragma once
// The block codecs on the first level of whole images (block forms in bc.h,
// bc7.h, etc.h and pvrtc.h). Encoders write into a dest already created with
// the block type; decoders make an empty dest a soft R8G8B8A8 image of the
// source's size (ETC1 and PVRTC: of its padded size, then given the used
// size) and otherwise need dest to have the source's size. Each takes the
// images' locks itself; false for a type it does not handle or a failed lock.

#include "image/image.h"

namespace ZR {

Bool CompressBC(const Image& src, Image& dest, Bool flat_weights);  // dest BC1, BC2 or BC3
Bool DecompressBC(const Image& src, Image& dest);
Bool CompressBC7(const Image& src, Image& dest);  // any source, converted to R8G8B8A8 of whole blocks first
Bool DecompressBC7(const Image& src, Image& dest);
Bool CompressETC1(const Image& src, Image& dest);
Bool DecompressETC1(const Image& src, Image& dest);
Bool DecompressETC2(const Image& src, Image& dest);  // ETC2, ETC2_A1 and ETC2_A8
Bool DecompressPVRTC(const Image& src, Image& dest);  // PVRTC2 and PVRTC4

// The entries of `ImageCodecHook`: the operations above chosen by the
// block type (dest's to encode, src's to decode), single texels of BC1, BC2,
// BC3 and BC7 blocks, and the image blur.
Bool CompressByType(const Image& src, Image& dest, Bool flat_weights);
Bool DecompressByType(const Image& src, Image& dest);
Color BlockTexel(ImageType type, const Byte* block, Int x, Int y);
void BlurImage(Image& image, Byte range, Bool clamp);

} // namespace ZR
