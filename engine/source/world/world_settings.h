#pragma once
// WorldSettings: the small "Settings" record of a world folder: the world's
// environment, the edge of its square areas, and the cells per area side of
// its path graph. The world reads it when it loads; the net world
// (app/net_world.h) takes its area size from it through `WorldSettingsHook`,
// which this library fills.
//
// File "Settings" (no magic; little-endian):
//   var   version 0 or 1
//   Flt   areaSize
//   Int   second value (stored, not read)
//   Int   pathRes
//   v1:   Str32 environment name (required from Environments)
// Any other version or a short read resets the record and fails.

#include "world/environment.h"

namespace ZR {

struct WorldSettings {
  EnvironmentPtr environment;
  Flt areaSize = 32;  // edge of one area, world units
  Int second = 65;    // stored and reset with the others; nothing reads it
  Int pathRes = 32;   // cells per area side of the world path graph

  WorldSettings& reset();  // the defaults, the environment released

  // path: the folder the environment's name is relative to (the world gives
  // none, the net world the settings file's folder).
  Bool load(File& f, CChar* path);
  // The file through the pak set, then the disk.
  Bool load(const Str& name, CChar* path);
};

} // namespace ZR
