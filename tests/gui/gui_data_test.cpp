// The default GUI data set: every file the skin and its panels name is in
// the set (but the font and text style, which the fonts' build step writes
// beside it), and every state of every record draws in its own colour.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "core/fs.h"
#include "core/uid.h"
#include "gui_fixture.h"
#include "tools/gui/gui_data.h"

using namespace ZR;
using namespace ZR::GuiTest;
using namespace ZR::GuiTool;

namespace {

// A fresh folder for the set, removed afterwards.
struct TempFolder {
  std::string path;
  TempFolder() {
    char name[] = "/tmp/zr_guidata_XXXXXX";
    EXPECT_TRUE(mkdtemp(name));
    path = name;
  }
  ~TempFolder() { std::filesystem::remove_all(path); }
  Bool has(const Str& name) const { return std::filesystem::exists(path + "/" + std::string(Str8(name)())); }
};

Bool ReadSkin(const TempFolder& t, GuiSkinSource& skin) {
  File f;
  Str name = Str((t.path + "/").c_str()) + GuiSkinDefaultId().asFileName();
  return f.readTry(name()) && ReadGuiSkin(f, skin);
}

} // namespace

TEST(GuiData, EverythingTheSkinNamesIsInTheSet) {
  TempFolder t;
  Str8 error;
  ASSERT_TRUE(WriteGuiData(Str(t.path.c_str()), error)) << error();
  GuiSkinSource skin;
  ASSERT_TRUE(ReadSkin(t, skin));
  EXPECT_EQ(std::u16string(skin.font()), u"Gui/Default.font");
  EXPECT_EQ(std::u16string(skin.textStyle()), u"Gui/Default.txds");
  EXPECT_FALSE(t.has(skin.font));  // never a second copy of the fonts' own files
  EXPECT_FALSE(t.has(skin.textStyle));

  // Every other name the skin gives, by writing it back and reading the names.
  struct Names {
    std::set<std::u16string> all;
    Bool version(UInt& v, UInt) { return v = 0, true; }
    void color(Color&) {}
    void flt(Flt&) {}
    void flag(Bool&) {}
    void asset(Str& s) {
      if (s.length()) all.insert(s());
    }
    void id(Str& s) { asset(s); }
  } names;
  GuiSkinFile::Body(names, skin);
  names.all.erase(u"Gui/Default.font");
  names.all.erase(u"Gui/Default.txds");
  EXPECT_EQ(names.all.size(), 38u);  // 20 panel images, 8 panels, 10 images
  for (const std::u16string& n : names.all) EXPECT_TRUE(t.has(Str(n.c_str()))) << Str8(Str(n.c_str()))();
  for (CChar8* panel : GuiDataPanels) {
    File f;
    ASSERT_TRUE(f.readTry(Str((t.path + "/" + panel).c_str())()));
    PanelParams p;
    PanelNames n;
    ASSERT_TRUE(ReadPanel(f, p, n)) << panel;
    if (n.panelImage.length()) {
      EXPECT_TRUE(t.has(n.panelImage)) << panel;
    }
  }
  for (CChar8* image : GuiDataImages) EXPECT_TRUE(t.has(Str(image))) << image;
}

class GuiDataDrawn : public Fixture {};

// Each state's panel image drawn in a cell of a grid: its middle shows its
// own colour, and no two states share one.
TEST_F(GuiDataDrawn, EveryStateHasItsOwnColour) {
  Str8 error;
  ASSERT_TRUE(WriteGuiData(Str("."), error)) << error();  // the fixture's own folder
  clear(Color(255, 0, 255, 255));
  std::set<UInt> colours;
  const Int n = Int(Elms(GuiDataPanelImages)), cell = 50;
  for (Int i = 0; i < n; i++) {
    PanelImagePtr p;
    p.require(Str(GuiDataPanelImages[i].name));
    Int x = 5 + i % 5 * cell, y = 5 + i / 5 * cell;
    p->draw(Color(255, 255, 255, 255), Color(0, 0, 0, 0), screen(Flt(x), Flt(y), Flt(x + 40), Flt(y + 40)));
    Color mid = at(x + 20, y + 20);
    EXPECT_TRUE(Near(mid, GuiDataPanelImages[i].fill, 2)) << GuiDataPanelImages[i].name;
    EXPECT_TRUE(Near(at(x, y + 20), GuiDataColor::Border, 12)) << GuiDataPanelImages[i].name;
    colours.insert(GuiDataPanelImages[i].fill.bits());
  }
  EXPECT_EQ(Int(colours.size()), n);
  save("StatePanelImages");
}
