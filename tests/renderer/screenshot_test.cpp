// Screenshots: what the main colour target shows, saved opaque by the
// file name's extension, its folders made first.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "renderer/renderer.h"
#include "renderer_fixture.h"

using namespace ZR;

namespace {

using Screenshots = RendererTest::Fixture;
namespace fs = std::filesystem;

// Four coloured quarters, half transparent, in the main colour target.
void DrawQuarters() {
  Renderer.setMainTargets();
  Display.viewReset();
  Display.alpha(AlphaMode::Off);
  const Flt w = Display.w(), h = Display.h();
  const Vec4 colors[4] = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}, {1, 1, 0, 0.5f}};
  for (Int i = 0; i < 4; i++) {
    Rect r((i & 1) ? 0 : -w, (i & 2) ? -h : 0, (i & 1) ? w : 0, (i & 2) ? 0 : h);
    DrawSetCol(colors[i], &r);
  }
}

// A folder of this process under the temporary folder (other checkouts may
// run the same tests at once).
fs::path Scratch(CChar8* name) {
  return fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()));
}

} // namespace

// The back buffer saved as PNG decodes (libpng) to the read-back pixels
// as 24-bit colour; the missing folders of the name are made.
TEST_F(Screenshots, PngHoldsTheBackBuffer) {
  ASSERT_TRUE(start(64, 48));
  DrawQuarters();
  fs::path folder = Scratch("zr_screenshot_test");
  fs::remove_all(folder);
  fs::path file = folder / "Screenshots" / "a" / "frame.png";
  ASSERT_TRUE(Renderer.screenShot(Str(file.string().c_str())));
  ASSERT_TRUE(fs::exists(file));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, file.string().c_str()));
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "no alpha channel";
  EXPECT_EQ(PNG_IMAGE_SAMPLE_CHANNELS(image.format), 3u);
  EXPECT_EQ(image.width, 64u);
  EXPECT_EQ(image.height, 48u);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  for (IntVec2 p : {IntVec2(3, 3), IntVec2(60, 5), IntVec2(10, 40), IntVec2(50, 44), IntVec2(31, 23)}) {
    Color c = pixel(p.x, p.y);
    const png_byte* q = &rgb[(p.y * 64 + p.x) * 3];
    EXPECT_EQ(Color(q[0], q[1], q[2], 255), Color(c.r, c.g, c.b, 255)) << p.x << ", " << p.y;
  }
  fs::remove_all(folder);
}

// BMP is written with 24 bits a pixel; an extension without exporter
// ("dds") gives false and writes nothing, though its folders stay.
TEST_F(Screenshots, BmpAndRefusedExtension) {
  ASSERT_TRUE(start(32, 16));
  DrawQuarters();
  fs::path folder = Scratch("zr_screenshot_test2");
  fs::remove_all(folder);
  fs::path bmp = folder / "shot.bmp", dds = folder / "more" / "shot.dds";
  ASSERT_TRUE(Renderer.screenShot(Str(bmp.string().c_str())));
  std::ifstream in(bmp, std::ios::binary);
  char header[30] = {};
  in.read(header, sizeof(header));
  EXPECT_EQ(header[0], 'B');
  EXPECT_EQ(Int(Byte(header[28])), 24) << "bits a pixel";
  EXPECT_FALSE(Renderer.screenShot(Str(dds.string().c_str())));
  EXPECT_FALSE(fs::exists(dds));
  EXPECT_TRUE(fs::is_directory(folder / "more"));
  fs::remove_all(folder);
}
