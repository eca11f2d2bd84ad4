// BC7: hand-built blocks, picture quality against our BC1, and the banded
// encoding on the worker pool.

#include <gtest/gtest.h>

#include <latch>
#include <random>
#include <thread>
#include <vector>

#include "core/process.h"
#include "image/bc.h"
#include "image/bc7.h"
#include "image/codec_test.h"

namespace ZR {
namespace {

// Appends bits to a 128-bit block, lowest bit of byte 0 first.
struct BlockBits {
  Byte bytes[16] = {};
  Int pos = 0;
  void put(UInt value, Int bits) {
    for (Int i = 0; i < bits; i++, pos++) bytes[pos >> 3] |= Byte(((value >> i) & 1) << (pos & 7));
  }
};

std::vector<Byte> EncodeBC7(const std::vector<Byte>& rgba, Int w, Int h) {
  std::vector<Byte> blocks(size_t(w / 4) * (h / 4) * BC7_BLOCK_SIZE);
  CompressBC7Surface(BC7Surface{rgba.data(), w, h, w * 4}, blocks.data());
  return blocks;
}

std::vector<Byte> DecodeBC7(const std::vector<Byte>& blocks, Int w, Int h) {
  std::vector<Byte> rgba(size_t(w) * h * 4);
  for (Int by = 0; by < h / 4; by++)
    for (Int bx = 0; bx < w / 4; bx++)
      DecompressBlockBC7(&blocks[size_t(by * (w / 4) + bx) * 16],
                         reinterpret_cast<Color*>(&rgba[(size_t(by) * 4 * w + bx * 4) * 4]), w * 4);
  return rgba;
}

/******************************************************************************/
// Decoding.

TEST(BC7, BlockWithoutModeBitDecodesToTransparentBlack) {
  std::mt19937 rng(3);
  Byte block[16];
  for (Byte& b : block) b = Byte(rng());
  block[0] = 0;
  Vec4 colors[16];
  DecompressBlockBC7(block, colors);
  for (const Vec4& c : colors) EXPECT_EQ(Color(0, 0, 0, 0), Color(c));
}

TEST(BC7, Mode6BlockDecodesByItsLayout) {
  // Endpoints (7 bits, then one P-bit each): e0 = (0, 127, 64, 127) with P 0,
  // e1 = (127, 0, 64, 127) with P 1; pixel i has index i.
  BlockBits bits;
  bits.put(1 << 6, 7);
  for (UInt field : {0u, 127u, 127u, 0u, 64u, 64u, 127u, 127u}) bits.put(field, 7);
  bits.put(0, 1);
  bits.put(1, 1);
  for (UInt i = 0; i < 16; i++) bits.put(i, i ? 4 : 3);
  ASSERT_EQ(128, bits.pos);
  ASSERT_EQ(0x40, bits.bytes[0]);

  // e0 widens to (0, 254, 128, 254), e1 to (255, 1, 129, 255); pixel 8 has
  // weight 34 of 64: (e0 * 30 + e1 * 34 + 32) >> 6.
  Color out[16];
  DecompressBlockBC7(bits.bytes, out, 16);
  EXPECT_EQ(Color(0, 254, 128, 254), out[0]);
  EXPECT_EQ(Color(135, 120, 129, 255), out[8]);
  EXPECT_EQ(Color(255, 1, 129, 255), out[15]);

  Vec4 colors[16];
  DecompressBlockBC7(bits.bytes, colors);
  EXPECT_FLOAT_EQ(120 / 255.0f, colors[8].y);
  Color pixel;
  DecompressPixelBC7(pixel, bits.bytes, 3, 3);  // a channel of 1.0 gives 255
  EXPECT_EQ(Color(255, 1, 129, 255), pixel);
}

/******************************************************************************/
// Encoding.

TEST(BC7, OpaquePictureBeatsOurBC1ByThreeDecibels) {
  const Int w = 128, h = 128;
  std::vector<Byte> picture = TestPicture(w, h, false), bc1 = BCRoundTrip(BCFormat::BC1, picture, w, h);
  std::vector<Byte> bc7 = DecodeBC7(EncodeBC7(picture, w, h), w, h);
  EXPECT_GE(PSNR(picture.data(), bc7.data(), w * h, 3), PSNR(picture.data(), bc1.data(), w * h, 3) + 3);
}

// BC7 spends its bits where the summed RGBA error is least, so its alpha
// alone may come out below BC3's separate alpha block; the whole picture may
// not.
TEST(BC7, AlphaSurvivesARoundTrip) {
  const Int w = 64, h = 64;
  std::vector<Byte> picture = TestPicture(w, h, true), bc3 = BCRoundTrip(BCFormat::BC3, picture, w, h);
  std::vector<Byte> bc7 = DecodeBC7(EncodeBC7(picture, w, h), w, h), alpha(picture.size()), bc7_alpha(picture.size());
  for (size_t i = 0; i < picture.size(); i += 4) {
    alpha[i] = picture[i + 3];
    bc7_alpha[i] = bc7[i + 3];
  }
  EXPECT_GE(PSNR(alpha.data(), bc7_alpha.data(), w * h, 1), 32);  // alpha alone: flattened it would be near 10 dB
  EXPECT_GE(PSNR(picture.data(), bc7.data(), w * h, 4), PSNR(picture.data(), bc3.data(), w * h, 4));
}

/******************************************************************************/
// Bands on the pool.

// Gives the pool a worker count for one test and puts the old one back.
struct PoolWorkers {
  Int before;
  explicit PoolWorkers(Int workers) {
    BC7Pool.create();
    before = BC7Pool.pool.threads();
    BC7Pool.pool.setThreads(workers);
  }
  ~PoolWorkers() { BC7Pool.pool.setThreads(before); }
};

TEST(BC7Job, FourByFourPictureRunsAsOneJob) {
  PoolWorkers workers(4);
  Byte src[64] = {}, dest[16];
  BC7Job job(src, 4, 4, 16, dest, 16);
  EXPECT_EQ(1, job.block_rows);
  EXPECT_EQ(1, job.jobs);
  EXPECT_EQ(1, job.rows(0));
}

TEST(BC7Job, TenBlockRowsOnFourWorkersGiveBandsOf2_2_2_4) {
  PoolWorkers workers(4);
  const Int w = 8, h = 40;
  std::vector<Byte> picture = TestPicture(w, h, true), banded(size_t(w / 4) * (h / 4) * 16);
  BC7Job job(picture.data(), w, h, w * 4, banded.data(), w / 4 * 16);
  EXPECT_EQ(4, job.jobs);
  EXPECT_EQ(2, job.rows_per_job);
  const Int first[4] = {0, 2, 4, 6}, rows[4] = {2, 2, 2, 4};
  for (Int i = 0; i < 4; i++) {
    EXPECT_EQ(first[i], job.firstRow(i)) << "job " << i;
    EXPECT_EQ(rows[i], job.rows(i)) << "job " << i;
  }
  CompressBC7Data(picture.data(), w, h, w * 4, banded.data(), w / 4 * 16);
  EXPECT_EQ(EncodeBC7(picture, w, h), banded);
}

TEST(BC7Pool, ThreadsCompressingAtOnceCreateThePoolOnce) {
  BC7Pool.pool.del();
  BC7Pool.created = false;
  const Int w = 16, h = 32;
  std::vector<Byte> pictures[2] = {TestPicture(w, h, false), TestPicture(w, h, true)}, out[2];
  std::latch start(2);
  std::thread threads[2];
  for (Int t = 0; t < 2; t++) {
    out[t].resize(size_t(w / 4) * (h / 4) * 16);
    threads[t] = std::thread([&, t] {
      start.arrive_and_wait();
      CompressBC7Data(pictures[t].data(), w, h, w * 4, out[t].data(), w / 4 * 16);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(BC7Pool.created);
  EXPECT_EQ(CPU.cores(), BC7Pool.pool.threads());
  for (Int t = 0; t < 2; t++) EXPECT_EQ(EncodeBC7(pictures[t], w, h), out[t]) << "thread " << t;
}

} // namespace
} // namespace ZR
