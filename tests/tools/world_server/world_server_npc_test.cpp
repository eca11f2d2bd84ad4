// The local world server's NPC moves, as a child process, against a raw
// client: the moves a test chose go out once the client's world is loaded
// (its item list request), in order, as the protocol's bytes; a move that
// does not read does not start the server.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "build_paths.h"
#include "raw_client.h"
#include "world_server_process.h"

using namespace ZR;
using namespace ZR::Test;

namespace {

// The NPC messages among all that the server sent c so far.
std::vector<Bytes> NpcMessages(RawClient& c) {
  std::vector<Bytes> got;
  for (const Bytes& m : c.upToAnAnswer())
    if (m[0] == 15) got.push_back(m);
  return got;
}

} // namespace

// msgNpc: u8 15, u8 NPC id, u8 command 0 (move), u8 route point. Nothing
// at entry, when the client has no NPC yet; each move once with the item
// list, and again with the next one (a world loaded again).
TEST(WorldServerNpcs, ChosenMovesGoOutWithTheItemListInOrder) {
  WorldServerProcess server(ServerOptions().openSignup().npcWalk(1, 4).npcWalk(200, 255));
  RawClient c;
  ASSERT_TRUE(c.enter(server.port(), u"Ann"));
  EXPECT_TRUE(NpcMessages(c).empty()) << "not before the world is loaded";

  const std::vector<Bytes> moves = {{15, 1, 0, 4}, {15, 200, 0, 255}};
  for (Int request = 0; request < 2; request++) {
    c.sendMessage(Bytes{18, 23});
    ASSERT_TRUE(server.waitLog("NPC 200 sent to point 255")) << server.log();
    EXPECT_EQ(NpcMessages(c), moves) << request;
  }
  EXPECT_NE(server.log().find("[1] NPC 1 sent to point 4"), std::string::npos) << server.log();
  EXPECT_EQ(server.log().find("closed"), std::string::npos) << server.log();
}

TEST(WorldServerNpcs, AMoveThatDoesNotReadIsRefused) {
  for (const char* walk : {"1", "1,", ",4", "256,0", "0,256", "-1,0", "1,2,3", "a,1", "1;2", ""}) {
    std::string command = WorldServerProgram() + " --port 0 --npc-walk '" + walk + "' > /dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << walk;
    EXPECT_EQ(WEXITSTATUS(status), 2) << walk;
  }
}
