// A minimap's "Settings": the version and its three values, or nothing.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "tools/world/world_writer.h"
#include "world/game/world.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  MiniMap map;
  if (!map.loadSettings(f) && (map.areasPerImage || map.second || map.areaSize)) __builtin_trap();  // a failure zeroes them
}

ZR_FUZZ_SEEDS(seeds) {
  for (UInt version : {0u, 1u}) {
    File f;
    f.writeMem();
    SaveMiniMapSettings(f, 4, 7, 32, version);
    seeds.add(version ? "version_1" : "version_0", f);
  }
}
