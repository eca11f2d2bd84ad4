// Each coder through the container (memory File to memory File) against the
// library's own call on the same bytes, in pairs (bench/pair.h, this
// thread's CPU time). Compressing writes into an output both sides reuse
// (the container's block memory is reset, the library's buffer kept);
// decompressing makes a fresh output on both sides (the pak reader's path
// allocates one for every entry). The run-length coder, which no library
// has, is paired with its own raw call: that pair shows what the container
// adds.

#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <memory>
#include <snappy.h>
#include <vector>
#include <zlib.h>

#include "core/compress.h"
#include "core/file.h"
#include "pair.h"

namespace {

using namespace ZR;
using namespace ZR::Bench;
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

// The library's raw stream for a type, from its own call.
size_t LzmaRaw(const Byte* data, size_t size, Bool encode, Byte* out, size_t out_cap) {
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 3);
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  lzma_ret r = encode ? lzma_raw_encoder(&s, filters) : lzma_raw_decoder(&s, filters);
  if (r != LZMA_OK) return 0;
  s.next_in = data;
  s.avail_in = size;
  s.next_out = out;
  s.avail_out = out_cap;
  size_t done = lzma_code(&s, LZMA_FINISH) == LZMA_STREAM_END ? out_cap - s.avail_out : 0;
  lzma_end(&s);
  return done;
}

// Compresses Sample() into out with the library; the packed size.
size_t RawCompress(Byte type, Bytes& out) {
  const Byte* in = Sample().data();
  switch (type) {
    case COMPRESS_NONE: std::memcpy(out.data(), in, Size); return Size;
    case COMPRESS_ZLIB: {
      uLongf len = uLongf(out.size());
      compress2(out.data(), &len, in, Size, 6);
      return len;
    }
    case COMPRESS_LZMA: return LzmaRaw(in, Size, true, out.data(), out.size());
    case COMPRESS_SNAPPY: {
      size_t len;
      snappy::RawCompress(reinterpret_cast<const char*>(in), Size, reinterpret_cast<char*>(out.data()), &len);
      return len;
    }
    case COMPRESS_LZ4_HC:
      return size_t(LZ4_compress_HC(reinterpret_cast<const char*>(in), reinterpret_cast<char*>(out.data()), Size, Int(out.size()), 9));
    case COMPRESS_LZ4:
      return size_t(LZ4_compress_default(reinterpret_cast<const char*>(in), reinterpret_cast<char*>(out.data()), Size, Int(out.size())));
    case COMPRESS_RLE: return size_t(RLECompress(in, Size, out.data()));
  }
  return 0;
}

// Decompresses packed into out (Size bytes) with the library.
void RawDecompress(Byte type, const Bytes& packed, Byte* out) {
  switch (type) {
    case COMPRESS_NONE: std::memcpy(out, packed.data(), Size); break;
    case COMPRESS_ZLIB: {
      uLongf len = Size;
      uncompress(out, &len, packed.data(), uLong(packed.size()));
    } break;
    case COMPRESS_LZMA: LzmaRaw(packed.data(), packed.size(), false, out, Size); break;
    case COMPRESS_SNAPPY:
      snappy::RawUncompress(reinterpret_cast<const char*>(packed.data()), packed.size(), reinterpret_cast<char*>(out));
      break;
    case COMPRESS_LZ4_HC:
    case COMPRESS_LZ4:
      LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()), reinterpret_cast<char*>(out), Int(packed.size()), Size);
      break;
    case COMPRESS_RLE: RLEDecompress(packed.data(), Int(packed.size()), out, Size); break;
  }
}

Bytes RawPacked(Byte type) {
  Bytes out(size_t(Size) * 2 + 65536);
  out.resize(RawCompress(type, out));
  return out;
}

Bytes ContainerPacked(Byte type) {
  File src(Sample().data(), Size), dst;
  dst.writeMem();
  Compress(src, dst, type, Level(type), false);
  Bytes out(static_cast<size_t>(dst.size()));
  dst.pos(0);
  dst.get(out.data(), Int(out.size()));
  return out;
}

void ContainerCompress(benchmark::State& state) {
  const Byte type = Byte(state.range(0));
  File dst;
  dst.writeMem();
  Bytes out(size_t(Size) * 2 + 65536);
  Pair(state, Size,
       [&] {
         File src(Sample().data(), Size);
         dst.reset();
         benchmark::DoNotOptimize(Compress(src, dst, type, Level(type), false));
       },
       [&] { benchmark::DoNotOptimize(RawCompress(type, out)); }, Timer::Thread);
  state.counters["packed"] = Dbl(dst.size()) / Size;
}

void ContainerDecompress(benchmark::State& state) {
  const Byte type = Byte(state.range(0));
  const Bytes packed = ContainerPacked(type), raw_packed = RawPacked(type);
  Pair(state, Size,
       [&] {
         File src(packed.data(), Int(packed.size())), dst;
         benchmark::DoNotOptimize(Decompress(src, dst, true));  // the pak reader's path
       },
       [&] {
         std::unique_ptr<Byte[]> out(new Byte[Size]);
         RawDecompress(type, raw_packed, out.get());
         benchmark::DoNotOptimize(out.get());
       }, Timer::Thread);
}

#define CODERS Arg(COMPRESS_NONE)->Arg(COMPRESS_ZLIB)->Arg(COMPRESS_LZMA)->Arg(COMPRESS_SNAPPY)->Arg(COMPRESS_RLE)->Arg(COMPRESS_LZ4_HC)->Arg(COMPRESS_LZ4)
ZR_PAIR(ContainerCompress)->CODERS;
ZR_PAIR(ContainerDecompress)->CODERS;

} // namespace
