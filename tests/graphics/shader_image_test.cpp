// Images in the shader runtime and the batcher on llvmpipe: a deleted image
// leaves every binding, an image in a larger texture draws its used part,
// and "Draw" puts an image's pixels on the target.

#include "image/image.h"
#include "platform/gpu/gpu_test.h"
#include "shader_fixture.h"

using namespace ZR;
using namespace ZR::ShaderTest;
using GpuTest::Rgba;
using GpuTest::Target;

namespace {

class ShaderImage_ : public Fixture {
 protected:
  // A 2D texture image of distinct colours per pixel.
  static void Fill(Image& img, Int w, Int h) {
    ASSERT_TRUE(img.createTry(w, h, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
    ASSERT_TRUE(img.lock(LockMode::Write));
    for (Int y = 0; y < h; y++)
      for (Int x = 0; x < w; x++) img.color(x, y, Color(Byte(40 + x * 50), Byte(30 + y * 60), Byte(x * 10 + y), 255));
    img.unlock();
  }
  // The target holds the image's pixels one for one; then nothing stays bound.
  static void ExpectShows(Target& target, const Image& img) {
    ASSERT_TRUE(img.lockRead());
    for (Int y = 0; y < img.h(); y++)
      for (Int x = 0; x < img.w(); x++) {
        Color c = img.color(x, y);
        EXPECT_EQ(target.at(x, y), Rgba(c.r, c.g, c.b)) << x << "," << y;
      }
    img.unlock();
    MainShader.images.Col->set(nullptr);
    MainShader.images.ColMS->set(nullptr);
    Gpu::setTargets(nullptr, 0, nullptr);
  }
};

}  // namespace

TEST_F(ShaderImage_, ADeletedImageLeavesEveryBinding) {
  ASSERT_TRUE(startWithMain());
  MutexLocker lock(DisplayLock);
  Image img;
  Fill(img, 2, 2);
  ShaderImage* extra = &ShaderImages(Str8("Extra"));
  extra->set(&img);
  Batcher.image(&img);
  EXPECT_EQ(MainShader.images.Col->image, &img);
  EXPECT_EQ(MainShader.images.ColMS->image, &img);
  ShaderTech* t = MainShader.techs.Draw2DTexC;
  t->begin();
  img.del();
  EXPECT_FALSE(MainShader.images.Col->image);
  EXPECT_FALSE(MainShader.images.ColMS->image);
  EXPECT_FALSE(extra->image);
  // A new image (whatever address its view gets) binds again.
  Image next;
  Fill(next, 2, 2);
  MainShader.images.Col->set(&next);
  Gpu::Counters before = Gpu::counters();
  t->begin();
  EXPECT_GE(binds(before), 1u);
  Batcher.clear();
  MainShader.images.Col->set(nullptr);
}

// 3x3 pixels in a 4x4 texture (the power-of-two rule of small devices): a
// textured quad over a 3x3 target shows exactly the nine used texels.
TEST_F(ShaderImage_, AnImageInALargerTextureDrawsItsUsedPart) {
  ASSERT_TRUE(startWithMain());
  MutexLocker lock(DisplayLock);
  Bool pow2 = Display.levelNineLimits[0];
  Display.levelNineLimits[0] = true;
  Image img;
  Fill(img, 3, 3);
  Display.levelNineLimits[0] = pow2;
  ASSERT_TRUE(img.partial);
  EXPECT_EQ(img.hw_size.x, 4);
  Target target(3, 3);
  target.bind();
  Display.viewport(RectI(0, 0, 3, 3));
  Display.alpha(AlphaMode::Off);
  MainShader.params.Coords->set(Vec4(1, 1, 0, 0));
  Batcher.color(Color(255, 255, 255, 255));
  Batcher.colorAdd(Color(0, 0, 0, 0));
  Batcher.image(&img);
  Batcher.texQuad(Rect(-1, -1, 1, 1), Rect(0, 0, 1, 1));
  Batcher.end();
  ExpectShows(target, img);
}

TEST_F(ShaderImage_, DrawPutsTheImagesPixelsOnTheTarget) {
  ASSERT_TRUE(startWithMain());
  MutexLocker lock(DisplayLock);
  Image img;
  Fill(img, 4, 4);
  Target target(4, 4);
  target.bind();
  Display.viewport(RectI(0, 0, 4, 4));
  Display.alpha(AlphaMode::Off);
  RendererSeam.target_size.set(4, 4);
  DrawImage(&img);
  ExpectShows(target, img);
}
