// Which of the world's lights shine at which hour, counted in the lights
// the renderer receives: boards, lamps, point and cone lights and the
// boulders' glows each keep their own night window.

#include <gtest/gtest.h>

#include "game/items/world/lights.h"
#include "game/items/world/moving_objects.h"
#include "game/items/world/static_objects.h"
#include "tools/anim/anim_writer.h"
#include "world/game/draw_scene.h"
#include "world_fixture.h"

using namespace ZR;
using namespace ZR::ItemsTest;
using namespace object::world;

namespace {

class DayAndNight : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene.start());
    // A skeleton with the board's six light points, ahead of the camera.
    SampleBody(skel);
    CChar8* names[6] = {"light1", "light2", "light3", "light4", "light5", "light6"};
    for (Int i = 0; i < 6; i++) AddPoint(skel, names[i], 0, Vec(Flt(i) * 0.2f, 0, 0), Vec(0, 0, 1));
  }
  void TearDown() override { scene.stop(); }

  // The lights one object added to an empty list.
  template <typename DRAW> Int Added(DRAW draw) {
    FrameLights.clear();
    draw();
    return FrameLights.elms();
  }

  WorldTest::DrawScene scene;
  Skeleton skel;
  ContextScope now;
};

} // namespace

TEST_F(DayAndNight, EachLightKeepsItsOwnWindow) {
  board b;
  b.pose.create(&skel, 1);
  b.matrixKept = Matrix(MatrixIdentity.orn(), Vec(0, 0, 10));
  b.update();
  board small;
  small.small = true;
  small.pose.create(&skel, 1);

  lamp blinking;  // a type-4 lamp while on: a point light at its own position
  blinking.type = 4;
  blinking.on = true;
  blinking.matrix_unit.pos = Vec(0, 0, 10);

  light point;
  point.range = 5;
  point.position = Vec(0, 0, 10);
  lightCone cone;
  cone.range = 5;
  cone.position = Vec(0, 0, 5);
  cone.dir = Vec(0, 0, 1);

  kinematic boulder;
  boulder.isBoulder = true;
  boulder.glowPositions[0] = Vec(0, 0, 10);
  boulder.glowPositions[1] = Vec(1, 0, 10);

  struct Row {
    Flt hour;
    Bool underground;
    Int board, lamp, light, cone, glows;
  } rows[] = {
      {6.99f, false, 6, 1, 1, 1, 2}, {7.0f, false, 6, 0, 0, 0, 0},  {7.5f, false, 0, 0, 0, 0, 0},
      {19.5f, false, 0, 1, 0, 0, 0}, {20.0f, false, 6, 1, 0, 0, 0}, {20.5f, false, 6, 1, 1, 1, 0},
      {21.0f, false, 6, 1, 1, 1, 0}, {21.5f, false, 6, 1, 1, 1, 2}, {12.0f, true, 0, 1, 1, 1, 0},
  };
  for (const Row& r : rows) {
    now->hour = r.hour;
    now->underground = r.underground;
    std::string at = std::to_string(r.hour) + (r.underground ? " underground" : "");
    EXPECT_EQ(Added([&] { b.drawPrepare(); }), r.board) << at;
    EXPECT_EQ(Added([&] { small.drawPrepare(); }), 0) << at;
    EXPECT_EQ(Added([&] { blinking.drawPrepare(); }), r.lamp) << at;
    EXPECT_EQ(Added([&] { point.drawPrepare(); }), r.light) << at;
    EXPECT_EQ(Added([&] { cone.drawPrepare(); }), r.cone) << at;
    EXPECT_EQ(Added([&] { boulder.drawPrepare(); }), r.glows) << at;
  }
}

// The board's cones: one per point, in the point's direction, with the
// ranges 5, 6, 4, 7, 8 and 5 and a warm colour.
TEST_F(DayAndNight, ABoardLightsSixCones) {
  board b;
  b.pose.create(&skel, 1);
  b.matrixKept = Matrix(MatrixIdentity.orn(), Vec(0, 0, 10));
  b.update();
  now->hour = 22;
  FrameLights.clear();
  b.drawPrepare();
  ASSERT_EQ(FrameLights.elms(), 6);
  const Flt ranges[6] = {5, 6, 4, 7, 8, 5};
  for (Int i = 0; i < 6; i++) {
    const Light& l = FrameLights[i];
    EXPECT_EQ(l.kind, LIGHT_CONE) << i;
    EXPECT_FLOAT_EQ(l.cone.pyramid.h, ranges[i]) << i;
    EXPECT_EQ(l.cone.color, Vec(1, 1, 0.5f)) << i;
    EXPECT_EQ(l.cone.vol_max, 0.5f) << i;
    EXPECT_EQ(l.owner, nullptr) << i;
  }
}
