// Grab: the ball and its joint.

#include "world/physics/grab.h"

namespace ZR {

// Holds an actor by a spherical joint to a small kinematic ball placed at the grab point, after
// letting go of an earlier grab.
Grab& Grab::create(Actor& held, const Vec& at, Flt strength) {
  if (target) del();
  local = at;
  target = &held;
  Vec point = at * held.matrix();
  actor.create(Ball(0.1f, point), 100, nullptr, true);
  actor.collision(false).ray(false);
  power = strength;
  active = true;
  joint.createSpherical(held, &actor, point, Vec(0, 1, 0), nullptr, nullptr, false);
  return *this;
}

Grab& Grab::del() {
  if (target) {
    // The joint goes before the ball it holds on to.
    joint.del();
    actor.del();
    active = false;
    power = 0;
    local.zero();
    target = nullptr;
  }
  return *this;
}

} // namespace ZR
