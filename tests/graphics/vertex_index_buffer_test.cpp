// Vertex and index buffers on the headless device: nested locks, when a
// static copy is uploaded, dynamic reads, copies, the file records and
// damaged ones.

#include <cstring>
#include <vector>

#include "display_fixture.h"

#include "core/file.h"
#include "core/memory.h"
#include "graphics/vertex_index_buffer.h"

using namespace ZR;
using DisplayTest::Fixture;

class Buffers : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(start());
  }
  static ULong uploads(const Gpu::Counters& before) { return (Gpu::counters() - before)[Gpu::Call::Upload]; }
};

static void Fill(Byte* p, Int n, Byte seed) {
  for (Int i = 0; i < n; i++) p[i] = Byte(seed + i * 3);
}

TEST_F(Buffers, ZeroSizedRecordsHaveNoBuffer) {
  VertexBuffer v;
  EXPECT_TRUE(v.create(0, 10));
  EXPECT_TRUE(v.create(12, 0));
  EXPECT_FALSE(v.buffer());
  EXPECT_EQ(v.vtxSize(), 12);
  EXPECT_FALSE(v.lock(LockMode::Write));
  IndexBuffer i;
  EXPECT_TRUE(i.create(0, true));
  EXPECT_FALSE(i.bit16());  // an empty record
  EXPECT_FALSE(i.lockRead());
  EXPECT_FALSE(v.create(-1, 5));
  EXPECT_FALSE(v.create(0x10000, 0x10000));  // past what one buffer holds
  EXPECT_FALSE(v.buffer());
}

TEST_F(Buffers, UnchangedCreateKeepsTheBuffer) {
  VertexBuffer v;
  ASSERT_TRUE(v.create(16, 4));
  Gpu::Buffer* first = v.buffer();
  EXPECT_TRUE(v.create(16, 4));
  EXPECT_EQ(v.buffer(), first);
  EXPECT_TRUE(v.create(16, 4, true));  // a dynamic one replaces it
  EXPECT_TRUE(v.dynamic());
  EXPECT_TRUE(v.buffer());
}

TEST_F(Buffers, NestedLocksShareOnePointerAndOneUpload) {
  VertexBuffer v;
  ASSERT_TRUE(v.create(4, 8));
  Gpu::Counters before = Gpu::counters();
  Byte* a = v.lock(LockMode::ReadWrite);
  Byte* b = v.lock(LockMode::Write);  // anything nests in ReadWrite
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(v.lockCount(), 2);
  Fill(a, 32, 1);
  v.unlock();
  EXPECT_EQ(uploads(before), 0u);
  v.unlock();
  EXPECT_EQ(uploads(before), 1u);  // ReadWrite uploads even unchanged contents
  EXPECT_EQ(v.lockMode(), LockMode::None);

  const Byte* r = v.lockRead();
  ASSERT_TRUE(r);
  EXPECT_EQ(v.lockRead(), r);
  EXPECT_FALSE(v.lock(LockMode::Write));  // never Write inside Read
  EXPECT_FALSE(v.lock(LockMode::Append));
  std::vector<Byte> expected(32);
  Fill(expected.data(), 32, 1);
  EXPECT_EQ(0, std::memcmp(r, expected.data(), 32));
  before = Gpu::counters();
  v.unlock();
  v.unlock();
  EXPECT_EQ(uploads(before), 0u);  // Read is never uploaded

  // Write and Append nest in each other.
  EXPECT_TRUE(v.lock(LockMode::Write));
  EXPECT_TRUE(v.lock(LockMode::Append));
  EXPECT_FALSE(v.lock(LockMode::Read));
  v.unlock();
  v.unlock();
}

// Append writes without discarding: a static buffer keeps what it held and
// the one upload at the last unlock carries the old bytes with the new.
TEST_F(Buffers, StaticAppendKeepsTheContents) {
  IndexBuffer i;
  ASSERT_TRUE(i.create(4, true));
  Byte* w = i.lock(LockMode::Write);
  ASSERT_TRUE(w);
  Fill(w, 8, 10);
  i.unlock();
  Byte* a = i.lock(LockMode::Append);
  ASSERT_TRUE(a);
  a[7] = 99;
  i.unlock();
  const Byte* r = i.lockRead();
  std::vector<Byte> expected(8);
  Fill(expected.data(), 8, 10);
  expected[7] = 99;
  EXPECT_EQ(0, std::memcmp(r, expected.data(), 8));
  i.unlock();
}

TEST_F(Buffers, DynamicReadKeepsTheContents) {
  VertexBuffer v;
  ASSERT_TRUE(v.create(8, 4, true));
  Byte* w = v.lock(LockMode::Write);
  ASSERT_TRUE(w);
  Fill(w, 32, 5);
  v.unlock();
  std::vector<Byte> expected(32);
  Fill(expected.data(), 32, 5);
  for (Int pass = 0; pass < 2; pass++) {  // reading twice: the first read left the contents as they were
    const Byte* r = v.lockRead();
    ASSERT_TRUE(r);
    EXPECT_EQ(0, std::memcmp(r, expected.data(), 32)) << pass;
    v.unlock();
  }
  Byte* rw = v.lock(LockMode::ReadWrite);
  rw[0] = 200;
  v.unlock();
  EXPECT_EQ(v.lockRead()[0], 200);
  v.unlock();
}

// del ends every level: the static copy is freed, the dynamic map ended.
TEST_F(Buffers, DelEndsEveryLockLevel) {
  Int live = MemoryLiveCount();
  {
    VertexBuffer s, d;
    ASSERT_TRUE(s.create(4, 16));
    ASSERT_TRUE(d.create(4, 16, true));
    s.lock(LockMode::Write);
    s.lock(LockMode::Write);
    d.lock(LockMode::Append);
    d.lock(LockMode::Write);
    s.del();
    d.del();
    EXPECT_EQ(s.lockCount(), 0);
    EXPECT_FALSE(s.buffer() || d.buffer() || s.data() || d.data());
    EXPECT_EQ(s.vtxs() + d.vtxs() + s.vtxSize(), 0);
  }
  EXPECT_EQ(MemoryLiveCount(), live);
}

TEST_F(Buffers, CopiesTakeTheSourceKindUnlessTold) {
  VertexBuffer src;
  ASSERT_TRUE(src.create(6, 5, true));
  Fill(src.lock(LockMode::Write), 30, 7);
  src.unlock();
  VertexBuffer a, b;
  ASSERT_TRUE(a.create(src));
  ASSERT_TRUE(b.create(src, 0));
  EXPECT_TRUE(a.dynamic());
  EXPECT_FALSE(b.dynamic());
  EXPECT_TRUE(a.create(a));
  for (VertexBuffer* v : {&a, &b}) {
    EXPECT_EQ(v->vtxSize(), 6);
    EXPECT_EQ(0, std::memcmp(v->lockRead(), src.lockRead(), 30));
    v->unlock();
    src.unlock();
  }
  IndexBuffer i, j;
  ASSERT_TRUE(i.create(3, false));
  Fill(i.lock(LockMode::Write), 12, 1);
  i.unlock();
  ASSERT_TRUE(j.create(i, 1));
  EXPECT_TRUE(j.dynamic());
  EXPECT_EQ(0, std::memcmp(j.lockRead(), i.lockRead(), 12));

  // A source locked for writing cannot be read: the copy fails and is empty.
  VertexBuffer c;
  src.lock(LockMode::Write);
  EXPECT_FALSE(c.create(src));
  EXPECT_FALSE(c.buffer());
  src.unlock();
}

TEST_F(Buffers, RecordsRoundTripAndEmptyHeadersAreNineAndSixBytes) {
  File f;
  f.writeMem();
  VertexBuffer empty_v;
  IndexBuffer empty_i;
  EXPECT_TRUE(empty_v.save(f));
  EXPECT_EQ(f.pos(), 9);
  EXPECT_TRUE(empty_i.save(f));
  EXPECT_EQ(f.pos(), 15);

  VertexBuffer v;
  ASSERT_TRUE(v.create(3, 5, true));
  Fill(v.lock(LockMode::Write), 15, 2);
  v.unlock();
  IndexBuffer i;
  ASSERT_TRUE(i.create(3, true));
  Fill(i.lock(LockMode::Write), 6, 40);
  i.unlock();
  EXPECT_TRUE(v.save(f));
  EXPECT_TRUE(i.save(f));
  EXPECT_EQ(f.pos(), 15 + 9 + 15 + 6 + 6);

  f.pos(0);
  VertexBuffer v2;
  IndexBuffer i2;
  ASSERT_TRUE(v2.create(4, 4));
  EXPECT_TRUE(v2.load(f));  // the empty header: an empty record
  EXPECT_FALSE(v2.buffer());
  EXPECT_TRUE(i2.load(f));
  EXPECT_TRUE(v2.load(f));
  EXPECT_FALSE(v2.dynamic());  // loaded buffers are static
  EXPECT_EQ(v2.vtxSize(), 3);
  EXPECT_EQ(0, std::memcmp(v2.lockRead(), v.lockRead(), 15));
  Long before = f.pos();
  EXPECT_TRUE(i2.load(f));
  EXPECT_EQ(f.pos() - before, 6 + 6);  // 16-bit, 3 indexes: exactly 6 data bytes
  EXPECT_TRUE(i2.bit16());
  EXPECT_EQ(0, std::memcmp(i2.lockRead(), i.lockRead(), 6));
}

// Damaged records fail cleanly: the record ends empty and nothing is
// allocated for sizes the file cannot hold.
TEST_F(Buffers, DamagedRecordsFailAndLeaveTheRecordEmpty) {
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
    Bool index;
  } cases[] = {
      {"version 1", {1, 4, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4}, false},
      {"short header", {0, 4, 0, 0}, false},
      {"size x count past 32 bits", {0, 0, 0, 1, 0, 0, 0, 1, 0}, false},
      {"count past the bytes left", {0, 4, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3, 4}, false},
      {"huge vertex size", {0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}, false},
      {"index version 2", {2, 1, 1, 0, 0, 0, 5, 5}, true},
      {"index count past the bytes left", {0, 0, 2, 0, 0, 0, 1, 2, 3, 4}, true},
      {"index count near 2^32", {0, 1, 0xFF, 0xFF, 0xFF, 0xFF}, true},
      {"version as a five-byte number", {0x80, 0x80, 0x80, 0x80, 0x10, 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    File f(c.bytes.data(), Int(c.bytes.size()));
    Int live = MemoryLiveCount();
    if (c.index) {
      IndexBuffer i;
      ASSERT_TRUE(i.create(2, true));
      EXPECT_FALSE(i.load(f)) << c.what;
      EXPECT_FALSE(i.buffer());
      EXPECT_EQ(i.indexes(), 0);
    } else {
      VertexBuffer v;
      ASSERT_TRUE(v.create(2, 2));
      EXPECT_FALSE(v.load(f)) << c.what;
      EXPECT_FALSE(v.buffer());
      EXPECT_EQ(v.vtxs(), 0);
    }
    EXPECT_EQ(MemoryLiveCount(), live) << c.what;
  }
}

TEST_F(Buffers, WithoutADeviceCreationFailsAndReleaseForgets) {
  VertexBuffer v;
  ASSERT_TRUE(v.create(4, 4));
  Display.del();  // the device goes first; the record only forgets its buffer
  v.del();
  EXPECT_FALSE(v.create(4, 4));
  EXPECT_TRUE(v.create(0, 4));
  File f;
  f.writeMem();
  EXPECT_TRUE(v.save(f));
  f.pos(0);
  const Byte record[] = {0, 4, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4};
  File g(record, sizeof(record));
  EXPECT_FALSE(v.load(g));
}
