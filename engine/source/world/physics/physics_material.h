#pragma once
// PhysicsMaterial: how a surface behaves in contact. Bounciness and the two
// frictions live in a material of the physics layer, together with the rules
// that combine them with the other surface's values; density and dampings
// are read by actors made of the material. The layer's material points back
// here (its user value), so hits and contacts find the engine material.
//
// Materials load from "PHMT" files through the "Physics Material" cache;
// three built-in ones live in `Physics`.
//
// PHMT file (little-endian):
//   4     "PHMT"
//   var   version (unsigned varint), 0
//   Flt   bounciness          (clamped to 0..1)
//   Flt   static friction     (negative: 0)
//   Flt   dynamic friction    (negative: 0)
//   Flt   density             (negative: 0)
//   Flt   linear damping      (negative: 0)
//   Flt   angular damping     (negative: 0)
//   Byte  bounciness combine mode (engine value 0..3; others leave the setting)
//   Byte  friction combine mode
//   Byte  extra flag: when not 0, 20 bytes follow (Flt, Flt, Vec), read and unused

#include "core/cache.h"

namespace ZR {

class File;
namespace SysPhys { class Material; }

// Combine modes as the engine numbers them.
enum PhysicsCombine : Int {
  PHYS_COMBINE_AVERAGE = 0,
  PHYS_COMBINE_MULTIPLY = 1,
  PHYS_COMBINE_MINIMUM = 2,
  PHYS_COMBINE_MAXIMUM = 3,
};

class PhysicsMaterial {
 public:
  PhysicsMaterial() = default;  // every value -1, no layer material
  ~PhysicsMaterial() { del(); }
  PhysicsMaterial(const PhysicsMaterial&) = delete;
  PhysicsMaterial& operator=(const PhysicsMaterial&) = delete;

  // Makes the layer material when the physics world exists and there is none
  // yet, then (always) resets the defaults: bounciness 0, frictions 0, both
  // modes average, density 1, dampings 0.05.
  PhysicsMaterial& create();
  // Releases the layer material; nothing for `Physics.material_default`,
  // whose layer material lasts as long as the physics world.
  void del();

  // Setters clamp (bounciness 0..1, the rest at least 0) and reach the layer
  // material only when the value changes.
  PhysicsMaterial& bounciness(Flt b);
  PhysicsMaterial& frictionStatic(Flt f);
  PhysicsMaterial& frictionDynamic(Flt f);
  PhysicsMaterial& density(Flt d);
  PhysicsMaterial& dampingLinear(Flt d);
  PhysicsMaterial& dampingAngular(Flt d);
  // Engine values 0..3 (PhysicsCombine); others, or no layer material: nothing.
  PhysicsMaterial& bouncinessMode(Int mode);
  PhysicsMaterial& frictionMode(Int mode);

  Flt bounciness() const { return _bounciness; }
  Flt frictionStatic() const { return _friction_static; }
  Flt frictionDynamic() const { return _friction_dynamic; }
  Flt density() const { return _density; }
  Flt dampingLinear() const { return _damping_linear; }
  Flt dampingAngular() const { return _damping_angular; }
  Int bouncinessMode() const;  // average without a layer material
  Int frictionMode() const;
  SysPhys::Material* material() const { return _material; }

  // A bad magic, another version or a short read: defaults and false.
  Bool load(File& f);
  // From the pak set or the disk; a name that does not open: defaults and false.
  Bool load(const Str& name);

 private:
  friend class PhysicsClass;

  Flt _bounciness = -1, _friction_static = -1, _friction_dynamic = -1;
  Flt _density = -1, _damping_linear = -1, _damping_angular = -1;
  SysPhys::Material* _material = nullptr;
};

// The "Physics Material" cache.
extern Cache<PhysicsMaterial> PhysicsMaterials;

} // namespace ZR
