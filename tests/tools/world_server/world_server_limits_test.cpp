// What one peer may cost the local world server: a client that does not
// read, a message announced larger than its stage takes, and connections
// that stay silent or stall, each closed with its reason while the others
// are served.

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/socket.h>

#include "raw_client.h"
#include "world_server_process.h"

using namespace ZR;
using namespace ZR::Test;

namespace {

// A global chat line (14 {u8 type 1, 3 colour bytes, Str sender, Str text}).
Bytes GlobalLine(const std::u16string& text) {
  return Cat(Cat(Bytes{14, 1, 0, 0, 0}, StrField(u"")), StrField(text.c_str()));
}

// The next message that starts with head (what else comes passes by);
// empty when none of the next fifty does.
Bytes NextStarting(RawClient& c, const Bytes& head) {
  for (Int i = 0; i < 50; i++) {
    Bytes m = c.next();
    if (m.empty()) break;
    if (m.size() >= head.size() && std::equal(head.begin(), head.end(), m.begin())) return m;
  }
  return {};
}

} // namespace

// A client that never reads fills its queue with the lines of another: past
// the cap its session is closed and logged, while the writer goes on being
// served.
TEST(WorldServerLimits, AClientThatDoesNotReadIsClosedPastItsQueueCap) {
  WorldServerProcess server(ServerOptions().openSignup().limit("--queue-cap", 256 * 1024));
  RawClient idle, talker;
  ASSERT_TRUE(idle.enter(server.port(), u"Idle"));
  Int small = 4096;  // less for the kernel to hold before the server's queue grows
  ASSERT_EQ(setsockopt(idle.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)), 0);
  ASSERT_TRUE(talker.enter(server.port(), u"Talker"));
  const Bytes line = GlobalLine(std::u16string(16000, u'x'));  // 32 KB of text
  for (Int i = 0; i < 2000 && server.log().find("[1] closed") == std::string::npos; i++) ASSERT_TRUE(talker.sendMessage(line));
  EXPECT_TRUE(server.waitLog("[1] closed: it does not read: ")) << server.log();
  EXPECT_NE(server.log().find("bytes queued, above the cap of 262144"), std::string::npos) << server.log();
  talker.sendMessage(Cat(Bytes{35}, StrField(u"Band")));
  EXPECT_EQ(NextStarting(talker, {35}), Cat(Cat(Bytes{35}, StrField(u"Band")), Bytes{1})) << "the writer is still answered";
  EXPECT_EQ(server.log().find("[2] closed"), std::string::npos) << server.log();
}

// A length prefix above what the session's stage takes closes the link
// before any of the body is sent: before the version a greeting's size,
// in the world a quest save's.
TEST(WorldServerLimits, AMessageLargerThanItsStageTakesIsRefusedAtItsPrefix) {
  WorldServerProcess server(ServerOptions().openSignup());
  struct Case {
    const char* name;
    Bool in_world;
    UInt announced;
    const char* reason;
  } cases[] = {
      {"64 MB before the version", false, 64u << 20, "a message of 67108864 bytes announced, above the 38 its stage takes"},
      {"39 bytes before the version", false, 39, "a message of 39 bytes announced, above the 38 its stage takes"},
      {"past a quest save in the world", true, (1u << 20) + 3,
       "a message of 1048579 bytes announced, above the 1048578 its stage takes"},
  };
  Int session = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RawClient c;
    if (k.in_world) {
      ASSERT_TRUE(c.enter(server.port(), u"Wanda"));
    } else {
      ASSERT_EQ(c.open(server.port()).size(), 38u);
    }
    session++;
    ASSERT_TRUE(c.write(c.encipher(Prefix(k.announced))));
    EXPECT_TRUE(c.closedByClient());
    EXPECT_TRUE(server.waitLog("[" + std::to_string(session) + "] closed: " + k.reason)) << server.log();
  }
}

// Each way of holding a connection without using it ends at its time-out:
// no greeting, a message begun and not finished, a session that says
// nothing (not even a ping's answer).
TEST(WorldServerLimits, IdleAndStalledConnectionsAreTimedOut) {
  WorldServerProcess server(ServerOptions()
                                .limit("--greeting-timeout", 300)
                                .limit("--frame-timeout", 300)
                                .limit("--silence-timeout", 600));
  struct Case {
    const char* name;
    void (*act)(RawClient&, Int port);
    const char* reason;
  } cases[] = {
      {"no greeting",
       [](RawClient& c, Int port) {
         ASSERT_TRUE(c.connect(false, port));
         ASSERT_EQ(c.read(38).size(), 38u);  // the server's greeting, unanswered
       },
       "closed: no greeting within 300 ms"},
      {"half a message",
       [](RawClient& c, Int port) {
         ASSERT_EQ(c.open(port).size(), 38u);
         ASSERT_TRUE(c.write(c.encipher(Bytes{5, 0, 1})));  // the version's prefix and 2 of its 5 bytes
       },
       "closed: a message unfinished "},
      {"silent", [](RawClient& c, Int port) { ASSERT_EQ(c.open(port).size(), 38u); }, "closed: silent for "},
  };
  Int session = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RawClient c;
    k.act(c, server.port());
    session++;
    EXPECT_TRUE(c.closedByClient());
    EXPECT_TRUE(server.waitLog("[" + std::to_string(session) + "] " + k.reason)) << server.log();
  }
  // A client that answers keeps its session past every time-out.
  RawClient busy;
  ASSERT_EQ(busy.open(server.port()).size(), 38u);
  ASSERT_TRUE(busy.version());
  for (Int i = 0; i < 4; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(busy.sendMessage({6}));  // a ping's answer is heard like any other message
  }
  EXPECT_TRUE(busy.session());
}
