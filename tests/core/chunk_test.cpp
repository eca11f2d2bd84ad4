/*
 * Tests the chunk container by writing it to a memory File and reading it back from the bytes. The
 * data start with the magic CHNK, followed by chunks that carry a kind, a name, a version, a
 * 32-bit length and their content. The writer lends out its own File for the content, and the
 * reader narrows its File to one chunk at a time, so a caller's reads cannot upset the walk.
 * Hand-made and damaged inputs check how that walk ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chunk.h"
#include "core/file.h"

namespace ZR {
namespace {

using Bytes = std::vector<Byte>;

std::u16string Std(const Str& s) { return std::u16string(s(), size_t(s.length())); }

// Rewinds first, because writing leaves the position at the end; the File is left positioned after
// the last byte.
Bytes Contents(File& f) {
  Bytes d(static_cast<size_t>(f.size()));
  f.pos(0);
  f.get(d.data(), Int(d.size()));
  return d;
}

TEST(Chunk, WriteAndWalk) {
  File f;
  f.writeMem();
  {
    ChunkedFileWriter w(f);
    File* c = w.beginChunk(u"Heights", 3);
    // Content goes straight into f, so its length is unknown until the next beginChunk, finish or
    // the writer's destructor closes the chunk.
    ASSERT_EQ(c, &f);
    for (Int i = 0; i < 1000; i++) c->putVarUInt(UInt(i));
    w.beginChunk(u"Empty", 0);
    c = w.beginChunk(u"Objects", 70000);
    c->putStr(u"tree");
    w.finish();
  }
  Bytes data = Contents(f);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 4), (Bytes{'C', 'H', 'N', 'K'}));
  EXPECT_EQ(data.back(), 0);  // end marker

  File r(data.data(), Int(data.size()));
  ChunkedFileReader reader;
  ASSERT_TRUE(reader.open(r));
  File* c = reader.next();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Std(reader.name()), u"Heights");
  EXPECT_EQ(reader.version(), 3u);
  // Positions count from the start of the chunk, not from the start of the File.
  EXPECT_EQ(c->pos(), 0);
  EXPECT_EQ(c->getVarUInt(), 0u);  // read only part of it: the walk is not disturbed
  c = reader.next();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Std(reader.name()), u"Empty");
  EXPECT_EQ(c->size(), 0);
  c = reader.next();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Std(reader.name()), u"Objects");
  EXPECT_EQ(reader.version(), 70000u);
  EXPECT_EQ(Std(c->getStr()), u"tree");
  // Reading past the chunk yields zeros and clears ok, not the next bytes.
  Byte b = 0xAA;
  EXPECT_FALSE(c->getByte(b));
  EXPECT_EQ(b, 0);
  EXPECT_EQ(reader.next(), nullptr);
  EXPECT_EQ(reader.name().length(), 0);
  EXPECT_EQ(reader.version(), 0u);
  EXPECT_EQ(r.size(), Long(data.size()));  // full window back
}

TEST(Chunk, MagicOnlyAndWrongMagic) {
  Bytes only = {'C', 'H', 'N', 'K'};
  // The bare magic is a valid, empty list. With a wrong fourth byte open fails, and next must then
  // return null without a walk.
  File f(only.data(), 4);
  ChunkedFileReader reader;
  EXPECT_TRUE(reader.open(f));
  EXPECT_EQ(reader.next(), nullptr);
  Bytes wrong = {'C', 'H', 'N', 'X', 0};
  File g(wrong.data(), 5);
  EXPECT_FALSE(reader.open(g));
  EXPECT_EQ(reader.next(), nullptr);
}

TEST(Chunk, WriterWithoutFinishLeavesNoEndMarker) {
  File f;
  f.writeMem();
  {
    ChunkedFileWriter w(f);
    // No finish follows, so the destructor has to fill in the length; the reader sees a size of 1
    // and stops where the data stop.
    w.beginChunk(u"A", 1)->putByte(7);
  }
  Bytes data = Contents(f);
  EXPECT_EQ(data.back(), 7);  // patched, no marker
  File r(data.data(), Int(data.size()));
  ChunkedFileReader reader(r);
  File* c = reader.next();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->size(), 1);
  EXPECT_EQ(reader.next(), nullptr);
}

TEST(Chunk, OldAndCurrentFormsMix) {
  File f;
  f.writeMem();
  f.put("CHNK", 4);
  f.putVarUInt(1);  // old form: 32-bit string, UInt32 version
  f.putStr32(u"Old");
  f.put(UInt(5));
  f.put(UInt(2));
  f.put("xy", 2);
  // Kind 2 differs from kind 1 in its header: the name is written with putStr and the version has
  // variable length. The content length stays a fixed UInt in both.
  f.putVarUInt(2);
  f.putStr(u"New");
  f.putVarUInt(6);
  f.put(UInt(1));
  f.put("z", 1);
  Bytes data = Contents(f);
  File r(data.data(), Int(data.size()));
  ChunkedFileReader reader(r);
  ASSERT_NE(reader.next(), nullptr);
  EXPECT_EQ(Std(reader.name()), u"Old");
  EXPECT_EQ(reader.version(), 5u);
  // The two bytes of the old chunk were never read, so next has to skip them by the stored length
  // to find the new header.
  File* c = reader.next();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Std(reader.name()), u"New");
  EXPECT_EQ(reader.version(), 6u);
  EXPECT_EQ(c->getByte(), 'z');
  EXPECT_EQ(reader.next(), nullptr);
}

TEST(Chunk, DamagedHeadersEndTheWalk) {
  // A chunk claiming more than the File holds is cut by the window.
  File f;
  f.writeMem();
  f.put("CHNK", 4);
  f.putVarUInt(2);
  f.putStr(u"Big");
  f.putVarUInt(1);
  f.put(UInt(0xFFFFFFF0u));
  f.put("abc", 3);
  Bytes data = Contents(f);
  File r(data.data(), Int(data.size()));
  ChunkedFileReader reader(r);
  File* c = reader.next();
  ASSERT_NE(c, nullptr);
  // The header claims 0xFFFFFFF0 bytes but 3 are left, and the window takes the smaller number.
  EXPECT_EQ(c->size(), 3);
  EXPECT_EQ(reader.next(), nullptr);
  // A header cut short stops with ok cleared.
  Bytes cut = {'C', 'H', 'N', 'K', 2, 0x41, 'A', 1, 5, 0};
  File g(cut.data(), Int(cut.size()));
  ChunkedFileReader r2(g);
  EXPECT_EQ(r2.next(), nullptr);
  EXPECT_FALSE(g.ok());
  // A name longer than the data fails the same way.
  Bytes name = {'C', 'H', 'N', 'K', 2, 0x7F, 'A'};
  File h(name.data(), Int(name.size()));
  ChunkedFileReader r3(h);
  EXPECT_EQ(r3.next(), nullptr);
  // An unknown kind ends the list.
  Bytes kind = {'C', 'H', 'N', 'K', 9, 0, 0, 0, 0, 0};
  File k(kind.data(), Int(kind.size()));
  ChunkedFileReader r4(k);
  EXPECT_EQ(r4.next(), nullptr);
}

} // namespace
} // namespace ZR
