#include <gtest/gtest.h>

#include <cmath>

#include "app/mouse.h"
#include "core/thread.h"
#include "graphics/display.h"
#include "mesh/physics_step.h"
#include "renderer/camera.h"
#include "renderer/draw_queue.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"
#include "renderer_fixture.h"

using namespace ZR;

namespace {

using CameraTest = RendererTest::Fixture;

void ExpectNear(const Vec& a, const Vec& b, Flt eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectOrientation(const Matrix& m, const Vec& x, const Vec& y, const Vec& z) {
  ExpectNear(m.x, x);
  ExpectNear(m.y, y);
  ExpectNear(m.z, z);
}

} // namespace

// The placements of a camera, as one table: each form, its edge cases.
TEST(Camera, Placements) {
  const Vec X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
  struct Case {
    CChar8* what;
    void (*place)(Camera& c);
    Vec x, y, z, pos, at;
    Flt yaw, pitch, dist;
  } cases[] = {
      {"new: looking along +Z at the origin", [](Camera&) {}, X, Y, Z, Vec(0, 0, -1), Vec(0, 0, 0), 0, 0, 1},
      {"orbit: yaw turns the camera around at", [](Camera& c) { c.setSpherical(Vec(0, 0, 0), PI_2, 0, 0, 2); },
       Vec(0, 0, 1), Y, Vec(-1, 0, 0), Vec(2, 0, 0), Vec(0, 0, 0), PI_2, 0, 2},
      {"from at itself: identity", [](Camera& c) { c.setFromAt(Vec(1, 2, 3), Vec(1, 2, 3)); }, X, Y, Z,
       Vec(1, 2, 3), Vec(1, 2, 3), 0, 0, 0},
      {"straight up: identity", [](Camera& c) { c.setFromAt(Vec(0, 0, 0), Vec(0, 5, 0)); }, X, Y, Z, Vec(0, 0, 0),
       Vec(0, 5, 0), 0, 0, 5},
      {"from, at", [](Camera& c) { c.setFromAt(Vec(0, 0, 0), Vec(3, 0, 0)); }, Vec(0, 0, -1), Y, X, Vec(0, 0, 0),
       Vec(3, 0, 0), -PI_2, 0, 3},
      {"zero direction looks along +Z", [](Camera& c) { c.setPosDir(Vec(4, 5, 6), Vec(0, 0, 0)); }, X, Y, Z,
       Vec(4, 5, 6), Vec(4, 5, 6), 0, 0, 0},
      {"direction with a slanted up", [](Camera& c) { c.setPosDir(Vec(0, 0, 0), Vec(0, 0, 2), Vec(0, 1, 1)); }, X,
       Y, Z, Vec(0, 0, 0), Vec(0, 0, 2), 0, 0, 2},
      {"first person", [](Camera& c) { c.setAngle(Vec(1, 0, 0), 0, PI_2); }, X, Vec(0, 0, -1), Y, Vec(1, 0, 0),
       Vec(1, 1, 0), 0, PI_2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Camera cam;
    c.place(cam);
    ExpectOrientation(cam.matrix, c.x, c.y, c.z);
    ExpectNear(cam.matrix.pos, c.pos);
    ExpectNear(cam.at, c.at);
    EXPECT_NEAR(cam.yaw, c.yaw, 1e-5f);
    EXPECT_NEAR(cam.pitch, c.pitch, 1e-5f);
    EXPECT_NEAR(cam.dist, c.dist, 1e-5f);
  }
}

// The wheel zooms by 1.3 a notch, clamped with the minimum winning.
TEST(Camera, ZoomByWheel) {
  struct Case {
    Flt wheel, dist, min, max, expect;
  } cases[] = {
      {1, 13, 0.1f, 100, 10}, {-1, 10, 0.1f, 100, 13}, {-1, 90, 0.1f, 100, 100}, {1, 1, 2, 100, 2}, {0, 5, 8, 4, 8},
  };
  Vec2 wheel = Mouse.wheel;
  for (const Case& c : cases) {
    Camera cam;
    cam.dist = c.dist;
    Mouse.wheel.set(0, c.wheel);
    cam.transformByMouse(c.min, c.max, 1 | 16 | 32);
    EXPECT_NEAR(cam.dist, c.expect, 1e-4f) << c.wheel << " " << c.dist;
  }
  Mouse.wheel = wheel;
}

// Per physics step: a frame without a step changes nothing.
TEST(Camera, VelocitiesFollowPhysicsSteps) {
  static Bool stepped;
  stepped = false;  // a repeated run starts unstepped again
  PhysicsStepHook saved = PhysicsStepSeam;
  PhysicsStepSeam.created = [] { return true; };
  PhysicsStepSeam.stepped = [] { return stepped; };
  PhysicsStepSeam.stepTime = [] { return 0.5f; };
  Camera cam;
  cam.matrix.pos.set(0, 0, 1);  // moved by 2 since matrixPrev
  Matrix prev = cam.matrixPrev;
  cam.updateVelocities(1);
  ExpectNear(cam.vel, Vec(0, 0, 0));
  ExpectNear(cam.matrixPrev.pos, prev.pos);
  stepped = true;
  cam.updateVelocities(2);
  ExpectNear(cam.vel, Vec(0, 0, 4));  // 2 in half a second
  ExpectNear(cam.matrixPrev.pos, Vec(0, 0, 1));
  PhysicsStepSeam = saved;
}

// Points project onto the screen and back; the near plane itself is not in front.
TEST_F(CameraTest, ScreenProjection) {
  ASSERT_TRUE(start(200, 100));
  Camera cam;
  cam.setPosDir(Vec(0, 0, 0), Vec(0, 0, 1)).set();
  Vec2 s;
  EXPECT_TRUE(PosToScreen(Vec(0, 0, 10), s));
  ExpectNear(Vec(s, 0), Vec(Display.viewCenter(), 0));
  Vec p(1.5f, -0.5f, 7);
  ASSERT_TRUE(PosToScreen(p, s));
  ExpectNear(ScreenToPos(s, 7), p, 1e-4f);
  Vec pos, dir;
  ScreenToPosDir(s, pos, dir);
  ExpectNear(pos + dir * (p - pos).length(), p, 1e-4f);
  EXPECT_FALSE(PosToScreen(Vec(0, 0, Display.viewFrom()), s));
  EXPECT_TRUE(PosToScreen(Vec(0, 0, Display.viewFrom() * 1.01f), s));
}

// Screen rectangles of light volumes.
TEST_F(CameraTest, VolumeRectangles) {
  ASSERT_TRUE(start(200, 100));
  Camera cam;
  cam.setPosDir(Vec(0, 0, 0), Vec(0, 0, 1)).set();
  const Rect& view = Display.viewRect();
  Rect r;

  // A ball around the camera covers the view.
  ASSERT_TRUE(ToScreenRect(Ball(2, Vec(0, 0, 1)), r));
  EXPECT_EQ(r.min.x, view.min.x);
  EXPECT_EQ(r.max.y, view.max.y);

  // A ball in front: its rectangle holds its centre's point and lies inside the view.
  ASSERT_TRUE(ToScreenRect(Ball(1, Vec(2, 0, 10)), r));
  Vec2 centre;
  PosToScreen(Vec(2, 0, 10), centre);
  EXPECT_LT(r.min.x, centre.x);
  EXPECT_GT(r.max.x, centre.x);
  EXPECT_LT(r.min.y, centre.y);
  EXPECT_GT(r.max.y, centre.y);

  // A ball whose left tangent lies behind the near plane: that side is the view's edge.
  ASSERT_TRUE(ToScreenRect(Ball(1, Vec(-1.2f, 0, 0.05f)), r));
  EXPECT_EQ(r.min.x, view.min.x);

  // Behind the camera: nothing.
  EXPECT_FALSE(ToScreenRect(Ball(1, Vec(0, 0, -10)), r));

  // A pyramid wholly behind the near plane: nothing; one in front: a rectangle.
  Pyramid behind(OrientPos(Vec(0, 0, -3), Vec(0, 0, -1)), 0.5f, 2);
  EXPECT_FALSE(ToScreenRect(behind, r));
  Pyramid ahead(OrientPos(Vec(0, 0, 3), Vec(0, 0, 1)), 0.5f, 2);
  ASSERT_TRUE(ToScreenRect(ahead, r));
  EXPECT_LT(r.min.x, r.max.x);
  // The camera inside a pyramid: the whole view.
  Pyramid around(OrientPos(Vec(0, 0, -1), Vec(0, 0, 1)), 1, 5);
  ASSERT_TRUE(ToScreenRect(around, r));
  EXPECT_EQ(r.max.x, view.max.x);
}

// A drawn point lands on the pixel its projection names.
TEST_F(CameraTest, PointsLandWhereProjected) {
  ASSERT_TRUE(start(160, 120));
  Camera cam;
  cam.setFromAt(Vec(1, 2, -6), Vec(0, 0, 0)).set();
  Material m;
  m.color.set(1, 0, 0, 1);
  m.validate();
  MeshPart box;
  RendererTest::MakeBox(box, 0.06f);
  ShaderTech* t = tech("TestMesh");
  const Vec points[] = {Vec(0, 0, 0), Vec(1, 0.5f, 0.5f), Vec(-1.5f, -1, 1)};
  for (const Vec& p : points) {
    Display.clear(Color(0, 0, 0, 0));
    Matrix at;
    at.setPos(p);
    QueueSolid(box, m, t, at);
    DrawSolidList(true);
    Vec2 s;
    ASSERT_TRUE(PosToScreen(p, s));
    RectI px = Renderer.screenToPixel(Rect(s.x, s.y, s.x, s.y));
    Int hits = 0;
    for (Int dy = -1; dy <= 1; dy++)
      for (Int dx = -1; dx <= 1; dx++) hits += pixel(px.min.x + dx, px.min.y + dy).r > 200;
    EXPECT_GT(hits, 0) << p.x << " " << p.y << " " << p.z;
  }
}
