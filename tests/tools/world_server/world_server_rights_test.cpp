// Who may do what in the local world server's world, and answers that say
// what really happened: domes belong to accounts and keep their items to
// their owners, a client's new item and paint must be what the catalogue
// says, names follow the log-in window's rule, and a security code is
// "sent" only once the outbox holds it, whole.

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "build_paths.h"
#include "core/file.h"
#include "raw_client.h"
#include "tools/world_server/world_server.h"
#include "world_server_process.h"

using namespace ZR;
using namespace ZR::Test;

namespace {

} // namespace

// An item in another player's dome: its edit lock is refused (as to one
// who asks while another holds it), and an item from outside every dome
// can not be moved into it; in her own dome the owner is granted the lock.
// Nothing closes: a client may ask in good faith.
TEST(WorldServerRights, AnotherPlayersDomeKeepsItsItems) {
  WorldServerProcess server(ServerOptions()
                                .openSignup()
                                .item("8,3,10.5,3,12,0.5,0.5")  // 4096, in Ann's dome
                                .item("8,3,300,3,300,0.5,0.5")  // 4097, away from every dome
                                .dome("Ann,10.5,3,12"));
  RawClient ann, bo;
  ASSERT_TRUE(ann.enter(server.port(), u"Ann"));
  ASSERT_TRUE(bo.enter(server.port(), u"Bo"));
  auto lock = [](UInt game_id) { return Cat(Cat(Bytes{18, 20}, NetId(game_id)), Bytes{0}); };
  auto answer = [](UInt game_id, Byte granted) { return Cat(Cat(Bytes{18, 20}, NetId(game_id)), Bytes{8, 1, granted}); };

  bo.sendMessage(lock(0x1000));
  EXPECT_EQ(bo.nextStarting({18, 20}), answer(0x1000, 0));
  EXPECT_TRUE(server.waitLog("[2] edit lock of item 4096 refused: it stands in dome 8192 of another player")) << server.log();
  bo.sendMessage(lock(0x1001));
  EXPECT_EQ(bo.nextStarting({18, 20}), answer(0x1001, 1));
  bo.sendMessage(Cat(Cat(Bytes{18, 13, 8}, NetId(0x1001)), At(10.5f, 3, 20)));  // 8 from her dome
  EXPECT_TRUE(server.waitLog("[2] msgItem/13 dropped: item 4097 would stand in dome 8192 of another player"))
      << server.log();
  ann.sendMessage(lock(0x1000));
  EXPECT_EQ(ann.nextStarting(Cat(Bytes{18, 20}, NetId(0x1000))), answer(0x1000, 1)) << "Bo's lock of 4097 passes by";
  EXPECT_EQ(server.log().find("closed"), std::string::npos) << server.log();
}

// A dome belongs to an account from the start: the program refuses a dome
// whose owner has none, and sign-up never takes an owner's name (here
// through the server's seam, the only way to hold such a dome).
TEST(WorldServerRights, ADomeOwnersNameIsNotFreeForSignUp) {
  std::string command = WorldServerProgram() + " --port 0 --dome 'Nobody,1,2,3' 2>&1";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  for (char buffer[256]; std::fgets(buffer, sizeof(buffer), out);) text += buffer;
  EXPECT_EQ(WEXITSTATUS(pclose(out)), 1);
  EXPECT_NE(text.find("dome \"Dome\": its owner \"Nobody\" has no account"), std::string::npos) << text;
  EXPECT_EQ(text.find("listening on"), std::string::npos) << "the options are checked before the port opens";

  WorldServer server;
  WorldServer::Options options;
  options.open_signup = true;
  options.outbox = "/dev/null";
  WorldServer::Dome dome;
  dome.owner = u"Nell";
  options.domes.push_back(dome);
  server.load(options);
  SockAddr remote;
  remote.setIPv4(0x0100007F, 40000);
  UInt s = server.attach(remote);
  for (auto put : {+[](File& m) { GameWire::PutVersion(m); }, +[](File& m) {
                     GameWire::SessionRequest r;
                     r.udp_port = 5000;
                     GameWire::PutSessionRequest(m, r);
                   }}) {
    File m;
    put(m);
    ASSERT_TRUE(server.feed(s, m));
  }
  File login;
  GameWire::PutLogin(login, u"nell", u"pw");
  ASSERT_TRUE(server.feed(s, login));
  EXPECT_EQ(server.accounts().find(u"Nell"), nullptr) << "open sign-up";
  Str email = u"n@x.y", password = u"Secret123";
  File reg;
  GameWire::PutAccountRequest(reg, GameWire::AccountRegister, u"NELL", &email, &password);
  ASSERT_TRUE(server.feed(s, reg));
  EXPECT_EQ(server.accounts().find(u"Nell"), nullptr) << "registration";
  EXPECT_EQ(server.accounts().findEmail(email), nullptr);
}

// A client's new item (18/12) must name a catalogue item and come in the
// form of that item's kind, and a paint (18/19) must name a paint item and
// paint a sound block; otherwise the message is at fault, the session
// closes with the reason, as for any layout fault, and nobody hears of it.
// A sound paint goes on to the others.
TEST(WorldServerRights, ItemsAndPaintThatAreNotWhatTheCatalogueSaysClose) {
  WorldServerProcess server(ServerOptions()
                                .openSignup()
                                .item("8,3,300,3,300,0.5,0.5")  // 4096, a sound ball
                                .item("9,200,310,3,300"));      // 4097, a sound block
  auto made = [](UInt catalogue, const Bytes& form) {
    return Cat(Cat(Cat(Bytes{18, 12}, NetId(4)), U32(catalogue)), Cat(At(300, 3, 300), form));
  };
  auto paint = [](UInt game_id, UInt with) { return Cat(Cat(Bytes{18, 19}, NetId(game_id)), U32(with)); };
  struct Case {
    const char* name;
    Bytes message;
    const char* reason;
  } cases[] = {
      {"no such catalogue item", made(665, {128, 128}), "closed: msgItem/12: no catalogue item 665"},
      {"a sound ball without its pitch and volume", made(3, {}), "closed: msgItem/12: catalogue item 3 is not of kind 7"},
      {"a material past the catalogue", paint(0x1001, 665), "closed: msgItem/19: no catalogue item 665"},
      {"the largest signed id", paint(0x1001, 2147483647), "closed: msgItem/19: no catalogue item 2147483647"},
      {"the largest id", paint(0x1001, 4294967295u), "closed: msgItem/19: no catalogue item 4294967295"},
      {"a sound for a paint", paint(0x1001, 3), "closed: msgItem/19: catalogue item 3 is not of kind 10"},
      {"a paint on a sound ball", paint(0x1000, 602), "closed: msgItem/19: item 4096 is of kind 8, not a sound block"},
  };
  RawClient watcher;
  ASSERT_TRUE(watcher.enter(server.port(), u"Watcher"));
  Int session = 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RawClient c;
    std::u16string name = u"Maker" + std::u16string(1, char16_t(u'a' + session));
    ASSERT_TRUE(c.enter(server.port(), name.c_str()));
    session++;
    c.sendMessage(k.message);
    EXPECT_TRUE(c.closedByClient());
    EXPECT_TRUE(server.waitLog("[" + std::to_string(session) + "] " + k.reason)) << server.log();
  }
  RawClient good;
  ASSERT_TRUE(good.enter(server.port(), u"Painter"));
  good.sendMessage(paint(0x1001, 602));
  ASSERT_TRUE(server.waitLog("item 4097 painted with catalogue item 602")) << server.log();
  std::vector<Bytes> heard;
  for (const Bytes& m : watcher.upToAnAnswer())
    if (m.size() >= 2 && m[0] == 18 && m[1] == 19) heard.push_back(m);
  EXPECT_EQ(heard, std::vector<Bytes>{paint(0x1001, 602)}) << "only the sound paint reached the others";
  EXPECT_EQ(server.log().find("painted with catalogue item 665"), std::string::npos) << server.log();
}

// Account and avatar names follow the log-in window's rule on the server
// too: "alice " and " alice" are not accounts beside "alice" (by open
// sign-up or registration), and "Alice " is no avatar's name.
TEST(WorldServerRights, NamesWithASpaceAtEitherEndAreRefused) {
  WorldServerProcess server(ServerOptions().openSignup());
  RawClient alice;
  ASSERT_TRUE(alice.enter(server.port(), u"alice"));
  for (const char16_t* name : {u"alice ", u" alice", u"bob "}) {
    SCOPED_TRACE(Str8(Str(name))());
    RawClient c;
    ASSERT_EQ(c.open(server.port()).size(), 38u);
    ASSERT_TRUE(c.version() && c.session());
    EXPECT_EQ(c.login(name, u"pw"), (Bytes{3, 0})) << "an unknown name";
    EXPECT_EQ(c.ask(Cat(Cat(Cat(Bytes{45, 0}, StrField(name)), StrField(u"x@y.z")), StrField(u"Secret123"))), (Bytes{45, 4}));
  }
  RawClient bob;
  ASSERT_EQ(bob.open(server.port()).size(), 38u);
  ASSERT_TRUE(bob.version() && bob.session());
  ASSERT_EQ(bob.login(u"bob", u"pw"), (Bytes{3, 6}));
  bob.next();  // the statistics record
  for (const char16_t* avatar : {u"Alice ", u" Bob", u"Bob "}) EXPECT_EQ(bob.createCharacter(avatar), (Bytes{9})) << "taken";
  EXPECT_EQ(bob.createCharacter(u"Bob")[0], 6) << "entered the world";
  std::string log = server.log();
  EXPECT_NE(log.find("log-in \"alice \": result 0 (not a name: the log-in window's rule refuses it)"), std::string::npos) << log;
  EXPECT_NE(log.find("account \" alice\" refused (not a name"), std::string::npos) << log;
  EXPECT_NE(log.find("avatar name \"Alice \" refused (not a name"), std::string::npos) << log;
  EXPECT_EQ(log.find("\"alice \" (a new account)"), std::string::npos) << log;
}

// A security code is told sent (11) only once the outbox holds it, whole:
// a full disk, a folder that is not there, or a file size limit the line
// would pass answers 16, no code is kept to be matched, and the outbox
// holds no part of the line.
TEST(WorldServerRights, AnOutboxThatRefusesTheCodeAnswersSixteen) {
  std::string missing = (std::filesystem::temp_directory_path() / "zr_no_such_folder" / "outbox").string();
  std::string limited = (std::filesystem::temp_directory_path() / ("zr_outbox_" + std::to_string(getpid()))).string();
  constexpr Long Held = 64 * 1024;  // the outbox's earlier lines; the limit lets 5 bytes more in
  for (const std::string& outbox : {std::string("/dev/full"), missing, limited}) {
    SCOPED_TRACE(outbox);
    Bool limit = outbox == limited;
    if (limit) {
      std::ofstream(limited, std::ios::binary | std::ios::trunc) << std::string(size_t(Held - 1), 'x') << '\n';
    }
    WorldServerProcess server(ServerOptions().outbox(outbox));
    if (limit) {
      rlimit size{rlim_t(Held + 5), rlim_t(Held + 5)};
      ASSERT_EQ(prlimit(pid_t(server.processId()), RLIMIT_FSIZE, &size, nullptr), 0);
    }
    RawClient c;
    ASSERT_EQ(c.open(server.port()).size(), 38u);
    ASSERT_TRUE(c.version() && c.session());
    ASSERT_EQ(c.ask(Cat(Cat(Cat(Bytes{45, 0}, StrField(u"Newbie")), StrField(u"new@y.z")), StrField(u"Secret123"))),
              (Bytes{45, 3}));
    EXPECT_EQ(c.ask(Cat(Bytes{45, 10}, StrField(u"new@y.z"))), (Bytes{45, 16}));
    EXPECT_EQ(c.ask(Cat(Cat(Cat(Bytes{45, 13}, StrField(u"Newbie")), StrField(u"10000")), StrField(u"Reset1234"))),
              (Bytes{45, 14}))
        << "no code waits";
    EXPECT_TRUE(server.waitLog("the outbox refused a security code")) << server.log();
    if (limit) {
      EXPECT_EQ(Long(std::filesystem::file_size(limited)), Held) << "no part of the line";
      std::filesystem::remove(limited);
    }
  }
}
