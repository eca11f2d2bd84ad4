#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/cipher.h"
#include "core/file.h"
#include "core/file_path.h"
#include "core/mem_c.h"
#include "core/memory.h"
#include "core/uid.h"

namespace ZR {
namespace {

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A fresh folder for the disk tests, removed afterwards.
// The tests of the seams replace the pak-set and data-folder hooks; every
// test gets the process's own hooks back.
struct FileDisk : ::testing::Test {
  std::string dir;
  FileHooks hooks = FileHook;
  void SetUp() override {
    char tmpl[] = "/tmp/zr_file_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    FileHook = hooks;
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::u16string name(const std::string& leaf) { return U16(dir + "/" + leaf); }
  std::string path(const std::string& leaf) { return dir + "/" + leaf; }
  void writeRaw(const std::string& leaf, const std::vector<Byte>& data) {
    FILE* f = std::fopen(path(leaf).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  // A File reading the stored bytes from memory, block memory or a disk
  // file (written under leaf).
  enum Kind { Mem, Blocks, Disk };
  Bool openAs(File& f, Kind kind, const std::vector<Byte>& stored, Cipher* cipher, const std::string& leaf) {
    switch (kind) {
      case Mem: return f.readMem(stored.data(), Int(stored.size()), cipher);
      case Blocks:
        f.writeMem(64);
        f.put(stored.data(), Int(stored.size()));
        f.pos(0);
        f.cipher(cipher);
        return true;
      case Disk: writeRaw(leaf, stored); return f.readStdTry(name(leaf).c_str(), cipher);
    }
    return false;
  }
  std::vector<Byte> readRaw(const std::string& leaf) {
    std::vector<Byte> d;
    FILE* f = std::fopen(path(leaf).c_str(), "rb");
    if (!f) return d;
    Byte buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof(buf), f)) > 0;) d.insert(d.end(), buf, buf + n);
    std::fclose(f);
    return d;
  }
};

std::vector<Byte> Pattern(Int n, Int seed = 1) {
  std::vector<Byte> d(static_cast<size_t>(n));
  UInt x = UInt(seed) * 2654435761u;
  for (Int i = 0; i < n; i++) {
    x = x * 1103515245u + 12345u;
    d[size_t(i)] = Byte(x >> 16);
  }
  return d;
}

Cipher1 Keyed() {
  Cipher1 c;
  for (Int i = 0; i < 16; i++) {
    c.add[i] = Byte(i * 29 + 3);
    c.xor_[i] = Byte(i * 53 + 77);
  }
  return c;
}

TEST(File, ShortReadFromMemoryZeroFillsAndClearsOk) {
  Byte src[4] = {1, 2, 3, 4};
  File f(src, 4);
  Byte dst[10];
  std::memset(dst, 0xAA, sizeof(dst));
  EXPECT_FALSE(f.get(dst, 10));
  EXPECT_FALSE(f.ok());
  EXPECT_EQ(f.pos(), 4);
  const Byte want[10] = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(dst, want, 10), 0);

  File g(src, 4);
  std::memset(dst, 0xAA, sizeof(dst));
  EXPECT_FALSE(g.getNoFill(dst, 10));
  EXPECT_FALSE(g.ok());
  for (Int i = 4; i < 10; i++) EXPECT_EQ(dst[i], 0xAA);

  // ok is never set back by later successes; a new open sets it.
  EXPECT_TRUE(g.pos(0));
  EXPECT_TRUE(g.get(dst, 2));
  EXPECT_FALSE(g.ok());
  g.readMem(src, 4);
  EXPECT_TRUE(g.ok());
  Byte b = 9;
  g.pos(4);
  EXPECT_FALSE(g.getByte(b));
  EXPECT_EQ(b, 0);
  EXPECT_FALSE(g.ok());
}

TEST(File, NegativeMemorySizeLeavesFileClosed) {
  Byte src[4] = {};
  File f;
  EXPECT_FALSE(f.readMem(src, -1));
  EXPECT_EQ(f.kind(), FileKind::None);
  Byte d;
  EXPECT_EQ(f.getUpTo(&d, 1), 0);
  EXPECT_EQ(f.putUpTo(&d, 1), 0);
  EXPECT_FALSE(f.pos(3));
}

TEST(File, FixedMemoryNeverGrows) {
  File f;
  f.writeMemFixed(4);
  Byte six[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(f.put(six, 6));
  EXPECT_FALSE(f.ok());
  EXPECT_EQ(f.size(), 4);
  f.pos(0);
  EXPECT_EQ(std::memcmp(f.memFast(), six, 4), 0);
  // Memory opened for reading is never written.
  File r(six, 6);
  EXPECT_EQ(r.putUpTo(six, 1), 0);
}

TEST(File, FixedMemoryResizesOnlyWhenAsked) {
  File f;
  ASSERT_TRUE(f.writeMemFixedTry(4));
  EXPECT_TRUE(f.put("abcd", 4));
  ASSERT_TRUE(f.resizeMemFixed(6));
  EXPECT_EQ(f.size(), 6);
  EXPECT_EQ(f.pos(), 4);  // bytes and position kept
  EXPECT_TRUE(f.put("ef", 2));
  f.pos(0);
  EXPECT_EQ(std::memcmp(f.memFast(), "abcdef", 6), 0);
  f.pos(6);
  ASSERT_TRUE(f.resizeMemFixed(2));
  EXPECT_EQ(f.pos(), 2);
  // Only owned fixed memory resizes.
  File blocks, read("xy", 2);
  blocks.writeMem();
  EXPECT_FALSE(blocks.resizeMemFixed(8));
  EXPECT_FALSE(read.resizeMemFixed(8));
  EXPECT_EQ(read.size(), 2);
}

TEST(File, BlockMemoryGrowsAcrossBlocksAndGaps) {
  File f;
  f.writeMem(16);
  auto data = Pattern(1000);
  EXPECT_TRUE(f.put(data.data(), 1000));
  EXPECT_EQ(f.size(), 1000);
  f.pos(0);
  std::vector<Byte> back(1000);
  EXPECT_TRUE(f.get(back.data(), 1000));
  EXPECT_EQ(back, data);

  File g;
  g.writeMem();
  EXPECT_TRUE(g.pos(100));
  Byte one = 7;
  EXPECT_TRUE(g.put(&one, 1));
  EXPECT_EQ(g.size(), 101);
  g.pos(100);
  Byte b = 0;
  EXPECT_TRUE(g.getByte(b));
  EXPECT_EQ(b, 7);
  g.pos(0);
  Byte gap[100];
  std::memset(gap, 0xAA, sizeof(gap));
  EXPECT_TRUE(g.get(gap, 100));
  EXPECT_EQ(gap[0], 0);
  EXPECT_EQ(gap[99], 0);

  // reset keeps the File usable for the next message.
  g.clearOk();
  g.reset();
  EXPECT_TRUE(g.ok());
  EXPECT_EQ(g.size(), 0);
  EXPECT_EQ(g.pos(), 0);
  EXPECT_TRUE(g.put(&one, 1));
  EXPECT_EQ(g.size(), 1);
}

TEST(File, CipherIsAppliedByPositionWhateverTheSplit) {
  Cipher1 c = Keyed();
  auto data = Pattern(5000);
  // Written through the cipher in uneven pieces into block memory...
  File f;
  f.writeMem(64, &c);
  for (Int at = 0, piece = 1; at < 5000; at += piece, piece = piece * 7 % 300 + 1) f.put(data.data() + at, Min(piece, 5000 - at));
  // ...the stored bytes are the cipher of the whole stream from position 0.
  std::vector<Byte> stored(5000), expect(5000);
  f.cipher(nullptr);
  f.pos(0);
  f.get(stored.data(), 5000);
  c.encrypt(expect.data(), data.data(), 5000, 0);
  EXPECT_EQ(stored, expect);
  // Reading back with the cipher in other pieces, and from a memory File.
  f.cipher(&c);
  f.pos(0);
  std::vector<Byte> back(5000);
  for (Int at = 0, piece = 3; at < 5000; at += piece, piece = piece * 5 % 211 + 1) f.get(back.data() + at, Min(piece, 5000 - at));
  EXPECT_EQ(back, data);
  File m(stored.data(), 5000, &c);
  m.pos(1234);
  Byte b;
  m.getByte(b);
  EXPECT_EQ(b, data[1234]);
}

TEST_F(FileDisk, DiskRoundTripWithAndWithoutCipher) {
  Cipher1 c = Keyed();
  for (Cipher* cipher : {static_cast<Cipher*>(nullptr), static_cast<Cipher*>(&c)}) {
    auto data = Pattern(300000, cipher ? 2 : 3);
    File w;
    ASSERT_TRUE(w.writeTry(name("a.bin").c_str(), cipher));
    // Small pieces, one large piece, small pieces again.
    w.put(data.data(), 10);
    w.put(data.data() + 10, 100000);
    for (Int at = 100010; at < 300000; at += 777) w.put(data.data() + at, Min(777, 300000 - at));
    EXPECT_TRUE(w.ok());
    w.del();  // writes what waits in the buffer
    auto raw = readRaw("a.bin");
    ASSERT_EQ(raw.size(), data.size());
    if (cipher) {
      std::vector<Byte> expect(data.size());
      c.encrypt(expect.data(), data.data(), Int(data.size()), 0);
      EXPECT_EQ(raw, expect);
    } else {
      EXPECT_EQ(raw, data);
    }
    File r;
    ASSERT_TRUE(r.readStdTry(name("a.bin").c_str(), cipher));
    EXPECT_EQ(r.size(), 300000);
    std::vector<Byte> back(300000);
    r.get(back.data(), 5);
    r.get(back.data() + 5, 70000);  // large: bypasses the buffer
    for (Int at = 70005; at < 300000; at += 1001) r.get(back.data() + at, Min(1001, 300000 - at));
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.end());
    EXPECT_EQ(back, data);
  }
}

TEST_F(FileDisk, SeekInsideBufferDoesNotTouchTheDisk) {
  auto data = Pattern(1000);
  writeRaw("s.bin", data);
  File r;
  ASSERT_TRUE(r.readStdTry(name("s.bin").c_str()));
  Byte a[10], b[10];
  r.pos(100);
  r.get(a, 10);
  // Overwrite the file behind the reader's back: a seek inside the buffer
  // still sees the old bytes, a seek outside (after dropping) the new.
  writeRaw("s.bin", std::vector<Byte>(1000, 0xEE));
  r.pos(100);
  r.get(b, 10);
  EXPECT_EQ(std::memcmp(a, b, 10), 0);
  EXPECT_EQ(std::memcmp(a, data.data() + 100, 10), 0);
  // A small buffer makes position 900 lie outside it.
  File s;
  writeRaw("t.bin", data);
  ASSERT_TRUE(s.readStdTry(name("t.bin").c_str(), nullptr, 64));
  s.get(a, 10);
  writeRaw("t.bin", std::vector<Byte>(1000, 0xEE));
  s.pos(900);
  s.get(b, 10);
  EXPECT_EQ(b[0], 0xEE);
}

// After a large read that bypasses the buffer, the buffer holds bytes from
// an earlier stretch: a short seek back must read the disk, not those bytes.
TEST_F(FileDisk, SeekBackAfterLargeReadReadsTheRightBytes) {
  Cipher1 c = Keyed();
  for (Cipher* cipher : {static_cast<Cipher*>(nullptr), static_cast<Cipher*>(&c)}) {
    auto plain = Pattern(200000, 5);
    std::vector<Byte> stored(plain.size());
    if (cipher) c.encrypt(stored.data(), plain.data(), Int(plain.size()), 0);
    else stored = plain;
    writeRaw("b.bin", stored);
    File r;
    ASSERT_TRUE(r.readStdTry(name("b.bin").c_str(), cipher));
    std::vector<Byte> got(65536 + 40000);
    ASSERT_TRUE(r.get(got.data(), 100));          // fills the buffer
    ASSERT_TRUE(r.get(got.data() + 100, 65436));  // empties it
    ASSERT_TRUE(r.get(got.data() + 65536, 40000));  // straight from the disk
    EXPECT_EQ(std::memcmp(got.data(), plain.data(), got.size()), 0);
    for (Long back : {Long(1), Long(10), Long(40000), Long(65536)}) {
      Long at = 105536 - back;
      ASSERT_TRUE(r.pos(at));
      Byte b[8];
      ASSERT_TRUE(r.get(b, 8));
      EXPECT_EQ(std::memcmp(b, plain.data() + at, 8), 0) << "seek back by " << back;
      r.pos(105536);
    }
  }
}

TEST_F(FileDisk, SeekWhileWritingFlushesAndPatches) {
  File w;
  ASSERT_TRUE(w.writeTry(name("p.bin").c_str()));
  UInt zero = 0, value = 0x11223344;
  w.put(&zero, 4);
  auto data = Pattern(100);
  w.put(data.data(), 100);
  w.pos(0);
  w.put(&value, 4);
  w.pos(104);
  w.put(data.data(), 1);
  EXPECT_EQ(w.size(), 105);
  w.del();
  auto raw = readRaw("p.bin");
  ASSERT_EQ(raw.size(), 105u);
  EXPECT_EQ(raw[0], 0x44);
  EXPECT_EQ(raw[3], 0x11);
  EXPECT_EQ(raw[4], data[0]);
}

TEST_F(FileDisk, SecondWriterIsRefusedAndTruncatesNothing) {
  File a, b;
  ASSERT_TRUE(a.writeTry(name("w.bin").c_str()));
  a.put("abcd", 4);
  a.flush();
  EXPECT_FALSE(b.writeTry(name("w.bin").c_str()));
  EXPECT_FALSE(b.appendTry(name("w.bin").c_str()));
  EXPECT_EQ(readRaw("w.bin").size(), 4u);
  File r;  // readers are welcome
  EXPECT_TRUE(r.readStdTry(name("w.bin").c_str()));
  a.del();
  EXPECT_TRUE(b.writeTry(name("w.bin").c_str()));
}

TEST_F(FileDisk, NewFilesTakeTheUsersUmask) {
  mode_t old = umask(022);
  File w;
  bool made = w.writeTry(name("m.bin").c_str());
  w.del();
  umask(old);
  ASSERT_TRUE(made);
  struct stat st;
  ASSERT_EQ(stat(path("m.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FileDisk, LargeUncipheredWritesBypassTheBuffer) {
  auto data = Pattern(100000);
  File plain;
  ASSERT_TRUE(plain.writeTry(name("plain.bin").c_str()));
  plain.put(data.data(), 100000);
  EXPECT_EQ(readRaw("plain.bin").size(), 100000u);  // on disk before any flush
  Cipher1 c = Keyed();
  File ciphered;
  ASSERT_TRUE(ciphered.writeTry(name("ciphered.bin").c_str(), &c));
  ciphered.put(data.data(), 100000);
  EXPECT_EQ(readRaw("ciphered.bin").size(), 65536u);  // one full buffer out, the rest waiting
  EXPECT_TRUE(ciphered.flush());
  EXPECT_EQ(readRaw("ciphered.bin").size(), 100000u);
  // A null source writes zeros, through the cipher when there is one.
  File zeros;
  ASSERT_TRUE(zeros.writeTry(name("zeros.bin").c_str()));
  zeros.put(nullptr, 10);
  zeros.del();
  EXPECT_EQ(readRaw("zeros.bin"), std::vector<Byte>(10, 0));
}

// Positions past 4 GB reach the disk (a sparse file: no space is used).
TEST_F(FileDisk, PositionsBeyond32Bits) {
  const Long far = (Long(5) << 30) + 3;
  File w;
  ASSERT_TRUE(w.writeTry(name("sparse.bin").c_str()));
  ASSERT_TRUE(w.pos(far));
  EXPECT_TRUE(w.put("tail", 4));
  EXPECT_EQ(w.size(), far + 4);
  w.del();
  File r;
  ASSERT_TRUE(r.readStdTry(name("sparse.bin").c_str()));
  EXPECT_EQ(r.size(), far + 4);
  ASSERT_TRUE(r.pos(far));
  char text[4] = {};
  EXPECT_TRUE(r.get(text, 4));
  EXPECT_EQ(std::memcmp(text, "tail", 4), 0);
  EXPECT_TRUE(r.end());
}

TEST_F(FileDisk, AppendOpensAtTheEnd) {
  writeRaw("l.txt", {'a', 'b'});
  File f;
  ASSERT_TRUE(f.appendTry(name("l.txt").c_str()));
  EXPECT_EQ(f.pos(), 2);
  EXPECT_EQ(f.size(), 2);
  f.put("cd", 2);
  f.del();
  EXPECT_EQ(readRaw("l.txt"), (std::vector<Byte>{'a', 'b', 'c', 'd'}));
}

TEST_F(FileDisk, PathBoundaryMapsSeparatorsCaseAndUtf16) {
  mkdir(path("Bin").c_str(), 0700);
  writeRaw("Bin/Engine.pak", {1, 2, 3});
  // Backslashes, and a name that differs only in letter case.
  std::u16string engine_path = U16(dir) + u"\\bin\\ENGINE.PAK";
  File f;
  ASSERT_TRUE(f.readStdTry(engine_path.c_str()));
  EXPECT_EQ(f.size(), 3);
  // Non-ASCII names reach the disk as UTF-8.
  File w;
  std::u16string wide = U16(dir) + u"/\u017c\u00f3\u0142w.txt";
  ASSERT_TRUE(w.writeTry(wide.c_str()));
  w.put("x", 1);
  w.del();
  EXPECT_EQ(readRaw("\xc5\xbc\xc3\xb3\xc5\x82w.txt").size(), 1u);
  // A new file in an existing folder of other case lands in that folder.
  ASSERT_TRUE(w.writeTry((U16(dir) + u"\\BIN\\New.dat").c_str()));
  w.del();
  EXPECT_EQ(access(path("Bin/New.dat").c_str(), F_OK), 0);
  // Empty and missing names fail and leave the File closed.
  EXPECT_FALSE(f.readStdTry(u""));
  EXPECT_FALSE(f.readStdTry(nullptr));
  EXPECT_FALSE(f.readStdTry(name("missing").c_str()));
  EXPECT_EQ(f.kind(), FileKind::None);
  EXPECT_FALSE(f.readStdTry(U16(dir).c_str()));  // a folder is no file
}

TEST(FilePath, Utf8Conversion) {
  Char8 out[32];
  EXPECT_TRUE(PathToUtf8(u"a\\b/\u00e9\U0001F600", out, sizeof(out)));
  EXPECT_STREQ(out, "a/b/\xc3\xa9\xf0\x9f\x98\x80");
  const Char lone[] = {u'x', Char(0xD800), u'y', 0};
  EXPECT_TRUE(PathToUtf8(lone, out, sizeof(out)));
  EXPECT_STREQ(out, "x\xef\xbf\xbdy");
  EXPECT_FALSE(PathToUtf8(u"abcdef", out, 4));
  EXPECT_TRUE(IsFullPathDisk(u"/x"));
  EXPECT_TRUE(IsFullPathDisk(u"\\x"));
  EXPECT_TRUE(IsFullPathDisk(u"c:\\x"));
  EXPECT_FALSE(IsFullPathDisk(u"Bin\\x:y"));
  EXPECT_FALSE(IsFullPathDisk(u"log.txt"));
}

// Data folder seam: relative names missing here are tried under it.
static std::u16string DataFolder;
static CChar* TestDataPath() { return DataFolder.c_str(); }

TEST_F(FileDisk, DataFolderFallback) {
  mkdir(path("data").c_str(), 0700);
  writeRaw("data/only_here.bin", {5, 6});
  DataFolder = U16(path("data"));
  FileHook.dataPath = TestDataPath;
  File f;
  EXPECT_TRUE(f.readStdTry(u"only_here.bin"));
  EXPECT_TRUE(f.underDataFolder());
  EXPECT_EQ(f.size(), 2);
  // A full path is never retried.
  EXPECT_FALSE(f.readStdTry(u"/only_here.bin"));
  FileHook.dataPath = nullptr;
  EXPECT_FALSE(f.readStdTry(u"only_here.bin"));
}

// Pak set seam: readTry asks it first and falls back to the disk.
static const Byte PakBytes[3] = {9, 8, 7};
static Bool TestPakRead(File& f, CChar* name, Cipher* cipher, Bool& processed) {
  if (std::u16string(name) != u"in_pak") return false;
  processed = true;
  return f.readMem(PakBytes, 3, cipher);
}
static Bool TestPakReadID(File& f, const UID& id, Cipher* cipher, Bool& processed) {
  if (id != UID(1, 0, 0, 0)) return false;
  return f.readMem(PakBytes, 2, cipher);
}

TEST_F(FileDisk, ReadTryAsksThePakSetFirst) {
  FileHook.pakRead = TestPakRead;
  FileHook.pakReadID = TestPakReadID;
  File f;
  Bool processed = false;
  EXPECT_TRUE(f.readTry(u"in_pak", nullptr, processed));
  EXPECT_TRUE(processed);
  EXPECT_EQ(f.size(), 3);
  writeRaw("on_disk", {1});
  EXPECT_TRUE(f.readTry(name("on_disk").c_str(), nullptr, processed));
  EXPECT_FALSE(processed);
  EXPECT_EQ(f.kind(), FileKind::Std);
  EXPECT_TRUE(f.readTry(UID(1, 0, 0, 0)));
  EXPECT_EQ(f.size(), 2);
  EXPECT_FALSE(f.readTry(UID(2, 0, 0, 0)));  // not in the pak set, not on disk
  FileHook.pakRead = nullptr;
  FileHook.pakReadID = nullptr;
  EXPECT_FALSE(f.readTry(u"in_pak"));
}

TEST(File, CopyAndWindows) {
  auto data = Pattern(300000);
  File src(data.data(), 300000), dst;
  dst.writeMem();
  src.pos(300000);
  EXPECT_TRUE(src.copy(dst));  // at the end: nothing
  EXPECT_EQ(dst.size(), 0);
  src.pos(1000);
  EXPECT_TRUE(src.copy(dst));
  EXPECT_EQ(dst.size(), 299000);
  dst.pos(0);
  std::vector<Byte> back(299000);
  dst.get(back.data(), 299000);
  EXPECT_EQ(0, std::memcmp(back.data(), data.data() + 1000, 299000));
  // Copying more than there is clears the source's ok.
  src.pos(299990);
  EXPECT_FALSE(src.copy(dst, 20));
  EXPECT_FALSE(src.ok());

  Cipher1 c = Keyed();
  File w(data.data(), 1000, &c);
  w.cipherOffset(5);
  w.pos(100);
  Long total, applied;
  w.limit(total, applied, 50);
  EXPECT_EQ(w.pos(), 0);
  EXPECT_EQ(w.size(), 50);
  EXPECT_EQ(w.cipherOffset(), 105);
  Byte buf[60];
  EXPECT_FALSE(w.get(buf, 60));  // the window ends at 50
  EXPECT_EQ(buf[55], 0);
  Byte expect;
  c.decrypt(&expect, &data[149], 1, 5 + 149);
  EXPECT_EQ(buf[49], expect);
  w.unlimit(total, applied);
  EXPECT_EQ(w.pos(), 150);
  EXPECT_EQ(w.size(), 1000);
  EXPECT_EQ(w.cipherOffset(), 5);
  EXPECT_EQ(applied, 0);
  // A window larger than what remains is cut to it.
  w.pos(990);
  w.limit(total, applied, 1000);
  EXPECT_EQ(w.size(), 10);
  w.unlimit(total, applied);
  EXPECT_EQ(w.pos(), 990);
}

// copy goes from memory or into memory without a buffer of its own, and
// through one between disk files; every pair of kinds, with and without a
// cipher on either side, must give the same bytes.
TEST_F(FileDisk, CopyBetweenEveryKindGivesTheSameBytes) {
  const auto data = Pattern(5000, 3);
  Cipher1 c = Keyed(), d = Keyed();
  d.add[0] ^= 0x55;
  for (Kind from : {Mem, Blocks, Disk})
    for (Kind to : {Mem, Blocks, Disk})
      for (Int ciphers = 0; ciphers < 4; ciphers++) {
        SCOPED_TRACE(testing::Message() << "from " << from << " to " << to << " ciphers " << ciphers);
        Cipher* src_cipher = (ciphers & 1) ? &c : nullptr;
        Cipher* dst_cipher = (ciphers & 2) ? &d : nullptr;
        // The source holds data as read through its cipher.
        std::vector<Byte> stored(data.size());
        if (src_cipher) src_cipher->encrypt(stored.data(), data.data(), Int(data.size()), 0);
        else stored = data;
        File src, dst;
        ASSERT_TRUE(openAs(src, from, stored, src_cipher, "src"));
        if (to == Mem) dst.writeMemFixed(4000, dst_cipher);
        if (to == Blocks) dst.writeMem(64, dst_cipher);
        if (to == Disk) {
          ASSERT_TRUE(dst.writeTry(name("dst").c_str(), dst_cipher));
        }
        src.pos(7);
        EXPECT_TRUE(src.copy(dst, 4000));
        EXPECT_EQ(src.pos(), 4007);
        EXPECT_EQ(dst.size(), 4000);
        std::vector<Byte> back(4000);
        if (to == Disk) {
          dst.del();
          ASSERT_TRUE(dst.readStdTry(name("dst").c_str(), dst_cipher));
        }
        dst.pos(0);
        EXPECT_TRUE(dst.get(back.data(), 4000));
        EXPECT_EQ(0, std::memcmp(back.data(), data.data() + 7, 4000));
        // More than the source holds: false, the source's ok cleared.
        src.pos(4990);
        EXPECT_FALSE(src.copy(dst, 20));
        EXPECT_FALSE(src.ok());
      }
}

// A copy of more than the source holds fails before it writes the short
// piece, on every path: what the destination held stays as it was.
TEST_F(FileDisk, ShortCopyLeavesTheDestinationAsItWas) {
  const auto data = Pattern(300, 4), old = Pattern(1000, 6);
  for (Kind from : {Mem, Blocks, Disk})
    for (Kind to : {Mem, Blocks}) {
      SCOPED_TRACE(testing::Message() << "from " << from << " to " << to);
      File src, dst;
      ASSERT_TRUE(openAs(src, from, data, nullptr, "src"));
      if (to == Mem) dst.writeMemFixed(1000);
      if (to == Blocks) dst.writeMem(64);
      dst.put(old.data(), 1000);
      dst.pos(to == Mem ? 0 : 1000);
      EXPECT_FALSE(src.copy(dst, 400));
      EXPECT_FALSE(src.ok());
      EXPECT_TRUE(dst.ok());
      EXPECT_EQ(dst.size(), 1000);
      std::vector<Byte> back(1000);
      dst.pos(0);
      EXPECT_TRUE(dst.get(back.data(), 1000));
      EXPECT_EQ(back, old);
    }
}

// reset keeps the blocks of a message for the next one, up to 1 MB of them.
TEST(File, ResetKeepsBlocksUpToOneMegabyte) {
  const auto piece = Pattern(4096);
  File f;
  f.writeMem(65536);
  auto write = [&](Int bytes) {
    for (Int at = 0; at < bytes; at += 4096) f.put(piece.data(), 4096);
  };
  write(300 << 10);
  f.reset();
  Int live = MemoryLiveCount();
  write(300 << 10);  // into the kept blocks
  EXPECT_EQ(MemoryLiveCount(), live);
  EXPECT_EQ(f.size(), 300 << 10);
  f.reset();
  write(4 << 20);
  Int large = MemoryLiveCount();
  f.reset();
  EXPECT_EQ(MemoryLiveCount(), large - 48);  // 64 blocks made, 16 kept
  write(1 << 20);
  EXPECT_EQ(MemoryLiveCount(), large - 48);
  f.pos(0);
  std::vector<Byte> back(4096);
  EXPECT_TRUE(f.get(back.data(), 4096));
  EXPECT_EQ(back, piece);
}

// reset with nothing to keep gives back every block but the first: a queue
// that once held much does not keep it once emptied.
TEST(File, ResetKeepingNothingGivesBackAllButTheFirstBlock) {
  const auto piece = Pattern(4096);
  File f;
  f.writeMem(65536);
  for (Int at = 0; at < (1 << 20); at += 4096) f.put(piece.data(), 4096);
  Int full = MemoryLiveCount();
  f.reset(0);
  EXPECT_EQ(MemoryLiveCount(), full - 15);  // 16 blocks made, 1 kept
  EXPECT_EQ(f.size(), 0);
  f.put(piece.data(), 4096);
  f.pos(0);
  std::vector<Byte> back(4096);
  EXPECT_TRUE(f.get(back.data(), 4096));
  EXPECT_EQ(back, piece);
}

// The kept blocks still hold the last message's bytes: none of them may
// show in the next one, through a read past its end, a variable-length
// number at its end or the gap of a write past its end.
TEST(File, AfterResetNoEarlierByteShows) {
  const auto old = Pattern(5000, 8);
  File f;
  f.writeMem(64);
  f.put(old.data(), Int(old.size()));
  f.reset();
  const Byte next[3] = {0x81, 0x82, 0x83};  // a number that goes on past the end
  EXPECT_TRUE(f.put(next, 3));
  EXPECT_EQ(f.size(), 3);
  f.pos(0);
  EXPECT_EQ(f.getVarUInt(), 0x01u | (0x02u << 7) | (0x03u << 14));
  EXPECT_FALSE(f.ok());  // the fourth byte is missing, not taken from the old message
  f.clearOk();
  f.pos(0);
  std::vector<Byte> back(200, 0xEE);
  EXPECT_FALSE(f.get(back.data(), 200));
  EXPECT_EQ(std::vector<Byte>(back.begin() + 3, back.end()), std::vector<Byte>(197, 0));

  f.reset();
  f.pos(130);  // past two whole blocks of the old message
  EXPECT_TRUE(f.put(next, 3));
  EXPECT_EQ(f.size(), 133);
  f.pos(0);
  back.assign(133, 0xEE);
  EXPECT_TRUE(f.get(back.data(), 133));
  EXPECT_EQ(std::vector<Byte>(back.begin(), back.begin() + 130), std::vector<Byte>(130, 0));
  EXPECT_EQ(back[130], 0x81);
}

// A window (as a chunk or a pak entry reads through) ends reading at its
// end on every kind of file, whichever path the bytes take: a disk file's
// buffer may hold bytes past the window, which neither the inline reads nor
// the run length may show.
TEST_F(FileDisk, WindowEndsReadingOnEveryKind) {
  const auto data = Pattern(3000, 5);
  Cipher1 c = Keyed();
  for (Kind kind : {Mem, Blocks, Disk})
    for (Bool ciphered : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " ciphered " << ciphered);
      Cipher* cipher = ciphered ? &c : nullptr;
      File f;
      ASSERT_TRUE(openAs(f, kind, data, cipher, "w"));
      std::vector<Byte> plain = data;
      if (cipher) cipher->decrypt(plain.data(), data.data(), Int(data.size()), 0);

      EXPECT_EQ(f.getByte(), plain[0]);  // a disk file's buffer now holds every byte
      Long total, applied;
      f.limit(total, applied, 6);
      EXPECT_LE(f.spanLeft(), 6);
      Byte b[8];
      EXPECT_TRUE(f.get(b, 2));
      EXPECT_EQ(0, std::memcmp(b, &plain[1], 2));
      std::memset(b, 0xEE, sizeof(b));
      EXPECT_FALSE(f.get(b, 8));  // four bytes left in the window
      EXPECT_EQ(0, std::memcmp(b, &plain[3], 4));
      EXPECT_EQ(b[4], 0);
      EXPECT_EQ(f.pos(), 6);
      Byte last = 0x77;
      EXPECT_FALSE(f.getByte(last));
      f.unlimit(total, applied);
      EXPECT_EQ(f.pos(), 7);

      // A variable-length number cut by the window's end reads as if the
      // bytes after it were zero, as on every other path.
      const Byte long_number[5] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
      File g;
      if (kind == Disk) {
        std::vector<Byte> bytes(long_number, long_number + 5);
        bytes.resize(100, 0x81);
        writeRaw("v", bytes);
        ASSERT_TRUE(g.readStdTry(name("v").c_str()));
      } else {
        g.readMem(long_number, 5);
      }
      g.getByte();
      g.limit(total, applied, 2);
      EXPECT_EQ(g.getVarUInt(), 0x3FFFu);
      EXPECT_FALSE(g.ok());
    }
}

TEST(File, GetCharsReadsUtf16Units) {
  const Byte bytes[5] = {'h', 0, 'i', 0, 'x'};
  File f(bytes, 5);
  Char text[3] = {9, 9, 9};
  EXPECT_TRUE(f.getChars(text, 2));
  EXPECT_EQ(text[0], u'h');
  EXPECT_EQ(text[1], u'i');
  EXPECT_FALSE(f.getChars(text, 2));  // one byte left: zero-filled, ok cleared
  EXPECT_EQ(text[0], u'x');
  EXPECT_EQ(text[1], 0);
  EXPECT_FALSE(f.ok());
}

// Containers store their elements through File; a damaged count fails the
// load before anything is allocated for it.
TEST(File, ContainerRawElementsRoundTrip) {
  Memc<Int> a;
  a.setNum(1000);
  for (Int i = 0; i < 1000; i++) a[i] = i * i;
  File f;
  f.writeMem();
  EXPECT_TRUE(a.saveRaw(f));
  f.pos(0);
  Memc<Int> b;
  EXPECT_TRUE(b.loadRaw(f));
  ASSERT_EQ(b.elms(), 1000);
  EXPECT_EQ(b[999], 999 * 999);
  Byte damaged[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3, 4};
  File d(damaged, Int(sizeof(damaged)));
  EXPECT_FALSE(b.loadRaw(d));
  EXPECT_EQ(b.elms(), 0);
}

TEST(File, SwapExchangesEverything) {
  Byte a[3] = {1, 2, 3};
  File f(a, 3), g;
  g.writeMem();
  g.put("xy", 2);
  Swap(f, g);
  EXPECT_EQ(f.kind(), FileKind::MemBlocks);
  EXPECT_EQ(f.size(), 2);
  EXPECT_EQ(g.kind(), FileKind::Mem);
  EXPECT_EQ(g.size(), 3);
}

} // namespace
} // namespace ZR
