#pragma once
// The two fixed content references the in-world state applies before the
// world is shown: four ground materials marked as fast paths (user type 22,
// on which the local avatar walks faster) and the look of the world's
// global water, taken from one water material. Both assets are required:
// one that can not load is fatal, as every required asset is.
//
// Main thread only.

#include "core/types.h"

namespace ZR {
class WaterClass;
}

// The material user type of ground on which the local avatar walks faster.
constexpr ZR::Int fastGroundType = 22;

// Requires each of the four fast-ground materials (kept in the material
// cache for good) and sets its user type to `fastGroundType`; any other
// material keeps its own.
void setFastGroundMaterials();

// Copies the whole water material (every value and image reference) into
// water, replacing all it had. Switching the water plane on is the caller's.
void setWorldWater(ZR::WaterClass& water);
