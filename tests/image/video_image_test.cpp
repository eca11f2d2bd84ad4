// A video's planes in device images on llvmpipe: the images library fills
// the video's seam, and what a video shows is read back from its textures.

#include <cstdlib>
#include <memory>

#include "app/video.h"
#include "core/mem_c.h"
#include "core/pak.h"
#include "image_gpu_fixtures.h"
#include "tools/pak/pak_writer.h"
#include "tools/webm/video_encoder.h"

using namespace ZR;
using namespace ZR::test;

namespace {

using Bytes = std::vector<Byte>;

class VideoImages : public ::testing::Test {
 protected:
  Memc<Byte> pak;
  void SetUp() override { ASSERT_TRUE(DeviceReady()) << Gpu::lastError(); }
  void TearDown() override { Paks.del(); }
  // The file packed as "video" and played from there.
  Bool play(Video& v, const Bytes& file, Bool rgba = false) {
    Paks.del();
    PakWriter w;
    if (!w.addFile(u"video", file.data(), Int(file.size())) || !w.save(pak, 3)) return false;
    Paks.addMem(pak.data(), pak.elms());
    return v.create(Str(u"video"), false, rgba);
  }
};

// The largest difference between an image's texture, read back, and a
// plane of packed rows; 999 when the sizes differ.
Int MaxDifference(const Image* img, const Bytes& plane, Int w, Int h) {
  if (!img || img->w() != w || img->h() != h || img->type != ImageType::R8 || img->mode != ImageMode::Tex2D ||
      img->mip_maps != 1 || !img->lockRead())
    return 999;
  Int max = 0;
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) max = Max(max, std::abs(Int(img->data[y * img->pitch + x]) - plane[size_t(y) * w + x]));
  img->unlock();
  return max;
}

void ExpectPlanes(const Video& v, const YuvFrame& f, Int max_error) {
  EXPECT_LE(MaxDifference(v.imageY(), f.y, f.w, f.h), max_error);
  EXPECT_LE(MaxDifference(v.imageU(), f.u, f.chromaW(), f.chromaH()), max_error);
  EXPECT_LE(MaxDifference(v.imageV(), f.v, f.chromaW(), f.chromaH()), max_error);
}

TEST_F(VideoImages, VP9LosslessPlanesReadBackExactly) {
  struct Case {
    Int w, h, frames;
  } cases[] = {{64, 48, 6}, {641, 359, 2}};  // odd sizes: chroma planes of 321 x 180
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    std::vector<YuvFrame> frames = PatternFrames(c.w, c.h, c.frames);
    Video v;
    ASSERT_TRUE(play(v, EncodeWebm(frames, 10), true));
    for (Int i = 0; i < c.frames; i++) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(v.update(i * 0.1f));
      ExpectPlanes(v, frames[size_t(i)], 0);
    }
    EXPECT_NE(v.imageY()->srv, nullptr);
    EXPECT_EQ(v.imageRGBA(), nullptr);  // no renderer yet: no conversion, no target
  }
}

TEST_F(VideoImages, TheoraPlanesOfThePictureRegionReadBackWithinTheStatedError) {
  std::vector<YuvFrame> frames = PatternFrames(40, 30, 3);
  Video v;
  ASSERT_TRUE(play(v, EncodeOggTheora(frames, 10, {16, 8, 20, 12, false})));
  for (Int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(v.update(i * 0.1f));
    ExpectPlanes(v, frames[size_t(i)], 12);
  }
}

} // namespace
