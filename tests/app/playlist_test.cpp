#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/playlist.h"
#include "core/time.h"
#include "tests/app/sound_fixtures.h"

namespace ZR {
namespace {

std::atomic<Long> ClockNs{0};
Long DrivenClock() { return ClockNs.load(); }

TEST(PlaylistTest, NextSongFollowsTheOrderOrShufflesWithoutRepeats) {
  Randomizer saved = PlaylistRandom;
  PlaylistRandom = Randomizer(UID(7, 7, 7, 7));
  Playlist list;
  EXPECT_EQ(list.next(true), -1);
  list.songs.New() = 42;
  for (Int i = 0; i < 3; ++i) EXPECT_EQ(list.next(true), 42);  // one song repeats
  list.songs.New() = 43;
  list.songs.New() = 44;
  list.current = -1;
  Int order[] = {42, 43, 44, 42};
  for (Int want : order) EXPECT_EQ(list.next(false), want);
  std::set<Int> seen;
  Int last = list.next(true);
  for (Int i = 0; i < 300; ++i) {
    Int song = list.next(true);
    ASSERT_NE(song, last);
    seen.insert(song);
    last = song;
  }
  EXPECT_EQ(seen.size(), 3u);
  PlaylistRandom = saved;
}

// The engine's sound started without a device: the players' voices run on
// silently, so their times follow Time's driven clock exactly.
struct PlaylistPlayerTest : ::testing::Test {
  PakFixture pak;
  std::string driver;
  Playlist list;

  void SetUp() override {
    std::vector<Byte> quiet(30000, 0x80);  // 30 s at 1 kHz
    pak.add(u"long.wav", WavFile(1000, 8, 1, quiet.data(), Int(quiet.size())));
    pak.add(u"short.wav", WavFile(1000, 8, 1, quiet.data(), 10000));
    pak.mount();
    driver = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "zr-none", 1);
    ClockNs = 1000000000;
    Time.clock(DrivenClock);
    Time.create();
    InitSound();
    SoundThreadStop();
    for (const char16_t* name : {u"long.wav", u"short.wav", u"short.wav", u"long.wav"}) Songs.New().name = name;
    for (Int i = 0; i < 3; ++i) list.songs.New() = i;
    Music.playlist = &list;
    Music.shuffle = false;
  }
  void TearDown() override {
    ShutSound();
    Music.playlist = nullptr;
    Music.shuffle = true;
    Music.previous_song = Music.current_song = -1;
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    Time.clock(nullptr);
    Time.create();
  }
  void run(Flt seconds) {
    for (Int n = Int(std::lround(seconds / 0.05f)); n > 0; --n) {
      ClockNs += 50000000;
      SoundPass();
    }
  }
};

TEST_F(PlaylistPlayerTest, TheNextSongFadesInAsTheCurrentOneNearsItsEnd) {
  list.current = 1;
  Music.play(1, 1);  // 10 s
  run(6.9f);
  EXPECT_EQ(Music.current_song, 1);
  run(0.15f);  // 3 s left: the next song of the list takes over
  ASSERT_EQ(Music.current_song, 2);
  ASSERT_EQ(Music.previous_song, 1);
  SoundVoice& out = *Music.previous_voice.voice();
  SoundVoice& in = *Music.current_voice.voice();
  EXPECT_FLOAT_EQ(out.fade_speed, -1 / 3.0f);
  EXPECT_FLOAT_EQ(in.fade_speed, 2);  // from silence, over 0.5 s
  EXPECT_NEAR(in.fade, 0.1f, 1e-6f);  // the pass that started it faded it once
  EXPECT_EQ(in.volume_group, 1);
  EXPECT_EQ(in.time, 0.05f);
  run(0.45f);
  EXPECT_NEAR(in.fade, 1, 1e-6f);
  EXPECT_NEAR(out.fade, 1 - 0.5f / 3, 1e-5f);
  run(2.6f);
  EXPECT_TRUE(out.finished);  // faded out
}

TEST_F(PlaylistPlayerTest, AskingForTheSongThatFadesOutBringsItBack) {
  Music.play(0, 1);
  run(1);
  Music.play(1, 1);
  run(0.5f);
  SoundVoice* first = Music.previous_voice.voice();
  Flt left = first->fade;
  Music.play(0, 1);
  EXPECT_EQ(Music.current_voice.voice(), first);  // the same voice, not a new one
  EXPECT_EQ(Music.current_song, 0);
  EXPECT_EQ(Music.previous_song, 1);
  EXPECT_FLOAT_EQ(first->fade_speed, 2);
  EXPECT_FLOAT_EQ(Music.previous_voice.voice()->fade_speed, -1 / 3.0f);
  run(0.05f);
  EXPECT_GT(first->fade, left);
}

TEST_F(PlaylistPlayerTest, ASongResumesWhereItWasLeftUnlessLittleWouldRemain) {
  struct Case { Int song; Flt played; Bool resumes; } cases[] = {{0, 18, true}, {3, 22, false}};  // 12 s and 8 s left of 30
  for (const Case& c : cases) {
    SCOPED_TRACE(c.played);
    Music.play(c.song, 1);
    run(c.played);
    Music.play(1, 1);  // the song saves its place and fades out
    run(0.05f);
    Music.play(2, 1);  // and leaves the slots
    EXPECT_NEAR(Songs[c.song].raw / 1000.0f, c.played + 0.05f, 0.001f);
    Music.play(c.song, 1);
    EXPECT_NEAR(Music.current_voice.time(), c.resumes ? c.played + 0.05f : 0, 0.001f);
    EXPECT_TRUE(Music.current_voice.playing());
  }
}

TEST_F(PlaylistPlayerTest, TheSongThatPlaysAskedAgainFadesBackInOrStartsAnewNearItsEnd) {
  Music.play(0, 1);
  run(1);
  SoundVoice* first = Music.current_voice.voice();
  Music.current_voice.fadeOut(3);
  run(0.5f);
  Music.play(0, 1);  // 29 s to go: the same voice comes back
  EXPECT_EQ(Music.current_voice.voice(), first);
  EXPECT_FLOAT_EQ(first->fade_speed, 2);

  Music.current_voice.raw(21000);  // 9 s to go: less than the resume limit
  Int left_at = Music.current_voice.raw();
  Music.play(0, 1);
  EXPECT_EQ(Music.previous_voice.voice(), first);  // the old voice fades out, its place kept
  EXPECT_FLOAT_EQ(first->fade_speed, -1 / 3.0f);
  EXPECT_EQ(Songs[0].raw, left_at);
  ASSERT_NE(Music.current_voice.voice(), first);
  EXPECT_EQ(Music.current_voice.time(), 0);
  EXPECT_TRUE(Music.current_voice.playing());
  EXPECT_EQ(Music.current_song, 0);
  EXPECT_EQ(Music.previous_song, 0);
}

TEST_F(PlaylistPlayerTest, WithoutAPlaylistBothSlotsFadeOutAtTheEndKeepingTheirPlaces) {
  Music.playlist = nullptr;
  Music.play(0, 1);
  run(1);
  Music.play(3, 1);
  run(1);
  SoundVoice* out = Music.previous_voice.voice();
  SoundVoice* last = Music.current_voice.voice();
  EXPECT_EQ(last->fade_speed, 0);  // faded in
  Music.current_voice.raw(27500);  // 2.5 s to go
  Int out_at = Music.previous_voice.raw(), last_at = Music.current_voice.raw();
  run(0.05f);
  EXPECT_EQ(Songs[0].raw, out_at);
  EXPECT_EQ(Songs[3].raw, last_at);
  EXPECT_FLOAT_EQ(last->fade_speed, -1 / 3.0f);
  run(3.05f);
  EXPECT_TRUE(out->finished);
  EXPECT_TRUE(last->finished);
}

} // namespace
} // namespace ZR
