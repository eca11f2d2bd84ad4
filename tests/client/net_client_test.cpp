// The world-server link: its handshake, log-in, account replies, pings,
// reconnection and datagrams against a plain server of this file (the far
// end of tests/app/net_peer.h, which answers exactly what a case needs),
// and against the local world server as a child process. The link's calls
// out (popups, windows, states, the hour) go to a recorder.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/net_peer.h"
#include "client/link_pump.h"
#include "client/wire_bytes.h"
#include "core/time.h"
#include "core/util.h"
#include "game/client/asset_ids.h"
#include "game/client/net_client.h"
#include "tools/world_server/raw_client.h"
#include "tools/world_server/world_server_process.h"

namespace ZR {
namespace {

using Test::Bytes;
using Test::Cat;
using Test::Pump;
using Test::U32;


// What the link called out, one line each.
std::vector<std::string> Calls;
void Note(const std::string& line) { Calls.push_back(line); }
std::string Text(const Str& s) { return std::string(Str8(s)()); }

void InstallRecorder(netClientClass& link) {
  Calls.clear();
  link.hooks.warning = [](const Str& m, const Str& h) { Note("warning " + Text(m) + " | " + Text(h)); };
  link.hooks.error = [](const Str& m) { Note("error " + Text(m)); };
  link.hooks.loginWindow = [] { Note("login window"); };
  link.hooks.avatarCreationWindow = [] { Note("avatar creation window"); };
  link.hooks.accountWindow = [](netClientHooks::AccountWindow w, Byte r) {
    Note("account window " + std::to_string(w) + " " + std::to_string(r));
  };
  link.hooks.avatarCreationState = [](Flt fade) { Note("avatar creation state " + std::to_string(fade)); };
  link.hooks.inWorldState = [](Flt fade) { Note("in-world state " + std::to_string(fade)); };
  link.hooks.hourOfDay = [](Flt hour) { Note("hour " + std::to_string(hour)); };
  link.hooks.lastAddress = [](const Str& a) { Note("last address " + Text(a)); };
  link.hooks.log = [](const Str& line) { Note("log " + Text(line)); };
}

Bool Has(const std::string& prefix) {
  for (const std::string& c : Calls)
    if (c.rfind(prefix, 0) == 0) return true;
  return false;
}


/******************************************************************************/
// Against a plain server.

class NetClientLink : public ::testing::Test {
 protected:
  ZR::Test::Peer server{false};
  ZR::Test::RawUdp server_udp;  // where the session datagram goes
  netClientClass link;
  Byte key[32];

  void SetUp() override {
    ASSERT_TRUE(InitSocket());
    InstallRecorder(link);
    for (Int i = 0; i < 32; i++) key[i] = Byte(0xA0 + i);
  }

  // Connected, greeted and the version sent: state 5.
  void online() {
    link.setServer(false, Str("127.0.0.1:") + server.port());
    link.start();
    link.update();
    ASSERT_EQ(link.state(), netClientClass::Connecting);
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(Pump(link, [&] { return link.connection.state() == ConnectionState::Greeting; }));
    ASSERT_EQ(server.greet().size(), 38u);
    ASSERT_TRUE(Pump(link, [&] { return link.state() == netClientClass::Online; }));
    EXPECT_EQ(server.readMessage(), Cat({{0}, U32(1)}));
  }

  // Online, the version accepted, the session keyed: state 6. The server
  // names the client 127.0.0.1 at public_port.
  void keyed(Int public_port = 4567) {
    online();
    server.sendMessage({0, 1});
    Bytes session = answer();
    ASSERT_EQ(session.size(), 21u);
    EXPECT_EQ(session[0], 1);
    EXPECT_EQ(session[17] | session[18] << 8, link.udp.socket().localPort());
    Bytes address = {1, 127, 0, 0, 1, Byte(public_port), Byte(public_port >> 8)};
    server.sendMessage(Cat({{1}, address, U32(UInt(server_udp.port)), Bytes(key, key + 32)}));
    ASSERT_TRUE(Pump(link, [&] { return link.state() == netClientClass::AwaitLogin; }));
  }

  // The next message the link sends, updating it meanwhile.
  Bytes answer(Int ms = ZR::Test::SignWaitMs) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
         std::chrono::steady_clock::now() < end;) {
      link.update();
      Bytes m = server.readMessage(5);
      if (!m.empty()) return m;
    }
    return {};
  }
  // Sends a message and updates the link until it has acted on it: until
  // `done` holds, or, for a message expected to call nothing, until a ping
  // sent after it is answered (the link reads its messages in order). A
  // fixed wait would let a slow machine carry one message's calls into the
  // next case.
  void give(const Bytes& message, const std::function<Bool()>& done) {
    server.sendMessage(message);
    EXPECT_TRUE(Pump(link, done)) << "message " << int(message[0]) << " was not acted on";
  }
  void give(const Bytes& message, size_t calls) {
    if (calls) return give(message, [&, calls] { return Calls.size() >= calls; });
    server.sendMessage(message);
    server.sendMessage({10});
    EXPECT_EQ(answer(5000), (Bytes{6})) << "message " << int(message[0]);
  }
};

TEST_F(NetClientLink, HandshakeKeysTheSessionAndSendsItsDatagram) {
  keyed(4567);
  EXPECT_EQ(link.publicAddress.port(), 4567);
  EXPECT_EQ(link.lanAddress.port(), 4567);
  EXPECT_EQ(Bytes(link.sessionCipher.key(), link.sessionCipher.key() + 32), Bytes(key, key + 32));
  // The session datagram: unenciphered, the public address and the key.
  Byte got[64];
  pollfd p{server_udp.fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  ssize_t n = recv(server_udp.fd, got, sizeof(got), 0);
  EXPECT_EQ(Bytes(got, got + n), Cat({{1, 1, 127, 0, 0, 1, 0xD7, 0x11}, Bytes(key, key + 32)}));
  EXPECT_TRUE(Has("last address 127.0.0.1:9872"));
}

TEST_F(NetClientLink, LogInResults) {
  struct Case {
    Bytes reply;
    std::vector<std::string> calls;
    netClientClass::State state;
  } cases[] = {
      {{3, 0}, {"warning " + Text(UnknownNameText) + " | Error", "login window"}, netClientClass::AwaitLogin},
      {{3, 1}, {"warning " + Text(WrongPasswordText) + " | Error", "login window"}, netClientClass::AwaitLogin},
      {{3, 2}, {}, netClientClass::Online},
      {{3, 3}, {}, netClientClass::Online},
      {Cat({{3, 4}, U32(3)}), {"error You have been kicked from the server. We welcome you back in 3hour(s)"}, netClientClass::Idle},
      {{3, 5}, {"error You are banned for life. Go away."}, netClientClass::Idle},
      {{3, 6}, {"avatar creation state 0.500000"}, netClientClass::Online},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.reply[1]));
    TearDown();
    link.connection.disconnect();
    keyed();
    link.login(u"Ann", u"pw");
    EXPECT_EQ(answer(), (Bytes{3, 0x42, 'A', 'n', 'n', 0x41, 'p', 'w'}));
    Calls.clear();
    give(c.reply, [&] { return Calls.size() >= c.calls.size() && link.state() == c.state; });
    EXPECT_EQ(Calls, c.calls);
    EXPECT_EQ(link.state(), c.state);
    if (c.reply[1] == 2) {
      EXPECT_EQ(server.readMessage(), (Bytes{6, 1, 127, 0, 0, 1, 0xD7, 0x11}));  // the LAN address
    }
    EXPECT_TRUE(link.isConnected());  // kicked and banned leave the link open
  }
}

TEST_F(NetClientLink, LogInWaitsForTheSessionAndSendsTheLastOnce) {
  online();
  link.login(u"First", u"a");
  link.login(u"Ann", u"pw");
  Pump(link, [] { return false; }, 50);
  EXPECT_TRUE(server.readMessage(50).empty());
  server.sendMessage({0, 1});
  answer();  // the session request
  server.sendMessage(Cat({{1, 0}, U32(1), Bytes(key, key + 32)}));
  EXPECT_EQ(answer(), (Bytes{3, 0x42, 'A', 'n', 'n', 0x41, 'p', 'w'}));
  EXPECT_TRUE(answer(200).empty());
  // A wrong name, then a second try on the same link.
  give({3, 0}, 2);
  link.login(u"Bo", u"x");
  EXPECT_EQ(answer(), (Bytes{3, 0x41, 'B', 'o', 0x40, 'x'}));
}

TEST_F(NetClientLink, VersionRefused) {
  online();
  give({0, 0}, 1);
  EXPECT_EQ(Calls.back(), "error Version conflict. Please update your client.");
  EXPECT_EQ(link.state(), netClientClass::Idle);
  EXPECT_EQ(link.connection.state(), ConnectionState::None);
  // Idle stays idle: a log-in is only kept.
  link.login(u"Ann", u"pw");
  Pump(link, [] { return false; }, 50);
  EXPECT_EQ(link.state(), netClientClass::Idle);
}

TEST_F(NetClientLink, UnparsableCustomServerConnectsNowhere) {
  for (const char16_t* text : {u"127.0.0.1", u"127.0.0.1:65536", u"", u"[::1]"}) {
    Calls.clear();
    link.setServer(false, text);
    link.start();
    link.update();
    EXPECT_EQ(Calls, (std::vector<std::string>{"last address 127.0.0.1:9872", "warning Invalid Server Address | Error"}))
        << Text(text);
    EXPECT_EQ(link.state(), netClientClass::Idle);
    EXPECT_EQ(link.connection.state(), ConnectionState::None);
  }
}

// A server that does not answer is named by its address, through the retry
// offer when the game gives one, else in the error.
TEST_F(NetClientLink, AServerThatDoesNotAnswerIsNamed) {
  Int port;
  {
    ZR::Test::Peer gone(false);
    port = gone.port();
  }
  std::string address = "127.0.0.1:" + std::to_string(port);
  for (Bool retry : {true, false}) {
    Calls.clear();
    link.hooks.unreachable = nullptr;
    if (retry) link.hooks.unreachable = [](const Str& a) { Note("unreachable " + Text(a)); };
    link.setServer(false, Str(address.c_str()));
    link.start();
    EXPECT_TRUE(Pump(link, [&] { return link.state() == netClientClass::Idle; }));
    EXPECT_EQ(Calls.back(), retry ? "unreachable " + address
                                  : "error Sorv-K can't connect to the world server at " + address + ".");
  }
}

TEST_F(NetClientLink, NameTakenShowsTheAvatarWindowAgain) {
  keyed();
  Calls.clear();
  give({9}, 2);
  EXPECT_EQ(Calls, (std::vector<std::string>{"avatar creation window", "warning Aww... your name is already taken. | Try again!"}));
}

TEST_F(NetClientLink, PingIsAnsweredByOneByte) {
  keyed();
  server.sendMessage({10});
  EXPECT_EQ(answer(), (Bytes{6}));
}

TEST_F(NetClientLink, AccountReplies) {
  keyed();
  const char* unknown = "An unknown error occured. Please try again.";
  struct Case {
    Byte result;
    std::vector<std::string> calls;
  } cases[] = {
      {1, {"warning This login ID is already in use. | Error", "account window 0 1"}},
      {2, {"warning This email is already in use. | Error", "account window 0 2"}},
      {3, {"warning Your account is ready. | Success", "account window 0 3"}},
      {4, {std::string("warning ") + unknown + " | Error", "account window 0 4"}},
      {5, {}},
      {6, {"warning This login ID does not exist. | Error", "account window 1 6"}},
      {7, {"warning Your current password is not correct | Error", "account window 1 7"}},
      {8, {std::string("warning ") + unknown + " | Error", "account window 1 8"}},
      {9, {"warning Your password is changed. | Success", "account window 1 9"}},
      {10, {}},
      {11, {"warning Do not close this application while retrieving your security code. | Email Sent", "account window 2 11"}},
      {12, {"warning No account was found with this email address. | Error", "account window 2 12"}},
      {13, {}},
      {14, {"warning This login ID is not linked to the the email address used above. | Error", "account window 2 14"}},
      {15, {"warning The Security code is not correct. | Error", "account window 2 15"}},
      {16, {std::string("warning ") + unknown + " | Error", "account window 2 16"}},
      {17, {"warning Your password is changed. | Success", "account window 2 17"}},
      {0, {}},
      {18, {}},
  };
  for (const Case& c : cases) {
    Calls.clear();
    give({45, c.result}, c.calls.size());
    EXPECT_EQ(Calls, c.calls) << int(c.result);
  }
}

// A message one byte short or long is dropped and logged; the link stays
// and the next message is read.
TEST_F(NetClientLink, MessagesThatDoNotFitAreDroppedAndLogged) {
  keyed();
  for (const Bytes& m : {Bytes{3}, Bytes{9, 0}, Bytes{45}, Bytes{10, 1}}) {
    Calls.clear();
    give(m, 1);
    ASSERT_EQ(Calls.size(), 1u) << int(m[0]);
    EXPECT_EQ(Calls[0].rfind("log World server: dropped a message that does not fit its layout (message ", 0), 0u) << Calls[0];
    EXPECT_TRUE(link.isConnected());
    EXPECT_EQ(link.state(), netClientClass::AwaitLogin);
  }
  EXPECT_TRUE(server.readMessage(50).empty());  // the long ping went unanswered
  server.sendMessage({10});
  EXPECT_EQ(answer(), (Bytes{6}));
}

TEST_F(NetClientLink, ALostLinkConnectsAgainWithANewUdpEndpoint) {
  keyed();
  link.udp.received = 99;
  Calls.clear();
  server.closeClient();
  ASSERT_TRUE(Pump(link, [&] { return link.state() == netClientClass::Connecting; }));
  EXPECT_EQ(Calls.front(), "last address 127.0.0.1:9872");
  EXPECT_EQ(link.udp.received, 0u);  // bound anew
  EXPECT_TRUE(link.udp.socket().is());
  ASSERT_TRUE(server.accept());
  ASSERT_TRUE(Pump(link, [&] { return link.connection.state() == ConnectionState::Greeting; }));
  server.greet();
  ASSERT_TRUE(Pump(link, [&] { return link.state() == netClientClass::Online; }));
  EXPECT_EQ(server.readMessage(), Cat({{0}, U32(1)}));
}

// The peers' datagrams, all in the frame they arrive in: one from an
// address with no linked peer is dropped and the reading goes on.
Cipher1 PeerCipher;
Int KnownPort = 0;
std::vector<Bytes> Datagrams;

TEST_F(NetClientLink, DatagramsAreAllReadInTheirFrame) {
  keyed();
  ZR::Test::RawUdp stray, known;
  KnownPort = known.port;
  PeerCipher.randomize();
  Datagrams.clear();
  link.peerLink.probe = [](Ptr, const SockAddr& from) { Note("probe " + std::to_string(from.port())); };
  link.peerLink.cipherOf = [](Ptr, const SockAddr& from) -> Cipher* {
    return from.ipv4() == 0x0100007F && from.port() == KnownPort ? &PeerCipher : nullptr;
  };
  link.peerLink.datagram = [](Ptr, const SockAddr&, File& m) { Datagrams.push_back(ZR::Test::BytesOf(m)); };
  auto enciphered = [](Bytes b) {
    PeerCipher.encrypt(b.data(), b.data(), Int(b.size()), 0);
    return b;
  };
  Int port = link.udp.socket().localPort();
  stray.sendTo(port, {25, 3});
  stray.sendTo(port, {});
  known.sendTo(port, enciphered({25, 4}));
  known.sendTo(port, enciphered({25}));  // one byte short
  known.sendTo(port, enciphered({43}));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Calls.clear();
  link.update();
  EXPECT_EQ(Datagrams, (std::vector<Bytes>{{25, 4}, {43}}));
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0], "probe " + std::to_string(stray.port));
  EXPECT_EQ(Calls[1].rfind("log Peer 127.0.0.1:" + std::to_string(known.port) + ": dropped a datagram", 0), 0u) << Calls[1];
}

/******************************************************************************/
// Against the local world server.

Long DrivenNs = 0;
Long DrivenClock() { return DrivenNs; }

TEST(NetClientServer, ANewPlayerEntersTheWorld) {
  ASSERT_TRUE(InitSocket());
  ZR::Test::WorldServerProcess server(ZR::Test::ServerOptions().openSignup());
  netClientClass link;
  InstallRecorder(link);
  link.setServer(false, Str("127.0.0.1:") + server.port());
  link.start();
  ASSERT_TRUE(Pump(link, [&] { return link.state() == netClientClass::AwaitLogin; }));
  EXPECT_TRUE(server.waitLog("version 1 accepted"));
  EXPECT_TRUE(server.waitLog("session datagram from"));
  link.login(u"Newcomer", u"pw");
  ASSERT_TRUE(Pump(link, [] { return Has("avatar creation state"); }));
  link.createCharacter(u"Newcomer", 1, Vec(1, 0.5f, 0));
  ASSERT_TRUE(Pump(link, [] { return Has("in-world state 0.5"); }));
  EXPECT_TRUE(Has("hour "));
  EXPECT_TRUE(Equal(link.character.name, "Newcomer"));
  EXPECT_NE(link.character.playerID, 0u);
  EXPECT_EQ(link.character.colour, Vec(1, 0.5f, 0));
  ASSERT_NE(link.character.world(), nullptr);
  EXPECT_EQ(Text(link.character.world()->name), Text(assetIds::world.asFileName()));
  EXPECT_TRUE(server.waitLog("entered the world as \"Newcomer\""));
  for (const std::string& c : Calls) EXPECT_EQ(c.rfind("log ", 0), std::string::npos) << c;
  link.character.setWorld(nullptr, Vec(0, 0, 0));
}

TEST(NetClientServer, ARefusingGreetingIsAVersionConflict) {
  ASSERT_TRUE(InitSocket());
  ZR::Test::WorldServerProcess server(ZR::Test::ServerOptions().greeting("reject"));
  netClientClass link;
  InstallRecorder(link);
  link.setServer(false, Str("127.0.0.1:") + server.port());
  link.start();
  ASSERT_TRUE(Pump(link, [&] { return link.state() == netClientClass::Idle; }));
  EXPECT_EQ(Calls.back(), "error Version conflict. Please update your client.");
}

// A greeting that never comes times out after 5,000 ms, measured on the
// engine clock, which the test drives.
TEST(NetClientServer, AWithheldGreetingTimesOutAfterFiveSeconds) {
  ASSERT_TRUE(InitSocket());
  ZR::Test::WorldServerProcess server(ZR::Test::ServerOptions().greeting("withhold"));
  Time.clock(DrivenClock);
  DrivenNs = 1'000'000'000;
  netClientClass link;
  InstallRecorder(link);
  link.setServer(false, Str("127.0.0.1:") + server.port());
  link.start();
  ASSERT_TRUE(Pump(link, [&] { return link.connection.state() == ConnectionState::Greeting; }));
  Long connected = DrivenNs;
  DrivenNs = connected + 5000'000'000LL;
  link.update();
  EXPECT_EQ(link.state(), netClientClass::Connecting);
  DrivenNs = connected + 5001'000'000LL;
  link.update();
  EXPECT_EQ(link.state(), netClientClass::Idle);
  EXPECT_EQ(Calls.back(), "warning Server connection timeout. | Error");
  Time.clock(nullptr);
}

} // namespace
} // namespace ZR
