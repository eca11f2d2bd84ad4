/*
 * Tests a byte cipher that adds one key byte and XORs another, both picked by the stream position
 * modulo 16. Results are compared with the plain byte rule in Encrypt1, then decrypted again to
 * recover the input. Since a byte depends on nothing but its value, the key and its position, data
 * may be processed in pieces as long as the offset moves along; the tests cover that, null
 * pointers, empty sizes and random keys.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cipher.h"

namespace ZR {
namespace {

// The odd multipliers give 16 different bytes in both key halves, so a slip in the position
// changes the key bytes used.
Cipher1 Keyed() {
  Cipher1 c;
  for (Int i = 0; i < 16; i++) {
    c.add[i] = Byte(i * 37 + 11);
    c.xor_[i] = Byte(i * 91 + 200);
  }
  return c;
}

std::vector<Byte> Data(Int n) {
  std::vector<Byte> d(static_cast<size_t>(n));
  for (Int i = 0; i < n; i++) d[size_t(i)] = Byte(i * 7 + (i >> 3));
  return d;
}

// The byte rule itself, written out plainly.
Byte Encrypt1(const Cipher1& c, Byte b, Int pos) { return Byte((b + c.add[pos & 15]) ^ c.xor_[pos & 15]); }

TEST(Cipher, NewCipherIsIdentity) {
  Cipher1 c;
  auto d = Data(37);
  std::vector<Byte> out(d.size());
  c.encrypt(out.data(), d.data(), Int(d.size()), 5);
  EXPECT_EQ(out, d);
  c.decrypt(out.data(), d.data(), Int(d.size()), -3);
  EXPECT_EQ(out, d);
}

TEST(Cipher, MatchesByteRuleAndRoundTripsAtAnyOffset) {
  Cipher1 c = Keyed();
  for (Int size : {0, 1, 3, 4, 15, 16, 17, 33, 100}) {
    // Negative offsets wrap by their low four bits, so -1 and -17 both mean position 15. From
    // 0x7FFFFFF0 the longer sizes run past the Int range, which is why the check adds in UInt.
    for (Int offset : {0, 1, 7, 15, 16, 31, -1, -16, -17, 0x7FFFFFF0, Int(0x80000000u)}) {
      auto d = Data(size);
      // The spare byte keeps data() a real pointer at size 0.
      std::vector<Byte> enc(d.size() + 1), dec(d.size() + 1);
      c.encrypt(enc.data(), d.data(), size, offset);
      for (Int i = 0; i < size; i++)
        ASSERT_EQ(enc[size_t(i)], Encrypt1(c, d[size_t(i)], Int(UInt(offset) + UInt(i)))) << size << " " << offset << " " << i;
      c.decrypt(dec.data(), enc.data(), size, offset);
      for (Int i = 0; i < size; i++) ASSERT_EQ(dec[size_t(i)], d[size_t(i)]);
    }
  }
}

TEST(Cipher, AnySplitGivesTheSameStream) {
  Cipher1 c = Keyed();
  auto d = Data(100);
  std::vector<Byte> whole(100);
  c.encrypt(whole.data(), d.data(), 100, 9);
  for (Int split = 0; split <= 100; split++) {
    std::vector<Byte> parts(d);  // in place, the common use
    c.encrypt(parts.data(), parts.data(), split, 9);
    // The second part must start at 9 + split: after a split at 10 it begins at offset 19, key
    // position 3. Splits 0 and 100 leave one part empty.
    c.encrypt(parts.data() + split, parts.data() + split, 100 - split, 9 + split);
    ASSERT_EQ(parts, whole) << split;
  }
  // Offsets 16 apart are the same position.
  std::vector<Byte> shifted(100);
  c.encrypt(shifted.data(), d.data(), 100, 9 + 16);
  EXPECT_EQ(shifted, whole);
}

TEST(Cipher, NullSourceGivesKeyStream) {
  Cipher1 c = Keyed();
  Byte out[20];
  c.encrypt(out, nullptr, 20, 0);
  // A null source reads as zeros, which leaves (0 + add) ^ xor_ here and (0 ^ xor_) - add when
  // decrypting.
  for (Int p = 0; p < 20; p++) EXPECT_EQ(out[p], Byte(c.add[p & 15] ^ c.xor_[p & 15]));
  c.decrypt(out, nullptr, 20, 0);
  for (Int p = 0; p < 20; p++) EXPECT_EQ(out[p], Byte(c.xor_[p & 15] - c.add[p & 15]));
}

TEST(Cipher, NullDestOrEmptySizeWritesNothing) {
  Cipher1 c = Keyed();
  Byte d[8] = {1, 2, 3, 4, 5, 6, 7, 8}, copy[8];
  std::memcpy(copy, d, 8);
  c.encrypt(nullptr, d, 8, 0);
  c.encrypt(d, d, 0, 0);
  c.encrypt(d, d, -5, 0);
  c.decrypt(d, d, -1, 0);
  EXPECT_EQ(std::memcmp(d, copy, 8), 0);
}

TEST(Cipher, RandomizeGivesFreshKeys) {
  Cipher1 a, b;
  a.randomize();
  b.randomize();
  // Two random keys could be equal in theory, but over 32 bytes the chance is negligible.
  EXPECT_NE(std::memcmp(a.key(), b.key(), 32), 0);
  Byte zero[32] = {};
  EXPECT_NE(std::memcmp(a.key(), zero, 32), 0);
  auto d = Data(50);
  std::vector<Byte> e(50), back(50);
  a.encrypt(e.data(), d.data(), 50, 3);
  a.decrypt(back.data(), e.data(), 50, 3);
  EXPECT_EQ(back, d);
}

} // namespace
} // namespace ZR
