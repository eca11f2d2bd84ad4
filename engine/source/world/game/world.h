#pragma once
// The streamed world: a named folder of area files and a "Settings" file,
// and the grid of areas (world/game/area.h) around a centre point. As the
// centre moves, each area is brought to the state of its band:
//   active    d2 <= radiusActive2   objects enabled and updated every frame
//   inactive  d2 <= radiusCreated2  objects and actors exist, disabled
//   loaded    d2 <= radiusLoaded2   data in memory, nothing created
//   unloaded  beyond                no data (the cell stays in the grid)
// d2 being the squared distance in areas from the centre's area. The area
// loader thread reads the files of the outer, data-only band ahead of need;
// the main thread reads only what it needs in the same frame.
//
// The world also holds the object-class table (object type number -> the
// container owning that class's objects, world/game/obj_map.h), updates the
// objects of the active areas every frame, answers ground height, ground
// material and water under a point, and draws its areas (world_draw.cpp).
//
// Locking: `lock` (recursive) guards the area grid, the area lists, the
// loader's queue and the object-class table. The loader holds it while it
// reads one area's data and releases it between two areas, so the main
// thread waits for at most one area read. Readers of those lists outside
// the world take it as well (`WorldLock`).
//
// Lock order, on every thread:
//
//   World.lock  ->  a cache's or map's lock  ->  DisplayLock
//
// (caches nest among themselves by what they load: an object's mesh, its
// materials, their images). DisplayLock is always the last one taken: no
// thread waits for World.lock, a cache or a map while it holds DisplayLock.
// The caches and maps hand DisplayLock over (release every level, take their
// own lock, take it back: core/cache.cpp, core/map.h) and `WorldLock` does
// the same for World.lock, so a main thread drawing under DisplayLock never
// waits for the loader, which may hold World.lock and a cache while it
// takes DisplayLock to make an image or a mesh's buffers. A wait that broke
// the order (DisplayLock held, World.lock wanted while the loader holds it
// and wants DisplayLock) would deadlock. The libraries' own locks (the GL
// driver's, libgcc's frame registration that its code generator takes inside
// a draw) come after DisplayLock; none calls back into us while it holds one.
//
// Sections: world | loading | area pass | transitions | update | lookups

#include <atomic>

#include "core/cache.h"
#include "core/cell_grid.h"
#include "core/map.h"
#include "core/thread.h"
#include "math/rect.h"
#include "world/game/area.h"
#include "world/game/obj_map.h"
#include "world/path/path_graph.h"
#include "world/path/path_world.h"
#include "world/world_settings.h"

namespace ZR {

// The minimap's images: one per square of `areasPerImage` areas, loaded on
// first request from the minimap's folder.
//
// File folder + "/Settings" (no magic):
//   var  version, 0
//   Int  areasPerImage
//   Int  second value (stored, not read)
//   Flt  areaSize
// World.lock (any world's `lock`) taken in the order above: a DisplayLock
// this thread holds is handed over while it waits (released, then taken
// back once the world's lock is held), so the scope runs with both. Inner
// levels (the thread holds the world already) wait for nothing.
class WorldLock {
 public:
  explicit WorldLock(Mutex& world_lock);
  ~WorldLock() { lock_.unlock(); }
  WorldLock(const WorldLock&) = delete;
  WorldLock& operator=(const WorldLock&) = delete;

 private:
  Mutex& lock_;
};

struct MiniMap {
  Int areasPerImage = 0;
  Int second = 0;
  Flt areaSize = 0;  // world units per area
  Str folder;        // without a trailing separator
  UID id;            // decoded from the folder's name; zero when it is no id form
  Map<IntVec2, Image> images;  // by image coordinates, loaded on request

  MiniMap();
  // Empties everything first; an empty name succeeds with nothing loaded,
  // a failed "Settings" read empties everything again and fails.
  Bool load(const Str& folder);
  Bool load(const UID& id);
  void del();
  Bool loadSettings(File& f);  // the values zeroed on failure
  Image* image(const IntVec2& xy) { return images.get(xy); }  // loaded on the first request
};

// An area's key as text: x and y in decimal joined by ", ".
Str AreaKeyText(const IntVec2& key);

namespace Game {

class World {
 public:
  struct ObjClass {
    const std::type_info* type = nullptr;
    ObjMap* map = nullptr;
  };
  struct RowSpan {
    Int minX, maxX;
  };

  MiniMap miniMap;
  UID id;              // decoded from the name; zero when it is no id form
  Str name;            // empty: no world
  Str path;            // name with a trailing separator
  Bool centreSet = false;
  std::atomic<Bool> stopAreas{false};  // a running area pass makes no further change
  Byte updateStamp = 0;
  std::atomic<Flt> loadProgress{0};    // 0..1 over the areas of the current pass
  Int areasToLoad = 0;
  Int radius = 5;
  Int radiusActive2 = 30, radiusCreated2 = 48, radiusLoaded2 = 63;
  Flt range = 100;
  Vec2 centre{0, 0};
  IntVec2 centreArea{0, 0};
  Memc<ObjClass> objClasses;  // by object type number
  Memc<Obj*> createdObjects;  // made from area data since the last created-pass
  Memc<RowSpan> rowSpans;     // per row of the visible-area search
  RectI activeRect{0, 0, -1, -1};
  RectI loadedRect{0, 0, -1, -1};
  Memc<Area*> activeAreas, inactiveAreas, loadedAreas, loadQueue;
  Memc<Area*> visibleAreas, shadowAreas, spareAreas[2];  // drawing (world_draw.cpp)
  CellGrid<Area> areas;
  PathWorld pathWorld;
  PathGraph pathGraph;
  WorldSettings settings;
  // Resources of the last unloaded world, kept until the next area pass.
  Memc<WaterMaterial*> keepWaterMaterials;
  Memc<Material*> keepMaterials;
  Memc<PhysBody*> keepPhysBodies;
  Memc<Mesh*> keepMeshes;
  Memc<Object*> keepObjects;
  Memc<Environment*> keepEnvironments;
  Mutex lock;
  Thread loader;
  ThreadEvent loaderWake;
  // Makes the data of an area being read; the base class unless a program
  // sets its own (a subclass with custom chunks).
  Area::Data* (*newData)() = nullptr;

  World();
  ~World();  // stops the loader, then unloads
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Loading. New ends the program when NewTry fails; an empty name unloads.
  World& New(const Str& name);
  World& New(const UID& id);
  Bool NewTry(const Str& name);
  void del(Bool release_kept = false);
  Bool is() const { return name.is(); }

  World& setRange(Flt range);
  World& setObjType(ObjMap& container, Int type, const std::type_info& identity);
  Int objTypeIndex(Obj& obj);
  ObjMap* objMap(Int type_index) const;

  // Once per frame with the player's (x, z).
  void update(const Vec2& centre);

  Area* areaActive(const IntVec2& xy) const;
  Area* areaLoaded(const Vec2& xz) const;  // the area under (x, z) inside loadedRect, not unloaded
  IntVec2 areaKey(const Vec2& xz) const;
  Flt hmHeight(const Vec2& xz, Bool smooth = true) const;
  const MaterialPtr& hmMaterial(const Vec2& xz) const;
  // The water pos lies in: the sea when pos is at or below its plane, else
  // the first lake or river of the area under pos (last to first). Its
  // material (the default one, `Water.material`, for the sea and for water
  // without its own), null when pos lies in none; depth receives how far
  // below the surface pos lies, for the sea as for lakes.
  const WaterMaterial* waterUnder(const Vec& pos, Flt* depth = nullptr) const;

  // Objects (world_objects.cpp).
  Obj* objCreate(Object& t, const Matrix& matrix, const UID* id = nullptr);
  Bool objFromRecord(Area& area, Bool active, Object& t, const UID& id, Bool constant);
  Bool objFromFile(Area& area, Bool active, Int type_index, File& f);
  Bool objMoveToArea(Area& area, Obj& obj, Int old_state);
  // The objects saved in the area's object file, made again (a chunk names
  // its type by name in version 0, by the id's file-name form in version
  // 1); the file is emptied. The number made.
  Int restoreObjects(Area& area, Bool active);

  // Drawing (world_draw.cpp).
  void updateVisibleAreas();
  void updateShadowAreas();
  void findVisibleAreas(Memc<Area*>& out, Bool ordered);
  void draw();  // by the renderer's mode: 16 solid, 5 overlays and decals, 10 shadows, 13 water
  void setShader();

  // The area pass, run by re-centring and by a change of radius.
  void areaPass();
  // The loader's body: reads the queued areas, the lock released between two.
  void loadQueued();
  // The active and loaded rectangles, the grid's direct-access rectangle and
  // the row spans; a loaded rectangle 16384 areas wide or high is fatal.
  void setRects(const RectI& active, const RectI& loaded);

 private:
  void drawWater();  // by the water's pass
  void computeRadius();
  Int target(const IntVec2& key) const;
  void applyTarget(Area& area, Int target);
  void readData(Area& area, Bool on_loader);
  void create(Area& area, Bool active);
  void activate(Area& area);
  void deactivate(Area& area);
  void dropToLoaded(Area& area);
  void unload(Area& area);
  void saveDynamic(Area& area);
  void removeObjects(Area& area);
  void setState(Area& area, Int state);  // out of its state's list, into the new one's
  Memc<Area*>* listOf(Int state);
  void buildActors(Area& area);
  void relink();          // every object of every class
  Bool relink(Obj& obj);  // false: it left the world (deleted)
  void remove(Obj& obj);  // deletes it through its class's container
  void updateRects();
  void updatePathGraph();
  void updateObjects();  // the re-link and update of every object, one walk
  void updateObject(Obj& obj);
  void installKeepLists(Bool on);
  void releaseKeepLists();
  Bool keepListsEmpty() const;
};

} // namespace Game

extern Game::World World;

// Sets the application's world step (AppHook.delWorld) to unload the world at
// shut, and the display's (DisplayHook.worldSetShader) to re-choose the
// areas' techniques after the renderer changed its type.
void InstallWorldSteps();

} // namespace ZR
