#include "game/client/zone_manager.h"
#include "core/global_order.h"

#include <algorithm>
#include <cstring>

#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/game_hooks.h"
#include "game/client/player_statistics.h"
#include "game/client/underground.h"
#include "graphics/display.h"
#include "math/scalar.h"
#include "renderer/clouds.h"
#include "renderer/sky.h"
#include "renderer/water.h"
#include "world/game/world.h"
#include "world/waypoint.h"
#include "world/content_lookup.h"

using namespace ZR;

zoneManagerClass zoneManager ZR_GLOBAL(ZoneManager);
ZR_GLOBAL_MARK(ZoneManager);

namespace {

UInt Rgb(const Color& c) { return c.bits() & zoneManagerClass::RgbMask; }

// The water's values as one row of floats: every one blends but the three
// scales (the fifth, sixth and seventh), which a zone change sets at once.
constexpr Int WaterFloats = sizeof(WaterMaterialParams) / sizeof(Flt);
constexpr Int FirstScale = 4, LastScale = 6;

void BlendWater(WaterMaterialParams& out, const WaterMaterialParams& from, const WaterMaterialParams& to, Flt f) {
  Flt a[WaterFloats], b[WaterFloats], r[WaterFloats];
  std::memcpy(a, &from, sizeof(a));
  std::memcpy(b, &to, sizeof(b));
  std::memcpy(r, &out, sizeof(r));
  for (Int i = 0; i < WaterFloats; i++)
    if (i < FirstScale || i > LastScale) r[i] = Lerp(a[i], b[i], f);
  std::memcpy(&out, r, sizeof(r));
}

// A zone's anchor: the first point of its path in the world's "Waypoint/"
// folder, held by the cache without a reference of ours.
Vec PathStart(const UID& id) {
  if (!id.valid()) return Vec(0, 0, 0);
  Str name = World.path + u"Waypoint/" + id.asFileName();
  Waypoint* path = Waypoints.get(name(), nullptr, false);
  return path && path->points.elms() ? path->points[0].pos : Vec(0, 0, 0);
}

// Hours of the two ambient signals, tested in this order, bounds strict.
struct HourRange {
  Flt from, to;
  Bool a;  // else B
};
constexpr HourRange HourRanges[] = {{8, 9, false},   {11, 12, true}, {14, 15, false}, {17, 18, false},
                                    {22, 23, true},  {3, 4, false},  {6, 7, true}};

} // namespace

/******************************************************************************/
// Start

void zoneManagerClass::create() {
  zones.clear();
  for (Int z = 0; z < Zones; z++) zones.New().load(assetIds::zoneEnvironment(z));
  takeColors();
  // Start-up found these; a miss is told once and the sky goes without it
  // (no map: one zone everywhere).
  ImagePtr map;
  if (FindAsset(map, assetIds::zoneMap, "zones")) setZoneMap(*map);
  else setZoneMap(Image());

  FindAsset(Sun.image, assetIds::sunImage, "zones");
  Sky.setAtmospheric();

  // Every entry into the world creates the zones again: the moon is added
  // to the sky once and set again afterwards.
  if (!InRange(moon, Astros.elms())) {
    Astros.New();
    moon = Astros.elms() - 1;
  }
  Astro& m = Astros[moon];
  m = Astro();
  FindAsset(m.image, assetIds::moonImage, "zones");
  m.pos = Vec(-1, 1, 1);
  m.pos.normalize();
  m.lightColor = Vec(0, 0, 0);
  m.size = 0.6f * Astro().size;
  hourEventA = hourEventB = false;

  FindAsset(cloudImage, assetIds::cloudImage, "zones");
  LayeredClouds.set(Byte(zones[0].cloudLayers), cloudImage);
  LayeredClouds.setScaleY(1.13f);
  keepValuesInForce();  // what a zone without keyframes keeps until the first change
  ready = true;

  for (Int z = 1; z < Zones; z++)
    zones[z].position = assetIds::zoneHasPath(z) ? PathStart(assetIds::zonePath(z)) : Vec(0, 0, 0);
}

/******************************************************************************/
// The zone under a point

void zoneManagerClass::setZoneMap(const Image& map) {
  map.copy(zoneMap, -1, -1, 1, ImageType::R8G8B8A8, Int(ImageMode::Soft), 1);
  _map_w = Flt(zoneMap.w());
  _map_h = Flt(zoneMap.h());
  // An empty map still covers one pixel: the world map divides by the extent.
  mapSize.set(Max(zoneMap.w(), 1) * MapUnitsPerPixel, Max(zoneMap.h(), 1) * MapUnitsPerPixel);
  mapScale.set(mapSize.x / Max(zoneMap.w(), 1), mapSize.y / Max(zoneMap.h(), 1));
}

void zoneManagerClass::takeColors() {
  _color_count = Min(zones.elms(), Zones);
  for (Int z = 0; z < _color_count; z++) _colors[z] = Rgb(zones[z].mapColor);
}

/******************************************************************************/
// Frame

Bool zoneManagerClass::nearestSafeSpot(const Vec& from, Flt range, Vec& spot) const {
  Bool found = false;
  for (Int i = 0; i < zones.elms(); i++) {
    const Vec& anchor = zones[i].position;
    if (anchor == Vec(0, 0, 0)) continue;  // the zone has none
    Flt d = Dist(anchor, from);
    if (d < range) range = d, spot = anchor, found = true;
  }
  return found;
}

void zoneManagerClass::update() { update(Time.realD(), Time.smoothD()); }

void zoneManagerClass::update(Flt real_dt, Flt smooth_dt) {
  clock += real_dt * HoursPerSecond;
  if (!ready) return;
  updateHourEvents();
  Vec player;
  if (!GameAvatars.localPlayer || !GameAvatars.localPlayer(player)) return;

  if (clock > 24) clock -= 24;
  Flt moon_hour = clock + 12;
  if (moon_hour > 24) moon_hour -= 24;

  // A change is acted on once, in the frame it is seen.
  Int z = zoneAt(player.x, player.z);
  if (z != current) {
    current = z;
    transition = 0;
    enterZone();
  }
  blendEnvironment(smooth_dt);
  placeSunAndMoon(moon_hour);
}

void zoneManagerClass::updateHourEvents() {
  hourEventA = hourEventB = false;
  if (undergroundState.underground) return;
  for (const HourRange& r : HourRanges)
    if (clock > r.from && clock < r.to) {
      (r.a ? hourEventA : hourEventB) = true;
      return;
    }
}

// The values in force become the ones a change blends from.
void zoneManagerClass::keepValuesInForce() {
  oldHorizon = Sky.horizonColor.xyz();
  oldSky = Sky.skyColor.xyz();
  oldAmbient = Display.ambientColor();
  oldFogDensity = Fog.density;
  oldWater = Water.material;
}

void zoneManagerClass::enterZone() {
  zoneInfo& zone = zones[current];
  Fog.on = zone.fog > 0;
  if (Fog.on) Fog.affectSky = zone.skyFog;
  Display.edgeDetect(zone.edges == 1 || zone.edges == 2 ? zone.edges : 0);
  LayeredClouds.set(Byte(zone.cloudLayers), cloudImage);

  if (!newWater.load(zone.water)) newWater.reset();
  Water.material.scaleColor = newWater.scaleColor;
  Water.material.scaleNormal = newWater.scaleNormal;
  Water.material.scaleBump = newWater.scaleBump;

  if (hooks.notice) hooks.notice(Str(u"Entering ") + zone.name);

  keepValuesInForce();

  playerStatistics.visitZone(current);
  if (current == 13) playerStatistics.reachZone13();
  playerStatistics.resetZoneTime();
}

/******************************************************************************/
// Colours by hour

void zoneManagerClass::blendEnvironment(Flt smooth_dt) {
  if (current < 0 || current >= zones.elms()) return;
  const zoneInfo& zone = zones[current];

  // A zone without keyframes keeps the colours in force when it was entered.
  Vec horizon = oldHorizon, sky = oldSky, ambient = oldAmbient;
  if (Int n = zone.keys.elms()) {
    Flt h = clock - 24 * std::floor(clock / 24);
    Int k = n - 1;
    for (Int i = n - 1; i >= 0; i--)
      if (zone.keys[i].hour < h) {
        k = i;
        break;
      }
    const zoneHour &a = zone.keys[k], &b = zone.keys[(k + 1) % n];
    if (a.hour > h) h += 24;
    Flt end = b.hour > a.hour ? b.hour : b.hour + 24;
    Flt t = Sat((h - a.hour) / (end - a.hour));
    horizon = Lerp(a.horizon, b.horizon, t);
    sky = Lerp(a.sky, b.sky, t);
    ambient = Lerp(a.ambient, b.ambient, t);
  }

  if (transition < TransitionSeconds) {
    Flt f = Sat(transition / TransitionSeconds);
    horizon = Lerp(oldHorizon, horizon, f);
    sky = Lerp(oldSky, sky, f);
    ambient = Lerp(oldAmbient, ambient, f);
    Fog.density = Lerp(oldFogDensity, zone.fog, f);
    BlendWater(Water.material, oldWater, newWater, f);
    transition += smooth_dt;
    if (transition >= TransitionSeconds) {
      // The blend ends at the zone's own values: fog and water are not set
      // again once it is over, so its last frame takes them whole.
      Fog.density = zone.fog;
      BlendWater(Water.material, oldWater, newWater, 1);
      if (zone.fog == 0) Fog.on = false;
    }
  }

  Sky.setHorizonColor(Vec4(horizon, 1));
  Sky.setSkyColor(Vec4(sky, 1));
  Display.ambientColor(ambient * undergroundState.light);
  if (zone.cloudLayers) {
    Flt g = Min(1.0f, Max(horizon.x, Max(horizon.y, horizon.z)) * 255 / 164);
    for (Int i = 0; i < LayeredClouds.layerCount; i++) LayeredClouds.layers[i].color = Color(g, 1.0f);
  }
}

/******************************************************************************/
// Sun and moon

void zoneManagerClass::placeSunAndMoon(Flt moon_hour) {
  // The hour as an angle from midnight below the horizon, the path turned
  // about the vertical axis by 3/4 of a half turn; the sun rides 0.4 higher
  // and the moon 0.4 lower than the plain circle.
  auto direction = [](Flt hour, Flt lift) {
    Flt a = hour / 24 * PI2 - PI_2;
    Flt x = Cos(a), y = Sin(a);
    Vec d(x * Cos(PI * 0.75f), y + lift, -x * Sin(PI * 0.75f));
    d.normalize();
    return d;
  };
  Sun.pos = direction(clock, 0.4f);
  if (InRange(moon, Astros.elms())) Astros[moon].pos = direction(moon_hour, -0.4f);

  Flt y = Sun.pos.y;
  const Vec& amb = Display.ambientColor();
  Flt m = Max(amb.x, Max(amb.y, amb.z));
  Sun.lightColor = Vec((1 - m) * Mid(Cbrt(y), 0.0f, 1.0f));
  Flt s = y > 0 ? std::sqrt(y) : 0;
  Sun.raysColor = Vec(0.12f * s + 0.02f);
  Sun.highlight.x = 0.8f - 0.6f * s;
}
