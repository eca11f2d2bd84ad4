// List selection actions: one table over the modifier keys, the selection
// mode and the cursor, then the rules that keep selections empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/keyboard.h"
#include "gui/list.h"

namespace ZR {
namespace {

// Drives a selectable list of six rows through select and selectOnly and checks the returned flag,
// the sorted selection, the cursor and how often selChanging ran. The fixture builds the list,
// hooks a counter to selChanging and attaches the rows; each test then sets up state and makes its
// calls. Modifier keys are read from the global Keyboard, not passed as arguments, so a test sets
// them before calling select and TearDown clears them for whatever runs next.
struct Row {
  Str rowText;
  Int n;
};

}  // namespace
// A template can't be specialised from inside the unnamed namespace, so that namespace is closed
// before this line and reopened after it. Row stays visible here because unnamed members are
// reachable from the enclosing namespace.
template <> struct IsRelocatable<Row> : std::true_type {};
namespace {

struct SelectFixture : ::testing::Test {
  List<Row> list;
  Row rows[6] = {};
  Int changing = 0;
  void SetUp() override {
    list.create();
    list.flags |= LIST_SELECTABLE;
    // The lambda captures nothing; the counter reaches it through selChangingUser.
    list.selChanging = [](Ptr u) { ++*static_cast<Int*>(u); };
    list.selChangingUser = &changing;
    list.setData(rows, 6);
  }
  void TearDown() override { Keyboard.ctrl = Keyboard.shift = Keyboard.alt = false; }
  // Sorted copy, so the expected vectors don't depend on the order in which elements were added.
  std::vector<Int> selection() const {
    std::vector<Int> v(list.sel.begin(), list.sel.end());
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(SelectFixture, ActionsByModifierKeys) {
  // before and cursor are the starting state, vis, dir and pressed the arguments of select, the
  // rest the expected outcome. In the wrapping row the cursor is 4, the target 1 and dir 1, so the
  // range runs 4, 5, 0, 1 and sorts to {0, 1, 4, 5}.
  struct Case {
    CChar8* name;
    Bool ctrl, shift, alt;
    std::vector<Int> before;
    Int cursor, vis, dir;
    Bool pressed;
    std::vector<Int> after;
    Int cursorAfter;
    Bool changed;
    Int pending;
  };
  const Case cases[] = {
      {"plain click", 0, 0, 0, {1, 2}, 0, 4, 0, true, {4}, 4, true, -1},
      {"press on one of three selected waits", 0, 0, 0, {1, 2, 3}, 0, 2, 0, true, {1, 2, 3}, 2, false, 2},
      {"keys on a selected one select it alone", 0, 0, 0, {1, 2, 3}, 0, 2, 0, false, {2}, 2, true, -1},
      {"Shift+click two below adds three", 0, 1, 0, {}, 1, 3, 0, true, {1, 2, 3}, 3, true, -1},
      {"Shift+Down adds the next", 0, 1, 0, {2}, 2, 3, 1, false, {2, 3}, 3, true, -1},
      {"Shift+click above, both ends", 0, 1, 0, {}, 4, 2, 0, true, {2, 3, 4}, 2, true, -1},
      {"Shift range wraps when dir points away", 0, 1, 0, {}, 4, 1, 1, false, {0, 1, 4, 5}, 1, true, -1},
      {"Shift without a cursor adds one", 0, 1, 0, {}, -1, 3, 0, true, {3}, 3, true, -1},
      {"Ctrl toggles on", 1, 0, 0, {1}, 0, 3, 0, true, {1, 3}, 3, true, -1},
      {"Ctrl toggles off", 1, 0, 0, {1, 3}, 0, 3, 0, true, {1}, 3, true, -1},
      {"Ctrl without a press does nothing", 1, 0, 0, {1}, 0, 3, 0, false, {1}, 0, false, -1},
      {"Alt removes", 0, 0, 1, {1, 3}, 0, 3, 0, true, {1}, 3, true, -1},
      {"Alt on an unselected one", 0, 0, 1, {1}, 0, 3, 0, true, {1}, 3, false, -1},
      {"Alt+Shift removes a range", 0, 1, 1, {0, 1, 2, 3, 4}, 1, 3, 0, true, {0, 4}, 3, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keyboard.ctrl = c.ctrl, Keyboard.shift = c.shift, Keyboard.alt = c.alt;
    list.sel.clear();
    // Filled directly rather than through select, so the setup neither moves the cursor nor counts
    // as a change.
    for (Int a : c.before) list.sel.New() = a;
    list.cursor = c.cursor;
    // One list serves the whole table, and the waiting press leaves 2 here, so this must be reset
    // per row.
    list.pendingElm = -1;
    changing = 0;
    EXPECT_EQ(list.select(c.vis, c.dir, c.pressed, 0), c.changed);
    EXPECT_EQ(selection(), c.after);
    EXPECT_EQ(list.cursor, c.cursorAfter);
    EXPECT_EQ(list.pendingElm, c.pending);
    EXPECT_EQ(changing, c.changed ? 1 : 0);  // once per action, ranges included
  }
}

TEST_F(SelectFixture, HoveringTouchOnlyHighlights) {
  list.cursor = 0;
  EXPECT_FALSE(list.select(3, 0, false, 7));
  EXPECT_EQ(list.highlight, 3);
  EXPECT_EQ(list.cursor, 0);
  EXPECT_TRUE(list.sel.elms() == 0);
}

TEST_F(SelectFixture, RowTextRowsTakeTheCursorButNoSelection) {
  // Offset 0 is rowText, the first member of Row; reordering Row would break this. Row 3 keeps an
  // empty text and so stays selectable.
  list.rowTextOffset = 0;
  rows[2].rowText = u"Group";
  EXPECT_FALSE(list.select(2, 0, true, 0));
  EXPECT_EQ(list.cursor, 2);
  EXPECT_EQ(list.sel.elms(), 0);
  EXPECT_TRUE(list.select(3, 0, true, 0));
  EXPECT_EQ(selection(), std::vector<Int>{3});
}

// Without LIST_SELECTABLE the selection stays empty: the only call empties
// one the application set.
TEST_F(SelectFixture, UnselectableListOnlyEmptiesASelection) {
  list.flags &= ~UInt(LIST_SELECTABLE);
  Keyboard.shift = true;
  EXPECT_FALSE(list.select(3, 0, true, 0));
  EXPECT_EQ(list.cursor, 3);
  EXPECT_EQ(changing, 0);
  list.sel.New() = 1;
  EXPECT_TRUE(list.select(4, 0, true, 0));
  EXPECT_EQ(list.sel.elms(), 0);
  EXPECT_EQ(changing, 1);
}

TEST_F(SelectFixture, SelectOnlyTheSameElementChangesNothing) {
  EXPECT_TRUE(list.selectOnly(2));
  EXPECT_FALSE(list.selectOnly(2));
  EXPECT_EQ(changing, 1);
  // -1 selects nothing, so the first call empties the selection and the second finds it already
  // empty.
  EXPECT_TRUE(list.selectOnly(-1));
  EXPECT_FALSE(list.selectOnly(-1));
  EXPECT_EQ(changing, 2);
}

} // namespace
} // namespace ZR
