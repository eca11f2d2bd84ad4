// The game camera on a real physics world: the orbit's distance and the
// wheel, the snapped frames and the lag after them, long frames, walls in
// the way, the avatar's own body kept clear of, first person.

#include <gtest/gtest.h>

#include "app/mouse.h"
#include "game/client/config.h"
#include "game/client/game_camera.h"
#include "tests/world/physics/physics_fixture.h"

namespace ZR {
namespace {

constexpr Flt Dt = 1.0f / 60;

gameCameraPlayer Player;
Flt WrittenPitch = 0;

class GameCamera : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    Player = gameCameraPlayer();
    Player.head = Matrix(Matrix3(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)), Vec(0, 1.7f, 0));
    WrittenPitch = 0;
    camera_.hooks.player = [](gameCameraPlayer& p) {
      p = Player;
      return true;
    };
    camera_.hooks.setPitch = [](Flt pitch) { WrittenPitch = pitch; };
    camera_.start();
    Mouse.wheel = Vec2(0, 0);
  }
  void TearDown() override {
    Mouse.wheel = Vec2(0, 0);
    config.headBob = true;
    PhysicsTest::TearDown();
  }
  // Where the target would put the camera with nothing in the way.
  static void ExpectAt(const Vec& got, const Vec& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
  }
  gameCameraClass camera_;
};

TEST_F(GameCamera, TheOrbitStartsAtDistance2AndTheWheelStopsAt4And2) {
  camera_.update(Dt);
  EXPECT_EQ(camera_.target.dist, 2);  // the camera's own 1 is raised
  ExpectAt(ActiveCamera.matrix.pos, Vec(0, 1, -2), "behind the avatar, raised by 1");

  struct Step { Flt wheel, dist; } steps[] = {{-3, 2.6f}, {-3, 3.38f}, {-3, 4}, {-10, 4}, {20, 2}, {-1, 2.2f}};
  for (const Step& s : steps) {
    Mouse.wheel.y = s.wheel;
    camera_.update(Dt);
    EXPECT_NEAR(camera_.target.dist, s.dist, 1e-5f) << s.wheel;
  }
}

TEST_F(GameCamera, TenFramesJumpWithTheAvatarThenTheCameraLags) {
  for (Int frame = 0; frame < 10; frame++) {
    Player.previousPosition = Vec(Flt(frame), 0, 0);
    camera_.update(Dt);
    ExpectAt(ActiveCamera.matrix.pos, Vec(Flt(frame), 1, -2), "snapped");
  }
  EXPECT_EQ(camera_.snapFrames, 0);
  Vec before = ActiveCamera.matrix.pos;
  Player.previousPosition = Vec(10, 0, 0);
  camera_.update(Dt);
  Vec want = before - (before - Vec(10, 1, -2)) * (5 * Dt);
  ExpectAt(ActiveCamera.matrix.pos, want, "a fifth of a second behind");
  EXPECT_EQ(camera_.snapFrames, 0);

  Player.previousPosition = Vec(20, 0, 0);
  camera_.update(1.5f);  // a frame over a second jumps
  ExpectAt(ActiveCamera.matrix.pos, Vec(20, 1, -2), "jumped");
  EXPECT_EQ(camera_.snapFrames, -1);
}

TEST_F(GameCamera, AWallBetweenPullsTheCameraInFrontOfIt) {
  struct Case { Int group; Bool blocks; } cases[] = {{0, true}, {3, true}, {5, false}, {12, false}};
  for (const Case& c : cases) {
    Actor wall;
    ASSERT_TRUE(wall.createTry(Box(Vec(-5, -5, -1.4f), Vec(5, 5, -1.2f)), 0));
    wall.group(c.group);
    camera_.snapFrames = 1;
    camera_.update(Dt);
    Flt z = ActiveCamera.matrix.pos.z;
    if (c.blocks) {
      EXPECT_GT(z, -1.2f) << "group " << c.group;
      EXPECT_LT(z, -1.0f) << "group " << c.group;
    } else {
      EXPECT_NEAR(z, -2, 1e-4f) << "group " << c.group << " is not swept against";
    }
  }
}

// The avatar's walking capsule, 1.8 tall, its feet at the origin.
constexpr Capsule Body(0.45f, 1.8f, Vec(0, 0.9f, 0), Vec(0, 1, 0));

// How far the camera's ball is outside the body (below zero: inside it).
Flt Clearance(const Vec& camera) {
  return DistPointEdge(camera, Body.inner()) - Body.r - gameCameraClass::SweepRadius;
}

// The avatar's back against a wall higher than it: the ball swept from
// within the body stops in it, and the camera goes over the head instead,
// before the wall.
TEST_F(GameCamera, AWallAtTheAvatarsBackSendsTheCameraOverTheHead) {
  Player.body = Body;
  Actor wall;
  ASSERT_TRUE(wall.createTry(Box(Vec(-5, -5, -0.6f), Vec(5, 10, -0.5f)), 0));
  camera_.snapFrames = 1;
  camera_.update(Dt);
  const Vec camera = ActiveCamera.matrix.pos;
  EXPECT_GT(Clearance(camera), 0) << camera.x << ", " << camera.y << ", " << camera.z;
  EXPECT_GT(camera.y, 1.8f) << "above the head";
  EXPECT_GT(camera.z, -0.5f + gameCameraClass::SweepRadius - 1e-3f) << "before the wall";
  ExpectAt(ActiveCamera.matrix.z, Vec(0, 0, 1), "looking the avatar's way");
}

// A half turn swings the target round the avatar; the camera follows with
// its lag until a step would end in the body, and then jumps to the target.
TEST_F(GameCamera, AHalfTurnJumpsRatherThanPassThroughTheBody) {
  Player.body = Body;
  camera_.snapFrames = 1;
  camera_.update(Dt);
  Player.yaw = PI;
  Bool jumped = false;
  for (Int frame = 0; frame < 120 && !jumped; frame++) {
    Vec before = ActiveCamera.matrix.pos;
    camera_.update(Dt);
    const Vec camera = ActiveCamera.matrix.pos;
    EXPECT_GT(Clearance(camera), 0) << "frame " << frame << ": " << camera.x << ", " << camera.y << ", " << camera.z;
    jumped = Dist(camera, before) > 0.5f;
  }
  EXPECT_TRUE(jumped);
  ExpectAt(ActiveCamera.matrix.pos, Vec(0, 1, 2), "behind the turned avatar");
}

TEST_F(GameCamera, FirstPersonClampsThePitchAndAlwaysJumps) {
  config.headBob = false;
  camera_.mode = 0;
  camera_.snapFrames = 0;
  struct Case { Flt pitch, clamped; } cases[] = {{1.6f, 1.4f}, {-2, -1}, {0.5f, 0.5f}};
  for (const Case& c : cases) {
    Player.pitch = c.pitch;
    Player.head.pos += Vec(1, 0, 0);
    camera_.update(Dt);
    EXPECT_EQ(WrittenPitch, c.clamped) << c.pitch;
    EXPECT_EQ(camera_.target.pitch, c.clamped);
    ExpectAt(ActiveCamera.matrix.pos, Player.head.pos, "at the head");
  }

  config.headBob = true;  // the head point's own directions
  Player.head = Matrix(Matrix3(Vec(0, 0, -1), Vec(0, 1, 0), Vec(1, 0, 0)), Vec(3, 1.5f, 3));
  camera_.update(Dt);
  ExpectAt(ActiveCamera.matrix.pos, Vec(3, 1.5f, 3), "at the head");
  ExpectAt(ActiveCamera.matrix.z, Vec(1, 0, 0), "looking the head's way");
}

TEST_F(GameCamera, AQuestDialogueLeavesTheCameraAlone) {
  camera_.update(Dt);
  Vec before = ActiveCamera.matrix.pos;
  camera_.hooks.questDialogue = [] { return true; };
  Player.previousPosition = Vec(50, 0, 0);
  camera_.update(Dt);
  EXPECT_EQ(ActiveCamera.matrix.pos, before);
}

} // namespace
} // namespace ZR
