/*
 * Checks a container that keeps its elements in an inline buffer until they no longer fit, then
 * moves them to one heap block. The tests compare MemoryLiveCount() and data() before and after
 * each step to see which storage is in use. Node counts its live objects to show that construction
 * and destruction balance.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/mem_t.h"
#include "core/memory.h"

using namespace ZR;

namespace {
struct Twelve {
  Int a, b, c;
};
static_assert(sizeof(Twelve) == 12);

struct Node {
  Int id = 5;
  static Int live;
  Node() { ++live; }
  ~Node() { --live; }
};
Int Node::live = 0;
} // namespace

namespace ZR {
template <> struct IsRelocatable<Node> : std::true_type {};
}

TEST(Memt, InlineCapacities) {
  EXPECT_EQ((Memt<Byte>().maxElms()), 65536);
  EXPECT_EQ((Memt<Int>().maxElms()), 16384);
  EXPECT_EQ((Memt<Long>().maxElms()), 8192);
  // Capacity is the buffer's bytes divided by the element size, rounded down: 65536 / 12 gives
  // 5461, and 1024 / 12 gives 85.
  EXPECT_EQ((Memt<Twelve>().maxElms()), 5461);
  EXPECT_EQ((Memt<Twelve, 1024>().maxElms()), 85);
  EXPECT_EQ((Memt<Int, 1024>().maxElms()), 256);
}

TEST(Memt, OverflowsToTheHeapAndBack) {
  Memt<Twelve> t;
  Int live = MemoryLiveCount();
  t.setNum(5461);
  EXPECT_EQ(MemoryLiveCount(), live);
  Twelve* inline_data = t.data();
  EXPECT_EQ(reinterpret_cast<UIntPtr>(inline_data) % 16, 0u);
  for (Int i = 0; i < t.elms(); ++i) t[i] = {i, -i, 2 * i};
  t.New() = {1, 2, 3};
  EXPECT_EQ(MemoryLiveCount(), live + 1);
  EXPECT_EQ(t.maxElms(), 8192);
  EXPECT_NE(t.data(), inline_data);
  EXPECT_EQ(t[5460].c, 2 * 5460);  // the inline elements were carried over
  EXPECT_EQ(t[5461].b, 2);
  t.setNum(3);  // shrinking keeps the storage
  EXPECT_EQ(t.maxElms(), 8192);
  t.del();
  EXPECT_EQ(MemoryLiveCount(), live);
  EXPECT_EQ(t.maxElms(), 5461);
  EXPECT_EQ(t.data(), inline_data);
  t(20).a = 4;
  EXPECT_EQ(t.elms(), 21);
}

TEST(Memt, ConstructsOnGrowthAndDestructsOnShrink) {
  {
    using SmallNodes = Memt<Node, 64>;
    SmallNodes t;
    t.setNum(3);
    EXPECT_EQ(Node::live, 3);
    EXPECT_EQ(t[2].id, 5);
    // 64 bytes hold 16 four-byte Nodes, so 20 forces the move; the three existing Nodes must not
    // be counted twice.
    t.setNum(20);  // beyond the inline buffer
    EXPECT_EQ(Node::live, 20);
    t.setNum(2);
    EXPECT_EQ(Node::live, 2);
  }
  EXPECT_EQ(Node::live, 0);
}

TEST(MemtDeath, NegativeIndex) {
  using SmallInts = Memt<Int, 64>;
  EXPECT_DEATH(
      {
        SmallInts t;
        t(-1);
      },
      "i<0 inside 'Memt\\.operator\\(\\)\\(Int i\\)'");
}
