#include <gtest/gtest.h>

#include "core/memory.h"

using namespace ZR;

TEST(Memory, NonPositiveSizesYieldNullAndCountNothing) {
  Int start = MemoryLiveCount();
  EXPECT_EQ(Alloc(0), nullptr);
  EXPECT_EQ(Alloc(-5), nullptr);
  EXPECT_EQ(MemoryLiveCount(), start);
  Ptr p = Alloc(16);
  EXPECT_NE(p, nullptr);
  Free(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(MemoryLiveCount(), start);
}
