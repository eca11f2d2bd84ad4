#pragma once
// Our writer of path data, for tests, benchmarks and fuzz seeds.
//
// The engine gets its compact heightfields ready-built: here triangles are
// rasterised (by Recast) into the heightfield of one tile, its walkable
// spans carrying the triangles' areas (1 and 2; 0 is solid and never
// walked) and eroded by the agent's radius. A tile is built from it by plain
// Recast and Detour calls, the same steps the engine's build takes, with no
// engine code in between, so its bytes and paths are the reference for
// ours. The stored forms (tile, heightfield record, "PathMesh" save data,
// "AreaPath" chunk bodies) are written byte by byte from their layouts.
// AreaPath grids come from walkable cells: regions are 4-connected cells
// inside square blocks, linked where they touch.

#include <functional>

#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include "core/mem_c.h"
#include "math/box.h"
#include "world/path/area_path.h"
#include "world/path/path_heightfield.h"

namespace ZR {

class File;

struct NavTriangle {
  Vec p[3];
  Byte area;  // 1 or 2 walkable, 0 solid
};

struct NavAgent {
  Flt radius = 0.5f, height = 2, climb = 0.5f;
};

struct NavSettings {
  Flt cs = 0.5f, ch = 0.2f;  // cell size and height
  Flt tile_size = 32;
  NavAgent agent;
};

// Geometry: a flat quad (corners in order) and a box whose top has the given
// area and whose sides are solid.
void NavAddQuad(Memc<NavTriangle>& tris, const Vec& a, const Vec& b, const Vec& c, const Vec& d, Byte area);
void NavAddBox(Memc<NavTriangle>& tris, const Box& box, Byte top_area);

// Cells of the border around a tile, as the build takes it: ceil(radius / cs) + 3.
Int NavBorderCells(Flt radius, Flt cs);

// The compact heightfield of tile xy: the triangles over the tile widened
// by its border, the agent's height and climb filters, eroded by its radius.
Bool NavRasterise(const Memc<NavTriangle>& tris, const NavSettings& s, const IntVec2& xy, PathHeightfield& chf);

// The plain build: a working copy of chf, mark on it (obstacles), then
// Recast's distance field, regions, contours and polygon mesh and Detour's
// tile creation, as the engine makes them. held: the tile in Detour's own
// layout; false when a step fails or no polygon results. polys (optional)
// receives the polygon mesh (free it with rcFreePolyMesh).
using NavMark = std::function<void(rcContext& ctx, rcCompactHeightfield& chf)>;
Bool NavBuildTile(const PathHeightfield& chf, const NavAgent& agent, const IntVec2& xy, UInt user_id,
                  Memc<Byte>& held, const NavMark& mark = {}, rcPolyMesh** polys = nullptr);

// A held tile of count triangles in rows, made straight by Detour's tile
// creation (no heightfield): the tiles for the limits of the mesh. With
// off_mesh, an off-mesh connection joins the first two triangles.
Bool NavTriangleTile(Int count, const IntVec2& xy, Flt tile_size, Memc<Byte>& held, Bool off_mesh = false);

// One tile of a level: its heightfield, the plain build (user id 0) and the
// "PathMesh" save data.
struct NavTile {
  IntVec2 xy{0, 0};
  PathHeightfield chf;
  Memc<Byte> held, saved;
};
Bool NavMakeTile(const Memc<NavTriangle>& tris, const NavSettings& s, const IntVec2& xy, NavTile& tile);

// Sample levels. Two tiles side by side (x 0..64, z 0..32): a floor at y 0,
// a wall across the seam (x 31..33, z 0..24, 3 high) and an area-2 platform
// (x 8..16, z 20..28, 0.3 high) in the first. A snake: one tile whose walls
// (z 3.5..4.5, 7.5..8.5 ..) leave a gap at alternate ends, so a path from
// z 1 to z 31 turns at every wall. Pillars: n x n tiles of floor with a
// 2 x 2 pillar in every 8 x 8 cell.
Memc<NavTriangle> NavTwoTileLevel();
Memc<NavTriangle> NavSnakeLevel();
Memc<NavTriangle> NavPillarLevel(Int tiles, Flt tile_size = 32);

// Stored forms. The tile: 64-bit user id 0 and zero links. The heightfield:
// its record in a compression container of the given type. The save data:
// version 0, the tile, the heightfield (an empty held tile writes size 0 only).
Memc<Byte> NavStoredTile(const Memc<Byte>& held);
Memc<Byte> NavHeightfieldRecord(const PathHeightfield& chf);
Memc<Byte> NavHeightfieldContainer(const PathHeightfield& chf, Byte compress_type = 2);
Memc<Byte> NavPathMesh(const Memc<Byte>& held, const PathHeightfield& chf);
Memc<Byte> NavPathMesh(const Memc<Byte>& held, const Memc<Byte>& container);

// A plain Detour mesh set up as the engine's (origin 0, square tiles, 2,048
// tiles of 2,048 polygons, 4,096 search nodes), holding copies of held
// tiles, and a path found by the calls the engine makes: the nearest
// polygons of both ends (extents 1, 16, 1), the polygon path and the
// straight path. filter: include flags.
struct NavPlainWorld {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter* filter = nullptr;

  explicit NavPlainWorld(Flt tile_size, UShort include_flags = 1);
  ~NavPlainWorld();
  NavPlainWorld(const NavPlainWorld&) = delete;
  NavPlainWorld& operator=(const NavPlainWorld&) = delete;

  Bool add(const Memc<Byte>& held);
  Int find(const Vec& start, const Vec& end, Vec* points, Int max_points) const;  // the points, -1 failure
};

// An area's path grid: cells row by row (region or 255).
struct NavAreaPath {
  Int res = 32;
  Memc<Byte> cells;
  Byte regionCount = 0;
  Memc<AreaPathLink> links;
};
// Regions of the walkable cells (res x res, non-zero walkable): 4-connected
// inside blocks of block x block cells; links of cost 5 where two regions
// share a cell side, else 7 where they meet at a corner beside an open cell.
// False past 255 regions.
Bool NavAreaRegions(const Byte* walkable, Int res, Int block, NavAreaPath& out);
// The chunk body: version 1 (grid as "GFX") or 0 (32 x 32 raw cells).
Memc<Byte> NavAreaPathBody(const NavAreaPath& p, Int version = 1);

} // namespace ZR
