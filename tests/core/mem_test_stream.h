#pragma once
// A memory stream with the File members the raw element files use, so the
// containers' raw save and load can be tested on their own.

#include <cstring>
#include <vector>

#include "core/types.h"

namespace ZR {

struct TestStream {
  std::vector<Byte> bytes;
  Long position = 0;
  Bool ok = true;

  Long left() const { return Long(bytes.size()) - position; }
  Bool put(CPtr data, Int size) {
    if (size <= 0) return true;
    // Grown and copied into rather than vector::insert of the bytes, on
    // which GCC 12 at -O2 warns falsely of a copy outside the blocks.
    size_t at = bytes.size();
    bytes.resize(at + size_t(size));
    std::memcpy(bytes.data() + at, data, size_t(size));
    position = Long(bytes.size());
    return true;
  }
  Bool getNoFill(Ptr data, Int size) {
    if (size <= 0) return true;
    Int n = Int(Min<Long>(size, Max<Long>(left(), 0)));
    if (n > 0) std::memcpy(data, bytes.data() + position, size_t(n));
    position += n;
    if (n < size) ok = false;
    return n == size;
  }
  Bool get(Ptr data, Int size) {
    if (size <= 0) return true;
    Int n = Int(Min<Long>(size, Max<Long>(left(), 0)));
    Bool done = getNoFill(data, size);
    if (!done) std::memset(static_cast<Byte*>(data) + n, 0, size_t(size - n));
    return done;
  }
  void putVarUInt(UInt v) {
    for (Int k = 0; k < 4 && v >= 0x80; ++k) {
      Byte b = Byte(v | 0x80);
      put(&b, 1);
      v >>= 7;
    }
    Byte last = Byte(v);
    put(&last, 1);
  }
  UInt getVarUInt() {
    UInt v = 0;
    for (Int k = 0; k < 5; ++k) {
      Byte b = 0;
      get(&b, 1);
      if (k == 4) return v | (UInt(b) << 28);
      v |= UInt(b & 0x7F) << (7 * k);
      if (!(b & 0x80)) break;
    }
    return v;
  }
  void rewind() { position = 0; }
  void truncate(size_t size) { bytes.resize(size); }
};

} // namespace ZR
