#pragma once
// What the physics targets share: the world they run in, made on first use
// and kept from input to input, and one frame of it.

#include "world/physics/physics.h"

namespace ZR::Fuzz {

inline void NeedPhysics() {
  if (!Physics.created() && !Physics.createTry()) __builtin_trap();
}

inline void StepPhysics() {
  Physics.startSimulation(1.0f / 60);
  Physics.stopSimulation();
}

} // namespace ZR::Fuzz
