// List data: attaching with visibility flags, the index maps, sorting and
// its level state, icon layout and the index and range queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/mem_b.h"
#include "core/mem_l.h"
#include "gui/gui.h"
#include "gui/gui_objs.h"
#include "gui/list.h"
#include "gui/region.h"
#include "tools/gui/gui_objs_writer.h"

namespace ZR {
namespace {

struct Item {
  Str name;
  Int n;
  UInt group;
  Image* image;
};
}  // namespace
template <> struct IsRelocatable<Item> : std::true_type {};
namespace {

std::vector<Int> VisOrder(const _List& l) {
  std::vector<Int> v;
  for (Int i = 0; i < l.visibleElms; i++) v.push_back(l.visToAbs(i));
  return v;
}

// A list over items with a "name" and an "n" column.
struct ListFixture : ::testing::Test {
  List<Item> list;
  Item items[6] = {{u"delta", 3, 0, nullptr}, {u"alpha", 1, 0, nullptr}, {u"Charlie", 2, 1, nullptr},
                   {u"bravo", 2, 1, nullptr}, {u"alpha", 0, 2, nullptr}, {u"echo", 5, 2, nullptr}};
  void SetUp() override {
    list.create();
    ListColumn cols[2] = {ListColumn(MEMBER_STR, offsetof(Item, name), sizeof(Str), 0.3f, u"name"),
                          ListColumn(MEMBER_INT, offsetof(Item, n), sizeof(Int), 0.1f, u"n")};
    list.setColumns(cols, 2);
  }
};

TEST_F(ListFixture, VisibilityFlagsBuildInverseMaps) {
  struct Case {
    CChar8* name;
    std::vector<Bool> flags;  // none: every element shown
    Bool useFlags;
    std::vector<Int> visToAbs;
  };
  const Case cases[] = {
      {"no flags", {}, false, {0, 1, 2, 3, 4, 5}},
      {"every element hidden", {0, 0, 0, 0, 0, 0}, true, {}},
      {"some hidden", {1, 0, 1, 0, 0, 1}, true, {0, 2, 5}},
      {"fewer flags: the rest hidden", {0, 1}, true, {1}},
      // Flags past the elements must not count: the maps would have
      // unwritten entries.
      {"more flags than elements", {1, 1, 0, 0, 0, 0, 1, 1, 1}, true, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bool flags[16];
    for (size_t i = 0; i < c.flags.size(); i++) flags[i] = c.flags[i];
    if (c.useFlags) list.setData(items, 6, Memp<Bool>(flags, Int(c.flags.size())));
    else list.setData(items, 6);
    EXPECT_EQ(list.elms, 6);
    EXPECT_EQ(VisOrder(list), c.visToAbs);
    for (Int a = 0; a < 6; a++) {
      Int v = list.absToVis(a);
      if (v >= 0) EXPECT_EQ(list.visToAbs(v), a);
      else EXPECT_TRUE(c.useFlags && (size_t(a) >= c.flags.size() || !c.flags[a])) << a;
    }
    EXPECT_EQ(list.visToAbs(Int(c.visToAbs.size())), -1);
    EXPECT_EQ(list.visData(-1), nullptr);
  }
}

TEST_F(ListFixture, AttachingAgainKeepsOrDropsSelectionAndCursor) {
  Int selChanging = 0;
  list.selChanging = [](Ptr u) { ++*static_cast<Int*>(u); };
  list.selChangingUser = &selChanging;
  list.setData(items, 6);
  list.sel.New() = 1, list.sel.New() = 5, list.sel.New() = 3;
  list.cursor = 4;
  Bool flags[6] = {1, 1, 1, 0, 1, 1};

  list.setData(items, 5, Memp<Bool>(flags, 5), true);  // element 5 gone, 3 hidden
  std::vector<Int> sel(list.sel.begin(), list.sel.end());
  std::sort(sel.begin(), sel.end());
  EXPECT_EQ(sel, (std::vector<Int>{1, 3}));  // hidden but kept
  EXPECT_EQ(list.cursor, -1);                // 4 is not below the 4 shown
  list.cursor = 2;
  list.setData(items, 6, {}, true);
  EXPECT_EQ(list.cursor, 2);

  list.setData(items, 6);
  EXPECT_EQ(list.sel.elms(), 0);
  EXPECT_EQ(list.cursor, -1);
  EXPECT_EQ(selChanging, 0);
}

TEST_F(ListFixture, ContainersGiveTheSameAddresses) {
  Memb<Item> memb;
  Meml<Item> meml;
  for (const Item& it : items) memb.New() = it, meml.New() = it;
  list.setData(memb);
  EXPECT_EQ(list.absData(2), &memb[2]);
  list.setData(meml);
  EXPECT_EQ(list.absData(2), meml[2]);
  list.sortBy(0, 0);
  EXPECT_EQ(list.visData(0), meml[1]);  // the first "alpha"
  EXPECT_EQ(list.visData(5), meml[5]);  // "echo" stays last
  EXPECT_EQ(list.absData(6), nullptr);
  list.setData(items, 6);
  EXPECT_EQ(list.absData(3), &items[3]);
}

// Equal names keep the container order in both directions; the cursor
// follows its element.
TEST_F(ListFixture, SortingKeepsContainerOrderOfEqualsAndFollowsTheCursor) {
  list.setData(items, 6);
  list.cursor = list.absToVis(3);
  list.sortBy(0, 0);
  EXPECT_EQ(VisOrder(list), (std::vector<Int>{1, 4, 3, 2, 0, 5}));
  EXPECT_EQ(list.visToAbs(list.cursor), 3);
  list.sortBy(0, -1);
  EXPECT_EQ(VisOrder(list), (std::vector<Int>{5, 0, 2, 3, 1, 4}));
  list.sortBy(1, 0);  // by n, then name descending
  EXPECT_EQ(VisOrder(list), (std::vector<Int>{4, 1, 2, 3, 0, 5}));
  list.flags |= LIST_GROUP_SORT;
  list.groupOffset = offsetof(Item, group);
  list.sortBy(1, 1);  // groups first, then n descending
  EXPECT_EQ(VisOrder(list), (std::vector<Int>{0, 1, 2, 3, 5, 4}));
}

TEST_F(ListFixture, SortLevelsFollowEachRequest) {
  ListColumn cols[4];
  list.setColumns(cols, 4);
  struct Step {
    Int col, reverse;
    Int P, S, T;
    Bool p, s, t;
  };
  const Step steps[] = {
      {0, -1, 0, -1, -1, false, false, false},  // a new column sorts ascending
      {0, -1, 0, -1, -1, true, false, false},   // again: flips
      {1, -1, 1, 0, -1, false, true, false},
      {0, -1, 0, 1, -1, true, false, false},    // the secondary returns with its own direction
      {2, 1, 2, 0, 1, true, true, false},
      {1, -1, 1, 2, 0, false, true, true},      // the tertiary too
      {3, 0, 3, 1, 2, false, false, true},
      {9, 1, 3, 1, 2, false, false, true},      // no such column: nothing
      {1, 1, 1, 3, 2, true, false, true},       // a secondary with a direction takes it
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "sortBy(" << s.col << ", " << s.reverse << ")");
    list.sortBy(s.col, s.reverse);
    EXPECT_EQ(list.sortColumn[0], s.P);
    EXPECT_EQ(list.sortColumn[1], s.S);
    EXPECT_EQ(list.sortColumn[2], s.T);
    EXPECT_EQ(list.sortReverse[0], s.p);
    EXPECT_EQ(list.sortReverse[1], s.s);
    EXPECT_EQ(list.sortReverse[2], s.t);
  }
}

TEST_F(ListFixture, ClearDataQuietCallsNothing) {
  Int calls = 0;
  list.selChanging = [](Ptr u) { ++*static_cast<Int*>(u); };
  list.selChangingUser = &calls;
  list.setData(items, 6);
  list.sel.New() = 2;
  list.clearData(true);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(list.elms, 0);
  EXPECT_EQ(list.visibleElms, 0);
  EXPECT_EQ(list.sel.elms(), 0);
  EXPECT_EQ(list.visData(0), nullptr);
  list.setData(items, 6);
  list.sel.New() = 2;
  list.clearData(false);
  EXPECT_EQ(calls, 1);
}

TEST_F(ListFixture, ZoomAndRowHeightLimits) {
  list.setData(items, 6);
  list.zoom(10);
  EXPECT_FLOAT_EQ(list.zoom(), 1.44f);
  EXPECT_FLOAT_EQ(list.elmHeight(), 0.05f * 1.44f);
  list.zoom(0.1f);
  EXPECT_NEAR(list.zoom(), 0.5787f, 1e-4f);
  list.zoom(1);
  // Rows of no height hold nothing, and the content is just the header.
  list.elmHeight(-1);
  EXPECT_EQ(list.baseElmHeight, 0);
  EXPECT_EQ(list.indexAt(Vec2(0.1f, -0.06f)), -1);
  EXPECT_FLOAT_EQ(list._rect.h(), list.headerHeight);
  list.elmHeight(0.05f);
  EXPECT_FLOAT_EQ(list._rect.h(), list.headerHeight + 6 * 0.05f);
  EXPECT_FLOAT_EQ(list._rect.w(), 0.4f);
}

// Rows below the header row: index at a point and the range a context shows.
TEST_F(ListFixture, IndexAndVisibleRangeInListView) {
  list.setData(items, 6);
  GuiParentContext ctx;
  ctx.clientRect = ctx.clip = Rect(0, -0.3f, 1, 0);
  struct Case { Flt offsetY; Int first, last; } cases[] = {{0, 0, 4}, {0.11f, 2, 5}, {-0.2f, 0, 0}};
  for (const Case& c : cases) {
    ctx.offset = Vec2(0, c.offsetY);
    Int first, last;
    list.visibleRange(first, last, &ctx);
    EXPECT_EQ(first, c.first) << c.offsetY;
    EXPECT_EQ(last, c.last) << c.offsetY;
  }
  ctx.offset = Vec2(0, 0);
  EXPECT_EQ(list.indexAt(Vec2(0.2f, -0.06f), &ctx), 0);
  EXPECT_EQ(list.indexAt(Vec2(0.2f, -0.11f), &ctx), 1);
  EXPECT_EQ(list.indexAt(Vec2(0.2f, -0.01f), &ctx), -1);  // the header row
  EXPECT_EQ(list.indexAt(Vec2(0.2f, -0.4f), &ctx), -1);   // past the last row
  EXPECT_EQ(list.elmAt(Vec2(0.2f, -0.11f), &ctx), &items[1]);
  list.columnsHidden = true;
  EXPECT_EQ(list.indexAt(Vec2(0.2f, -0.01f), &ctx), 0);
}

// Icons of 0.1 x 0.1 in a list 0.4 wide: four to a row, a new group on a new
// row, one too wide on its own row; vertical flow fills columns.
TEST_F(ListFixture, IconFlowsAndGroupBreaks) {
  Item many[10];
  for (Int i = 0; i < 10; i++) many[i] = {u"x", i, UInt(i < 3 ? 0 : 1), nullptr};
  list.iconExtra = Vec2(0.1f, 0.1f);
  list.viewMode = LIST_VIEW_ICONS;
  list.setData(many, 10);
  ASSERT_NE(list.iconRects, nullptr);
  EXPECT_NEAR(list.iconRects[4].min.x, 0.0f, 1e-6f);  // the fifth starts row 2
  EXPECT_NEAR(list.iconRects[4].max.y, -0.1f, 1e-6f);
  GuiParentContext ctx;
  ctx.offset = Vec2(0, 0);
  Flt top = -list.headerHeight;
  EXPECT_EQ(list.indexAt(Vec2(0.15f, top - 0.15f), &ctx), 5);
  EXPECT_EQ(list.indexAt(Vec2(0.35f, top - 0.25f), &ctx), -1);  // row 3 holds only 8 and 9

  list.flags |= LIST_GROUP_SORT | LIST_GROUP_BREAK;
  list.groupOffset = offsetof(Item, group);
  list.layout();
  for (Int i = 1; i < 10; i++)
    if (list.iconRects[i].max.y == list.iconRects[i - 1].max.y) { EXPECT_EQ(many[i].group, many[i - 1].group) << i; }
  EXPECT_NEAR(list.iconRects[3].min.x, 0.0f, 1e-6f);  // group 1 starts a row

  list.flags &= ~UInt(LIST_GROUP_BREAK);
  list.iconExtra = Vec2(0.5f, 0.1f);  // wider than the list
  list.layout();
  for (Int i = 0; i < 10; i++) EXPECT_NEAR(list.iconRects[i].min.x, 0.0f, 1e-6f) << i;

  list.iconExtra = Vec2(0.1f, 0.1f);
  list.iconsVertical = true;
  list.layout();
  EXPECT_NEAR(list.iconRects[2].min.x, 0.2f, 1e-6f);  // no height to fill: one per column
  EXPECT_EQ(list.indexAt(Vec2(0.25f, top - 0.05f), &ctx), 2);
}

// The image column's header switches the view; others sort only while sortable.
TEST_F(ListFixture, HeaderPressSortsOrSwitchesView) {
  ListColumn cols[2] = {ListColumn(MEMBER_STR, offsetof(Item, name), sizeof(Str), 0.3f, u"name"),
                        ListColumn(MEMBER_IMAGE_PTR, offsetof(Item, image), sizeof(Ptr), 0.1f, u"icon")};
  list.setColumns(cols, 2);
  list.setData(items, 6);
  EXPECT_EQ(list.imageColumn, 1);
  _List::HeaderPressed(&list.columns[1]);
  EXPECT_EQ(list.viewMode, LIST_VIEW_ICONS);
  _List::HeaderPressed(&list.columns[1]);
  EXPECT_EQ(list.viewMode, LIST_VIEW_LIST);
  list.flags &= ~UInt(LIST_SORTABLE);
  _List::HeaderPressed(&list.columns[0]);
  EXPECT_EQ(list.sortColumn[0], -1);
  list.flags |= LIST_SORTABLE;
  _List::HeaderPressed(&list.columns[0]);
  EXPECT_EQ(list.sortColumn[0], 0);
  EXPECT_EQ(VisOrder(list), (std::vector<Int>{1, 4, 3, 2, 0, 5}));
}

TEST_F(ListFixture, CopyHasItsOwnMapsAndColumns) {
  list.setData(items, 6);
  list.sortBy(0, 0);
  List<Item> copy;
  static_cast<_List&>(copy) = list;
  list.clearData(true);
  EXPECT_EQ(VisOrder(copy), (std::vector<Int>{1, 4, 3, 2, 0, 5}));
  ASSERT_EQ(copy.columns.elms(), 2);
  EXPECT_EQ(copy.columns[0].parent, &copy);
  EXPECT_EQ(copy.visData(0), &items[1]);
}

// A list's record is the base record: in every file version a list comes
// back as a list inside its region; a file cut inside the list's record
// leaves the set empty.
TEST(ListRecord, LoadsAsAListInItsRegionOrEmptiesTheSet) {
  Region region;
  region.create();
  region.rect(Rect(-0.5f, -0.5f, 0.5f, 0.5f));
  _List saved;
  saved.create();
  saved.desc(u"rows");
  saved.rect(Rect(0, -0.4f, 0.3f, 0));
  saved.disabled(true);
  Memc<GuiTool::GuiObjsEntry> entries;
  entries.New() = {Str(u"region"), &region, -1, -1};
  entries.New() = {Str(u"list"), &saved, 0, -1};
  for (UInt v = 0; v <= GuiTool::GuiObjsVersionLast; v++) {
    SCOPED_TRACE(v);
    File f;
    f.writeMem();
    GuiTool::WriteGuiObjs(f, entries, v);
    Long size = f.size();
    f.pos(0);
    GuiObjs set;
    ASSERT_TRUE(set.load(f, Str()));
    _List* l = set.find<_List>(u"LIST", GO_LIST);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->type, GO_LIST);
    EXPECT_EQ(l->parent, set.find(u"region", GO_REGION));
    EXPECT_STREQ(Str8(l->_desc)(), "rows");
    EXPECT_TRUE(l->visible() && l->_disabled);
    EXPECT_EQ(l->_rect.max.y, 0);
    EXPECT_EQ(l->_rect.min.x, 0);
    // Cut inside the list's record, the last in the file: nothing stays.
    for (Long cut = size - 1; cut >= size - 6; cut--) {
      File part;
      part.writeMem();
      f.pos(0);
      f.copy(part, cut);
      part.pos(0);
      EXPECT_FALSE(set.load(part, Str()));
      EXPECT_EQ(set.objects(GO_LIST) + set.objects(GO_REGION), 0);
      EXPECT_EQ(set.table.elms(), 0);
    }
  }
  region.del();
}

} // namespace
} // namespace ZR
