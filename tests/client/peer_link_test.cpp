// The peer link over real UDP on loopback: probes in either order, the
// address a peer is reached on, sequenced and plain datagrams, what goes
// out to linked peers, the bound on addresses that name no peer, and that
// no address outlives its peer. The link is not connected to a server here
// (the end-to-end case below is); a plain socket plays the peer's client,
// and a minimal peer of the test's own stands where the avatar will.

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/link_pump.h"
#include "client/wire_bytes.h"
#include "core/util.h"
#include "game/client/net_client.h"
#include "game/client/net_messages.h"
#include "game/client/peer_link.h"
#include "tools/content/content_world.h"
#include "tools/world_server/raw_client.h"
#include "tools/world_server/scripted_player.h"
#include "tools/world_server/world_server_process.h"

namespace ZR {
namespace {

using ZR::Test::Bytes;

// Where the avatar will stand: the link state and nothing else.
struct TestPeer : peerLink {};

std::vector<std::string> Events;  // what the peers did
std::vector<std::string> Logs;    // the link's log
std::string Text(const Str& s) { return std::string(Str8(s)()); }

void RecordEvents(peerNetwork& net) {
  Events.clear();
  Logs.clear();
  net.events.state = [](peerLink& p, const peerState& s) {
    Events.push_back(Text(p.name) + " state " + std::to_string(Int(std::lround(s.pos.x))));
  };
  net.events.emote = [](peerLink& p, Byte e) { Events.push_back(Text(p.name) + " emote " + std::to_string(e)); };
  net.events.dance = [](peerLink& p) { Events.push_back(Text(p.name) + " dance"); };
  net.events.item = [](peerLink& p, Byte sub, File& m) {
    Events.push_back(Text(p.name) + " item " + std::to_string(sub) + " " + std::to_string(m.left()));
  };
}

SockAddr Loopback(Int port) { return SockAddr().setIPv4(0x0100007F, port); }

// The next datagram a plain socket gets within ms; none: nullopt.
std::optional<Bytes> NextDatagram(ZR::Test::RawUdp& u, Int ms = ZR::Test::SignWaitMs) {
  pollfd p{u.fd, POLLIN, 0};
  if (poll(&p, 1, ms) != 1) return std::nullopt;
  Byte got[65536];
  ssize_t n = recv(u.fd, got, sizeof(got), 0);
  if (n < 0) return std::nullopt;
  return Bytes(got, got + n);
}

Bytes Enciphered(Bytes b, peerLink& with) {
  with.cipher.encrypt(b.data(), b.data(), Int(b.size()), 0);
  return b;
}

struct PeerLinkTest : ::testing::Test {
  netClientClass link;
  peerNetwork net{link};
  Map<SockAddr, TestPeer> peers{Compare};  // after net: its peers leave before it goes
  ZR::Test::RawUdp other;                  // the peer's client

  void SetUp() override {
    ASSERT_TRUE(InitSocket());
    link.hooks.log = [](const Str& line) { Logs.push_back(Text(line)); };
    ASSERT_TRUE(link.udp.bind(-1));
    link.publicAddress = Loopback(4567);
    net.install();
    net.peers.attach(peers);
    RecordEvents(net);
  }

  // Every datagram that reaches the link, as its frame would read them,
  // until done holds; false after ms.
  Bool receive(const std::function<Bool()>& done, Int ms = ZR::Test::SignWaitMs) {
    static Byte buffer[UdpSocket::MaxDatagram];
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);;) {
      SockAddr from;
      for (Int n; (n = link.udp.receive(from, buffer)) >= 0;) link.datagram(from, buffer, n);
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  Int port() { return link.udp.socket().localPort(); }

  TestPeer& introduce(const char* name, const SockAddr& pub, const SockAddr& lan, Byte key_seed = 1) {
    peerIntroduction intro;
    intro.publicAddress = pub;
    intro.lanAddress = lan;
    for (Int i = 0; i < 32; i++) intro.key[i] = Byte(key_seed * 13 + i);
    intro.name = name;
    TestPeer& p = peers(pub);
    p.introduce(net, intro);
    return p;
  }
};

// Whichever probe comes first, the link comes up once both are there; an
// early probe is remembered, so the introduction links at once.
TEST_F(PeerLinkTest, BothProbeOrdersLink) {
  for (Bool probe_first : {false, true}) {
    SCOPED_TRACE(probe_first ? "probe first" : "introduction first");
    peers.clear();
    net.peerAddresses.clear();
    ZR::Test::RawUdp peer_client;
    SockAddr at = Loopback(peer_client.port);
    if (probe_first) {
      peer_client.sendTo(port(), {});
      ASSERT_TRUE(receive([&] { return net.peerAddresses.elms() == 1; }));
      EXPECT_EQ(net.peerAddresses.unclaimed(), 1);
    }
    TestPeer& p = introduce("Bea", at, at);
    EXPECT_EQ(NextDatagram(peer_client), Bytes{});  // our probe
    if (!probe_first) {
      EXPECT_FALSE(p.linked);
      peer_client.sendTo(port(), {});
      ASSERT_TRUE(receive([&] { return p.linked; }));
    }
    EXPECT_TRUE(p.linked);
    EXPECT_EQ(net.peerAddresses.find(at), &p);
    EXPECT_EQ(net.peerAddresses.unclaimed(), 0);
    // The link carries: a state, enciphered with the pair's key.
    peer_client.sendTo(port(), Enciphered(ZR::Test::Cat({{11}, Bytes(9, 0x80), Bytes(6, 0), {1}}), p));
    ASSERT_TRUE(receive([] { return !Events.empty() && Events.back().find("state") != std::string::npos; }));
  }
}

// The peer is probed where it is reached: in its own network when it shares
// our public IPv4 address (two true IPv6 addresses count as the same), else
// at its public address.
TEST_F(PeerLinkTest, APeerSharingOurPublicAddressIsReachedInItsNetwork) {
  ZR::Test::RawUdp pub_client, lan_client;
  SockAddr v6a, v6b;
  ASSERT_TRUE(v6a.setIPv6Text("100::1", 7));  // the discard prefix: never sent anywhere
  ASSERT_TRUE(v6b.setIPv6Text("100::2", 7));
  struct Case {
    const char* name;
    SockAddr ours, pub;
    Bool lan;
  } cases[] = {
      {"same IPv4", Loopback(1), Loopback(pub_client.port), true},
      {"other IPv4", SockAddr().setIPv4(0x0200007F, 1), Loopback(pub_client.port), false},
      {"both IPv6", v6a, v6b, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peers.clear();
    link.publicAddress = c.ours;
    TestPeer& p = introduce(c.name, c.pub, Loopback(lan_client.port));
    EXPECT_EQ(p.useLan, c.lan);
    EXPECT_EQ(Logs.back(), std::string("Connected with peer ") + c.name + " on address " + Text(p.address().asText()));
    ZR::Test::RawUdp& probed = c.lan ? lan_client : pub_client;
    EXPECT_EQ(NextDatagram(probed), Bytes{});
    // A probe from the LAN address links the peer like one from its public address.
    probed.sendTo(port(), {});
    ASSERT_TRUE(receive([&] { return p.linked; }));
  }
}

// Sequenced messages (a state, an item's move) are taken only when newer
// than the last; the others in the order they come. A datagram from an
// address that names no peer is dropped without an entry.
TEST_F(PeerLinkTest, DatagramsFromALinkedPeer) {
  SockAddr at = Loopback(other.port);
  TestPeer& p = introduce("Bea", at, at);
  other.sendTo(port(), {});
  ASSERT_TRUE(receive([&] { return p.linked; }));
  ZR::Test::RawUdp stranger;
  stranger.sendTo(port(), {25, 1});  // unenciphered, unknown: no entry made
  auto state = [](Flt x, Byte seq) {
    peerState s;
    s.pos.x = x;
    File f;
    f.writeMem();
    f.putByte(msgPeerState);
    s.write(f);
    f.putByte(seq);
    return ZR::Test::BytesOf(f);
  };
  auto move = [](Byte seq) { return ZR::Test::Cat({{18, 13, 8}, Bytes(8, 0), Bytes(9, 0x80), {seq}}); };
  for (const Bytes& d : {state(1, 1), state(2, 1), state(3, 0), move(2), move(2), state(4, 255), state(5, 3),
                         Bytes{25, 7}, Bytes{43}, Bytes{18, 20, 1, 0, 0, 0, 0, 0, 0, 0, 8, 0}})
    other.sendTo(port(), Enciphered(d, p));
  ASSERT_TRUE(receive([] { return Events.size() >= 7; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  receive([] { return true; });
  EXPECT_EQ(Events, (std::vector<std::string>{"Bea state 1", "Bea item 13 19", "Bea state 4", "Bea state 5",
                                              "Bea emote 7", "Bea dance", "Bea item 20 10"}));
  EXPECT_EQ(p.receiveSequence, 3);
  EXPECT_EQ(net.peerAddresses.elms(), 1);
}

// What goes out: to the server and every linked peer, enciphered with its
// key, a sequenced message with the pair's next number; a message the
// server stream can not carry reaches nobody.
TEST_F(PeerLinkTest, SendingToLinkedPeers) {
  ZR::Test::RawUdp unlinked_client;
  SockAddr at = Loopback(other.port);
  TestPeer& p = introduce("Bea", at, at, 1);
  TestPeer& q = introduce("Cal", Loopback(unlinked_client.port), Loopback(unlinked_client.port), 2);
  EXPECT_EQ(NextDatagram(other), Bytes{});
  EXPECT_EQ(NextDatagram(unlinked_client), Bytes{});
  other.sendTo(port(), {});
  ASSERT_TRUE(receive([&] { return p.linked; }));
  ASSERT_FALSE(q.linked);
  p.sendSequence = 254;

  auto sent = [&](const Bytes& message, Bool sequenced) {
    ZR::Test::MemFile f(message);
    f.pos(1);  // sent from its start whatever the position
    return net.sendToServerAndPeers(f, sequenced);
  };
  EXPECT_TRUE(sent({25, 3}, false));
  EXPECT_TRUE(sent({11, 1, 2, 3}, true));
  EXPECT_TRUE(sent({11, 4, 5, 6}, true));
  Bytes huge(65536, 0);
  huge[0] = 25;
  EXPECT_FALSE(sent(huge, false));
  EXPECT_EQ(p.sendSequence, 0);  // wrapped
  for (const Bytes& expected : {Bytes{25, 3}, Bytes{11, 1, 2, 3, 255}, Bytes{11, 4, 5, 6, 0}}) {
    std::optional<Bytes> d = NextDatagram(other);
    ASSERT_TRUE(d);
    p.cipher.decrypt(d->data(), d->data(), Int(d->size()), 0);
    EXPECT_EQ(*d, expected);
  }
  EXPECT_FALSE(NextDatagram(other, 100));
  EXPECT_FALSE(NextDatagram(unlinked_client, 100));
}

// Probes from 5,000 ports leave at most 1,024 entries without a peer, the
// oldest out first; an entry that names a peer is never pushed out, and an
// early probe within the bound still links at once.
TEST_F(PeerLinkTest, ProbesFromManyPortsAreBounded) {
  SockAddr early = Loopback(other.port);
  auto stranger = [](Int i) { return SockAddr().setIPv4(0x0200007F, 1 + i); };  // 127.0.0.2, never the peer
  link.datagram(early, nullptr, 0);
  for (Int i = 0; i < 1023; i++) link.datagram(stranger(i), nullptr, 0);
  EXPECT_EQ(net.peerAddresses.elms(), 1024);
  TestPeer& p = introduce("Bea", early, early);
  EXPECT_TRUE(p.linked);
  for (Int i = 0; i < 5000; i++) link.datagram(stranger(10000 + i), nullptr, 0);
  EXPECT_EQ(net.peerAddresses.unclaimed(), peerAddressMap::MaxUnclaimed);
  EXPECT_EQ(net.peerAddresses.elms(), peerAddressMap::MaxUnclaimed + 1);
  EXPECT_EQ(net.peerAddresses.find(early), &p);
  EXPECT_FALSE(net.peerAddresses.contains(stranger(10000 + 5000 - 1025)));
  EXPECT_TRUE(net.peerAddresses.contains(stranger(10000 + 5000 - 1024)));
  EXPECT_TRUE(net.peerAddresses.contains(stranger(10000 + 5000 - 1)));
}

// A peer reached on both its addresses has two entries; its destruction
// removes both, so no datagram is ever deciphered with a freed cipher (the
// address checker sees any that is).
TEST_F(PeerLinkTest, NoEntrySurvivesItsPeer) {
  ZR::Test::RawUdp lan_client;
  SockAddr pub = Loopback(other.port), lan = Loopback(lan_client.port);
  TestPeer& p = introduce("Bea", pub, lan);
  other.sendTo(port(), {});
  lan_client.sendTo(port(), {});
  ASSERT_TRUE(receive([&] { return net.peerAddresses.find(lan) == &p && net.peerAddresses.find(pub) == &p; }));
  peers.removeKey(pub);
  EXPECT_EQ(net.peerAddresses.elms(), 0);
  EXPECT_EQ(net.peerAddresses.find(pub), nullptr);
  other.sendTo(port(), {43});
  lan_client.sendTo(port(), {43});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  receive([] { return true; });
  EXPECT_TRUE(Events.empty());
}

/******************************************************************************/
// End to end: the client and two scripted players in the local world
// server's world, one linked over loopback UDP both ways, one that never
// links and is reached through the server's relay.

TEST(PeerLinkServer, LinkedPlayersSendDirectlyTheOthersThroughTheServer) {
  ASSERT_TRUE(InitSocket());
  ZR::Test::WorldServerProcess server(ZR::Test::ServerOptions().openSignup());
  netClientClass link;
  peerNetwork net{link};
  Map<SockAddr, TestPeer> peers{Compare};
  net.install();
  net.peers.attach(peers);
  RecordEvents(net);
  static peerNetwork* Net;
  static Map<SockAddr, TestPeer>* Peers;
  Net = &net;
  Peers = &peers;
  link.hooks.log = [](const Str& line) { Logs.push_back(Text(line)); };
  // The server's introductions and partings, as the avatars' handlers will take them.
  link.handlers[msgPeerJoin] = [](File& m) {
    SockAddr address;
    address.load(m);
    peerIntroduction intro;
    intro.read(m, Net->link().sessionCipher.key());
    (*Peers)(address).introduce(*Net, intro);
  };
  link.handlers[msgPeerLeave] = [](File& m) {
    SockAddr address;
    address.load(m);
    Peers->removeKey(address);
  };

  link.setServer(false, Str("127.0.0.1:") + server.port());
  link.start();
  link.login(u"Ann", u"pw");
  link.hooks.avatarCreationState = [](Flt) { Events.push_back("avatar creation"); };
  ASSERT_TRUE(ZR::Test::Pump(link, [] { return !Events.empty() && Events.back() == "avatar creation"; }));
  link.createCharacter(u"Ann", 1, Vec(1, 1, 1));

  // Bea links with us; Cal never probes, so all of his goes through the server.
  ScriptedPlayer bea, cal;
  cal.links = false;
  auto enter = [&](ScriptedPlayer& p, const char16_t* name, const Vec& offset) {
    p.login(name, u"pw");
    p.createAvatar(name, 1, Vec(0.2f, 0.4f, 0.6f));
    p.moveTo(ContentTool::WorldSpawn + offset);
    p.state_ms = 50;
    return p.connect(server.address());
  };
  ASSERT_TRUE(enter(bea, u"Bea", Vec(3, 0, 0)));
  ASSERT_TRUE(enter(cal, u"Cal", Vec(0, 0, 3)));
  auto all = [&](const std::function<Bool()>& done) {
    return ZR::Test::Pump(link, [&] {
      bea.update();
      cal.update();
      return done();
    });
  };
  ASSERT_TRUE(all([&] { return peers.elms() == 2 && bea.peer(u"Ann") && bea.peer(u"Ann")->linked && cal.peer(u"Ann"); }));
  // Found by the net address the server names her by.
  TestPeer* p = static_cast<TestPeer*>(net.peers.find(bea.session().public_address));
  ASSERT_TRUE(p);
  EXPECT_TRUE(Equal(p->name, "Bea"));
  ASSERT_TRUE(all([&] { return p->linked; }));
  EXPECT_TRUE(EqualMem(p->cipher.key(), bea.peer(u"Ann")->cipher.key(), 32));
  EXPECT_TRUE(server.waitLog("linked with \"Bea\"") && server.waitLog("linked with \"Ann\""));

  // Her states reach us directly (numbered), his relayed by the server;
  // ours reach her by UDP and him through the server.
  Events.clear();
  cal.emote(5);
  ASSERT_TRUE(all([&] {
    Int cal_states = 0;
    for (const std::string& e : Events) cal_states += e.rfind("Cal state ", 0) == 0;
    return p->receiveSequence >= 3 && cal_states >= 3;
  }));
  EXPECT_NE(std::find(Events.begin(), Events.end(), "Cal emote 5"), Events.end());
  for (Int i = 0; i < 3; i++) {
    peerState s;
    s.pos = ContentTool::WorldSpawn + Vec(-2, 0, Flt(i));
    File m;
    m.writeMem();
    m.putByte(msgPeerState);
    s.write(m);
    EXPECT_TRUE(net.sendToServerAndPeers(m, true));
  }
  ASSERT_TRUE(all([&] { return bea.peer(u"Ann")->states_direct >= 3 && cal.peer(u"Ann")->states_relayed >= 3; }));
  EXPECT_NEAR(bea.peer(u"Ann")->state.pos.z, ContentTool::WorldSpawn.z + 2, 0.01f);
  EXPECT_NEAR(cal.peer(u"Ann")->state.pos.z, ContentTool::WorldSpawn.z + 2, 0.01f);
  EXPECT_EQ(bea.peer(u"Ann")->states_relayed, 0);

  // A message the server stream can not carry reaches nobody: the server
  // would close a session that sent it one.
  File huge;
  huge.writeMem();
  huge.putByte(msgEmote);
  for (Int i = 0; i < 65535; i++) huge.putByte(0);
  Int emotes = bea.peer(u"Ann")->emotes;
  EXPECT_FALSE(net.sendToServerAndPeers(huge, false));
  File wave;
  wave.writeMem();
  netCodec::writeEmote(wave, 2);
  EXPECT_TRUE(net.sendToServerAndPeers(wave, false));
  ASSERT_TRUE(all([&] { return bea.peer(u"Ann")->emotes == emotes + 1; }));
  EXPECT_EQ(bea.peer(u"Ann")->last_emote, 2);
  EXPECT_TRUE(link.isConnected());

  // She leaves: her peer goes, and with it every address naming it.
  bea.disconnect();
  ASSERT_TRUE(all([&] { return peers.elms() == 1; }));
  EXPECT_TRUE(Equal(peers[0].name, "Cal"));
  EXPECT_EQ(net.peerAddresses.elms(), 0);
  link.character.setWorld(nullptr, Vec(0, 0, 0));
}

} // namespace
} // namespace ZR
