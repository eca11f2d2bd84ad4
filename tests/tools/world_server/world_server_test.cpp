// The local world server as a child process, against a raw client that
// speaks the protocol's bytes.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "raw_client.h"
#include "tools/content/content_world.h"
#include "tools/file_bytes.h"
#include "tools/world/world_writer.h"
#include "world_server_process.h"

using namespace ZR;
using namespace ZR::Test;

namespace {

// Seed accounts of the log-in tests.
const char* Seeds =
    "account={name=Ann password=secret avatar=Ann}\n"
    "account={name=Bo password=pw}\n"
    "account={name=Kim password=pw avatar=Kim kick=3}\n"
    "account={name=Lu password=pw avatar=Lu banned=1}\n";

// A raw client keyed by its session.
void Keyed(RawClient& c, const WorldServerProcess& server) {
  ASSERT_EQ(c.open(server.port()).size(), 38u);
  ASSERT_TRUE(c.version());
  ASSERT_TRUE(c.session());
}

// Into the world as a seeded account with the password "pw", entering on
// the LAN address: the message that follows the entry (the account's
// collection).
Bytes EnterAs(RawClient& c, const WorldServerProcess& server, const char16_t* name) {
  Keyed(c, server);
  EXPECT_EQ(c.login(name, u"pw"), (Bytes{3, 2}));
  c.next();  // statistics
  EXPECT_EQ(c.ask({6, 1, 127, 0, 0, 1, 0x34, 0x12})[0], 6);
  return c.next();
}

// A request and its answer, the next message that starts with head.
Bytes Exchange(RawClient& c, const Bytes& request, const Bytes& head) {
  c.sendMessage(request);
  return c.nextStarting(head);
}

Flt ReadF32(const Bytes& b, size_t at) {
  Flt v;
  std::memcpy(&v, &b[at], 4);
  return v;
}

} // namespace

// The world comes from the content: the generated one by default, with its
// area size read from its "Settings"; a content folder of the test's own
// gives its own area size, and one without the world says it serves the
// defaults.
TEST(WorldServer, ServesTheContentsWorld) {
  std::string name = ToUtf8(ContentTool::WorldName())();
  {
    WorldServerProcess server;
    EXPECT_TRUE(server.waitLog("net world \"" + name + "\": area size 32.000, range 64.000\n")) << server.log();
  }
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("zr_world_server_content_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder / name);
  File settings;
  settings.writeMem();
  SaveWorldSettings(settings, 0, 16, 65, 32);
  Memc<Byte> bytes = FileBytes(settings);
  std::ofstream((folder / name / "Settings").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.elms());
  {
    WorldServerProcess server(ServerOptions().data(folder.string()));
    EXPECT_TRUE(server.waitLog("net world \"" + name + "\": area size 16.000, range 64.000\n")) << server.log();
    EXPECT_NE(server.log().find("no content: "), std::string::npos);  // no archives there
  }
  std::filesystem::remove_all(folder / name);
  {
    WorldServerProcess server(ServerOptions().data(folder.string()));
    EXPECT_TRUE(server.waitLog("area size 32.000, range 64.000 (no \"Settings\": the defaults)")) << server.log();
  }
  std::filesystem::remove_all(folder);
}

// Greetings both ways, the version (2 is refused, 1 taken), the session with
// the client's address and UDP port, and the session datagram taken only
// with the session's key.
TEST(WorldServer, GreetingVersionAndSession) {
  WorldServerProcess server;
  RawClient c;
  Bytes greeting = c.open(server.port());
  ASSERT_EQ(greeting.size(), 38u);
  EXPECT_EQ(Bytes(greeting.begin(), greeting.begin() + 6), (Bytes{0x25, 'Z', 'R', 'N', 'C', 0}));

  EXPECT_EQ(c.ask(Cat(Bytes{0}, U32(2))), (Bytes{0, 0}));
  EXPECT_EQ(c.ask(Cat(Bytes{0}, U32(1))), (Bytes{0, 1}));
  ASSERT_TRUE(c.session());
  // Kind 1, 127.0.0.1, our UDP port: 7 bytes.
  EXPECT_EQ(c.public_address, (Bytes{1, 127, 0, 0, 1, Byte(c.udp.port), Byte(c.udp.port >> 8)}));
  EXPECT_GT(c.server_udp_port, 0);
  EXPECT_NE(c.key, Bytes(32, 0));

  Bytes wrong = c.key;
  wrong[31] ^= 1;
  c.udp.sendTo(c.server_udp_port, Cat(Cat(Bytes{1}, c.public_address), wrong));
  EXPECT_TRUE(server.waitLog("ignored: no session has its key"));
  EXPECT_EQ(server.log().find("] session datagram from"), std::string::npos);
  c.udp.sendTo(c.server_udp_port, Cat(Cat(Bytes{1}, c.public_address), c.key));
  EXPECT_TRUE(server.waitLog("[1] session datagram from 127.0.0.1:" + std::to_string(c.udp.port)));
  EXPECT_TRUE(server.waitLog("[1] version 2 refused"));
}

TEST(WorldServer, RefusingAndWithholdingGreetings) {
  {
    WorldServerProcess server(ServerOptions().greeting("reject"));
    RawClient c;
    ASSERT_TRUE(c.connect(false, server.port()));
    Bytes refusal = c.read(38);
    ASSERT_EQ(refusal.size(), 38u);
    EXPECT_EQ(Bytes(refusal.begin(), refusal.begin() + 6), (Bytes{0x25, 'Z', 'R', 'N', 'C', 1}));
    EXPECT_TRUE(server.waitLog("[1] connected from 127.0.0.1:" + std::to_string(c.localPort()) + " (refused in the greeting)"));
    c.closeClient();
    EXPECT_TRUE(server.waitLog("[1] closed: the client left"));
  }
  {
    WorldServerProcess server(ServerOptions().greeting("withhold"));
    RawClient c;
    ASSERT_TRUE(c.connect(true, server.port()));  // ::1 as well
    EXPECT_TRUE(c.read(1, 300).empty());
    EXPECT_TRUE(server.waitLog("[1] connected from 127.0.0.1:" + std::to_string(c.localPort()) + " (no greeting)"));
    c.closeClient();
    EXPECT_TRUE(server.waitLog("[1] closed: the client left"));
  }
}

TEST(WorldServer, BadGreetingsClose) {
  WorldServerProcess server;
  struct Case {
    const char* name;
    Int key_bytes;
    const char* magic;
  } cases[] = {{"wrong magic", 32, "ZRNX"}, {"31 key bytes", 31, "ZRNC"}, {"33 key bytes", 33, "ZRNC"}};
  Int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RawClient c;
    ASSERT_TRUE(c.connect(false, server.port()));
    ASSERT_EQ(c.read(38).size(), 38u);
    c.write(c.greeting(0, k.key_bytes, k.magic));
    EXPECT_TRUE(c.closedByClient());
    EXPECT_TRUE(server.waitLog("[" + std::to_string(++n) + "] closed: the greeting failed"));
  }
}

// Every log-in result, each on its own connection; after an accepted one
// the 433-byte statistics record follows.
TEST(WorldServer, LoginResults) {
  WorldServerProcess server(ServerOptions().accounts(Seeds));
  struct Case {
    const char16_t* name;
    const char16_t* password;
    Bytes result;
  } cases[] = {
      {u"Nobody", u"pw", {3, 0}},       // unknown name
      {u"Ann", u"wrong", {3, 1}},       // wrong password
      {u"ann", u"secret", {3, 2}},      // names match without case
      {u"Ann", u"Secret", {3, 1}},      // passwords do not
      {u"Kim", u"pw", Cat(Bytes{3, 4}, U32(3))},  // kicked for 3 hours
      {u"Lu", u"pw", {3, 5}},           // banned
      {u"Bo", u"pw", {3, 6}},           // no avatar yet
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(Str8(k.name)()) + " / " + Str8(k.password)());
    RawClient c;
    Keyed(c, server);
    EXPECT_EQ(c.login(k.name, k.password), k.result);
    if (k.result[1] == 2 || k.result[1] == 6) {
      Bytes record = c.next();
      ASSERT_EQ(record.size(), 2u + 433u);
      EXPECT_EQ(record[0], 34);
      EXPECT_EQ(record[1], 0);
      EXPECT_EQ(record[2 + 38], 12);  // the level: everything open
    }
  }
  // A refused log-in keeps the session for another try.
  RawClient c;
  Keyed(c, server);
  EXPECT_EQ(c.login(u"Ann", u"nope"), (Bytes{3, 1}));
  EXPECT_EQ(c.login(u"Ann", u"secret"), (Bytes{3, 2}));
  EXPECT_TRUE(server.waitLog("log-in \"Kim\": result 4 (3 hours)"));
  EXPECT_EQ(server.log().find("secret"), std::string::npos);  // no password is ever logged
}

TEST(WorldServer, OpenSignupMakesTheAccountAtItsFirstLogin) {
  WorldServerProcess server(ServerOptions().openSignup());
  {
    RawClient c;
    Keyed(c, server);
    EXPECT_EQ(c.login(u"Newcomer", u"pw"), (Bytes{3, 6}));
  }
  RawClient c;
  Keyed(c, server);
  EXPECT_EQ(c.login(u"Newcomer", u"other"), (Bytes{3, 1}));
  EXPECT_TRUE(server.waitLog("log-in \"Newcomer\": result 6 (a new account)"));
}

// After result 6: a taken name gets msgNameTaken, a free one the world,
// with the own avatar (netChar) and the hour.
TEST(WorldServer, AvatarCreationAndEntry) {
  WorldServerProcess server(ServerOptions().accounts(Seeds));
  RawClient c;
  Keyed(c, server);
  ASSERT_EQ(c.login(u"Bo", u"pw"), (Bytes{3, 6}));
  c.next();  // statistics
  EXPECT_EQ(c.createCharacter(u"ANN"), Bytes{9});  // avatar names match without case
  Bytes world = c.createCharacter(u"Cy");
  const Vec& spawn = ContentTool::WorldSpawn;
  Bytes expect = Cat(Bytes{6}, StrField(ContentTool::WorldName()()));             // the generated world
  expect = Cat(expect, Cat(Cat(F32(spawn.x), F32(spawn.y)), F32(spawn.z)));  // on its plaza
  expect = Cat(expect, StrField(u"Cy"));
  expect = Cat(expect, U32(4));  // player 4: after the seeded avatars Ann, Kim and Lu
  expect = Cat(expect, Cat(F32(1), Cat(Cat(F32(0.5f), F32(0.25f)), F32(1))));
  expect = Cat(expect, Bytes{0, 0, 0, 0, 0});  // no tattoo, no pets
  ASSERT_EQ(world.size(), expect.size() + 4);
  EXPECT_EQ(Bytes(world.begin(), world.end() - 4), expect);
  Flt hour = ReadF32(world, world.size() - 4);
  EXPECT_GE(hour, 0.0f);
  EXPECT_LT(hour, 24.0f);
  EXPECT_TRUE(server.waitLog("[1] avatar name \"ANN\" is taken"));
  EXPECT_TRUE(server.waitLog("[1] entered the world as \"Cy\" (player 4)"));
}

// The hour a test gives is every entrant's; achievement dates of a seed
// account arrive in its statistics record.
TEST(WorldServer, TheGivenHourAndSeededAchievementDates) {
  WorldServerProcess server(ServerOptions().hour(6.5f).accounts(
      "account={name=Ann password=pw avatar=Ann achieved=`3@2016/3/7 36@2024/12/31`}\n"));
  RawClient c;
  Keyed(c, server);
  ASSERT_EQ(c.login(u"Ann", u"pw"), (Bytes{3, 2}));
  Bytes record = c.next();
  ASSERT_EQ(record.size(), 2u + 433);
  const size_t dates = 2 + 100;  // after the values, flags, level and counters: 9 bytes a date
  EXPECT_EQ(Bytes(record.begin() + dates + 9 * 3, record.begin() + dates + 9 * 4), Cat(Bytes{0, 0, 0, 7, 3}, U32(2016)));
  EXPECT_EQ(Bytes(record.begin() + dates + 9 * 36, record.end()), Cat(Bytes{0, 0, 0, 31, 12}, U32(2024)));
  EXPECT_EQ(Bytes(record.begin() + dates, record.begin() + dates + 9), Bytes(9, 0));  // never reached
  Bytes world = c.ask({6, 1, 127, 0, 0, 1, 0x34, 0x12});
  ASSERT_GE(world.size(), 5u);
  EXPECT_EQ(ReadF32(world, world.size() - 4), 6.5f);
}

// An hour that is not one of the day does not start the server.
TEST(WorldServer, AnHourOutsideTheDayIsRefused) {
  for (const char* hour : {"25", "-1", "noon", "6h", ""}) {
    std::string command = WorldServerProgram() + " --port 0 --hour '" + hour + "' > /dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << hour;
    EXPECT_EQ(WEXITSTATUS(status), 2) << hour;
  }
}

// The hour a test chooses on the command line is the one every entry carries.
TEST(WorldServer, TheChosenHourReachesTheEntry) {
  for (Flt h : {0.0f, 21.5f, 24.0f}) {
    WorldServerProcess server(ServerOptions().accounts(Seeds).hour(h));
    RawClient c;
    Keyed(c, server);
    ASSERT_EQ(c.login(u"Bo", u"pw"), (Bytes{3, 6}));
    c.next();  // statistics
    Bytes world = c.createCharacter(u"Cy");
    ASSERT_GE(world.size(), 5u);
    EXPECT_EQ(world[0], 6);
    EXPECT_EQ(ReadF32(world, world.size() - 4), h) << h;
  }
}

// The world has one hour: a later entry (another player's, or the same
// player's after a lost link) is given where the first entry's hour has run
// to at the game's pace, an hour in 100 s, as the first client's own clock
// has, never the hour the first one was given.
TEST(WorldServer, ALaterEntryIsGivenTheHourTheWorldsClockRanTo) {
  WorldServerProcess server(ServerOptions().accounts(Seeds).hour(10));
  using Clock = std::chrono::steady_clock;
  auto enter = [&](RawClient& c) {
    Keyed(c, server);
    EXPECT_EQ(c.login(u"Ann", u"secret"), (Bytes{3, 2}));
    c.next();  // statistics
    Bytes world = c.ask({6, 1, 127, 0, 0, 1, 0x34, 0x12});
    return world.size() >= 5 ? ReadF32(world, world.size() - 4) : -1.0f;
  };
  const Clock::time_point before = Clock::now();
  Flt first = -1, again = -1;
  Clock::time_point entered;
  {
    RawClient c;
    first = enter(c);
    entered = Clock::now();
  }
  ASSERT_TRUE(server.waitLog("[1] closed"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // time for the clock to run, not a wait on the server
  RawClient c;
  const Clock::time_point asked = Clock::now();
  again = enter(c);
  const Clock::time_point after = Clock::now();
  auto hours = [](Clock::duration d) { return std::chrono::duration<double>(d).count() * 0.01; };
  EXPECT_EQ(first, 10.0f);
  EXPECT_GE(again, 10 + hours(asked - entered) - 1e-4);
  EXPECT_LE(again, 10 + hours(after - before) + 1e-4);
}

TEST(WorldServer, AcceptedLoginEntersOnTheLanAddress) {
  WorldServerProcess server(ServerOptions().accounts(Seeds));
  RawClient c;
  Keyed(c, server);
  ASSERT_EQ(c.login(u"Ann", u"secret"), (Bytes{3, 2}));
  c.next();
  Bytes world = c.ask({6, 1, 10, 0, 0, 7, 0x34, 0x12});  // 10.0.0.7:0x1234
  ASSERT_FALSE(world.empty());
  EXPECT_EQ(world[0], 6);
  EXPECT_TRUE(server.waitLog("[1] entered the world as \"Ann\" (player 1)"));
}

// Each entry brings the account's collection as it stands, whatever its
// length; a picked-up blueprint adds its item, one outside the collection
// adds nothing.
TEST(WorldServer, EntryBringsTheAccountsCollection) {
  WorldServerProcess server(ServerOptions().accounts(
      "account={name=Ann password=pw avatar=Ann collected=`3 17 601`}\n"
      "account={name=Bo password=pw avatar=Bo items=664}\n"));
  auto owned = [](const Bytes& m) {
    std::vector<Int> items;
    for (size_t i = 5; i < m.size(); i++)
      if (m[i]) items.push_back(Int(i - 5));
    return items;
  };
  {
    RawClient c;
    Bytes m = EnterAs(c, server, u"Ann");
    ASSERT_EQ(m.size(), 5u + 665);
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 5), Cat(Bytes{21}, U32(665)));
    EXPECT_EQ(owned(m), (std::vector<Int>{3, 17, 601}));
    c.sendMessage(Cat(Bytes{18, 26}, U32(5)));
    c.sendMessage(Cat(Bytes{18, 26}, U32(665)));
    EXPECT_TRUE(server.waitLog("[1] collected item 5"));
    EXPECT_TRUE(server.waitLog("[1] blueprint of item 665 dropped: no such item"));
  }
  RawClient again;
  EXPECT_EQ(owned(EnterAs(again, server, u"Ann")), (std::vector<Int>{3, 5, 17, 601}));
  RawClient bo;
  Bytes m = EnterAs(bo, server, u"Bo");
  ASSERT_EQ(m.size(), 5u + 664);
  EXPECT_EQ(Bytes(m.begin(), m.begin() + 5), Cat(Bytes{21}, U32(664)));
  EXPECT_EQ(owned(m).size(), 664u);
}

// Pings go to a session in the world only: one that has not entered (not
// logged in, or logged in without an avatar) is on its way to the entry's
// deadline.
TEST(WorldServer, PingsComeEveryFiveSecondsAndTakeTheOneByteAnswer) {
  WorldServerProcess server(ServerOptions().openSignup());
  RawClient c;
  ASSERT_EQ(c.open(server.port()).size(), 38u);
  auto t0 = std::chrono::steady_clock::now();  // the first is due 5 s after the version
  ASSERT_TRUE(c.version());
  ASSERT_TRUE(c.session());
  ASSERT_EQ(c.login(u"Pinged", u"pw"), (Bytes{3, 6}));
  ASSERT_EQ(c.readMessage(SignWaitMs)[0], 34);  // the statistics record
  EXPECT_TRUE(c.readMessage(5500).empty()) << "a ping before entry";
  c.sendMessage(Cat(Cat(Cat(Bytes{5}, StrField(u"Pinged")), F32(1)), Cat(Cat(F32(0.5f), F32(0.25f)), F32(1))));
  Bytes m;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(SignWaitMs);
       m != Bytes{10} && std::chrono::steady_clock::now() < end;)
    m = c.readMessage(SignWaitMs);
  EXPECT_EQ(m, Bytes{10}) << "the ping due since the version, once in the world";
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(waited, 4500);
  c.sendMessage({6});  // the answer
  c.sendMessage(Cat(Bytes{35}, StrField(u"Band")));
  EXPECT_FALSE(c.nextStarting({35}).empty()) << "the session goes on";
  EXPECT_EQ(server.log().find("closed"), std::string::npos);
}

// Messages that may not act close the session, and the log says why: one
// row per fault, each on a fresh connection brought to its stage first.
TEST(WorldServer, FaultyMessagesCloseWithTheirReason) {
  WorldServerProcess server(ServerOptions().openSignup());
  enum Stage { Greeted, Versioned, Keyed_, Accepted, InWorld };
  struct Case {
    const char* name;
    Stage stage;
    Bytes message;
    const char* reason;
  } cases[] = {
      {"unknown id", Greeted, {99}, "unknown message 99"},
      {"a server message", InWorld, {9}, "msgNameTaken is not a client message"},
      {"unknown sub-id", InWorld, {18, 40}, "msgItem: unknown sub-id 40"},
      {"short", Greeted, {0, 1, 0, 0}, "msgVersion: ends early"},
      {"long", Greeted, {0, 1, 0, 0, 0, 0}, "msgVersion: 1 bytes more than its layout"},
      {"a text past the end", Keyed_, {3, 0x45, 'a'}, "msgLogin: a text runs past the end"},
      {"chat type 4", InWorld, Cat(Bytes{14, 4}, StrField(u"hi")), "msgChat: chat type 4 is out of range 0..3"},
      {"achievement 37", InWorld, {46, 37}, "msgAchievement: achievement 37 is out of range 0..36"},
      {"tattoo 12", InWorld, {47, 12, 0, 0, 0, 0}, "msgAppearance: tattoo 12 is out of range 0..11"},
      {"a flag of 2", InWorld, {47, 1, 2, 0, 0, 0}, "msgAppearance: flag 2 is out of range 0..1"},
      {"item kind 5", InWorld, Cat(Bytes{18, 13, 5}, Bytes(17, 0)), "msgItem/13: item kind 5 is out of range 6..11"},
      {"UDP port 0", Versioned, Cat(Bytes(17, 1), U32(0)), "msgSession: UDP port 0 is out of range 1..65535"},
      {"log-in before the session", Versioned, Cat(Cat(Bytes{3}, StrField(u"a")), StrField(u"b")),
       "msgLogin before the session"},
      {"version again", Keyed_, Cat(Bytes{0}, U32(1)), "msgVersion out of order (awaiting the log-in)"},
      {"a world message before entry", Keyed_, Cat(Bytes{11}, Bytes(15, 0)), "msgPeerState before entry"},
      {"a cut address", Accepted, {6, 1, 127, 0}, "msgEnterWorld: an address ends early"},
  };
  Int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RawClient c;
    std::u16string name = u"P" + std::u16string(1, char16_t(u'a' + n));
    n++;
    if (k.stage == InWorld) {
      ASSERT_TRUE(c.enter(server.port(), name.c_str()));
    } else {
      ASSERT_EQ(c.open(server.port()).size(), 38u);
      if (k.stage >= Versioned) {
        ASSERT_TRUE(c.version());
      }
      if (k.stage >= Keyed_) {
        ASSERT_TRUE(c.session());
      }
      if (k.stage >= Accepted) {
        ASSERT_EQ(c.login(name.c_str(), u"pw"), (Bytes{3, 6}));
        c.next();
        ASSERT_EQ(c.createCharacter(name.c_str())[0], 6);
        c.closeClient();  // its account now has an avatar: log in again for result 2
        ASSERT_EQ(c.open(server.port()).size(), 38u);
        ASSERT_TRUE(c.version() && c.session());
        ASSERT_EQ(c.login(name.c_str(), u"pw"), (Bytes{3, 2}));
        c.next();
        n++;  // that took a session more
      }
    }
    c.sendMessage(k.message);
    EXPECT_TRUE(c.closedByClient());
    EXPECT_TRUE(server.waitLog("[" + std::to_string(n) + "] closed: " + k.reason)) << server.log();
  }
}

TEST(WorldServer, ZeroLengthFramesAreSkipped) {
  WorldServerProcess server;
  RawClient c;
  ASSERT_EQ(c.open(server.port()).size(), 38u);
  c.write(c.encipher(Prefix(0)));
  EXPECT_TRUE(c.version());
  c.write(c.encipher(Prefix(0)));
  EXPECT_TRUE(c.session());
}

// Two raw clients meet at the spawn: each is introduced to the other with
// the same link key under its own session key, with its LAN address only
// when that is a loopback one.
TEST(WorldServer, IntroductionsCarryOneLinkKeyMaskedPerClient) {
  WorldServerProcess server(ServerOptions().openSignup());
  RawClient a, b;
  ASSERT_TRUE(a.enter(server.port(), u"Ada"));
  ASSERT_TRUE(b.enter(server.port(), u"Bea"));
  Bytes to_a = a.next(), to_b = b.next();
  ASSERT_GT(to_a.size(), 1u + 7 + 7 + 7 + 4 + 32);
  ASSERT_GT(to_b.size(), 1u + 7 + 7 + 7 + 4 + 32);
  EXPECT_EQ(to_a[0], 22);
  EXPECT_EQ(to_b[0], 22);
  // {22, its address, public address, LAN address, u32 LAN port, 32 masked key bytes, ...}
  EXPECT_EQ(Bytes(to_a.begin() + 1, to_a.begin() + 8), b.public_address);
  EXPECT_EQ(Bytes(to_a.begin() + 8, to_a.begin() + 15), b.public_address);
  EXPECT_EQ(Bytes(to_a.begin() + 15, to_a.begin() + 22), b.public_address);  // no LAN address was sent: the public one
  EXPECT_EQ(Bytes(to_a.begin() + 22, to_a.begin() + 26), U32(UInt(b.udp.port)));
  Bytes key_a(32), key_b(32);
  for (size_t i = 0; i < 32; i++) {
    key_a[i] = Byte(to_a[26 + i] ^ a.key[i]);
    key_b[i] = Byte(to_b[26 + i] ^ b.key[i]);
  }
  EXPECT_EQ(key_a, key_b);
  EXPECT_NE(Bytes(to_a.begin() + 26, to_a.begin() + 58), Bytes(to_b.begin() + 26, to_b.begin() + 58));
  // Then name, player id, four Sat8 (size, colour), tattoo and four pets.
  Bytes rest = Cat(StrField(u"Bea"), U32(2));
  rest = Cat(rest, Bytes{255, 128, 64, 255, 0, 0, 0, 0, 0});
  EXPECT_EQ(Bytes(to_a.begin() + 58, to_a.end()), rest);

  // A third enters with a LAN address outside loopback, a fourth with a
  // loopback one: the first is replaced by the public address.
  RawClient c;
  Keyed(c, server);
  ASSERT_EQ(c.login(u"Ada", u"pw"), (Bytes{3, 2}));  // Ada again: her first session gives way
  c.next();
  ASSERT_EQ(c.ask({6, 1, 127, 0, 0, 2, 0x34, 0x12})[0], 6);  // 127.0.0.2
  EXPECT_EQ(b.next(), Cat(Bytes{23}, a.public_address));  // the first Ada left
  Bytes again = b.next();
  ASSERT_GT(again.size(), 22u);
  EXPECT_EQ(Bytes(again.begin() + 15, again.begin() + 22), (Bytes{1, 127, 0, 0, 2, 0x34, 0x12}));
  EXPECT_TRUE(server.waitLog("closed: its account logged in again"));
}

TEST(WorldServer, TermAndInterruptEndItWithCodeZero) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    WorldServerProcess server(ServerOptions().bots(1));
    ASSERT_TRUE(server.waitLog("entered the world as \"Bot1\""));
    EXPECT_EQ(server.stop(signal), 0);
    EXPECT_NE(server.log().find("[1] closed: the server stops"), std::string::npos);
    EXPECT_NE(server.log().find("stopped"), std::string::npos);
  }
}

// Started with --with-parent (as every test's server is), it stops cleanly
// once the process that started it is gone: here a shell that starts it in
// the background and leaves once it listens. Each wait allows a minute: the
// program takes seconds to start under the sanitizers on a busy machine.
TEST(WorldServer, ItEndsWithItsParent) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / ("zr_with_parent_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string script = std::string("'") + WorldServerProgram() +
                       "' --with-parent --port 0 --udp-port 0 --port-file port --log server.log "
                       "--outbox outbox & echo $! > pid; "
                       "i=0; while [ ! -s port ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done";
  std::string cd_and_run = "cd '" + folder.string() + "' || exit 1; " + script;
  CChar8* argv[] = {"/bin/sh", "-c", cd_and_run.c_str(), nullptr};
  UInt shell = ProcessStart(argv[0], argv);
  ASSERT_NE(shell, 0u);
  Int code = -1;
  ASSERT_TRUE(ProcessWait(shell, 90000, &code));
  ASSERT_EQ(code, 0);
  Int pid = 0;
  ASSERT_TRUE(std::ifstream((folder / "pid").string()) >> pid);
  ASSERT_GT(pid, 0);

  // Gone, or ended and waiting for whoever adopted it to reap it.
  auto ended = [&] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() &&
           (line[close + 2] == 'Z' || line[close + 2] == 'X');
  };
  for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !ended() && std::chrono::steady_clock::now() < give_up;)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(ended());
  std::ifstream log((folder / "server.log").string());
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("stopped"), std::string::npos) << text;
  if (!ended()) kill(pid, SIGKILL);
  fs::remove_all(folder);
}

// The world's items: sent (18/12) to each client that enters, by kind, with
// what the clients changed since; an edit goes on to the other clients as
// it came; an edit of an item the world does not hold is dropped, and no
// session closes.
namespace {
Bytes NextItemMessage(RawClient& c) {
  for (Bytes m = c.next(); !m.empty(); m = c.next())
    if (m[0] == 18) return m;
  return {};
}
Bytes NetIdField(UInt game_id) { return Cat(U32(game_id), Bytes{0, 0, 0, 0}); }
} // namespace

TEST(WorldServer, ItemsGoToEveryEntrantAndTheirEditsToTheOthers) {
  WorldServerProcess server(ServerOptions().openSignup().item("8,3,1,2,3,0.75,0.25").item("7,654,0,0,0,1.1,0.5,0.25,1,2,0.5"));
  RawClient a, b, c;
  ASSERT_TRUE(a.enter(server.port(), u"Ann"));
  Bytes ball = NextItemMessage(a), dsp = NextItemMessage(a);
  // 18, 12, i32 catalogue id, netID, Fixed24 x, y, z, Sat8 pitch, Sat8 volume.
  ASSERT_EQ(ball.size(), 2u + 4 + 8 + 9 + 2);
  EXPECT_EQ(Bytes(ball.begin(), ball.begin() + 14), Cat(Cat(Bytes{18, 12}, U32(3)), NetIdField(0x1000)));
  EXPECT_EQ(ball[23], 191);
  EXPECT_EQ(ball[24], 64);
  // A DSP object: Sat8 range - 0.1, three f32, u8 type, Sat16 freq.
  ASSERT_EQ(dsp.size(), 2u + 4 + 8 + 9 + 1 + 12 + 1 + 2);
  EXPECT_EQ(dsp[23], 255);
  EXPECT_EQ(dsp[36], 2);

  ASSERT_TRUE(b.enter(server.port(), u"Bo"));
  ASSERT_EQ(NextItemMessage(b), ball);
  ASSERT_EQ(NextItemMessage(b), dsp);

  // Edits come from the holder of the item's edit lock: 18/20 {netID, 0}
  // asks, {netID, 1} gives it back; the answers are {netID, kind, locked,
  // granted} to the asker and {netID, kind, 1, 0} or {netID, kind, 0} to the others.
  auto lock = [](Byte value) { return Cat(Cat(Bytes{18, 20}, NetIdField(0x1000)), Bytes{value}); };
  auto lockState = [](std::initializer_list<Byte> tail) { return Cat(Cat(Bytes{18, 20}, NetIdField(0x1000)), Bytes(tail)); };
  a.sendMessage(lock(0));
  EXPECT_EQ(NextItemMessage(a), lockState({8, 1, 1}));
  EXPECT_EQ(NextItemMessage(b), lockState({8, 1, 0}));
  Bytes pitch = Cat(Cat(Bytes{18, 14}, NetIdField(0x1000)), Bytes{10, 20});
  a.sendMessage(Cat(Cat(Bytes{18, 14}, NetIdField(77)), Bytes{1, 2}));  // no such item
  EXPECT_TRUE(server.waitLog("msgItem/14 dropped: no item 77")) << server.log();
  a.sendMessage(pitch);
  EXPECT_EQ(NextItemMessage(b), pitch);
  a.sendMessage(lock(1));
  EXPECT_EQ(NextItemMessage(b), lockState({8, 0}));
  b.sendMessage(lock(0));
  EXPECT_EQ(NextItemMessage(b), lockState({8, 1, 1}));
  EXPECT_EQ(NextItemMessage(a), lockState({8, 1, 0}));
  // A move: u8 kind, netID, Fixed24 x, y, z (here 4, 2, 3).
  Bytes move = Cat(Cat(Bytes{18, 13, 8}, NetIdField(0x1000)), Bytes{0x90, 0x01, 0x80, 0xC8, 0x00, 0x80, 0x2C, 0x01, 0x80});
  b.sendMessage(move);
  EXPECT_EQ(NextItemMessage(a), move);

  ASSERT_TRUE(c.enter(server.port(), u"Cy"));
  Bytes kept = NextItemMessage(c);
  ASSERT_EQ(kept.size(), ball.size());
  EXPECT_EQ(Bytes(kept.begin() + 14, kept.end()), Bytes({0x90, 0x01, 0x80, 0xC8, 0x00, 0x80, 0x2C, 0x01, 0x80, 10, 20}));
  EXPECT_EQ(NextItemMessage(c), lockState({8, 1, 0})) << "an entrant hears which items are locked";
  EXPECT_EQ(server.log().find("closed"), std::string::npos) << server.log();
}

// Accounts made, changed and recovered: each request's result code, the
// security code read from the outbox (never from the log), and the new
// password taking effect at the next log-in.
TEST(WorldServer, AccountsAreMadeChangedAndRecovered) {
  WorldServerProcess server(ServerOptions().accounts(Seeds));
  RawClient c;
  Keyed(c, server);
  auto request = [&](Byte sub, std::initializer_list<const char16_t*> fields) {
    Bytes m{45, sub};
    for (const char16_t* f : fields) m = Cat(m, StrField(f));
    return c.ask(m);
  };
  struct Step {
    Byte sub;
    std::vector<const char16_t*> fields;
    Byte result;
  } steps[] = {
      {0, {u"Ann", u"x@y.z", u"Secret123"}, 1},        // the login is taken
      {0, {u"Newbie", u"new@y.z", u"Secret123"}, 3},   // ready
      {0, {u"Other", u"NEW@y.z", u"Secret123"}, 2},    // the address is taken, whatever its case
      {5, {u"Nobody", u"Secret123", u"Better123"}, 6},
      {5, {u"Newbie", u"secret123", u"Better123"}, 7},
      {5, {u"Newbie", u"Secret123", u"Better123"}, 9},
      {10, {u"nobody@y.z"}, 12},
      {13, {u"Newbie", u"12345", u"Reset1234"}, 14},  // no code was sent for it
  };
  for (const Step& s : steps) {
    Bytes m{45, s.sub};
    for (const char16_t* f : s.fields) m = Cat(m, StrField(f));
    EXPECT_EQ(c.ask(m), (Bytes{45, s.result})) << int(s.sub) << " " << Str8(s.fields[0])();
  }
  EXPECT_EQ(request(10, {u"new@y.z"}), (Bytes{45, 11}));
  std::string outbox = server.outbox();
  ASSERT_EQ(outbox.rfind("new@y.z ", 0), 0u) << outbox;
  std::string code = outbox.substr(8, 5);
  EXPECT_EQ(outbox.size(), 8u + 5u + 1u);
  Int value = std::atoi(code.c_str());
  EXPECT_TRUE(value >= 10000 && value <= 99999) << code;
  std::u16string wrong = value == 10000 ? u"10001" : u"10000";
  EXPECT_EQ(request(13, {u"Newbie", wrong.c_str(), u"Reset1234"}), (Bytes{45, 15}));
  std::u16string right(code.begin(), code.end());
  EXPECT_EQ(request(13, {u"Newbie", right.c_str(), u"Reset1234"}), (Bytes{45, 17}));
  EXPECT_EQ(request(13, {u"Newbie", right.c_str(), u"Again1234"}), (Bytes{45, 14}));  // a code serves once

  RawClient d;
  Keyed(d, server);
  EXPECT_EQ(d.login(u"Newbie", u"Better123"), (Bytes{3, 1}));
  EXPECT_EQ(d.login(u"Newbie", u"Reset1234"), (Bytes{3, 6}));
  EXPECT_EQ(server.log().find(code), std::string::npos);
  EXPECT_EQ(server.log().find("Reset1234"), std::string::npos);
}

// Notifications a test asks for reach every entering player in their own
// layouts (a dome's carries its netID, an invitation its group), and an
// entry below the level-up raises the level one notification at a time.
TEST(WorldServer, EntrySendsTheChosenNotificationsAndTheLevelsReached) {
  WorldServerProcess server(ServerOptions()
                                .accounts("account={name=Ann password=pw avatar=Ann level=3}\n")
                                .notify("14|1|Your dome|Someone liked it.|77,-2,5")
                                .notify("13|0|Invitation|Join us.|9")
                                .notify("15|2|New Achievement|Walker")
                                .levelUp(5));
  RawClient c;
  Keyed(c, server);
  ASSERT_EQ(c.login(u"Ann", u"pw"), (Bytes{3, 2}));
  c.next();  // statistics
  ASSERT_FALSE(c.ask({6, 1, 127, 0, 0, 1, 0x34, 0x12}).empty());
  std::vector<Bytes> notes;
  for (Int i = 0; i < 40 && notes.size() < 5; i++) {
    Bytes m = c.next();
    if (m.empty()) break;
    if (m[0] == 33) notes.push_back(m);
  }
  ASSERT_EQ(notes.size(), 5u);
  // A notification: id, title, text, icon and kind, then what the kind adds.
  auto note = [](const char16_t* title, const char16_t* text, Byte icon, Byte kind, const Bytes& more) {
    return Cat(Cat(Cat(Bytes{33}, StrField(title)), StrField(text)), Cat(Bytes{icon, kind}, more));
  };
  EXPECT_EQ(notes[0], note(u"Your dome", u"Someone liked it.", 1, 14, Cat(U32(77), Bytes{0xFE, 0xFF, 5, 0})));
  EXPECT_EQ(notes[1], note(u"Invitation", u"Join us.", 0, 13, U32(9)));
  EXPECT_EQ(notes[2], note(u"New Achievement", u"Walker", 2, 15, Bytes{}));
  EXPECT_EQ(notes[3], note(u"Level 4", u"You have reached level 4.", 0, 4, Bytes{}));
  EXPECT_EQ(notes[4], note(u"Level 5", u"You have reached level 5.", 0, 5, Bytes{}));
}

// A notification that does not read does not start the server.
TEST(WorldServer, AMalformedNotificationIsRefused) {
  for (const char* n : {"14|0|t|x|77", "13|0|t|x|-1", "16x|0|t|x", "1|0|only three", "0|0|a|b|c|d", "5|256|t|x"}) {
    std::string command = WorldServerProgram() + " --port 0 --notify '" + n + "' > /dev/null 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << n;
    EXPECT_EQ(WEXITSTATUS(status), 2) << n;
  }
}

// Building: the blueprint kinds and the domes come with the entry; a dome's
// record names its owner's avatar and player id; a client's own item is
// kept under the next game id, which goes back to it with its key, and
// reaches the others as the server's own.
TEST(WorldServer, DomesBlueprintKindsAndAClientsOwnItems) {
  WorldServerProcess server(ServerOptions()
                                .accounts("account={name=Ann password=pw avatar=Ann}\n"
                                          "account={name=Bo password=pw avatar=Bo}\n")
                                .dome("Ann,10.5,3,12,Ann's home")
                                .blueprints(5));
  const Bytes dome_id = {0x00, 0x20, 0, 0, 0, 0, 0, 0};
  RawClient ann;
  EXPECT_EQ(EnterAs(ann, server, u"Ann")[0], 21);  // the collection
  EXPECT_EQ(ann.nextStarting({44}), (Bytes{44, 1, 0, 1, 0}));
  Bytes spawn = ann.nextStarting({17, 10});
  ASSERT_EQ(spawn.size(), 2u + 8 + 9);
  EXPECT_EQ(Bytes(spawn.begin(), spawn.begin() + 10), Cat(Bytes{17, 10}, dome_id));

  Bytes record = Exchange(ann, Cat(Bytes{17, 8}, dome_id), {17, 8});
  Bytes expected = Cat(Cat(Cat(Bytes{17, 8}, dome_id), StrField(u"Ann's home")), StrField(u"Ann"));
  ASSERT_EQ(record.size(), expected.size() + 4 + 9 + 1 + 6);
  EXPECT_EQ(Bytes(record.begin(), record.begin() + Long(expected.size())), expected);
  EXPECT_NE(Bytes(record.begin() + Long(expected.size()), record.begin() + Long(expected.size()) + 4), U32(0))
      << "the owner's player id";
  EXPECT_EQ(Bytes(record.end() - 16, record.end() - 7), Bytes(spawn.end() - 9, spawn.end())) << "the position";
  EXPECT_EQ(Bytes(record.end() - 6, record.end()), (Bytes{0xA0, 0x02, 0, 0, 0, 0})) << "health 672, no likes";
  ann.sendMessage(Cat(Bytes{17, 8}, Bytes{9, 9, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(server.waitLog("msgDome/8 dropped: no dome 2313"));

  RawClient bo;
  EXPECT_EQ(EnterAs(bo, server, u"Bo")[0], 21);
  EXPECT_FALSE(bo.nextStarting({17, 10}).empty());
  // Ann makes a sound ball under her key 4.
  Bytes made = Cat(Cat(Cat(Bytes{18, 12}, Bytes{4, 0, 0, 0, 0, 0, 0, 0}), U32(3)), Bytes(spawn.end() - 9, spawn.end()));
  EXPECT_EQ(Exchange(ann, Cat(made, Bytes{128, 255}), {18, 22}),
            Cat(Cat(Bytes{18, 22}, U32(4)), Bytes{0x00, 0x10, 0, 0, 0, 0, 0, 0}));
  Bytes created = bo.nextStarting({18, 12});
  ASSERT_EQ(created.size(), 2u + 4 + 8 + 9 + 2);
  EXPECT_EQ(Bytes(created.begin(), created.begin() + 14), Cat(Cat(Bytes{18, 12}, U32(3)), Bytes{0x00, 0x10, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(created.end() - 2, created.end()), (Bytes{128, 255}));
  EXPECT_TRUE(server.waitLog("[1] item 4096 (catalogue item 3) made under key 4 in its own dome 8192\n")) << server.log();
}

// A new account is told its unused domes at entry in a world where no dome
// stands (its Dome Manager offers "Create dome" only once told), and is
// sent no list of domes.
TEST(WorldServer, ANewAccountIsToldItsUnusedDomesWhereNoDomeStands) {
  WorldServerProcess server(ServerOptions().openSignup());
  RawClient c;
  ASSERT_TRUE(c.enter(server.port(), u"Newbie")) << server.log();
  EXPECT_EQ(c.unusedDomes, Cat(Bytes{17, 3}, U32(3)));
  for (Bytes m = c.next(500); !m.empty(); m = c.next(500)) EXPECT_NE(m[0], 17) << "a dome message " << int(m[1]);
}

// Dome making, likes and removal, and a client's own items held to the
// domes' owners.
TEST(WorldServer, DomesAreMadeLikedAndRemovedByTheirRules) {
  WorldServerProcess server(ServerOptions()
                                .accounts("account={name=Ann password=pw avatar=Ann}\n"
                                          "account={name=Bo password=pw avatar=Bo}\n")
                                .dome("Ann,10.5,3,12,Ann's home"));
  auto at = [](Flt x, Flt y, Flt z) {
    File f;
    f.writeMem();
    f.putFixed24(x).putFixed24(y).putFixed24(z);
    f.pos(0);
    Bytes b(size_t(f.size()));
    for (Byte& c : b) c = f.getByte();
    return b;
  };
  const Bytes home = {0x00, 0x20, 0, 0, 0, 0, 0, 0};
  const Bytes second = {0x01, 0x20, 0, 0, 0, 0, 0, 0};
  RawClient ann, bo;
  EXPECT_EQ(EnterAs(ann, server, u"Ann")[0], 21);  // the collection
  EXPECT_EQ(ann.nextStarting({17, 9}), Cat({Bytes{17, 9}, U32(1), home, U32(0)})) << "her own dome, none liked";
  EXPECT_EQ(ann.nextStarting({17, 3}), Cat(Bytes{17, 3}, U32(2)));
  EXPECT_EQ(EnterAs(bo, server, u"Bo")[0], 21);
  EXPECT_EQ(bo.nextStarting({17, 9}), Cat({Bytes{17, 9}, U32(0), U32(0)}));

  struct Refused {
    const char16_t* name;
    Flt x;
    Byte zone;
    const char* log;
  };
  const Refused refused[] = {
      {u"Abcd", 100, 2, "rejected: its name is not 5 to 16 characters"},
      {u"Abcdefghijklmnopq", 100, 2, "rejected: its name is not 5 to 16 characters"},
      {u"Harbour", 100, 3, "rejected: no domes in zone 3"},
      {u"Harbour", 36.4f, 2, "rejected: too close to dome 8192"},  // 25.9 from her dome
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.log);
    EXPECT_EQ(Exchange(ann, Cat({Bytes{17, 0}, StrField(r.name), at(r.x, 3, 12), Bytes{r.zone}}), {17, 2}),
              (Bytes{17, 2}));
    EXPECT_TRUE(server.waitLog(r.log));
  }
  ann.sendMessage(Cat({Bytes{17, 0}, StrField(u"Harbour"), at(36.5f, 3, 12), Bytes{2}}));  // 26 from it
  Bytes spawn = bo.nextStarting({17, 10});
  EXPECT_EQ(Bytes(spawn.begin(), spawn.begin() + 10), Cat(Bytes{17, 10}, second)) << "everyone sees it";
  Bytes record = ann.nextStarting({17, 8});
  EXPECT_EQ(Bytes(record.begin(), record.begin() + 10), Cat(Bytes{17, 8}, second)) << "the maker gets its record";
  EXPECT_EQ(ann.nextStarting({17, 3}), Cat(Bytes{17, 3}, U32(1)));

  // Likes: once per account, never of one's own.
  EXPECT_EQ(Exchange(bo, Cat(Bytes{17, 5}, home), {17, 5}), Cat({Bytes{17, 5}, home, Bytes{1, 0, 1, 0, 0xA0, 0x02}}));
  bo.sendMessage(Cat(Bytes{17, 5}, home));
  EXPECT_TRUE(server.waitLog("msgDome/5 dropped: dome 8192 liked before"));
  ann.sendMessage(Cat(Bytes{17, 5}, home));
  EXPECT_TRUE(server.waitLog("msgDome/5 dropped: dome 8192 is its own"));

  // Items: of the kind the form names, never in another player's dome.
  Bytes sound_ball = Cat({Bytes{18, 12}, Bytes{4, 0, 0, 0, 0, 0, 0, 0}, U32(3)});
  bo.sendMessage(Cat({sound_ball, at(10.5f, 3, 12), Bytes{128, 255}}));
  EXPECT_TRUE(server.waitLog("msgItem/12 dropped: inside dome 8192 of another player"));
  EXPECT_EQ(Exchange(bo, Cat({sound_ball, at(300, 3, 300), Bytes{128, 255}}), {18, 22}).size(), 2u + 4 + 8);

  // Removal by the owner only; everyone is told.
  bo.sendMessage(Cat(Bytes{17, 7}, home));
  EXPECT_TRUE(server.waitLog("msgDome/7 dropped: dome 8192 is not its own"));
  ann.sendMessage(Cat(Bytes{17, 7}, home));
  EXPECT_EQ(bo.nextStarting({17, 7}), Cat(Bytes{17, 7}, home));
  EXPECT_EQ(ann.nextStarting({17, 3}), Cat(Bytes{17, 3}, U32(2)));
}

// A block's paint (18/19 {netID, u32 paint}) comes from the build menu,
// which holds no edit lock: it is kept and goes on to the others unless the
// block stands in another player's dome, where it is dropped; no session
// closes either way.
TEST(WorldServer, PaintNeedsNoLockButTheBlocksDome) {
  WorldServerProcess server(ServerOptions()
                                .openSignup()
                                .item("9,200,10.5,3,12")   // 4096, in Ann's dome
                                .item("9,200,300,3,300")   // 4097, away from every dome
                                .dome("Ann,10.5,3,12"));
  RawClient ann, bo;
  ASSERT_TRUE(ann.enter(server.port(), u"Ann"));
  ASSERT_TRUE(bo.enter(server.port(), u"Bo"));
  auto paint = [](UInt game_id, UInt with) { return Cat(Cat(Bytes{18, 19}, NetIdField(game_id)), U32(with)); };
  bo.sendMessage(paint(0x1000, 601));
  EXPECT_TRUE(server.waitLog("[2] msgItem/19 dropped: item 4096 stands in another player's dome")) << server.log();
  bo.sendMessage(paint(0x1001, 602));
  EXPECT_TRUE(server.waitLog("[2] item 4097 painted with catalogue item 602")) << server.log();
  ann.sendMessage(paint(0x1000, 603));
  EXPECT_TRUE(server.waitLog("[1] item 4096 painted with catalogue item 603")) << server.log();
  std::vector<Bytes> heard;
  for (const Bytes& m : ann.upToAnAnswer())
    if (m[0] == 18 && m[1] == 19) heard.push_back(m);
  EXPECT_EQ(heard, std::vector<Bytes>{paint(0x1001, 602)}) << "Ann hears Bo's paint, not her own";
  // A third entrant finds both blocks in their paint.
  RawClient cy;
  ASSERT_TRUE(cy.enter(server.port(), u"Cy"));
  Bytes first = NextItemMessage(cy), second = NextItemMessage(cy);
  ASSERT_EQ(first.size(), 2u + 4 + 8 + 9 + 3 + 4);
  ASSERT_EQ(second.size(), first.size());
  EXPECT_EQ(Bytes(first.end() - 4, first.end()), U32(603));
  EXPECT_EQ(Bytes(second.end() - 4, second.end()), U32(602));
  EXPECT_EQ(server.log().find("closed"), std::string::npos) << server.log();
}

// The item list a client asks for once its world is loaded (18/23): every
// item again, with the lock another holds, then every dome's spawn, since
// what came at entry may have come before the client could place it; why
// an item the client could not place (18/24) is sent again is logged once,
// and the list's line counts them; nothing closes.
TEST(WorldServer, TheItemListRequestSendsEveryItemLockAndDomeAgain) {
  WorldServerProcess server(
      ServerOptions().openSignup().item("8,3,1,2,3,0.75,0.25").dome("Ann,10.5,3,12").dome("Bo,-30,3,12"));
  RawClient ann, bo;
  ASSERT_TRUE(ann.enter(server.port(), u"Ann"));
  ASSERT_TRUE(bo.enter(server.port(), u"Bo"));
  Bytes ball = NextItemMessage(bo);
  ASSERT_EQ(Bytes(ball.begin(), ball.begin() + 2), (Bytes{18, 12}));
  ann.sendMessage(Cat(Cat(Bytes{18, 20}, NetIdField(0x1000)), Bytes{0}));
  ASSERT_TRUE(server.waitLog("edit lock of item 4096 granted")) << server.log();

  bo.sendMessage(Cat(Bytes{18, 24}, NetIdField(0x1000)));
  bo.sendMessage(Cat(Bytes{18, 24}, NetIdField(0x2000)));
  EXPECT_TRUE(server.waitLog("[2] item 4096 not placed by the client: sent again with its item list")) << server.log();
  bo.sendMessage(Bytes{18, 23});
  ASSERT_TRUE(server.waitLog("[2] item list sent: 1 items, 2 domes (2 of them not placed by the client before)"))
      << server.log();
  std::string log = server.log();
  size_t said = log.find("not placed by the client: sent again");
  EXPECT_EQ(log.find("not placed by the client: sent again", said + 1), std::string::npos) << "said once";
  // The item and dome messages bo got, the players' comings and goings
  // aside: the last four answer the request.
  std::vector<Bytes> got;
  for (const Bytes& m : bo.upToAnAnswer())
    if (m[0] == 17 || m[0] == 18) got.push_back(m);
  ASSERT_GE(got.size(), 4u);
  std::vector<Bytes> listed(got.end() - 4, got.end());
  EXPECT_EQ(listed[0], ball) << "the item again";
  EXPECT_EQ(listed[1], Cat(Cat(Bytes{18, 20}, NetIdField(0x1000)), Bytes{8, 1, 0})) << "locked by another";
  EXPECT_EQ(Bytes(listed[2].begin(), listed[2].begin() + 10), Cat(Bytes{17, 10}, Bytes{0x00, 0x20, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(listed[3].begin(), listed[3].begin() + 10), Cat(Bytes{17, 10}, Bytes{0x01, 0x20, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(server.log().find("closed"), std::string::npos) << server.log();
}
