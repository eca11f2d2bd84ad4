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
