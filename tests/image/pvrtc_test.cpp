// PVRTC decoding from hand-built words.

#include <gtest/gtest.h>

#include <vector>

#include "image/codec_test.h"
#include "image/pvrtc.h"

namespace ZR {
namespace {

// Colour words: opaque A = (r, g, b4) in 5:5:4 bits, opaque B in 5:5:5.
constexpr UInt OpaqueA(UInt r, UInt g, UInt b4) { return 0x8000 | r << 10 | g << 5 | b4 << 1; }
constexpr UInt OpaqueB(UInt r, UInt g, UInt b) { return (0x8000 | r << 10 | g << 5 | b) << 16; }

struct Texture {
  Int width, height, bpp;
  std::vector<UInt> words;  // modulation, colour
  std::vector<Byte> rgba;

  Texture(Int w, Int h, Int bpp) : width(w), height(h), bpp(bpp), words(size_t(w / (bpp == 2 ? 8 : 4)) * (h / 4) * 2) {}
  Int xwords() const { return width / (bpp == 2 ? 8 : 4); }
  void set(Int x, Int y, UInt modulation, UInt colour) {
    UInt i = PVRTCWordIndex(x, y, xwords(), height / 4);
    words[2 * i] = modulation;
    words[2 * i + 1] = colour;
  }
  void setAll(UInt modulation, UInt colour) {
    for (Int y = 0; y < height / 4; y++)
      for (Int x = 0; x < xwords(); x++) set(x, y, modulation, colour);
  }
  void decode() {
    rgba.assign(size_t(width) * height * 4, 0xCD);
    DecompressPVRTCData(words.data(), rgba.data(), width, height, bpp);
  }
  Color at(Int x, Int y) const { return reinterpret_cast<const Color*>(rgba.data())[y * width + x]; }
};

TEST(PVRTC, WordIndexInterleavesThenAppendsTheLongerSide) {
  struct Case {
    Int x, y, width_words, height_words;
    UInt index;
  } cases[] = {
      {1, 0, 4, 4, 2}, {0, 1, 4, 4, 1}, {2, 1, 4, 4, 9}, {3, 3, 4, 4, 15},
      {3, 1, 4, 2, 7},  // one interleaved pair, then x's high bit
      {1, 3, 2, 4, 7},  // likewise with y the longer side
      {5, 0, 8, 1, 5},  // a single row: x alone
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.index, PVRTCWordIndex(c.x, c.y, c.width_words, c.height_words)) << c.x << ", " << c.y;
}

// Every word alike: each pixel is its modulation's blend of A (black) and B
// (white); 4 bpp codes 0..3 give 0, 3, 5 and 8 eighths.
TEST(PVRTC, UniformWordsBlendByModulation) {
  Texture t(8, 8, 4);
  t.setAll(0xE4E4E4E4, OpaqueA(0, 0, 0) | OpaqueB(31, 31, 31));  // codes 0, 1, 2, 3 along each row
  t.decode();
  const Byte grey[4] = {0, 255 * 3 / 8, 255 * 5 / 8, 255};
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++) EXPECT_EQ(Color(grey[x & 3], grey[x & 3], grey[x & 3], 255), t.at(x, y)) << x << ", " << y;
}

// A texture of 2x2 words with red only in word (0, 0): a pixel's red is that
// word's bilinear weight, measured as the distance to the word's centre
// around the texture's edges: (ww - dx) (4 - dy) x 31 for words ww pixels
// wide, reduced to 8 bits by the rate's own shifts. At 4 bpp the texture is
// 8x8 and the centre (2, 2); at 2 bpp 16x8 and (4, 2).
TEST(PVRTC, ColoursWrapAroundBothEdges) {
  for (Int bpp : {4, 2}) {
    Int ww = (bpp == 2) ? 8 : 4, width = 2 * ww;
    Texture t(width, 8, bpp);
    t.setAll(0, OpaqueA(0, 31, 0) | OpaqueB(0, 0, 0));
    t.set(0, 0, 0, OpaqueA(31, 31, 0) | OpaqueB(0, 0, 0));
    t.decode();
    auto weight = [](Int p, Int centre, Int side) {
      Int d = std::abs(p - centre);
      return side / 2 - Min(d, side - d);
    };
    for (Int y = 0; y < 8; y++)
      for (Int x = 0; x < width; x++) {
        Int v = weight(x, ww / 2, width) * weight(y, 2, 8) * 31;
        Int red = (bpp == 2) ? (v >> 7) + (v >> 2) : (v >> 6) + (v >> 1);
        EXPECT_EQ(red, t.at(x, y).r) << x << ", " << y << " at " << bpp << " bpp";
        EXPECT_EQ(255, t.at(x, y).g) << x << ", " << y << " at " << bpp << " bpp";
      }
    EXPECT_GT(t.at(width - 1, 7).r, 0);  // reached only across both edges
  }
}

// Colours narrower than 5 bits (and 3-bit alpha) widen by repeating their
// top bits: every word alike, modulation 0 shows colour A and 8 colour B, at
// both rates (8 bits: c5 << 3 | c5 >> 2, alpha a4 x 17).
TEST(PVRTC, NarrowColoursWidenByBitReplication) {
  struct Case {
    const char* what;
    UInt colour;
    Bool show_b;
    Color expected;
  } cases[] = {
      // Alpha 5 (101 -> 1011), red 9 (1001 -> 10011), green 6 (0110 -> 01100), blue 5 (101 -> 10110).
      {"translucent A", 0x596Au | OpaqueB(0, 0, 0), false, Color(156, 99, 181, 187)},
      // Alpha 3 (011 -> 0110), red 15, green 0, blue 10 (1010 -> 10101).
      {"translucent B", 0x3F0Au << 16 | OpaqueA(0, 0, 0), true, Color(255, 0, 173, 102)},
      // Blue 9 (1001 -> 10011).
      {"opaque A's 4-bit blue", OpaqueA(31, 0, 9) | OpaqueB(0, 0, 0), false, Color(255, 0, 156, 255)},
  };
  for (Int bpp : {2, 4})
    for (const Case& c : cases) {
      Texture t(16, 8, bpp);
      t.setAll(c.show_b ? 0xFFFFFFFF : 0, c.colour);
      t.decode();
      EXPECT_EQ(c.expected, t.at(5, 3)) << c.what << " at " << bpp << " bpp";
    }
}

TEST(PVRTC, PunchThroughCode2IsTransparent) {
  Texture t(8, 8, 4);
  t.setAll(0xAAAAAAAA, OpaqueA(0, 0, 0) | OpaqueB(31, 31, 31) | 1);  // code 2 everywhere, mode flag set
  t.decode();
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++) EXPECT_EQ(Color(127, 127, 127, 0), t.at(x, y)) << x << ", " << y;
}

// 2 bpp, A black and B white everywhere. With the mode flag clear every pixel
// has one bit; with it set, pixels where x + y is even carry 2-bit values
// (here 8 on even rows, 0 on odd rows) and the others average their
// neighbours: all four, the vertical two or the horizontal two, as the first
// value's low bit and then the bit of the value at (4, 2) say.
TEST(PVRTC, TwoBitModulationModes) {
  struct Case {
    const char* what;
    UInt modulation, flag;
    Byte (*expected)(Int x, Int y);
  } cases[] = {
      {"one bit per pixel", 0x0000FF0F, 0, [](Int x, Int y) -> Byte { return (y == 0 && x < 4) || y == 1 ? 255 : 0; }},
      {"four neighbours", 0x00FF00FE, 1,
       [](Int x, Int y) -> Byte { return ((x + y) & 1) ? 127 : (y & 1) ? 0 : 255; }},
      {"vertical neighbours", 0x00FF00FF, 1, [](Int x, Int y) -> Byte { return (x & 1) ? 0 : 255; }},
      {"horizontal neighbours", 0x00EF00FF, 1, [](Int x, Int y) -> Byte { return (y & 1) ? 0 : 255; }},
  };
  for (const Case& c : cases) {
    Texture t(16, 8, 2);
    t.setAll(c.modulation, OpaqueA(0, 0, 0) | OpaqueB(31, 31, 31) | c.flag);
    t.decode();
    for (Int y = 0; y < 8; y++)
      for (Int x = 0; x < 16; x++) {
        Byte v = c.expected(x & 7, y & 3);
        ASSERT_EQ(Color(v, v, v, 255), t.at(x, y)) << c.what << " at " << x << ", " << y;
      }
  }
}

TEST(PVRTC, NothingIsDecodedBelowOneWordOrForOddSizes) {
  for (auto [w, h, bpp] : {std::tuple{8, 2, 4}, std::tuple{4, 8, 2}, std::tuple{12, 8, 4}}) {
    Texture t(w, h, bpp);
    t.words.resize(64);
    t.decode();
    for (Byte b : t.rgba) ASSERT_EQ(0xCD, b) << w << "x" << h << " at " << bpp << " bpp";
  }
}

} // namespace
} // namespace ZR
