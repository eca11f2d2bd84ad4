#pragma once
// Position-dependent byte-stream cipher. Each byte is transformed by a key
// byte pair chosen by its stream position modulo 16, so any stretch of a
// stream can be processed on its own, in any order and in pieces of any size,
// as long as the caller passes the stretch's starting position.

#include "core/types.h"

namespace ZR {

// Owners keep ciphers by value and never delete them through this interface,
// so there is deliberately no virtual destructor.
class Cipher {
public:
  virtual void randomize() = 0;                                           // fresh random key
  virtual void encrypt(Ptr dest, CPtr src, Int size, Int offset) = 0;     // first byte at stream position offset
  virtual void decrypt(Ptr dest, CPtr src, Int size, Int offset) = 0;     // exact inverse of encrypt

protected:
  ~Cipher() = default;
};

// dest = (src + add[p]) ^ xor[p] with p = position & 15. A new object has an
// all-zero key and is the identity. dest may equal src; a null src stands for
// zero bytes; a null dest or size <= 0 does nothing.
class Cipher1 : public Cipher {
public:
  // The two tables form one 32-byte key block (add table first) that owners
  // exchange and combine as a whole.
  Byte add[16];
  Byte xor_[16];

  Cipher1();
  void randomize() override;
  void encrypt(Ptr dest, CPtr src, Int size, Int offset) override;
  void decrypt(Ptr dest, CPtr src, Int size, Int offset) override;

  Byte* key() { return add; }  // the 32 key bytes
  const Byte* key() const { return add; }
};
static_assert(sizeof(Cipher1) == sizeof(void*) + 32, "Cipher1 key block must be the 32 bytes after the vtable");

// Fills data with bytes from the operating system's random source.
// Failure to obtain them is fatal: a predictable key must never be used.
void RandomBytes(Ptr data, Int size);

} // namespace ZR
