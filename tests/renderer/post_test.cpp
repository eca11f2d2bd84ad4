// The post effects by the passes they draw (the renderer's trace: each
// technique with the size of its target): nothing without an effect, the
// bloom's ending, the eye adaptation's reduction, the edge modes, and the
// outline target begun once per eye.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "image/image.h"
#include "renderer/renderer.h"
#include "renderer_fixture.h"

using namespace ZR;

namespace {

class Post : public RendererTest::Fixture {
 protected:
  Memc<Str8> trace;

  void SetUp() override {
    Fixture::SetUp();
    Renderer.postTrace = &trace;
  }
  void TearDown() override {
    Renderer.postTrace = nullptr;
    Display.bloomScale(0.6f).eyeAdaptation(false).edgeDetect(0);
    Display.bloomMaximum = false;
    Renderer.rtColor.clear();
    Renderer.rtOutput.clear();
    Fixture::TearDown();
  }
  // No effect wanted: bloom's values neutral, no eye adaptation, no depth of field.
  static void NoEffects() { Display.bloomScale(0).eyeAdaptation(false).dofMode(0); }

  std::string joined() const {
    std::string s;
    for (const Str8& t : trace) (s += s.empty() ? "" : ", ") += t();
    return s;
  }
};

} // namespace

// With no effect and the colour target the output itself, the chain draws
// nothing and only releases the colour.
TEST_F(Post, NothingDrawnWithoutAnEffect) {
  ASSERT_TRUE(start());
  NoEffects();
  Renderer.rtOutput = Renderer.mainColor;
  Renderer.rtColor = Renderer.mainColor;
  Gpu::Counters before = Gpu::counters();
  Renderer.renderPost();
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Draw], 0u);
  EXPECT_EQ(joined(), "");
  EXPECT_FALSE(Renderer.rtColor);
}

// Bloom alone with a colour target narrower than the output: bloom writes
// a pooled target of the colour's size (half-size pair, two blur pairs),
// and the upscale ends the chain, dithered, into the output.
TEST_F(Post, BloomOfANarrowColourEndsInTheUpscale) {
  ASSERT_TRUE(start(64, 64));
  NoEffects();
  Display.bloomScale(0.6f);
  Renderer.rtOutput = Renderer.mainColor;
  Renderer.rtColor.get(RenderTargetDesc(32, 32, RenderTargetKind::RGBA));
  Renderer.renderPost();
  EXPECT_EQ(joined(),
            "BloomDSH 16x16, BlurXH 16x16, BlurYH 16x16, BlurXH 16x16, BlurYH 16x16, Bloom 32x32, "
            "DrawTexHQRGBD 64x64");
  trace.clear();
  Display.dither = false;
  Renderer.rtColor.get(RenderTargetDesc(32, 32, RenderTargetKind::RGBA));
  Renderer.renderPost();
  EXPECT_EQ(std::string(trace.last()()), "DrawTexHQRGB 64x64");
  Display.dither = true;
}

// A colour target half the output's width and no effect: the enlargement
// is the whole chain. The bicubic filter (the default) sharpens an edge, so
// beside it the output overshoots the two sides' colours; the plain filter
// (a software rasteriser's choice) blends them linearly and stays between.
TEST_F(Post, ANarrowColourIsEnlargedBicubicOrPlain) {
  ASSERT_TRUE(start(64, 64));
  NoEffects();
  Display.dither = false;
  constexpr Int Dark = 64, Light = 192;  // the left and right halves
  struct Case {
    Bool hq;
    const char* pass;
    Bool overshoots;
  } cases[] = {{true, "DrawTexHQRGB 64x64", true}, {false, "DrawA 64x64", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pass);
    Display.upscaleHQ = c.hq;
    trace.clear();
    RendererClass& r = Renderer;
    r.rtOutput = r.mainColor;
    r.rtColor.get(RenderTargetDesc(32, 32, RenderTargetKind::RGBA));
    r.setTargets(r.rtColor, nullptr, nullptr, nullptr, nullptr, true);
    r.rtColor->clearRT(Vec4(Vec(Dark / 255.0f), 1));
    Display.alpha(AlphaMode::Off);
    Rect right(0, -Display.h(), Display.w(), Display.h());
    DrawSetCol(Vec4(Vec(Light / 255.0f), 1), &right);
    r.renderPost();
    EXPECT_EQ(joined(), c.pass);
    Int lo = 255, hi = 0;
    std::string row;
    for (Int x = 0; x < 64; x++) {
      Int v = pixel(x, 32).r;
      lo = Min(lo, v), hi = Max(hi, v);
      row += std::to_string(v) + " ";
    }
    EXPECT_EQ(pixel(4, 32).r, Dark) << row;
    EXPECT_EQ(pixel(59, 32).r, Light) << row;
    EXPECT_EQ(lo < Dark || hi > Light, c.overshoots) << row;
  }
  Display.upscaleHQ = true;
  Display.dither = true;
}

// At 1920 x 1080 the view is 270 quarter-pixels on its short side: the
// luminance is reduced through 256, 64, 16, 4 and 1, then updated, and the
// exposure is the last pass, straight into the output.
TEST_F(Post, EyeAdaptationWalksDownInFours) {
  ASSERT_TRUE(start(1920, 1080));
  NoEffects();
  Display.eyeAdaptation(true);
  Renderer.rtOutput = Renderer.mainColor;
  Renderer.rtColor.get(RenderTargetDesc(1920, 1080, RenderTargetKind::RGBA));
  Renderer.renderPost();
  EXPECT_EQ(joined(),
            "HdrDS0W 256x256, HdrDS1 64x64, HdrDS1 16x16, HdrDS1 4x4, HdrDS1 1x1, HdrUpdate 1x1, Hdr 1920x1080");
}

// The chain draws the same picture whatever came before it: first on a new
// display, after a 2D image pass into a target of its own, and after a
// reset to another size and back. A flat colour comes out exposed by the
// eye's start (adapted to 1), not white, as it did on a new display whose
// eye started from a luminance of 0 while a reset's started from 1.
TEST_F(Post, TheChainDrawsAlikeOnANewDisplayAfterA2DPassAndAfterAReset) {
  constexpr Int S = 64;
  ASSERT_TRUE(start(S, S));
  auto chain = [this] {
    Display.eyeAdaptation(true).bloomScale(0.6f).bloomBlurs(2).bloomHalf(true).dofMode(0);
    Renderer.rtColor.get(RenderTargetDesc(S, S, RenderTargetKind::RGBA));
    Renderer.rtColor->clearRT(Vec4(0.7f, 0.55f, 0.4f, 1));
    Renderer.rtOutput = Renderer.mainColor;
    Renderer.renderPost();
    Renderer.rtOutput.clear();
    return pixel(S / 2, S / 2);
  };
  const Color alone = chain();
  EXPECT_LT(alone.r, 250) << "exposed to white";
  EXPECT_GT(alone.r, alone.b) << "the colour's hue kept";
  struct Case {
    const char* before;
    void (*run)();
  } cases[] = {
      {"a 2D image pass",
       [] {
         Image target, image;
         ASSERT_TRUE(target.createTry(256, 256, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
         ASSERT_TRUE(image.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
         Renderer.setTargets(&target, nullptr, nullptr, nullptr, nullptr, false);
         for (Int i = 0; i < 100; i++) image.draw(Rect(-0.1f * (i % 10), 0, 0.1f, 0.1f));
         Rect(0, 0, 0.5f, 0.5f).draw(Color(200, 100, 50, 255));
         Renderer.setTargets(nullptr, nullptr, nullptr, nullptr, nullptr, false);
         Renderer.setMainTargets();
       }},
      {"a reset",
       [] {
         ASSERT_EQ(Display.modeTry(S / 2, S / 2, 0), RESET_OK);
         ASSERT_EQ(Display.modeTry(S, S, 0), RESET_OK);
         Renderer.setMainTargets();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    c.run();
    ASSERT_FALSE(HasFatalFailure());
    Color after = chain();
    EXPECT_NEAR(after.r, alone.r, 1);
    EXPECT_NEAR(after.g, alone.g, 1);
    EXPECT_NEAR(after.b, alone.b, 1);
  }
}

// A whole frame at 1920 x 1080, black but for one white pixel: bloom spreads
// the pixel's light around it, less with each step away and alike along
// both axes, and leaves far pixels black; without bloom the neighbours stay
// black. One 8-bit pixel is a quarter of a half-size texel: the bloom is
// strong (scale 8) and the maximum filter widens the texel, as they would
// for small bright lights.
TEST_F(Post, OneBrightPixelBloomsFallingWithDistance) {
  ASSERT_TRUE(start(1920, 1080));
  NoEffects();
  static constexpr Int X = 960, Y = 540;
  RendererStages stages;
  stages.solid = [] {
    RendererClass& r = Renderer;
    r.rtColor.get(RenderTargetDesc(1920, 1080, RenderTargetKind::RGBA));
    r.setTargets(r.rtColor, nullptr, nullptr, nullptr, nullptr, true);
    r.rtColor->clearRT(Vec4(0, 0, 0, 1));
    Display.alpha(AlphaMode::Off);
    Rect pixel = r.pixelToScreen(RectI(X, Y, X + 1, Y + 1));
    DrawSetCol(Vec4(1, 1, 1, 1), &pixel);
  };
  stages.post = Renderer.stages.post;
  Renderer.stages = stages;
  static constexpr Int steps[] = {0, 2, 4, 8, 12, 16, 24, 64};
  // The red channel at each step away, per direction (right, left, down, up).
  auto profile = [] {
    std::vector<std::array<Int, 4>> p;
    Image& frame = Renderer.mainColorImage;
    if (!frame.lockRead()) return p;
    for (Int d : steps) p.push_back({frame.color(X + d, Y).r, frame.color(X - d, Y).r, frame.color(X, Y + d).r,
                                     frame.color(X, Y - d).r});
    frame.unlock();
    return p;
  };
  Display.bloomScale(8);
  Display.bloomMaximum = true;
  Renderer.render([] {});
  std::vector<std::array<Int, 4>> bloomed = profile();
  ASSERT_EQ(bloomed.size(), std::size(steps));
  std::string seen;
  for (size_t i = 0; i < bloomed.size(); i++)
    for (Int k = 0; k < 4; k++) seen += std::to_string(steps[i]) + ":" + std::to_string(bloomed[i][k]) + " ";
  EXPECT_EQ(bloomed[0][0], 255) << seen;
  for (size_t i = 1; i + 1 < bloomed.size(); i++)
    for (Int k = 0; k < 4; k++) {
      SCOPED_TRACE(testing::Message() << "step " << steps[i] << ", direction " << k << ": " << seen);
      EXPECT_GT(bloomed[i][k], 0);
      EXPECT_GE(bloomed[i - 1][k], bloomed[i][k]);
      // Right and down alike, left and up alike: the bloom centres on the
      // half-size texel, whose middle lies half a pixel right of and below
      // the pixel's.
      EXPECT_LE(std::abs(bloomed[i][k] - bloomed[i][k % 2]), 1) << "alike along both axes";
    }
  for (Int k = 0; k < 4; k++) {
    EXPECT_GT(bloomed[1][k], bloomed[bloomed.size() - 2][k] + 10) << "falling with distance: " << seen;
    EXPECT_EQ(bloomed.back()[k], 0) << "far pixels stay black: " << seen;
  }

  Display.bloomScale(0);
  Renderer.render([] {});
  std::vector<std::array<Int, 4>> plain = profile();
  ASSERT_EQ(plain.size(), std::size(steps));
  EXPECT_EQ(plain[0][0], 255);
  for (size_t i = 1; i < plain.size(); i++)
    for (Int k = 0; k < 4; k++) EXPECT_EQ(plain[i][k], 0) << "no bloom: step " << steps[i];
}

// Edge detection of a frame: mode 1 multiplies straight into the colour;
// mode 2 draws the edges into a target of their own first.
TEST_F(Post, EdgeModes) {
  ASSERT_TRUE(start());
  NoEffects();
  struct Case {
    Int mode;
    CChar8* passes;
  } cases[] = {{0, ""}, {1, "EdgeDetect 64x64"}, {2, "EdgeDetect 64x64, EdgeDetectApply 64x64"}};
  for (const Case& c : cases) {
    Display.edgeDetect(c.mode);
    trace.clear();
    Renderer.render([] {});
    std::string edges;  // the frame's final copy follows them
    for (const Str8& t : trace)
      if (!std::strncmp(t(), "Edge", 4)) (edges += edges.empty() ? "" : ", ") += t();
    EXPECT_EQ(edges, c.passes) << "mode " << c.mode;
  }
}

// The outline target is begun (cleared) by the first outline draw of the
// frame; each eye's viewport is set once, by its first draw.
TEST_F(Post, OutlineBegunOncePerEye) {
  ASSERT_TRUE(start());
  Renderer.rtColor.get(RenderTargetDesc(64, 64, RenderTargetKind::RGBA));
  Renderer.rtDepth = Renderer.rtMainDepth;
  Renderer.outlineBegun = 0;
  struct {
    Int eye;
    Bool begun;
  } calls[] = {{1, true}, {1, false}, {0, true}, {0, false}};
  Gpu::Counters first;
  for (const auto& c : calls) {
    Renderer.eye = c.eye;
    EXPECT_EQ(Renderer.outlineBegin(Color(255, 0, 0, 255)), c.begun) << "eye " << c.eye;
    if (&c == calls) first = Gpu::counters();
  }
  EXPECT_EQ(Renderer.outlineBegun, 3);
  EXPECT_TRUE(Renderer.rtOutline);
  EXPECT_EQ((Gpu::counters() - first)[Gpu::Call::Clear], 0u) << "cleared by the first call only";
  Renderer.eye = 0;
  Renderer.outlineApply();
  EXPECT_FALSE(Renderer.rtOutline);
  Renderer.rtDepth.clear();
}

// Every screen pass of the sky stage and the post effects, drawn once over
// a 64 x 64 float target from a grey source with a linear depth bound:
// each exists, and none writes a NaN.
TEST_F(Post, EachPassDrawsWithoutNaN) {
  ASSERT_TRUE(start());
  static CChar8* const main_names[] = {
      "Fog",       "SunRays",   "SunRaysH",  "SunRaysPre", "SunRaysMask", "SunRaysSoft", "EdgeDetect",  "EdgeDetectApply",
      "Outline",   "OutlineDS", "OutlineClip", "OutlineApply", "BlurX",   "BlurXH",      "BlurY",       "BlurYH",
      "BlurX_X",   "BlurY_X",   "BlurX_W",   "BlurY_W",    "MaxX",        "MaxY",        "BloomDS",     "BloomDSH",
      "BloomDSC",  "BloomDSCH", "BloomGDS",  "BloomGDSH",  "BloomGDSC",   "BloomGDSCH",  "Bloom",       "BloomD",
      "DrawTexXC", "DrawTexXCD", "DrawTexHQRGB", "DrawTexHQRGBD", "ColTrans", "ColTransHB", "ColTransHSB", "Ripple",
      "RippleF",   "Titles"};
  static const struct {
    CChar* file;
    CChar8* names[11];
  } groups[] = {{u"Hdr", {"HdrDS0", "HdrDS0W", "HdrDS1", "HdrUpdate", "Hdr"}},
                {u"Depth of Field",
                 {"DofDS", "DofDSC", "DofDSH", "DofDSHC", "DofCopy", "DofBX", "DofBY", "DofBXH", "DofBYH", "Dof", "DofD"}}};
  RenderTargetPtr source, depth, target;
  source.get(RenderTargetDesc(64, 64, RenderTargetKind::RGBA));
  depth.get(RenderTargetDesc(64, 64, RenderTargetKind::F32));
  target.get(RenderTargetDesc(64, 64, RenderTargetKind::RGBA_F));
  source->clearRT(Vec4(0.5f, 0.5f, 0.5f, 0.5f));
  depth->clearRT(Vec4(10, 10, 10, 10));
  MainShaderClass& ms = MainShader;
  for (ShaderImage* i : {ms.images.Pos, ms.images.Lum, ms.images.Col1}) i->set(depth);
  auto check = [&](ShaderTech* t, CChar8* name) {
    ASSERT_NE(t, nullptr) << name;
    Renderer.setTargets(target, nullptr, nullptr, nullptr, nullptr, false);
    target->clearRT(Vec4(0, 0, 0, 0));
    Display.alpha(AlphaMode::Off);
    Display.depth(false);
    t->draw(source);
    Image soft;
    ASSERT_TRUE(target->copyTry(soft, -1, -1, -1, ImageType::F32_4, Int(ImageMode::Soft), 1)) << name;
    ASSERT_TRUE(soft.lockRead());
    Bool finite = true;
    for (Int y = 0; y < 64; y += 7)
      for (Int x = 0; x < 64; x += 7) {
        Vec4 c = soft.floatColor(x, y);
        finite &= std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(c.w);
      }
    soft.unlock();
    EXPECT_TRUE(finite) << name;
  };
  for (CChar8* name : main_names) check(ms.findTech(name), name);
  for (const auto& g : groups) {
    ShaderFile* file = Shaders.require(g.file);
    ASSERT_NE(file, nullptr);
    for (CChar8* name : g.names)
      if (name) check(file->findTech(name), name);
  }
  for (ShaderImage* i : {ms.images.Pos, ms.images.Lum, ms.images.Col1}) i->set(nullptr);
  Display.depth(true);
}
