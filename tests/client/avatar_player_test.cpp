// The local player on real physics: the playable square, the ground speed,
// fly mode, the messages it sends (emotes, dances, its state), the grab,
// the demo route, and the seams the game shell reads it through.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "avatar_fixture.h"
#include "core/file.h"
#include "game/client/avatar_player.h"
#include "game/client/demo_walk.h"
#include "game/client/game_camera.h"
#include "game/client/game_hooks.h"
#include "game/client/game_wiring.h"
#include "game/client/net_client.h"
#include "game/client/peer_wire.h"
#include "tools/world/world_writer.h"
#include "world/game/point_obj.h"
#include "world/waypoint.h"

namespace ZR::AvatarTest {
namespace {

using avatar::player;

struct Sent {
  std::vector<Byte> bytes;
  Bool sequenced;
};
std::vector<Sent>& SentMessages() {
  static std::vector<Sent> sent;
  return sent;
}
Bool Record(File& f, Bool sequenced) {
  std::vector<Byte> bytes(size_t(f.size()));
  f.get(bytes.data(), Int(bytes.size()));
  SentMessages().push_back({bytes, sequenced});
  return true;
}

class LocalPlayer : public Avatars {
 protected:
  avatar::playerLinkHook savedLink = avatar::playerLink;
  void SetUp() override {
    Avatars::SetUp();
    SentMessages().clear();
    avatar::playerLink.send = Record;
  }
  void TearDown() override {
    avatar::playerLink = savedLink;
    GameItems = GameItemsHook();
    Avatars::TearDown();
  }
};

TEST_F(LocalPlayer, BothBoundsAreKeptInOneFrame) {
  player p;
  Stand(p);
  p.pos(Vec(-5, 0.05f, 4000));
  Frame(p);
  EXPECT_EQ(p.clampedPos.x, 0);
  EXPECT_EQ(p.clampedPos.z, player::BoundMax);
  EXPECT_NEAR(p.pos().x, 0, 0.01f);
  EXPECT_NEAR(p.pos().z, player::BoundMax, 0.01f);
}

// On fast ground (user type 22) the speed climbs one unit a second of real
// time from 4.1 to 7 (snapping within 0.1 of it); elsewhere it falls back
// at twice the rate.
TEST_F(LocalPlayer, FastGroundSpeedsTheWalkUpAndOtherGroundSlowsItTwiceAsFast) {
  player p;
  TestGround().height = 0;
  Stand(p);
  p.speed = player::WalkSpeed;
  TestGround().material = GroundMaterial("fast.mtrl", 22);
  Int frames = 0;
  for (; p.speed < player::FastSpeed && frames < 1000; frames++) Frame(p);
  EXPECT_EQ(p.speed, player::FastSpeed);
  EXPECT_NEAR(frames / 60.0f, 2.8f, 0.05f);  // 2.9 less the last 0.1 snapped
  EXPECT_NEAR(p.animState.cycleSpeed, 7 * 0.165854f, 1e-5f);
  TestGround().material = GroundMaterial("slow.mtrl", 4);
  frames = 0;
  for (; p.speed > player::WalkSpeed && frames < 1000; frames++) Frame(p);
  EXPECT_EQ(p.speed, player::WalkSpeed);
  EXPECT_NEAR(frames / 60.0f, 1.4f, 0.05f);
}

// Flying, the body is hidden from the camera in its head; the orbit camera
// behind it still draws it (with the shadow's bit), as on the ground.
TEST_F(LocalPlayer, FlyingHidesTheBodyOnlyFromTheCameraInItsHead) {
  player p;
  Stand(p);
  p.toggleFly();
  const Byte mode = gameCamera.mode;
  gameCamera.mode = 0;
  EXPECT_EQ(p.drawPrepare(), 0u);
  gameCamera.mode = 1;
  EXPECT_EQ(p.drawPrepare() & player::ShadowBit, player::ShadowBit);
  gameCamera.mode = mode;
  Frames(p, 5);
  EXPECT_TRUE(p.controller.flying());
  EXPECT_FALSE(p.controller.actor.gravity());
}

// Emotes and dances are announced unsequenced whatever they do here.
TEST_F(LocalPlayer, EmotesAndDancesAreSent) {
  player p;
  Stand(p);
  p.emote(9);
  EXPECT_FALSE(p.emoteMotion.skel_anim);  // not played
  p.emote(1);
  EXPECT_TRUE(p.emoteMotion.skel_anim);
  p.setDancing(true);
  p.setDancing(false);
  ASSERT_EQ(SentMessages().size(), 4u);
  EXPECT_EQ(SentMessages()[0].bytes, (std::vector<Byte>{25, 9}));
  EXPECT_EQ(SentMessages()[1].bytes, (std::vector<Byte>{25, 1}));
  EXPECT_EQ(SentMessages()[2].bytes, (std::vector<Byte>{43}));
  EXPECT_EQ(SentMessages()[3].bytes, (std::vector<Byte>{43}));
  for (const Sent& s : SentMessages()) EXPECT_FALSE(s.sequenced);
}

// Out of water the state carries the view's yaw and pitch; in water the
// body's x and y turn. Read back through the state's own reader.
TEST_F(LocalPlayer, TheStateCarriesTheViewOnLandAndTheBodyInWater) {
  player p;
  Stand(p, 10, 20);
  p.yaw = 1.0f;
  p.pitch = 0.3f;
  Frame(p);
  p.anim.air = 0.5f;
  Matrix m = p.matrix();
  Vec angles = m.orn().angles();
  for (Bool water : {false, true}) {
    p.inWater = water;
    SentMessages().clear();
    p.sendState();
    ASSERT_EQ(SentMessages().size(), 1u);
    const Sent& s = SentMessages()[0];
    EXPECT_TRUE(s.sequenced);
    ASSERT_EQ(s.bytes.size(), 1u + peerState::WireSize);
    EXPECT_EQ(s.bytes[0], 11);
    File f(s.bytes.data() + 1, peerState::WireSize);
    peerState got;
    got.read(f);
    auto angle = [](Flt a) { return Flt(std::lround(std::fmod(a + 2 * PI * 4, 2 * PI) / (2 * PI) * 256) % 256) * 2 * PI / 256; };
    EXPECT_NEAR(got.pos.x, m.pos.x, 0.01f) << water;
    EXPECT_NEAR(got.pos.y, m.pos.y, 0.01f) << water;
    EXPECT_NEAR(got.pos.z, m.pos.z, 0.01f) << water;
    EXPECT_NEAR(got.a0, angle(water ? angles.x : 1.0f), 1e-4f) << water;
    EXPECT_NEAR(got.a1, angle(water ? angles.y : 0.3f), 1e-4f) << water;
    EXPECT_NEAR(got.a2, angle(angles.z), 1e-4f) << water;
    EXPECT_NEAR(got.air, 0.5f, 1.0f / 255) << water;
  }
}

struct Released {
  static inline std::vector<std::pair<Int, Game::Obj*>> log;
};

TEST_F(LocalPlayer, ReleasingTellsTheHeldItemOnlyForItsKind) {
  Released::log.clear();
  GameItems.releaseItem = [](Int kind, Game::Obj& item) { Released::log.push_back({kind, &item}); };
  player p;
  Stand(p);
  Actor box;
  ASSERT_TRUE(box.createTry(Box(Vec(3, 1, 3), Vec(4, 2, 4)), 1));
  WorldTest::PointObj ball;
  ball.at = Vec(3.5f, 1.5f, 3.5f);

  p.releaseGrab();  // nothing held: nothing happens
  EXPECT_TRUE(Released::log.empty());

  p.startGrab(player::GrabBall, ball, box, Vec(0), 1);
  EXPECT_TRUE(p.grabbing());
  EXPECT_EQ(p.grabKind, player::GrabBall);
  EXPECT_FLOAT_EQ(p.grabHeight, 1.5f);
  p.releaseGrab();
  EXPECT_FALSE(p.grabbing());
  EXPECT_EQ(p.grabKind, player::GrabNone);
  ASSERT_EQ(Released::log.size(), 1u);
  EXPECT_EQ(Released::log[0].first, player::GrabBall);
  EXPECT_EQ(Released::log[0].second, &ball);

  // A grab in place of no kind is deleted and tells no item.
  p.grab.create(box, Vec(0), 1);
  p.grabKind = player::GrabNone;
  p.releaseGrab();
  EXPECT_FALSE(p.grabbing());
  EXPECT_EQ(Released::log.size(), 1u);
  box.del();
}

// The demo walk's route is read at each spawn from the world's "Waypoint/"
// folder; without the waypoint there is none, and the walk never starts.
TEST_F(LocalPlayer, TheDemoRouteIsReadAtEachSpawn) {
  {
    player p;
    Stand(p);
    EXPECT_EQ(avatar::demoRoute().elms(), 0);
    EXPECT_EQ(demoWalker.route, &avatar::demoRoute());
  }
  Waypoint route;
  for (Vec v : {Vec(1, 0, 2), Vec(3, 0, 4), Vec(5, 0, 6)}) route.add(v);
  write(u"Waypoint/" + assetIds::demoRoute.asFileName(), [&](File& f) { SaveWaypoint(f, route); });
  player p;
  Stand(p);
  ASSERT_EQ(avatar::demoRoute().elms(), 3);
  EXPECT_EQ(avatar::demoRoute()[2], Vec(5, 0, 6));
  demoWalker.route = nullptr;
}

// Under a frame a second (the software renderer on a slow machine): eight
// seconds of walking forward, then five of turning, leave the avatar on
// the floor where the walk took it and the camera behind it, whatever the
// frame's length.
TEST_F(LocalPlayer, SlowFramesKeepTheAvatarOnTheFloorAndTheCameraWithIt) {
  const gameCameraClass camera = gameCamera;
  WireGame();
  for (Flt dt : {0.5f, 0.9f, 1.5f}) {
    SCOPED_TRACE(dt);
    test::FrameClock settle(1.0f / 60);  // the fixture's clock goes on from here
    player& p = *avatar::players.map.get(UID(7, 0, 0, 1));
    Stand(p, 5, 5);
    const Vec start = p.pos();
    gameCamera.start();
    gameCamera.snapFrames = 1;  // then it follows
    test::FrameClock slow(dt);
    auto hold = [&](Int& input, Flt seconds) {
      input = 1;
      for (Flt t = 0; t < seconds; t += dt) {
        slow.step();
        Physics.startSimulation(Time.d());
        Physics.stopSimulation();
        ASSERT_TRUE(p.update());
        gameCamera.update();
      }
      input = 0;
    };
    hold(p.inputForward, 8);
    hold(p.inputTurn, 5);
    const Vec at = p.pos(), view = ActiveCamera.matrix.pos;
    ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    EXPECT_NEAR(at.x, start.x, 1);
    EXPECT_GT(at.z - start.z, 1.5f);  // walked on
    EXPECT_EQ(p.speed, player::WalkSpeed);  // reached, not swinging round it
    EXPECT_NEAR(at.y, start.y, 0.3f);
    EXPECT_LT(Dist(view, at), 2 * gameCameraClass::MaxDistance) << view.x << " " << view.y << " " << view.z;
    avatar::players.clear();
  }
  UnwireGame();
  gameCamera = camera;
}

// The game shell reaches the local player through its seams: its place,
// the listener at its "shootpoint", the state broadcast, the camera.
TEST_F(LocalPlayer, TheShellsSeamsAnswerForTheLocalPlayer) {
  WireGame();
  Vec pos, dir, perp;
  EXPECT_FALSE(GameAvatars.localPlayer(pos));
  EXPECT_FALSE(GameAvatars.listener(pos, dir, perp));
  player& p = *avatar::players.map.get(UID(7, 0, 0, 1));
  Stand(p, 3, 4);
  EXPECT_EQ(avatar::localPlayer(), &p);
  ASSERT_TRUE(GameAvatars.localPlayer(pos));
  EXPECT_EQ(pos, p.pos());
  ASSERT_TRUE(GameAvatars.listener(pos, dir, perp));
  EXPECT_NEAR(pos.y, p.pos().y + 1.75f, 0.3f);  // at the head
  GameAvatars.sendState();
  ASSERT_EQ(SentMessages().size(), 1u);
  EXPECT_EQ(SentMessages()[0].bytes[0], 11);
  gameCameraPlayer c;
  ASSERT_TRUE(gameCamera.hooks.player(c));
  EXPECT_EQ(c.previousPosition, p.previousPos);
  EXPECT_EQ(GameAvatars.localCharacter(), &p);
  GameAvatars.autoWalk(true);
  EXPECT_TRUE(p.autoWalk);
  EXPECT_FALSE(GameAvatars.grabbing());
  GameAvatars.releaseGrab();  // nothing held: nothing happens
  GameAvatars.clearPlayers();
  EXPECT_EQ(avatar::localPlayer(), nullptr);
  UnwireGame();
  EXPECT_FALSE(GameAvatars.localPlayer);
}

} // namespace
} // namespace ZR::AvatarTest
