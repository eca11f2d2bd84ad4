// Device images on llvmpipe: creation of every mode, locking with its one
// read-back and one upload, the raw texture contents, swizzles seen through a
// shader, cubes, volumes and levels, conversions and GFX files of textures.

#include "core/file.h"
#include "image_gpu_fixtures.h"

using namespace ZR;
using namespace ZR::test;

namespace {

// Runs the tests on one device that the first of them creates and later ones reuse, so whatever a
// test changes outside its own images (limits, refused formats, the swap chain) has to be put back
// before it ends. A typical test fills levels under a Write lock, uploads them by unlocking, then
// compares a later read lock with RawLevel, which asks GL directly. When SetUp fails its
// assertion, gtest skips the test body, so no test goes on without a device.
class DeviceImage : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(DeviceReady()) << Gpu::lastError(); }
};

// The bytes of the locked level's used rows, (rows, pitch) as the image holds them.
std::vector<Byte> LockedRows(const Image& img) {
  // Row padding is left out, so the result can be compared byte for byte with the tightly packed
  // RawLevel or with another image of a different pitch.
  std::vector<Byte> out;
  Int rows = IsCompressed(img.hw_type) ? (img.lock_size.y + 3) / 4 : img.lock_size.y;
  // A block covers 16 pixels, so it takes 16 * bit_pp / 8 = bit_pp * 2 bytes. BC1 at 4 bits has
  // blocks of 8 bytes, and a level 5 pixels wide needs (5 + 3) / 4 = 2 of them, 16 bytes a row.
  Int bytes = IsCompressed(img.hw_type) ? (img.lock_size.x + 3) / 4 * (TypeInfo(img.hw_type).bit_pp * 2)
                                        : img.lock_size.x * img.byte_pp;
  for (Int z = 0; z < img.lock_size.z; z++)
    for (Int y = 0; y < rows; y++) {
      // Both offsets are widened before they are multiplied, so a large volume cannot overflow Int
      // here.
      const Byte* row = img.data + IntPtr(z) * img.slice_pitch + IntPtr(y) * img.pitch;
      out.insert(out.end(), row, row + bytes);
    }
  return out;
}

// Fills one level of one face with bytes that depend on the seed alone; callers give different
// seeds to levels and faces so that mixed-up ones show. A failed lock ends this helper but not the
// calling test, which goes on with the level unwritten.
void WriteRandom(Image& img, Int mip, Int face, UInt seed) {
  ASSERT_TRUE(img.lock(LockMode::Write, mip, face));
  std::mt19937 rng(seed);
  // The whole pitch is filled, padding included, over all slices of the locked level.
  for (Int i = 0; i < img.slice_pitch * img.lock_size.z; i++) img.data[i] = Byte(rng());
  img.unlock();
}

/******************************************************************************/
// Creation

TEST_F(DeviceImage, CreationOfEveryModeAndItsEdges) {
  Image img;
  // The last argument lets the device hold the image in another type: type keeps what was asked
  // for, hw_type tells what the memory really contains. Code that walks the bytes must go by
  // hw_type.
  ASSERT_TRUE(img.createTry(5, 5, 1, ImageType::R8G8B8, ImageMode::Tex2D, 1, true));
  EXPECT_EQ(img.type, ImageType::R8G8B8);
  EXPECT_EQ(img.hw_type, ImageType::R8G8B8A8);
  // Asked again alike, the image stays as it is; made anew, it needs the alternative.
  EXPECT_TRUE(img.createTry(5, 5, 1, ImageType::R8G8B8, ImageMode::Tex2D, 1, false));
  img.del();
  EXPECT_FALSE(img.createTry(5, 5, 1, ImageType::R8G8B8, ImageMode::Tex2D, 1, false));
  EXPECT_FALSE(img.is());

  // Blocks need whole multiples of 4, so 5 x 5 becomes 8 x 8 on the device. The used part ends at
  // 5 / 8 = 0.625 in texture coordinates, which partial_uv keeps.
  ASSERT_TRUE(img.createTry(5, 5, 1, ImageType::BC1, ImageMode::Tex2D, 1));
  EXPECT_EQ(img.hw_size, IntVec(8, 8, 1));
  EXPECT_TRUE(img.partial);
  EXPECT_EQ(img.partial_uv, Vec(0.625f, 0.625f, 1));
  EXPECT_NE(img.srv, nullptr);

  // Asking for 0 levels gives the full chain, 256 down to 1, which is 9 levels; 20 is cut to those
  // 9, and 3 is taken as it is.
  const Int asked[] = {0, 20, 3}, levels[] = {9, 9, 3};
  for (Int i = 0; i < 3; i++) {
    ASSERT_TRUE(img.createTry(256, 64, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, asked[i]));
    EXPECT_EQ(img.mip_maps, levels[i]);
  }
  EXPECT_FALSE(img.createTry(4, 4, 2, ImageType::R8G8B8A8, ImageMode::Tex2D));
  ASSERT_TRUE(img.createTry(4, 4, 2, ImageType::R8G8B8A8, ImageMode::Tex3D));
  EXPECT_NE(img.tex3d, nullptr);
  // With no level count given the volume gets its full chain: 4 x 4 x 2, 2 x 2 x 1 and 1 x 1 x 1
  // at 4 bytes a pixel, 128 + 16 + 4 = 148 bytes.
  EXPECT_EQ(img.memUsage(), 4 * 4 * 2 * 4 + 2 * 2 * 1 * 4 + 4);
  ASSERT_TRUE(img.createTry(8, 8, 1, ImageType::F16_4, ImageMode::Cube, 1));
  // Memory counts all six faces: 8 x 8 pixels of 8 bytes are 512 bytes a face, 3072 in total.
  EXPECT_EQ(img.memUsage(), 6 * 8 * 8 * 8);
  ASSERT_TRUE(img.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Staging));
  EXPECT_EQ(img.srv, nullptr);
  ASSERT_TRUE(img.createTry(8, 8, 1, ImageType::D24S8, ImageMode::DepthStencil));
  EXPECT_NE(img.dsv, nullptr);
  EXPECT_NE(img.read_only_dsv, nullptr);
  EXPECT_TRUE(img.depthTexture());
  EXPECT_EQ(img.hw_type, ImageType::D24S8);
  ASSERT_TRUE(img.createTry(8, 8, 1, ImageType::D32, ImageMode::ShadowMap));
  EXPECT_FALSE(img.depthTexture());
  EXPECT_FALSE(img.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode(12)));
}

TEST_F(DeviceImage, CreatingAgainAlikeKeepsTheTexture) {
  Image img;
  ASSERT_TRUE(img.createTry(16, 8, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 0));
  Gpu::Texture* tex = img.tex2d;
  // Counters run on for the whole process, so just the difference from this snapshot says what the
  // calls below did.
  Gpu::Counters before = Gpu::counters();
  ASSERT_TRUE(img.createTry(16, 8, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 0));
  EXPECT_EQ(img.tex2d, tex);
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Create], 0u);
  ASSERT_TRUE(img.createTry(16, 8, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 2));
  // The snapshot is still the first one. As the repeated call added no creation, anything counted
  // here comes from the change to 2 levels.
  EXPECT_GT((Gpu::counters() - before)[Gpu::Call::Create], 0u);
}

TEST_F(DeviceImage, RenderTargetsStartCleared) {
  Image rt;
  ASSERT_TRUE(rt.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1));
  ASSERT_NE(rt.rtv, nullptr);
  ASSERT_TRUE(rt.lockRead());
  // Reads 64 bytes in a row, which are exactly the 16 pixels when the pitch is 4 * 4 = 16.
  for (Int i = 0; i < 4 * 4 * 4; i++) ASSERT_EQ(rt.data[i], 0);
  rt.unlock();
}

TEST_F(DeviceImage, PowerOfTwoSidesOnSmallDevices) {
  // Puts the limits back in its destructor, so they are restored even when an assertion leaves the
  // test early.
  DisplayLimits restore;
  for (Bool& l : Display.levelNineLimits) l = true;
  Image img;
  ASSERT_TRUE(img.createTry(100, 60, 1, ImageType::R8G8B8A8, ImageMode::Tex2D));
  // Sides go up to the next power of two, 100 to 128 and 60 to 64, while size keeps what was asked
  // for. The volume below has its depth rounded as well, 3 to 4.
  EXPECT_EQ(img.hw_size, IntVec(128, 64, 1));
  EXPECT_EQ(img.size, IntVec(100, 60, 1));
  ASSERT_TRUE(img.createTry(20, 12, 3, ImageType::R8, ImageMode::Tex3D));
  EXPECT_EQ(img.hw_size, IntVec(32, 16, 4));
  // Render targets keep their exact size even with the limits set.
  ASSERT_TRUE(img.createTry(100, 60, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget));
  EXPECT_EQ(img.hw_size, IntVec(100, 60, 1));
  for (Bool& l : Display.levelNineLimits) l = false;
  // The request equals the first one, but the image is a render target by now, so it is really
  // made anew and follows the lifted limits instead of being kept.
  ASSERT_TRUE(img.createTry(100, 60, 1, ImageType::R8G8B8A8, ImageMode::Tex2D));
  EXPECT_EQ(img.hw_size, IntVec(100, 60, 1));
}

// Rounded up to a power of two, a volume's levels hold more slices than it
// uses: locks and file loads must cover the whole level on the device.
TEST_F(DeviceImage, VolumesRoundedUpOnSmallDevicesLockAndLoadEveryLevel) {
  DisplayLimits restore;
  Display.levelNineLimits[1] = true;
  // Each pixel carries its own coordinates and level, so a wrong slice, row or level changes the
  // colour and cannot pass by chance.
  auto mark = [](Int x, Int y, Int z, Int mip) { return Color(Byte(x), Byte(y), Byte(z), Byte(100 + mip)); };
  auto check = [&](Image& img) {
    for (Int mip = 0; mip < img.mip_maps; mip++) {
      ASSERT_TRUE(img.lockRead(mip));
      // Locks show the used size, not the device's: the slices go 3, 1, 1 here, where the device
      // levels hold 4, 2, 1.
      EXPECT_EQ(img.lock_size, IntVec(MipSide(4, mip), MipSide(4, mip), MipSide(3, mip)));
      for (Int z = 0; z < img.lock_size.z; z++)
        for (Int y = 0; y < img.lock_size.y; y++)
          for (Int x = 0; x < img.lock_size.x; x++) ASSERT_EQ(img.color3D(x, y, z), mark(x, y, z, mip)) << mip;
      img.unlock();
    }
  };
  Image volume;
  ASSERT_TRUE(volume.createTry(4, 4, 3, ImageType::R8G8B8A8, ImageMode::Tex3D, 0));
  ASSERT_EQ(volume.hw_size, IntVec(4, 4, 4));
  ASSERT_EQ(volume.mip_maps, 3);
  for (Int mip = 0; mip < volume.mip_maps; mip++) {
    ASSERT_TRUE(volume.lock(LockMode::Write, mip));
    for (Int z = 0; z < volume.lock_size.z; z++)
      for (Int y = 0; y < volume.lock_size.y; y++)
        for (Int x = 0; x < volume.lock_size.x; x++) volume.color3D(x, y, z, mark(x, y, z, mip));
    volume.unlock();
  }
  check(volume);
  Memc<Byte> file = Saved(volume);  // three slices in the file, four on the device
  // After the 20 header bytes come the used slices alone: 4 * (48 + 4 + 1) = 212 bytes, 232 in
  // total.
  EXPECT_EQ(file.elms(), 20 + 4 * (4 * 4 * 3 + 2 * 2 * 1 + 1));
  Image back;
  ASSERT_TRUE(Load(back, file));
  // Loading rounds the three slices up to four again, so the levels from the file must be placed
  // into larger device levels without shifting any slice.
  EXPECT_EQ(back.hw_size, IntVec(4, 4, 4));
  check(back);
}

TEST_F(DeviceImage, DepthBufferWithoutShaderReadIsStillMade) {
  Gpu::refuse(Gpu::Format::R24G8_TYPELESS, Gpu::USE_TEXTURE);
  Image img;
  Bool made = img.createTry(16, 16, 1, ImageType::D24S8, ImageMode::DepthStencil);
  // The refusal belongs to the shared device, so it is lifted before the result is asserted; a
  // failure would otherwise leave it in force for later tests.
  Gpu::refuse(Gpu::Format::R24G8_TYPELESS, 0);
  ASSERT_TRUE(made);
  // The image falls back to a depth view without a shader view, so callers have to ask
  // depthTexture() before they sample it.
  EXPECT_NE(img.dsv, nullptr);
  EXPECT_EQ(img.srv, nullptr);
  EXPECT_FALSE(img.depthTexture());
}

TEST_F(DeviceImage, BackBuffer) {
  Image img;
  Gpu::SwapChainDesc d;
  d.size.set(48, 32);
  ASSERT_TRUE(Gpu::swapChainCreate(d));
  EXPECT_TRUE(img.createBackBuffer());
  EXPECT_EQ(img.size, IntVec(48, 32, 1));
  EXPECT_EQ(img.type, ImageType::R8G8B8A8);
  EXPECT_EQ(img.mode, ImageMode::RenderTarget);
  EXPECT_NE(img.rtv, nullptr);
  // The chain belongs to the device, not to the image. Once it is gone, createBackBuffer has
  // nothing to wrap and must report failure.
  Gpu::swapChainDel();
  img.del();
  EXPECT_FALSE(img.createBackBuffer());
}

/******************************************************************************/
// Locking

TEST_F(DeviceImage, EveryDeviceTypeWritesAndReadsBack) {
  for (Int t = 1; t < ImageTypes; t++) {
    ImageType type = ImageType(t);
    // Types without a device format cannot become textures, and depth types are left out because
    // this test needs locks.
    if (TypeInfo(type).format == Gpu::Format::Unknown || TypeInfo(type).d) continue;
    SCOPED_TRACE(t);
    Image img;
    ASSERT_TRUE(img.createTry(8, 4, 1, type, ImageMode::Tex2D, 1, false));
    ASSERT_TRUE(img.lock(LockMode::Write));
    std::mt19937 rng(t);
    for (Int i = 0; i < img.slice_pitch; i++) img.data[i] = Byte(rng());
    // Random bits can form NaNs, which need not survive a transfer bit for bit. The values written
    // instead are small multiples of 1/8, exact in half floats too. R10G10B10A2 holds integers, so
    // any bits will do.
    if (IsHighPrecision(img.hw_type) && img.hw_type != ImageType::R10G10B10A2)  // keep floats finite
      for (Int y = 0; y < 4; y++)
        for (Int x = 0; x < 8; x++) img.floatColor(x, y, Vec4(x * 0.25f, y * 0.5f, 0.125f, 2));
    // Copied before the unlock, since data is null afterwards.
    std::vector<Byte> written = LockedRows(img);
    img.unlock();
    ASSERT_TRUE(img.lockRead());
    EXPECT_EQ(LockedRows(img), written);
    img.unlock();
    // A second path to the same bytes: if upload and read-back shared a mistake that cancels out,
    // the lock comparison above would pass and this one would fail.
    EXPECT_EQ(RawLevel(img, 0), written);
  }
}

// What a shader samples is the colour DecodePixel gives, to within the
// widening of short channels (GL repeats their bits, DecodePixel shifts).
TEST_F(DeviceImage, SwizzledAndPackedTypesSampleAsTheyDecode) {
  SampleDraw draw;
  ASSERT_TRUE(draw.ok()) << Gpu::lastError();
  for (ImageType type : {ImageType::A8, ImageType::L8A8, ImageType::B8G8R8X8, ImageType::B8G8R8A8, ImageType::B5G6R5,
                         ImageType::B5G5R5A1, ImageType::R10G10B10A2}) {
    SCOPED_TRACE(Int(type));
    Image img, target;
    ASSERT_TRUE(img.createTry(4, 3, 1, type, ImageMode::Tex2D, 1, false)) << Gpu::lastError();
    WriteRandom(img, 0, 0, Int(type));
    ASSERT_TRUE(img.lockRead());
    std::vector<Color> decoded;
    for (Int y = 0; y < 3; y++)
      for (Int x = 0; x < 4; x++) decoded.push_back(DecodePixel(img.hw_type, img.rawPixel(x, y)));
    img.unlock();
    draw.draw(img, target);
    ASSERT_TRUE(target.lockRead());
    const ImageTypeInfo& info = TypeInfo(img.hw_type);
    // 1- and 2-bit alpha decode exactly; 5 and 6 bits lose their repeated low bits.
    auto slack = [](Int bits) { return bits >= 8 || bits <= 2 ? 1 : 255 - ((255 >> (8 - bits)) << (8 - bits)); };
    // The slack for 5 bits is 255 - (31 << 3) = 7 and for 6 bits 255 - (63 << 2) = 3. Channels of
    // 8 or more bits, or of at most 2, are allowed a rounding difference of 1.
    for (Int y = 0; y < 3; y++)
      for (Int x = 0; x < 4; x++) {
        Color got = target.color(x, y), want = decoded[y * 4 + x];
        EXPECT_NEAR(got.r, want.r, slack(info.r)) << x << "," << y;
        EXPECT_NEAR(got.g, want.g, slack(info.g)) << x << "," << y;
        EXPECT_NEAR(got.b, want.b, slack(info.b)) << x << "," << y;
        EXPECT_NEAR(got.a, want.a, slack(info.a ? info.a : 8)) << x << "," << y;
      }
    target.unlock();
  }
}

TEST_F(DeviceImage, WriteUploadsOnceReadDownloadsOnce) {
  Image img;
  ASSERT_TRUE(img.createTry(32, 32, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 0));
  Gpu::Counters before = Gpu::counters();
  ASSERT_TRUE(img.lock(LockMode::Write, 1));
  img.unlock();
  Gpu::Counters write = Gpu::counters() - before;
  EXPECT_EQ(write[Gpu::Call::Upload], 1u);
  // A Write lock does not fetch the level's old pixels, so code that needs them has to ask for
  // reading as well.
  EXPECT_EQ(write[Gpu::Call::Download], 0u);
  before = Gpu::counters();
  ASSERT_TRUE(img.lockRead(1));
  ASSERT_TRUE(img.lockRead(1));  // nested: no second read-back
  img.unlock().unlock();
  Gpu::Counters read = Gpu::counters() - before;
  EXPECT_EQ(read[Gpu::Call::Upload], 0u);
  EXPECT_EQ(read[Gpu::Call::Download], 1u);
}

TEST_F(DeviceImage, NestedLocksMustMatch) {
  Image img;
  ASSERT_TRUE(img.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 0));
  ASSERT_TRUE(img.lockRead(0));
  EXPECT_TRUE(img.lockRead(0));
  EXPECT_EQ(img.lock_count, 2);
  // Writing under a read lock is refused, and so is another level while one is locked. Neither
  // refusal may count as a lock: two unlocks must still bring lock_count to 0.
  EXPECT_FALSE(img.lock(LockMode::Write, 0));
  EXPECT_FALSE(img.lockRead(1));
  img.unlock().unlock();
  EXPECT_EQ(img.lock_count, 0);
  EXPECT_EQ(img.data, nullptr);
  // An 8 x 8 image has levels 0 to 3, and faces run from 0 to 5.
  EXPECT_FALSE(img.lockRead(4));  // no such level
  EXPECT_FALSE(img.lockRead(0, 6));
  EXPECT_FALSE(img.lock(LockMode::None));
  // Deleting in the middle of nested locks ends them all (the sanitizer
  // would report the level memory otherwise).
  ASSERT_TRUE(img.lock(LockMode::ReadWrite, 1));
  // Reading inside a ReadWrite lock of the same level is allowed, because the outer lock already
  // covers it.
  ASSERT_TRUE(img.lock(LockMode::Read, 1));
  img.del();
  EXPECT_EQ(img.lock_count, 0);
  Image depth;
  ASSERT_TRUE(depth.createTry(8, 8, 1, ImageType::D16, ImageMode::DepthStencil));
  EXPECT_FALSE(depth.lockRead());
}

TEST_F(DeviceImage, CubeFacesVolumeSlicesAndLevels) {
  Image cube;
  ASSERT_TRUE(cube.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Cube, 0));
  for (Int face = 0; face < 6; face++)
    for (Int mip = 0; mip < cube.mip_maps; mip++) WriteRandom(cube, mip, face, face * 10 + mip);
  for (Int mip = 0; mip < cube.mip_maps; mip++) {
    // RawLevel returns the six faces one after the other, so the locked faces are appended in the
    // same order before comparing.
    std::vector<Byte> raw = RawLevel(cube, mip), faces;
    for (Int face = 0; face < 6; face++) {
      ASSERT_TRUE(cube.lockRead(mip, face));
      EXPECT_EQ(cube.lock_face, face);
      std::vector<Byte> rows = LockedRows(cube);
      faces.insert(faces.end(), rows.begin(), rows.end());
      cube.unlock();
    }
    EXPECT_EQ(faces, raw) << mip;
  }
  Image volume;
  ASSERT_TRUE(volume.createTry(4, 4, 4, ImageType::R8G8, ImageMode::Tex3D, 0));
  for (Int mip = 0; mip < volume.mip_maps; mip++) WriteRandom(volume, mip, 0, mip);
  for (Int mip = 0; mip < volume.mip_maps; mip++) {
    ASSERT_TRUE(volume.lockRead(mip));
    EXPECT_EQ(volume.lock_size, IntVec(MipSide(4, mip), MipSide(4, mip), MipSide(4, mip)));
    EXPECT_EQ(LockedRows(volume), RawLevel(volume, mip)) << mip;
    volume.unlock();
  }
}

TEST_F(DeviceImage, StagingImagesMapAndEveryStagingModeUnmaps) {
  for (Int mode : {5, 6, 7}) {
    Image img;
    ASSERT_TRUE(img.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode(mode), 1));
    ASSERT_TRUE(img.lock(LockMode::Write));
    img.color(1, 2, Color(9, 8, 7, 6));
    img.unlock();
    // Unlocking clears the pointer, so one taken from data must not be kept past the unlock.
    EXPECT_EQ(img.data, nullptr);
    ASSERT_TRUE(img.lockRead());  // unmapped: it maps again
    EXPECT_EQ(img.color(1, 2), Color(9, 8, 7, 6));
    img.unlock();
  }
}

TEST_F(DeviceImage, FailedDestinationLockLeavesTheSourceUnlocked) {
  Image src, depth;
  ASSERT_TRUE(src.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  ASSERT_TRUE(depth.createTry(8, 8, 1, ImageType::D32, ImageMode::DepthStencil));
  // Depth images cannot be locked, so the copy fails after it may already hold the source. A lock
  // left behind would make later locks of another level or mode fail.
  EXPECT_FALSE(src.copyPixels(depth, ImageFilter::Linear, true, false, false));
  EXPECT_EQ(src.lock_count, 0);
  EXPECT_EQ(src.data, nullptr);
}

/******************************************************************************/
// Conversions

Color Mark(Int face, Int x, Int y) { return Color(Byte(face * 40), Byte(x), Byte(y), 255); }

TEST_F(DeviceImage, CubeToStripAndBack) {
  Image cube;
  ASSERT_TRUE(cube.createTry(64, 64, 1, ImageType::R8G8B8A8, ImageMode::Cube, 1));
  for (Int face = 0; face < 6; face++) {
    ASSERT_TRUE(cube.lock(LockMode::Write, 0, face));
    FillColors(cube, [&](Int x, Int y, Int) { return Mark(face, x, y); });
    cube.unlock();
  }
  Image strip;
  // -1 and None keep the source's size and type; just the mode changes. The six 64 x 64 faces are
  // laid side by side, 6 * 64 = 384 columns.
  ASSERT_TRUE(cube.copyTry(strip, -1, -1, -1, ImageType::None, Int(ImageMode::Soft)));
  EXPECT_EQ(strip.size, IntVec(384, 64, 1));
  const Int order[6] = {1, 4, 0, 5, 3, 2};  // -X, +Z, +X, -Z, -Y, +Y
  // Piece n starts at column n * 64. For n = 2 the pixel at column 133 must come from face 0, at
  // (5, 7) within it.
  for (Int n = 0; n < 6; n++) EXPECT_EQ(strip.color(n * 64 + 5, 7), Mark(order[n], 5, 7)) << n;
  Image back;
  ASSERT_TRUE(strip.copyTry(back, -1, -1, -1, ImageType::None, Int(ImageMode::Cube)));
  EXPECT_EQ(back.mode, ImageMode::Cube);
  EXPECT_EQ(back.size, IntVec(64, 64, 1));
  for (Int face = 0; face < 6; face++) {
    ASSERT_TRUE(back.lockRead(0, face));
    EXPECT_EQ(back.color(33, 2), Mark(face, 33, 2)) << face;
    back.unlock();
  }
}

// A strip of 17 columns: pieces 2 wide at n * 17 / 6 = 0, 2, 5, 8, 11, 14.
TEST_F(DeviceImage, StripPiecesSpreadOverAStripNotOfSixFaces) {
  Image strip, cube;
  Soft(strip, 17, 2, ImageType::R8G8B8A8);
  FillColors(strip, [](Int x, Int y, Int) { return Color(Byte(x), Byte(y), 0, 255); });
  // Nearest keeps columns unblended, so the red of a cube pixel names the strip column it came
  // from.
  ASSERT_TRUE(cube.toCube(strip, -1, ImageType::None, ImageFilter::Nearest));
  ASSERT_EQ(cube.size, IntVec(2, 2, 1));
  const Int face[6] = {1, 4, 0, 5, 3, 2}, column[6] = {0, 2, 5, 8, 11, 14};
  for (Int n = 0; n < 6; n++) {
    Image f;
    ASSERT_TRUE(cube.extractMipMap(f, ImageType::None, Int(ImageMode::Soft), 0, face[n]));
    // Piece 2 starts at 2 * 17 / 6 = 5, so its pixel (1, 1) comes from column 6 and has red 6, on
    // face 0.
    EXPECT_EQ(f.color(1, 1), Color(Byte(column[n] + 1), 1, 0, 255)) << n;
  }
}

TEST_F(DeviceImage, PictureToCubeOnEveryFace) {
  Image pic, cube;
  Soft(pic, 100, 100, ImageType::R8G8B8A8);
  FillColors(pic, [](Int x, Int y, Int) { return Color(Byte(x), Byte(y), 50, 255); });
  ASSERT_TRUE(pic.copyTry(cube, -1, -1, -1, ImageType::None, Int(ImageMode::Cube)));
  // A square picture is not cut into pieces like a strip: every face receives all of it at full
  // size.
  EXPECT_EQ(cube.size, IntVec(100, 100, 1));
  for (Int face = 0; face < 6; face++) {
    ASSERT_TRUE(cube.lockRead(0, face));
    EXPECT_EQ(cube.color(70, 20), Color(70, 20, 50, 255)) << face;
    cube.unlock();
  }
}

TEST_F(DeviceImage, SmallerPowerOfTwoCopiesStoredLevels) {
  Image bc1;
  ASSERT_TRUE(bc1.createTry(512, 512, 1, ImageType::BC1, ImageMode::Tex2D, 0));
  ASSERT_EQ(bc1.mip_maps, 10);
  for (Int mip = 0; mip < bc1.mip_maps; mip++) WriteRandom(bc1, mip, 0, 100 + mip);
  Image half;
  ASSERT_TRUE(bc1.copyTry(half, 256, 256, -1, ImageType::None, -1, -1, ImageFilter::Adaptive));  // no codec needed
  ASSERT_EQ(half.mip_maps, 9);
  for (Int mip = 0; mip < half.mip_maps; mip++) {
    ASSERT_TRUE(bc1.lockRead(mip + 1));
    ASSERT_TRUE(half.lockRead(mip));
    // Level 0 of the half image is level 1 of the source, and so on down the chain. The blocks
    // must match exactly, which decoding and encoding random ones again would hardly give.
    EXPECT_EQ(LockedRows(half), LockedRows(bc1)) << mip;
    half.unlock();
    bc1.unlock();
  }
}

TEST_F(DeviceImage, ExtractedLevelHasTheLevelSize) {
  Image img, level;
  ASSERT_TRUE(img.createTry(20, 12, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 0));
  ASSERT_TRUE(img.extractMipMap(level, ImageType::None, -1, 3));
  // Sides halve rounding down and stop at 1: 20 >> 3 = 2 and 12 >> 3 = 1.
  EXPECT_EQ(level.size, IntVec(2, 1, 1));
  EXPECT_EQ(level.mode, ImageMode::Tex2D);
  ASSERT_TRUE(img.extractMipMap(level, ImageType::None, Int(ImageMode::Soft), 3));
  EXPECT_EQ(level.mode, ImageMode::Soft);
}

TEST_F(DeviceImage, MipMapsAreRebuiltFromTheFirstLevel) {
  Image img;
  ASSERT_TRUE(img.createTry(16, 16, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 0));
  ASSERT_TRUE(img.lock(LockMode::Write));
  FillColors(img, [](Int, Int, Int) { return Color(10, 20, 30, 255); });
  img.unlock();
  img.updateMipMaps();
  // Level 4 of a 16 x 16 image is its last, 1 x 1. Averaging one colour must give that colour
  // back, so any drift over the four steps shows.
  ASSERT_TRUE(img.lockRead(4));
  EXPECT_EQ(img.color(0, 0), Color(10, 20, 30, 255));
  img.unlock();
  // A volume halves its depth with every level.
  Image volume;
  ASSERT_TRUE(volume.createTry(4, 4, 8, ImageType::R8G8B8A8, ImageMode::Tex3D, 0));
  ASSERT_TRUE(volume.lock(LockMode::Write));
  FillColors(volume, [](Int, Int, Int z) { return Color(Byte(z < 4 ? 100 : 200), 0, 0, 255); });
  volume.unlock();
  volume.updateMipMaps();
  ASSERT_TRUE(volume.lockRead(3));
  EXPECT_EQ(volume.lock_size, IntVec(1, 1, 1));
  // Depth goes 8, 4, 2, 1. The two halves stay 100 and 200 until the last step averages them to
  // 150, so a chain that picked a slice instead of blending would give one of the two.
  EXPECT_EQ(volume.color3D(0, 0, 0), Color(150, 0, 0, 255));
  volume.unlock();
  // Cube faces keep their own pictures.
  Image cube;
  ASSERT_TRUE(cube.createTry(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Cube, 0));
  for (Int face = 0; face < 6; face++) {
    ASSERT_TRUE(cube.lock(LockMode::Write, 0, face));
    FillColors(cube, [&](Int, Int, Int) { return Color(Byte(face * 30), 1, 2, 255); });
    cube.unlock();
  }
  cube.updateMipMaps();
  for (Int face = 0; face < 6; face++) {
    ASSERT_TRUE(cube.lockRead(3, face));
    // A filter that reached over the edges into a neighbouring face would change the red, which
    // differs by 30 from one face number to the next.
    EXPECT_EQ(cube.color(0, 0), Color(Byte(face * 30), 1, 2, 255)) << face;
    cube.unlock();
  }
}

/******************************************************************************/
// Files


TEST_F(DeviceImage, FilesOfTexturesAndCubes) {
  Image img, back;
  ASSERT_TRUE(img.createTry(256, 256, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 9));
  for (Int mip = 0; mip < 9; mip++) WriteRandom(img, mip, 0, mip);
  Memc<Byte> file = Saved(img);
  // Nine levels from 256 x 256 down to 1 x 1 have 87381 pixels, so 4 * 87381 + 20 header bytes =
  // 349544.
  EXPECT_EQ(file.elms(), 349544);
  ASSERT_TRUE(Load(back, file));
  EXPECT_EQ(back.mode, ImageMode::Tex2D);
  EXPECT_EQ(back.mip_maps, 9);
  for (Int mip = 0; mip < 9; mip++) EXPECT_EQ(RawLevel(back, mip), RawLevel(img, mip)) << mip;

  Image cube;
  ASSERT_TRUE(cube.createTry(16, 16, 1, ImageType::R8G8B8A8, ImageMode::Cube, 1));
  for (Int face = 0; face < 6; face++) WriteRandom(cube, 0, face, 50 + face);
  Memc<Byte> cube_file = Saved(cube);
  ASSERT_EQ(cube_file.elms(), 20 + 6 * 16 * 16 * 4);
  std::vector<Byte> raw = RawLevel(cube, 0);  // the faces in order, as the file holds them
  EXPECT_TRUE(EqualMem(cube_file.data() + 20, raw.data(), Int(raw.size())));

  Image rt;
  ASSERT_TRUE(rt.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget));
  File f;
  f.writeMem();
  // Render targets cannot be saved, and save says so by its result.
  EXPECT_FALSE(rt.save(f));
}

TEST_F(DeviceImage, LargeFilesShrinkToTheDevice) {
  DisplayLimits restore;
  Image img;
  ASSERT_TRUE(img.createTry(64, 32, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 0));
  for (Int mip = 0; mip < img.mip_maps; mip++) WriteRandom(img, mip, 0, mip);
  // Saved while the old limit still holds, so the file has all 7 levels, 64 x 32 down to 1 x 1.
  Memc<Byte> chain = Saved(img);
  Display.maxTexSize = 16;
  Image back;
  ASSERT_TRUE(Load(back, chain));
  EXPECT_EQ(back.size, IntVec(16, 8, 1));
  EXPECT_EQ(back.mip_maps, 5);
  // The load drops the levels that are too large: 64 and 32 wide go, 16 x 8 is the first to fit,
  // so level mip here is stored level mip + 2, untouched by any filter.
  for (Int mip = 0; mip < back.mip_maps; mip++) EXPECT_EQ(RawLevel(back, mip), RawLevel(img, mip + 2)) << mip;
  // One level only: it is resampled to the size the device allows.
  Image one;
  ASSERT_TRUE(one.createTry(64, 64, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  ASSERT_TRUE(one.lock(LockMode::Write));
  // With a single colour the resampled result is known whatever filter the load uses.
  FillColors(one, [](Int, Int, Int) { return Color(1, 2, 3, 4); });
  one.unlock();
  ASSERT_TRUE(Load(back, Saved(one)));
  EXPECT_EQ(back.size, IntVec(16, 16, 1));
  EXPECT_EQ(back.mip_maps, 1);
  ASSERT_TRUE(back.lockRead());
  EXPECT_EQ(back.color(9, 3), Color(1, 2, 3, 4));
  back.unlock();
  // Soft images never shrink.
  Image soft;
  Soft(soft, 64, 64, ImageType::R8);
  ASSERT_TRUE(Load(back, Saved(soft)));
  // The limit is still 16 here; it concerns device textures, and this image stays in ordinary
  // memory.
  EXPECT_EQ(back.size, IntVec(64, 64, 1));
}

TEST_F(DeviceImage, BlockTypeTheDeviceRefusesIsHeldDecodedAndSavedEncoded) {
  BlockCodec codec;
  Image bc7;
  Soft(bc7, 8, 8, ImageType::BC7);
  // The test codec writes zeros after the first four bytes of a block, so the source blocks must
  // be zero there for the saved file to match at the end.
  Zero(bc7.data, bc7.memUsage());
  bc7.data[16] = 200;  // block (1, 0) is red
  bc7.data[19] = 255;
  Memc<Byte> file = Saved(bc7);
  // Byte 18 of the header is the mode. Changing it turns the soft file into one of a device
  // texture, which makes the load meet the refused format.
  file[18] = Byte(ImageMode::Tex2D);
  Gpu::refuse(Gpu::Format::BC7_UNORM, Gpu::USE_TEXTURE);
  Image img;
  Bool loaded = Load(img, file);
  Gpu::refuse(Gpu::Format::BC7_UNORM, 0);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(img.type, ImageType::BC7);
  EXPECT_EQ(img.hw_type, ImageType::R8G8B8A8);
  ASSERT_TRUE(img.lockRead());
  // Pixel (5, 2) lies in block (5 / 4, 2 / 4) = (1, 0), the one set to red above.
  EXPECT_EQ(img.color(5, 2), Color(200, 0, 0, 255));
  img.unlock();
  Memc<Byte> again = Saved(img);
  ASSERT_EQ(again.elms(), file.elms());
  // Saving encodes the decoded pixels again, taking the top-left pixel of each block, which gives
  // back the original blocks. The 20 header bytes are left out of the comparison.
  EXPECT_TRUE(EqualMem(again.data() + 20, file.data() + 20, file.elms() - 20));
}

} // namespace
