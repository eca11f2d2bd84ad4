// Our block decoders and encoders against Mesa's decoders (llvmpipe through
// the GPU layer) on the same blocks: BC7 and the ETC2 family exactly; ETC1
// as ETC2 on blocks whose differential colours stay in range (where ETC1
// clamps, ETC2 changes mode); BC1 to BC3 within 2, Mesa rounding where our
// decoders truncate as the formats' integer formulas do.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/bc.h"
#include "image/bc7.h"
#include "image/codec_test.h"
#include "image/etc.h"
#include "image/mesa_decoder.h"

namespace ZR {
namespace {

struct Format {
  const char* name;
  Gpu::Format gpu;
  Int block_size;
  void (*decode)(const Byte* block, Color* pixels);  // 16 pixels, row order
  Int tolerance;
};

const Format Formats[] = {
    {"BC1", Gpu::Format::BC1_UNORM, 8, [](const Byte* b, Color* out) { DecompressBlockBC1(b, out, 16); }, 2},
    {"BC2", Gpu::Format::BC2_UNORM, 16, [](const Byte* b, Color* out) { DecompressBlockBC2(b, out, 16); }, 2},
    {"BC3", Gpu::Format::BC3_UNORM, 16, [](const Byte* b, Color* out) { DecompressBlockBC3(b, out, 16); }, 2},
    {"BC7", Gpu::Format::BC7_UNORM, 16, [](const Byte* b, Color* out) { DecompressBlockBC7(b, out, 16); }, 0},
    {"ETC2", Gpu::Format::ETC2_RGB8, 8, DecompressBlockETC2, 0},
    {"ETC2_A1", Gpu::Format::ETC2_RGB8A1, 8, DecompressBlockETC2A1, 0},
    {"ETC2_A8", Gpu::Format::ETC2_RGBA8_EAC, 16, DecompressBlockETC2A8, 0},
};
const Format& FormatNamed(const char* name) {
  for (const Format& f : Formats)
    if (!strcmp(f.name, name)) return f;
  return Formats[0];
}

// Compares every pixel of a w x h picture of blocks decoded by us and by Mesa;
// the first few blocks that differ by more than the tolerance are named.
::testing::AssertionResult SameAsMesa(MesaDecoder& mesa, const Format& f, const std::vector<Byte>& blocks, Int w, Int h) {
  std::vector<Byte> theirs = mesa.decode(f.gpu, blocks.data(), w, h);
  if (theirs.empty()) return ::testing::AssertionFailure() << "Mesa could not decode " << f.name;
  Int bad = 0;
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (Int by = 0; by < h / 4; by++)
    for (Int bx = 0; bx < w / 4; bx++) {
      Color ours[16];
      f.decode(&blocks[size_t(by * (w / 4) + bx) * f.block_size], ours);
      for (Int i = 0; i < 16; i++) {
        const Byte* t = &theirs[(size_t(by * 4 + i / 4) * w + bx * 4 + (i & 3)) * 4];
        const Byte* o = &ours[i].r;
        Int diff = 0;
        for (Int c = 0; c < 4; c++) diff = Max(diff, std::abs(t[c] - o[c]));
        if (diff > f.tolerance) {
          if (bad++ < 3) {
            result = ::testing::AssertionFailure();
            result << f.name << " block " << by * (w / 4) + bx << " pixel " << i << ": ours (" << Int(o[0]) << ", "
                   << Int(o[1]) << ", " << Int(o[2]) << ", " << Int(o[3]) << "), Mesa's (" << Int(t[0]) << ", "
                   << Int(t[1]) << ", " << Int(t[2]) << ", " << Int(t[3]) << ")\n";
          }
          break;
        }
      }
    }
  if (bad) result << bad << " blocks differ";
  return result;
}

class MesaOracle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { mesa = new MesaDecoder; }
  static void TearDownTestSuite() {
    delete mesa;
    mesa = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(mesa->ok()) << "no GPU device"; }
  static MesaDecoder* mesa;
};
MesaDecoder* MesaOracle::mesa = nullptr;

TEST_F(MesaOracle, DecodersMatchOnRandomBlocks) {
  const Int w = 512, h = 512;  // 16,384 blocks of each format
  std::mt19937 rng(21);
  for (const Format& f : Formats) {
    std::vector<Byte> blocks(size_t(w / 4) * (h / 4) * f.block_size);
    for (Byte& b : blocks) b = Byte(rng());
    EXPECT_TRUE(SameAsMesa(*mesa, f, blocks, w, h));
  }
}

TEST_F(MesaOracle, ETC1BlocksWithoutOverflowDecodeAsETC2Does) {
  const Int w = 512, h = 512;
  std::mt19937 rng(22);
  std::vector<Byte> blocks(size_t(w / 4) * (h / 4) * 8);
  for (Byte& b : blocks) b = Byte(rng());
  Int kept = 0;
  for (size_t at = 0; at < blocks.size(); at += 8) {
    Color pixels[16];
    if (DecompressBlockETC1(&blocks[at], pixels)) {
      kept++;
    } else {
      blocks[at + 3] &= ~2;  // an overflowing differential block becomes an individual one
    }
  }
  EXPECT_GT(kept, 4096);
  Format etc1 = FormatNamed("ETC2");
  etc1.name = "ETC1";
  etc1.decode = [](const Byte* b, Color* out) { EXPECT_TRUE(DecompressBlockETC1(b, out)); };
  EXPECT_TRUE(SameAsMesa(*mesa, etc1, blocks, w, h));
}

TEST_F(MesaOracle, EncodedBlocksAreValid) {
  const Int w = 128, h = 128;
  for (Bool alpha : {false, true}) {
    std::vector<Byte> picture = TestPicture(w, h, alpha);
    if (alpha)  // some pixels below half alpha: BC1's three-colour blocks
      for (size_t i = 3; i < picture.size(); i += 4) picture[i] = (picture[i] < 100) ? 0 : 255;
    for (BCFormat bc : {BCFormat::BC1, BCFormat::BC2, BCFormat::BC3}) {
      const Format& f = Formats[Int(bc)];
      std::vector<Byte> blocks(size_t(w / 4) * (h / 4) * f.block_size);
      CompressBCData(bc, picture.data(), w, h, w * 4, blocks.data(), w / 4 * f.block_size, false);
      EXPECT_TRUE(SameAsMesa(*mesa, f, blocks, w, h)) << "alpha " << alpha;
    }
    std::vector<Byte> bc7(size_t(w / 4) * (h / 4) * 16), etc1(size_t(w / 4) * (h / 4) * 8);
    CompressBC7Surface(BC7Surface{picture.data(), w, h, w * 4}, bc7.data());
    EXPECT_TRUE(SameAsMesa(*mesa, FormatNamed("BC7"), bc7, w, h)) << "alpha " << alpha;
    CompressETC1Data(picture.data(), w, h, w * 4, etc1.data(), w / 4 * 8);
    EXPECT_TRUE(SameAsMesa(*mesa, FormatNamed("ETC2"), etc1, w, h)) << "alpha " << alpha;
  }
}

} // namespace
} // namespace ZR
