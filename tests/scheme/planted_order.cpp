// Planted faults for the test scheme's own check (tests/scheme/check.sh):
// tests that pass alone and fail only in some orders, or only when their
// process runs them a second time. Never part of a test folder's run.
#include <gtest/gtest.h>

namespace {
int shared = 0;  // left set by one test, expected clear by another
int runs = 0;    // a tally that only a second run in the process sees
}  // namespace

TEST(Planted, LeavesStateBehind) { shared = 1; }

TEST(Planted, ExpectsNothingLeftBehind) { EXPECT_EQ(shared, 0); }

TEST(Planted, LeansOnItsOwnFirstRun) { EXPECT_EQ(++runs, 1); }
