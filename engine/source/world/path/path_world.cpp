// PathWorld: registration of tiles, obstacles and their rebuilds, paths.

#include "world/path/path_world.h"

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include "core/exit.h"
#include "core/log.h"
#include "core/mem_t.h"
#include "world/path/path_tile.h"

namespace ZR {

// Starts from an empty world by way of del, so it can be called again to change the tile size. On
// failure everything allocated here is released again.
Bool PathWorld::create(Flt tile_size) {
  del();
  _filters = new dtQueryFilter[4];
  for (UShort i = 0; i < 4; ++i) {
    // A polygon passes when it shares a flag with the filter. Built polygons carry 1, 2 or 0, so
    // filter 1 accepts the first kind, 2 the second, 3 both, and 0 accepts none.
    _filters[i].setIncludeFlags(i);
    _filters[i].setExcludeFlags(0);
  }
  _mesh = dtAllocNavMesh();
  _query = dtAllocNavMeshQuery();
  if (!_mesh || !_query) Exit("Out of Memory");
  dtNavMeshParams params;
  params.orig[0] = params.orig[1] = params.orig[2] = 0;
  params.tileWidth = params.tileHeight = tile_size;
  params.maxTiles = PathMaxTiles;
  params.maxPolys = PathMaxPolys;
  if (dtStatusFailed(_mesh->init(&params)) || dtStatusFailed(_query->init(_mesh, 4096))) {
    del();
    return false;
  }
  tileSize = tile_size;
  return true;
}

void PathWorld::del() {
  // Must come before the mesh is freed, because the walk reads the mesh's tile headers. The
  // records outlive the world and must not point back to it.
  forEachTile([](PathMesh::Tile& tile) { tile.world = nullptr; });
  pending.del();
  obstacles.del();
  dtFreeNavMeshQuery(_query);
  dtFreeNavMesh(_mesh);
  delete[] _filters;
  _query = nullptr;
  _mesh = nullptr;
  _filters = nullptr;
  tileSize = agentRadius = agentHeight = 0;
  _refusal_logged = false;
}

// Every registered record.
template <typename F> void PathWorld::forEachTile(F f) const {
  if (!_mesh) return;
  const dtNavMesh& mesh = *_mesh;
  for (Int i = 0; i < mesh.getMaxTiles(); ++i)
    if (const dtMeshTile* t = mesh.getTile(i); t->header)
      if (PathMesh::Tile* tile = PathMesh::Tile::Find(t->header->userId)) f(*tile);
}

Int PathWorld::tiles() const {
  Int n = 0;
  forEachTile([&](PathMesh::Tile&) { ++n; });
  return n;
}

PathMesh::Tile* PathWorld::tileAt(const IntVec2& xy) const {
  if (!_mesh) return nullptr;
  const dtMeshTile* t = _mesh->getTileAt(xy.x, xy.y, 0);
  return (t && t->header) ? PathMesh::Tile::Find(t->header->userId) : nullptr;
}

/******************************************************************************/
// Registration

Bool PathWorld::set(PathMesh* mesh, const IntVec2& xy) { return add(mesh ? &mesh->tile() : nullptr, xy, true); }

Bool PathWorld::add(PathMesh::Tile* tile, const IntVec2& xy, Bool rebuild) {
  if (!_mesh) return false;
  PathMesh::Tile* there = tileAt(xy);
  if (there && there == tile) return true;
  // The cell is emptied before the new tile is looked at, so a null or empty tile simply clears
  // it, and a refused one leaves it empty.
  if (there) remove(*there);
  if (!tile || !tile->data.elms()) return true;
  if (tile->x != xy.x || tile->y != xy.y) return false;
  // A record belongs to one world: two meshes must not both write its links.
  if (tile->world) tile->world->remove(*tile);
  // Zero means not yet known: the first tile sets the agent size by which widened grows obstacles.
  if (agentRadius == 0) {
    PathTileInfo info = PathTileInfoOf(tile->data);
    agentRadius = info.walkable_radius;
    agentHeight = info.walkable_height;
  }
  if (rebuild) {
    // The tile belongs to no world here, so build only makes the bytes and the registration
    // happens below. When build itself rejoins a world it passes rebuild as false, which keeps the
    // two from calling each other endlessly.
    this->rebuild(*tile);
    if (!tile->data.elms()) return false;  // its heightfield was damaged
  }
  // Detour works on the record's bytes in place (no ownership passes).
  const Mems<Byte>& bytes = tile->used();
  if (dtStatusFailed(_mesh->addTile(bytes.data(), bytes.elms(), 0, 0, nullptr))) {
    if (!_refusal_logged) {
      _refusal_logged = true;
      LogLine(Str("PathWorld: the path tile at ") + xy.x + ", " + xy.y + " was refused (at most " + PathMaxTiles +
              " tiles of at most " + PathMaxPolys + " polygons)");
    }
    return false;
  }
  // Set only once Detour holds the tile, since remove takes this pointer as proof of registration.
  tile->world = this;
  return true;
}

void PathWorld::remove(PathMesh::Tile& tile) {
  if (tile.world != this) return;
  if (dtTileRef ref = _mesh->getTileRefAt(tile.x, tile.y, 0)) {
    const dtMeshTile* t = _mesh->getTileByRef(ref);
    // The cell may hold another record, so the id is compared before anything is taken out.
    if (t && t->header && t->header->userId == tile.id) _mesh->removeTile(ref, nullptr, nullptr);
  }
  pending.exclude(&tile, true);
  tile.world = nullptr;
}

/******************************************************************************/
// Obstacles

Box PathWorld::widened(const Shape& shape) const {
  Box box(shape);
  box.extendX(agentRadius).extendZ(agentRadius);
  // An agent standing below an obstacle can still hit it with its head. With a height of 2, an
  // obstacle spanning y 3 to 4 blocks floors from 1 up to 4.
  box.min.y -= agentHeight;
  return box;
}

void PathWorld::rebuild(PathMesh::Tile& tile) {
  if (!tile.data.elms()) return;
  PathTileInfo info = PathTileInfoOf(tile.data);
  Memt<Shape, 32 * sizeof(Shape)> hits;
  for (Int i = 0; i < obstacles.elms(); ++i)
    if (Intersect(widened(obstacles[i]), info.box)) hits.New() = obstacles[i];
  // With no hits, build drops the obstacle variant and registers the stored tile again without
  // running Recast.
  tile.build(hits.data(), hits.elms(), info.walkable_radius, info.walkable_height, info.walkable_climb);
}

// Only marks tiles; the next find rebuilds them, so several obstacle changes in between share one
// rebuild per tile.
void PathWorld::queueOverlapped(const Shape& shape) {
  Box box = widened(shape);
  forEachTile([&](PathMesh::Tile& tile) {
    if (Intersect(box, PathTileInfoOf(tile.data).box)) pending.include(&tile);
  });
}

// The returned address identifies the obstacle for obstacleRemove.
const Shape* PathWorld::obstacleAdd(const Shape& shape) {
  Shape& s = obstacles.New();
  s = shape;
  queueOverlapped(s);
  return &s;
}

void PathWorld::obstacleRemove(const Shape* shape) {
  if (!shape || obstacles.validIndex(shape) < 0) return;
  // Queued before the removal, while shape still points at a live element.
  queueOverlapped(*shape);
  obstacles.removeData(shape, true);
}

/******************************************************************************/
// Paths

Bool PathWorld::find(const Vec& start, const Vec& end, Memp<Vec> path, Int max_points, Int filter, Bool partial,
                     const Vec& end_extents) {
  path.clear();
  // Detour would measure a point that is not a number, or too far out, against
  // nothing (and follow the edge it did not find).
  if (!_query || !PathPositionsFit(&start.x, 3) || !PathPositionsFit(&end.x, 3)) return false;
  if (pending.elms()) {
    Memt<PathMesh::Tile*> todo;  // a rebuild takes its tile out of pending
    todo.setNum(pending.elms());
    for (Int i = 0; i < pending.elms(); ++i) todo[i] = pending[i];
    pending.clear();
    // Each rebuild takes the tile out of the mesh and puts it back; one whose build fails stays
    // out.
    for (Int i = todo.elms() - 1; i >= 0; --i) rebuild(*todo[i]);
  }

  const dtQueryFilter& f = _filters[filter & 3];
  const float start_extents[3] = {1, 16, 1};
  dtPolyRef start_poly = 0, end_poly = 0;
  float start_pos[3], end_pos[3];
  // Finding nothing within the extents is still a success to Detour, with a zero reference, so
  // both are tested.
  if (dtStatusFailed(_query->findNearestPoly(&start.x, start_extents, &f, &start_poly, start_pos)) || !start_poly)
    return false;
  // A partial path may aim at ground the chosen filter excludes, so the end is looked up with
  // filter 3 while the search keeps to f.
  if (dtStatusFailed(_query->findNearestPoly(&end.x, &end_extents.x, partial ? &_filters[3] : &f, &end_poly,
                                             end_pos)) ||
      !end_poly)
    return false;

  dtPolyRef polys[PathMaxPoints];
  Int poly_count = 0;
  _query->findPath(start_poly, end_poly, start_pos, end_pos, &f, polys, &poly_count, PathMaxPoints);
  if (poly_count <= 0) return false;
  // Without a full route Detour returns the corridor to the polygon it got nearest to the end; a
  // corridor too long for the array is also cut short. The end then moves onto that last polygon.
  if (polys[poly_count - 1] != end_poly) {
    if (!partial) return false;
    _query->closestPointOnPoly(polys[poly_count - 1], &end.x, end_pos, nullptr);
  }

  // Zero, negative or too large limits fall back to PathMaxPoints.
  Int max = (max_points >= 1 && max_points < PathMaxPoints) ? max_points : PathMaxPoints;
  Memt<Vec, PathMaxPoints * sizeof(Vec)> points;
  points.setNum(max);
  Int count = 0;
  // Running out of room is not a failure here: the path then holds the first max corners.
  if (dtStatusFailed(_query->findStraightPath(start_pos, end_pos, polys, poly_count, &points[0].x, nullptr, nullptr,
                                              &count, max, 0)))
    return false;
  path.setNum(count);
  for (Int i = 0; i < count; ++i) path[i] = points[i];
  return true;
}

} // namespace ZR
