#include "app/net_world.h"
#include "core/global_order.h"

#include <climits>

#include "core/file.h"
#include "core/file_path.h"
#include "core/fs.h"
#include "math/rect.h"
#include "math/scalar.h"

namespace ZR {

WorldSettingsHooks WorldSettingsHook;

static Bool LoadWorld(Net::World& world, const Str& name) { return world.load(name); }

Cache<Net::World> Worlds ZR_GLOBAL(Worlds)("World", 64, LoadWorld);
ZR_GLOBAL_CACHE(Worlds);

namespace Net {

static constexpr Flt DefaultRange2 = 64 * 64;  // an object without a world is measured by the usual range

// Squared distance in the horizontal plane.
static Flt Dist2XZ(const Vec& a, const Vec& b) { return Sqr(a.x - b.x) + Sqr(a.z - b.z); }

/******************************************************************************/
// World.

static void CreateArea(CellGrid<Area>::Cell& cell, const IntVec2& xy, Ptr) { cell.value(new Area(xy.x, xy.y)); }
static void DeleteArea(CellGrid<Area>::Cell& cell) { delete cell.value(); }

World::World() : areas(CreateArea, DeleteArea, this) {}

World::~World() { areas.del(); }

// floor(v / area size), the division done as a multiplication by the
// reciprocal; positions beyond the Int range (and NaN) are held at its ends,
// where the grid has no cells.
static Int AreaCoord(Flt v, Flt inverse) {
  Long c = FloorI(Dbl(v * inverse));
  return Int(Mid<Long>(c, INT_MIN, INT_MAX));
}

IntVec2 World::areaXY(Flt x, Flt z) const {
  Flt inverse = 1 / area_size;
  return IntVec2(AreaCoord(x, inverse), AreaCoord(z, inverse));
}

Bool World::load(const Str& name) {
  if (!DecodeFileName(name(), id)) id.zero();
  this->name = name;
  path = name;
  path.tailSlash(true);
  if (FileExists(path + u"Game")) path += u"Game\\";
  Flt size;
  if (WorldSettingsHook.loadAreaSize && WorldSettingsHook.loadAreaSize(path + u"Settings", size))
    area_size = (size > EPS) ? size : EPS;  // also for NaN
  return true;
}

/******************************************************************************/
// Links.

Int Obj::find(const Obj& other) const {
  for (Int i = _neighbours.elms() - 1; i >= 0; i--)
    if (_neighbours[i].other == &other) return i;
  return -1;
}

void Link(Obj& a, Obj& b) {
  if (&a == &b || a.find(b) >= 0) return;
  a._neighbours.New() = Neighbour{0, &b};
  b._neighbours.New() = Neighbour{0, &a};
  a.neighbourAdded(b);
  b.neighbourAdded(a);
}

void Unlink(Obj& a, Obj& b) {
  if (&a == &b) return;
  Int i = a.find(b);
  if (i < 0) return;
  a._neighbours.remove(i);
  for (Int j = b._neighbours.elms() - 1; j >= 0; j--)
    if (b._neighbours[j].other == &a) b._neighbours.remove(j);
  a.neighbourRemoved(b);
  b.neighbourRemoved(a);
}

/******************************************************************************/
// Objects.

Obj::Obj() {}

Obj::~Obj() {
  leaveArea();
  while (_neighbours.elms()) Unlink(*this, *_neighbours.last().other);
}

void Obj::leaveArea() {
  if (!_area) return;
  Memc<Obj*>& list = _area->objects;
  for (Int i = list.elms() - 1; i >= 0; i--)
    if (list[i] == this) {
      list.remove(i);
      break;
    }
  _area = nullptr;
}

void Obj::setWorld(World* world, const Vec& pos) {
  leaveArea();
  while (_neighbours.elms()) Unlink(*this, *_neighbours.last().other);
  _world = world;
  this->pos(pos);
}

void Obj::enterArea() {
  IntVec2 xy = _world->areaXY(_pos.x, _pos.z);
  if (_area && _area->x == xy.x && _area->y == xy.y) return;
  CellGrid<Area>::Cell* cell = _world->areas.get(xy);
  leaveArea();
  if (!cell) return;  // beyond the grid's reach: in no area until it comes back
  _area = cell->value();
  _area->objects.include(this);
}

void Obj::pos(const Vec& pos) {
  _pos = pos;
  if (!_world) {
    leaveArea();
    _refresh_pos = _pos;
    return;
  }
  if (!_area) {  // the first move in a world places the object and finds its neighbours
    enterArea();
    _refresh_pos = _pos;
    updateNeighbours();
    return;
  }
  enterArea();
  if (Dist2XZ(_refresh_pos, _pos) >= 9) {
    _refresh_pos = _pos;
    updateNeighbours();
  }
}

namespace {
struct Gather {
  Obj* self;
  Flt range2;
};
} // namespace

static void LinkInArea(CellGrid<Area>::Cell& cell, Ptr user) {
  Gather& g = *static_cast<Gather*>(user);
  Memc<Obj*>& list = cell.value()->objects;
  const Vec& p = g.self->pos();
  for (Int i = list.elms() - 1; i >= 0; i--)
    if (i < list.elms() && Dist2XZ(list[i]->pos(), p) <= g.range2) Link(*g.self, *list[i]);
}

void Obj::updateNeighbours() {
  // The hooks may change the lists; indexes are checked against them again.
  for (Int i = _neighbours.elms() - 1; i >= 0; i--) {
    if (i >= _neighbours.elms()) continue;
    Obj& other = *_neighbours[i].other;
    if (Dist2XZ(other.pos(), pos()) > (_world ? _world->range2 : DefaultRange2)) Unlink(*this, other);
  }
  if (!_world) return;
  const Vec& p = pos();
  Flt r = _world->range;
  RectI rect(_world->areaXY(p.x - r, p.z - r), _world->areaXY(p.x + r, p.z + r));
  Gather g{this, _world->range2};
  _world->areas.func(rect, LinkInArea, &g);
}

// A world name from outside picks a folder of the data; it may not lead out
// of it, by a full path or by a ".." step.
static Bool InsideData(const Str& name) {
  if (IsFullPathDisk(name())) return false;
  for (CChar* part = name(); *part;) {
    CChar* end = part;
    while (*end && *end != '/' && *end != '\\') end++;
    if (end - part == 2 && part[0] == '.' && part[1] == '.') return false;
    part = *end ? end + 1 : end;
  }
  return true;
}

Bool Obj::load(File& f, const Memc<Str>* names) {
  Str name;
  if (names) {
    UInt i = f.getVarUInt();
    if (i < UInt(names->elms())) name = (*names)[Int(i)];
  } else {
    f.getStr(name);
  }
  _world = InsideData(name) ? Worlds.require(name(), nullptr, false) : nullptr;
  f.get(_pos);
  return f.ok();
}

} // namespace Net
} // namespace ZR
