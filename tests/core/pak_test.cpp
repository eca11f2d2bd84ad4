#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <atomic>
#include <unistd.h>
#include <vector>

#include "core/cipher.h"
#include "core/compress.h"
#include "core/file.h"
#include "core/fs.h"
#include "core/pak.h"
#include "core/uid.h"
#include "tests/core/sort_adversary.h"
#include "tools/pak/pak_writer.h"

namespace ZR {
namespace {

std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string ReadAll(File& f) {
  std::string s(size_t(f.left()), '\0');
  if (!s.empty()) {
    EXPECT_TRUE(f.get(s.data(), Int(s.size())));
  }
  return s;
}

std::vector<Byte> Bytes(const Memc<Byte>& m) { return std::vector<Byte>(m.data(), m.data() + m.elms()); }

std::vector<Byte> Save(const PakWriter& w, Int version, Cipher* cipher = nullptr) {
  Memc<Byte> m;
  EXPECT_TRUE(w.save(m, version, cipher));
  return Bytes(m);
}

// Reads the entry at path of a set, through the node.
std::string Entry(PakSet& set, const char16_t* path, Cipher* cipher = nullptr) {
  const PakNode* node = set.find(path);
  if (!node) return "<missing>";
  File f;
  Bool processed;
  if (!PakRead(f, *node, cipher, processed)) return "<unreadable>";
  return ReadAll(f);
}

std::string Text(Int n, char seed) {
  std::string s;
  for (Int i = 0; i < n; i++) s += char(seed + (i * 7 + i / 13) % 23);
  return s;
}

// Every global pak is dropped after each test.
struct PakTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/zr_pak_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    Paks.del();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::u16string name(const std::string& leaf) { return U16(dir + "/" + leaf); }
};

TEST_F(PakTest, EveryVersionReadsItsTreeAndData) {
  PakWriter w;
  std::string big = Text(100000, 'a');
  w.addFile(u"Gui/a.img", "alpha", 5);
  w.addFile(u"Gui/Sub/deep.txt", big.data(), Int(big.size()));
  w.addFile(u"root.bin", "", 0);
  w.addFolder(u"Empty");
  for (Int version = 0; version <= 3; version++) {
    SCOPED_TRACE(version);
    std::vector<Byte> data = Save(w, version);
    PakSet set;
    ASSERT_TRUE(set.addMemTry(data.data(), Int(data.size())));
    EXPECT_EQ(set.rootCount(), 3);  // Empty, Gui, root.bin
    EXPECT_EQ(Entry(set, u"Gui/a.img"), "alpha");
    EXPECT_EQ(Entry(set, u"gui\\A.IMG"), "alpha");
    EXPECT_EQ(Entry(set, u"Gui/Sub/deep.txt"), big);
    EXPECT_EQ(Entry(set, u"root.bin"), "");
    EXPECT_EQ(Entry(set, u"Gui"), "<unreadable>");  // a folder has no content
    for (const char16_t* bad : {u"Gui//a.img", u"/Gui", u"Gui/", u"Gui/a.img/x", u"Gui/b.img"}) EXPECT_EQ(set.find(bad), nullptr);

    // Version 0 stores absolute data positions less a base.
    Pak pak;
    ASSERT_TRUE(pak.loadMem(data.data(), Int(data.size())));
    EXPECT_EQ(pak.dataStart(), w.dataStart());
    for (Int i = 0; i < pak.entries(); i++) EXPECT_EQ(pak.entry(i).flags, 0);
  }
}

TEST_F(PakTest, LaterPaksReplaceMergeAndRemove) {
  PakWriter a, b, c;
  a.addFile(u"Gui/a.img", "from a", 6);
  a.addFile(u"Gui/keep.img", "keep", 4);
  a.addFile(u"Sound/wind.ogg", "wind", 4);
  a.addFile(u"Sound/zeta.ogg", "zeta", 4);
  b.addFile(u"GUI/A.img", "from b", 6);
  b.addFile(u"sound/Rain.ogg", "rain", 4);
  c.addRemoval(u"gui/a.IMG");
  std::vector<Byte> da = Save(a, 2), db = Save(b, 3), dc = Save(c, 1);

  PakSet set;
  ASSERT_TRUE(set.addMemTry(da.data(), Int(da.size()), nullptr, false));
  ASSERT_TRUE(set.addMemTry(db.data(), Int(db.size()), nullptr, true));
  EXPECT_EQ(Entry(set, u"Gui/a.img"), "from b");
  EXPECT_EQ(Entry(set, u"Gui/keep.img"), "keep");

  // Folders of the same name merge their children, sorted without case.
  const PakNode* sound = set.find(u"Sound");
  ASSERT_NE(sound, nullptr);
  ASSERT_EQ(sound->children, 3);
  std::vector<std::u16string> names;
  for (Int i = 0; i < sound->children; i++) names.push_back(set.nodes()[sound->first_child + i].file->name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Rain.ogg", u"wind.ogg", u"zeta.ogg"}));

  ASSERT_TRUE(set.addMemTry(dc.data(), Int(dc.size())));
  EXPECT_EQ(set.find(u"Gui/a.img"), nullptr);
  const PakNode* gui = set.find(u"Gui");
  ASSERT_NE(gui, nullptr);
  ASSERT_EQ(gui->children, 1);
  EXPECT_EQ(std::u16string(set.nodes()[gui->first_child].file->name), u"keep.img");
}

TEST_F(PakTest, RemovalMarkerDeletesAFolderWithEverythingUnderIt) {
  PakWriter a, b;
  a.addFile(u"Old/x.txt", "x", 1);
  a.addFile(u"Old/y/z.txt", "z", 1);
  a.addFile(u"other.txt", "o", 1);
  b.addRemoval(u"old");
  std::vector<Byte> da = Save(a, 3), db = Save(b, 3);
  PakSet set;
  set.addMem(da.data(), Int(da.size()));
  set.addMem(db.data(), Int(db.size()));
  EXPECT_EQ(set.find(u"Old"), nullptr);
  EXPECT_EQ(set.find(u"Old/y/z.txt"), nullptr);
  EXPECT_EQ(set.rootCount(), 1);
  EXPECT_EQ(Entry(set, u"other.txt"), "o");
}

TEST_F(PakTest, CompressedAndCipheredEntries) {
  std::string text = Text(70000, 'A');
  Cipher1 key, caller;
  key.randomize();
  caller.randomize();
  for (Int version = 2; version <= 3; version++) {
    for (Byte type : {COMPRESS_ZLIB, COMPRESS_LZMA, COMPRESS_SNAPPY, COMPRESS_RLE, COMPRESS_LZ4_HC, COMPRESS_LZ4}) {
      SCOPED_TRACE(testing::Message() << "version " << version << " type " << Int(type));
      PakWriter w;
      w.addFile(u"packed.txt", text.data(), Int(text.size()), type);
      w.addFile(u"plain.txt", "plain text", 10);
      // An entry whose content is itself enciphered by the caller's key.
      std::string secret = "caller's own bytes";
      std::string enc = secret;
      caller.encrypt(enc.data(), enc.data(), Int(enc.size()), 0);
      w.addFile(u"secret.bin", enc.data(), Int(enc.size()));
      std::vector<Byte> data = Save(w, version, &key);

      PakSet wrong;  // without the key nothing useful comes out
      EXPECT_FALSE(wrong.addMemTry(data.data(), Int(data.size())));

      PakSet set;
      ASSERT_TRUE(set.addMemTry(data.data(), Int(data.size()), &key));
      EXPECT_EQ(Entry(set, u"packed.txt"), text);
      EXPECT_EQ(Entry(set, u"plain.txt"), "plain text");
      EXPECT_EQ(Entry(set, u"secret.bin", &caller), secret);

      File f;
      Bool processed = false;
      ASSERT_TRUE(PakRead(f, *set.find(u"packed.txt"), nullptr, processed));
      EXPECT_TRUE(processed);
      ASSERT_TRUE(PakRead(f, *set.find(u"plain.txt"), nullptr, processed));
      EXPECT_FALSE(processed);
      ASSERT_TRUE(PakRead(f, *set.find(u"secret.bin"), &caller, processed));
      EXPECT_TRUE(processed);  // the pak's cipher had to come off first
    }
  }
}

TEST_F(PakTest, DiskPaksOpenEntriesByNameAndFallBackToTheDisk) {
  PakWriter w;
  w.addFile(u"Data/config.txt", "from pak", 8);
  w.addFile(u"Data/other.txt", "other", 5);
  ASSERT_TRUE(w.save(name("Engine.pak").c_str(), 3));
  {
    File f;
    ASSERT_TRUE(f.writeTry(name("loose.txt").c_str()));
    f.put("from disk", 9);
  }
  Paks.add(name("engine.PAK").c_str());  // found by the case-insensitive disk boundary
  Pak check;
  ASSERT_TRUE(check.load(name("ENGINE.pak").c_str()));
  EXPECT_EQ(std::u16string(check.path()()), name("Engine.pak"));  // the disk's own spelling
  File f;
  ASSERT_TRUE(f.readTry(u"data/CONFIG.txt"));
  EXPECT_EQ(ReadAll(f), "from pak");
  EXPECT_EQ(f.kind(), FileKind::Std);
  ASSERT_TRUE(f.readTry(u"Data/other.txt"));  // the next entry of the same archive
  EXPECT_EQ(ReadAll(f), "other");
  ASSERT_TRUE(f.readTry(name("loose.txt").c_str()));
  EXPECT_EQ(ReadAll(f), "from disk");
  EXPECT_FALSE(f.readTry(u"Data/missing.txt"));

  EXPECT_TRUE(FileExists(Str(u"Data/config.txt")));
  EXPECT_FALSE(FileExistsStd(Str(u"Data/config.txt")));
}

// The record layouts written out by hand, field by field, so that the reader
// is checked against the format rather than against our own writer.
struct RecordLayout {
  Int version, size;
  Int flags, name, third, first, count, offset, offset_bytes, data_size, stored, ninth, f64, f32;  // -1: absent
};
constexpr RecordLayout Layouts[] = {
    {0, 36, -1, 0, 4, 8, 12, 16, 4, 20, -1, -1, 24, 32},
    {1, 48, 0, 4, 8, 12, 16, 20, 8, 28, -1, -1, 36, 44},
    {2, 52, 0, 4, 8, 12, 16, 20, 8, 28, 32, -1, 40, 48},
    {3, 49, 0, 1, 5, 9, 13, 17, 8, 25, 29, 33, 37, 45},
};

template <typename T> void Poke(std::vector<Byte>& out, size_t at, T v) {
  if (out.size() < at + sizeof(T)) out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &v, sizeof(T));
}
template <typename T> void Append(std::vector<Byte>& out, T v) { Poke(out, out.size(), v); }

TEST_F(PakTest, HandMadeRecordsOfEveryVersionReadFieldByField) {
  // Entries: 0 folder "D" holding entry 2, 1 file "f", 2 file "g" (in D).
  struct Want {
    Byte flags;
    UInt name, third, first, count;
    Long offset;
    UInt data_size, stored, ninth;
    ULong f64;
    UInt f32;
  };
  const UInt base = 1000;  // version 0 stores absolute data positions less this
  for (const RecordLayout& l : Layouts) {
    for (Byte magic4 : {Byte(0), Byte(1)}) {
      SCOPED_TRACE(testing::Message() << "version " << l.version << " magic " << Int(magic4));
      const Bool v0 = l.version == 0;
      // "f" says 7 bytes after decompression but stores 3 (read as stored in version 2 and 3).
      const Want want[3] = {
          {0, 0, 0x11111111, 2, 1, 0, 0, 0, 0x21212121, 0x3131313131313131ull, 0x41414141},
          {0, 2, 0x12121212, 0, 0, 0, 3, 3, 0x22222222, 0x3232323232323232ull, 0x42424242},
          {0, 4, 0x13131313, 0, 0, 3, 2, 2, 0x23232323, 0x3333333333333333ull, 0x43434343},
      };
      std::vector<Byte> table;
      for (Int i = 0; i < 3; i++) {
        const Want& w = want[i];
        size_t at = table.size();
        table.resize(at + size_t(l.size), 0xEE);  // unused bytes must not matter
        if (l.flags >= 0) Poke<Byte>(table, at + l.flags, 0);
        Poke<UInt>(table, at + l.name, w.name);
        Poke<UInt>(table, at + l.third, w.third);
        Poke<UInt>(table, at + l.first, w.first);
        Poke<UInt>(table, at + l.count, w.count);
        if (l.offset_bytes == 4) Poke<UInt>(table, at + l.offset, UInt(w.offset) + base);
        else Poke<Long>(table, at + l.offset, w.offset);
        UInt data_size = (i == 1 && l.stored >= 0) ? 7 : w.data_size;
        Poke<UInt>(table, at + l.data_size, data_size);
        if (l.stored >= 0) Poke<UInt>(table, at + l.stored, w.stored);
        if (l.ninth >= 0) Poke<UInt>(table, at + l.ninth, w.ninth);
        Poke<ULong>(table, at + l.f64, w.f64);
        Poke<UInt>(table, at + l.f32, w.f32);
        ASSERT_EQ(table.size(), at + size_t(l.size));
      }
      std::vector<Byte> names;
      Append<Int>(names, 6);
      for (char16_t c : std::u16string(u"D\0f\0g\0", 6)) Append<char16_t>(names, c);

      std::vector<Byte> pak = {'P', 'A', 'K', magic4, Byte(l.version)};
      Append<UInt>(pak, 2);  // root count
      if (l.version <= 1) {
        Append<UInt>(pak, 3);
        if (v0) {
          Append<UInt>(pak, base);
          Append<UInt>(pak, 0xDDDDDDDD);  // skipped
        }
        pak.insert(pak.end(), names.begin(), names.end());
      } else {
        pak.insert(pak.end(), names.begin(), names.end());
        Append<UInt>(pak, 3);
      }
      pak.insert(pak.end(), table.begin(), table.end());
      const Long data_start = Long(pak.size());
      for (char c : std::string("FFFGG")) pak.push_back(Byte(c));

      Pak p;
      ASSERT_TRUE(p.loadMem(pak.data(), Int(pak.size())));
      EXPECT_EQ(p.rootCount(), 2);
      ASSERT_EQ(p.entries(), 3);
      EXPECT_EQ(p.dataStart(), data_start);
      for (Int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const PakFile& e = p.entry(i);
        const Want& w = want[i];
        EXPECT_EQ(e.flags, 0);
        EXPECT_EQ(e.name, p.entry(0).name + w.name);
        EXPECT_EQ(e.third, w.third);
        EXPECT_EQ(e.first_child, w.first);
        EXPECT_EQ(e.children, w.count);
        EXPECT_EQ(e.data_offset, w.offset);
        EXPECT_EQ(e.data_size, (i == 1 && l.stored >= 0) ? 7u : w.data_size);
        EXPECT_EQ(e.stored_size, w.stored);
        EXPECT_EQ(e.ninth, l.ninth >= 0 ? w.ninth : 0u);
        EXPECT_EQ(e.field64, w.f64);
        EXPECT_EQ(e.field32, w.f32);
      }
      PakSet set;
      ASSERT_TRUE(set.addMemTry(pak.data(), Int(pak.size())));
      EXPECT_EQ(Entry(set, u"f"), "FFF");
      EXPECT_EQ(Entry(set, u"d/G"), "GG");

      // A fourth magic byte of 2, a version of 4 or a table cut short is refused.
      std::vector<Byte> bad = pak;
      bad[3] = 2;
      EXPECT_FALSE(set.addMemTry(bad.data(), Int(bad.size())));
      bad = pak;
      bad[4] = 4;
      EXPECT_FALSE(set.addMemTry(bad.data(), Int(bad.size())));
      EXPECT_FALSE(set.addMemTry(pak.data(), Int(data_start - 1)));
      EXPECT_EQ(set.paks(), 1);
    }
  }
}

// Entry after entry of one disk pak goes through the File's open descriptor:
// it still reads once the archive's name is gone from the disk.
TEST_F(PakTest, OneFileReadsEntryAfterEntryThroughItsDescriptor) {
  Cipher1 key;
  key.randomize();
  std::string big = Text(90000, 'k');
  for (Int version : {2, 3}) {
    SCOPED_TRACE(version);
    PakWriter w;
    w.addFile(u"a.txt", "alpha", 5);
    w.addFile(u"Dir/b.txt", big.data(), Int(big.size()));
    w.addFile(u"Dir/c.txt", "gamma", 5);
    w.addFile(u"z.gz", big.data(), Int(big.size()), COMPRESS_ZLIB);
    std::string file = dir + "/reuse" + std::to_string(version) + ".pak";
    ASSERT_TRUE(w.save(U16(file).c_str(), version, &key));
    Paks.add(U16(file).c_str(), &key);

    File f;
    ASSERT_TRUE(f.readTry(u"Dir/b.txt"));
    char head[10];
    ASSERT_TRUE(f.get(head, 10));  // part of one entry only: the buffer holds more of it
    ASSERT_EQ(unlink(file.c_str()), 0);

    File fresh;
    EXPECT_FALSE(fresh.readTry(u"a.txt"));  // a new File can not open the archive any more
    ASSERT_TRUE(f.readTry(u"a.txt"));
    EXPECT_EQ(f.kind(), FileKind::Std);
    EXPECT_EQ(f.size(), 5);
    EXPECT_EQ(ReadAll(f), "alpha");
    ASSERT_TRUE(f.readTry(u"Dir/b.txt"));
    EXPECT_EQ(ReadAll(f), big);
    ASSERT_TRUE(f.readTry(u"Dir/c.txt"));
    EXPECT_EQ(ReadAll(f), "gamma");
    EXPECT_FALSE(f.get(head, 1));  // the window ends with the entry
    EXPECT_FALSE(f.ok());
    ASSERT_TRUE(f.readTry(u"a.txt"));  // ok again for the next entry
    EXPECT_TRUE(f.ok());
    EXPECT_EQ(ReadAll(f), "alpha");
    Bool processed = false;
    ASSERT_TRUE(f.readTry(u"z.gz", nullptr, processed));  // decompressed from the same descriptor
    EXPECT_TRUE(processed);
    EXPECT_EQ(ReadAll(f), big);
    Paks.del();
  }
}

TEST_F(PakTest, EntriesOpenRawOrProcessedByPakAndRecord) {
  std::string big = Text(50000, 'r');
  PakWriter w;
  w.addFile(u"z.gz", big.data(), Int(big.size()), COMPRESS_ZLIB);
  w.addRemoval(u"gone.txt");
  std::vector<Byte> data = Save(w, 3);
  Pak pak;
  ASSERT_TRUE(pak.loadMem(data.data(), Int(data.size())));
  const PakFile* z = nullptr;
  const PakFile* gone = nullptr;
  for (Int i = 0; i < pak.entries(); i++) (pak.entry(i).removed() ? gone : z) = &pak.entry(i);
  ASSERT_TRUE(z && gone);
  File f;
  ASSERT_TRUE(f.readTryRaw(*z, pak));  // the stored, compressed bytes
  EXPECT_EQ(f.size(), Long(z->stored_size));
  EXPECT_LT(f.size(), Long(big.size()));
  Bool processed = false;
  ASSERT_TRUE(f.readTry(*z, pak, nullptr, processed));
  EXPECT_TRUE(processed);
  EXPECT_EQ(ReadAll(f), big);
  EXPECT_FALSE(f.readTryRaw(*gone, pak));  // a removal marker has no content
  EXPECT_FALSE(f.is());
  EXPECT_FALSE(f.readTry(*gone, pak, nullptr, processed));
}

TEST_F(PakTest, APakInsideAPak) {
  PakWriter inner;
  std::string text = Text(5000, 'k');
  inner.addFile(u"Inner/file.txt", text.data(), Int(text.size()));
  std::vector<Byte> inner_data = Save(inner, 3);

  for (Byte type : {Byte(COMPRESS_NONE), Byte(COMPRESS_ZLIB)}) {
    SCOPED_TRACE(Int(type));
    PakWriter outer;
    outer.addFile(u"Paks/inner.pak", inner_data.data(), Int(inner_data.size()), type);
    ASSERT_TRUE(outer.save(name("outer.pak").c_str(), 3));
    Paks.add(name("outer.pak").c_str());
    Paks.add(u"Paks/inner.pak");

    Pak check;
    ASSERT_TRUE(check.load(u"paks/INNER.pak"));
    if (type == COMPRESS_NONE) {
      EXPECT_EQ(check.sourceKind(), FileKind::Std);  // a window on the outer archive's file
      EXPECT_EQ(std::u16string(check.path()()), name("outer.pak"));
    } else {
      EXPECT_EQ(check.sourceKind(), FileKind::Mem);  // its own decompressed copy
    }
    File f;
    ASSERT_TRUE(f.readTry(u"Inner/file.txt"));
    EXPECT_EQ(ReadAll(f), text);
    Paks.del();
  }

  // A stored archive inside a memory archive reads the same memory.
  PakWriter outer;
  outer.addFile(u"inner.pak", inner_data.data(), Int(inner_data.size()));
  std::vector<Byte> outer_data = Save(outer, 2);
  Paks.addMem(outer_data.data(), Int(outer_data.size()));
  Paks.add(u"INNER.pak");
  Pak check;
  ASSERT_TRUE(check.load(u"inner.pak"));
  EXPECT_EQ(check.sourceKind(), FileKind::Mem);
  EXPECT_EQ(check.memory(), outer_data.data());
  File f;
  ASSERT_TRUE(f.readTry(u"inner/FILE.txt"));
  EXPECT_EQ(ReadAll(f), text);
}

TEST_F(PakTest, UIDNamesAndFailures) {
  UID id(1, 2, 3, 4);
  Char file_name[25];
  EncodeFileName(id, file_name);
  PakWriter w;
  w.addFile(file_name, "by id", 5);
  std::vector<Byte> data = Save(w, 3);
  Paks.addMem(data.data(), Int(data.size()));
  File f;
  ASSERT_TRUE(f.readTry(id));
  EXPECT_EQ(ReadAll(f), "by id");
  EXPECT_EQ(Paks.find(UIDZero), nullptr);
  EXPECT_EQ(Paks.find(UID(4, 3, 2, 1)), nullptr);

  EXPECT_FALSE(Paks.addTry(u"no such archive.pak"));
  EXPECT_EQ(Paks.paks(), 1);
  EXPECT_EXIT(Paks.add(u"missing.pak"), testing::ExitedWithCode(255), "Can't load pak \"missing.pak\"");
  Byte junk[8] = {};
  EXPECT_EXIT(Paks.addMem(junk, 8), testing::ExitedWithCode(255), "Can't load pak from memory");
}

// Damaged archives are refused as a whole, never read out of bounds.
TEST_F(PakTest, DamagedIndexesAreRefused) {
  PakWriter w;
  w.addFile(u"A/x.txt", "x", 1);
  w.addFile(u"A/y.txt", "y", 1);
  w.addFile(u"b.txt", "b", 1);
  std::vector<Byte> good = Save(w, 3);
  Long table = w.entryTableOffset();
  Int rec = w.recordSize(3);
  {
    Pak pak;
    ASSERT_TRUE(pak.loadMem(good.data(), Int(good.size())));
    ASSERT_EQ(pak.entries(), 4);
    ASSERT_TRUE(pak.entry(0).folder());  // A, with x and y at 2 and 3
  }
  auto put32 = [](std::vector<Byte>& d, Long at, UInt v) { std::memcpy(d.data() + at, &v, 4); };
  struct Damage {
    const char* what;
    void (*apply)(std::vector<Byte>&, Long table, Int rec, void (*put)(std::vector<Byte>&, Long, UInt));
  };
  const Damage damages[] = {
      {"magic byte 2", [](std::vector<Byte>& d, Long, Int, auto) { d[3] = 2; }},
      {"version 4", [](std::vector<Byte>& d, Long, Int, auto) { d[4] = 4; }},
      {"entry count beyond the file", [](std::vector<Byte>& d, Long t, Int, auto put) { put(d, t - 4, 0x7FFFFFF); }},
      {"entry count wrapping", [](std::vector<Byte>& d, Long t, Int, auto put) { put(d, t - 4, 0xFFFFFFFF); }},
      {"root count above the entry count", [](std::vector<Byte>& d, Long, Int, auto put) { put(d, 5, 9); }},
      {"name offset past the name block", [](std::vector<Byte>& d, Long t, Int r, auto put) { put(d, t + r + 1, 5000); }},
      {"child range past the table", [](std::vector<Byte>& d, Long t, Int, auto put) { put(d, t + 13, 3); }},
      {"child range wrapping", [](std::vector<Byte>& d, Long t, Int, auto put) { put(d, t + 9, 0xFFFFFFFF); }},
      {"folder containing itself",
       [](std::vector<Byte>& d, Long t, Int r, auto put) {
         // y (entry 3) becomes a folder whose children are 2..3: itself among them.
         put(d, t + 3 * r + 9, 2);
         put(d, t + 3 * r + 13, 2);
       }},
      {"child inside the top folder", [](std::vector<Byte>& d, Long t, Int, auto put) { put(d, t + 9, 1); }},
      {"negative name block", [](std::vector<Byte>& d, Long, Int, auto put) { put(d, 9, 0x80000000); }},
      {"huge name block", [](std::vector<Byte>& d, Long, Int, auto put) { put(d, 9, 0x10000000); }},
      {"truncated table", [](std::vector<Byte>& d, Long t, Int r, auto) { d.resize(size_t(t + 2 * r + 5)); }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    std::vector<Byte> bad = good;
    damage.apply(bad, table, rec, put32);
    Pak pak;
    EXPECT_FALSE(pak.loadMem(bad.data(), Int(bad.size())));
    EXPECT_EQ(pak.entries(), 0);
    PakSet set;
    EXPECT_FALSE(set.addMemTry(bad.data(), Int(bad.size())));
    EXPECT_EQ(set.paks(), 0);
  }

  // An entry whose data lies past the archive fails to open; the rest reads.
  std::vector<Byte> bad = good;
  put32(bad, table + 2 * rec + 17, 1000000);  // x's data offset
  PakSet set;
  ASSERT_TRUE(set.addMemTry(bad.data(), Int(bad.size())));
  EXPECT_EQ(Entry(set, u"A/x.txt"), "<unreadable>");
  EXPECT_EQ(Entry(set, u"A/y.txt"), "y");
}

// Writers leave anything in a file entry's first-child field: archives of
// every version load and read whatever it holds, from memory and from disk.
TEST_F(PakTest, FileEntriesFirstChildIsIgnored) {
  PakWriter w;
  w.addFile(u"A/x.txt", "x", 1);
  w.addFile(u"A/y.txt", "yy", 2);
  w.addFile(u"b.txt", "b", 1);
  for (const RecordLayout& l : Layouts) {
    for (UInt first : {5u, 1000u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(testing::Message() << "version " << l.version << " first child " << first);
      std::vector<Byte> pak = Save(w, l.version);
      const Long table = w.entryTableOffset();
      Pak plain;
      ASSERT_TRUE(plain.loadMem(pak.data(), Int(pak.size())));
      for (Int i = 0; i < plain.entries(); i++)
        if (!plain.entry(i).folder()) Poke<UInt>(pak, size_t(table + i * l.size + l.first), first);

      PakSet set;
      ASSERT_TRUE(set.addMemTry(pak.data(), Int(pak.size())));
      EXPECT_EQ(Entry(set, u"A/y.txt"), "yy");
      EXPECT_EQ(Entry(set, u"b.txt"), "b");

      std::string path = dir + "/v" + std::to_string(l.version) + ".pak";
      FILE* out = std::fopen(path.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      std::fwrite(pak.data(), 1, pak.size(), out);
      std::fclose(out);
      Paks.add(U16(path).c_str());  // a refused archive would end the process here
      EXPECT_EQ(Entry(Paks, u"A/x.txt"), "x");
      Paks.del();
    }
  }
}

// A data offset near 2^63 must not wrap the entry's position in the archive:
// the entry fails to open, from memory and from disk, and the rest reads.
TEST_F(PakTest, DataOffsetsThatDoNotFitAreRefused) {
  PakWriter w;
  w.addFile(u"A/x.txt", "x", 1);
  w.addFile(u"A/y.txt", "y", 1);
  for (const RecordLayout& l : Layouts) {
    if (l.offset_bytes != 8) continue;
    for (Long offset : {Long(INT64_MAX), Long(INT64_MAX) - 10, Long(INT64_MAX / 2)}) {
      SCOPED_TRACE(testing::Message() << "version " << l.version << " offset " << offset);
      std::vector<Byte> pak = Save(w, l.version);
      Poke<Long>(pak, size_t(w.entryTableOffset() + 1 * l.size + l.offset), offset);  // x, entry 1
      PakSet set;
      ASSERT_TRUE(set.addMemTry(pak.data(), Int(pak.size())));
      EXPECT_EQ(Entry(set, u"A/x.txt"), "<unreadable>");
      EXPECT_EQ(Entry(set, u"A/y.txt"), "y");

      std::string path = dir + "/offset.pak";
      FILE* out = std::fopen(path.c_str(), "wb");
      ASSERT_NE(out, nullptr);
      std::fwrite(pak.data(), 1, pak.size(), out);
      std::fclose(out);
      PakSet disk;
      ASSERT_TRUE(disk.addTry(U16(path).c_str()));
      EXPECT_EQ(Entry(disk, u"A/x.txt"), "<unreadable>");
      EXPECT_EQ(Entry(disk, u"A/y.txt"), "y");
      // A File still reading the archive moves its window instead of opening
      // the file again: that path refuses the offset too.
      File reused;
      Bool processed;
      ASSERT_TRUE(PakRead(reused, *disk.find(u"A/y.txt"), nullptr, processed));
      EXPECT_FALSE(PakRead(reused, *disk.find(u"A/x.txt"), nullptr, processed));
      EXPECT_TRUE(PakRead(reused, *disk.find(u"A/y.txt"), nullptr, processed));
      EXPECT_EQ(ReadAll(reused), "y");
    }
  }
}

// Entries stored in an order chosen against the sort (the format leaves a
// folder's order to the writer) merge into a set that finds each of them.
// What the order costs beside a shuffled one is measured in bench/core
// (PakMergeAgainstTheSort).
TEST_F(PakTest, EntriesOrderedAgainstTheSortMergeAndAreFound) {
  const Int n = 40000;
  PakWriter w;
  char name[16];
  for (Int i = 0; i < n; i++) {
    std::snprintf(name, sizeof(name), "N%06d", i);
    w.addFile(U16(name).c_str(), name, 7);
  }
  const std::vector<Byte> sorted = Save(w, 3);
  const size_t table = size_t(w.entryTableOffset()), record = size_t(w.recordSize(3));
  const std::vector<Byte> against = Reordered(sorted, table, record, AdversarialRanks(n));
  PakSet set;
  ASSERT_TRUE(set.addMemTry(against.data(), Int(against.size())));
  for (const char* name : {"N000000", "N000001", "N020000", "N039999"}) EXPECT_EQ(Entry(set, U16(name).c_str()), name);
}

// Opening by name copies what it needs under the set's lock, so rebuilds on
// another thread never pull the node array from under a reader.
TEST_F(PakTest, ReadersRunWhilePaksAreAdded) {
  PakWriter base;
  base.addFile(u"Shared/file.txt", "shared", 6);
  std::vector<Byte> data = Save(base, 3);
  Paks.addMem(data.data(), Int(data.size()));
  std::vector<std::vector<Byte>> more;
  for (Int i = 0; i < 20; i++) {
    PakWriter w;
    std::u16string n = u"Extra/f" + std::u16string(1, char16_t('a' + i)) + u".txt";
    w.addFile(n.c_str(), "x", 1);
    w.addFile(u"Shared/file.txt", "shared", 6);
    more.push_back(Save(w, 2));
  }
  std::atomic<Bool> stop{false};
  std::atomic<Int> bad{0};
  std::thread reader([&] {
    File f;
    while (!stop) {
      if (!f.readTry(u"shared/FILE.txt") || ReadAll(f) != "shared") bad++;
    }
  });
  for (auto& m : more) Paks.addMem(m.data(), Int(m.size()));
  stop = true;
  reader.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(Paks.find(u"Extra")->children, 20);
}

TEST_F(PakTest, WriterRefusesWhatAVersionCanNotHold) {
  PakWriter w;
  w.addFile(u"a", "abcabcabc", 9, COMPRESS_ZLIB);
  Memc<Byte> out;
  EXPECT_FALSE(w.save(out, 0));
  EXPECT_FALSE(w.save(out, 1));
  EXPECT_TRUE(w.save(out, 2));
  PakWriter r;
  r.addRemoval(u"gone");
  EXPECT_FALSE(r.save(out, 0));
  EXPECT_TRUE(r.save(out, 1));
  EXPECT_FALSE(r.addFile(u"gone/x", "x", 1));  // a path through a file
  EXPECT_FALSE(r.addFile(u"", "x", 1));
}

} // namespace
} // namespace ZR
