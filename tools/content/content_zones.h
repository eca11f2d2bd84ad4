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
  Bool domes = false;  // "domes": one of the zones beside the plaza where a new player is sent to make a dome
};

// The file as UTF-8 text: keyframes first, each "hour" followed by its
// colours, then the other keys.
Memc<Byte> ZoneFile(const ZoneSource& zone);

// The 31 zones of the island, zone 0 first.
std::vector<ZoneSource> IslandZones();

// The zones beside the plaza, along the paths that lead off it ahead of the
// spawn (north) and behind it (south), whose land has room for domes: the
// game's rule takes a dome in any zone but the plaza's (1), 3, 4 and 6, 26
// units from every other dome and 17 from every zone's teleportation device
// (its anchor), and these are the ones a new player reaches first. Their
// files say so ("domes=1"; every other file "domes=0"), for the game to
// name them where it refuses a dome.
constexpr Int DomeZones[] = {12, 27, 24, 18, 20, 21};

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
