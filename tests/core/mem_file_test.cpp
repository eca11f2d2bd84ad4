// Raw element files of every container through the engine's File.
#include <gtest/gtest.h>

#include "core/file.h"
#include "core/mem_b.h"
#include "core/mem_c.h"
#include "core/mem_l.h"
#include "core/mem_x.h"

using namespace ZR;

namespace {
struct Rec {
  Int a;
  Short b;
  Byte c[2];
};
// 4 + 2 + 2 bytes without padding, which the file sizes below rely on.
static_assert(sizeof(Rec) == 8);

} // namespace

TEST(MemFile, EveryContainerRoundTripsThroughFile) {
  Memc<Rec> c;
  Memb<Rec> b(4);
  Memx<Rec> x(4);
  Meml<Rec> l;
  for (Int i = 0; i < 200; ++i) {
    Rec r{i * 3, Short(-i), {Byte(i), 7}};
    c.New() = r;
    b.New() = r;
    x.New() = r;
    l.New() = r;
  }
  File f;
  f.writeMem();
  EXPECT_TRUE(c.saveRaw(f));
  EXPECT_TRUE(c.saveRaw32(f));
  EXPECT_TRUE(b.saveRaw(f));
  EXPECT_TRUE(x.saveRaw(f));
  EXPECT_TRUE(l.saveRaw(f));
  // The count 200 needs two bytes in its variable-length form, since one byte holds 7 bits, while
  // saveRaw32 spends a fixed four. The total is 1602 + 1604 + 3 * 1602 = 8012.
  EXPECT_EQ(f.size(), (2 + 200 * 8) + (4 + 200 * 8) + 3 * (2 + 200 * 8));
  f.pos(0);

  Memc<Rec> c2, c3;
  // The block size differs from the writer's 4 on purpose: the file holds a flat run of elements,
  // so blocking must not affect loading.
  Memb<Rec> b2(8);
  Memx<Rec> x2;
  Meml<Rec> l2;
  // Loads must follow the order of the saves, because each starts where the previous one stopped.
  EXPECT_TRUE(c2.loadRaw(f));
  EXPECT_TRUE(c3.loadRaw32(f));
  EXPECT_TRUE(b2.loadRaw(f));
  EXPECT_TRUE(x2.loadRaw(f));
  EXPECT_TRUE(l2.loadRaw(f));
  EXPECT_TRUE(f.end());
  for (Int i = 0; i < 200; ++i) {
    EXPECT_EQ(c2[i].a, i * 3);
    EXPECT_EQ(c3[i].b, -i);
    EXPECT_EQ(b2[i].c[0], Byte(i));
    EXPECT_EQ(x2[i].a, i * 3);
    EXPECT_EQ(l2[i]->c[1], 7);
  }
}

TEST(MemFile, ShortAndDamagedFilesFailTheLoad) {
  Memc<Rec> c;
  c.setNum(3);
  File f;
  f.writeMem();
  c.saveRaw(f);
  Byte bytes[64];
  Int size = Int(f.size());
  f.pos(0);
  f.get(bytes, size);

  // The whole file is 1 + 3 * 8 = 25 bytes, so this one lacks the last byte of the third element.
  File cut(bytes, size - 1);
  Memc<Rec> d;
  EXPECT_FALSE(d.loadRaw(cut));
  EXPECT_EQ(d.elms(), 0);

  bytes[0] = 0xFF;  // a five-byte count of 0x7FFFFFFF, far more than the bytes that follow
  bytes[1] = 0xFF;
  bytes[2] = 0xFF;
  bytes[3] = 0xFF;
  bytes[4] = 0x07;
  File damaged(bytes, size);
  Memx<Rec> x;
  EXPECT_FALSE(x.loadRaw(damaged));
  EXPECT_EQ(x.elms(), 0);
}
