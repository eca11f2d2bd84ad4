// The graph: the curve its raster holds for a set of points (rows read
// back from the raster), and its editing by SDL clicks and drags: adding,
// dragging, removing, the ten-point limit; the raster is drawn again only
// when the points change.

#include <gtest/gtest.h>

#include <string>

#include "game/windows/graph.h"
#include "game/windows/popup.h"
#include "game_harness.h"

namespace ZR {
namespace {

using gui::parts::graph;
using gui::parts::graphPoints;

class Graph : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    g.create();
    g.rect(pxRect(100, 100, 400, 250));
    GUI.desktop->add(g);
  }
  void release() override { g.del(); }

  // The owner's points, set on the graph.
  void set(std::initializer_list<Vec2> ps) {
    points.del();
    for (const Vec2& p : ps) points.New() = p;
    g.setData(&owner);
  }
  Vec2 point(Int i) const { return points[i]; }

  // The raster's curve row of every column (-1: none, -2: more than one).
  std::vector<Int> curveRows() {
    std::vector<Int> rows(size_t(g.raster.w()), -1);
    EXPECT_TRUE(g.raster.lockRead());
    for (Int x = 0; x < g.raster.w(); x++)
      for (Int y = 0; y < g.raster.h(); y++)
        if (g.raster.color(x, y).g > 128) rows[size_t(x)] = rows[size_t(x)] == -1 ? y : -2;
    g.raster.unlock();
    return rows;
  }
  // The target pixel of a point of the curve (x, y in 0..1).
  IntVec2 at01(Flt x, Flt y) {
    Rect r = g.screenRect();
    return pixel(Vec2(r.min.x + x * r.w(), r.max.y - (1 - y) * r.h()));
  }
  void clickAt(IntVec2 p, Uint8 b = SDL_BUTTON_LEFT) {
    move(p.x, p.y), frame();
    button(true, p.x, p.y, b), frame();
    button(false, p.x, p.y, b), frame();
  }

  graph g;
  graphPoints points;
  graphPoints* owner = &points;
};

TEST_F(Graph, RasterHoldsTheCurve) {
  set({Vec2(0.3f, 0.6f)});
  Int w = g.raster.w(), h = g.raster.h();
  ASSERT_GT(w, 290);
  ASSERT_GT(h, 140);
  for (Int row : curveRows()) EXPECT_EQ(row, h - 1 - Int(0.6f * (h - 1)));  // one point: flat

  struct Case {
    Flt y;
    Int row;
  } flat[] = {{0, h - 1}, {1, 0}};  // 0 in the bottom row, 1 in the top one
  for (const Case& c : flat) {
    set({Vec2(0, c.y)});
    for (Int row : curveRows()) EXPECT_EQ(row, c.row) << c.y;
  }

  // Rising smoothly to 1 at the middle, falling back to 0 at the right edge.
  set({Vec2(0, 0), Vec2(0.5f, 1)});
  std::vector<Int> rows = curveRows();
  EXPECT_EQ(rows.front(), h - 1);
  EXPECT_EQ(rows[size_t(w / 2)], 0);
  EXPECT_GE(rows.back(), h - 2);
  for (Int x = 1; x < w; x++) {
    ASSERT_GE(rows[size_t(x)], 0) << x;
    if (x <= w / 2) EXPECT_LE(rows[size_t(x)], rows[size_t(x - 1)]) << x;
    else EXPECT_GE(rows[size_t(x)], rows[size_t(x - 1)]) << x;
  }
  EXPECT_LT(rows[size_t(w / 8)], h - 1);  // eased: little rise near the start, more in the middle
  EXPECT_GT(rows[size_t(w / 8)] - rows[size_t(w / 4)], rows[0] - rows[size_t(w / 8)]);
  frame();
  shot("GraphCurve");
}

TEST_F(Graph, ClicksAddDragAndRemovePoints) {
  set({Vec2(0, 0.2f), Vec2(0.5f, 0.2f)});
  // At the far left (a pixel in), above the first point: after it, as a
  // point of equal x would go.
  clickAt(at01(0.005f, 0.8f));
  ASSERT_EQ(points.elms(), 3);
  EXPECT_NEAR(point(1).x, 0, 0.01f);
  EXPECT_NEAR(point(1).y, 0.8f, 0.02f);
  EXPECT_TRUE(g.changed);
  g.changed = false;

  // A click on a point picks it; its release adds nothing.
  clickAt(at01(0.5f, 0.2f));
  EXPECT_EQ(points.elms(), 3);
  EXPECT_TRUE(g.changed);

  // The first point dragged sideways keeps x = 0.
  IntVec2 from = at01(0.005f, 0.2f), to = at01(0.3f, 0.5f);
  move(from.x, from.y), frame();
  button(true, from.x, from.y), frame();
  EXPECT_EQ(g.selected, 0);
  move(to.x, to.y), frame();
  EXPECT_EQ(point(0).x, 0);
  EXPECT_NEAR(point(0).y, 0.5f, 0.02f);
  button(false, to.x, to.y), frame();
  EXPECT_EQ(g.selected, -1);

  // Right clicks: one of several goes at once, the only one stays.
  clickAt(at01(0.5f, 0.2f), SDL_BUTTON_RIGHT);
  EXPECT_EQ(points.elms(), 2);
  set({Vec2(0, 0.2f), Vec2(0.3f, 0.4f), Vec2(0.6f, 0.6f), Vec2(0.9f, 0.8f)});
  clickAt(at01(0.3f, 0.4f), SDL_BUTTON_RIGHT);  // one inside: the others keep their order
  ASSERT_EQ(points.elms(), 3);
  EXPECT_EQ(point(1), Vec2(0.6f, 0.6f));
  EXPECT_EQ(point(2), Vec2(0.9f, 0.8f));
  set({Vec2(0, 0.5f)});
  clickAt(at01(0.005f, 0.5f), SDL_BUTTON_RIGHT);
  EXPECT_EQ(points.elms(), 1);
}

TEST_F(Graph, TheEleventhPointIsRefusedWithTheWarning) {
  gui::popups::warning.create();
  set({});
  for (Int i = 0; i < 10; i++) points.New() = Vec2(i * 0.1f, 0.1f);
  g.setData(&owner);
  clickAt(at01(0.95f, 0.9f));
  EXPECT_EQ(points.elms(), 10);
  EXPECT_TRUE(gui::popups::warning.window->visible());
  EXPECT_EQ(std::string(Str8(gui::popups::warning.message->text)()),
            "There is a maximum of 10 points. Please remove one first.");
  EXPECT_EQ(std::string(Str8(gui::popups::warning.header->text)()), "Message");
}

// Rebuilt after an edit (every frame of a drag) and when the data is set,
// never for a frame, a hover or a click that changes nothing.
TEST_F(Graph, RasterIsRebuiltOnlyWhenThePointsChange) {
  set({Vec2(0, 0.5f), Vec2(0.5f, 0.5f)});
  EXPECT_EQ(g.rebuilds, 1);
  IntVec2 p = at01(0.5f, 0.5f);
  move(p.x, p.y), frame();
  for (Int i = 0; i < 5; i++) frame();
  clickAt(p);  // picked and released: changed, not moved
  EXPECT_EQ(g.rebuilds, 1);
  button(true, p.x, p.y), frame();
  for (Int i = 1; i <= 3; i++) move(p.x + 5 * i, p.y), frame();
  button(false, p.x + 15, p.y), frame();
  EXPECT_EQ(g.rebuilds, 4);
  g.setData(&owner);
  EXPECT_EQ(g.rebuilds, 5);
}

} // namespace
} // namespace ZR
