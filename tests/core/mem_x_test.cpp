/*
 * Checks a container whose elements stay at fixed addresses while a separate order of valid
 * elements is changed by removal, insertion, swapping and sorting. Each test changes that order,
 * reads it back with Values and, in several cases, runs ExpectConsistent to compare both
 * directions of the index mapping. Raw saving and loading goes through TestStream, which can be
 * cut short to provoke failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/mem_x.h"
#include "core/memory.h"
#include "mem_test_stream.h"

using namespace ZR;

namespace {

struct Item {
  Int v;
  Byte pad[3];
};

// Every live element's header agrees with its place in the valid order.
void ExpectConsistent(const Memx<Item>& x) {
  for (Int i = 0; i < x.elms(); ++i) {
    EXPECT_EQ(x.validIndex(&x[i]), i);
    EXPECT_EQ(reinterpret_cast<UIntPtr>(&x[i]) % 16, 0u);
  }
}

std::vector<Int> Values(const Memx<Item>& x) {
  std::vector<Int> out;
  for (Int i = 0; i < x.elms(); ++i) out.push_back(x[i].v);
  return out;
}

// Subtracting the two comparisons gives -1, 0 or 1 without the overflow that a.v - b.v could have.
Int CompareItem(const Item& a, const Item& b) { return (a.v > b.v) - (a.v < b.v); }
Int CompareItemInt(const Item& a, const Int& b) { return (a.v > b) - (a.v < b); }

} // namespace

TEST(Memx, RemovedSlotsAreReused) {
  Memx<Item> x(4);
  Item& a = x.New();
  a.v = 1;
  Item& b = x.New();
  b.v = 2;
  Item& c = x.New();
  c.v = 3;
  // With false the order is not kept: the last valid element takes the place of the removed one,
  // so A, B, C becomes C, B.
  x.removeValid(0, false);
  EXPECT_EQ(x.elms(), 2);
  EXPECT_EQ(&x[0], &c);
  EXPECT_EQ(&x[1], &b);
  EXPECT_EQ(x.validIndex(&c), 0);
  EXPECT_EQ(x.validIndex(&a), -1);
  Item& n = x.New();
  EXPECT_EQ(&n, &a);  // A's slot, with A's old bytes
  EXPECT_EQ(n.v, 1);
  EXPECT_EQ(x.validIndex(&n), 2);
  ExpectConsistent(x);
}

TEST(Memx, ForeignAndStalePointersAreIgnored) {
  Memx<Item> x(2);
  for (Int i = 0; i < 5; ++i) x.New().v = i;
  Item* gone = &x[1];
  x.removeData(gone, true);
  EXPECT_EQ(Values(x), (std::vector<Int>{0, 2, 3, 4}));
  x.removeData(gone);  // removed, slot not reused yet
  Item outside{};
  x.removeData(&outside);
  x.removeData(reinterpret_cast<Byte*>(&x[2]) + 4);  // into the middle of a body
  x.removeData(nullptr);
  EXPECT_EQ(x.validIndex(&outside), -1);
  EXPECT_EQ(Values(x), (std::vector<Int>{0, 2, 3, 4}));
  ExpectConsistent(x);
}

TEST(Memx, NewAtKeepsHeadersInStep) {
  Memx<Item> x;
  x.NewAt(0).v = 7;
  EXPECT_EQ(Values(x), (std::vector<Int>{7}));
  x.clear();
  x.New().v = 1;  // A
  x.New().v = 2;  // B
  x.NewAt(0).v = 0;
  EXPECT_EQ(Values(x), (std::vector<Int>{0, 1, 2}));
  // Positions outside the range are clamped, so 99 appends and -5 inserts at the front.
  x.NewAt(99).v = 3;
  x.NewAt(-5).v = -1;
  x.NewAt(2).v = 9;
  EXPECT_EQ(Values(x), (std::vector<Int>{-1, 0, 9, 1, 2, 3}));
  ExpectConsistent(x);
}

TEST(Memx, SortMovesTheOrderNotTheElements) {
  std::mt19937 rng(7);
  Memx<Item> x(8);
  std::vector<Item*> addresses;
  for (Int i = 0; i < 300; ++i) {
    Item& it = x.New();
    it.v = Int(rng() % 50);
    addresses.push_back(&it);
  }
  // Odd i keeps the order and even i does not, so the sort starts from an order shaped by both
  // kinds of removal.
  for (Int i = 0; i < 40; ++i) x.removeValid(Int(rng() % x.elms()), i & 1);
  x.sort(CompareItem);
  std::vector<Int> v = Values(x);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  ExpectConsistent(x);
  Int index = -1;
  EXPECT_TRUE(x.binarySearch(v[100], index, CompareItemInt));
  // 260 elements share at most 50 values, so the search may stop at any equal one; the value is
  // compared, not the index.
  EXPECT_EQ(x[index].v, v[100]);
  EXPECT_FALSE(x.binarySearch(1000, index, CompareItemInt));
  // A failed search leaves the insertion position in index; 1000 exceeds every value, so that is
  // the end.
  EXPECT_EQ(index, x.elms());
}

TEST(Memx, SetNumSwapAndRawFiles) {
  Memx<Item> x;
  x.setNum(4);
  for (Int i = 0; i < 4; ++i) x[i].v = i * 10;
  x.swapOrder(0, 3);
  // Index 4 is one past the last element, so this swap must change nothing.
  x.swapOrder(1, 4);
  EXPECT_EQ(Values(x), (std::vector<Int>{30, 10, 20, 0}));
  ExpectConsistent(x);
  x.setNum(2);
  EXPECT_EQ(Values(x), (std::vector<Int>{30, 10}));

  TestStream f;
  EXPECT_TRUE(x.saveRaw(f));
  f.rewind();
  Memx<Item> y;
  EXPECT_TRUE(y.loadRaw(f));
  EXPECT_EQ(Values(y), Values(x));
  // One missing byte makes the load fail, and y must end up empty instead of keeping its earlier
  // or partly read elements.
  f.truncate(f.bytes.size() - 1);
  f.rewind();
  EXPECT_FALSE(y.loadRaw(f));
  EXPECT_EQ(y.elms(), 0);

  TestStream bad;
  // The stream holds a huge element count and no elements; loading must fail without leaving a
  // block allocated.
  bad.putVarUInt(0x7FFFFFFFu);
  bad.rewind();
  Int live = MemoryLiveCount();
  EXPECT_FALSE(y.loadRaw(bad));
  EXPECT_EQ(MemoryLiveCount(), live);
}

TEST(Memx, ReplaceClassStartsOver) {
  static Int live = 0;
  Memx<Item> x;
  x.replaceClass(24, 4, [](Ptr) { ++live; }, [](Ptr) { --live; });
  x.New();
  x.New();
  EXPECT_EQ(live, 2);
  x.removeLast();
  EXPECT_EQ(live, 1);
  x.del();
  EXPECT_EQ(live, 0);
  EXPECT_EQ(x.elmSize(), 24u);
}

TEST(MemxDeath, ZeroElementSize) {
  EXPECT_DEATH(
      {
        _Memx x(0, 8, nullptr, nullptr);
        x.New();
      },
      "Attempting to create an object of zero size in Memx container\\.\n"
      "The container is not initialized or it is abstract and 'replaceClass' hasn't been called\\.");
}
