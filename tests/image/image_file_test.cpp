// "GFX" image files: the current version written and read back, older
// versions built byte by byte, damaged files, and the "Image" cache.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file.h"
#include "image_fixtures.h"
#include "tools/gfx/gfx_writer.h"

using namespace ZR;
using namespace ZR::test;

namespace {


Memc<Byte> Bytes(std::initializer_list<Int> values) {
  Memc<Byte> out;
  for (Int v : values) out.New() = Byte(v);
  return out;
}

TEST(ImageFile, BlockImageStoresWholeBlocks) {
  Image img;
  Soft(img, 5, 5, ImageType::BC1);
  FillRandom(img, 1);
  Memc<Byte> file = Saved(img);
  ASSERT_EQ(file.elms(), 20 + 2 * 16);
  const Byte header[20] = {'G', 'F', 'X', 0, 4, 5, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, Byte(ImageType::BC1), 3, 1};
  EXPECT_TRUE(EqualMem(file.data(), header, 20));
  EXPECT_TRUE(EqualMem(file.data() + 20, img.data, 32));
  Image back;
  ASSERT_TRUE(Load(back, file));
  EXPECT_EQ(back.type, ImageType::BC1);
  EXPECT_EQ(back.size, IntVec(5, 5, 1));
  EXPECT_TRUE(EqualMem(back.data, img.data, 32));
}

TEST(ImageFile, SoftImagesOfEveryKindRoundTrip) {
  for (ImageType type : {ImageType::R8G8B8A8, ImageType::R8G8B8, ImageType::F16_3, ImageType::I24, ImageType::BC7,
                         ImageType::PVRTC2, ImageType::L8A8}) {
    SCOPED_TRACE(Int(type));
    Image img, back;
    Soft(img, 7, 3, type, 2);
    FillRandom(img, Int(type));
    Memc<Byte> file = Saved(img);
    // PVRTC memory pads to a square, the file only to whole blocks.
    EXPECT_EQ(file.elms(), 20 + ImageFaceSize(7, 3, 0, type) * 2);
    ASSERT_TRUE(Load(back, file));
    EXPECT_EQ(back.size, img.size);
    EXPECT_EQ(back.mode, ImageMode::Soft);
    Memc<Byte> again = Saved(back);
    ASSERT_EQ(again.elms(), file.elms());
    EXPECT_TRUE(EqualMem(again.data(), file.data(), file.elms()));
  }
  // The body alone, as other files embed it.
  Image img, back;
  Soft(img, 2, 2, ImageType::R8);
  FillRandom(img, 2);
  Memc<Byte> body = Saved(img, true);
  EXPECT_EQ(body.elms(), 16 + 4);
  File f(body.data(), body.elms());
  ASSERT_TRUE(back.loadData(f));
  EXPECT_EQ(back.rawPixel(1, 1), img.rawPixel(1, 1));
}

TEST(ImageFile, VersionThreeUsesItsOwnTypeNumbers) {
  GfxHeader h;
  h.version = 3, h.w = 4, h.h = 4, h.type = 9, h.mode = 3;  // 9 was BC2
  Memc<Byte> levels;
  levels.setNum(16);
  for (Int i = 0; i < 16; i++) levels[i] = Byte(i * 3);
  Image img;
  ASSERT_TRUE(Load(img, GfxFile(h, levels)));
  EXPECT_EQ(img.type, ImageType::BC2);
  EXPECT_TRUE(EqualMem(img.data, levels.data(), 16));
  h.type = 26;  // none in version 3
  EXPECT_FALSE(Load(img, GfxFile(h, levels)));
  EXPECT_EQ(GfxTypeV3(Byte(ImageType::ETC1)), 25);
}

TEST(ImageFile, VersionTwoSwapsRedAndBlueOfSoftRgb) {
  GfxHeader h;
  h.version = 2, h.w = 2, h.h = 1, h.d = 1, h.type = 3, h.mode = 3;
  Image img;
  ASSERT_TRUE(Load(img, GfxFile(h, Bytes({10, 20, 30, 40, 50, 60}))));
  EXPECT_EQ(img.type, ImageType::R8G8B8);
  EXPECT_EQ(img.color(0, 0), Color(30, 20, 10, 255));
  EXPECT_EQ(img.color(1, 0), Color(60, 50, 40, 255));
}

TEST(ImageFile, VersionsZeroAndOneStoreShorterBlockRows) {
  // A 5 x 5 BC2 level: two rows of blocks of 8 * max(20, 16) / 8 = 20 bytes
  // each, where the current layout has 32.
  GfxHeader h;
  h.version = 1, h.w = 5, h.h = 5, h.type = 13, h.mode = 3;  // 13 was BC2
  Memc<Byte> levels;
  levels.setNum(40);
  for (Int i = 0; i < 40; i++) levels[i] = Byte(i + 1);
  for (Int version : {1, 0}) {
    SCOPED_TRACE(version);
    h.version = version;
    h.mode = version ? 3 : 1;  // version 0 says 1 for soft
    Image img;
    ASSERT_TRUE(Load(img, GfxFile(h, levels)));
    EXPECT_EQ(img.type, ImageType::BC2);
    EXPECT_EQ(img.mode, ImageMode::Soft);
    EXPECT_TRUE(EqualMem(img.data, levels.data(), 20));
    EXPECT_TRUE(EqualMem(img.data + 32, levels.data() + 20, 20));
  }
  // With version 2 the same header holds current rows.
  h.version = 2, h.mode = 3;
  Image img;
  EXPECT_FALSE(Load(img, GfxFile(h, levels)));  // 64 bytes needed
  levels.setNum(64);
  ASSERT_TRUE(Load(img, GfxFile(h, levels)));
  EXPECT_TRUE(EqualMem(img.data, levels.data(), 64));
}

TEST(ImageFile, VersionZeroTypeNumbers) {
  GfxHeader h;
  h.version = 0, h.w = 1, h.h = 1, h.type = 2, h.mode = 1;
  Image img;
  ASSERT_TRUE(Load(img, GfxFile(h, Bytes({1, 2, 3, 4}))));
  EXPECT_EQ(img.type, ImageType::B8G8R8A8);
  EXPECT_EQ(img.color(0, 0), Color(3, 2, 1, 4));
  // Old type 6 (a palette of 1,024 bytes follows) has no type today.
  h.type = 6;
  Memc<Byte> palette;
  palette.setNumZero(1024 + 1);
  EXPECT_FALSE(Load(img, GfxFile(h, palette)));
  EXPECT_FALSE(img.is());
}

TEST(ImageFile, DamagedFilesFailEmpty) {
  Image ok_img;
  Soft(ok_img, 8, 8, ImageType::R8G8B8A8);
  FillRandom(ok_img, 3);
  Memc<Byte> good = Saved(ok_img);
  Image img;
  ASSERT_TRUE(Load(img, good));

  auto fails = [&](const Memc<Byte>& bytes) {
    Soft(img, 2, 2, ImageType::R8);  // something to lose
    Bool loaded = Load(img, bytes);
    return !loaded && !img.is() && !img.data;
  };
  Memc<Byte> cut;
  cut.setNum(good.elms() - 1);
  Copy(cut.data(), good.data(), cut.elms());
  EXPECT_TRUE(fails(cut));
  cut.setNum(10);
  EXPECT_TRUE(fails(cut));
  Memc<Byte> wrong = Saved(ok_img);
  wrong[3] = 1;  // not the magic
  EXPECT_TRUE(fails(wrong));

  GfxHeader h;
  h.version = 5, h.w = 1, h.h = 1, h.type = 2, h.mode = 3;
  EXPECT_TRUE(fails(GfxFile(h, Bytes({1, 2, 3, 4}))));
  h.version = 4, h.w = -5;
  EXPECT_TRUE(fails(GfxFile(h, Bytes({1, 2, 3, 4}))));
  h.w = 1, h.type = 60;
  EXPECT_TRUE(fails(GfxFile(h, Bytes({1, 2, 3, 4}))));
  // Sizes whose level bytes wrap in 32 bits (65536^2 * 4 = 2^34) or pass any
  // allocation fail on the bytes the file holds, before memory is taken.
  h.type = Byte(ImageType::R8G8B8A8);
  for (Int side : {65536, 46341, 0x7FFFFFFF}) {
    h.w = h.h = side;
    EXPECT_TRUE(fails(GfxFile(h, Bytes({1, 2, 3, 4})))) << side;
  }
  h.w = h.h = 0x7FFFFFFF, h.d = 0x7FFFFFFF, h.type = Byte(ImageType::F32_4), h.levels = 255;
  EXPECT_TRUE(fails(GfxFile(h, Bytes({1, 2, 3, 4}))));
  // No levels: nothing to fill even a small image with, and no bytes to
  // weigh a large one against.
  h.w = h.h = 2, h.d = 0x04000002, h.type = Byte(ImageType::R8), h.levels = 0;
  EXPECT_TRUE(fails(GfxFile(h, Bytes({1, 2, 3, 4}))));
  h.levels = 1, h.type = Byte(ImageType::Null);
  EXPECT_TRUE(fails(GfxFile(h, Bytes({1, 2, 3, 4}))));
}

/******************************************************************************/
// Files on disk and the cache

struct ImageDisk : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/zr_image_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    Images.del();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  Str name(const std::string& leaf) { return Str((dir + "/" + leaf).c_str()); }
};

TEST_F(ImageDisk, SaveAndLoadByName) {
  Image img, back;
  Soft(img, 3, 3, ImageType::R8G8B8);
  FillRandom(img, 4);
  ASSERT_TRUE(img.save(name("a.gfx")));
  ASSERT_TRUE(back.load(name("a.gfx")));
  EXPECT_TRUE(EqualMem(back.data, img.data, img.memUsage()));
  EXPECT_FALSE(back.load(name("missing.gfx")));
  EXPECT_FALSE(back.is());
  EXPECT_FALSE(img.save(name("no/such/folder/a.gfx")));
}

TEST_F(ImageDisk, CacheLoadsOnceAndRefusesBrokenFiles) {
  Image img;
  Soft(img, 2, 2, ImageType::R8G8B8A8);
  FillRandom(img, 5);
  ASSERT_TRUE(img.save(name("b.gfx")));
  FILE* f = std::fopen((dir + "/broken.gfx").c_str(), "wb");
  std::fputs("GFX", f);
  std::fclose(f);
  Image* a = Images.get(name("b.gfx")());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Images.get(name("b.gfx")()), a);
  EXPECT_EQ(a->rawPixel(1, 1), img.rawPixel(1, 1));
  EXPECT_EQ(Images.get(name("broken.gfx")()), nullptr);
  EXPECT_EQ(Images.get(name("none.gfx")()), nullptr);
  Images.decRef(a);
  Images.decRef(a);
}

} // namespace
