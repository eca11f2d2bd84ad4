// What one logged-in client may make the local world server do: each
// session is served in turns, its messages are held to rates, sizes and
// counts, a connection has a deadline to log in, what it is sent comes
// back to the system, and the log grows by what is worth reading, not by
// what a peer repeats. Each bound is set low by its option.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include "client/wire_bytes.h"
#include "game/quest/quest_stream.h"
#include "raw_client.h"
#include "world_server_process.h"

using namespace ZR;
using namespace ZR::Test;

namespace {

Bytes Line(Byte type, const std::u16string& text) {
  return Cat(Cat(Bytes{14, type, 0, 0, 0}, StrField(u"")), StrField(text.c_str()));
}
Bytes NameCheck(const char16_t* name) { return Cat(Bytes{35}, StrField(name)); }
// A sound ball (catalogue item 3) made by the client under key 4.
Bytes NewBall(Flt x, Flt z) { return Cat(Cat(Cat(Bytes{18, 12}, NetId(4)), U32(3)), Cat(At(x, 3, z), Bytes{128, 128})); }
// A state: the position, and the rest of the record zeroed.
Bytes State() { return Cat(Cat(Bytes{11}, At(0, 3, 0)), Bytes(6, 0)); }

// A quest save (16/2): a start at NPC 3 linked to an end.
Bytes QuestSave(const char16_t* name) {
  questData q;
  q.name = name;
  questObjectData& start = q.objects.New();
  start.type = questStart, start.inlets = 0, start.outlets = 1, start.id = 0;
  start.start.questGiver = 3;
  questObjectData& end = q.objects.New();
  end.type = questEnd, end.inlets = 1, end.outlets = 0, end.id = 1;
  q.links.New() = {0, 0, 1, 0};
  File f;
  f.writeMem();
  q.write(f, false);
  return Cat(Bytes{16, 2}, BytesOf(f));
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

} // namespace

// A client that floods the server with messages that cost nothing to
// answer (or any process with datagrams) is served in turns: the others'
// questions are answered while the flood goes on, and a stop asked for
// meanwhile ends the server.
TEST(WorldServerBounds, AFloodIsServedInTurnsAndAStopEndsTheServer) {
  for (Bool datagrams : {false, true}) {
    SCOPED_TRACE(datagrams ? "datagrams" : "messages");
    WorldServerProcess server(ServerOptions().openSignup().limit("--turn-messages", 4).limit("--turn-datagrams", 4));
    RawClient flooder, honest;
    ASSERT_TRUE(flooder.enter(server.port(), u"Flooder"));
    ASSERT_TRUE(honest.enter(server.port(), u"Honest"));
    std::atomic<Bool> going{true};
    std::atomic<Long> sent{0};
    std::thread flood([&] {
      const Bytes statistic = Cat(Bytes{34, 16}, U32(1));  // a counter: no answer, no log line
      RawUdp junk;
      while (going) {
        if (datagrams) junk.sendTo(flooder.server_udp_port, Bytes{9, 9, 9});
        else if (!flooder.sendMessage(statistic)) break;
        sent++;
      }
    });
    struct Ends {
      std::atomic<Bool>& going;
      std::thread& flood;
      ~Ends() {
        going = false;
        flood.join();
      }
    } ends{going, flood};
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         sent < 1000 && std::chrono::steady_clock::now() < end;)
      std::this_thread::yield();
    ASSERT_GE(sent.load(), 1000) << "the flood began";
    for (Int i = 0; i < 3; i++) {
      honest.sendMessage(NameCheck(u"Band"));
      EXPECT_EQ(honest.nextStarting({35}), Cat(NameCheck(u"Band"), Bytes{1})) << "answered during the flood";
    }
    EXPECT_EQ(server.stop(), 0) << "the stop ends the server under the flood";
  }
}

// Past its rate a kind of message is dropped and counted: one line at the
// first drop, the counts when the session closes.
TEST(WorldServerBounds, MessagesPastTheirRateAreDroppedAndCounted) {
  struct Case {
    const char* option;
    Bytes message;
    const char* kind;
  } cases[] = {
      {"--chat-rate", Line(1, u"hello"), "chat lines"},
      {"--state-rate", State(), "states"},
      {"--check-rate", NameCheck(u"Band"), "name checks"},
      {"--item-list-rate", Bytes{18, 23}, "item list requests"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    WorldServerProcess server(ServerOptions().openSignup().limit(k.option, 1));
    {
      RawClient c;
      ASSERT_TRUE(c.enter(server.port(), u"Sender"));
      for (Int i = 0; i < 60; i++) ASSERT_TRUE(c.sendMessage(k.message));
      EXPECT_TRUE(server.waitLog(std::string("[1] ") + k.kind + " past the rate of 1 a second are dropped")) << server.log();
    }
    ASSERT_TRUE(server.waitLog("[1] closed")) << server.log();
    std::string log = server.log();
    size_t at = log.find("[1] dropped past its rates: ");
    ASSERT_NE(at, std::string::npos) << log;
    long long n = 0;
    char what[64] = {};
    ASSERT_EQ(std::sscanf(log.c_str() + at, "[1] dropped past its rates: %lld %63[a-z ]", &n, what), 2) << log;
    EXPECT_GT(n, 0);
    EXPECT_EQ(std::string(what).rfind(k.kind, 0), 0u) << what;
  }
}

// A chat line longer than the chat window sends closes its sender; one of
// the limit's length goes through. A long text in the log is its beginning
// and its length.
TEST(WorldServerBounds, AChatLineAboveItsLengthClosesItsSender) {
  WorldServerProcess server(ServerOptions().openSignup().limit("--chat-length", 300));
  RawClient talker, reader;
  ASSERT_TRUE(talker.enter(server.port(), u"Talker"));
  ASSERT_TRUE(reader.enter(server.port(), u"Reader"));
  talker.sendMessage(Line(1, std::u16string(300, u'y')));
  EXPECT_EQ(reader.nextStarting({14}), Cat(Cat(Bytes{14, 1, 0, 0, 0}, StrField(u"Talker")), StrField(std::u16string(300, u'y').c_str())));
  EXPECT_TRUE(server.waitLog("yyy\"... (300 characters)")) << server.log();
  talker.sendMessage(Line(1, std::u16string(301, u'z')));
  EXPECT_TRUE(server.waitLog("[1] closed: a chat line of 301 characters, above the 300 a line may have")) << server.log();
}

// Items one account made, and items in one dome, are counted: past either
// bound a new item is dropped with its reason, and nobody hears of it.
TEST(WorldServerBounds, ItemsPerAccountAndPerDomeAreBounded) {
  WorldServerProcess server(ServerOptions()
                                .openSignup()
                                .limit("--items-per-account", 3));
  RawClient ann;
  ASSERT_TRUE(ann.enter(server.port(), u"Ann"));
  for (Int i = 0; i < 3; i++) ann.sendMessage(NewBall(300 + Flt(i), 300));
  ann.sendMessage(NewBall(310, 300));
  EXPECT_TRUE(server.waitLog("[1] msgItem/12 dropped: the account's players made 3 items, the most it may have")) << server.log();
  EXPECT_EQ(Count(server.log(), "made under key 4"), 3u) << server.log();
  // In her dome, her items are bounded by the dome's count.
  WorldServerProcess domed(ServerOptions().openSignup().dome("Ann,100,3,100").limit("--items-per-dome", 2));
  RawClient owner;
  ASSERT_TRUE(owner.enter(domed.port(), u"Ann"));
  for (Int i = 0; i < 3; i++) owner.sendMessage(NewBall(100 + Flt(i), 100));
  EXPECT_TRUE(domed.waitLog("[1] msgItem/12 dropped: dome 8192 holds 2 items, the most it may")) << domed.log();
  EXPECT_EQ(Count(domed.log(), "made under key 4"), 2u) << domed.log();
}

// The item list goes as the client reads it: a world whose list is many
// times a session's queue cap still lets a newcomer in, with every item.
TEST(WorldServerBounds, TheItemListAtEntryGoesAsTheClientReads) {
  ServerOptions options = ServerOptions().openSignup().limit("--queue-cap", 4096);
  constexpr Int Items = 600;  // about 27 bytes each: four times the cap
  for (Int i = 0; i < Items; i++) options.item("8,3," + std::to_string(400 + i) + ",3,400,0.5,0.5");
  WorldServerProcess server(options);
  RawClient c;
  ASSERT_TRUE(c.enter(server.port(), u"Newcomer"));
  Int items = 0;
  while (items < Items) {
    Bytes m = c.next();
    if (m.empty()) break;
    items += m.size() > 2 && m[0] == 18 && m[1] == 12;
  }
  EXPECT_EQ(items, Items) << server.log();
  EXPECT_EQ(server.log().find("[1] closed"), std::string::npos) << server.log();
}

// A connection that never logs in is closed at the deadline whatever it
// sends meanwhile, and gets no pings; while the cap of such sessions is
// reached, a new connection waits for its greeting until one of them goes.
TEST(WorldServerBounds, ConnectionsHaveADeadlineToLogInAndTheirNumberIsCapped) {
  WorldServerProcess server(ServerOptions().openSignup().limit("--login-timeout", 1500).limit("--unlogged-cap", 2));
  RawClient first, second, third;
  ASSERT_EQ(first.open(server.port()).size(), 38u);
  ASSERT_TRUE(first.version());
  ASSERT_EQ(second.open(server.port()).size(), 38u);
  ASSERT_TRUE(server.waitLog("[2] connected")) << server.log();
  ASSERT_TRUE(third.connect(false, server.port()));
  // The first answers pings it is not sent: its messages do not keep it.
  for (Int i = 0; i < 200 && server.log().find("[1] closed") == std::string::npos; i++) {
    ASSERT_TRUE(first.sendMessage({6}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(server.waitLog("[1] closed: not logged in within 1500 ms")) << server.log();
  ASSERT_TRUE(server.waitLog("[3] connected")) << server.log();
  std::string log = server.log();
  EXPECT_GT(log.find("[3] connected"), log.find("[1] closed")) << "the third was not taken while two waited\n" << log;
  // Once one went, the third is greeted and logs in.
  EXPECT_EQ(third.greet().size(), 38u) << server.log();
  ASSERT_TRUE(third.version());
  ASSERT_TRUE(third.session());
  EXPECT_EQ(third.login(u"Third", u"pw"), (Bytes{3, 6})) << server.log();
}

// Lines one session causes pass at the log's rate; the others are counted,
// and the count is written when the session closes. So are the datagrams',
// and those of all connections not logged in together (written when the
// server stops).
TEST(WorldServerBounds, TheLogCountsWhatOneSourceRepeats) {
  WorldServerProcess server(ServerOptions().openSignup().limit("--log-rate", 1));
  {
    RawClient c;
    ASSERT_TRUE(c.enter(server.port(), u"Noisy"));
    for (Int i = 0; i < 200; i++) c.sendMessage(Cat(Bytes{18, 26}, U32(5000)));  // a blueprint of no item
    c.sendMessage(NameCheck(u"Band"));
    ASSERT_FALSE(c.nextStarting({35}).empty());
    RawUdp junk;
    for (Int i = 0; i < 200; i++) junk.sendTo(c.server_udp_port, Bytes{9, 9, 9});
  }
  for (Int i = 0; i < 40; i++) {
    RawClient again;  // a peer that connects again and again
    ASSERT_EQ(again.open(server.port()).size(), 38u);
    ASSERT_TRUE(again.version());
  }
  ASSERT_TRUE(server.waitLog("[1] closed")) << server.log();
  server.stop();
  std::string log = server.log();
  EXPECT_LT(Count(log, "blueprint of item 5000 dropped"), 100u) << log;
  EXPECT_NE(log.find("[1] "), std::string::npos);
  EXPECT_NE(log.find(" log lines left out (past the log's rate)"), std::string::npos) << log;
  EXPECT_LT(Count(log, "ignored: not a session datagram"), 100u) << log;
  EXPECT_NE(log.find("datagrams: "), std::string::npos) << log;
  EXPECT_LT(Count(log, "version 1 accepted"), 40u) << log;
  EXPECT_NE(log.find("sessions not logged in: "), std::string::npos) << log;
}

// Sign-ups and the other account requests are counted per connection: past
// the bound the connection is closed with its reason.
TEST(WorldServerBounds, AccountRequestsPerConnectionAreBounded) {
  WorldServerProcess server(ServerOptions().limit("--account-requests", 2));
  RawClient c;
  ASSERT_EQ(c.open(server.port()).size(), 38u);
  ASSERT_TRUE(c.version());
  ASSERT_TRUE(c.session());
  auto signUp = [](const char16_t* name) {
    return Cat(Cat(Cat(Bytes{45, 0}, StrField(name)), StrField((std::u16string(name) + u"@y.z").c_str())),
               StrField(u"Secret123"));
  };
  EXPECT_EQ(c.ask(signUp(u"First")), (Bytes{45, 3}));
  EXPECT_EQ(c.ask(signUp(u"Second")), (Bytes{45, 3}));
  c.sendMessage(signUp(u"Third"));
  EXPECT_TRUE(server.waitLog("[1] closed: more than 2 account requests on one connection")) << server.log();
  EXPECT_EQ(server.log().find("\"Third\""), std::string::npos) << "the third was not made";
}

// A quest's name has a length, and an account a number of quests: past
// either the save is refused with its reason, and the session goes on.
TEST(WorldServerBounds, QuestNamesAndQuestsPerAccountAreBounded) {
  WorldServerProcess server(
      ServerOptions().openSignup().limit("--quest-name-length", 8).limit("--quests-per-account", 2));
  RawClient c;
  ASSERT_TRUE(c.enter(server.port(), u"Writer"));
  struct Case {
    const char16_t* name;
    const char* log;
  } cases[] = {
      {u"Eightchr", "[1] quest 1 \"Eightchr\" saved"},
      {u"NineChars", "[1] msgQuest/2 dropped: \"NineChars\": a name of 9 characters, above the 8 a quest's name may have"},
      {u"Second", "[1] quest 2 \"Second\" saved"},
      {u"Third", "[1] msgQuest/2 dropped: \"Third\": the account keeps 2 quests, the most it may"},
  };
  for (const Case& k : cases) {
    c.sendMessage(QuestSave(k.name));
    EXPECT_TRUE(server.waitLog(k.log)) << server.log();
  }
  EXPECT_EQ(server.log().find("closed"), std::string::npos) << server.log();
}

// A session whose queue passes its cap is closed with what its queue held
// when it was judged, above the cap, however much its socket took after.
TEST(WorldServerBounds, AQueueIsJudgedOnWhatItHolds) {
  WorldServerProcess server(
      ServerOptions().openSignup().limit("--queue-cap", 64 * 1024).limit("--chat-rate", 0).limit("--chat-length", 0));
  RawClient idle, talker;
  ASSERT_TRUE(idle.enter(server.port(), u"Idle"));
  Int small = 4096;
  ASSERT_EQ(setsockopt(idle.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small)), 0);
  ASSERT_TRUE(talker.enter(server.port(), u"Talker"));
  const Bytes line = Line(1, std::u16string(8000, u'x'));
  for (Int i = 0; i < 2000 && server.log().find("[1] closed") == std::string::npos; i++) ASSERT_TRUE(talker.sendMessage(line));
  ASSERT_TRUE(server.waitLog("[1] closed: it does not read: ")) << server.log();
  std::string log = server.log();
  long long held = 0;
  ASSERT_EQ(std::sscanf(log.c_str() + log.find("[1] closed: it does not read: "), "[1] closed: it does not read: %lld", &held), 1);
  EXPECT_GT(held, 64 * 1024) << log;
}
