#pragma once
// Controller: moves a walking character as an upright dynamic capsule in the
// physics world (collision group 30, its rotation locked). Each frame the
// owner gives the velocity the character wants, whether to crouch and a
// jump speed. The controller probes the ground with a short capsule sweep
// slightly ahead and below, slides the wanted velocity along the ground and
// away from walls, and replaces only the velocity it set itself the frame
// before, keeping what else moves the body (a push, a fall, a platform). A
// jump may start up to 0.2 s after leaving the ground; standing up from a
// crouch waits until a ball swept up through the head room finds it free.
// Flying switches gravity off and adds the wanted velocity freely.
//
// The physics world's controller mode decides how a character stands still
// on a slope: 1 with a high-friction material, 2 with gravity off, 3 with
// its x and z held by the axis locks.
//
// Save record: var version 0, then 89 bytes, then the actor's record:
//    0  u8   flags: 1 crouched, 2 on ground, 4 jumping, 8 flying, 0x10 air walk
//    1  Flt  radius          5 Flt height         9 Flt current height
//   13  Flt  crouch height  17 Flt step height   21 Flt air time
//   25  Flt  jump time      29 Vec previous velocity
//   41  Vec  ground normal  53 Vec offset        65 Plane ground (pos, normal)

#include "math/shapes.h"
#include "world/physics/actor.h"
#include "world/physics/physics.h"

namespace ZR {

class Controller {
 public:
  Bool air_walk = false;     // the ground rule also while off the ground
  Flt crouch_height = 0;     // capsule height while crouching
  Flt step_height = 0;       // above the capsule's bottom a contact still counts as ground
  Actor actor;               // the capsule
  Bool on_ground = false;    // the last ground probe found ground
  Bool crouched = false;     // the capsule is at crouch_height
  Bool jumping = false;      // a jump started less than 0.2 s ago
  Flt radius = 0;
  Flt height_cur = 0;        // current capsule height
  Flt air_time = 0;          // seconds since the ground was last found
  Flt jump_time = 0;         // seconds since the jump started
  Vec vel_prev = Vec(0);     // velocity the controller set or wanted in the previous frame
  Vec ground_nrm = Vec(0);   // the movement slides along the plane of this normal
  Vec offset = Vec(0);       // capsule centre in the actor's frame
  Plane ground = Plane(Vec(0), Vec(0));  // contact point and normal of the last ground hit

  Controller() = default;
  ~Controller() { del(); }
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // pos is the capsule's centre, anchor (when given) the actor's origin. Any
  // radius and height are taken: the radius fits the height and is at least
  // four skin widths, the height holds both caps. Fatal when the actor can
  // not be made.
  void create(Flt radius, Flt height, const Vec& pos, const Vec* anchor = nullptr);
  Controller& del();  // the actor, and every value cleared

  // Once per frame, from the character's update; dt is the frame time.
  void update(const Vec& vel, Bool crouch, Flt jump);

  Bool flying() const { return _flying; }
  Controller& flying(Bool fly);  // gravity off while flying
  Flt height() const { return _height; }  // standing height, caps included
  // The current height (at least both caps); the capsule's bottom stays.
  Controller& height(Flt h);

  Bool save(File& f) const;  // true when the actor saved and the File is fine
  Bool load(File& f);        // a failure leaves an empty controller

 private:
  Bool _flying = false;
  Flt _height = 0;
};

// The ground probe: keeps the nearest hit that the controller may stand on
// (within the step height and steep enough, or of a ground group) as its
// ground, and the nearest wall beside the capsule's lower body.
class ControllerGroundCallback final : public PhysHitCallback {
 public:
  Bool found_ground = false, found_side = false, side_allowed = true;
  Flt ground_min_y, ground_max_y, side_min_y, side_max_dist2, ground_frac = 0, side_frac = 0;
  Vec2 probe_xz;
  Vec side_nrm = Vec(0);
  Controller* ctrl;

  ControllerGroundCallback(Controller& ctrl, const Vec& probe_pos);
  Bool hit(const PhysHit& phys_hit) override;
};

// Whether anything the controller does not ignore is in the head room.
class ControllerCeilCallback final : public PhysHitCallback {
 public:
  Bool found = false;
  Controller* ctrl;

  explicit ControllerCeilCallback(Controller& ctrl) : ctrl(&ctrl) {}
  Bool hit(const PhysHit& phys_hit) override;
};

} // namespace ZR
