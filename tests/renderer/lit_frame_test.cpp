// Whole lit frames through `Renderer.render` at 1920 x 1080 in each render
// type, with the build's shader files: a box on a plane under a sun, four
// point lights, a decal. Each frame is saved under screenshots/renderer/.
// Levels are lumas of the main colour target (0..255).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/file.h"
#include "graphics/display.h"
#include "image/image.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "tools/material/material_writer.h"
#include "light_scene.h"
#include "renderer_fixture.h"

using namespace ZR;

namespace {

using LitFrame = RendererTest::Fixture;

constexpr Int W = 1920, H = 1080;
constexpr Int Types[] = {RT_DEFERRED, RT_FORWARD, RT_SIMPLE};

std::string Name(CChar8* what, Int type) {
  return std::string(what) + (type == RT_DEFERRED ? "Deferred" : type == RT_FORWARD ? "Forward" : "Simple");
}

IntVec2 PixelOf(const Vec& p) {
  Vec2 s;
  PosToScreen(p, s);
  return Renderer.screenToPixel(Rect(s.x, s.y, s.x, s.y)).min;
}

// Whether the way from p towards the sun (travelling along dir) meets the
// scene's box (-0.5..0.5, 0..1, 4.5..5.5).
Bool InBoxShadow(const Vec& p, const Vec& dir) {
  for (Flt t = 0.01f; t < 10; t += 0.01f) {
    Vec q = p - dir * t;
    if (q.x > -0.5f && q.x < 0.5f && q.y > 0 && q.y < 1 && q.z > 4.5f && q.z < 5.5f) return true;
  }
  return false;
}

class LitScene : public LitFrame {
 protected:
  Int luma(const Vec& p) {
    IntVec2 at = PixelOf(p);
    Color c = pixel(at.x, at.y);
    return (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
  }
  void frame(RendererTest::LightScene& scene, Int type, CChar8* shot) {
    Renderer.setType(type);
    RendererTest::LightScene::SetCamera();
    scene.render();
    saveScreenshot(Name(shot, type).c_str());
  }
};

} // namespace

// Faces towards the sun are brighter; the box's shadow, where it falls on
// the plane by a projection on the CPU, is darker than the open plane,
// except in the simple type, which draws no shadows. Deferred and forward
// agree within 6 levels.
TEST_F(LitScene, SunLitBoxShadowsThePlane) {
  ASSERT_TRUE(start(W, H));
  Display.bloomScale(0);
  RendererTest::LightScene scene;
  Vec dir = scene.sun_light.dir;
  const Vec shadowed(0.75f, 0, 5.6f), open(-3, 0, 6);
  ASSERT_TRUE(InBoxShadow(shadowed, dir));
  ASSERT_FALSE(InBoxShadow(open, dir));
  const Vec top(0, 1, 5), front(0, 0.5f, 4.5f);
  Int levels[3][4];
  for (Int i = 0; i < 3; i++) {
    frame(scene, Types[i], "SunLitBox");
    Int* l = levels[i];
    l[0] = luma(top), l[1] = luma(front), l[2] = luma(shadowed), l[3] = luma(open);
    EXPECT_GT(l[0], l[1] + 20) << Name("", Types[i]) << ": the top faces the sun, the front hardly";
    if (Types[i] == RT_SIMPLE) {
      EXPECT_NEAR(l[2], l[3], 2) << "no shadows in the simple type";
    } else {
      EXPECT_LT(l[2], l[3] - 20) << Name("", Types[i]) << ": the box's shadow";
    }
  }
  for (Int k = 0; k < 4; k++) EXPECT_NEAR(levels[0][k], levels[1][k], 6) << "deferred and forward, point " << k;
}

// Four point lights above the plane: the plane is brightest under each and
// darker the farther from it, in deferred and forward rendering alike.
TEST_F(LitScene, PointLightsFallOffWithDistance) {
  ASSERT_TRUE(start(W, H));
  Display.bloomScale(0);
  RendererTest::LightScene scene;
  scene.sun = false;
  scene.box_shown = false;
  for (Int i = 0; i < 4; i++) scene.points.New() = LightPoint{0.8f, 0, 0, Vec(-4.5f + i * 3, 0.7f, 7), Vec(1, 0.6f, 0.3f)};
  for (Int type : {RT_DEFERRED, RT_FORWARD}) {
    frame(scene, type, "PointLights");
    for (const LightPoint& p : scene.points) {
      Vec below(p.pos.x, 0, p.pos.z);
      Int l0 = luma(below), l1 = luma(below + Vec(0.5f, 0, 0)), l2 = luma(below + Vec(1, 0, 0)),
          l3 = luma(below + Vec(0, 0, -2.5f));
      EXPECT_GT(l0, l1) << Name("", type);
      EXPECT_GT(l1, l2) << Name("", type);
      EXPECT_GT(l2, l3) << Name("", type);
    }
  }
}

// A red decal over the plane shows inside its box and nowhere else, seen
// from outside the box and from within it.
TEST_F(LitScene, DecalShowsOnlyInsideItsBox) {
  ASSERT_TRUE(start(W, H));
  Display.bloomScale(0);
  RendererTest::SaveSolidImage(u"red.gfx", Color(255, 0, 0, 255));
  MaterialSource source;
  source.col = "red.gfx";
  MaterialPtr material = RendererTest::RequireMaterial(u"red.mtrl", source);

  RendererTest::LightScene scene;
  Decal decal;
  decal.material(material);
  // A 2 x 2 square on the plane, projected downwards.
  decal.matrix = Matrix(Matrix3(Vec(1, 0, 0), Vec(0, 0, 1), Vec(0, -1, 0)), Vec(-3, 0, 7));
  scene.decal = &decal;
  for (Int type : Types) {
    frame(scene, type, "Decal");
    IntVec2 in = PixelOf(Vec(-3, 0, 7)), out = PixelOf(Vec(-3, 0, 8.4f)), side = PixelOf(Vec(-1.6f, 0, 7));
    Color c = pixel(in.x, in.y), o = pixel(out.x, out.y), s = pixel(side.x, side.y);
    EXPECT_GT(c.r, 2 * c.g) << Name("", type) << ": the decal's red inside";
    EXPECT_NEAR(o.r, o.g, 8) << Name("", type) << ": plain plane beyond it";
    EXPECT_NEAR(s.r, s.g, 8) << Name("", type) << ": plain plane beside it";
  }
  // From inside the decal's ball the decal draws over the viewport.
  Renderer.setType(RT_FORWARD);
  decal.matrix = Matrix(Matrix3(Vec(3, 0, 0), Vec(0, 0, 3), Vec(0, -5, 0)), Vec(0, 0, 5));
  Camera cam;
  cam.setFromAt(Vec(0, 1, 3), Vec(0, 0, 6)).set();
  scene.render();
  saveScreenshot("DecalFromInside");
  IntVec2 in = PixelOf(Vec(2, 0, 6)), out = PixelOf(Vec(2, 0, 8.5f));
  Color c = pixel(in.x, in.y), o = pixel(out.x, out.y);
  EXPECT_GT(c.r, 2 * c.g) << "inside";
  EXPECT_NEAR(o.r, o.g, 8) << "beyond";
}
