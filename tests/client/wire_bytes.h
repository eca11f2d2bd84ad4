#pragma once
// Bytes of messages in the client's tests: a message as a byte list, the
// bytes a File holds, and a memory File holding a byte list.

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/file.h"

namespace ZR::Test {

using Bytes = std::vector<Byte>;

// Little-endian fields.
inline Bytes U32(UInt v) { return {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)}; }
inline Bytes F32(Flt v) {
  UInt u;
  std::memcpy(&u, &v, 4);
  return U32(u);
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The whole content, whatever the position; the position is kept.
inline Bytes BytesOf(File& f) {
  Long at = f.pos();
  Bytes b(size_t(f.size()));
  f.pos(0);
  f.get(b.data(), Int(b.size()));
  f.pos(at);
  return b;
}

// A memory File of its own holding b, at position 0.
struct MemFile : File {
  explicit MemFile(const Bytes& b) {
    writeMem();
    put(b.data(), Int(b.size()));
    pos(0);
  }
};

} // namespace ZR::Test
