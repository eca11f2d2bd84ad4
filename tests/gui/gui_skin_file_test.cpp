// Skin files ("GSKN") read into their description: defaults, both textLine
// versions, the versions each section must carry, and damaged files.

#include <gtest/gtest.h>

#include <string>

#include "core/uid.h"
#include "gui/gui_skin_records.h"
#include "tools/gui/gui_writer.h"

using namespace ZR;

namespace {

// A skin whose fields differ from the defaults in every section.
GuiSkinSource Sample() {
  GuiSkinSource s;
  s.baseColor = Color(1, 2, 3, 4);
  s.font = u"Gui/Default.font";
  s.textStyle = u"Gui/Default.txds";
  s.button.pushedColor = Color(9, 9, 9, 9);
  s.button.normal = u"Gui/button.pimg";
  s.checkBox.multi = u"Gui/multi.pimg";
  s.comboBox.image = u"Gui/combo.gfx";
  s.desc.margin = 0.5f;
  s.list.column.textPadding = 0.25f;
  s.menu.subMenu = u"Gui/sub.gfx";
  s.menuBar.height = 0.07f;
  s.progress.partial = true;
  s.region.corner.imageColor = Color(4, 4, 4, 4);
  s.slideBar.increase.pushed = u"Gui/inc.pimg";
  s.slider.backgroundShrink = 0.3f;
  s.tab.button[9].textSize = 0.5f;
  s.text = u"Gui/text.txds";
  s.textLine.textColor = Color(7, 7, 7, 7);
  s.textLine.normal = UID(1, 2, 3, 4).asFileName();
  s.window.close.image = u"Gui/close.gfx";
  return s;
}

Memc<Byte> Bytes(const GuiSkinSource& s, UInt text_line_version = 1) {
  File f;
  f.writeMem();
  GuiTool::WriteGuiSkin(f, s, text_line_version);
  return FileBytes(f);
}

Bool Read(const Memc<Byte>& bytes, Int size, GuiSkinSource& out) {
  File f(bytes.data(), size);
  return ReadGuiSkin(f, out);
}

// Compares every value and name of two descriptions by writing both.
void ExpectSame(const GuiSkinSource& a, const GuiSkinSource& b) {
  Memc<Byte> x = Bytes(a), y = Bytes(b);
  ASSERT_EQ(x.elms(), y.elms());
  EXPECT_EQ(std::memcmp(x.data(), y.data(), size_t(x.elms())), 0);
}

} // namespace

TEST(GuiSkinFile, DefaultsAreThoseOfTheRecords) {
  GuiSkinSource s;
  struct Case {
    CChar8* what;
    Color got, want;
  } cases[] = {
      {"baseColor", s.baseColor, Color(128, 128, 128, 255)},
      {"borderColor", s.borderColor, Color(0, 0, 0, 112)},
      {"mouseHighlightColor", s.mouseHighlightColor, Color(20, 20, 20, 86)},
      {"keyboardHighlightColor", s.keyboardHighlightColor, Color(0, 157, 229, 255)},
      {"button.pushedColor", s.button.pushedColor, Color(192, 192, 192, 255)},
      {"button.disabledColor", s.button.disabledColor, Color(255, 255, 255, 127)},
      {"button.pushedDisabledColor", s.button.pushedDisabledColor, Color(192, 192, 192, 127)},
      {"comboBox.imageColor", s.comboBox.imageColor, Color(255, 255, 255, 255)},
      {"checkBox.disabledColor", s.checkBox.disabledColor, Color(255, 255, 255, 127)},
      {"list.cursorColor", s.list.cursorColor, Color(0, 108, 255, 56)},
      {"list.highlightColor", s.list.highlightColor, Color(0, 108, 255, 29)},
      {"list.selectionColor", s.list.selectionColor, Color(0, 108, 255, 56)},
      {"menuBar.highlightColor", s.menuBar.highlightColor, Color(0, 108, 255, 64)},
      {"textLine.disabledTextColor", s.textLine.disabledTextColor, Color(255, 255, 255, 127)},
      {"textLine.borderColor", s.textLine.borderColor, Color(0, 0, 0, 112)},
      {"window.activeColor", s.window.activeColor, Color(255, 255, 255, 255)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got.bits(), c.want.bits()) << c.what;
  struct Proportion {
    CChar8* what;
    Flt got, want;
  } proportions[] = {
      {"button.textSize", s.button.textSize, 0.85f},   {"button.textPadding", s.button.textPadding, 0.15f},
      {"menu.margin", s.menu.margin, 0.01f},           {"desc.margin", s.desc.margin, 0.01f},
      {"menuBar.height", s.menuBar.height, 0.055f},    {"menuBar.textSize", s.menuBar.textSize, 0.9f},
      {"menuBar.spacing", s.menuBar.spacing, 0.8f},    {"progress.textSize", s.progress.textSize, 0.8f},
      {"slider.backgroundShrink", s.slider.backgroundShrink, 0},
      {"window.textSize", s.window.textSize, 0.87f},   {"window.textPadding", s.window.textPadding, 0.15f},
      {"tab.button[9].textSize", s.tab.button[9].textSize, 0.85f},
  };
  for (const Proportion& p : proportions) EXPECT_EQ(p.got, p.want) << p.what;
  EXPECT_FALSE(s.progress.partial);
  EXPECT_FALSE(s.slider.partial);
  EXPECT_EQ(s.font.length() + s.window.close.image.length(), 0);
}

TEST(GuiSkinFile, WrittenSkinReadsBackInBothTextLineVersions) {
  GuiSkinSource s = Sample(), back;
  ASSERT_TRUE(Read(Bytes(s, 1), Bytes(s, 1).elms(), back));
  ExpectSame(back, s);
  EXPECT_EQ(std::u16string(back.textLine.normal()), std::u16string(UID(1, 2, 3, 4).asFileName()()));
  EXPECT_EQ(std::u16string(back.font()), u"Gui/Default.font");

  // Version 0 stores one colour for the panel and the text of each state.
  Memc<Byte> v0 = Bytes(s, 0);
  ASSERT_TRUE(Read(v0, v0.elms(), back));
  EXPECT_EQ(back.textLine.textColor.bits(), back.textLine.panelColor.bits());
  EXPECT_EQ(back.textLine.disabledTextColor.bits(), back.textLine.disabledPanelColor.bits());
  EXPECT_EQ(std::u16string(back.window.close.image()), u"Gui/close.gfx");
}

// A file that ends anywhere, even in the last section, loads nothing: every
// earlier section is back at its defaults too.
TEST(GuiSkinFile, EveryCutLoadsNothing) {
  Memc<Byte> bytes = Bytes(Sample());
  GuiSkinSource defaults;
  for (Int size = 0; size < bytes.elms(); size++) {
    GuiSkinSource back = Sample();
    ASSERT_FALSE(Read(bytes, size, back)) << size;
    ExpectSame(back, defaults);
  }
}

// Each version of the combo box's section, its button image and its button
// must be 0; so must the top level's and textLine's may be 1 but not 2.
TEST(GuiSkinFile, UnreadVersionsFail) {
  Memc<Byte> bytes = Bytes(GuiSkinSource(), 1);
  // Offsets of versions in a default skin: magic 4, version 1, colours 16,
  // two empty assets 2; button section: version, Button record (version,
  // 16 colour bytes, 8 float bytes, 5 empty assets) = 1 + 30; checkBox: 1 +
  // 8 + 3; then the combo box's three versions.
  Int combo = 4 + 1 + 16 + 2 + 1 + 30 + 1 + 8 + 3;
  ASSERT_EQ(bytes[combo], 0);
  ASSERT_EQ(bytes[combo + 1], 0);
  ASSERT_EQ(bytes[combo + 2], 0);
  for (Int at : {4, combo, combo + 1, combo + 2}) {
    Memc<Byte> b = Bytes(GuiSkinSource(), 1);
    b[at] = 1;
    GuiSkinSource back;
    EXPECT_FALSE(Read(b, b.elms(), back)) << at;
  }
  GuiSkinSource back;
  EXPECT_TRUE(Read(bytes, bytes.elms(), back));
}
