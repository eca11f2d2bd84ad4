#include "core/compress.h"

#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <snappy.h>
#include <zlib.h>

#include "core/file.h"
#include "core/memory.h"

namespace ZR {

static constexpr Int StreamPiece = 32768;      // zlib pieces, both ways
static constexpr Int LzmaInPiece = 65536;      // LZMA decoder input pieces
static constexpr Long MaxBlock = 0x7FFFFFFF;   // largest buffer a block coder can hold
static constexpr Long RLEUnmeasured = 16 << 20;  // run-length output decoded without measuring first

static thread_local CChar8* LastError = "";

static Bool Fail(CChar8* why) {
  LastError = why;
  return false;
}

// A failure whose reason was not given already by the step that failed.
static Bool FailUnlessSaid(CChar8* why) {
  if (!LastError[0]) LastError = why;
  return false;
}

static constexpr CChar8* NoMemory = "not enough memory";

CChar8* CompressError() { return LastError; }

CChar8* CompressUnavailable(Byte type) {
  if (type == COMPRESS_LZHAM) return "LZHAM compression (type 7) is not available in this build: no LZHAM library is installed";
  if (type >= COMPRESS_NUM) return "unknown compression type";
  return nullptr;
}

// A plain buffer from the engine allocator, freed on scope exit. Its size
// may come from the data, so a refused block leaves it empty (ok() false)
// instead of ending the process.
struct Buffer {
  Byte* data = nullptr;
  Bool refused = false;
  explicit Buffer(Long size) {
    data = static_cast<Byte*>(AllocTry(Int(size)));
    refused = size > 0 && !data;
  }
  ~Buffer() { Free(data); }
  Bool ok() const { return !refused; }
};

/******************************************************************************/
// Run-length coding.

static inline Int PutVar(Byte* d, UInt v) {
  Int n = 0;
  while (v >= 0x80 && n < 4) {
    d[n++] = Byte(v | 0x80);
    v >>= 7;
  }
  d[n++] = Byte(v);
  return n;
}

// Reads one unsigned varint; false when the data ends inside it.
static inline Bool GetVar(const Byte*& s, const Byte* end, UInt& v) {
  v = 0;
  for (Int k = 0; k < 5; k++) {
    if (s >= end) return false;
    Byte b = *s++;
    if (k == 4) {
      v |= UInt(b) << 28;
      return true;
    }
    v |= UInt(b & 0x7F) << (7 * k);
    if (!(b & 0x80)) return true;
  }
  return true;
}

Long RLEBound(Int size) { return Long(Dbl(Max(0, size)) * 1.1 + 0.5) + 32; }

Int RLECompress(const Byte* src, Int n, Byte* dest) {
  Byte* d = dest;
  Int i = 0;
  while (i < n) {
    Int m = i;
    while (m + 2 < n && !(src[m] == src[m + 1] && src[m] == src[m + 2])) m++;
    if (m + 2 >= n) break;  // no run of three left
    if (m > i) {
      d += PutVar(d, UInt(m - i - 1) * 2);
      std::memcpy(d, src + i, size_t(m - i));
      d += m - i;
    }
    Int r = 3;
    while (m + r < n && src[m + r] == src[m]) r++;
    d += PutVar(d, UInt(r - 3) * 2 + 1);
    *d++ = src[m];
    i = m + r;
  }
  if (i < n) {
    d += PutVar(d, UInt(n - i - 1) * 2);
    std::memcpy(d, src + i, size_t(n - i));
    d += n - i;
  }
  return Int(d - dest);
}

Long RLEDecodedSize(const Byte* s, Int size) {
  const Byte* end = s + Max(0, size);
  Long total = 0;
  while (s < end) {
    UInt t;
    if (!GetVar(s, end, t)) return -1;
    if (t & 1) {
      if (s >= end) return -1;  // missing repeat byte
      s++;
      total += Long(t >> 1) + 3;
    } else {
      Long run = Long(t >> 1) + 1;
      if (run > end - s) return -1;  // literal run past the data
      s += run;
      total += run;
    }
  }
  return total;
}

Bool RLEDecompress(const Byte* s, Int size, Byte* dest, Int raw_size) {
  const Byte* end = s + Max(0, size);
  Long left = Max(0, raw_size);
  while (s < end) {
    UInt t;
    if (!GetVar(s, end, t)) return false;
    if (t & 1) {
      Long run = Long(t >> 1) + 3;
      if (s >= end || run > left) return false;
      std::memset(dest, *s++, size_t(run));
      dest += run;
      left -= run;
    } else {
      Long run = Long(t >> 1) + 1;
      if (run > end - s || run > left) return false;
      std::memcpy(dest, s, size_t(run));
      s += run;
      dest += run;
      left -= run;
    }
  }
  return left == 0;
}

/******************************************************************************/
// liblzma through the engine allocator.

static void* LzmaAlloc(void*, size_t count, size_t size) {
  size_t total = count * size;
  if (size && total / size != count) return nullptr;
  if (total > size_t(MaxBlock)) return nullptr;
  return AllocTry(Int(Max<size_t>(total, 1)));  // the dictionary's size comes from the data
}
static void LzmaFree(void*, void* p) { Free(p); }
static const lzma_allocator LzmaAllocator = {LzmaAlloc, LzmaFree, nullptr};

/******************************************************************************/
// Compressing.

static Bool ReadAll(File& src, Buffer& buf, Long size) {
  return src.getUpTo(buf.data, Int(size)) == size;
}

static Bool DeflateFile(File& src, File& dest, Int level) {
  level = (level < 2) ? 1 : Min(level, 9);
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) return Fail("zlib could not start");
  Buffer in(StreamPiece), out(StreamPiece);
  if (!in.ok() || !out.ok()) {
    deflateEnd(&z);
    return Fail(NoMemory);
  }
  Bool ok = false;
  for (;;) {
    Int got = src.getUpTo(in.data, StreamPiece);
    Int flush = src.end() ? Z_FINISH : Z_NO_FLUSH;
    if (got < StreamPiece && !src.end()) break;  // read failure
    z.next_in = in.data;
    z.avail_in = UInt(got);
    Int r;
    do {
      z.next_out = out.data;
      z.avail_out = StreamPiece;
      r = deflate(&z, flush);
      if (r == Z_STREAM_ERROR) break;
      Int have = StreamPiece - Int(z.avail_out);
      if (!dest.put(out.data, have)) { r = Z_STREAM_ERROR; break; }
    } while (z.avail_out == 0);
    if (r == Z_STREAM_ERROR) break;
    if (flush == Z_FINISH) {
      ok = (r == Z_STREAM_END);
      break;
    }
  }
  deflateEnd(&z);
  return ok || Fail("zlib compression failed");
}

static Bool LzmaEncodeFile(File& src, File& dest, Int level) {
  lzma_options_lzma opt;
  if (lzma_lzma_preset(&opt, UInt(Mid(level, 0, 9)))) return Fail("LZMA options");
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  Byte props[5];
  if (lzma_properties_encode(filters, props) != LZMA_OK) return Fail("LZMA properties");
  if (!dest.put(props, 5)) return Fail("write failed");
  lzma_stream s = LZMA_STREAM_INIT;
  s.allocator = &LzmaAllocator;
  // The raw LZMA1 encoder does not know the size, so it closes the stream with the end marker.
  if (lzma_raw_encoder(&s, filters) != LZMA_OK) return Fail("LZMA encoder could not start");
  Buffer in(LzmaInPiece), out(LzmaInPiece);
  if (!in.ok() || !out.ok()) {
    lzma_end(&s);
    return Fail(NoMemory);
  }
  Bool ok = false;
  lzma_action action = LZMA_RUN;
  for (;;) {
    if (s.avail_in == 0 && action == LZMA_RUN) {
      Int got = src.getUpTo(in.data, LzmaInPiece);
      if (got < LzmaInPiece && !src.end()) break;
      s.next_in = in.data;
      s.avail_in = size_t(got);
      if (src.end()) action = LZMA_FINISH;
    }
    s.next_out = out.data;
    s.avail_out = LzmaInPiece;
    lzma_ret r = lzma_code(&s, action);
    Int have = LzmaInPiece - Int(s.avail_out);
    if (!dest.put(out.data, have)) break;
    if (r == LZMA_STREAM_END) { ok = true; break; }
    if (r != LZMA_OK) break;
  }
  lzma_end(&s);
  return ok || Fail("LZMA compression failed");
}

static Bool BlockCompress(File& src, File& dest, Byte type, Int level, Long n) {
  if (n > MaxBlock) return Fail("input too large for a block coder");
  // A source in memory is coded where it lies.
  const Byte* data = src.readSpan(Int(n));
  Buffer in(data ? 0 : n);
  if (!in.ok()) return Fail(NoMemory);
  if (data) src.skipSpan(Int(n));
  else if (!ReadAll(src, in, n)) return Fail("read failed");
  else data = in.data;
  Long cap;
  switch (type) {
    case COMPRESS_SNAPPY: cap = Long(snappy::MaxCompressedLength(size_t(n))); break;
    case COMPRESS_RLE: cap = RLEBound(Int(n)); break;
    default: cap = LZ4_compressBound(Int(n)); break;
  }
  if (cap <= 0 || cap > MaxBlock) return Fail("input too large for a block coder");
  Buffer out(cap);
  if (!out.ok()) return Fail(NoMemory);
  Long packed = 0;
  switch (type) {
    case COMPRESS_SNAPPY: {
      size_t len = 0;
      snappy::RawCompress(reinterpret_cast<const char*>(data), size_t(n), reinterpret_cast<char*>(out.data), &len);
      packed = Long(len);
    } break;
    case COMPRESS_RLE: packed = RLECompress(data, Int(n), out.data); break;
    case COMPRESS_LZ4_HC:
      packed = LZ4_compress_HC(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(out.data), Int(n), Int(cap),
                               level <= 0 ? 1 : Min(level, 16));
      break;
    default:
      packed = LZ4_compress_default(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(out.data), Int(n), Int(cap));
      break;
  }
  if (packed <= 0 && n > 0) return Fail("block compression failed");
  return dest.put(out.data, Int(packed)) || Fail("write failed");
}

Bool Compress(File& src, File& dest, Byte type, Int level, Bool multithreaded) {
  LastError = "";
  Long n = Max<Long>(0, src.left());
  if (n <= 2) type = COMPRESS_NONE;
  if (CChar8* why = CompressUnavailable(type)) return Fail(why);
  if (n > 0xFFFFFFFFll) return Fail("input too large: the raw size field holds 32 bits");
  dest.putVarUInt(0);
  dest.put(&type, 1);
  dest.putVarUInt(UInt(n));
  Long placeholder = dest.pos();
  UInt packed = 0;
  dest.put(&packed, 4);
  Bool ok;
  switch (type) {
    case COMPRESS_NONE: ok = src.copy(dest) || Fail("copy failed"); break;
    case COMPRESS_ZLIB: ok = DeflateFile(src, dest, level); break;
    // liblzma's LZMA1 coder has no second match-finder thread, so the flag has no effect.
    case COMPRESS_LZMA: ok = LzmaEncodeFile(src, dest, level); break;
    default: ok = BlockCompress(src, dest, type, level, n); break;
  }
  if (!ok) return false;
  Long end = dest.pos();
  Long size = end - placeholder - 4;
  if (size < 0 || size > 0xFFFFFFFFll) return Fail("packed data too large");
  packed = UInt(size);
  dest.pos(placeholder);
  dest.put(&packed, 4);
  dest.pos(end);
  return dest.ok() || Fail("write failed");
}

/******************************************************************************/
// Decompressing.

// The most raw bytes a coder can produce from packed bytes, so that a damaged
// raw size is refused before anything is allocated for it. Deflate gives at
// most 258 bytes per 2 bits; an LZ4 length byte at most 255 bytes; an LZMA
// rep-match of 273 bytes costs at least 14 range-coder decisions of at least
// 0.022 bits each (about 7100 bytes per byte). A snappy copy of 64 bytes
// takes 3 (its block's own length header agrees with the raw size or the
// block is refused, but that header is as easily damaged). Run-length data
// is measured exactly instead.
static Long MaxRaw(Byte type, Long packed) {
  switch (type) {
    case COMPRESS_NONE: return packed;
    case COMPRESS_SNAPPY: return packed * 22 + 64;
    case COMPRESS_ZLIB: return packed * 1032 + 1032;
    case COMPRESS_LZMA: return packed * 8192 + 65536;
    case COMPRESS_LZ4_HC:
    case COMPRESS_LZ4: return packed * 255 + 64;
    default: return 0xFFFFFFFFll;
  }
}

// Output of the stream coders. With grow, dest is a fixed memory File that
// starts small and doubles, up to the raw size, only as the coder really
// produces bytes: a damaged header's raw size costs nothing until the data
// decodes to it, and a heap that refuses fails the read.
static Bool Output(File& dest, const Byte* data, Int size, Long raw, Bool grow) {
  if (grow && dest.left() < size) {
    Long want = Min<Long>(raw, Max<Long>(dest.size() * 2, dest.pos() + size));
    if (!dest.resizeMemFixed(Int(want))) return Fail(NoMemory);
  }
  return dest.put(data, size) || Fail("write failed");
}

static Bool InflateFile(File& src, File& dest, Long raw, Bool grow) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return Fail("zlib could not start");
  Buffer in(StreamPiece), out(StreamPiece);
  if (!in.ok() || !out.ok()) {
    inflateEnd(&z);
    return Fail(NoMemory);
  }
  Long total = 0;
  Bool ok = false;
  for (;;) {
    if (z.avail_in == 0) {
      Int got = src.getUpTo(in.data, StreamPiece);
      if (got <= 0) break;  // packed data ended before the stream did
      z.next_in = in.data;
      z.avail_in = UInt(got);
    }
    z.next_out = out.data;
    z.avail_out = StreamPiece;
    Int r = inflate(&z, Z_NO_FLUSH);
    if (r == Z_NEED_DICT || r == Z_STREAM_ERROR || r == Z_DATA_ERROR || r == Z_MEM_ERROR) break;
    Int have = StreamPiece - Int(z.avail_out);
    total += have;
    if (total > raw || !Output(dest, out.data, have, raw, grow)) break;
    if (r == Z_STREAM_END) { ok = (total == raw); break; }
  }
  inflateEnd(&z);
  return ok || FailUnlessSaid("damaged zlib data");
}

static Bool LzmaDecodeFile(File& src, File& dest, Long raw, Bool grow) {
  Byte props[5];
  if (!src.get(props, 5)) return Fail("damaged LZMA data");
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], &LzmaAllocator, props, 5) != LZMA_OK) return Fail("damaged LZMA properties");
  // A dictionary larger than the output is never used: cap what a damaged
  // header may ask the decoder to allocate.
  auto* opt = static_cast<lzma_options_lzma*>(filters[0].options);
  opt->dict_size = UInt(Min<Long>(opt->dict_size, Max<Long>(raw, LZMA_DICT_SIZE_MIN)));
  lzma_stream s = LZMA_STREAM_INIT;
  s.allocator = &LzmaAllocator;
  lzma_ret r = lzma_raw_decoder(&s, filters);
  Free(filters[0].options);
  if (r == LZMA_MEM_ERROR) return Fail(NoMemory);
  if (r != LZMA_OK) return Fail("LZMA decoder could not start");
  Buffer in(LzmaInPiece), out(LzmaInPiece);
  if (!in.ok() || !out.ok()) {
    lzma_end(&s);
    return Fail(NoMemory);
  }
  Long total = 0;
  Bool ok = false, input_done = false;
  for (;;) {
    if (s.avail_in == 0 && !input_done) {
      Int got = src.getUpTo(in.data, LzmaInPiece);
      if (got <= 0) input_done = true;
      s.next_in = in.data;
      s.avail_in = size_t(Max(0, got));
    }
    s.next_out = out.data;
    s.avail_out = LzmaInPiece;
    r = lzma_code(&s, input_done ? LZMA_FINISH : LZMA_RUN);
    Int have = LzmaInPiece - Int(s.avail_out);
    total += have;
    if (total > raw || !Output(dest, out.data, have, raw, grow)) break;
    if (r == LZMA_STREAM_END) { ok = (total == raw); break; }
    if (r == LZMA_MEM_ERROR) { Fail(NoMemory); break; }
    if (r != LZMA_OK) break;
    if (input_done && have == 0) break;  // no end marker
  }
  lzma_end(&s);
  return ok || FailUnlessSaid("damaged LZMA data");
}

static Bool BlockDecompress(File& src, File& dest, Byte type, Long raw, Long packed, Bool resize) {
  if (packed > MaxBlock || raw > MaxBlock) return Fail("damaged compressed data: sizes too large");
  // Packed bytes that lie in memory are decoded where they are.
  const Byte* packed_data = src.readSpan(Int(packed));
  Buffer in(packed_data ? 0 : packed);
  if (!in.ok()) return Fail(NoMemory);
  if (packed_data) src.skipSpan(Int(packed));
  else if (!ReadAll(src, in, packed)) return Fail("read failed");
  else packed_data = in.data;
  const char* s = reinterpret_cast<const char*>(packed_data);
  // Measure before allocating a large block of the stated raw size. (Snappy's
  // decoder checks every copy against both buffers, so a damaged stream
  // fails the decode without a pass of its own first; so does the
  // run-length decoder, whose stream is measured only when a damaged header
  // could make it allocate more than RLEUnmeasured.)
  if (type == COMPRESS_SNAPPY) {
    size_t len = 0;
    if (!snappy::GetUncompressedLength(s, size_t(packed), &len) || Long(len) != raw) return Fail("damaged snappy data");
  } else if (type == COMPRESS_RLE && raw > RLEUnmeasured) {
    if (RLEDecodedSize(packed_data, Int(packed)) != raw) return Fail("damaged run-length data");
  }
  if (resize && !dest.writeMemFixedTry(Int(raw))) return Fail(NoMemory);
  Bool direct = dest.kind() == FileKind::Mem && dest.writing() && dest.pos() == 0 && dest.size() == raw && !dest.cipher();
  Buffer temp(direct ? 0 : raw);
  if (!temp.ok()) return Fail(NoMemory);
  Byte* out = direct ? static_cast<Byte*>(dest.memFast()) : temp.data;
  Bool ok;
  switch (type) {
    case COMPRESS_SNAPPY: ok = raw == 0 || snappy::RawUncompress(s, size_t(packed), reinterpret_cast<char*>(out)); break;
    case COMPRESS_RLE: ok = RLEDecompress(packed_data, Int(packed), out, Int(raw)); break;
    default:
      ok = (raw == 0 && packed <= 1) ||
           LZ4_decompress_safe(s, reinterpret_cast<char*>(out), Int(packed), Int(raw)) == raw;
      break;
  }
  if (!ok) return Fail("damaged compressed data");
  if (direct) return dest.pos(raw);
  return dest.put(out, Int(raw)) || Fail("write failed");
}

Bool Decompress(File& src, File& dest, Bool resize) {
  LastError = "";
  UInt marker;
  src.getVarUInt(marker);
  Byte type = 0;
  Long raw, packed;
  if (marker == 0) {
    UInt r, p;
    src.getByte(type);
    src.getVarUInt(r);
    src.get(&p, 4);
    raw = r;
    packed = p;
  } else if (marker == 67) {
    UInt r, p;
    src.get(nullptr, 4);
    src.getByte(type);
    src.get(&r, 4);
    src.get(&p, 4);
    raw = r;
    packed = p;
    if (type > COMPRESS_LZMA) return Fail("legacy container with a type it cannot hold");
  } else {
    return Fail("not a compressed container");
  }
  if (!src.ok()) return Fail("short container header");
  if (CChar8* why = CompressUnavailable(type)) return Fail(why);
  if (packed > src.left()) return Fail("damaged compressed data: packed size beyond the data");
  if (raw > MaxRaw(type, packed)) return Fail("damaged compressed data: raw size beyond what the data can hold");
  // Stored data is there in full, so its block is taken at once; the stream
  // coders grow theirs as they decode; block coders measure their data
  // first and resize afterwards.
  Bool grow = resize && (type == COMPRESS_ZLIB || type == COMPRESS_LZMA);
  if (resize) {
    if (raw > MaxBlock) return Fail("damaged compressed data: raw size too large");
    if (type == COMPRESS_NONE && !dest.writeMemFixedTry(Int(raw))) return Fail(NoMemory);
    if (grow && !dest.writeMemFixedTry(Int(Min<Long>(raw, StreamPiece)))) return Fail(NoMemory);
  }
  Long start = src.pos();
  Bool ok;
  switch (type) {
    case COMPRESS_NONE:  // stored bytes are the raw bytes: both sizes must agree
      ok = (raw == packed || Fail("damaged stored data: sizes differ")) && (src.copy(dest, raw) || Fail("short data"));
      break;
    case COMPRESS_ZLIB:
    case COMPRESS_LZMA: {
      Long total, applied;
      src.limit(total, applied, packed);
      ok = (type == COMPRESS_ZLIB) ? InflateFile(src, dest, raw, grow) : LzmaDecodeFile(src, dest, raw, grow);
      src.unlimit(total, applied);
    } break;
    default: ok = BlockDecompress(src, dest, type, raw, packed, resize); break;
  }
  if (ok) src.pos(start + packed);
  return ok;
}

} // namespace ZR
