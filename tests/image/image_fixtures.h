#pragma once
// Shared by the image tests: soft images filled by rule or at random, byte
// access to their memory, and exact comparisons.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/file.h"
#include "core/memory.h"
#include "image/image.h"
#include "image/image_codec_hook.h"

namespace ZR::test {

// A soft image of w x h x d that must be created.
inline void Soft(Image& img, Int w, Int h, ImageType type, Int d = 1) {
  ASSERT_TRUE(img.createTry(w, h, d, type, ImageMode::Soft, 1, false)) << Int(type);
}

// Every byte of the image's memory, at random.
inline void FillRandom(Image& img, UInt seed) {
  std::mt19937 rng(seed);
  for (Int i = 0; i < img.memUsage(); i++) img.data[i] = Byte(rng());
}

// Every pixel of a byte-colour image by a rule of its coordinates.
template <typename F>
void FillColors(Image& img, F rule) {
  for (Int z = 0; z < img.size.z; z++)
    for (Int y = 0; y < img.size.y; y++)
      for (Int x = 0; x < img.size.x; x++) img.color3D(x, y, z, rule(x, y, z));
}

inline Bool SameBits(const Vec4& a, const Vec4& b) { return !std::memcmp(&a, &b, sizeof(Vec4)); }
inline Bool SameBits(Flt a, Flt b) { return !std::memcmp(&a, &b, sizeof(Flt)); }

inline ::testing::AssertionResult ColorIs(const Color& c, const Color& want) {
  if (c == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << Int(c.r) << ", " << Int(c.g) << ", " << Int(c.b) << ", " << Int(c.a)
                                       << ") instead of (" << Int(want.r) << ", " << Int(want.g) << ", "
                                       << Int(want.b) << ", " << Int(want.a) << ")";
}

inline ::testing::AssertionResult NearVec4(const Vec4& v, const Vec4& want, Flt eps) {
  if (std::fabs(v.x - want.x) <= eps && std::fabs(v.y - want.y) <= eps && std::fabs(v.z - want.z) <= eps &&
      std::fabs(v.w - want.w) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ") instead of ("
                                       << want.x << ", " << want.y << ", " << want.z << ", " << want.w << ")";
}

// The codec seams set for one test and restored afterwards.
class CodecHooks {
 public:
  CodecHooks() : _saved(ImageCodecHook) {}
  ~CodecHooks() { ImageCodecHook = _saved; }
  CodecHooks(const CodecHooks&) = delete;
  CodecHooks& operator=(const CodecHooks&) = delete;

 private:
  ImageCodecHooks _saved;
};

// A whole image file in memory, and an image loaded from one.
inline Memc<Byte> Saved(const Image& img, Bool body_only = false) {
  File f;
  f.writeMem();
  EXPECT_TRUE(body_only ? img.saveData(f) : img.save(f));
  Memc<Byte> out;
  out.setNum(Int(f.size()));
  f.pos(0);
  f.get(out.data(), out.elms());
  return out;
}
inline Bool Load(Image& img, const Memc<Byte>& bytes) {
  File f(bytes.data(), bytes.elms());
  return img.load(f);
}

// Stand-in block codecs for BC3-sized blocks (16 bytes): a block keeps the
// colour of its top-left pixel in its first four bytes, and every texel of
// it decodes to that colour. Set for one test, restored afterwards.
inline Color BlockOfOne(ImageType, const Byte* block, Int, Int) { return Color(block[0], block[1], block[2], block[3]); }

inline Bool CompressOne(const Image& src, Image& dest, Bool) {
  if (!src.lockRead()) return false;
  if (!dest.lock(LockMode::Write)) return src.unlock(), false;
  for (Int by = 0; by < dest.hw_size.y / 4; by++)
    for (Int bx = 0; bx < dest.hw_size.x / 4; bx++) {
      Color c = src.color(Min(bx * 4, src.size.x - 1), Min(by * 4, src.size.y - 1));
      Byte* block = dest.data + by * dest.pitch + bx * 16;
      Zero(block, 16);
      block[0] = c.r, block[1] = c.g, block[2] = c.b, block[3] = c.a;
    }
  dest.unlock();
  src.unlock();
  return true;
}

inline Bool DecompressOne(const Image& src, Image& dest) {
  if (!src.lockRead()) return false;
  if (!dest.lock(LockMode::Write)) return src.unlock(), false;
  for (Int y = 0; y < dest.size.y; y++)
    for (Int x = 0; x < dest.size.x; x++) dest.color(x, y, src.blockColor(x, y));
  dest.unlock();
  src.unlock();
  return true;
}

struct BlockCodec : CodecHooks {
  BlockCodec() {
    ImageCodecHook.blockTexel = BlockOfOne;
    ImageCodecHook.compress = CompressOne;
    ImageCodecHook.decompress = DecompressOne;
  }
};

} // namespace ZR::test
