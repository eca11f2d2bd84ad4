// Samplers and filter kernels, on soft images.

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "image/image_internal.h"
#include "image_fixtures.h"

using namespace ZR;
using namespace ZR::test;

namespace {

// Weights peak at 1.25, not 1, so a sampler has to divide by the sum of its weights. The plain
// forms take a distance and the Squared forms its square: 0.25 there means the distance 0.5 here.
TEST(ImageKernels, WindowedSincKeepsOnlyNegativeLobesPastOneAndAHalf) {
  EXPECT_EQ(WindowedSinc(0), 1.25f);
  EXPECT_EQ(WindowedSincSquared(0), 1.25f);
  // 2.2 lies inside the support of 3 and still weighs exactly nothing, while 1.6 and 2.7 on either
  // side of it weigh less than zero.
  EXPECT_EQ(WindowedSinc(2.2f), 0);
  EXPECT_LT(WindowedSinc(1.2f), 0);
  EXPECT_LT(WindowedSinc(1.6f), 0);
  EXPECT_LT(WindowedSinc(2.7f), 0);
  EXPECT_EQ(WindowedSinc(3), 0);
  EXPECT_EQ(WindowedSinc(-0.5f), WindowedSinc(0.5f));
  EXPECT_NEAR(WindowedSincSquared(0.25f), WindowedSinc(0.5f), 1e-6f);
  EXPECT_NEAR(WindowedSinc(1), 0, 1e-6f);  // zero at whole distances
  EXPECT_EQ(CatmullRomSquared(0), 1);
  EXPECT_NEAR(CatmullRomSquared(1), 0, 1e-6f);
  // 2.25 is the distance 1.5: -0.5 * 3.375 + 2.5 * 2.25 - 4 * 1.5 + 2 = -0.0625, the middle of the
  // cubic's negative lobe.
  EXPECT_NEAR(CatmullRomSquared(2.25f), -0.0625f, 1e-6f);
  EXPECT_NEAR(MitchellNetravaliSquared(0), 0.8888889f, 1e-6f);
  EXPECT_NEAR(MitchellNetravaliSquared(4), 0, 1e-5f);
}

// The resizer's batched radial sinc gives the sampler's kernel bit for bit,
// on every instruction set: every 1021st float from 0 to 9 (the whole range
// was compared once), the edges of the support, and values outside it.
TEST(ImageKernels, BatchedRadialSincHasTheKernelsBits) {
  // 8.9999995f and 9.000001f round to the floats next to 9, the squared support, so the cut-off is
  // tried on both sides. Subnormals, a negative zero, infinities and NaN must also agree with the
  // scalar kernel.
  std::vector<Flt> d2 = {-0.0f, -1, 1e-45f, 1e-38f, 1e-20f, 1, 2.25f, 4, 5.76f, 8.9999995f, 9, 9.000001f, 100,
                         std::numeric_limits<Flt>::infinity(), -std::numeric_limits<Flt>::infinity(),
                         std::numeric_limits<Flt>::quiet_NaN()};
  UInt last;
  Flt nine = 9;
  std::memcpy(&last, &nine, 4);
  // The bit patterns of non-negative floats rise with their values, so counting up to the bits of
  // 9 walks the range in order. A step of 1021 gives a little over a million samples, dense near
  // zero where floats are.
  for (UInt bits = 0; bits <= last; bits += 1021) {
    Flt f;
    std::memcpy(&f, &bits, 4);
    d2.push_back(f);
  }
  Int n = Int(d2.size());
  // n keeps the true count while the buffers grow to a multiple of four, so 18 values get room for
  // 20. The padding's results are not compared.
  d2.resize((n + 3) / 4 * 4, 0);
  std::vector<Flt> want(n);
  for (Int i = 0; i < n; i++) want[i] = WindowedSincSquared(d2[i]);
  for (Int widest : {0, 1, 2}) {  // SSE2, then AVX2 and AVX-512 where the processor has them
    std::vector<Flt> w(d2.size());
    ImagePrivate::SincWindowedSqBatch(w.data(), d2.data(), n, widest);
    // Comparing bytes lets a NaN match itself and tells 0 from -0, which a float comparison would
    // not. ASSERT stops at the first mismatch instead of printing thousands.
    for (Int i = 0; i < n; i++)
      ASSERT_EQ(std::memcmp(&w[i], &want[i], 4), 0) << widest << " " << d2[i] << ": " << w[i] << " against " << want[i];
  }
}

// A 6 x 5 image of distinct colours.
void Distinct(Image& img, ImageType type = ImageType::R8G8B8A8) {
  Soft(img, 6, 5, type);
  // No channel wraps around: x reaches 5 and y 4, so the largest values are 200, 200 and 140, and
  // alpha stays between 250 and 255.
  FillColors(img, [](Int x, Int y, Int) { return Color(Byte(x * 40), Byte(y * 50), Byte(x * y * 7), Byte(255 - x)); });
}

TEST(ImageSamplers, PixelCentresGiveThePixel) {
  Image img;
  Distinct(img);
  for (Bool clamp : {true, false}) {
    Vec4 want = img.floatColor(2, 3);
    // Pixel centres sit at whole coordinates, where the linear weights are exactly 1 and 0, so the
    // result must match bit for bit. The other kernels come only near zero at whole distances and
    // need a tolerance.
    EXPECT_TRUE(SameBits(img.sampleLinear(2, 3, clamp), want));
    EXPECT_TRUE(NearVec4(img.sampleCatmullRom(2, 3, clamp), want, 1e-6f));
    EXPECT_TRUE(NearVec4(img.sampleSinc(2, 3, clamp), want, 2e-3f));
    EXPECT_NEAR(img.sampleScalarLinear(2, 3, clamp), img.scalar(2, 3), 1e-6f);
    EXPECT_NEAR(img.sampleScalarCatmullRom(2, 3, clamp), img.scalar(2, 3), 1e-6f);
  }
}

TEST(ImageSamplers, UniformImagesStayUniform) {
  Image img;
  Soft(img, 7, 6, ImageType::R8G8B8A8);
  FillColors(img, [](Int, Int, Int) { return Color(200, 100, 50, 255); });
  Vec4 want = Color(200, 100, 50, 255).asVec4();
  // Constant input stays constant only if the weights are divided by their sum. The last point
  // lies outside the 7 x 6 image, so the edge rule is used too.
  for (Vec2 p : {Vec2(3, 2), Vec2(0.3f, 4.7f), Vec2(-2.5f, 9.1f)}) {
    EXPECT_TRUE(NearVec4(img.sampleSincRadial(p.x, p.y, false), want, 1e-5f));
    EXPECT_TRUE(NearVec4(img.sampleMitchellNetravali(p.x, p.y, true), want, 1e-5f));
    EXPECT_TRUE(NearVec4(img.sampleCatmullRomRadial(p.x, p.y, true, true), want, 1e-5f));
    EXPECT_TRUE(NearVec4(img.sampleSinc(p.x, p.y, true, true), want, 1e-5f));
    EXPECT_TRUE(NearVec4(img.areaColorSincRadial(p, Vec2(2.5f, 1.5f), false), want, 1e-5f));
    EXPECT_TRUE(NearVec4(img.areaColorCatmullRom(p, Vec2(3, 3), true, true), want, 1e-5f));
    EXPECT_NEAR(img.sampleScalarSincRadial(p.x, p.y, true), want.x, 1e-5f);
  }
}

TEST(ImageSamplers, EdgeRuleWrapsOrClamps) {
  Image img;
  Soft(img, 4, 1, ImageType::R8);
  for (Int x = 0; x < 4; x++) img.color(x, 0, Color(Byte(10 + 40 * x), 0, 0));
  // Half-way between the last and the first column when wrapping.
  EXPECT_NEAR(img.sampleLinear(-0.5f, 0, false).x, (10 + 130) / 2.0f / 255, 1e-6f);
  // Clamping sends column -1 to column 0, so both taps read 10 and the mean is 10 again.
  EXPECT_NEAR(img.sampleLinear(-0.5f, 0, true).x, 10 / 255.0f, 1e-6f);
  EXPECT_NEAR(img.sampleScalarLinear(-0.5f, 0, false), (10 + 130) / 2.0f / 255, 1e-6f);
}

TEST(ImageSamplers, AlphaWeightingKeepsTransparentColoursOut) {
  Image img;
  Soft(img, 2, 2, ImageType::R8G8B8A8);
  FillColors(img, [](Int x, Int y, Int) { return (x || y) ? Color(0, 255, 0, 0) : Color(255, 0, 0, 255); });
  // Each pixel weighs a quarter, but only the red one has alpha. Colour is 0.25 * 1 / 0.25 = 1 for
  // red and nothing for green, while alpha remains the plain mean, 0.25.
  EXPECT_TRUE(NearVec4(img.sampleLinear(0.5f, 0.5f, true, true), Vec4(1, 0, 0, 0.25f), 1e-6f));
  EXPECT_TRUE(NearVec4(img.sampleLinear(0.5f, 0.5f, true, false), Vec4(0.25f, 0.75f, 0, 0.25f), 1e-6f));
  // With alpha zero everywhere the alpha-weighted colour has no weight to divide by. The expected
  // result is then the unweighted mean: red (0 + 200) / 2 = 100 and green (0 + 100) / 2 = 50.
  FillColors(img, [](Int x, Int y, Int) { return Color(x ? 200 : 0, y ? 100 : 0, 0, 0); });
  EXPECT_TRUE(NearVec4(img.sampleLinear(0.5f, 0.5f, true, true), Vec4(100 / 255.0f, 50 / 255.0f, 0, 0), 1e-6f));
  EXPECT_TRUE(NearVec4(img.sampleSinc(0.5f, 0.5f, true, true), img.sampleSinc(0.5f, 0.5f, true, false), 1e-6f));
}

// The linear area radius is 0.85 times the size but at least 1. A size of 0.5 gives 0.425, raised
// to 1; a size of 4 gives 3.4, which reaches columns 5 to 11 around 8.
TEST(ImageSamplers, AreaRadiusGrowsWithTheFootprint) {
  Image img;
  Soft(img, 16, 1, ImageType::R8);
  FillColors(img, [](Int, Int, Int) { return Color(0, 0, 0); });
  img.color(11, 0, Color(255, 0, 0));  // three columns right of the centre at 8
  EXPECT_EQ(img.areaColorLinear(Vec2(8, 0), Vec2(0.5f, 1), true).x, 0);  // radius 1
  EXPECT_GT(img.areaColorLinear(Vec2(8, 0), Vec2(4, 1), true).x, 0);     // radius 3.4: seven columns
  img.color(11, 0, Color(0, 0, 0));
  img.color(12, 0, Color(255, 0, 0));  // four columns away: outside
  EXPECT_EQ(img.areaColorLinear(Vec2(8, 0), Vec2(4, 1), true).x, 0);
}

TEST(ImageSamplers, ThreeDimensionalSamplersMatchTheFlatOnesOnOneSlice) {
  Image flat, deep;
  Distinct(flat);
  Soft(deep, 6, 5, ImageType::R8G8B8A8, 3);
  // The three slices are equal, so whatever z is asked for, the weights along z must cancel out
  // and leave the flat result.
  FillColors(deep, [&](Int x, Int y, Int) { return flat.color(x, y); });
  for (Vec2 p : {Vec2(1.3f, 2.6f), Vec2(4.9f, 0.2f)}) {
    EXPECT_TRUE(NearVec4(deep.sampleLinear3D(p.x, p.y, 1.4f, true), flat.sampleLinear(p.x, p.y, true), 1e-5f));
    EXPECT_TRUE(NearVec4(deep.sampleCatmullRom3D(p.x, p.y, 0.7f, false), flat.sampleCatmullRom(p.x, p.y, false), 1e-5f));
    EXPECT_TRUE(NearVec4(deep.sampleSinc3D(p.x, p.y, 2.2f, true), flat.sampleSinc(p.x, p.y, true), 1e-5f));
    EXPECT_NEAR(deep.sampleScalarSinc3D(p.x, p.y, 0.5f, true), flat.sampleScalarSinc(p.x, p.y, true), 1e-5f);
    EXPECT_NEAR(deep.sampleScalarCatmullRom3D(p.x, p.y, 1, true), flat.sampleScalarCatmullRom(p.x, p.y, true), 1e-5f);
    EXPECT_NEAR(deep.sampleScalarLinear3D(p.x, p.y, 1, true), flat.sampleScalarLinear(p.x, p.y, true), 1e-5f);
  }
}

// The radial and area samplers against their taps and weights written out
// plainly: which taps, at what normalised distance, which kernel, and the
// alpha floor of the normalisation (tolerance: the order of the sums).
Vec4 PlainSample(const Image& img, Vec2 pos, Vec2 r, Flt support, Bool radial, Flt (*kernel)(Flt), Flt min_alpha,
                 Bool clamp) {
  Vec4 sum(0, 0, 0, 0);
  Vec rgb(0, 0, 0);
  Flt W = 0;
  auto edge = [clamp](Int i, Int n) { return clamp ? Clamp(i, 0, n - 1) : Mod(i, n); };
  // Only whole pixels within the radius are visited: a centre of 2.3 with radius 2 runs from
  // ceil(0.3) = 1 to floor(4.3) = 4.
  for (Int j = Int(std::ceil(pos.y - r.y)); j <= Int(std::floor(pos.y + r.y)); j++)
    for (Int i = Int(std::ceil(pos.x - r.x)); i <= Int(std::floor(pos.x + r.x)); i++) {
      // Distances are scaled so that the radius lands on the end of the kernel's support. With
      // radius 5 and support 2, a tap 2.5 pixels away is at 1.
      Flt dx = (i - pos.x) * support / r.x, dy = (j - pos.y) * support / r.y, w;
      if (radial) {
        // The loops cover a box, so a radial kernel has to drop the corners outside the ellipse.
        // It takes the squared distance, whereas the separable branch passes plain signed
        // distances.
        if (dx * dx + dy * dy >= support * support) continue;
        w = kernel(dx * dx + dy * dy);
      } else {
        w = kernel(dx) * kernel(dy);
      }
      // The edge rule changes just the pixel fetched; the weight still comes from the unwrapped i
      // and j, so a tap beyond the border keeps its true distance.
      AccumulateColor(sum, rgb, img.floatColor(edge(i, img.size.x), edge(j, img.size.y)), w, true);
      W += w;
    }
  NormalizeColor(sum, rgb, W, true, min_alpha);
  return sum;
}

Flt Tent(Flt d) { return std::fabs(d) < 1 ? 1 - std::fabs(d) : 0; }
// Adapts the squared kernel to the signed distances of the separable branch and ends it at 2.
Flt CatmullRom(Flt d) { return std::fabs(d) < 2 ? CatmullRomSquared(d * d) : 0; }

TEST(ImageSamplers, RadialAndAreaSamplersWeighTheirTaps) {
  Image img;
  Distinct(img);
  // Faint alphas, so that the alpha floor decides the colour.
  for (Int y = 0; y < 5; y++)
    for (Int x = 0; x < 6; x++) {
      Color c = img.color(x, y);
      // Alphas run from 0 to 3 of 255, at most about 0.012, which is below the smallest nonzero
      // floor in the tables, 0.015.
      c.a = Byte((x * 5 + y * 3) % 4);
      img.color(x, y, c);
    }
  using Point = Vec4 (Image::*)(Flt, Flt, Bool, Bool) const;
  using Area = Vec4 (Image::*)(const Vec2&, const Vec2&, Bool, Bool) const;
  // The point samplers: taps within 2 (cubic) or 3 (sinc) pixels, unstretched.
  const struct {
    Point sampler;
    Flt support, min_alpha;
    Flt (*kernel)(Flt);
  } points[] = {{&Image::sampleMitchellNetravali, 2, 0.015f, MitchellNetravaliSquared},
                {&Image::sampleCatmullRomRadial, 2, 0.08f, CatmullRomSquared},
                {&Image::sampleSincRadial, 3, 0.04f, WindowedSincSquared}};
  const struct {
    Area sampler;
    // The radius on each axis is factor * size, raised to min_r; support is the kernel distance
    // that this radius stands for.
    Flt factor, min_r, support, min_alpha;
    Bool radial;
    Flt (*kernel)(Flt);
  } areas[] = {{&Image::areaColorLinear, 0.85f, 1, 1, 0, false, Tent},
               {&Image::areaColorCatmullRom, 2, 2, 2, 0.015f, false, CatmullRom},
               {&Image::areaColorMitchellNetravali, 2, 2, 2, 0.015f, true, MitchellNetravaliSquared},
               {&Image::areaColorCatmullRomRadial, 2, 2, 2, 0.08f, true, CatmullRomSquared},
               {&Image::areaColorSinc, 3, 3, 3, 0.04f, false, WindowedSinc},
               {&Image::areaColorSincRadial, 3, 3, 3, 0.04f, true, WindowedSincSquared}};
  for (Bool clamp : {true, false})
    for (Vec2 p : {Vec2(2.3f, 1.6f), Vec2(-0.7f, 4.2f), Vec2(5.5f, 0)}) {
      // The trace number joins position and edge rule: 2.3 with clamping shows as 231, without it
      // as 230.
      SCOPED_TRACE(p.x * 100 + clamp);
      for (const auto& c : points)
        EXPECT_TRUE(NearVec4((img.*c.sampler)(p.x, p.y, clamp, true),
                             PlainSample(img, p, Vec2(c.support, c.support), c.support, true, c.kernel, c.min_alpha,
                                         clamp),
                             2e-6f));
      // The size 0.5 falls under min_r in each row, giving the unstretched kernel. The size 2.5 x
      // 1.25 exceeds it on both axes, for instance 7.5 x 3.75 for sinc, so stretching differs by
      // axis.
      for (const auto& c : areas)
        for (Vec2 size : {Vec2(0.5f, 0.5f), Vec2(2.5f, 1.25f)}) {
          Vec2 r(Max(c.factor * size.x, c.min_r), Max(c.factor * size.y, c.min_r));
          EXPECT_TRUE(NearVec4((img.*c.sampler)(p, size, clamp, true),
                               PlainSample(img, p, r, c.support, c.radial, c.kernel, c.min_alpha, clamp), 2e-6f))
              << c.factor << " " << size.x;
        }
    }
}

// An Image that was never created has no pixel to fetch and no weights to divide by, so samplers
// have to answer zero before either step.
TEST(ImageSamplers, EmptyLevelsSampleAsZero) {
  Image img;
  EXPECT_TRUE(SameBits(img.sampleSincRadial(1, 1, true), Vec4(0, 0, 0, 0)));
  EXPECT_EQ(img.sampleScalarCatmullRom(1, 1, true), 0);
  EXPECT_TRUE(SameBits(img.sampleCatmullRom3D(1, 1, 1, true), Vec4(0, 0, 0, 0)));
  EXPECT_TRUE(SameBits(img.areaColorSinc(Vec2(1, 1), Vec2(2, 2), true), Vec4(0, 0, 0, 0)));
}

} // namespace
