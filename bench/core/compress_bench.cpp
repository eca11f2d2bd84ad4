// Each coder through the container (memory File to memory File) against the
// library's own call on the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <snappy.h>
#include <vector>
#include <zlib.h>

#include "core/compress.h"
#include "core/file.h"

namespace {

using namespace ZR;
using Bytes = std::vector<Byte>;

constexpr Int Size = 1 << 20;

// Text-like data with runs: compressible, but not trivially.
const Bytes& Sample() {
  static Bytes d = [] {
    Bytes b(static_cast<size_t>(Size));
    UInt x = 12345;
    for (Int i = 0; i < Size;) {
      x = x * 1103515245u + 12345u;
      Int len = Int((x >> 8) % 48) + 1, kind = Int((x >> 16) % 4);
      for (Int k = 0; k < len && i < Size; k++, i++) {
        x = x * 1103515245u + 12345u;
        b[size_t(i)] = kind == 0 ? Byte(' ') : kind == 1 ? Byte('a' + (x >> 24) % 26) : kind == 2 ? Byte('a' + k % 5) : Byte(x >> 24);
      }
    }
    return b;
  }();
  return d;
}

Int Level(Byte type) { return type == COMPRESS_LZMA ? 3 : type == COMPRESS_LZ4_HC ? 9 : 6; }

Bytes Packed(Byte type) {
  File src(Sample().data(), Size), dst;
  dst.writeMem();
  Compress(src, dst, type, Level(type), false);
  Bytes out(static_cast<size_t>(dst.size()));
  dst.pos(0);
  dst.get(out.data(), Int(out.size()));
  return out;
}

void BM_ContainerCompress(benchmark::State& state) {
  Byte type = Byte(state.range(0));
  File dst;
  dst.writeMem();
  for (auto _ : state) {
    File src(Sample().data(), Size);
    dst.reset();
    benchmark::DoNotOptimize(Compress(src, dst, type, Level(type), false));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
  state.counters["ratio"] = Dbl(dst.size()) / Size;
}

void BM_ContainerDecompress(benchmark::State& state) {
  Byte type = Byte(state.range(0));
  Bytes packed = Packed(type);
  for (auto _ : state) {
    File src(packed.data(), Int(packed.size())), dst;
    benchmark::DoNotOptimize(Decompress(src, dst, true));  // the pak reader's path
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}

#define CODERS Arg(COMPRESS_NONE)->Arg(COMPRESS_ZLIB)->Arg(COMPRESS_LZMA)->Arg(COMPRESS_SNAPPY)->Arg(COMPRESS_RLE)->Arg(COMPRESS_LZ4_HC)->Arg(COMPRESS_LZ4)
BENCHMARK(BM_ContainerCompress)->CODERS;
BENCHMARK(BM_ContainerDecompress)->CODERS;

// The libraries called directly, one buffer to another.
void BM_RawZlibCompress(benchmark::State& state) {
  Bytes out(compressBound(Size));
  for (auto _ : state) {
    uLongf len = uLongf(out.size());
    compress2(out.data(), &len, Sample().data(), Size, 6);
    benchmark::DoNotOptimize(len);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}
BENCHMARK(BM_RawZlibCompress);

void BM_RawZlibDecompress(benchmark::State& state) {
  Bytes z(compressBound(Size)), out(static_cast<size_t>(Size));
  uLongf zlen = uLongf(z.size());
  compress2(z.data(), &zlen, Sample().data(), Size, 6);
  for (auto _ : state) {
    uLongf len = Size;
    uncompress(out.data(), &len, z.data(), zlen);
    benchmark::DoNotOptimize(len);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}
BENCHMARK(BM_RawZlibDecompress);

Bytes LzmaRaw(const Byte* data, size_t size, Bool encode, size_t out_cap) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 3);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  lzma_ret r = encode ? lzma_raw_encoder(&s, filters) : lzma_raw_decoder(&s, filters);
  if (r != LZMA_OK) return {};
  Bytes out(out_cap);
  s.next_in = data;
  s.avail_in = size;
  s.next_out = out.data();
  s.avail_out = out.size();
  if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END) out.clear();
  else out.resize(out.size() - s.avail_out);
  lzma_end(&s);
  return out;
}

void BM_RawLzmaCompress(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LzmaRaw(Sample().data(), Size, true, Size + 65536).size());
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}
BENCHMARK(BM_RawLzmaCompress);

void BM_RawLzmaDecompress(benchmark::State& state) {
  Bytes packed = LzmaRaw(Sample().data(), Size, true, Size + 65536);
  for (auto _ : state) benchmark::DoNotOptimize(LzmaRaw(packed.data(), packed.size(), false, Size).size());
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}
BENCHMARK(BM_RawLzmaDecompress);

void BM_RawSnappyCompress(benchmark::State& state) {
  Bytes out(snappy::MaxCompressedLength(Size));
  for (auto _ : state) {
    size_t len;
    snappy::RawCompress(reinterpret_cast<const char*>(Sample().data()), Size, reinterpret_cast<char*>(out.data()), &len);
    benchmark::DoNotOptimize(len);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}
BENCHMARK(BM_RawSnappyCompress);

void BM_RawSnappyDecompress(benchmark::State& state) {
  Bytes z(snappy::MaxCompressedLength(Size)), out(static_cast<size_t>(Size));
  size_t zlen;
  snappy::RawCompress(reinterpret_cast<const char*>(Sample().data()), Size, reinterpret_cast<char*>(z.data()), &zlen);
  for (auto _ : state)
    benchmark::DoNotOptimize(snappy::RawUncompress(reinterpret_cast<const char*>(z.data()), zlen, reinterpret_cast<char*>(out.data())));
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}
BENCHMARK(BM_RawSnappyDecompress);

void BM_RawLz4Compress(benchmark::State& state) {
  Bool hc = state.range(0) != 0;
  Bytes out(static_cast<size_t>(LZ4_compressBound(Size)));
  const char* in = reinterpret_cast<const char*>(Sample().data());
  char* o = reinterpret_cast<char*>(out.data());
  for (auto _ : state)
    benchmark::DoNotOptimize(hc ? LZ4_compress_HC(in, o, Size, Int(out.size()), 9) : LZ4_compress_default(in, o, Size, Int(out.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}
BENCHMARK(BM_RawLz4Compress)->Arg(0)->Arg(1);

void BM_RawLz4Decompress(benchmark::State& state) {
  Bytes z(static_cast<size_t>(LZ4_compressBound(Size))), out(static_cast<size_t>(Size));
  Int zlen = LZ4_compress_default(reinterpret_cast<const char*>(Sample().data()), reinterpret_cast<char*>(z.data()), Size, Int(z.size()));
  for (auto _ : state)
    benchmark::DoNotOptimize(LZ4_decompress_safe(reinterpret_cast<const char*>(z.data()), reinterpret_cast<char*>(out.data()), zlen, Size));
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}
BENCHMARK(BM_RawLz4Decompress);

// The run-length coder over plain memory, the container's inner loop.
void BM_RawRleCompress(benchmark::State& state) {
  Bytes out(static_cast<size_t>(RLEBound(Size)));
  for (auto _ : state) benchmark::DoNotOptimize(RLECompress(Sample().data(), Size, out.data()));
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}
BENCHMARK(BM_RawRleCompress);

// Reference for the stored type: the copy it amounts to.
void BM_Memcpy(benchmark::State& state) {
  Bytes out(static_cast<size_t>(Size));
  for (auto _ : state) {
    std::memcpy(out.data(), Sample().data(), Size);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * Size);
}
BENCHMARK(BM_Memcpy);

} // namespace
