#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <climits>
#include <thread>

#include "app/connection.h"
#include "core/file.h"
#include "net_peer.h"

using namespace ZR;
using namespace ZR::Test;

namespace {

Bytes MessageOf(Connection& c) {
  File& m = c.message();
  Bytes b(size_t(m.size()));
  m.pos(0);
  m.get(b.data(), Int(b.size()));
  m.pos(0);
  return b;
}

// Runs the client until its greeting is out (the TCP connect may finish
// later than the connect call).
void StartGreeting(Connection& c, Peer& p) {
  c.connect(p.address());
  ASSERT_TRUE(p.accept());
  auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZR::Test::SignWaitMs);
  while (c.state() == ConnectionState::Connecting && std::chrono::steady_clock::now() < give_up) c.receive(50);
  ASSERT_EQ(c.state(), ConnectionState::Greeting);
}

// Calls receive(0) whenever the socket has something, until it returns true
// or nothing more comes; the results in order.
std::vector<Bool> Drain(Connection& c, Int wait_ms = 2000) {
  std::vector<Bool> results;
  while (c.state() != ConnectionState::None && c.socket().waitRead(wait_ms)) {
    Bool r = c.receive(0);
    results.push_back(r);
    if (r) break;
  }
  return results;
}

// Runs the client until it has dealt with the peer's greeting.
void FinishGreeting(Connection& c) {
  while (c.state() == ConnectionState::Greeting && c.socket().waitRead(2000)) EXPECT_FALSE(c.receive(0));
}

void Handshake(Connection& c, Peer& p) {
  StartGreeting(c, p);
  ASSERT_EQ(p.greet().size(), 38u);
  FinishGreeting(c);
  ASSERT_EQ(c.state(), ConnectionState::Connected);
}

class ConnectionTest : public testing::TestWithParam<Bool> {
 protected:
  Bool v6() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Loopback, ConnectionTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<Bool>& i) { return i.param ? "IPv6" : "IPv4"; });

} // namespace

TEST_P(ConnectionTest, GreetingIsPlainLengthMagicFlagAndHalfKey) {
  Peer p(v6());
  Connection c;
  StartGreeting(c, p);
  Bytes g = p.read(38);
  ASSERT_EQ(g.size(), 38u);
  EXPECT_EQ(Bytes(g.begin(), g.begin() + 6), (Bytes{0x25, 'Z', 'R', 'N', 'C', 0x00}));
  EXPECT_NE(Bytes(g.begin() + 6, g.end()), Bytes(32, 0));  // a random half
  EXPECT_EQ(c.sendPosition(), 0u);  // the greeting counts for no position
  EXPECT_TRUE(p.readSome(1).empty());
}

TEST_P(ConnectionTest, PeerGreetingAcceptsRejectsOrDrops) {
  struct Case {
    const char* name;
    Byte reject;
    Int key_bytes;
    const char* magic;
    Bool prefix_only;  // the peer sends the length byte and nothing more
    ConnectionState expect;
  } cases[] = {
      {"proper", 0, 32, "ZRNC", false, ConnectionState::Connected},
      {"reject flag", 1, 32, "ZRNC", false, ConnectionState::Rejected},
      {"wrong magic", 0, 32, "ZRNX", false, ConnectionState::None},
      {"31 key bytes", 0, 31, "ZRNC", false, ConnectionState::None},
      {"33 key bytes", 0, 33, "ZRNC", false, ConnectionState::None},
      {"length 36 alone", 0, 31, "ZRNC", true, ConnectionState::None},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Peer p(v6());
    Connection c;
    StartGreeting(c, p);
    p.read(38);
    Bytes g = p.greeting(k.reject, k.key_bytes, k.magic);
    if (k.prefix_only) g.resize(1);
    p.write(g);
    FinishGreeting(c);
    EXPECT_EQ(c.state(), k.expect);
    if (k.expect != ConnectionState::Connected) {
      EXPECT_FALSE(c.socket().is());
      EXPECT_TRUE(p.closedByClient());
      EXPECT_FALSE(c.receive(0));
      EXPECT_EQ(c.state(), k.expect);  // Rejected stays until the next connect
    }
  }
}

TEST_P(ConnectionTest, MessagesAreFramedAndEncipheredAtTheirStreamPositions) {
  Peer p(v6());
  Connection c;
  StartGreeting(c, p);
  // The peer's greeting and its first message arrive together and are
  // taken in one call.
  Bytes client = p.read(38);
  Bytes greeting = p.greeting();
  p.combine(client);
  Bytes from_peer = Pattern(200, 2);
  p.write(Cat(greeting, p.encipher(Cat(Prefix(200), from_peer))));
  EXPECT_EQ(Drain(c), std::vector<Bool>{true});
  EXPECT_EQ(c.state(), ConnectionState::Connected);
  EXPECT_EQ(MessageOf(c), from_peer);
  EXPECT_EQ(c.message().pos(), 0);
  EXPECT_EQ(c.receivePosition(), 202u);

  Bytes to_peer = Pattern(200, 3);
  ASSERT_TRUE(c.send(to_peer.data(), 200));
  EXPECT_EQ(c.sendPosition(), 202u);
  Bytes wire = p.read(202);
  ASSERT_EQ(wire.size(), 202u);
  EXPECT_NE(Bytes(wire.begin() + 2, wire.end()), to_peer);  // enciphered on the wire
  Bytes plain = p.decipher(wire);
  EXPECT_EQ(plain[0], 0xC8);
  EXPECT_EQ(plain[1], 0x01);
  EXPECT_EQ(Bytes(plain.begin() + 2, plain.end()), to_peer);
}

TEST_P(ConnectionTest, ZeroLengthPrefixCarriesNoMessage) {
  Peer p(v6());
  Connection c;
  Handshake(c, p);
  p.write(p.encipher(Prefix(0)));
  p.sendMessage({'a', 'b', 'c'});
  p.write(p.encipher(Prefix(0)));
  EXPECT_EQ(Drain(c), std::vector<Bool>{true});
  EXPECT_EQ(MessageOf(c), (Bytes{'a', 'b', 'c'}));
  // The trailing empty one came in the same read: the next call takes it
  // from what was read ahead, without the socket, and has no message.
  EXPECT_FALSE(c.receive(0));
  EXPECT_EQ(c.receivePosition(), 6u);  // both empty prefixes and the 4 bytes of the message
  EXPECT_EQ(c.state(), ConnectionState::Connected);
}

TEST_P(ConnectionTest, MessageArrivingOneByteAtATimeIsAssembledAcrossCalls) {
  Peer p(v6());
  Connection c;
  Handshake(c, p);
  Bytes payload = Pattern(300);
  Bytes wire = p.encipher(Cat(Prefix(300), payload));
  std::vector<Bool> results;
  for (Byte b : wire) {
    p.write({b});
    ASSERT_TRUE(c.socket().waitRead(2000));
    results.push_back(c.receive(0));
  }
  std::vector<Bool> expect(wire.size(), false);
  expect.back() = true;
  EXPECT_EQ(results, expect);
  EXPECT_EQ(MessageOf(c), payload);
  EXPECT_FALSE(c.receive(0));
}

// Every wait of one receive call shares its time-out: a message trickling
// in slower than that takes several calls, each within its time.
TEST_P(ConnectionTest, ReceiveWaitsAtMostItsTimeOutInAll) {
  Peer p(v6());
  Connection c;
  Handshake(c, p);
  // receive(timeout), and how long it took in ms.
  Long ms = 0;
  auto timed = [&](Int timeout) {
    auto t0 = std::chrono::steady_clock::now();
    Bool r = c.receive(timeout);
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    return r;
  };
  EXPECT_FALSE(timed(0));
  EXPECT_LT(ms, 100);  // only looks
  EXPECT_FALSE(timed(200));
  EXPECT_GE(ms, 190);  // the first wait takes all of it

  Bytes payload = Pattern(10), wire = p.encipher(Cat(Prefix(10), payload));
  std::thread writer([&] {
    for (Byte b : wire) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      p.write({b});
    }
  });
  Bool got = timed(300);
  EXPECT_FALSE(got);  // the 11 bytes take 1.1 s
  EXPECT_GE(ms, 250);
  EXPECT_LT(ms, 900);
  Int calls = 1;
  while (!got && c.state() == ConnectionState::Connected && calls < 50) {
    got = c.receive(300);
    calls++;
  }
  writer.join();
  EXPECT_TRUE(got);
  EXPECT_GE(calls, 3);
  EXPECT_EQ(MessageOf(c), payload);
}

TEST_P(ConnectionTest, LargeMessageLeavesInPartialSendsAndArrivesWhole) {
  Peer p(v6(), 4096);  // a small window makes the client's sends partial
  Connection c;
  Handshake(c, p);
  int small = 4096;
  setsockopt(c.socket().handle, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));

  Bytes payload = Pattern(100000, 5);
  ASSERT_TRUE(c.send(payload.data(), 100000, false));
  EXPECT_EQ(c.sendPosition(), 0u);  // queued plain, nothing sent yet
  EXPECT_FALSE(c.flush(0));         // the socket takes only part
  EXPECT_GT(c.sendPosition(), 0u);
  EXPECT_LT(c.sendPosition(), 100003u);

  Bytes wire;
  for (Int rounds = 0; wire.size() < 100003 && rounds < 100000; rounds++) {
    Bytes piece = p.readSome(1000);  // the peer reads slowly
    wire.insert(wire.end(), piece.begin(), piece.end());
    c.flush(0);
    if (piece.empty()) c.socket().waitWrite(10);
  }
  EXPECT_EQ(c.sendPosition(), 100003u);
  EXPECT_TRUE(c.flush(0));
  ASSERT_EQ(wire.size(), 100003u);
  Bytes plain = p.decipher(wire);
  EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 3), Prefix(100000));
  EXPECT_EQ(Bytes(plain.begin() + 3, plain.end()), payload);
}

// A send that flushes goes out at once while nothing is queued; what the
// socket does not take is queued plain, and the send waits for the reader.
TEST_P(ConnectionTest, FlushingSendsWaitForASlowReaderAndArriveWhole) {
  Peer p(v6(), 4096);
  Connection c;
  Handshake(c, p);
  int small = 4096;
  setsockopt(c.socket().handle, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));

  const size_t total = 2 * 100003;
  Bytes wire;
  std::thread reader([&] {
    while (wire.size() < total) {
      Bytes piece = p.read(Min<size_t>(1000, total - wire.size()));
      if (piece.empty()) break;
      wire.insert(wire.end(), piece.begin(), piece.end());
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  Bytes first = Pattern(100000, 6), second = Pattern(100000, 7);
  File f;
  f.writeMem();
  f.put(second.data(), 100000);
  f.pos(0);
  EXPECT_TRUE(c.send(first.data(), 100000));
  EXPECT_TRUE(c.send(f));
  reader.join();
  EXPECT_EQ(c.sendPosition(), UInt(total));
  ASSERT_EQ(wire.size(), total);
  Bytes plain = p.decipher(wire);
  EXPECT_EQ(plain, Cat(Cat(Prefix(100000), first), Cat(Prefix(100000), second)));
}

TEST_P(ConnectionTest, PrefixBeyondLimitsEndsTheLinkBeforeAnyPayload) {
  struct Case {
    const char* name;
    Bytes prefix;
    UInt max;
    ConnectionState expect;
  } cases[] = {
      {"6 bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, UINT_MAX, ConnectionState::None},
      {"above 32 bits", {0x80, 0x80, 0x80, 0x80, 0x10}, UINT_MAX, ConnectionState::None},
      {"above the maximum", Prefix(1001), 1000, ConnectionState::None},
      {"largest 5-byte prefix", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, UINT_MAX, ConnectionState::Connected},
      {"exactly the maximum", Prefix(1000), 1000, ConnectionState::Connected},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Peer p(v6());
    Connection c;
    c.max_message_size = k.max;
    Handshake(c, p);
    p.write(p.encipher(k.prefix));
    for (Bool r : Drain(c, 200)) EXPECT_FALSE(r);
    EXPECT_EQ(c.state(), k.expect);
  }
}

TEST_P(ConnectionTest, PeerClosingMidMessageEndsTheLink) {
  Peer p(v6());
  Connection c;
  Handshake(c, p);
  p.write(p.encipher(Cat(Prefix(10), Pattern(5))));
  p.closeClient();
  Drain(c);
  EXPECT_EQ(c.state(), ConnectionState::None);
  EXPECT_FALSE(c.socket().is());
  EXPECT_EQ(c.connectingTime(), 0);
}

TEST_P(ConnectionTest, RefusedConnectEndsInNone) {
  ClosedPort closed(v6());
  SockAddr a;
  ASSERT_TRUE(a.fromText(((v6() ? "[::1]:" : "127.0.0.1:") + std::to_string(closed.port)).c_str()));
  Connection c;
  c.connect(a);
  auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZR::Test::SignWaitMs);
  while (c.state() == ConnectionState::Connecting && std::chrono::steady_clock::now() < give_up) c.receive(50);
  EXPECT_EQ(c.state(), ConnectionState::None);
  EXPECT_FALSE(c.socket().is());
}

TEST_P(ConnectionTest, SendingNeedsALinkAndAWholeMessage) {
  Connection c;
  Byte b = 1;
  EXPECT_TRUE(c.send(&b, 0));  // nothing to send is always done
  EXPECT_FALSE(c.send(&b, 1));
  EXPECT_EQ(c.connectingTime(), 0);

  Peer p(v6());
  Handshake(c, p);
  Int since_connect = c.connectingTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GE(c.connectingTime(), since_connect + 30);  // counts from the connect call on
  File f;
  f.writeMem();
  Bytes data = Pattern(10);
  f.put(data.data(), 10);
  f.pos(4);
  EXPECT_FALSE(c.send(f, 7));  // f holds only 6 more
  EXPECT_EQ(f.pos(), 4);
  ASSERT_TRUE(c.send(f));      // the rest of f
  EXPECT_EQ(f.pos(), 10);
  EXPECT_EQ(c.sendPosition(), 7u);
  Bytes plain = p.decipher(p.read(7));
  EXPECT_EQ(plain, Cat(Prefix(6), Bytes(data.begin() + 4, data.end())));
}

TEST_P(ConnectionTest, DisconnectPushesOutWhatIsQueued) {
  Peer p(v6());
  Connection c;
  Handshake(c, p);
  Bytes data = Pattern(50);
  ASSERT_TRUE(c.send(data.data(), 50, false));
  c.disconnect();
  EXPECT_EQ(c.state(), ConnectionState::None);
  EXPECT_EQ(p.decipher(p.read(51)), Cat(Prefix(50), data));
  EXPECT_TRUE(p.closedByClient());
  EXPECT_EQ(c.sendPosition(), 51u);  // kept until the next connect
}

// The accepting end against a plain client: it greets at once, takes the
// client's greeting, and then carries messages both ways; a refusing one
// sends the reject flag and keeps the socket until it is told to close.
TEST_P(ConnectionTest, AcceptingEndGreetsAndCarriesMessages) {
  SockAddr at;
  ASSERT_TRUE(at.fromText(v6() ? "[::1]:0" : "127.0.0.1:0"));
  Socket listener;
  ASSERT_TRUE(listener.createTcp(at) && listener.bind(at) && listener.listen(4) && listener.block(false));
  Connection server;
  EXPECT_FALSE(server.accept(listener));  // nobody waits
  EXPECT_EQ(server.state(), ConnectionState::None);

  Caller client;
  ASSERT_TRUE(client.connect(v6(), listener.localPort()));
  ASSERT_TRUE(listener.waitRead(2000));
  ASSERT_TRUE(server.accept(listener));
  EXPECT_EQ(server.state(), ConnectionState::Greeting);
  EXPECT_EQ(server.address().port(), client.localPort());
  Bytes greeting = client.greet();
  ASSERT_EQ(greeting.size(), 38u);
  EXPECT_EQ(Bytes(greeting.begin(), greeting.begin() + 6), (Bytes{0x25, 'Z', 'R', 'N', 'C', 0x00}));

  client.sendMessage({'h', 'i'});
  EXPECT_EQ(Drain(server), std::vector<Bool>{true});
  EXPECT_EQ(server.state(), ConnectionState::Connected);
  EXPECT_EQ(MessageOf(server), (Bytes{'h', 'i'}));
  Bytes reply = Pattern(300);
  ASSERT_TRUE(server.send(reply.data(), 300));
  EXPECT_EQ(client.readMessage(), reply);

  // Refusing: the flag, and the socket stays for the client to read it.
  Caller refused;
  ASSERT_TRUE(refused.connect(v6(), listener.localPort()));
  ASSERT_TRUE(listener.waitRead(2000));
  Connection no;
  ASSERT_TRUE(no.accept(listener, 1));
  EXPECT_EQ(no.state(), ConnectionState::Rejected);
  EXPECT_TRUE(no.socket().is());
  Bytes refusal = refused.read(38);
  ASSERT_EQ(refusal.size(), 38u);
  EXPECT_EQ(refusal[5], 1);
  EXPECT_FALSE(no.receive(0));
  Byte b = 0;
  EXPECT_FALSE(no.send(&b, 1));
  no.disconnect();
  EXPECT_TRUE(refused.closedByClient());
}
