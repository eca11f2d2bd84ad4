#pragma once
// Grab: holds a world actor with the mouse or the player. A small kinematic
// ball, which the owner moves (as a kinematic actor), is joined to the held
// actor at the grab point by a spherical joint without limits, so the actor
// is dragged after it. The ball neither collides nor is hit by queries.

#include "world/physics/actor.h"

namespace ZR {

struct Grab {
  Bool active = false;      // a grab is in place
  Flt power = 0;            // the strength the owner gave, kept for it
  Vec local = Vec(0);       // the grab point in the held actor's space
  Actor actor;              // the ball
  Actor* target = nullptr;  // the held actor; null: no grab
  Joint joint;              // between the target and the ball

  Grab() = default;
  ~Grab() { del(); }
  Grab(const Grab&) = delete;
  Grab& operator=(const Grab&) = delete;

  // Lets go of a grab in place first.
  Grab& create(Actor& target, const Vec& local, Flt power);
  Grab& del();
};

} // namespace ZR
