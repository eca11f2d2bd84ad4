/*
 * Keeps an object's identity, its update stamp and its place in one area's list. The area pointer
 * and the list entry change together, and destruction leaves the list too. updateArea derives a
 * key from the position and calls the world's hook only when the object has no area or the key
 * differs.
 */
#include "world/game/obj.h"

#include <cmath>

#include "core/file.h"
#include "world/game/area.h"

namespace ZR::Game {

ObjWorldHook ObjWorldSeam;

/******************************************************************************/
// Objects.

Obj::Obj() : updateStamp(Byte(ObjWorldSeam.stamp() - 128)) { id.randomize(); }

Obj::~Obj() {
  removeFromArea();
  classIndex = -1;
  id.zero();
}

void Obj::enable() { updateStamp = Byte(ObjWorldSeam.stamp() - 128); }

Bool Obj::save(File& f) {
  f.putByte(0);
  f.put(id);
  return f.ok();
}

Bool Obj::load(File& f) {
  UInt version = f.getVarUInt();
  f.get(id);
  if (f.ok() && version == 0) return true;
  id.zero();
  return false;
}

void Obj::setArea(Area* new_area) {
  if (new_area == area) return;
  removeFromArea();
  if (new_area) new_area->objects.New() = this;
  area = new_area;
}

void Obj::removeFromArea() {
  if (!area) return;
  Memc<Obj*>& list = area->objects;
  for (Int i = list.elms() - 1; i >= 0; i--)
    if (list[i] == this) {
      list.remove(i);  // the last entry takes the place
      break;
    }
  area = nullptr;
}

// With areas 32 wide, v = -1 gives floor(-0.03125) = -1, not 0. The negated test also rejects NaN,
// and must precede the cast, which is undefined out of range.
Bool AreaCoordinate(Flt v, Flt inverse, Int& key) {
  Flt k = std::floor(v * inverse);
  if (!(k >= -2147483648.0f && k < 2147483648.0f)) return false;
  key = Int(k);
  return true;
}

Bool Obj::updateArea() {
  Vec p = pos();
  Flt inverse = 1 / ObjWorldSeam.size();
  IntVec2 key;
  if (!AreaCoordinate(p.x, inverse, key.x) || !AreaCoordinate(p.z, inverse, key.y)) return false;
  if (area && area->key == key) return true;
  return ObjWorldSeam.moveToArea && ObjWorldSeam.moveToArea(*this, key, area ? area->state : 0);
}

} // namespace ZR::Game
