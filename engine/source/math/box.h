#pragma once
// Axis-aligned and oriented boxes: bounds of points and shapes, transforms,
// tests against points, segments, rectangles, balls, capsules and each other,
// and a regular grid of cells over a box.
//
// Corner i (0..7) of a box takes max.x when bit 0 of i is set (else min.x),
// max.y with bit 1 and max.z with bit 2.

#include "math/shapes.h"

namespace ZR {

struct Shape;

struct Box {
  Vec min, max;

  Box() = default;
  constexpr Box(const Vec& min, const Vec& max) : min(min), max(max) {}
  explicit Box(const Ball& b);
  explicit Box(const Circle& c);
  explicit Box(const Rect& r);
  explicit Box(const Edge& e);
  explicit Box(const Capsule& c);
  explicit Box(const Tube& t);
  explicit Box(const Torus& t);
  explicit Box(const Cone& c);
  explicit Box(const Pyramid& p);
  explicit Box(const OrientedBox& o);
  explicit Box(const Shape& s);  // all zeros for none and plane

  // Bounds of the points; the all-zero box and false when there are none.
  // (The mesh code passes its vertex positions.)
  Bool from(const Vec* points, Int n);

  Box& zero() { min.zero(); max.zero(); return *this; }
  Vec center() const { return Vec((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f); }
  Vec size() const { return max - min; }
  void corners(Vec out[8]) const;

  Box& include(const Box& b);
  Box& include(const Vec& p);
  Box& extendX(Flt d) { min.x -= d; max.x += d; return *this; }
  Box& extendY(Flt d) { min.y -= d; max.y += d; return *this; }
  Box& extendZ(Flt d) { min.z -= d; max.z += d; return *this; }
  Box& operator*=(const Matrix& m);  // bounds of the 8 transformed corners
  Box operator*(const Matrix& m) const { Box b = *this; b *= m; return b; }
};

// A box in the local space of matrix (local to world; unit axes normally).
struct OrientedBox {
  Box box;
  Matrix matrix;

  OrientedBox() = default;
  constexpr OrientedBox(const Box& box, const Matrix& matrix) : box(box), matrix(matrix) {}

  Vec center() const { return box.center() * matrix; }  // in world space
  void corners(Vec out[8]) const;

  // matrix = matrix*m; unless normalized, the scale of the new axes moves
  // from the matrix into the box.
  OrientedBox& mul(const Matrix& m, Bool normalized = false);
  OrientedBox& scale(const Vec& s);
  OrientedBox& scale(Flt f) { box.min *= f; box.max *= f; matrix.pos *= f; return *this; }
};

static_assert(sizeof(Box) == 24 && sizeof(OrientedBox) == 72, "box sizes");

// Cells over a box: counts per axis 1..255, their product cells_wanted as
// near as rounding each count allows. A box too small for float arithmetic
// (its volume or area below the smallest normal float) is one cell.
struct BoxGrid {
  IntVec cells{1, 1, 1};
  Vec cell_size{0, 0, 0};
  Box box{Vec(0, 0, 0), Vec(0, 0, 0)};

  BoxGrid& set(const Box& box, Int cells_wanted);
  IntVec cell(const Vec& p) const;  // points outside give the nearest border cell
};

// Tests, inclusive.
inline Bool Intersect(const Vec& p, const Box& b) {
  return b.min.x <= p.x && p.x <= b.max.x && b.min.y <= p.y && p.y <= b.max.y && b.min.z <= p.z && p.z <= b.max.z;
}
Bool Intersect(const Vec& p, const OrientedBox& o);
inline Bool Intersect(const Box& a, const Box& b) {
  return b.max.x >= a.min.x && a.max.x >= b.min.x && b.max.y >= a.min.y && a.max.y >= b.min.y &&
         b.max.z >= a.min.z && a.max.z >= b.min.z;
}
// a lies within b.
inline Bool Inside(const Box& a, const Box& b) {
  return a.min.x >= b.min.x && a.max.x <= b.max.x && a.min.y >= b.min.y && a.max.y <= b.max.y &&
         a.min.z >= b.min.z && a.max.z <= b.max.z;
}
// x and y only.
inline Bool Intersect(const Rect& r, const Box& b) {
  return b.max.x >= r.min.x && r.max.x >= b.min.x && b.max.y >= r.min.y && r.max.y >= b.min.y;
}
Bool Intersect(const Box& a, const OrientedBox& b);  // separating axes
inline Bool Intersect(const OrientedBox& a, const Box& b) { return Intersect(b, a); }
Bool Intersect(const OrientedBox& a, const OrientedBox& b);
Bool Intersect(const Edge& e, const Box& b);
Bool Intersect(const Edge& e, const OrientedBox& o);
Bool Intersect(const Box& box, const Ball& ball);
Bool Intersect(const OrientedBox& obox, const Ball& ball);
Bool Intersect(const Box& box, const Capsule& c);
Bool Intersect(const OrientedBox& obox, const Capsule& c);
// Distance between a segment and a box, 0 when they touch.
Flt Dist(const Edge& e, const Box& b);

} // namespace ZR
