/*
 * Tests a container whose block always matches its element count, so a change of size reallocates
 * and an empty container owns no block. The live allocation count shows when a block is taken or
 * freed. Logged records constructions and destructions in static lists, which the order test
 * clears between steps.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/mem_s.h"
#include "core/memory.h"

using namespace ZR;

namespace {
struct Logged {
  Int id = -1;
  static std::vector<Int> news, dels;
  Logged() { news.push_back(id); }
  ~Logged() { dels.push_back(id); }
};
std::vector<Int> Logged::news, Logged::dels;
} // namespace

namespace ZR {
// Opts Logged in to raw moves, so reallocation need not construct or destruct elements and the
// logs show just real additions and removals.
template <> struct IsRelocatable<Logged> : std::true_type {};
}

TEST(Mems, SizeChangesReallocateExactly) {
  Mems<Int> m;
  Int live = MemoryLiveCount();
  m.setNum(3);
  EXPECT_EQ(MemoryLiveCount(), live + 1);
  for (Int i = 0; i < 3; ++i) m[i] = i + 1;
  Int* block = m.data();
  m.setNum(3);  // same count: same block
  EXPECT_EQ(m.data(), block);
  m.setNum(5);
  EXPECT_EQ(m.elms(), 5);
  EXPECT_EQ(m[2], 3);
  // A negative count acts as zero, and the block is freed.
  m.setNum(-2);
  EXPECT_EQ(m.elms(), 0);
  EXPECT_EQ(m.data(), nullptr);
  EXPECT_EQ(MemoryLiveCount(), live);
  // Access past the end grows the container to index + 1 elements.
  m(4) = 9;
  EXPECT_EQ(m.elms(), 5);
  EXPECT_EQ(m[4], 9);
}

TEST(Mems, RemoveKeepsTheOthersInOrder) {
  Mems<Int> m;
  m.setNum(4);
  for (Int i = 0; i < 4; ++i) m[i] = i;
  m.remove(4);
  m.remove(-1);
  EXPECT_EQ(m.elms(), 4);
  m.remove(1);
  ASSERT_EQ(m.elms(), 3);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[1], 2);
  EXPECT_EQ(m[2], 3);
  m.remove(0);
  m.remove(0);
  m.remove(0);
  EXPECT_EQ(m.data(), nullptr);
}

TEST(Mems, ConstructsAndDestructsInTheirOrder) {
  Logged::news.clear();
  Logged::dels.clear();
  {
    Mems<Logged> m;
    m.setNum(4);
    EXPECT_EQ(Logged::news.size(), 4u);
    for (Int i = 0; i < 4; ++i) m[i].id = i;
    m.setNum(1);  // shrinking: first removed to last
    EXPECT_EQ(Logged::dels, (std::vector<Int>{1, 2, 3}));
    EXPECT_EQ(m[0].id, 0);
    Logged::dels.clear();
    // New elements start with id -1, so they are numbered here to be recognisable in dels.
    m.setNum(3);
    m[1].id = 1;
    m[2].id = 2;
    m.remove(1);
    EXPECT_EQ(Logged::dels, (std::vector<Int>{1}));
    Logged::dels.clear();
  }
  // Removing index 1 left ids 0 and 2.
  EXPECT_EQ(Logged::dels, (std::vector<Int>{2, 0}));  // del: last to first
}

TEST(MemsDeath, NegativeIndex) {
  EXPECT_DEATH(
      {
        Mems<Int> m;
        m(-1);
      },
      "i<0 inside 'Mems\\.operator\\(\\)\\(Int i\\)'");
}
