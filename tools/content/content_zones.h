#pragma once
// The zones' environment texts: the writer of one file (the client only
// reads them), the 31 zones of our island and the images the zone manager
// names (the zone map, the sun, the moon and the clouds).

#include <vector>

#include "core/mem_c.h"
#include "core/str.h"
#include "math/color.h"
#include "math/rect.h"

namespace ZR {
class PakWriter;
namespace GuiTool {
struct Picture;
}
}

namespace ZR::ContentTool {

struct ZoneSource {
  struct Key {
    Int hour = 0;
    Color horizon, sky, ambient;  // bytes; alpha is not written
    Bool hasHorizon = true, hasSky = true, hasAmbient = true;
  };
  Str name;
  Color mapColor{0, 0, 0, 255};
  std::vector<Key> keys;  // by increasing hour
  Flt fog = 0;
  Bool skyFog = false;
  Int edges = 0;
  Int cloudLayers = 0;
  Str water;  // empty: not written
  Bool snow[3] = {};
  Rect closeUp{0, 0, 0, 0};  // the world map's close-up area (map units) where the zone names its own; empty: not written
};

// The file as UTF-8 text: keyframes first, each "hour" followed by its
// colours, then the other keys.
Memc<Byte> ZoneFile(const ZoneSource& zone);

// The 31 zones of the island, zone 0 first.
std::vector<ZoneSource> IslandZones();

// The zone files, the zone map and the sky images under their ids.
Bool AddZoneContent(PakWriter& pak, Str8& error);

} // namespace ZR::ContentTool

namespace ZR::ContentTool {
// The zone map as written (64 x 64 pixels over the world's 256 x 256 units,
// row 0 at z = 0), the zone at a world point without the map's pixels (the
// world map's pictures are drawn finer than the map), zone z's colour and
// its close-up area on the world map (map units; 1..30).
GuiTool::Picture IslandZoneMap();
Rect IslandCloseUpArea(Int zone);
Int IslandZoneAt(Flt x, Flt z);
Color IslandZoneColor(Int zone);
} // namespace ZR::ContentTool
