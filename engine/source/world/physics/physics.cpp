// The physics world: start-up and shut, group masks, the pair filter, the
// reports, and stepping.

#include "world/physics/physics.h"

#include "app/application.h"
#include "app/state.h"
#include "core/exit.h"
#include "graphics/display.h"
#include "mesh/mesh_base.h"
#include "mesh/physics_step.h"

namespace ZR {

/******************************************************************************/
// Actor descriptions and reports

void PhysHit::describe(SysPhys::Actor* a) {
  // An actor that is null or has no shapes gives a cleared description, so hooks must accept a
  // null actor in a hit.
  if (!a || !a->shapes()) {
    collision = dynamic = false;
    group = 0;
    user = obj = nullptr;
    actor = nullptr;
    return;
  }
  collision = a->shapeFlags() & SysPhys::SHAPE_SIMULATION;
  // A kinematic actor is reported as not dynamic.
  dynamic = a->isDynamic() && !a->kinematic();
  group = Int(a->simulationFilter().word0);
  user = a->user();
  obj = a->name();
  actor = a;
}

static constexpr Int MaxReportedContacts = 32;

static void OnContact(SysPhys::Actor& a, SysPhys::Actor& b, SysPhys::TouchEvent, const SysPhys::ContactPoint* points,
                      Int count, Ptr) {
  // The hook is copied once, so the pointer that is tested is the one that is called.
  PhysicsClass::ContactHook hook = Physics.contactHook;
  if (!hook || !a.shapes() || !b.shapes()) return;
  PhysHit da, db;
  da.describe(&a);
  db.describe(&b);
  PhysContact contacts[MaxReportedContacts];
  // Contacts beyond the fixed array are dropped; with 40 points the hook gets the first 32.
  Int n = Min(count, MaxReportedContacts);
  for (Int i = 0; i < n; ++i) {
    contacts[i].pos = points[i].pos;
    contacts[i].normal = points[i].normal;
    // The layer reports impulses; dividing by the sub-step time gives a mean force. An impulse of
    // 0.5 over 1/60 s becomes 30. With a zero sub-step the impulse is passed on unchanged, which
    // avoids the division.
    contacts[i].force = (Physics.sub_step != 0) ? points[i].impulse / Physics.sub_step : points[i].impulse;
  }
  hook(da, db, contacts, n);
}

static void OnTrigger(SysPhys::Actor& trigger, SysPhys::Actor& other, SysPhys::TouchEvent event, Ptr) {
  PhysicsClass::TriggerHook hook = Physics.triggerHook;
  if (!hook) return;
  PhysHit dt, dother;
  dt.describe(&trigger);
  dother.describe(&other);
  // The hook's event codes are 0 for entering, 1 for staying inside and 2 for leaving.
  hook(dt, dother, event == SysPhys::TOUCH_FOUND ? 0 : event == SysPhys::TOUCH_LOST ? 2 : 1);
}

/******************************************************************************/
// The layer's world

Int PhysxClass::allocations() const { return SysPhys::LiveAllocations(); }

Bool PhysxClass::create(const Char8*& cause) {
  SysPhys::WorldDesc desc;
  // The world starts without gravity, which matches the zero in gravity_value; createTry sets the
  // real value afterwards through the setter.
  desc.gravity = Vec(0);
  desc.filter = PhysicsClass::filterShader;
  desc.contact = OnContact;
  desc.trigger = OnTrigger;
  world = SysPhys::World::Create(desc, &cause);
  if (!world) return false;
  // One bit is kept for an ordered pair of indexes, hence the division by 8.
  ignore_matrix.setNum(PhysIgnoreIndexes * PhysIgnoreIndexes / 8);
  Zero(ignore_matrix.data(), ignore_matrix.elms());
  ignore_indices.del();
  ignore_indices.New();  // 0 stands for "no index"
  MeshBase tube;
  tube.createTube(Tube(1, 1, Vec(0), Vec(1, 0, 0)), COMP_NONE, 8);
  // The wheel hull is built after the world, because cookConvex ends the program when there is
  // none.
  if (!wheel_part.createConvex(tube, 1, false)) {
    cause = "The wheel part could not be built.";
    del();
    return false;
  }
  return true;
}

void PhysxClass::del() {
  if (world) {
    world->release();
    world = nullptr;
  }
  ignore_matrix.del();
  ignore_indices.del();
}

// The bit for a and b is bit b & 7 of byte (b >> 3) * PhysIgnoreIndexes + a. For a = 5 and b = 10
// that is bit 2 of byte PhysIgnoreIndexes + 5. Indexes out of range, or an emptied matrix, mean
// that the pair is not ignored.
Bool PhysxClass::ignoredPair(Int a, Int b) const {
  if (!InRange(a, PhysIgnoreIndexes) || !InRange(b, PhysIgnoreIndexes) || !ignore_matrix.elms()) return false;
  return (ignore_matrix[(b >> 3) * PhysIgnoreIndexes + a] >> (b & 7)) & 1;
}

void PhysxClass::ignorePair(Int a, Int b, Bool on) {
  if (!InRange(a, PhysIgnoreIndexes) || !InRange(b, PhysIgnoreIndexes) || !ignore_matrix.elms()) return;
  // Both orders of the pair are written, so ignoredPair gives the same answer whichever actor
  // comes first.
  auto set = [&](Int x, Int y) {
    Byte& byte = ignore_matrix[(y >> 3) * PhysIgnoreIndexes + x];
    byte = on ? Byte(byte | (1 << (y & 7))) : Byte(byte & ~(1 << (y & 7)));
  };
  set(a, b);
  set(b, a);
}

// Since ignorePair writes both orders, this one loop clears the row and the column of the index,
// and no pair from its earlier use remains.
void PhysxClass::clearIndex(Int a) {
  for (Int b = 0; b < PhysIgnoreIndexes; ++b) ignorePair(a, b, false);
}

/******************************************************************************/
// Start-up and shut

static Flt DefaultTireFriction(const PhysicsMaterial&, const PhysicsMaterial&, const PhysHit&, Int) { return 1; }

static const Char8* CreateCause = "";

void PhysicsClass::create(const Str& dll_path, Int controller_mode) {
  if (!createTry(dll_path, controller_mode)) Exit(Str("Can't initialize physics.\n") + CreateCause);
}

Bool PhysicsClass::createTry(const Str& dll_path, Int mode) {
  // A second call succeeds without touching anything, so a different controller mode has no effect
  // while the world exists.
  if (created()) return true;
  // The lock is held to the end while gravity, setDefaultMaterials and del take it again, so it
  // must allow nested entry by the same thread.
  WriteLockGuard guard(lock);
  controller_mode = mode;
  steps_per_second = steps_requested = 60;
  step = 1.0f / 60;
  tireFrictionHook = DefaultTireFriction;
  ground_groups = 0;
  // The two masks are complements: character_groups holds bit 30 alone, slope_groups the other 31
  // bits.
  slope_groups = 0xBFFFFFFF;
  character_groups = 0x40000000;
  min_ground_normal_y = 0.65f;
  CreateCause = "";
  if (!Physx.create(CreateCause)) {
    del();
    return false;
  }
  skin_width = 0.005f;
  // The setters for gravity and ignored groups do nothing without a world, so they have to follow
  // Physx.create.
  gravity(Vec(0, -9.8f, 0));
  for (UInt& m : group_mask) m = 0xFFFFFFFF;
  Zero(contact_report, Int(sizeof(contact_report)));
  // This must come after the masks are filled, or the fill would set the two cleared bits again.
  ignore(29, 31, true);
  setDefaultMaterials();
  if (!material_default.material()) {
    CreateCause = "The default material could not be made.";
    del();
    return false;
  }
  // The hooks are connected last, so the rest of the program does not reach the world through them
  // before set-up has succeeded.
  connectSeams();
  return true;
}

// While the world exists: the frame runs pending sub-steps, the shell's shut
// deletes it, the display's rate reaches an automatic step rate, poses
// measure velocities per step, and cloth meshes take the physics lock.
void PhysicsClass::connectSeams() {
  StateHook.stepPhysics = [] { Physics.subStep(); };
  AppHook.delPhysics = [] { Physics.del(); };
  DisplayHook.refreshRate = [](Int) {
    // A request of 0 means the rate follows the display; an explicit rate is left alone when the
    // display changes.
    if (!Physics.steps_requested) Physics.precision(0);
  };
  PhysicsStepSeam.created = [] { return Physics.created(); };
  PhysicsStepSeam.stepped = [] { return Physics.stepped; };
  PhysicsStepSeam.stepTime = [] { return Physics.stepped_time; };
  PhysicsStepSeam.lock = [] { Physics.lock.enterWrite(); };
  PhysicsStepSeam.unlock = [] { Physics.lock.leaveWrite(); };
}

void PhysicsClass::disconnectSeams() {
  StateHook.stepPhysics = nullptr;
  AppHook.delPhysics = nullptr;
  DisplayHook.refreshRate = nullptr;
  PhysicsStepSeam = PhysicsStepHook();
}

Bool PhysicsClass::created() const { return Physx.created(); }

void PhysicsClass::setDefaultMaterials() {
  WriteLockGuard guard(lock);
  material_default.create().bounciness(0.3f).frictionStatic(1.2f).frictionDynamic(1.0f);
  material_default.bouncinessMode(PHYS_COMBINE_AVERAGE).frictionMode(PHYS_COMBINE_AVERAGE);
  material_ctrl_move.create();
  // Mode 1 removes friction: under multiplication a factor of 0 gives 0. The other modes average,
  // so 2.5 against the default material's static 1.2 gives 1.85.
  if (controller_mode == 1)
    material_ctrl_move.bounciness(0).frictionStatic(0).frictionDynamic(0).bouncinessMode(PHYS_COMBINE_MULTIPLY)
        .frictionMode(PHYS_COMBINE_MULTIPLY);
  else
    material_ctrl_move.bounciness(0).frictionStatic(2.5f).frictionDynamic(2.5f).bouncinessMode(PHYS_COMBINE_MULTIPLY)
        .frictionMode(PHYS_COMBINE_AVERAGE);
  material_ctrl_stand.create().bounciness(0).frictionStatic(12).frictionDynamic(12);
  material_ctrl_stand.bouncinessMode(PHYS_COMBINE_MULTIPLY).frictionMode(PHYS_COMBINE_MAXIMUM);
}

void PhysicsClass::del() {
  WriteLockGuard guard(lock);
  // The state is remembered before Physx.del, after which created() no longer tells whether there
  // was a world to shut down.
  Bool was = created();
  // The pending sub-steps are finished here while the world still exists.
  stopSimulation();
  if (was) disconnectSeams();
  Physx.del();
  // The flag keeps a repeated del from raising the caches' delay counters a second time.
  if (was && !delayed_caches_) {  // what is released from now on waits in the caches' queues
    PhysBodies.delayRemoveInc();
    PhysicsMaterials.delayRemoveInc();
    delayed_caches_ = true;
  }
  material_ctrl_move.del();
  material_ctrl_stand.del();
  vehicles.del();  // a vehicle that outlives the world is no longer updated
  if (material_default._material) {  // it lasted as long as the world
    material_default._material->user(nullptr);
    material_default._material->release();
    material_default._material = nullptr;
  }
  // A new world starts with zero gravity, and the setter skips a value equal to gravity_value.
  // Without this reset, creating the world again would find -9.8 already stored and leave the new
  // world weightless.
  gravity_value = Vec(0);
  // A world made later starts without the time and steps of this one.
  step_state = 0;
  steps_pending = 0;
  stepped = stepping = false;
  accumulator = stepped_time = step_time = sub_step = 0;
}

/******************************************************************************/
// Settings

PhysicsClass& PhysicsClass::gravity(const Vec& g) {
  if (created() && (g.x != gravity_value.x || g.y != gravity_value.y || g.z != gravity_value.z)) {
    WriteLockGuard guard(lock);
    gravity_value = g;
    Physx.world->gravity(g);
  }
  return *this;
}

PhysicsClass& PhysicsClass::ignore(Int a, Int b, Bool on) {
  if (created() && InRange(a, PhysGroups) && InRange(b, PhysGroups)) {
    if (on) {
      // Both masks change together because filterShader looks up just one of them, that of its
      // first actor.
      group_mask[a] &= ~(1u << b);
      group_mask[b] &= ~(1u << a);
    } else {
      group_mask[a] |= 1u << b;
      group_mask[b] |= 1u << a;
    }
  }
  return *this;
}

UInt PhysicsClass::collisionMask(Int group) const {
  Byte g = Byte(group);
  return (created() && g < PhysGroups) ? group_mask[g] : 0;
}

PhysicsClass& PhysicsClass::precision(Int rate) {
  if (!created()) return *this;
  // The request is stored apart from the rate in use, so 0 stays recognisable as automatic. On a
  // 144 Hz display it gives steps of 1/144 s; with no known display rate, 1/60 s.
  steps_requested = Max(rate, 0);
  if (rate <= 0) rate = (Display.refreshRate > 0) ? Display.refreshRate : 60;
  if (rate != steps_per_second) {
    steps_per_second = rate;
    step = 1.0f / rate;
  }
  return *this;
}

/******************************************************************************/
// Filtering

Bool PhysicsClass::ignored(SysPhys::Actor* a, SysPhys::Actor* b) {
  // An actor ignores itself. Otherwise this looks at the pair matrix alone and not at the group
  // masks, and an index of 0 on either side means no match.
  if (a == b) return true;
  if (!a || !b || !a->shapes() || !b->shapes()) return false;
  UInt ia = a->simulationFilter().word1, ib = b->simulationFilter().word1;
  return ia && ib && Physx.ignoredPair(Int(ia), Int(ib));
}

Bool PhysicsClass::filterShader(const SysPhys::FilterData& a, Bool trigger_a, const SysPhys::FilterData& b,
                                Bool trigger_b, UInt& flags) {
  // Triggers are decided first, so group masks and ignored pairs do not hold back their reports.
  if (trigger_a || trigger_b) {
    flags = SysPhys::PAIR_NOTIFY_TOUCH_FOUND | SysPhys::PAIR_NOTIFY_TOUCH_PERSISTS | SysPhys::PAIR_NOTIFY_TOUCH_LOST;
    return true;
  }
  // Masking with PhysGroups - 1 keeps the group within the table, which works because PhysGroups
  // is a power of two.
  UInt ga = a.word0 & (PhysGroups - 1), gb = b.word0 & (PhysGroups - 1);
  if (!((Physics.group_mask[ga] >> gb) & 1)) return false;
  if (a.word1 && b.word1 && Physx.ignoredPair(Int(a.word1), Int(b.word1))) return false;
  UInt report = SysPhys::PAIR_SOLVE_CONTACT | SysPhys::PAIR_DETECT_DISCRETE;
  if (Physics.contact_report[ga][gb])
    report |= SysPhys::PAIR_NOTIFY_TOUCH_FOUND | SysPhys::PAIR_NOTIFY_TOUCH_PERSISTS | SysPhys::PAIR_NOTIFY_TOUCH_LOST |
              SysPhys::PAIR_NOTIFY_CONTACT_POINTS;
  // Extra pair flags from word2 of either side are enough to apply to the pair.
  flags = a.word2 | b.word2 | report;
  return true;
}

/******************************************************************************/
// Stepping. Each simulation step of the layer is synchronous, so a step
// started has always finished by the next call.

void PhysicsClass::simulate() {
  // The layer is told before each sub-step which reports are wanted, so a hook set or cleared in
  // between counts from the next one.
  Physx.world->reports(contactHook != nullptr, triggerHook != nullptr);
  Physx.world->simulate(sub_step);
}

void PhysicsClass::startSimulation(Flt dt) {
  // step_state is 0 when idle, 1 when started with too little time to step, and 2 when the time
  // was divided into steps. A second start before stopSimulation is ignored, and its dt is not
  // added.
  if (step_state != 0 || !created()) return;
  step_state = 1;
  accumulator += Max(dt, 0.0f);
  if (accumulator > 3.5e-5f) {
    step_state = 2;
    WriteLockGuard guard(lock);
    // With a step of 1/60 s, an accumulator of 0.04 s gives 2 sub-steps; about 0.0067 s stays for
    // the next frame. Less than one step leaves the accumulator as it is and simulates nothing.
    Int n = Int(accumulator / step);
    if (n <= 0) {
      n = 0;
      stepping = false;
      step_time = 0;
    } else if (n <= 16) {
      stepping = true;
      sub_step = step;
      step_time = n * step;
      accumulator -= n * step;
    } else {  // the sub-steps grow instead of dropping time
      stepping = true;
      step_time = accumulator;
      // The time is split into 16 equal parts: 0.5 s at 60 steps per second would need 30
      // sub-steps and runs as 16 of 0.03125 s instead.
      sub_step = accumulator * 0.0625f;
      n = 16;
      accumulator = 0;
    }
    steps_pending = n;
    // The first sub-step runs at once; the others wait for subStep calls, and stopSimulation runs
    // what is left.
    if (stepping) {
      simulate();
      steps_pending--;
    }
  }
}

void PhysicsClass::subStep() {
  if (steps_pending <= 0) return;
  WriteLockGuard guard(lock);
  // The count is tested again under the lock, as another thread may have taken the last sub-step
  // or deleted the world meanwhile.
  if (steps_pending > 0 && created()) {
    simulate();
    steps_pending--;
  }
}

void PhysicsClass::stopSimulation() {
  if (step_state == 0) return;
  // In this state stepping and step_time still hold values from an earlier start, so the results
  // are set to nothing stepped instead of copied.
  if (step_state == 1) {
    stepped = false;
    stepped_time = 0;
  } else {
    stepped = stepping;
    stepped_time = step_time;
    if (stepping) {
      WriteLockGuard guard(lock);
      // Running the remainder makes the simulated time agree with the stepped_time just published,
      // even if subStep was not called often enough.
      for (; steps_pending > 0 && created(); steps_pending--) simulate();
    }
  }
  step_state = 0;
  // Vehicles are updated after the last sub-step and just when the world moved, so they see the
  // final state of the frame.
  if (stepped) updateVehicles();
}

} // namespace ZR
