// Text styles: "TXDS" files of every version, the font they name, damaged
// files, and the reset to the GUI skin's style.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "font_fixture.h"
#include "renderer/text_style.h"
#include "tools/text_style/text_style_writer.h"

using namespace ZR;
using namespace ZR::FontTest;

namespace {

// A folder of the test's own as the current folder; the caches emptied after.
class Styles : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
    cwd_ = cwd;
    char name[] = "/tmp/zr_text_style_test_XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    folder_ = name;
    std::filesystem::create_directories(folder_ + "/styles/fonts");
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }
  void TearDown() override {
    GuiSkinHook = GuiSkinHooks();
    TextStyles.del();
    Fonts.del();
    EXPECT_EQ(chdir(cwd_.c_str()), 0);
    std::filesystem::remove_all(folder_);
  }
  static void Write(CChar* name, const Memc<Byte>& bytes) {
    File f;
    ASSERT_TRUE(f.writeTry(name));
    f.put(bytes.data(), bytes.elms());
    ASSERT_TRUE(f.flush() && f.ok());
  }

 private:
  std::string cwd_, folder_;
};

TextStyleParams Sample() {
  TextStyleParams s;
  s.spacing = TextSpacing::Width;
  s.shadow = 77;
  s.shade = 99;
  s.color = Color(10, 20, 30, 40);
  s.selectionColor = Color(1, 2, 3, 4);
  s.align.set(-1, 0.5f);
  s.size.set(0.03f, 0.05f);
  s.space = 0.25f;
  s.lineSpacing = 1.5f;
  s.pixelAlign = false;
  return s;
}

Bool Read(TextStyle& style, const Memc<Byte>& bytes) {
  File f(bytes.data(), bytes.elms());
  return style.load(f, Str());
}

void ExpectDefaults(const TextStyle& s) {
  TextStyleParams d;
  EXPECT_EQ(s.spacing, d.spacing);
  EXPECT_EQ(s.shadow, d.shadow);
  EXPECT_EQ(s.shade, d.shade);
  EXPECT_EQ(s.color, d.color);
  EXPECT_EQ(s.size, d.size);
  EXPECT_EQ(s.font, nullptr);
  EXPECT_EQ(s.fontPtr(), nullptr);
}

}  // namespace

TEST_F(Styles, EveryVersionReadsItsFields) {
  const TextStyleParams p = Sample();
  for (Int v = 0; v <= 4; v++) {
    TextStyle s;
    ASSERT_TRUE(Read(s, TextStyleBytes(p, Str(), v))) << v;
    EXPECT_EQ(s.spacing, p.spacing) << v;
    EXPECT_EQ(s.shadow, 77) << v;
    EXPECT_EQ(s.shade, v ? 99 : 230) << v;  // version 0 has no shade
    EXPECT_EQ(s.color, p.color) << v;
    EXPECT_EQ(s.selectionColor, v == 4 ? p.selectionColor : Color(51, 153, 255, 64)) << v;
    EXPECT_EQ(s.align, p.align) << v;
    EXPECT_EQ(s.size, p.size) << v;
    EXPECT_EQ(s.space, p.space) << v;
    EXPECT_EQ(s.lineSpacing, p.lineSpacing) << v;
    EXPECT_TRUE(s.pixelAlign) << v;  // not stored: on after every load
    EXPECT_EQ(s.font, nullptr) << v;
  }
}

// Bytes by hand: the colour orders, and version 0's shade.
TEST_F(Styles, ColourOrdersAndShadeByHand) {
  struct Case { Int version; Color color; Byte shade; };
  const Case cases[] = {{0, Color(30, 20, 10, 40), 230}, {1, Color(30, 20, 10, 40), 7}, {2, Color(10, 20, 30, 40), 7}};
  for (const Case& c : cases) {
    Memc<Byte> b;
    for (Byte x : {Byte('T'), Byte('X'), Byte('D'), Byte('S'), Byte(c.version), Byte(1), Byte(200), Byte(7), Byte(0),
                   Byte(10), Byte(20), Byte(30), Byte(40)})
      b.New() = x;
    for (Int i = 0; i < 24; i++) b.New() = 0;  // six Flt
    if (c.version) {
      for (Int i = 0; i < 4; i++) b.New() = 0;  // an empty counted name
    } else {
      for (Int i = 0; i < 5; i++) b.New() = 0;  // an empty old 8-bit name: length 0, then its zero
    }
    TextStyle s;
    ASSERT_TRUE(Read(s, b)) << c.version;
    EXPECT_EQ(s.color, c.color) << c.version;
    EXPECT_EQ(s.shade, c.shade) << c.version;
    EXPECT_EQ(s.shadow, 200) << c.version;
  }
}

// The font's name is resolved against the style's folder, through the
// "Font" cache, in the form each version stores it.
TEST_F(Styles, TheFontIsRequiredNextToTheStyle) {
  Write(u"styles/fonts/f.font", FontTool::FontBytes(Hand({G('A', 5)}), 5));
  for (Int v = 0; v <= 4; v++) {
    Write(u"styles/a.txds", TextStyleBytes(Sample(), Str(u"fonts/f.font"), v));
    TextStyle s;
    ASSERT_TRUE(s.load(Str(u"styles/a.txds"))) << v;
    ASSERT_NE(s.font, nullptr) << v;
    EXPECT_EQ(s.font, s.fontPtr());
    EXPECT_EQ(s.font, Fonts.get(u"styles/fonts/f.font", nullptr, false));
    EXPECT_EQ(s.font->charWidth('A'), 5);
  }
  // Through the cache as well.
  TextStylePtr p;
  p.require(Str(u"styles/a.txds"));
  ASSERT_TRUE(p);
  EXPECT_NE(p->font, nullptr);
}

TEST_F(Styles, AMissingFontEndsTheProgram) {
  Write(u"styles/b.txds", TextStyleBytes(Sample(), Str(u"nowhere.font"), 4));
  TextStyle s;
  EXPECT_EXIT(s.load(Str(u"styles/b.txds")), testing::ExitedWithCode(255), "Can't load Font \"nowhere.font\"");
}

TEST_F(Styles, DamagedFilesFailAndReset) {
  Write(u"styles/fonts/f.font", FontTool::FontBytes(Hand({G('A', 5)}), 5));
  Memc<Byte> good = TextStyleBytes(Sample(), Str(u"styles/fonts/f.font"), 4);
  struct Case { CChar8* what; Int at; Byte value; };
  const Case cases[] = {{"magic", 1, 'Y'}, {"version 5", 4, 5}, {"version 200", 4, 200}};
  for (const Case& c : cases) {
    Memc<Byte> b = TextStyleBytes(Sample(), Str(), 4);
    b[c.at] = c.value;
    TextStyle s;
    ASSERT_TRUE(Read(s, good));
    EXPECT_FALSE(Read(s, b)) << c.what;
    ExpectDefaults(s);
  }
  // Cut anywhere, the name included: failing before the font is required.
  for (Int n = 0; n < good.elms(); n++) {
    Memc<Byte> part;
    for (Int i = 0; i < n; i++) part.New() = good[i];
    TextStyle s;
    EXPECT_FALSE(Read(s, part)) << n;
    ExpectDefaults(s);
  }
}

// A style starts as the GUI skin's, font included; without a skin, the
// defaults.
TEST_F(Styles, ResetCopiesTheSkinsStyle) {
  {
    TextStyle s;
    ExpectDefaults(s);
  }
  static Font font;
  static TextStyleParams plain, gui;
  plain = Sample();
  plain.font = &font;
  gui = plain;
  gui.color = Color(1, 1, 1, 1);
  GuiSkinHook.textStyle = [] { return static_cast<const TextStyleParams*>(&plain); };
  GuiSkinHook.text = [] { return static_cast<const TextStyleParams*>(&gui); };
  TextStyle s;
  EXPECT_EQ(s.color, plain.color);
  EXPECT_EQ(s.font, &font);
  EXPECT_EQ(s.fontPtr(), &font);
  s.reset(true);
  EXPECT_EQ(s.color, Color(1, 1, 1, 1));
  GuiSkinHook.textStyle = [] { return static_cast<const TextStyleParams*>(nullptr); };
  s.reset(false);
  ExpectDefaults(s);
}
