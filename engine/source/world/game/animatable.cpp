#include "world/game/animatable.h"

#include "core/file.h"
#include "core/time.h"
#include "mesh/animation.h"
#include "world/game/obj_mesh_draw.h"
#include "world/game/static.h"
#include "world/physics/physics.h"
#include "world/content_lookup.h"

namespace ZR::Game {

void Animatable::create(Object& t) {
  source = t.firstStored();
  scale = t.scale();
  variation = t.meshVariationIndex();
  matrix_unit = t.matrixFinal();
  matrix_unit.orn().normalize();
  setUnsavedParams();
  if (const Param* p = pose.skeleton ? t.findParam(u"animation") : nullptr) animation = pose.findSkelAnim(p->asID());
}

void Animatable::setUnsavedParams() {
  if (source) {
    mesh = source->mesh;
    phys = source->phys;
  }
  pose.create(mesh ? mesh->skeleton() : nullptr, scale, matrix_unit);
  if (!phys) return;
  if (!actor.createTry(*phys, 0, Vec(scale), false)) {
    if (Physics.created()) TellBodyWithoutActor(phys());  // drawn without collision
    else if (!loading_) actor.create(*phys, 0, Vec(scale), false);  // the caller's fault: the fatal text
    return;
  }
  actor.matrix(matrix_unit);
  actor.obj(this);
  actor.group(31);
}

void Animatable::pos(const Vec& p) {
  actor.pos(p);
  matrix_unit.pos = p;
}

void Animatable::matrix(const Matrix& m) {
  actor.matrix(m);
  matrix_unit = m;
}

// By the application time: the animation loops as it was made to.
Bool Animatable::update() {
  pose.clear().animate(animation, Time.appTime(), 1, false).updateMatrix(matrix_unit).updateVelocities();
  return true;
}

UInt Animatable::drawPrepare() {
  if (mesh) DrawObjMesh(*mesh, variation, pose);
  return 0;
}

void Animatable::drawShadow() {
  if (mesh) DrawObjMeshShadow(*mesh, variation, pose);
}

Bool Animatable::save(File& f) {
  if (!Obj::save(f)) return false;
  f.putByte(0);
  f.putUID(Objects.id(source()));
  f.put(scale);
  f.put(matrix_unit);
  f.putUID(animation ? Animations.id(animation->animation) : UIDZero);
  f.put<UInt>(mesh ? UInt(mesh->variationID(variation)) : 0);
  return f.ok();
}

Bool Animatable::load(File& f) {
  if (!Obj::load(f)) return false;
  UInt version = f.getVarUInt();
  if (!f.ok() || version != 0) return false;
  FindAsset(source, f.getAssetID(), "animatable");  // one gone since the save: told once
  f.get(scale);
  f.get(matrix_unit);
  loading_ = true;
  setUnsavedParams();
  loading_ = false;
  if (phys && !actor.actor && !Physics.created()) return false;
  Str anim = f.getAssetID();
  // The name as the caches read it; one the skeleton no longer has is told
  // and the mesh stands still.
  animation = pose.skeleton ? pose.findSkelAnim(anim, "animatable") : nullptr;
  UInt variation_id = f.getT<UInt>();
  variation = mesh ? mesh->variationFind(Int(variation_id)) : 0;
  return f.ok();
}

} // namespace ZR::Game
