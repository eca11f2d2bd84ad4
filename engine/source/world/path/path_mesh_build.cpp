// Building a path tile: obstacles marked into a working copy of the
// heightfield, then Recast's regions, contours and polygons and Detour's
// tile creation.

#include <cmath>
#include <initializer_list>
#include <cstring>

#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/Recast.h>
#include <recastnavigation/RecastAlloc.h>

#include "core/exit.h"
#include "core/mem_t.h"
#include "math/geometry.h"
#include "world/path/path_mesh.h"
#include "world/path/path_tile.h"
#include "world/path/path_world.h"

namespace ZR {

namespace {

// Every Recast object of one build, released on every way out.
struct RecastBuild {
  rcContext ctx{false};
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  ~RecastBuild() {
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

template <typename T> T* Duplicate(const Mems<T>& src) {
  T* dest = static_cast<T*>(rcAlloc(size_t(src.elms()) * sizeof(T), RC_ALLOC_PERM));
  if (dest && src.elms()) std::memcpy(static_cast<void*>(dest), src.data(), size_t(src.elms()) * sizeof(T));
  return dest;
}

// The working copy (all four arrays duplicated), so that the stored field
// stays clean.
rcCompactHeightfield* WorkingCopy(const PathHeightfield& src) {
  static_assert(sizeof(rcCompactCell) == sizeof(PathCell) && sizeof(rcCompactSpan) == sizeof(PathSpan));
  rcCompactHeightfield* chf = rcAllocCompactHeightfield();
  if (!chf) return nullptr;
  chf->width = src.width, chf->height = src.height, chf->spanCount = src.spanCount;
  chf->walkableHeight = src.walkableHeight, chf->walkableClimb = src.walkableClimb;
  chf->borderSize = src.borderSize;
  chf->maxDistance = src.maxDistance, chf->maxRegions = src.maxRegions;
  std::memcpy(chf->bmin, &src.bmin, sizeof(chf->bmin));
  std::memcpy(chf->bmax, &src.bmax, sizeof(chf->bmax));
  chf->cs = src.cs, chf->ch = src.ch;
  chf->cells = reinterpret_cast<rcCompactCell*>(Duplicate(src.cells));
  chf->spans = reinterpret_cast<rcCompactSpan*>(Duplicate(src.spans));
  chf->areas = Duplicate(src.areas);
  chf->dist = src.dist.elms() ? Duplicate(src.dist) : nullptr;
  if (!chf->cells || !chf->spans || !chf->areas || (src.dist.elms() && !chf->dist)) {
    rcFreeCompactHeightfield(chf);
    return nullptr;
  }
  return chf;
}

// A count of cells as Recast's settings take it. The field's cell size is
// finite and positive, but the agent's values come from a file.
Int Cells(Flt cells) { return (cells >= 0) ? Int(Min(cells, 32767.0f)) : 0; }

// The convex marking: the points' hull on the x-z plane, each corner pushed
// out by widen along the normals of its two edges, marked from ylo minus
// the agent height up to yhi.
void MarkConvex(RecastBuild& b, const Vec* points, Int n, Flt widen, Flt ylo, Flt yhi, Flt agent_height) {
  if (n < 3) return;
  Vec flat[8];
  for (Int i = 0; i < n; ++i) flat[i] = Vec(points[i].x, points[i].z, 0);
  Memt<Vec, 8 * sizeof(Vec)> hull;
  ConvexHull2D(hull, flat, n);
  if (hull.elms() < 3) return;
  Flt area = 0;  // twice the signed area: positive counter-clockwise
  for (Int i = 0, j = hull.elms() - 1; i < hull.elms(); j = i++) area += Cross(hull[j].xy(), hull[i].xy());
  Flt out = (area >= 0) ? 1.0f : -1.0f;
  auto normal = [&](const Vec& a, const Vec& c) {
    Vec2 e = c.xy() - a.xy();
    e.normalize();
    return Perp(e) * out;
  };
  Flt verts[16 * 3];
  Int nv = 0;
  for (Int i = 0; i < hull.elms(); ++i) {
    const Vec &prev = hull[(i + hull.elms() - 1) % hull.elms()], &cur = hull[i], &next = hull[(i + 1) % hull.elms()];
    for (Vec2 nrm : {normal(prev, cur), normal(cur, next)}) {
      Vec2 p = cur.xy() + nrm * widen;
      verts[nv * 3] = p.x, verts[nv * 3 + 1] = 0, verts[nv * 3 + 2] = p.y;
      ++nv;
    }
  }
  rcMarkConvexPolyArea(&b.ctx, verts, nv, ylo - agent_height, yhi, PathAreaObstacle, *b.chf);
}

// One obstacle by its kind, widened by the agent (radius, height); kinds
// without a marking are left out.
void MarkObstacle(RecastBuild& b, const Shape& s, Flt radius, Flt height) {
  Flt cs = b.chf->cs, ch = b.chf->ch;
  auto box = [&](Vec lo, Vec hi) { rcMarkBoxArea(&b.ctx, &lo.x, &hi.x, PathAreaObstacle, *b.chf); };
  auto cylinder = [&](const Vec& centre, Flt r, Flt h) {
    Vec base(centre.x, centre.y - (h * 0.5f + height), centre.z);
    rcMarkCylinderArea(&b.ctx, &base.x, r + radius + cs * 0.5f, h + height, PathAreaObstacle, *b.chf);
  };
  switch (s.kind) {
    case SHAPE_POINT:
      box(s.point - Vec(radius, ch + height, radius), s.point + Vec(radius, ch, radius));
      break;
    case SHAPE_BOX:
      box(s.box.min - Vec(radius, height, radius), s.box.max + Vec(radius, 0, radius));
      break;
    case SHAPE_BALL: cylinder(s.ball.pos, s.ball.r, s.ball.r * 2); break;
    case SHAPE_CAPSULE: cylinder(s.capsule.pos, s.capsule.r, s.capsule.h); break;
    case SHAPE_TUBE: cylinder(s.tube.pos, s.tube.r, s.tube.h); break;
    case SHAPE_EDGE: {
      const Vec &a = s.edge.p[0], &c = s.edge.p[1];
      Flt d = radius + cs * 0.25f;
      Vec2 along(c.x - a.x, c.z - a.z);
      if (along.normalize() == 0) along = Vec2(0, 1);
      Vec2 side = Perp(along) * d;
      along *= d;
      Vec2 a2(a.x, a.z), c2(c.x, c.z);
      Vec2 q[4] = {a2 - along - side, a2 - along + side, c2 + along + side, c2 + along - side};
      Vec corners[4];
      for (Int i = 0; i < 4; ++i) corners[i] = Vec(q[i].x, 0, q[i].y);
      MarkConvex(b, corners, 4, 0, Min(a.y, c.y) - ch, Max(a.y, c.y) + ch, height);
    } break;
    case SHAPE_OBOX:
    case SHAPE_PYRAMID: {
      Vec corners[8];
      Int n = 8;
      if (s.kind == SHAPE_OBOX) s.obox.corners(corners);
      else s.pyramid.toCorners(corners), n = 5;
      Flt ylo = corners[0].y, yhi = corners[0].y;
      for (Int i = 1; i < n; ++i) ylo = Min(ylo, corners[i].y), yhi = Max(yhi, corners[i].y);
      MarkConvex(b, corners, n, radius + cs * 0.25f, ylo, yhi, height);
    } break;
    default: break;
  }
}

} // namespace

Bool PathMesh::Tile::build(const Shape* obstacles, Int count, Flt radius, Flt height, Flt climb) {
  PathWorld* home = world;
  if (home) home->remove(*this);
  obstacleData.del();
  auto rejoin = [&] {
    if (home) home->add(this, IntVec2(x, y), false);
    return true;
  };
  count = (obstacles && count > 0) ? count : 0;
  if (!count && data.elms()) return rejoin();

  if (!chf.is() && chfCompressed.elms()) {
    if (!chf.decompress(chfCompressed)) {
      del();
      return false;
    }
    chfCompressed.del();
  }

  RecastBuild b;
  b.chf = WorkingCopy(chf);
  if (!b.chf) return false;
  Int border = Cells(std::ceil(radius / chf.cs)) + 3;
  Int max_edge = Cells(12 / chf.cs);
  for (Int i = count - 1; i >= 0; --i) MarkObstacle(b, obstacles[i], radius, height);

  if (!rcBuildDistanceField(&b.ctx, *b.chf) || !rcBuildRegions(&b.ctx, *b.chf, border, 64, 400)) return false;
  if (!(b.cset = rcAllocContourSet())) Exit("Out of memory");
  if (!rcBuildContours(&b.ctx, *b.chf, 1.3f, max_edge, *b.cset, RC_CONTOUR_TESS_WALL_EDGES)) return false;
  if (!b.cset->nconts) return true;  // no walkable span: the tile stays out of the mesh
  if (!(b.pmesh = rcAllocPolyMesh())) Exit("Out of memory");
  if (!rcBuildPolyMesh(&b.ctx, *b.cset, 6, *b.pmesh)) return false;
  if (!(b.dmesh = rcAllocPolyMeshDetail())) Exit("Out of memory");  // stays empty
  if (!PathPolyMeshFits(b.pmesh->nverts)) return false;
  for (Int i = 0; i < b.pmesh->npolys; ++i) {
    Byte area = b.pmesh->areas[i];
    b.pmesh->flags[i] = (area == 1 || area == 2) ? area : 0;
  }

  dtNavMeshCreateParams p;
  std::memset(&p, 0, sizeof(p));
  p.verts = b.pmesh->verts, p.vertCount = b.pmesh->nverts;
  p.polys = b.pmesh->polys, p.polyAreas = b.pmesh->areas, p.polyFlags = b.pmesh->flags;
  p.polyCount = b.pmesh->npolys, p.nvp = b.pmesh->nvp;
  p.userId = id;
  p.tileX = x, p.tileY = y, p.tileLayer = 0;
  std::memcpy(p.bmin, b.pmesh->bmin, sizeof(p.bmin));
  std::memcpy(p.bmax, b.pmesh->bmax, sizeof(p.bmax));
  p.walkableHeight = height, p.walkableRadius = radius, p.walkableClimb = Max(climb, chf.ch);
  p.cs = chf.cs, p.ch = chf.ch;
  p.buildBvTree = true;
  unsigned char* out = nullptr;
  Int out_size = 0;
  if (!dtCreateNavMeshData(&p, &out, &out_size)) return false;
  if (!PathTileCheck(out, out_size)) {  // a heightfield far out of the world
    dtFree(out);
    return false;
  }
  Mems<Byte>& target = count ? obstacleData : data;
  target.setNum(out_size);
  std::memcpy(target.data(), out, size_t(out_size));
  dtFree(out);
  return rejoin();
}

} // namespace ZR
