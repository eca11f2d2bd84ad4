// The copy engine, on soft images: same-size conversions, no-stretch, the
// half-size shortcuts against plain reference loops, and resampling.

#include "image_fixtures.h"

using namespace ZR;
using namespace ZR::test;

namespace {

Color RandomColor(std::mt19937& rng) { return Color(Byte(rng()), Byte(rng()), Byte(rng()), Byte(rng())); }

void FillRandomColors(Image& img, UInt seed) {
  std::mt19937 rng(seed);
  FillColors(img, [&](Int, Int, Int) { return RandomColor(rng); });
}

TEST(CopyPixels, SameSizeConvertsPixelByPixel) {
  Image rgb, bgra, rgba, f32, i16;
  Soft(rgb, 3, 2, ImageType::R8G8B8);
  FillColors(rgb, [](Int x, Int y, Int) { return Color(Byte(x), Byte(y), 200); });
  Soft(bgra, 3, 2, ImageType::B8G8R8A8);
  ASSERT_TRUE(rgb.copyPixels(bgra, ImageFilter::Nearest, true, false, false));
  EXPECT_EQ(bgra.rawPixel(2, 1), 200u | 1u << 8 | 2u << 16 | 0xFFu << 24);  // blue, green, red, 255 in memory
  Soft(rgba, 3, 2, ImageType::R8G8B8A8);
  ASSERT_TRUE(rgb.copyPixels(rgba, ImageFilter::Nearest, true, false, false));
  EXPECT_EQ(rgba.rawPixel(2, 1), 2u | 1u << 8 | 200u << 16 | 0xFFu << 24);

  // Between high-precision types the float colour passes whole.
  Soft(f32, 2, 1, ImageType::F32_4);
  f32.floatColor(0, 0, Vec4(0.3f, 2.5f, -1, 0.75f));
  Image f16;
  Soft(f16, 2, 1, ImageType::F16_4);
  ASSERT_TRUE(f32.copyPixels(f16, ImageFilter::Linear, true, false, false));
  EXPECT_TRUE(NearVec4(f16.floatColor(0, 0), Vec4(0.3f, 2.5f, -1, 0.75f), 1e-3f));
  // Otherwise as byte colours.
  Soft(i16, 2, 1, ImageType::I16);
  Image l8;
  Soft(l8, 2, 1, ImageType::L8);
  l8.rawPixel(1, 0, 77);
  ASSERT_TRUE(l8.copyPixels(i16, ImageFilter::Nearest, true, false, false));
  EXPECT_EQ(i16.color(1, 0), Color(77, 77, 77, 255));
  // A copy onto itself does nothing.
  EXPECT_TRUE(rgb.copyPixels(rgb, ImageFilter::Linear, true, false, false));
}

TEST(CopyPixels, NoStretchRepeatsOrExtendsTheSource) {
  Image src;
  Soft(src, 2, 2, ImageType::R8G8B8A8);
  FillColors(src, [](Int x, Int y, Int) { return Color(Byte(x), Byte(y), 0, 255); });
  for (ImageType type : {ImageType::R8G8B8A8, ImageType::R8G8B8}) {
    for (Bool clamp : {false, true}) {
      Image dst;
      Soft(dst, 5, 3, type);
      ASSERT_TRUE(src.copyPixels(dst, ImageFilter::NoStretch, clamp, false, false));
      for (Int y = 0; y < 3; y++)
        for (Int x = 0; x < 5; x++) {
          Int sx = clamp ? Min(x, 1) : x % 2, sy = clamp ? Min(y, 1) : y % 2;
          EXPECT_EQ(dst.color(x, y), Color(Byte(sx), Byte(sy), 0, 255)) << x << "," << y;
        }
    }
  }
  // Whole 4 x 4 tiles and the columns and rows left over.
  Image big;
  Soft(big, 10, 9, ImageType::R8G8B8A8);
  Soft(src, 3, 3, ImageType::R8G8B8);
  FillRandomColors(src, 3);
  ASSERT_TRUE(src.copyPixels(big, ImageFilter::NoStretch, false, false, false));
  for (Int y = 0; y < 9; y++)
    for (Int x = 0; x < 10; x++) ASSERT_EQ(big.color(x, y), src.color(x % 3, y % 3)) << x << "," << y;
}

TEST(CopyPixels, HalfBoxRoundsAndWeightsByAlpha) {
  Image src, dst;
  Soft(src, 256, 256, ImageType::R8G8B8A8);
  FillColors(src, [](Int x, Int y, Int) { return (x | y) & 1 ? Color(1, 1, 1, 0) : Color(0, 0, 0, 255); });
  Soft(dst, 128, 128, ImageType::R8G8B8A8);
  ASSERT_TRUE(src.copyPixels(dst, ImageFilter::Linear, true, false, false));
  EXPECT_EQ(dst.color(17, 90), Color(1, 1, 1, 64));  // (0+1+1+1+2)>>2, (255+2)>>2
  FillColors(src, [](Int x, Int y, Int) { return (x | y) & 1 ? Color(0, 0, 0, 0) : Color(90, 60, 30, 255); });
  ASSERT_TRUE(src.copyPixels(dst, ImageFilter::Linear, true, true, false));
  EXPECT_EQ(dst.color(5, 6), Color(90, 60, 30, 64));
  // Alpha weighting needs alpha bits in the source: R8G8B8 averages plainly.
  Image rgb, out;
  Soft(rgb, 2, 2, ImageType::R8G8B8);
  FillColors(rgb, [](Int x, Int y, Int) { return Color(Byte(x * 100), Byte(y * 8), 3); });
  Soft(out, 1, 1, ImageType::R8G8B8A8);
  ASSERT_TRUE(rgb.copyPixels(out, ImageFilter::Linear, true, true, false));
  EXPECT_EQ(out.color(0, 0), Color(50, 4, 3, 255));
}

// The 3D box takes eight pixels; an axis of one pixel reads it twice.
TEST(CopyPixels, HalfBox3DUsesASingleRowTwice) {
  Image src, dst;
  Soft(src, 8, 1, ImageType::R8G8B8A8, 8);
  FillColors(src, [](Int x, Int, Int z) { return Color(Byte(x * 10 + z), Byte(z * 20), 0, 255); });
  Soft(dst, 4, 1, ImageType::R8G8B8A8, 4);
  ASSERT_TRUE(src.copyPixels(dst, ImageFilter::CatmullRom, true, false, false));
  // x 2,3 and z 4,5: red (24+34+25+35)*2 = 236 -> (236+4)>>3 = 30, green (80+100)*4 = 720 -> 90.
  EXPECT_EQ(dst.color3D(1, 0, 2), Color(30, 90, 0, 255));
}

// The 8x8 half-size Catmull-Rom written out plainly: every tap, its exact or
// short weight, and the integer formulas.
Color HalfCatmullRomReference(const Image& src, Int x, Int y, Bool clamp, Bool aw) {
  static const Int W[4][4] = {{238767, 56591, -22888, -6558}, {56591, -8477, -21317, -1321},
                              {-22888, -21317, -6558, 0},     {-6558, -1321, 0, 0}};
  static const Int w[4][4] = {{5603, 1328, -537, -154}, {1328, -199, -500, -31}, {-537, -500, -154, 0},
                              {-154, -31, 0, 0}};
  auto tap = [&](Int i, Int n) { return clamp ? Clamp(i, 0, n - 1) : Mod(i, n); };
  auto cls = [](Int i) { Int d = 2 * i - 7; return (d < 0 ? -d : d) / 2; };  // |i - 3.5| - 0.5
  Long sum[4] = {}, Q = 0, ca[3] = {};
  for (Int j = 0; j < 8; j++)
    for (Int i = 0; i < 8; i++) {
      Color c = src.color(tap(2 * x - 3 + i, src.size.x), tap(2 * y - 3 + j, src.size.y));
      Int cw = W[cls(j)][cls(i)], sw = w[cls(j)][cls(i)];
      sum[0] += c.r * cw, sum[1] += c.g * cw, sum[2] += c.b * cw, sum[3] += c.a * cw;
      Q += c.a * sw;
      ca[0] += Long(c.r) * c.a * sw, ca[1] += Long(c.g) * c.a * sw, ca[2] += Long(c.b) * c.a * sw;
    }
  auto clip = [](Long v) { return Byte(Clamp(Int(v), 0, 255)); };
  auto exact = [&](Int ch) { return clip((sum[ch] + 465491) / 930982); };
  if (!aw) return Color(exact(0), exact(1), exact(2), exact(3));
  if (Q < 1) return Color(exact(0), exact(1), exact(2), 0);
  // Below the alpha floor the floor divides, and the alpha it adds has the plain colour.
  const Long floor = 436940;
  auto weighted = [&](Int ch) {
    if (Q >= floor) return clip((ca[ch] + Q / 2) / Q);
    return clip((ca[ch] * 930982 + (floor - Q) * sum[ch] + floor * 930982 / 2) / (floor * 930982));
  };
  return Color(weighted(0), weighted(1), weighted(2), clip((Q + 10923) / 21847));
}

TEST(CopyPixels, HalfCatmullRomEqualsThePlainLoop) {
  std::mt19937 rng(5);
  for (ImageType type : {ImageType::R8G8B8A8, ImageType::B8G8R8A8, ImageType::L8A8})
    for (Bool clamp : {true, false})
      for (Bool aw : {false, true}) {
        SCOPED_TRACE(Int(type) * 10 + clamp * 2 + aw);
        Image src, dst;
        Soft(src, 19, 14, type);
        FillColors(src, [&](Int, Int, Int) {
          Color c = RandomColor(rng);
          if (rng() % 3 == 0) c.a = 0;  // transparent runs make Q small
          return c;
        });
        Soft(dst, 9, 7, type);
        ASSERT_TRUE(src.copyPixels(dst, ImageFilter::Adaptive, clamp, aw, false));
        for (Int y = 0; y < 7; y++)
          for (Int x = 0; x < 9; x++)
            ASSERT_EQ(dst.color(x, y), HalfCatmullRomReference(src, x, y, clamp, aw)) << x << "," << y;
      }
}

TEST(CopyPixels, HalfCatmullRomKeepsWhiteExactPastThirtyOneBits) {
  // Twelve opaque white inner taps make the alpha-weighted colour sum pass 2^31.
  for (Int filter : {ImageFilter::CatmullRomRadial, ImageFilter::Adaptive}) {
    Image src, dst;
    Soft(src, 16, 16, ImageType::R8G8B8A8);
    FillColors(src, [](Int, Int, Int) { return Color(255, 255, 255, 255); });
    Soft(dst, 8, 8, ImageType::R8G8B8A8);
    ASSERT_TRUE(src.copyPixels(dst, filter, true, true, false));
    for (Int y = 0; y < 8; y++)
      for (Int x = 0; x < 8; x++) ASSERT_EQ(dst.color(x, y), Color(255, 255, 255, 255));
    ASSERT_TRUE(src.copyPixels(dst, filter, false, false, false));
    EXPECT_EQ(dst.color(3, 4), Color(255, 255, 255, 255));
  }
}

TEST(CopyPixels, KeepEdgesTakesTheAreaPathInsteadOfTheShortcut) {
  Image src, dst;
  Soft(src, 16, 12, ImageType::R8G8B8A8);
  FillRandomColors(src, 9);
  Soft(dst, 8, 6, ImageType::R8G8B8A8);
  ASSERT_TRUE(src.copyPixels(dst, ImageFilter::Adaptive, true, false, true));
  Flt sx = 15.0f / 7, sy = 11.0f / 5;
  for (Int y = 0; y < 6; y++)
    for (Int x = 0; x < 8; x++)
      ASSERT_EQ(dst.color(x, y),
                Color(src.areaColorCatmullRomRadial(Vec2(x * sx, y * sy), Vec2(sx, sy), true, false)));
}

// Reducing goes through tables of taps per column and row; the values are the
// area samplers' own, bit for bit, also for a footprint too large to gather at once.
TEST(CopyPixels, AreaPathGivesTheAreaSamplerValues) {
  Image src;
  Soft(src, 23, 17, ImageType::R8G8B8A8);
  FillRandomColors(src, 6);
  using Sampler = Vec4 (Image::*)(const Vec2&, const Vec2&, Bool, Bool) const;
  const struct {
    Int filter;
    Sampler sampler;
  } cases[] = {{ImageFilter::Linear, &Image::areaColorLinear},
               {ImageFilter::CatmullRom, &Image::areaColorCatmullRom},
               {ImageFilter::MitchellNetravali, &Image::areaColorMitchellNetravali},
               {ImageFilter::CatmullRomRadial, &Image::areaColorCatmullRomRadial},
               {ImageFilter::Sinc, &Image::areaColorSinc},
               {ImageFilter::SincRadial, &Image::areaColorSincRadial},
               {ImageFilter::Adaptive, &Image::areaColorCatmullRomRadial}};
  for (const auto& c : cases)
    for (Bool clamp : {true, false})
      for (IntVec2 size : {IntVec2(7, 9), IntVec2(1, 1), IntVec2(30, 4)}) {
        SCOPED_TRACE(c.filter * 100 + clamp * 10 + size.x);
        Image dst;
        Soft(dst, size.x, size.y, ImageType::F32_4);
        ASSERT_TRUE(src.copyPixels(dst, c.filter, clamp, true, false));
        Vec2 scale(23.0f / size.x, 17.0f / size.y), offset(0.5f * scale.x - 0.5f, 0.5f * scale.y - 0.5f);
        for (Int y = 0; y < size.y; y++)
          for (Int x = 0; x < size.x; x++) {
            Vec2 p(x * scale.x + offset.x, y * scale.y + offset.y);
            ASSERT_TRUE(SameBits(dst.floatColor(x, y), (src.*c.sampler)(p, scale, clamp, true))) << x << "," << y;
          }
      }
  // One pixel from a footprint of 300 x 300 source pixels.
  Image big, one;
  Soft(big, 300, 300, ImageType::R8G8B8);
  FillRandom(big, 8);
  Soft(one, 1, 1, ImageType::F32_4);
  ASSERT_TRUE(big.copyPixels(one, ImageFilter::SincRadial, true, false, false));
  EXPECT_TRUE(SameBits(one.floatColor(0, 0), big.areaColorSincRadial(Vec2(149.5f, 149.5f), Vec2(300, 300), true)));
}

TEST(CopyPixels, SamplePositionsWithAndWithoutKeepEdges) {
  // A ramp whose value is its column: the linear sample is the position.
  Image ramp, out;
  Soft(ramp, 4, 1, ImageType::F32);
  for (Int x = 0; x < 4; x++) ramp.floatColor(x, 0, Vec4(Flt(x), 0, 0, 0));
  Soft(out, 8, 1, ImageType::F32);
  ASSERT_TRUE(ramp.copyPixels(out, ImageFilter::Linear, true, false, false));
  for (Int x = 0; x < 8; x++) EXPECT_FLOAT_EQ(out.scalar(x, 0), Max(0.0f, Min(3.0f, x * 0.5f - 0.25f))) << x;
  ASSERT_TRUE(ramp.copyPixels(out, ImageFilter::Linear, true, false, true));
  for (Int x = 0; x < 8; x++) EXPECT_FLOAT_EQ(out.scalar(x, 0), x * 3.0f / 7) << x;
}

TEST(CopyPixels, KeepEdgesWithOneDestinationPixelMapsThatAxisPlainly) {
  Image src, a, b;
  Soft(src, 6, 5, ImageType::R8G8B8A8);
  FillRandomColors(src, 4);
  Soft(a, 1, 9, ImageType::R8G8B8A8);
  Soft(b, 1, 9, ImageType::R8G8B8A8);
  ASSERT_TRUE(src.copyPixels(a, ImageFilter::Linear, true, false, true));
  // The x axis as without keep_edges (centre 2.5), the y axis keeping its edges.
  for (Int y = 0; y < 9; y++) EXPECT_EQ(a.color(0, y), Color(src.areaColorLinear(Vec2(2.5f, y * 0.5f), Vec2(6, 0.5f), true)));
}

// The ring shares the weights of pixels at the same sub-pixel offset: sizes
// with no two offsets alike, with few (by 2 and by 4), and with the edges kept.
TEST(CopyPixels, RadialSincRingGivesTheSamplerValues) {
  const struct {
    IntVec2 src, dst;
    Bool keep_edges;
  } sizes[] = {{{7, 5}, {17, 11}, false}, {{6, 5}, {12, 20}, false}, {{5, 4}, {13, 10}, true}};
  for (const auto& size : sizes)
    for (ImageType type : {ImageType::R8G8B8A8, ImageType::F32, ImageType::R8G8B8})
      for (Int filter : {ImageFilter::SincRadial, ImageFilter::Adaptive})
        for (Bool clamp : {true, false}) {
          SCOPED_TRACE(size.dst.x * 10000 + Int(type) * 100 + filter * 2 + clamp);
          Image src, dst;
          Soft(src, size.src.x, size.src.y, type);
          FillRandom(src, 11);
          if (type == ImageType::F32)
            for (Int y = 0; y < size.src.y; y++)
              for (Int x = 0; x < size.src.x; x++) src.floatColor(x, y, Vec4(Flt((x * 7 + y * 3) % 5), 0, 0, 0));
          // One channel asked on both sides: scalar sampling; else colour.
          Soft(dst, size.dst.x, size.dst.y, type == ImageType::F32 ? ImageType::F32 : ImageType::F32_4);
          ASSERT_TRUE(src.copyPixels(dst, filter, clamp, true, size.keep_edges));
          Vec2 scale, offset;
          if (size.keep_edges) {
            scale.set(Flt(size.src.x - 1) / (size.dst.x - 1), Flt(size.src.y - 1) / (size.dst.y - 1));
            offset.set(0, 0);
          } else {
            scale.set(Flt(size.src.x) / size.dst.x, Flt(size.src.y) / size.dst.y);
            offset.set(0.5f * scale.x - 0.5f, 0.5f * scale.y - 0.5f);
          }
          for (Int y = 0; y < size.dst.y; y++)
            for (Int x = 0; x < size.dst.x; x++) {
              Flt px = x * scale.x + offset.x, py = y * scale.y + offset.y;
              if (type == ImageType::F32)
                ASSERT_TRUE(SameBits(dst.floatColor(x, y).x, src.sampleScalarSincRadial(px, py, clamp)))
                    << x << "," << y;
              else
                ASSERT_TRUE(SameBits(dst.floatColor(x, y), src.sampleSincRadial(px, py, clamp, true))) << x << "," << y;
            }
        }
}

// Enlarging with the separable filters keeps converted source rows and the
// weights of each column and row; the values are the point samplers' own,
// bit for bit, also where the edge rule brings several taps onto one source
// row (a source narrower than the sinc's six taps).
TEST(CopyPixels, SeparableEnlargementGivesTheSamplerValues) {
  using ColorSampler = Vec4 (Image::*)(Flt, Flt, Bool, Bool) const;
  using ScalarSampler = Flt (Image::*)(Flt, Flt, Bool) const;
  const struct {
    Int filter;
    ColorSampler color;
    ScalarSampler scalar;
  } filters[] = {{ImageFilter::Linear, &Image::sampleLinear, &Image::sampleScalarLinear},
                 {ImageFilter::CatmullRom, &Image::sampleCatmullRom, &Image::sampleScalarCatmullRom},
                 {ImageFilter::Sinc, &Image::sampleSinc, &Image::sampleScalarSinc}};
  const struct {
    IntVec2 src, dst;
    Bool keep_edges;
  } sizes[] = {{{7, 5}, {17, 11}, false}, {{3, 2}, {10, 9}, false}, {{5, 4}, {13, 10}, true}};
  for (const auto& f : filters)
    for (const auto& size : sizes)
      for (ImageType type : {ImageType::R8G8B8A8, ImageType::F32})
        for (Bool clamp : {true, false})
          for (Bool aw : {true, false}) {
            SCOPED_TRACE(f.filter * 100000 + size.dst.x * 1000 + Int(type) * 10 + clamp * 2 + aw);
            Image src, dst;
            Soft(src, size.src.x, size.src.y, type);
            FillRandom(src, 12);
            if (type == ImageType::F32)
              for (Int y = 0; y < size.src.y; y++)
                for (Int x = 0; x < size.src.x; x++) src.floatColor(x, y, Vec4(Flt((x * 5 + y * 3) % 7), 0, 0, 0));
            Soft(dst, size.dst.x, size.dst.y, type == ImageType::F32 ? ImageType::F32 : ImageType::F32_4);
            ASSERT_TRUE(src.copyPixels(dst, f.filter, clamp, aw, size.keep_edges));
            Vec2 scale, offset;
            if (size.keep_edges) {
              scale.set(Flt(size.src.x - 1) / (size.dst.x - 1), Flt(size.src.y - 1) / (size.dst.y - 1));
              offset.set(0, 0);
            } else {
              scale.set(Flt(size.src.x) / size.dst.x, Flt(size.src.y) / size.dst.y);
              offset.set(0.5f * scale.x - 0.5f, 0.5f * scale.y - 0.5f);
            }
            for (Int y = 0; y < size.dst.y; y++)
              for (Int x = 0; x < size.dst.x; x++) {
                Flt px = x * scale.x + offset.x, py = y * scale.y + offset.y;
                if (type == ImageType::F32)
                  ASSERT_TRUE(SameBits(dst.floatColor(x, y).x, (src.*f.scalar)(px, py, clamp))) << x << "," << y;
                else
                  ASSERT_TRUE(SameBits(dst.floatColor(x, y), (src.*f.color)(px, py, clamp, aw))) << x << "," << y;
              }
          }
}

// Byte-colour destinations take the sampler's values as floatColor encodes
// them, overshoot clamped, in both channel orders and in every slice.
TEST(CopyPixels, RadialSincIntoByteColoursEncodesTheSamplerValues) {
  for (ImageType type : {ImageType::R8G8B8A8, ImageType::B8G8R8A8})
    for (Int depth : {1, 2})
      for (Bool aw : {false, true}) {
        SCOPED_TRACE(Int(type) * 100 + depth * 10 + aw);
        Image src, dst;
        Soft(src, 13, 9, ImageType::R8G8B8A8);
        FillRandom(src, 21);
        Soft(dst, 29, 20, type, depth);
        ASSERT_TRUE(src.copyPixels(dst, ImageFilter::SincRadial, true, aw, false));
        Flt sx = 13.0f / 29, sy = 9.0f / 20;
        for (Int z = 0; z < depth; z++)
          for (Int y = 0; y < 20; y++)
            for (Int x = 0; x < 29; x++) {
              Flt px = x * sx + (0.5f * sx - 0.5f), py = y * sy + (0.5f * sy - 0.5f);
              ASSERT_TRUE(ColorIs(dst.color3D(x, y, z), Color(src.sampleSincRadial(px, py, true, aw))))
                  << x << "," << y << "," << z;
            }
      }
}

// A destination too wide to hold the weights of every column offset
// computes them pixel by pixel, to the same values.
TEST(CopyPixels, RadialSincOfAVeryWideDestination) {
  Image src, dst;
  Soft(src, 7, 2, ImageType::R8G8B8A8);
  FillRandom(src, 12);
  Soft(dst, 20000, 3, ImageType::F32_4);
  ASSERT_TRUE(src.copyPixels(dst, ImageFilter::Adaptive, false, false, false));
  Flt sx = 7.0f / 20000, sy = 2.0f / 3;
  for (Int y = 0; y < 3; y++)
    for (Int x = 0; x < 20000; x += 97) {
      Flt px = x * sx + (0.5f * sx - 0.5f), py = y * sy + (0.5f * sy - 0.5f);
      ASSERT_TRUE(SameBits(dst.floatColor(x, y), src.sampleSincRadial(px, py, false))) << x << "," << y;
    }
}

// Types without float colours resample through their byte encoding.
TEST(CopyPixels, SixteenBitColourTypesResample) {
  for (ImageType type : {ImageType::B4G4R4X4, ImageType::B4G4R4A4, ImageType::B5G5R5X1, ImageType::B5G5R5A1,
                         ImageType::B5G6R5}) {
    SCOPED_TRACE(Int(type));
    Image src, dst, back;
    Soft(src, 6, 6, type);
    FillColors(src, [](Int, Int, Int) { return Color(200, 96, 48, 255); });
    Soft(dst, 9, 4, type);
    for (Int i = 0; i < dst.memUsage(); i++) dst.data[i] = 0x33;
    ASSERT_TRUE(src.copyPixels(dst, ImageFilter::Sinc, true, false, false));  // enlarge one axis, reduce the other
    for (Int y = 0; y < 4; y++)
      for (Int x = 0; x < 9; x++) ASSERT_EQ(dst.color(x, y), src.color(0, 0)) << x << "," << y;
    Soft(back, 3, 12, ImageType::R8G8B8A8);
    ASSERT_TRUE(src.copyPixels(back, ImageFilter::CatmullRomRadial, true, false, false));
    EXPECT_EQ(back.color(1, 5), src.color(0, 0));
  }
}

// A uniform image has one right answer under every filter: itself. Faint
// alphas sit below the alpha floors of the normalisation (1 and 6 below every
// float floor, 19 below the half-size Catmull-Rom's), where weighting by alpha
// once darkened the colour; alpha 0 keeps its colour through the plain average.
TEST(CopyPixels, UniformImagesStayUniformThroughEveryFilter) {
  const Color colors[] = {Color(9, 8, 7, 6), Color(200, 100, 50, 1), Color(255, 128, 3, 19), Color(30, 60, 90, 0),
                          Color(77, 150, 250, 255)};
  // Enlarging (the radial sinc ring and the point samplers), halving (the
  // integer shortcuts), reducing (the area samplers) and both at once.
  const struct {
    IntVec2 src, dst;
  } sizes[] = {{{1, 1}, {16, 16}}, {{2, 2}, {16, 16}}, {{3, 5}, {16, 16}}, {{16, 16}, {8, 8}},
               {{16, 16}, {5, 3}}, {{16, 16}, {1, 1}}, {{16, 16}, {24, 9}}, {{3, 5}, {2, 2}}};
  for (const Color& color : colors)
    for (ImageType type : {ImageType::R8G8B8A8, ImageType::B8G8R8A8})
      for (const auto& size : sizes) {
        Image src, dst;
        Soft(src, size.src.x, size.src.y, type);
        FillColors(src, [&](Int, Int, Int) { return color; });
        for (Int filter = ImageFilter::Nearest; filter <= ImageFilter::NoStretch; filter++)
          for (Bool aw : {false, true})
            for (Bool clamp : {true, false}) {
              SCOPED_TRACE(testing::Message() << "colour " << Int(color.r) << "," << Int(color.g) << ","
                                              << Int(color.b) << "," << Int(color.a) << " type " << Int(type)
                                              << " from " << size.src.x << "x" << size.src.y << " to " << size.dst.x
                                              << "x" << size.dst.y << " filter " << filter << " aw " << aw
                                              << " clamp " << clamp);
              ASSERT_TRUE(src.copyTry(dst, size.dst.x, size.dst.y, -1, ImageType::None, -1, -1, filter, clamp, aw));
              ASSERT_EQ(dst.size, IntVec(size.dst.x, size.dst.y, 1));
              for (Int y = 0; y < size.dst.y; y++)
                for (Int x = 0; x < size.dst.x; x++) ASSERT_TRUE(ColorIs(dst.color(x, y), color)) << x << "," << y;
            }
      }
}

TEST(CopyPixels, ThreeDimensionalResampleAndFlatSourcesIntoSlices) {
  Image flat, deep;
  Soft(flat, 4, 4, ImageType::R8G8B8A8);
  FillRandomColors(flat, 2);
  Soft(deep, 8, 8, ImageType::R8G8B8A8, 3);
  ASSERT_TRUE(flat.copyPixels(deep, ImageFilter::Linear, true, false, false));
  for (Int z = 0; z < 3; z++) EXPECT_EQ(deep.color3D(5, 2, z), Color(flat.sampleLinear(2.25f, 0.75f, true)));
  Image small;
  Soft(small, 3, 3, ImageType::R8G8B8A8, 2);
  ASSERT_TRUE(deep.copyPixels(small, ImageFilter::CatmullRom, true, false, false));
  EXPECT_EQ(small.color3D(1, 1, 1),
            Color(deep.sampleCatmullRom3D(1 * 8.0f / 3 + (4.0f / 3 - 0.5f), 1 * 8.0f / 3 + (4.0f / 3 - 0.5f), 1.75f, true)));
}

} // namespace
