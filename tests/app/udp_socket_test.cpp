#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/udp_socket.h"
#include "core/cipher.h"
#include "core/file.h"
#include "net_peer.h"

using namespace ZR;
using namespace ZR::Test;

namespace {

// Every test runs with dual-stack sockets and with plain IPv4 ones, where
// the mapped addresses below are converted on the way.
class UdpTest : public testing::TestWithParam<Bool> {
 protected:
  Bool saved = DualStackSockets;
  UdpSocket a, b;
  SockAddr to_b;  // b on the mapped 127.0.0.1
  std::vector<Byte> buffer = std::vector<Byte>(UdpSocket::MaxDatagram);

  void SetUp() override {
    DualStackSockets = GetParam();
    ASSERT_TRUE(a.bind(0));
    ASSERT_TRUE(b.bind(0));
    ASSERT_TRUE(to_b.fromText(("127.0.0.1:" + std::to_string(b.socket().localPort())).c_str()));
  }
  void TearDown() override { DualStackSockets = saved; }

  // The next datagram for b, waiting for it.
  Int receive(SockAddr& from) {
    b.socket().waitRead(2000);
    return b.receive(from, buffer.data());
  }
};

INSTANTIATE_TEST_SUITE_P(Sockets, UdpTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<Bool>& i) { return i.param ? "DualStack" : "IPv4"; });

} // namespace

TEST_P(UdpTest, LargestDatagramArrivesAndOversizeIsRefusedUncounted) {
  Bytes data = Pattern(UdpSocket::MaxDatagram + 1);
  const Int largest = 65507;  // what IPv4 carries
  ASSERT_TRUE(a.send(to_b, data.data(), largest));
  EXPECT_EQ(a.sent, ULong(largest));
  SockAddr from;
  ASSERT_EQ(receive(from), largest);
  EXPECT_EQ(b.received, ULong(largest));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + largest), Bytes(data.begin(), data.begin() + largest));
  EXPECT_EQ(from.port(), a.socket().localPort());
  EXPECT_STREQ(from.ipText()(), "127.0.0.1");

  EXPECT_FALSE(a.send(to_b, data.data(), UdpSocket::MaxDatagram));  // attempted; more than the network carries
  EXPECT_FALSE(a.send(to_b, data.data(), UdpSocket::MaxDatagram + 1));
  File f(data.data(), UdpSocket::MaxDatagram + 1);
  EXPECT_FALSE(a.send(to_b, f));
  EXPECT_EQ(f.pos(), 0);
  EXPECT_EQ(a.sent, ULong(largest));
  EXPECT_EQ(b.receive(from, buffer.data()), -1);  // nothing waits
  EXPECT_FALSE(from.valid());
}

TEST_P(UdpTest, CipherLeavesTheCallersBytesAndDeciphersAtOffsetZero) {
  Cipher1 key;
  key.randomize();
  Bytes plain = Pattern(100), copy = plain;
  ASSERT_TRUE(a.send(to_b, plain.data(), 100, &key));
  EXPECT_EQ(plain, copy);
  SockAddr from;
  ASSERT_EQ(receive(from), 100);
  Bytes wire(buffer.begin(), buffer.begin() + 100);
  EXPECT_NE(wire, plain);
  key.decrypt(wire.data(), wire.data(), 100, 0);
  EXPECT_EQ(wire, plain);

  File f(plain.data(), 100);  // each datagram starts at offset 0 again
  f.pos(40);
  ASSERT_TRUE(a.send(to_b, f, &key));
  ASSERT_EQ(receive(from), 60);
  key.decrypt(buffer.data(), buffer.data(), 60, 0);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 60), Bytes(plain.begin() + 40, plain.end()));
  EXPECT_EQ(a.sent, 160u);
}

TEST_P(UdpTest, EmptyDatagramGivesZeroAndCountsNothing) {
  ASSERT_TRUE(a.send(to_b, nullptr, 0));
  SockAddr from;
  EXPECT_EQ(receive(from), 0);
  EXPECT_TRUE(from.valid());
  EXPECT_EQ(a.sent, 0u);
  EXPECT_EQ(b.received, 0u);
}

TEST_P(UdpTest, CountersCarryPast32BitsAndRestartAtBind) {
  a.sent = 0xFFFFFFF0u;
  b.received = 0xFFFFFFFFu;
  Bytes data = Pattern(100);
  ASSERT_TRUE(a.send(to_b, data.data(), 100));
  SockAddr from;
  ASSERT_EQ(receive(from), 100);
  EXPECT_EQ(a.sent, 0x100000054ull);
  EXPECT_EQ(b.received, 0x100000063ull);
  ASSERT_TRUE(a.bind(0));
  EXPECT_EQ(a.sent, 0u);
}

// Binds the highest ports, so it runs alone: one test, one socket at a time.
TEST(UdpBind, NegativePortTakesTheHighestFreePort) {
  UdpSocket first, second;
  ASSERT_TRUE(first.bind(-1));
  if (first.socket().localPort() != 65535)
    GTEST_SKIP() << "port 65535 is held by another program (got " << first.socket().localPort() << ")";
  ASSERT_TRUE(second.bind(-1));
  if (second.socket().localPort() != 65534)
    GTEST_SKIP() << "port 65534 is held by another program (got " << second.socket().localPort() << ")";
  EXPECT_EQ(second.socket().localPort(), 65534);
}

// Bound to one address: a free port there, only that address, counters from
// zero; an address that is not this machine's is refused, leaving no socket.
TEST_P(UdpTest, BindingOneAddressTakesAFreePortThere) {
  UdpSocket c;
  SockAddr loopback;
  loopback.setIPv4(0x0100007F, 0);
  ASSERT_TRUE(c.bind(loopback));
  EXPECT_GT(c.socket().localPort(), 0);
  SysNet::Address bound;
  ASSERT_TRUE(SysNet::LocalAddress(c.socket().handle, bound));
  SockAddr at;
  std::memcpy(static_cast<SysNet::Address*>(&at), &bound, sizeof(bound));
  EXPECT_EQ(at.ipv4(), 0x0100007Fu);
  EXPECT_FALSE(at.any());

  SockAddr to_c = loopback;
  to_c.port(c.socket().localPort());
  Byte hello[3] = {1, 2, 3};
  ASSERT_TRUE(a.send(to_c, hello, 3));
  ASSERT_TRUE(c.socket().waitRead(2000));
  SockAddr from;
  EXPECT_EQ(c.receive(from, buffer.data()), 3);
  EXPECT_EQ(c.received, 3u);

  SockAddr elsewhere;
  ASSERT_TRUE(elsewhere.fromText("192.0.2.1:0"));  // a documentation address, never local
  EXPECT_FALSE(c.bind(elsewhere));
  EXPECT_FALSE(c.socket().is());
  EXPECT_EQ(c.received, 0u);
}
