#pragma once
// The net world: which networked objects are near each other. The world's
// horizontal plane (x and z; y never counts) is cut into square areas kept
// in a sparse grid; every `Net::Obj` placed in a world lies in the area of
// its position, and keeps a list of the objects within `range` of it. The
// lists are symmetric (when A lists B, B lists A), hold nobody twice and
// never the object itself. A list is refreshed when its object has moved 3
// units since the last refresh, by looking only at the areas the range
// touches; a pair exactly at the range is linked, beyond it unlinked.
//
// An object enters the area of its position at its first move in a world,
// and stays in the area of its position from then on; without a world it
// is in no area. Net worlds are shared through the `Worlds` cache under a
// world folder's name. Everything here runs on the game's main thread.

#include "core/cache.h"
#include "core/cell_grid.h"
#include "core/mem_c.h"
#include "core/str.h"
#include "core/uid.h"
#include "math/vec.h"

namespace ZR {

class File;

// What the net world needs of the world settings, whose record belongs to
// the world library built later. That library fills the seam with a load of
// a "Settings" file that hands back its area size (and releases whatever
// else the record holds at once). Unset, loading fails: a net world then
// keeps its default area size.
struct WorldSettingsHooks {
  Bool (*loadAreaSize)(const Str& file, Flt& area_size) = nullptr;  // false when the settings do not load
};
extern WorldSettingsHooks WorldSettingsHook;

namespace Net {

class Obj;

struct Area {
  Int x, y;            // grid coordinates
  Memc<Obj*> objects;  // whose position lies here; no duplicates

  Area(Int x, Int y) : x(x), y(y) {}
  virtual ~Area() = default;
};

class World {
 public:
  CellGrid<Area> areas;  // created on demand, kept when they empty; the grid's user is the world
  Flt area_size = 32;    // edge of an area, world units
  Flt range = 64;        // neighbour range
  Flt range2 = 64 * 64;  // every distance test compares squares with it
  Str name;              // as loaded
  Str path;              // data folder, ending with a separator
  UID id;                // the name read as an id's file-name form; zero when it is none

  World();
  // Every object must have left the world before (setWorld elsewhere or null).
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Takes the folder name (its "Game" subfolder when there is one) and the
  // settings' area size, never below EPS. Always succeeds.
  Bool load(const Str& name);

  IntVec2 areaXY(Flt x, Flt z) const;  // the area holding a horizontal position
};

// A neighbour entry: value is 0 when the link is made and is the owner's to use.
struct Neighbour {
  Int value;
  Obj* other;
};

class Obj {
 public:
  Obj();
  virtual ~Obj();  // leaves its area and unlinks its neighbours, so nothing points at it afterwards

  virtual const Vec& pos() const { return _pos; }
  // The move: the area follows the position; a move of 3 units from the
  // last refresh position refreshes the neighbours.
  virtual void pos(const Vec& pos);
  // Hooks for subclasses, called once per link made or removed.
  virtual void neighbourRemoved(Obj& other) {}
  virtual void neighbourAdded(Obj& other) {}

  // Leaves the area, unlinks every neighbour, then takes the world (null
  // for none) and moves to pos.
  void setWorld(World* world, const Vec& pos);
  void leaveArea();  // the area stays in the grid, even when it empties
  void updateNeighbours();
  // The world's name (a File string, or with names an index into that
  // table) and 12 position bytes. The world is taken from `Worlds` (loaded
  // when absent, kept for good); a name that leads out of the data (a full
  // path, a ".." step) gives no world. Area, neighbours and refresh position
  // are left as they are. The result is the File's ok flag.
  Bool load(File& f, const Memc<Str>* names = nullptr);

  const Vec& refreshPos() const { return _refresh_pos; }
  Area* area() const { return _area; }
  World* world() const { return _world; }
  const Memc<Neighbour>& neighbours() const { return _neighbours; }

 private:
  friend void Link(Obj& a, Obj& b);
  friend void Unlink(Obj& a, Obj& b);

  Vec _pos{0, 0, 0};
  Vec _refresh_pos{0, 0, 0};
  Area* _area = nullptr;
  World* _world = nullptr;  // not a counted reference
  Memc<Neighbour> _neighbours;

  void enterArea();  // the area of the position, made when missing
  Int find(const Obj& other) const;  // last entry holding other, -1 when none
};

// Makes a and b neighbours (nothing for the same object or an existing
// pair), then calls a's neighbourAdded, then b's.
void Link(Obj& a, Obj& b);
// Removes the pair (nothing when it is none), then calls a's
// neighbourRemoved, then b's.
void Unlink(Obj& a, Obj& b);

} // namespace Net

// The net worlds, by world folder name ("World", 64 per block).
extern Cache<Net::World> Worlds;

} // namespace ZR
