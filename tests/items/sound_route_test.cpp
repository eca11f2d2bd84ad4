// A sound ball's route (the path it travels and the record the route
// messages carry) and the value of its automation curves.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/items/sound_route.h"

namespace ZR {
namespace {

// Checks that a route moves a ball along its points at a set speed, keeps its path in step with
// the record it writes to, and turns an automation curve into a value. Each test builds a fresh
// Route, adds points, which land in both the record and the path, then sets a speed and advances
// time before reading the position. The curve tests stand apart and call CurveValue on hand-built
// graphs. The route holds a pointer to the record beside it, so a copied Route would still point
// at the first one's record.
struct Route {
  soundBallRoute record;
  soundRoute route;
  Route() { route.setData(&record); }
};

// The tolerance is absolute, because positions reached by many 0.1 s steps carry summed rounding
// error.
void ExpectNear(const Vec& a, const Vec& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(SoundRoute, OnePointHoldsTheBallThereAndNoPointsLeaveItAtTheOrigin) {
  Route r;
  r.route.setSpeed(1);
  r.route.advance(1);
  ExpectNear(r.route.currentPos(), Vec(0));
  EXPECT_EQ(r.route.position(), 0);

  r.route.addPoint(Vec(3, 4, 5));
  r.route.advance(0.25f);
  ExpectNear(r.route.currentPos(), Vec(3, 4, 5));
}

// Points A (0,0,0), B (10,0,0), C (10,0,10): an open length of 20. Speed 0.5
// is 10 units a second.
TEST(SoundRoute, TravelsTenUnitsASecondAtHalfSpeedInEachLoopMode) {
  // Distance is seconds times 10. Mode 0 wraps at 20, so 25 units end 5 past A. Mode 2 turns round
  // at C, so 30 units are 20 out and 10 back to B, and 45 are a full 40 there and back plus 5.
  struct Case {
    Int mode;
    Flt seconds;
    Vec at;
  } cases[] = {
      {0, 1.0f, Vec(10, 0, 0)},  {0, 1.5f, Vec(10, 0, 5)},
      {0, 2.5f, Vec(5, 0, 0)},   // past C: back to A, then on
      {2, 1.5f, Vec(10, 0, 5)},  {2, 3.0f, Vec(10, 0, 0)},  // on the way back at B
      {2, 4.5f, Vec(5, 0, 0)},   // twice the length, then on again
  };
  for (const Case& c : cases) {
    Route r;
    r.route.addPoint(Vec(0, 0, 0));
    r.route.addPoint(Vec(10, 0, 0));
    r.route.addPoint(Vec(10, 0, 10));
    r.route.setMode(c.mode);
    r.route.setSpeed(0.5f);
    // Adding 0.5 before the cast rounds to the nearest step count, so 1.5 s gives 15 steps of one
    // unit each.
    for (Int i = 0; i < Int(c.seconds * 10 + 0.5f); i++) r.route.advance(0.1f);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " after " << c.seconds << " s");
    ExpectNear(r.route.currentPos(), c.at);
  }
}

TEST(SoundRoute, RemovingAPointPastEitherListChangesOnlyTheOther) {
  Route r;
  r.route.addPoint(Vec(1, 0, 0));
  r.route.addPoint(Vec(2, 0, 0));
  r.record.positions.New() = Vec(3, 0, 0);  // the record holds one more

  // Index 2 lies past the path's two points but is the record's third, so only the record shrinks.
  r.route.removePoint(2);
  EXPECT_EQ(r.route.path.points.elms(), 2);
  ASSERT_EQ(r.record.positions.elms(), 2);

  r.route.addPoint(Vec(4, 0, 0));  // path 3, record 3
  // Now the other way round: the path holds three and the record two.
  r.record.positions.removeLast();
  r.route.removePoint(2);
  EXPECT_EQ(r.route.path.points.elms(), 2);
  EXPECT_EQ(r.record.positions.elms(), 2);

  r.route.removePoint(0);  // both, order kept
  ASSERT_EQ(r.record.positions.elms(), 1);
  ExpectNear(r.record.positions[0], Vec(2, 0, 0));
  ExpectNear(r.route.path.points[0].pos, Vec(2, 0, 0));
  // Distances are measured again from the new first point, which lay 1 along the path before.
  EXPECT_EQ(r.route.path.points[0].distance, 0);
}

TEST(SoundRoute, ResetThenRebuildRestoresTheRecordsPointsFromTheStart) {
  Route r;
  for (Vec p : {Vec(0, 0, 0), Vec(0, 0, 8), Vec(6, 0, 8)}) r.route.addPoint(p);
  // Written straight to the record, so the path takes this mode up only in rebuild().
  r.record.mode = 1;
  r.route.setSpeed(1);
  r.route.advance(0.5f);
  EXPECT_GT(r.route.position(), 0);

  // The path shrinks to the one given point while the record keeps its three, which rebuild()
  // needs.
  r.route.resetTo(Vec(9, 9, 9));
  EXPECT_EQ(r.route.path.points.elms(), 1);
  EXPECT_EQ(r.route.path.loopMode, 0);
  EXPECT_EQ(r.route.position(), 0);
  EXPECT_EQ(r.record.positions.elms(), 3);

  r.route.rebuild();
  ASSERT_EQ(r.route.path.points.elms(), 3);
  EXPECT_EQ(r.route.path.loopMode, 1);
  EXPECT_EQ(r.route.position(), 0);
  EXPECT_FLOAT_EQ(r.route.path.length(), 24);  // 8 + 6 + 10 back
}

TEST(SoundRoute, TheWirePositionIsTheFractionOfTheLengthTravelled) {
  Route r;
  r.route.addPoint(Vec(0, 0, 0));
  r.route.addPoint(Vec(40, 0, 0));
  r.route.setSpeed(1);
  r.route.advance(1.5f);  // 30 of 40
  EXPECT_FLOAT_EQ(r.route.wirePosition(), 0.75f);

  Route other;
  other.route.addPoint(Vec(0, 0, 0));
  other.route.addPoint(Vec(40, 0, 0));
  // No speed or time is involved here: the fraction is scaled by this route's own length, 0.75 of
  // 40, so the points must be added first.
  other.route.setWirePosition(0.75f);
  ExpectNear(other.route.currentPos(), Vec(30, 0, 0));
  // The position stood at 30, so a zero shows that NaN resets it and is not merely ignored.
  other.route.setWirePosition(std::numeric_limits<Flt>::quiet_NaN());
  EXPECT_EQ(other.route.position(), 0);
}

/******************************************************************************/

automationGraph Curve(std::initializer_list<Vec2> points) {
  automationGraph g;
  for (const Vec2& p : points) g.points.New() = p;
  return g;
}

// Between points the value follows a half cosine: at 0.3, a quarter of the way from 0.2 to 0.6, it
// is (1 - cos(pi / 4)) / 2 = 0.1464. After the last point it eases back to the first point's
// value, reached at t = 1 even when a point sits there. Of points sharing one x, the last wins.
TEST(AutomationCurve, ValuesAlongTheCurve) {
  const Flt nan = std::numeric_limits<Flt>::quiet_NaN();
  struct Case {
    const char* what;
    automationGraph curve;
    Flt t, value;
  } cases[] = {
      {"one point holds", Curve({{0.3f, 0.8f}}), 0.0f, 0.8f},
      {"one point holds", Curve({{0.3f, 0.8f}}), 0.3f, 0.8f},
      {"one point holds", Curve({{0.3f, 0.8f}}), 0.7f, 0.8f},
      {"one point holds", Curve({{0.3f, 0.8f}}), 1.0f, 0.8f},
      // (0.2, 0), (0.6, 1) at rate 0.5: over two seconds t runs 0..1.
      {"holds before the first", Curve({{0.2f, 0}, {0.6f, 1}}), 0.1f, 0.0f},
      {"at the first", Curve({{0.2f, 0}, {0.6f, 1}}), 0.2f, 0.0f},
      {"a quarter of the rise", Curve({{0.2f, 0}, {0.6f, 1}}), 0.3f, 0.14644662f},
      {"half of the rise", Curve({{0.2f, 0}, {0.6f, 1}}), 0.4f, 0.5f},
      {"at the second", Curve({{0.2f, 0}, {0.6f, 1}}), 0.6f, 1.0f},
      {"half way back", Curve({{0.2f, 0}, {0.6f, 1}}), 0.8f, 0.5f},
      {"back at 1", Curve({{0.2f, 0}, {0.6f, 1}}), 1.0f, 0.0f},
      {"the last point at 1", Curve({{0.2f, 0.4f}, {1.0f, 0.9f}}), 1.0f, 0.4f},
      {"two points at one x", Curve({{0.4f, 0.2f}, {0.4f, 0.9f}}), 0.4f, 0.9f},
      {"a span of zero width", Curve({{0.5f, 0.2f}, {0.5f, 0.6f}, {0.5f, 0.9f}}), 0.5f, 0.9f},
      {"no points: the base", Curve({}), 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " at " << c.t);
    EXPECT_NEAR(CurveValue(c.curve, c.t), c.value, 1e-5f);
  }

  // Received curves carry any floats: whatever they hold, 0..1.
  automationGraph wild[] = {
      Curve({{nan, nan}, {0.7f, 2.0f}, {0.2f, -1.0f}}),
      Curve({{0.9f, 0.1f}, {0.1f, 0.9f}, {0.5f, nan}}),
      Curve({{0.5f, 1e30f}, {0.5f, -1e30f}}),
  };
  // A NaN base joins the NaN point, so neither source may leak into the result.
  wild[0].base = nan;
  for (const automationGraph& g : wild)
    for (Flt t = -0.5f; t <= 1.5f; t += 0.05f) {
      Flt v = CurveValue(g, t);
      // NaN fails both comparisons, so this rejects it as well as values out of range.
      EXPECT_TRUE(v >= 0 && v <= 1) << "t " << t << " gives " << v;
    }
}

} // namespace
} // namespace ZR
