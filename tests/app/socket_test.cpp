#include <gtest/gtest.h>

#include "app/socket.h"
#include "net_peer.h"

using namespace ZR;
using namespace ZR::Test;

TEST(Socket, WithoutAHandleEveryCallFails) {
  Socket s;
  SockAddr a;
  a.setAny(0);
  Byte b = 0;
  EXPECT_EQ(s.del(), -1);
  EXPECT_FALSE(s.block(false));
  EXPECT_FALSE(s.tcpNoDelay(true));
  EXPECT_FALSE(s.bind(a));
  EXPECT_EQ(s.connect(a, 0), 0);
  EXPECT_FALSE(s.wait(0));
  EXPECT_FALSE(s.waitRead(0));
  EXPECT_FALSE(s.waitWrite(0));
  EXPECT_EQ(s.available(), -1);
  EXPECT_FALSE(s.hasError());
  EXPECT_EQ(s.send(&b, 1), -1);
  EXPECT_EQ(s.receive(&b, 1), -1);
  EXPECT_EQ(s.sendTo(a, &b, 1), -1);
  EXPECT_EQ(s.receiveFrom(a, &b, 1), -1);
  EXPECT_EQ(s.localPort(), 0);
  EXPECT_FALSE(s.reuseAddress(true));
  EXPECT_FALSE(s.listen(1));
  Socket in;
  EXPECT_FALSE(s.accept(in, a));
}

// Without dual-stack sockets a socket is IPv4 unless its address is true
// IPv6; addresses of the other family are converted when the socket refuses them.
TEST(Socket, SocketFamilyFollowsDualStackAndRefusedAddressesAreConverted) {
  Bool saved = DualStackSockets;
  for (Bool dual : {true, false}) {
    DualStackSockets = dual;
    for (Bool v6 : {false, true}) {
      SCOPED_TRACE(testing::Message() << "dual stack " << dual << ", peer on " << (v6 ? "::1" : "127.0.0.1"));
      Peer p(v6);
      SockAddr to = p.address();  // mapped 127.0.0.1, or ::1 (which has an IPv4 equivalent)
      Socket s;
      ASSERT_TRUE(s.createTcp(to));
      Int r = s.connect(to, 2000);
      // ::1 can not be reached from an IPv4 socket: its conversion is 127.0.0.1.
      Bool reachable = !(v6 && !dual);
      EXPECT_EQ(r, reachable ? 1 : 0);
      if (reachable) {
        EXPECT_TRUE(p.accept());
        EXPECT_TRUE(s.waitWrite(0));
        EXPECT_GT(s.localPort(), 0);
        EXPECT_TRUE(s.tcpNoDelay(true));
        p.write({1, 2, 3});
        EXPECT_TRUE(s.waitRead(2000));
        EXPECT_EQ(s.available(), 3);
      }
      EXPECT_EQ(s.del(), 0);
      EXPECT_FALSE(s.is());
    }
  }
  DualStackSockets = saved;

  // A true IPv6 address makes an IPv6 socket even without dual stack.
  DualStackSockets = false;
  Socket s;
  SockAddr v6;
  ASSERT_TRUE(v6.fromText("[2001:db8::1]:1"));
  ASSERT_TRUE(s.createUdp(v6));
  SockAddr local;
  local.setAny(0);
  EXPECT_TRUE(s.bind(local));
  SysNet::Address bound;
  ASSERT_TRUE(SysNet::LocalAddress(s.handle, bound));
  EXPECT_EQ(bound.family, SysNet::FamilyIPv6);
  s.del();
  DualStackSockets = saved;
}

// The listening end, as the local world server uses it: nothing waits,
// then a client's connection comes out non-blocking with the client's
// address; a wait over several sockets wakes for the one that has input.
TEST(Socket, ListenerAcceptsWaitingConnectionsNonBlocking) {
  for (Bool v6 : {false, true}) {
    SCOPED_TRACE(v6 ? "::1" : "127.0.0.1");
    SockAddr at;
    ASSERT_TRUE(at.fromText(v6 ? "[::1]:0" : "127.0.0.1:0"));
    Socket listener;
    ASSERT_TRUE(listener.createTcp(at));
    ASSERT_TRUE(listener.reuseAddress(true));
    ASSERT_TRUE(listener.bind(at));
    ASSERT_TRUE(listener.listen(4));
    ASSERT_TRUE(listener.block(false));
    Socket in;
    SockAddr from;
    EXPECT_FALSE(listener.accept(in, from));  // nobody waits
    EXPECT_FALSE(in.is());
    EXPECT_FALSE(from.valid());

    Caller client;
    ASSERT_TRUE(client.connect(v6, listener.localPort()));
    Socket idle[2] = {listener, in};
    EXPECT_TRUE(WaitAnyRead(idle, 2, 2000));  // the listener is readable
    ASSERT_TRUE(listener.accept(in, from));
    EXPECT_EQ(from.port(), client.localPort());
    EXPECT_EQ(from.ipv4(), 0x0100007Fu);  // 127.0.0.1, or ::1's IPv4 equivalent
    Byte b;
    EXPECT_EQ(in.receive(&b, 1), -1);  // nothing yet, and the socket does not wait
    EXPECT_EQ(SysNet::LastError(), SysNet::Error::WouldBlock);

    Socket both[2] = {listener, in};
    EXPECT_FALSE(WaitAnyRead(both, 2, 0));
    client.write({7});
    EXPECT_TRUE(WaitAnyRead(both, 2, 2000));
    EXPECT_EQ(in.receive(&b, 1), 1);
    EXPECT_EQ(b, 7);
    in.del();
    listener.del();
  }
}
