// Shadow maps: the cascades' splits and tiles, the counts the split setting
// gives in each render type, how much the point and cone maps shrink, the
// texel grid of a moving camera, and the depth the atlas holds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "graphics/display.h"
#include "graphics/shader.h"
#include "mesh/mesh_shader.h"
#include "renderer/camera.h"
#include "renderer/draw_queue.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer/shadow_map.h"
#include "light_scene.h"
#include "renderer_fixture.h"

using namespace ZR;

namespace {

class Shadows : public RendererTest::Fixture {
 protected:
  void TearDown() override {
    Display.shadowMapSplits(6);
    Display.shadowSplitFunc = nullptr;
    Display.rendererScales[2] = Display.rendererScales[3] = 1;
    Fixture::TearDown();
  }
  // The display with the scene's camera; the frame's shadow range.
  Bool ready() {
    if (!start(256, 256)) return false;
    RendererTest::LightScene::SetCamera();
    Renderer.shdRange = Display.viewMain.range;
    return true;
  }
  // The views of a sun's shadow, made as the frame would (no casters).
  Int sunViews(Bool apply = false) {
    std::memset(static_cast<void*>(&CurrentLight), 0, sizeof(CurrentLight));
    CurrentLight.kind = LIGHT_DIR;
    CurrentLight.rect = Display.viewRect();
    Int cascades = 0;
    RenderDirShadow(Vec(0.6f, -1, 0.4f), apply, &cascades);
    return cascades;
  }
};

// Where a world point falls in view v of the atlas, in texels.
Vec2 Texel(Int v, const Vec& p) {
  const Matrix4& m = ShadowViews[v].world_to_atlas;
  Flt in[4] = {p.x, p.y, p.z, 1}, out[4] = {};
  for (Int c = 0; c < 4; c++)
    for (Int r = 0; r < 4; r++) out[c] += in[r] * m.m[r][c];
  Int s = Renderer.shadowMapSize;
  return Vec2(out[0] / out[3] * 2 * s, out[1] / out[3] * 3 * s);
}

} // namespace

// With 4 cascades and no split function: f(0.25) = 0.01687, f(0.5) =
// 0.11028, f(0.75) = 0.39355, f(1) = 1; a split function replaces the curve.
TEST_F(Shadows, SplitFractions) {
  const Flt expected[] = {0, 0.01687f, 0.11028f, 0.39355f, 1};
  for (Int i = 0; i <= 4; i++) EXPECT_NEAR(ShadowSplit(i, 4), expected[i], 5e-6f) << i;
  Display.shadowSplitFunc = [](Int i, Int n) { return Flt(i) / n; };
  EXPECT_FLOAT_EQ(ShadowSplit(1, 4), 0.25f);
  EXPECT_FLOAT_EQ(ShadowSplit(4, 4), 1);
}

// Cascade i lands in tile {4, 5, 0, 1, 2, 3}[i]; the split setting gives
// its count in deferred rendering and the even count above it in forward
// rendering.
TEST_F(Shadows, CascadesTilesAndCounts) {
  ASSERT_TRUE(ready());
  Int s = Renderer.shadowMapSize;
  ASSERT_GT(s, 0);
  const Int tiles[] = {4, 5, 0, 1, 2, 3};
  EXPECT_EQ(std::memcmp(ShadowCascadeTile, tiles, sizeof(tiles)), 0);
  EXPECT_EQ(sunViews(), 6);
  for (Int i = 0; i < 6; i++) {
    const RectI& r = ShadowViews[i].rect;
    EXPECT_EQ(r.min.x, (tiles[i] & 1) * s) << i;
    EXPECT_EQ(r.min.y, (tiles[i] >> 1) * s) << i;
    EXPECT_EQ(r.max.x - r.min.x, s) << i;
  }
  struct Case {
    Int setting, type, cascades;
  } cases[] = {{3, RT_DEFERRED, 3}, {3, RT_FORWARD, 4}, {0, RT_DEFERRED, 1}, {0, RT_FORWARD, 2}, {9, RT_FORWARD, 6}};
  for (const Case& c : cases) {
    Display.shadowMapSplits(Byte(c.setting));
    Renderer.type = c.type;
    EXPECT_EQ(sunViews(), c.cascades) << c.setting << " in type " << c.type;
  }
  Renderer.type = RT_DEFERRED;
  Display.shadowMode(0);
  EXPECT_EQ(sunViews(), 0) << "no shadows";
  EXPECT_EQ(RenderPointShadow(5, Vec(0, 1, 5), false), 0);
  Display.shadowMode(1);
}

// A light over the whole view with a reduce factor of 1 keeps whole tiles;
// a tiny one keeps faces of 2 texels; the cone's area halves with the
// second factor 1.
TEST_F(Shadows, ShrinkWithScreenCover) {
  ASSERT_TRUE(ready());
  Int s = Renderer.shadowMapSize;
  const Rect& view = Display.viewRect();
  Rect tiny(0, 0, 0.0001f, 0.0001f);
  EXPECT_EQ(ShadowShrinkPoint(view), 0);
  EXPECT_EQ(s - 2 * ShadowShrinkPoint(tiny), 2);
  Display.rendererScales[2] = 0.5f;
  EXPECT_EQ(ShadowShrinkPoint(view), s / 2 - Round(0.5f * s / 2));
  Display.rendererScales[2] = 1;
  EXPECT_EQ(ShadowShrinkCone(view), s / 2);
  EXPECT_EQ(ShadowShrinkCone(tiny), s - 1);

  std::memset(static_cast<void*>(&CurrentLight), 0, sizeof(CurrentLight));
  CurrentLight.kind = LIGHT_POINT;
  CurrentLight.rect = tiny;
  ASSERT_EQ(RenderPointShadow(3, Vec(0, 1, 5), false), SHADOW_MADE);
  ASSERT_EQ(ShadowViewCount, 6);
  const RectI& r = ShadowViews[0].rect;
  EXPECT_EQ(r.max.x - r.min.x, 2) << "the +z face in tile 4, 2 texels wide";
  EXPECT_EQ(r.min.x, s / 2 - 1);
}

// A camera moved by less than a texel keeps every cascade's texel grid: a
// world point keeps its place within its texel, to 1/16 of one (a view
// stands 8 shadow ranges back along the light, and its position in world
// units rounds to some 1/40 of a texel).
TEST_F(Shadows, TexelGridStaysWhileTheCameraMoves) {
  ASSERT_TRUE(ready());
  const Vec points[] = {Vec(0, 0, 3), Vec(2, 0.5f, 8), Vec(-10, 0, 40)};
  Vec2 before[6][3];
  Int n = sunViews();
  for (Int v = 0; v < n; v++)
    for (Int k = 0; k < 3; k++) before[v][k] = Texel(v, points[k]);
  for (Flt move : {0.0007f, -0.0011f, 0.0023f}) {
    Camera cam = ActiveCamera;
    cam.matrix.pos += Vec(move, move * 0.5f, -move);
    cam.set();
    ASSERT_EQ(sunViews(), n);
    for (Int v = 0; v < n; v++)
      for (Int k = 0; k < 3; k++) {
        Vec2 d = Texel(v, points[k]) - before[v][k];
        EXPECT_NEAR(d.x, Round(d.x), 1.0f / 16) << "cascade " << v << ", point " << k;
        EXPECT_NEAR(d.y, Round(d.y), 1.0f / 16) << "cascade " << v << ", point " << k;
      }
  }
}

// The box drawn into the sun's first cascade: read back, tile 4 holds the
// depth its matrix gives the box's top, and the cleared depth beside it.
TEST_F(Shadows, AtlasHoldsTheBoxDepthInTile4) {
  ASSERT_TRUE(ready());
  Renderer.setType(RT_DEFERRED);
  RendererTest::LightScene scene;
  scene.chooseTechniques();
  RendererTest::LightScene::Current = &scene;
  Renderer.renderCallback = [] {
    RendererTest::LightScene& s = *RendererTest::LightScene::Current;
    if (Renderer.mode != RM_SHADOW) return;
    Ptr tech = GetDefaultShader(10, &s.material, s.box.render.components, 0, false);
    QueueShadow(s.box, s.material, *static_cast<ShaderTech*>(tech), s.box_matrix);
  };
  Camera cam;
  cam.setFromAt(Vec(0, 1.5f, 3.5f), Vec(0, 0.5f, 5)).set();  // the box within cascade 0
  Display.shadowMapSplits(2);
  sunViews();
  Renderer.renderCallback = nullptr;
  RendererTest::LightScene::Current = nullptr;

  // Read back through a copy of the depth into a float target.
  Int s = Renderer.shadowMapSize;
  RenderTargetPtr copy;
  copy.get(RenderTargetDesc(2 * s, 3 * s, RenderTargetKind::F32));
  Renderer.setTargets(copy, nullptr, nullptr, nullptr, nullptr, false);
  Display.alpha(AlphaMode::Off);
  Display.depth(false);
  ASSERT_TRUE(tech("Combine")->draw(&Renderer.shadowMap));
  Display.depth(true);
  ASSERT_TRUE(copy->lockRead());
  Vec top(0, 1, 5), away(8, 0, 40);
  Vec2 t = Texel(0, top), a = Texel(0, away);
  const Matrix4& m = ShadowViews[0].world_to_atlas;
  Flt depth = top.x * m.m[0][2] + top.y * m.m[1][2] + top.z * m.m[2][2] + m.m[3][2];
  EXPECT_GE(t.x, 0);
  EXPECT_LT(t.x, s);
  EXPECT_GE(t.y, 2 * s);
  EXPECT_NEAR(copy->scalar(Int(t.x), Int(t.y)), depth, 0.002f) << "the box's top";
  if (a.x >= 0 && a.x < s && a.y >= 2 * s && a.y < 3 * s) {
    EXPECT_EQ(copy->scalar(Int(a.x), Int(a.y)), 1) << "nothing there";
  }
  copy->unlock();
}

// Within a frame a sun's cascades are drawn once: asked again for the same
// sun and camera they are used as the atlas holds them, until another
// light's views are drawn there, the camera moves or the frame ends.
TEST_F(Shadows, SunCascadesAreDrawnOnceAFrame) {
  ASSERT_TRUE(ready());
  Display.shadowMapSplits(4);
  static Int views;
  Renderer.renderCallback = [] { views += Renderer.mode == RM_SHADOW; };
  struct Case {
    CChar8* between;
    void (*run)();
    Int drawn;  // views drawn by the next ask
  } cases[] = {
      {"the same sun again", [] {}, 0},
      {"a point light's views", [] { RenderPointShadow(1, Vec(0, 1, 5), false); }, 4},
      {"the same sun again", [] {}, 0},
      {"the camera moved", [] {
         Camera cam = ActiveCamera;
         cam.matrix.pos.x += 0.5f;
         cam.set();
       }, 4},
      {"the frame's end", [] { ShadowCascadesKeep(false); }, 4},
      {"outside a frame", [] {}, 4},
  };
  ShadowCascadesKeep(true);
  views = 0;
  EXPECT_EQ(sunViews(), 4);
  EXPECT_EQ(views, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.between);
    c.run();
    views = 0;
    EXPECT_EQ(sunViews(), 4) << "the cascades the light is lit with";
    EXPECT_EQ(views, c.drawn);
  }
  Renderer.renderCallback = nullptr;
}
