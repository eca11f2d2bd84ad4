// Sound balls, DSP objects and sound blocks on real physics, their item
// messages caught by a recording sink: what is sent when, what a received
// message changes, and what a ball plays on the sound engine's offline mix.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/client/net_messages.h"
#include "game/client/catalogue.h"
#include "game/items/dsp_world_object.h"
#include "game/items/item_create.h"
#include "game/items/sound_items.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "game/client/sound_start.h"
#include "platform/sound/brel_fixture.h"
#include "world/game/game_fixture.h"

namespace ZR {
namespace {

// One sent item message: its group and sub-id, and whether it was sequenced.
struct Sent {
  Byte id, sub;
  Bool sequenced;
  // The whole message from its first byte, so the tests index it by wire offset: in the route and
  // automation messages the group, the sub-id and the 8-byte netID fill bytes 0 to 9, and
  // bytes[10] is the first byte after them.
  std::vector<Byte> bytes;
};
// Shared by all tests of the process, because Record is a plain function with no fixture to write
// to; a test that counts messages has to start from an emptied list.
std::vector<Sent>& Outbox() {
  static std::vector<Sent> sent;
  return sent;
}
// Stands in for the network as ItemMessageSink.send. It copies the message out in full, since the
// File belongs to the sender; a message shorter than two bytes gets 0 for the id or sub-id it
// lacks.
Bool Record(File& f, Bool sequenced) {
  Sent s{0, 0, sequenced, {}};
  s.bytes.resize(size_t(f.size()));
  // Reading starts from the front, wherever the sender's writing left the position.
  f.pos(0);
  f.get(s.bytes.data(), Int(s.bytes.size()));
  s.id = s.bytes.size() > 0 ? s.bytes[0] : 0;
  s.sub = s.bytes.size() > 1 ? s.bytes[1] : 0;
  Outbox().push_back(s);
  return true;
}
// Compares the sub-id alone and ignores the group, so it tells messages apart only while the
// sub-ids in the outbox are distinct.
Int CountSub(Byte sub) {
  Int n = 0;
  for (const Sent& s : Outbox()) n += s.sub == sub;
  return n;
}

// A message as the handlers pass it on: what follows the netID.
struct Payload {
  // Must stay declared before f: members are initialised in declaration order, and f is built from
  // this vector's data after the move out of b.
  std::vector<Byte> bytes;
  File f;
  explicit Payload(std::vector<Byte> b) : bytes(std::move(b)), f(bytes.data(), Int(bytes.size())) {}
};

// The catalogue outlives a single test, so a count other than zero means an earlier test has
// already built it.
void BuildCatalogue() {
  if (catalogue::count()) return;
  catalogue::build();
  catalogue::buildCategories();
}

// Puts the recording sink in place for each test and takes it out again. The item tests build on
// Place, which hands over an item with an empty outbox, so that each message found later comes
// from the test's own steps.
class SoundItems : public WorldTest::GameObjects {
 protected:
  // The ball template also serves the DSP objects. It sits at (0, 1, 0), which is why the tests
  // write their moves as (0, 1, z).
  ObjectPtr ballTemplate, blockTemplate;
  void SetUp() override {
    GameObjects::SetUp();
    BuildCatalogue();
    Outbox().clear();
    ItemMessageSink.send = Record;
    ballTemplate = BoxTemplate(UID(1, 0, 0, 0), Vec(0.25f), Matrix(MatrixIdentity.orn(), Vec(0, 1, 0)));
    blockTemplate = BoxTemplate(UID(2, 0, 0, 0), Vec(0.5f), Matrix(MatrixIdentity.orn(), Vec(4, 0.5f, 0)));
  }
  // Sink and editor hooks are global, so the lambdas, tool and snap setting a test installed would
  // otherwise reach the next one. The template references go before the base fixture is torn down.
  void TearDown() override {
    ItemMessageSink.send = nullptr;
    ItemEditors = ItemEditorHook();
    ballTemplate.clear();
    blockTemplate.clear();
    GameObjects::TearDown();
  }

  // A placed item after its first frame: its release sync done, nothing sent.
  template <typename T> std::unique_ptr<T> Place(ObjectPtr& t) {
    // On the heap, so that the item keeps the address it had at memoryAddressChanged when the
    // pointer is returned.
    auto item = std::make_unique<T>();
    item->create(*t);
    item->memoryAddressChanged();
    item->updateAt(itemClock{});
    Outbox().clear();
    return item;
  }
};

/******************************************************************************/
// Sound balls.

TEST_F(SoundItems, ABallReleasedAfterAMoveSendsOneSequencedMoveAndInPlaceNone) {
  // The actor's group follows the item's state: 3 for a ball at rest, 1 while it is held.
  auto ball = Place<object::soundBall>(ballTemplate);
  EXPECT_EQ(ball->actor.group(), 3);
  EXPECT_TRUE(ball->actor.kinematic());

  ball->grab(true, 1);
  EXPECT_EQ(ball->actor.group(), 1);
  ball->grab(false, 2);
  // The release itself sends nothing; the next update compares the position with the last one sent
  // and decides.
  ball->updateAt(itemClock{});
  EXPECT_TRUE(Outbox().empty()) << "released in place";

  ball->grab(true, 3);
  ball->pos(Vec(0, 1, 0.02f));
  ball->grab(false, 4);
  ball->updateAt(itemClock{});
  EXPECT_TRUE(Outbox().empty()) << "moved 0.02";

  ball->grab(true, 5);
  ball->pos(Vec(0, 1, 0.5f));
  ball->grab(false, 6);
  ball->updateAt(itemClock{});
  // A second update shows that the first one used up the release: the count below stays at one.
  ball->updateAt(itemClock{});
  ASSERT_EQ(Outbox().size(), 1u);
  EXPECT_EQ(Outbox()[0].sub, 13);
  EXPECT_TRUE(Outbox()[0].sequenced);
  // The sent position becomes the reference that later moves are measured against.
  EXPECT_EQ(ball->lastSentPos, Vec(0, 1, 0.5f));
  EXPECT_EQ(ball->position, Vec(0, 1, 0.5f));
}

TEST_F(SoundItems, RouteAndAutomationGoOutOnlyWhenChangedAndAutomationAtMostEveryTenSeconds) {
  auto ball = Place<object::soundBall>(ballTemplate);
  ball->sendRouteChanges();
  ball->sendAutomationChanges(100);
  EXPECT_TRUE(Outbox().empty());

  // Points, speed and mode all change before one send. The part with the positions includes the
  // other two, so a single message goes out; the mode changed alone then goes as its own part.
  ball->route.addPoint(Vec(0, 1, 0));
  ball->routePointsDirty = true;
  ball->setRouteSpeed(0.5f);
  ball->setRouteMode(2);
  ball->sendRouteChanges();
  ASSERT_EQ(Outbox().size(), 1u) << "the points carry speed and mode";
  EXPECT_EQ(Outbox()[0].bytes[10], soundBallRoute::PartPositions);
  ball->setRouteMode(1);
  ball->sendRouteChanges();
  ASSERT_EQ(Outbox().size(), 2u);
  EXPECT_EQ(Outbox()[1].bytes[10], soundBallRoute::PartMode);
  EXPECT_FALSE(Outbox()[1].sequenced);

  Outbox().clear();
  ball->volumeCurve().points.New() = Vec2(0.5f, 1);
  // The point was written straight into the curve, so the test has to raise the flag itself.
  ball->volumeDirty = true;
  ball->sendAutomationChanges(100);
  ASSERT_EQ(Outbox().size(), 1u);
  EXPECT_EQ(Outbox()[0].sub, 18);
  EXPECT_EQ(Outbox()[0].bytes[10], 0) << "graph 0: volume";
  // Each graph has its own waiting time. At 105 s pitch, graph 1, goes out at once, while volume,
  // sent at 100 s, stays dirty and follows at 110.5 s, when 10.5 s have passed.
  ball->volumeDirty = ball->pitchDirty = true;
  ball->sendAutomationChanges(105);  // volume sent 5 s ago: waits
  ASSERT_EQ(Outbox().size(), 2u);
  EXPECT_EQ(Outbox()[1].bytes[10], 1);
  ball->sendAutomationChanges(110.5f);
  ASSERT_EQ(Outbox().size(), 3u);
  EXPECT_EQ(Outbox()[2].bytes[10], 0);
}

TEST_F(SoundItems, ASelectedBallOnItsRouteSendsItsRoutePositionEveryFiveSeconds) {
  auto ball = Place<object::soundBall>(ballTemplate);
  ball->route.addPoint(Vec(0, 1, 0));
  // The points lie 20 units apart. At speed 0.5 the ball covers 10 units a second, so the first
  // update of 0.5 s takes it to z = 5.
  ball->route.addPoint(Vec(0, 1, 20));
  ball->setRouteSpeed(0.5f);
  ball->selected = true;
  itemClock clock;
  clock.realDelta = 0.5f;
  ball->updateAt(clock);
  EXPECT_NEAR(ball->pos().z, 5, 1e-3f) << "half speed: 10 units a second";
  // The 12 s update comes 2 s after the last send and is held back; the one at 15.5 s comes 5.5 s
  // after it and sends. The grab and release each time would be the occasion for a move message,
  // which a ball on a route must not send.
  for (Flt t : {10.0f, 12.0f, 15.5f}) {
    ball->grab(true, t);
    ball->grab(false, t);
    clock.realTime = t;
    ball->updateAt(clock);
  }
  ASSERT_EQ(CountSub(16), 2) << "at 10 s and 15.5 s, not at 12 s";
  EXPECT_EQ(CountSub(13), 0) << "a travelling ball sends no moves";
  EXPECT_EQ(Outbox()[0].bytes[10], soundBallRoute::PartValue);
}

TEST_F(SoundItems, ReceivedPitchVolumeRouteAndCurvesAreKeptInRange) {
  auto ball = Place<object::soundBall>(ballTemplate);
  // Pitch comes first, then volume, a byte each: 255 becomes 1 and 0 stays 0.
  Payload pv({255, 0});
  ball->readPitchVolume(pv.f);  // as the handler reads it
  EXPECT_EQ(ball->pitch, 1);
  EXPECT_EQ(ball->volume, 0);

  // Route part 3: two points, speed, mode 2; then a position half way.
  File route;
  route.writeMem();
  // The qualified name matters: netItem::route is the form the messages carry, while ball->route
  // is the path the ball follows. routeReceived takes the first over into the second.
  ball->netItem::route.positions.New() = Vec(0, 1, 0);
  ball->netItem::route.positions.New() = Vec(0, 1, 8);
  ball->netItem::route.mode = 2;
  ball->netItem::route.write(ball->netItem::id, route, soundBallRoute::PartPositions);
  // Emptied after writing, so that the two points found later can only have come from the message.
  ball->netItem::route.positions.clear();
  std::vector<Byte> bytes = WorldTest::Bytes(route);
  // Drops the group, the sub-id and the 8-byte netID, which the handler has consumed before it
  // passes the rest on.
  Payload part(std::vector<Byte>(bytes.begin() + 10, bytes.end()));
  ball->routeReceived(ball->netItem::route.read(part.f));  // the handler, then GameItems.routeChanged
  EXPECT_EQ(ball->route.path.points.elms(), 2);
  EXPECT_EQ(ball->routeMode(), 2);
  // The position is a 16-bit fraction, low byte first: 0x7FFF of 0xFFFF is just under a half, and
  // half of the 16 units there and back is 8.
  Payload value({soundBallRoute::PartValue, 0xFF, 0x7F});
  ball->routeReceived(ball->netItem::route.read(value.f));
  EXPECT_NEAR(ball->route.position(), 8, 0.01f) << "half of a back-and-forth length of 16";
}

// What the item-creation handler builds from a received item: the
// catalogue item's template with the item's fields, which the ball reads.
TEST_F(SoundItems, ABallMadeFromAReceivedItemReadsItsFields) {
  UID asset;
  catalogue::assetID(asset, 3);
  // Stored under the asset id of catalogue item 3, where ItemTemplate looks for the object to
  // build on.
  writeObject(WorldTest::IdName(asset), *ballTemplate);
  netItem item;
  item.itemID = 3;
  item.id = netID{77, 2, -1};
  item.position = Vec(5, 1, 5);
  item.pitch = 0.75f;
  item.volume = 0.25f;
  Object t;
  ASSERT_TRUE(ItemTemplate(item, 0, t));
  object::soundBall ball;
  ball.create(t);
  EXPECT_EQ(ball.itemID, 3);
  EXPECT_EQ(ball.netItem::id.gameID, 77u);
  EXPECT_EQ(ball.netItem::id.gridPosY, -1);
  EXPECT_EQ(ball.pitch, 0.75f);
  EXPECT_EQ(ball.volume, 0.25f);
  EXPECT_EQ(ball.kind, netItem::SoundBall);
  UID sound;
  EXPECT_EQ(ball.soundID, catalogue::soundID(sound, 3));
  EXPECT_EQ(ItemMatrix(item).pos, Vec(5, 1, 5));

  item.itemID = 400;  // a paint: no object
  EXPECT_FALSE(ItemTemplate(item, 0, t));
}

// The world's maps as the message handlers reach them: by game id, and
// removal that takes the links along.
TEST_F(SoundItems, ItemsAreFoundByGameIdAndRemovedWithTheirLinks) {
  // Taken from the world's maps instead of made by Place, because the find and remove functions
  // work on those maps.
  object::soundBall& ball = *soundBalls.map.get(UID(9, 1, 1, 1));
  ball.create(*ballTemplate);
  ball.memoryAddressChanged();
  ball.netItem::id.gameID = 42;
  dspWorldObject& dsp = *dspWorldObjects.map.get(UID(9, 1, 1, 2));
  dsp.create(*ballTemplate);
  dsp.memoryAddressChanged();
  dsp.effectType = 1;
  dsp.netItem::id.gameID = 43;
  // Ball and DSP object come from the same template and so share a position, well within reach;
  // this update makes the link between them.
  updateSoundItems(0.01f);
  EXPECT_EQ(dspEffects::links.elms(), 1);
  EXPECT_EQ(findSoundBall(42), &ball);
  // Each find function searches its own kind: 43 is in use, but by the DSP object.
  EXPECT_EQ(findSoundBall(43), nullptr);
  EXPECT_EQ(findDspWorldObject(43), &dsp);
  EXPECT_EQ(findSoundBlock(42), nullptr);

  // Static because the hook's lambda captures nothing; reset on its own line because a static
  // keeps its value if the test runs again in the same process.
  static Ptr deselected;
  deselected = nullptr;
  ItemEditors.deselect = [](Ptr item) { deselected = item; };
  ball.selected = true;
  removeSoundBall(&ball);
  // The ball has left the map by now, so from here on only its address is used, never its
  // contents.
  EXPECT_EQ(deselected, static_cast<Ptr>(&ball));
  EXPECT_EQ(soundBalls.elms(), 0);
  EXPECT_EQ(dspEffects::links.elms(), 0);
  removeSoundBall(&ball);  // no longer held: nothing
  clearSoundItems();
  EXPECT_EQ(dspWorldObjects.elms(), 0);
}

// Pitch to speed on the offline mix: a 441 Hz tone plays at 882 Hz at the
// top of the range, at 220.5 Hz at the bottom, as recorded in the middle.
class SoundBallPitch : public BrelTest::BrelOffline {};

TEST_F(SoundBallPitch, PitchIsClampedAndPlaysOneOctaveEitherWay) {
  const UID asset(0x5B1A11, 2, 3, 4);
  // One second of tone. At double speed the 13230 frames rendered below use up 26460 of its 44100,
  // so it does not run out while it is measured.
  BrelTest::Files()[soundName(asset)()] = BrelTest::Wav(44100, 1, BrelTest::Sine(441, 44100, 44100));
  struct Case {
    Flt set, stored, hz;
  } cases[] = {{1.5f, 1, 882}, {-1, 0, 220.5f}, {0.5f, 0.5f, 441}};
  for (const Case& c : cases) {
    object::soundBall ball;
    ball.soundID = asset;
    ball.createSound();
    // Loading finishes in the background; without the wait the sound might not be ready to play.
    BrelTest::WaitLoaded(ball.sound);
    ASSERT_TRUE(ball.sound.isReady());
    ball.updateAt(itemClock{});
    ball.setPitch(c.set);
    EXPECT_EQ(ball.pitch, c.stored);
    // Rendered and dropped, so that the measured stretch begins well after the pitch was set.
    BrelTest::BrelOffline::Render(4410);
    std::vector<Flt> out = BrelTest::BrelOffline::Render(8820);
    SCOPED_TRACE(testing::Message() << "pitch " << c.set);
    EXPECT_GT(BrelTest::Tone(out.data(), 2, 0, 0, 8820, c.hz, 44100), 0.1);
    // At the middle pitch the expected tone is the recorded one, so its absence can be checked
    // only for the other two.
    if (c.hz != 441) {
      EXPECT_LT(BrelTest::Tone(out.data(), 2, 0, 0, 8820, 441, 44100), 0.02);
    }
  }
}

// A ball goes while the mix thread runs its chain: the chain is detached
// from the sound (waiting for a running process) before its links and
// modules go (AddressSanitizer would report a module used after it went).
TEST(SoundBallMix, ABallDestroyedWhileItsChainRunsOnTheMixThread) {
  // Opens the real sound system instead of the offline mix, since the test needs a mix thread
  // running beside it.
  ASSERT_TRUE(Brel::System().init());
  BrelTest::UseMemFiles();
  const UID asset(0x5B1A12, 2, 3, 4);
  BrelTest::Files()[soundName(asset)()] = BrelTest::Wav(44100, 1, BrelTest::Sine(441, 4410, 44100));
  for (Int round = 0; round < 10; round++) {
    auto ball = std::make_unique<object::soundBall>();
    // Declared after the ball but still alive at ball.reset(), so the ball is the one that has to
    // undo the link. Over the ten rounds each effect type from 0 to 9 is used once.
    dspWorldObject dsp;
    dsp.effectType = round % 10;
    ball->soundID = asset;
    ball->createSound();
    BrelTest::WaitLoaded(ball->sound);
    ball->updateAt(itemClock{});
    // Order matters: this makes the link, and updateDsp then hands the chain to the mix; the
    // bypass checked below must be off, or the chain would not be running when the ball goes.
    updateDspEffects(0.01f);
    ball->updateDsp();
    EXPECT_EQ(ball->processor.chain.elms(), 1);
    EXPECT_FALSE(ball->processor.bypass.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ball.reset();
    EXPECT_EQ(dspEffects::links.elms(), 0);
  }
  // The system closes before the in-memory files go, as its threads may read them until then.
  Brel::System().close();
  BrelTest::ResetIo();
  BrelTest::Files().clear();
}

/******************************************************************************/
// DSP objects.

TEST_F(SoundItems, ARangeByteOf255ReachesFiveAndAHalf) {
  auto dsp = Place<dspWorldObject>(ballTemplate);
  EXPECT_FLOAT_EQ(dsp->reachRadius(), 0.5f);
  // The byte covers the range from end to end: the reach is 0.5 at the start and 5.5 at 255.
  Payload f({255});
  dsp->readRange(f.f);  // the handler, then GameItems.setEffectRange
  dsp->rangeReceived();
  EXPECT_FLOAT_EQ(dsp->reachRadius(), 5.5f);
  // lastRange is what a commit compares against. Taking over the received value there keeps the
  // commit below from sending it back.
  EXPECT_EQ(dsp->lastRange, dsp->range);
  dsp->commitRange = true;
  dsp->updateAt(itemClock{});
  EXPECT_TRUE(Outbox().empty()) << "a received range is not echoed";
  EXPECT_EQ(dsp->parameters[3], 0.5f) << "parm4..7 start in the middle";
}

TEST_F(SoundItems, CommitsSendParametersAndRangeOnlyWhenTheyChanged) {
  auto dsp = Place<dspWorldObject>(ballTemplate);
  // A commit flag only asks for a comparison with the values last sent; the message goes out from
  // updateAt, and only if they differ.
  dsp->commitParams = dsp->commitRange = true;
  dsp->updateAt(itemClock{});
  EXPECT_TRUE(Outbox().empty()) << "nothing changed";
  dsp->parameters[0] = 0.75f;
  dsp->commitParams = dsp->commitRange = true;
  dsp->updateAt(itemClock{});
  ASSERT_EQ(Outbox().size(), 1u);
  EXPECT_EQ(Outbox()[0].sub, 7);
  EXPECT_FALSE(Outbox()[0].sequenced);
  dsp->commitParams = true;
  dsp->updateAt(itemClock{});
  EXPECT_EQ(Outbox().size(), 1u) << "sent once";
  // The range has its own flag and its own message, sub-id 32, apart from the parameters' 7.
  dsp->range = 0.6f;
  dsp->commitRange = true;
  dsp->updateAt(itemClock{});
  ASSERT_EQ(Outbox().size(), 2u);
  EXPECT_EQ(Outbox()[1].sub, 32);
  dsp->commitRange = true;
  dsp->updateAt(itemClock{});
  EXPECT_EQ(Outbox().size(), 2u) << "the range as sent";
}

TEST_F(SoundItems, ReceivedDspParametersStayWithinWhatTheWindowsSend) {
  auto dsp = Place<dspWorldObject>(ballTemplate);
  File m;
  m.writeMem();
  // NaN becomes 0, values too large, infinity included, become 1, and negative ones 0; 0.25 and
  // 0.5 are in range and come through unchanged.
  Flt wild[7] = {NAN, 1e30f, -5, 0.25f, INFINITY, 2, 0.5f};
  for (Flt v : wild) m.put(v);
  // The type byte follows the seven floats and is limited to 6; then comes the frequency as 16
  // bits, where 0xFFFF stands for 1.
  m.putByte(200);
  m.put<UShort>(0xFFFF);
  m.pos(0);
  dsp->readDspParams(m);  // the handler, then GameItems.effectParamsChanged
  dsp->paramsReceived();
  Flt expect[7] = {0, 1, 0, 0.25f, 1, 1, 0.5f};
  for (Int i = 0; i < 7; i++) EXPECT_EQ(dsp->parameters[i], expect[i]) << i;
  EXPECT_EQ(dsp->type, 6);
  EXPECT_EQ(dsp->frequency, 1);
}

TEST_F(SoundItems, ADspObjectMovedLessThanTheThresholdSendsNoMove) {
  auto dsp = Place<dspWorldObject>(ballTemplate);
  dsp->grab(true, 1);
  // Below the distance that counts as a move, as with the balls.
  dsp->pos(Vec(0, 1, 0.02f));
  dsp->grab(false, 2);
  dsp->updateAt(itemClock{});
  EXPECT_TRUE(Outbox().empty());
  EXPECT_EQ(dsp->actor.group(), 8);
}

/******************************************************************************/
// Sound blocks.

TEST(SnapAngle, RoundsToTheNearestStepHalvesAwayFromZero) {
  // Angles are in radians, steps in degrees. 0.4 is about 22.9 degrees, just past half of 45, and
  // snaps to 45; 0.3 is about 17.2 degrees, which gives 0 by 45 and 17 by 1. NaN gives 0, so it
  // cannot get into a block's matrix.
  struct Case {
    Flt angle, step, snapped;
  } cases[] = {{0.4f, 45, 0.785398f}, {-0.4f, 45, -0.785398f}, {0.3f, 45, 0}, {0.3f, 1, 0.296706f}, {NAN, 45, 0}};
  for (const Case& c : cases) EXPECT_NEAR(snapAngle(c.angle, c.step), c.snapped, 1e-5f) << c.angle << " by " << c.step;
}

TEST_F(SoundItems, ASnappedBlockTurnsOnlyInSteps) {
  auto block = Place<object::soundBlock>(blockTemplate);
  // Static so that the hook, a lambda without captures, can read what the loop sets for each
  // frame.
  static Vec2 mouse;
  ItemEditors.mouseDelta = [] { return mouse; };
  ItemEditors.snap = true;
  block->selected = true;
  block->grab(true, 1);
  // A fixed seed gives the same mouse path on every run. The unsigned product may wrap, and the
  // shifts keep the converted value non-negative, so x stays within 0 to 0.99 and y within 0 to
  // 1.287.
  UInt seed = 7;
  for (Int frame = 0; frame < 40; frame++) {
    seed = seed * 1664525 + 1013904223;
    mouse = Vec2(Flt(Int(seed >> 8) % 100) * 0.01f, Flt(Int(seed >> 16) % 100) * 0.013f);
    ItemEditors.tool = frame % 2 ? 3 : 4;
    block->updateAt(itemClock{});
    // Read back from the matrix, so that drift building up over the 40 alternating turns would
    // show as well as a single wrong step.
    Vec a = Matrix3(block->editMatrix).angles();
    for (Flt v : {a.x, a.y, a.z}) {
      Flt steps = v / (PI / 4);
      EXPECT_NEAR(steps, std::round(steps), 1e-3f) << "frame " << frame;
    }
  }
  // Turning sets this, as the release would otherwise look only at the distance moved.
  EXPECT_TRUE(block->forceSync);
}

TEST_F(SoundItems, ABlockOnlyTurnedSendsOneMoveWithItsAngles) {
  auto block = Place<object::soundBlock>(blockTemplate);
  // Snap is off here, so the turn goes by single degrees: 0.8 radians is about 45.8 degrees and
  // becomes 46, with the sign reversed about z.
  static Vec2 mouse(0, 0.8f);
  ItemEditors.mouseDelta = [] { return mouse; };
  ItemEditors.tool = 4;
  block->selected = true;
  block->grab(true, 1);
  block->updateAt(itemClock{});
  block->grab(false, 2);
  EXPECT_EQ(block->actor.group(), 2);
  block->updateAt(itemClock{});
  block->updateAt(itemClock{});
  ASSERT_EQ(Outbox().size(), 1u);
  EXPECT_EQ(Outbox()[0].sub, 13);
  EXPECT_TRUE(Outbox()[0].sequenced);
  EXPECT_NEAR(block->angles.z, -snapAngle(0.8f, 1), 1e-4f);
  // 18, 13, u8 kind, netID, three Fixed24, then the angle bytes: z is not 0.
  ASSERT_EQ(Outbox()[0].bytes.size(), 3u + 8 + 9 + 3);
  // Byte 22 is the last of the 23: 3 of header, 8 of netID and 9 of position come before the
  // angles, and z is the third of those.
  EXPECT_NE(Outbox()[0].bytes[22], 0);
}

TEST_F(SoundItems, OnlyPaintItemsPaintAndPaintZeroSendsNothing) {
  auto block = Place<object::soundBlock>(blockTemplate);
  ZR::Material before = block->glowMaterial;
  // These ids are refused when painted locally: paint returns false and nothing is sent.
  for (Int item : {0, 5, 205, 654, 665, -1, 100000}) EXPECT_FALSE(block->paint(item, false)) << item;
  EXPECT_TRUE(Outbox().empty());
  for (Int item : {5, 664, 700}) {
    // The id travels as four bytes, low byte first: 700 is 0x2BC and goes as BC 02 00 00.
    Payload f({Byte(item), Byte(item >> 8), 0, 0});
    UInt material;
    f.f.get(material);
    block->paint(Int(material), true);  // as GameItems.paintSoundBlock paints a received one
  }
  // The received ids must leave the glow material as it was; the copy taken before the first paint
  // is the measure for both loops.
  EXPECT_EQ(block->glowMaterial.color, before.color);
  EXPECT_EQ(block->glowMaterial.technique, before.technique);
}

} // namespace
} // namespace ZR
