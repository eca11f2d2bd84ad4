// Images drawn on llvmpipe: where each form puts the image's corners,
// tiling, the nine-cell frames and edge strips, the high-quality filter's
// choice, the full-screen fit, masks, billboards and the GUI's shadow.

#include <cmath>
#include <cstring>

#include "draw_fixture.h"
#include "graphics/main_shader.h"
#include "math/matrix.h"
#include "renderer/draw_2d.h"

using namespace ZR;
using namespace ZR::DrawTest;

namespace {

const Color Red(255, 0, 0, 255), Green(0, 255, 0, 255), Blue(0, 0, 255, 255);

// A texture of w x h whose quarters are red (top-left), green (top-right),
// blue (bottom-left) and white (bottom-right).
void Quarters(Image& img, Int w = 4, Int h = 4) {
  ASSERT_TRUE(img.createTry(w, h, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  ASSERT_TRUE(img.lock(LockMode::Write));
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) img.color(x, y, (y < h / 2) ? (x < w / 2 ? Red : Green) : (x < w / 2 ? Blue : White));
  img.unlock();
}

void Fill(Image& img, Int w, Int h, const Color& c, ImageType type = ImageType::R8G8B8A8) {
  ASSERT_TRUE(img.createTry(w, h, 1, type, ImageMode::Tex2D, 1));
  ASSERT_TRUE(img.lock(LockMode::Write));
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) img.color(x, y, c);
  img.unlock();
}

class Images : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(start(64, 36));
    Quarters(quarters);
  }
  // The colours at the middles of the pixel rectangle's quarters: top-left,
  // top-right, bottom-left, bottom-right.
  // (The sampler filters linearly and wraps: a texel's own colour is seen
  // only away from its neighbours, and a quarter stretched over the whole
  // rectangle is seen in the middle alone.)
  void expectCorners(const RectI& r, const Color (&c)[4], CChar8* what) {
    Int w = r.max.x - r.min.x, h = r.max.y - r.min.y;
    const IntVec2 p[4] = {{r.min.x + w / 4, r.min.y + h / 4}, {r.max.x - w / 4, r.min.y + h / 4},
                          {r.min.x + w / 4, r.max.y - h / 4}, {r.max.x - w / 4, r.max.y - h / 4}};
    if (c[0] == c[3]) {
      EXPECT_EQ(at(r.min.x + w / 2, r.min.y + h / 2), c[0]) << what;
      return;
    }
    for (Int i = 0; i < 4; i++) EXPECT_EQ(at(p[i].x, p[i].y), c[i]) << what << " corner " << i;
  }
  Image quarters;
};

}  // namespace

TEST_F(Images, CornersWhereEachFormPutsThem) {
  const RectI px(16, 8, 32, 24);
  const Rect r = screen(px.min.x, px.min.y, px.max.x, px.max.y);
  struct Case { CChar8* what; void (*draw)(const Image& img, const Rect& r); Color corners[4]; };
  const Case cases[] = {
      {"draw", [](const Image& i, const Rect& r) { i.draw(r); }, {Red, Green, Blue, White}},
      {"coloured", [](const Image& i, const Rect& r) { i.draw(Color(255, 255, 255, 255), Transparent, r); },
       {Red, Green, Blue, White}},
      {"tinted and added", [](const Image& i, const Rect& r) { i.draw(Color(0, 255, 255, 255), Color(255, 0, 0, 0), r); },
       {Red, Color(255, 255, 0, 255), Color(255, 0, 255, 255), White}},
      // A quarter turn counter-clockwise: the image's right edge on top.
      {"vertical", [](const Image& i, const Rect& r) { i.drawVertical(White, Transparent, r); },
       {Green, White, Red, Blue}},
      // One texture quarter over the whole rectangle.
      {"part", [](const Image& i, const Rect& r) { i.drawPart(r, Rect(0.5f, 0, 1, 0.5f)); }, {Green, Green, Green, Green}},
      {"part, coloured", [](const Image& i, const Rect& r) { i.drawPart(White, Transparent, r, Rect(0, 0.5f, 0.5f, 1)); },
       {Blue, Blue, Blue, Blue}},
      {"rotated by nothing", [](const Image& i, const Rect& r) { i.drawRotate(r.center(), r.size(), 0); },
       {Red, Green, Blue, White}},
      // Turned counter-clockwise about its middle: its top edge on the left.
      {"rotated a quarter", [](const Image& i, const Rect& r) { i.drawRotate(White, Transparent, r.center(), r.size(), PI_2); },
       {Green, White, Red, Blue}},
  };
  for (const Case& c : cases) {
    clear();
    mark();
    c.draw(quarters, r);
    EXPECT_EQ(draws(), 1u) << c.what;
    expectCorners(px, c.corners, c.what);
    EXPECT_EQ(at(px.min.x - 1, px.min.y), Black) << c.what;
  }
  // A pivot at the top-left corner puts that corner on the centre.
  clear();
  Vec2 pivot(0, 0);
  quarters.drawRotate(screen(8, 8), Display.unitsPerPixel() * 8, 0, &pivot);
  EXPECT_EQ(at(10, 10), Red);
  EXPECT_EQ(at(7, 10), Black);
}

// The image repeats with square texels: a rectangle twice as wide as high,
// at a scale that repeats it once per height, shows it twice.
TEST_F(Images, TileRepeats) {
  Rect r = screen(0, 0, 32, 16);
  quarters.drawTile(White, Transparent, r, 1 / r.h());
  EXPECT_EQ(at(4, 4), Red);
  EXPECT_EQ(at(11, 4), Green);
  EXPECT_EQ(at(20, 4), Red);  // the second repeat
  EXPECT_EQ(at(27, 11), White);
  EXPECT_EQ(at(33, 4), Black);
}

// Nine cells: corners of the border's size; the frame leaves the centre
// empty. A rectangle narrower than twice the border takes half its width as
// the corner size, so the side columns meet in the middle.
TEST_F(Images, NineCells) {
  Image white;
  Fill(white, 8, 8, White);
  Flt px = Display.unitsPerPixel().x;
  white.drawFrame(White, Transparent, screen(4, 4, 28, 28), 4 * px, 0.25f);
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(at(5, 16), White);
  EXPECT_EQ(at(16, 5), White);
  EXPECT_EQ(at(16, 16), Black);  // no centre
  clear();
  white.drawBorder(White, Transparent, screen(4, 4, 28, 28), 4 * px, 0.25f);
  EXPECT_EQ(at(16, 16), White);
  clear();
  white.drawFrame(White, Transparent, screen(40, 4, 46, 28), 4 * px, 0.25f);  // 6 wide, border 4
  for (Int x = 40; x < 46; x++) EXPECT_EQ(at(x, 16), White) << x;
  EXPECT_EQ(at(39, 16), Black);
  EXPECT_EQ(at(46, 16), Black);
  // The corners show the texture's corners.
  clear();
  quarters.drawBorder(White, Transparent, screen(4, 4, 28, 28), 8 * px, 0.25f);
  EXPECT_EQ(at(5, 5), Red);
  EXPECT_EQ(at(26, 26), White);
}

TEST_F(Images, EdgeStripsAroundTheRectangle) {
  Image white;
  Fill(white, 8, 4, White);
  Flt px = Display.unitsPerPixel().x;
  for (Bool continuous : {false, true}) {
    clear();
    mark();
    white.drawEdges(White, Transparent, screen(4, 4, 36, 28), 3 * px, 1, 0, continuous);
    EXPECT_EQ(draws(), 1u);
    for (IntVec2 p : {IntVec2(5, 16), IntVec2(20, 5), IntVec2(34, 16), IntVec2(20, 26), IntVec2(5, 5), IntVec2(34, 26)})
      EXPECT_EQ(at(p.x, p.y), White) << continuous << " " << p.x << "," << p.y;
    EXPECT_EQ(at(20, 16), Black) << continuous;
    EXPECT_EQ(at(8, 16), Black) << continuous;
  }
}

// Magnified images filter through the high-quality technique, which needs
// the texel grid: 64 x 64 texels into 64 x 64 pixels draw plainly, into 65
// pixels with "ImgSize" set.
TEST_F(Images, FilterOnlyWhenMagnified) {
  Image img;
  Fill(img, 64, 64, Color(200, 100, 50, 255));
  ShaderParam* size = MainShader.params.ImgSize;
  ASSERT_TRUE(size);
  Flt got[2];
  struct Case { Int pixels; Flt img_size; };
  const Case cases[] = {{64, 0}, {63, 0}, {65, 64}};
  for (const Case& c : cases) {
    size->set(Vec2(0, 0));
    clear();
    img.drawFilter(White, Transparent, screen(0, 0, c.pixels, c.pixels));
    std::memcpy(got, size->data, sizeof(got));
    EXPECT_EQ(got[0], c.img_size) << c.pixels;
    EXPECT_EQ(got[1], c.img_size) << c.pixels;
    EXPECT_EQ(at(10, 10), Color(200, 100, 50, 255)) << c.pixels;
  }
}

// A 2:1 image on a 16:9 screen: fitted inside, bands above and below;
// covering, cut left and right.
TEST_F(Images, FullScreenFits) {
  Image wide;
  Fill(wide, 8, 4, White);
  wide.drawFullScreen(0, 0);
  EXPECT_EQ(at(32, 1), Black);
  EXPECT_EQ(at(32, 34), Black);
  EXPECT_EQ(at(32, 18), White);
  EXPECT_EQ(at(0, 18), White);
  EXPECT_EQ(at(63, 18), White);
  clear();
  wide.drawFullScreen(1, 1);  // filtered: the same picture
  EXPECT_EQ(at(32, 1), White);
  EXPECT_EQ(at(0, 35), White);
}

TEST_F(Images, MaskCutsTheImage) {
  Image mask;
  ASSERT_TRUE(mask.createTry(8, 1, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1));
  ASSERT_TRUE(mask.lock(LockMode::Write));
  for (Int x = 0; x < 8; x++) mask.color(x, 0, Color(0, 0, 0, x < 4 ? 0 : 255));  // the left half transparent
  mask.unlock();
  Image white;
  Fill(white, 4, 4, White);
  // Apart: nothing at all.
  white.drawMask(White, Transparent, screen(0, 0, 16, 16), mask, screen(32, 0, 48, 16));
  EXPECT_EQ(draws(), 0u);
  // The mask over the image's right half: drawn only where both are, and
  // only where the mask is opaque.
  white.drawMask(White, Transparent, screen(0, 0, 40, 16), mask, screen(16, 0, 48, 16));
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(at(8, 8), Black);   // outside the mask
  EXPECT_EQ(at(22, 8), Black);  // the mask's transparent half
  EXPECT_EQ(at(39, 8), White);
  EXPECT_EQ(at(44, 8), Black);  // outside the image
}

// A billboard expands from its one position into a quad of its size facing
// the view (here the view is clip space itself).
TEST_F(Images, BillboardFacesTheView) {
  MainShader.params.MatrixOC0->set(MatrixIdentity);
  Matrix4 proj;
  proj.identity();
  MainShader.params.MatrixProj->set(proj);
  Image white;
  Fill(white, 4, 4, White);
  white.drawBillboard(Color(255, 255, 255, 255), 0.5f, 0, Vec(0, 0, 0.5f), AlphaMode::Blend);
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(at(32, 16), White);  // the middle
  EXPECT_EQ(at(20, 10), White);  // half the size from it, a quarter of the target
  EXPECT_EQ(at(2, 2), Black);
}

TEST_F(Images, GuiShadowNeedsTheImage) {
  DrawGuiShadow(255, screen(16, 8, 48, 24), 4 * Display.unitsPerPixel().x);
  EXPECT_EQ(draws(), 0u);
  static Image shadow;
  Fill(shadow, 8, 8, Color(255, 255, 255, 255));
  clear(White);
  GuiSkinHook.shadow = [] { return static_cast<const Image*>(&shadow); };
  DrawGuiShadow(255, screen(16, 8, 48, 24), 4 * Display.unitsPerPixel().x);
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(at(13, 16), Black);  // the grown rectangle, black at the alpha given
  EXPECT_EQ(at(32, 16), Black);
  EXPECT_EQ(at(10, 16), White);
  clear(White);
  DrawGuiShadowFrame(255, screen(16, 8, 48, 24), 4 * Display.unitsPerPixel().x);
  EXPECT_EQ(at(13, 16), Black);
  EXPECT_EQ(at(32, 16), White);  // no centre
  shadow.del();
}
