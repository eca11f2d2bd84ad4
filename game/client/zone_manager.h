#pragma once
// zoneManager: the 31 zones of the world, the hour of day and the sky that
// follows both. A zone is found by colour: the zone map covers the world's
// 3840 x 3840 units, and each zone owns one map colour (red, green and blue;
// a colour of no zone is zone 0). The manager keeps `clock` (one game hour
// per 100 real seconds; the server sets it on entry), tells which zone the
// local player stands in, and on a change of zone switches fog, edges,
// clouds and water, shows "Entering " and the zone's name, counts the visit,
// and blends sky, ambient light, fog density and water from the values in
// force towards the new zone's over 3 seconds. Every frame it also blends
// the zone's colours between its keyframes by the hour and moves the sun
// and the moon across the sky.
//
// The local player's position comes from the avatars' seam
// (`GameAvatars.localPlayer`); the notice goes through `zoneManagerHooks`.
// Main thread only; no lock.
//
// Sections: hooks | zoneManagerClass

#include <algorithm>
#include <cstring>

#include "core/mem_b.h"
#include "game/client/zone_info.h"
#include "image/image.h"
#include "renderer/water_material.h"

/******************************************************************************/
// Hooks
// The calls out of the manager; null: nothing is done.
struct zoneManagerHooks {
  void (*notice)(const ZR::Str& text) = nullptr;  // the fading notice ("Entering " + name)
};

/******************************************************************************/
// zoneManagerClass

class zoneManagerClass {
 public:
  static constexpr ZR::Int Zones = 31;
  static constexpr ZR::Flt TransitionSeconds = 3;
  static constexpr ZR::Flt HoursPerSecond = 0.01f;
  static constexpr ZR::UInt RgbMask = 0x00FFFFFF;  // a pixel's red, green and blue, alpha left out
  // The map's scale is fixed and its size is the content's: the world it
  // covers is its pixels times this (a map of 960 pixels covers 3840 units;
  // the generated island's map of 64 covers its 256).
  static constexpr ZR::Flt MapUnitsPerPixel = 4;

  zoneManagerHooks hooks;

  ZR::Memb<zoneInfo> zones{32};
  ZR::Int current = 0;          // the zone the player is in
  ZR::Flt transition = TransitionSeconds;  // seconds since the last change; nothing blends from 3 on
  ZR::Flt clock = 0;            // hour of day, 0..24
  ZR::Bool hourEventA = false, hourEventB = false;  // signals for the ambient effects, every frame
  ZR::Image zoneMap;            // a soft R8G8B8A8 copy of the map
  ZR::Vec2 mapSize{3840, 3840}; // world units the map covers (the world map's extent)
  ZR::Vec2 mapScale{MapUnitsPerPixel, MapUnitsPerPixel};  // world units per map pixel
  ZR::Bool ready = false;
  ZR::Int moon = -1;            // index in Astros
  ZR::Vec oldHorizon{0, 0, 0}, oldSky{0, 0, 0}, oldAmbient{0, 0, 0};  // in force at the last change
  ZR::Flt oldFogDensity = 0;
  ZR::WaterMaterialParams oldWater;
  ZR::WaterMaterial newWater;   // the current zone's
  ZR::ImagePtr cloudImage;      // every zone's cloud layers

  // Once the world exists: the zone files, the map, the sun, the moon, the
  // clouds and each zone's anchor from its path.
  void create();
  // The map (copied as a soft R8G8B8A8 image; the extent follows its size)
  // and the zones' colours as they match map pixels, after the zones change.
  void setZoneMap(const ZR::Image& map);
  void takeColors();
  // The zone at world x, z: the first zone whose colour matches the map
  // pixel there; no match (or outside the map, read as black) gives 0.
  // Inline: every frame asks, and the world map asks for every pixel.
  ZR::Int zoneAt(ZR::Flt x, ZR::Flt z) const {
    // Truncated towards zero, as the map's pixels are numbered; outside
    // the map reads as a black pixel of alpha 0.
    ZR::Flt px = x / mapScale.x, pz = z / mapScale.y;
    ZR::UInt pixel = 0;
    if (px > -1 && pz > -1 && px < _map_w && pz < _map_h)
      std::memcpy(&pixel, zoneMap.data + ZR::Int(pz) * zoneMap.pitch + ZR::Int(px) * 4, 4);
    const ZR::UInt* end = _colors + _color_count;
    const ZR::UInt* at = std::find(_colors, end, pixel & RgbMask);
    return at == end ? 0 : ZR::Int(at - _colors);
  }
  // The anchor nearest to `from` closer than range (the first of equals
  // wins); false when no zone has one in range.
  ZR::Bool nearestSafeSpot(const ZR::Vec& from, ZR::Flt range, ZR::Vec& spot) const;
  // Once an in-world frame with the frame's times: real_dt advances the
  // clock, smooth_dt the blend from the last zone change.
  void update();
  void update(ZR::Flt real_dt, ZR::Flt smooth_dt);
  // The colours of the current zone by the hour (and the blend from the
  // last change while it runs), into the sky, the ambient light and the clouds.
  void blendEnvironment(ZR::Flt smooth_dt);

 private:
  void updateHourEvents();
  void enterZone();                  // the frame of a change
  void keepValuesInForce();
  void placeSunAndMoon(ZR::Flt moon_hour);
  ZR::UInt _colors[Zones] = {};      // the zones' map colours, red, green and blue as a pixel holds them
  ZR::Int _color_count = 0;
  ZR::Flt _map_w = 0, _map_h = 0;    // the map's size, as the bounds of zoneAt compare it
};

extern zoneManagerClass zoneManager;
