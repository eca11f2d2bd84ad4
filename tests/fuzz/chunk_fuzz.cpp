// Chunked files: the magic, each chunk's header and its windowed content.
#include "fuzz/fuzz.h"

#include "core/chunk.h"
#include "core/file.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  ChunkedFileReader reader;
  if (!reader.open(f)) return;
  while (File* chunk = reader.next()) {
    // A section's reader may read anything inside its window, and past it.
    Str text;
    chunk->getStr(text);
    Byte buf[256];
    while (chunk->getUpTo(buf, Int(sizeof(buf))) > 0) {}
    chunk->get(buf, 8);
  }
}

ZR_FUZZ_SEEDS(seeds) {
  File f;
  f.writeMem();
  {
    ChunkedFileWriter w(f);
    w.beginChunk(u"Mesh", 3)->putStr(u"body");
    File* c = w.beginChunk(u"Empty", 0);
    (void)c;
    w.beginChunk(u"Numbers", 1)->putVarUInt(300);
    w.finish();
  }
  seeds.add("three_chunks", f);
  File empty;
  empty.writeMem();
  ChunkedFileWriter(empty).finish();
  seeds.add("no_chunks", empty);
}
