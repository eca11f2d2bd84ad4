#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/video.h"
#include "app/video_seam.h"
#include "core/mem_c.h"
#include "core/pak.h"
#include "core/thread.h"
#include "core/uid.h"
#include "math/rect.h"
#include "tools/pak/pak_writer.h"
#include "tools/webm/video_encoder.h"
#include "tools/webm/webm_writer.h"

namespace ZR {
namespace {

using Bytes = std::vector<Byte>;

/******************************************************************************/
// The images, until the images library fills the seam: each image a plane of
// bytes with a pitch wider than its rows, counting its creations and uploads.

struct Plane {
  std::string name;
  Int w = 0, h = 0, pitch = 0;
  Bytes data;
  Int creations = 0, uploads = 0;
  Bool target = false;
};
Plane& P(const Image& image) { return *reinterpret_cast<Plane*>(const_cast<Image*>(&image)); }
Image* I(Plane& p) { return reinterpret_cast<Image*>(&p); }
Int LivePlanes = 0;

void InstallPlanes() {
  VideoImageHooks& h = VideoImageHook;
  h.newImage = [] {
    LivePlanes++;
    return I(*new Plane);
  };
  h.deleteImage = [](Image* image) {
    LivePlanes--;
    delete &P(*image);
  };
  h.size = [](const Image& image) { return IntVec2(P(image).w, P(image).h); };
  h.createPlane = [](Image& image, Int w, Int h) {
    Plane& p = P(image);
    p.w = w;
    p.h = h;
    p.pitch = w + 5;
    p.data.assign(size_t(p.pitch) * h, 0xEE);
    p.creations++;
    return true;
  };
  h.createTarget = [](Image& image, Int w, Int h) {
    Plane& p = P(image);
    p.w = w;
    p.h = h;
    p.target = true;
    p.creations++;
  };
  h.lockWrite = [](Image& image, Int& pitch) {
    pitch = P(image).pitch;
    return P(image).data.data();
  };
  h.unlock = [](Image& image) { P(image).uploads++; };
  h.hasTexture = [](const Image& image) { return P(image).w > 0 && !P(image).target; };
}

// The rows of one plane as packed bytes.
Bytes Rows(const Image* image) {
  if (!image) return {};
  const Plane& p = P(*image);
  Bytes out;
  for (Int y = 0; y < p.h; y++) out.insert(out.end(), p.data.begin() + y * p.pitch, p.data.begin() + y * p.pitch + p.w);
  return out;
}

struct Difference {
  Int max = 0;
  Dbl mean = 0;
};
Difference Compare(const Bytes& a, const Bytes& b) {
  Difference d;
  if (a.size() != b.size() || a.empty()) return {999, 999};
  for (size_t i = 0; i < a.size(); i++) {
    Int e = std::abs(Int(a[i]) - Int(b[i]));
    d.max = Max(d.max, e);
    d.mean += e;
  }
  d.mean /= Dbl(a.size());
  return d;
}

/******************************************************************************/

struct VideoTest : ::testing::Test {
  std::vector<std::unique_ptr<Memc<Byte>>> paks;

  void SetUp() override { InstallPlanes(); }
  void TearDown() override {
    Paks.del();
    VideoImageHook = VideoImageHooks{};
    VideoDrawHook = VideoDrawHooks{};
    EXPECT_EQ(LivePlanes, 0);
  }
  // A file into a pak of the pak set.
  void pack(const char16_t* name, const Bytes& bytes) {
    PakWriter w;
    ASSERT_TRUE(w.addFile(name, bytes.data(), Int(bytes.size())));
    paks.push_back(std::make_unique<Memc<Byte>>());
    ASSERT_TRUE(w.save(*paks.back(), 3));
    Paks.addMem(paks.back()->data(), paks.back()->elms());
  }
  // The file packed as "video" and created from there.
  Bool play(Video& v, const Bytes& file, Bool loop = false, Bool rgba = false) {
    pack(u"video", file);
    return v.create(Str(u"video"), loop, rgba);
  }
};

void ExpectFrame(const Video& v, const YuvFrame& f, Int max_error = 0, Dbl mean_error = 0) {
  ASSERT_NE(v.imageY(), nullptr);
  EXPECT_EQ(P(*v.imageY()).w, f.w);
  EXPECT_EQ(P(*v.imageY()).h, f.h);
  EXPECT_EQ(P(*v.imageU()).w, f.chromaW());
  EXPECT_EQ(P(*v.imageU()).h, f.chromaH());
  const Bytes* source[3] = {&f.y, &f.u, &f.v};
  const Image* images[3] = {v.imageY(), v.imageU(), v.imageV()};
  for (Int i = 0; i < 3; i++) {
    Difference d = Compare(Rows(images[i]), *source[i]);
    EXPECT_LE(d.max, max_error) << "plane " << i;
    EXPECT_LE(d.mean, mean_error) << "plane " << i;
  }
}

/******************************************************************************/
// Decoding

// A frame is shown from the end of the one before until its own end: the
// first from the start. Its time is its end, for VP9 (whose blocks hold
// start times) as for Theora.
TEST_F(VideoTest, VP9LosslessPlanesEqualTheSourceFrameByFrame) {
  std::vector<YuvFrame> frames = PatternFrames(64, 48, 10);
  pack(u"Video/logo.webm", EncodeWebm(frames, 10));
  Video v;
  ASSERT_TRUE(v.create(Str(u"Video/logo.webm")));
  EXPECT_EQ(v.kind, VideoCodecKind::VP);
  EXPECT_EQ(v.width, 64);
  EXPECT_EQ(v.height, 48);
  EXPECT_EQ(v.bit_rate, 0);
  EXPECT_FLOAT_EQ(v.frame_rate, 10);
  EXPECT_EQ(v.imageY(), nullptr);
  for (Int i = 0; i < 10; i++) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(v.update(i * 0.1f));
    EXPECT_FLOAT_EQ(v.time, (i + 1) * 0.1f);
    ExpectFrame(v, frames[size_t(i)]);
    EXPECT_EQ(P(*v.imageY()).uploads, i + 1);
    EXPECT_EQ(P(*v.imageY()).creations, 1);  // the same size: made once
    ASSERT_TRUE(v.update(i * 0.1f + 0.05f));  // within the frame: nothing decoded
    EXPECT_EQ(P(*v.imageY()).uploads, i + 1);
  }
  EXPECT_FALSE(v.update(1));  // the end
  EXPECT_FALSE(v.is());
  EXPECT_FALSE(v.file.is());
  ExpectFrame(v, frames[9]);  // the images keep the last frame
}

TEST_F(VideoTest, TheoraPlanesStayWithinTheStatedErrorOfTheSource) {
  // At the encoder's highest quality: no sample more than 12 away (sharp
  // edges), and less than 1 on average.
  struct Case {
    const char* what;
    TheoraLayout layout;
  } cases[] = {
      {"picture fills the frame", {}},
      {"picture region inside a larger coded frame", {16, 8, 20, 12, false}},
      {"another stream comes first", {0, 0, 0, 0, true}},
  };
  std::vector<YuvFrame> frames = PatternFrames(40, 30, 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Video v;
    ASSERT_TRUE(play(v, EncodeOggTheora(frames, 10, c.layout)));
    EXPECT_EQ(v.kind, VideoCodecKind::Theora);
    EXPECT_EQ(v.width, 40);
    EXPECT_EQ(v.height, 30);
    EXPECT_FLOAT_EQ(v.frame_rate, 10);
    EXPECT_GT(v.bit_rate, 0);
    for (Int i = 0; i < 6; i++) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(v.update(i * 0.1f));
      EXPECT_FLOAT_EQ(v.time, (i + 1) * 0.1f);
      ExpectFrame(v, frames[size_t(i)], 12, 1.0);
    }
    EXPECT_FALSE(v.update(0.6f));
    Paks.del();
  }
}

// The pages read with the headers hold the first frames; a small file is read
// whole then.
TEST_F(VideoTest, ATheoraFileReadWholeWithItsHeadersShowsEveryFrame) {
  std::vector<YuvFrame> frames = PatternFrames(16, 16, 3);
  Bytes file = EncodeOggTheora(frames, 10);
  ASSERT_LT(file.size(), 4096u);
  Video v;
  ASSERT_TRUE(play(v, file));
  for (Int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(v.update(i * 0.1f));
    ExpectFrame(v, frames[size_t(i)], 12, 1.0);
  }
  EXPECT_FALSE(v.update(0.3f));
}

TEST_F(VideoTest, OddSizesGiveChromaPlanesRoundedUp) {
  std::vector<YuvFrame> frames = PatternFrames(641, 359, 2);
  Video v;
  ASSERT_TRUE(play(v, EncodeWebm(frames, 25)));
  ASSERT_TRUE(v.update(0.01f));
  EXPECT_EQ(P(*v.imageU()).w, 321);
  EXPECT_EQ(P(*v.imageU()).h, 180);
  EXPECT_EQ(P(*v.imageV()).w, 321);
  ExpectFrame(v, frames[0]);
}

TEST_F(VideoTest, AVP8TrackIsNeitherVP9NorTheora) {
  Video v;
  EXPECT_FALSE(play(v, EncodeWebm(PatternFrames(32, 32, 3), 10, false, false)));
  EXPECT_FALSE(v.is());
  EXPECT_FALSE(v.file.is());
  EXPECT_EQ(v.kind, VideoCodecKind::None);
  EXPECT_FALSE(v.update(1));
}

TEST_F(VideoTest, EmptyNamesGiveNoCodecAndMissingFilesFail) {
  Video v;
  ASSERT_TRUE(play(v, EncodeWebm(PatternFrames(16, 16, 2), 10)));
  EXPECT_TRUE(v.create(Str()));  // deletes what was there
  EXPECT_FALSE(v.is());
  EXPECT_FALSE(v.update(0));
  EXPECT_TRUE(v.create(UID()));
  EXPECT_FALSE(v.update(0));
  EXPECT_FALSE(v.create(Str(u"missing.webm")));
  EXPECT_FALSE(v.create(UID(1, 2, 3, 4)));  // its file name is in no pak and not on the disk
}

// The times of a looping two-second video: 0..2 on the first pass, 2..4 on
// the second, the loop's start following the last frame's end; the frame
// shown is the one of the clock's time, the first of each pass included.
TEST_F(VideoTest, ALoopingVideoCarriesItsTimeIntoTheNextPass) {
  std::vector<YuvFrame> frames = PatternFrames(16, 16, 20);
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"VP9", EncodeWebm(frames, 10)},         // blocks at 0.0 .. 1.9
      {"Theora", EncodeOggTheora(frames, 10)},  // frames ending at 0.1 .. 2.0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Video v;
    ASSERT_TRUE(play(v, c.file, true));
    std::vector<Flt> times;
    for (Int step = 0; step < 40; step++) {
      ASSERT_TRUE(v.update(step * 0.1f));
      times.push_back(v.time);
      if (step % 20 == 0) ExpectFrame(v, frames[0], 12, 1.0);
    }
    for (Int i = 0; i < 40; i++) EXPECT_NEAR(times[size_t(i)], 0.1f + i * 0.1f, 1e-4f) << i;
    EXPECT_TRUE(v.is());
    Paks.del();
  }
}

TEST_F(VideoTest, AnUpdateFarAheadShowsOnlyTheLastFrame) {
  std::vector<YuvFrame> frames = PatternFrames(32, 24, 10);
  Video v;
  ASSERT_TRUE(play(v, EncodeWebm(frames, 10)));
  ASSERT_TRUE(v.update(0.55f));  // frames 0..5 decoded, 5 shown
  EXPECT_FLOAT_EQ(v.time, 0.6f);
  EXPECT_EQ(P(*v.imageY()).uploads, 1);
  ExpectFrame(v, frames[5]);
  ASSERT_TRUE(v.update(0.55f));  // before the shown frame's time: nothing decoded
  EXPECT_EQ(P(*v.imageY()).uploads, 1);

  // Past the end: the last frame is shown, then the video has ended.
  ASSERT_TRUE(v.update(100));
  EXPECT_EQ(P(*v.imageY()).uploads, 2);
  ExpectFrame(v, frames[9]);
  EXPECT_FALSE(v.is());
  EXPECT_FALSE(v.update(101));
}

// A video whose frames do not move the time on (one frame, no frame rate)
// shows its frame when looping, instead of decoding it for ever.
TEST_F(VideoTest, ALoopingVideoWithoutLengthDoesNotSpin) {
  std::vector<YuvFrame> frames = PatternFrames(16, 16, 1);
  Video v;
  ASSERT_TRUE(play(v, EncodeWebm(frames, 10), true));
  EXPECT_FLOAT_EQ(v.frame_rate, 0);
  for (Int i = 0; i < 3; i++) ASSERT_TRUE(v.update(5));
  ExpectFrame(v, frames[0]);
}

// A looping video of 4 us (frames of 1 us) played at half a second: the
// passes the clock has left behind are stepped over, not decoded one by one
// (125,000 of them), and the frame shown is the one a pass would show there.
TEST_F(VideoTest, ALoopingVideoStepsOverThePassesBehindTheClock) {
  std::vector<YuvFrame> frames = PatternFrames(16, 16, 4);
  WebmWriter w(1000);  // time stamps in microseconds
  w.addTrack(1, 1, "V_VP9", 16, 16);
  for (const VpxPacket& p : EncodeVpx(frames, true, true)) w.addFrame(1, p.pts * 1000, p.data.data(), Int(p.data.size()));
  struct Case {
    const char* what;
    Bytes file;
    Int max_error;
  } cases[] = {
      {"VP9", w.finish(), 0},
      {"Theora", EncodeOggTheora(frames, 1000000), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Video v;
    ASSERT_TRUE(play(v, c.file, true));
    EXPECT_FLOAT_EQ(v.frame_rate, 1e6f);
    ASSERT_TRUE(v.update(0.5f + 1.5e-6f));
    EXPECT_NEAR(v.time, 0.5f + 2e-6f, 1e-7f);
    ExpectFrame(v, frames[1], c.max_error, 1.0);
    ASSERT_TRUE(v.update(0.5f + 3.5e-6f));
    EXPECT_NEAR(v.time, 0.5f + 4e-6f, 1e-7f);
    ExpectFrame(v, frames[3], c.max_error, 1.0);
    ASSERT_TRUE(v.update(0.5f + 4.5e-6f));  // the next pass
    EXPECT_NEAR(v.time, 0.5f + 5e-6f, 1e-7f);
    ExpectFrame(v, frames[0], c.max_error, 1.0);
    Paks.del();
  }
}

/******************************************************************************/
// Damaged files fail to open or end the video; nothing is read out of bounds.

TEST_F(VideoTest, DamagedFilesFailOrEndCleanly) {
  std::vector<YuvFrame> frames = PatternFrames(32, 32, 4);
  WebmWriter w;
  w.addTrack(1, 1, "V_VP9", 32, 32);
  for (const VpxPacket& p : EncodeVpx(frames, true, true)) w.addFrame(1, p.pts * 100000000, p.data.data(), Int(p.data.size()));
  Bytes webm = w.finish();
  Long second = w.frameOffsets()[1];
  Bytes ogg = EncodeOggTheora(frames, 10);

  auto damaged = [](Bytes b, size_t from, size_t count, Byte seed) {
    for (size_t i = from; i < Min(b.size(), from + count); i++) b[i] = Byte(seed + i * 97);
    return b;
  };
  // Played looping on a clock in 0.1 s steps: ends says whether the video
  // must end (1), must keep playing (0) or may do either (-1).
  struct Case {
    const char* what;
    Bytes file;
    Bool opens;
    Int ends;
  } cases[] = {
      {"WebM cut in its header", Bytes(webm.begin(), webm.begin() + 60), false, 1},
      {"WebM cut in a frame", Bytes(webm.begin(), webm.begin() + second + 10), true, 1},
      {"WebM header bytes replaced", damaged(webm, 20, 40, 3), false, 1},
      {"WebM block size past the end",
       [&] {
         Bytes b = webm;
         b[size_t(second - 11)] = 0x40;
         return b;
       }(),
       true, 1},
      {"WebM frame bytes replaced", damaged(webm, size_t(second), 40, 5), true, -1},
      {"Ogg cut in its headers", Bytes(ogg.begin(), ogg.begin() + 200), false, 1},
      {"Ogg cut in a frame", Bytes(ogg.begin(), ogg.end() - 50), true, 0},  // its whole pages loop
      {"Ogg header bytes replaced", damaged(ogg, 30, 30, 7), false, 1},
      {"Ogg frame bytes replaced", damaged(ogg, ogg.size() - 400, 200, 9), true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Video v;
    EXPECT_EQ(play(v, c.file, true), c.opens);
    Int updates = 0;
    while (updates < 20 && v.update(updates * 0.1f)) updates++;
    if (c.ends >= 0) {
      EXPECT_EQ(updates < 20, c.ends == 1);
    }
    if (c.opens) {
      EXPECT_GT(updates, 0);  // what came before the damage was shown
    }
    Paks.del();
  }
}

/******************************************************************************/
// Drawing, through a recording double of the shader runtime and renderer.

std::vector<std::string> Calls;
const Video* Drawn = nullptr;
Plane Targets[5];

std::string Name(const Image* image) {
  if (!image) return "none";
  if (Drawn) {
    if (image == Drawn->imageY()) return "Y";
    if (image == Drawn->imageU()) return "U";
    if (image == Drawn->imageV()) return "V";
    if (image == Drawn->imageRGBA()) return "RGBA";
  }
  for (Int i = 0; i < 5; i++)
    if (image == I(Targets[i])) return "T" + std::to_string(i);
  return "?";
}
std::string Text(const Rect& r) {
  char buf[64];
  snprintf(buf, sizeof(buf), "%g,%g,%g,%g", r.min.x, r.min.y, r.max.x, r.max.y);
  return buf;
}
ShaderTech* const YuvTech = reinterpret_cast<ShaderTech*>(0x40);

void InstallDrawing(Bool targets) {
  VideoDrawHooks& d = VideoDrawHook;
  d.shaderImage = [](CChar8* name, Image* image) { Calls.push_back(std::string("image ") + name + " " + Name(image)); };
  d.materialClear = [] { Calls.push_back("material clear"); };
  d.getTech = [](CChar8* name) {
    Calls.push_back(std::string("tech ") + name);
    return YuvTech;
  };
  d.batcherShader = [](ShaderTech* tech) { Calls.push_back(tech == YuvTech ? "batcher YUV" : "batcher ?"); };
  d.drawImage = [](Image& image, const Rect& rect) { Calls.push_back("draw " + Name(&image) + " " + Text(rect)); };
  d.drawImageFullScreen = [](Image& image, Int fit, Int filter) {
    Calls.push_back("draw full screen " + Name(&image) + " " + std::to_string(fit) + " " + std::to_string(filter));
  };
  d.batcherClear = [] { Calls.push_back("batcher clear"); };
  if (!targets) return;
  d.getTargets = [](Image* t[5]) {
    Calls.push_back(DisplayLock.owned() ? "get targets, locked" : "get targets");
    for (Int i = 0; i < 5; i++) t[i] = I(Targets[i]);
  };
  d.setTargets = [](Image* a, Image* b, Image* c, Image* e, Image* depth, Bool viewport, Bool read_only) {
    Calls.push_back("targets " + Name(a) + " " + Name(b) + " " + Name(c) + " " + Name(e) + " " + Name(depth) +
                    (viewport ? " viewport" : "") + (read_only ? " read-only" : ""));
  };
  d.alpha = [](Int mode) {
    Calls.push_back("alpha " + std::to_string(mode) + (DisplayLock.owned() ? ", locked" : ""));
    return 3;
  };
  d.screenExtents = [] { return Vec2(1.5f, 1); };
}

const std::vector<std::string> DrawY = {"image Col1 U",  "image Col2 V",          "material clear",
                                        "tech YUV",      "batcher YUV"};

TEST_F(VideoTest, DrawingBindsThePlanesToTheYUVTechnique) {
  Calls.clear();
  InstallDrawing(false);
  Video v;
  Drawn = &v;
  ASSERT_TRUE(play(v, EncodeWebm(PatternFrames(16, 16, 3), 10), false, true));
  v.draw(Rect(0, 0, 1, 1));  // no frame yet
  EXPECT_TRUE(Calls.empty());

  ASSERT_TRUE(v.update(0));
  EXPECT_TRUE(Calls.empty());  // rgba asked for, but no renderer: no target is made
  EXPECT_EQ(v.imageRGBA(), nullptr);
  v.draw(Rect(-1, -0.5f, 0.25f, 0.5f));
  v.drawFullScreen(2);
  std::vector<std::string> expected = DrawY;
  expected.push_back("draw Y -1,-0.5,0.25,0.5");
  expected.push_back("batcher clear");
  expected.insert(expected.end(), DrawY.begin(), DrawY.end());
  expected.push_back("draw full screen Y 2 0");
  expected.push_back("batcher clear");
  EXPECT_EQ(Calls, expected);

  // With nothing filled in, drawing does nothing.
  VideoDrawHook = VideoDrawHooks{};
  Calls.clear();
  v.draw(Rect(0, 0, 1, 1));
  v.drawFullScreen(0);
  EXPECT_TRUE(Calls.empty());
  Drawn = nullptr;
}

TEST_F(VideoTest, TheRGBAConversionDrawsIntoItsTargetUnderTheDisplayLock) {
  Calls.clear();
  InstallDrawing(true);
  Video v;
  Drawn = &v;
  ASSERT_TRUE(play(v, EncodeWebm(PatternFrames(24, 16, 3), 10), false, true));
  ASSERT_TRUE(v.update(0));
  ASSERT_NE(v.imageRGBA(), nullptr);
  EXPECT_TRUE(P(*v.imageRGBA()).target);
  EXPECT_EQ(P(*v.imageRGBA()).w, 24);
  EXPECT_EQ(P(*v.imageRGBA()).h, 16);
  std::vector<std::string> expected = {"get targets, locked", "targets RGBA none none none none", "alpha 0, locked"};
  expected.insert(expected.end(), DrawY.begin(), DrawY.end());
  expected.push_back("draw Y -1.5,-1,1.5,1");
  expected.push_back("batcher clear");
  expected.push_back("alpha 3, locked");
  expected.push_back("targets T0 T1 T2 T3 T4 viewport");
  EXPECT_EQ(Calls, expected);
  EXPECT_FALSE(DisplayLock.owned());

  ASSERT_TRUE(v.update(0.15f));
  EXPECT_EQ(P(*v.imageRGBA()).creations, 1);  // the same size: made once
  Drawn = nullptr;
}

} // namespace
} // namespace ZR
