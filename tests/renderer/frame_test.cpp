// The program's demo scene, built by the same function the program's
// stand-in state calls, rendered offscreen at 1920 x 1080 on llvmpipe until
// its picture is steady, saved as screenshots/program/Frame.png in the build
// folder and read back from that file with libpng.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "build_paths.h"
#include "graphics/display.h"
#include "image/image.h"
#include "program/demo/demo_scene.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "renderer/sky.h"
#include "renderer/clouds.h"
#include "renderer/water.h"
#include "graphics/display.h"
#include "renderer_fixture.h"
#include "tests/mesh/anim_fixtures.h"

using namespace ZR;

namespace {

constexpr Int W = 1920, H = 1080;

using DemoFrame = RendererTest::Fixture;

struct Png {
  std::vector<png_byte> rgb;
  Color at(const IntVec2& p) const {
    const png_byte* q = &rgb[(p.y * W + p.x) * 3];
    return Color(q[0], q[1], q[2], 255);
  }
};

Int Luma(const Color& c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000; }

// Whether two soft images of one size and type hold the same pixels.
Bool SamePixels(const Image& a, const Image& b) {
  if (a.size != b.size || a.type != b.type) return false;
  for (Int y = 0; y < a.h(); y++)
    if (std::memcmp(a.data + y * a.pitch, b.data + y * b.pitch, size_t(a.w()) * a.byte_pp)) return false;
  return true;
}

IntVec2 PixelOf(const Vec& p) {
  Vec2 s;
  PosToScreen(p, s);
  return Renderer.screenToPixel(Rect(s.x, s.y, s.x, s.y)).min;
}

// Whether the way from p towards the sun meets box i of the scene (a unit
// box standing on the plane, turned by its matrix).
Bool InBoxShadow(const DemoScene& scene, Int i, const Vec& p) {
  Matrix inverse;
  scene.boxes[i].inverse(inverse);
  for (Flt t = 0.01f; t < 10; t += 0.01f) {
    Vec q = (p + Sun.pos * t) * inverse;
    if (q.x > -0.5f && q.x < 0.5f && q.y > 0 && q.y < 1 && q.z > -0.5f && q.z < 0.5f) return true;
  }
  return false;
}

} // namespace

// The sky in the top rows, the middle box's sunlit top brighter than its
// shaded face towards the camera, the box's shadow on the land darker than
// the open land beside it, and the sea beyond the shore.
TEST_F(DemoFrame, SceneAtFullSize) {
  ASSERT_TRUE(start(W, H));
  DemoScene scene;
  ASSERT_TRUE(scene.create());
  DemoScene::SetCamera();
  // Frames until one draws the picture of the frame before, 30 at most: the
  // first ones still differ in the last bit of a few hundred pixels, and
  // from the third on a run of 30 drew one picture.
  Image frames[2];
  Int last = 0;
  for (Int i = 0; i < 30; i++) {
    scene.update();
    scene.render();
    last = i & 1;
    ASSERT_TRUE(Renderer.mainColorImage.copyTry(frames[last], -1, -1, -1, ImageType::R8G8B8, Int(ImageMode::Soft), 1));
    if (i && SamePixels(frames[0], frames[1])) break;
  }
  namespace fs = std::filesystem;
  fs::path folder = fs::path(BuildPath()) / "screenshots" / "program";
  fs::create_directories(folder);
  fs::path file = folder / "Frame.png";
  ASSERT_TRUE(frames[last].exportFile(Str(file.string().c_str())));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.string().c_str()));
  image.format = PNG_FORMAT_RGB;
  ASSERT_EQ(image.width, UInt(W));
  ASSERT_EQ(image.height, UInt(H));
  Png png;
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr));

  // The top rows show the sky: blue over red, and not dark.
  for (Int x : {100, W / 2, W - 100}) {
    Color c = png.at(IntVec2(x, 4));
    EXPECT_GT(c.b, c.r + 30) << x;
    EXPECT_GT(Luma(c), 90) << x;
  }

  // The middle box (index 2): its top faces the sun; of its side faces the
  // one towards the camera that faces the sun least is in its own shade.
  const Matrix& m = scene.boxes[2];
  Vec top = Vec(0, 1, 0) * m;
  Vec eye = CameraMatrix.pos, side_center(0, 0, 0);
  Flt least = 2;
  for (Vec n : {Vec(1, 0, 0), Vec(-1, 0, 0), Vec(0, 0, 1), Vec(0, 0, -1)}) {
    Vec world_n = n * m.orn(), c = Vec(n.x * 0.5f, 0.5f, n.z * 0.5f) * m;
    if (Dot(eye - c, world_n) <= 0) continue;  // faces away from the camera
    Flt lit = Dot(world_n, Sun.pos);
    if (lit < least) least = lit, side_center = c;
  }
  ASSERT_LT(least, 0) << "a side towards the camera lies in the box's own shade";
  EXPECT_GT(Luma(png.at(PixelOf(top))), Luma(png.at(PixelOf(side_center))) + 20);

  // The shadow: a point of the plane between the box and the camera that
  // the box hides from the sun, against an open one.
  Vec shadowed(0, 0, 0);
  for (Flt z = 4.3f; z > 3; z -= 0.1f)
    if (InBoxShadow(scene, 2, Vec(0.5f, 0, z))) {
      shadowed.set(0.5f, 0, z);
      break;
    }
  ASSERT_NE(shadowed.z, 0) << "the box casts a shadow towards the camera";
  const Vec open(-3.5f, 0, 3);
  ASSERT_LT(Max(shadowed.x, open.x), DemoScene::shore_x - 1) << "both on the land, clear of the sea";
  for (Int i = 0; i < scene.boxes.elms(); i++) ASSERT_FALSE(InBoxShadow(scene, i, open));
  EXPECT_GT(Luma(png.at(PixelOf(open))), Luma(png.at(PixelOf(shadowed))) + 20);

  // The sea beyond the shore: blue, where the land is green.
  Color land = png.at(PixelOf(open)), sea = png.at(PixelOf(Vec(DemoScene::shore_x + 2, DemoScene::sea_level, 4)));
  EXPECT_LT(land.b, land.g);
  EXPECT_GT(sea.b, sea.r + 20);
  EXPECT_GT(sea.b, land.b + 30);
  scene.del();
}

namespace {

// The demo scene at a small size with one effect changed at a time.
class DemoEffects : public RendererTest::Fixture {
 protected:
  static constexpr Int SW = 320, SH = 180;
  DemoScene scene;

  Bool ready() {
    if (!start(SW, SH)) return false;
    Display.bloomScale(0);  // no effect unless a test turns one on
    if (!scene.create()) return false;
    DemoScene::SetCamera();
    return true;
  }
  void TearDown() override {
    scene.del();
    Water.material.reset();
    Fog = FogClass();
    Display.dofMode(0).eyeAdaptation(false).bloomScale(0.6f);
    Fixture::TearDown();
  }
  void frames(Int n) {
    for (Int i = 0; i < n; i++) scene.render();
  }
  static Int Difference(const Color& a, const Color& b) {
    return Max(std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b));
  }
};

} // namespace

// Fog that leaves the sky clear turns far ground towards its colour, near
// ground less, and the sky not at all.
TEST_F(DemoEffects, FogCoversFarPixels) {
  ASSERT_TRUE(ready());
  frames(1);
  const IntVec2 near(SW / 2, SH - 4), far = PixelOf(Vec(-20, 0, 80)), sky(SW / 2, 3);
  Color before[3] = {pixel(near.x, near.y), pixel(far.x, far.y), pixel(sky.x, sky.y)};
  Fog.on = true;
  Fog.density = 0.05f;
  Fog.color.set(1, 0, 0);
  frames(1);
  Color after[3] = {pixel(near.x, near.y), pixel(far.x, far.y), pixel(sky.x, sky.y)};
  EXPECT_GT(after[1].r, 230) << "far ground takes the fog's colour";
  EXPECT_LT(after[1].g, 30);
  EXPECT_LT(Difference(after[0], before[0]), Difference(after[1], before[1])) << "near ground less";
  EXPECT_LE(Difference(after[2], before[2]), 2) << "the sky stays clear";
}

// Once its first frames have made what they need, a deferred frame with
// water, shadow cascades, sun rays, eye adaptation and bloom makes no GL
// object: its targets come from the pool and their framebuffers from the
// GPU layer's cache.
TEST_F(DemoEffects, SteadyFramesMakeNoGlObjects) {
  ASSERT_TRUE(ready());
  Display.eyeAdaptation(true).bloomScale(0.6f);
  frames(2);
  Gpu::Counters before = Gpu::counters();
  frames(1);
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Create], 0u);
}

// Eye adaptation: the exposure moves over the first frames and settles.
// Frames of a tenth of a second: 6.7 s of adaptation (it settles in about
// 2 s) in 67 draws, where frames of 1/30 s would take three times as many.
TEST_F(DemoEffects, ExposureSettlesOverFrames) {
  ASSERT_TRUE(ready());
  Display.resetEyeAdaptation(0.05f);  // adapted to the dark: the bright scene starts over-exposed
  Display.eyeAdaptation(true);
  ZR::test::FrameClock clock(1.0f / 10);
  const IntVec2 ground(SW / 2, SH - 20);
  auto frames = [&](Int n) {
    for (Int i = 0; i < n; i++) {
      clock.step();
      scene.render();
    }
  };
  frames(1);
  Int first = Luma(pixel(ground.x, ground.y));
  frames(66);
  Int late = Luma(pixel(ground.x, ground.y));
  frames(1);
  Int last = Luma(pixel(ground.x, ground.y));
  EXPECT_GT(std::abs(first - late), 10) << "the exposure moved";
  EXPECT_LE(std::abs(late - last), 1) << "and settled";
}

// A frame drawn again with nothing updated (no application frame between)
// draws the same picture: the adapted luminance steps once per frame, not
// once per draw; the next frame steps again.
TEST_F(DemoEffects, ExposureStepsOncePerFrame) {
  ASSERT_TRUE(ready());
  Display.resetEyeAdaptation(0.05f);
  Display.eyeAdaptation(true);
  ZR::test::FrameClock clock(1.0f / 30);
  const IntVec2 ground(SW / 2, SH - 20);
  clock.step();
  scene.render();
  const Color first = pixel(ground.x, ground.y);
  scene.render();
  EXPECT_EQ(pixel(ground.x, ground.y), first) << "drawn again in the same frame";
  clock.step();
  scene.render();
  EXPECT_GT(std::abs(Luma(pixel(ground.x, ground.y)) - Luma(first)), 2) << "the next frame steps";
}

// Depth of field mode 2 blurs what lies beyond the focus only.
TEST_F(DemoEffects, DepthOfFieldTwoBlursFarPixelsOnly) {
  ASSERT_TRUE(ready());
  frames(1);
  Image sharp;
  ASSERT_TRUE(Renderer.mainColorImage.copyTry(sharp, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Soft), 1));
  Display.dofMode(2).dofFocus(2).dofRange(2).dofPower(1);
  frames(1);
  Image blurred;
  ASSERT_TRUE(Renderer.mainColorImage.copyTry(blurred, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Soft), 1));
  ASSERT_TRUE(sharp.lockRead() && blurred.lockRead());
  // Near: the bottom rows (ground at about 3 units); far: around the boxes'
  // edges (5 and more units away), where a blur changes pixels.
  Int near = 0, far = 0;
  for (Int x = 0; x < SW; x++) near = Max(near, Difference(sharp.color(x, SH - 2), blurred.color(x, SH - 2)));
  for (Int y = SH / 3; y < SH * 2 / 3; y++)
    for (Int x = 0; x < SW; x++) far = Max(far, Difference(sharp.color(x, y), blurred.color(x, y)));
  sharp.unlock();
  blurred.unlock();
  EXPECT_LE(near, 3);
  EXPECT_GT(far, 20);
}

// After blending, the sun-ray pre-pass builds the linear depth again only
// when a later stage reads it (depth of field here; the sun's rays are off,
// so no mask reads it): without one the frame keeps what the solid stage
// built, one quad over the whole frame fewer.
TEST_F(DemoEffects, TheLinearDepthIsBuiltAgainOnlyForALaterReader) {
  ASSERT_TRUE(ready());
  struct Kept {
    Int rays = Sun.raysMode;
    ~Kept() {
      Renderer.sunRaysPrepass = true;
      Sun.raysMode = rays;
    }
  } kept;
  Sun.raysMode = 0;
  auto quads = [&](Bool prepass) {
    Renderer.sunRaysPrepass = prepass;
    frames(1);
    const ULong before = TechQuads.passes;
    frames(1);
    return Long(TechQuads.passes - before);
  };
  const Long plain = quads(true) - quads(false);
  EXPECT_EQ(plain, 0);
  Display.dofMode(2).dofFocus(2).dofRange(2).dofPower(1);
  const Long with_dof = quads(true) - quads(false);
  EXPECT_EQ(with_dof, 1);
}

// The cloud layer: the same sky without it is plain blue; with it a good
// part of the sky changes, some of it to white (its red rising towards its
// blue).
TEST_F(DemoEffects, CloudLayerShowsInTheSky) {
  ASSERT_TRUE(ready());
  frames(1);
  saveScreenshot("DemoClouds");
  Image clouded;
  ASSERT_TRUE(Renderer.mainColorImage.copyTry(clouded, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Soft), 1));
  LayeredClouds.set(0, ImagePtr());
  frames(1);
  Image clear;
  ASSERT_TRUE(Renderer.mainColorImage.copyTry(clear, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Soft), 1));
  ASSERT_TRUE(clouded.lockRead() && clear.lockRead());
  Int blue = 0, changed = 0, whiter = 0, rows = SH / 4;  // the top quarter is sky
  for (Int y = 0; y < rows; y++)
    for (Int x = 0; x < SW; x++) {
      Color a = clouded.color(x, y), b = clear.color(x, y);
      blue += b.b > b.r + 40;
      changed += Difference(a, b) > 20;
      whiter += a.r > b.r + 40;
    }
  clouded.unlock();
  clear.unlock();
  const Int all = SW * rows;
  EXPECT_EQ(blue, all) << "the sky without clouds is blue";
  EXPECT_GT(changed, all / 4) << "clouds cover a good part of it";
  EXPECT_GT(whiter, all / 100) << "some of them white";
}

// Under the sea (the camera below its plane, looking up out to sea): the
// view takes the underwater colours (green here), where the same view with
// no sea shows the sky's blue above and the sea bed below.
TEST_F(DemoEffects, UnderTheSeaUnderwaterColours) {
  ASSERT_TRUE(ready());
  Water.material.underColor0.set(0.2f, 0.6f, 0.5f);
  Water.material.underColor1.set(0.05f, 0.25f, 0.2f);
  Water.material.underDensity = 0.3f;
  Camera cam;
  cam.setPosDir(Vec(DemoScene::shore_x + 10, DemoScene::sea_level - 0.2f, 10), Vec(0, 0.25f, 1)).set();
  frames(2);
  saveScreenshot("DemoUnderwater");
  const IntVec2 points[] = {IntVec2(SW / 2, 4), IntVec2(SW / 2, SH / 2), IntVec2(SW / 4, SH / 3)};
  for (const IntVec2& p : points) {
    Color c = pixel(p.x, p.y);
    EXPECT_GT(c.g, c.r + 20) << p.x << ", " << p.y << ": green, as the underwater colours";
    EXPECT_GT(c.g, c.b) << p.x << ", " << p.y;
  }
  Water.draw = false;
  frames(1);
  Color sky = pixel(SW / 2, 4);
  EXPECT_GT(sky.b, sky.g + 20) << "without the sea: the sky";
}
