// Heard and sent, end to end: the client's link in this process against the local
// world server, which places a sound ball, a low-pass DSP object and a
// sound block; the items made from what the server sent, their sound mixed
// by the sound engine into SDL's disk driver, and the tone measured in the
// PCM it wrote. SDL opens one audio device a process: this runs as its own
// CTest entry (items_sound_disk, SDL_AUDIODRIVER=disk).
//
// The item-creation message (18/12) is read here by a small handler of the
// test's own, the way the game's handler builds the items' templates.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "app/socket.h"
#include "build_paths.h"
#include "client/link_pump.h"
#include "core/pak.h"
#include "game/client/net_client.h"
#include "game/client/net_ids.h"
#include "game/client/catalogue.h"
#include "game/items/dsp_world_object.h"
#include "game/items/item_create.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "game/client/net_senders.h"
#include "game/client/sound_start.h"
#include "game/items/world/ambient_effects.h"
#include "game/items/world/music_player.h"
#include "platform/sound/sound.h"
#include "tools/world_server/raw_client.h"
#include "tools/world_server/world_server_process.h"
#include "items/world/world_fixture.h"
#include "world/object.h"
#include "world/physics/physics.h"

namespace ZR {
namespace {

// Item 83 (a steady "Acoustic" tone) sounds at 120 + 6 x 83 = 618 Hz; the
// low pass (parm1 0.3) cuts near 73 Hz.
constexpr Int BallItem = 83, LowPassItem = 654, BlockItem = 205;
constexpr Dbl BallHz = 120 + 6 * 83;

struct Items {
  std::vector<std::unique_ptr<object::soundBall>> balls;
  std::vector<std::unique_ptr<dspWorldObject>> dsps;
  std::vector<std::unique_ptr<object::soundBlock>> blocks;
};
Items* TheItems = nullptr;

template <typename T> T* Make(std::vector<std::unique_ptr<T>>& list, const netItem& item, Int material = 0) {
  Object t;
  if (!ItemTemplate(item, material, t)) return nullptr;
  t.matrix.pos = item.position;
  list.push_back(std::make_unique<T>());
  T* o = list.back().get();
  o->create(t);
  o->memoryAddressChanged();
  o->pos(item.position);
  return o;
}

// 18/12 from the server: i32 catalogue id, netID, the kind's fields.
void OnItem(File& m) {
  if (m.getByte() != itemSub::itemCreate) return;
  netItem item;
  item.itemID = m.getT<Int>();
  item.id.read(m);
  item.position.x = m.getFixed24();
  item.position.y = m.getFixed24();
  item.position.z = m.getFixed24();
  switch (catalogue::kind(item.itemID)) {
    case ItemSound:
      item.pitch = m.getSat8();
      item.volume = m.getSat8();
      Make(TheItems->balls, item);
      break;
    case ItemFilter:
      item.range = m.getSat8() + 0.1f;
      for (Int i = 0; i < 3; i++) m.get(item.parameters[i]);
      item.type = m.getByte();
      item.frequency = m.getSat16();
      Make(TheItems->dsps, item);
      break;
    case ItemShape: {
      item.angles.x = m.getAngle8();
      item.angles.y = m.getAngle8();
      item.angles.z = m.getAngle8();
      Int material = m.getT<Int>();
      Make(TheItems->blocks, item, material);
    } break;
  }
}

// The amplitude of a tone in 16-bit stereo PCM (left channel), Goertzel.
Dbl ToneIn(const std::vector<Short>& pcm, size_t from, size_t frames, Dbl hz, Int rate) {
  Dbl w = 2 * 3.14159265358979 * hz / rate, k = 2 * std::cos(w), s1 = 0, s2 = 0;
  for (size_t i = 0; i < frames; i++) {
    Dbl s = pcm[(from + i) * 2] / 32768.0 + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return 2 * std::sqrt(Max(s1 * s1 + s2 * s2 - k * s1 * s2, 0.0)) / Dbl(frames);
}

class ItemsDisk : public testing::Test {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (!driver || std::string(driver) != "disk") GTEST_SKIP() << "needs SDL_AUDIODRIVER=disk";
    char dir[] = "/tmp/zr_items_disk_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder_ = dir;
    setenv("SDL_DISKAUDIOFILE", (folder_ + "/out.raw").c_str(), 1);
    for (CChar8* pak : {"Bin/Engine.pak", "Bin/Project.pak"})
      ASSERT_TRUE(Paks.addTry(Str(Str8((BuildPath("/") + pak).c_str()))())) << pak;
    if (!catalogue::count()) {
      catalogue::build();
      catalogue::buildCategories();
    }
    ASSERT_TRUE(InitSocket());
    ASSERT_TRUE(Physics.createTry());
    startSoundEngine();
    Brel::System().occlusionCallback(soundOcclusion);
    TheItems = &items_;
  }
  void TearDown() override {
    if (folder_.empty()) return;
    items_ = Items();
    TheItems = nullptr;
    Brel::System().close();
    Brel::IO().setActive(false);
    Objects.del();
    Physics.del();
    Paks.del();
    std::filesystem::remove_all(folder_);
  }

  // One frame of the game: the link, the items, the DSP pass, physics.
  void step(netClientClass& link, itemClock& clock) {
    link.update();
    clock.realTime += 0.01f;
    clock.appTime += 0.01f;
    for (auto& b : items_.balls) b->updateAt(clock);
    for (auto& d : items_.dsps) d->updateAt(clock);
    for (auto& b : items_.blocks) b->updateAt(clock);
    updateDspEffects(0.01f);
    for (auto& b : items_.balls) b->updateDsp();
    Brel::System().update();
    Physics.startSimulation(0.01f);
    while (Physics.steps_pending) Physics.subStep();
    Physics.stopSimulation();
  }
  // Frames written so far by the disk driver (16-bit stereo).
  size_t written() const {
    std::error_code e;
    auto size = std::filesystem::file_size(folder_ + "/out.raw", e);
    return e ? 0 : size_t(size) / 4;
  }
  // Every stretch of these tests is counted in frames the driver wrote, never
  // in time on the clock: the driver paces itself by sleeping a buffer's
  // length between writes, so on a busy machine it writes fewer frames a
  // second than the clock says, and the sound engine (its fades, the occlusion
  // questions, a track's length) keeps the driver's time, not the clock's.
  // Runs frames of the game (each followed by 10 ms) until `done` holds. A
  // minute at most: a second of sound takes about one at idle and a few at
  // load 30.
  Bool playUntil(const std::function<Bool()>& done, const std::function<void()>& frame) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (!done() && std::chrono::steady_clock::now() < give_up);
    return done();
  }
  // ... until the driver has written up to frame `to`.
  Bool playTo(size_t to, const std::function<void()>& frame) {
    return playUntil([&] { return written() >= to; }, frame);
  }
  // The PCM the driver wrote, once the output is closed.
  std::vector<Short> pcm() const {
    std::ifstream in(folder_ + "/out.raw", std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Short> out(raw.size() / 2);
    std::memcpy(out.data(), raw.data(), out.size() * 2);
    return out;
  }

  std::string folder_;
  Items items_;
};

TEST_F(ItemsDisk, ABallTheServerPlacedIsHeardFilteredInReachOfALowPassAndMuffledBehindABlock) {
  // The ball 3 ahead of the listener; the DSP object (reach 5.5) and the
  // block far off until they are moved in.
  ZR::Test::WorldServerProcess server(ZR::Test::ServerOptions()
                                      .openSignup()
                                      .item("8," + std::to_string(BallItem) + ",0,0,3,0.5,1")
                                      .item("7," + std::to_string(LowPassItem) + ",100,0,0,1.1,0.3,0.5,0.5,0,0")
                                      .item("9," + std::to_string(BlockItem) + ",-100,0.5,0,0,0,0,0"));
  netClientClass link;
  link.handlers[msgItem] = OnItem;
  link.setServer(false, Str("127.0.0.1:") + server.port());
  link.start();
  ASSERT_TRUE(ZR::Test::Pump(link, [&] { return link.state() == netClientClass::AwaitLogin; }));
  link.login(u"Listener", u"pw");
  ASSERT_TRUE(ZR::Test::Pump(link, [&] { return link.character.playerID != 0 || server.log().find("log-in \"Listener\"") != std::string::npos; }));
  link.createCharacter(u"Listener", 1, Vec(1, 1, 1));
  ASSERT_TRUE(ZR::Test::Pump(link, [&] { return items_.balls.size() == 1 && items_.dsps.size() == 1 && items_.blocks.size() == 1; }))
      << server.log();
  ASSERT_EQ(SoundOutput.deviceChannels(), 2);
  Int rate = SoundOutput.rate();
  object::soundBall& ball = *items_.balls[0];
  dspWorldObject& dsp = *items_.dsps[0];
  object::soundBlock& block = *items_.blocks[0];
  EXPECT_EQ(ball.volume, 1);
  EXPECT_EQ(dsp.effectType, 1);

  itemClock clock;
  clock.realDelta = clock.smoothDelta = clock.scaledDelta = 0.01f;
  auto frame = [&] { step(link, clock); };
  ASSERT_TRUE(playUntil([&] { return ball.sound.isReady(); }, frame)) << "the ball's sound loaded";
  // Each phase: 0.4 s of sound for the change to settle (the mixer's queue,
  // the next occlusion question), then a measured second.
  struct Span {
    size_t from, to;
  };
  auto phase = [&] {
    Span s{written() + size_t(rate) * 2 / 5, 0};
    s.to = s.from + size_t(rate);
    EXPECT_TRUE(playTo(s.to, frame)) << "the driver wrote " << written() << " of " << s.to << " frames";
    return s;
  };
  Span plain = phase();
  dsp.moveFromNetwork(Vec(0, 0, 3.5f));
  Span filtered = phase();
  dsp.moveFromNetwork(Vec(100, 0, 0));
  Span again = phase();
  block.moveFromNetwork(Vec(0, 0.5f, 1.5f), Vec(0, 0, 0));
  Span blocked = phase();
  link.character.setWorld(nullptr, Vec(0, 0, 0));
  Brel::System().close();

  std::vector<Short> pcm = this->pcm();
  auto level = [&](const Span& s) {
    size_t to = Min(s.to, pcm.size() / 2);
    size_t frames = to > s.from + size_t(rate) / 4 ? to - s.from : 0;
    return frames ? ToneIn(pcm, s.from, frames, BallHz, rate) : 0.0;
  };
  auto dB = [](Dbl a, Dbl b) { return 20 * std::log10(Max(a, 1e-9) / Max(b, 1e-9)); };
  Dbl p = level(plain), f = level(filtered), a = level(again), b = level(blocked);
  std::printf("tone at %.0f Hz: alone %.4f, low pass in reach %.4f (%.1f dB), out of reach %.4f, behind the block %.4f (%.1f dB)\n",
              BallHz, p, f, dB(p, f), a, b, dB(a, b));
  EXPECT_GT(p, 0.01) << "the ball's tone is heard";
  EXPECT_GE(dB(p, f), 12) << "within reach of the low pass: " << p << " then " << f;
  EXPECT_LT(std::fabs(dB(p, a)), 3) << "out of reach again: " << a;
  EXPECT_GE(dB(a, b), 6) << "behind the block: " << b;
}

} // namespace
} // namespace ZR

namespace ZR {
namespace {

// Sent for real: the client's link (the game's own `netClient`, whose peers
// `sendItemMessage` reaches) against the local world server, and a second
// player's raw client that sees what the server relays. Under the edit
// lock of each item, a ball released after a move sends one move; a DSP
// object's committed parameters one dspParams; the server keeps the session
// open throughout.
TEST(ItemsSent, ItemMessagesReachTheServerAndGoOnToTheOtherPlayer) {
  ASSERT_TRUE(InitSocket());
  if (!catalogue::count()) {
    catalogue::build();
    catalogue::buildCategories();
  }
  ZR::Test::WorldServerProcess server(ZR::Test::ServerOptions().openSignup().item("8,3,0,0,3").item("7,654,5,0,0"));
  Items items;
  TheItems = &items;
  netClient.handlers[msgItem] = OnItem;
  netClient.setServer(false, Str("127.0.0.1:") + server.port());
  netClient.start();
  ASSERT_TRUE(ZR::Test::Pump(netClient, [&] { return netClient.state() == netClientClass::AwaitLogin; }));
  netClient.login(u"Sender", u"pw");
  ASSERT_TRUE(ZR::Test::Pump(netClient, [&] { return server.log().find("log-in \"Sender\"") != std::string::npos; }));
  netClient.createCharacter(u"Sender", 1, Vec(1, 1, 1));
  // Without the content's templates the items are not made here: the
  // messages are what counts.
  ZR::Test::RawClient other;
  ASSERT_TRUE(other.enter(server.port(), u"Other"));

  object::soundBall ball;
  ball.netItem::id.gameID = 0x1000;
  ball.kind = netItem::SoundBall;
  ball.position = Vec(0, 0, 4);
  dspWorldObject dsp;
  dsp.netItem::id.gameID = 0x1001;
  // Edits come under the server's edit lock of each item.
  sendItemLock(ball.netItem::id, 0);
  sendItemLock(dsp.netItem::id, 0);
  File move;
  move.writeMem();
  ball.writeMove(move);
  EXPECT_TRUE(sendItemMessage(move, true));
  dsp.parameters[0] = 0.25f;
  dsp.sendParams();
  netClient.flush(100);

  auto next_item = [&] {
    for (ZR::Test::Bytes m = other.next(); !m.empty(); m = other.next())
      if (m[0] == 18 && m[1] != 12 && m[1] != 20) return m;  // not the items nor their locks
    return ZR::Test::Bytes{};
  };
  ZR::Test::Bytes relayed_move = next_item(), relayed_params = next_item();
  ASSERT_GE(relayed_move.size(), 3u);
  EXPECT_EQ(relayed_move[1], 13);
  EXPECT_EQ(relayed_move.size(), 3u + 8 + 9) << "over TCP a move carries no sequence byte";
  ASSERT_GE(relayed_params.size(), 2u);
  EXPECT_EQ(relayed_params[1], 7);
  EXPECT_EQ(server.log().find("closed"), std::string::npos) << server.log();
  netClient.character.setWorld(nullptr, Vec(0, 0, 0));
  netClient.handlers[msgItem] = nullptr;
  TheItems = nullptr;
}

} // namespace
} // namespace ZR

namespace ZR {
namespace {

// The content's first track is a 220 Hz tone of 2 seconds; the ambient
// sound, played here on the effects channel, 330 Hz.
constexpr Dbl TrackHz = 220, EffectHz = 330;

// Heard: a music player of the content's track 1 in the disk driver's PCM.
// Standing far, an effect on the effects channel is heard at full volume
// and the track not; beside the player a click on its button plays the
// track while the effect falls silent; a second click pauses it, a third
// goes on; walking away stops it and gives the effects back.
TEST_F(ItemsDisk, AMusicPlayersTrackIsHeardUntilPausedOrLeft) {
  using object::world::musicPlayer;
  musicPlayer m;
  m.id = 1;
  m.matrix_unit = MatrixIdentity;  // at the origin, the screen facing whoever stands at -z
  m.scale = Vec(1);
  m.partBoxes[0] = Box(Vec(-0.5f, -0.5f, -0.1f), Vec(0.5f, 0.5f, 0.1f));  // the button, in the middle
  m.partBoxes[1] = Box(Vec(-0.5f, 1, -0.1f), Vec(0.5f, 2, 0.1f));        // stop, above
  m.partBoxes[2] = Box(Vec(-0.5f, -2, -0.1f), Vec(0.5f, -1, 0.1f));      // info, below
  Brel::SOUND::interfaceObject effect;
  effect.create(soundName(ambientSoundEffect::Sound)(), &Brel::ChannelFX(), true, 1, false);
  effect.set2D(true).play();
  ASSERT_EQ(SoundOutput.deviceChannels(), 2);
  Int rate = SoundOutput.rate();

  // From 5 away the screen's centre stands 0.5 above the player's feet.
  const Vec near(0, 0, -5), far(0, 0, -30);
  const Edge atButton(Vec(0, 0.5f, -3), Vec(0, 0.5f, 2)), away(Vec(0, 100, 0), Vec(0, 101, 0));
  Vec player = far;
  auto frame = [&] {
    m.step(player, away, false);
    Brel::System().update();
  };
  struct Span {
    size_t from, to;
  };
  // Each phase: once `ready` holds, 0.2 s of sound for the mixer's queue and
  // the fades to settle, then 0.4 s measured: whole periods of both tones and
  // of their difference, so that neither leaks into the other's measure.
  auto phase = [&](const std::function<Bool()>& ready) {
    EXPECT_TRUE(playUntil(ready, frame));
    Span s{written() + size_t(rate) / 5, 0};
    s.to = s.from + size_t(rate) * 2 / 5;
    EXPECT_TRUE(playTo(s.to, frame)) << "the driver wrote " << written() << " of " << s.to << " frames";
    return s;
  };
  auto click = [&] { m.step(player, atButton, true); };
  auto track_on = [&] { return m.sound.isReady() && m.sound.isPlaying(); };
  auto track_off = [&] { return !m.sound.isPlaying(); };

  Span before = phase([&] { return effect.isReady(); });
  player = near;
  click();
  Span playing = phase(track_on);
  click();
  Span paused = phase(track_off);
  click();
  Span resumed = phase(track_on);
  player = far;
  Span left = phase(track_off);
  EXPECT_FALSE(m.sound.isPlaying());
  EXPECT_EQ(Brel::ChannelFX().getVolume(), 1);
  effect.stop();
  m.sound.stop();
  Brel::System().close();

  std::vector<Short> pcm = this->pcm();
  auto level = [&](const Span& s, Dbl hz) {
    size_t to = Min(s.to, pcm.size() / 2);
    return to > s.from + size_t(rate) / 8 ? ToneIn(pcm, s.from, to - s.from, hz, rate) : -1.0;
  };
  struct Row {
    CChar8* what;
    Span span;
    Bool track, effects;
  } rows[] = {{"far, before the click", before, false, true}, {"playing beside it", playing, true, false},
              {"paused", paused, false, false},              {"resumed", resumed, true, false},
              {"walked away", left, false, true}};
  for (const Row& r : rows) {
    Dbl t = level(r.span, TrackHz), e = level(r.span, EffectHz);
    std::printf("%-22s track %.4f, effect %.4f\n", r.what, t, e);
    ASSERT_GE(t, 0) << r.what << ": too little PCM written";
    if (r.track) EXPECT_GT(t, 0.02) << r.what;
    else EXPECT_LT(t, 0.002) << r.what;
    if (r.effects) EXPECT_GT(e, 0.02) << r.what;
    else EXPECT_LT(e, 0.002) << r.what;
  }
}

} // namespace
} // namespace ZR

namespace ZR {
namespace {

// Heard: the ambient sound effect (the content's 330 Hz loop) fades in to
// 0.8 over 2 seconds once its hour event begins, and out over 4 seconds,
// stopping, once the event ends.
TEST_F(ItemsDisk, TheAmbientSoundFadesInAndOut) {
  ItemsTest::ContextScope now;
  now->hasPlayer = true;
  now->player = Vec(0, 50, 0);
  ambientSoundEffect fx;
  fx.create();
  ASSERT_EQ(SoundOutput.deviceChannels(), 2);
  Int rate = SoundOutput.rate();
  const Ball area(8, now->player);

  auto frame = [&](Bool active) {
    return [&, active] {
      fx.update(area, active);
      Brel::System().update();
    };
  };
  // The stretches measured, in sound from the first frame with the event
  // on, then from the first with it off: the first half second of the fade
  // in, half a second once it is full, 0.5 to 1 s into the fade out, and
  // after its end.
  struct Span {
    size_t from, to;
  };
  auto seconds = [&](Dbl s) { return size_t(s * rate); };
  ASSERT_TRUE(playUntil([&] { return fx.sound.isReady(); }, [] {})) << "the loop loaded";
  size_t on = written();
  Span rising{on, on + seconds(0.5)}, full{on + seconds(2.5), on + seconds(3)};
  EXPECT_TRUE(playTo(full.to, frame(true)));
  size_t off = written();
  Span falling{off + seconds(0.5), off + seconds(1)}, after{off + seconds(4.3), off + seconds(4.8)};
  EXPECT_TRUE(playTo(after.to, frame(false)));
  EXPECT_FALSE(fx.sound.isPlaying()) << "stopped at the end of its fade";
  fx.sound.release();
  Brel::System().close();

  std::vector<Short> pcm = this->pcm();
  auto level = [&](const Span& s) {
    size_t to = Min(s.to, pcm.size() / 2);
    return to > s.from + size_t(rate) / 8 ? ToneIn(pcm, s.from, to - s.from, 330, rate) : -1.0;
  };
  Dbl r = level(rising), f = level(full), d = level(falling), a = level(after);
  std::printf("ambient sound: first 0.5 s %.4f, at full %.4f, 0.5-1 s into the fade out %.4f, after it %.4f\n", r, f, d, a);
  ASSERT_GT(f, 0.02) << "heard once faded in";
  EXPECT_LT(r, 0.5 * f) << "the first half second is still fading in";
  EXPECT_GT(d, 0.5 * f) << "a 4-second fade out has barely begun";
  EXPECT_LT(d, 0.95 * f);
  EXPECT_LT(a, 0.002) << "silent after the fade out";
}

} // namespace
} // namespace ZR
