#include "core/cipher.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

#include "core/exit.h"

namespace ZR {

void RandomBytes(Ptr data, Int size) {
  Byte* d = static_cast<Byte*>(data);
  while (size > 0) {
    ssize_t got = getrandom(d, size_t(size), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      Exit(u"Can't obtain random bytes from the system.");
    }
    d += got;
    size -= Int(got);
  }
}

Cipher1::Cipher1() {
  std::memset(add, 0, sizeof(add));
  std::memset(xor_, 0, sizeof(xor_));
}

void Cipher1::randomize() {
  Byte key[32];
  RandomBytes(key, sizeof(key));
  // The first 16 bytes drawn fill the XOR table, the next the add table.
  std::memcpy(xor_, key, 16);
  std::memcpy(add, key + 16, 16);
  std::memset(key, 0, sizeof(key));
}

// The key tables rotated so that entry k belongs to the byte at offset + k;
// whole 16-byte blocks then use fixed tables, which the compiler vectorises.
static inline void Rotated(const Byte* table, UInt offset, Byte* out) {
  for (Int k = 0; k < 16; k++) out[k] = table[(offset + UInt(k)) & 15];
}

// Runs op(byte, add, xor) over size bytes at the stream offset. A null
// source stands for zeros, so every byte is the same op of the tables alone.
template <typename Op>
static void Apply(const Byte* add, const Byte* xor_, Ptr dest, CPtr src, Int size, Int offset, Op op) {
  if (!dest || size <= 0) return;
  Byte* d = static_cast<Byte*>(dest);
  const Byte* s = static_cast<const Byte*>(src);
  Byte a[16], x[16], t[16];
  Rotated(add, UInt(offset), a);
  Rotated(xor_, UInt(offset), x);
  Int i = 0;
  if (s) {
    for (; i + 16 <= size; i += 16) {
      std::memcpy(t, s + i, 16);  // read the whole block first: dest may equal src
      for (Int k = 0; k < 16; k++) t[k] = op(t[k], a[k], x[k]);
      std::memcpy(d + i, t, 16);
    }
    for (Int k = 0; i < size; i++, k++) d[i] = op(s[i], a[k], x[k]);
  } else {
    for (Int k = 0; k < 16; k++) t[k] = op(0, a[k], x[k]);
    for (; i + 16 <= size; i += 16) std::memcpy(d + i, t, 16);
    for (Int k = 0; i < size; i++, k++) d[i] = t[k];
  }
}

void Cipher1::encrypt(Ptr dest, CPtr src, Int size, Int offset) {
  Apply(add, xor_, dest, src, size, offset, [](Byte b, Byte a, Byte x) { return Byte((b + a) ^ x); });
}

void Cipher1::decrypt(Ptr dest, CPtr src, Int size, Int offset) {
  Apply(add, xor_, dest, src, size, offset, [](Byte b, Byte a, Byte x) { return Byte((b ^ x) - a); });
}

} // namespace ZR
