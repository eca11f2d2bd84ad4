/*
 * Turns bytes of any length into a 16-byte MD5 digest, 64 bytes at a time. MD5Hasher carries the
 * state words, the total length and a partly filled block between calls: update hashes whole
 * blocks with Transform and buffers the rest, then finish pads, adds the length and writes the
 * state out. The number of buffered bytes is not stored but taken as length modulo 64, so length
 * and block must change together.
 */
#include "core/md5.h"

#include <cstring>

namespace ZR {

// c must be 1 to 31, as in the steps below: 0 would shift right by 32, which is undefined for a
// 32-bit word.
static inline UInt Rol(UInt x, Int c) { return (x << c) | (x >> (32 - c)); }

// The 64 steps written out: every shift, constant and message word is known
// where it is used, so the whole block stays in registers.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Only a changes. The steps rotate the four names instead of moving values, so the word just
// written is passed as b in the next step.
#define MD5_STEP(f, a, b, c, d, w, k, r) a = b + Rol(a + f(b, c, d) + (w) + (k), r)

static void Transform(UInt state[4], const Byte* p) {
  UInt w[16];
  std::memcpy(w, p, 64);  // little-endian words, as this machine reads them
  UInt a = state[0], b = state[1], c = state[2], d = state[3];

  MD5_STEP(MD5_F, a, b, c, d, w[0], 0xd76aa478, 7);
  MD5_STEP(MD5_F, d, a, b, c, w[1], 0xe8c7b756, 12);
  MD5_STEP(MD5_F, c, d, a, b, w[2], 0x242070db, 17);
  MD5_STEP(MD5_F, b, c, d, a, w[3], 0xc1bdceee, 22);
  MD5_STEP(MD5_F, a, b, c, d, w[4], 0xf57c0faf, 7);
  MD5_STEP(MD5_F, d, a, b, c, w[5], 0x4787c62a, 12);
  MD5_STEP(MD5_F, c, d, a, b, w[6], 0xa8304613, 17);
  MD5_STEP(MD5_F, b, c, d, a, w[7], 0xfd469501, 22);
  MD5_STEP(MD5_F, a, b, c, d, w[8], 0x698098d8, 7);
  MD5_STEP(MD5_F, d, a, b, c, w[9], 0x8b44f7af, 12);
  MD5_STEP(MD5_F, c, d, a, b, w[10], 0xffff5bb1, 17);
  MD5_STEP(MD5_F, b, c, d, a, w[11], 0x895cd7be, 22);
  MD5_STEP(MD5_F, a, b, c, d, w[12], 0x6b901122, 7);
  MD5_STEP(MD5_F, d, a, b, c, w[13], 0xfd987193, 12);
  MD5_STEP(MD5_F, c, d, a, b, w[14], 0xa679438e, 17);
  MD5_STEP(MD5_F, b, c, d, a, w[15], 0x49b40821, 22);

  // Each round reads all 16 words in its own order: here the index starts at 1 and grows by 5
  // modulo 16 (1, 6, 11, 0), in the next round by 3 from 5, in the last by 7 from 0.
  MD5_STEP(MD5_G, a, b, c, d, w[1], 0xf61e2562, 5);
  MD5_STEP(MD5_G, d, a, b, c, w[6], 0xc040b340, 9);
  MD5_STEP(MD5_G, c, d, a, b, w[11], 0x265e5a51, 14);
  MD5_STEP(MD5_G, b, c, d, a, w[0], 0xe9b6c7aa, 20);
  MD5_STEP(MD5_G, a, b, c, d, w[5], 0xd62f105d, 5);
  MD5_STEP(MD5_G, d, a, b, c, w[10], 0x02441453, 9);
  MD5_STEP(MD5_G, c, d, a, b, w[15], 0xd8a1e681, 14);
  MD5_STEP(MD5_G, b, c, d, a, w[4], 0xe7d3fbc8, 20);
  MD5_STEP(MD5_G, a, b, c, d, w[9], 0x21e1cde6, 5);
  MD5_STEP(MD5_G, d, a, b, c, w[14], 0xc33707d6, 9);
  MD5_STEP(MD5_G, c, d, a, b, w[3], 0xf4d50d87, 14);
  MD5_STEP(MD5_G, b, c, d, a, w[8], 0x455a14ed, 20);
  MD5_STEP(MD5_G, a, b, c, d, w[13], 0xa9e3e905, 5);
  MD5_STEP(MD5_G, d, a, b, c, w[2], 0xfcefa3f8, 9);
  MD5_STEP(MD5_G, c, d, a, b, w[7], 0x676f02d9, 14);
  MD5_STEP(MD5_G, b, c, d, a, w[12], 0x8d2a4c8a, 20);

  MD5_STEP(MD5_H, a, b, c, d, w[5], 0xfffa3942, 4);
  MD5_STEP(MD5_H, d, a, b, c, w[8], 0x8771f681, 11);
  MD5_STEP(MD5_H, c, d, a, b, w[11], 0x6d9d6122, 16);
  MD5_STEP(MD5_H, b, c, d, a, w[14], 0xfde5380c, 23);
  MD5_STEP(MD5_H, a, b, c, d, w[1], 0xa4beea44, 4);
  MD5_STEP(MD5_H, d, a, b, c, w[4], 0x4bdecfa9, 11);
  MD5_STEP(MD5_H, c, d, a, b, w[7], 0xf6bb4b60, 16);
  MD5_STEP(MD5_H, b, c, d, a, w[10], 0xbebfbc70, 23);
  MD5_STEP(MD5_H, a, b, c, d, w[13], 0x289b7ec6, 4);
  MD5_STEP(MD5_H, d, a, b, c, w[0], 0xeaa127fa, 11);
  MD5_STEP(MD5_H, c, d, a, b, w[3], 0xd4ef3085, 16);
  MD5_STEP(MD5_H, b, c, d, a, w[6], 0x04881d05, 23);
  MD5_STEP(MD5_H, a, b, c, d, w[9], 0xd9d4d039, 4);
  MD5_STEP(MD5_H, d, a, b, c, w[12], 0xe6db99e5, 11);
  MD5_STEP(MD5_H, c, d, a, b, w[15], 0x1fa27cf8, 16);
  MD5_STEP(MD5_H, b, c, d, a, w[2], 0xc4ac5665, 23);

  MD5_STEP(MD5_I, a, b, c, d, w[0], 0xf4292244, 6);
  MD5_STEP(MD5_I, d, a, b, c, w[7], 0x432aff97, 10);
  MD5_STEP(MD5_I, c, d, a, b, w[14], 0xab9423a7, 15);
  MD5_STEP(MD5_I, b, c, d, a, w[5], 0xfc93a039, 21);
  MD5_STEP(MD5_I, a, b, c, d, w[12], 0x655b59c3, 6);
  MD5_STEP(MD5_I, d, a, b, c, w[3], 0x8f0ccc92, 10);
  MD5_STEP(MD5_I, c, d, a, b, w[10], 0xffeff47d, 15);
  MD5_STEP(MD5_I, b, c, d, a, w[1], 0x85845dd1, 21);
  MD5_STEP(MD5_I, a, b, c, d, w[8], 0x6fa87e4f, 6);
  MD5_STEP(MD5_I, d, a, b, c, w[15], 0xfe2ce6e0, 10);
  MD5_STEP(MD5_I, c, d, a, b, w[6], 0xa3014314, 15);
  MD5_STEP(MD5_I, b, c, d, a, w[13], 0x4e0811a1, 21);
  MD5_STEP(MD5_I, a, b, c, d, w[4], 0xf7537e82, 6);
  MD5_STEP(MD5_I, d, a, b, c, w[11], 0xbd3af235, 10);
  MD5_STEP(MD5_I, c, d, a, b, w[2], 0x2ad7d2bb, 15);
  MD5_STEP(MD5_I, b, c, d, a, w[9], 0xeb86d391, 21);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I
#undef MD5_STEP

// block stays unset: only its first length % 64 bytes count as input, and update has written
// those.
MD5Hasher::MD5Hasher() : state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, length(0) {}

void MD5Hasher::update(CPtr data, Int size) {
  if (!data || size <= 0) return;
  const Byte* p = static_cast<const Byte*>(data);
  // Read before length grows, since the old length tells how full block is. After 100 bytes used
  // is 36; 40 more give a take of 28, one Transform, and 12 bytes left for the start of block.
  Int used = Int(length & 63);
  length += ULong(size);
  if (used) {
    Int take = Min(64 - used, size);
    std::memcpy(block + used, p, size_t(take));
    p += take;
    size -= take;
    if (used + take < 64) return;
    Transform(state, block);
  }
  for (; size >= 64; p += 64, size -= 64) Transform(state, p);
  if (size) std::memcpy(block, p, size_t(size));
}

void MD5Hasher::finish(Byte out[16]) {
  ULong bits = length * 8;
  Int used = Int(length & 63);
  block[used++] = 0x80;
  // The length needs the last 8 bytes. With 60 bytes buffered the marker makes used 61, so this
  // block is zeroed to its end and hashed, and the length goes into a second one; with 55, used is
  // 56 and one block is enough.
  if (used > 56) {
    std::memset(block + used, 0, size_t(64 - used));
    Transform(state, block);
    used = 0;
  }
  std::memset(block + used, 0, size_t(56 - used));
  // Lowest byte first: 3 bytes of input are 24 bits, so block[56] is 0x18 and the next seven are
  // 0.
  for (Int i = 0; i < 8; i++) block[56 + i] = Byte(bits >> (8 * i));
  Transform(state, block);
  for (Int i = 0; i < 4; i++)
    for (Int j = 0; j < 4; j++) out[i * 4 + j] = Byte(state[i] >> (8 * j));
}

void MD5(CPtr data, Int size, Byte out[16]) {
  MD5Hasher h;
  h.update(data, size);
  h.finish(out);
}

} // namespace ZR
