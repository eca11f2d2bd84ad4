#pragma once
// The compression container: a short self-describing header (coder, raw and
// packed sizes) followed by the coder's output.

#include "core/types.h"

namespace ZR {

class File;

enum CompressType : Byte {
  COMPRESS_NONE,    // stored as is
  COMPRESS_ZLIB,    // zlib stream with header and checksum
  COMPRESS_LZMA,    // 5 property bytes, then an LZMA stream closed by its end marker
  COMPRESS_SNAPPY,  // one snappy block
  COMPRESS_RLE,     // the engine's run-length coding
  COMPRESS_LZ4_HC,  // one LZ4 block from the high-compression coder
  COMPRESS_LZ4,     // one LZ4 block from the fast coder
  COMPRESS_LZHAM,   // one raw LZHAM stream (no coder in this build)
  COMPRESS_NUM,
};

// Compresses everything from src's position to its end and appends the
// container at dest's position. Inputs of 2 bytes or fewer are stored.
Bool Compress(File& src, File& dest, Byte type, Int level = 9, Bool multithreaded = true);

// Reads one container at src's position and writes the raw bytes at dest's
// position; with resize, dest becomes a new writable memory File of exactly
// the raw size (for zlib and LZMA its block grows as the bytes are decoded,
// so a damaged size claims no memory the data does not fill). Succeeds only
// when the coder produced exactly the raw size that the header states; a
// heap that refuses a block is a failure, never the out-of-memory exit. On
// success src is left after the container.
Bool Decompress(File& src, File& dest, Bool resize = false);

// Null when this build has a coder for the type; otherwise why not.
CChar8* CompressUnavailable(Byte type);

// Why the calling thread's last Compress or Decompress failed (empty text after a success).
CChar8* CompressError();

// The run-length coder over plain memory. Tokens are unsigned varints t:
// even t: a literal run of t/2 + 1 bytes follows; odd t: the next byte is
// repeated t/2 + 3 times.
Long RLEBound(Int size);                                   // output capacity RLECompress needs
Int RLECompress(const Byte* src, Int size, Byte* dest);     // returns the bytes written
Long RLEDecodedSize(const Byte* src, Int size);             // -1 for a malformed stream
Bool RLEDecompress(const Byte* src, Int size, Byte* dest, Int raw_size);  // exact size or false

} // namespace ZR
