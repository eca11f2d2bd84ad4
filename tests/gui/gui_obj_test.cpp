// The widget tree without drawing: the sorted child lists, attaching and
// moving widgets, activation raising windows, the manager's pointers when
// widgets go, the once-per-pass update and Tab stepping.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/keyboard.h"
#include "gui/button.h"
#include "gui/desktop.h"
#include "gui/gui.h"
#include "gui/window.h"

namespace ZR {
inline bool operator==(const Rect& a, const Rect& b) { return a.min == b.min && a.max == b.max; }
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.min.x << ", " << r.min.y << ", " << r.max.x << ", " << r.max.y << ")";
}
inline void PrintTo(const Vec2& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ")"; }
} // namespace ZR

using namespace ZR;

namespace {

// A button that reports what the tree tells it.
struct Probe : Button {
  Int updates = 0;
  std::function<void()> onUpdate;
  std::vector<std::pair<Rect, Rect>> clientChanges;  // (old, now); a missing old as all -1
  void update(const GuiParentContext& ctx) override {
    updates++;
    if (onUpdate) onUpdate();
    Button::update(ctx);
  }
  void parentClientRectChanged(const Rect* old, const Rect* now) override {
    clientChanges.emplace_back(old ? *old : Rect(-1, -1, -1, -1), *now);
  }
};

// Buttons stop the Tab key only where their focus highlight shows: a skin
// outside the cache with the default (opaque) highlight colour.
GuiSkin TabSkin;

class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_ = &GUI.desktops.New();
    desktop_->activate();
  }
  void TearDown() override { GUI.del(); }

  static Button& button(Button& b, const Rect& r = Rect(0, -0.1f, 0.2f, 0)) {
    b.create(u"b");
    b.rect(r);
    b.skin = &TabSkin;
    return b;
  }
  static Window& window(Window& w, Int order = 0, const Rect& r = Rect(-0.5f, -0.5f, 0.5f, 0.5f)) {
    w.create(r);
    w.order(order);
    return w;
  }
  // The list of a container as its children's addresses.
  static std::vector<GuiObj*> list(const GuiObj& c) {
    std::vector<GuiObj*> v;
    for (Int i = 0; i < c.childNum(); i++) v.push_back(c.child(i));
    return v;
  }

  Desktop* desktop_ = nullptr;
};

// Ordinary widgets, then windows by order number (equal ones in insertion
// order), then menus (level 2), whatever the order of insertion.
TEST_F(Tree, ChildListsSortWindowsBetweenWidgetsAndMenus) {
  Button a, menu;
  Window w0, w0b, w1;
  button(a);
  button(menu).level = 2;  // sorts as a menu does
  window(w0, 0), window(w0b, 0), window(w1, 1);
  for (GuiObj* o : std::initializer_list<GuiObj*>{&menu, &w1, &w0, &a, &w0b}) desktop_->add(*o);
  EXPECT_EQ(list(*desktop_), (std::vector<GuiObj*>{&a, &w0, &w0b, &w1, &menu}));

  // A raised window goes after its equals only; a re-ordered one to its place.
  w0.activate();
  EXPECT_EQ(list(*desktop_), (std::vector<GuiObj*>{&a, &w0b, &w0, &w1, &menu}));
  w1.order(-1);
  EXPECT_EQ(list(*desktop_), (std::vector<GuiObj*>{&a, &w1, &w0b, &w0, &menu}));
}

// A cycle is refused, an empty object and types without a list take
// nothing, and re-adding a listed child keeps its place.
TEST_F(Tree, AddingRefusesCyclesAndKeepsPlaces) {
  Window outer, inner;
  Button a, b, empty;
  window(outer), window(inner);
  desktop_->add(outer);
  outer.add(inner);
  inner.add(outer);   // an ancestor into its descendant
  inner.add(inner);   // into itself
  outer.add(empty);   // empty (type 0)
  button(a), button(b);
  a.add(b);           // a button keeps no list
  EXPECT_EQ(outer.parent, desktop_);
  EXPECT_EQ(inner.parent, &outer);
  EXPECT_EQ(b.parent, nullptr);
  EXPECT_EQ(list(outer), std::vector<GuiObj*>{&inner});

  outer.add(a), outer.add(b);
  outer.add(inner);  // already listed
  EXPECT_EQ(list(outer), (std::vector<GuiObj*>{&a, &b, &inner}));
}

// Moving a child to another container removes it from the first and tells
// it both client areas; the first attachment has no old one.
TEST_F(Tree, ReparentingReportsBothClientAreas) {
  Window w1, w2;
  window(w1, 0, Rect(0, 0, 0.5f, 0.25f)), window(w2, 0, Rect(-1, -1, -0.5f, -0.75f));
  Probe p;
  button(p);
  w1.add(p);
  w2.add(p);
  EXPECT_TRUE(list(w1).empty());
  EXPECT_EQ(list(w2), std::vector<GuiObj*>{&p});
  ASSERT_EQ(p.clientChanges.size(), 2u);
  EXPECT_EQ(p.clientChanges[0].first, Rect(-1, -1, -1, -1));
  EXPECT_EQ(p.clientChanges[0].second, Rect(0, -0.25f, 0.5f, 0));
  EXPECT_EQ(p.clientChanges[1].first, Rect(0, -0.25f, 0.5f, 0));
  EXPECT_EQ(p.clientChanges[1].second, Rect(0, -0.25f, 0.5f, 0));
}

// Activating a button in a window inside another window raises both, and
// the button gets the keyboard focus.
TEST_F(Tree, ActivatingRaisesEveryWindowAround) {
  Window outer_a, outer_b, inner_a, inner_b;
  Button deep;
  for (Window* w : {&outer_a, &outer_b}) desktop_->add(window(*w));
  for (Window* w : {&inner_a, &inner_b}) outer_a.add(window(*w));
  inner_a.add(button(deep));
  deep.activate();
  EXPECT_EQ(list(*desktop_), (std::vector<GuiObj*>{&outer_b, &outer_a}));
  EXPECT_EQ(list(outer_a), (std::vector<GuiObj*>{&inner_b, &inner_a}));
  EXPECT_EQ(GUI.kb, &deep);
  EXPECT_EQ(GUI.window, &inner_a);
}

// Deleting the focus hands it to the nearest focusable ancestor; deleting
// the object under the mouse leaves its parent there; the pointers that
// named it are cleared.
TEST_F(Tree, DeletingMovesTheManagersPointers) {
  Window w;
  Button a;
  desktop_->add(window(w));
  w.add(button(a));
  a.activate();
  GUI.msover = GUI.ms = GUI.wheel = GUI.descObj = &a;
  a.del();
  EXPECT_EQ(GUI.kb, &w);
  EXPECT_EQ(GUI.msover, &w);
  EXPECT_EQ(GUI.ms, nullptr);
  EXPECT_EQ(GUI.wheel, nullptr);
  EXPECT_EQ(GUI.descObj, nullptr);
  EXPECT_TRUE(list(w).empty());

  // Hiding does the same; a window's focus goes up to the desktop's level.
  w.activate();
  w.hide();
  EXPECT_EQ(GUI.kb, nullptr);  // the desktop is never focusable
}

// A child's update that adds and removes siblings never updates one twice,
// and siblings added during the pass are updated in it.
TEST_F(Tree, UpdatePassUpdatesEveryChildOnce) {
  Probe a, b, c, late;
  for (Probe* p : {&a, &b, &c}) desktop_->add(button(*p));
  button(late);
  b.onUpdate = [&] {
    desktop_->remove(a);
    desktop_->add(a);    // a again, at the end
    desktop_->add(late); // a new sibling
    c.toFront();
  };
  GUI.desktop = desktop_;
  desktop_->updateTree();
  for (Probe* p : {&a, &b, &c, &late}) EXPECT_EQ(p->updates, 1);
  desktop_->updateTree();
  for (Probe* p : {&a, &b, &c, &late}) EXPECT_EQ(p->updates, 2);
}

// Tab steps forward and back through the stops of the focus's list,
// wrapping; a list with no other stop leaves the focus where it is.
TEST_F(Tree, TabWrapsAndStops) {
  Window w;
  Button a, b, c, off;
  desktop_->add(window(w));
  for (Button* x : {&a, &off, &b, &c}) w.add(button(*x));
  off.kbFocus(false);
  c.activate();
  ASSERT_TRUE(GUI.kbTab());
  EXPECT_EQ(GUI.kb, &a);
  Keyboard.shift = true;
  ASSERT_TRUE(GUI.kbTab());
  EXPECT_EQ(GUI.kb, &c);
  Keyboard.shift = false;

  b.hide(), c.hide();
  a.activate();
  EXPECT_FALSE(GUI.kbTab());
  EXPECT_EQ(GUI.kb, &a);
  Keyboard.alt = true;  // Alt+Tab belongs to the window system
  b.show();
  EXPECT_FALSE(GUI.kbTab());
  Keyboard.alt = false;
}

// `size` keeps the top-left corner and takes negative extents as zero;
// screen positions add the window's client corner.
TEST_F(Tree, SizesAndScreenPositions) {
  Window w;
  Button a;
  desktop_->add(window(w, 0, Rect(-0.5f, -0.25f, 0.5f, 0.5f)));
  w.add(button(a, Rect(0.125f, -0.375f, 0.375f, -0.125f)));
  EXPECT_EQ(a.screenPos(), Vec2(-0.375f, 0.375f));
  EXPECT_EQ(a.screenRect(), Rect(-0.375f, 0.125f, -0.125f, 0.375f));
  a.size(Vec2(-1, 0.5f));
  EXPECT_EQ(a._rect, Rect(0.125f, -0.625f, 0.125f, -0.125f));
}

} // namespace

namespace {

// The hit test finds a widget where its rectangle is now, whichever
// operation moved it, and the top one of two overlapping after reordering.
TEST_F(Tree, HitTestFollowsMovesAndReorders) {
  Button a, b;
  desktop_->_rect = Rect(-1, -1, 1, 1);  // the clip of its children
  desktop_->add(button(a, Rect(0, 0, 0.1f, 0.1f)));
  desktop_->add(button(b, Rect(0.5f, 0, 0.6f, 0.1f)));
  auto at = [&](Flt x, Flt y) {
    GuiObj* wheel = nullptr;
    GuiObj* hit = desktop_->test(Vec2(x, y), wheel);
    return hit == desktop_ ? nullptr : hit;
  };
  struct Case {
    const char* what;
    std::function<void()> act;
    Vec2 now, before;  // where a is hit now, and no longer
  };
  const Case cases[] = {
      {"rect", [&] { a.rect(Rect(0.2f, 0, 0.3f, 0.1f)); }, Vec2(0.25f, 0.05f), Vec2(0.05f, 0.05f)},
      {"move", [&] { a.move(Vec2(0, 0.2f)); }, Vec2(0.25f, 0.25f), Vec2(0.25f, 0.05f)},
      {"size", [&] { a.size(Vec2(0.3f, 0.1f)); }, Vec2(0.45f, 0.25f), Vec2(0.25f, 0.05f)},
      {"pos", [&] { a.pos(Vec2(-0.4f, 0.4f)); }, Vec2(-0.35f, 0.35f), Vec2(0.45f, 0.25f)},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(at(c.now.x, c.now.y), &a) << c.what;
    EXPECT_EQ(at(c.before.x, c.before.y), nullptr) << c.what;
  }
  // Overlapping: the last in the list wins, and the order moves with toFront.
  a.rect(b._rect);
  EXPECT_EQ(at(0.55f, 0.05f), &b);
  a.toFront();
  EXPECT_EQ(at(0.55f, 0.05f), &a);
  desktop_->remove(a);
  EXPECT_EQ(at(0.55f, 0.05f), &b);
}

} // namespace
