// The game camera with the whole client in the world: in orbit mode it
// stands behind the avatar at the orbit's distance, clear of the avatar's
// own body, which its sweep passes over; a wall of the generated world
// behind the avatar, or beside it while the player turns, pulls it in
// front of the wall, so the avatar stays in view.

#include <gtest/gtest.h>

#include "game/client/avatar_player.h"
#include "game/client/game_camera.h"
#include "game/items/world/world_classes.h"
#include "world_frame.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

class CameraInWorld : public GameTest::WorldFrame {
 protected:
  // The point the camera looks at and sweeps from: the avatar raised by 1
  // and half its size.
  static Vec Focus() {
    avatar::player& p = *avatar::localPlayer();
    return p.pos() + Vec(0, 1 + p.size / 2, 0);
  }
  // Whether a body of the world (the walls' group) stands between the
  // camera and what it looks at.
  static Bool WallHidesTheAvatar() {
    Vec from = ActiveCamera.matrix.pos;
    return Physics.ray(from, Focus() - from, nullptr, 1u << 31);
  }
};

// The generated world's wall nearest p: a board, which stands on a body.
object::world::board* NearestWall(const Vec& p) {
  object::world::board* best = nullptr;
  for (Int i = 0; i < boards.elms(); i++) {
    object::world::board& b = boards.map[i];
    if (b.actor.actor && (!best || Dist(b.pos(), p) < Dist(best->pos(), p))) best = &b;
  }
  return best;
}

TEST_F(CameraInWorld, TheOrbitCameraStandsBehindTheAvatar) {
  enter(ServerOptions().openSignup().accounts("account={name=Ann password=pw level=1}\n"), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_EQ(gameCamera.mode, 1);
  for (Int i = 0; i < 60; i++) step();
  Vec focus = avatar::localPlayer()->pos() + Vec(0, 1, 0);
  EXPECT_NEAR(Dist(ActiveCamera.matrix.pos, focus), gameCameraClass::MinDistance, 0.05f);
}

// The avatar steps up to the wall nearest the spawn and turns its back to
// it: the camera, 2 behind, would stand beyond the wall; it stands before
// it, and the frame shows the avatar, not the wall. Then, the wall at its
// side, the player holds Q for 1.2 s: the camera swings round and never
// into or beyond the wall.
TEST_F(CameraInWorld, AWallOfTheWorldBehindTheAvatarPullsTheCameraInFrontOfIt) {
  enter(ServerOptions().openSignup().hour(12).accounts("account={name=Ann password=pw level=1}\n"), u"Ann");
  if (HasFatalFailure()) return;
  frames(10);
  object::world::board* wall = NearestWall(avatar::localPlayer()->pos());
  ASSERT_TRUE(wall) << "the generated world has no wall with a body";
  ASSERT_LT(Dist(wall->pos(), avatar::localPlayer()->pos()), 30.0f) << "the nearest wall is far from the spawn";
  Vec normal = wall->matrix().z;  // the wall's face; the avatar stands 0.8 before it
  normal.y = 0;
  normal.normalize();
  Vec side = Cross(Vec(0, 1, 0), normal);
  Vec before = wall->pos() + normal * 0.8f;
  auto stand = [&](const Vec& at, const Vec& facing) {
    avatar::localPlayer()->pos(at + Vec(0, 0.5f, 0));
    face(Vec2(facing.x, facing.z));
    // Moved and turned at once, as by a teleport: the camera jumps there
    // (following, a half turn in one frame leaves it looking back).
    gameCamera.snapFrames = 1;
    frames(30);
  };

  stand(before, normal);
  Vec camera = ActiveCamera.matrix.pos;
  EXPECT_GT(Dot(camera - wall->pos(), normal), 0.1f) << "the camera stands on the avatar's side of the wall";
  EXPECT_LT(Dist(camera, Focus()), 0.8f) << "pulled in from the orbit's distance of 2";
  EXPECT_FALSE(WallHidesTheAvatar());
  drawWorld();
  saveFrame("CameraBeforeAWall");
  Vec avatar = colour(onScreen(avatar::localPlayer()->pos() + Vec(0, 1, 0)));
  EXPECT_GT(avatar.x - avatar.z, 60) << "the avatar's orange fills the middle, not the wall's grey: " << avatar.x << ", "
                                      << avatar.y << ", " << avatar.z;

  stand(before, side);
  key('Q', true);
  for (Int frame = 0; frame < 24; frame++) {
    step();
    EXPECT_FALSE(WallHidesTheAvatar()) << "frame " << frame << " of the turn, camera at " << ActiveCamera.matrix.pos.x
                                       << ", " << ActiveCamera.matrix.pos.y << ", " << ActiveCamera.matrix.pos.z;
  }
  key('Q', false);
  step();
  drawWorld();
  saveFrame("CameraAfterTurningAtAWall");
}

} // namespace
} // namespace ZR
