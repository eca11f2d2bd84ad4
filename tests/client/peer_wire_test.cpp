// The peer link's bytes and the smoothing of received states: the sequence
// test, an avatar's state on the wire, the introduction (read from what the
// local world server writes) and the glide between states on a driven clock.

#include <gtest/gtest.h>

#include "client/wire_bytes.h"
#include "game/client/peer_motion.h"
#include "game/client/peer_wire.h"
#include "core/util.h"
#include "math/scalar.h"
#include "tools/world_server/game_wire.h"

namespace ZR {
namespace {

TEST(PeerSequence, NewerTable) {
  struct Case {
    Byte last, seq;
    Bool newer;
  } cases[] = {
      {10, 11, true},    // the next one
      {10, 10, false},   // a duplicate
      {250, 3, true},    // wrapped
      {230, 3, false},   // last below the wrap window 231..255
      {250, 25, false},  // seq above the wrap window 0..24
      {5, 200, true},    // any jump forward
      {0, 0, false},     // the very first datagram, numbered 0, is dropped
      {0, 1, true},      // and 1 is taken
      {250, 30, false},
      {231, 24, true},   // both window edges
      {255, 0, true},
  };
  for (const Case& c : cases) {
    Byte last = c.last;
    EXPECT_EQ(isNewerSequence(last, c.seq), c.newer) << int(c.last) << " " << int(c.seq);
    EXPECT_EQ(last, c.newer ? c.seq : c.last) << int(c.last) << " " << int(c.seq);
  }
}

// The client's state and the server's codec agree byte for byte.
TEST(PeerState, FifteenBytesAsTheServerReadsThem) {
  peerState s;
  s.pos = Vec(1.5f, -2.25f, 300);
  s.a0 = PI_2;
  s.a1 = PI;
  s.a2 = 0;
  s.move = 1;
  s.run = 0;
  s.air = 1;
  File f;
  f.writeMem();
  s.write(f);
  ASSERT_EQ(f.size(), peerState::WireSize);
  f.pos(0);
  GameWire::PeerState theirs;
  theirs.read(f);
  EXPECT_EQ(theirs.pos, s.pos);
  EXPECT_EQ(theirs.a0, PI_2);
  EXPECT_EQ(theirs.a1, PI);
  EXPECT_EQ(theirs.move, 1);
  EXPECT_EQ(theirs.air, 1);
  f.pos(0);
  peerState back;
  back.read(f);
  EXPECT_EQ(back.pos, s.pos);
  EXPECT_EQ(back.a1, PI);
}

// The server masks the pair's link key with the receiver's session key; the
// record holds it unmasked, and the LAN address takes the introduced port.
TEST(PeerIntroduction, KeyUnmaskedAndLanPortReplaced) {
  Byte session[32], link_key[32];
  for (Int i = 0; i < 32; i++) {
    session[i] = Byte(0x5A + i * 3);
    link_key[i] = Byte(0xC3 ^ i);
  }
  GameWire::PeerIntro intro;
  intro.public_address.setIPv4(0x0500000A, 4000);  // 10.0.0.5
  intro.lan_address.setIPv4(0x0201A8C0, 1);        // 192.168.1.2, its port replaced
  intro.lan_port = 5123;
  for (Int i = 0; i < 32; i++) intro.masked_key[i] = Byte(link_key[i] ^ session[i]);
  intro.avatar.name = u"Bea";
  intro.avatar.player_id = 77;
  intro.avatar.size = 1;
  intro.avatar.colour = Vec(1, 0, 1);
  intro.avatar.look.tattoo = 4;
  intro.avatar.look.butterfly2 = true;
  intro.avatar.look.bunny = true;
  File m;
  GameWire::PutPeerJoin(m, intro.public_address, intro);
  m.pos(0);
  ASSERT_EQ(m.getByte(), msgPeerJoin);
  SockAddr named;
  named.load(m);
  peerIntroduction got;
  ASSERT_TRUE(got.read(m, session));
  EXPECT_EQ(m.left(), 0);
  EXPECT_EQ(ZR::Test::Bytes(got.key, got.key + 32), ZR::Test::Bytes(link_key, link_key + 32));
  EXPECT_EQ(Compare(got.publicAddress, intro.public_address), 0);
  EXPECT_TRUE(Equal(got.lanAddress.asText(), "192.168.1.2:5123"));
  EXPECT_TRUE(Equal(got.name, "Bea"));
  EXPECT_EQ(got.peerId, 77u);
  EXPECT_EQ(got.size, 1);
  EXPECT_EQ(got.colour, Vec(1, 0, 1));
  EXPECT_EQ(got.tattoo, 4);
  EXPECT_EQ(got.butterfly[0], false);
  EXPECT_EQ(got.butterfly[1], true);
  EXPECT_EQ(got.butterfly[2], false);
  EXPECT_EQ(got.bunny, true);

  // Cut short: the reader says so.
  File cut;
  cut.writeMem();
  intro.public_address.save(cut);
  cut.pos(0);
  EXPECT_FALSE(peerIntroduction().read(cut, session));
}

/******************************************************************************/
// Smoothing, on a clock the test moves.

Long Now = 0;
Long DrivenClock() { return Now; }
constexpr Long Ms = 1000000;

struct PeerMotionTest : ::testing::Test {
  TimeClass clock;
  peerMotion motion;

  void SetUp() override {
    Now = 1000 * Ms;
    clock.clock(DrivenClock);
    clock.create();
  }
  void frame(Long ms) {
    Now += ms * Ms;
    clock.update();
  }
  static peerState At(Flt x, Flt yaw = 0, Flt move = 0) {
    peerState s;
    s.pos = Vec(x, 0, 0);
    s.a0 = yaw;
    s.move = move;
    return s;
  }
};

TEST_F(PeerMotionTest, FirstStatePlacesAtOnceLaterOnesGlideAndExtrapolateToAQuarter) {
  frame(100);
  motion.take(At(10, 1, 0.5f), clock);
  motion.update(clock);
  EXPECT_EQ(motion.pos.value, Vec(10, 0, 0));  // placed, no glide from the origin
  EXPECT_EQ(motion.a0.value, 1);
  EXPECT_EQ(motion.move.value, 0.5f);

  // The next state 100 ms on: the interval is measured (the first sample
  // took the frame time, 100 ms), and the avatar glides from 10 to 20.
  frame(100);
  motion.take(At(10), clock);
  frame(100);
  motion.take(At(20), clock);
  EXPECT_EQ(motion.pos.value, Vec(10, 0, 0));
  frame(50);
  motion.update(clock);
  EXPECT_NEAR(motion.pos.value.x, 15, 1e-3f);  // halfway through one interval
  frame(50);
  motion.update(clock);
  EXPECT_NEAR(motion.pos.value.x, 20, 1e-3f);
  // Late: on to a quarter of a step further, then it waits.
  frame(100);
  motion.update(clock);
  EXPECT_NEAR(motion.pos.value.x, 22.5f, 1e-3f);
  frame(500);
  motion.update(clock);
  EXPECT_NEAR(motion.pos.value.x, 22.5f, 1e-3f);
  EXPECT_EQ(motion.interval.frac, 1.25f);
  // A state while extrapolated starts from where the avatar stands.
  motion.take(At(30), clock);
  EXPECT_NEAR(motion.pos.from.x, 22.5f, 1e-3f);
  EXPECT_EQ(motion.pos.to, Vec(30, 0, 0));
}

TEST_F(PeerMotionTest, AnglesTurnTheShortWayRound) {
  struct Case {
    Flt from, to, halfway;
  } cases[] = {
      {PI2 - 0.2f, 0.2f, PI2},          // across zero: through 2 pi, not back round
      {0.2f, PI2 - 0.2f, 0},
      {1, 2, 1.5f},
      {0.5f, 0.5f + PI - 0.1f, 0.5f + (PI - 0.1f) / 2},
  };
  for (const Case& c : cases) {
    motion.reset();
    frame(100);
    motion.take(At(0, c.from), clock);
    frame(100);
    motion.take(At(0, c.from), clock);
    frame(100);
    motion.take(At(0, c.to), clock);
    frame(50);
    motion.update(clock);
    EXPECT_NEAR(motion.a0.value, c.halfway, 2e-3f) << c.from << " to " << c.to;
  }
}

} // namespace
} // namespace ZR
