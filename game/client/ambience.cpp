/*
 * Decides which background sounds start, fade or stop around the local player. create must run
 * before the rest, since it builds the sounds that the others play. update holds back until its
 * timer has run out, then hands the player's position and the current zone to decide. There the
 * water comes first, from a grid scan through ambienceWaterSeam, then the zones' sounds, then the
 * place sound. The flags and the last water volume stay in the object between decisions, so that a
 * fade is not begun anew each time.
 */
#include "game/client/ambience.h"
#include "core/global_order.h"

#include <cmath>

#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/game_hooks.h"
#include "game/client/zone_manager.h"
#include "game/client/sound_start.h"
#include "math/random.h"
#include "math/scalar.h"
#include "world/game/world.h"

using namespace ZR;

namespace {

Bool WorldWater(Flt x, Flt z) {
  Vec2 xz(x, z);
  return World.waterUnder(Vec(x, World.hmHeight(xz, true), z)) != nullptr;
}

// How each sound is made: whether it loops, its volume at creation and
// whether it streams. All lie on the ambient channel.
struct SoundSetup {
  Bool loop;
  Flt volume;
  Bool streaming;
};
// Rows follow the order of Sound: create uses one index for this table, the sounds and their asset
// ids.
constexpr SoundSetup Setups[ambienceClass::Count] = {
    {true, 0, false},    {false, 0.3f, true}, {false, 0.2f, true}, {false, 0.5f, true},
    {false, 0.5f, true}, {false, 0.2f, true}, {false, 0.4f, true}, {false, 0.4f, true},
    {false, 0.5f, true}, {false, 0.5f, true}, {false, 0.5f, true},
};

// The zones of the fading sounds, and the order their rules run in.
struct FadeRule {
  ambienceClass::Sound sound;
  Int flag;  // index in stopped
  Int zones[4];
};
constexpr FadeRule FadeRules[] = {
    {ambienceClass::Fading1, 0, {1, 9, 23, 25}},  {ambienceClass::Fading2, 1, {8, 12, 18, 30}},
    {ambienceClass::Fading5, 4, {7, 27, 10, 13}}, {ambienceClass::Fading6, 5, {15, 24, 5, 21}},
};
// Zone 10 is also in Fading5's list, so both sounds play there.
constexpr FadeRule LateFadeRules[] = {
    {ambienceClass::Fading3, 2, {16, 17, 20, 26}}, {ambienceClass::Fading4, 3, {3, 10, 22, 28}},
};

Bool In(Int zone, const Int (&zones)[4]) {
  for (Int z : zones)
    if (z == zone) return true;
  return false;
}

constexpr Int ZoneAZones[4] = {2, 12, 14, 26};
// The -1 entries fill the array up to four and match no zone from 0 up.
constexpr Int ZoneBZones[4] = {11, 29, -1, -1};
constexpr Int EntryZone = 13;
constexpr Int FadeMs = 3000, WaterFadeMs = 1000, PlaceFadeOutMs = 5000;

} // namespace

ambienceWaterHook ambienceWaterSeam ZR_GLOBAL(AmbienceSeams){WorldWater};
ambienceClass ambience ZR_GLOBAL(AmbienceSeams);
ZR_GLOBAL_MARK(AmbienceSeams);

void ambienceClass::create() {
  for (Int i = 0; i < Count; i++) {
    const SoundSetup& s = Setups[i];
    sounds[i].create(soundName(assetIds::ambienceSounds[i])(), &Brel::ChannelAmbient(), s.loop, s.volume, s.streaming);
    if (i != Place) sounds[i].set2D(true);
  }
  Brel::Vec at;
  sounds[Place].setPosition(toBrelVec(at, PlacePosition));
}

void ambienceClass::update() { update(Time.d()); }

void ambienceClass::update(Flt dt) {
  Vec pos;
  // Without a player even the timer stands still, and the sounds keep their state.
  if (!GameAvatars.localPlayer || !GameAvatars.localPlayer(pos)) return;
  // The test comes before the addition, so the call that passes 1 still only counts. With dt 0.4
  // the timer reaches 1.2 on the third call and the fourth decides.
  if (timer < 1) {
    timer += dt;
    return;
  }
  timer = 0;
  decide(pos, zoneManager.current);
}

Flt ambienceClass::WaterVolume(const Vec& pos, Vec2& point) {
  point.set(pos.x - ScanRange, pos.z - ScanRange);
  Bool found = false;
  Flt nearest = 0;
  if (ambienceWaterSeam.water)
    for (Int i = -ScanSteps; i <= ScanSteps; i++)
      for (Int j = -ScanSteps; j <= ScanSteps; j++) {
        Flt x = pos.x + i * ScanStep, z = pos.z + j * ScanStep;
        if (!ambienceWaterSeam.water(x, z)) continue;
        Flt d = std::hypot(i * ScanStep, j * ScanStep);
        if (found && !(d < nearest)) continue;  // a later point only when strictly nearer
        found = true;
        nearest = d;
        point.set(x, z);
      }
  // Water at distance 30 gives 0.2; at 10 or nearer the cap of 0.4 holds. Grid corners lie about
  // 70.7 away, where the negative result is raised to 0, as if there were no water.
  return found ? Mid(0.5f - 0.01f * nearest, 0.0f, 0.4f) : 0;
}

void ambienceClass::decide(const Vec& pos, Int zone) {
  // The water.
  Vec2 point;
  Flt v = WaterVolume(pos, point);
  Brel::SOUND::interfaceObject& water = sounds[Water];
  if (v > 0) {
    Bool started = !water.isPlaying();
    if (started) water.play();
    // A sound just started needs its volume even if v equals the last one, because it was created
    // at 0.
    if (started || v != waterVolume) water.setVolume(v, WaterFadeMs);
  } else if (water.isPlaying()) {
    water.fadeAndStop(WaterFadeMs);
  } else if (waterVolume != 0) {
    // Reached when the sound has already stopped but the last volume was above 0. It runs once, as
    // waterVolume becomes 0 below.
    water.setVolume(0, WaterFadeMs);
  }
  waterVolume = v;
  Brel::Vec at;
  // The offset is relative to the player, and point.y holds a world z.
  water.setPosition(toBrelVec(at, Vec(point.x - pos.x, 0, point.y - pos.z)));

  // The zones' sounds, in their order.
  if (In(zone, ZoneAZones) && !sounds[ZoneA].isPlaying()) sounds[ZoneA].play();
  if (In(zone, ZoneBZones) && !sounds[ZoneB].isPlaying() && Random(100) == 0) sounds[ZoneB].play();
  for (const FadeRule& r : FadeRules) fade(r.sound, stopped[r.flag], In(zone, r.zones));
  if (zone == EntryZone) {
    // Leaving the zone arms the sound again. If the player returns while it still plays, it stays
    // armed and plays once more after it ends.
    if (!sounds[Entry].isPlaying() && armed) {
      sounds[Entry].play();
      armed = false;
    }
  } else {
    armed = true;
  }
  for (const FadeRule& r : LateFadeRules) fade(r.sound, stopped[r.flag], In(zone, r.zones));

  // The place sound: near it starts, far it fades; between, nothing changes.
  Flt d = Dist(pos, PlacePosition);
  Brel::SOUND::interfaceObject& place = sounds[Place];
  if (d < 50 && !place.isPlaying()) {
    place.play();
    place.setVolume(1, FadeMs);
  } else if (d > 100 && place.isPlaying()) {
    place.fadeAndStop(PlaceFadeOutMs);
  }
}

// The flag lets the fade-out be issued once per stay. In the zone, a sound that has run out is
// started again at the next decision. One still playing is left alone, even if it is fading out,
// and the flag then stays set until a restart.
void ambienceClass::fade(Sound s, Bool& stopped_flag, Bool in_zone) {
  Brel::SOUND::interfaceObject& sound = sounds[s];
  if (in_zone) {
    if (!sound.isPlaying()) {
      sound.play();
      sound.setVolume(1, FadeMs);
      stopped_flag = false;
    }
  } else if (!stopped_flag) {
    sound.fadeAndStop(FadeMs);
    stopped_flag = true;
  }
}
