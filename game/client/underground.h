#pragma once
// Whether the local player is below the terrain, and the light that follows
// it: the zone blending and the lamps dim toward 0.4 while underground and
// brighten back to full above ground.

#include "core/types.h"
#include "math/vec.h"

struct undergroundRecord {
  ZR::Bool underground = false;
  ZR::Flt light = 1.0f;  // 0.4..1

  // Once per in-world frame while a local player stands at pos: the terrain
  // height under it from the world.
  void update(const ZR::Vec& pos);
  // The same with the terrain height given, over dt seconds.
  void step(ZR::Flt ground, ZR::Flt player_y, ZR::Flt dt);
};

extern undergroundRecord undergroundState;
