// Image export: the formats written field by field (BMP, TGA, ICO, ICNS)
// checked byte by byte, and those written through their libraries (PNG,
// JPEG, WebP, TIFF) decoded back with each library's own reader.

#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fs.h"
#include "image_fixtures.h"

using namespace ZR;
using namespace ZR::test;

namespace {

using Bytes = std::vector<Byte>;

// Moves f's position: it rewinds to 0 because a writer leaves the position past its last byte,
// then reads the whole length in one call.
Bytes Content(File& f) {
  Bytes out(size_t(f.size()));
  f.pos(0);
  f.get(out.data(), Int(out.size()));
  return out;
}

// What a File form wrote, or an empty vector (the test failed) when it said false.
template <typename WRITE>
Bytes Written(WRITE write) {
  File f;
  // The file lives in memory, so these checks need no folder. EXPECT_TRUE marks a failure but does
  // not return, so whatever bytes reached f come back even when write says false.
  f.writeMem();
  EXPECT_TRUE(write(f));
  return Content(f);
}

// The caller must make sure that at + 1 lies inside b; there is no bounds check here or in the two
// readers below. Bytes 42 4D (hex) give 0x4D42.
UInt Le16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
// Le16 returns an unsigned value, so moving the upper half up by 16 cannot run into a sign bit.
UInt Le32(const Bytes& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
// The first byte is widened before its shift because a plain Byte promotes to int, and a value of
// 0x80 or more shifted by 24 would not fit there.
UInt Be32(const Bytes& b, size_t at) { return UInt(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]; }

// Distinct channels at every pixel, so that any swap or row order shows.
Color PixelAt(Int x, Int y) { return Color(Byte(10 + x * 40), Byte(20 + y * 50), Byte(200 - x - y), Byte(128 + x + y)); }

// PixelAt wraps at 256 through its Byte casts, so images of any width can be filled: at x = 7 red
// is 10 + 280 = 290, stored as 34. Neighbouring pixels still differ.
void Pattern(Image& img, Int w, Int h, ImageType type) {
  Soft(img, w, h, type);
  FillColors(img, [](Int x, Int y, Int) { return PixelAt(x, y); });
}

// A folder of the test's own, removed afterwards.
class ExportFiles : public ::testing::Test {
 protected:
  // mkdtemp replaces the X's in place, so the name has to be a writable array and not a literal.
  // If it fails, the fatal assertion keeps gtest from running the test body.
  void SetUp() override {
    char name[] = "/tmp/zr_export_test_XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    folder_ = name;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // Gives the name as a Str for the image and File calls; native gives the same name as a
  // std::string for the standard library and libtiff.
  Str path(CChar8* file) const { return Str((folder_ + "/" + file).c_str()); }
  std::string native(CChar8* file) const { return folder_ + "/" + file; }
  Bool exists(CChar8* file) const { return std::filesystem::exists(native(file)); }
  Bytes read(CChar8* file) const {
    File f;
    EXPECT_TRUE(f.readStdTry(path(file)()));
    return Content(f);
  }

 private:
  // Set once by SetUp and kept without a trailing slash; path and native add the separator.
  std::string folder_;
};

/******************************************************************************/
// BMP and TGA

TEST(ImageExport, BmpHeaderRowsAndPadding) {
  // The offset is 14 + 40 header bytes, plus 256 * 4 palette bytes for L8. Size adds two padded
  // rows: 54 + 2 * 12 = 78, and 1078 + 2 * 4 = 1086.
  struct Case {
    ImageType type;
    UInt bits, offset, size;
  } cases[] = {
      {ImageType::R8G8B8A8, 32, 54, 78},  // rows of 12 bytes, no padding
      {ImageType::R8G8B8, 24, 54, 78},    // 9 pixel bytes and 3 zeros a row
      {ImageType::L8, 8, 1078, 1086},     // 3 bytes and 1 zero, after the grey palette
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Int(c.type));
    Image img;
    Pattern(img, 3, 2, c.type);
    Bytes b = Written([&](File& f) { return img.saveBMP(f); });
    // Fatal on purpose: the reads below index b without checks and rely on this size.
    ASSERT_EQ(b.size(), c.size);
    // The letters "BM" read as a little-endian number. The checks that follow go through the file
    // header and then the 40-byte information header, whose positive height means that rows are
    // stored bottom up.
    EXPECT_EQ(Le16(b, 0), 0x4D42u);
    EXPECT_EQ(Le32(b, 2), c.size);
    EXPECT_EQ(Le32(b, 10), c.offset);
    EXPECT_EQ(Le32(b, 14), 40u);
    EXPECT_EQ(Le32(b, 18), 3u);
    EXPECT_EQ(Le32(b, 22), 2u);
    EXPECT_EQ(Le16(b, 26), 1u);
    EXPECT_EQ(Le16(b, 28), c.bits);
    EXPECT_EQ(Le32(b, 34), c.size - c.offset);
    EXPECT_EQ(Le32(b, 38), 2834u);
    EXPECT_EQ(Le32(b, 46), c.bits == 8 ? 256u : 0u);
    // Rounds a row up to a multiple of 4 bytes: 9 pixel bytes give (9 + 3) / 4 * 4 = 12, 3 give 4,
    // and 12 stay 12.
    UInt pixel_bytes = c.bits / 8, row = (pixel_bytes * 3 + 3) / 4 * 4;
    for (Int y = 0; y < 2; y++) {
      // For the 24-bit case, y = 0 starts at 54 + 12 = 66 and y = 1 at 54.
      size_t at = c.offset + (1 - y) * row;  // last row first
      for (Int x = 0; x < 3; x++, at += pixel_bytes) {
        // An L8 image keeps one grey value in place of the pattern's channels, so the expected
        // value is read back from the image itself.
        Color want = c.type == ImageType::L8 ? img.color(x, y) : PixelAt(x, y);
        if (pixel_bytes == 1) {
          EXPECT_EQ(b[at], want.r);
          continue;
        }
        // The file holds blue, green, red and then alpha. Without a fourth byte both sides get
        // alpha 255, so that only the colour is compared.
        EXPECT_TRUE(ColorIs(Color(b[at + 2], b[at + 1], b[at], pixel_bytes == 4 ? b[at + 3] : 255),
                            Color(want.r, want.g, want.b, pixel_bytes == 4 ? want.a : 255)));
      }
      // Here at already stands after the row's last pixel, and the bound is where the next stored
      // row begins. With 32 bits the two are equal and nothing is checked.
      for (; at < c.offset + (2 - y) * row; at++) EXPECT_EQ(b[at], 0) << "padding";
    }
    if (c.bits == 8) {
      // Each palette entry repeats its index in blue, green and red with 0xFF in the fourth byte,
      // so entry 1 reads as 0xFF010101.
      for (Int i = 0; i < 256; i++) EXPECT_EQ(Le32(b, 54 + 4 * i), UInt(i | i << 8 | i << 16 | 0xFF000000));
    }
  }
}

TEST(ImageExport, TgaHeaderAndRowsFromTheTop) {
  Image img;
  // A width above 255 makes both bytes of the width field count: 300 is stored as 44, 1.
  Pattern(img, 300, 10, ImageType::R8G8B8A8);
  Bytes b = Written([&](File& f) { return img.saveTGA(f); });
  ASSERT_EQ(b.size(), 18u + 300 * 10 * 4);
  Bytes header(b.begin(), b.begin() + 18), want(18, 0);
  want[2] = 2;
  // Type 2 is uncompressed true colour. Bit 0x20 of the last byte puts the origin at the top left,
  // which is why the pixel lookup below does not flip y. All other header bytes must stay zero.
  want[12] = 300 & 0xFF, want[13] = 300 >> 8, want[14] = 10, want[16] = 32, want[17] = 0x20;
  EXPECT_EQ(header, want);
  // 18 + 302 * 4 = 1226. A row from the middle of the data would expose flipped or padded rows.
  size_t at = 18 + (1 * 300 + 2) * 4;  // pixel (2, 1)
  EXPECT_TRUE(ColorIs(Color(b[at + 2], b[at + 1], b[at], b[at + 3]), PixelAt(2, 1)));

  Image grey;
  Pattern(grey, 2, 2, ImageType::L8);
  Bytes g = Written([&](File& f) { return grey.saveTGA(f); });
  ASSERT_EQ(g.size(), 18u + 4);
  // Type 3 is uncompressed grey, with one byte per pixel.
  EXPECT_EQ(g[2], 3);
  EXPECT_EQ(g[16], 8);
}

/******************************************************************************/
// ICO and ICNS

struct IcoDirEntry {
  UInt w, h, bytes, offset;
};
// Checks the fields common to all entries and returns the rest for the caller to judge. The
// mismatches it reports are not fatal, so callers assert the number of entries before indexing
// them.
std::vector<IcoDirEntry> IcoEntries(const Bytes& b) {
  std::vector<IcoDirEntry> out;
  EXPECT_EQ(Le16(b, 0), 0u);
  EXPECT_EQ(Le16(b, 2), 1u);
  for (UInt i = 0; i < Le16(b, 4); i++) {
    // A 6-byte header comes first, then 16 bytes per entry, so entry 1 starts at 22.
    size_t at = 6 + 16 * i;
    EXPECT_EQ(Le16(b, at + 4), 1u);
    EXPECT_EQ(Le16(b, at + 6), 32u);
    out.push_back({b[at], b[at + 1], Le32(b, at + 8), Le32(b, at + 12)});
  }
  return out;
}
// Compares the first four bytes of the PNG signature. The hex escape ends by itself at P, which is
// not a hex digit.
Bool IsPng(const Bytes& b, size_t at) { return !std::memcmp(&b[at], "\x89PNG", 4); }
// Width and height of the PNG at offset at (its IHDR).
std::pair<UInt, UInt> PngSize(const Bytes& b, size_t at) { return {Be32(b, at + 16), Be32(b, at + 20)}; }

TEST(ImageExport, IcoEntriesBySize) {
  Image small, large;
  Pattern(small, 40, 40, ImageType::R8G8B8A8);
  Pattern(large, 200, 100, ImageType::R8G8B8A8);

  Bytes s = Written([&](File& f) { return small.saveICO(f); });
  auto e = IcoEntries(s);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].w, 40u);
  // Image data starts right after the directory: 6 + 2 * 16 = 38.
  EXPECT_EQ(e[0].offset, 6u + 32);
  EXPECT_EQ(Le32(s, e[0].offset), 40u);  // a BMP information header, no file header
  // An icon's bitmap header states twice the real height, here 2 * 40, while the directory entry
  // is described by its own fields.
  EXPECT_EQ(Le32(s, e[0].offset + 8), 80u);
  // 40 header bytes and 6400 pixel bytes make 6440, so the second image has to start at 38 + 6440
  // = 6478.
  EXPECT_EQ(e[0].bytes, 40u + 40 * 40 * 4);
  EXPECT_EQ(e[1].offset, e[0].offset + e[0].bytes);
  ASSERT_TRUE(IsPng(s, e[1].offset));
  // PngSize reads at 16 because the 8-byte signature and IHDR's length and type come before the
  // width. The smaller entry is half of 40.
  EXPECT_EQ(PngSize(s, e[1].offset), std::make_pair(20u, 20u));
  EXPECT_EQ(e[1].w, 20u);
  // The last entry must end exactly at the end of the file, with nothing after it.
  EXPECT_EQ(s.size(), e[1].offset + e[1].bytes);

  Bytes l = Written([&](File& f) { return large.saveICO(f); });
  e = IcoEntries(l);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].w, 200u);
  EXPECT_EQ(e[0].h, 100u);
  ASSERT_TRUE(IsPng(l, e[0].offset));
  EXPECT_EQ(PngSize(l, e[0].offset), std::make_pair(200u, 100u));
  // The 200 x 100 image is fitted into 48 with its 2:1 shape kept, so its height is 24.
  EXPECT_EQ(e[1].w, 48u);
  EXPECT_EQ(e[1].h, 24u);
  EXPECT_EQ(Le32(l, e[1].offset + 4), 48u);
  EXPECT_EQ(Le32(l, e[1].offset + 8), 48u);  // twice the height
}

struct IcnsPart {
  std::string code;
  size_t at, bytes;  // the data
};
// Splits the file into its elements in stored order. The length at offset 4 covers the whole file,
// including the 8 bytes that hold it.
std::vector<IcnsPart> IcnsParts(const Bytes& b) {
  std::vector<IcnsPart> out;
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "icns");
  EXPECT_EQ(Be32(b, 4), b.size());
  // The condition makes sure that both the code and the length can be read before they are
  // touched.
  for (size_t at = 8; at + 8 <= b.size();) {
    UInt length = Be32(b, at + 4);
    // An element's length includes its own 8-byte header, so the data is 8 shorter, while the step
    // to the next element uses the full length.
    out.push_back({std::string(b.begin() + at, b.begin() + at + 4), at + 8, length - 8});
    at += length;
  }
  return out;
}

TEST(ImageExport, IcnsElementsOfA64Image) {
  Image img;
  Pattern(img, 64, 64, ImageType::R8G8B8A8);
  Bytes b = Written([&](File& f) { return img.saveICNS(f); });
  auto parts = IcnsParts(b);
  std::vector<std::string> codes;
  for (auto& p : parts) codes.push_back(p.code);
  // The order matters as well as the set: the 128-pixel PNG comes first, then colour and mask
  // pairs for 48 and 32. The checks below pick parts by these positions.
  EXPECT_EQ(codes, (std::vector<std::string>{"ic07", "ih32", "h8mk", "il32", "l8mk"}));
  ASSERT_EQ(parts.size(), 5u);
  ASSERT_TRUE(IsPng(b, parts[0].at));
  EXPECT_EQ(PngSize(b, parts[0].at), std::make_pair(128u, 128u));
  // Masks are stored unpacked with one byte per pixel, so their sizes are exact: 2304 here and
  // 1024 for the smaller one.
  EXPECT_EQ(parts[2].bytes, 48u * 48);
  EXPECT_EQ(parts[4].bytes, 32u * 32);
}

// A 16 x 16 image: one slot, its colour packed channel by channel.
TEST(ImageExport, IcnsRunsAndLiterals) {
  Image img;
  Soft(img, 16, 16, ImageType::R8G8B8A8);
  FillColors(img, [](Int x, Int y, Int) {
    Int i = y * 16 + x;
    // red one value; green two literals then runs; blue 200 different bytes then a run of 56
    Byte g = i == 0 ? 1 : i == 1 ? 2 : 3;
    // Value 199 at i = 199 differs from 250, so the literals end exactly at 200 and the run covers
    // the remaining 56 pixels.
    Byte b = i < 200 ? Byte(i) : 250;
    return Color(7, g, b, Byte(i));
  });
  Bytes file = Written([&](File& f) { return img.saveICNS(f); });
  auto parts = IcnsParts(file);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].code, "is32");
  // A control byte below 128 announces that many plus one literal bytes; from 128 up, it repeats
  // the next byte control - 125 times. So 255 means 130 copies, 251 means 126, and 1 means two
  // literals. Each channel adds up to 256 pixels.
  Bytes data(file.begin() + parts[0].at, file.begin() + parts[0].at + parts[0].bytes);
  // red: 130 + 126; green: the literals (1, 2), then 130 + 124; blue: a
  // literal of 128, one of 72, then the run of 56
  Bytes want = {255, 7, 251, 7, 1, 1, 2, 255, 3, 249, 3, 127};
  for (Int i = 0; i < 128; i++) want.push_back(Byte(i));
  want.push_back(71);
  for (Int i = 128; i < 200; i++) want.push_back(Byte(i));
  want.push_back(56 + 125);
  want.push_back(250);
  EXPECT_EQ(data, want);
  EXPECT_EQ(parts[1].code, "s8mk");
  // The fill gave pixel i an alpha of i, so the mask must count from 0 to 255 in row order from
  // the top.
  for (Int i = 0; i < 256; i++) EXPECT_EQ(file[parts[1].at + i], i);

  Image one;
  Soft(one, 1, 1, ImageType::R8G8B8A8);
  one.color(0, 0, Color(9, 8, 7, 255));
  Bytes tiny = Written([&](File& f) { return one.saveICNS(f); });
  auto tp = IcnsParts(tiny);
  ASSERT_EQ(tp.size(), 2u);  // resampled to 16 x 16 of one colour: runs only
  // Each channel takes four bytes, a run of 130 and a run of 126, in the order red, green, blue.
  EXPECT_EQ(Bytes(tiny.begin() + tp[0].at, tiny.begin() + tp[0].at + tp[0].bytes),
            (Bytes{255, 9, 251, 9, 255, 8, 251, 8, 255, 7, 251, 7}));
}

/******************************************************************************/
// PNG, decoded back by libpng

struct PngRead {
  // The defaults are what a refused file returns. A color_type of -1 matches no PNG type, so a
  // test's assertion stops before it looks at the empty rows.
  UInt w = 0, h = 0;
  Int color_type = -1, bits = 0;
  std::vector<Bytes> rows;
  Int zlib_level = -1;  // FLEVEL of the first IDAT's zlib header: 0 fastest .. 3 best
};

struct PngSource {
  // Borrowed, not owned: the bytes must outlive the decoding. The member at is the read position,
  // moved on by PngReadFn.
  const Bytes* b;
  size_t at;
};
void PngReadFn(png_structp png, png_bytep out, size_t n) {
  auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
  // libpng expects exactly n bytes, so a short file has to end in an error. png_error does not
  // return; it jumps back to the setjmp in DecodePng.
  if (s->at + n > s->b->size()) png_error(png, "short");
  std::memcpy(out, s->b->data() + s->at, n);
  s->at += n;
}

// Reads through libpng with no transformations set, so the rows hold the samples just as the file
// stores them, including big-endian 16-bit ones.
PngRead DecodePng(const Bytes& b) {
  PngRead r;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngSource src{&b, 0};
  // Must be set before the first read, because any libpng error lands here with a nonzero result.
  // A default PngRead is returned instead of the partly filled r.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng refused the file";
    return PngRead();
  }
  png_set_read_fn(png, &src, PngReadFn);
  png_read_info(png, info);
  // These values exist only after png_read_info has gone through the chunks ahead of the pixel
  // data.
  r.w = png_get_image_width(png, info);
  r.h = png_get_image_height(png, info);
  r.color_type = png_get_color_type(png, info);
  r.bits = png_get_bit_depth(png, info);
  r.rows.assign(r.h, Bytes(png_get_rowbytes(png, info)));
  std::vector<png_bytep> rows;
  // libpng writes through these pointers straight into r.rows, so r.rows must not be resized until
  // reading is done.
  for (auto& row : r.rows) rows.push_back(row.data());
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // Walks the chunks after the 8-byte signature. Each has 4 bytes of length, 4 of type, its data
  // and 4 of checksum, hence 12 plus the length.
  for (size_t at = 8; at + 8 < b.size(); at += 12 + Be32(b, at))
    if (!std::memcmp(&b[at + 4], "IDAT", 4)) {
      // The chunk's data starts at at + 8 with the two-byte zlib header; the top two bits of its
      // second byte are FLEVEL. Later IDAT chunks continue the same stream without a header, so
      // the search stops at the first.
      r.zlib_level = b[at + 9] >> 6;
      break;
    }
  return r;
}

TEST(ImageExport, PngDecodesBackPixelForPixel) {
  Image rgba;
  Pattern(rgba, 5, 3, ImageType::R8G8B8A8);
  PngRead r = DecodePng(Written([&](File& f) { return rgba.savePNG(f); }));
  ASSERT_EQ(r.color_type, PNG_COLOR_TYPE_RGB_ALPHA);
  ASSERT_EQ(r.w, 5u);
  ASSERT_EQ(r.h, 3u);
  for (Int y = 0; y < 3; y++)
    for (Int x = 0; x < 5; x++) {
      const Byte* p = &r.rows[y][x * 4];
      EXPECT_TRUE(ColorIs(Color(p[0], p[1], p[2], p[3]), PixelAt(x, y)));
    }

  // 16-bit grey: samples big-endian in the file.
  Image grey;
  Soft(grey, 4, 2, ImageType::I16);
  // Rows are reached through pitch, which may be wider than the four samples. The largest value,
  // 0x1234 * 7 + 1 = 0x7F6D, still fits in 16 bits.
  for (Int i = 0; i < 8; i++) reinterpret_cast<UShort*>(grey.data + (i / 4) * grey.pitch)[i % 4] = UShort(0x1234 * i + 1);
  r = DecodePng(Written([&](File& f) { return grey.savePNG(f); }));
  ASSERT_EQ(r.color_type, PNG_COLOR_TYPE_GRAY);
  ASSERT_EQ(r.bits, 16);
  for (Int i = 0; i < 8; i++) {
    const Byte* p = &r.rows[i / 4][(i % 4) * 2];
    // Sample 1 is 0x1235 and must appear as the bytes 0x12, 0x35.
    EXPECT_EQ(p[0] << 8 | p[1], 0x1234 * i + 1) << i;
  }

  // A type PNG has no form for goes through R8G8B8A8.
  Image bgr;
  Pattern(bgr, 2, 2, ImageType::B8G8R8A8);
  r = DecodePng(Written([&](File& f) { return bgr.savePNG(f); }));
  ASSERT_EQ(r.color_type, PNG_COLOR_TYPE_RGB_ALPHA);
  EXPECT_TRUE(ColorIs(Color(r.rows[1][4], r.rows[1][5], r.rows[1][6], r.rows[1][7]), PixelAt(1, 1)));
}

TEST(ImageExport, PngCompressionLevels) {
  Image img;
  Pattern(img, 64, 64, ImageType::R8G8B8A8);
  struct Case {
    Flt level;
    // FLEVEL shows only the band, so a level of 0.5 is tied to zlib's 2 to 5 and not to one exact
    // number.
    Int flevel;  // zlib: levels 2..5 give 1, 6 (the default) 2, 7..9 give 3
  } cases[] = {{-1, 2}, {0.5f, 1}, {1, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(DecodePng(Written([&](File& f) { return img.savePNG(f, c.level); })).zlib_level, c.flevel) << c.level;
}

/******************************************************************************/
// JPEG, decoded back by libjpeg

struct JpegRead {
  Int w = 0, h = 0, components = 0, h_samp = 0, v_samp = 0;
  UShort quant[DCTSIZE2] = {};
  Bytes pixels;  // RGB
};

struct JpegFail {
  // Has to stay the first member: JpegFailExit turns the library's pointer to mgr back into a
  // pointer to the whole struct.
  jpeg_error_mgr mgr;
  jmp_buf jump;
};
// libjpeg does not expect error_exit to return, and its default ends the process. Jumping back
// turns a bad file into an ordinary test failure.
void JpegFailExit(j_common_ptr c) { longjmp(reinterpret_cast<JpegFail*>(c->err)->jump, 1); }

JpegRead DecodeJpeg(const Bytes& b) {
  JpegRead r;
  jpeg_decompress_struct d;
  JpegFail err;
  d.err = jpeg_std_error(&err.mgr);
  // Comes after jpeg_std_error, which fills in every handler and would overwrite this one.
  err.mgr.error_exit = JpegFailExit;
  jpeg_create_decompress(&d);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&d);
    ADD_FAILURE() << "libjpeg refused the file";
    return JpegRead();
  }
  jpeg_mem_src(&d, b.data(), (unsigned long)b.size());
  jpeg_read_header(&d, TRUE);
  r.components = d.num_components;
  // Component 0 is luminance in a colour file. Its factors against the chroma's tell the
  // subsampling: 2 x 2 halves chroma both ways, 2 x 1 only across, and 1 x 1 not at all.
  r.h_samp = d.comp_info[0].h_samp_factor;
  r.v_samp = d.comp_info[0].v_samp_factor;
  for (Int i = 0; i < DCTSIZE2; i++) r.quant[i] = d.quant_tbl_ptrs[0]->quantval[i];
  // Only takes effect between reading the header and starting to decompress. With it, grey files
  // also give three bytes per pixel, as the buffer size below assumes.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  r.w = Int(d.output_width);
  r.h = Int(d.output_height);
  r.pixels.resize(size_t(r.w) * r.h * 3);
  // jpeg_read_scanlines advances output_scanline itself, so the row pointer is worked out anew on
  // each pass.
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = r.pixels.data() + size_t(d.output_scanline) * r.w * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return r;
}

// The luminance table the library makes for a quality.
std::vector<UShort> QualityTable(Int quality) {
  // Nothing is compressed, so no destination is set; the object is used only to have its tables
  // built.
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // The colour space and component count must be known before jpeg_set_defaults, which chooses its
  // settings from them.
  c.in_color_space = JCS_RGB;
  c.input_components = 3;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  std::vector<UShort> t(c.quant_tbl_ptrs[0]->quantval, c.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
  jpeg_destroy_compress(&c);
  return t;
}

TEST(ImageExport, JpegQualityAndSubsampling) {
  Image img;
  // Both sides are multiples of 16, the block size at 2 x 2 subsampling, so no partly filled
  // blocks at the edges blur the comparison.
  Soft(img, 32, 16, ImageType::R8G8B8);
  FillColors(img, [](Int x, Int y, Int) { return Color(Byte(x * 8), Byte(y * 16), 100, 255); });
  struct Case {
    Flt quality;
    // Negative arguments ask for the defaults, which must be quality 80 with 2 x 2 subsampling.
    // The table column is the library's 0 to 100 scale, so 0.5 becomes 50.
    Int sub_sampling, table, h_samp, v_samp;
  } cases[] = {{-1, -1, 80, 2, 2}, {0.5f, 0, 50, 1, 1}, {1, 1, 100, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    JpegRead r = DecodeJpeg(Written([&](File& f) { return img.saveJPG(f, c.quality, c.sub_sampling); }));
    ASSERT_EQ(r.w, 32);
    ASSERT_EQ(r.h, 16);
    EXPECT_EQ(r.components, 3);
    // A JPEG stores no quality number, only the tables made from it, so equal tables are the
    // evidence that the right quality was passed on.
    EXPECT_EQ(std::vector<UShort>(r.quant, r.quant + DCTSIZE2), QualityTable(c.table));
    EXPECT_EQ(r.h_samp, c.h_samp);
    EXPECT_EQ(r.v_samp, c.v_samp);
    Int worst = 0;
    for (Int y = 0; y < 16; y++)
      for (Int x = 0; x < 32; x++) {
        Color want = img.color(x, y);
        const Byte* p = &r.pixels[(size_t(y) * 32 + x) * 3];
        // Keeps the largest error of any channel at any pixel. The bytes promote to int, so the
        // differences can go negative before abs.
        worst = std::max({worst, std::abs(p[0] - want.r), std::abs(p[1] - want.g), std::abs(p[2] - want.b)});
      }
    EXPECT_LE(worst, 24);  // a smooth ramp survives the loss
  }

  Image grey;
  Pattern(grey, 8, 8, ImageType::L8);
  EXPECT_EQ(DecodeJpeg(Written([&](File& f) { return grey.saveJPG(f); })).components, 1);
}

/******************************************************************************/
// WebP, decoded back by libwebp

TEST(ImageExport, WebpLosslessAndLossy) {
  Image img;
  Pattern(img, 5, 4, ImageType::R8G8B8A8);
  // Without a quality argument the writer must choose lossless, which the features report as
  // format 2; lossy is 1.
  Bytes lossless = Written([&](File& f) { return img.saveWEBP(f); });
  WebPBitstreamFeatures features;
  ASSERT_EQ(WebPGetFeatures(lossless.data(), lossless.size(), &features), VP8_STATUS_OK);
  EXPECT_EQ(features.format, 2);
  EXPECT_TRUE(features.has_alpha);
  int w = 0, h = 0;
  uint8_t* rgba = WebPDecodeRGBA(lossless.data(), lossless.size(), &w, &h);
  ASSERT_TRUE(rgba);
  ASSERT_EQ(w, 5);
  ASSERT_EQ(h, 4);
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 5; x++) {
      const uint8_t* p = rgba + (y * 5 + x) * 4;
      // Lossless must match exactly. The pattern's alpha never drops below 128 here, so no pixel
      // is fully transparent, where an encoder may discard the colour.
      EXPECT_TRUE(ColorIs(Color(p[0], p[1], p[2], p[3]), PixelAt(x, y)));
    }
  WebPFree(rgba);

  Bytes lossy = Written([&](File& f) { return img.saveWEBP(f, 0.9f); });
  ASSERT_EQ(WebPGetFeatures(lossy.data(), lossy.size(), &features), VP8_STATUS_OK);
  EXPECT_EQ(features.format, 1);
  EXPECT_TRUE(features.has_alpha);

  Image wide;
  // WebP allows at most 16383 pixels a side, so this is one too wide and the writer has to report
  // false.
  Soft(wide, 16384, 1, ImageType::L8);
  File f;
  f.writeMem();
  EXPECT_FALSE(wide.saveWEBP(f));
}

/******************************************************************************/
// TIFF, decoded back by libtiff

TEST_F(ExportFiles, TiffCompressionAndAlpha) {
  Image img;
  Pattern(img, 6, 3, ImageType::R8G8B8A8);
  struct Case {
    Flt level;
    // Places the switch to LZW above 0.5: the default and 0.5 itself stay uncompressed, while 0.6
    // is packed.
    UInt compression;
  } cases[] = {{-1, COMPRESSION_NONE}, {0.5f, COMPRESSION_NONE}, {0.6f, COMPRESSION_LZW}};
  // These handlers belong to the whole process; null ones keep libtiff from printing its messages.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ASSERT_TRUE(img.saveTIF(path("a.tif"), c.level));
    TIFF* t = TIFFOpen(native("a.tif").c_str(), "r");
    ASSERT_TRUE(t);
    // TIFFGetField takes untyped variable arguments and writes through them, so each variable must
    // have the tag's exact width: 16 bits for these, 32 for the image's sides.
    uint16_t compression = 0, samples = 0, bits = 0, photometric = 0;
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    EXPECT_EQ(compression, c.compression);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
    ASSERT_EQ(w, 6u);
    ASSERT_EQ(h, 3u);
    Bytes row(TIFFScanlineSize(t));
    for (UInt y = 0; y < h; y++) {
      // Rows are read in order from 0, as libtiff needs for compressed strips that cannot be
      // entered at any row. A result of 1 means success.
      ASSERT_EQ(TIFFReadScanline(t, row.data(), y, 0), 1);
      for (Int x = 0; x < 6; x++)
        EXPECT_TRUE(ColorIs(Color(row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]), PixelAt(x, Int(y))));
    }
    // Closed within each pass because the next case writes to the same name again.
    TIFFClose(t);
  }
}

/******************************************************************************/
// Dispatch and failures

TEST_F(ExportFiles, DispatchByExtension) {
  Image img;
  Pattern(img, 3, 2, ImageType::R8G8B8A8);
  // The extension must match whatever its case. The size 78 is that of a 32-bit 3 x 2 BMP: 54 + 2
  // * 12.
  ASSERT_TRUE(img.exportFile(path("upper.BMP")));
  EXPECT_EQ(read("upper.BMP").size(), 78u);
  for (CChar8* name : {"refused.dds", "no_extension", "other.xyz"}) {
    EXPECT_FALSE(img.exportFile(path(name))) << name;
    EXPECT_FALSE(exists(name)) << name;
  }
  struct Case {
    CChar8* name;
    // The file's expected first bytes. An empty list checks only that the export succeeded; a.gfx
    // is loaded back below instead.
    Bytes magic;
  } cases[] = {
      {"a.png", {0x89, 'P', 'N', 'G'}}, {"a.jpg", {0xFF, 0xD8, 0xFF}}, {"a.webp", {'R', 'I', 'F', 'F'}},
      {"a.tif", {'I', 'I', 42, 0}},     {"a.ico", {0, 0, 1, 0}},       {"a.icns", {'i', 'c', 'n', 's'}},
      {"a.tga", {0, 0, 2}},             {"a.gfx", {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(img.exportFile(path(c.name))) << c.name;
    Bytes b = read(c.name);
    // Must be fatal, since the comparison below steps magic.size() bytes into b.
    ASSERT_GE(b.size(), c.magic.size()) << c.name;
    EXPECT_EQ(Bytes(b.begin(), b.begin() + c.magic.size()), c.magic) << c.name;
  }
  Image back;
  File f;
  ASSERT_TRUE(f.readStdTry(path("a.gfx")()));
  EXPECT_TRUE(back.load(f));
  EXPECT_EQ(back.size, img.size);
}

// A File that takes a few bytes and then refuses: every writer says false,
// and says nothing on the program's error output (the result tells). The
// name forms delete what they made when the writer fails.
TEST_F(ExportFiles, FailuresReportFalseAndLeaveNoFile) {
  // Nothing is ever created in empty, so exporting it by name has to fail for each format.
  Image img, empty;
  Pattern(img, 40, 40, ImageType::R8G8B8A8);
  using Writer = Bool (*)(const Image&, File&);
  // Lambdas that capture nothing convert to plain function pointers, which gives all the writers
  // one signature despite their overloads and optional arguments. The text doubles as the
  // extension for the export by name.
  const std::pair<CChar8*, Writer> writers[] = {
      {"bmp", [](const Image& i, File& f) { return i.saveBMP(f); }},
      {"tga", [](const Image& i, File& f) { return i.saveTGA(f); }},
      {"ico", [](const Image& i, File& f) { return i.saveICO(f); }},
      {"icns", [](const Image& i, File& f) { return i.saveICNS(f); }},
      {"png", [](const Image& i, File& f) { return i.savePNG(f); }},
      {"jpg", [](const Image& i, File& f) { return i.saveJPG(f); }},
      {"webp", [](const Image& i, File& f) { return i.saveWEBP(f); }},
      {"tif", [](const Image& i, File& f) { return i.saveTIF(f); }},
  };
  for (auto& [ext, write] : writers) {
    File small;
    // Room for 20 bytes is less than any of these formats needs for a 40 x 40 image, so each
    // writer runs out partway.
    small.writeMemFixed(20);
    // gtest allows one capture at a time, so each must be ended by GetCapturedStderr before the
    // next pass begins.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(write(img, small)) << ext;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << ext;
    std::string name = std::string("empty.") + ext;
    EXPECT_FALSE(empty.exportFile(path(name.c_str()))) << name;
    EXPECT_FALSE(exists(name.c_str())) << name;
  }
  // The folder does not exist and export must not create it, so opening the file is what fails
  // here.
  EXPECT_FALSE(img.exportFile(path("missing/a.png")));
}

} // namespace
