#include "world/game/world.h"
#include "core/global_order.h"

#include <cmath>
#include <string>

#include "app/application.h"
#include "core/chunk.h"
#include "core/exit.h"
#include "core/fs.h"
#include "core/time.h"
#include "core/util.h"
#include "graphics/display.h"
#include "math/geometry.h"
#include "renderer/water.h"
#include "world/path/area_path.h"
#include "world/path/path_mesh.h"
#include "world/physics/physics.h"

namespace ZR {

// Sections: minimap | world | loading | area pass | transitions | update | lookups

Game::World World ZR_GLOBAL(World);
ZR_GLOBAL_MARK(World);

Str AreaKeyText(const IntVec2& key) {
  Str s;
  s += key.x;
  s += u", ";
  s += key.y;
  return s;
}

/******************************************************************************/
// Minimap

static Int CompareKey(const IntVec2& a, const IntVec2& b) {
  if (a.y != b.y) return a.y < b.y ? -1 : 1;
  if (a.x != b.x) return a.x < b.x ? -1 : 1;
  return 0;
}

// Every requested key gets an element; its image loads when the minimap has
// a folder (an image that does not load stays empty).
static Bool LoadMiniMapImage(Image& image, const IntVec2& key, Ptr user) {
  const MiniMap& map = *static_cast<const MiniMap*>(user);
  if (map.folder.is()) image.load(map.folder + u"/" + AreaKeyText(key));
  return true;
}

MiniMap::MiniMap() : images(&CompareKey, &LoadMiniMapImage, this) {}

void MiniMap::del() {
  images.del();
  areasPerImage = 0;
  second = 0;
  areaSize = 0;
  folder.del();
  id.zero();
}

Bool MiniMap::loadSettings(File& f) {
  UInt version = f.getVarUInt();
  f.get(areasPerImage);
  f.get(second);
  f.get(areaSize);
  if (f.ok() && version == 0) return true;
  areasPerImage = 0;
  second = 0;
  areaSize = 0;
  return false;
}

Bool MiniMap::load(const Str& name) {
  del();
  if (!name.is()) return true;
  folder = name;
  folder.tailSlash(false);
  if (!DecodeFileName(folder(), id)) id.zero();
  File f;
  if (f.readTry((folder + u"/Settings")()) && loadSettings(f)) return true;
  del();
  return false;
}

Bool MiniMap::load(const UID& id) { return load(id.valid() ? id.asFileName() : Str()); }

WorldLock::WorldLock(Mutex& world_lock) : lock_(world_lock) {
  Int display = (DisplayLock.owned() && !lock_.owned()) ? DisplayLock.unlockAll() : 0;
  lock_.lock();
  DisplayLock.relock(display);
}

namespace Game {

/******************************************************************************/
// World

static void NewArea(CellGrid<Area>::Cell& cell, const IntVec2& xy, Ptr) { cell.value(new Area(xy)); }
static void DelArea(CellGrid<Area>::Cell& cell) {
  delete cell.value();
  cell.value(nullptr);
}

static Bool LoaderFunc(Thread& thread) {
  World& world = *static_cast<World*>(thread.user);
  world.loaderWake.wait();
  if (thread.wantStop()) return false;
  world.loadQueued();
  return true;
}

// The loader's end: the queue emptied, the thread woken to see it asked to
// stop, and joined.
static void EndLoader(World& world) {
  world.loader.stop();
  {
    WorldLock locker(world.lock);
    world.loadQueue.clear();
  }
  world.loaderWake.signal();
  world.loader.wait();
  world.loader.del();
}

World::World() : areas(&NewArea, &DelArea) { computeRadius(); }

World::~World() {
  EndLoader(*this);
  del(false);
  releaseKeepLists();
}

World& World::setRange(Flt r) {
  if (!Equal(r, range)) {
    range = r;
    computeRadius();
  }
  return *this;
}

World& World::setObjType(ObjMap& container, Int type, const std::type_info& identity) {
  if (type < 0) return *this;
  WorldLock locker(lock);
  if (type >= objClasses.elms()) objClasses.setNumZero(type + 1);
  objClasses[type].type = &identity;
  objClasses[type].map = &container;
  return *this;
}

Int World::objTypeIndex(Obj& obj) {
  const std::type_info& type = typeid(obj);
  if (InRange(obj.classIndex, objClasses.elms()) && objClasses[obj.classIndex].type &&
      *objClasses[obj.classIndex].type == type)
    return obj.classIndex;
  for (Int i = objClasses.elms() - 1; i >= 0; i--)
    if (objClasses[i].type && *objClasses[i].type == type) return obj.classIndex = i;
  return -1;
}

ObjMap* World::objMap(Int type_index) const {
  return InRange(type_index, objClasses.elms()) ? objClasses[type_index].map : nullptr;
}

// The radius in areas and the squared limits of the three bands. A range
// so far beyond the area size that the radius would not fit an Int is cut
// to one that the coverage check then refuses.
void World::computeRadius() {
  Int old = radius;
  Flt r = range / settings.areaSize + 2.2f;
  radius = Int(Mid(r, 0.0f, 1e6f));
  Flt active = Flt(radius) + 0.5f;
  radiusActive2 = Int(active * active + 0.5f);
  Dbl s = std::sqrt(2.0);
  Dbl created = radius + 0.5 + s, loaded = radius + 1.5 + s;
  radiusCreated2 = Int(created * created + 0.5);
  radiusLoaded2 = Int(loaded * loaded + 0.5);
  if (centreSet && radius != old) areaPass();
}

/******************************************************************************/
// Loading

World& World::New(const Str& world_name) {
  if (!NewTry(world_name)) {
    Str text = LanguageText(Str(u"Can't load world "), LANG_POLISH, Str(u"Nie można wczytać świata "));
    Exit(text + u"\"" + world_name + u"\".");
  }
  return *this;
}

World& World::New(const UID& world_id) { return New(world_id.valid() ? world_id.asFileName() : Str()); }

Bool World::NewTry(const Str& world_name) {
  del(false);
  if (!world_name.is()) return true;
  WorldLock locker(lock);
  if (!FileExists(world_name)) {
    del(false);
    return false;
  }
  if (!DecodeFileName(world_name(), id)) id.zero();
  name = world_name;
  path = world_name;
  path.tailSlash(true);
  settings.reset();
  // An area size that is not a positive number would divide every position
  // by zero (or flip the grid): such settings do not load.
  if (!settings.load(path + u"Settings", nullptr) || !(settings.areaSize > 0 && std::isfinite(settings.areaSize))) {
    del(false);
    return false;
  }
  computeRadius();
  if (!pathWorld.create(settings.areaSize)) Exit(u"Can't initialize PathWorld");
  miniMap.load(name);
  if (!loader.created()) loader.create(&LoaderFunc, this, 0);
  return true;
}

void World::del(Bool release_kept) {
  if (!is()) {
    if (release_kept) releaseKeepLists();
    return;
  }
  WorldLock locker(lock);
  Bool installed = false;
  if (release_kept) {
    releaseKeepLists();
  } else if (keepListsEmpty()) {
    installKeepLists(true);
    installed = true;
  }
  relink();
  areas.funcAll([](CellGrid<Area>::Cell& cell, Ptr user) {
    Area* area = cell.value();
    if (area && area->state != AREA_UNLOADED) static_cast<World*>(user)->unload(*area);
  }, this);
  for (ObjClass& c : objClasses)
    if (c.map) c.map->clear();
  activeRect = loadedRect = RectI(0, 0, -1, -1);
  rowSpans.del();
  for (Memc<Area*>* list : {&activeAreas, &inactiveAreas, &loadedAreas, &loadQueue, &visibleAreas, &shadowAreas,
                            &spareAreas[0], &spareAreas[1]})
    list->del();
  createdObjects.del();
  pathWorld.del();
  areas.setFastRect<RectI>(nullptr);
  areas.del();
  pathGraph.pathNodes.del();
  pathGraph.pathNeighbours.del();
  miniMap.del();
  settings.reset();
  id.zero();
  name.del();
  path.del();
  centre.zero();
  centreArea.zero();
  centreSet = false;
  if (installed) installKeepLists(false);
  Time.skipUpdate(1);
}

// Keep lists: while the world unloads, the first release of each resource
// keeps one reference, so that the next world takes it without a reload.
void World::installKeepLists(Bool on) {
  WaterMaterials.setKeepList(on ? &keepWaterMaterials : nullptr);
  Materials.setKeepList(on ? &keepMaterials : nullptr);
  PhysBodies.setKeepList(on ? &keepPhysBodies : nullptr);
  Meshes.setKeepList(on ? &keepMeshes : nullptr);
  Objects.setKeepList(on ? &keepObjects : nullptr);
  Environments.setKeepList(on ? &keepEnvironments : nullptr);
}

template <typename T> static void ReleaseKept(Cache<T>& cache, Memc<T*>& list) {
  if (!list.elms()) return;
  cache.lock();
  for (T* e : list) cache.decRef(e);
  list.clear();
  cache.unlock();
}

void World::releaseKeepLists() {
  ReleaseKept(WaterMaterials, keepWaterMaterials);
  ReleaseKept(Materials, keepMaterials);
  ReleaseKept(PhysBodies, keepPhysBodies);
  ReleaseKept(Meshes, keepMeshes);
  ReleaseKept(Objects, keepObjects);
  ReleaseKept(Environments, keepEnvironments);
}

Bool World::keepListsEmpty() const {
  return !keepWaterMaterials.elms() && !keepMaterials.elms() && !keepPhysBodies.elms() && !keepMeshes.elms() &&
         !keepObjects.elms() && !keepEnvironments.elms();
}

/******************************************************************************/
// Area pass

Int World::target(const IntVec2& key) const {
  Long dx = Long(key.x) - centreArea.x, dy = Long(key.y) - centreArea.y;
  Long d2 = dx * dx + dy * dy;
  if (d2 <= radiusActive2) return AREA_ACTIVE;
  if (d2 <= radiusCreated2) return AREA_INACTIVE;
  if (d2 <= radiusLoaded2) return AREA_LOADED;
  return AREA_UNLOADED;
}

// The caches whose releases wait while a pass reads files, so that an area
// going out and another coming in may share what they use.
static void HoldCaches(Bool on) {
  auto hold = [on](_Cache& c) { on ? c.delayRemoveInc() : c.delayRemoveDec(); };
  hold(Environments);
  hold(Objects);
  hold(Meshes);
  hold(PhysBodies);
  hold(WaterMaterials);
  hold(Materials);
  hold(Images);
}

void World::areaPass() {
  if (!is()) return;
  RectI r(centreArea.x - radius - 1, centreArea.y - radius - 1, centreArea.x + radius + 1, centreArea.y + radius + 1);
  {
    WorldLock locker(lock);
    areasToLoad = 0;
    for (Int y = r.min.y; y <= r.max.y; y++)
      for (Int x = r.min.x; x <= r.max.x; x++) {
        IntVec2 key(x, y);
        Area* area = areas.get(key)->value();
        Int t = target(key);
        if ((t == AREA_ACTIVE || t == AREA_INACTIVE) && area->state <= AREA_LOADED) areasToLoad++;
      }
    relink();
    Bool hold = areasToLoad > 0;
    if (hold) HoldCaches(true);
    // Each list from its last element: an area that leaves the list is
    // replaced by the last one, which was already visited.
    for (Memc<Area*>* list : {&activeAreas, &inactiveAreas, &loadedAreas})
      for (Int i = list->elms() - 1; i >= 0; i--)
        if (i < list->elms()) applyTarget(*(*list)[i], target((*list)[i]->key));
    for (Int y = r.min.y; y <= r.max.y; y++)
      for (Int x = r.min.x; x <= r.max.x; x++) {
        Area* area = areas.get(IntVec2(x, y))->value();
        applyTarget(*area, target(area->key));
      }
    if (hold) HoldCaches(false);

    r = RectI(r.min.x - 1, r.min.y - 1, r.max.x + 1, r.max.y + 1);
    loadQueue.clear();
    for (Int y = r.min.y; y <= r.max.y; y++)
      for (Int x = r.min.x; x <= r.max.x; x++) {
        Area* area = areas.get(IntVec2(x, y))->value();
        if (area->state == AREA_UNLOADED && target(area->key) == AREA_LOADED) loadQueue.New() = area;
      }
    if (loadQueue.elms()) loaderWake.signal();
  }
  updateRects();
  updatePathGraph();

  if (miniMap.areasPerImage > 0) {
    Flt inv = 1.0f / miniMap.areasPerImage;
    IntVec2 lo(Int(std::floor(r.min.x * inv)), Int(std::floor(r.min.y * inv)));
    IntVec2 hi(Int(std::floor(r.max.x * inv)), Int(std::floor(r.max.y * inv)));
    for (Int i = miniMap.images.elms() - 1; i >= 0; i--) {
      const IntVec2& k = miniMap.images.key(i);
      if (k.x < lo.x || k.y < lo.y || k.x > hi.x || k.y > hi.y) miniMap.images.remove(i);
    }
  }
  releaseKeepLists();
}

// The loader holds no DisplayLock of its own (reading an area takes it only
// inside the caches), so it takes the world's lock plainly.
void World::loadQueued() {
  lock.lock();
  while (loadQueue.elms()) {
    Area* area = loadQueue.last();
    loadQueue.removeLast();
    if (area->state == AREA_UNLOADED) readData(*area, true);
    lock.unlock();  // the main thread waits for at most one area
    lock.lock();
  }
  lock.unlock();
}

void World::setRects(const RectI& active, const RectI& loaded) {
  Int w = loaded.max.x - loaded.min.x, h = loaded.max.y - loaded.min.y;
  if (w >= 0x4000 || h >= 0x4000) {
    Str text = u"Loaded 'Game.Area' coverage exceeds allowed memory limits!\nLoaded Area coordinates:\nMin: ";
    text += AreaKeyText(loaded.min);
    text += u", Max: ";
    text += AreaKeyText(loaded.max);
    text += u"\nWidth: ";
    text += w;
    text += u", Height: ";
    text += h;
    text += u"\nTotal Areas: ";
    text += std::to_string(Long(w) * h).c_str();
    Exit(text);
  }
  WorldLock locker(lock);
  activeRect = active;
  loadedRect = loaded;
  areas.setFastRect(&loadedRect);
  rowSpans.setNum(activeRect.max.y - activeRect.min.y + 3);
}

void World::updateRects() {
  RectI active(centreArea.x - radius, centreArea.y - radius, centreArea.x + radius, centreArea.y + radius);
  setRects(active, RectI(active.min.x - 2, active.min.y - 2, active.max.x + 2, active.max.y + 2));
}

void World::updatePathGraph() {
  WorldLock locker(lock);
  Memc<PathGraphArea> list;
  for (Area* a : activeAreas)
    list.New() = PathGraphArea{a->key, a->data ? &a->data->pathNode : nullptr, a->data ? a->data->areaPath : nullptr};
  pathGraph.update(list.data(), list.elms(), settings.pathRes);
}

/******************************************************************************/
// Transitions

Memc<Area*>* World::listOf(Int state) {
  switch (state) {
    case AREA_LOADED: return &loadedAreas;
    case AREA_INACTIVE: return &inactiveAreas;
    case AREA_ACTIVE: return &activeAreas;
    default: return nullptr;
  }
}

void World::setState(Area& area, Int state) {
  if (Memc<Area*>* from = listOf(area.state))
    for (Int i = from->elms() - 1; i >= 0; i--)
      if ((*from)[i] == &area) {
        from->remove(i);
        break;
      }
  if (Memc<Area*>* to = listOf(state)) to->New() = &area;
  area.state = state;
}

void World::applyTarget(Area& area, Int t) {
  if (stopAreas) return;
  switch (t) {
    case AREA_UNLOADED:
      if (area.state != AREA_UNLOADED) unload(area);
      break;
    case AREA_LOADED:
      if (area.state >= AREA_INACTIVE) dropToLoaded(area);
      break;
    case AREA_INACTIVE:
      if (area.state <= AREA_LOADED) create(area, false);
      else if (area.state == AREA_ACTIVE) deactivate(area);
      break;
    case AREA_ACTIVE:
      if (area.state <= AREA_LOADED) create(area, true);
      else if (area.state == AREA_INACTIVE) activate(area);
      break;
  }
}

void World::readData(Area& area, Bool) {
  File f;
  if (f.readTry((path + u"Area/" + AreaKeyText(area.key))())) {
    area.data = newData ? newData() : new Area::Data;
    area.data->area = &area;
    area.data->load(f);
  }
  setState(area, AREA_LOADED);
}

// Saved objects name their type by its name (version 0) or its id's
// file-name form (version 1).
static Int SavedType(const Str& name, UInt version) {
  if (version == 0) return ObjType.find(name());
  UID id;
  return (version == 1 && DecodeFileName(name(), id)) ? ObjType.find(id) : -1;
}

Int World::restoreObjects(Area& area, Bool active) {
  Int made = 0;
  File& saved = area.objectFile;
  saved.pos(0);
  {
    ChunkedFileReader reader;
    if (saved.size() && reader.open(saved))
      while (File* c = reader.next()) {
        Int type = SavedType(reader.name(), reader.version());
        if (type >= 0 && objFromFile(area, active, type, *c)) made++;
      }
  }
  area.clearObjectFile();
  return made;
}

void World::create(Area& area, Bool active) {
  if (area.state == AREA_UNLOADED) readData(area, false);
  if (Area::Data* data = area.data)
    for (Int i = data->objects.elms() - 1; i >= 0; i--) {
      AreaRecord& r = data->objects[i];
      if (r.object.placement != Placement::WorldObject) continue;
      Bool constant = (r.object.flags & Object::Constant) != 0;
      if (!area.createdBefore || constant) objFromRecord(area, active, r.object, r.id, constant);
    }
  restoreObjects(area, active);
  setState(area, active ? AREA_ACTIVE : AREA_INACTIVE);
  if (Area::Data* data = area.data) {
    buildActors(area);
    if (pathWorld.created()) pathWorld.set(data->pathMesh, area.key);
    data->created();
    active ? data->activated() : data->deactivated();
  }
  area.createdBefore = true;
  if (areasToLoad) loadProgress = Mid(loadProgress + 1.0f / areasToLoad, 0.0f, 1.0f);
  Time.skipUpdate(1);
}

// Static actors in group 31: the area's body, each single whose base has a
// body, and each instance of a group with a body, placed at its matrix with
// normalised axes and scaled by their lengths.
void World::buildActors(Area& area) {
  Area::Data& d = *area.data;
  auto place = [](Actor& actor, const PhysBody& body, const Matrix& m) {
    if (!actor.createTry(body, 0, m.axisLengths())) return;
    Matrix n = m;
    n.normalize();
    actor.matrix(n).group(31);
  };
  if (d.phys.parts.elms() && d.actor.createTry(d.phys, 0)) d.actor.group(31);
  for (AreaSingle& s : d.singles)
    if (s.base && s.base->phys) place(s.actor, *s.base->phys, s.matrix);
  for (AreaGroup& g : d.groups)
    if (g.body)
      for (AreaInstance& i : g.instances) place(i.actor, *g.body, i.matrix);
}

void World::activate(Area& area) {
  for (Int i = area.objects.elms() - 1; i >= 0; i--)
    if (i < area.objects.elms()) area.objects[i]->enable();
  setState(area, AREA_ACTIVE);
  if (area.data) area.data->activated();
}

void World::deactivate(Area& area) {
  for (Int i = area.objects.elms() - 1; i >= 0; i--)
    if (i < area.objects.elms()) area.objects[i]->disable();
  setState(area, AREA_INACTIVE);
  if (area.data) area.data->deactivated();
}

void World::dropToLoaded(Area& area) {
  if (area.data) {
    area.data->unloading();
    area.data->delActors();
  }
  saveDynamic(area);
  if (pathWorld.created()) pathWorld.set(nullptr, area.key);
  removeObjects(area);
  setState(area, AREA_LOADED);
}

void World::unload(Area& area) {
  if (area.state >= AREA_INACTIVE) saveDynamic(area);
  if (pathWorld.created()) pathWorld.set(nullptr, area.key);
  if (area.data && area.data->modified()) {
    File f;
    f.writeMem();
    if (area.data->save(f)) {
      Str folder = path + u"Area/";
      if (!FileExistsStd(folder)) CreateDirs(folder);
      f.pos(0);
      SafeOverwrite(f, folder + AreaKeyText(area.key));  // a failed write keeps the old file
    }
  }
  delete area.data;
  area.data = nullptr;
  removeObjects(area);
  setState(area, AREA_UNLOADED);
}

void World::saveDynamic(Area& area) {
  area.clearObjectFile();
  for (Obj* o : area.objects)
    if (!o->constant && o->canBeSaved()) area.saveObject(*o);
}

void World::removeObjects(Area& area) {
  for (Int i = area.objects.elms() - 1; i >= 0; i--) {
    if (i < area.objects.elms()) remove(*area.objects[i]);
  }
  area.objects.clear();
}

void World::relink() {
  for (Int c = objClasses.elms() - 1; c >= 0; c--)
    if (ObjMap* map = objClasses[c].map)
      for (Int i = map->elms() - 1; i >= 0; i--)
        if (i < map->elms()) relink((*map)[i]);
}

/******************************************************************************/
// Update

void World::update(const Vec2& c) {
  updateStamp++;
  stopAreas = false;
  loadProgress = 0;
  if (is()) {
    Flt size = settings.areaSize;
    if (!centreSet || Max(std::fabs(c.x - centre.x), std::fabs(c.y - centre.y)) > size) {
      IntVec2 key = areaKey(c);
      if (!centreSet || key != centreArea) {
        centre = c;
        centreArea = key;
        centreSet = true;
        areaPass();
      }
    }
  }
  if (createdObjects.elms()) {
    for (Memc<Area*>* list : {&activeAreas, &inactiveAreas})
      for (Int a = list->elms() - 1; a >= 0; a--) {
        Area& area = *(*list)[a];
        for (Int i = area.objects.elms() - 1; i >= 0; i--)
          if (i < area.objects.elms()) area.objects[i]->objectsCreated();
      }
    createdObjects.clear();
  }
  if (Physics.created()) {
    Physics.stopSimulation();
    Physics.startSimulation(Time.d());
  }
  Display.updateBend();
  updateObjects();
}

// Inline in the update walk, the one caller besides itself.
inline void World::updateObject(Obj& obj) {
  if (obj.updateStamp == updateStamp) return;
  obj.updateStamp = updateStamp;
  Obj* dep = obj.updateBefore();
  if (dep && dep->updateStamp != updateStamp && dep->area && dep->area->state == AREA_ACTIVE) {
    UID id = obj.id;
    updateObject(*dep);
    if (obj.id != id) return;  // replaced (deleted) during its dependency's update
  }
  if (!obj.update()) remove(obj);
}

// Every object lives in an inactive or an active area, so walking those
// lists re-links them all. The inactive ones go first, so that an object
// that left an inactive area for an active one is updated this frame; then
// each object of the active areas is re-linked and, while its area is still
// active, updated, in one walk. Removals and moves shorten a list during
// its walk (its last entry, one already visited, takes the free place): the
// index is clamped to the count after each object.
void World::updateObjects() {
  for (Int a = inactiveAreas.elms() - 1; a >= 0; a--) {
    Memc<Obj*>& list = inactiveAreas[a]->objects;
    for (Int i = list.elms(); (i = Min(i, list.elms()) - 1) >= 0;) relink(*list[i]);
  }
  for (Int a = 0; a < activeAreas.elms(); a++) {
    Area& area = *activeAreas[a];
    Memc<Obj*>& list = area.objects;
    for (Int i = list.elms(); (i = Min(i, list.elms()) - 1) >= 0;) {
      Obj& o = *list[i];
      if (relink(o) && (o.area == &area || o.area->state == AREA_ACTIVE)) updateObject(o);
    }
  }
}

// False when the object left the world (deleted): its new area could not
// take it.
Bool World::relink(Obj& o) {
  if (o.updateArea()) return true;
  remove(o);
  return false;
}

void World::remove(Obj& o) {
  if (ObjMap* map = objMap(o.classIndex)) map->remove(o);
  else o.removeFromArea();
}

/******************************************************************************/
// Lookups

IntVec2 World::areaKey(const Vec2& xz) const {
  Flt inv = 1 / settings.areaSize;
  IntVec2 key(0, 0);
  AreaCoordinate(xz.x, inv, key.x);
  AreaCoordinate(xz.y, inv, key.y);
  return key;
}

Area* World::areaActive(const IntVec2& xy) const {
  if (xy.x < activeRect.min.x || xy.y < activeRect.min.y || xy.x > activeRect.max.x || xy.y > activeRect.max.y)
    return nullptr;
  auto* cell = areas.find(xy);
  Area* area = cell ? cell->value() : nullptr;
  return (area && area->state == AREA_ACTIVE) ? area : nullptr;
}

Area* World::areaLoaded(const Vec2& xz) const {
  Flt inv = 1 / settings.areaSize;
  IntVec2 key;
  if (!AreaCoordinate(xz.x, inv, key.x) || !AreaCoordinate(xz.y, inv, key.y)) return nullptr;
  if (key.x < loadedRect.min.x || key.y < loadedRect.min.y || key.x > loadedRect.max.x || key.y > loadedRect.max.y)
    return nullptr;
  auto* cell = areas.find(key);
  Area* area = cell ? cell->value() : nullptr;
  return (area && area->state != AREA_UNLOADED) ? area : nullptr;
}

Flt World::hmHeight(const Vec2& xz, Bool smooth) const {
  Area* area = areaLoaded(xz);
  return area ? area->hmHeight(xz, settings.areaSize, smooth) : 0;
}

const MaterialPtr& World::hmMaterial(const Vec2& xz) const {
  static const MaterialPtr none;
  Area* area = areaLoaded(xz);
  return area ? area->hmMaterial(xz, settings.areaSize) : none;
}

// The sea first: lakes lie above it, and below it every point is in the sea.
const WaterMaterial* World::waterUnder(const Vec& pos, Flt* depth) const {
  if (ZR::Water.draw) {
    Flt d = DistPointPlane(pos, ZR::Water.planePos, ZR::Water.planeNormal);
    if (d <= 0) {
      if (depth) *depth = -d;
      return &ZR::Water.material;
    }
  }
  Area* area = areaLoaded(Vec2(pos.x, pos.z));
  if (!area || !area->data) return nullptr;
  const Memc<WaterMesh>& waters = area->data->waters;
  for (Int i = waters.elms() - 1; i >= 0; i--)
    if (waters[i].under(pos, depth)) return waters[i].material ? waters[i].material() : &ZR::Water.material;
  return nullptr;
}

} // namespace Game

/******************************************************************************/
// The application's step

void InstallWorldSteps() {
  // Resources the world kept for a next world go too: nothing loads after
  // shut. The loader's thread goes first, joined before main returns.
  AppHook.delWorld = [] {
    EndLoader(World);
    World.del(true);
  };
  // A change of the renderer's type re-chooses the techniques of the areas'
  // baked meshes, which no mesh cache holds.
  DisplayHook.worldSetShader = [] { World.setShader(); };
}

} // namespace ZR
