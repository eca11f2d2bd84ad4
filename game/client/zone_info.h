#pragma once
// zoneInfo: what one zone of the world looks like and where it lies on the
// zone map, read from the zone's small environment text (a TextTree by
// asset id). The file gives the zone's name and map colour, keyframes of
// the horizon, sky and ambient colours by whole hour, the fog, the edge
// drawing mode, the number of cloud layers, the water material's name and
// three snow switches. Colours are written 0..255 and kept 0..1. A zone
// whose world does not follow the world map's fixed close-up areas names
// its own ("closeup", map units: min x, min y, max x, max y); without it,
// or with an empty one, the map's fixed area holds.
//
// Keyframes are taken in file order: the i-th "hour" starts keyframe i and
// the i-th "horizon", "sky" and "ambient" fill it, so a file lists them by
// increasing hour. Every other key counts only in its first occurrence.
//
//   name=`Sandy shore`
//   mapcolor=`255,0,0,255`
//   hour=6
//   horizon=`255,180,120`
//   fog=0.01
//   closeup=`1000,2000,2240,2700`

#include "core/mem_b.h"
#include "core/str.h"
#include "core/text_file.h"
#include "core/uid.h"
#include "math/color.h"
#include "math/rect.h"
#include "math/vec.h"

struct zoneHour {
  ZR::Flt hour = 0;  // whole hours 0..24, as read
  ZR::Vec horizon{0, 0, 0}, sky{0, 0, 0}, ambient{0, 0, 0};  // 0..1; unset by the file: 0
};

struct zoneInfo {
  ZR::Memb<zoneHour> keys{32};  // in file order
  ZR::Str name;                  // shown on entry, after "Entering "
  ZR::Color mapColor{0, 0, 0, 0};  // only red, green and blue are matched on the map
  ZR::Flt fog = 0;               // density; above 0 the fog is on in the zone
  ZR::Bool skyFog = false;       // the fog covers the sky too
  ZR::Int edges = 0;             // the display's edge drawing mode
  ZR::Vec position{0, 0, 0};     // the anchor from the zone's path; the origin: none
  ZR::Bool snow1 = false, snow2 = false, snow3 = false;
  ZR::Int cloudLayers = 0;
  ZR::Str water;                 // the water material's name
  ZR::Rect closeUp{0, 0, 0, 0};  // the world map's close-up area in map units; empty: the map's own

  // Reads the zone's file by its id. A file that can not be read leaves no
  // name, no keyframes and the map colour 0, 0, 0, 0; false then.
  ZR::Bool load(const ZR::UID& id);
  ZR::Bool load(ZR::TextFile& f);  // the same from an open text

 private:
  void clear();  // what an unreadable file leaves
};

namespace ZR {
template <> struct IsRelocatable<zoneInfo> : std::true_type {};
} // namespace ZR
