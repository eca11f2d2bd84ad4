// Lists driven by real input: a list of named rows in a region on the
// desktop, pointer and keys pushed as SDL events, the state read back frame
// by frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/keyboard.h"
#include "gui/button.h"
#include "gui/list.h"
#include "gui/region.h"
#include "gui_harness.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

struct Named {
  Str name;
};

}  // namespace
template <> struct ZR::IsRelocatable<Named> : std::true_type {};
namespace {

class ListInputTest : public Harness {
 protected:
  Region region;
  List<Named> list;
  Named rows[8] = {{u"zulu"}, {u"Acorn"}, {u"alpha"}, {u"ABle"}, {u"beta"}, {u"abc"}, {u"gamma"}, {u"delta"}};
  Int funcCalls = 0;

  void SetUp() override {
    Harness::SetUp();
    if (HasFatalFailure()) return;
    region.create();
    region.rect(Rect(-0.6f, -0.6f, 0.6f, 0.6f));
    GUI.desktop->add(region);
    list.create();
    ListColumn name(MEMBER_STR, offsetof(Named, name), sizeof(Str), 0.8f, u"name");
    list.setColumns(&name, 1);
    list.flags |= LIST_SELECTABLE;
    list.func = [](Ptr u) { ++*static_cast<Int*>(u); };
    list.funcUser = &funcCalls;
    list.setData(rows, 8);
    region.add(list);
    frame();
  }
  void TearDown() override {
    list.del();
    region.del();
    Harness::TearDown();
  }
  // Target pixels of the middle of row v.
  IntVec2 rowPixel(Int v) const {
    Vec2 top = list.screenPos();
    Vec2 p(top.x + 0.2f, top.y - list.headerHeight - (v + 0.5f) * list.elmHeight());
    return IntVec2(Int((p.x + Display.w()) / (2 * Display.w()) * W), Int((Display.h() - p.y) / (2 * Display.h()) * H));
  }
  std::vector<Int> selection() const {
    std::vector<Int> v(list.sel.begin(), list.sel.end());
    std::sort(v.begin(), v.end());
    return v;
  }
  void tap(Byte k) {
    key(k, true);
    frame();
    key(k, false);
    frame();
  }
};

// A press on one of three selected rows keeps the three while held; a tap
// leaves that one, a long press all three.
TEST_F(ListInputTest, PressOnASelectedRowDecidesAtTheRelease) {
  IntVec2 p = rowPixel(2);
  for (Bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "tap" : "long press");
    list.sel.clear();
    list.sel.New() = 1, list.sel.New() = 2, list.sel.New() = 3;
    move(p.x, p.y);
    frame();
    button(true, p.x, p.y);
    frame();
    EXPECT_EQ(selection(), (std::vector<Int>{1, 2, 3}));
    EXPECT_EQ(list.cursor, 2);
    for (Int i = 0; i < (quick ? 1 : 30); i++) frame();  // held half a second: no tap
    button(false, p.x, p.y);
    frame();
    EXPECT_EQ(selection(), quick ? std::vector<Int>{2} : (std::vector<Int>{1, 2, 3}));
  }
}

// A finger selects where it lands; held there it only lights its row. A
// finger landing on one of three selected rows decides at the lift: a tap
// leaves that row alone.
TEST_F(ListInputTest, FingersSelectOnLandingAndDecideSelectedRowsAtTheLift) {
  auto finger = [&](Uint32 type, Int v) {
    IntVec2 p = rowPixel(v);
    test::PushFinger(type, 5, (p.x + 0.5f) / W, (p.y + 0.5f) / H);
    frame();
  };
  finger(SDL_FINGERDOWN, 4);
  EXPECT_EQ(selection(), std::vector<Int>{4});
  EXPECT_EQ(list.cursor, 4);
  list.sel.clear();
  frame();  // held: hovering now
  EXPECT_EQ(list.highlight, 4);
  EXPECT_EQ(list.sel.elms(), 0);
  finger(SDL_FINGERUP, 4);
  frame();

  list.sel.clear();
  list.sel.New() = 1, list.sel.New() = 2, list.sel.New() = 3;
  finger(SDL_FINGERDOWN, 2);
  EXPECT_EQ(selection(), (std::vector<Int>{1, 2, 3}));
  EXPECT_EQ(list.pendingElm, 2);
  EXPECT_NE(list.pendingTouch, 0);
  finger(SDL_FINGERUP, 2);
  EXPECT_EQ(selection(), std::vector<Int>{2});
  EXPECT_EQ(list.pendingElm, -1);
}

TEST_F(ListInputTest, TypingFindsTheFirstRowStartingWithTheText) {
  IntVec2 p = rowPixel(0);
  click(p.x, p.y);
  ASSERT_EQ(GUI.kb, &list);
  type("a");
  frame();
  EXPECT_EQ(list.cursor, 1);  // "Acorn"
  type("b");
  frame();
  EXPECT_EQ(list.cursor, 3);  // "ABle": case ignored
  EXPECT_EQ(selection(), std::vector<Int>{3});
  for (Int i = 0; i < 60; i++) frame();  // a pause of a second drops the text
  type("b");
  frame();
  EXPECT_EQ(list.cursor, 4);  // "beta", a new search
  tap(KB_LSHIFT);             // Shift keeps the text
  type("e");
  frame();
  EXPECT_EQ(list.cursor, 4);
  tap(KB_DOWN);               // an arrow drops it
  EXPECT_EQ(list.cursor, 5);
  type("g");
  frame();
  EXPECT_EQ(list.cursor, 6);
}

TEST_F(ListInputTest, CtrlASelectsEverythingOnce) {
  IntVec2 p = rowPixel(0);
  click(p.x, p.y);
  ASSERT_EQ(GUI.kb, &list);
  funcCalls = 0;
  key(KB_LCTRL, true);
  frame();
  tap(KB_A);
  EXPECT_EQ(list.sel.elms(), 8);
  EXPECT_EQ(funcCalls, 1);
  tap(KB_A);
  EXPECT_EQ(funcCalls, 1);  // nothing changed the second time
  key(KB_LCTRL, false);
  frame();
}

TEST_F(ListInputTest, ArrowsWrapOnlyWhenAsked) {
  IntVec2 p = rowPixel(0);
  click(p.x, p.y);
  ASSERT_EQ(list.cursor, 0);
  tap(KB_UP);
  EXPECT_EQ(list.cursor, 0);
  list.flags |= LIST_WRAP;
  tap(KB_UP);
  EXPECT_EQ(list.cursor, 7);
  tap(KB_DOWN);
  EXPECT_EQ(list.cursor, 0);
  tap(KB_END);
  EXPECT_EQ(list.cursor, 7);
  EXPECT_EQ(selection(), std::vector<Int>{7});
}

// Rows drawn under the header: a selected row takes the selection bar
// across the client width, other rows keep the region's look.
TEST_F(ListInputTest, SelectedRowsDrawTheirBar) {
  list.sel.New() = 2;
  frame();
  IntVec2 sel = rowPixel(2), plain = rowPixel(5);
  Int x = rowPixel(0).x + Int(0.3f / (2 * Display.w()) * W);  // right of the names
  EXPECT_NE(at(x, sel.y), at(x, plain.y));
  save("ListRows");
}

// Near the header's right edge a press drags the edge instead of sorting;
// widths stay at least 0.03.
TEST_F(ListInputTest, HeaderEdgeDragsInsteadOfSorting) {
  list.flags |= LIST_RESIZABLE;
  auto px = [&](Flt x, Flt y) {
    return IntVec2(Int((x + Display.w()) / (2 * Display.w()) * W), Int((Display.h() - y) / (2 * Display.h()) * H));
  };
  Vec2 top = list.screenPos();
  Flt y = top.y - list.headerHeight / 2, edge = top.x + 0.8f;
  IntVec2 a = px(edge - 0.006f, y), b = px(edge + 0.1f, y), c = px(top.x - 0.5f, y);
  move(a.x, a.y);
  frame();
  EXPECT_EQ(list.columns[0].resizeEdge, 1);
  button(true, a.x, a.y);
  frame();
  move(b.x, b.y);
  frame();
  button(false, b.x, b.y);
  frame();
  frame();
  Flt grown = list.columns[0]._width;
  EXPECT_NEAR(grown, 0.8f + Flt(b.x - a.x) * 2 * Display.w() / W, 0.01f);
  EXPECT_EQ(list.sortColumn[0], -1);  // the header was not pressed
  Vec2 edge2(top.x + grown, y);
  a = px(edge2.x - 0.006f, y);
  move(a.x, a.y);
  frame();
  button(true, a.x, a.y);
  frame();
  move(c.x, c.y);
  frame();
  button(false, c.x, c.y);
  frame();
  EXPECT_FLOAT_EQ(list.columns[0]._width, 0.03f);
}

// Objects placed into cells follow their element through sorting, take
// the pointer over their cell, widen the list only from past the last
// column, and go with the list.
TEST_F(ListInputTest, PlacedChildrenSitInTheirElementsCell) {
  Button inCell, after;
  inCell.create(u"x").rect(Rect(0.1f, -0.04f, 0.2f, -0.01f));
  after.create(u"y").rect(Rect(0, -0.04f, 0.3f, -0.01f));
  list.addChild(inCell, 2, 0);  // "alpha"
  Flt width = list._rect.w();
  EXPECT_FLOAT_EQ(width, 0.8f);
  list.addChild(after, 6, 1);  // "gamma", past the only column
  EXPECT_EQ(inCell.parent, &list);
  EXPECT_FLOAT_EQ(list._rect.w(), 0.8f + 0.3f);

  list.sortBy(0, 0);  // abc ABle Acorn alpha beta delta gamma zulu
  ASSERT_EQ(list.absToVis(2), 3);
  frame();
  Vec2 row = list.screenPos() + Vec2(0, -list.headerHeight - 3 * list.elmHeight());
  EXPECT_NEAR(inCell.screenPos().x, row.x + 0.1f, 1e-5f);
  EXPECT_NEAR(inCell.screenPos().y, row.y - 0.01f, 1e-5f);
  EXPECT_EQ(GUI.objAt(inCell.screenRect().center()), &inCell);
  Vec2 afterAt = after.screenRect().center();
  EXPECT_EQ(GUI.objAt(afterAt), &after);

  // Hidden with its element: neither hit nor widening the list.
  Bool shown[8] = {1, 1, 1, 1, 1, 1, 0, 1};
  list.setData(rows, 8, Memp<Bool>(shown, 8));
  frame();
  EXPECT_EQ(GUI.objAt(afterAt), &list);
  EXPECT_FLOAT_EQ(list._rect.w(), 0.8f);

  list.setData(rows, 8);
  after.del();  // it lets the list go, which narrows again
  EXPECT_FLOAT_EQ(list._rect.w(), 0.8f);
  list.del();
  EXPECT_EQ(inCell.type, GO_NONE);  // deleted with the list
}

} // namespace
