// Physics materials and their file form.

#include "world/physics/physics_material.h"

#include "core/file.h"
#include "platform/physics/physics.h"
#include "world/physics/physics.h"

namespace ZR {

// The engine numbers the combine modes otherwise than the layer.
static Bool LayerCombine(Int mode, SysPhys::Combine& out) {
  // Indexed by the engine's PhysicsCombine value, so the entries must stay in that enum's order: 2
  // gives COMBINE_MIN, 3 gives COMBINE_MAX.
  static const SysPhys::Combine table[4] = {SysPhys::COMBINE_AVERAGE, SysPhys::COMBINE_MULTIPLY, SysPhys::COMBINE_MIN,
                                            SysPhys::COMBINE_MAX};
  // Out of range leaves `out` unset, and the mode setters then keep the current mode: a mode byte
  // of 7 in a file changes nothing.
  if (!InRange(mode, 4)) return false;
  out = table[mode];
  return true;
}

static Int EngineCombine(SysPhys::Combine mode) {
  switch (mode) {
    case SysPhys::COMBINE_AVERAGE: return PHYS_COMBINE_AVERAGE;
    case SysPhys::COMBINE_MULTIPLY: return PHYS_COMBINE_MULTIPLY;
    case SysPhys::COMBINE_MIN: return PHYS_COMBINE_MINIMUM;
    case SysPhys::COMBINE_MAX: return PHYS_COMBINE_MAXIMUM;
  }
  // Reached only by a value outside the four enumerators.
  return PHYS_COMBINE_AVERAGE;
}

PhysicsMaterial& PhysicsMaterial::create() {
  // An existing layer material is kept and only reset below, so pointers to it stay valid when a
  // material is loaded again.
  if (!_material) {
    WriteLockGuard guard(Physics.lock);
    if (Physx.created()) {
      _material = SysPhys::Material::Create(0, 0, 0);
      _material->user(this);
    }
  }
  // Written directly, not through the setters: those skip the layer when the engine value is
  // unchanged, so the layer's own values are compared separately below.
  _bounciness = _friction_static = _friction_dynamic = 0;
  _density = 1;
  _damping_linear = _damping_angular = 0.05f;
  if (_material) {  // a material made earlier had other values
    if (_material->staticFriction() != 0) _material->staticFriction(0);
    if (_material->dynamicFriction() != 0) _material->dynamicFriction(0);
    if (_material->restitution() != 0) _material->restitution(0);
    if (_material->frictionCombine() != SysPhys::COMBINE_AVERAGE) _material->frictionCombine(SysPhys::COMBINE_AVERAGE);
    if (_material->restitutionCombine() != SysPhys::COMBINE_AVERAGE)
      _material->restitutionCombine(SysPhys::COMBINE_AVERAGE);
  }
  return *this;
}

void PhysicsMaterial::del() {
  if (this == &Physics.material_default || !_material) return;
  // The layer's materials stand on their own, so this one goes whether or
  // not the physics world is still there.
  WriteLockGuard guard(Physics.lock);
  // The back pointer is cleared before this object gives up its reference, so the layer material
  // no longer leads to it.
  _material->user(nullptr);
  _material->release();
  _material = nullptr;
}

PhysicsMaterial& PhysicsMaterial::bounciness(Flt b) {
  b = (b > 0) ? Min(b, 1.0f) : 0;  // not a number becomes 0 too
  // A fresh object holds -1, which no clamped value equals, so the first set is always taken.
  if (b != _bounciness) {
    _bounciness = b;
    if (_material) _material->restitution(b);
  }
  return *this;
}

PhysicsMaterial& PhysicsMaterial::frictionStatic(Flt f) {
  // Not a number fails the comparison and becomes 0; there is no upper limit, so 1.5 stays 1.5.
  f = (f > 0) ? f : 0;
  if (f != _friction_static) {
    _friction_static = f;
    if (_material) _material->staticFriction(f);
  }
  return *this;
}

PhysicsMaterial& PhysicsMaterial::frictionDynamic(Flt f) {
  f = (f > 0) ? f : 0;
  if (f != _friction_dynamic) {
    _friction_dynamic = f;
    if (_material) _material->dynamicFriction(f);
  }
  return *this;
}

PhysicsMaterial& PhysicsMaterial::density(Flt d) { _density = (d > 0) ? d : 0; return *this; }
PhysicsMaterial& PhysicsMaterial::dampingLinear(Flt d) { _damping_linear = (d > 0) ? d : 0; return *this; }
PhysicsMaterial& PhysicsMaterial::dampingAngular(Flt d) { _damping_angular = (d > 0) ? d : 0; return *this; }

PhysicsMaterial& PhysicsMaterial::bouncinessMode(Int mode) {
  // The mode is stored only in the layer material, so without one the call leaves no trace and the
  // getter answers average.
  SysPhys::Combine c;
  if (_material && LayerCombine(mode, c)) _material->restitutionCombine(c);
  return *this;
}

PhysicsMaterial& PhysicsMaterial::frictionMode(Int mode) {
  SysPhys::Combine c;
  if (_material && LayerCombine(mode, c)) _material->frictionCombine(c);
  return *this;
}

Int PhysicsMaterial::bouncinessMode() const {
  return _material ? EngineCombine(_material->restitutionCombine()) : PHYS_COMBINE_AVERAGE;
}
Int PhysicsMaterial::frictionMode() const {
  return _material ? EngineCombine(_material->frictionCombine()) : PHYS_COMBINE_AVERAGE;
}

Bool PhysicsMaterial::load(File& f) {
  // Starts from the defaults, so a mode byte out of range leaves average rather than the mode of
  // an earlier load.
  create();
  Char8 magic[4];
  if (f.getNoFill(magic, 4) && magic[0] == 'P' && magic[1] == 'H' && magic[2] == 'M' && magic[3] == 'T' &&
      f.getVarUInt() == 0 && f.ok()) {
    Flt v[6];
    f.get(v, Int(sizeof(v)));
    bounciness(v[0]).frictionStatic(v[1]).frictionDynamic(v[2]);
    density(v[3]).dampingLinear(v[4]).dampingAngular(v[5]);
    Byte modes[3];
    f.get(modes, 3);
    bouncinessMode(modes[0]).frictionMode(modes[1]);
    // Consumed so that the file position ends behind the material.
    if (modes[2]) {
      Byte extra[20];
      f.get(extra, Int(sizeof(extra)));
    }
    if (f.ok()) return true;
  }
  // Resets again, since a short read may already have set some values.
  create();
  return false;
}

Bool PhysicsMaterial::load(const Str& name) {
  File f;
  if (f.readTry(name())) return load(f);
  create();
  return false;
}

} // namespace ZR
