// The game camera with the whole client in the world: in orbit mode it
// stands behind the avatar at the orbit's distance, clear of the avatar's
// own body, which its sweep passes over.

#include <gtest/gtest.h>

#include "game/client/avatar_player.h"
#include "game/client/game_camera.h"
#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

class CameraInWorld : public GameTest::InWorld {};

TEST_F(CameraInWorld, TheOrbitCameraStandsBehindTheAvatar) {
  enter(ServerOptions().openSignup().accounts("account={name=Ann password=pw level=1}\n"), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_EQ(gameCamera.mode, 1);
  for (Int i = 0; i < 60; i++) step();
  Vec focus = avatar::localPlayer()->pos() + Vec(0, 1, 0);
  EXPECT_NEAR(Dist(ActiveCamera.matrix.pos, focus), gameCameraClass::MinDistance, 0.05f);
}

} // namespace
} // namespace ZR
