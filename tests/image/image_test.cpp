// Image records without a device: creation, soft locking, conversions and
// the mip-level operations on soft images, with the codec seams driven by
// stand-in codecs.

#include "core/exit.h"
#include "image_fixtures.h"

using namespace ZR;
using namespace ZR::test;

namespace {

// A request of zero size and type None means "make it empty" and succeeds, while an invalid one
// fails. Both drop the image held before, which is why a valid one is created again in between.
TEST(ImageCreate, EmptyAndInvalidRequests) {
  Image img;
  Soft(img, 4, 4, ImageType::R8G8B8A8);
  EXPECT_TRUE(img.createTry(0, 0, 0, ImageType::None, ImageMode::Tex2D));
  EXPECT_FALSE(img.is());
  EXPECT_EQ(img.data, nullptr);
  Soft(img, 4, 4, ImageType::R8G8B8A8);
  EXPECT_FALSE(img.createTry(0, 4, 1, ImageType::R8G8B8A8, ImageMode::Tex2D));
  EXPECT_FALSE(img.is());
  EXPECT_FALSE(img.createTry(4, 4, 1, ImageType::None, ImageMode::Soft));
  // 49 is the number of types, so it is the first value past the end of the type table.
  EXPECT_FALSE(img.createTry(4, 4, 1, ImageType(49), ImageMode::Soft));
  // Depth 2 is refused for Tex2D and Cube but accepted for a soft image, so the mode and not the
  // size decides here.
  EXPECT_FALSE(img.createTry(4, 4, 2, ImageType::R8G8B8A8, ImageMode::Tex2D));
  EXPECT_FALSE(img.createTry(4, 4, 2, ImageType::R8G8B8A8, ImageMode::Cube));
  EXPECT_TRUE(img.createTry(4, 4, 2, ImageType::R8G8B8A8, ImageMode::Soft));
  EXPECT_EQ(img.size, IntVec(4, 4, 2));
}

TEST(ImageCreate, SoftImagesHaveOneLevelAndPaddedMemory) {
  Image img;
  // The level count of 0 still gives a single level in soft mode, although 256 x 64 could be
  // halved down through nine.
  ASSERT_TRUE(img.createTry(256, 64, 1, ImageType::R8G8B8A8, ImageMode::Soft, 0));
  EXPECT_EQ(img.mip_maps, 1);
  EXPECT_EQ(img.samples, 1);
  EXPECT_EQ(img.memUsage(), 256 * 64 * 4);
  // 5 x 5 is padded to whole 4 x 4 blocks, 8 x 8, of which the image uses 5 / 8 = 0.625 on each
  // axis. Two blocks of 8 bytes make the pitch 16, and two block rows make 32 bytes.
  ASSERT_TRUE(img.createTry(5, 5, 1, ImageType::BC1, ImageMode::Soft, 1));
  EXPECT_EQ(img.hw_size, IntVec(8, 8, 1));
  EXPECT_EQ(img.hw_type, ImageType::BC1);
  EXPECT_TRUE(img.partial);
  EXPECT_EQ(img.partial_uv, Vec(0.625f, 0.625f, 1));
  EXPECT_EQ(img.pitch, 16);
  EXPECT_EQ(img.slice_pitch, 32);
  EXPECT_EQ(img.memUsage(), 32);
  ASSERT_TRUE(img.createTry(3, 2, 5, ImageType::R8G8B8, ImageMode::Soft));
  EXPECT_FALSE(img.partial);
  EXPECT_EQ(img.partial_uv, Vec(1, 1, 1));
  // Rows are packed without alignment: 3 pixels of 3 bytes are 9, times 2 rows and 5 slices.
  EXPECT_EQ(img.memUsage(), 9 * 2 * 5);
  EXPECT_EQ(img.lock_size, IntVec(3, 2, 5));
}

TEST(ImageCreate, SoftMemoryBeyondAnAllocationFails) {
  Image img;
  // This needs 2^34 bytes, which would wrap to 0 in 32 bits and look like a tiny request. The next
  // size is about 2^97 bytes, too large even for 64 bits.
  EXPECT_FALSE(img.createTry(65536, 65536, 1, ImageType::R8G8B8A8, ImageMode::Soft));
  EXPECT_FALSE(img.createTry(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, ImageType::F32_4, ImageMode::Soft));
  EXPECT_FALSE(img.is());
}

TEST(ImageCreate, SoftLocksAlwaysSucceedAndAreNotCounted) {
  Image img;
  Soft(img, 4, 4, ImageType::R8G8B8A8);
  Byte* data = img.data;
  EXPECT_TRUE(img.lock(LockMode::Write));
  EXPECT_TRUE(img.lockRead(0));
  EXPECT_EQ(img.lock_count, 0);
  // Three unlocks follow two locks. As soft locks leave lock_count at 0, the extra one must
  // neither drive it negative nor disturb the memory and pitch.
  img.unlock().unlock().unlock();
  EXPECT_EQ(img.data, data);
  EXPECT_EQ(img.pitch, 16);
}

// Unlike copyTry, copy ends the program when it fails, so this runs only inside a death test.
void CopyToBlocks() {
  Image img(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Soft);
  Image dest;
  img.copy(dest, -1, -1, -1, ImageType::ETC2);  // ETC2 has no encoder
}

TEST(ImageCreateDeathTest, FailedCreationEndsTheProgramInTheUserLanguage) {
  EXPECT_EXIT(Image(64, 64, 2, ImageType::R8G8B8A8, ImageMode::Tex2D), testing::ExitedWithCode(255),
              "Can't create texture 64x64x2, type R8G8B8A8, mode 0\\.");
  // The statement runs in a child process, so the language set here does not leak into other
  // tests. The mode is printed as its number, 2 for Cube.
  EXPECT_EXIT(
      {
        AppCore.language = LANG_POLISH;
        Image img;
        img.create(64, 64, 2, ImageType::B8G8R8A8, ImageMode::Cube);
      },
      testing::ExitedWithCode(255), "Nie można utworzyć tekstury 64x64x2, typ B8G8R8A8, tryb 2\\.");
  EXPECT_EXIT(CopyToBlocks(), testing::ExitedWithCode(255), "Can't copy texture");
}

/******************************************************************************/
// Conversions

TEST(ImageConvert, EmptySourcesAndNothingToDo) {
  Image empty, dest;
  Soft(dest, 2, 2, ImageType::R8);
  // Copying an empty image is a success that empties the target, not an error that leaves the old
  // pixels behind.
  EXPECT_TRUE(empty.copyTry(dest));
  EXPECT_FALSE(dest.is());
  Image img;
  Soft(img, 4, 4, ImageType::R8G8B8A8);
  Byte* data = img.data;
  EXPECT_TRUE(img.copyTry(img));
  // Spelling out the size, type, mode and level count the image already has must count as no
  // change; the same data pointer shows that nothing was reallocated.
  EXPECT_TRUE(img.copyTry(img, 4, 4, 1, ImageType::R8G8B8A8, Int(ImageMode::Soft), 1));
  EXPECT_EQ(img.data, data);
}

TEST(ImageConvert, TypeAndSizeInPlace) {
  Image img;
  Soft(img, 8, 6, ImageType::R8G8B8);
  FillColors(img, [](Int x, Int y, Int) { return Color(Byte(x * 30), Byte(y * 40), 7); });
  // Source and target are the same object, and -1 or None keeps a property as it is. R8G8B8 stores
  // no alpha, so the new channel reads 255.
  ASSERT_TRUE(img.copyTry(img, -1, -1, -1, ImageType::B8G8R8A8));
  EXPECT_EQ(img.type, ImageType::B8G8R8A8);
  EXPECT_EQ(img.color(5, 4), Color(150, 160, 7, 255));
  ASSERT_TRUE(img.copyTry(img, 4, 3, -1, ImageType::None, -1, -1, ImageFilter::Linear));
  EXPECT_EQ(img.size, IntVec(4, 3, 1));
  // Red is the mean of 2 * 30 and 3 * 30, 75; green is the mean of 2 * 40 and 3 * 40, 100.
  EXPECT_EQ(img.color(1, 1), Color(75, 100, 7, 255));  // the box of columns 2, 3 and rows 2, 3
  // Halving rounds down but stops at 1: 4 x 3 becomes 2 x 1, then 1 x 1, and the last call leaves
  // it there.
  img.downSample(ImageFilter::Nearest);
  EXPECT_EQ(img.size, IntVec(2, 1, 1));
  img.downSample().downSample();
  EXPECT_EQ(img.size, IntVec(1, 1, 1));
}

TEST(ImageConvert, BlockTargetsWithoutAnEncoderFailAndKeepTheSource) {
  CodecHooks restore;
  // With an empty hook table there is no encoder to call. The in-place copy must find that out
  // before it gives up the source, whose type and pixels are checked afterwards.
  ImageCodecHook = ImageCodecHooks();
  Image img;
  Soft(img, 8, 8, ImageType::R8G8B8A8);
  FillColors(img, [](Int x, Int, Int) { return Color(Byte(x), 1, 2, 3); });
  EXPECT_FALSE(img.copyTry(img, -1, -1, -1, ImageType::BC3));
  EXPECT_EQ(img.type, ImageType::R8G8B8A8);
  EXPECT_EQ(img.color(6, 0), Color(6, 1, 2, 3));
  Image dest;
  EXPECT_FALSE(img.copyTry(dest, 4, 4, -1, ImageType::BC1));
}

TEST(ImageConvert, BlockTypesGoThroughTheCodecs) {
  BlockCodec codec;
  Image img;
  Soft(img, 8, 8, ImageType::R8G8B8A8);
  FillColors(img, [](Int x, Int y, Int) { return Color(Byte(x * 16), Byte(y * 16), 9, 255); });
  Image bc3;
  // Encode at the same size.
  ASSERT_TRUE(img.copyTry(bc3, -1, -1, -1, ImageType::BC3));
  EXPECT_EQ(bc3.hw_type, ImageType::BC3);
  EXPECT_EQ(bc3.color(5, 2), Color(64, 0, 9, 255));
  // Decode at the same size.
  Image back;
  ASSERT_TRUE(bc3.copyTry(back, -1, -1, -1, ImageType::R8G8B8));
  EXPECT_EQ(back.color(7, 7), Color(64, 64, 9, 255));
  // Another size: resampled first (nearest: columns 1, 3, 5, 7), then encoded.
  Image small;
  ASSERT_TRUE(img.copyTry(small, 4, 8, -1, ImageType::BC3, -1, -1, ImageFilter::Nearest));
  EXPECT_EQ(small.color(1, 5), Color(16, 64, 9, 255));
  // Block to block of another size: decoded, resampled, encoded.
  ASSERT_TRUE(bc3.copyTry(small, 4, 4, -1, ImageType::BC3, -1, -1, ImageFilter::Nearest));
  EXPECT_EQ(small.size, IntVec(4, 4, 1));
  // The 4 x 4 result is a single block, so its colour is that of its first pixel. That one was
  // resampled from column 1, row 1, which the first block of bc3 decodes as 0, 0.
  EXPECT_EQ(small.color(3, 3), Color(0, 0, 9, 255));
}

TEST(ImageLevels, ExtractAndInjectOnSoftImages) {
  Image img, level;
  Soft(img, 6, 4, ImageType::R8G8B8A8);
  FillColors(img, [](Int x, Int y, Int) { return Color(Byte(x), Byte(y), 0, 255); });
  ASSERT_TRUE(img.extractMipMap(level, ImageType::R8G8B8, -1, 0));
  EXPECT_EQ(level.type, ImageType::R8G8B8);
  EXPECT_EQ(level.mode, ImageMode::Soft);
  EXPECT_EQ(level.color(5, 3), Color(5, 3, 0, 255));
  // A soft image has just level 0. Asking for level 1 fails and also empties the target, so no
  // stale level can be taken for the answer.
  EXPECT_FALSE(img.extractMipMap(level, ImageType::None, -1, 1));
  EXPECT_FALSE(level.is());

  // A source of another size and type is converted to the level.
  Image src;
  Soft(src, 3, 2, ImageType::R8G8B8);
  FillColors(src, [](Int, Int, Int) { return Color(40, 50, 60, 255); });
  // The 3 x 2 source is enlarged to 6 x 4 and converted to four channels; being uniform, it keeps
  // its colour through the filter.
  ASSERT_TRUE(img.injectMipMap(src, 0, 0, ImageFilter::Linear));
  EXPECT_EQ(img.color(4, 2), Color(40, 50, 60, 255));
  EXPECT_FALSE(img.injectMipMap(src, 1));
  EXPECT_TRUE(img.injectMipMap(img, 0));
  img.updateMipMaps();  // one level: nothing to do
  EXPECT_EQ(img.color(4, 2), Color(40, 50, 60, 255));
}

TEST(ImageLevels, MatchingLevelsNeedTheSameTypeAndSize) {
  Image a, b;
  Soft(a, 4, 4, ImageType::R8G8B8A8);
  FillColors(a, [](Int x, Int y, Int) { return Color(Byte(x), Byte(y), 1, 2); });
  Soft(b, 4, 4, ImageType::R8G8B8A8);
  EXPECT_TRUE(CopyMatchingMipMaps(a, b));
  EXPECT_EQ(b.color(3, 2), Color(3, 2, 1, 2));
  Soft(b, 2, 2, ImageType::R8G8B8A8);
  EXPECT_FALSE(CopyMatchingMipMaps(a, b));  // a has no 2 x 2 level
  // The size matches and both types use four bytes per pixel, but the channel order differs, so a
  // plain copy of the bytes would swap red and blue.
  Soft(b, 4, 4, ImageType::B8G8R8A8);
  EXPECT_FALSE(CopyMatchingMipMaps(a, b));
}

} // namespace
