// The zones, the ambience and the camera joined to the game shell's seams
// and to the link's hour of day.

#include <gtest/gtest.h>

#include "game/client/game_camera.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/surroundings.h"
#include "game/client/zone_manager.h"

namespace ZR {
namespace {

TEST(Surroundings, TheShellsSeamsAndTheHourReachTheirOwners) {
  GameZonesHook zones = GameZones;
  GameAmbienceHook sounds = GameAmbience;
  GameCameraHook camera = GameCamera;
  netClientHooks link = netClient.hooks;
  joinSurroundings();
  EXPECT_TRUE(GameZones.create && GameZones.update);
  EXPECT_TRUE(GameAmbience.create && GameAmbience.update);
  ASSERT_TRUE(GameCamera.start && GameCamera.update);
  ASSERT_TRUE(netClient.hooks.hourOfDay);

  netClient.hooks.hourOfDay(17.25f);
  EXPECT_EQ(zoneManager.clock, 17.25f);
  GameCamera.start();
  EXPECT_EQ(ActiveCamera.at, Vec(16, 0, 16));
  EXPECT_EQ(ActiveCamera.dist, 5);
  EXPECT_EQ(gameCamera.collisionGroups, ~((1u << 5) | (1u << 7) | (1u << 11) | (1u << 12)));

  zoneManager.clock = 0;
  GameZones = zones;
  GameAmbience = sounds;
  GameCamera = camera;
  netClient.hooks = link;
}

} // namespace
} // namespace ZR
