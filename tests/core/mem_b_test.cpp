/*
 * Exercises a container that keeps its elements in separate blocks, so growth leaves existing
 * elements at their addresses. Values reads a container by index into a plain vector, which the
 * tests compare with the expected order after iterating, removing, sorting, copying and loading.
 * The raw-file test writes to a stream and rewinds it before each load.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/mem_b.h"
#include "core/memory.h"
#include "mem_test_stream.h"

using namespace ZR;

namespace {
std::vector<Int> Values(const Memb<Int>& b) {
  std::vector<Int> out;
  for (Int i = 0; i < b.elms(); ++i) out.push_back(b[i]);
  return out;
}
Int CompareInt(const Int& a, const Int& b) { return (a > b) - (a < b); }
} // namespace

TEST(Memb, RangeForWalksEveryElementAcrossBlocksInOrder) {
  for (Int n : {0, 1, 4, 5, 13}) {
    Memb<Int> b(4);
    for (Int i = 0; i < n; ++i) b.New() = i * 3;
    std::vector<Int> walked;
    for (Int& v : b) walked.push_back(v);
    EXPECT_EQ(walked, Values(b)) << n;
  }
}

TEST(Memb, BlocksComeInPowersOfTwoAndNeverMove) {
  Memb<Int> b(5);
  EXPECT_EQ(b.blockElms(), 8u);
  b.setNum(9);
  EXPECT_EQ(b.blocks(), 2u);
  Int* first = &b[0];
  Int* ninth = &b[8];
  b.setNum(17);
  // 17 elements at 8 per block fill three blocks; the number of blocks is itself rounded up to a
  // power of two.
  EXPECT_EQ(b.blocks(), 4u);  // 3 needed
  EXPECT_EQ(&b[0], first);
  EXPECT_EQ(&b[8], ninth);
  b.setNum(2);
  EXPECT_EQ(b.blocks(), 4u);
  // Shrinking with setNum kept all four blocks; reset gives back all but the first, and del frees
  // that one too.
  b.reset();
  EXPECT_EQ(b.elms(), 0);
  EXPECT_EQ(b.blocks(), 1u);
  EXPECT_EQ(&b[0], first);
  b.del();
  EXPECT_EQ(b.blocks(), 0u);
  EXPECT_EQ(Memb<Int>(0).blockElms(), 1u);
}

TEST(Memb, RemoveAcrossBlocks) {
  struct Case {
    Int i;
    Bool keep;
    std::vector<Int> expect;
  } cases[] = {
      {1, true, {0, 2, 3, 4, 5}}, {1, false, {0, 5, 2, 3, 4}}, {5, true, {0, 1, 2, 3, 4}}, {6, true, {0, 1, 2, 3, 4, 5}},
      {-1, false, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& k : cases) {
    Memb<Int> b(2);
    for (Int i = 0; i < 6; ++i) b.New() = i;
    // Without keep, the last element fills the gap: removing index 1 from 0 1 2 3 4 5 leaves 0 5 2
    // 3 4. An index outside the range changes nothing.
    b.remove(k.i, k.keep);
    EXPECT_EQ(Values(b), k.expect) << k.i << " " << k.keep;
  }
}

TEST(Memb, CopyFromSortAndRawFiles) {
  Memb<Int> b(4);
  b.setNum(10);
  Int src[10] = {5, 3, 9, 1, 7, 2, 8, 0, 6, 4};
  b.copyFrom(src);
  EXPECT_EQ(Values(b), std::vector<Int>(src, src + 10));
  b.sort(CompareInt);
  EXPECT_EQ(Values(b), (std::vector<Int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  TestStream f;
  EXPECT_TRUE(b.saveRaw(f));
  // One byte of count plus 10 * 4 bytes of elements.
  EXPECT_EQ(f.bytes.size(), 41u);
  f.rewind();
  Memb<Int> c(8);
  EXPECT_TRUE(c.loadRaw(f));
  EXPECT_EQ(Values(c), Values(b));

  f.truncate(40);
  f.rewind();
  EXPECT_FALSE(c.loadRaw(f));
  EXPECT_EQ(c.elms(), 0);

  TestStream bad;
  bad.putVarUInt(0x40000001u);  // * 4 wraps to 4 in 32 bits
  // Exactly the four bytes that the wrapped size would ask for, so a 32-bit product would let this
  // load pass.
  bad.put(src, 4);
  bad.rewind();
  Int live = MemoryLiveCount();
  EXPECT_FALSE(c.loadRaw(bad));
  EXPECT_EQ(MemoryLiveCount(), live);

  b.copyFrom(nullptr);
  EXPECT_EQ(Values(b), std::vector<Int>(10, 0));
}

TEST(MembDeath, ZeroElementSize) {
  EXPECT_DEATH(
      {
        _Memb b(0, 8, nullptr, nullptr);
        b.setNum(1);
      },
      "Attempting to create an object of zero size in Memb container\\.\n"
      "The container is not initialized or it is abstract and 'replaceClass' hasn't been called\\.");
}
