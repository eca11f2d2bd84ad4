// Waypoints: positions along the path in each loop mode, smoothing, paths
// built point by point, files, and the debug drawing by the batcher's counts.

#include <cmath>

#include "graphics/shader_fixture.h"
#include "tools/world/world_writer.h"
#include "world/waypoint.h"
#include "world_files.h"

using namespace ZR;
using namespace ZR::WorldTest;

namespace {

// (0, 0, 0), (10, 0, 0), (10, 0, 10): two spans of 10.
struct Corner : Waypoint {
  // The points lie at distances 0, 10 and 20 along the path.
  explicit Corner(Int loop_mode) {
    add(Vec(0, 0, 0)).add(Vec(10, 0, 0)).add(Vec(10, 0, 10));
    loopMode = loop_mode;
  }
};

// Also checks that pos returns the very vector it was given to fill.
Vec At(const Waypoint& w, Flt d, Bool smooth = false) {
  Vec out;
  EXPECT_EQ(&w.pos(out, d, smooth), &out);
  return out;
}

void ExpectNear(const Vec& a, const Vec& b, Flt eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace

// Mode 0 clamps: -3 gives the first point and 25 the last. Mode 1 wraps over a closing span from
// the last point to the first, so 20 + closing + 5 is 5 into the first span. Mode 2 runs there and
// back: 25 is 5 into the return, at (10, 0, 5), and 55 is one round of 40 plus 15.
TEST(Waypoint, PositionsInEachLoopMode) {
  // The span from (10, 0, 10) back to the origin, about 14.14, which makes the loop about 34.14
  // long.
  const Flt closing = std::sqrt(200.0f);
  struct Case {
    Int mode;
    Flt d;
    // The mode 1 row for -5 takes its expected value from pos itself, at about 29.14, so it checks
    // the wrap below zero and not the point's coordinates.
    Vec pos;
  } cases[] = {
      {0, 15, Vec(10, 0, 5)},  {0, -3, Vec(0, 0, 0)},    {0, 25, Vec(10, 0, 10)}, {0, 20, Vec(10, 0, 10)},
      {0, 10, Vec(10, 0, 0)},  {1, 5, Vec(5, 0, 0)},     {1, 20 + closing + 5, Vec(5, 0, 0)},
      {1, -5, At(Corner(1), 20 + closing - 5)},          {1, 20 + closing / 2, Vec(5, 0, 5)},
      {2, 25, Vec(10, 0, 5)},  {2, 20, Vec(10, 0, 10)},  {2, 40 + 15, Vec(10, 0, 5)}, {2, 35, Vec(5, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.d);
    ExpectNear(At(Corner(c.mode), c.d), c.pos);
  }
  EXPECT_EQ(Corner(0).length(), 20);
  EXPECT_NEAR(Corner(1).length(), 20 + closing, 1e-4f);
  // The way back counts as well: 2 x 20.
  EXPECT_EQ(Corner(2).length(), 40);
  EXPECT_EQ(Corner(3).length(), 20);  // any other mode runs once
}

TEST(Waypoint, FewPointsAndEmptySpans) {
  Waypoint w;
  EXPECT_EQ(At(w, 3), Vec(0));
  EXPECT_EQ(w.length(), 0);
  w.add(Vec(1, 2, 3));
  EXPECT_EQ(w.points[0].distance, 0);
  EXPECT_EQ(At(w, 3), Vec(1, 2, 3));
  w.add(Vec(1, 2, 3));  // a span of length 0
  EXPECT_EQ(w.points[1].distance, 0);
  EXPECT_EQ(At(w, 0.5f), Vec(1, 2, 3));
  w.add(Vec(1, 2, 7));
  EXPECT_EQ(w.points[2].distance, 4);
  // The empty span takes up no distance, so 1 falls in the span from 0 to 4: a quarter of the way
  // from z 3 to z 7.
  EXPECT_EQ(At(w, 1), Vec(1, 2, 4));
  Waypoint still;
  still.add(Vec(5)).add(Vec(5));
  still.loopMode = 1;
  EXPECT_EQ(At(still, 7), Vec(5));  // a loop of no length stays on its point
  w.del();
  EXPECT_EQ(w.points.elms(), 0);
  EXPECT_EQ(w.loopMode, 0);
}

// Smoothed positions pass through the points and do not jump where one span
// hands over to the next, in every mode.
TEST(Waypoint, SmoothPathsAreContinuous) {
  // The inner loop looks closely at the interior points. The walk of 500 steps then covers the
  // whole length, including the closing span of mode 1 and the turn of mode 2, which the inner
  // loop leaves out.
  for (Int mode : {0, 1, 2}) {
    Waypoint w;
    w.add(Vec(0, 0, 0)).add(Vec(10, 0, 0)).add(Vec(10, 5, 10)).add(Vec(0, 0, 12));
    w.loopMode = mode;
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    for (Int i = 1; i < w.points.elms() - 1; i++) {
      Flt d = w.points[i].distance;
      ExpectNear(At(w, d, true), w.points[i].pos);
      // The two samples are only 0.002 apart along the path, so a jump at the point would exceed
      // the tolerance of 0.01.
      ExpectNear(At(w, d - 0.001f, true), At(w, d + 0.001f, true), 0.01f);
    }
    Flt step = w.length() / 500;
    Vec prev = At(w, 0, true);
    for (Int k = 1; k <= 500; k++) {
      Vec next = At(w, k * step, true);
      // The longest step, in mode 2, is about 65.1 / 500 = 0.13, which leaves the smoothed curve
      // room to run faster than the straight path.
      EXPECT_LT(Dist(prev, next), 0.5f) << k;
      prev = next;
    }
  }
}

class WaypointFile : public Files {};

TEST_F(WaypointFile, LoadsWhatTheWriterWrites) {
  Corner w(2);
  write(u"path.wpnt", [&](File& f) { SaveWaypoint(f, w); });
  const Waypoint* cached = Waypoints.get(u"path.wpnt");
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->loopMode, 2);
  ASSERT_EQ(cached->points.elms(), 3);
  EXPECT_EQ(cached->points[2].distance, 20);
  EXPECT_EQ(cached->points[2].pos, Vec(10, 0, 10));
}

TEST_F(WaypointFile, DamagedFilesLeaveAnEmptyPath) {
  std::vector<Byte> good = Written([&](File& f) { SaveWaypoint(f, Corner(1)); });
  std::vector<Byte> huge = good;
  huge[5] = huge[6] = huge[7] = huge[8] = 0xFF;  // a count of 4 billion points over 49 bytes
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"version 1", Written([&](File& f) { SaveWaypoint(f, Corner(1), 1); })},
      {"another magic", {'W', 'P', 'N', 'X', 0, 0, 0, 0, 0, 0}},
      {"a count past the data", huge},
      {"cut before the loop mode", std::vector<Byte>(good.begin(), good.end() - 1)},
      {"cut in the points", std::vector<Byte>(good.begin(), good.end() - 8)},
  };
  for (const Case& c : cases) {
    write(u"bad.wpnt", c.bytes);
    // Starts with three points and mode 1, so the checks below also show that a failed load clears
    // what the path held before.
    Corner w(1);
    EXPECT_FALSE(w.load(u"bad.wpnt")) << c.what;
    EXPECT_EQ(w.points.elms(), 0) << c.what;
    EXPECT_EQ(w.loopMode, 0) << c.what;
  }
  Corner w(1);
  EXPECT_FALSE(w.load(u"absent.wpnt"));
  EXPECT_EQ(w.points.elms(), 0);
}

namespace {

class WaypointDraw : public ShaderTest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(startWithMain());
    // Held through the whole test and released in TearDown before the base fixture shuts down.
    DisplayLock.lock();
  }
  void TearDown() override {
    DisplayLock.unlock();
    Fixture::TearDown();
  }
  // Draws and vertexes the path's drawing takes.
  static void Drawn(const Waypoint& w, const Color& points, const Color& lines, Flt radius, Int resolution, ULong& draws,
                    Int& vertexes) {
    // Both counts run on across draws, so the differences isolate what this one call added.
    Gpu::Counters before = Gpu::counters();
    Int used = Batcher.used();
    w.draw(points, lines, radius, resolution);
    draws = (Gpu::counters() - before)[Gpu::Call::Draw];
    vertexes = Batcher.used() - used;
  }
};

} // namespace

// Each span twice (below and above), a closing span only for a loop of three
// points or more, and two octagons per point, one batch per colour.
TEST_F(WaypointDraw, LinesAndPointsByTheBatchersCounts) {
  const Color red(255, 0, 0, 255), blue(0, 0, 255, 255), none(0, 0, 0, 0);
  // Vertexes are spans x segments x 2 copies x 2 ends, so "smooth" has 2 x 4 x 2 x 2 = 32. Points
  // take two octagons of 8 edges with 2 ends each: 3 x 16 x 2 = 96. "both" adds 8 and 96 over two
  // draws, and its resolution of 0 counts as one segment per span. A colour of zero alpha, or a
  // tiny radius for the points, draws nothing.
  struct Case {
    const char* what;
    Int mode;
    Color points, lines;
    Flt radius;
    Int resolution;
    ULong draws;
    Int vertexes;
  } cases[] = {
      {"lines", 0, none, blue, 1, 1, 1, 2 * 2 * 2},
      {"loop", 1, none, blue, 1, 1, 1, 3 * 2 * 2},
      {"smooth", 0, none, blue, 1, 4, 1, 2 * 4 * 2 * 2},
      {"points", 0, red, none, 1, 1, 1, 3 * 16 * 2},
      {"both", 0, red, blue, 1, 0, 2, 2 * 2 * 2 + 3 * 16 * 2},
      {"points too small", 0, red, none, 0.00001f, 1, 0, 0},
  };
  for (const Case& c : cases) {
    ULong draws;
    Int vertexes;
    Drawn(Corner(c.mode), c.points, c.lines, c.radius, c.resolution, draws, vertexes);
    EXPECT_EQ(draws, c.draws) << c.what;
    EXPECT_EQ(vertexes, c.vertexes) << c.what;
  }
  Waypoint two;
  two.add(Vec(0)).add(Vec(1));
  two.loopMode = 1;
  ULong draws;
  Int vertexes;
  Drawn(two, none, blue, 1, 1, draws, vertexes);
  // One span, drawn twice, with 2 ends each; a closing span would make it 8.
  EXPECT_EQ(vertexes, 2 * 2);  // no closing span below three points
}
