// A zone's environment text from any bytes: whatever it reads, never a
// crash, and keyframes never more than the "hour" lines.
#include "fuzz/fuzz.h"

#include "core/text_file.h"
#include "game/client/zone_info.h"
#include "tools/content/content_zones.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  TextFile f;
  f.readMem(data, Int(size));
  zoneInfo zone;
  zone.load(f);
}

ZR_FUZZ_SEEDS(seeds) {
  std::vector<ContentTool::ZoneSource> zones = ContentTool::IslandZones();
  seeds.add("zone_0", ContentTool::ZoneFile(zones[0]));
  seeds.add("zone_9", ContentTool::ZoneFile(zones[9]));
  ContentTool::ZoneSource partial = zones[1];
  partial.keys.back().hasHorizon = false;
  partial.water = u"Lake";
  seeds.add("partial_keyframe", ContentTool::ZoneFile(partial));
}
