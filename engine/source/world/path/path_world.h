#pragma once
// PathWorld: the world's navigation mesh, one square tile per area, and the
// paths found on it. Areas register their `PathMesh` as they stream in
// (`set`) and leave as they go; characters ask for paths (`find`).
//
// Limits of the installed Detour: polygon references are 32 bits of salt,
// tile and polygon, so the mesh holds at most 2,048 tiles at once
// (`PathMaxTiles`) of at most 2,048 polygons each. Tiles are found by their
// coordinates, so any area key works; a 2,049th tile, or a tile of more
// polygons, is refused (its registration returns false, logged once).
//
// Obstacles are shapes in a pool (`obstacleAdd`, `obstacleRemove`); adding
// or removing one queues every registered tile its widened bounds overlap in
// `pending`, and the next `find` rebuilds them (path_mesh.h) first.
//
// Filters: four, including the polygons whose flags share a bit with 0, 1,
// 2 and 3. Everything runs on the thread of the world's update; the world
// takes no lock of its own.

#include "core/mem_c.h"
#include "core/mem_p.h"
#include "core/mem_x.h"
#include "world/path/path_mesh.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace ZR {

constexpr Int PathMaxTiles = 2048;
constexpr Int PathMaxPolys = 2048;
constexpr Int PathMaxPoints = 2048;  // of one path, and polygons searched along it

class PathWorld {
 public:
  Flt tileSize = 0;
  Flt agentRadius = 0, agentHeight = 0;  // from the first tile with data
  Memc<PathMesh::Tile*> pending;         // tiles to rebuild before the next query
  Memx<Shape> obstacles;

  PathWorld() = default;
  ~PathWorld() { del(); }
  PathWorld(const PathWorld&) = delete;
  PathWorld& operator=(const PathWorld&) = delete;

  // The mesh with its origin at (0, 0, 0) and square tiles of tile_size.
  // False when Detour refuses the set-up; allocation failures are fatal.
  Bool create(Flt tile_size);
  // Detaches every registered tile (world null) and frees everything.
  void del();
  Bool created() const { return _mesh != nullptr; }

  // Puts mesh's tile at xy, rebuilt against the obstacles first; replaces
  // the tile there (the other record leaves this world). Null mesh: the
  // coordinates are cleared. False for a mesh whose tile lies elsewhere and
  // when Detour refuses the tile.
  Bool set(PathMesh* mesh, const IntVec2& xy);

  // Rebuilds a tile against the obstacles that overlap it.
  void rebuild(PathMesh::Tile& tile);

  // The straight path from start to end, pending tiles rebuilt first: the
  // nearest polygons of start (within 1, 16, 1) and of end (within
  // end_extents) under the filter, the polygon path between them (at most
  // 2,048 polygons), the straight path along it. max_points between 1 and
  // 2,047 limits the points, else 2,048. filter: 0..3 (taken & 3). partial:
  // when end lies on no polygon reachable under the filter, the path ends at
  // the closest point of the last polygon reached (end's polygon is then
  // searched under filter 3). False, with path empty, when there is none,
  // and for an end that is not finite or lies past PathMaxCoordinate.
  Bool find(const Vec& start, const Vec& end, Memp<Vec> path, Int max_points = -1, Int filter = 1,
            Bool partial = false, const Vec& end_extents = Vec(1, 16, 1));

  // The pool keeps its obstacles in place: the pointer obstacleAdd returns
  // names the obstacle until its removal. Both queue the tiles it overlaps.
  const Shape* obstacleAdd(const Shape& shape);
  void obstacleRemove(const Shape* shape);

  Int tiles() const;  // registered tiles
  PathMesh::Tile* tileAt(const IntVec2& xy) const;  // the registered record there, or null

 private:
  friend struct PathMesh::Tile;

  Bool add(PathMesh::Tile* tile, const IntVec2& xy, Bool rebuild);  // the registration steps
  void remove(PathMesh::Tile& tile);  // out of the mesh and pending; world null
  Box widened(const Shape& shape) const;
  void queueOverlapped(const Shape& shape);
  template <typename F> void forEachTile(F f) const;

  dtNavMesh* _mesh = nullptr;
  dtNavMeshQuery* _query = nullptr;
  dtQueryFilter* _filters = nullptr;  // 4
  Bool _refusal_logged = false;
};

} // namespace ZR
