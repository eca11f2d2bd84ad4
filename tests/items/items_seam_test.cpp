// The world items behind the game shell's items seam, as the game wires
// them: the local world server places a sound ball, a DSP object and a
// sound block, the game's message handlers create them in a small world of
// the test's own, and a second player's edits, relayed by the server, reach
// them through the handlers and the seam; the other player takes each
// item's edit lock first, as the server requires. The replies the test
// needs in a set order (a lock and its release, a removal, the server id of
// a locally created item) are handed to the server stream's handler as the
// server lays them out.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "client/link_pump.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/catalogue.h"
#include "game/client/game_hooks.h"
#include "game/client/game_start.h"
#include "game/client/net_client.h"
#include "game/client/net_handlers.h"
#include "game/client/net_ids.h"
#include "game/client/net_messages.h"
#include "game/client/sound_start.h"
#include "game/items/dsp_world_object.h"
#include "game/items/item_create.h"
#include "game/items/items_wiring.h"
#include "game/items/new_item_list.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "game/items/sound_items.h"
#include "game/items/world/world_classes.h"
#include "platform/sound/brel_fixture.h"
#include "tools/material/material_writer.h"
#include "tools/world/world_writer.h"
#include "tools/world_server/raw_client.h"
#include "tools/world_server/world_server_process.h"
#include "world/game/game_fixture.h"
#include "world/game/world.h"

namespace ZR {
namespace {

constexpr Int BallItem = 83, FilterItem = 654, BlockItem = 205;

Int FirstOfKind(Int kind) {
  for (Int i = 0; i < catalogue::count(); i++)
    if (catalogue::kind(i) == kind) return i;
  return -1;
}

ZR::Test::Bytes BytesOf(File& f) {
  ZR::Test::Bytes b(size_t(f.size()));
  f.pos(0);
  f.get(b.data(), Int(b.size()));
  return b;
}
template <typename WRITE> ZR::Test::Bytes Written(WRITE write) {
  File f;
  f.writeMem();
  write(f);
  return BytesOf(f);
}

// A message of the server stream handed to its handler (after the 18).
void FromServer(const ZR::Test::Bytes& b) {
  File f(b.data() + 1, Int(b.size()) - 1);
  itemByServer(f);
}
ZR::Test::Bytes Head(Byte sub, const netID& id) {
  return Written([&](File& f) {
    f.putByte(msgItem);
    f.putByte(sub);
    id.write(f);
  });
}
ZR::Test::Bytes Plus(ZR::Test::Bytes a, std::initializer_list<Byte> more) {
  a.insert(a.end(), more);
  return a;
}

class ItemsSeam : public WorldTest::GameObjects {
 protected:
  Bool builtCatalogue = false;
  Vec4 paintColour{0.2f, 0.9f, 0.4f, 1};

  void SetUp() override {
    GameObjects::SetUp();
    RegisterObjTypes();
    builtCatalogue = !catalogue::count();
    if (builtCatalogue) {
      catalogue::build();
      catalogue::buildCategories();
    }
    // Each item's template over a box, of its class's object type; the
    // first paint item's material.
    struct Kind {
      Int item;
      UID type;
    } kinds[] = {{BallItem, assetIds::objItemType}, {FilterItem, assetIds::objDspType},
                 {BlockItem, assetIds::objSoundBlockerType}};
    for (const Kind& k : kinds) {
      UID asset;
      catalogue::assetID(asset, k.item);
      UID mesh(asset.i[0], asset.i[1], asset.i[2], asset.i[3] + 1), body(asset.i[0], asset.i[1], asset.i[2], asset.i[3] + 2);
      Box box(Vec(-0.25f), Vec(0.25f));
      writeMesh(WorldTest::IdName(mesh), box);
      writeBody(WorldTest::IdName(body), box);
      Object o;
      o.flags = Object::OwnScale | Object::OwnMesh | Object::OwnPhys | Object::OwnAlign | Object::OwnType;
      o.align = 0;
      o.type = k.type;
      o.mesh.require(WorldTest::IdName(mesh));
      o.phys.require(WorldTest::IdName(body));
      writeObject(WorldTest::IdName(asset), o);
    }
    MaterialSource paint;
    paint.color = paintColour;
    UID paint_asset;
    write(WorldTest::IdName(catalogue::assetID(paint_asset, FirstOfKind(ItemMaterial))), MaterialFile(paint));

    // A world of empty areas, the player's one active; the classes
    // registered by the seam as the in-world init does.
    ASSERT_TRUE(WriteWorldFolder(u"w", 32, {}));
    ASSERT_TRUE(World.NewTry(u"w"));
    WireGameItems();
    GameItems.registerClasses(true);
    ASSERT_TRUE(WaitForArea(IntVec2(0, 0), Vec2(16, 16)));
  }
  void TearDown() override {
    GameCall(GameItems.clearNetworked);
    clearWorldClasses();
    UnwireGameItems();
    World.del(true);
    World.objClasses.del();
    if (builtCatalogue) {
      catalogue::items.clear();
      catalogueCategories::list.clear();
    }
    ObjType.del();
    GameObjects::TearDown();
  }
};

object::soundBall& Ball() { return static_cast<object::soundBall&>(soundBalls[0]); }
dspWorldObject& Dsp() { return static_cast<dspWorldObject&>(dspWorldObjects[0]); }
object::soundBlock& Block() { return static_cast<object::soundBlock&>(soundBlocks[0]); }

TEST_F(ItemsSeam, TheServersItemMessagesReachTheItemsThroughTheHandlersAndTheSeam) {
  ASSERT_TRUE(InitSocket());
  ZR::Test::WorldServerProcess server(ZR::Test::ServerOptions()
                                      .openSignup()
                                      .item("8," + std::to_string(BallItem) + ",10,1,10,0.5,1")
                                      .item("7," + std::to_string(FilterItem) + ",12,1,10,0.3,0.3,0.5,0.5,0,0")
                                      .item("9," + std::to_string(BlockItem) + ",14,0.5,10,0,0,0,0"));
  installNetHandlers(netClient);
  netClient.setServer(false, Str("127.0.0.1:") + server.port());
  netClient.start();
  ASSERT_TRUE(ZR::Test::Pump(netClient, [&] { return netClient.state() == netClientClass::AwaitLogin; }));
  netClient.login(u"Builder", u"pw");
  ASSERT_TRUE(ZR::Test::Pump(netClient, [&] { return server.log().find("log-in \"Builder\"") != std::string::npos; }));
  netClient.createCharacter(u"Builder", 1, Vec(1, 1, 1));

  // Created: one of each class, named as the server placed them.
  ASSERT_TRUE(ZR::Test::Pump(netClient, [] { return soundBalls.elms() + dspWorldObjects.elms() + soundBlocks.elms() == 3; }))
      << server.log();
  ASSERT_EQ(soundBalls.elms(), 1);
  ASSERT_EQ(dspWorldObjects.elms(), 1);
  ASSERT_EQ(soundBlocks.elms(), 1);
  EXPECT_EQ(Ball().itemID, BallItem);
  EXPECT_EQ(Ball().volume, 1);
  EXPECT_EQ(Dsp().effectType, catalogue::dspType(FilterItem));
  EXPECT_EQ(Block().kind, netItem::SoundBlock);
  EXPECT_EQ(GameItems.findNetItem(netItem::SoundBall, Ball().netItem::id), static_cast<netItem*>(&Ball()));
  EXPECT_EQ(GameItems.findNetItem(netItem::SoundBlock, Ball().netItem::id), nullptr) << "another kind";

  // Another player's edits, relayed by the server.
  ZR::Test::RawClient other;
  ASSERT_TRUE(other.enter(server.port(), u"Other"));
  auto relayed = [&](const ZR::Test::Bytes& message, const std::function<Bool()>& arrived) {
    other.sendMessage(message);
    return ZR::Test::Pump(netClient, arrived);
  };
  netItem ball, block, dsp;
  ball.id = Ball().netItem::id;
  ball.kind = netItem::SoundBall;
  block.id = Block().netItem::id;
  block.kind = netItem::SoundBlock;
  dsp.id = Dsp().netItem::id;
  dsp.kind = netItem::Dsp;
  // The other player edits under the server's edit lock of each item; this
  // client hears that they are locked by another.
  for (const netItem* item : {&ball, &block, &dsp})
    other.sendMessage(Written([&](File& f) { netCodec::writeItemLock(f, item->id, 0); }));
  ASSERT_TRUE(ZR::Test::Pump(netClient, [] { return Ball().lockedByOther && Block().lockedByOther && Dsp().lockedByOther; }))
      << server.log();
  ball.position = Vec(11, 2, 10);
  EXPECT_TRUE(relayed(Written([&](File& f) { ball.writeMove(f); }), [] { return Dist(Ball().pos(), Vec(11, 2, 10)) < 0.01f; }));
  EXPECT_LT(Dist(Ball().lastSentPos, Vec(11, 2, 10)), 0.01f) << "a received move is not sent back";

  block.position = Vec(15, 0.5f, 10);
  block.angles = Vec(0, PI_2 / 2, 0);
  EXPECT_TRUE(relayed(Written([&](File& f) { block.writeMove(f); }), [] { return Dist(Block().pos(), Vec(15, 0.5f, 10)) < 0.01f; }));
  EXPECT_NEAR(Matrix3(Block().matrix()).angles().y, PI_2 / 2, 0.03f);

  // Route parts: the positions rebuild the route player, a mode beyond the
  // three is kept to them, the position lands halfway along.
  ball.route.positions.New() = Vec(10, 1, 10);
  ball.route.positions.New() = Vec(20, 1, 10);
  ball.route.mode = 9;
  EXPECT_TRUE(relayed(Written([&](File& f) { ball.route.write(ball.id, f, soundBallRoute::PartPositions); }),
                      [] { return Ball().route.path.points.elms() == 2; }));
  EXPECT_EQ(Ball().routeMode(), 2);
  ball.route.mode = 1;
  EXPECT_TRUE(relayed(Written([&](File& f) { ball.route.write(ball.id, f, soundBallRoute::PartMode); }),
                      [] { return Ball().routeMode() == 1; }));

  // The DSP object's range and parameters, kept within what the windows send.
  dsp.range = 1.1f;
  EXPECT_TRUE(relayed(Written([&](File& f) { dsp.writeRange(f); }), [] { return Dsp().range > 1.09f; }));
  EXPECT_EQ(Dsp().lastRange, Dsp().range) << "an unchanged range is not echoed";
  EXPECT_NEAR(Dsp().reachRadius(), 5.5f, 0.01f);
  dsp.parameters[0] = std::numeric_limits<Flt>::quiet_NaN();
  dsp.parameters[1] = 40;
  dsp.parameters[6] = 0.25f;
  EXPECT_TRUE(relayed(Written([&](File& f) { dsp.writeDspParams(f); }), [] { return Dsp().parameters[6] == 0.25f; }));
  EXPECT_EQ(Dsp().parameters[0], 0);
  EXPECT_EQ(Dsp().parameters[1], 1);

  // Paint: only a paint item paints. The server relays no other (it closes
  // the sender), so a relayed paint of a material this client does not
  // know comes as a server with another catalogue would send it: ignored,
  // and said in the log. A valid one, through the server, then paints.
  const Int paint = FirstOfKind(ItemMaterial);
  ZR::Material before = Block().glowMaterial;
  for (UInt id : {UInt(BallItem), UInt(0), UInt(665), UInt(9999), UInt(2147483647), UInt(4294967295u)}) {
    SCOPED_TRACE(id);
    FromServer(Written([&](File& f) { netCodec::writeSoundBlockPaint(f, block.id, id); }));
    EXPECT_EQ(Block().glowMaterial.color, before.color);
    EXPECT_EQ(Block().glowMaterial.technique, before.technique);
  }
  other.sendMessage(Written([&](File& f) { netCodec::writeSoundBlockPaint(f, block.id, UInt(paint)); }));
  ASSERT_TRUE(ZR::Test::Pump(netClient, [&] { return Block().glowMaterial.color == paintColour; })) << "the paint item paints";
  EXPECT_EQ(server.log().find("closed"), std::string::npos) << server.log();

  // The edit lock: another player's, then given up.
  FromServer(Plus(Head(itemSub::itemLock, Ball().netItem::id), {netItem::SoundBall, 1, 0}));
  EXPECT_TRUE(Ball().lockedByOther);
  EXPECT_FALSE(Ball().selected);
  FromServer(Plus(Head(itemSub::itemLock, Ball().netItem::id), {netItem::SoundBall, 0}));
  EXPECT_FALSE(Ball().lockedByOther);

  // Removal takes the DSP object, and the effect links with it.
  updateSoundItems(0.01f);
  FromServer(Written([&](File& f) {
    f.putByte(msgItem);
    f.putByte(itemSub::itemRemove);
    f.putByte(netItem::Dsp);
    Dsp().netItem::id.write(f);
  }));
  EXPECT_EQ(dspWorldObjects.elms(), 0);
  EXPECT_EQ(dspEffects::links.elms(), 0);

  netClient.character.setWorld(nullptr, Vec(0, 0, 0));
  netClient.connection.disconnect();
  uninstallNetHandlers(netClient);
}

// A locally created item waits for the server's id under its key; the
// answer gives it the whole netID once; an item gone before its answer is
// never written to.
TEST_F(ItemsSeam, ALocallyCreatedItemTakesTheServersIdOnce) {
  netItem made;
  made.itemID = BallItem;
  made.position = Vec(10, 1, 12);
  auto* ball = static_cast<object::soundBall*>(CreateItem(World, made));
  ASSERT_NE(ball, nullptr);
  NewItemList.add(ball->netItem::id);
  UInt key = ball->netItem::id.gameID;
  auto* gone = static_cast<object::soundBall*>(CreateItem(World, made));
  ASSERT_NE(gone, nullptr);
  NewItemList.add(gone->netItem::id);
  UInt gone_key = gone->netItem::id.gameID;
  EXPECT_EQ(gone_key, key + 1);
  removeSoundBall(gone);

  netID server_id;
  server_id.gameID = 7001;
  server_id.gridPosX = 3;
  server_id.gridPosY = -2;
  auto answer = [&](UInt k) {
    return Written([&](File& f) {
      f.putByte(msgItem);
      f.putByte(itemSub::itemServerID);
      f.put(k);
      server_id.write(f);
    });
  };
  ASSERT_TRUE(GameItems.setServerID);
  FromServer(answer(key));
  EXPECT_EQ(ball->netItem::id.gameID, 7001u);
  EXPECT_EQ(ball->netItem::id.gridPosX, 3);
  EXPECT_EQ(ball->netItem::id.gridPosY, -2);
  EXPECT_FALSE(GameItems.setServerID(key, server_id)) << "a second answer finds nothing";
  EXPECT_FALSE(GameItems.setServerID(gone_key, server_id)) << "removed before its answer";
  EXPECT_EQ(NewItemList.count, 0);
}

// The items' side of the frame and of the player's input.
TEST_F(ItemsSeam, ClearingLeavesNoItemAndTheSelectedOneIsDeletedAlone) {
  netItem made;
  made.position = Vec(10, 1, 10);
  for (Int item : {BallItem, BallItem, FilterItem, BlockItem}) {
    made.itemID = item;
    ASSERT_NE(CreateItem(World, made), nullptr) << item;
  }
  ASSERT_EQ(soundBalls.elms(), 2);
  EXPECT_FALSE(GameItems.editorSelection());
  GameItems.selectInEditor(static_cast<object::soundBall&>(soundBalls[1]));  // the server's grant
  EXPECT_TRUE(GameItems.editorSelection());
  Game::Obj* kept = &soundBalls[0];
  GameItems.deleteSelected();
  ASSERT_EQ(soundBalls.elms(), 1);
  EXPECT_EQ(&soundBalls[0], kept);
  EXPECT_FALSE(GameItems.editorSelection());

  // Let go of after a move: its own collision group again.
  object::soundBlock& block = Block();
  block.grab(true, 1);
  EXPECT_EQ(block.actor.group(), 1);
  GameItems.releaseItem(2, block);
  EXPECT_EQ(block.actor.group(), 2);

  GameItems.clearNetworked();
  EXPECT_EQ(soundBalls.elms() + dspWorldObjects.elms() + soundBlocks.elms(), 0);
}

/******************************************************************************/
// The frame's sound step: the DSP links first, then each ball's chain, so a
// ball that comes within reach is filtered from that very frame.

class ItemsSeamSound : public BrelTest::BrelOffline {
 protected:
  void SetUp() override {
    BrelOffline::SetUp();
    WireGameItems();
  }
  void TearDown() override {
    clearSoundItems();
    UnwireGameItems();
    BrelOffline::TearDown();
  }
};

TEST_F(ItemsSeamSound, DspLinksAreMadeBeforeEachBallsChainIsSorted) {
  const UID asset(0x5EA4, 2, 3, 4);
  BrelTest::Files()[soundName(asset)()] = BrelTest::Wav(44100, 1, BrelTest::Sine(441, 44100, 44100));
  object::soundBall& ball = *soundBalls.map.get(UID(0x5EA4, 1, 1, 1));
  ball.soundID = asset;
  ball.createSound();
  BrelTest::WaitLoaded(ball.sound);
  ASSERT_TRUE(ball.sound.isReady());
  ball.updateAt(itemClock{});  // started
  dspWorldObject& near = *dspWorldObjects.map.get(UID(0x5EA4, 1, 1, 2));
  near.effectType = 1;
  near.range = 1.1f;
  near.dspPos = ball.dspPos + Vec(0, 0, 1);
  ball.processor.bypass.store(true);

  GameItems.soundUpdate();
  ASSERT_EQ(dspEffects::links.elms(), 1);
  ASSERT_EQ(ball.processor.chain.elms(), 1);
  EXPECT_FALSE(ball.processor.bypass.load()) << "the new link counted in the same step";

  near.dspPos = ball.dspPos + Vec(0, 0, 50);  // out of reach
  GameItems.soundUpdate();
  EXPECT_TRUE(ball.processor.bypass.load());
}

} // namespace
} // namespace ZR
