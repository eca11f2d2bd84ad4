// What one peer may cost the local world server: a client that does not
// read, a message announced larger than its stage takes, and connections
// that stay silent or stall, each closed with its reason while the others
// are served.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <filesystem>

#include "avatar_window.h"
#include "raw_client.h"
#include "world_server_process.h"

using namespace ZR;
using namespace ZR::Test;

namespace {

// A global chat line (14 {u8 type 1, 3 colour bytes, Str sender, Str text}).
Bytes GlobalLine(const std::u16string& text) {
  return Cat(Cat(Bytes{14, 1, 0, 0, 0}, StrField(u"")), StrField(text.c_str()));
}

// A local line as a client sends it (type 0, no sender) and as the server
// relays it (its sender the avatar's name).
Bytes LocalLine(const char16_t* text) { return Cat(Cat(Bytes{14, 0, 0, 0, 0}, StrField(u"")), StrField(text)); }
Bytes RelayedLine(const char16_t* sender, const char16_t* text) {
  return Cat(Cat(Bytes{14, 0, 0, 0, 0}, StrField(sender)), StrField(text));
}

// The last statistics line of a session: {messages sent, writes}; {-1, -1}
// when it has none.
std::pair<Long, Long> SentAndWrites(const std::string& log, Int session) {
  std::string head = "[" + std::to_string(session) + "] sent ";
  size_t at = log.rfind(head);
  if (at == std::string::npos) return {-1, -1};
  long long messages = -1, writes = -1;
  std::sscanf(log.c_str() + at + head.size(), "%lld messages in %lld writes", &messages, &writes);
  return {messages, writes};
}


} // namespace

// A client that never reads fills its queue with the lines of another: past
// the cap its session is closed and logged, while the writer goes on being
// served.
TEST(WorldServerLimits, AClientThatDoesNotReadIsClosedPastItsQueueCap) {
  // Lines longer than a chat line may be, as fast as they go: the queue's cap is what is tried.
  WorldServerProcess server(ServerOptions().openSignup().limit("--queue-cap", 256 * 1024).limit("--chat-length", 0).limit("--chat-rate", 0));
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
  EXPECT_EQ(talker.nextStarting({35}), Cat(Cat(Bytes{35}, StrField(u"Band")), Bytes{1})) << "the writer is still answered";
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
// no greeting, a greeting and then no version, a version and then no
// session (the greeting's time covers all three: no person acts before the
// log-in), a message begun and not finished, a session that says nothing
// (not even a ping's answer). A session that answers is kept, its pings
// counted: one line at the first, the count at its close. The time-outs
// leave the test's client most of a second for each step it must take in
// time, which a busy machine may hold it back for.
TEST(WorldServerLimits, IdleAndStalledConnectionsAreTimedOut) {
  WorldServerProcess server(ServerOptions()
                                .limit("--greeting-timeout", 1000)
                                .limit("--frame-timeout", 1000)
                                .limit("--silence-timeout", 2000));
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
       "closed: no greeting within 1000 ms"},
      {"greeted, then no version", [](RawClient& c, Int port) { ASSERT_EQ(c.open(port).size(), 38u); },
       "closed: no version within 1000 ms"},
      {"a version, then no session",
       [](RawClient& c, Int port) {
         ASSERT_EQ(c.open(port).size(), 38u);
         ASSERT_TRUE(c.version());
       },
       "closed: no session within 1000 ms"},
      {"half a message",
       [](RawClient& c, Int port) {
         ASSERT_EQ(c.open(port).size(), 38u);
         ASSERT_TRUE(c.version());
         ASSERT_TRUE(c.session());
         ASSERT_TRUE(c.write(c.encipher(Bytes{17, 3, 0})));  // a log-in's prefix and 2 of its 17 bytes
       },
       "closed: a message unfinished "},
      {"silent",
       [](RawClient& c, Int port) {
         ASSERT_EQ(c.open(port).size(), 38u);
         ASSERT_TRUE(c.version());
         ASSERT_TRUE(c.session());
       },
       "closed: silent for "},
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
  ASSERT_TRUE(busy.session());
  for (Int i = 0; i < 5; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(busy.sendMessage({6}));  // a ping's answer is heard like any other message
  }
  EXPECT_EQ(busy.login(u"Nobody", u"pw"), (Bytes{3, 0})) << "the session goes on";
  busy.closeClient();
  ASSERT_TRUE(server.waitLog("[6] closed: the link ended")) << server.log();
  std::string log = server.log();
  size_t first = log.find("[6] ping answered; the next are counted, and told when the session closes");
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("[6] ping answered", first + 1), std::string::npos) << "one line, not one a ping";
  EXPECT_NE(log.find("[6] 5 pings answered"), std::string::npos) << log;
}

// A crowd of clients that do not read costs what their queues hold, not a
// core: a session whose socket is full is not written to again until it
// can take more, and while all queues together hold more than their cap
// the session with the largest (of those that do not take what they are
// sent) goes, long before its own cap. The writer is served throughout.
TEST(WorldServerLimits, ClientsThatDoNotReadAreClosedOnceAllQueuesTogetherPassTheirCap) {
  WorldServerProcess server(
      ServerOptions().openSignup().limit("--queue-cap", 8 << 20).limit("--queue-total", 64 * 1024).limit("--chat-length", 0).limit("--chat-rate", 0));
  constexpr Int Idle = 4;
  RawClient idle[Idle], talker;
  Int small = 4096;
  for (Int i = 0; i < Idle; i++) {
    std::u16string name = u"Idle" + std::u16string(1, char16_t(u'a' + i));
    ASSERT_TRUE(idle[i].enter(server.port(), name.c_str()));
    ASSERT_EQ(setsockopt(idle[i].fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)), 0);
  }
  ASSERT_TRUE(talker.enter(server.port(), u"Talker"));  // session 5
  const Bytes line = GlobalLine(std::u16string(16000, u'x'));  // 32 KB of text
  auto closed = [&](const std::string& log) { return log.find("while all queues together held") != std::string::npos; };
  for (Int i = 0; i < 400 && !closed(server.log()); i++) ASSERT_TRUE(talker.sendMessage(line));
  ASSERT_TRUE(server.waitLogWhere(closed)) << server.log();
  std::string log = server.log();
  EXPECT_NE(log.find(", above their cap of 65536"), std::string::npos) << log;
  EXPECT_EQ(log.find("above the cap of 8388608"), std::string::npos) << "no session reached its own cap";
  EXPECT_NE(log.find("xxx\"... (16000 characters)"), std::string::npos) << "a long line logged by its beginning";
  EXPECT_EQ(log.find("[5] closed"), std::string::npos) << log;
  talker.sendMessage(Cat(Bytes{35}, StrField(u"Band")));
  EXPECT_EQ(talker.nextStarting({35}, 2000), Cat(Cat(Bytes{35}, StrField(u"Band")), Bytes{1})) << "the writer is still answered";
}

// Unfinished messages together are bounded: past their cap the session
// whose message began first is closed, and the others keep theirs.
TEST(WorldServerLimits, UnfinishedMessagesTogetherAreBoundedOldestFirst) {
  WorldServerProcess server(ServerOptions().openSignup().limit("--frames-total", 64 * 1024));
  RawClient c[3];
  const char16_t* names[] = {u"Slowa", u"Slowb", u"Slowc"};
  for (Int i = 0; i < 3; i++) ASSERT_TRUE(c[i].enter(server.port(), names[i]));
  // The server's own count of what unfinished messages hold (SIGUSR1).
  auto holding = [&](Long bytes) {
    std::string text = ", " + std::to_string(bytes) + " bytes of unfinished messages";
    return server.waitLogWhere([&](const std::string& log) {
      if (log.find(text) != std::string::npos) return true;
      server.signal(SIGUSR1);
      return false;
    }, 10000);
  };
  // Each announces 40,000 bytes and sends 30,000 of them: two hold 60,000,
  // the third takes all three past 65,536.
  for (Int i = 0; i < 3; i++) {
    Bytes part = Cat(Prefix(40000), Bytes(30000, 0x10));
    ASSERT_TRUE(c[i].write(c[i].encipher(part)));
    if (i < 2) {
      ASSERT_TRUE(holding(30000 * (i + 1))) << server.log();  // in before the next one's
    }
  }
  EXPECT_TRUE(server.waitLog("[1] closed: a message unfinished ")) << server.log();
  EXPECT_TRUE(server.waitLog("bytes of it held while unfinished messages together held ")) << server.log();
  EXPECT_TRUE(server.waitLog(", above their cap of 65536")) << server.log();
  EXPECT_TRUE(holding(60000)) << server.log();
  std::string log = server.log();
  EXPECT_EQ(log.find("[2] closed"), std::string::npos) << log;
  EXPECT_EQ(log.find("[3] closed"), std::string::npos) << log;
}

// At the descriptor limit the server neither spins on its listener (a
// failed accept leaves the listener readable) nor stops serving: it counts
// few passes while idle, answers the sessions it has, and takes the
// waiting connections once a session closes.
TEST(WorldServerLimits, AtTheDescriptorLimitTheServerWaitsAndStillServes) {
  WorldServerProcess server(ServerOptions().openSignup());
  RawClient player;
  ASSERT_TRUE(player.enter(server.port(), u"Player"));  // session 1
  // What the player asks at the limit it asks once before: the sanitizers'
  // type check of a call it has not seen needs a pipe, which the limit
  // would refuse (a false report), and a seen one is remembered.
  player.sendMessage(Cat(Bytes{35}, StrField(u"Band")));
  ASSERT_EQ(player.nextStarting({35}), Cat(Cat(Bytes{35}, StrField(u"Band")), Bytes{1}));
  // A few descriptors above what the server holds now.
  Int open = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(server.processId()) + "/fd")) {
    (void)entry;
    open++;
  }
  rlimit low{rlim_t(open + 4), rlim_t(open + 4)};
  ASSERT_EQ(prlimit(pid_t(server.processId()), RLIMIT_NOFILE, &low, nullptr), 0);
  constexpr Int Crowd = 12;
  RawClient crowd[Crowd];
  for (RawClient& c : crowd) ASSERT_TRUE(c.connect(false, server.port()));
  ASSERT_TRUE(server.waitLog("a connection can not be taken")) << server.log();

  auto passes = [&] {
    size_t before = server.log().size();
    server.signal(SIGUSR1);
    long long n = -1;
    server.waitLogWhere([&](const std::string& log) {
      size_t at = log.find("passes ", before);
      return at != std::string::npos && std::sscanf(log.c_str() + at, "passes %lld", &n) == 1;
    });
    return Long(n);
  };
  Long first = passes();
  auto began = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(1));  // a window to count in, not a wait for the server
  Long last = passes();
  Dbl seconds = std::chrono::duration<Dbl>(std::chrono::steady_clock::now() - began).count();
  ASSERT_GE(first, 0);
  // Idle, a pass ends at its 50 ms wait or at a retry of the listener (every 250 ms);
  // a spinning server counts thousands.
  EXPECT_LT(Dbl(last - first) / seconds, 200.0) << (last - first) << " passes in " << seconds << " s";

  player.sendMessage(Cat(Bytes{35}, StrField(u"Band")));
  EXPECT_EQ(player.nextStarting({35}), Cat(Cat(Bytes{35}, StrField(u"Band")), Bytes{1})) << "the session is served";
  // Sessions that end free descriptors: the connections still waiting get their greeting.
  Int greeted = 0;
  std::vector<RawClient*> waiting;
  for (RawClient& c : crowd) {
    if (c.readSome(38).size() == 38) greeted++;
    else waiting.push_back(&c);
  }
  ASSERT_FALSE(waiting.empty()) << "the limit held some back";
  for (RawClient& c : crowd) {
    if (std::find(waiting.begin(), waiting.end(), &c) == waiting.end()) c.closeClient();
  }
  // Each one greeted and closed in turn frees the descriptor the next needs.
  for (RawClient* c : waiting) {
    EXPECT_EQ(c->read(38).size(), 38u) << "a waiting connection is greeted\n" << server.log();
    c->closeClient();
  }
  EXPECT_GT(greeted, 0) << server.log();
}

// With no cap of sessions not in the world, the descriptor limit is what
// holds a newcomer back: a connection that can not be taken for want of a
// descriptor gets the place held longest in the avatar window, once that
// was held the log-in deadline's length since its log-in.
TEST(WorldServerLimits, AtTheDescriptorLimitAWaitingConnectionTakesThePlaceHeldLongestInTheAvatarWindow) {
  WorldServerProcess server(ServerOptions()
                                .openSignup()
                                .limit("--unlogged-cap", 0)
                                .limit("--login-timeout", 1500)
                                .limit("--avatar-timeout", 600000));
  // What the server does at the limit it does once before (see above): a
  // player logs in, makes its avatar, enters and leaves.
  {
    RawClient primer;
    ASSERT_NO_FATAL_FAILURE(IntoTheAvatarWindow(primer, server.port(), u"Primer"));
    Bytes world = primer.createCharacter(u"Primer");
    ASSERT_FALSE(world.empty()) << server.log();
    ASSERT_EQ(world[0], 6) << "in the world";
  }
  ASSERT_TRUE(server.waitLog("[1] closed")) << server.log();
  RawClient oldest, younger, newcomer;
  ASSERT_NO_FATAL_FAILURE(IntoTheAvatarWindow(oldest, server.port(), u"Oldest"));  // answered: the primer's descriptor is given back by then
  // One descriptor left: the limit at the second free number (the table
  // has holes, and a pipe high above).
  std::set<Int> used;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(server.processId()) + "/fd"))
    used.insert(std::stoi(entry.path().filename().string()));
  Int limit = 0;
  for (Int fd = 0, free = 0; !limit; fd++)
    if (!used.count(fd) && ++free == 2) limit = fd;
  rlimit low{rlim_t(limit), rlim_t(limit)};
  ASSERT_EQ(prlimit(pid_t(server.processId()), RLIMIT_NOFILE, &low, nullptr), 0);
  ASSERT_NO_FATAL_FAILURE(IntoTheAvatarWindow(younger, server.port(), u"Younger"));
  ASSERT_TRUE(newcomer.connect(false, server.port()));
  ASSERT_TRUE(server.waitLog("a connection can not be taken")) << server.log();
  ASSERT_TRUE(server.waitLog("[4] connected")) << server.log();
  std::string log = server.log();
  ASSERT_NO_FATAL_FAILURE(GaveItsPlaceBeforeTaken(log, 2, 4, 1500, "while a connection waited (no descriptor left)"));
  EXPECT_EQ(log.find("[3] closed"), std::string::npos) << log;
  EntersTheWorld(newcomer, server, u"Newcomer");
}

// What one pass of the server sends to one session leaves in one write, in
// the order each sender said it. The server is held (SIGSTOP) while three
// neighbours each say two lines, so that its next pass reads all six; the
// listener's statistics (SIGUSR1) then count six messages more in one write
// more. A ping that falls due in that pass rides in the same write.
TEST(WorldServerCrowd, WhatOnePassSendsToASessionLeavesInOneWriteInSendersOrder) {
  WorldServerProcess server(ServerOptions().openSignup());
  RawClient ear;
  ASSERT_TRUE(ear.enter(server.port(), u"Ear"));  // session 1
  const char16_t* names[] = {u"Anna", u"Bert", u"Cleo"};
  RawClient talkers[3];
  Int on = 1;  // each line leaves at once, as the client's do: none waits for an acknowledgement
  for (Int i = 0; i < 3; i++) {
    ASSERT_TRUE(talkers[i].enter(server.port(), names[i]));
    ASSERT_EQ(setsockopt(talkers[i].fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)), 0);
  }
  while (!ear.readMessage(300).empty()) {}  // the introductions and whatever else the entries brought

  auto statistics = [&] {
    size_t lines = 0;
    for (size_t at = 0; (at = server.log().find("[1] sent ", at)) != std::string::npos; at++) lines++;
    server.signal(SIGUSR1);
    for (Int waited = 0; waited < 5000; waited += 5) {
      std::string log = server.log();
      size_t now = 0;
      for (size_t at = 0; (at = log.find("[1] sent ", at)) != std::string::npos; at++) now++;
      if (now > lines) return SentAndWrites(log, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::pair<Long, Long>{-1, -1};
  };

  // A pass the signal happens to stop half-way reads the rest of the lines
  // in the next: such a round is tried again.
  Bool one_write = false;
  for (Int round = 0; round < 3 && !one_write; round++) {
    SCOPED_TRACE(round);
    auto [messages0, writes0] = statistics();
    ASSERT_GE(messages0, 0) << server.log();
    server.signal(SIGSTOP);
    for (Int i = 0; i < 3; i++)
      for (const char16_t* text : {u"first", u"second"}) ASSERT_TRUE(talkers[i].sendMessage(LocalLine(text)));
    server.signal(SIGCONT);

    std::vector<Bytes> heard;
    Int pings = 0;
    while (heard.size() < 6) {
      Bytes m = ear.readMessage();
      ASSERT_FALSE(m.empty()) << "heard " << heard.size() << " of the 6 lines";
      if (m == Bytes{10}) pings++;
      else heard.push_back(m);
    }
    for (Int i = 0; i < 3; i++) {
      std::vector<Bytes> said;
      for (const Bytes& m : heard)
        if (m == RelayedLine(names[i], u"first") || m == RelayedLine(names[i], u"second")) said.push_back(m);
      EXPECT_EQ(said, (std::vector<Bytes>{RelayedLine(names[i], u"first"), RelayedLine(names[i], u"second")}))
          << "each sender's lines, in its order";
    }
    auto [messages1, writes1] = statistics();
    EXPECT_EQ(messages1 - messages0, 6 + pings);
    one_write = writes1 - writes0 == 1;
  }
  EXPECT_TRUE(one_write) << server.log();
}
