// World objects: made from a template at a matrix (the game's path for every
// item it places), from an area's object records and from its saved-object
// chunks, and moved to the area under a new position.
#include "world/game/world.h"
#include "core/global_order.h"

namespace ZR {
namespace Game {

// An object's class by its template's object type: null when the type is
// not registered or has no container.
static ObjMap* ClassOf(World& world, const Object& t, Int& type_index) {
  type_index = ObjType.find(t.type);
  return world.objMap(type_index);
}

// What every creation path does once the object has its fields and record:
// the address settles, the area takes it, and its area's state decides
// whether it starts enabled.
static void Place(Obj& obj, Area& area, Bool active) {
  obj.memoryAddressChanged();
  obj.setArea(&area);
  if (active) obj.enable();
  else obj.disable();
}

Obj* World::objCreate(Object& t, const Matrix& matrix, const UID* obj_id) {
  WorldLock locker(lock);
  Int type;
  ObjMap* map = ClassOf(*this, t, type);
  if (!map || !is()) return nullptr;
  UID uid;
  if (obj_id) uid = *obj_id;
  else uid.randomize();
  IntVec2 key = areaKey(Vec2(matrix.pos.x, matrix.pos.z));
  auto* cell = areas.get(key);
  Area* area = cell ? cell->value() : nullptr;
  if (!area || area->state < AREA_INACTIVE) return nullptr;
  Obj* obj = map->get(uid);
  if (!obj) return nullptr;
  // A template of its own over the given one, so that the matrix is this
  // object's while everything else is inherited.
  // A template that is no cached asset cannot be a base: a copy stands in.
  Object own;
  if (Objects.contains(&t)) {
    ObjectPtr base;
    base = &t;
    own.setBase(base);
  } else {
    own = t;
  }
  own.matrix = matrix;
  obj->constant = 0;
  obj->classIndex = type;
  obj->id = uid;
  obj->create(own);
  Place(*obj, *area, area->state == AREA_ACTIVE);
  return obj;
}

Bool World::objFromRecord(Area& area, Bool active, Object& t, const UID& uid, Bool constant) {
  Int type;
  ObjMap* map = ClassOf(*this, t, type);
  if (!map) return false;
  Obj* obj = map->get(uid);
  if (!obj) return false;
  obj->constant = constant;
  obj->classIndex = type;
  obj->id = uid;
  obj->create(t);
  Place(*obj, area, active);
  createdObjects.New() = obj;
  return true;
}

Bool World::objFromFile(Area& area, Bool active, Int type_index, File& f) {
  ObjMap* map = objMap(type_index);
  if (!map) return false;
  Obj* obj = map->get(UIDZero);
  if (!obj) return false;
  obj->constant = 0;
  obj->classIndex = type_index;
  if (!obj->load(f)) {
    map->remove(*obj);
    return false;
  }
  // The element is keyed by the id it loaded. A zero id, or one another
  // object already has (whose key the swap would make zero), would leave an
  // object under the zero key, where the next chunk would load over it:
  // such a record fails.
  UID loaded = obj->id;
  if (!loaded.valid() || map->find(loaded) || !map->replaceKey(UIDZero, loaded)) {
    map->remove(*obj);
    return false;
  }
  Place(*obj, area, active);
  createdObjects.New() = obj;
  return true;
}

Bool World::objMoveToArea(Area& area, Obj& obj, Int old_state) {
  if (area.state < AREA_INACTIVE) {
    // Saved into the area it entered; it comes back when that area is created.
    if (obj.canBeSaved()) area.saveObject(obj);
    return false;
  }
  obj.setArea(&area);
  if (area.state == old_state) return true;
  if (area.state == AREA_ACTIVE) obj.enable();
  else obj.disable();
  return true;
}

// What objects ask of the world.
static Bool MoveToArea(Obj& obj, const IntVec2& key, Int old_state) {
  if (!ZR::World.is()) return false;
  auto* cell = ZR::World.areas.get(key);
  Area* area = cell ? cell->value() : nullptr;
  return area && ZR::World.objMoveToArea(*area, obj, old_state);
}

static const GlobalStep WorldSeamFilled ZR_GLOBAL(ObjWorldSeam) = [] {
  ObjWorldSeam.updateStamp = [] { return ZR::World.updateStamp; };
  ObjWorldSeam.areaSize = [] { return ZR::World.settings.areaSize; };
  ObjWorldSeam.moveToArea = &MoveToArea;
  return true;
}();
ZR_GLOBAL_MARK(ObjWorldSeam);

} // namespace Game
} // namespace ZR
