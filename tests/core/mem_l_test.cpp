/*
 * Tests a linked list whose elements stay in their nodes, so reordering changes links and leaves
 * element addresses valid. Most tests build a list with Fill, change it and compare the result of
 * Values, which walks the links in both directions and also checks the stored count. A damaged
 * back link or count therefore fails even where the forward order is right.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/mem_l.h"
#include "mem_test_stream.h"

using namespace ZR;

namespace {

std::vector<Int> Values(const Meml<Int>& l) {
  std::vector<Int> out;
  for (MemlNode* n = l.first(); n; n = n->next()) out.push_back(Meml<Int>::Data(n));
  // Walking back must give the same list.
  std::vector<Int> back;
  // Each value goes in at the front, so a walk from last to first yields forward order.
  for (MemlNode* n = l.last(); n; n = n->prev()) back.insert(back.begin(), Meml<Int>::Data(n));
  EXPECT_EQ(out, back);
  EXPECT_EQ(Int(out.size()), l.elms());
  return out;
}

void Fill(Meml<Int>& l, Int n) {
  l.del();
  for (Int i = 0; i < n; ++i) l.New() = i;
}

Int CompareInt(const Int& a, const Int& b) { return (a > b) - (a < b); }

} // namespace

TEST(Meml, IndexingFromBothEnds) {
  Meml<Int> l;
  Fill(l, 7);
  for (Int i = 0; i < 7; ++i) EXPECT_EQ(*l[i], i);
  // Indexing gives a pointer, and null outside the range.
  EXPECT_EQ(l[7], nullptr);
  EXPECT_EQ(l[-1], nullptr);
}

TEST(Meml, InsertAndRemove) {
  Meml<Int> l;
  Fill(l, 3);
  // From 0 1 2 the inserts give 10 0 1 2, then 10 0 11 1 2; index 99 appends 12 and index -3 puts
  // 13 at the front.
  l.NewAt(0) = 10;
  l.NewAt(2) = 11;
  l.NewAt(99) = 12;
  l.NewAt(-3) = 13;
  EXPECT_EQ(Values(l), (std::vector<Int>{13, 10, 0, 11, 1, 2, 12}));
  EXPECT_EQ(l.NewBefore(nullptr), nullptr);
  // Indexes refer to the list as it stands after the previous removal: 13 goes first, then 12 at
  // index 5, while index 9 does nothing. l[1] is then the element 0.
  l.remove(0);
  l.remove(5);
  l.remove(9);
  l.removeData(l[1]);
  Int outside = 0;
  l.removeData(&outside);
  l.removeData(nullptr);
  EXPECT_EQ(Values(l), (std::vector<Int>{10, 11, 1, 2}));
  l.setNum(2);
  EXPECT_EQ(Values(l), (std::vector<Int>{10, 11}));
  l.setNum(3);
  EXPECT_EQ(l.elms(), 3);
}

TEST(Meml, InsertingBeforeTheFrontOfAnEmptyListAppends) {
  for (Int i : {-5, -1, 0, 3}) {
    Meml<Int> l;
    l.NewAt(i) = 7;
    EXPECT_EQ(Values(l), (std::vector<Int>{7})) << i;
    EXPECT_EQ(l.first(), l.last());
    l.NewAt(i) = 8;  // at the front, or appended past the end
    EXPECT_EQ(Values(l), (i <= 0 ? std::vector<Int>{8, 7} : std::vector<Int>{7, 8})) << i;
  }
}

TEST(Meml, SwapOrderRelinksAnyPair) {
  struct Case {
    Int a, b;
    std::vector<Int> expect;
  } cases[] = {
      {0, 1, {1, 0, 2, 3, 4}}, {1, 0, {1, 0, 2, 3, 4}}, {3, 4, {0, 1, 2, 4, 3}}, {0, 4, {4, 1, 2, 3, 0}},
      {1, 3, {0, 3, 2, 1, 4}}, {4, 2, {0, 1, 4, 3, 2}}, {2, 2, {0, 1, 2, 3, 4}}, {0, 5, {0, 1, 2, 3, 4}},
  };
  for (const Case& k : cases) {
    Meml<Int> l;
    Fill(l, 5);
    Int* a = l[k.a];
    l.swapOrder(k.a, k.b);
    EXPECT_EQ(Values(l), k.expect) << k.a << "," << k.b;
    // The pair 0, 5 is out of range and swaps nothing, so there is no element at k.b to compare.
    if (a && k.b < 5) {
      EXPECT_EQ(l[k.b], a);  // the element moved, not its bytes
    }
  }
  Meml<Int> two;
  Fill(two, 2);
  two.swapOrder(0, 1);
  EXPECT_EQ(Values(two), (std::vector<Int>{1, 0}));
}

TEST(Meml, SortRelinksNodes) {
  std::mt19937 rng(3);
  Meml<Int> l;
  for (Int i = 0; i < 500; ++i) l.New() = Int(rng() % 100);
  std::vector<Int> expect = Values(l);
  std::sort(expect.begin(), expect.end());
  // A pointer taken before the sort must still reach the same value afterwards, which would fail
  // if values were copied between nodes.
  Int* some = l[17];
  Int value = *some;
  l.sort(CompareInt);
  EXPECT_EQ(Values(l), expect);
  EXPECT_EQ(*some, value);
}

TEST(Meml, RawFiles) {
  Meml<Int> l;
  Fill(l, 4);
  TestStream f;
  EXPECT_TRUE(l.saveRaw(f));
  f.rewind();
  Meml<Int> m;
  EXPECT_TRUE(m.loadRaw(f));
  EXPECT_EQ(Values(m), Values(l));
  // Of the 17 bytes, this leaves the count, one whole element and part of the second; the load
  // must also drop the four elements m already held.
  f.truncate(8);
  f.rewind();
  EXPECT_FALSE(m.loadRaw(f));
  EXPECT_EQ(m.elms(), 0);
  m.setNum(2);
  m.copyFrom(nullptr);
  EXPECT_EQ(Values(m), (std::vector<Int>{0, 0}));
}
