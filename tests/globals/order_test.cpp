// The order of construction and destruction, read from the marks each
// placed row leaves: built in the table's order before the entry point,
// destroyed in the reverse order at exit.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "globals/globals_start.h"

namespace ZR {
namespace {

std::string Names(const GlobalRow* rows, Int count) {
  std::string s;
  for (Int i = 0; i < count; i++) s += std::string(i ? " " : "") + GlobalRows[Int(rows[i])].name;
  return s;
}

TEST(GlobalOrder, EveryPlacedRowIsBuiltOnceInTheTablesOrder) {
  const GlobalMarkLog& marks = AtStart.marks;
  std::string expected;
  for (Int row = 0; row < Int(GlobalRow::Num); row++)
    if (GlobalRows[row].state == GlobalState::placed) expected += std::string(expected.empty() ? "" : " ") + GlobalRows[row].name;
  EXPECT_EQ(Names(marks.built, marks.builtCount), expected);
  EXPECT_EQ(marks.goneCount, 0);
}

// A row the table does not call placed (not built yet, constant, or with no
// object) leaves no mark: the issue that builds it switches it on.
TEST(GlobalOrder, RowsNotPlacedLeaveNoMark) {
  const GlobalMarkLog& marks = AtStart.marks;
  for (Int i = 0; i < marks.builtCount; i++) {
    const GlobalRowInfo& row = GlobalRows[Int(marks.built[i])];
    EXPECT_EQ(row.state, GlobalState::placed) << row.name << " left a mark";
  }
}

// At exit every mark goes, in the reverse of the order they came; the check
// runs after every placed global is gone, from an object built before all.
Bool CheckAtExit = false;

struct ExitCheck {
  ~ExitCheck() {
    if (!CheckAtExit) return;
    const GlobalMarkLog& marks = GlobalMarks;
    Bool reverse = marks.goneCount == marks.builtCount;
    for (Int i = 0; reverse && i < marks.goneCount; i++) reverse = marks.gone[i] == marks.built[marks.builtCount - 1 - i];
    if (reverse) std::fprintf(stderr, "destroyed in reverse order (%d rows)\n", int(marks.goneCount));
    else std::fprintf(stderr, "destroyed out of order: %s\n", Names(marks.gone, marks.goneCount).c_str());

  }
};
ExitCheck ExitChecker __attribute__((init_priority(GlobalFirstPriority - 1)));

TEST(GlobalOrder, ExitDestroysInTheReverseOrder) {
  Int rows = AtStart.marks.builtCount;
  EXPECT_EXIT(
      {
        CheckAtExit = true;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "destroyed in reverse order \\(" + std::to_string(rows) + " rows\\)");
}

} // namespace
} // namespace ZR
