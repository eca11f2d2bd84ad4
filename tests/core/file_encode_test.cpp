/*
 * Pins down the bytes that File writes for numbers, angles, ids, strings and asset names, and what
 * its readers return when the bytes are cut short or claim too much. Tests that write use a File
 * in memory, seek back to 0 and read in the order of the writes, because nothing in the stream
 * separates one value from the next. Damaged input is spelled out as bytes and opened for reading.
 * Two checks recur: ok() tells whether a read failed, and after a good read end() or a marker byte
 * shows that the reader consumed exactly its own bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/uid.h"

namespace ZR {
namespace {

using Bytes = std::vector<Byte>;

// Builds the copy from the stored length rather than up to a terminator, so zero characters inside
// the text take part in the comparison.
std::u16string Std(const Str& s) { return std::u16string(s(), size_t(s.length())); }
std::string Std(const Str8& s) { return std::string(s(), size_t(s.length())); }

// Returns what the callback wrote. The buffer is sized from size() after the write, and the
// position must go back to 0 before get, which reads from the current position.
Bytes Written(const std::function<void(File&)>& write) {
  File f;
  f.writeMem();
  write(f);
  Bytes d(static_cast<size_t>(f.size()));
  f.pos(0);
  f.get(d.data(), Int(d.size()));
  return d;
}

// The worked byte table: each row writes a value, compares the bytes, reads
// them back and compares the value that returns.
TEST(FileEncode, WorkedByteTable) {
  struct Row {
    const char* what;
    std::function<void(File&)> write;
    Bytes bytes;
    std::function<void(File&)> check;  // reads the bytes back
  };
  // Seven bits per byte, lowest first, with bit 7 set while more follow: 300 is 0x2C with bit 7
  // added, giving 0xAC, then 300 >> 7 = 2.
  auto varuint = [](UInt v, Bytes b) {
    return Row{"varuint", [v](File& f) { f.putVarUInt(v); }, b, [v](File& f) { EXPECT_EQ(f.getVarUInt(), v); }};
  };
  // The first byte holds bit 7 for "more follows", bit 6 for a positive value and six bits of
  // magnitude; later bytes hold seven bits each. Positive values are stored less one, so 65
  // becomes 64: low six bits 0 give 0xC0, then 64 >> 6 = 1. For -64 bit 6 stays clear, giving
  // 0x80, 0x01. Zero has bit 6 clear and magnitude 0.
  auto varint = [](Int v, Bytes b) {
    return Row{"varint", [v](File& f) { f.putVarInt(v); }, b, [v](File& f) { EXPECT_EQ(f.getVarInt(), v); }};
  };
  // Hundredths offset by 8388608, low byte first: -2.25 gives 8388608 - 225 = 0x7FFF1F. Values
  // outside the 24-bit range are clamped, so the value read back is passed separately from the one
  // written.
  auto fixed24 = [](Flt v, Bytes b, Flt back) {
    return Row{"fixed24", [v](File& f) { f.putFixed24(v); }, b, [back](File& f) { EXPECT_FLOAT_EQ(f.getFixed24(), back); }};
  };
  // A full turn is 256 steps and wraps. -pi/2 is -64 steps, stored as 0xC0, and reads back as 192
  // steps, a positive angle; just under 2 pi rounds to 256 and becomes 0. The expected value is
  // therefore computed from the byte, not from v.
  auto angle8 = [](Flt v, Bytes b) {
    return Row{"angle8", [v](File& f) { f.putAngle8(v); }, b, [b](File& f) { EXPECT_EQ(f.getAngle8(), Flt(b[0]) * 0.024543693f); }};
  };
  const Flt pi = 3.14159265f;
  // String rows show both count forms. putStr uses the signed count: positive for 8-bit characters
  // (0x42 is +3), negative for wide ones (0x01 is -1). putStr32 uses four bytes and sets the top
  // bit for wide text. A compact id is a byte count followed by the bytes up to the last nonzero
  // one.
  std::vector<Row> rows = {
    varuint(0, {0x00}), varuint(127, {0x7F}), varuint(128, {0x80, 0x01}), varuint(300, {0xAC, 0x02}),
    varuint(16384, {0x80, 0x80, 0x01}), varuint(4294967295u, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
    varint(0, {0x00}), varint(1, {0x40}), varint(-1, {0x01}), varint(2, {0x41}), varint(-2, {0x02}),
    varint(63, {0x7E}), varint(64, {0x7F}), varint(-63, {0x3F}), varint(65, {0xC0, 0x01}), varint(-64, {0x80, 0x01}),
    varint(300, {0xEB, 0x04}), varint(-300, {0xAC, 0x04}), varint(8192, {0xFF, 0x7F}), varint(8193, {0xC0, 0x80, 0x01}),
    varint(2147483647, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F}), varint(-2147483647 - 1, {0x80, 0x80, 0x80, 0x80, 0x10}),
    fixed24(0.0f, {0x00, 0x00, 0x80}, 0.0f), fixed24(1.5f, {0x96, 0x00, 0x80}, 1.5f),
    fixed24(-2.25f, {0x1F, 0xFF, 0x7F}, -2.25f), fixed24(100000.0f, {0xFF, 0xFF, 0xFF}, 83886.07f),
    fixed24(83886.07f, {0xFF, 0xFF, 0xFF}, 83886.07f), fixed24(-83886.08f, {0x00, 0x00, 0x00}, -83886.08f),
    fixed24(-1e30f, {0x00, 0x00, 0x00}, -83886.08f),
    Row{"angle8 pi/2", [&](File& f) { f.putAngle8(pi / 2); }, {0x40}, [](File& f) { EXPECT_EQ(f.getAngle8(), 1.5707964f); }},
    angle8(-pi / 2, {0xC0}), angle8(pi, {0x80}), angle8(2 * pi - 0.001f, {0x00}),
    Row{"sat8 0.5", [](File& f) { f.putSat8(0.5f); }, {0x80}, [](File& f) { EXPECT_NEAR(f.getSat8(), 0.50196f, 1e-5f); }},
    Row{"sat8 1.2", [](File& f) { f.putSat8(1.2f); }, {0xFF}, [](File& f) { EXPECT_EQ(f.getSat8(), 255 * 0.003921569f); }},
    Row{"sat8 -0.1", [](File& f) { f.putSat8(-0.1f); }, {0x00}, [](File& f) { EXPECT_EQ(f.getSat8(), 0.0f); }},
    Row{"sat16 0.5", [](File& f) { f.putSat16(0.5f); }, {0x00, 0x80}, [](File& f) { EXPECT_NEAR(f.getSat16(), 0.5f, 1e-4f); }},
    Row{"sat16 1.5", [](File& f) { f.putSat16(1.5f); }, {0xFF, 0xFF}, [](File& f) { EXPECT_EQ(f.getSat16(), 65535 * 0.000015259022f); }},
    Row{"uid 01 02", [](File& f) { UID id; id.b[0] = 1; id.b[1] = 2; f.putUID(id); }, {0x02, 0x01, 0x02},
        [](File& f) { UID id; f.getUID(id); UID want; want.b[0] = 1; want.b[1] = 2; EXPECT_EQ(id, want); }},
    Row{"str abc", [](File& f) { f.putStr(u"abc"); }, {0x42, 0x61, 0x62, 0x63}, [](File& f) { EXPECT_EQ(Std(f.getStr()), u"abc"); }},
    Row{"str empty", [](File& f) { f.putStr(Str()); }, {0x00}, [](File& f) { EXPECT_EQ(f.getStr().length(), 0); }},
    Row{"str e-acute", [](File& f) { f.putStr(u"\u00e9"); }, {0x01, 0xE9, 0x00}, [](File& f) { EXPECT_EQ(Std(f.getStr()), u"\u00e9"); }},
    Row{"str32 abc", [](File& f) { f.putStr32(u"abc"); }, {0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63},
        [](File& f) { EXPECT_EQ(Std(f.getStr32()), u"abc"); }},
    Row{"str32 wide", [](File& f) { f.putStr32(u"\u0105"); }, {0x01, 0x00, 0x00, 0x80, 0x05, 0x01},
        [](File& f) { EXPECT_EQ(Std(f.getStr32()), u"\u0105"); }},
    Row{"uid zero", [](File& f) { f.putUID(UIDZero); }, {0x00}, [](File& f) { UID id(1, 2, 3, 4); f.getUID(id); EXPECT_EQ(id, UIDZero); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Bytes got = Written(r.write);
    EXPECT_EQ(got, r.bytes);
    // Reads the expected bytes, not the ones just written, so an error shared by writer and reader
    // cannot cancel itself out.
    File f(r.bytes.data(), Int(r.bytes.size()));
    r.check(f);
    EXPECT_TRUE(f.ok());
    EXPECT_TRUE(f.end());
  }
}

TEST(FileEncode, VarIntsRoundTripAcrossTheRange) {
  File f;
  f.writeMem();
  std::vector<Int> ints;
  std::vector<UInt> uints;
  for (Int shift = 0; shift < 32; shift++) {
    for (Int d : {-1, 0, 1}) {
      // Takes each power of two and its neighbours, where the encoded length or the top bit
      // changes. The sums are unsigned because signed ones would overflow at shift 31.
      UInt u = (UInt(1) << shift) + UInt(d);
      uints.push_back(u);
      ints.push_back(Int(u));
      // Negating as unsigned keeps this defined for 0x80000000, which has no positive Int
      // counterpart.
      ints.push_back(Int(UInt(0) - u));
    }
  }
  for (UInt u : uints) f.putVarUInt(u);
  for (Int i : ints) f.putVarInt(i);
  f.pos(0);
  // Reads follow the order of the writes; one number of the wrong length would shift all those
  // after it.
  for (UInt u : uints) EXPECT_EQ(f.getVarUInt(), u);
  for (Int i : ints) EXPECT_EQ(f.getVarInt(), i);
  EXPECT_TRUE(f.ok());
  EXPECT_TRUE(f.end());
}

TEST(FileEncode, FifthVarintByteKeepsOnlyItsLowBits) {
  Bytes u = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // unsigned: 4 useful bits
  File f(u.data(), 5);
  EXPECT_EQ(f.getVarUInt(), 0xFFFFFFFFu);
  Bytes s = {0x80, 0x80, 0x80, 0x80, 0x31};  // signed: bits 27..31 only (0x11 << 27 wraps)
  File g(s.data(), 5);
  // 0x31 << 27 keeps 0x88000000 in 32 bits, and since bit 6 of the first byte is clear it is
  // negated, giving 0x78000000: a positive result from a negative form.
  EXPECT_EQ(g.getVarInt(), Int(UInt(0) - (UInt(0x31) << 27)));
}

TEST(FileEncode, ShortStreamsReadZerosAndClearOk) {
  Bytes cut = {0x80};  // a varint whose second byte is missing
  File f(cut.data(), 1);
  EXPECT_EQ(f.getVarUInt(), 0u);
  EXPECT_FALSE(f.ok());
  Bytes two = {0x96, 0x00};
  File g(two.data(), 2);
  // The missing third byte counts as 0, so the raw value is 0x000096 = 150, far below the offset,
  // and the result is about -83884.58.
  EXPECT_EQ(g.getFixed24(), Flt(0x96 - 8388608) * 0.01f);
  EXPECT_FALSE(g.ok());
  // A compact UID cut short is the zero id.
  Bytes uid = {0x05, 1, 2};
  File h(uid.data(), 3);
  // Starts nonzero so that a getUID which left its target alone would be noticed.
  UID id(1, 1, 1, 1);
  h.getUID(id);
  EXPECT_EQ(id, UIDZero);
  EXPECT_FALSE(h.ok());
  // Unknown lengths give the zero id.
  Bytes odd = {0x20, 1, 2};
  // 0x20 claims 32 bytes, more than the 16 an id has.
  File k(odd.data(), 3);
  k.getUID(id);
  EXPECT_EQ(id, UIDZero);
}

TEST(FileEncode, CompactUIDSkipsANameString) {
  // A leading 0xFF means a name string stands where the id would be. It is skipped by its count,
  // so the next read lands on 0x07.
  Bytes b = {0xFF, 0x42, 'a', 'b', 'c', 0x07};  // 0x42: signed count +3
  File f(b.data(), Int(b.size()));
  UID id(5, 5, 5, 5);
  f.getUID(id);
  EXPECT_EQ(id, UIDZero);
  EXPECT_EQ(f.getByte(), 0x07);
  EXPECT_TRUE(f.ok());
}

TEST(FileEncode, StringsRoundTripInEveryForm) {
  const Char* texts[] = {u"", u"a", u"plain ascii text", u"\u00e9t\u00e9", u"\u017c\u00f3\u0142w", u"\u4e2d\u6587"};
  for (CChar* t : texts) {
    File f;
    f.writeMem();
    f.putStr(t);
    f.putStr32(t);
    // A second signed-count copy, read below into the fixed array, which has room for three
    // characters and the terminator. "plain ascii text" yields "pla", yet the position still moves
    // past the whole string.
    f.putStr(Str(t));
    f.pos(0);
    Str a, b;
    f.getStr(a);
    f.getStr32(b);
    EXPECT_EQ(Std(a), t);
    EXPECT_EQ(Std(b), t);
    Char fixed[4];
    f.getStr(fixed, 4);  // at most 3 characters, the rest skipped
    EXPECT_EQ(std::u16string(fixed), std::u16string(t).substr(0, 3));
    EXPECT_TRUE(f.ok());
    EXPECT_TRUE(f.end());
  }
  // Narrow reads go through the code page.
  File f;
  f.writeMem();
  f.putStr(u"\u00e9x");
  f.putStr(u"abc");
  f.putStr32(u"\u00e9x");
  f.pos(0);
  Str8 n;
  f.getStr(n);
  EXPECT_EQ(Std(n), "\xE9x");
  // Room for two characters and the terminator. The unread 'c' must still be skipped, or getStr32
  // would take it for part of its count.
  Char8 small[3];
  f.getStr(small, 3);
  EXPECT_STREQ(small, "ab");
  f.getStr32(n);
  EXPECT_EQ(Std(n), "\xE9x");
  EXPECT_TRUE(f.end());
}

// Raw bytes packed into a text hold zero characters; they travel whole, in
// the wide and in the 8-bit form.
TEST(FileEncode, StringsKeepZeroCharacters) {
  const Byte wide_bytes[5] = {0x01, 0x00, 0x00, 0x00, 0xFF};  // characters 0x0001, 0x0000, 0x00FF
  const Byte narrow_bytes[6] = {'a', 0, 0, 0, 'b', 0};         // characters 'a', 0, 'b'
  // Bytes are paired low byte first and an odd last one stands alone, so five bytes make three
  // characters. 0x00FF sends the first pack through the wide form; the second fits in 8 bits.
  Str packs[2] = {BytesToStr(wide_bytes, 5), BytesToStr(narrow_bytes, 6)};
  for (const Str& packed : packs) {
    File f;
    f.writeMem();
    f.putStr(packed);
    f.pos(0);
    Str back;
    f.getStr(back);
    EXPECT_TRUE(f.ok());
    EXPECT_TRUE(f.end());
    ASSERT_EQ(back.length(), packed.length());
    EXPECT_EQ(std::memcmp(back(), packed(), size_t(packed.length()) * 2), 0);
  }
  // An 8-bit string with a zero byte.
  Bytes b = {0x42, 'a', 0, 'c'};  // +3
  File f(b.data(), Int(b.size()));
  Str s;
  f.getStr(s);
  ASSERT_EQ(s.length(), 3);
  EXPECT_EQ(s[0], u'a');
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[2], u'c');
  // The compact id has a form that returns the value.
  File g;
  g.writeMem();
  g.putUID(UID(1, 2, 0, 0));
  g.pos(0);
  EXPECT_EQ(g.getUID(), UID(1, 2, 0, 0));
  EXPECT_TRUE(g.end());
}

// A Str8 is read by its count as a Str is, in both count forms and from
// 8-bit and wide characters: a zero character does not end it.
TEST(FileEncode, Str8KeepsZeroCharacters) {
  struct Form {
    const char* name;
    void (*put)(File& f, const Str& s);
    void (*get)(File& f, Str8& s);
  } forms[] = {
      {"signed count", [](File& f, const Str& s) { f.putStr(s); }, [](File& f, Str8& s) { f.getStr(s); }},
      {"32-bit count", [](File& f, const Str& s) { f.putStr32(s); }, [](File& f, Str8& s) { f.getStr32(s); }},
  };
  for (const Form& form : forms) {
    for (Char last : {u'b', u'\u00E9'}) {  // stored 8-bit, then wide
      SCOPED_TRACE(testing::Message() << form.name << " " << Int(last));
      Str text = u"a?";
      text += last;
      // The zero replaces a placeholder once the text is built, so the length stays 3.
      text.data()[1] = 0;
      File f;
      f.writeMem();
      form.put(f, text);
      // A marker after the string: reading it back shows that the reader stopped at the count,
      // neither at the zero nor beyond.
      f.put("x", 1);
      f.pos(0);
      Str8 back;
      form.get(f, back);
      EXPECT_TRUE(f.ok());
      ASSERT_EQ(back.length(), 3);
      // The explicit length 2 keeps the zero in the expected string. For the wide case char(last)
      // is 0xE9, the same single byte the narrow read gives.
      EXPECT_EQ(std::string(back(), 3), std::string("a\0", 2) + char(last));
      EXPECT_EQ(f.getByte(), Byte('x'));
    }
  }
}

TEST(FileEncode, StringCountsBeyondTheDataFail) {
  // Current form: claims 10 bytes, 4 remain: nothing is read, the File ends.
  Bytes cur = {0x49, 'a', 'b', 'c', 'd'};  // +10
  File f(cur.data(), Int(cur.size()));
  Str s = u"old";
  f.getStr(s);
  EXPECT_EQ(s.length(), 0);
  EXPECT_FALSE(f.ok());
  EXPECT_TRUE(f.end());
  // Skipping checks the count against the remaining data just as reading does.
  File fs(cur.data(), Int(cur.size()));
  fs.skipStr();
  EXPECT_FALSE(fs.ok());
  EXPECT_TRUE(fs.end());
  // Targets start with old text, so an untouched result cannot pass for an emptied one.
  Char fixed[8] = u"old";
  File ff(cur.data(), Int(cur.size()));
  ff.getStr(fixed, 8);
  EXPECT_EQ(fixed[0], 0);
  // 32-bit form, cut short (8-bit: 10 claimed, 4 there; wide: 2 claimed,
  // 3 bytes there): every target fails the File and keeps nothing.
  for (const Bytes& c32 : {Bytes{10, 0, 0, 0, 'a', 'b', 'c', 'd'}, Bytes{2, 0, 0, 0x80, 'a', 0, 'b'}}) {
    File g(c32.data(), Int(c32.size()));
    Str gs = u"old";
    g.getStr32(gs);
    EXPECT_EQ(gs.length(), 0);
    EXPECT_FALSE(g.ok());
    EXPECT_TRUE(g.end());
    File g8(c32.data(), Int(c32.size()));
    Str8 g8s = "old";
    g8.getStr32(g8s);
    EXPECT_EQ(g8s.length(), 0);
    EXPECT_FALSE(g8.ok());
    File gf(c32.data(), Int(c32.size()));
    Char cut[8] = u"old";
    gf.getStr32(cut, 8);
    EXPECT_EQ(cut[0], 0);
    EXPECT_FALSE(gf.ok());
    EXPECT_TRUE(gf.end());
  }
  // Huge counts never reach the allocator.
  Bytes huge = {0x80, 0x80, 0x80, 0x80, 0x08, 'x'};  // -2^31 + ...: 4 GB of UTF-16
  File h(huge.data(), Int(huge.size()));
  EXPECT_EQ(h.getStr().length(), 0);
  EXPECT_FALSE(h.ok());
  // The count is the largest Int, so doubling it for two-byte characters no longer fits in 32
  // bits.
  Bytes z16 = {0xFF, 0xFF, 0xFF, 0x7F, 'x', 0};
  File z(z16.data(), Int(z16.size()));
  Str zs;
  z.getStrZ16(zs);
  EXPECT_EQ(zs.length(), 0);
  EXPECT_FALSE(z.ok());
  // These four bytes are -2 when taken as an Int.
  Bytes neg = {0xFE, 0xFF, 0xFF, 0xFF, 'x', 0};
  File zn(neg.data(), Int(neg.size()));
  Str8 z8;
  zn.getStrZ8(z8);
  EXPECT_FALSE(zn.ok());
  // An earlier failure empties the result too.
  Bytes ok_str = {0x42, 'a', 'b', 'c'};
  File e(ok_str.data(), Int(ok_str.size()));
  // The string itself is whole and readable; the cleared ok alone makes the result empty.
  e.clearOk();
  EXPECT_EQ(e.getStr().length(), 0);
}

TEST(FileEncode, ZeroTerminatedOlderForms) {
  // A 32-bit count, that many characters, then a terminator the count leaves out: the count is 2,
  // though three units follow.
  Bytes w = {2, 0, 0, 0, 'h', 0, 'i', 0, 0, 0};
  File f(w.data(), Int(w.size()));
  Str s;
  f.getStrZ16(s);
  EXPECT_EQ(Std(s), u"hi");
  EXPECT_TRUE(f.end());
  Bytes n = {2, 0, 0, 0, 'h', 'i', 0, 9};
  File g(n.data(), Int(n.size()));
  Str8 s8;
  g.getStrZ8(s8);
  EXPECT_EQ(Std(s8), "hi");
  EXPECT_EQ(g.getByte(), 9);
  EXPECT_TRUE(g.ok());
}

TEST(FileEncode, AssetReferences) {
  UID id(3, 1, 4, 1);
  Str name = id.asFileName();
  // A name in the exact form of an id is stored as a tag and the 16 id bytes. Other names take tag
  // 1 and a putStr string, so "Gui/Skin.xml" needs 2 + 12 bytes, and an empty name is the single
  // byte 0.
  EXPECT_EQ(Written([&](File& f) { f.putAsset(name); }).size(), 17u);
  Bytes by_name = Written([](File& f) { f.putAsset(u"Gui/Skin.xml"); });
  EXPECT_EQ(by_name[0], 1);
  EXPECT_EQ(by_name.size(), 2u + 12u);
  EXPECT_EQ(Written([](File& f) { f.putAsset(u""); }), Bytes{0});
  // Names of 24 file-name characters that are not exactly an id's form
  // (capitals; a word beyond 32 bits) stay names and come back unchanged.
  Str lettered = UID(1000, 0xFFFFFFFF, 12345678, 999).asFileName();
  std::u16string caps(lettered(), 24);
  for (auto& ch : caps)
    if (ch >= u'a' && ch <= u'z') ch = Char(ch - 32);
  for (std::u16string other : {caps, std::u16string(u"zzzzzz") + std::u16string(18, u'!'), std::u16string(u"MyVeryLongTextureName123")}) {
    ASSERT_EQ(other.size(), 24u);
    File o;
    o.writeMem();
    o.putAsset(other.c_str());
    EXPECT_EQ(o.size(), 2 + 24) << "written as a name";
    o.pos(0);
    EXPECT_EQ(Std(o.getAsset()), other);
  }
  // Four values for getAsset come first, then four for getAssetID. The second reader expects a
  // compact id, where 255 introduces a name, 0 means empty and 17 is one more than an id's length.
  // The unknown values 9 and 17 give an empty name, take up just their own byte and leave ok set.
  File f;
  f.writeMem();
  f.putAsset(name);
  f.putAsset(u"Gui/Skin.xml");
  f.putAsset(nullptr);
  f.putByte(9);  // unknown tag
  f.putUID(id);
  f.putByte(255);
  f.putStr(u"by name");
  f.putByte(0);
  f.putByte(17);
  f.pos(0);
  EXPECT_EQ(Std(f.getAsset()), Std(name));
  EXPECT_EQ(Std(f.getAsset()), u"Gui/Skin.xml");
  EXPECT_EQ(f.getAsset().length(), 0);
  EXPECT_EQ(f.getAsset().length(), 0);
  EXPECT_EQ(Std(f.getAssetID()), Std(name));
  EXPECT_EQ(Std(f.getAssetID()), u"by name");
  EXPECT_EQ(f.getAssetID().length(), 0);
  EXPECT_EQ(f.getAssetID().length(), 0);
  EXPECT_TRUE(f.ok());
  // A cut id clears ok and gives the empty name.
  Bytes cut = {16, 1, 2, 3};
  File c(cut.data(), Int(cut.size()));
  EXPECT_EQ(c.getAssetID().length(), 0);
  EXPECT_FALSE(c.ok());
}

} // namespace
} // namespace ZR
