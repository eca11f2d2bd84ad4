/*
 * Runs cross-faded playlists with two voice slots per player, one playing and one fading out.
 * PlaylistUpdate drives both players; near the end of a song, update picks an entry and hands it
 * to play, which reuses, swaps or replaces the slots. The playback position of a displaced song is
 * saved in the shared table, so a later play can resume there. SongLock is taken in short scopes
 * around table and playlist reads, and released before voices are handled.
 */
#include "app/playlist.h"
#include "core/global_order.h"

#include <utility>

namespace ZR {

Memb<Song> Songs ZR_GLOBAL(PlaylistStorage)(32);
Mutex SongLock ZR_GLOBAL(PlaylistStorage);
ZR_GLOBAL_MARK(PlaylistStorage);
PlaylistPlayer Music ZR_GLOBAL(PlaylistPlayers)(1), Ambient ZR_GLOBAL(PlaylistPlayers)(2);
Randomizer PlaylistRandom ZR_GLOBAL(PlaylistPlayers)(UID(1, 0, 0, 0));
ZR_GLOBAL_MARK(PlaylistPlayers);

Int Playlist::next(Bool shuffle) {
  Int n = songs.elms();
  if (!n) return -1;
  if (n == 1) current = 0;
  else if (current < 0) current = shuffle ? Int(PlaylistRandom(UInt(n))) : 0;
  else if (shuffle) {
    // Draws from one value fewer and steps over the current index: with n = 4 and current = 1,
    // draws 0, 1, 2 become 0, 2, 3.
    Int r = Int(PlaylistRandom(UInt(n - 1)));
    current = (r >= current) ? r + 1 : r;  // never the same song twice in a row
  } else {
    current = (current + 1) % n;
  }
  return InRange(current, n) ? songs[current] : -1;
}

void PlaylistPlayer::save(SoundHandle& voice, Int song) {
  MutexLocker lock(SongLock);
  if (InRange(song, Songs.elms())) Songs[song].raw = voice.raw();
}

void PlaylistPlayer::newVoice(Int song, Flt volume) {
  Str name;
  {
    MutexLocker lock(SongLock);
    name = Songs[song].name;
  }
  current_voice.create(name, false, volume, volume_group);
  current_voice.fadeInFromSilence(fade_in);
  current_song = song;
}

void PlaylistPlayer::swapSlots() {
  Swap(previous_voice, current_voice);
  Swap(previous_song, current_song);
}

void PlaylistPlayer::play(Int song, Flt volume) {
  Bool valid;
  {
    MutexLocker lock(SongLock);
    valid = InRange(song, Songs.elms());
  }
  if (!valid) {
    for (auto [voice, index] : {std::pair{&previous_voice, previous_song}, std::pair{&current_voice, current_song}})
      if (voice->playing()) {
        save(*voice, index);
        voice->fadeOut(fade_out);
      }
    return;
  }
  // The position is saved before the fade starts, so the tail heard while fading is played again
  // on resume.
  auto fade_out_previous = [&] {
    if (previous_voice.playing()) {
      save(previous_voice, previous_song);
      previous_voice.fadeOut(fade_out);
    }
  };
  // The previous slot is dropped, the current one becomes the previous and
  // fades out, and the current slot is free for a new voice.
  auto make_room = [&] {
    if (previous_voice.playing()) {
      save(previous_voice, previous_song);
      previous_voice.del();
    }
    previous_song = -1;
    swapSlots();
    fade_out_previous();
  };
  if (song == current_song && current_voice.playing()) {
    if (current_voice.length() - current_voice.time() < resume_limit) {
      make_room();
      newVoice(song, volume);
      current_voice.play();
    } else {
      current_voice.fadeIn(fade_in);
    }
    return;
  }
  if (song == previous_song && previous_voice.playing()) {  // asked for again while fading out
    swapSlots();
    fade_out_previous();
    if (current_voice.playing()) current_voice.fadeIn(fade_in);
    return;
  }
  make_room();
  newVoice(song, volume);
  Int raw;
  {
    MutexLocker lock(SongLock);
    raw = Songs[song].raw;
  }
  current_voice.raw(raw);
  // Seeking first lets this measure what remains from the saved place: a 200 second song left at
  // 195 has 5 seconds, under the default limit of 10, so it starts at 0.
  if (current_voice.length() - current_voice.time() < resume_limit) current_voice.raw(0);
  current_voice.play();
}

void PlaylistPlayer::update() {
  if (current_song < 0 || current_voice.length() - current_voice.time() > fade_out) return;
  if (!playlist) return play(-1, 1);
  Int song;
  Flt volume;
  {
    MutexLocker lock(SongLock);
    // The pick ends its lock scope before play is called, because play takes SongLock itself.
    song = playlist->next(shuffle);
    volume = playlist->volume;
  }
  play(song, volume);
}

void PlaylistPlayer::del() {
  previous_voice.del();
  current_voice.del();
}

void PlaylistUpdate() {
  Music.update();
  Ambient.update();
}

void PlaylistShut() {
  Music.del();
  Ambient.del();
  MutexLocker lock(SongLock);
  Songs.del();
}

} // namespace ZR
