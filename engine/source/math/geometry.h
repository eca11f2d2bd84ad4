#pragma once
// Small geometric routines under the shapes: distances and nearest points of
// points, lines, segments and planes; segments cut by planes; triangles and
// quads; a walk over the grid cells a 2D segment crosses; the 2D convex hull.
// Everything is single precision on plain values.

#include "core/mem_p.h"
#include "math/matrix.h"

namespace ZR {

struct Color;

// 3D segment.
struct Edge {
  Vec p[2];

  Edge() = default;
  constexpr Edge(const Vec& a, const Vec& b) : p{a, b} {}

  Edge& operator*=(const Matrix& m) { p[0] *= m; p[1] *= m; return *this; }
  // Into the local space of m (see Vec::div).
  Edge& div(const Matrix& m, Bool normalized = false) { p[0].div(m, normalized); p[1].div(m, normalized); return *this; }
};

// 2D segment.
struct Edge2 {
  Vec2 p[2];

  Edge2() = default;
  constexpr Edge2(const Vec2& a, const Vec2& b) : p{a, b} {}

  void draw(const Color& color) const;  // one line in screen units (the renderer's)
};

// The plane through pos; normal is unit and points to the front.
struct Plane {
  Vec pos, normal;

  Plane() = default;
  constexpr Plane(const Vec& pos, const Vec& normal) : pos(pos), normal(normal) {}
};

struct Tri {
  Vec p[3], n;  // n: unit normal

  Tri() = default;
  Tri(const Vec& p0, const Vec& p1, const Vec& p2, const Vec* normal = nullptr) { set(p0, p1, p2, normal); }

  Tri& set(const Vec& p0, const Vec& p1, const Vec& p2, const Vec* normal = nullptr);
  Flt area() const;
  Bool valid() const;
};

// Corners in order around it.
struct Quad {
  Vec p[4], n;

  Quad() = default;
  Quad(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, const Vec* normal = nullptr) { set(p0, p1, p2, p3, normal); }

  Quad& set(const Vec& p0, const Vec& p1, const Vec& p2, const Vec& p3, const Vec* normal = nullptr);
  Bool valid() const;
};

struct Tri2 {
  Vec2 p[3];

  Tri2() = default;
  constexpr Tri2(const Vec2& p0, const Vec2& p1, const Vec2& p2) : p{p0, p1, p2} {}
};

// Convex, corners in order around it.
struct Quad2 {
  Vec2 p[4];

  Quad2() = default;
  constexpr Quad2(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3) : p{p0, p1, p2, p3} {}
};

static_assert(sizeof(Edge) == 24 && sizeof(Edge2) == 16 && sizeof(Plane) == 24, "shape sizes");
static_assert(sizeof(Tri) == 48 && sizeof(Quad) == 60, "shape sizes");

// Lists the unit grid cells a 2D segment passes through, joined edge to edge,
// from the cell of `from` to the cell of `to`:
//   walker.start(from, to); while (walker.active) { use(walker.out); walker.step(); }
struct CellWalker {
  Bool active = false, main_y = false, pending = false;
  Int steps = 0, dir = 0;
  IntVec2 cell{0, 0}, out{0, 0};
  Vec2 pos{0, 0}, delta{0, 0};

  void start(const Vec2& from, const Vec2& to);
  void step();
};

// Sort record of the convex hull.
struct HullPoint {
  Flt x, y, slope, neg_dy;
};
static_assert(sizeof(HullPoint) == 16, "4096 hull records fit the 64 KB inline buffer");

// Where the nearest point of a segment lies.
enum : Int { EDGE_NEAREST_A = 1, EDGE_NEAREST_B = 2, EDGE_NEAREST_INNER = 5 };

// Lines (point and unit direction), segments and planes (point and unit normal).
inline Flt DistPointPlane(const Vec& point, const Vec& plane_pos, const Vec& plane_normal) {
  return Dot(point - plane_pos, plane_normal);
}
inline Flt DistPointPlane(const Vec2& point, const Vec2& line_pos, const Vec2& line_normal) {
  return Dot(point - line_pos, line_normal);
}
inline Flt DistPointPlane(const Vec& point, const Plane& plane) { return DistPointPlane(point, plane.pos, plane.normal); }
inline Vec PointOnPlane(const Vec& v, const Vec& normal) { return v - normal * Dot(v, normal); }
inline Vec PointOnPlane(const Vec& point, const Vec& plane_pos, const Vec& plane_normal) {
  return point - plane_normal * Dot(point - plane_pos, plane_normal);
}
// Where a signed distance that is dist_a at a and dist_b at b reaches 0.
inline Vec PointOnEdge(const Vec& a, const Vec& b, Flt dist_a, Flt dist_b) {
  return a + (b - a) * (dist_a / (dist_a - dist_b));
}
// The caller avoids a line parallel to the plane.
Vec LinePlaneIntersect(const Vec& line_pos, const Vec& plane_pos, const Vec& plane_normal, const Vec& line_dir);
Vec LinePlaneIntersect(const Vec& line_pos, const Vec& plane_normal, const Vec& line_dir);
Flt DistPointLine(const Vec& point, const Vec& line_pos, const Vec& line_dir);
// nearest (optional) receives EDGE_NEAREST_A, _B or _INNER.
Flt DistPointEdge(const Vec& point, const Vec& a, const Vec& b, Int* nearest = nullptr);
Flt DistPointEdge(const Vec2& point, const Vec2& a, const Vec2& b, Int* nearest = nullptr);
inline Flt DistPointEdge(const Vec& point, const Edge& e, Int* nearest = nullptr) { return DistPointEdge(point, e.p[0], e.p[1], nearest); }
// False for parallel lines, leaving nearest untouched.
Bool NearestPointsOnLines(const Vec& pos_a, const Vec& dir_a, const Vec& pos_b, const Vec& dir_b, Edge& nearest);
Flt Dist(const Edge& a, const Edge& b);
// Touching counts: an end point within EPS of the plane is a contact.
Bool IntersectEdgePlane(const Edge& edge, const Plane& plane, Vec* contact = nullptr);
inline Edge operator-(const Edge& edge, const Vec& v) { return Edge(edge.p[0] - v, edge.p[1] - v); }

// Triangles and quads.
Vec TriNormal(const Vec& p0, const Vec& p1, const Vec& p2);   // unit; zero when degenerate
Vec TriNormalU(const Vec& p0, const Vec& p1, const Vec& p2);  // not normalized
Bool Inside(const Vec2& point, const Tri2& tri);   // either winding; the border is inside
Bool Inside(const Vec2& point, const Quad2& quad);
Vec TriBlend(const Vec2& point, const Tri2& tri);  // (u, v, w) with point = p0*u + p1*v + p2*w

// Replaces the container's contents with the convex hull of the points' x and
// y (z = 0), clockwise from the leftmost point.
void ConvexHull2D(Memp<Vec> hull, const Vec* point, Int points);

} // namespace ZR
