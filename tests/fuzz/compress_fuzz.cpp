// The compression container: header, sizes and every coder's data.
#include "fuzz/fuzz.h"

#include "core/compress.h"
#include "core/file.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  // Into a new memory File of the stated raw size, as a pak entry is opened,
  // and into growable memory, the path of every other caller.
  File src(data, Int(size));
  File out;
  Decompress(src, out, true);
  src.pos(0);
  out.writeMem();
  Decompress(src, out, false);
}

ZR_FUZZ_SEEDS(seeds) {
  // Text-like runs and noise, so that every coder has matches and literals.
  Byte raw[3000];
  UInt x = 12345;
  for (Int i = 0; i < Int(sizeof(raw)); i++) {
    x = x * 1103515245u + 12345u;
    raw[i] = (i / 64) % 2 ? Byte('a' + i % 5) : Byte(x >> 24);
  }
  static const char* names[COMPRESS_NUM] = {"none", "zlib", "lzma", "snappy", "rle", "lz4hc", "lz4", "lzham"};
  for (Byte type = 0; type < COMPRESS_NUM; type++) {
    if (CompressUnavailable(type)) continue;
    File src(raw, Int(sizeof(raw))), dest;
    dest.writeMem();
    if (Compress(src, dest, type, 5, false)) seeds.add(names[type], dest);
  }
}
