#pragma once
// ambience: the world's background sounds on the sound engine's ambient
// channel. A water sound grows louder the nearer the player stands to
// water; sounds of groups of zones fade in while the player is in one of
// their zones and out once the player leaves them; two zone sounds and an
// entry sound follow rules of their own; one sound is tied to a place in
// the world. Between two decisions (one a second) the update only counts
// time, so the water scan (21 x 21 points of the terrain) runs once a
// second at most.
//
// The local player's position comes from the avatars' seam
// (`GameAvatars.localPlayer`), the zone from `zoneManager`, water from
// `ambienceWaterSeam`. Main thread only.

#include "math/vec.h"
#include "platform/sound/brel.h"

// Whether the world has water under the terrain at x, z. It starts as the
// game world's (heightmap, smoothed, then its water); tests put a double here.
struct ambienceWaterHook {
  ZR::Bool (*water)(ZR::Flt x, ZR::Flt z) = nullptr;
};
extern ambienceWaterHook ambienceWaterSeam;

class ambienceClass {
 public:
  enum Sound : ZR::Int {
    Water, ZoneA, ZoneB, Fading1, Fading2, Entry, Fading3, Fading4, Fading5, Fading6, Place, Count
  };
  static constexpr ZR::Flt ScanRange = 50, ScanStep = 5;  // the scan: 21 x 21 points round the player
  static constexpr ZR::Int ScanSteps = 10;
  static constexpr ZR::Vec PlacePosition{817, 1, 1812};

  Brel::SOUND::interfaceObject sounds[Count];
  // The fading sounds' flags (set: it was faded out, or never started) and
  // the entry sound's: set while it may play on the next entry.
  ZR::Bool stopped[6] = {true, true, true, true, true, true};
  ZR::Bool armed = true;
  ZR::Flt waterVolume = 0;  // the water sound's last volume
  ZR::Flt timer = 0;        // seconds since the last decision

  ambienceClass() = default;
  ambienceClass(const ambienceClass&) = delete;
  ambienceClass& operator=(const ambienceClass&) = delete;

  void create();  // the eleven sounds, in the order of Sound
  void update();  // once an in-world frame
  void update(ZR::Flt dt);
  // One decision with the player at pos in zone.
  void decide(const ZR::Vec& pos, ZR::Int zone);

  // The water's volume for a player at pos: 0.5 - 0.01 x the distance to
  // the nearest water point of the scan, within 0..0.4; 0 without water.
  // point: the chosen point (the scan's corner when none).
  static ZR::Flt WaterVolume(const ZR::Vec& pos, ZR::Vec2& point);

 private:
  void fade(Sound s, ZR::Bool& stopped_flag, ZR::Bool in_zone);
};

extern ambienceClass ambience;
