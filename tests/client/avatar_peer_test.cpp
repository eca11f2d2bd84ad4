// Other players' avatars: placed by the first state, gliding between later
// ones and running on a quarter interval when a state is late; the pitch
// bending the upper body within its limits; the name label's distance;
// the map of peers with joins, appearances and leaves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avatar_fixture.h"
#include "game/client/avatar_peer.h"
#include "game/client/game_wiring.h"
#include "game/client/net_client.h"
#include "renderer/draw_lists.h"
#include "world/game/draw_scene.h"
#include "tools/world_server/game_wire.h"

namespace ZR::AvatarTest {
namespace {

using avatar::peer;

class Peers : public Avatars {
 protected:
  void TearDown() override {
    avatar::clearPeers();
    Avatars::TearDown();
  }
  static peerState At(const Vec& pos) {
    peerState s;
    s.pos = pos;
    return s;
  }
  void Frame(peer& p) {
    clock.step();
    ASSERT_TRUE(p.update());
  }
};

TEST_F(Peers, TheFirstStatePlacesLaterOnesGlideAndALateOneRunsOnAQuarter) {
  peer p;
  p.introduce(peerIntroduction(), peerNet);
  p.takeState(At(Vec(10, 0, 10)));
  Frame(p);
  EXPECT_EQ(p.pos(), Vec(10, 0, 10));  // at once
  EXPECT_EQ(p.controller.actor.pos(), Vec(10, 0, 10));
  for (Int i = 0; i < 6; i++) Frame(p);
  p.takeState(At(Vec(11, 0, 10)));  // 0.1 s later
  Frame(p);
  Flt early = p.pos().x;
  EXPECT_GT(early, 10);
  EXPECT_LT(early, 10.5f);
  for (Int i = 0; i < 3; i++) Frame(p);
  EXPECT_GT(p.pos().x, early);
  EXPECT_LT(p.pos().x, 11);
  for (Int i = 0; i < 30; i++) Frame(p);  // no state comes: a quarter past, then it waits
  EXPECT_NEAR(p.pos().x, 11.25f, 1e-4f);
}

// On the ground the pitch bends "bodyU" the other way, brought into
// (-pi, pi] and held within -0.7..0.5.
TEST_F(Peers, ThePitchBendsTheUpperBodyWithinItsLimits) {
  peer p;
  p.introduce(peerIntroduction(), peerNet);
  ASSERT_TRUE(p.pose.skeleton);
  Int bend = p.pose.skeleton->findBoneIndex("bodyU");
  ASSERT_GE(bend, 0);
  struct Case {
    Flt pitch, bent;
  } cases[] = {{0.3f, -0.3f}, {1.0f, -0.5f}, {2 * PI - 0.3f, 0.3f}, {PI + 0.5f, 0.7f}};
  for (const Case& c : cases) {
    p.anim.motion.a1.value = c.pitch;
    p.lastPoseFrame = 0;
    p.updatePose();
    EXPECT_NEAR(p.pose.bones[bend].rot.x, c.bent, 1e-5f) << c.pitch;
  }
}

class PeerDrawing : public WorldTest::WithDrawScene<Avatars> {
 protected:
  static peerState At(const Vec& pos) {
    peerState s;
    s.pos = pos;
    return s;
  }
  void TearDown() override {
    avatar::clearPeers();
    DrawListsClear();
    WithDrawScene<Avatars>::TearDown();
  }
};

// The render callback's solid and shadow passes draw the peers: while one
// arrives its two beams fading with the arrival, then its body tinted with
// its own colour.
TEST_F(PeerDrawing, APeerShowsOnceArrived) {
  SockAddr at;
  at.setIPv4(0x0100000A, 5000);
  peer& p = *avatar::avatarPeers.get(at);
  peerIntroduction intro;
  intro.colour = Vec(0, 1, 0);
  p.introduce(intro, peerNet);
  scene.prepare(*p.mesh);
  p.buildBeams();
  scene.prepare(p.beamInner);
  scene.prepare(p.beamOuter);
  p.takeState(At(Vec(0, -0.5f, 6)));
  clock.step();
  p.update();
  struct Case {
    Flt appear;
    Int bodies, beams;
  } cases[] = {{2, 0, 2}, {0.5f, 0, 2}, {-0.1f, 1, 0}};
  for (const Case& c : cases) {
    p.appear = c.appear;
    DrawListsClear();
    avatar::drawPeers(16);
    avatar::drawPeers(10);
    EXPECT_EQ(DrawLists.statics.elms() + DrawLists.solid.elms(), c.beams) << c.appear;
    if (c.beams) {
      EXPECT_FLOAT_EQ(p.beamMaterialOuter->color.w, c.appear * 0.5f);
    }
    EXPECT_EQ(DrawLists.solid_skel.materials.elms(), c.bodies) << c.appear;
    EXPECT_EQ(DrawLists.shadow_skel.poses.elms(), c.bodies) << c.appear;
    if (c.bodies) {
      EXPECT_EQ(DrawLists.solid_skel.materials[0].material, &p.material);
    }
  }
  EXPECT_EQ(p.material.color, Vec4(0, 1, 0, 1));
}

TEST(PeerLabel, ShownNearerThanSeventeenAndAHalf) {
  EXPECT_FLOAT_EQ(peer::LabelSize(10), 0.04f);
  EXPECT_TRUE(peer::LabelShown(17));
  EXPECT_FALSE(peer::LabelShown(20));
}

struct PetLog {
  static inline std::vector<std::string> log;
};

// The server's peer messages through the game's link, written by the
// stand-in server's own writers: a peer joins with its look, changes it,
// and leaves with its pets.
TEST_F(Peers, JoinAppearanceAndLeaveFromTheServer) {
  PetLog::log.clear();
  avatar::avatarPetsHook saved = avatar::avatarPets;  // before the game fills it
  WireGame();
  avatar::avatarPets.add = [](avatar::character&, Int kind) { PetLog::log.push_back(kind ? "+butterfly" : "+bunny"); };
  avatar::avatarPets.remove = [](avatar::character&, Int kind) { PetLog::log.push_back(kind ? "-butterfly" : "-bunny"); };
  avatar::avatarPets.removeAll = [](avatar::character&) { PetLog::log.push_back("all"); };

  SockAddr at;
  at.setIPv4(0x0100000A, 5000);
  GameWire::PeerIntro intro;
  intro.avatar.name = u"Ada";
  intro.avatar.player_id = 77;
  intro.avatar.size = 0.5f;
  intro.avatar.colour = Vec(1, 0, 0);
  intro.avatar.look.tattoo = 3;
  intro.avatar.look.butterfly1 = true;
  intro.avatar.look.bunny = true;
  auto handle = [](auto put) {
    File f;
    f.writeMem();
    put(f);
    f.pos(0);
    netClient.handle(f);
  };
  handle([&](File& f) { GameWire::PutPeerJoin(f, at, intro); });
  handle([&](File& f) { GameWire::PutPeerJoin(f, at, intro); });  // again: the peer starts afresh
  ASSERT_EQ(avatar::avatarPeers.elms(), 1);
  peer& p = avatar::avatarPeers[0];
  EXPECT_EQ(Compare(p.name, Str(u"Ada"), true), 0);
  EXPECT_EQ(p.peerId, 77u);
  EXPECT_NEAR(p.size, 0.5f, 0.01f);
  EXPECT_EQ(p.colour, Vec4(1, 0, 0, 1));
  EXPECT_EQ(p.tattooImage, assetIds::avatarTattoo(3));
  EXPECT_TRUE(p.anim.remote);

  GameWire::Appearance look;
  look.butterfly2 = true;  // tattoo 0, bunny gone
  handle([&](File& f) { GameWire::PutAppearanceOf(f, 77, look); });
  EXPECT_FALSE(p.tattooImage.valid());

  handle([&](File& f) { GameWire::PutPeerLeave(f, at); });
  EXPECT_EQ(avatar::avatarPeers.elms(), 0);
  UnwireGame();
  avatar::avatarPets = saved;
  EXPECT_EQ(PetLog::log, (std::vector<std::string>{"+butterfly", "+bunny", "all", "+butterfly", "+bunny", "-butterfly",
                                                  "+butterfly", "-bunny", "all"}));
}

} // namespace
} // namespace ZR::AvatarTest
