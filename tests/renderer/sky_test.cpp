// The sky, suns, fog and cloud layers: their setters' clamps and pushed
// values, technique names, the rays' state and the cloud layers' drift,
// with the build's shader files on llvmpipe.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "image/image.h"
#include "renderer/camera.h"
#include "mesh/mesh_base.h"
#include "renderer/clouds.h"
#include "renderer/renderer.h"
#include "renderer/sky.h"
#include "renderer_fixture.h"
#include "tests/mesh/anim_fixtures.h"

using namespace ZR;

namespace {

Vec2 Read2(const ShaderParam* p) {
  Vec2 v;
  std::memcpy(&v, p->data, sizeof(v));
  return v;
}

// Every setting back to its start, whatever a test changed.
class SkyTest : public RendererTest::Fixture {
 protected:
  Image image;  // a 4 x 4 image for the stars, skyboxes and discs

  Bool ready() {
    if (!start()) return false;
    return image.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1);
  }
  void TearDown() override {
    Sky.setSkybox(ImagePtr());
    Sky.clear();
    Sky.setStars(ImagePtr());
    Sky.setFrac(0.8f);
    Sky.setDensity(1);
    Sky.setHorizonExp(4);
    Sky.setHorizonColor(Vec4(0.4f, 0.48f, 0.64f, 1));
    Sky.setSkyColor(Vec4(0.27f, 0.34f, 0.49f, 0.9f));
    Sun.image = nullptr;
    Sun.pos.set(-0.5773503f, 0.5773503f, -0.5773503f);
    Fog = FogClass();
    LayeredClouds.set(0, ImagePtr());
    Renderer.stages.waterPrepare = nullptr;
    Fixture::TearDown();
  }
};

} // namespace

// The clamps of the sky's setters, and the values they push.
TEST_F(SkyTest, SettersClampAndPush) {
  ASSERT_TRUE(ready());
  const MainShaderClass::Params& p = MainShader.params;
  struct {
    Flt frac, stored;
  } fracs[] = {{0, 0.0002f}, {2, 1}, {0.5f, 0.5f}};
  for (auto c : fracs) {
    Sky.setFrac(c.frac);
    EXPECT_EQ(Sky.frac, c.stored) << c.frac;
  }
  struct {
    Flt density, stored;
    Vec2 mul_add;
  } densities[] = {{1, 1, {-0.0f, 0}}, {0.5f, 0.5f, {-2, 2}}, {3, 1, {-0.0f, 0}},
                   {0, std::numeric_limits<Flt>::min(), {-1, 1}}};
  for (auto c : densities) {
    Sky.setDensity(c.density);
    EXPECT_EQ(Sky.density, c.stored) << c.density;
    EXPECT_EQ(Read2(p.SkyDnsMulAdd), c.mul_add) << c.density;
  }
  Sky.setHorizonExp(-1);
  EXPECT_EQ(Sky.horizonExp, std::numeric_limits<Flt>::min());
}

// A setter given its current value uploads nothing; a new one once.
TEST_F(SkyTest, UnchangedValueIsNotPushed) {
  ASSERT_TRUE(ready());
  Sky.setHorizonColor(Vec4(0.1f, 0.2f, 0.3f, 1));
  UInt before = ShaderParamWrites;
  Sky.setHorizonColor(Vec4(0.1f, 0.2f, 0.3f, 1));
  Sky.setDensity(Sky.density);
  EXPECT_EQ(ShaderParamWrites, before);
  Sky.setHorizonColor(Vec4(0.2f, 0.2f, 0.3f, 1));
  EXPECT_EQ(ShaderParamWrites, before + 1);
}

// The technique of each kind of sky: the sky digits, the stars rule (not
// shown when both colours are opaque), flat without a linear depth.
TEST_F(SkyTest, TechniqueNames) {
  ASSERT_TRUE(ready());
  ImagePtr picture;
  picture = &image;
  RenderTargetPtr depth;  // a linear depth: the sky fades into the scene
  depth.get(RenderTargetDesc(64, 64, RenderTargetKind::F32));
  struct Case {
    Int boxes;
    Bool stars, opaque, linear_depth;
    Flt density;
    CChar8* name;
  } cases[] = {
      {0, false, false, true, 1, "SkyA0"},   {0, true, false, true, 1, "SkyAS0"},
      {0, true, true, true, 1, "SkyA0"},     {0, true, false, true, 0.5f, "SkyASD0"},
      {0, false, false, false, 1, "SkyAF"},  {0, true, false, false, 1, "SkyAFS"},
      {1, false, false, true, 1, "SkyT10"},  {2, false, false, true, 1, "SkyT20"},
      {1, false, false, false, 1, "SkyTF1"}, {2, true, false, false, 1, "SkyTF2"},
  };
  for (const Case& c : cases) {
    Sky.setAtmospheric();
    if (c.boxes) Sky.setSkybox(picture);
    if (c.boxes == 2) Sky.skybox[1] = picture;
    Sky.setStars(c.stars ? picture : ImagePtr());
    Flt alpha = c.opaque ? 0.995f : 0.9f;
    Sky.setHorizonColor(Vec4(0.4f, 0.48f, 0.64f, c.opaque ? 1.0f : alpha));
    Sky.setSkyColor(Vec4(0.27f, 0.34f, 0.49f, alpha));
    Sky.setDensity(c.density);
    Renderer.rtLinearDepth = c.linear_depth ? depth : RenderTargetPtr();
    SkyClass::Techs t = Sky.techs();
    EXPECT_STREQ(t.name(), c.name);
    EXPECT_NE(t.main, nullptr) << c.name;
    EXPECT_EQ(t.second, nullptr) << "single-sampled targets draw once";
  }
  Renderer.rtLinearDepth.clear();
  LayeredClouds.set(2, picture);
  Sky.setStars(ImagePtr());
  Sky.setSkybox(ImagePtr());
  Sky.setAtmospheric();
  EXPECT_STREQ(Sky.techs().name(), "SkyAFC") << "the flat sky draws the cloud layers itself";
}

// setFracParams: 1 where the sky starts (frac of the range) and 0 at the
// range; (0, 1) without a sky.
TEST_F(SkyTest, FracParams) {
  ASSERT_TRUE(ready());
  Flt range = Display.viewMain.range;
  const ShaderParam* p = MainShader.params.SkyFracMulAdd;
  Sky.setFracParams();
  EXPECT_EQ(Read2(p), Vec2(0, 1));
  Sky.setAtmospheric();
  Sky.setFrac(0.5f);
  Sky.setFracParams();  // without a linear depth: 0.9998
  Vec2 m = Read2(p);
  EXPECT_NEAR(range * 0.9998f * m.x + m.y, 1, 1e-3f);
  EXPECT_NEAR(range * m.x + m.y, 0, 1e-3f);
}

// The sun rays: none when the sun lies behind the camera, from the depth
// (state 1) or the occlusion image (state 2) in front; the fog's
// transmittance hides them under thick fog only.
TEST_F(SkyTest, RaysStateAndFog) {
  ASSERT_TRUE(ready());
  Sun.image = &image;
  Camera cam;
  cam.setFromAt(Vec(0, 1, 0), Vec(0, 1, 10)).set();  // looking along +z
  struct Case {
    Vec pos;
    Int mode, state;
  } cases[] = {{Vec(0, 0.2f, 1), 2, 2}, {Vec(0, 0.2f, 1), 1, 1}, {Vec(0, 0.2f, -1), 2, 0}, {Vec(0, 0.2f, 1), 0, 0}};
  for (const Case& c : cases) {
    Sun.pos = c.pos;
    Sun.pos.normalize();
    Sun.raysMode = c.mode;
    Renderer.render([] {});  // the sky stage decides the state
    EXPECT_EQ(Sun.raysState, c.state) << c.pos.z << " mode " << c.mode;
  }
  Sun.raysMode = 2;
  struct {
    Bool on, affect_sky;
    Flt density;
    Bool rays;
  } fogs[] = {{false, true, 0.99f, true}, {true, false, 0.99f, true}, {true, true, 0.02f, true},
              {true, true, 0.99f, false}, {true, true, 0.0f, true}};
  for (auto f : fogs) {
    Fog.on = f.on;
    Fog.affectSky = f.affect_sky;
    Fog.density = f.density;
    EXPECT_EQ(SunRaysFogFactor() > 0.01f, f.rays) << f.density << (f.affect_sky ? " over the sky" : "");
  }
  Fog.on = true;
  Fog.affectSky = true;
  Fog.density = 0.02f;
  EXPECT_NEAR(SunRaysFogFactor(), std::pow(0.98f, Display.viewMain.range), 1e-6f);
}

// Fog that affects the sky is drawn only by the pass after the sky, and
// fog that does not only by the pass before it.
TEST_F(SkyTest, FogPasses) {
  ASSERT_TRUE(ready());
  RenderTargetPtr color, depth;
  color.get(RenderTargetDesc(64, 64, RenderTargetKind::RGBA));
  depth.get(RenderTargetDesc(64, 64, RenderTargetKind::F32));
  Renderer.rtColor = color;
  Renderer.rtDepth = Renderer.rtMainDepth;
  Renderer.rtLinearDepth = depth;
  Fog.on = true;
  for (Bool affect : {false, true})
    for (Bool pass : {false, true}) {
      Fog.affectSky = affect;
      Gpu::Counters before = Gpu::counters();
      Fog.draw(pass);
      ULong draws = (Gpu::counters() - before)[Gpu::Call::Draw];
      // What is tested is which pass draws: display state an earlier test
      // left may add a draw (a multisampled depth adds a per-sample pass).
      if (affect == pass)
        EXPECT_GE(draws, 1u) << "affects the sky " << affect << ", pass " << pass;
      else
        EXPECT_EQ(draws, 0u) << "affects the sky " << affect << ", pass " << pass;
    }
  Fog.on = false;
  Fog.draw(true);
  Vec4 off;
  std::memcpy(&off, MainShader.params.FogColor_Density->data, sizeof(off));
  EXPECT_EQ(off, Vec4(0, 0, 0, 0)) << "no fog: the other shaders' fog is off";
  Renderer.rtColor.clear();
  Renderer.rtDepth.clear();
  Renderer.rtLinearDepth.clear();
}

// The cloud layers: the count and the two values' clamps (the same value
// sent once), the drift of one second at 60 frames per second, and the
// technique's letters.
TEST_F(SkyTest, CloudLayers) {
  ASSERT_TRUE(ready());
  LayeredCloudsClass& c = LayeredClouds;
  struct {
    Byte layers, stored;
  } counts[] = {{7, 4}, {0, 0}, {3, 3}};
  for (auto k : counts) {
    c.set(k.layers, ImagePtr());
    EXPECT_EQ(c.layerCount, k.stored) << Int(k.layers);
  }
  const ShaderParam* scale = FindShaderParam("LCScaleY");
  const ShaderParam* contrast = FindShaderParam("LCMaskContrast");
  ASSERT_TRUE(scale && contrast);
  struct {
    Flt given, sent;
  } scales[] = {{0.5f, 1}, {3, 2}, {1.5f, 1.5f}};
  for (auto s : scales) {
    c.setScaleY(s.given);
    Flt sent;
    std::memcpy(&sent, scale->data, 4);
    EXPECT_EQ(sent, s.sent) << s.given;
  }
  UInt before = ShaderParamWrites;
  c.setScaleY(1.5f);
  EXPECT_EQ(ShaderParamWrites, before) << "the same value again uploads nothing";
  struct {
    Flt given;
    Vec2 sent;
  } contrasts[] = {{0.2f, {1, 0}}, {4, {4, -1.5f}}};
  for (auto s : contrasts) {
    c.setMaskContrast(s.given);
    EXPECT_EQ(Read2(contrast), s.sent) << s.given;
  }
  // A restarted renderer's shaders start from zero: create sends the values
  // again, though they equal the ones sent before.
  c.setScaleY(1.05f);
  c.del();
  std::memset(scale->data, 0, 4);
  std::memset(contrast->data, 0, 8);
  c.create();
  Flt sent;
  std::memcpy(&sent, scale->data, 4);
  EXPECT_EQ(sent, 1.05f);
  EXPECT_EQ(Read2(contrast), Vec2(4, -1.5f));

  c.set(1, ImagePtr());
  c.layers[0].position.set(0, 0);
  {
    ZR::test::FrameClock clock(1.0f / 60);
    for (Int i = 0; i < 60; i++) {
      clock.step();
      c.update();
    }
  }
  EXPECT_NEAR(c.layers[0].position.x, 0.01f, 1e-5f);
  EXPECT_NEAR(c.layers[0].position.y, 0.01f, 1e-5f);
  c.layers[0].position.set(0, 0);

  c.set(3, ImagePtr());
  RenderTargetPtr depth;
  depth.get(RenderTargetDesc(64, 64, RenderTargetKind::F32));
  Sun.raysState = 2;
  Renderer.rtLinearDepth = depth;
  ASSERT_NE(c.layersTech(), nullptr);
  EXPECT_STREQ(c.layersTech()->name(), "Clouds3BM");
  Renderer.rtLinearDepth.clear();
  EXPECT_STREQ(c.layersTech()->name(), "Clouds3M");
  Sun.raysState = 0;
  EXPECT_STREQ(c.layersTech()->name(), "Clouds3");
  c.set(0, ImagePtr());
  EXPECT_EQ(c.layersTech(), nullptr) << "no layers: nothing drawn";
}

// The cloud layers' dome keeps only the ball's faces that reach above the
// horizon (about half of them), and draws exactly the ball's picture: below
// the horizon the layers cover nothing. Looking along the horizon, with and
// without the soft edge against a scene standing at half the range.
TEST_F(SkyTest, CloudDomeDrawsTheWholeBallsPicture) {
  ASSERT_TRUE(ready());
  const Int w = 64, h = 64;
  Image clouds;
  ASSERT_TRUE(clouds.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  ASSERT_TRUE(clouds.lock(LockMode::Write));
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++) clouds.color(x, y, Color(Byte(30 * x), Byte(30 * y), 200, Byte(40 + 25 * ((x + y) % 8))));
  clouds.unlock();
  ImagePtr picture;
  picture = &clouds;
  LayeredClouds.set(2, picture);

  MeshBase ball, cap;
  ball.createBall(Ball(1, Vec(0, 0, 0)), COMP_NONE, 7);
  ball.reverse();
  CloudDome(cap);
  const Int faces = ball.tri.elms() + ball.quad.elms(), kept = cap.tri.elms() + cap.quad.elms();
  EXPECT_GT(kept, faces * 4 / 10);
  EXPECT_LT(kept, faces * 6 / 10);
  MeshRender whole;
  ASSERT_TRUE(whole.create(ball));

  Camera cam;
  cam.setFromAt(Vec(0, 1, 0), Vec(0, 1.2f, 10)).set();  // the horizon across the middle
  RenderTargetPtr color, linear;
  color.get(RenderTargetDesc(w, h, RenderTargetKind::RGBA));
  linear.get(RenderTargetDesc(w, h, RenderTargetKind::F32));
  linear->clearRT(Vec4(Display.viewMain.range * 0.5f, 0, 0, 0));
  auto draw = [&](Bool soft) {
    Renderer.rtColor = color;
    Renderer.rtDepth = Renderer.rtMainDepth;
    Renderer.rtLinearDepth = soft ? linear : RenderTargetPtr();
    if (MainShader.images.Pos) MainShader.images.Pos->set(Renderer.rtLinearDepth);
    Renderer.setTargets(color, nullptr, nullptr, nullptr, Renderer.rtDepth, true);
    color->clearRT(Vec4(0.1f, 0.2f, 0.3f, 1));
    Display.clearDS(0);
    LayeredClouds.drawLayers();
    std::vector<Color> p;
    if (!color->lockRead()) return p;
    for (Int y = 0; y < h; y++)
      for (Int x = 0; x < w; x++) p.push_back(color->color(x, y));
    color->unlock();
    return p;
  };
  for (Bool soft : {false, true}) {
    std::vector<Color> from_cap = draw(soft);
    Swap(LayeredClouds.dome, whole);
    std::vector<Color> from_ball = draw(soft);
    Swap(LayeredClouds.dome, whole);
    ASSERT_EQ(from_cap.size(), size_t(w * h));
    EXPECT_TRUE(from_cap == from_ball) << "soft " << soft;
    Int changed = 0;
    for (const Color& c : from_cap) changed += c != Color(26, 51, 77, 255);
    EXPECT_GT(changed, w * h / 8) << "the clouds were drawn, soft " << soft;
  }
  Renderer.rtColor.clear();
  Renderer.rtDepth.clear();
  Renderer.rtLinearDepth.clear();
  if (MainShader.images.Pos) MainShader.images.Pos->set(nullptr);
  LayeredClouds.set(0, ImagePtr());
  LayeredClouds.layers[0].image = LayeredClouds.layers[1].image = nullptr;
}
