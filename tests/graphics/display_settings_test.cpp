// The display's settings and their shader values, the screen's coordinates,
// the level-of-detail table, and the viewports with their projection and
// "Viewport" values, on the headless device where the device is needed.

#include <cmath>
#include <string>

#include "graphics/display_viewport.h"
#include "math/frustum.h"
#include "shader_fixture.h"

using namespace ZR;

namespace {

// Restores what these tests change on the display beyond the fixture's care.
class Settings : public ShaderTest::Fixture {
 protected:
  void SetUp() override {
    ShaderTest::Fixture::SetUp();
    proj_ = ProjMatrix;
    lod_ = LodCurrent;
    desktop_ = Application.desktop_size;
    work_ = Application.work_area;
    Application.desktop_size = IntVec2(1920, 1080);  // a 16:9 monitor
    Application.work_area = RectI(0, 0, 1920, 1040);
  }
  void TearDown() override {
    ShaderTest::Fixture::TearDown();
    Display.hdrContrast(0.2f).bloomScale(0.6f).grassRange(50).lod(1, 2, 2).shadowMode(1);
    Display.aspectOverride = false;
    Display.aspectRatio(0);
    Display.aspectMode(0);
    Display.viewMain = Display.viewActive = DisplayViewport();
    ProjMatrix = proj_;
    LodCurrent = lod_;
    Application.desktop_size = desktop_;
    Application.work_area = work_;
  }
  // The first float of a parameter as the shader buffer holds it.
  static const Flt* param(CChar8* name) {
    ShaderParam* p = FindShaderParam(name);
    EXPECT_TRUE(p && p->data) << name;
    return p && p->data ? reinterpret_cast<const Flt*>(p->data) : &zero_;
  }
  // "Main" with the parameters these tests read declared in full.
  Bool startWithParams() {
    ShaderTool::Build extra;
    for (CChar8* name : {"HdrContrast", "BloomScale", "BloomCut", "GrassRangeMulAdd", "Coords", "Viewport[5]"})
      extra.params.New() = name;
    return startWithMain(&extra);
  }

 private:
  static inline const Flt zero_ = 0;
  Matrix4 proj_;
  LodView lod_;
  IntVec2 desktop_;
  RectI work_;
};

/******************************************************************************/
// Settings

TEST_F(Settings, ClampsAndShaderValues) {
  ASSERT_TRUE(startWithParams());
  Display.hdrContrast(0);
  EXPECT_FLOAT_EQ(Display.hdrContrast(), 0.000035f);
  EXPECT_FLOAT_EQ(param("HdrContrast")[0], 1 / 0.000035f);

  Display.bloomCut(0.5f).bloomScale(2);
  EXPECT_FLOAT_EQ(param("BloomCut")[0], 1.0f);
  Display.bloomScale(-1);
  EXPECT_EQ(Display.bloomScale(), 0);
  EXPECT_EQ(param("BloomScale")[0], 0);
  EXPECT_EQ(param("BloomCut")[0], 0);

  Display.grassRange(10);  // fades from 8 to 10: (1 / 36, -64 / 36)
  EXPECT_FLOAT_EQ(param("GrassRangeMulAdd")[0], 1 / 36.0f);
  EXPECT_FLOAT_EQ(param("GrassRangeMulAdd")[1], -64 / 36.0f);
  Display.grassRange(0);
  EXPECT_EQ(param("GrassRangeMulAdd")[0], 0);
  EXPECT_EQ(param("GrassRangeMulAdd")[1], 1);
}

// Values stored before the device exists reach the shader when it starts.
TEST_F(Settings, StoredBeforeTheDeviceAndSentAtStart) {
  Display.hdrContrast(0.5f);
  ASSERT_TRUE(startWithParams());
  EXPECT_FLOAT_EQ(param("HdrContrast")[0], 2);
}

// A filtering degree stored before the device is limited to what the device
// does when the settings are applied at start.
TEST_F(Settings, TextureFilteringLimitedAtStart) {
  ASSERT_TRUE(start());
  ASSERT_EQ(Display.texFilter(), 8);
  Byte device = Display.maxAnisotropy;
  Display.maxAnisotropy = 2;  // a device that filters less
  Display.applySettings();
  EXPECT_EQ(Display.texFilter(), 2);
  Display.maxAnisotropy = device;
  Display.texFilter(8);
}

TEST_F(Settings, DensityFromAFactor) {
  Display.res.set(1000, 500);
  Display.density(0.5f);
  EXPECT_EQ(Display.density(), 63);
  Display.density(1.0f);
  EXPECT_EQ(Display.density(), 127);
  EXPECT_EQ(Display.renderRes, IntVec2(1000, 500));
  Display.density(2.0f);
  EXPECT_EQ(Display.density(), 255);
  EXPECT_EQ(Display.renderRes, IntVec2(2000, 1000));
  Display.density(0.5f);
  Display.maxTexSize = 1500;  // the factor 2 would need 2000 pixels
  Display.density(2.0f);
  EXPECT_EQ(Display.density(), 191);
  EXPECT_EQ(Display.renderRes, IntVec2(1500, 750));
  Display.density(-3.0f);
  EXPECT_EQ(Display.density(), 0);
}

/******************************************************************************/
// Screen coordinates

TEST_F(Settings, SixteenByNineSpansByAspectMode) {
  Display.modeTry(1600, 900, 0);  // a window of the monitor's shape
  ASSERT_TRUE(start());
  EXPECT_NEAR(Display.aspectRatio(), 16 / 9.0f, 1e-6);
  EXPECT_NEAR(Display.w(), 16 / 9.0f, 1e-5);
  EXPECT_FLOAT_EQ(Display.h(), 1);
  EXPECT_FLOAT_EQ(Display.pixelAspect(), 1);
  Display.aspectMode(1);
  EXPECT_FLOAT_EQ(Display.w(), 1);
  EXPECT_NEAR(Display.h(), 0.5625f, 1e-6);
  Display.aspectMode(2);  // the smaller side, the height, is 1
  EXPECT_FLOAT_EQ(Display.h(), 1);

  Display.aspectMode(0);
  // The window's top left and bottom right pixels, and back.
  EXPECT_EQ(Display.pixelToScreen(Vec2(0, 0)), Vec2(-Display.w(), 1));
  Vec2 p = Display.screenToPixel(Vec2(Display.w(), -1));
  EXPECT_NEAR(p.x, 1600, 1e-3);
  EXPECT_NEAR(p.y, 900, 1e-3);
  EXPECT_EQ(Display.screenToPixelI(Vec2(0, 0)), IntVec2(800, 450));
  Rect uv = Display.screenToUV(Rect(-Display.w(), 0, 0, 1));
  EXPECT_NEAR(uv.min.x, 0, 1e-6);
  EXPECT_NEAR(uv.min.y, 0, 1e-6);
  EXPECT_NEAR(uv.max.x, 0.5f, 1e-6);
  EXPECT_NEAR(uv.max.y, 0.5f, 1e-6);
  Vec2 w = Display.windowPixelToScreen(IntVec2(1599, 899));
  EXPECT_NEAR(w.x, Display.w(), 1e-5);
  EXPECT_NEAR(w.y, -1, 1e-5);

  // Half-way between pixels 800 and 801 aligns to the lower one; a shade
  // past it to the upper.
  Flt upp = Display.unitsPerPixel().x;
  EXPECT_NEAR(Display.screenAlignedToPixel(Vec2(0.5f * upp, 0)).x, 0, 1e-6);
  EXPECT_NEAR(Display.screenAlignedToPixel(Vec2(0.51f * upp, 0)).x, upp, 1e-6);
  Rect r(0.3f * upp, 0, 2.3f * upp, 1);
  Display.screenAlignToPixel(r);
  EXPECT_NEAR(r.min.x, 0, 1e-6);
  EXPECT_NEAR(r.max.x, 2 * upp, 1e-6);
}

/******************************************************************************/
// Level of detail

TEST_F(Settings, LevelOfDetailTable) {
  Display.viewMain.setFov(Vec2(1.2f, 1.2f), FovMode::Y);
  Display.lod(1.5f, 2, 3);
  Flt v2 = Sqr(std::tan(0.6f) * 1.3032254f);
  const Flt factors[4] = {1.5f, 4.5f, 3, 9};  // none, mirror, shadow, both
  for (Int i = 0; i < 4; i++) EXPECT_NEAR(Display.lodTable(i), Sqr(factors[i]) * v2, 1e-4) << i;

  RendererSeam.mirror = true;
  Display.lodSetCurrentFactor();
  EXPECT_FLOAT_EQ(LodCurrent.factor, Display.lodTable(1));
  static Int mode;
  mode = RENDER_MODE_SHADOW;
  RendererSeam.renderMode = [] { return mode; };
  Display.lodSetCurrentFactor();
  EXPECT_FLOAT_EQ(LodCurrent.factor, Display.lodTable(3));

  Display.lod(-1, 1, 1);
  EXPECT_EQ(Display.lodTable(0), 0);
  Display.viewMain.setFov(Vec2(4, 4), FovMode::OrthoY);
  Display.lod(1, 1, 1);  // orthographic: the view factor is the size x 1.4
  EXPECT_NEAR(Display.lodTable(0), Sqr(Display.viewFov() * 1.4f), 1e-4);
}

/******************************************************************************/
// Viewports

TEST_F(Settings, SetRectClampsToTheTarget) {
  RendererSeam.target_size = IntVec2(100, 50);
  struct Case {
    RectI asked, got;
    Bool full;
  } cases[] = {
      {{-5, -5, 200, 80}, {0, 0, 100, 50}, true},
      {{10, 5, 300, 20}, {10, 5, 100, 20}, false},
      {{150, 60, 120, 40}, {99, 49, 100, 49}, false},
      {{0, 0, 100, 50}, {0, 0, 100, 50}, true},
  };
  for (const Case& c : cases) {
    DisplayViewport v;
    v.setRect(c.asked);
    EXPECT_EQ(v.rect.min, c.got.min);
    EXPECT_EQ(v.rect.max, c.got.max);
    EXPECT_EQ(v.full, c.full);
  }
}

TEST_F(Settings, FieldOfViewModesAndProjection) {
  RendererSeam.target_size = IntVec2(1600, 900);
  Display.aspectOverride = true;
  DisplayViewport v;
  v.set(RectI(0, 0, 1600, 900), 0.1f, 50, Vec2(0, 1.309f), FovMode::Y);
  EXPECT_NEAR(v.fov.x, 2 * std::atan(std::tan(0.6545f) * 16 / 9), 1e-5);
  EXPECT_NEAR(v.fovTan.y, std::tan(0.6545f), 1e-5);
  v.setFov(Vec2(1.309f, 0), FovMode::X);
  EXPECT_NEAR(v.fov.y, 2 * std::atan(std::tan(0.6545f) * 9 / 16), 1e-5);

  v.setFov(Vec2(0, 1.309f), FovMode::Y);
  v.setProjMatrix(false);
  const Matrix4& m = ProjMatrix;
  EXPECT_NEAR(m.m[0][0], 1 / v.fovTan.x, 1e-5);
  EXPECT_NEAR(m.m[1][1], 1 / v.fovTan.y, 1e-5);
  EXPECT_FLOAT_EQ(m.m[2][2], 50 / 49.9f);
  EXPECT_FLOAT_EQ(m.m[3][2], -50 / 49.9f * 0.1f);
  EXPECT_EQ(m.m[2][3], 1);
  EXPECT_EQ(m.m[3][3], 0);
  // Depth 0 at the near plane and 1 at the far one.
  auto depth = [&](Flt z) { return (z * m.m[2][2] + m.m[3][2]) / (z * m.m[2][3] + m.m[3][3]); };
  EXPECT_NEAR(depth(0.1f), 0, 1e-6);
  EXPECT_NEAR(depth(50), 1, 1e-6);

  Display.shadowMode(2);  // cascades drawn to 16 times the range
  v.setProjMatrix(false);
  EXPECT_FLOAT_EQ(m.m[2][2], 800 / 799.9f);
  Display.shadowMode(1);

  v.setFov(Vec2(0, 3), FovMode::OrthoY);
  EXPECT_FLOAT_EQ(v.fov.x, 3 * 16 / 9.0f);
  EXPECT_EQ(v.fovTan, v.fov);
  v.setProjMatrix(true);
  EXPECT_FLOAT_EQ(m.m[0][0], 1 / v.fov.x);
  EXPECT_FLOAT_EQ(m.m[1][1], 1 / 3.0f);
  EXPECT_FLOAT_EQ(m.m[2][2], 1 / 50.0f);
  EXPECT_EQ(m.m[3][2], 0);
  EXPECT_EQ(m.m[2][3], 0);
  EXPECT_EQ(m.m[3][3], 1);
  EXPECT_EQ(FrustumViewCurrent.fov_mode, FovMode::OrthoY);
}

TEST_F(Settings, ViewportParameterPairs) {
  ASSERT_TRUE(startWithParams());
  RendererSeam.target_size = IntVec2(200, 100);
  DisplayViewport v;
  v.set(RectI(20, 10, 120, 60), 0.5f, 80, Vec2(1, 1), FovMode::XY);
  Flt tx = v.fovTan.x, ty = v.fovTan.y, du = 0.5f, dv = 0.5f, umin = 0.1f, vmin = 0.1f;
  auto check = [&](Flt k) {
    const Flt want[24] = {0.5f,
                          80,
                          20.5f / 200,
                          10.5f / 100,
                          119.5f / 200,
                          59.5f / 100,
                          70 / 200.0f,
                          35 / 100.0f,
                          du,
                          dv,
                          du / tx,
                          dv / ty,
                          2 * tx,
                          -2 * ty,
                          -tx - k,
                          ty,
                          2 * tx / du,
                          -2 * ty / dv,
                          -(umin / du + 0.5f) * 2 * tx - k,
                          (vmin / dv + 0.5f) * 2 * ty,
                          du / 2,
                          -dv / 2,
                          du / 2 + umin,
                          dv / 2 + vmin};
    for (Int i = 0; i < 24; i++) {  // each pair as an element: the shaders' layout may pad them
      const Flt* got = param(("Viewport[" + std::to_string(i / 2) + "]").c_str());
      EXPECT_NEAR(got[i & 1], want[i], 1e-5) << "pair " << i / 2;
    }
  };
  v.setShader(nullptr);
  check(0);
  Flt eye = 0.3f;
  v.setShader(&eye);
  check(2 * tx / du * 0.3f * 0.25f);
}

// A viewport smaller than the target keeps screen points in place: "Coords"
// maps the screen onto the viewport's part of clip space.
TEST_F(Settings, CoordsOfAPartialViewport) {
  Display.modeTry(1600, 900, 0);
  ASSERT_TRUE(startWithParams());
  const Flt* c = param("Coords");
  EXPECT_NEAR(c[0], 1 / Display.w(), 1e-6);
  EXPECT_NEAR(c[1], 1, 1e-6);
  EXPECT_EQ(c[2], 0);
  RectI half(800, 0, 1600, 450);  // the top right quarter
  Display.viewRectPixels(&half);
  EXPECT_FALSE(Display.viewActive.full);
  // The screen's top right corner stays the clip corner (1, 1).
  EXPECT_NEAR(Display.w() * c[0] + c[2], 1, 1e-5);
  EXPECT_NEAR(1 * c[1] + c[3], 1, 1e-5);
  // The screen's centre is the viewport's bottom left.
  EXPECT_NEAR(c[2], -1, 1e-5);
  EXPECT_NEAR(c[3], -1, 1e-5);
  Display.viewReset();
  EXPECT_TRUE(Display.viewActive.full);
  EXPECT_EQ(c[2], 0);
}

} // namespace
