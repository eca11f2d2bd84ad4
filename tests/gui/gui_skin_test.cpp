// GUI skins loaded from the default data set: `zr_guidata` run into the
// test's folder beside copies of the build's default font and text style,
// the skin required by its id. Damaged skins load nothing, a missing named
// asset ends the program, skins outside the cache are never counted, and
// the sample sheet shows every state and panel in its planned colour.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "build_paths.h"
#include "core/uid.h"
#include "gui/gui_skin.h"
#include "gui_fixture.h"
#include "renderer/text_style.h"
#include "tools/gui/gui_data.h"

using namespace ZR;
using namespace ZR::GuiTest;
using namespace ZR::GuiTool;

namespace {

namespace C = GuiDataColor;

class Skins : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    if (HasFatalFailure()) return;
    std::filesystem::create_directories("Gui");
    for (CChar8* f : {"Default.font", "Default.txds"})
      std::filesystem::copy_file(BuildPath("/Gui/") + f, std::string("Gui/") + f);
    ASSERT_EQ(std::system((GuidataProgram() + " . > /dev/null").c_str()), 0);
    hook_ = GuiSkinHook;
  }
  void TearDown() override {
    GuiSkinHook = hook_;
    shadow_.clear();
    GuiSkins.del();
    TextStyles.del();
    Fonts.del();
    Fixture::TearDown();
  }
  static Str SkinName() { return GuiSkinDefaultId().asFileName(); }
  Memc<Byte> skinBytes() {
    File f;
    EXPECT_TRUE(f.readTry(SkinName()()));
    Memc<Byte> b;
    b.setNum(Int(f.size()));
    f.get(b.data(), b.elms());
    return b;
  }
  // The GUI's shadow for the panels' shadows, as the GUI manager gives it.
  void shadowHook() {
    shadow_.require(Str("Gui/shadow.gfx"));
    Shadow = shadow_();
    GuiSkinHook.shadow = [] { return Shadow; };
  }

  static inline const Image* Shadow = nullptr;
  ImagePtr shadow_;
  GuiSkinHooks hook_;
};

} // namespace

TEST_F(Skins, DefaultSkinLoadsByItsIdWithEveryReference) {
  GuiSkin* skin = GuiSkins.require(GuiSkinDefaultId());
  ASSERT_TRUE(skin);
  EXPECT_TRUE(skin->font && skin->textStyle && skin->text);
  EXPECT_EQ(skin->textStyle->font, skin->font());  // the style names the same default font
  EXPECT_TRUE(skin->button.normal && skin->button.pushedDisabled && skin->checkBox.multi);
  EXPECT_TRUE(skin->window.normal && skin->window.activeNoBar && skin->window.close.image);
  EXPECT_TRUE(skin->textLine.emptyImage && skin->menu.subMenu && skin->region.corner.image);
  EXPECT_EQ(skin->window.normal->panelImage->top, 0.06f);  // the title bar
  EXPECT_EQ(skin->keyboardHighlightColor.bits(), Color(0, 157, 229, 255).bits());
}

// A file that ends inside the last section loads nothing: the references of
// the earlier sections are released too, every value is its default.
TEST_F(Skins, CutInsideWindowLoadsNothing) {
  Memc<Byte> bytes = skinBytes();
  GuiSkin skin;
  File whole(bytes.data(), bytes.elms());
  ASSERT_TRUE(skin.load(whole, Str()));
  ASSERT_TRUE(skin.button.normal);
  skin.baseColor = Color(1, 2, 3, 4);
  File cut(bytes.data(), bytes.elms() - 20);  // inside the close button's record
  EXPECT_FALSE(skin.load(cut, Str()));
  EXPECT_FALSE(skin.button.normal || skin.font || skin.window.normal || skin.textLine.emptyImage);
  EXPECT_EQ(skin.baseColor.bits(), Color(128, 128, 128, 255).bits());
  EXPECT_EQ(skin.window.textSize, 0.87f);
}

TEST_F(Skins, AMissingNamedAssetEndsTheProgram) {
  GuiSkinSource s;
  s.checkBox.on = u"Gui/nothing.pimg";
  File f;
  f.writeMem();
  WriteGuiSkin(f, s);
  f.pos(0);
  GuiSkin skin;
  EXPECT_EXIT(skin.load(f, Str()), testing::ExitedWithCode(255), "Can't load Panel Image \"Gui/nothing.pimg\"");
}

// Copies of a cache skin count; a skin outside the cache is never counted.
TEST_F(Skins, OnlyCacheSkinsAreCounted) {
  {
    GuiSkinPtr a;
    a.require(SkinName());
    GuiSkinPtr b = a;
    a.clear();
    EXPECT_EQ(GuiSkins.elms(), 1);  // b still holds it
  }
  EXPECT_EQ(GuiSkins.elms(), 0);
  GuiSkinPtr empty;
  empty = &GuiSkinEmpty;
  GuiSkinPtr copy = empty;
  EXPECT_EQ(copy(), &GuiSkinEmpty);
  copy.clear();
  empty.clear();
  EXPECT_EQ(GuiSkins.elms(), 0);
  EXPECT_FALSE(GuiSkinEmpty.button.normal);  // the globals stay at their defaults
  EXPECT_FALSE(SlideBarScratchSkin.slideBar.center.normal);
}

/******************************************************************************/
// The sample sheet at 1280 x 720: every state's panel image of the skin,
// every panel, and a blurred panel over a pattern, read at planned places.

namespace {

class SkinSheet : public Skins {
 protected:
  void SetUp() override {
    W = 1280, H = 720;
    Skins::SetUp();
  }
};

} // namespace

TEST_F(SkinSheet, EveryStateAndPanelHasItsPlannedColour) {
  GuiSkinPtr skin;
  skin.require(SkinName());
  ASSERT_TRUE(skin);
  shadowHook();
  RendererSeam.back_buffer = &target_;
  Display.alpha(AlphaMode::Blend);
  clear(Color(96, 96, 104, 255));
  const Color white(255, 255, 255, 255), none(0, 0, 0, 0);

  // Row 1 and 2: the states, 110 x 60 pixels each.
  const struct {
    const PanelImagePtr& image;
    Color planned;
  } states[] = {
      {skin->button.normal, C::ButtonNormal},       {skin->button.pushed, C::ButtonPushed},
      {skin->button.disabled, C::ButtonDisabled},   {skin->button.pushedDisabled, C::ButtonPushedDisabled},
      {skin->checkBox.off, C::CheckOff},            {skin->checkBox.on, C::CheckOn},
      {skin->checkBox.multi, C::CheckMulti},        {skin->list.cursor, C::ListCursor},
      {skin->list.highlight, C::ListHighlight},     {skin->list.selection, C::ListSelection},
      {skin->menuBar.background, C::BarBackground}, {skin->menuBar.highlight, C::BarHighlight},
      {skin->progress.background, C::ProgressBackground}, {skin->progress.progress, C::ProgressBar},
      {skin->slideBar.background, C::SlideBarBackground}, {skin->slider.background, C::SliderBackground},
      {skin->slider.progress, C::SliderProgress},   {skin->slider.slider, C::SliderHandle},
      {skin->textLine.normal, C::TextLineNormal},   {skin->textLine.disabled, C::TextLineDisabled},
  };
  for (Int i = 0; i < Int(Elms(states)); i++) {
    Flt x = 20.f + i % 10 * 125, y = 20.f + i / 10 * 80;
    ASSERT_TRUE(states[i].image) << i;
    states[i].image->draw(white, none, screen(x, y, x + 110, y + 60));
  }

  // Row 3: the panels, 130 x 100 pixels each (room for their shadows).
  const struct {
    const PanelPtr& panel;
    Color centre;
  } panels[] = {
      {skin->window.normal, C::WindowBody}, {skin->window.active, C::WindowBody},
      {skin->window.normalNoBar, C::WindowBody}, {skin->window.activeNoBar, C::WindowBody},
      {skin->region.normal, C::Region}, {skin->menu.normal, C::Menu},
      {skin->desc.panel, C::Desc}, {skin->imm.panel, C::Imm},
  };
  for (Int i = 0; i < Int(Elms(panels)); i++) {
    Flt x = 30.f + i * 155, y = 220;
    ASSERT_TRUE(panels[i].panel) << i;
    panels[i].panel->draw(screen(x, y, x + 130, y + 100));
  }

  // Row 4: stripes behind a blurred copy of the region's panel.
  Image& t = target_;
  ASSERT_TRUE(t.lock(LockMode::ReadWrite));
  for (Int y = 400; y < 680; y++)
    for (Int x = 20; x < 620; x++) t.color(x, y, (x / 6) & 1 ? Color(250, 200, 40, 255) : Color(30, 40, 160, 255));
  t.unlock();
  Panel blurred = *skin->region.normal;
  blurred.blurColor = Color(0, 0, 0, 255);
  blurred.draw(screen(200, 460, 440, 620));

  save("SkinSheet");

  for (Int i = 0; i < Int(Elms(states)); i++) {
    Int x = 20 + i % 10 * 125, y = 20 + i / 10 * 80;
    EXPECT_TRUE(Near(at(x + 55, y + 30), states[i].planned, 2)) << "state " << i;
    EXPECT_TRUE(Near(at(x + 1, y + 30), C::Border, 16)) << "state " << i;
  }
  for (Int i = 0; i < Int(Elms(panels)); i++) {
    Int x = 30 + i * 155, y = 220;
    EXPECT_TRUE(Near(at(x + 65, y + 70), panels[i].centre, 2)) << "panel " << i;
  }
  EXPECT_TRUE(Near(at(30 + 65, 220 + 6), C::WindowBar, 2));         // the title bars
  EXPECT_TRUE(Near(at(30 + 155 + 65, 220 + 6), C::WindowBarActive, 2));
  EXPECT_TRUE(Near(at(30 + 2 * 155 + 65, 220 + 6), C::WindowBody, 2));  // none without a bar
  EXPECT_LT(at(30 + 130 + 3, 220 + 50).r, 70);  // a window's shadow on its right
  // The stripes: sharp outside the blurred panel, melted inside it.
  EXPECT_TRUE(Near(at(60, 420), at(60, 420).r > 100 ? Color(250, 200, 40, 255) : Color(30, 40, 160, 255), 0));
  for (Int x = 300; x < 312; x++) {
    Color c = at(x, 540);
    EXPECT_GT(c.r, 70) << x;
    EXPECT_LT(c.r, 210) << x;
  }
}
