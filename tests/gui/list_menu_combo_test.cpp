// As a new user meets lists, menus and combo boxes: a window written by our
// tool, with a menu bar, a region and a combo box, loaded from its file; the
// region holds a list of 10,000 songs. Header clicks sort and reverse it,
// the wheel scrolls it, Alt, Down and Enter run a menu element, and a combo
// box opened by a click shows the element picked in it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keyboard.h"
#include "core/file.h"
#include "gui/combo_box.h"
#include "gui/gui_objs.h"
#include "gui/menu_bar.h"
#include "gui/region.h"
#include "gui/window.h"
#include "gui_harness.h"
#include "tools/gui/gui_objs_writer.h"

using namespace ZR;
using namespace ZR::GuiTest;
using namespace ZR::GuiTool;

namespace {

struct Song {
  Str name;
  Int plays;
};

}  // namespace
template <> struct ZR::IsRelocatable<Song> : std::true_type {};
namespace {

constexpr Int Songs = 10000;
std::string U8Of(const Str& s) { return Str8(s)(); }
Int Reversed = 0;

class ListMenuCombo : public Harness {
 protected:
  Memc<Song> songs;
  List<Song> list;

  // The window and its parts, written from live widgets. Children sit in
  // the window's client coordinates (top-left corner 0, y up).
  void writeSet() {
    Window win;
    win.create(pxRect(0, 0, 256, 256), u"Songs");
    Vec2 client(win.client.min.x, win.client.max.y);
    auto inside = [&](Int x0, Int y0, Int x1, Int y1) {
      Rect r = pxRect(x0, y0, x1, y1);
      return Rect(r.min - client, r.max - client);
    };
    MenuBar bar;
    bar.create();
    Region region;
    region.create();
    region.rect(inside(4, 40, 252, 212));
    ComboBox combo;
    combo.create();
    combo.rect(inside(4, 220, 160, 248));
    Memc<GuiObjsEntry> entries;
    entries.New() = {Str(u"window"), &win, -1, -1};
    entries.New() = {Str(u"bar"), &bar, 0, -1};
    entries.New() = {Str(u"songs"), &region, 0, -1};
    entries.New() = {Str(u"filter"), &combo, 0, -1};
    File f;
    ASSERT_TRUE(f.writeTry(u"songs.gobj"));
    WriteGuiObjs(f, entries);
    ASSERT_TRUE(f.flush() && f.ok());
  }
  void TearDown() override {
    list.del();
    Harness::TearDown();
  }
  void press(Byte k) {
    key(k, true);
    frame();
    key(k, false);
    frame();
  }
  // The pixels of the first shown row of the name column.
  std::vector<Color> firstRow() {
    Rect c = list.parent->clientScreenRect();
    Flt top = c.max.y - list.headerHeight;
    RectI px = RendererSeam.screenToPixel(Rect(c.min.x, top - list.elmHeight(), c.min.x + list.columns[0]._rect.w(), top));
    Memc<Color> all = pixels();
    std::vector<Color> row;
    for (Int y = px.min.y; y < px.max.y; y++)
      for (Int x = px.min.x; x < px.max.x; x++) row.push_back(all[y * W + x]);
    return row;
  }
  // The first row as the list draws a single song of that name there: the
  // same style, place and background.
  std::vector<Color> expectedRow(const Str& name) {
    Song one{name, 0};
    list.setData(&one, 1);
    frame();
    std::vector<Color> row = firstRow();
    list.setData(songs);
    frame();
    return row;
  }
  static Int Differing(const std::vector<Color>& a, const std::vector<Color>& b) {
    Int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++) n += !Within(a[i], b[i], 0);
    return n + Int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
  }
};

TEST_F(ListMenuCombo, SortScrollMenuBarComboBox) {
  writeSet();
  GuiObjs set;
  ASSERT_TRUE(set.load(Str(u"songs.gobj")));
  GUI.desktop->addObjs(set);
  Window& win = set.get<Window>(u"window", GO_WINDOW);
  Region& region = set.get<Region>(u"songs", GO_REGION);
  MenuBar& bar = set.get<MenuBar>(u"bar", GO_MENU_BAR);
  ComboBox& combo = set.get<ComboBox>(u"filter", GO_COMBOBOX);
  ASSERT_EQ(bar.parent, &win);

  // Ten thousand songs in a scrambled order.
  songs.setNum(Songs);
  for (Int i = 0; i < Songs; i++) {
    Int n = Int((Long(i) * 7919) % Songs);
    Str name(u"song ");
    for (Int d = 1000; d >= 1; d /= 10) name += Char(u'0' + n / d % 10);
    songs[i] = {name, n % 97};
  }
  list.create();
  list.headerHeight = 0.09f;
  list.elmHeight(0.1f);
  list.textSize(0.085f, 0);
  ListColumn columns[] = {ListColumn(MEMBER_STR, offsetof(Song, name), sizeof(Str), 0.9f, u"name"),
                          ListColumn(MEMBER_INT, offsetof(Song, plays), sizeof(Int), 0.5f, u"plays")};
  list.setColumns(columns, 2);
  list.setData(songs);
  region.add(list);
  ASSERT_EQ(list.visibleElms, Songs);

  // The menu bar sorts too; the combo box offers three filters.
  Node<MenuElm> view;
  view += MenuElm().create(u"Ascending", [](Ptr l) { static_cast<_List*>(l)->sortBy(0, 0); }, &list);
  view += MenuElm().create(u"Descending", [](Ptr l) {
    static_cast<_List*>(l)->sortBy(0, 1);
    Reversed++;
  }, &list);
  bar.add(u"view", u"View", view);
  Node<MenuElm> filters;
  for (CChar* f : {u"Everything", u"Favourites", u"Recent"}) filters += MenuElm().create(f);
  combo.menu.create(filters);
  frame();

  // The "name" header sorts ascending, a second click reverses.
  Rect c = region.clientScreenRect();
  RectI header = RendererSeam.screenToPixel(Rect(Vec2(c.min.x + 0.3f, c.max.y - list.headerHeight / 2), Vec2(c.min.x + 0.3f, c.max.y - list.headerHeight / 2)));
  click(header.min.x, header.min.y);
  ASSERT_EQ(list.sortColumn[0], 0);
  EXPECT_EQ(U8Of(list.visData(0)->name), "song 0000");
  std::vector<Color> ascending = firstRow();
  EXPECT_EQ(Differing(ascending, expectedRow(u"song 0000")), 0);
  click(header.min.x, header.min.y);
  EXPECT_TRUE(list.sortReverse[0]);
  std::vector<Color> descending = firstRow();
  EXPECT_EQ(Differing(descending, expectedRow(u"song 9999")), 0);
  EXPECT_GT(Differing(ascending, descending), 0);  // the comparison tells names apart

  // The wheel over the rows scrolls the region.
  RectI rows = RendererSeam.screenToPixel(Rect(Vec2(c.min.x + 0.3f, c.max.y - 0.4f), Vec2(c.min.x + 0.3f, c.max.y - 0.4f)));
  move(rows.min.x, rows.min.y);
  frame();
  wheel(-3);
  for (Int i = 0; i < 30; i++) frame();
  EXPECT_GT(region.slideBars[1]._offset, 0.2f);

  // Alt, Down and Enter on the menu bar run "Descending" after "Ascending"
  // had been run by a click.
  list.sortBy(0, 0);
  Reversed = 0;
  press(KB_LALT);
  ASSERT_TRUE(bar.elms[0].menu.visible());
  press(KB_DOWN);
  press(KB_ENTER);
  frame();
  EXPECT_EQ(Reversed, 1);
  EXPECT_FALSE(bar.elms[0].menu.visible());
  EXPECT_EQ(U8Of(list.visData(0)->name), "song 9999");

  // A click opens the combo box's menu below it; picking shows the caption.
  Rect box = combo.screenRect();
  RectI at = RendererSeam.screenToPixel(Rect(box.center(), box.center()));
  click(at.min.x, at.min.y);
  Menu& menu = combo.menu;
  ASSERT_TRUE(menu.visible());
  Vec2 second(menu.clientRect.min.x + 0.1f, menu.clientRect.max.y - 1.5f * menu.list.elmHeight());
  RectI pick = RendererSeam.screenToPixel(Rect(second, second));
  move(pick.min.x, pick.min.y);
  frame();
  save("ListMenuComboOpen");
  click(pick.min.x, pick.min.y);
  EXPECT_FALSE(menu.visible());
  EXPECT_EQ(combo.index, 1);
  EXPECT_EQ(U8Of(combo.text), "Favourites");
  frame();
  EXPECT_FALSE(combo.on);
  save("ListMenuCombo");
}

} // namespace
