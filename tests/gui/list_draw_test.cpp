// What a list draws besides rows of text: icons fitted into their cells in
// the element's colour, selection bars around them, and check marks full or
// faint. Pixels read back from the GUI harness's target.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "core/file.h"
#include "gui/list.h"
#include "gui/region.h"
#include "gui_harness.h"
#include "tools/gui/gui_writer.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

struct Icon {
  Str name;
  ImagePtr image;
  Color color;
};

struct Entry {
  Str name;
  Bool on;
  Byte flags;  // odd: a toggle, whose mark shows faint while off
};

struct Row {
  Str name;
  Int count;
};

}  // namespace
template <> struct ZR::IsRelocatable<Icon> : std::true_type {};
template <> struct ZR::IsRelocatable<Entry> : std::true_type {};
template <> struct ZR::IsRelocatable<Row> : std::true_type {};
namespace {

class ListDraw : public Harness {
 protected:
  Region region;

  void SetUp() override {
    Harness::SetUp();
    if (HasFatalFailure()) return;
    region.create();
    region.rect(Rect(-0.8f, -0.8f, 0.8f, 0.8f));
    GUI.desktop->add(region);
  }
  void TearDown() override {
    region.del();
    Harness::TearDown();
  }
  IntVec2 pixel(const Vec2& p) const {
    return IntVec2(Int((p.x + Display.w()) / (2 * Display.w()) * W), Int((Display.h() - p.y) / (2 * Display.h()) * H));
  }
  Color atScreen(const Vec2& p) {
    IntVec2 px = pixel(p);
    return at(px.x, px.y);
  }
  static Int Diff(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
  }
};

// Icons flow in rows; each image is fitted inside its cell's padding in the
// element's colour, and a selected icon's bar shows in the padding.
TEST_F(ListDraw, IconsFitTheirImagesInTheElementsColour) {
  File f;
  ASSERT_TRUE(f.writeTry(u"white.gfx"));
  GuiTool::WriteImage(f, GuiTool::Picture(16, 16, Color(255, 255, 255, 255)));
  f.del();
  Icon icons[3] = {{u"a", {}, Color(255, 0, 0, 255)}, {u"b", {}, Color(0, 255, 0, 255)}, {u"c", {}, Color(0, 0, 255, 255)}};
  for (Icon& i : icons) i.image.require(Str(u"white.gfx"));
  List<Icon> list;
  list.create();
  ListColumn cols[2] = {ListColumn(MEMBER_STR, offsetof(Icon, name), sizeof(Str), 0.3f, u"name"),
                        ListColumn(MEMBER_IMAGE_REF, offsetof(Icon, image), sizeof(ImagePtr), 0.2f, u"icon")};
  list.setColumns(cols, 2);
  list.flags |= LIST_SELECTABLE;
  list.imageColorOffset = offsetof(Icon, color);
  list.imagePixelScale = 0.2f / 16;  // icons of 0.2
  list.iconPadding = Rect(-0.05f, -0.05f, 0.05f, 0.05f);
  list.viewMode = LIST_VIEW_ICONS;
  list.setData(icons, 3);
  region.add(list);
  list.sel.New() = 1;
  frame();
  ASSERT_TRUE(list.iconRects);
  save("ListIcons");

  Vec2 origin = list.screenPos() - Vec2(0, list.headerHeight);
  const Color expected[3] = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255)};
  for (Int v = 0; v < 3; v++) {
    SCOPED_TRACE(v);
    Rect r(list.iconRects[v].min + origin, list.iconRects[v].max + origin);
    EXPECT_NEAR(r.w(), 0.3f, 1e-5f);
    EXPECT_LE(Diff(atScreen(r.center()), expected[v]), 24);
  }
  // In the padding: the selection bar around the second icon only.
  auto padding = [&](Int v) { return atScreen(Vec2(list.iconRects[v].min.x + origin.x + 0.02f, list.iconRects[v].center().y + origin.y)); };
  EXPECT_EQ(padding(0), padding(2));
  EXPECT_NE(padding(1), padding(0));
  list.del();
}

// A check column with the flags as its second member: a toggle shows the
// full mark while on and a faint one while off; other elements none.
TEST_F(ListDraw, CheckMarksShowFullOrFaint) {
  Entry entries[3] = {{u"on", true, 1}, {u"off", false, 1}, {u"plain", true, 0}};
  MemberInfo flags;
  flags.set(MEMBER_UINT, offsetof(Entry, flags), 1);
  List<Entry> list;
  list.create();
  ListColumn cols[2] = {ListColumn(MEMBER_CHECK, offsetof(Entry, on), 1, 0.2f, u""),
                        ListColumn(MEMBER_STR, offsetof(Entry, name), sizeof(Str), 0.5f, u"name")};
  cols[0].member2 = &flags;
  list.setColumns(cols, 2, true);
  list.elmHeight(0.2f);
  list.textSize(0, 0.9f);
  list.setData(entries, 3);
  region.add(list);
  frame();
  save("ListMarks");

  // The largest difference from the plain row over the mark's square.
  Vec2 top = list.screenPos();
  Flt side = list.textSize();
  auto ink = [&](Int v) {
    Int most = 0;
    for (Flt dy = -side / 2; dy <= side / 2; dy += side / 16)
      for (Flt dx = -side / 2; dx <= side / 2; dx += side / 16) {
        Vec2 p(top.x + 0.1f + dx, top.y - (v + 0.5f) * list.elmHeight() + dy);
        Vec2 plain(p.x, p.y - (2 - v) * list.elmHeight());
        most = std::max(most, Diff(atScreen(p), atScreen(plain)));
      }
    return most;
  };
  Int full = ink(0), faint = ink(1);
  EXPECT_GT(full, 60);
  EXPECT_GT(faint, 0);
  EXPECT_LT(faint * 4, full);
  list.del();
}

// Cell text follows its column's alignment: a name column's text starts at
// its left inset, a number column's (right-aligned by default) ends at its
// right inset, whole inside the cell rather than cut off past its edge.
TEST_F(ListDraw, NumberColumnsEndTheirTextAtTheRightInset) {
  Row rows[1] = {{u"abc", 12345}};
  List<Row> list;
  list.create();
  ListColumn cols[2] = {ListColumn(MEMBER_STR, offsetof(Row, name), sizeof(Str), 0.7f, u"name"),
                        ListColumn(MEMBER_INT, offsetof(Row, count), sizeof(Int), 0.7f, u"count")};
  list.setColumns(cols, 2, true);
  list.elmHeight(0.2f);
  list.textSize(0, 0.9f);
  list.setData(rows, 1);
  region.add(list);
  frame();
  save("ListColumnAlign");

  // The ink's horizontal extent in each cell: pixels of the row's centre
  // band that differ from the same band one row lower (no element there).
  Vec2 top = list.screenPos();
  Flt step = 2 * Display.w() / W;
  Memc<Color> image = pixels();
  auto ink = [&](Flt l, Flt r, Flt& first, Flt& last) {
    IntVec2 from = pixel(Vec2(top.x + l, top.y - 0.06f)), to = pixel(Vec2(top.x + r, top.y - 0.14f));
    Int lower = pixel(Vec2(0, top.y - 0.3f)).y - pixel(Vec2(0, top.y - 0.1f)).y;
    first = r, last = l;
    for (Int x = from.x; x < to.x; x++)
      for (Int y = from.y; y <= to.y; y++)
        if (Diff(image[y * W + x], image[(y + lower) * W + x]) > 60) {
          Flt at = (x + 0.5f) * step - Display.w() - top.x;
          first = std::min(first, at);
          last = std::max(last, at);
        }
  };
  Flt first, last;
  ink(0, 0.7f, first, last);
  EXPECT_NEAR(first, 0.01f, 3 * step);
  EXPECT_LT(last, 0.35f);
  ink(0.7f, 1.4f, first, last);
  EXPECT_NEAR(last, 1.39f, 3 * step);
  EXPECT_GT(last - first, 0.15f) << "five digits, not a sliver";
  list.del();
}

} // namespace
