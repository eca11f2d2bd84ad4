// Menus, menu bars and combo boxes driven by real input: trees of elements
// built into menus on the desktop, pointer and keys pushed as SDL events,
// the chosen paths, the called functions and the open menus read back frame
// by frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keyboard.h"
#include "core/file.h"
#include "gui/combo_box.h"
#include "gui/gui_objs.h"
#include "gui/menu_bar.h"
#include "gui/text_line.h"
#include "gui/window.h"
#include "gui_harness.h"
#include "tools/gui/gui_objs_writer.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

std::string U8(const Str& s) { return Str8(s)(); }
std::vector<Str> Paths;  // every path reported, in order
Int Calls = 0;

void Record(const Str& path, Ptr) { Paths.push_back(path); }
void Count() { Calls++; }

MenuElm Elm(const Str& name, Byte flags = 0, void (*f)() = Count) {
  MenuElm e;
  e.create(name, f, true);
  e.flags = flags;
  return e;
}

class MenuTest : public Harness {
 protected:
  void SetUp() override {
    Harness::SetUp();
    Paths.clear();
    Calls = 0;
  }
  // A root menu on the desktop, open at the top-left corner of pixel (x, y).
  void open(Menu& m, Int x = 16, Int y = 16) {
    m.pos(screen(Flt(x), Flt(y)));
    m.activate();
    frame();
  }
  // Target pixels of the middle of visible row v of a menu.
  IntVec2 rowPixel(const Menu& m, Int v) const {
    Vec2 p(m.clientRect.min.x + 0.05f, m.clientRect.max.y - (v + 0.5f) * m.list.elmHeight());
    RectI px = RendererSeam.screenToPixel(Rect(p, p));
    return px.min;
  }
  void clickRow(const Menu& m, Int v) {
    IntVec2 p = rowPixel(m, v);
    click(p.x, p.y);
  }
  void press(Byte k) {
    key(k, true);
    frame();
    key(k, false);
    frame();
  }
};

// A tree: "File" with Open, a toggle, an element with no name, and "Recent"
// holding two files; "Edit" acts and also opens a sub-menu.
void Tree(Node<MenuElm>& root) {
  root += Elm(u"Open");
  root += Elm(u"Wrap", MenuElmFlag::Toggle);
  root += Elm(u"");
  Node<MenuElm>& recent = root += Elm(u"Recent", 0, nullptr);
  recent += Elm(u"one.txt");
  recent += Elm(u"two.txt");
  Node<MenuElm>& edit = root += Elm(u"Edit");
  edit += Elm(u"Copy");
}
Node<MenuElm>& Tree() {
  static Node<MenuElm> root;
  if (!root.elms()) Tree(root);
  return root;
}

TEST_F(MenuTest, BuildingFromATree) {
  Menu m;
  m.create().create(Tree());
  ASSERT_EQ(m.elms.elms(), 5);
  EXPECT_TRUE(m.elms[2].disabled);  // no name
  EXPECT_FALSE(m.elms[0].disabled);
  ASSERT_NE(m.elms[3].menu, nullptr);
  EXPECT_EQ(m.elms[3].menu->parent, &m);
  EXPECT_EQ(m.elms[3].menu->elms.elms(), 2);
  EXPECT_EQ(m.list.columns.elms(), 5);
  EXPECT_TRUE(m.list.columns[0].visible());   // "on"
  EXPECT_FALSE(m.list.columns[2].visible());  // no shortcut
  EXPECT_TRUE(m.list.columns[4].visible());   // a sub-menu exists
  EXPECT_EQ(m.firstDataColumn(), &m.list.columns[1]);
  // The menu fits its list inside the panel and margin.
  EXPECT_NEAR(m.clientRect.h(), 5 * 0.043f, 1e-4f);
  EXPECT_GE(m._rect.h(), m.clientRect.h());
  // A deep copy owns its own sub-menus.
  Menu copy;
  copy = m;
  ASSERT_NE(copy.elms[3].menu, nullptr);
  EXPECT_NE(copy.elms[3].menu, m.elms[3].menu);
  EXPECT_EQ(copy.elms[3].menu->parent, &copy);
  EXPECT_EQ(copy.list.visData(0), &copy.elms[0]);
}

// "kbsc2" is wider by half the text size only while "kbsc" shows.
TEST_F(MenuTest, SecondShortcutColumnWidth) {
  struct {
    Bool first, second;
  } cases[] = {{false, true}, {true, true}};
  Flt widths[2];
  for (Int i = 0; i < 2; i++) {
    Node<MenuElm> root;
    MenuElm& e = (root += Elm(u"Save")).data;
    if (cases[i].first) e.kbsc = {KeyShortcut::CTRL, KeyShortcut::KEY, 'S'};
    e.kbsc2 = {KeyShortcut::CTRL, KeyShortcut::KEY, 'T'};
    Menu m;
    m.create().create(root, true);
    EXPECT_EQ(m.list.columns[2].visible(), cases[i].first);
    EXPECT_FALSE(m.list.columns[0].visible());  // hidden on request
    widths[i] = m.list.columns[3].width();
  }
  EXPECT_NEAR(widths[1] - widths[0], 0.5f * 0.043f, 1e-5f);
}

TEST_F(MenuTest, ClickingChoosesAndReportsThePath) {
  Menu m;
  m.create().create(Tree()).func(Record);
  GUI.desktop->add(m);
  open(m);
  ASSERT_TRUE(m.visible());
  // The toggle flips and keeps the menu open.
  clickRow(m, 1);
  EXPECT_TRUE(m.elms[1].on);
  EXPECT_TRUE(m.visible());
  // The nameless element does nothing.
  clickRow(m, 2);
  EXPECT_EQ(Paths.size(), 1u);
  EXPECT_TRUE(m.visible());
  // Hovering "Recent" opens its sub-menu beside the row; a click in it
  // reports the whole path and closes the chain.
  IntVec2 p = rowPixel(m, 3);
  move(p.x, p.y);
  frame();
  frame();
  Menu& sub = *m.elms[3].menu;
  ASSERT_TRUE(sub.visible());
  EXPECT_NEAR(sub._rect.min.x, m.clientRect.max.x, 1e-4f);
  clickRow(sub, 1);
  ASSERT_EQ(Paths.size(), 2u);
  EXPECT_EQ(U8(Paths[0]), "Wrap");
  EXPECT_EQ(U8(Paths[1]), "Recent\\two.txt");
  EXPECT_EQ(Calls, 2);
  EXPECT_FALSE(m.visible());
  EXPECT_FALSE(sub.visible());
  EXPECT_EQ(GUI.menu, nullptr);
  m.del();
}

// An element with a function and a sub-menu acts when clicked and opens
// the sub-menu on Right; keys move the cursor through the wrapping list.
TEST_F(MenuTest, ActingElementOpensItsSubMenuOnRight) {
  Menu m;
  m.create().create(Tree()).func(Record);
  GUI.desktop->add(m);
  open(m);
  m.list.cursor = 0;
  press(KB_UP);  // wraps to the last row, "Edit"
  EXPECT_EQ(m.list.cursor, 4);
  press(KB_RIGHT);
  Menu& sub = *m.elms[4].menu;
  EXPECT_TRUE(sub.visible());
  EXPECT_EQ(GUI.menu, &sub);
  EXPECT_EQ(sub.list.cursor, 0);
  EXPECT_EQ(Calls, 0);
  press(KB_LEFT);  // back to the parent, the sub-menu closes
  EXPECT_EQ(GUI.menu, &m);
  EXPECT_FALSE(sub.visible());
  press(KB_ENTER);  // acts
  ASSERT_EQ(Paths.size(), 1u);
  EXPECT_EQ(U8(Paths[0]), "Edit");
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(m.visible());
  m.del();
}

// A menu too close to the right edge for its sub-menu opens it to the left;
// one that fits on neither side ends at the right, clamped to the screen.
TEST_F(MenuTest, SubMenuPlacement) {
  Menu m;
  m.create().create(Tree());
  GUI.desktop->add(m);
  Menu& sub = *m.elms[3].menu;
  m.pos(Vec2(Display.w() - m._rect.w() - 0.01f, 0.5f));
  m.activate();
  m.list.cursor = 3;
  frame();
  ASSERT_TRUE(sub.visible());
  EXPECT_NEAR(sub._rect.max.x, m.clientRect.min.x, 1e-4f);
  // As wide as the screen: no side has room.
  m.hide();
  Node<MenuElm> wide;
  wide += Elm(u"a name far too long for either side of the menu it is in");
  sub.create(wide);
  m.pos(Vec2(-0.2f, 0.5f));
  ASSERT_LT(sub._rect.w(), 2 * Display.w());
  ASSERT_GT(sub._rect.w(), Display.w() - m.clientRect.max.x);
  ASSERT_GT(sub._rect.w(), m.clientRect.min.x + Display.w());
  m.activate();
  m.list.cursor = 3;
  frame();
  ASSERT_TRUE(sub.visible());
  EXPECT_NEAR(sub._rect.max.x, Display.w(), 1e-4f);
  m.del();
}

// A menu with its own columns reports the chosen row's text of its first
// column and closes.
struct Output {
  Str name;
};
TEST_F(MenuTest, OwnColumnsReportTheFirstColumn) {
  Output rows[] = {{u"Speakers"}, {u"HDMI/DP"}};
  Menu m;
  m.create();
  ListColumn column(MEMBER_STR, offsetof(Output, name), sizeof(Str), 0.5f, u"name");
  m.setColumns(&column, 1, true);
  static_cast<_List&>(m.list).setData(rows, 2, Int(sizeof(Output)));
  m.func(Record);
  GUI.desktop->add(m);
  open(m);
  EXPECT_EQ(m.firstDataColumn(), &m.list.columns[0]);
  clickRow(m, 1);
  ASSERT_EQ(Paths.size(), 1u);
  EXPECT_EQ(U8(Paths[0]), "HDMI/DP");
  EXPECT_EQ(m.chosen.row, 1);
  EXPECT_FALSE(m.visible());
  m.del();
}

// Shortcuts work on a closed root menu, and on its sub-menus through it,
// but only while the menu's window is the active one.
TEST_F(MenuTest, ShortcutsOnlyInTheActiveWindow) {
  Window mine, other;
  mine.create(pxRect(8, 8, 120, 120), u"mine");
  other.create(pxRect(130, 8, 248, 120), u"other");
  GUI.desktop->add(mine);
  GUI.desktop->add(other);
  Node<MenuElm> root;
  Tree(root);
  root[0].data.kbsc = {KeyShortcut::CTRL, KeyShortcut::KEY, 'O'};
  root[3][1].data.kbsc = {KeyShortcut::CTRL, KeyShortcut::KEY, 'T'};
  Menu m;
  m.create().create(root).func(Record);
  m.owner = &mine;
  GUI.desktop->add(m);
  auto ctrl = [&](Byte k) {
    key(KB_LCTRL, true);
    frame();
    key(k, true);
    frame();
    key(k, false);
    key(KB_LCTRL, false);
    frame();
  };
  other.activate();
  frame();
  ctrl('O');
  EXPECT_TRUE(Paths.empty());
  mine.activate();
  frame();
  ctrl('O');
  ctrl('T');
  ASSERT_EQ(Paths.size(), 2u);
  EXPECT_EQ(U8(Paths[0]), "Open");
  EXPECT_EQ(U8(Paths[1]), "Recent\\two.txt");
  EXPECT_EQ(Calls, 2);
  EXPECT_FALSE(m.visible());
  m.del();
  mine.del();
  other.del();
}

/******************************************************************************/
// Menu bar

class MenuBarTest : public MenuTest {
 protected:
  Window window;
  MenuBar bar;
  void SetUp() override {
    MenuTest::SetUp();
    if (HasFatalFailure()) return;
    window.create(pxRect(8, 8, 248, 200), u"bar");
    GUI.desktop->add(window);
    bar.create();
    window.add(bar);
    bar.add(u"file", u"File", Tree());
    Node<MenuElm> help;
    help += Elm(u"About");
    bar.add(u"help", u"Help", help);
    bar.elms[0].menu.func(Record);
    window.activate();
    frame();
  }
  void TearDown() override {
    bar.del();
    window.del();
    MenuTest::TearDown();
  }
};

TEST_F(MenuBarTest, LaysOutAcrossTheWindowTop) {
  EXPECT_NEAR(bar._rect.h(), GUI.skin->menuBar.height, 1e-5f);
  EXPECT_NEAR(bar._rect.w(), window.client.w(), 1e-5f);
  EXPECT_EQ(bar.elms[0].x, 0);
  EXPECT_NEAR(bar.elms[1].x, bar.elms[0].width, 1e-6f);
  bar.elms[0].hidden = true;  // takes no room
  bar.rect(bar._rect);
  EXPECT_EQ(bar.elms[1].x, 0);
}

// Alt alone opens the first menu with its cursor on the first element, and
// closes an open one; Alt with a key or a mouse button opens nothing. Down
// and Enter then run the chosen element.
TEST_F(MenuBarTest, AltAloneOpensTheFirstMenu) {
  press(KB_LALT);
  Menu& file = bar.elms[0].menu;
  ASSERT_TRUE(file.visible());
  EXPECT_EQ(GUI.menu, &file);
  EXPECT_EQ(file.list.cursor, 0);
  EXPECT_EQ(bar.open, 0);
  press(KB_LALT);
  EXPECT_FALSE(file.visible());
  // Alt with a key in between.
  key(KB_LALT, true);
  frame();
  key('X', true);
  frame();
  key('X', false);
  key(KB_LALT, false);
  frame();
  EXPECT_FALSE(file.visible());
  // Alt with a mouse button held.
  key(KB_LALT, true);
  frame();
  button(true, 200, 180);
  frame();
  key(KB_LALT, false);
  frame();
  button(false, 200, 180);
  frame();
  EXPECT_FALSE(file.visible());
  window.activate();
  frame();
  press(KB_LALT);
  press(KB_DOWN);
  press(KB_ENTER);
  ASSERT_EQ(Paths.size(), 1u);
  EXPECT_EQ(U8(Paths[0]), "Wrap");
  EXPECT_TRUE(file.elms[1].on);
}

// Right from inside a menu opens the bar's next menu, wrapping; a click on
// an element opens its menu below it.
TEST_F(MenuBarTest, RightStepsAndAClickOpens) {
  press(KB_LALT);
  press(KB_RIGHT);  // "Open" has no sub-menu: the next bar element
  frame();
  EXPECT_TRUE(bar.elms[1].menu.visible());
  EXPECT_FALSE(bar.elms[0].menu.visible());
  press(KB_RIGHT);
  frame();
  EXPECT_TRUE(bar.elms[0].menu.visible());
  press(KB_ESC);
  EXPECT_EQ(GUI.menu, nullptr);
  Rect r = bar.screenRect();
  RectI px = RendererSeam.screenToPixel(Rect(r.min.x + bar.elms[1].x + 0.02f, r.min.y + 0.01f, r.min.x + bar.elms[1].x + 0.02f, r.min.y + 0.01f));
  click(px.min.x, px.min.y);
  Menu& help = bar.elms[1].menu;
  ASSERT_TRUE(help.visible());
  // Within the pixel the window aligns its children to.
  EXPECT_NEAR(help.clientRect.min.x, r.min.x + bar.elms[1].x, 2 * Display.w() / W);
  EXPECT_LE(help._rect.max.y, r.min.y + 2 * Display.h() / H);
}

/******************************************************************************/
// Combo box

class ComboTest : public MenuTest {
 protected:
  ComboBox combo;
  Int changes = 0;
  void SetUp() override {
    MenuTest::SetUp();
    if (HasFatalFailure()) return;
    combo.create();
    combo.rect(pxRect(20, 20, 140, 44));
    GUI.desktop->add(combo);
    combo.func([](Ptr u) { ++*static_cast<Int*>(u); }, &changes, true);
  }
  void TearDown() override {
    combo.del();
    MenuTest::TearDown();
  }
  void fill() {
    Node<MenuElm> root;
    root += Elm(u"Low");
    (root += Elm(u"Off")).data.disabled = true;
    Node<MenuElm>& more = root += Elm(u"More", 0, nullptr);
    more += Elm(u"Ultra");
    root += Elm(u"High");
    combo.menu.create(root);
  }
};

TEST_F(ComboTest, SetAndStep) {
  Node<MenuElm> three;
  for (CChar* n : {u"a", u"b", u"c"}) three += Elm(n);
  combo.menu.create(three);
  combo.set(5);
  EXPECT_EQ(combo.index, -1);
  EXPECT_EQ(U8(combo.text), "");
  EXPECT_EQ(changes, 0);  // -1 already
  combo.set(1);
  EXPECT_EQ(U8(combo.text), "b");
  EXPECT_EQ(changes, 1);
  combo.text.clear();
  combo.set(1);  // the same index: the caption comes back, no call
  EXPECT_EQ(U8(combo.text), "b");
  EXPECT_EQ(changes, 1);
  combo.flags |= ComboBoxFlag::KeepText;
  combo.set(2);
  EXPECT_EQ(U8(combo.text), "b");

  // Stepping skips disabled elements and elements that open sub-menus.
  fill();
  combo.flags = ComboBoxFlag::Wheel;
  combo.set(0);
  struct {
    Int dir, want;
  } steps[] = {{1, 3}, {1, 3}, {-1, 0}, {-1, 0}};
  for (const auto& s : steps) {
    combo.step(s.dir);
    EXPECT_EQ(combo.index, s.want) << s.dir;
  }
}

// A click opens the menu below the box; a sub-menu choice selects its
// top-level row and shows the chosen element's name.
TEST_F(ComboTest, SubMenuChoiceSelectsItsTopLevelRow) {
  fill();
  click(60, 32);
  ASSERT_TRUE(combo.menu.visible());
  EXPECT_TRUE(combo.on);
  EXPECT_LE(combo.menu._rect.max.y, combo._rect.min.y + 1e-4f);
  IntVec2 p = rowPixel(combo.menu, 2);
  move(p.x, p.y);
  frame();
  frame();
  Menu& more = *combo.menu.elms[2].menu;
  ASSERT_TRUE(more.visible());
  clickRow(more, 0);
  EXPECT_EQ(combo.index, 2);
  EXPECT_EQ(U8(combo.text), "Ultra");
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(combo.menu.visible());
  frame();
  EXPECT_FALSE(combo.on);  // closed from the menu
}

// A name holding "/" is chosen as a whole, in a flat menu and in a menu
// with its own columns.
TEST_F(ComboTest, NameWithASlashIsChosen) {
  Node<MenuElm> outputs;
  outputs += Elm(u"HDMI");
  outputs += Elm(u"HDMI/DP");
  combo.menu.create(outputs);
  click(60, 32);
  clickRow(combo.menu, 1);
  EXPECT_EQ(combo.index, 1);
  EXPECT_EQ(U8(combo.text), "HDMI/DP");

  Output rows[] = {{u"HDMI"}, {u"Speakers"}, {u"HDMI/DP"}};
  ListColumn column(MEMBER_STR, offsetof(Output, name), sizeof(Str), -2, u"name");
  combo.menu.setColumns(&column, 1, true);
  static_cast<_List&>(combo.menu.list).setData(rows, 3, Int(sizeof(Output)));
  EXPECT_NEAR(combo.menu.list.columns[0].width(), combo._rect.w(), 1e-5f);  // as wide as the box
  frame();
  click(60, 32);
  ASSERT_TRUE(combo.menu.visible());
  clickRow(combo.menu, 2);
  EXPECT_EQ(combo.index, 2);
  EXPECT_EQ(U8(combo.text), "HDMI/DP");
}

// A caption wider than its room is drawn cut short: the longest start of
// it that fits with "…" after it, spaces before the mark dropped, while the
// box keeps the whole name. A short one is drawn as it is.
TEST_F(ComboTest, LongCaptionIsCutWithAnEllipsis) {
  const Str whole = u"Built-in Audio Analog Stereo (HDMI 2 output)";
  Node<MenuElm> outputs;
  outputs += Elm(u"Low");
  outputs += Elm(whole);
  combo.menu.create(outputs);
  combo.set(0);
  EXPECT_EQ(U8(combo.shownText()), "Low");

  combo.set(1);
  Str shown = combo.shownText();
  EXPECT_EQ(U8(combo.text), U8(whole));
  ASSERT_GT(shown.length(), 1);
  ASSERT_LT(shown.length(), whole.length());
  EXPECT_EQ(shown.last(), u'…');
  Int kept = shown.length() - 1;
  for (Int i = 0; i < kept; i++) EXPECT_EQ(shown[i], whole[i]) << i;
  EXPECT_NE(shown[kept - 1], u' ');
  Flt size, inset;
  TextStyleParams p = *combo.textStyle(size, inset);
  p.size.set(size, size);
  Flt room = combo.captionRoom();
  EXPECT_GT(room, 0);
  EXPECT_LE(p.textWidth(shown), room);
  Int next = kept + 1;
  while (whole[next - 1] == u' ') next++;  // the next start that could end before the mark
  EXPECT_GT(p.textWidth(whole, next) + p.textWidth(u"…"), room);
  frame();  // drawn cut, the whole kept after the frame
  EXPECT_EQ(U8(combo.text), U8(whole));
}

// Records: the current one and the two legacy ones (the oldest with a text
// line inside) load, the legacy ones keeping menuAlign 1; a damaged record
// fails its whole set.
TEST_F(ComboTest, Records) {
  combo.index = 2;
  combo.menuAlign = -1;
  combo.flags = 3;
  File f;
  f.writeMem();
  ASSERT_TRUE(combo.save(f, Str()));
  f.pos(0);
  ComboBox loaded;
  ASSERT_TRUE(loaded.load(f, Str()));
  EXPECT_EQ(loaded.type, GO_COMBOBOX);
  EXPECT_EQ(loaded.index, 2);
  EXPECT_EQ(loaded.flags, 3);
  EXPECT_EQ(loaded.menuAlign, -1);
  EXPECT_EQ(loaded.menu.owner, &loaded);
  EXPECT_EQ(loaded.menu.parent, GUI.desktop);

  Button button;
  button.create(u"pick");
  TextLine line;
  line.create(u"scratch");
  for (UInt version : {0u, 1u}) {
    File old;
    old.writeMem();
    old.putVarUInt(0);  // a version-0 base record: shown, enabled, no description
    old.putByte(0), old.putByte(0), old.put(Rect(0, -0.1f, 0.4f, 0));
    old.putVarUInt(version);
    old.putByte(0);  // kbFocus
    old.putByte(1);  // flags
    if (version == 0) old.put(Int(0));
    old.put(Int(1));  // index
    if (version == 0) line.save(old, Str());
    button.save(old, Str());
    old.pos(0);
    ComboBox legacy;
    ASSERT_TRUE(legacy.load(old, Str())) << version;
    EXPECT_EQ(legacy.index, 1);
    EXPECT_EQ(legacy.menuAlign, 1);
    EXPECT_EQ(U8(legacy.text), "pick");
    EXPECT_FALSE(legacy._kbFocus);
  }
}

TEST_F(ComboTest, ObjectSetsHoldMenusBarsAndComboBoxes) {
  Menu menu;
  menu.create().create(Tree());
  MenuBar bar;
  bar.create();
  Memc<GuiTool::GuiObjsEntry> entries;
  entries.New() = {Str(u"combo"), &combo, -1, -1};
  entries.New() = {Str(u"menu"), &menu, -1, -1};
  entries.New() = {Str(u"bar"), &bar, -1, -1};
  File f;
  f.writeMem();
  GuiTool::WriteGuiObjs(f, entries);
  f.pos(0);
  GuiObjs set;
  ASSERT_TRUE(set.load(f, Str()));
  EXPECT_NE(set.find<ComboBox>(u"combo", GO_COMBOBOX), nullptr);
  EXPECT_EQ(set.get<Menu>(u"menu", GO_MENU).type, GO_MENU);
  EXPECT_EQ(set.get<MenuBar>(u"bar", GO_MENU_BAR).type, GO_MENU_BAR);

  // Cut two bytes inside the combo box's own part (the first object, before
  // the menu's and the bar's): the whole set fails, nothing stays on the
  // desktop.
  Int before = GUI.desktop->children.elms();
  Long tail = 0;
  for (const GuiObj* o : {static_cast<const GuiObj*>(&menu), static_cast<const GuiObj*>(&bar)}) {
    File probe;
    probe.writeMem();
    o->save(probe, Str());
    tail += 1 + probe.size();  // the type byte and the record
  }
  Memc<Byte> bytes;
  bytes.setNum(Int(f.size()));
  f.pos(0);
  f.get(bytes.data(), bytes.elms());
  File damaged(bytes.data(), Int(bytes.elms() - tail - 2));
  GuiObjs broken;
  EXPECT_FALSE(broken.load(damaged, Str()));
  EXPECT_EQ(broken.objects(GO_COMBOBOX), 0);
  EXPECT_EQ(GUI.desktop->children.elms(), before);
  menu.del();
  bar.del();
}

} // namespace
