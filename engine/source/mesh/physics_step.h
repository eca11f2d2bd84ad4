#pragma once
// What pose velocities need to know of the physics world, which lives in a
// library above this one: the physics fills these in when it starts and
// clears them when it shuts. Unset, there is no physics world.

#include "core/types.h"

namespace ZR {

struct PhysicsStepHook {
  Bool (*created)() = nullptr;   // the physics world exists
  Bool (*stepped)() = nullptr;   // a simulation step ran in this frame
  Flt (*stepTime)() = nullptr;   // the seconds that step simulated

  Bool worldExists() const { return created && created(); }
};
extern PhysicsStepHook PhysicsStepSeam;

} // namespace ZR
