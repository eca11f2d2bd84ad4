// The item editors: what a grant of the server's edit lock selects, what a
// selection gives back, the 40-unit rule, the pitch and volume sends to the
// peers (real UDP on loopback) and the server (a recorder of the senders),
// the DSP object's commit requests, and emptying the item containers while
// the mix thread runs the balls' effect chains.

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/map.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/net_handlers.h"
#include "game/client/net_ids.h"
#include "game/client/net_senders.h"
#include "game/client/peer_link.h"
#include "game/client/sound_start.h"
#include "game/items/dsp_effects.h"
#include "game/items/dsp_world_object.h"
#include "game/items/gizmo.h"
#include "game/items/item_editors.h"
#include "game/items/items_wiring.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "platform/sound/brel_fixture.h"
#include "tools/world_server/raw_client.h"

namespace ZR {
namespace {

using Bytes = std::vector<Byte>;

// What the senders sent to the server, whole.
std::vector<Bytes>& ToServer() {
  static std::vector<Bytes> sent;
  return sent;
}
void RecordToServer(File& m) {
  Bytes b(size_t(m.size()));
  m.pos(0);
  m.get(b.data(), Int(b.size()));
  ToServer().push_back(b);
}
Int ServerCount(Byte sub) {
  Int n = 0;
  for (const Bytes& b : ToServer()) n += b.size() > 1 && b[0] == msgItem && b[1] == sub;
  return n;
}
Bytes LockMessage(UInt game_id, Byte value) {
  return Bytes{msgItem, itemSub::itemLock, Byte(game_id), Byte(game_id >> 8), Byte(game_id >> 16), Byte(game_id >> 24), 0, 0, 0, 0, value};
}

Flt Clock = 0;  // the editors' real time, seconds
Vec PlayerAt(0, 0, 0);
Bool HasPlayer = true;
std::vector<std::string> Windows;  // what the editors opened and closed

// The server's reply to a lock request, through the client's handler.
void Reply(UInt game_id, Byte kind, Byte locked, Byte granted) {
  Bytes b{itemSub::itemLock, Byte(game_id), Byte(game_id >> 8), Byte(game_id >> 16), Byte(game_id >> 24), 0, 0, 0, 0, kind, locked, granted};
  File f(b.data(), locked ? Int(b.size()) : Int(b.size()) - 1);
  itemByServer(f);
}

// Items as the world holds them, made without templates: only what the
// editors read (network identity and kind); without a body each stands at
// the origin.
template <typename T> T& Make(Game::ObjMapOf<T>& map, UInt game_id, Int kind) {
  T& item = *map.map.get(UID(0xED17, game_id, 0, 0));
  item.netItem::id.gameID = game_id;
  item.kind = kind;
  return item;
}

class ItemEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    ToServer().clear();
    Windows.clear();
    Clock = 0;
    PlayerAt = Vec(0, 0, 0);
    HasPlayer = true;
    netSendHook = RecordToServer;
    ItemMessageSink.send = [](File&, Bool) { return true; };
    WireGameItems();
    ItemEditorSeams.now = [] { return Clock; };
    ItemEditorSeams.openBuildTool = [](Int kind) { Windows.push_back("tool " + std::to_string(kind)); };
    ItemEditorSeams.closeBuildTool = [] { Windows.push_back("tool closed"); };
    ItemEditorSeams.soundBallWindowLoad = [] { Windows.push_back("ball window"); };
    ItemEditorSeams.soundBallWindowClose = [] { Windows.push_back("ball window closed"); };
    ItemEditorSeams.hideEffectWindow = [](Int type) { Windows.push_back("effect window " + std::to_string(type) + " closed"); };
    GameAvatars.localPlayer = [](Vec& pos) {
      pos = PlayerAt;
      return HasPlayer;
    };
  }
  void TearDown() override {
    clearItems();
    UnwireGameItems();
    ItemEditorSeams = ItemEditorSeamsHook();
    GameAvatars = GameAvatarsHook();
    ItemMessageSink.send = nullptr;
    netSendHook = nullptr;
    gizmo.disable();
  }
};

// A grant selects; the next grant of another kind releases the first item's
// lock before it selects, and the gizmo shows only for a block.
TEST_F(ItemEditors, ABallGrantedWhileABlockIsSelectedReleasesTheBlockFirstAndHidesTheGizmo) {
  object::soundBlock& block = Make(soundBlocks, 0x1001, netItem::SoundBlock);
  object::soundBall& ball = Make(soundBalls, 0x1000, netItem::SoundBall);

  Reply(0x1001, netItem::SoundBlock, 1, 1);
  EXPECT_EQ(soundBlockEditor.selected(), &block);
  EXPECT_TRUE(block.selected);
  EXPECT_TRUE(gizmo.enabled);
  EXPECT_TRUE(ToServer().empty()) << "a grant asks nothing of the server";

  Reply(0x1000, netItem::SoundBall, 1, 1);
  ASSERT_FALSE(ToServer().empty());
  EXPECT_EQ(ToServer()[0], LockMessage(0x1001, 1)) << "the block's lock goes back first";
  EXPECT_EQ(soundBallEditor.selected(), &ball);
  EXPECT_EQ(soundBlockEditor.selected(), nullptr);
  EXPECT_FALSE(block.selected);
  EXPECT_FALSE(gizmo.enabled);
  EXPECT_TRUE(GameItems.editorSelection());
  EXPECT_EQ(Windows, (std::vector<std::string>{"tool 9", "ball window", "tool 8"}));
}

// Every form of the server's reply, and the same from a peer, which never
// selects.
TEST_F(ItemEditors, TheReplyTable) {
  struct Case {
    const char* what;
    Byte locked, granted;
    Bool fromPeer;
    Bool selected, lockedByOther;
  } cases[] = {
      {"granted", 1, 1, false, true, false},
      {"refused", 1, 0, false, false, true},
      {"given up", 0, 0, false, false, false},
      {"a peer's grant", 1, 1, true, false, true},
      {"a peer's release", 0, 0, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dspWorldObject& dsp = Make(dspWorldObjects, 0x1002, netItem::Dsp);
    dsp.lockedByOther = !c.lockedByOther;  // each case sets the flag it expects
    if (c.fromPeer) {
      Bytes b{Byte(0x02), 0x10, 0, 0, 0, 0, 0, 0, netItem::Dsp, c.locked, c.granted};
      File f(b.data(), c.locked ? Int(b.size()) : Int(b.size()) - 1);
      itemByPeer(itemSub::itemLock, f);
    } else {
      Reply(0x1002, netItem::Dsp, c.locked, c.granted);
    }
    EXPECT_EQ(dsp.selected, c.selected);
    EXPECT_EQ(dsp.lockedByOther, c.lockedByOther);
    EXPECT_EQ(dspEditor.selected() == &dsp, c.selected);
    clearItems();
  }
}

TEST_F(ItemEditors, AGrantForAnUnknownItemOrAnotherKindSelectsNothing) {
  Make(soundBalls, 0x1000, netItem::SoundBall);
  Reply(0x7777, netItem::SoundBall, 1, 1);
  Reply(0x1000, netItem::SoundBlock, 1, 1);
  EXPECT_FALSE(editorSelection());
  EXPECT_TRUE(ToServer().empty());
}

// 40 units keep the selection, 40.01 drop it with its windows; without a
// local player nothing is measured.
TEST_F(ItemEditors, TheSelectionDropsBeyondFortyUnits) {
  struct Case {
    Flt distance;
    Bool player, kept;
  } cases[] = {{40, true, true}, {40.01f, true, false}, {500, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    object::soundBall& ball = Make(soundBalls, 0x1000, netItem::SoundBall);
    Reply(0x1000, netItem::SoundBall, 1, 1);
    Windows.clear();
    PlayerAt = Vec(0, 0, c.distance);
    HasPlayer = c.player;
    GameItems.soundUpdate();
    EXPECT_EQ(soundBallEditor.selected() == &ball, c.kept);
    EXPECT_EQ(ball.selected, c.kept);
    if (!c.kept) {
      EXPECT_EQ(Windows, (std::vector<std::string>{"ball window closed", "tool closed"}));
    }
    HasPlayer = true;
    clearItems();
  }
}

// A DSP object deselected after no change asks only for its range to be
// committed; after a change, for its parameters too.
TEST_F(ItemEditors, AnUnchangedDspObjectCommitsItsRangeOnly) {
  for (Bool change : {false, true}) {
    SCOPED_TRACE(change ? "changed" : "unchanged");
    dspWorldObject& dsp = Make(dspWorldObjects, 0x1002, netItem::Dsp);
    dsp.effectType = 3;
    Reply(0x1002, netItem::Dsp, 1, 1);
    if (change) dspEditor.setParm3(0.75f);
    ToServer().clear();
    Windows.clear();
    dspEditor.deselect(true);
    EXPECT_TRUE(dsp.commitRange);
    EXPECT_EQ(dsp.commitParams, change);
    EXPECT_EQ(dsp.parameters[2], change ? 0.75f : 0.0f);
    EXPECT_FALSE(dspEditor.changed);
    EXPECT_EQ(ToServer(), (std::vector<Bytes>{LockMessage(0x1002, 1)}));
    EXPECT_EQ(Windows, (std::vector<std::string>{"effect window 3 closed", "tool closed"}));
    clearItems();
  }
  dspEditor.setParm(0, 1);  // none selected: nothing
  dspEditor.setType(2);
  dspEditor.setFreq(0.5f);
  EXPECT_FALSE(dspEditor.changed);
}

/******************************************************************************/
// Pitch and volume: a knob turned every frame for one second.

struct TestPeer : peerLink {};

Int Datagrams(ZR::Test::RawUdp& u) {
  Int n = 0;
  Byte got[65536];
  for (pollfd p{u.fd, POLLIN, 0}; poll(&p, 1, 200) == 1; p.revents = 0)
    if (recv(u.fd, got, sizeof(got), 0) >= 0) n++;
  return n;
}

TEST_F(ItemEditors, AKnobTurnedForASecondReachesPeersTenTimesAndTheServerAtMostOnce) {
  ASSERT_TRUE(InitSocket());
  ASSERT_TRUE(netClient.udp.bind(-1));
  Map<SockAddr, TestPeer> peers{Compare};
  peerNet.peers.attach(peers);
  ZR::Test::RawUdp peer_socket;
  TestPeer& peer = peers(SockAddr().setIPv4(0x0100007F, 1));
  peer.publicAddress = SockAddr().setIPv4(0x0100007F, peer_socket.port);
  peer.linked = true;

  object::soundBall& ball = Make(soundBalls, 0x1000, netItem::SoundBall);
  Reply(0x1000, netItem::SoundBall, 1, 1);
  for (Int frame = 1; frame <= 60; frame++) {  // 60 frames a second
    Clock = frame / 60.0f;
    ball.setPitch(0.5f + frame / 200.0f);
    GameItems.soundUpdate();
  }
  EXPECT_NEAR(Datagrams(peer_socket), 10, 1);
  EXPECT_LE(ServerCount(itemSub::soundBallPitchVolume), 1);

  // Stopped: the last value reaches the server within two seconds.
  for (Int frame = 61; frame <= 180; frame++) {
    Clock = frame / 60.0f;
    GameItems.soundUpdate();
  }
  ASSERT_EQ(ServerCount(itemSub::soundBallPitchVolume), 1);
  File last(ToServer().back().data(), Int(ToServer().back().size()));
  last.pos(10);
  EXPECT_EQ(last.getByte(), Byte(std::lround(ball.pitch * 255)));

  // Deselected right after a turn: the value goes to both at once.
  ball.setVolume(0.2f);
  Datagrams(peer_socket);
  ToServer().clear();
  soundBallEditor.deselect(true);
  EXPECT_EQ(ServerCount(itemSub::soundBallPitchVolume), 1);
  EXPECT_EQ(Datagrams(peer_socket), 1);
  EXPECT_EQ(ToServer().back(), LockMessage(0x1000, 1)) << "the lock goes back last";

  peerNet.peers.detach();
  peers.clear();
  netClient.udp.del();
}

/******************************************************************************/
// Emptying the containers while the mix thread runs the chains.

class ItemEditorsMixing : public BrelTest::BrelOffline {
 protected:
  void SetUp() override {
    BrelOffline::SetUp();
    netSendHook = RecordToServer;
    ToServer().clear();
    WireGameItems();
  }
  void TearDown() override {
    clearItems();
    UnwireGameItems();
    netSendHook = nullptr;
    BrelOffline::TearDown();
  }
};

TEST_F(ItemEditorsMixing, ClearingWithEverythingSelectedAndLinkedFreesNothingStillInUse) {
  const UID asset(0xED17, 2, 3, 4);
  BrelTest::Files()[soundName(asset)()] = BrelTest::Wav(44100, 1, BrelTest::Sine(441, 44100, 44100));
  std::vector<object::soundBall*> balls;
  for (UInt i = 0; i < 3; i++) {
    object::soundBall& ball = Make(soundBalls, 0x1000 + i, netItem::SoundBall);
    ball.soundID = asset;
    ball.createSound();
    BrelTest::WaitLoaded(ball.sound);
    ASSERT_TRUE(ball.sound.isReady());
    ball.updateAt(itemClock{});  // playing through its chain
    balls.push_back(&ball);
  }
  for (UInt i = 0; i < 2; i++) {
    dspWorldObject& dsp = Make(dspWorldObjects, 0x2000 + i, netItem::Dsp);
    dsp.effectType = Int(i);
    dsp.range = 1.1f;
    dsp.dspPos = Vec(1, 0, 1);
  }
  Make(soundBlocks, 0x3000, netItem::SoundBlock);
  GameItems.soundUpdate();
  ASSERT_EQ(dspEffects::links.elms(), 6);
  ASSERT_GT(dspEffects::modulesInUse(0), 0);

  std::atomic<Bool> stop{false};
  std::thread mix([&] {
    while (!stop) Render(256);
  });
  // One of each kind selected in turn; the last grant holds.
  Reply(0x3000, netItem::SoundBlock, 1, 1);
  Reply(0x1001, netItem::SoundBall, 1, 1);
  dspEditor.select(static_cast<dspWorldObject*>(&dspWorldObjects[0]));
  ToServer().clear();
  GameItems.clearItems();
  stop = true;
  mix.join();

  EXPECT_EQ(soundBalls.elms() + dspWorldObjects.elms() + soundBlocks.elms(), 0);
  EXPECT_FALSE(editorSelection());
  EXPECT_EQ(dspEditor.item, nullptr);
  EXPECT_EQ(ToServer(), (std::vector<Bytes>{LockMessage(0x2000, 1)})) << "the held lock given back";
  EXPECT_EQ(dspEffects::links.elms(), 0);
  EXPECT_EQ(dspEffects::balls.elms() + dspEffects::sources.elms(), 0);
  for (Int type = 0; type < 10; type++) EXPECT_EQ(dspEffects::modulesInUse(type), 0) << type;
  Render(256);  // a mix after the clear runs on nothing gone
}

} // namespace
} // namespace ZR
