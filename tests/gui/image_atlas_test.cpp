// Image atlases from "IMGA" files of both versions, and damaged ones: every
// failure empties the atlas, and no count asks for memory the file can not
// fill.

#include <gtest/gtest.h>

#include <string>

#include "core/memory.h"
#include "gui/image_atlas.h"
#include "tools/gui/gui_writer.h"

using namespace ZR;

namespace {

// Builds a two-part, two-page atlas in memory with GuiTool::WriteAtlas and returns its bytes,
// which the tests hand to ImageAtlas::load. One test compares the loaded fields with the values
// set here for versions 0 and 1; the other damages version 1 bytes or spells out short files by
// hand, and expects a refused load that leaves no parts or pages.
Memc<Byte> Atlas(Int version) {
  Memc<ImageAtlasPart> parts;
  for (Int i = 0; i < 2; i++) {
    ImageAtlasPart& p = parts.New();
    p.byte0 = Byte(10 + i), p.byte1 = Byte(20 + i);
    // Values built from i tell the parts apart: the second gets byte0 11, byte1 21 and block[0]
    // 101.
    p.block[0] = 100u + i, p.block[3] = 0xDEADBEEF;
    p.pair0[1] = 7, p.pair3[0] = 9;
    p.name = i ? u"second" : u"first";
  }
  // The pages differ in size and colour, so loading them in the wrong order would show.
  std::vector<GuiTool::Picture> pages = {GuiTool::Picture(4, 2, Color(1, 2, 3, 4)),
                                         GuiTool::Picture(1, 1, Color(5, 6, 7, 8))};
  File f;
  f.writeMem();
  GuiTool::WriteAtlas(f, parts, pages, version, true);
  return FileBytes(f);
}

} // namespace

TEST(ImageAtlas, BothVersionsLoadPartsAndPages) {
  for (Int version : {0, 1}) {
    SCOPED_TRACE(version);
    Memc<Byte> bytes = Atlas(version);
    File f(bytes.data(), bytes.elms());
    ImageAtlas a;
    ASSERT_TRUE(a.load(f));
    ASSERT_EQ(a.parts.elms(), 2);
    ASSERT_EQ(a.images.elms(), 2);
    EXPECT_EQ(a.parts[1].byte0, 11);
    EXPECT_EQ(a.parts[1].byte1, version ? 21 : 0);  // version 0 stores one byte
    EXPECT_EQ(a.parts[1].block[0], 101u);
    EXPECT_EQ(a.parts[1].block[3], 0xDEADBEEF);
    EXPECT_EQ(a.parts[0].pair0[1], 7u);
    EXPECT_EQ(a.parts[0].pair3[0], 9u);
    EXPECT_EQ(std::u16string(a.parts[0].name()), u"first");
    EXPECT_EQ(std::u16string(a.parts[1].name()), u"second");
    EXPECT_EQ(a.images[0].w(), 4);
    EXPECT_EQ(a.images[1].color(0, 0).bits(), Color(5, 6, 7, 8).bits());
  }
}

TEST(ImageAtlas, DamagedFilesEmptyTheAtlas) {
  Memc<Byte> v1 = Atlas(1);
  struct Case {
    CChar8* what;
    std::vector<Byte> bytes;
  };
  // The version 1 counts below carry seven bits per byte, lowest first, with the top bit set while
  // more follow: A0 8D 06 is 32 + 13 * 128 + 6 * 16384 = 100,000.
  std::vector<Case> cases = {
      {"cut page list", std::vector<Byte>(v1.data(), v1.data() + v1.elms() - 3)},
      {"cut inside a part", std::vector<Byte>(v1.data(), v1.data() + 30)},
      {"unknown version", [&] {
         std::vector<Byte> b(v1.data(), v1.data() + v1.elms());
         // Byte 4 is the version, right after the four letters of "IMGA".
         b[4] = 2;
         return b;
       }()},
      // Counts far beyond what the bytes left can hold: refused before any
      // allocation (they used to size the arrays first).
      {"part count of 2^31", {'I', 'M', 'G', 'A', 1, 0x80, 0x80, 0x80, 0x80, 0x08}},
      {"page count of 2^32 - 1 in version 0", {'I', 'M', 'G', 'A', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"page count of 100,000 with no pages", {'I', 'M', 'G', 'A', 1, 0, 0xA0, 0x8D, 0x06}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A good load first fills the atlas, so the zero counts after the failed one prove that it was
    // emptied, not merely never filled.
    Memc<Byte> good = Atlas(1);
    ImageAtlas a;
    File g(good.data(), good.elms());
    ASSERT_TRUE(a.load(g));
    File f(c.bytes.data(), Int(c.bytes.size()));
    EXPECT_FALSE(a.load(f));
    EXPECT_EQ(a.parts.elms(), 0);
    EXPECT_EQ(a.images.elms(), 0);
  }
}
