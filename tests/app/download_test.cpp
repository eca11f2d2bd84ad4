#include <gtest/gtest.h>

#include "app/download.h"

using namespace ZR;

// No transfer is ever started: the record is built idle, and stopping and
// deleting it (twice over) leaves it idle with nothing held; the sanitizer
// build reports anything leaked.
TEST(Download, ConstructedStoppedAndDeletedStaysIdle) {
  Download d;
  EXPECT_EQ(d.state, Download::Idle);
  EXPECT_EQ(d.data, nullptr);
  EXPECT_EQ(d.size, 0);
  d.stop();
  d.del(0);
  d.del(-1);
  EXPECT_EQ(d.state, Download::Idle);
  EXPECT_EQ(d.data, nullptr);
}
