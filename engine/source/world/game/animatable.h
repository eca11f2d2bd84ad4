#pragma once
// Game::Animatable: a mesh posed by a looping skeleton animation (the base
// of the world's lamps), with an optional static actor (collision group 31).
// The animation is the template's "animation" parameter, played by the
// application time, so every lamp of one animation moves in step.
//
// Record after the base record (Game::Obj):
//   var    version 0
//   cUID   the stored template it came from ("Object" cache)
//   Flt    scale
//   Matrix matrix with unit axes (12 Flt)
//   cUID   the animation ("Animation" cache; zero for none)
//   u32    mesh variation id (0 without a mesh)

#include "mesh/skel_pose.h"
#include "world/game/obj.h"
#include "world/object.h"
#include "world/physics/actor.h"

namespace ZR::Game {

class Animatable : public Obj {
 public:
  ObjectPtr source;  // the stored template it was created from
  Flt scale = 0;     // the template's x-axis length
  MeshPtr mesh;
  Int variation = 0;  // mesh variation index
  SkelPose pose;
  SkelAnim* animation = nullptr;  // the looping animation, null for none
  PhysBodyPtr phys;
  Actor actor;  // static; empty without a physical body
  Matrix matrix_unit = MatrixIdentity;  // orientation with unit axes, and position

  void create(Object& t) override;
  void pos(const Vec& p) override;
  Vec pos() override { return matrix_unit.pos; }
  void matrix(const Matrix& m) override;
  Matrix matrix() override { return matrix_unit; }
  void memoryAddressChanged() override { actor.obj(this); }
  Bool update() override;
  UInt drawPrepare() override;  // the mesh skinned by the pose
  void drawShadow() override;
  Bool save(File& f) override;
  Bool load(File& f) override;

  // 28: mesh and body from the source template, the pose for the mesh's
  // skeleton, and the actor.
  virtual void setUnsavedParams();

 private:
  Bool loading_ = false;  // slot 28 runs inside load
};

} // namespace ZR::Game
