#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/webm_reader.h"
#include "core/file.h"
#include "tools/webm/webm_writer.h"

namespace ZR {
namespace {

using Bytes = std::vector<Byte>;

Bytes Frame(Int n, Byte seed) {
  Bytes b(static_cast<size_t>(n));
  for (Int i = 0; i < n; i++) b[size_t(i)] = Byte(seed + i * 3);
  return b;
}

struct Read {
  Bytes data;
  Dbl time;
};

// Every frame until the reading stops, and how it stopped.
std::vector<Read> ReadAll(WebmReader& r, Int& last) {
  std::vector<Read> frames;
  while ((last = r.readFrame()) == 1) frames.push_back({Bytes(r.frameData(), r.frameData() + r.frameSize()), r.frameTime()});
  return frames;
}

// A video track 2 among an audio track 1: frames of the video at 40 ms
// steps, audio blocks between them, one laced block, and a cluster that
// starts past the 16-bit block offset.
WebmWriter Mixed() {
  WebmWriter w;
  w.addTrack(1, 2, "A_VORBIS");
  w.addTrack(2, 1, "V_VP9", 320, 240);
  w.addTrack(3, 1, "V_VP8", 16, 16);  // only the first video track counts
  for (Int i = 0; i < 4; i++) {
    Bytes audio = Frame(7, Byte(200 + i)), video = Frame(50 + i, Byte(i));
    w.addFrame(1, i * 40000000LL, audio.data(), Int(audio.size()));
    w.addFrame(2, i * 40000000LL, video.data(), Int(video.size()), i == 0);
  }
  w.addLacedFrames(2, 160000000LL, {Frame(300, 9), Frame(0, 0), Frame(5, 10)});
  Bytes late = Frame(11, 77);
  w.addFrame(2, 40000000000LL, late.data(), Int(late.size()));
  return w;
}

TEST(WebmReader, ReadsTheFirstVideoTrackFrameByFrame) {
  Bytes file = Mixed().finish();
  File f(file.data(), Int(file.size()));
  WebmReader r;
  ASSERT_TRUE(r.open(f));
  EXPECT_STREQ(r.codecId()(), "V_VP9");
  EXPECT_EQ(r.width(), 320);
  EXPECT_EQ(r.height(), 240);

  Int last;
  std::vector<Read> frames = ReadAll(r, last);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(r.readFrame(), 2);  // and stays at the end
  std::vector<Read> expected;
  for (Int i = 0; i < 4; i++) expected.push_back({Frame(50 + i, Byte(i)), i * 0.04});
  expected.push_back({Frame(300, 9), 0.16});  // each laced frame with the block's time
  expected.push_back({{}, 0.16});
  expected.push_back({Frame(5, 10), 0.16});
  expected.push_back({Frame(11, 77), 40.0});
  ASSERT_EQ(frames.size(), expected.size());
  for (size_t i = 0; i < frames.size(); i++) {
    EXPECT_EQ(frames[i].data, expected[i].data) << i;
    EXPECT_DOUBLE_EQ(frames[i].time, expected[i].time) << i;
  }

  // Opening again starts from the first frame.
  ASSERT_TRUE(r.open(f));
  ASSERT_EQ(r.readFrame(), 1);
  EXPECT_EQ(Bytes(r.frameData(), r.frameData() + r.frameSize()), Frame(50, 0));
}

TEST(WebmReader, GuessesTheFrameRateFromTheFirstSecondAndStartsAgain) {
  struct Case {
    Int frames;
    Long step_ns;
    Flt fps;
    Long start_ns = 0;  // of the first frame
  } cases[] = {
      {60, 40000000, 25},     // stops at the frame of 1 s: 25 intervals in 1 s
      {100, 10000000, 49 / 0.49f},  // stops after 50 frames
      {1, 40000000, 0},       // one frame: no interval
      {3, 0, 0},              // stamps that do not move on
      {60, 40000000, 25, 7500000000},  // the second counts from the first frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    SCOPED_TRACE(c.start_ns);
    WebmWriter w;
    w.addTrack(1, 1, "V_VP9", 8, 8);
    for (Int i = 0; i < c.frames; i++) {
      Bytes b = Frame(4, Byte(i));
      w.addFrame(1, c.start_ns + i * c.step_ns, b.data(), 4);
    }
    Bytes file = w.finish();
    File f(file.data(), Int(file.size()));
    WebmReader r;
    ASSERT_TRUE(r.open(f));
    Flt fps = -1;
    ASSERT_TRUE(r.guessFrameRate(fps));
    EXPECT_FLOAT_EQ(fps, c.fps);
    ASSERT_EQ(r.readFrame(), 1);
    EXPECT_EQ(r.frameData()[0], 0);  // the first frame again
  }
}

TEST(WebmReader, RefusesWhatIsNotAWebmVideo) {
  auto with = [](const char* doc_type, Int track_type) {
    WebmWriter w;
    w.doc_type = doc_type;
    w.addTrack(1, track_type, "V_VP9", 8, 8);
    Bytes b = Frame(4, 1);
    w.addFrame(1, 0, b.data(), 4);
    return w.finish();
  };
  struct Case {
    const char* what;
    Bytes file;
    Bool opens;
  } cases[] = {
      {"webm", with("webm", 1), true},
      {"matroska", with("matroska", 1), true},
      {"another document type", with("other", 1), false},
      {"no video track", with("webm", 2), false},
      {"no EBML header first", Bytes{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}, false},
      {"empty", Bytes{}, false},
  };
  for (const Case& c : cases) {
    File f(c.file.data(), Int(c.file.size()));
    WebmReader r;
    EXPECT_EQ(r.open(f), c.opens) << c.what;
    EXPECT_EQ(r.is(), c.opens) << c.what;
  }
}

// A block claiming more bytes than the file holds ends the reading as
// damaged, before anything is allocated for it (a file cut inside a block
// looks the same); a file cut between elements simply ends.
TEST(WebmReader, DamagedSizesAndCutFilesEndTheReading) {
  WebmWriter w;
  w.addTrack(1, 1, "V_VP9", 8, 8);
  for (Int i = 0; i < 3; i++) {
    Bytes b = Frame(1000, Byte(i));
    w.addFrame(1, i * 40000000LL, b.data(), Int(b.size()));
  }
  Bytes good = w.finish();
  Long third = w.frameOffsets()[2];
  // The third block's 8-byte size (a length byte, then 7 bytes from the
  // highest) sits before its track number, time and flags (4 bytes).
  struct Case {
    const char* what;
    Bytes file;
    Int frames, last;
  } cases[] = {
      {"block size past the end",
       [&] {
         Bytes b = good;
         b[size_t(third - 11)] = 0x7F;  // a size of petabytes
         return b;
       }(),
       2, 0},
      {"cut inside the last frame", Bytes(good.begin(), good.end() - 500), 2, 0},
      {"cut after a whole frame", Bytes(good.begin(), good.begin() + third - 12), 2, 2},
  };
  for (const Case& c : cases) {
    File f(c.file.data(), Int(c.file.size()));
    WebmReader r;
    ASSERT_TRUE(r.open(f)) << c.what;
    Int last;
    EXPECT_EQ(Int(ReadAll(r, last).size()), c.frames) << c.what;
    EXPECT_EQ(last, c.last) << c.what;
  }
}

} // namespace
} // namespace ZR
