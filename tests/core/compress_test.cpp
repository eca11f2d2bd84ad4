#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <lz4.h>
#include <lzma.h>
#include <vector>
#include <zlib.h>

#include "core/checkers.h"
#include "core/compress.h"
#include "core/file.h"

namespace ZR {
namespace {

using Bytes = std::vector<Byte>;

// Mixed data: runs, text-like stretches and noise, so every coder has work.
Bytes Sample(Int n, Int seed = 1) {
  Bytes d(static_cast<size_t>(n));
  UInt x = UInt(seed) * 2654435761u + 1;
  for (Int i = 0; i < n;) {
    x = x * 1103515245u + 12345u;
    Int kind = (x >> 16) % 3, len = Int((x >> 8) % 64) + 1;
    for (Int k = 0; k < len && i < n; k++, i++) {
      x = x * 1103515245u + 12345u;
      d[size_t(i)] = kind == 0 ? Byte('a' + (i % 7)) : kind == 1 ? Byte(0x55) : Byte(x >> 24);
    }
  }
  return d;
}

Bytes Contents(File& f) {
  Bytes d(size_t(f.size()));
  Long at = f.pos();
  f.pos(0);
  f.get(d.data(), Int(d.size()));
  f.pos(at);
  return d;
}

Bytes Pack(const Bytes& raw, Byte type, Int level = 5) {
  File src(raw.data(), Int(raw.size())), dst;
  dst.writeMem();
  EXPECT_TRUE(Compress(src, dst, type, level, false)) << Int(type) << " " << CompressError();
  return Contents(dst);
}

Bool Unpack(const Bytes& packed, Bytes& raw, Bool resize = true) {
  File src(packed.data(), Int(packed.size())), dst;
  dst.writeMem();
  Bool ok = Decompress(src, dst, resize);
  raw = Contents(dst);
  return ok;
}

struct Header { Byte type; UInt raw, packed; Int data_at; };
Header Parse(const Bytes& c) {
  File f(c.data(), Int(c.size()));
  Header h{};
  f.getVarUInt();
  f.getByte(h.type);
  h.raw = f.getVarUInt();
  f.get(h.packed);
  h.data_at = Int(f.pos());
  return h;
}

// The same container with another raw size in its header.
Bytes WithRawSize(const Bytes& good, UInt raw_size) {
  Header h = Parse(good);
  File f;
  f.writeMem();
  f.putVarUInt(0);
  f.put(h.type);
  f.putVarUInt(raw_size);
  f.put(h.packed);
  f.put(good.data() + h.data_at, Int(h.packed));
  return Contents(f);
}

// Runs a set-up liblzma stream over all of in with room bytes of output,
// then ends it: what came out, and the last result code.
lzma_ret LzmaRun(lzma_stream& s, const Bytes& in, size_t room, Bytes& out) {
  out.resize(room);
  s.next_in = in.data();
  s.avail_in = in.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  lzma_ret result = lzma_code(&s, LZMA_FINISH);
  out.resize(out.size() - s.avail_out);
  lzma_end(&s);
  return result;
}

const Byte Coders[] = {COMPRESS_NONE, COMPRESS_ZLIB, COMPRESS_LZMA, COMPRESS_SNAPPY, COMPRESS_RLE, COMPRESS_LZ4_HC, COMPRESS_LZ4};

TEST(Compress, EveryCoderRoundTrips) {
  for (Byte type : Coders) {
    for (Int n : {0, 1, 2, 3, 100, 65536, 200001}) {
      Bytes raw = Sample(n, n + type), back;
      Bytes packed = Pack(raw, type);
      Header h = Parse(packed);
      EXPECT_EQ(h.type, n <= 2 ? Byte(COMPRESS_NONE) : type);
      EXPECT_EQ(h.raw, UInt(n));
      EXPECT_EQ(Long(h.packed), Long(packed.size()) - h.data_at);
      ASSERT_TRUE(Unpack(packed, back, true)) << Int(type) << " " << n << " " << CompressError();
      EXPECT_EQ(back, raw) << Int(type) << " " << n;
      ASSERT_TRUE(Unpack(packed, back, false)) << Int(type) << " " << n;
      EXPECT_EQ(back, raw);
    }
  }
}

TEST(Compress, TinyInputIsStored) {
  Bytes packed = Pack({0xAB, 0xCD}, COMPRESS_ZLIB);
  EXPECT_EQ(packed, (Bytes{0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x00, 0xAB, 0xCD}));
}

TEST(Compress, ContainerAppendsAtDestinationAndSourceEndsAfterIt) {
  Bytes a = Sample(5000, 1), b = Sample(3000, 2);
  File dst;
  dst.writeMem();
  dst.put("HDR", 3);
  File sa(a.data(), Int(a.size())), sb(b.data(), Int(b.size()));
  ASSERT_TRUE(Compress(sa, dst, COMPRESS_ZLIB));
  ASSERT_TRUE(Compress(sb, dst, COMPRESS_LZMA));
  Bytes all = Contents(dst);
  File src(all.data(), Int(all.size()));
  src.pos(3);
  File out1, out2;
  ASSERT_TRUE(Decompress(src, out1, true));
  ASSERT_TRUE(Decompress(src, out2, true));
  EXPECT_TRUE(src.end());
  EXPECT_EQ(Contents(out1), a);
  EXPECT_EQ(Contents(out2), b);
}

TEST(Compress, ResizeReplacesTheDestination) {
  Bytes raw = Sample(1000), packed = Pack(raw, COMPRESS_LZ4);
  File src(packed.data(), Int(packed.size())), dst;
  dst.writeMem();
  dst.put(Sample(5000, 9).data(), 5000);
  ASSERT_TRUE(Decompress(src, dst, true));
  EXPECT_EQ(dst.kind(), FileKind::Mem);
  EXPECT_EQ(dst.size(), 1000);
  EXPECT_EQ(dst.pos(), 1000);
  EXPECT_EQ(Contents(dst), raw);
}

TEST(Compress, Lz4FastAndHighCompressionShareTheDecoder) {
  Bytes raw = Sample(10000), back;
  Bytes hc = Pack(raw, COMPRESS_LZ4_HC, 12), fast = Pack(raw, COMPRESS_LZ4);
  Int at = Parse(hc).data_at;
  hc[1] = COMPRESS_LZ4;
  fast[1] = COMPRESS_LZ4_HC;
  ASSERT_TRUE(Unpack(hc, back));
  EXPECT_EQ(back, raw);
  ASSERT_TRUE(Unpack(fast, back));
  EXPECT_EQ(back, raw);
  EXPECT_EQ(LZ4_decompress_safe(reinterpret_cast<const char*>(hc.data() + at), reinterpret_cast<char*>(back.data()),
                                Int(hc.size()) - at, Int(raw.size())),
            Int(raw.size()));
}

TEST(Compress, RunLengthTokens) {
  struct Case { Bytes raw, tokens; };
  const Case cases[] = {
    {{0x41, 0x41, 0x41, 0x41, 0x42}, {0x03, 0x41, 0x00, 0x42}},
    {{0x41, 0x42, 0x43}, {0x04, 0x41, 0x42, 0x43}},
    {{}, {}},
    {{7, 7, 7}, {0x01, 7}},
    {{1, 2, 3, 3, 3, 3, 3, 4, 4}, {0x02, 1, 2, 0x05, 3, 0x02, 4, 4}},
  };
  for (const Case& c : cases) {
    Bytes out(size_t(RLEBound(Int(c.raw.size()))));
    Int n = RLECompress(c.raw.data(), Int(c.raw.size()), out.data());
    out.resize(size_t(n));
    EXPECT_EQ(out, c.tokens);
    EXPECT_EQ(RLEDecodedSize(c.tokens.data(), Int(c.tokens.size())), Long(c.raw.size()));
  }
  // A run of 1000: one repeat token with a two-byte count.
  Bytes run(1000, 9), out(size_t(RLEBound(1000)));
  EXPECT_EQ(RLECompress(run.data(), 1000, out.data()), 3);
  EXPECT_EQ(out[0], Byte(((997 * 2 + 1) & 0x7F) | 0x80));
}

TEST(Compress, ZlibInterop) {
  Bytes raw = Sample(100000);
  // Our payload inflates with zlib's own call.
  Bytes packed = Pack(raw, COMPRESS_ZLIB);
  Header h = Parse(packed);
  Bytes out(raw.size());
  uLongf out_len = uLongf(out.size());
  ASSERT_EQ(uncompress(out.data(), &out_len, packed.data() + h.data_at, h.packed), Z_OK);
  EXPECT_EQ(out, raw);
  // zlib's own output reads through the container.
  uLongf z_len = compressBound(uLong(raw.size()));
  Bytes z(z_len);
  ASSERT_EQ(compress2(z.data(), &z_len, raw.data(), uLong(raw.size()), 9), Z_OK);
  File c;
  c.writeMem();
  c.putVarUInt(0);
  c.put(Byte(COMPRESS_ZLIB));
  c.putVarUInt(UInt(raw.size()));
  c.put(UInt(z_len));
  c.put(z.data(), Int(z_len));
  Bytes back;
  ASSERT_TRUE(Unpack(Contents(c), back));
  EXPECT_EQ(back, raw);
}

TEST(Compress, LzmaInterop) {
  Bytes raw = Sample(100000);
  // Our payload is the ".lzma" form without its 8-byte size field: put the
  // field back as "unknown" and liblzma's own reader of that form decodes it.
  Bytes packed = Pack(raw, COMPRESS_LZMA, 6);
  Header h = Parse(packed);
  Bytes alone(packed.begin() + h.data_at, packed.begin() + h.data_at + 5);
  alone.insert(alone.end(), 8, 0xFF);
  alone.insert(alone.end(), packed.begin() + h.data_at + 5, packed.end());
  {
    lzma_stream s = LZMA_STREAM_INIT;
    ASSERT_EQ(lzma_alone_decoder(&s, UINT64_MAX), LZMA_OK);
    Bytes out;
    EXPECT_EQ(LzmaRun(s, alone, raw.size() + 16, out), LZMA_STREAM_END);
    EXPECT_EQ(out, raw);
  }
  // liblzma's ".lzma" writer (size unknown, so it ends with the marker) read
  // through the container once its size field is taken out.
  {
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, 3);
    lzma_stream s = LZMA_STREAM_INIT;
    ASSERT_EQ(lzma_alone_encoder(&s, &opt), LZMA_OK);
    Bytes out;
    ASSERT_EQ(LzmaRun(s, raw, raw.size() + 1024, out), LZMA_STREAM_END);
    Bytes payload(out.begin(), out.begin() + 5);
    payload.insert(payload.end(), out.begin() + 13, out.end());
    File c;
    c.writeMem();
    c.putVarUInt(0);
    c.put(Byte(COMPRESS_LZMA));
    c.putVarUInt(UInt(raw.size()));
    c.put(UInt(payload.size()));
    c.put(payload.data(), Int(payload.size()));
    Bytes back;
    ASSERT_TRUE(Unpack(Contents(c), back));
    EXPECT_EQ(back, raw);
  }
}

TEST(Compress, LegacyHeader) {
  Bytes raw = Sample(3000);
  Bytes packed = Pack(raw, COMPRESS_ZLIB);
  Header h = Parse(packed);
  auto legacy = [&](Byte type) {
    File c;
    c.writeMem();
    c.put(Byte(67));
    c.put(UInt(0xDEADBEEF));  // skipped unchecked
    c.put(type);
    c.put(UInt(raw.size()));
    c.put(h.packed);
    c.put(packed.data() + h.data_at, Int(h.packed));
    return Contents(c);
  };
  Bytes back;
  ASSERT_TRUE(Unpack(legacy(COMPRESS_ZLIB), back));
  EXPECT_EQ(back, raw);
  EXPECT_FALSE(Unpack(legacy(COMPRESS_RLE), back));
}

TEST(Compress, LzhamFailsWithAMessage) {
  Bytes raw = Sample(1000), back;
  File src(raw.data(), 1000), dst;
  dst.writeMem();
  EXPECT_FALSE(Compress(src, dst, COMPRESS_LZHAM));
  EXPECT_NE(std::strstr(CompressError(), "LZHAM"), nullptr);
  EXPECT_NE(CompressUnavailable(COMPRESS_LZHAM), nullptr);
  EXPECT_EQ(CompressUnavailable(COMPRESS_LZ4), nullptr);
  Bytes fake = {0, COMPRESS_LZHAM, 4, 4, 0, 0, 0, 1, 2, 3, 4};
  EXPECT_FALSE(Unpack(fake, back));
  EXPECT_NE(std::strstr(CompressError(), "LZHAM"), nullptr);
  File s2(raw.data(), 1000);
  EXPECT_FALSE(Compress(s2, dst, 8));
}

// Damaged inputs fail cleanly: no crash, no sanitizer report, no huge allocation.
TEST(Compress, DamagedInputsFail) {
  Bytes raw = Sample(20000);
  struct Case { const char* what; Bytes data; };
  std::vector<Case> cases;
  for (Byte type : Coders) {
    Bytes good = Pack(raw, type);
    Header h = Parse(good);
    Bytes cut(good.begin(), good.end() - 10);
    cases.push_back({"truncated payload", cut});
    // The same payload under another raw size.
    cases.push_back({"raw size one too large", WithRawSize(good, h.raw + 1)});  // more than the coder produces
    cases.push_back({"raw size one too small", WithRawSize(good, h.raw - 1)});
    cases.push_back({"huge raw size", WithRawSize(good, 0xFFFFFFF0u)});
    Bytes packed_big = good;
    std::memcpy(&packed_big[size_t(h.data_at - 4)], "\xFF\xFF\xFF\x7F", 4);
    cases.push_back({"packed size beyond the data", packed_big});
    if (type != COMPRESS_NONE) {
      Bytes flipped = good;
      for (size_t i = size_t(h.data_at) + 6; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;
      cases.push_back({"flipped bytes", flipped});
    }
  }
  cases.push_back({"empty", {}});
  cases.push_back({"bad marker", {5, 1, 2, 3}});
  cases.push_back({"short header", {0, 1, 0x80}});
  cases.push_back({"type 200", {0, 200, 1, 1, 0, 0, 0, 9}});
  cases.push_back({"rle repeat past raw size", {0, COMPRESS_RLE, 3, 2, 0, 0, 0, 0x03, 0x41}});
  cases.push_back({"rle literal past data", {0, COMPRESS_RLE, 4, 2, 0, 0, 0, 0x06, 0x41}});
  cases.push_back({"rle missing repeat byte", {0, COMPRESS_RLE, 3, 1, 0, 0, 0, 0x01}});
  cases.push_back({"rle empty stream, raw 1", {0, COMPRESS_RLE, 1, 0, 0, 0, 0}});
  // Past 16 MB the stream is measured before the block is taken.
  cases.push_back({"rle 128 MB claimed, one byte coded", {0, COMPRESS_RLE, 0x80, 0x80, 0x80, 0x40, 2, 0, 0, 0, 0x00, 0x41}});
  cases.push_back({"rle huge repeat", {0, COMPRESS_RLE, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1}});
  cases.push_back({"snappy claims 2 GB", {0, COMPRESS_SNAPPY, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}});
  cases.push_back({"lzma huge dictionary", {0, COMPRESS_LZMA, 10, 9, 0, 0, 0, 0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}});
  for (const Case& c : cases) {
    for (Bool resize : {true, false}) {
      Bytes back;
      EXPECT_FALSE(Unpack(c.data, back, resize)) << c.what << " type " << (c.data.size() > 1 ? Int(c.data[1]) : -1);
    }
  }
  Bytes empty_rle = {0, COMPRESS_RLE, 0, 0, 0, 0, 0}, back;
  EXPECT_TRUE(Unpack(empty_rle, back));
  EXPECT_TRUE(back.empty());
}

// Random damage anywhere in a container: decoding either fails or gives
// exactly the stated number of bytes; never a crash or a sanitizer report.
TEST(Compress, RandomDamageNeverCrashes) {
  Bytes raw = Sample(4000, 5);
  UInt x = 99;
  for (Byte type : Coders) {
    Bytes good = Pack(raw, type);
    for (Int round = 0; round < 150; round++) {
      Bytes bad = good;
      Int flips = 1 + round % 4;
      for (Int k = 0; k < flips; k++) {
        x = x * 1103515245u + 12345u;
        bad[(x >> 8) % bad.size()] ^= Byte(1 + (x >> 24) % 255);
      }
      x = x * 1103515245u + 12345u;
      if (round % 5 == 0) bad.resize((x >> 8) % bad.size());
      Bytes back;
      File src(bad.data(), Int(bad.size())), dst;
      if (Decompress(src, dst, true)) {
        File h(bad.data(), Int(bad.size()));
        h.getVarUInt();
        h.getByte();
        EXPECT_EQ(dst.size(), Long(h.getVarUInt()));
      }
    }
  }
}

// The stream coders' output grows as they decode: a damaged raw size, as
// large as the packed bytes could ever give, holds only what was decoded
// when the data runs out.
TEST(Compress, DamagedRawSizeClaimsNoMemoryTheDataDoesNotFill) {
  Bytes raw = Sample(20000, 4);
  for (Byte type : {COMPRESS_ZLIB, COMPRESS_LZMA}) {
    Bytes good = Pack(raw, type);
    Long packed = Parse(good).packed;
    Long most = (type == COMPRESS_ZLIB) ? packed * 1032 + 1032 : packed * 8192 + 65536;
    Bytes bad = WithRawSize(good, UInt(Min<Long>(most, 0x7FFFFFFF)));
    File src(bad.data(), Int(bad.size())), dst;
    EXPECT_FALSE(Decompress(src, dst, true)) << Int(type);
    EXPECT_LE(dst.size(), 2 * Long(raw.size())) << Int(type);
  }
}

// With a heap that refuses large blocks, an LZMA container that claims 2 GB of output
// and a 1.5 GB dictionary fails like any damaged one instead of ending the
// process with the out-of-memory report.
TEST(CompressDeathTest, RefusedMemoryFailsTheRead) {
  // Noise does not compress: 300 000 packed bytes may claim 2^31 - 1 raw ones.
  Bytes noise(300000);
  UInt x = 7;
  for (Byte& b : noise) b = Byte((x = x * 1103515245u + 12345u) >> 24);
  Bytes bad = WithRawSize(Pack(noise, COMPRESS_LZMA, 1), 0x7FFFFFFF);
  Int props = Parse(bad).data_at;
  std::memcpy(&bad[size_t(props + 1)], "\x00\x00\x00\x60", 4);  // a 1.5 GB dictionary
  auto refuse = [&] {
    RefusingHeap::Enter();
    File src(bad.data(), Int(bad.size())), dst;
    Bool ok = Decompress(src, dst, true);
    std::fprintf(stderr, "%s: %s\n", ok ? "decoded" : "failed", CompressError());
    std::_Exit(ok ? 1 : 0);
  };
  RefusingHeap heap;
  EXPECT_EXIT(refuse(), testing::ExitedWithCode(0), "failed: not enough memory");
}

} // namespace
} // namespace ZR
