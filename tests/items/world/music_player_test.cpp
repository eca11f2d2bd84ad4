// The music player's reach: the effects channel turned down near it and
// given back when the player leaves, however fast; the screen's three boxes
// under the cursor's ray, the stop box first.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/client/sound_start.h"
#include "game/items/world/music_player.h"
#include "core/pak.h"
#include "tools/pak/pak_writer.h"
#include "tools/sound/sound_writer.h"
#include "sign_wait.h"
#include "world_fixture.h"

using namespace ZR;
using namespace ZR::ItemsTest;
using namespace object::world;

namespace {

class MusicPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    startSoundEngine();
    Brel::ChannelFX().setVolume(1);
  }
  void TearDown() override {
    Brel::System().close();
    Brel::IO().setActive(false);
  }
  // A player at the origin without assets, facing whoever stands at -z.
  static void Place(musicPlayer& m) {
    m.matrix_unit = MatrixIdentity;
    m.scale = Vec(1);
    m.partBoxes[0] = Box(Vec(-0.5f, 1, -0.1f), Vec(0.5f, 2, 0.1f));     // button, above
    m.partBoxes[1] = Box(Vec(-0.5f, -0.5f, -0.1f), Vec(0.5f, 0.5f, 0.1f));  // stop, in the middle
    m.partBoxes[2] = Box(Vec(-0.5f, -2, -0.1f), Vec(0.5f, -1, 0.1f));   // info, below
  }
  static Flt Effects() { return Brel::ChannelFX().getVolume(); }
};

} // namespace

TEST_F(MusicPlayer, EffectsFadeWithTheDistance) {
  musicPlayer m;
  Place(m);
  Edge away(Vec(0, 100, 0), Vec(0, 101, 0));
  struct Row {
    Flt distance, effects;
  } rows[] = {{3, 0}, {5, 0}, {6.5f, 0.5f}, {8, 1}, {10, 1}, {6.5f, 0.5f}};
  for (const Row& r : rows) {
    m.step(Vec(0, 0, -r.distance), away, false);
    EXPECT_NEAR(Effects(), r.effects, 1e-5f) << r.distance;
  }
}

// A teleport from beside the player, and a player that goes while near,
// both leave the effects at full volume.
TEST_F(MusicPlayer, LeavingTheRangeGivesTheEffectsBack) {
  Edge away(Vec(0, 100, 0), Vec(0, 101, 0));
  {
    musicPlayer m;
    Place(m);
    m.step(Vec(0, 0, -5), away, false);
    ASSERT_EQ(Effects(), 0);
    m.step(Vec(0, 0, -500), away, false);
    EXPECT_EQ(Effects(), 1);
    Brel::ChannelFX().setVolume(0.3f);  // set elsewhere since: not ours to touch
    m.step(Vec(0, 0, -600), away, false);
    EXPECT_NEAR(Effects(), 0.3f, 1e-6f);
  }
  Brel::ChannelFX().setVolume(1);
  {
    musicPlayer m;
    Place(m);
    m.step(Vec(0, 0, -6.5f), away, false);
    ASSERT_NEAR(Effects(), 0.5f, 1e-5f);
  }
  EXPECT_EQ(Effects(), 1);
}

TEST_F(MusicPlayer, TheStopBoxWinsOverTheButton) {
  struct Row {
    CChar8* what;
    Box stop;
    Flt rayY;
    Bool stopHit, button, info;
  } rows[] = {
      {"middle", Box(Vec(-0.5f, -0.5f, -0.1f), Vec(0.5f, 0.5f, 0.1f)), 0, true, false, false},
      {"above", Box(Vec(-0.5f, -0.5f, -0.1f), Vec(0.5f, 0.5f, 0.1f)), 1.5f, false, true, false},
      {"below", Box(Vec(-0.5f, -0.5f, -0.1f), Vec(0.5f, 0.5f, 0.1f)), -1.5f, false, false, true},
      {"both", Box(Vec(-0.5f, -0.5f, -0.1f), Vec(0.5f, 2.5f, 0.1f)), 1.5f, true, false, false},
      {"none", Box(Vec(-0.5f, -0.5f, -0.1f), Vec(0.5f, 0.5f, 0.1f)), 5, false, false, false},
  };
  for (const Row& r : rows) {
    musicPlayer m;
    Place(m);
    m.partBoxes[1] = r.stop;
    // From 5 away the sphere sinks 0.5 and the screen's centre rises to
    // 1 - 0.5 above the player's base.
    Flt y = 0.5f + r.rayY;
    m.step(Vec(0, 0, -5), Edge(Vec(0, y, -3), Vec(0, y, 2)), false);
    EXPECT_EQ(m.hoverStop, r.stopHit) << r.what;
    EXPECT_EQ(m.hoverButton, r.button) << r.what;
    EXPECT_EQ(m.hoverInfo, r.info) << r.what;
  }
}

// Beyond 10 the flags keep their last values and clicks reach nothing.
TEST_F(MusicPlayer, FarAwayTheScreenKeepsItsHighlight) {
  musicPlayer m;
  Place(m);
  m.step(Vec(0, 0, -5), Edge(Vec(0, 0.5f, -3), Vec(0, 0.5f, 2)), false);
  ASSERT_TRUE(m.hoverStop);
  m.step(Vec(0, 0, -30), Edge(Vec(0, 100, 0), Vec(0, 101, 0)), true);
  EXPECT_TRUE(m.hoverStop);
  EXPECT_EQ(m.currentImage(), m.playImage());
}

TEST_F(MusicPlayer, TracksTwoAndThreeShareASound) {
  musicPlayer two, three;
  two.id = 2;
  three.id = 3;
  ASSERT_TRUE(two.track() && three.track());
  EXPECT_EQ(two.track()->sound, three.track()->sound);
  EXPECT_NE(two.track()->cover, three.track()->cover);
  musicPlayer none;
  for (Int id : {0, 31, -1}) {
    none.id = id;
    EXPECT_EQ(none.track(), nullptr) << id;
  }
}

namespace {
// Track 1 as a six-second tone in an archive of the test's own (read in
// place: it lives as long as the process).
Memc<Byte> TrackArchive;
void AddTrackOne() {
  std::vector<Short> tone = TestTone(44100 * 6, 1, 44100, 3);
  PakWriter writer;
  std::vector<Byte> wav = WavFile(44100, 16, 1, tone.data(), Int(tone.size() * 2));
  writer.addFile(musicPlayer::TrackTable[0].sound.asFileName()(), wav.data(), Int(wav.size()));
  TrackArchive.clear();
  ASSERT_TRUE(writer.save(TrackArchive));
  ASSERT_TRUE(Paks.addMemTry(TrackArchive.data(), TrackArchive.elms()));
}
} // namespace

// The track's sound: pause keeps the place, a click on the button goes on
// from it; stop rewinds, and the next click plays from the start.
TEST_F(MusicPlayer, PauseKeepsThePlaceStopRewinds) {
  ASSERT_NO_FATAL_FAILURE(AddTrackOne());
  // Until done holds: signs of the mix thread, which a busy machine may hold
  // back for seconds; 30 s at most.
  auto until = [](auto done) {
    for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  {
    musicPlayer m;
    m.id = 1;
    m.toggle();  // created, 2D, played
    ASSERT_TRUE(until([&] { return m.sound.isPlaying() && m.sound.getTime() > 4410; }));
    m.toggle();  // paused
    EXPECT_FALSE(m.sound.isPlaying());
    // A block the mix thread had already begun still counts (on a busy
    // machine it may end long after the pause): the place must come to rest,
    // and then hold.
    Flt paused = -1;
    ASSERT_TRUE(until([&] {
      Flt at = m.sound.getTime();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return (paused = m.sound.getTime()) == at;
    })) << "the place still moves";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m.sound.getTime(), paused);
    m.toggle();  // on from there
    ASSERT_TRUE(until([&] { return m.sound.getTime() > paused; }));
    Flt resumed = m.sound.getTime();
    EXPECT_GE(resumed, paused);
    m.stop();
    EXPECT_FALSE(m.sound.isPlaying());
    EXPECT_EQ(m.sound.getTime(), 0);
    m.toggle();
    ASSERT_TRUE(until([&] { return m.sound.isPlaying(); }));
    EXPECT_LT(m.sound.getTime(), resumed);
  }
  Paks.del();
}

// Its reach ends 11 from its middle (10 beyond its one-unit body): a track
// plays on at 10.5 and stops at 11.5, and the effects are back at full.
TEST_F(MusicPlayer, ATrackStopsBeyondElevenUnits) {
  ASSERT_NO_FATAL_FAILURE(AddTrackOne());
  Edge away(Vec(0, 100, 0), Vec(0, 101, 0));
  {
    musicPlayer m;
    m.id = 1;
    Place(m);
    m.toggle();
    for (auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZR::Test::SignWaitMs);
         !m.sound.isPlaying() && std::chrono::steady_clock::now() < give_up;)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(m.sound.isPlaying());
    struct Row {
      Flt distance;
      Bool playing;
    } rows[] = {{10.5f, true}, {11.5f, false}};
    for (const Row& r : rows) {
      m.step(Vec(0, 0, -r.distance), away, false);
      EXPECT_EQ(m.sound.isPlaying(), r.playing) << r.distance;
    }
    EXPECT_EQ(Effects(), 1);
  }
  Paks.del();
}
