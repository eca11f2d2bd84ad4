#include "world/game/static.h"

#include "core/file.h"
#include "core/log.h"
#include "world/game/obj_mesh_draw.h"
#include "world/physics/physics.h"
#include "world/content_lookup.h"

namespace ZR::Game {

void TellBodyWithoutActor(const PhysBody* body) {
  CChar* name = body ? PhysBodies.name(body) : nullptr;
  LogOnce(Str("world object: the PhysBody \"") + (name ? name : u"") +
          "\" can not become an actor at its scale. Stands without collision.");
}

void Static::setMatrices(const Matrix& m) {
  matrix_unit = m;
  matrix_scaled = m;
  matrix_scaled.orn().scaleAxes(scale);
}

void Static::create(Object& t) {
  source = t.firstStored();
  scale = t.scales();
  Matrix m = t.matrixFinal();
  m.orn().normalize();  // the identity orientation when an axis has no length
  setMatrices(m);
  variation = t.meshVariationIndex();
  setUnsavedParams();
}

void Static::build(Flt density, Bool kinematic) {
  if (source) {
    mesh = source->mesh;
    phys = source->phys;
  }
  if (!phys) return;
  if (!actor.createTry(*phys, density, scale, kinematic)) {
    // Without a physics world it is the caller's fault (the fatal text, on
    // create); a body of the content that can not become an actor at this
    // scale leaves the object drawn without collision, told once.
    if (Physics.created()) TellBodyWithoutActor(phys());
    else if (!loading_) actor.create(*phys, density, scale, kinematic);
    return;
  }
  actor.matrix(matrix_unit);
  actor.obj(this);
  actor.group(31);
}

void Static::setUnsavedParams() { build(0, false); }

void Static::pos(const Vec& p) {
  actor.pos(p);
  matrix_unit.pos = p;
  matrix_scaled.pos = p;
}

void Static::matrix(const Matrix& m) {
  actor.matrix(m);
  setMatrices(m);
}

UInt Static::drawPrepare() {
  if (mesh) DrawObjMesh(*mesh, variation, matrix_scaled, VecZero, VecZero);
  return 0;
}

void Static::drawShadow() {
  if (mesh) DrawObjMeshShadow(*mesh, variation, matrix_scaled);
}

Bool Static::save(File& f) {
  if (!Obj::save(f)) return false;
  f.putByte(0);
  f.putUID(Objects.id(source()));
  f.put(scale);
  f.put(matrix_unit);
  f.put<UInt>(mesh ? UInt(mesh->variationID(variation)) : 0);
  f.putByte(actor.actor ? 1 : 0);
  if (actor.actor && !actor.save(f)) return false;
  return f.ok();
}

Bool Static::load(File& f) {
  if (!Obj::load(f)) return false;
  UInt version = f.getVarUInt();
  if (!f.ok() || version != 0) return false;
  FindAsset(source, f.getAssetID(), "static object");  // one gone since the save: told once
  f.get(scale);
  Matrix m;
  f.get(m);
  setMatrices(m);
  loading_ = true;
  setUnsavedParams();
  loading_ = false;
  if (phys && !actor.actor && !Physics.created()) return false;
  UInt variation_id = f.getT<UInt>();
  variation = mesh ? mesh->variationFind(Int(variation_id)) : 0;
  if (f.getByte() && !actor.load(f)) return false;
  return f.ok();
}

} // namespace ZR::Game
