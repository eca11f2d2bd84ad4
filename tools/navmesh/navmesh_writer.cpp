// Our writer of path data: rasterised heightfields, plain tile builds and
// the stored forms.

#include "tools/navmesh/navmesh_writer.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/RecastAlloc.h>

#include "core/compress.h"
#include "core/file.h"
#include "image/image_type.h"
#include "tools/gfx/gfx_writer.h"

namespace ZR {

namespace {

// A little-endian byte writer.
struct Bytes {
  Memc<Byte> out;
  // Copies the value's bytes as they lie in memory, so T must be a plain type whose layout is the
  // stored one.
  template <typename T> Bytes& put(const T& v) {
    const Byte* p = reinterpret_cast<const Byte*>(&v);
    for (size_t i = 0; i < sizeof(T); ++i) out.New() = p[i];
    return *this;
  }
  Bytes& put(const void* data, ULong size) {
    const Byte* p = static_cast<const Byte*>(data);
    for (ULong i = 0; i < size; ++i) out.New() = p[i];
    return *this;
  }
  Bytes& zeros(ULong size) {
    for (ULong i = 0; i < size; ++i) out.New() = 0;
    return *this;
  }
  // Seven bits a byte, lowest first, with bit 7 set on all but the last: 300 becomes 0xAC 0x02,
  // and 0 is a single zero byte.
  Bytes& var(UInt v) {
    for (; v >= 0x80; v >>= 7) out.New() = Byte(v | 0x80);
    out.New() = Byte(v);
    return *this;
  }
};

// Recast's own copy of a heightfield, freed with rcFreeCompactHeightfield.
rcCompactHeightfield* RecastCopy(const PathHeightfield& src) {
  // The build changes areas, distances and regions in place, so it works on this copy and the
  // caller's heightfield stays as it was.
  rcCompactHeightfield* chf = rcAllocCompactHeightfield();
  chf->width = src.width, chf->height = src.height, chf->spanCount = src.spanCount;
  chf->walkableHeight = src.walkableHeight, chf->walkableClimb = src.walkableClimb;
  chf->borderSize = src.borderSize, chf->maxDistance = src.maxDistance, chf->maxRegions = src.maxRegions;
  std::memcpy(chf->bmin, &src.bmin, 12);
  std::memcpy(chf->bmax, &src.bmax, 12);
  chf->cs = src.cs, chf->ch = src.ch;
  // Memory must come from rcAlloc because Recast frees it. An empty array still gets one byte, so
  // its pointer is a real allocation.
  auto dup = [](const void* p, size_t bytes) {
    void* d = rcAlloc(bytes ? bytes : 1, RC_ALLOC_PERM);
    std::memcpy(d, p, bytes);
    return d;
  };
  chf->cells = static_cast<rcCompactCell*>(dup(src.cells.data(), size_t(src.cells.elms()) * 4));
  chf->spans = static_cast<rcCompactSpan*>(dup(src.spans.data(), size_t(src.spans.elms()) * 8));
  chf->areas = static_cast<unsigned char*>(dup(src.areas.data(), size_t(src.areas.elms())));
  chf->dist = src.dist.elms() ? static_cast<unsigned short*>(dup(src.dist.data(), size_t(src.dist.elms()) * 2)) : nullptr;
  return chf;
}

// Fills Detour's parameters from a polygon mesh and copies the tile it creates into held. With
// off_mesh the mesh must have at least two polygons. On failure held is not touched.
Bool TileFromPolyMesh(const rcPolyMesh& pm, const NavAgent& agent, Flt cs, Flt ch, const IntVec2& xy, UInt user_id,
                      Memc<Byte>& held, Bool off_mesh = false) {
  dtNavMeshCreateParams p;
  // Zero means absent to Detour: with no detail mesh given, it makes plain detail triangles from
  // the polygons themselves.
  std::memset(&p, 0, sizeof(p));
  // An off-mesh connection from the centre of polygon 0 to that of polygon 1.
  Flt ends[6];
  Flt radius = agent.radius;
  UShort flags = 1;
  Byte area = 1, dir = 1;
  UInt con_id = 7;
  if (off_mesh) {
    for (Int e = 0; e < 2; ++e)
      for (Int k = 0; k < 3; ++k) {
        Flt sum = 0;
        // Each polygon takes nvp vertex slots and nvp neighbour slots, so with nvp 6 polygon 1
        // starts at index 12. Only the first three vertices are averaged, which is the centre for
        // a triangle.
        for (Int v = 0; v < 3; ++v) sum += pm.verts[pm.polys[e * pm.nvp * 2 + v] * 3 + k];
        // Mesh vertices are whole cells from bmin, so y scales by the cell height and x and z by
        // the cell size.
        ends[e * 3 + k] = pm.bmin[k] + sum / 3 * (k == 1 ? ch : cs);
      }
    // Detour gets pointers to these locals, so they are declared outside the if and live until the
    // tile is created.
    p.offMeshConVerts = ends, p.offMeshConRad = &radius, p.offMeshConFlags = &flags, p.offMeshConAreas = &area;
    p.offMeshConDir = &dir, p.offMeshConUserID = &con_id, p.offMeshConCount = 1;
  }
  p.verts = pm.verts, p.vertCount = pm.nverts, p.polys = pm.polys, p.polyAreas = pm.areas;
  p.polyFlags = pm.flags, p.polyCount = pm.npolys, p.nvp = pm.nvp;
  p.userId = user_id, p.tileX = xy.x, p.tileY = xy.y;
  std::memcpy(p.bmin, pm.bmin, 12);
  std::memcpy(p.bmax, pm.bmax, 12);
  p.walkableHeight = agent.height, p.walkableRadius = agent.radius, p.walkableClimb = std::fmax(agent.climb, ch);
  p.cs = cs, p.ch = ch, p.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&p, &data, &size)) return false;
  held.setNum(size);
  std::memcpy(held.data(), data, size_t(size));
  dtFree(data);
  return true;
}

} // namespace

/******************************************************************************/
// Geometry and heightfields

void NavAddQuad(Memc<NavTriangle>& tris, const Vec& a, const Vec& b, const Vec& c, const Vec& d, Byte area) {
  tris.New() = NavTriangle{{a, b, c}, area};
  tris.New() = NavTriangle{{a, c, d}, area};
}

void NavAddBox(Memc<NavTriangle>& tris, const Box& box, Byte top_area) {
  Vec c[8];
  box.corners(c);  // bit 0: max x, bit 1: max y, bit 2: max z
  NavAddQuad(tris, c[2], c[6], c[7], c[3], top_area);  // top, counter-clockwise seen from above
  // The four sides, in the order min z, max z, min x, max x. No face is added for the bottom.
  NavAddQuad(tris, c[0], c[1], c[3], c[2], 0);
  NavAddQuad(tris, c[4], c[6], c[7], c[5], 0);
  NavAddQuad(tris, c[0], c[2], c[6], c[4], 0);
  NavAddQuad(tris, c[1], c[5], c[7], c[3], 0);
}

// For radius 0.5 and cs 0.5 this is 1 + 3 = 4 cells. NavBuildTile works out the same number from
// the heightfield's cs, and the two must agree, or the regions would be cut at another border than
// the one rasterised.
Int NavBorderCells(Flt radius, Flt cs) { return Int(std::ceil(radius / cs)) + 3; }

// Runs Recast from triangles to an eroded compact heightfield, then copies that into out. out is
// emptied first, so a failed step doesn't leave an earlier result in it.
Bool NavRasterise(const Memc<NavTriangle>& tris, const NavSettings& s, const IntVec2& xy, PathHeightfield& out) {
  out.del();
  const Int border = NavBorderCells(s.agent.radius, s.cs);
  // With the default settings, 32 / 0.5 = 64 cells plus 4 on either side gives 72. The division is
  // cut to a whole number, so tile_size should be a multiple of cs.
  const Int side = Int(s.tile_size / s.cs) + border * 2;
  // Height and radius round up and climb rounds down, so the grid never allows more than the agent
  // can do: 2 / 0.2 gives 10 cells of height, 0.5 / 0.2 gives 2 of climb.
  const Int height = Int(std::ceil(s.agent.height / s.ch)), climb = Int(std::floor(s.agent.climb / s.ch));
  const Int radius = Int(std::ceil(s.agent.radius / s.cs));
  Memc<Flt> verts;
  Memc<Byte> areas;
  // xy.y runs along world z. Tile 1 in x starts at 32 - 4 * 0.5 = 30 and ends at 30 + 72 * 0.5 =
  // 66. The y range starts inverted and is narrowed by the triangles.
  Flt bmin[3] = {xy.x * s.tile_size - border * s.cs, 1e30f, xy.y * s.tile_size - border * s.cs};
  Flt bmax[3] = {bmin[0] + side * s.cs, -1e30f, bmin[2] + side * s.cs};
  for (const NavTriangle& t : tris) {
    for (const Vec& p : t.p) {
      verts.New() = p.x, verts.New() = p.y, verts.New() = p.z;
      // The y range covers the whole list, even triangles outside this tile, so tiles made from
      // one list share the same vertical origin.
      bmin[1] = std::fmin(bmin[1], p.y), bmax[1] = std::fmax(bmax[1], p.y);
    }
    areas.New() = t.area;
  }
  // Leaves room for the agent to stand on the highest surface.
  bmax[1] += s.agent.height;

  rcContext ctx(false);
  rcHeightfield* hf = rcAllocHeightfield();
  rcCompactHeightfield* chf = rcAllocCompactHeightfield();
  Bool ok = rcCreateHeightfield(&ctx, *hf, side, side, bmin, bmax, s.cs, s.ch) &&
            rcRasterizeTriangles(&ctx, verts.data(), areas.data(), tris.elms(), *hf, climb);
  if (ok) {
    // The order matters: the first filter can make spans walkable again, and the two after it must
    // still be able to reject those at ledges or under low ceilings.
    rcFilterLowHangingWalkableObstacles(&ctx, climb, *hf);
    rcFilterLedgeSpans(&ctx, height, climb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, height, *hf);
    // Erosion works on the compact form. It clears the areas of spans too near an edge but keeps
    // the spans.
    ok = rcBuildCompactHeightfield(&ctx, height, climb, *hf, *chf) && rcErodeWalkableArea(&ctx, radius, *chf);
  }
  if (ok) {
    // Distances are not copied, as Recast has not built them yet; NavBuildTile computes them on
    // its own copy.
    out.width = chf->width, out.height = chf->height, out.spanCount = chf->spanCount;
    out.walkableHeight = chf->walkableHeight, out.walkableClimb = chf->walkableClimb;
    out.borderSize = chf->borderSize, out.maxDistance = chf->maxDistance, out.maxRegions = chf->maxRegions;
    out.bmin = Vec(chf->bmin[0], chf->bmin[1], chf->bmin[2]);
    out.bmax = Vec(chf->bmax[0], chf->bmax[1], chf->bmax[2]);
    out.cs = chf->cs, out.ch = chf->ch;
    out.cells.setNum(chf->width * chf->height);
    std::memcpy(out.cells.data(), chf->cells, size_t(out.cells.elms()) * 4);
    out.spans.setNum(chf->spanCount);
    out.areas.setNum(chf->spanCount);
    if (chf->spanCount) {  // ground with nothing walkable has no spans (and Recast no arrays)
      std::memcpy(static_cast<void*>(out.spans.data()), chf->spans, size_t(chf->spanCount) * 8);
      std::memcpy(out.areas.data(), chf->areas, size_t(chf->spanCount));
    }
  }
  rcFreeHeightField(hf);
  rcFreeCompactHeightfield(chf);
  return ok;
}

/******************************************************************************/
// Tiles

Bool NavBuildTile(const PathHeightfield& chf, const NavAgent& agent, const IntVec2& xy, UInt user_id,
                  Memc<Byte>& held, const NavMark& mark, rcPolyMesh** polys) {
  held.clear();
  rcContext ctx(false);
  rcCompactHeightfield* work = RecastCopy(chf);
  rcContourSet* cset = rcAllocContourSet();
  rcPolyMesh* pm = rcAllocPolyMesh();
  rcPolyMeshDetail* dm = rcAllocPolyMeshDetail();
  // Marks have to be made before the distance field, since regions, contours and polygons all
  // follow from the areas found here.
  if (mark) mark(ctx, *work);
  // The longest edge is 12 world units, given in cells: 24 for cs 0.5.
  const Int border = Int(std::ceil(agent.radius / chf.cs)) + 3, max_edge = Int(12 / chf.cs);
  // The steps feed one another, and the first failure ends the chain. Having no contours, as when
  // nothing is walkable, also counts as failure. Polygons get up to 6 vertices, and their vertex
  // indices are 16-bit.
  Bool ok = rcBuildDistanceField(&ctx, *work) && rcBuildRegions(&ctx, *work, border, 64, 400) &&
            rcBuildContours(&ctx, *work, 1.3f, max_edge, *cset, RC_CONTOUR_TESS_WALL_EDGES) && cset->nconts &&
            rcBuildPolyMesh(&ctx, *cset, 6, *pm) && pm->nverts <= 65536;
  if (ok) {
    // Areas 1 and 2 become flags 1 and 2, so a filter with include flags 1 walks only area 1 and
    // one with 3 walks both. Flag 0 matches no filter.
    for (Int i = 0; i < pm->npolys; ++i) pm->flags[i] = (pm->areas[i] == 1 || pm->areas[i] == 2) ? pm->areas[i] : 0;
    ok = TileFromPolyMesh(*pm, agent, chf.cs, chf.ch, xy, user_id, held);
  }
  rcFreeCompactHeightfield(work);
  rcFreeContourSet(cset);
  rcFreePolyMeshDetail(dm);
  // The mesh passes to the caller only on success; otherwise it is freed here and *polys keeps its
  // old value.
  if (ok && polys) *polys = pm;
  else rcFreePolyMesh(pm);
  return ok;
}

// Every triangle has three vertices of its own and no neighbours, so none is connected to another
// except through the off-mesh connection. Detour refuses 65,535 vertices or more, which 21,845
// triangles reach.
Bool NavTriangleTile(Int count, const IntVec2& xy, Flt tile_size, Memc<Byte>& held, Bool off_mesh) {
  const Int row = 100;
  // A row of 100 triangles reaches cell 100 of the 128 across the tile. Triangle 205 lies at x 5,
  // z 2, and its vertices start at 615.
  const Flt cs = tile_size / 128;
  rcPolyMesh pm;  // only the fields the tile creation reads
  Memc<UShort> verts, polys;
  Memc<Byte> areas;
  Memc<UShort> flags;
  for (Int i = 0; i < count; ++i) {
    UShort x = UShort(i % row), z = UShort(i / row), base = UShort(verts.elms() / 3);
    for (UShort v : {x, UShort(0), z, x, UShort(0), UShort(z + 1), UShort(x + 1), UShort(0), z}) verts.New() = v;
    // Of the 12 slots, three name the vertices, three pad the polygon to nvp 6, and the last six
    // say that no edge has a neighbour.
    for (Int k = 0; k < 12; ++k) polys.New() = k < 3 ? UShort(base + k) : RC_MESH_NULL_IDX;
    areas.New() = 1;
    flags.New() = 1;
  }
  pm.verts = verts.data(), pm.nverts = verts.elms() / 3;
  pm.polys = polys.data(), pm.areas = areas.data(), pm.flags = flags.data(), pm.npolys = count, pm.nvp = 6;
  pm.bmin[0] = xy.x * tile_size, pm.bmin[1] = 0, pm.bmin[2] = xy.y * tile_size;
  pm.bmax[0] = pm.bmin[0] + tile_size, pm.bmax[1] = 1, pm.bmax[2] = pm.bmin[2] + tile_size;
  NavAgent agent;
  Bool ok = TileFromPolyMesh(pm, agent, cs, 0.2f, xy, 0, held, off_mesh);
  pm.verts = nullptr, pm.polys = nullptr, pm.areas = nullptr, pm.flags = nullptr;  // not Recast's to free
  return ok;
}

// Fills tile in order of need: the heightfield, the held tile built from it, then the save data
// made from both. On failure saved is not written, so a reused tile keeps its old one.
Bool NavMakeTile(const Memc<NavTriangle>& tris, const NavSettings& s, const IntVec2& xy, NavTile& tile) {
  tile.xy = xy;
  if (!NavRasterise(tris, s, xy, tile.chf) || !NavBuildTile(tile.chf, s.agent, xy, 0, tile.held)) return false;
  tile.saved = NavPathMesh(tile.held, tile.chf);
  return true;
}

Memc<NavTriangle> NavTwoTileLevel() {
  Memc<NavTriangle> tris;
  NavAddQuad(tris, Vec(0, 0, 0), Vec(0, 0, 32), Vec(64, 0, 32), Vec(64, 0, 0), 1);
  NavAddBox(tris, Box(Vec(31, 0, 0), Vec(33, 3, 24)), 0);
  // The platform's 0.3 is below the default climb of 0.5, so an agent can step onto it if its
  // filter takes area 2.
  NavAddBox(tris, Box(Vec(8, 0, 20), Vec(16, 0.3f, 28)), 2);
  return tris;
}

Memc<NavTriangle> NavSnakeLevel() {
  Memc<NavTriangle> tris;
  NavAddQuad(tris, Vec(0, 0, 0), Vec(0, 0, 32), Vec(32, 0, 32), Vec(32, 0, 0), 1);
  for (Int i = 0; i < 7; ++i) {
    // Even walls span x 0..26 and leave the gap at 26..32; odd ones span 6..32 and leave 0..6. The
    // last wall is at z 28.
    Flt z = 4 + i * 4.0f, x0 = (i & 1) ? 6 : 0, x1 = (i & 1) ? 32 : 26;
    NavAddBox(tris, Box(Vec(x0, 0, z - 0.5f), Vec(x1, 3, z + 0.5f)), 0);
  }
  return tris;
}

Memc<NavTriangle> NavPillarLevel(Int tiles, Flt tile_size) {
  Memc<NavTriangle> tris;
  Flt side = tiles * tile_size;
  NavAddQuad(tris, Vec(0, 0, 0), Vec(0, 0, side), Vec(side, 0, side), Vec(side, 0, 0), 1);
  // Pillars start at 3, 11, 19 and so on, while their far side stays inside the floor: one 32-unit
  // tile gets 4 x 4 of them, the last at 27..29.
  for (Flt z = 3; z + 2 < side; z += 8)
    for (Flt x = 3; x + 2 < side; x += 8) NavAddBox(tris, Box(Vec(x, 0, z), Vec(x + 2, 3, z + 2)), 0);
  return tris;
}

/******************************************************************************/
// The plain Detour mesh

NavPlainWorld::NavPlainWorld(Flt tile_size, UShort include_flags) {
  mesh = dtAllocNavMesh();
  query = dtAllocNavMeshQuery();
  filter = new dtQueryFilter;
  filter->setIncludeFlags(include_flags);
  dtNavMeshParams p;
  p.orig[0] = p.orig[1] = p.orig[2] = 0;
  p.tileWidth = p.tileHeight = tile_size;
  // Each limit takes 11 bits of a polygon reference. With 32-bit references that leaves the 10
  // salt bits Detour requires at least, so raising either limit would make init fail.
  p.maxTiles = 2048, p.maxPolys = 2048;
  mesh->init(&p);
  query->init(mesh, 4096);
}

NavPlainWorld::~NavPlainWorld() {
  // The query points into the mesh, so it goes first.
  dtFreeNavMeshQuery(query);
  dtFreeNavMesh(mesh);
  delete filter;
}

Bool NavPlainWorld::add(const Memc<Byte>& held) {
  // The mesh writes links into the tile and later frees it with dtFree, so it needs its own copy
  // from dtAlloc. If addTile fails, as it does when the tile's place is already taken, the copy
  // still belongs to this method.
  unsigned char* data = static_cast<unsigned char*>(dtAlloc(size_t(held.elms()), DT_ALLOC_PERM));
  std::memcpy(data, held.data(), size_t(held.elms()));
  if (dtStatusSucceed(mesh->addTile(data, held.elms(), DT_TILE_FREE_DATA, 0, nullptr))) return true;
  dtFree(data);
  return false;
}

// Returns the number of corner points written, start and end included. Extents are half sizes, so
// each end is looked for within 1 unit sideways and 16 up or down.
Int NavPlainWorld::find(const Vec& start, const Vec& end, Vec* points, Int max_points) const {
  const float extents[3] = {1, 16, 1};
  dtPolyRef from = 0, to = 0, polys[2048];
  float from_pos[3], to_pos[3];
  int n = 0, count = 0;
  query->findNearestPoly(&start.x, extents, filter, &from, from_pos);
  query->findNearestPoly(&end.x, extents, filter, &to, to_pos);
  if (!from || !to) return -1;
  query->findPath(from, to, from_pos, to_pos, filter, polys, &n, 2048);
  // When the goal can't be reached, findPath still succeeds with a path to the nearest polygon it
  // found. Checking the last polygon turns such partial paths into a failure.
  if (!n || polys[n - 1] != to) return -1;
  // Points are written as a run of floats, which relies on Vec being exactly three of them. A
  // route with more corners than max_points is cut short.
  if (dtStatusFailed(query->findStraightPath(from_pos, to_pos, polys, n, &points[0].x, nullptr, nullptr, &count,
                                             max_points, 0)))
    return -1;
  return count;
}

/******************************************************************************/
// Stored forms

Memc<Byte> NavStoredTile(const Memc<Byte>& held) {
  Bytes b;
  const dtMeshHeader& h = *reinterpret_cast<const dtMeshHeader*>(held.data());
  const Byte* p = held.data();
  // The first 20 bytes are five Int32 fields. The 4-byte user id at offset 20 is replaced by an
  // 8-byte zero, and the header's remainder follows from offset 24.
  b.put(p, 20).put(ULong(0)).put(p + 24, sizeof(dtMeshHeader) - 24);
  p += sizeof(dtMeshHeader);
  ULong front = ULong(h.vertCount) * 12 + ULong(h.polyCount) * sizeof(dtPoly);
  // A stored link takes 16 bytes whatever the size of dtLink here, so the source is skipped by its
  // own size below. Zeros lose nothing: Detour rebuilds the links when a tile is added.
  b.put(p, front).zeros(ULong(h.maxLinkCount) * 16);
  p += front + ULong(h.maxLinkCount) * sizeof(dtLink);
  b.put(p, ULong(held.data() + held.elms() - p));
  return static_cast<Memc<Byte>&&>(b.out);
}

// Counts are written in the short form and bounds as raw floats. The arrays carry no lengths, as
// width * height and spanCount give them; a byte before the distances says whether there are any.
Memc<Byte> NavHeightfieldRecord(const PathHeightfield& chf) {
  Bytes b;
  b.var(0);
  for (Int v : {chf.width, chf.height, chf.spanCount, chf.walkableHeight, chf.walkableClimb, chf.borderSize})
    b.var(UInt(v));
  b.var(chf.maxDistance).var(chf.maxRegions);
  b.put(chf.bmin).put(chf.bmax).put(chf.cs).put(chf.ch);
  b.put(chf.cells.data(), ULong(chf.cells.elms()) * 4).put(chf.spans.data(), ULong(chf.spans.elms()) * 8);
  b.put(chf.areas.data(), ULong(chf.areas.elms())).put(Byte(chf.dist.elms() ? 1 : 0));
  b.put(chf.dist.data(), ULong(chf.dist.elms()) * 2);
  return static_cast<Memc<Byte>&&>(b.out);
}

Memc<Byte> NavHeightfieldContainer(const PathHeightfield& chf, Byte compress_type) {
  Memc<Byte> record = NavHeightfieldRecord(chf), out;
  File src(record.data(), record.elms()), dest;
  dest.writeMem();
  // A failed compression gives an empty result, which NavPathMesh would store as a container of
  // size 0.
  if (!Compress(src, dest, compress_type, 4, false)) return out;
  out.setNum(Int(dest.size()));
  // Writing left the position at the end, so it has to go back before the bytes can be read.
  dest.pos(0);
  dest.get(out.data(), out.elms());
  return out;
}

Memc<Byte> NavPathMesh(const Memc<Byte>& held, const PathHeightfield& chf) {
  return NavPathMesh(held, held.elms() ? NavHeightfieldContainer(chf) : Memc<Byte>());
}

Memc<Byte> NavPathMesh(const Memc<Byte>& held, const Memc<Byte>& container) {
  Bytes b;
  b.var(0);
  // The result is then five bytes: the version and a 4-byte zero size. NavStoredTile can't be
  // called here, as there is no header to read.
  if (!held.elms()) return static_cast<Memc<Byte>&&>(b.put(UInt(0)).out);
  Memc<Byte> tile = NavStoredTile(held);
  b.put(UInt(tile.elms())).put(tile.data(), ULong(tile.elms()));
  b.put(UInt(container.elms())).put(container.data(), ULong(container.elms()));
  return static_cast<Memc<Byte>&&>(b.out);
}

/******************************************************************************/
// Area path grids

Bool NavAreaRegions(const Byte* walkable, Int res, Int block, NavAreaPath& out) {
  out.res = res;
  out.cells.setNum(res * res);
  // For a walkable cell this value also means not yet visited, which is what both tests below rely
  // on.
  for (Byte& c : out.cells) c = AreaPathBlocked;
  out.links.clear();
  Int regions = 0;
  Memc<Int> stack;
  for (Int start = 0; start < res * res; ++start) {
    if (!walkable[start] || out.cells[start] != AreaPathBlocked) continue;
    // Numbers run from 0 to 254, as 255 marks a blocked cell.
    if (regions == AreaPathBlocked) return false;
    // The fill stays in the block of its first cell: with res 32 and block 8, cell 300 is x 12, y
    // 9, so block 1, 1.
    Int bx = (start % res) / block, by = (start / res) / block;
    stack.New() = start;
    out.cells[start] = Byte(regions);
    while (stack.elms()) {
      Int c = stack.last();
      stack.removeLast();
      static const Int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
      for (Int d = 0; d < 4; ++d) {
        Int x = c % res + dx[d], y = c / res + dy[d], n = y * res + x;
        // The bounds have to be tested as well as the block: -1 / block is 0, so a step off the
        // left edge would pass as block 0 and n would land in the row before.
        if (x < 0 || y < 0 || x >= res || y >= res || x / block != bx || y / block != by) continue;
        if (!walkable[n] || out.cells[n] != AreaPathBlocked) continue;
        // Numbering a cell when it is pushed, not when it is popped, keeps it from entering the
        // stack twice.
        out.cells[n] = Byte(regions);
        stack.New() = n;
      }
    }
    ++regions;
  }
  out.regionCount = Byte(regions);

  // The lowest cost of every pair of regions that touch, a < b.
  Memc<Byte> cost;
  cost.setNum(regions * regions);
  for (Byte& c : cost) c = 0;
  auto at = [&](Int x, Int y) { return out.cells[y * res + x]; };
  auto touch = [&](Byte a, Byte b, Byte c) {
    if (a == AreaPathBlocked || b == AreaPathBlocked || a == b) return;
    // Only the half with the smaller region first is used, and 0 means the two don't touch. A
    // shared side found after a corner lowers 7 to 5.
    Byte& k = cost[Min(a, b) * regions + Max(a, b)];
    if (!k || c < k) k = c;
  };
  for (Int y = 0; y < res; ++y)
    for (Int x = 0; x < res; ++x) {
      // Looking only right, down and at both diagonals of each 2 x 2 square meets every pair of
      // neighbouring cells once.
      if (x + 1 < res) touch(at(x, y), at(x + 1, y), 5);
      if (y + 1 < res) touch(at(x, y), at(x, y + 1), 5);
      if (x + 1 < res && y + 1 < res) {
        // A corner step needs one of the two cells it cuts past open.
        if (at(x + 1, y) != AreaPathBlocked || at(x, y + 1) != AreaPathBlocked) touch(at(x, y), at(x + 1, y + 1), 7);
        if (at(x, y) != AreaPathBlocked || at(x + 1, y + 1) != AreaPathBlocked) touch(at(x + 1, y), at(x, y + 1), 7);
      }
    }
  // Links come out sorted by a, then by b.
  for (Int a = 0; a < regions; ++a)
    for (Int b = a + 1; b < regions; ++b)
      if (Byte c = cost[a * regions + b]) out.links.New() = AreaPathLink{Byte(a), Byte(b), c};
  return true;
}

Memc<Byte> NavAreaPathBody(const NavAreaPath& p, Int version) {
  Bytes b;
  b.var(UInt(version));
  if (version == 0) {
    // The raw cells carry no size, so version 0 suits only the 32 x 32 grid its reader expects.
    // The region count follows the cells here but comes before the image in version 1.
    b.put(p.cells.data(), ULong(p.cells.elms())).put(p.regionCount);
  } else {
    GfxHeader h;
    h.w = h.h = p.res;
    h.type = Byte(ImageType::I8);
    h.mode = Byte(ImageMode::Soft);
    Memc<Byte> gfx = GfxFile(h, p.cells);
    b.put(p.regionCount).put(gfx.data(), ULong(gfx.elms()));
  }
  // Links are copied straight from memory, so AreaPathLink must stay three bytes without padding.
  b.put(Int(p.links.elms())).put(p.links.data(), ULong(p.links.elms()) * 3);
  return static_cast<Memc<Byte>&&>(b.out);
}

} // namespace ZR
