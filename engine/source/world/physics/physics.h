#pragma once
// The physics world: the one world of the physics layer in which every actor
// and joint of the engine lives. `Physics` holds what the engine reads (the
// collision-group masks, the default materials, the step rate and stepping
// state, gravity, skin width) with the physics lock; `Physx` holds the
// layer's world, the actor ignore matrix and the wheel part.
//
// Collision groups: 32 groups, 0..31. A shape carries its group in word 0 of
// its simulation filter data and its actor's ignore index in word 1, and
// 1 << group in word 0 of its query filter data. Two shapes collide when
// each group's mask has the other's bit and their actors do not ignore each
// other; after creation groups 29 and 31 do not collide.
//
// Stepping follows a fixed step (1 / `steps_per_second`). Each frame the
// world's update calls `stopSimulation` (finishing the frame before), then
// `startSimulation`(frame time), which schedules up to 16 sub-steps and runs
// the first; the application's update and draw run one pending sub-step each
// through `StateHook.stepPhysics`. The application's shut deletes the world
// (`AppHook.delPhysics`). Each sub-step is one synchronous step of
// the layer; its contact and trigger reports reach the hooks before it ends.
//
// The physics lock: a reader/writer lock whose write side is re-entrant.
// Queries read; creation, shut, stepping and actor, joint and material
// changes write.
//
// Simple vehicles (vehicle.h) register in `vehicles` and are updated from
// `stopSimulation` after every frame that stepped.

#include "core/mem_c.h"
#include "core/mem_s.h"
#include "core/thread.h"
#include "core/util.h"
#include "math/shapes.h"
#include "platform/physics/physics.h"
#include "world/physics/phys_body.h"
#include "world/physics/physics_material.h"

namespace ZR {

constexpr Int PhysGroups = 32;
constexpr Int PhysIgnoreIndexes = 1024;  // actor ignore indexes 1..1023; 0 means none

// One hit of a scene query. Its first five fields and the actor are the
// actor description that contact and trigger reports use too.
struct PhysHit {
  Bool collision = false;  // the shape takes part in collisions
  Bool dynamic = false;    // a dynamic actor that is not kinematic
  Int group = 0;           // the shape's collision group
  Ptr user = nullptr;      // the actor's user value
  Ptr obj = nullptr;       // the object that owns the actor
  SysPhys::Actor* actor = nullptr;
  Int face = -1;           // triangle of a triangle mesh
  Flt frac = 0;            // dist / the motion's length (0 for no motion)
  Flt dist = 0;
  Vec face_nrm = Vec(0);   // the triangle's normal in world space, else the hit normal
  Plane plane = Plane(Vec(0), Vec(0));  // contact point and surface normal

  // The actor description of an actor, from its first shape; none (false,
  // false, 0, null, null, no actor) for null or an actor without shapes.
  void describe(SysPhys::Actor* actor);
};

// The receiver of every hit of a query, in the order the world finds them
// (not by distance); returning false ends the reports of that query. It runs
// under the physics lock for reading and may query again.
class PhysHitCallback {
 public:
  virtual Bool hit(const PhysHit& phys_hit) = 0;

 protected:
  ~PhysHitCallback() = default;
};

class SimpleVehicle;

// One contact point of a contact report.
struct PhysContact {
  Vec pos, normal;  // normal from the second actor to the first
  Vec force;        // the contact impulse over the sub-step
};

class PhysicsClass {
 public:
  using ContactHook = void (*)(const PhysHit& a, const PhysHit& b, const PhysContact* contacts, Int count);
  // event: 0 the touch was found, 1 it persists, 2 it was lost.
  using TriggerHook = void (*)(const PhysHit& trigger, const PhysHit& other, Int event);
  using TireFrictionHook = Flt (*)(const PhysicsMaterial& ground, const PhysicsMaterial& other, const PhysHit& ground_actor,
                                   Int wheel);

  UInt ground_groups = 0;     // a character stands on these whatever the slope
  UInt slope_groups = 0;      // on these when the ground normal's y reaches min_ground_normal_y
  UInt character_groups = 0;  // other characters for the controller's side probe
  Flt min_ground_normal_y = 0;
  PhysicsMaterial material_default;     // actors without a material get it
  PhysicsMaterial material_ctrl_move;   // a moving character controller
  PhysicsMaterial material_ctrl_stand;  // a character standing on a slope (controller mode 1)
  Bool stepped = false;      // the frame that ended last advanced the simulation
  Bool stepping = false;     // sub-steps were scheduled in the frame under way
  Byte contact_report[PhysGroups][PhysGroups] = {};  // by group pair: report contacts with their points
  Byte step_state = 0;       // 0 idle, 1 started without simulating, 2 simulating
  Int steps_requested = 0;   // steps per second asked for; 0 follows the display
  Int steps_per_second = 0;  // effective
  Int steps_pending = 0;     // sub-steps still to run in this frame
  UInt group_mask[PhysGroups] = {};  // for each group, the groups it collides with
  Flt skin_width = 0;        // contact offset of new shapes
  Flt stepped_time = 0;      // simulated time of the frame that ended last (0 when it did not step)
  Flt step_time = 0;         // simulated time scheduled in the frame under way
  Flt step = 0;              // 1 / steps_per_second
  Flt accumulator = 0;       // real time not yet simulated
  Flt sub_step = 0;          // each sub-step of the frame under way
  Vec gravity_value = Vec(0);
  ReadWriteLock lock;
  Int controller_mode = 0;   // 0..3, for the character controller
  ContactHook contactHook = nullptr;
  TriggerHook triggerHook = nullptr;
  TireFrictionHook tireFrictionHook = nullptr;

  Memc<SimpleVehicle*> vehicles;  // updated after every frame that stepped

  PhysicsClass() = default;
  ~PhysicsClass() { del(); }
  PhysicsClass(const PhysicsClass&) = delete;
  PhysicsClass& operator=(const PhysicsClass&) = delete;

  // The physics layer is linked in: the folder is not used. createTry is
  // true at once when the world exists; create is fatal when it fails.
  void create(const Str& dll_path = Str(), Int controller_mode = 0);
  Bool createTry(const Str& dll_path = Str(), Int controller_mode = 0);
  Bool created() const;
  void del();  // safe when nothing was created

  PhysicsClass& gravity(const Vec& g);
  // Groups 0..31: ignore clears each group's bit in the other's mask, else sets them.
  PhysicsClass& ignore(Int group_a, Int group_b, Bool ignore = true);
  UInt collisionMask(Int group) const;  // 0 above 31
  // Steps per second: positive as given, else the display's refresh rate,
  // else 60. The display asks for it (with 0) whenever it reads its
  // capabilities while the rate is automatic.
  PhysicsClass& precision(Int steps_per_second);

  // Scene queries: a ray along move (as long as move), or a ball or a capsule
  // swept along it, against the shapes whose group's bit is in groups. The
  // first-hit forms fill phys_hit with the nearest hit, or with a null
  // phys_hit only tell whether anything is in the way; the callback forms
  // report every hit. Nothing answers without the world or with groups 0,
  // and a zero move finds nothing. move sweeps the ball and moves it to the
  // first hit, or all the way (also when nothing can be hit: groups 0 or no
  // world): true when it hit.
  Bool ray(const Vec& pos, const Vec& move, PhysHit* phys_hit, UInt groups);
  void ray(const Vec& pos, const Vec& move, PhysHitCallback& callback, UInt groups);
  Bool sweep(const Ball& ball, const Vec& move, PhysHit* phys_hit, UInt groups);
  void sweep(const Ball& ball, const Vec& move, PhysHitCallback& callback, UInt groups);
  void sweep(const Capsule& capsule, const Vec& move, PhysHitCallback& callback, UInt groups);
  Bool move(Ball& ball, const Vec& move, UInt groups);

  void startSimulation(Flt dt);
  void subStep();  // one pending sub-step
  void stopSimulation();

  // Whether two layer actors must not collide: the same actor, or their
  // ignore indexes marked in the ignore matrix.
  static Bool ignored(SysPhys::Actor* a, SysPhys::Actor* b);
  // The pair filter of the layer's world.
  static Bool filterShader(const SysPhys::FilterData& a, Bool trigger_a, const SysPhys::FilterData& b, Bool trigger_b,
                           UInt& flags);

 private:
  void setDefaultMaterials();
  void connectSeams();
  void disconnectSeams();
  void simulate();
  void updateVehicles();
  Bool delayed_caches_ = false;
};
extern PhysicsClass Physics;

// The layer's world and what belongs to it.
class PhysxClass {
 public:
  SysPhys::World* world = nullptr;  // null while the physics world does not exist
  Mems<Byte> ignore_matrix;         // 1024 x 1024 bits: pair (a, b) is bit b & 7 of byte (b >> 3) * 1024 + a
  IDPool ignore_indices;            // index 0 is taken at creation and never handed out
  PhysPart wheel_part;              // convex part of a tube of radius 1, height 1 along x, 8 sides

  Bool created() const { return world != nullptr; }
  Int allocations() const;  // live blocks of the layer

  Bool create(const Char8*& cause);
  void del();

  Bool ignoredPair(Int a, Int b) const;
  void ignorePair(Int a, Int b, Bool on);  // both orders
  void clearIndex(Int a);                  // every pair of the index
};
extern PhysxClass Physx;

} // namespace ZR
