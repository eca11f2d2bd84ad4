// What lower libraries draw through the renderer's seams, on llvmpipe: the
// software mouse cursor's image and a VP9 video frame, each where asked.

#include <cmath>
#include <memory>
#include <vector>

#include "app/application.h"
#include "app/mouse.h"
#include "app/video.h"
#include "app/video_seam.h"
#include "core/pak.h"
#include "draw_fixture.h"
#include "renderer/font.h"
#include "renderer/renderer.h"
#include "tools/pak/pak_writer.h"
#include "tools/webm/video_encoder.h"

using namespace ZR;
using namespace ZR::DrawTest;

namespace {

class Seams : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    display_ = AppDisplay;
    AppDisplay = &Display;
  }
  void TearDown() override {
    Paks.del();
    AppDisplay = display_;
    Fixture::TearDown();
  }
  FrameDisplay* display_ = nullptr;
};

// BT.601 studio swing, as the "YUV" technique converts.
Color Rgb(Int y, Int u, Int v) {
  Flt l = (y - 16) * 255.0f / 219, cb = (u - 128) * 255.0f / 224, cr = (v - 128) * 255.0f / 224;
  auto c = [](Flt x) { return Byte(Max(0L, Min(255L, std::lround(x)))); };
  return Color(c(l + 1.402f * cr), c(l - 0.344136f * cb - 0.714136f * cr), c(l + 1.772f * cb), 255);
}

void ExpectNear(const Color& got, const Color& want, Int tolerance) {
  EXPECT_NEAR(got.r, want.r, tolerance);
  EXPECT_NEAR(got.g, want.g, tolerance);
  EXPECT_NEAR(got.b, want.b, tolerance);
}

}  // namespace

// Whatever the program draws, the renderer it links fills the seams: the
// display's shut takes the fonts, the cursor and videos draw.
TEST(DrawSeams, FilledByTheRenderer) {
  EXPECT_EQ(DisplayHook.fontsShut, &ShutFont);
  EXPECT_TRUE(CursorImageHook.draw && CursorImageHook.size);
  EXPECT_TRUE(VideoDrawHook.drawImage && VideoDrawHook.getTargets && VideoDrawHook.setTargets);
}

// The image's top-left at the cursor's position less its hot spot.
TEST_F(Seams, SoftwareCursorDrawsItsImage) {
  ASSERT_TRUE(start(64, 32));
  Image arrow;
  ASSERT_TRUE(arrow.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  ASSERT_TRUE(arrow.lock(LockMode::Write));
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) arrow.color(x, y, White);
  arrow.unlock();
  Mouse.cursor(&arrow, IntVec2(1, 2), false);
  Mouse.visible(true);
  Mouse.in_client = true;
  Mouse.position = screen(20, 10);
  Mouse.draw();
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(at(19, 8), White);
  EXPECT_EQ(at(22, 11), White);
  EXPECT_EQ(at(18, 8), Black);
  EXPECT_EQ(at(23, 8), Black);
  EXPECT_EQ(at(19, 7), Black);
  EXPECT_EQ(at(19, 12), Black);
  Mouse.cursor(nullptr, IntVec2(0, 0), false);
  Mouse.in_client = false;
}

// A VP9 video of one 16 x 16 frame whose left half and right half differ
// (Y 100, U 90, V 200 and Y 150, U 200, V 100), opened from a pak and its
// frame decoded into the planes.
static void OpenTwoHalves(Video& video, Bool rgba) {
  YuvFrame f;
  f.w = f.h = 16;
  for (Int y = 0; y < 16; y++)
    for (Int x = 0; x < 16; x++) f.y.push_back(x < 8 ? 100 : 150);
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++) f.u.push_back(x < 4 ? 90 : 200), f.v.push_back(x < 4 ? 200 : 100);
  std::vector<Byte> webm = EncodeWebm({f}, 10);
  PakWriter w;
  ASSERT_TRUE(w.addFile(u"intro.webm", webm.data(), Int(webm.size())));
  Memc<Byte> pak;
  ASSERT_TRUE(w.save(pak, 3));
  Paks.addMem(pak.data(), pak.elms());
  ASSERT_TRUE(video.create(Str(u"intro.webm"), false, rgba));
  ASSERT_TRUE(video.update(0));
}

// Drawn over part of the target: the colours the planes stand for, the
// left half on the left.
TEST_F(Seams, VideoFrameDrawsWhereAsked) {
  ASSERT_TRUE(start(64, 32));
  Video video;
  ASSERT_NO_FATAL_FAILURE(OpenTwoHalves(video, false));
  mark();
  video.draw(screen(16, 8, 48, 24));
  EXPECT_EQ(draws(), 1u);
  ExpectNear(at(20, 16), Rgb(100, 90, 200), 3);
  ExpectNear(at(44, 16), Rgb(150, 200, 100), 3);
  EXPECT_EQ(at(10, 16), Black);
  EXPECT_EQ(at(32, 4), Black);
  video.del();
}

// With RGBA wanted, each frame is also drawn into the video's own image
// through the renderer's targets, which are bound again afterwards.
TEST_F(Seams, VideoFrameConvertsIntoItsImage) {
  ASSERT_TRUE(start(64, 32));
  Video video;
  ASSERT_NO_FATAL_FAILURE(OpenTwoHalves(video, true));
  EXPECT_EQ(Renderer.bound[0], &target);
  Image* rgba = video.imageRGBA();
  ASSERT_TRUE(rgba);
  ASSERT_TRUE(rgba->lockRead());
  ExpectNear(rgba->color(2, 8), Rgb(100, 90, 200), 3);
  ExpectNear(rgba->color(13, 8), Rgb(150, 200, 100), 3);
  rgba->unlock();
  EXPECT_EQ(at(32, 16), Black);  // nothing of it in the target
  video.del();
}
