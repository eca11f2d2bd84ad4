// The ambient sounds on the sound engine's mixer, run offline (the test
// pulls the mix): the water's loudness by distance, the zones' rules and
// the place sound, decision by decision.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/client/ambience.h"
#include "game/client/asset_ids.h"
#include "game/client/game_hooks.h"
#include "game/client/sound_start.h"
#include "tests/platform/sound/brel_fixture.h"

namespace ZR {
namespace {

using BrelTest::Files;

constexpr Int Rate = 44100;
constexpr Flt WaterLine = 1000;  // water everywhere from this x on
Bool WaterFrom(Flt x, Flt) { return x >= WaterLine; }

class Ambience : public BrelTest::BrelOffline {
 protected:
  void SetUp() override {
    BrelOffline::SetUp();
    for (Int i = 0; i < ambienceClass::Count; i++) {
      // Fading sound 2 is short, to end while the player stays; the rest
      // outlast every test. The water is a steady tone of half scale.
      Flt seconds = i == ambienceClass::Fading2 ? 0.2f : i == ambienceClass::Water ? 1 : 8;
      Files()[soundName(assetIds::ambienceSounds[i])()] =
          BrelTest::Wav(Rate, 1, BrelTest::Sine(441, Int(seconds * Rate), Rate, 1, 0.5));
    }
    ambienceWaterSeam.water = WaterFrom;
    sound_.create();
    for (const auto& s : sound_.sounds) BrelTest::WaitLoaded(s);
  }
  void TearDown() override {
    for (auto& s : sound_.sounds) s.release();
    ambienceWaterSeam.water = nullptr;
    BrelOffline::TearDown();
  }
  // Mixes seconds; the last 0.1 s of the left channel's 441 Hz level.
  Dbl Mix(Flt seconds) {
    Int frames = Int(seconds * Rate);
    std::vector<Flt> out = Render(frames);
    return BrelTest::Tone(out.data(), 2, 0, frames - Rate / 10, Rate / 10, 441, Rate);
  }
  Bool Playing(ambienceClass::Sound s) { return sound_.sounds[s].isPlaying(); }
  ambienceClass sound_;
};

// The player stands d units west of the water, on a line of the scan.
TEST_F(Ambience, WaterGrowsLouderNearerTheShore) {
  struct Case { Flt distance, volume; Bool playing; } cases[] = {
      {10, 0.4f, true}, {5, 0.4f, true}, {30, 0.2f, true}, {50, 0, false}, {30, 0.2f, true}, {80, 0, false},
  };
  for (const Case& c : cases) {
    Vec player(WaterLine - c.distance, 0, 100);
    Vec2 point;
    EXPECT_NEAR(ambienceClass::WaterVolume(player, point), c.volume, 1e-6f) << c.distance;
    sound_.decide(player, 0);
    EXPECT_FLOAT_EQ(sound_.waterVolume, c.volume);
    Dbl level = Mix(1.2f);  // past the 1 s fade
    EXPECT_EQ(Playing(ambienceClass::Water), c.playing) << c.distance;
    EXPECT_NEAR(level, 0.5 * c.volume, 0.01) << c.distance;
  }
}

TEST_F(Ambience, TheChosenPointIsTheNearestWater) {
  Vec2 point;
  ambienceClass::WaterVolume(Vec(WaterLine - 10, 0, 100), point);
  EXPECT_EQ(point, Vec2(WaterLine, 100));
  ambienceWaterSeam.water = nullptr;
  EXPECT_EQ(ambienceClass::WaterVolume(Vec(3, 0, 4), point), 0);
  EXPECT_EQ(point, Vec2(-47, -46));  // the scan's corner
}

// Each row is one decision in a zone, then 1.6 s of mix. Just before the
// decision the sounds of `silent` must have stopped; just after it those of
// `playing` play and every other zone sound is silent.
TEST_F(Ambience, ZoneSoundsFollowTheirOwnRules) {
  using S = ambienceClass;
  struct Row { Int zone; std::vector<S::Sound> silent, playing; const char* why; } rows[] = {
      {9, {}, {S::Fading1}, "fading sound 1 starts in zone 9"},
      {12, {}, {S::Fading1, S::ZoneA, S::Fading2}, "zone 12 is zone sound A's and fading sound 2's; 1 fades out"},
      {12, {S::Fading2}, {S::Fading1, S::ZoneA, S::Fading2}, "fading sound 2 ended and is started again"},
      {10, {S::Fading1}, {S::ZoneA, S::Fading4, S::Fading5}, "zone 10 is fading sounds 4's and 5's"},
      {13, {}, {S::ZoneA, S::Fading4, S::Fading5, S::Entry}, "zone 13 is fading sound 5's and the entry sound's"},
      {26, {}, {S::ZoneA, S::Fading3, S::Fading4, S::Fading5, S::Entry}, "zone 26 is zone sound A's and fading sound 3's"},
  };
  const S::Sound zone_sounds[] = {S::ZoneA, S::ZoneB,   S::Fading1, S::Fading2, S::Entry,
                                  S::Fading3, S::Fading4, S::Fading5, S::Fading6};
  Vec far(0, 0, 0);  // far from the water and from the place sound
  for (const Row& r : rows) {
    for (S::Sound s : r.silent) EXPECT_FALSE(Playing(s)) << r.why << " (sound " << s << ", before)";
    sound_.decide(far, r.zone);
    for (S::Sound s : zone_sounds) {
      Bool expected = std::find(r.playing.begin(), r.playing.end(), s) != r.playing.end();
      EXPECT_EQ(Playing(s), expected) << r.why << " (sound " << s << ")";
    }
    Mix(1.6f);
  }
}

TEST_F(Ambience, LeavingFadesOutOnce) {
  Vec far(0, 0, 0);
  sound_.decide(far, 9);
  Mix(0.5f);
  sound_.decide(far, 4);  // zone 9 left: fading sound 1 fades over 3 s
  EXPECT_TRUE(sound_.stopped[0]);
  Mix(1.5f);
  sound_.decide(far, 4);  // still outside: the fade is not asked again, so it ends on time
  EXPECT_TRUE(Playing(ambienceClass::Fading1));
  Mix(1.6f);
  EXPECT_FALSE(Playing(ambienceClass::Fading1));
}

TEST_F(Ambience, TheEntrySoundPlaysOncePerEntry) {
  Vec far(0, 0, 0);
  Brel::SOUND::interfaceObject& entry = sound_.sounds[ambienceClass::Entry];
  sound_.decide(far, 13);
  EXPECT_TRUE(entry.isPlaying());
  entry.stop();
  sound_.decide(far, 13);
  EXPECT_FALSE(entry.isPlaying());  // the same stay
  sound_.decide(far, 4);
  EXPECT_TRUE(sound_.armed);
  sound_.decide(far, 13);
  EXPECT_TRUE(entry.isPlaying());  // the next entry
}

TEST_F(Ambience, ThePlaceSoundStartsNearAndFadesOutFar) {
  const Vec& place = ambienceClass::PlacePosition;
  struct Step { Flt distance; Bool playing; } steps[] = {{120, false}, {40, true}, {80, true}, {120, true}};
  for (const Step& s : steps) {
    sound_.decide(place + Vec(s.distance, 0, 0), 0);
    EXPECT_EQ(Playing(ambienceClass::Place), s.playing) << s.distance;
    Mix(0.2f);
  }
  Mix(4.6f);
  EXPECT_TRUE(Playing(ambienceClass::Place));  // a 5 s fade
  Mix(0.4f);
  EXPECT_FALSE(Playing(ambienceClass::Place));
}

TEST_F(Ambience, DecisionsComeOnceASecondWithAPlayer) {
  GameAvatars.localPlayer = [](Vec& pos) {
    pos = Vec(WaterLine - 10, 0, 100);
    return true;
  };
  for (Int frame = 0; frame < 4; frame++) sound_.update(0.3f);  // 0.3, 0.6, 0.9, 1.2: not yet decided
  EXPECT_EQ(sound_.waterVolume, 0);
  sound_.update(0.3f);  // the timer reached 1: this frame decides
  EXPECT_FLOAT_EQ(sound_.waterVolume, 0.4f);
  EXPECT_EQ(sound_.timer, 0);
  GameAvatars.localPlayer = nullptr;
  sound_.update(5);
  EXPECT_EQ(sound_.timer, 0);  // no player: nothing at all
}

} // namespace
} // namespace ZR
