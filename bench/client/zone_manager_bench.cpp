// The zone under a point: ours (`zoneAt`, bounds, truncation and the scan
// of the zones' colours) against a plain read of the pixel from the map's
// memory and std::find over the same 31 colours.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

#include "bench/pair.h"
#include "game/client/zone_manager.h"

namespace ZR {
namespace {

constexpr Int MapPixels = 960, Points = 4096;

Color ZoneColor(Int zone) { return Color(Byte(40 + zone * 7), Byte(200 - zone * 5), Byte(zone * 8), 255); }

void ZoneAt(benchmark::State& state) {
  zoneManagerClass zones;
  for (Int z = 0; z < zoneManagerClass::Zones; z++) zones.zones.New().mapColor = ZoneColor(z);
  zones.takeColors();
  Image map(MapPixels, MapPixels, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1);
  for (Int y = 0; y < MapPixels; y++)
    for (Int x = 0; x < MapPixels; x++) map.color(x, y, ZoneColor((x / 32 * 7 + y / 32 * 3) % 31));
  zones.setZoneMap(map);

  // Points all over the world, so that every zone's colour is scanned to.
  Vec2 points[Points];
  UInt seed = 12345;
  for (Vec2& p : points) {
    seed = seed * 1664525 + 1013904223;
    p.x = Flt(seed >> 8) / Flt(1 << 24) * 3840;
    seed = seed * 1664525 + 1013904223;
    p.y = Flt(seed >> 8) / Flt(1 << 24) * 3840;
  }
  UInt colors[zoneManagerClass::Zones];
  for (Int z = 0; z < zoneManagerClass::Zones; z++) colors[z] = ZoneColor(z).bits() & 0xFFFFFF;
  const Image& soft = zones.zoneMap;
  Flt scale = 3840.0f / MapPixels;

  Int sum = 0;
  Bench::Pair(
      state, Points,
      [&] {
        for (const Vec2& p : points) sum += zones.zoneAt(p.x, p.y);
        benchmark::DoNotOptimize(sum);
      },
      [&] {
        for (const Vec2& p : points) {
          UInt pixel;
          std::memcpy(&pixel, soft.data + Int(p.y / scale) * soft.pitch + Int(p.x / scale) * 4, 4);
          const UInt* at = std::find(colors, colors + zoneManagerClass::Zones, pixel & 0xFFFFFF);
          sum += at == colors + zoneManagerClass::Zones ? 0 : Int(at - colors);
        }
        benchmark::DoNotOptimize(sum);
      },
      Bench::Timer::Thread);
}
ZR_PAIR(ZoneAt);

} // namespace
} // namespace ZR
