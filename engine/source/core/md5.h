#pragma once
// MD5 digest (RFC 1321).

#include "core/types.h"

namespace ZR {

// Digest of size bytes of data into out, in the standard byte order (state
// words A, B, C, D, each little-endian). Null data or size <= 0 digests the
// empty string.
void MD5(CPtr data, Int size, Byte out[16]);

// Incremental form, for data that arrives in pieces.
struct MD5Hasher {
  UInt state[4];
  ULong length;  // bytes fed so far
  Byte block[64];

  MD5Hasher();
  void update(CPtr data, Int size);
  void finish(Byte out[16]);  // the hasher must be reset (constructed anew) before reuse
};

} // namespace ZR
