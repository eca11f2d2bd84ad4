// The harness itself: the GUI starts on the generated content (the game's
// skin from the engine archive), and the local world server answers on the
// port it wrote.

#include <gtest/gtest.h>

#include "core/fs.h"
#include "game_harness.h"

namespace ZR {
namespace {

class GameHarness : public GameTest::Harness {};

TEST_F(GameHarness, StartsOnTheGeneratedContentWithTheServerBeside) {
  EXPECT_TRUE(FileExists(assetIds::guiSkin.asFileName()));
  ASSERT_TRUE(GUI.skin);
  EXPECT_EQ(GUI.skinId, assetIds::guiSkin);
  ZR::Test::WorldServerProcess& server = startServer();
  EXPECT_GT(server.port(), 0);
}

} // namespace
} // namespace ZR
