/*
 * Measures distances, finds intersections and tests containment on plain values, walks grid cells
 * and builds 2D hulls. The segment routines build on the line ones: the distance between two
 * segments tries the common perpendicular of their lines first and falls back to end points. Only
 * the cell walker keeps state between calls, carried from start through repeated step calls. The
 * hull sorts the points around its leftmost one, then grows the outline inside the sorted records.
 */
#include "math/geometry.h"

#include <cfloat>

#include "core/mem_t.h"
#include "core/sort.h"

namespace ZR {

static inline Int SignF(Flt x) { return (x > 0) ? 1 : (x < 0) ? -1 : 0; }

// ---------------------------------------------------------------------------
Vec LinePlaneIntersect(const Vec& line_pos, const Vec& plane_pos, const Vec& plane_normal, const Vec& line_dir) {
  // The lengths of line_dir and plane_normal cancel out of the result. From (0,5,0) along (0,-1,0)
  // to the plane y = 2, t = -3 / -1 = 3, giving (0,2,0).
  Flt t = -Dot(line_pos - plane_pos, plane_normal) / Dot(line_dir, plane_normal);
  return line_pos + line_dir * t;
}

Vec LinePlaneIntersect(const Vec& line_pos, const Vec& plane_normal, const Vec& line_dir) {
  Flt t = -Dot(line_pos, plane_normal) / Dot(line_dir, plane_normal);
  return line_pos + line_dir * t;
}

Flt DistPointLine(const Vec& point, const Vec& line_pos, const Vec& line_dir) {
  // Slides the point along the line until it is level with line_pos, which leaves the
  // perpendicular offset. A line_dir that is not unit would slide it by the wrong amount.
  return Dist(point - line_dir * Dot(point - line_pos, line_dir), line_pos);
}

Flt DistPointEdge(const Vec& point, const Vec& a, const Vec& b, Int* nearest) {
  Vec e = b - a;
  // A zero-length segment gives a dot of 0 and returns here, so normalize below never gets a zero
  // vector.
  if (Dot(point - a, e) <= 0) {
    if (nearest) *nearest = EDGE_NEAREST_A;
    return Dist(point, a);
  }
  if (Dot(point - b, e) >= 0) {
    if (nearest) *nearest = EDGE_NEAREST_B;
    return Dist(point, b);
  }
  if (nearest) *nearest = EDGE_NEAREST_INNER;
  e.normalize();
  return Dist(point - e * Dot(point - a, e), a);
}

Flt DistPointEdge(const Vec2& point, const Vec2& a, const Vec2& b, Int* nearest) {
  Vec2 e = b - a;
  if (Dot(point - a, e) <= 0) {
    if (nearest) *nearest = EDGE_NEAREST_A;
    return Dist(point, a);
  }
  if (Dot(point - b, e) >= 0) {
    if (nearest) *nearest = EDGE_NEAREST_B;
    return Dist(point, b);
  }
  if (nearest) *nearest = EDGE_NEAREST_INNER;
  e.normalize();
  return std::fabs(Dot(point - a, Perp(e)));
}

Bool NearestPointsOnLines(const Vec& pos_a, const Vec& dir_a, const Vec& pos_b, const Vec& dir_b, Edge& nearest) {
  Vec c = Cross(dir_a, dir_b);
  if (c.length() == 0) return false;
  c.normalize();
  // Each line is cut by the plane that holds the other line and the common perpendicular c; the
  // cut is the foot of that perpendicular.
  nearest.p[0] = LinePlaneIntersect(pos_a, pos_b, CrossN(c, dir_b), dir_a);
  nearest.p[1] = LinePlaneIntersect(pos_b, pos_a, CrossN(c, dir_a), dir_b);
  return true;
}

Flt Dist(const Edge& a, const Edge& b) {
  Vec da = a.p[1] - a.p[0]; da.normalize();
  Vec db = b.p[1] - b.p[0]; db.normalize();
  Edge n;
  // The perpendicular counts only if both feet lie within their segments. Otherwise, or for
  // parallel lines, a shortest link touches an end point, so the four point-to-segment distances
  // cover it.
  if (NearestPointsOnLines(a.p[0], da, b.p[0], db, n) &&
      DistPointPlane(n.p[0], a.p[0], da) >= 0 && DistPointPlane(n.p[0], a.p[1], da) <= 0 &&
      DistPointPlane(n.p[1], b.p[0], db) >= 0 && DistPointPlane(n.p[1], b.p[1], db) <= 0)
    return Dist(n.p[0], n.p[1]);
  return Min(Min(DistPointEdge(b.p[1], a), DistPointEdge(b.p[0], a)),
             Min(DistPointEdge(a.p[1], b), DistPointEdge(a.p[0], b)));
}

Bool IntersectEdgePlane(const Edge& edge, const Plane& plane, Vec* contact) {
  Flt d0 = DistPointPlane(edge.p[0], plane), d1 = DistPointPlane(edge.p[1], plane);
  Vec c;
  // Unequal signs guarantee that d0 - d1, the divisor in PointOnEdge, is not 0. With d0 = 3 and d1
  // = -1 the contact lies 3/4 of the way to p[1]. Equal signs need an end within EPS, p[0] first.
  if (SignF(d0) == SignF(d1)) {
    if (std::fabs(d0) <= EPS) c = edge.p[0];
    else if (std::fabs(d1) <= EPS) c = edge.p[1];
    else return false;
  } else {
    c = PointOnEdge(edge.p[0], edge.p[1], d0, d1);
  }
  if (contact) *contact = c;
  return true;
}

// ---------------------------------------------------------------------------
Vec TriNormal(const Vec& p0, const Vec& p1, const Vec& p2) { return CrossN(p0 - p2, p1 - p0); }
Vec TriNormalU(const Vec& p0, const Vec& p1, const Vec& p2) { return Cross(p0 - p2, p1 - p0); }

static inline Vec Normalized(Vec v) { v.normalize(); return v; }

Tri& Tri::set(const Vec& p0, const Vec& p1, const Vec& p2, const Vec* normal) {
  p[0] = p0; p[1] = p1; p[2] = p2;
  n = normal ? *normal : TriNormal(p0, p1, p2);
  return *this;
}

Flt Tri::area() const { return TriNormalU(p[0], p[1], p[2]).length() * 0.5f; }

// Compares each corner's height over the opposite side with EPS, so a sliver fails however long
// its sides are.
Bool Tri::valid() const {
  return DistPointLine(p[0], p[1], Normalized(p[2] - p[1])) > EPS &&
         DistPointLine(p[1], p[2], Normalized(p[0] - p[2])) > EPS &&
         DistPointLine(p[2], p[0], Normalized(p[1] - p[0])) > EPS;
}

Quad& Quad::set(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, const Vec* normal) {
  p[0] = p0; p[1] = p1; p[2] = p2; p[3] = p3;
  n = normal ? *normal : TriNormal(p0, p1, p3);
  return *this;
}

Bool Quad::valid() const {
  return DistPointLine(p[0], p[1], Normalized(p[3] - p[1])) > EPS &&
         DistPointLine(p[1], p[2], Normalized(p[0] - p[2])) > EPS &&
         DistPointLine(p[2], p[3], Normalized(p[1] - p[3])) > EPS &&
         DistPointLine(p[3], p[0], Normalized(p[2] - p[0])) > EPS;
}

Bool Inside(const Vec2& point, const Tri2& tri) {
  const Vec2 &p0 = tri.p[0], &p1 = tri.p[1], &p2 = tri.p[2];
  // s turns the winding into a sign, so that a positive product below means outside for either
  // order of the corners.
  Flt s = (Cross(p1 - p0, p2 - p0) >= 0) ? -1.0f : 1.0f;
  if (s * Dot(point - p1, Perp(p0 - p1)) > 0) return false;
  if (s * Dot(point - p1, Perp(p1 - p2)) > 0) return false;
  if (s * Dot(point - p2, Perp(p2 - p0)) > 0) return false;
  return true;
}

Bool Inside(const Vec2& point, const Quad2& quad) {
  const Vec2 &p0 = quad.p[0], &p1 = quad.p[1], &p2 = quad.p[2], &p3 = quad.p[3];
  Flt s = (Cross(p1 - p0, p3 - p0) >= 0) ? -1.0f : 1.0f;
  if (s * Dot(point - p1, Perp(p0 - p1)) > 0) return false;
  if (s * Dot(point - p1, Perp(p1 - p2)) > 0) return false;
  if (s * Dot(point - p3, Perp(p2 - p3)) > 0) return false;
  if (s * Dot(point - p3, Perp(p3 - p0)) > 0) return false;
  return true;
}

Vec TriBlend(const Vec2& point, const Tri2& tri) {
  Vec2 a = tri.p[0] - tri.p[2], b = tri.p[1] - tri.p[2], p = point - tri.p[2];
  Flt det = a.x * b.y - a.y * b.x;
  Flt nu = b.y * p.x - b.x * p.y, nv = a.x * p.y - a.y * p.x;
  Flt u = 0, v = 0;
  // Cramer's rule relative to p[2]. Corners (1,0), (0,1), (0,0) and point (0.25,0.5) give det = 1
  // and the result (0.25,0.5,0.25). A flat triangle yields (0,0,1) instead of dividing by 0.
  if (det != 0 && (nu != 0 || nv != 0)) { u = nu / det; v = nv / det; }
  return Vec(u, v, 1 - u - v);
}

// ---------------------------------------------------------------------------
void CellWalker::start(const Vec2& from, const Vec2& to) {
  IntVec2 c0(Int(Floor(from.x)), Int(Floor(from.y))), c1(Int(Floor(to.x)), Int(Floor(to.y)));
  Int dx = c1.x - c0.x, dy = c1.y - c0.y;
  active = true;
  pending = false;
  main_y = std::abs(dy) > std::abs(dx);
  steps = Max(std::abs(dx), std::abs(dy));
  Int d = main_y ? dy : dx;
  dir = (d > 0) ? 1 : (d < 0) ? -1 : 0;
  pos = from;
  cell = out = c0;
  delta = to - from;
  // delta is the share of the segment per main-axis cell: (0.5,0.8) to (2.5,1.8) takes 2 steps of
  // (1,0.5).
  if (steps > 0) delta /= Flt(steps);
}

void CellWalker::step() {
  if (!active) return;
  // Second half of a split move: the in-between cell went out last time, and the cell it leads to
  // follows now.
  if (pending) { out = cell; pending = false; return; }
  if (steps-- <= 0) { active = false; return; }
  Vec2 n = pos + delta;
  IntVec2 next;
  Bool side_changes;
  if (main_y) {
    next.set(Int(Floor(n.x)), cell.y + dir);
    side_changes = (next.x != cell.x);
  } else {
    next.set(cell.x + dir, Int(Floor(n.y)));
    side_changes = (next.y != cell.y);
  }
  // Both indices change, so a cell in between may be crossed. The higher index of each pair is the
  // grid line they share, in either direction. From (0.5,0.8) with delta (1,0.5), tx = 0.5 and ty
  // = 0.4, so (0,1) goes out first and (1,1) on the next call.
  if (side_changes) {
    // Which grid line does the segment cross first on its way to the next cell?
    Flt tx = (Flt(Max(cell.x, next.x)) - pos.x) / delta.x;
    Flt ty = (Flt(Max(cell.y, next.y)) - pos.y) / delta.y;
    if (tx < ty) { out.set(next.x, cell.y); pending = true; }
    else if (ty < tx) { out.set(cell.x, next.y); pending = true; }
  }
  pos = n;
  cell = next;
  if (!pending) out = cell;
}

// ---------------------------------------------------------------------------
static Int CompareHull(const HullPoint& a, const HullPoint& b) {
  if (b.slope > a.slope) return 1;
  if (b.slope < a.slope) return -1;
  if (b.neg_dy > a.neg_dy) return 1;
  if (b.neg_dy < a.neg_dy) return -1;
  return 0;
}

void ConvexHull2D(Memp<Vec> hull, const Vec* point, Int points) {
  hull.clear();
  if (!point || points <= 0) return;
  if (points == 1) { hull.New() = Vec(point[0].x, point[0].y, 0); return; }

  // The leftmost point, lowest on a tie, is on the hull and leaves no other point at a negative
  // dx, so slope alone orders the rest by angle.
  Int pivot = points - 1;
  for (Int i = points - 2; i >= 0; i--) {
    const Vec &p = point[i], &c = point[pivot];
    if (p.x < c.x || (p.x == c.x && p.y < c.y)) pivot = i;
  }
  Vec2 o = point[pivot].xy();

  Memt<HullPoint> rec;  // 4096 records inside, no heap below that
  rec.setNum(points);
  for (Int i = 0; i < points; i++) {
    HullPoint& r = rec[i];
    r.x = point[i].x;
    r.y = point[i].y;
    Flt dx = r.x - o.x, dy = r.y - o.y;
    // The pivot's own record gets FLT_MAX with a neg_dy of 0, which sorts it ahead of points
    // straight above it.
    r.slope = (dx == 0) ? ((dy < 0) ? -FLT_MAX : FLT_MAX) : dy / dx;
    r.neg_dy = -dy;
  }
  Sort(rec.data(), points, [](const HullPoint& a, const HullPoint& b) { return CompareHull(a, b); });

  // The hull grows as a stack over the sorted records themselves (it never
  // holds more than the records read so far), and is handed out at the end.
  Int kept = 2;
  for (Int i = 2; i < points; i++) {
    const HullPoint p = rec[i];
    // c is positive for a clockwise turn at a; otherwise a is dropped, collinear points included.
    // With b (0,2), a (1,1), p (2,2), c = -2 and a goes; then b (0,0), a (0,2) gives c = 4 and the
    // loop stops.
    while (kept > 1) {
      const HullPoint &a = rec[kept - 1], &b = rec[kept - 2];
      Flt c = (b.y - p.y) * (a.x - p.x) - (a.y - p.y) * (b.x - p.x);
      if (c > 0) break;
      kept--;
    }
    rec[kept++] = p;
  }
  hull.setNum(kept);
  for (Int i = 0; i < kept; i++) hull[i] = Vec(rec[i].x, rec[i].y, 0);
}

} // namespace ZR
