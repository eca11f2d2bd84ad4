#pragma once
// What the mesh library needs of the physics world, which lives in a
// library above this one: the physics fills these in when it starts and
// clears them when it shuts. Unset, there is no physics world.
//
// Pose velocities follow the world's steps; cloth meshes release the cloth
// objects made from them under the physics lock (its writing side, which
// the world's own changes take).

#include "core/types.h"

namespace ZR {

struct PhysicsStepHook {
  Bool (*created)() = nullptr;   // the physics world exists
  Bool (*stepped)() = nullptr;   // a simulation step ran in this frame
  Flt (*stepTime)() = nullptr;   // the seconds that step simulated
  void (*lock)() = nullptr;      // the physics lock, taken for writing
  void (*unlock)() = nullptr;

  Bool worldExists() const { return created && created(); }
};
extern PhysicsStepHook PhysicsStepSeam;

} // namespace ZR
