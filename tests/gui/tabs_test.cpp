// Tabs: the layout by shape, the skin kinds by place, selection by clicks
// and by `set`, pages routed to the selected tab, and the records, loaded
// alone and inside GUI object files that link children to pages.

#include <gtest/gtest.h>

#include "core/file.h"
#include "gui/gui_objs.h"
#include "gui/tabs.h"
#include "gui_harness.h"
#include "tabs_record.h"
#include "tools/gui/gui_objs_writer.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

Int Changes = 0;
void Changed(Ptr) { Changes++; }

class TabsTest : public Harness {
 protected:
  Tabs tabs;
  Button on_first, on_second;

  void TearDown() override {
    on_first.del(), on_second.del();
    tabs.del();
    Harness::TearDown();
  }
  // Three tabs in a row over pixels (16, 16) to (240, 48), on the desktop,
  // each page holding a button at the same place below them.
  void make(Bool keep = false) {
    File f;
    f.writeMem();
    PutTabs(f, pxRect(16, 16, 240, 48), {u"One", u"Two", u"Three"}, keep);
    f.pos(0);
    ASSERT_TRUE(tabs.load(f, Str()));
    tabs.setRect(pxRect(16, 16, 240, 48), 0, false);
    tabs.func(Changed);
    GUI.desktop->add(tabs);
    on_first.create(u"1").rect(pxRect(16, 80, 96, 120));
    on_second.create(u"2").rect(pxRect(16, 80, 96, 120));
    on_first.sound = on_second.sound = false;
    tabs.tabs[0].add(on_first);
    tabs.tabs[1].add(on_second);
    Changes = 0;
  }
};

TEST_F(TabsTest, RowOrColumnByShape) {
  struct Case {
    Rect r;
    Byte used;
  } cases[] = {{Rect(0, 0, 0.9f, 0.1f), 1}, {Rect(0, 0, 0.3f, 0.9f), 2}};
  for (const Case& c : cases) {
    File f;
    f.writeMem();
    PutTabs(f, c.r, {u"a", u"b", u"c"});
    f.pos(0);
    ASSERT_TRUE(tabs.load(f, Str()));
    EXPECT_EQ(tabs.layoutUsed, c.used);
    tabs.setRect(c.r, 0.01f, false);
    const Rect &t0 = tabs.tabs[0]._rect, &t1 = tabs.tabs[1]._rect, &t2 = tabs.tabs[2]._rect;
    if (c.used == 1) {
      EXPECT_NEAR(t1.min.x - t0.max.x, 0.01f, 1e-6f);
      EXPECT_NEAR(t2.max.x, c.r.max.x, 1e-6f);
      EXPECT_EQ(tabs.tabs[0].skinKind, 7);
      EXPECT_EQ(tabs.tabs[1].skinKind, 8);
      EXPECT_EQ(tabs.tabs[2].skinKind, 9);
    } else {
      EXPECT_NEAR(t0.min.y - t1.max.y, 0.01f, 1e-6f);
      EXPECT_FLOAT_EQ(t0.max.y, c.r.max.y);
      EXPECT_NEAR(t2.min.y, c.r.min.y, 1e-6f);
      EXPECT_EQ(tabs.tabs[0].skinKind, 10);
      EXPECT_EQ(tabs.tabs[2].skinKind, 12);
    }
  }
}

// Clicks select, and without keepSelected a click on the selection clears
// it; with it, the selection stays whatever is clicked or set.
TEST_F(TabsTest, SelectionByClicksAndSet) {
  make();
  click(140, 32);  // the second tab
  EXPECT_EQ(tabs.selected, 1);
  EXPECT_TRUE(tabs.tabs[1].on);
  EXPECT_EQ(Changes, 1);
  click(140, 32);
  EXPECT_EQ(tabs.selected, -1);
  EXPECT_FALSE(tabs.tabs[1].on);
  EXPECT_EQ(Changes, 2);

  tabs.keepSelected = true;
  tabs.set(0);
  frame();
  Changes = 0;
  click(40, 32);
  EXPECT_EQ(tabs.selected, 0);
  EXPECT_TRUE(tabs.tabs[0].on);
  tabs.set(-1, 0);
  tabs.set(7, 0);
  frame();
  EXPECT_EQ(tabs.selected, 0);
  EXPECT_EQ(Changes, 0);
}

TEST_F(TabsTest, SkinKindsByPlace) {
  make();
  tabs.tabs[2].skinKind = 14;  // set by hand: kept wherever the tab is
  tabs.tabs[0].hide();
  frame();
  EXPECT_EQ(tabs.tabs[1].skinKind, 7);
  EXPECT_EQ(tabs.tabs[2].skinKind, 14);
  tabs.tabs[2].hide();
  frame();
  EXPECT_EQ(tabs.tabs[1].skinKind, 7);  // a single visible tab looks like a first one
}

TEST_F(TabsTest, AutoWidthFillsTheRowExactly) {
  make();
  tabs.tabs[2].text = u"A much longer caption";
  Rect r = tabs._rect;
  tabs.setRect(r, 0.02f, true);
  Flt sum = 0;
  for (Int i = 0; i < 3; i++) sum += tabs.tabs[i]._rect.w();
  EXPECT_NEAR(sum + 2 * 0.02f, r.w(), 1e-5f);
  EXPECT_NEAR(tabs.tabs[2]._rect.max.x, r.max.x, 1e-5f);
  EXPECT_GT(tabs.tabs[2]._rect.w(), tabs.tabs[0]._rect.w());
  EXPECT_NEAR(tabs.tabs[1]._rect.min.x - tabs.tabs[0]._rect.max.x, 0.02f, 1e-5f);
}

// Only the selected page is hit and drawn.
TEST_F(TabsTest, OnlyTheSelectedPageLives) {
  make();
  Vec2 p = on_first._rect.center();
  EXPECT_EQ(GUI.objAt(p), GUI.desktop);  // no page selected
  tabs.set(1, 1);
  EXPECT_EQ(GUI.objAt(p), &on_second);
  EXPECT_TRUE(on_second.visibleFull());
  EXPECT_FALSE(on_first.visibleFull());
  tabs.set(0, 1);
  EXPECT_EQ(GUI.objAt(p), &on_first);
  frame();
  namespace C = GuiTool::GuiDataColor;
  EXPECT_TRUE(Near(at(30, 110), ColorMul(C::ButtonNormal, GUI.skin->button.normalColor), 4));
  tabs.set(-1, 1);
  frame();
  EXPECT_TRUE(Near(at(30, 110), background, 2));
  // Removing a child from the Tabs takes it off every page.
  tabs.tabs[2].add(on_second);
  GuiObj& as_tabs = tabs;
  as_tabs.remove(on_second);
  EXPECT_EQ(tabs.tabs[2].childNum(), 0);
}

// A version-2 object file sends a child to the page its record names; -1 or
// a page past the count sends it nowhere.
TEST_F(TabsTest, ObjectFilesLinkChildrenToPages) {
  make();
  Button page1, nowhere, past;
  for (Button* b : {&page1, &nowhere, &past}) b->create(u"b");
  Memc<GuiTool::GuiObjsEntry> entries;
  GuiObj* objs[] = {&tabs, &page1, &nowhere, &past};
  Int pages[] = {-1, 1, -1, 3};
  for (Int i = 0; i < 4; i++) {
    GuiTool::GuiObjsEntry& e = entries.New();
    e.name = u"o";
    e.name += i;
    e.obj = objs[i], e.parent = i ? 0 : -1, e.tab = pages[i];
  }
  for (UInt version : {2u, 3u}) {
    File f;
    f.writeMem();
    GuiTool::WriteGuiObjs(f, entries, version);
    f.pos(0);
    GuiObjs set;
    ASSERT_TRUE(set.load(f, Str()));
    Tabs& loaded = set.get<Tabs>(u"o0", GO_TABS);
    EXPECT_EQ(loaded.tabs.elms(), 3);
    EXPECT_EQ(set.get(u"o1", GO_BUTTON).parent, &loaded.tabs[1]) << version;
    EXPECT_EQ(set.get(u"o2", GO_BUTTON).parent, nullptr) << version;
    EXPECT_EQ(set.get(u"o3", GO_BUTTON).parent, nullptr) << version;
    EXPECT_EQ(loaded.tabs[1].children.elms(), 1);
  }
}

// The stored count is checked against the bytes left before any tab is
// made; a short read empties the Tabs.
TEST_F(TabsTest, RecordsAndDamagedCounts) {
  for (UInt version : {0u, 1u}) {
    File f;
    f.writeMem();
    PutTabs(f, Rect(0, 0, 0.9f, 0.1f), {u"a", u"b"}, true, version, 1);
    Long size = f.size();
    f.pos(0);
    ASSERT_TRUE(tabs.load(f, Str())) << version;
    EXPECT_EQ(f.pos(), size);
    EXPECT_EQ(tabs.type, GO_TABS);
    EXPECT_TRUE(tabs.keepSelected);
    EXPECT_EQ(tabs.selected, 1);
    ASSERT_EQ(tabs.tabs.elms(), 2);
    EXPECT_EQ(tabs.tabs[1].type, GO_TAB);
    EXPECT_EQ(tabs.tabs[1].parent, &tabs);
    EXPECT_FALSE(tabs.tabs[1].pixelAlign);
    EXPECT_EQ(tabs.tabs[0]._disabled, false) << version;

    // The newest form written back reads the same.
    File g;
    g.writeMem();
    ASSERT_TRUE(tabs.save(g, Str()));
    g.pos(0);
    Tabs again;
    ASSERT_TRUE(again.load(g, Str()));
    EXPECT_EQ(again.tabs.elms(), 2);
    EXPECT_EQ(Compare(again.tabs[1].text, u"b", true), 0);
  }
  // A count of a billion in a file of a hundred bytes fails at once.
  File f;
  f.writeMem();
  GuiObj base;
  base.save(f, Str());
  f.putVarUInt(1);
  f.putByte(0), f.putByte(0), f.put(Int(-1)), f.put(0.0f), f.putByte(0), f.putAsset(nullptr);
  f.putVarUInt(1000000000u);
  Button b;
  b.create(u"a").save(f, Str());
  f.pos(0);
  EXPECT_FALSE(tabs.load(f, Str()));
  EXPECT_EQ(tabs.type, GO_NONE);
  EXPECT_EQ(tabs.tabs.elms(), 0);
}

} // namespace
