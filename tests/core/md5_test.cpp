/*
 * Checks the digest function against known test vectors, then checks that a hasher fed in pieces
 * gives the same digest as one call over the whole buffer. Hex turns the 16 raw bytes into
 * lowercase text, so comparisons are made on strings and a mismatch prints readably.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/md5.h"

namespace ZR {
namespace {

std::string Hex(const Byte d[16]) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (Int i = 0; i < 16; i++) {
    s += digits[d[i] >> 4];
    s += digits[d[i] & 15];
  }
  return s;
}

TEST(MD5, RFC1321Vectors) {
  struct Case { const char* text; const char* digest; };
  const Case cases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    Byte d[16];
    MD5(c.text, Int(std::strlen(c.text)), d);
    EXPECT_EQ(Hex(d), c.digest) << '"' << c.text << '"';
  }
}

TEST(MD5, PiecesEqualWhole) {
  // Lengths around the 55/56/64-byte padding boundaries, fed in uneven pieces.
  std::string data(300, 0);
  for (size_t i = 0; i < data.size(); i++) data[i] = char(i * 13 + 1);
  for (Int len : {55, 56, 57, 63, 64, 65, 119, 120, 128, 300}) {
    Byte whole[16], parts[16];
    MD5(data.data(), len, whole);
    MD5Hasher h;
    // The piece length runs 1, 4, 13, 40, 51, 14 and so on, so updates both stay inside a 64-byte
    // block and straddle its end. Min cuts the final piece: for length 55, 37 bytes remain after 1
    // + 4 + 13.
    for (Int at = 0, piece = 1; at < len; at += piece, piece = piece * 3 % 70 + 1) h.update(data.data() + at, Min(piece, len - at));
    h.finish(parts);
    EXPECT_EQ(Hex(whole), Hex(parts)) << len;
  }
  Byte empty[16];
  // Null data counts as empty input even when the length is not zero.
  MD5(nullptr, 5, empty);
  EXPECT_EQ(Hex(empty), "d41d8cd98f00b204e9800998ecf8427e");
}

} // namespace
} // namespace ZR
