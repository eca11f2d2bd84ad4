#pragma once
// Game::Item: a dynamic physical object (the base of the game's sound balls,
// sound blocks and DSP objects): a mesh at a uniform scale riding a dynamic
// actor (density 1, angular damping 5, continuous collision detection, the
// collision group 0 actors start with). Its position and matrix are the
// actor's. It freezes (kinematic) while its area is inactive; `deactivate`
// makes it inert (no collision, no queries, asleep, still) and `reactivate`
// brings it back spinning.
//
// Record after the base record (Game::Obj):
//   var    version 0
//   Flt    scale
//   cUID   mesh ("Mesh" cache)
//   cUID   physical body ("PhysBody" cache)
//   u32    mesh variation id (0 without a mesh)
//   ...    with a body: the actor's state record
// A loaded record whose body can not become an actor at its scale fails.

#include "world/game/obj.h"
#include "world/object.h"
#include "world/physics/actor.h"

namespace ZR::Game {

class Item : public Obj {
 public:
  Flt scale = 0;  // the template's x-axis length
  MeshPtr mesh;
  Int variation = 0;  // mesh variation index
  PhysBodyPtr phys;
  Actor actor;        // dynamic; empty without a physical body
  Vec velocity = Vec(0);         // the actor's, at the last update
  Vec angularVelocity = Vec(0);  // the actor's, at the last update

  void create(Object& t) override;
  void pos(const Vec& p) override { actor.pos(p); }
  Vec pos() override { return actor.pos(); }
  void matrix(const Matrix& m) override { actor.matrix(m); }
  Matrix matrix() override { return actor.matrix(); }
  void memoryAddressChanged() override { actor.obj(this); }
  void deactivate() override;
  void reactivate() override;
  Bool update() override;
  UInt drawPrepare() override;  // the mesh at matrixScaled, moving with the velocities
  void drawShadow() override;
  void disable() override;
  void enable() override;
  Bool save(File& f) override;
  Bool load(File& f) override;

  virtual Matrix matrixScaled();  // 28: the actor's pose, its axes times scale
};

} // namespace ZR::Game
