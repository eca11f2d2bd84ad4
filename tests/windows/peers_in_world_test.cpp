// Another player with the whole client in the world: a scripted player
// near the spawn is introduced by the server and linked over loopback UDP
// both ways; its avatar follows where it walks from the states it sends
// directly, and the local player's walk reaches it the same way. When it
// leaves its avatar goes with every address that named it, and when it
// comes back it is one avatar again.

#include <gtest/gtest.h>

#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

class PeersInWorld : public GameTest::InWorld {
 protected:
  static Flt Apart(const Vec& a, const Vec& b) { return Dist(Vec2(a.x, a.z), Vec2(b.x, b.z)); }
  static avatar::peer* Only() { return avatar::avatarPeers.elms() == 1 ? &avatar::avatarPeers[0] : nullptr; }
  // Linked at both ends.
  static Bool Linked(const ScriptedPlayer& p) {
    const ScriptedPlayer::Peer* us = p.peer(u"Ann");
    return Only() && Only()->linked && us && us->linked;
  }
};

TEST_F(PeersInWorld, APlayerIsLinkedFollowedGoneAndBackOnce) {
  enter(ServerOptions().openSignup(), u"Ann");
  if (HasFatalFailure()) return;
  {
    ScriptedPlayer bea;
    enterScripted(bea, u"Bea", Vec(3, 0, 0));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(until([&] { return Linked(bea); }));
    avatar::peer& p = *Only();
    EXPECT_TRUE(Equal(p.name, "Bea"));

    // Her walk, spot by spot: the avatar ends where she stands, from the
    // numbered states she sends us directly.
    Byte sequence = p.receiveSequence;
    for (const Vec& offset : {Vec(6, 0, -2), Vec(4, 0, 3), Vec(-3, 0, 5)}) {
      Vec spot = ContentTool::WorldSpawn + offset;
      bea.moveTo(spot);
      EXPECT_TRUE(until([&] { return Apart(p.pos(), spot) < 0.05f; }, 200))
          << "the avatar stands at " << p.pos().x << ", " << p.pos().z;
    }
    EXPECT_NE(p.receiveSequence, sequence);

    // Walking round a circle, a state each frame: once it has caught up the
    // avatar keeps within a step of her.
    bea.walkAround(ContentTool::WorldSpawn + Vec(4, 0, 0), 3, 2);
    for (Int i = 0; i < 10; i++) step(), bea.update();
    Flt farthest = 0, walked = 0;
    Vec last = p.pos();
    for (Int i = 0; i < 40; i++) {
      step(), bea.update();
      farthest = Max(farthest, Apart(p.pos(), bea.pos()));
      walked += Apart(p.pos(), last);
      last = p.pos();
    }
    EXPECT_LT(farthest, 0.5f);  // about two frames behind; more when a datagram comes a frame late
    EXPECT_NEAR(walked, 2 * 40 * 0.05f, 0.4f);  // at her 2 units a second
    bea.moveTo(bea.pos());

    // Ours reach her by UDP, not through the server's relay.
    const ScriptedPlayer::Peer& us = *bea.peer(u"Ann");
    Int relayed = us.states_relayed, direct = us.states_direct;
    avatar::player& me = *avatar::localPlayer();
    face(Vec2(0, -1));
    key('W', true);
    Bool away = until([&] { return Apart(me.pos(), ContentTool::WorldSpawn) > 4; }, 100);
    key('W', false);
    ASSERT_TRUE(away);
    ASSERT_TRUE(until([&] { return Apart(us.state.pos, me.pos()) < 0.05f; }, 100));
    for (Int i = 0; i < 10; i++) step(), bea.update();
    EXPECT_LT(Apart(us.state.pos, me.pos()), 0.05f);
    EXPECT_GE(us.states_direct, direct + 10);
    EXPECT_EQ(us.states_relayed, relayed);
    EXPECT_TRUE(server().waitLog("linked with \"Bea\"") && server().waitLog("linked with \"Ann\""));

    // She leaves: her avatar goes, and no address names it any more.
    bea.disconnect();
    ASSERT_TRUE(until([] { return avatar::avatarPeers.elms() == 0; }, 200));
    EXPECT_EQ(peerNet.peerAddresses.elms(), 0);
    forget(bea);
  }

  // She comes back: one avatar, linked again, on her new addresses only.
  ScriptedPlayer again;
  enterScripted(again, u"Bea", Vec(-3, 0, 0));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return Linked(again); }));
  for (Int i = 0; i < 20; i++) step(), again.update();
  ASSERT_EQ(avatar::avatarPeers.elms(), 1);
  avatar::peer& p = avatar::avatarPeers[0];
  EXPECT_TRUE(Equal(p.name, "Bea"));
  EXPECT_EQ(peerNet.peerAddresses.find(p.address()), &p);
  EXPECT_EQ(peerNet.peerAddresses.unclaimed(), 0);
  Vec spot = ContentTool::WorldSpawn + Vec(-1, 0, -4);
  again.moveTo(spot);
  EXPECT_TRUE(until([&] { return Apart(p.pos(), spot) < 0.05f; }, 200));
}

// The client's own link drops: the world is left with every peer, and the
// next entry meets the player as one avatar again, linked anew.
TEST_F(PeersInWorld, TheClientsNextEntryMeetsThePlayerOnce) {
  enter(ServerOptions().openSignup(), u"Ann");
  if (HasFatalFailure()) return;
  ScriptedPlayer bea;
  enterScripted(bea, u"Bea", Vec(3, 0, 0));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return Linked(bea); }));

  netClient.connection.disconnect();
  ASSERT_TRUE(until([] { return CurrentState == &loginState; }, 200));
  EXPECT_EQ(avatar::avatarPeers.elms(), 0);
  EXPECT_EQ(peerNet.peerAddresses.elms(), 0);
  ASSERT_TRUE(until([] { return netClient.state() == netClientClass::AwaitLogin; }));
  netClient.login(u"Ann", u"pw");
  ASSERT_TRUE(until([] {
    return CurrentState == &gameState && !backgroundLoader.thread.created() && !backgroundLoader.phase &&
           avatar::localPlayer();
  }));
  ASSERT_TRUE(until([&] { return Linked(bea); }));
  for (Int i = 0; i < 20; i++) step(), bea.update();
  ASSERT_EQ(avatar::avatarPeers.elms(), 1);
  avatar::peer& p = avatar::avatarPeers[0];
  EXPECT_TRUE(Equal(p.name, "Bea"));
  EXPECT_EQ(peerNet.peerAddresses.find(p.address()), &p);
  Vec spot = ContentTool::WorldSpawn + Vec(2, 0, 4);
  bea.moveTo(spot);
  EXPECT_TRUE(until([&] { return Apart(p.pos(), spot) < 0.05f; }, 200));
}

} // namespace
} // namespace ZR
