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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include "client/wire_bytes.h"
#include "game/quest/quest_stream.h"
#include "avatar_window.h"
#include "raw_client.h"
#include "tools/world_server/world_server.h"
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

// A quest save (16/2): a start at NPC 3, with the text it says once
// completed, linked to an end.
Bytes QuestSave(const char16_t* name, const std::u16string& completed = u"") {
  questData q;
  q.name = name;
  questObjectData& start = q.objects.New();
  start.type = questStart, start.inlets = 0, start.outlets = 1, start.id = 0;
  start.start.questGiver = 3;
  start.start.completedText = completed.c_str();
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

// A witness of the log-in deadline: a connection taken now that stops
// before its log-in, closed at that deadline. Once it is, every session
// that logged in before it was taken has been in the avatar window longer.
void LogInDeadlinePassed(const WorldServerProcess& server, RawClient& witness, Int number, Int deadline_ms) {
  ASSERT_EQ(witness.open(server.port()).size(), 38u);
  ASSERT_TRUE(witness.version());
  ASSERT_TRUE(witness.session());
  ASSERT_TRUE(server.waitLog("[" + std::to_string(number) + "] closed: not in the world within " +
                             std::to_string(deadline_ms) + " ms"))
      << server.log();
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
      {"--emote-rate", Bytes{25, 1}, "emotes and dances"},
      {"--emote-rate", Bytes{43}, "emotes and dances"},
      {"--appearance-rate", Bytes{47, 1, 0, 0, 0, 0}, "appearances"},
      {"--group-rate", Cat(Bytes{36}, StrField(u"no")), "group requests"},  // not a group name: refused
      {"--group-rate", Cat(Bytes{40}, U32(99)), "group requests"},          // a group it is not in
      {"--item-rate", Cat(Cat(Bytes{18, 20}, NetId(5000)), Bytes{0}), "item messages"},  // the lock of no item
      {"--request-rate", Bytes{16, 0}, "requests"},                                      // its quest list
      {"--request-rate", Cat(Bytes{17, 7}, NetId(5000)), "requests"},                    // the removal of no dome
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

// Items one account made, items in one dome and items in the world are
// counted, and new items of all players a second: past any bound a new
// item is dropped with its reason, and nobody hears of it.
TEST(WorldServerBounds, ItemsPerAccountPerDomeAndInAllAreBounded) {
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
  // Many accounts together are bounded by the world's count.
  WorldServerProcess world(ServerOptions().openSignup().limit("--items-total", 3));
  RawClient bo, cy;
  ASSERT_TRUE(bo.enter(world.port(), u"Bo"));
  ASSERT_TRUE(cy.enter(world.port(), u"Cy"));
  for (Int i = 0; i < 2; i++) bo.sendMessage(NewBall(300 + Flt(i), 300));
  ASSERT_TRUE(world.waitLog("[1] item 4097 ")) << world.log();
  for (Int i = 0; i < 2; i++) cy.sendMessage(NewBall(300 + Flt(i), 310));
  EXPECT_TRUE(world.waitLog("[2] msgItem/12 dropped: the world holds 3 items, the most it may")) << world.log();
  EXPECT_EQ(Count(world.log(), "made under key 4"), 3u) << world.log();
  // ... and by how many they make a second together.
  WorldServerProcess paced(ServerOptions().openSignup().limit("--new-item-rate", "0.1"));  // a burst of one
  RawClient di, ed;
  ASSERT_TRUE(di.enter(paced.port(), u"Di"));
  ASSERT_TRUE(ed.enter(paced.port(), u"Ed"));
  di.sendMessage(NewBall(300, 300));
  ASSERT_TRUE(paced.waitLog("[1] item 4096 ")) << paced.log();
  ed.sendMessage(NewBall(300, 310));
  EXPECT_TRUE(paced.waitLog("[2] msgItem/12 dropped: more than 0.1 new items a second in all")) << paced.log();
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

// A connection that does not enter the world is closed at the deadline
// counted from its acceptance, whatever it sends meanwhile, before its
// log-in or logged in with an avatar and not entering, and gets no pings;
// while the cap of such sessions is reached, a new connection waits for its
// greeting until one of them goes.
TEST(WorldServerBounds, ConnectionsHaveADeadlineToEnterAndTheirNumberIsCapped) {
  for (Bool logged_in : {false, true}) {
    SCOPED_TRACE(logged_in ? "logged in with an avatar" : "not logged in");
    WorldServerProcess server(ServerOptions()
                                  .openSignup()
                                  .accounts("account={name=Bea password=pw avatar=Bea}")
                                  .limit("--login-timeout", 1500)
                                  .limit("--unlogged-cap", 2));
    RawClient first, second, third;
    ASSERT_EQ(first.open(server.port()).size(), 38u);
    ASSERT_TRUE(first.version());
    ASSERT_TRUE(first.session());
    if (logged_in) {
      ASSERT_EQ(first.login(u"Bea", u"pw"), (Bytes{3, 2})) << "logged in, its avatar made";
    }
    ASSERT_EQ(second.open(server.port()).size(), 38u);
    ASSERT_TRUE(server.waitLog("[2] connected")) << server.log();
    ASSERT_TRUE(third.connect(false, server.port()));
    // The first answers pings it is not sent: its messages do not keep it.
    for (Int i = 0; i < 200 && server.log().find("[1] closed") == std::string::npos; i++) {
      ASSERT_TRUE(first.sendMessage({6}));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(server.waitLog("[1] closed: not in the world within 1500 ms")) << server.log();
    ASSERT_TRUE(server.waitLog("[3] connected")) << server.log();
    std::string log = server.log();
    EXPECT_GT(log.find("[3] connected"), log.find("[1] closed")) << "the third was not taken while two waited\n" << log;
    // Once one went, the third is greeted and enters.
    EXPECT_EQ(third.greet().size(), 38u) << server.log();
    ASSERT_TRUE(third.version());
    ASSERT_TRUE(third.session());
    EXPECT_EQ(third.login(u"Third", u"pw"), (Bytes{3, 6})) << server.log();
    third.next();  // the statistics record
    EXPECT_EQ(third.createCharacter(u"Third")[0], 6) << server.log();
  }
}

// A player choosing a look and a name in the avatar window is not held to
// the log-in deadline: with nobody waiting to be taken it outlives it, then
// makes its avatar and enters. One that makes none is closed at the avatar
// deadline, counted from its log-in.
TEST(WorldServerBounds, TheAvatarWindowHasADeadlineOfItsOwnFromTheLogIn) {
  WorldServerProcess server(ServerOptions().openSignup().limit("--login-timeout", 1000).limit("--avatar-timeout", 8000));
  RawClient chooser, idler, witness;
  ASSERT_NO_FATAL_FAILURE(IntoTheAvatarWindow(chooser, server.port(), u"Chooser"));
  ASSERT_NO_FATAL_FAILURE(IntoTheAvatarWindow(idler, server.port(), u"Idler"));
  ASSERT_NO_FATAL_FAILURE(LogInDeadlinePassed(server, witness, 3, 1000));
  std::string log = server.log();
  EXPECT_EQ(log.find("[1] closed"), std::string::npos) << log;
  EXPECT_EQ(log.find("[2] closed"), std::string::npos) << log;
  Bytes world = chooser.createCharacter(u"Chooser");
  ASSERT_FALSE(world.empty()) << server.log();
  EXPECT_EQ(world[0], 6) << "in the world";
  EXPECT_TRUE(server.waitLog("[1] entered the world as \"Chooser\"")) << server.log();
  EXPECT_TRUE(server.waitLog("[2] closed: no avatar made within 8000 ms of its log-in")) << server.log();
}

// While a connection waits behind the full cap, the session held longest
// in the avatar window, for the log-in deadline's length or more since its
// log-in, is closed for it with the reason; the others keep their places,
// and the newcomer enters.
TEST(WorldServerBounds, AWaitingConnectionTakesThePlaceHeldLongestInTheAvatarWindow) {
  WorldServerProcess server(ServerOptions()
                                .openSignup()
                                .limit("--login-timeout", 1500)
                                .limit("--avatar-timeout", 600000)
                                .limit("--unlogged-cap", 3));
  RawClient oldest, younger, witness, fourth, newcomer;
  ASSERT_NO_FATAL_FAILURE(IntoTheAvatarWindow(oldest, server.port(), u"Oldest"));
  ASSERT_NO_FATAL_FAILURE(IntoTheAvatarWindow(younger, server.port(), u"Younger"));
  ASSERT_NO_FATAL_FAILURE(LogInDeadlinePassed(server, witness, 3, 1500));
  // Nobody waited: nobody gave way.
  EXPECT_EQ(server.log().find("closed: held a place"), std::string::npos) << server.log();
  // The cap full again, by a player choosing a look (one silent since its
  // session would give its place first).
  ASSERT_NO_FATAL_FAILURE(IntoTheAvatarWindow(fourth, server.port(), u"Fourth"));
  ASSERT_TRUE(newcomer.connect(false, server.port()));
  ASSERT_TRUE(server.waitLog("[5] connected")) << server.log();
  std::string log = server.log();
  ASSERT_NO_FATAL_FAILURE(GaveItsPlaceBeforeTaken(
      log, 1, 5, 1500, "while a connection waited (the 3 sessions not in the world the cap allows)"));
  EXPECT_EQ(log.find("[2] closed"), std::string::npos) << log;
  EntersTheWorld(newcomer, server, u"Newcomer");
}

// A session that has said nothing since its session message (a client in
// the log-in window, which connects again by itself) gives its place to a
// waiting connection once silent for the log-in idle time; and while one
// is there, a player choosing a look keeps its place, however long held.
TEST(WorldServerBounds, ASessionSilentSinceItsSessionGivesItsPlaceFirst) {
  {
    WorldServerProcess server(ServerOptions().openSignup().limit("--unlogged-cap", 1).limit("--login-idle", 500));
    RawClient silent, newcomer;
    ASSERT_EQ(silent.open(server.port()).size(), 38u);
    ASSERT_TRUE(silent.version());
    ASSERT_TRUE(silent.session());
    ASSERT_TRUE(newcomer.connect(false, server.port()));
    ASSERT_TRUE(server.waitLog("[2] connected")) << server.log();
    std::string log = server.log();
    const std::string line = "[1] closed: held a place ";
    size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_LT(at, log.find("[2] connected")) << log;
    Int held = -1;
    char reason[160] = {};
    ASSERT_EQ(std::sscanf(log.c_str() + at + line.size(), "%d ms without a word since its session %159[^\n]", &held, reason), 2)
        << log;
    EXPECT_GE(held, 500);
    EXPECT_EQ(std::string(reason), "while a connection waited (the 1 sessions not in the world the cap allows)");
    EntersTheWorld(newcomer, server, u"Newcomer");
  }
  WorldServerProcess server(ServerOptions()
                                .openSignup()
                                .limit("--unlogged-cap", 2)
                                .limit("--login-timeout", 1500)
                                .limit("--login-idle", 600000)
                                .limit("--avatar-timeout", 600000));
  RawClient chooser, witness, silent, newcomer;
  ASSERT_NO_FATAL_FAILURE(IntoTheAvatarWindow(chooser, server.port(), u"Chooser"));
  ASSERT_NO_FATAL_FAILURE(LogInDeadlinePassed(server, witness, 2, 1500));  // the chooser may give way from now on
  ASSERT_EQ(silent.open(server.port()).size(), 38u);
  ASSERT_TRUE(silent.version());
  ASSERT_TRUE(silent.session());
  ASSERT_TRUE(newcomer.connect(false, server.port()));
  // The silent one keeps its place until its own deadline; then the
  // newcomer is taken, and the chooser is still there.
  ASSERT_TRUE(server.waitLog("[3] closed: not in the world within 1500 ms")) << server.log();
  ASSERT_TRUE(server.waitLog("[4] connected")) << server.log();
  EXPECT_EQ(server.log().find("[1] closed"), std::string::npos) << server.log();
  Bytes world = chooser.createCharacter(u"Chooser");
  ASSERT_FALSE(world.empty()) << server.log();
  EXPECT_EQ(world[0], 6) << "in the world";
}

// Item edits of all players together are relayed within a total, counted
// by the sessions each goes to: past it an edit is kept and not relayed,
// and once nobody holds the item's lock its kept place goes to the others.
TEST(WorldServerBounds, ItemEditsPastTheRelaysOfAllAreKeptAndTheirPlaceFollowsTheLock) {
  WorldServerProcess server(
      ServerOptions().openSignup().item("8,3,300,3,300,0.5,0.5").limit("--edit-relay-rate", 1));  // a burst of 3 copies
  RawClient ann, bo;
  ASSERT_TRUE(ann.enter(server.port(), u"Ann"));
  ASSERT_TRUE(bo.enter(server.port(), u"Bo"));
  const Bytes item = NetId(0x1000);
  ann.sendMessage(Cat(Cat(Bytes{18, 20}, item), Bytes{0}));
  ASSERT_EQ(ann.nextStarting({18, 20}), Cat(Cat(Bytes{18, 20}, item), Bytes{8, 1, 1}));
  auto move = [&](Flt x) { return Cat(Cat(Bytes{18, 13, 8}, item), At(x, 3, 300)); };
  constexpr Int Moves = 6;
  for (Int i = 1; i <= Moves; i++) ann.sendMessage(move(300 + Flt(i)));
  ASSERT_TRUE(server.waitLog("[1] item edits past 1 relayed a second in all are kept, not relayed")) << server.log();
  ann.sendMessage(Cat(Cat(Bytes{18, 20}, item), Bytes{1}));  // the lock given back
  // Bo hears the first moves, the lock given back, then the place kept.
  const Bytes released = Cat(Cat(Bytes{18, 20}, item), Bytes{8, 0});
  std::vector<Bytes> heard;
  for (Bytes m; (m = bo.next()) != released;) {
    ASSERT_FALSE(m.empty()) << server.log();
    if (m.size() > 2 && m[0] == 18 && m[1] == 13) heard.push_back(m);
  }
  ASSERT_FALSE(heard.empty()) << server.log();
  EXPECT_LT(heard.size(), size_t(Moves)) << server.log();
  EXPECT_EQ(heard[0], move(301));
  EXPECT_EQ(bo.nextStarting({18, 13}), move(300 + Moves)) << server.log();
  Bytes pitch = bo.nextStarting({18, 14});
  ASSERT_EQ(pitch.size(), 12u) << server.log();
  EXPECT_EQ(Bytes(pitch.begin() + 2, pitch.begin() + 10), item);
}

// A quest save is read off the loop; the session's next message waits for
// it, so a list asked for right behind a save holds the quest saved.
TEST(WorldServerBounds, AQuestSaveIsAnsweredInItsOrder) {
  WorldServerProcess server(ServerOptions().openSignup().limit("--quest-text-length", 0));
  RawClient c;
  ASSERT_TRUE(c.enter(server.port(), u"Writer"));
  c.sendMessage(QuestSave(u"Large", std::u16string(200000, u'x')));
  c.sendMessage(Bytes{16, 0});
  EXPECT_EQ(c.nextStarting({16, 0}), Cat(Cat(Cat(Bytes{16, 0}, U32(1)), Cat(U32(1), StrField(u"Large"))), Bytes{0}))
      << server.log();
}

// Lines one session causes pass at the log's rate; the others are counted,
// and the count is written when the session closes. So are the datagrams',
// and those of all connections not yet in the world together (written when
// the server stops).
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
  EXPECT_NE(log.find("sessions not in the world: "), std::string::npos) << log;
}

// Every line, whatever its source, passes the log's total rate: sources
// each within their own rate are held together, and what was left out is
// counted in all.
TEST(WorldServerBounds, TheLogHasATotalRateOverEverySource) {
  WorldServerProcess server(ServerOptions().openSignup().limit("--log-total-rate", 1).limit("--request-rate", 0));
  RawClient a, b;
  ASSERT_TRUE(a.enter(server.port(), u"Ann"));
  ASSERT_TRUE(b.enter(server.port(), u"Bob"));
  for (Int i = 0; i < 100; i++) {
    a.sendMessage(Cat(Bytes{18, 26}, U32(5000)));  // a blueprint of no item: a line each
    b.sendMessage(Cat(Bytes{18, 26}, U32(5000)));
  }
  for (RawClient* c : {&a, &b}) {
    c->sendMessage(NameCheck(u"Band"));
    ASSERT_FALSE(c->nextStarting({35}).empty());
  }
  server.stop();
  std::string log = server.log();
  // Each session's own rate (50 a second, a burst of 500) would have let
  // all 200 through.
  EXPECT_LT(Count(log, "blueprint of item 5000 dropped"), 20u) << log;
  EXPECT_NE(log.find("all sources: "), std::string::npos) << log;
  EXPECT_NE(log.find(" log lines left out (past the log's total rate)"), std::string::npos) << log;
}

// A stop closes every session, and the lines of those closes that the log's
// total rate left out are counted before it returns: the program closes its
// log file after the stop, and the destructor, which stops again, has
// nothing left to say (said there, the count went to a closed file).
TEST(WorldServerBounds, AStopCountsTheLinesItsClosesLeftOutBeforeItReturns) {
  std::vector<std::string> lines;
  auto server = std::make_unique<WorldServer>();
  server->logTo(
      [](const Str& line, Ptr user) { static_cast<std::vector<std::string>*>(user)->emplace_back(Str8(line)()); },
      &lines);
  WorldServer::Options options;
  options.log_total_rate = 1;  // a burst of 10 lines, fewer than the closes make
  server->load(options);
  constexpr Int Sessions = 30;
  for (Int i = 0; i < Sessions; i++) {
    SockAddr remote;
    remote.setIPv4(0x0100007F, 40000 + i);
    server->attach(remote);
  }
  server->stop();
  const size_t at_stop = lines.size();
  server.reset();
  std::string log;
  for (const std::string& l : lines) log += l + "\n";
  EXPECT_EQ(lines.size(), at_stop) << "lines after the stop returned:\n" << log;
  // Each close is a line, written or counted in the stop's last line.
  const Int written = Int(Count(log, "] closed: the server stops"));
  EXPECT_LT(written, Sessions) << log;
  ASSERT_GE(at_stop, 1u) << log;
  EXPECT_EQ(lines[at_stop - 1],
            "all sources: " + std::to_string(Sessions - written) + " log lines left out (past the log's total rate)")
      << log;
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

// Sign-ups of all connections together have a rate: past it an open
// sign-up is answered as an unknown name and a registration as failed,
// and the log says why.
TEST(WorldServerBounds, SignUpsInAllHaveARate) {
  WorldServerProcess server(ServerOptions().openSignup().limit("--signup-rate", "0.1").limit("--signup-burst", 1));
  RawClient first, second, third;
  for (RawClient* c : {&first, &second, &third}) {
    ASSERT_EQ(c->open(server.port()).size(), 38u);
    ASSERT_TRUE(c->version());
    ASSERT_TRUE(c->session());
  }
  EXPECT_EQ(first.login(u"First", u"pw"), (Bytes{3, 6}));
  EXPECT_EQ(second.login(u"Second", u"pw"), (Bytes{3, 0}));
  EXPECT_TRUE(server.waitLog("log-in \"Second\": result 0 (not made: more than 0.1 sign-ups a second in all)")) << server.log();
  const Bytes signUp = Cat(Cat(Cat(Bytes{45, 0}, StrField(u"Third")), StrField(u"third@y.z")), StrField(u"Secret123"));
  EXPECT_EQ(third.ask(signUp), (Bytes{45, 4}));
  EXPECT_TRUE(server.waitLog("account \"Third\" refused (not made: more than 0.1 sign-ups a second in all)")) << server.log();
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

// Quest bytes are bounded for one account and for all together, a save
// past either refused before it is read; a deleted quest gives its bytes
// back. A quest's texts have a length.
TEST(WorldServerBounds, QuestBytesPerAccountAndInAllAndQuestTextsAreBounded) {
  const Long size = Long(QuestSave(u"QuestA1").size()) - 2;  // the save's bytes, past the ids
  const std::string bytes = std::to_string(size);
  WorldServerProcess server(ServerOptions()
                                .openSignup()
                                .limit("--quest-bytes-per-account", 2 * size)
                                .limit("--quest-bytes-total", 3 * size)
                                .limit("--quest-text-length", 10));
  RawClient ann, bob;
  ASSERT_TRUE(ann.enter(server.port(), u"Ann"));
  ASSERT_TRUE(bob.enter(server.port(), u"Bob"));
  struct Case {
    RawClient* by;
    Bytes save;
    std::string log;
  } cases[] = {
      {&ann, QuestSave(u"Long", u"Elevenchars"),
       "[1] msgQuest/2 dropped: \"Long\": a text of 11 characters, above the 10 a quest's text may have"},
      {&ann, QuestSave(u"QuestA1"), "[1] quest 1 \"QuestA1\" saved"},
      {&ann, QuestSave(u"QuestA2"), "[1] quest 2 \"QuestA2\" saved"},
      {&ann, QuestSave(u"QuestA3"), "[1] msgQuest/2 dropped: a save of " + bytes + " bytes: the account's quests would hold " +
                                        std::to_string(3 * size) + " bytes, above the " + std::to_string(2 * size) + " they may"},
      {&bob, QuestSave(u"QuestB1"), "[2] quest 3 \"QuestB1\" saved"},
      {&bob, QuestSave(u"QuestB2"), "[2] msgQuest/2 dropped: a save of " + bytes + " bytes: all quests would hold " +
                                        std::to_string(4 * size) + " bytes, above the " + std::to_string(3 * size) + " they may"},
      {&ann, Cat(Bytes{16, 4}, U32(1)), "[1] quest 1 deleted"},
      {&bob, QuestSave(u"QuestB2"), "[2] quest 4 \"QuestB2\" saved"},
  };
  for (const Case& k : cases) {
    k.by->sendMessage(k.save);
    EXPECT_TRUE(server.waitLog(k.log)) << server.log();
  }
  EXPECT_EQ(server.log().find("closed"), std::string::npos) << server.log();
}

// A quest save is read whole and checked: it costs a request for each
// 64 KB it holds, so large saves pass less often than clicks do.
TEST(WorldServerBounds, AQuestSaveCostsRequestsByItsSize) {
  WorldServerProcess server(
      ServerOptions().openSignup().limit("--request-rate", 1).limit("--quest-text-length", 0));  // a burst of 3 requests
  RawClient c;
  ASSERT_TRUE(c.enter(server.port(), u"Writer"));
  c.sendMessage(QuestSave(u"Large", std::u16string(200000, u'x')));  // 200 KB or more: the burst's worth
  EXPECT_TRUE(server.waitLog("[1] quest 1 \"Large\" saved")) << server.log();
  c.sendMessage(Bytes{16, 0});  // its quest list: one request, none left (one comes back a second later)
  EXPECT_TRUE(server.waitLog("[1] requests past the rate of ")) << server.log();
  EXPECT_EQ(server.log().find("quest list"), std::string::npos) << server.log();
}

// Groups are found by their folded names; an account leads a number of
// them and the world holds a number; a group whose last member leaves goes,
// and its name is free again.
TEST(WorldServerBounds, GroupsAreCappedPerAccountAndInAllAndAnEmptiedOneGoes) {
  WorldServerProcess server(
      ServerOptions().openSignup().limit("--groups-per-account", 2).limit("--groups-total", 3).limit("--group-rate", 0));
  RawClient ann, bob;
  ASSERT_TRUE(ann.enter(server.port(), u"Ann"));
  ASSERT_TRUE(bob.enter(server.port(), u"Bob"));
  auto create = [](const char16_t* name) { return Cat(Bytes{36}, StrField(name)); };
  struct Case {
    RawClient* by;
    Bytes message;
    const char* log;
  } cases[] = {
      {&ann, create(u"Band1"), "[1] created group 2 \"Band1\""},
      {&ann, create(u"BAND1"), "[1] group \"BAND1\" refused: the name is taken"},
      {&ann, create(u"Band2"), "[1] created group 3 \"Band2\""},
      {&ann, create(u"Band3"), "[1] group \"Band3\" refused: the account is captain of 2 groups, the most it may be"},
      {&bob, create(u"Band4"), "[2] created group 4 \"Band4\""},
      {&bob, create(u"Band5"), "[2] group \"Band5\" refused: the world holds 3 groups, the most it may"},
      {&ann, Cat(Bytes{40}, U32(2)), "[1] left group 2, which goes: no member is left"},
      {&bob, create(u"band1"), "[2] created group 5 \"band1\""},
  };
  for (const Case& k : cases) {
    k.by->sendMessage(k.message);
    EXPECT_TRUE(server.waitLog(k.log)) << server.log();
  }
  // A check finds a name whatever its case.
  ann.sendMessage(NameCheck(u"BAND2"));
  EXPECT_EQ(ann.nextStarting({35}), Cat(NameCheck(u"BAND2"), Bytes{0}));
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
