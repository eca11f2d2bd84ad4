#pragma once
// Music and ambient playlists: two players, `Music` (volume group 1) and
// `Ambient` (group 2), play songs of one shared song table one after another
// with cross-fades, remember where each song was left, and pick the next
// song of their playlist in order or shuffled. The sound thread updates both
// on every pass; the sound's shut releases them. Nothing in this program
// fills the table or hands a player a playlist yet, so both stay idle.

#include "app/sound_voice.h"
#include "core/mem_b.h"
#include "core/mem_c.h"
#include "core/str.h"
#include "core/thread.h"
#include "math/random.h"

namespace ZR {

struct Song {
  Str name;     // the sound's name
  Int raw = 0;  // where the song was left, in stream bytes
};
template <> struct IsRelocatable<Song> : std::true_type {};

// The song table; SongLock guards it and every read of a playlist.
extern Memb<Song> Songs;
extern Mutex SongLock;

struct Playlist {
  Flt volume = 1;
  Int current = -1;  // index into songs; -1 before the first pick
  Memc<Int> songs;   // indices into the song table

  // The next song index (-1 for none); shuffled picks never repeat the
  // current entry when there is another.
  Int next(Bool shuffle);
};

struct PlaylistPlayer {
  Bool shuffle = true;
  Flt fade_in = 0.5f;       // seconds
  Flt fade_out = 3.0f;      // seconds; also how long before its end the next song starts
  Flt resume_limit = 10.0f; // a song left with less than this to play restarts from its beginning
  Int previous_song = -1;   // the fading-out slot
  Int current_song = -1;    // the playing slot; -1 = idle
  SoundHandle previous_voice, current_voice;
  Int volume_group;
  Playlist* playlist = nullptr;

  explicit PlaylistPlayer(Int group) : volume_group(group) {}

  // Switches to a song with cross-fades; an invalid song (-1) fades out.
  void play(Int song, Flt volume);
  void update();  // starts the next song when the current one nears its end
  void del();     // releases both voices

 private:
  void save(SoundHandle& voice, Int song);
  void newVoice(Int song, Flt volume);
  void swapSlots();
};

extern PlaylistPlayer Music, Ambient;

// The sound thread's own generator for the shuffle, seeded from `Random` on
// the main thread when the thread starts.
extern Randomizer PlaylistRandom;

void PlaylistUpdate();  // Music, then Ambient
void PlaylistShut();    // releases the four voices and deletes the song table

} // namespace ZR
