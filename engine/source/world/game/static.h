#pragma once
// Game::Static: a mesh placed in the world with an optional static physics
// actor (collision group 31), made from an object template. The template's
// axis lengths are its scale: the object keeps a matrix with unit axes for
// its position and actor, and the scaled one for drawing; its body collides
// at that scale. `Game::Kinematic` (kinematic.h) shares all of it.
//
// Record after the base record (Game::Obj):
//   var    version 0
//   cUID   the stored template it came from ("Object" cache)
//   Vec    scale (3 Flt)
//   Matrix matrix with unit axes (12 Flt)
//   u32    mesh variation id (0 without a mesh)
//   u8     1 when an actor follows, else 0
//   ...    the actor's state record
// Loading requires the template, rebuilds mesh, body and actor from it
// (slot 28), then reads the actor's state into that actor. A body of the
// content that can not become an actor at its scale leaves the object
// without collision, told once in the log, on create and load alike;
// without a physics world, creating ends the program (the caller's fault)
// and a loaded record fails.

#include "world/game/obj.h"
#include "world/object.h"
#include "world/physics/actor.h"

namespace ZR::Game {

// The log's line, once, for a body that can not become an actor.
void TellBodyWithoutActor(const PhysBody* body);

class Static : public Obj {
 public:
  ObjectPtr source;  // the stored template it was created from
  Vec scale = Vec(0);  // per axis: the template's axis lengths
  MeshPtr mesh;
  Int variation = 0;  // mesh variation index
  PhysBodyPtr phys;
  Actor actor;        // empty without a physical body
  Matrix matrix_unit = MatrixIdentity;    // orientation with unit axes, and position
  Matrix matrix_scaled = MatrixIdentity;  // its axes multiplied by scale

  void create(Object& t) override;
  void pos(const Vec& p) override;
  Vec pos() override { return matrix_unit.pos; }
  void matrix(const Matrix& m) override;
  Matrix matrix() override { return matrix_unit; }
  void memoryAddressChanged() override { actor.obj(this); }
  Bool update() override { return true; }
  UInt drawPrepare() override;  // the mesh at matrix_scaled, still
  void drawShadow() override;
  Bool save(File& f) override;
  Bool load(File& f) override;

  virtual void setUnsavedParams();  // 28: mesh, body and actor from the source template
  virtual Matrix matrixScaled() { return matrix_scaled; }  // 29

 protected:
  void setMatrices(const Matrix& m);  // matrix_unit = m, matrix_scaled from it
  // Slot 28 with the actor's density and kinematic flag: mesh and body from
  // the source template (when there is one), then the actor from the body,
  // posed at matrix_unit, pointing at this object, in group 31.
  void build(Flt density, Bool kinematic);

  Bool loading_ = false;  // slot 28 runs inside load
};

} // namespace ZR::Game
