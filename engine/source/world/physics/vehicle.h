#pragma once
// SimpleVehicle: a raycast vehicle of the engine's own. One dynamic chassis
// actor carries four wheels that are not bodies: each wheel casts a ray down
// along the chassis' up axis, and suspension, drive, steering, braking and
// side grip reach the chassis as impulses. Wheels 0 and 1 are the front ones
// (+z of the chassis) and steer; even wheels are on the left (-x), odd ones
// on the right.
//
// A vehicle registers in `Physics.vehicles` when it is created and leaves it
// when deleted; the physics world updates it after every frame that stepped.
// Its owner sets the inputs (throttle, brake, steer) and may tune the rest.

#include "world/physics/actor.h"
#include "world/physics/physics.h"

namespace ZR {

struct VehicleWheel {
  Flt radius = 0;
  Flt compression = 0;  // 0..1 of the suspension's travel
  Flt angle = 0;        // spin angle
  Flt spin = 0;         // angular speed
  Vec pos = Vec(0);     // in chassis space
  Plane contact = Plane(Vec(0), Vec(0));  // where it last touched the ground
};

class SimpleVehicle {
 public:
  Byte drive = 0;            // driven wheels: 1 the front ones, 2 the rear ones, else all four
  Flt throttle = 0;          // input, negative for reverse
  Flt brake = 0;             // input
  Flt steer = 0;             // input, positive turns toward +x
  Flt force_forward = 8;     // drive force per unit of mass at full forward throttle
  Flt force_reverse = 4;     // the same in reverse
  Flt brake_force = 30;      // braking strength
  Flt brake_bias = 0.5f;     // share of braking on wheels 0 and 1
  Flt steer_max = 0.5f;      // steering angle at full steer, radians
  Flt side_grip = 10;        // largest side-velocity correction per second
  Flt side_damping = 0.9f;   // side-velocity damping
  Flt spring = 5;            // suspension stiffness: at rest a wheel is g / (4 spring) compressed
  Flt damper = 0.8f;         // suspension damping
  Flt travel = 0.5f;         // suspension travel as a fraction of the wheel radius
  Flt half_base = 0;         // half-size of the square of wheel corners around the centre of mass
  VehicleWheel wheels[4];
  Actor chassis;

  SimpleVehicle() = default;
  ~SimpleVehicle() { del(); }
  SimpleVehicle(const SimpleVehicle&) = delete;
  SimpleVehicle& operator=(const SimpleVehicle&) = delete;

  // A chassis of the box (in world space) weighing mass, its wheels at the
  // positions given in the chassis' space (from its centre), half_base the
  // mean of their distances along x and z. False when the chassis can not
  // be made.
  Bool create(const Box& box, Flt mass, const Vec (&wheel_pos)[4], Flt wheel_radius);
  SimpleVehicle& del();

  void update();  // one frame that stepped, from the physics world
};

// The wheel probe: the nearest hit that collides, faces up enough and is
// not ignored by the chassis; every hit lets the ray go on.
class SimpleVehicleCallback final : public PhysHitCallback {
 public:
  const Actor* chassis;
  Bool found = false;
  Flt dist = 0;
  Plane contact = Plane(Vec(0), Vec(0));
  Vec up;

  SimpleVehicleCallback(const Actor& chassis, const Vec& up) : chassis(&chassis), up(up) {}
  Bool hit(const PhysHit& phys_hit) override;
};

} // namespace ZR
