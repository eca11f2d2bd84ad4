// As a new user meets the GUI: a set written by our tool (a button, a
// label and a picture) loaded from its file onto the desktop, the mouse
// moved over the button and pressed through SDL events. The button shows
// its pushed look while held, its function runs after the update, and its
// tooltip shows once the pointer rested 0.3 s of driven time.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file.h"
#include "core/uid.h"
#include "gui/button.h"
#include "gui/gui_image.h"
#include "core/util.h"
#include "gui/gui_objs.h"
#include "gui/region.h"
#include "gui/tabs.h"
#include "gui/text.h"
#include "gui/text_line.h"
#include "gui_harness.h"
#include "tabs_record.h"
#include "tools/gui/gui_objs_writer.h"

using namespace ZR;
using namespace ZR::GuiTest;
using namespace ZR::GuiTool;

namespace {

Int Played = 0;
Bool PlayedInsideTheTree = false;

class EndToEnd : public Harness {
 protected:
  // The set's file, written from live widgets. The picture names its image
  // by id, as the newest records do: the data set's close image under an
  // id's file name.
  void writeSet() {
    UID id(11, 22, 33, 44);
    std::filesystem::copy_file("Gui/close.gfx", Str8(id.asFileName())());
    ImagePtr image;
    image.require(id.asFileName());
    Button play;
    play.create(u"Play").desc(u"Starts the tune");
    play.rect(pxRect(40, 40, 168, 88));
    Text title;
    title.create(u"Sound balls");
    title.rect(pxRect(40, 8, 216, 36));
    GuiImage picture;
    picture.create(image);
    picture.rect(pxRect(176, 40, 224, 88));
    Memc<GuiObjsEntry> entries;
    GuiObj* objs[] = {&play, &title, &picture};
    CChar* names[] = {u"play", u"title", u"picture"};
    for (Int i = 0; i < 3; i++) {
      GuiObjsEntry& e = entries.New();
      e.name = names[i], e.obj = objs[i];
    }
    File f;
    ASSERT_TRUE(f.writeTry(u"window.gobj"));
    WriteGuiObjs(f, entries);
    ASSERT_TRUE(f.flush() && f.ok());
  }
  // The panel colour a button state draws, with the mouse highlight of lit.
  static Color StateColor(const Color& panel, const Color& state, Flt lit) {
    return ColorAdd(ColorMul(panel, state), ColorMulRGB(GUI.skin->mouseHighlightColor, lit));
  }
};

TEST_F(EndToEnd, ButtonClick) {
  writeSet();
  GuiObjs set;
  ASSERT_TRUE(set.load(Str(u"window.gobj")));
  GUI.desktop->addObjs(set);
  Button& play = set.get<Button>(u"play", GO_BUTTON);
  play.func([](Ptr) {
    Played++;
    PlayedInsideTheTree = GUI.desktop->children.changed;  // never called from inside the walk
  });
  ASSERT_TRUE(set.get<GuiImage>(u"picture", GO_IMAGE).image);
  Played = 0;

  const GuiSkin::Button& look = GUI.skin->button;
  namespace C = GuiDataColor;
  move(60, 60);
  frame();
  EXPECT_TRUE(Near(at(48, 80), StateColor(C::ButtonNormal, look.normalColor, 1), 3));
  button(true, 60, 60);
  frame();
  EXPECT_TRUE(play.on);
  EXPECT_TRUE(Near(at(48, 80), StateColor(C::ButtonPushed, look.pushedColor, 1), 3));
  EXPECT_EQ(Played, 0);
  button(false, 60, 60);
  frame();
  EXPECT_EQ(Played, 1);
  EXPECT_FALSE(PlayedInsideTheTree);
  EXPECT_FALSE(play.on);

  // The pointer rests (60 Hz frames of driven time): no tooltip before
  // 0.3 s, then the tooltip panel below the pointer.
  const Int tip_x = 70, tip_y = 60 + 32 + 10;
  while (Time.appTime() - GUI.descTime < 0.28f) frame();
  EXPECT_FALSE(Near(at(tip_x, tip_y), C::Desc, 30));
  frame(), frame();
  EXPECT_GE(Time.appTime() - GUI.descTime, 0.3f);
  EXPECT_TRUE(Near(at(tip_x, tip_y), C::Desc, 30));
  save("ButtonClick");
}


// Typing, the clipboard, a password line, Tab between lines, a scrolled
// region of labels and tabs, in a set our writer made, as a new user meets
// them.
class Editing : public Harness {
 protected:
  // A name line, a password line, a region of thirty labels and two tabs
  // whose second page holds a button.
  void writeSet() {
    TextLine name, password;
    name.create().rect(pxRect(8, 8, 248, 32));
    password.create().rect(pxRect(8, 40, 248, 64));
    password.edit.password = true;
    Region region;
    region.create();
    region.rect(pxRect(8, 72, 120, 248));
    Text labels[30];
    Flt row = 2 * Display.h() / H * 16;  // 16 pixels a label
    for (Int i = 0; i < 30; i++) {
      Str t(u"Label ");
      t += i;
      labels[i].create(t).rect(Rect(0, -(i + 1) * row, 0.8f, -i * row));
    }
    File tabs_bytes;
    tabs_bytes.writeMem();
    PutTabs(tabs_bytes, pxRect(128, 72, 248, 96), {u"One", u"Two"});
    tabs_bytes.pos(0);
    Tabs tabs;
    ASSERT_TRUE(tabs.load(tabs_bytes, Str()));
    tabs.setRect(tabs._rect, 0, false);  // the tabs' own rectangles go into their records
    Button second;
    second.create(u"Page two").rect(pxRect(136, 110, 240, 150));
    second.sound = false;

    Memc<GuiObjsEntry> entries;
    auto entry = [&](CChar* name_, const GuiObj& obj, Int parent = -1, Int tab = -1) {
      GuiObjsEntry& e = entries.New();
      e.name = name_, e.obj = &obj, e.parent = parent, e.tab = tab;
    };
    entry(u"name", name);
    entry(u"password", password);
    entry(u"region", region);
    entry(u"tabs", tabs);
    entry(u"second", second, 3, 1);
    for (const Text& l : labels) entry(u"label", l, 2);
    File f;
    ASSERT_TRUE(f.writeTry(u"editing.gobj"));
    WriteGuiObjs(f, entries);
    ASSERT_TRUE(f.flush() && f.ok());
  }
  void press(Byte k, Byte mod = 0) {
    if (mod) key(mod, true), frame();
    key(k, true);
    frame();
    key(k, false);
    if (mod) key(mod, false);
    frame();
  }
  // Ink per pixel row over a column band: rows that differ from colour c.
  std::vector<Int> inkRows(Int x0, Int x1, Int y0, Int y1, const Color& c) {
    Memc<Color> p = pixels();
    std::vector<Int> ink;
    for (Int y = y0; y < y1; y++) {
      Int n = 0;
      for (Int x = x0; x < x1; x++) n += !Within(p[y * W + x], c, 40);
      ink.push_back(n);
    }
    return ink;
  }
};

TEST_F(Editing, TextLineRegionTabs) {
  writeSet();
  GuiObjs set;
  ASSERT_TRUE(set.load(Str(u"editing.gobj")));
  GUI.desktop->addObjs(set);
  TextLine& name = set.get<TextLine>(u"name", GO_TEXTLINE);
  TextLine& password = set.get<TextLine>(u"password", GO_TEXTLINE);
  Region& region = set.get<Region>(u"region", GO_REGION);
  Tabs& tabs = set.get<Tabs>(u"tabs", GO_TABS);
  ASSERT_EQ(region.childNum(), 30);
  ASSERT_EQ(tabs.tabs[1].childNum(), 1);

  // Type, select it all with Home and Shift+End, copy.
  click(60, 20);
  ASSERT_EQ(GUI.kb, &name);
  type("hello world");
  frame();
  EXPECT_EQ(Compare(name.text, u"hello world", true), 0);
  press(KB_HOME);
  press(KB_END, KB_LSHIFT);
  EXPECT_EQ(name.edit.sel, 0);
  EXPECT_EQ(name.edit.cursor, 11);
  press(KB_A + 2, KB_LCTRL);  // Ctrl+C
  EXPECT_EQ(Compare(ClipGet(), u"hello world", true), 0);

  // Tab to the password line, paste; Shift+Tab back selects the name.
  press(KB_TAB);
  ASSERT_EQ(GUI.kb, &password);
  press(KB_A + 21, KB_LCTRL);  // Ctrl+V
  EXPECT_EQ(Compare(password.text, u"hello world", true), 0);
  name.edit.sel = -1;
  press(KB_TAB, KB_LSHIFT);
  ASSERT_EQ(GUI.kb, &name);
  EXPECT_EQ(name.edit.sel, 0);
  EXPECT_EQ(name.edit.cursor, 11);
  // Eleven mask characters: the ink spans the width of eleven of them.
  namespace C = GuiDataColor;
  Color panel = ColorMul(C::TextLineNormal, GUI.skin->textLine.panelColor);
  Memc<Color> p = pixels();
  Int first = -1, last = -1;
  for (Int x = 11; x < 240; x++) {
    Int n = 0;
    for (Int y = 44; y < 61; y++) n += !Within(p[y * W + x], panel, 60);
    if (n >= 6) last = x, first = first < 0 ? x : first;
  }
  TextStyleParams st = *GUI.skin->textLine.textStyle;
  Flt h = password._rect.h() - 0.01f, px = H / (2 * Display.h());
  st.size.set(h, h);
  // Ten advances and one glyph's ink, which is narrower than an advance.
  Flt one = (st.textWidth(u"**") - st.textWidth(u"*")) * px, advances = (last + 1 - first) / one;
  EXPECT_GT(advances, 10);
  EXPECT_LT(advances, 11);

  // The wheel over the region scrolls its labels by whole pixels.
  Color back = ColorMul(C::Region, GUI.skin->region.normalColor);
  std::vector<Int> before = inkRows(12, 100, 76, 244, back);
  move(60, 150);
  frame();
  ASSERT_EQ(GUI.wheel, &region.slideBars[1]);
  wheel(-1);
  frame();
  for (Int i = 0; i < 120 && region.slideBars[1].gliding; i++) frame();
  Flt scrolled = region.slideBars[1].offset();
  EXPECT_GT(scrolled, 0);
  Int d = Int(std::lround(scrolled / (2 * Display.h()) * H));
  std::vector<Int> after = inkRows(12, 100, 76, 244, back);
  Int same = 0, rows = Int(after.size()) - d;
  for (Int y = 0; y < rows; y++) same += after[y] == before[y + d];
  EXPECT_GE(same, rows - 2) << "shift " << d;

  // The second tab shows its page.
  click(220, 84);
  EXPECT_EQ(tabs.selected, 1);
  EXPECT_TRUE(Near(at(200, 140), ColorMul(C::ButtonNormal, GUI.skin->button.normalColor), 4));
  save("TextLineRegionTabs");
}

} // namespace
