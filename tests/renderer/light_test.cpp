// The frame's lights: what the add operations keep, the limit and its
// order, fading by owner, the shadow test, the forward technique entries
// and what reaches the shaders.

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "renderer/camera.h"
#include "renderer/draw_queue.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer_fixture.h"
#include "tests/mesh/anim_fixtures.h"

using namespace ZR;

namespace {

class Lights : public RendererTest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    FrameLights.clear();
  }
  void TearDown() override {
    FrameLights.clear();
    Display.maxLights(0);
    Display.shadowMode(1);
    Display.volumetricLights = false;
    Renderer.extraLight = false;
    Fixture::TearDown();
  }
  // The display with the camera at the origin looking along +Z.
  Bool ready() {
    if (!start()) return false;
    Camera cam;
    cam.setPosDir(Vec(0, 0, 0), Vec(0, 0, 1)).set();
    return true;
  }
};

LightPoint Point(Flt power, const Vec& pos, const Vec& color = Vec(1, 1, 1)) {
  return LightPoint{power, 0, 0, pos, color};
}

} // namespace

// Lights too weak to show, or off screen, are not added; a point light's
// sphere reaches Sqrt(power x 31.874998).
TEST_F(Lights, AddedWhenTheyCanShow) {
  ASSERT_TRUE(ready());
  EXPECT_NEAR(LightPointRange(1), 5.65f, 0.005f);
  struct Case {
    CChar8* what;
    void (*add)();
    Int added;
  } cases[] = {
      {"point 0.0001", [] { Point(1, Vec(0, 0, 5), Vec(0.0001f)).add(); }, 0},
      {"point 0.001", [] { Point(1, Vec(0, 0, 5), Vec(0.001f, 0, 0)).add(); }, 1},
      {"point behind the camera", [] { Point(1, Vec(0, 0, -20)).add(); }, 0},
      {"square light", [] { LightSqr{2, 0, 0, Vec(1, 0, 4), Vec(1, 1, 1)}.add(); }, 1},
      {"directional 0.0002", [] { LightDir{Vec(0, -1, 0), Vec(0.0002f), 0, 0, 0}.add(); }, 0},
      {"directional 0.001", [] { LightDir{Vec(0, -1, 0), Vec(0.001f), 0, 0, 0}.add(); }, 1},
      {"cone ahead", [] { LightCone(10, Vec(0, 0, 2), Vec(0, 0, 1), Vec(1, 1, 1)).add(); }, 1},
      {"cone behind, facing away", [] { LightCone(5, Vec(0, 0, -2), Vec(0, 0, -1), Vec(1, 1, 1)).add(); }, 0},
  };
  for (const Case& c : cases) {
    FrameLights.clear();
    c.add();
    EXPECT_EQ(FrameLights.elms(), c.added) << c.what;
  }
  FrameLights.clear();
  Point(1, Vec(0, 0, 10)).add();
  ASSERT_EQ(FrameLights.elms(), 1);
  const Light& l = FrameLights[0];
  EXPECT_EQ(l.kind, LIGHT_POINT);
  EXPECT_LT(l.rect.max.x - l.rect.min.x, Display.viewRect().max.x - Display.viewRect().min.x) << "a part of the view";
  Rect again;
  ASSERT_TRUE(l.screenRect(again));
  EXPECT_EQ(again.min, l.rect.min);

  FrameLights.clear();
  Renderer.extraLight = true;  // the forward pass queueing again adds no light
  Point(1, Vec(0, 0, 5)).add();
  LightDir{Vec(0, -1, 0), Vec(1), 0, 0, 0}.add();
  EXPECT_EQ(FrameLights.elms(), 0);
}

// Shadows: shadow mode on, a perspective view, not the simple type, and
// (point, square and cone lights) an opacity above 0.01, clamped to 1.
TEST_F(Lights, ShadowTest) {
  ASSERT_TRUE(ready());
  struct Case {
    CChar8* what;
    Int type, shadow_mode;
    Flt opacity;
    Bool shadow;
    Flt stored;
  } cases[] = {
      {"opacity 0.005", RT_DEFERRED, 1, 0.005f, false, 0}, {"opacity 1.5", RT_DEFERRED, 1, 1.5f, true, 1},
      {"opacity 0.5", RT_FORWARD, 1, 0.5f, true, 0.5f},    {"simple type", RT_SIMPLE, 1, 1, false, 0},
      {"shadows off", RT_DEFERRED, 0, 1, false, 0},
  };
  for (const Case& c : cases) {
    Renderer.type = c.type;
    Display.shadowMode(c.shadow_mode);
    FrameLights.clear();
    Point(1, Vec(0, 0, 5)).add(c.opacity);
    LightDir{Vec(0, -1, 0), Vec(1), 0, 0, 0}.add(true);
    ASSERT_EQ(FrameLights.elms(), 2);
    EXPECT_EQ(FrameLights[0].shadow, c.shadow) << c.what;
    EXPECT_EQ(FrameLights[0].shadow_opacity, c.stored) << c.what;
    EXPECT_EQ(FrameLights[1].shadow, c.type != RT_SIMPLE && c.shadow_mode != 0) << c.what << ", directional";
  }
  Renderer.type = RT_DEFERRED;
}

// A limit of 2 keeps the directional light, then the point light nearer the
// camera's look-at point, in that order; a limit of 0 keeps everything.
TEST_F(Lights, LimitKeepsDirectionalThenNearest) {
  ASSERT_TRUE(ready());
  ActiveCamera.at.set(0, 0, 5);
  Point(1, Vec(0, 0, 8)).add();  // squared distance 9
  LightDir{Vec(0, -1, 0), Vec(0.8f, 0.5f, 0.1f), 0, 0, 0}.add();
  Point(1, Vec(1, 0, 5)).add();  // squared distance 1
  Display.maxLights(2);
  LimitLights();
  ASSERT_EQ(FrameLights.elms(), 2);
  EXPECT_EQ(FrameLights[0].kind, LIGHT_DIR);
  EXPECT_EQ(FrameLights[1].kind, LIGHT_POINT);
  EXPECT_EQ(FrameLights[1].point.pos, Vec(1, 0, 5));

  FrameLights.clear();
  static LightPoint owners[300];
  for (Int i = 0; i < 300; i++) {
    owners[i] = Point(1, Vec(Flt(i % 10) - 5, 0, 5 + Flt(i / 10)));
    owners[i].add(1, &owners[i]);
  }
  ASSERT_EQ(FrameLights.elms(), 300);
  Display.maxLights(0);
  LimitLights();
  ASSERT_EQ(FrameLights.elms(), 300);
  for (const Light& l : FrameLights) EXPECT_EQ(l.point.power, 1) << "no fading without a limit";
}

// An owned light fades in by 3 x the frame's time step per frame (0.05 at
// 60 frames a second), is whole after a third of a second, and starts again
// from zero after a frame without it.
TEST_F(Lights, OwnedLightsFadeIn) {
  ASSERT_TRUE(ready());
  ZR::test::FrameClock clock(1.0f / 60);
  Display.maxLights(8);
  static Byte owner, other;
  auto frame = [](Bool with) {
    FrameLights.clear();
    if (with) Point(1, Vec(0, 0, 5)).add(1, &owner);
    LightDir{Vec(0, -1, 0), Vec(1, 0.5f, 0.5f), 0, 0, 0}.add(false, &other);
    LimitLights();
    return with ? FrameLights[0].point.power : -1.0f;
  };
  struct Step {
    Int frames;
    Bool with;
    Flt power;  // after the last of them
  } steps[] = {{1, true, 0.05f}, {1, true, 0.1f}, {18, true, 1}, {5, true, 1}, {1, false, -1}, {1, true, 0.05f}};
  for (const Step& s : steps) {
    Flt power = 0;
    for (Int i = 0; i < s.frames; i++) power = frame(s.with);
    EXPECT_NEAR(power, s.power, 1e-4f) << s.frames << " frames";
  }
  EXPECT_EQ(FrameLights[1].dir.color, Vec(1, 0.5f, 0.5f)) << "the directional light has faded in meanwhile";
}

// The brightest directional light comes first; ties go to the later one.
TEST_F(Lights, BrightestDirectionalFirst) {
  ASSERT_TRUE(ready());
  Point(1, Vec(0, 0, 5)).add();
  LightDir{Vec(0, -1, 0), Vec(0.3f), 0, 0, 0}.add();
  LightDir{Vec(1, -1, 0), Vec(0.8f, 0, 0), 0, 0, 0}.add();
  LightDir{Vec(0, -1, 1), Vec(0, 0.8f, 0), 0, 0, 0}.add();
  BrightestDirFirst();
  EXPECT_EQ(FrameLights[0].dir.color, Vec(0, 0.8f, 0));
  EXPECT_EQ(FrameLights[3].kind, LIGHT_POINT);
}

// The forward entry of each light (ForwardEntry; the byte offsets of a
// technique table are 4 + 4 x entry): a directional light with 3 cascades
// entry 4 (offset 20), without shadows 1 (offset 8).
TEST_F(Lights, ForwardEntries) {
  Light l;
  std::memset(static_cast<void*>(&l), 0, sizeof(l));
  struct Case {
    Int kind;
    Bool shadow;
    Int cascades, entry, offset;
  } cases[] = {{LIGHT_DIR, true, 3, 4, 20},     {LIGHT_DIR, false, 3, 1, 8},    {LIGHT_DIR, true, 0, 2, 12},
               {LIGHT_DIR, true, 6, 7, 32},     {LIGHT_DIR, true, 9, 7, 32},    {LIGHT_POINT, false, 0, 8, 36},
               {LIGHT_POINT, true, 0, 9, 40},   {LIGHT_SQR, false, 0, 10, 44},  {LIGHT_SQR, true, 0, 11, 48},
               {LIGHT_CONE, false, 0, 12, 52},  {LIGHT_CONE, true, 0, 13, 56}};
  for (const Case& c : cases) {
    l.kind = c.kind;
    Int entry = ForwardLightEntry(l, c.shadow, c.cascades);
    EXPECT_EQ(entry, c.entry) << c.kind << " " << c.cascades;
    EXPECT_EQ(4 + 4 * entry, c.offset);
  }
}

// What a light uploads: positions and directions in the camera's space, the
// glow times the shadow's opacity, the cone's falloff as -1 / f and 1 / f.
TEST_F(Lights, ShaderBlocks) {
  ASSERT_TRUE(ready());
  Matrix camera;
  camera.setPosDir(Vec(1, 2, 3), Vec(1, 0, 0));  // looking along +X
  auto read = [](ShaderParam* p, Int i) {
    Vec v;
    std::memcpy(&v, p->data + 16 * i, sizeof(v));
    return v;
  };
  const MainShaderClass::Params& p = MainShader.params;

  Light l;
  std::memset(static_cast<void*>(&l), 0, sizeof(l));
  l.kind = LIGHT_POINT;
  l.shadow_opacity = 0.5f;
  l.point = Point(2, Vec(5, 2, 3), Vec(1, 0.5f, 0));
  l.point.vol = 0.8f;
  l.setShaderParams(camera);
  EXPECT_EQ(read(p.Light_point, 0), Vec(2, 0.4f, 0));
  EXPECT_TRUE(Equal(read(p.Light_point, 1), Vec(0, 0, 4), 1e-5f)) << "4 ahead of the camera";
  EXPECT_EQ(read(p.Light_point, 2), Vec(1, 0.5f, 0));

  l.kind = LIGHT_DIR;
  l.dir = LightDir{Vec(2, 0, 0), Vec(1, 1, 1), 0.25f, 3, 4};
  l.setShaderParams(camera);
  EXPECT_TRUE(Equal(read(p.Light_dir, 0), Vec(0, 0, -1), 1e-5f)) << "towards the light, unit";
  EXPECT_EQ(read(p.Light_dir, 2), Vec(0.25f, 3, 4));

  l.kind = LIGHT_CONE;
  l.cone = LightCone(10, Vec(1, 2, 3), Vec(1, 0, 0), Vec(1, 1, 1), 0.6f);
  l.cone.falloff = 0;
  l.setShaderParams(camera);
  EXPECT_TRUE(Equal(read(p.Light_cone, 1), Vec(0, 0, 1), 1e-5f)) << "the axis";
  EXPECT_EQ(read(p.Light_cone, 3), Vec(1, 10, 0.3f));
  EXPECT_EQ(read(p.Light_cone, 4).x, -1 / 0.0000005f);
}

// The volumetric lights' group points into a shader file, which goes with
// the display's shaders: a restarted display (volumetric lights on) loads
// it again instead of drawing through the deleted one.
TEST_F(Lights, VolumetricGroupLoadsAgainAfterARestart) {
  ASSERT_TRUE(ready());
  Display.volumetricLights = true;
  VolumetricLights.load();
  ASSERT_NE(VolumetricLights.shader, nullptr);
  ASSERT_NE(VolumetricLights.Volumetric, nullptr);
  Display.del();
  EXPECT_EQ(VolumetricLights.shader, nullptr);
  EXPECT_EQ(VolumetricLights.Volumetric, nullptr);
  EXPECT_EQ(VolumetricLights.VolDir[0][0], nullptr);
  ASSERT_TRUE(Display.create());
  Renderer.setMainTargets();
  VolumetricLights.load();
  ASSERT_NE(VolumetricLights.Volumetric, nullptr);
  EXPECT_EQ(VolumetricLights.Volumetric, VolumetricLights.shader->findTech("Volumetric"));
}
