#include "world/game/item.h"

#include "core/file.h"
#include "math/random.h"
#include "world/game/obj_mesh_draw.h"
#include "world/content_lookup.h"

namespace ZR::Game {

void Item::create(Object& t) {
  scale = t.scale();
  mesh = t.mesh;
  phys = t.phys;
  variation = t.meshVariationIndex();
  if (!phys) return;
  actor.create(*phys, 1, Vec(scale), false);
  Matrix m = t.matrixFinal();
  m.orn().normalize();
  actor.matrix(m);
  actor.dampingAngular(5);
  actor.obj(this);
  actor.ccd(true);
}

Matrix Item::matrixScaled() {
  Matrix m = actor.matrix();
  m.orn().scale(scale);
  return m;
}

Bool Item::update() {
  velocity = actor.vel();
  angularVelocity = actor.angVel();
  return true;
}

// Only with an actor: without a body the item has no pose to draw at.
UInt Item::drawPrepare() {
  if (mesh && actor.actor) DrawObjMesh(*mesh, variation, matrixScaled(), velocity, angularVelocity);
  return 0;
}

void Item::drawShadow() {
  if (mesh && actor.actor) DrawObjMeshShadow(*mesh, variation, matrixScaled());
}

void Item::disable() {
  Obj::disable();
  actor.kinematic(true);
}

void Item::enable() {
  Obj::enable();
  actor.kinematic(false);
}

void Item::deactivate() { actor.collision(false).ray(false).kinematic(true).sleep(true).vel(Vec(0)).angVel(Vec(0)); }

// Back in play with a spin of random direction and a speed of 30 to 50.
void Item::reactivate() {
  actor.collision(true).ray(true).kinematic(false).sleep(false);
  Vec spin = Random.point(Ball(1, Vec(0)), true);
  spin.setLength(Random.flt(30, 50));
  actor.angVel(spin);
}

Bool Item::save(File& f) {
  if (!Obj::save(f)) return false;
  f.putByte(0);
  f.put(scale);
  f.putUID(Meshes.id(mesh()));
  f.putUID(PhysBodies.id(phys()));
  f.put<UInt>(mesh ? UInt(mesh->variationID(variation)) : 0);
  if (phys && !actor.save(f)) return false;
  return f.ok();
}

Bool Item::load(File& f) {
  if (!Obj::load(f)) return false;
  UInt version = f.getVarUInt();
  if (!f.ok() || version != 0) return false;
  f.get(scale);
  // What the archives lack since the state was saved is told once and the
  // item goes on without it.
  FindAsset(mesh, f.getAssetID(), "item");
  FindAsset(phys, f.getAssetID(), "item");
  UInt variation_id = f.getT<UInt>();
  variation = mesh ? mesh->variationFind(Int(variation_id)) : 0;
  if (phys) {
    if (!actor.createTry(*phys, 1, Vec(scale), false) || !actor.load(f)) return false;  // a damaged scale too
    actor.obj(this);
  }
  return f.ok();
}

} // namespace ZR::Game
