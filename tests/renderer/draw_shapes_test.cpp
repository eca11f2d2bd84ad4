// Rectangles, lines, circles and tubes drawn on llvmpipe: named pixels read
// back, and draw counts.

#include "draw_fixture.h"
#include "graphics/main_shader.h"
#include "math/matrix.h"
#include "math/shapes.h"
#include "renderer/draw_2d.h"
#include "renderer/renderer.h"

using namespace ZR;
using namespace ZR::DrawTest;

namespace {

class Shapes : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(start(64, 32));
  }
};

const Color Red(255, 0, 0, 255), Green(0, 255, 0, 255), Blue(0, 0, 255, 255);

}  // namespace

TEST_F(Shapes, FilledRectangleCoversItsPixels) {
  screen(8, 4, 24, 12).draw(Red);
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(at(8, 4), Red);
  EXPECT_EQ(at(23, 11), Red);
  EXPECT_EQ(at(24, 11), Black);
  EXPECT_EQ(at(8, 12), Black);
  EXPECT_EQ(at(7, 4), Black);
}

// The outline runs half a pixel inside, on the rectangle's edge pixels.
TEST_F(Shapes, OutlineLiesOnTheEdgePixels) {
  screen(8, 4, 24, 12).draw(Green, false);
  EXPECT_EQ(draws(), 1u);
  for (IntVec2 p : {IntVec2(8, 4), IntVec2(23, 4), IntVec2(8, 11), IntVec2(23, 11), IntVec2(15, 4), IntVec2(8, 8),
                    IntVec2(23, 8), IntVec2(15, 11)})
    EXPECT_EQ(at(p.x, p.y), Green) << p.x << "," << p.y;
  for (IntVec2 p : {IntVec2(15, 8), IntVec2(7, 4), IntVec2(24, 11), IntVec2(15, 3), IntVec2(15, 12)})
    EXPECT_EQ(at(p.x, p.y), Black) << p.x << "," << p.y;
}

TEST_F(Shapes, BorderIsAFrameInsideTheRectangle) {
  Flt px = Display.unitsPerPixel().x;
  screen(8, 4, 24, 20).drawBorder(Blue, 3 * px);
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(at(8, 10), Blue);
  EXPECT_EQ(at(10, 10), Blue);
  EXPECT_EQ(at(11, 10), Black);  // the inside stays empty
  EXPECT_EQ(at(15, 6), Blue);
  EXPECT_EQ(at(15, 7), Black);
  EXPECT_EQ(at(21, 17), Blue);
}

TEST_F(Shapes, FadeFillsTheInsideAndFadesToTheOuterColour) {
  Flt px = Display.unitsPerPixel().x;
  screen(0, 0, 64, 32).drawFade(White, Color(255, 255, 255, 0), 8 * px);
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(at(32, 16), White);
  Color edge = at(0, 16), mid = at(4, 16);
  EXPECT_LT(edge.r, 40);
  EXPECT_GT(mid.r, 90);
  EXPECT_LT(mid.r, 170);
}

TEST_F(Shapes, LineFromPointToPoint) {
  Edge2(screen(2.5f, 5.5f), screen(40.5f, 5.5f)).draw(Red);
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(at(2, 5), Red);
  EXPECT_EQ(at(39, 5), Red);
  EXPECT_EQ(at(20, 4), Black);
  EXPECT_EQ(at(20, 6), Black);
}

TEST_F(Shapes, CircleSegmentsAndFill) {
  Flt px = Display.unitsPerPixel().x;
  Circle c(10 * px, screen(32, 16));
  c.draw(White, true, 0);  // below 3: a triangle
  EXPECT_EQ(draws(), 1u);
  EXPECT_EQ(at(32, 16), White);
  EXPECT_EQ(at(32, 8), Black);  // above the centre, outside the triangle's flat left side
  clear();
  c.draw(White, true, -1);  // 96 segments: nearly round
  EXPECT_EQ(at(32, 7), White);
  EXPECT_EQ(at(25, 16), White);
  EXPECT_EQ(at(32, 4), Black);
  clear();
  c.draw(Red, false, -1);
  EXPECT_EQ(at(32, 16), Black);  // an outline leaves the middle empty
  EXPECT_EQ(at(41, 16), Red);
}

/******************************************************************************/
// Tubes

namespace {

class Tubes : public Shapes {
 protected:
  void SetUp() override {
    Shapes::SetUp();
    mode_ = Renderer.mode;
    MainShader.params.MatrixOC0->set(MatrixIdentity);  // the world is clip space
    Matrix4 proj;
    proj.identity();
    MainShader.params.MatrixProj->set(proj);
  }
  void TearDown() override {
    Renderer.mode = mode_;
    Renderer.hasGlow = false;
    Shapes::TearDown();
  }
  // Vertexes of the tube drawn, counted in the batcher's buffer.
  Int tube(Memc<Vec>& points, Bool pointed, Bool lit) {
    Int before = Batcher.usedBytes(), stride = lit ? 24 : 12;
    DrawPathTube(Color(255, 0, 0, 0), lit ? Color(0, 0, 0, 0) : Color(255, 0, 0, 0), 0.5f, 0.05f, pointed, points);
    return (Batcher.usedBytes() - (before + stride - 1) / stride * stride) / stride;
  }
  Int mode_ = 0;
};

Memc<Vec> Points(std::initializer_list<Vec> list) {
  Memc<Vec> p;
  for (const Vec& v : list) p.New() = v;
  return p;
}

}  // namespace

// 18 vertexes a segment, a 3-vertex cap at each end of an open path; a loop
// has no caps; pointed paths of more than two points are never loops.
TEST_F(Tubes, VertexCounts) {
  const Vec a(-0.5f, 0, 0.5f), b(0, 0.5f, 0.5f), c(0.5f, 0, 0.5f);
  struct Case { CChar8* what; Memc<Vec> points; Bool pointed; Int vertexes; };
  Case cases[] = {
      {"one point", Points({a}), false, 0},
      {"a segment", Points({a, b}), false, 18 + 6},
      {"two segments", Points({a, b, c}), false, 36 + 6},
      {"a loop", Points({a, b, c, a}), false, 54},
      {"pointed", Points({a, b, c}), true, 36 + 6},
      {"pointed, ends equal", Points({a, b, c, a}), true, 54 + 6},
      {"pointed, two points", Points({a, b}), true, 18 + 6},
      {"a repeated point", Points({a, b, b, c}), false, 36 + 6},
      {"all one point", Points({a, a, a}), false, 0},
  };
  for (Case& c : cases)
    for (Bool lit : {false, true}) EXPECT_EQ(tube(c.points, c.pointed, lit), c.vertexes) << c.what << " lit " << lit;
}

// Lit when the colours differ and the step is above 0.0002, outside the
// ambient pass; a colour with alpha marks the frame as having glow.
TEST_F(Tubes, LitModeAndGlow) {
  Memc<Vec> p = Points({Vec(0, 0, 0.5f), Vec(0.5f, 0, 0.5f)});
  struct Case { Color color, add; Flt step; Int mode; Int stride; Bool glow; };
  const Case cases[] = {
      {Color(255, 0, 0, 0), Color(0, 0, 0, 0), 0.5f, 0, 24, false},
      {Color(255, 0, 0, 9), Color(0, 0, 0, 0), 0.5f, 0, 24, true},
      {Color(255, 0, 0, 0), Color(255, 0, 0, 0), 0.5f, 0, 12, false},
      {Color(255, 0, 0, 0), Color(0, 0, 0, 0), 0.0002f, 0, 12, false},
      {Color(255, 0, 0, 0), Color(0, 0, 0, 1), 0.5f, 0, 24, true},
      {Color(255, 0, 0, 255), Color(0, 0, 0, 0), 0.5f, 4, 12, false},  // the ambient pass: plain, no glow
  };
  for (const Case& c : cases) {
    Renderer.mode = c.mode;
    Renderer.hasGlow = false;
    Int before = Batcher.usedBytes();
    DrawPathTube(c.color, c.add, c.step, 0.05f, false, p);
    Int start = (before + c.stride - 1) / c.stride * c.stride;
    EXPECT_EQ(Batcher.usedBytes() - start, 24 * c.stride) << c.stride << " " << c.mode;
    EXPECT_EQ(Renderer.hasGlow, c.glow) << Int(c.color.a) << " " << c.mode;
  }
}

// Two equal points in a row have no direction: the tube goes on past them
// instead of every later ring becoming NaN (drawn in the ambient pass, whose
// plain technique writes white).
TEST_F(Tubes, ARepeatedPointDoesNotEndTheTube) {
  Renderer.mode = 4;
  Display.alpha(AlphaMode::Off);
  Memc<Vec> p = Points({Vec(-0.8f, 0, 0.5f), Vec(-0.2f, 0, 0.5f), Vec(-0.2f, 0, 0.5f), Vec(0.8f, 0.01f, 0.5f)});
  DrawPathTube(White, White, 0, 0.2f, false, p);
  EXPECT_EQ(at(10, 16).r, 255);
  EXPECT_EQ(at(52, 16).r, 255);  // past the repeated point
  EXPECT_EQ(at(52, 2).r, 0);
}
