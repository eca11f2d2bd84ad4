// Compressed texture data: the BC1, BC2, BC3, BC7, ETC1, ETC2, ETC2
// punch-through and ETC2+EAC block decoders, and whole PVRTC levels.
//
// Input: one byte choosing the format, then for the block formats any number
// of blocks; for PVRTC (2 or 4 bpp) a byte holding log2 of the width and
// height (4 bits each, up to 128), then the words (missing ones are zero).
// With the top bit of the first byte set, the same formats as whole images:
// a byte each for the width and height (1 to 64), then the image's memory
// (missing bytes are zero), decoded as an image copy decodes it.
#include "fuzz/fuzz.h"

#include <cstring>
#include <vector>

#include "image/bc.h"
#include "image/bc7.h"
#include "image/codec_test.h"
#include "image/etc.h"
#include "image/image_codec_hook.h"
#include "image/pvrtc.h"

using namespace ZR;

namespace {

enum Format : Byte { BC1, BC2, BC3, BC7, ETC1, ETC2, ETC2_A1, ETC2_A8, PVRTC2, PVRTC4, FORMATS };

const Int BlockSizes[FORMATS] = {8, 16, 16, 16, 8, 8, 8, 16, 0, 0};

void DecodeBlock(Format format, const Byte* block) {
  Color out[16];
  Vec4 colors[16];
  switch (format) {
    case BC1: DecompressBlockBC1(block, out, 16); DecompressPixelBC1(out[0], block, 3, 2); break;
    case BC2: DecompressBlockBC2(block, out, 16); DecompressPixelBC2(out[0], block, 3, 2); break;
    case BC3: DecompressBlockBC3(block, out, 16); DecompressPixelBC3(out[0], block, 3, 2); break;
    case BC7: DecompressBlockBC7(block, colors); DecompressBlockBC7(block, out, 16); break;
    case ETC1: DecompressBlockETC1(block, out); break;
    case ETC2: DecompressBlockETC2(block, out); break;
    case ETC2_A1: DecompressBlockETC2A1(block, out); break;
    case ETC2_A8: DecompressBlockETC2A8(block, out); break;
    default: break;
  }
}

std::vector<Byte> Input(Format format, const std::vector<Byte>& body) {
  std::vector<Byte> input{Byte(format)};
  input.insert(input.end(), body.begin(), body.end());
  return input;
}

const ImageType BlockTypes[FORMATS] = {ImageType::BC1,  ImageType::BC2,     ImageType::BC3,     ImageType::BC7,
                                       ImageType::ETC1, ImageType::ETC2,    ImageType::ETC2_A1, ImageType::ETC2_A8,
                                       ImageType::PVRTC2, ImageType::PVRTC4};

void DecodeImage(ImageType type, const Byte* data, size_t size) {
  if (size < 2) return;
  Image src, dest;
  if (!src.createTry(data[0] % 64 + 1, data[1] % 64 + 1, 1, type, ImageMode::Soft, 1, false)) return;
  memset(src.data, 0, size_t(src.memUsage()));
  memcpy(src.data, data + 2, Min(size - 2, size_t(src.memUsage())));
  ImageDecompress(src, dest);
  src.blockColor(src.w() - 1, src.h() - 1);
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (size < 1) return;
  if (data[0] & 0x80) return DecodeImage(BlockTypes[(data[0] & 0x7F) % FORMATS], data + 1, size - 1);
  Format format = Format(data[0] % FORMATS);
  data++;
  size--;
  if (format < PVRTC2) {
    for (size_t at = 0; at + BlockSizes[format] <= size; at += BlockSizes[format]) DecodeBlock(format, data + at);
    return;
  }
  if (size < 1) return;
  Int bpp = (format == PVRTC2) ? 2 : 4, width = 1 << Min(data[0] & 15, 7), height = 1 << Min(data[0] >> 4, 7);
  std::vector<UInt> words(size_t(Max(width / (bpp == 2 ? 8 : 4), 1)) * Max(height / 4, 1) * 2, 0);
  memcpy(words.data(), data + 1, Min(size - 1, words.size() * 4));
  std::vector<Byte> rgba(size_t(width) * height * 4);
  DecompressPVRTCData(words.data(), rgba.data(), width, height, bpp);
}

ZR_FUZZ_SEEDS(seeds) {
  // Four blocks of a picture with alpha through each of our encoders.
  const Int w = 16, h = 4;
  std::vector<Byte> picture = TestPicture(w, h, true), blocks(4 * 16);
  CompressBCData(BCFormat::BC1, picture.data(), w, h, w * 4, blocks.data(), 4 * 8, false);
  seeds.add("bc1", Input(BC1, std::vector<Byte>(blocks.begin(), blocks.begin() + 32)));
  CompressBCData(BCFormat::BC2, picture.data(), w, h, w * 4, blocks.data(), 4 * 16, false);
  seeds.add("bc2", Input(BC2, blocks));
  CompressBCData(BCFormat::BC3, picture.data(), w, h, w * 4, blocks.data(), 4 * 16, false);
  seeds.add("bc3", Input(BC3, blocks));
  CompressBC7Surface(BC7Surface{picture.data(), w, h, w * 4}, blocks.data());
  seeds.add("bc7", Input(BC7, blocks));
  CompressETC1Data(picture.data(), w, h, w * 4, blocks.data(), 4 * 8);
  std::vector<Byte> etc(blocks.begin(), blocks.begin() + 32);
  seeds.add("etc1", Input(ETC1, etc));
  seeds.add("etc2", Input(ETC2, etc));
  seeds.add("etc2_a1", Input(ETC2_A1, etc));
  std::vector<Byte> eac;
  for (Int i = 0; i < 4; i++) {
    const Byte alpha[8] = {Byte(40 * i), Byte(0x30 | i), 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    eac.insert(eac.end(), alpha, alpha + 8);
    eac.insert(eac.end(), etc.begin() + 8 * i, etc.begin() + 8 * i + 8);
  }
  seeds.add("etc2_a8", Input(ETC2_A8, eac));

  // 8x8 PVRTC4 (2x2 words) and 16x8 PVRTC2 (2x2 words) of hand-built words:
  // opaque and translucent colours, punch-through and interpolated modulation.
  const UInt words[8] = {0xE4E4E4E4, 0xFC1F8000, 0xAAAAAAAA, 0x7F0F3001, 0x00FF00FE, 0x83E0FFFF, 0x0000FF0F, 0x12345679};
  std::vector<Byte> pvrtc{0x33};
  pvrtc.insert(pvrtc.end(), reinterpret_cast<const Byte*>(words), reinterpret_cast<const Byte*>(words + 8));
  seeds.add("pvrtc4", Input(PVRTC4, pvrtc));
  pvrtc[0] = 0x34;
  seeds.add("pvrtc2", Input(PVRTC2, pvrtc));

  // Whole images: a 6x5 BC3 image (partial blocks) and a 5x3 PVRTC2 image
  // (decoded at its padded 16x8).
  std::vector<Byte> image{Byte(0x80 | BC3), 5, 4};
  CompressBCData(BCFormat::BC3, picture.data(), w, h, w * 4, blocks.data(), 4 * 16, false);
  image.insert(image.end(), blocks.begin(), blocks.begin() + 32);
  image.insert(image.end(), blocks.begin(), blocks.begin() + 32);
  seeds.add("bc3_image", image);
  image = {Byte(0x80 | PVRTC2), 4, 2};
  image.insert(image.end(), pvrtc.begin() + 1, pvrtc.end());
  seeds.add("pvrtc2_image", image);
}
