// Panel images drawn on llvmpipe and read back. The test texture is 8 x 8
// texels in zones: columns left (texels 0-1), middle (2-3 and 4-5, two
// halves) and right (6-7); rows top (0-1), middle (2-5) and bottom (6-7).
// A texel's red tells its column zone, its green its row zone, so a pixel
// names the cell it came from. Splits at u 0.25 / 0.75 and v 0.25 / 0.75.

#include "gl_raw.h"
#include "gui_fixture.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

constexpr Byte ColumnRed[4] = {40, 100, 160, 220};  // left, middle 1, middle 2, right
constexpr Byte RowGreen[3] = {50, 150, 250};        // top, middle, bottom
Color Zone(Int column, Int row) { return Color(ColumnRed[column], RowGreen[row], 0, 255); }

GuiTool::PanelImageSource Source() {
  GuiTool::PanelImageSource s;
  s.uniformColumns = true;
  s.picture = GuiTool::Picture(8, 8, Color(0, 0, 0, 0));
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++) s.picture.at(x, y) = Zone(x < 2 ? 0 : x < 4 ? 1 : x < 6 ? 2 : 3, y < 2 ? 0 : y < 6 ? 1 : 2);
  PanelImageLayout& l = s.layout;
  l.texTopLeft = l.texMiddleLeft = l.texBottomLeft = 0.25f;
  l.texTopRight = l.texMiddleRight = l.texBottomRight = 0.75f;
  l.texTop = 0.25f, l.texBottom = 0.75f;
  return s;
}

class PanelImages_ : public Fixture {
 protected:
  // Corners of c pixels, a minimum size of m pixels.
  void layout(GuiTool::PanelImageSource& s, Flt c, Flt m) {
    PanelImageLayout& l = s.layout;
    l.topLeft = l.topRight = l.middleLeft = l.middleRight = l.bottomLeft = l.bottomRight = sizeX(c);
    l.top = l.bottom = sizeY(c);
    l.minSize = Vec2(sizeX(m), sizeY(m));
  }
  void load(const GuiTool::PanelImageSource& s) {
    File f;
    f.writeMem();
    GuiTool::WritePanelImage(f, s);
    f.pos(0);
    ASSERT_TRUE(image_.load(f));
  }
  PanelImage image_;
};

const Color White(255, 255, 255, 255), NoAdd(0, 0, 0, 0), Black(0, 0, 0, 255);

} // namespace

// Twice the minimum size keeps the corners at their stored 16 pixels; half
// of it (in width) halves every cell.
TEST_F(PanelImages_, CornersKeepTheirSizeAboveTheMinimumAndShrinkBelowIt) {
  GuiTool::PanelImageSource s = Source();
  layout(s, 16, 64);
  load(s);
  mark();
  image_.draw(White, NoAdd, screen(64, 64, 192, 192));
  EXPECT_EQ(draws(), 1u);
  const struct {
    Int x, y, column, row;
  } big[] = {{68, 68, 0, 0}, {72, 74, 0, 0}, {100, 68, 1, 0}, {156, 68, 2, 0}, {188, 68, 3, 0},
             {68, 128, 0, 1}, {100, 128, 1, 1}, {188, 128, 3, 1}, {68, 188, 0, 2}, {188, 188, 3, 2}};
  for (const auto& p : big) EXPECT_TRUE(Near(at(p.x, p.y), Zone(p.column, p.row), 3)) << p.x << ", " << p.y;
  EXPECT_TRUE(Near(at(62, 128), Black));  // nothing outside the rectangle
  EXPECT_TRUE(Near(at(194, 128), Black));
  save("PanelImageSizes");

  clear(Black);
  Rect small = screen(100, 100, 132, 132);  // 32 pixels: half the minimum, so 8-pixel corners
  Flt scale = 0;
  EXPECT_TRUE(image_.scale(small, scale));
  EXPECT_NEAR(scale, 0.5f, 1e-5f);
  image_.draw(White, NoAdd, small);
  const struct {
    Int x, y, column, row;
  } half[] = {{102, 102, 0, 0}, {111, 102, 1, 0}, {121, 102, 2, 0}, {130, 102, 3, 0},
              {102, 116, 0, 1}, {130, 116, 3, 1}, {102, 130, 0, 2}, {130, 130, 3, 2}};
  for (const auto& p : half) EXPECT_TRUE(Near(at(p.x, p.y), Zone(p.column, p.row), 3)) << p.x << ", " << p.y;
}

TEST_F(PanelImages_, BordersLeaveTheCentreEmpty) {
  GuiTool::PanelImageSource s = Source();
  layout(s, 16, 0);
  load(s);
  mark();
  image_.drawBorders(White, NoAdd, screen(64, 64, 192, 192));
  EXPECT_EQ(draws(), 1u);
  EXPECT_TRUE(Near(at(68, 68), Zone(0, 0), 3));
  EXPECT_TRUE(Near(at(128, 128), Black));
  EXPECT_TRUE(Near(at(188, 128), Zone(3, 1), 3));
}

// The left frac of the panel stays, the rest is cut, nothing squeezed:
// corners 32 of 160 pixels (20 % each), cut at the middle, the middle cell
// shows only its texture's first half (squeezed, pixel 112 would show the
// second).
TEST_F(PanelImages_, PartialDrawsCutWithoutSqueezing) {
  GuiTool::PanelImageSource s = Source();
  layout(s, 32, 0);
  load(s);
  Rect r = screen(48, 64, 208, 192);
  const struct {
    Flt frac;
    Int x, y;
    Color want;
  } cases[] = {
      {0, 52, 128, Black},       {0, 128, 128, Black},
      {0.5f, 52, 70, Zone(0, 0)}, {0.5f, 100, 70, Zone(1, 0)}, {0.5f, 112, 70, Zone(1, 0)}, {0.5f, 132, 70, Black},
      {1, 100, 70, Zone(1, 0)},   {1, 160, 70, Zone(2, 0)},    {1, 204, 70, Zone(3, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frac);
    clear(Black);
    mark();
    image_.drawPartial(White, NoAdd, r, c.frac, false);
    EXPECT_EQ(draws(), 1u);
    EXPECT_TRUE(Near(at(c.x, c.y), c.want, 3)) << c.x << ", " << c.y;
  }
}

// Turned a quarter turn counter-clockwise: the texture's top along the
// left side, its left edge along the bottom.
TEST_F(PanelImages_, VerticalDrawPutsTheTopAlongTheLeftSide) {
  GuiTool::PanelImageSource s = Source();
  layout(s, 16, 0);
  // Vertical cells: widths run along y, heights along x.
  s.layout.topLeft = s.layout.topRight = sizeY(16);
  s.layout.top = s.layout.bottom = sizeX(16);
  load(s);
  image_.drawVertical(White, NoAdd, screen(64, 64, 192, 192));
  const struct {
    Int x, y, column, row;
  } points[] = {{68, 188, 0, 0}, {68, 68, 3, 0}, {68, 150, 1, 0}, {188, 188, 0, 2}, {128, 68, 3, 1}};
  for (const auto& p : points) EXPECT_TRUE(Near(at(p.x, p.y), Zone(p.column, p.row), 3)) << p.x << ", " << p.y;
  save("PanelImageVertical");

  // Cut at half its height, the turned panel fills from the bottom up: its
  // left corner whole, its middle cut, nothing above the cut.
  clear(Black);
  image_.drawVerticalPartial(White, NoAdd, screen(64, 64, 192, 192), 0.5f, false);
  EXPECT_TRUE(Near(at(68, 188), Zone(0, 0), 3));
  EXPECT_TRUE(Near(at(68, 140), Zone(1, 0), 3));
  EXPECT_TRUE(Near(at(68, 120), Black));
  EXPECT_TRUE(Near(at(188, 70), Black));
}

// Without uniform columns each band has its own left and right widths.
TEST_F(PanelImages_, TwentyVertexLayoutGivesEachBandItsColumns) {
  GuiTool::PanelImageSource s = Source();
  layout(s, 16, 0);
  s.uniformColumns = false;
  s.layout.middleLeft = sizeX(40);
  s.layout.bottomLeft = sizeX(8);
  load(s);
  mark();
  image_.draw(White, NoAdd, screen(64, 64, 192, 192));
  EXPECT_EQ(draws(), 1u);
  EXPECT_TRUE(Near(at(100, 70), Zone(1, 0), 3));  // top band: past its 16-pixel left column
  EXPECT_TRUE(Near(at(90, 128), Zone(0, 1), 3));  // middle band: still inside its 40-pixel one
  EXPECT_TRUE(Near(at(100, 188), Zone(1, 2), 3)); // bottom band: past its 8-pixel one
  EXPECT_TRUE(Near(at(68, 188), Zone(0, 2), 3));
}

namespace {

// The triangles the GPU assembled while draw ran (a primitives query).
template <typename Draw> GLuint Triangles(Draw draw) {
  using GlPeer::Gl;
  GLuint query = 0, n = 0;
  Gl<PFNGLCREATEQUERIESPROC>("glCreateQueries")(GL_PRIMITIVES_GENERATED, 1, &query);
  Gl<PFNGLBEGINQUERYPROC>("glBeginQuery")(GL_PRIMITIVES_GENERATED, query);
  draw();
  Gl<PFNGLENDQUERYPROC>("glEndQuery")(GL_PRIMITIVES_GENERATED);
  Gl<PFNGLGETQUERYOBJECTUIVPROC>("glGetQueryObjectuiv")(query, GL_QUERY_RESULT, &n);
  Gl<PFNGLDELETEQUERIESPROC>("glDeleteQueries")(1, &query);
  return n;
}

} // namespace

// Every draw is one indexed draw of the shared nine-cell buffer: 54 indexes
// (18 triangles), 48 (16) without the centre, in both layouts.
TEST_F(PanelImages_, EachDrawIsOneIndexedDrawOfTheNineCells) {
  for (Bool uniform : {true, false}) {
    SCOPED_TRACE(uniform ? "16 vertexes" : "20 vertexes");
    GuiTool::PanelImageSource s = Source();
    layout(s, 16, 0);
    s.uniformColumns = uniform;
    load(s);
    const Rect r = screen(64, 64, 192, 192);
    const struct {
      CChar8* what;
      void (*draw)(PanelImage&, const Rect&);
      GLuint triangles;
    } cases[] = {
        {"draw", [](PanelImage& p, const Rect& r) { p.draw(White, NoAdd, r); }, 18},
        {"drawBorders", [](PanelImage& p, const Rect& r) { p.drawBorders(White, NoAdd, r); }, 16},
        {"drawPartial", [](PanelImage& p, const Rect& r) { p.drawPartial(White, NoAdd, r, 0.5f, true); }, 18},
        {"drawVertical", [](PanelImage& p, const Rect& r) { p.drawVertical(White, NoAdd, r); }, 18},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      mark();
      EXPECT_EQ(Triangles([&] { c.draw(image_, r); }), c.triangles);
      EXPECT_EQ(draws(), 1u);
    }
  }
}

TEST(PanelImageGeometry, RelativeExtensionIgnoresTheShrinkScale) {
  PanelImage p;
  p.extend = p.extendRelativeX = true;
  p.extendSize = Vec2(0.1f, 0.05f);
  p.minSize = Vec2(4, 4);  // the 2-wide rectangle shrinks by half
  Rect outer;
  EXPECT_TRUE(p.outerRect(Rect(-1, 0, 1, 1), outer));
  EXPECT_FLOAT_EQ(outer.min.x, -1.2f);
  EXPECT_FLOAT_EQ(outer.max.x, 1.2f);
  EXPECT_FLOAT_EQ(outer.max.y, 1 + 0.05f * 0.25f);  // absolute y: shrunk (s = 1 / 4 by the height)
  p.extend = false;
  EXPECT_FALSE(p.outerRect(Rect(-1, 0, 1, 1), outer));
  EXPECT_FLOAT_EQ(outer.min.x, -1);
}

TEST(PanelImageGeometry, PaddingIsTheMiddleColumnsAndBandHeights) {
  PanelImage p;
  p.middleLeft = 0.02f, p.bottom = 0.01f, p.middleRight = 0.03f, p.top = 0.04f;
  Rect r;
  p.padding(r);
  EXPECT_EQ(r.min.x, 0.02f);
  EXPECT_EQ(r.min.y, 0.01f);
  EXPECT_EQ(r.max.x, 0.03f);
  EXPECT_EQ(r.max.y, 0.04f);
  p.minSize = Vec2(1, 0);
  p.padding(Rect(0, 0, 0.5f, 1), r);  // half the minimum width: everything halves
  EXPECT_FLOAT_EQ(r.min.x, 0.01f);
  EXPECT_FLOAT_EQ(r.max.y, 0.02f);
}

// A failed load leaves no texture and no layout.
TEST(PanelImageGeometry, DamagedFileLeavesAnEmptyImage) {
  GuiTool::PanelImageSource s = Source();
  s.soft = true;
  s.layout.top = 1;
  File f;
  f.writeMem();
  GuiTool::WritePanelImage(f, s);
  Memc<Byte> bytes = FileBytes(f);
  PanelImage p;
  File whole(bytes.data(), bytes.elms());
  ASSERT_TRUE(p.load(whole));
  EXPECT_TRUE(p.is());
  File cut(bytes.data(), bytes.elms() - 1);
  EXPECT_FALSE(p.load(cut));
  EXPECT_FALSE(p.is());
  EXPECT_EQ(p.top, 0);
}
