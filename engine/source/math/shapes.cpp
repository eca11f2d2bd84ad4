/*
 * Carries round and pointed shapes through matrices and scales, measures their surfaces and tests
 * them against points, edges and rects. A transform moves the position, turns the axis and
 * renormalizes it, because the tests read distances along that axis as true lengths. Capsules and
 * tubes share two templates for this. The point tests first measure the distance along the axis,
 * then compare the sideways distance with the shape's extent at that height.
 */
#include "math/shapes.h"

#include "math/box.h"

namespace ZR {

// ---------------------------------------------------------------------------
Ball::Ball(const Box& box) : r((box.max - box.min).length() * 0.5f), pos(box.center()) {}

// 0.75 is one and a half times the half-diagonal: a 2 x 3 x 6 box has diagonal 7 and gives 5.25.
// Only the x axis of root is measured, so its scale is taken to be uniform.
Ball::Ball(const Box& box, const Matrix& root)
    : r((box.max - box.min).length() * 0.75f * root.x.length()), pos(box.center() * root) {}

Ball& Ball::operator*=(const Matrix& m) {
  pos *= m;
  r *= m.maxScale();
  return *this;
}

// Capsules and tubes share their layout and their transforms.
template <typename T>
static void MulRoundAxis(T& s, const Matrix& m) {
  s.pos *= m;
  s.up *= m.orn();
  // The length lost in normalizing is the stretch along the axis, which is what the height needs.
  Flt l = s.up.normalize();
  s.h *= l;
  s.r *= m.avgScale();
}

template <typename T>
static void ScaleRoundAxis(T& s, const Vec& scale) {
  Matrix3 o;
  // The y axis of o is up, so its scaled length drives the height and the mean of the other two
  // the radius: an upright tube scaled by (2, 3, 2) gets 3 times the height and twice the radius.
  o.setUp(s.up).scale(scale);
  s.h *= o.y.length();
  s.r *= (o.x.length() + o.z.length()) * 0.5f;
  s.pos *= scale;
}

Capsule& Capsule::operator*=(const Matrix& m) { MulRoundAxis(*this, m); return *this; }
Capsule& Capsule::scale(const Vec& s) { ScaleRoundAxis(*this, s); return *this; }
Tube& Tube::operator*=(const Matrix& m) { MulRoundAxis(*this, m); return *this; }
Tube& Tube::scale(const Vec& s) { ScaleRoundAxis(*this, s); return *this; }

Torus& Torus::operator*=(const Matrix& m) {
  pos *= m;
  up *= m.orn();
  up.normalize();
  Flt k = m.maxScale();
  R *= k;
  r *= k;
  return *this;
}

Cone& Cone::operator*=(const Matrix& m) {
  Flt k = m.maxScale();
  pos *= m;
  up *= m.orn();
  Flt l = up.normalize();
  r_low *= k;
  r_high *= k;
  h *= l;
  return *this;
}

Flt Cone::area() const {
  Flt a = Min(r_low, r_high), b = Max(r_low, r_high);
  if (a == 0) return Flt(Dbl((SqrtS(h * h + b * b) + b) * b) * PID);
  // Equal radii make a cylinder, which must leave here because b - a divides below.
  if (a == b) return Flt(Dbl((h + b) * b) * PID2);
  // Both cones are completed to the tip and the small one is subtracted. Radii 3 and 6 with h = 4
  // give t = 4, slants 5 and 10, and an area of 90 pi.
  Flt t = h * a / (b - a);  // height of the missing tip
  Flt e = SqrtS(Sqr(h + t) + b * b);
  return Flt(Dbl((a - SqrtS(t * t + a * a)) * a + (e + b) * b) * PID);
}

Pyramid& Pyramid::operator*=(const Matrix& m) {
  Flt k = m.maxScale();
  orn.dir *= m.orn();
  orn.dir.normalize();
  orn.perp *= m.orn();
  orn.perp.normalize();
  orn.pos *= m;
  // An uneven scale can skew dir and perp away from a right angle, which cross() and the tests
  // rely on.
  orn.orthonormalize();
  h *= k;
  return *this;
}

void Pyramid::toCorners(Vec corners[5]) const {
  Vec x = orn.cross(), m = orn.pos + orn.dir * h;
  Flt s = scale * h;
  Vec xs = x * s, ys = orn.perp * s;
  corners[0] = orn.pos;
  corners[1] = m - xs + ys;
  corners[2] = m + xs + ys;
  corners[3] = m + xs - ys;
  corners[4] = m - xs - ys;
}

Flt Pyramid::area() const {
  Flt b = scale * h * 2;
  // The root is the slant height of a side. With scale 0.75 and h = 4, b is 6, the slant 5 and the
  // area 96.
  return (SqrtS(Sqr(b / 2) + h * h) * 2 + b) * b;
}

// ---------------------------------------------------------------------------
Bool Intersect(const Rect& rect, const Circle& c) {
  // s gathers the squared distance from the centre to the nearest point of the rect; an axis on
  // which the centre lies within the rect adds nothing.
  Flt s = 0;
  if (c.pos.x < rect.min.x) s += Sqr(c.pos.x - rect.min.x);
  else if (c.pos.x > rect.max.x) s += Sqr(c.pos.x - rect.max.x);
  if (c.pos.y < rect.min.y) s += Sqr(c.pos.y - rect.min.y);
  else if (c.pos.y > rect.max.y) s += Sqr(c.pos.y - rect.max.y);
  return s <= c.r * c.r;
}

Bool Intersect(const Vec& point, const Tube& t) {
  Flt d = DistPointPlane(point, t.pos, t.up), k = t.h * 0.5f;
  return -k <= d && d <= k && DistPointLine(point, t.pos, t.up) <= t.r;
}

Bool Intersect(const Edge& edge, const Tube& t) {
  Flt k = t.h * 0.5f;
  Edge e = edge;
  Flt lo = DistPointPlane(e.p[0], t.pos, t.up), hi = DistPointPlane(e.p[1], t.pos, t.up);
  if (hi < lo) { Swap(e.p[0], e.p[1]); Swap(lo, hi); }
  if (lo > k || hi < -k) return false;
  // Equal distances mean an edge parallel to the end planes and already between them, with no
  // crossing to find.
  if (lo != hi) {  // clip to the slab between the end planes
    // lo must follow the moved end, since the next clip measures from it: with k = 1, an edge from
    // -3 to 3 is cut using -2 and 4, then -2 and 2.
    if (lo < -k) { e.p[0] = PointOnEdge(e.p[0], e.p[1], lo + k, hi + k); lo = -k; }
    if (hi > k) e.p[1] = PointOnEdge(e.p[0], e.p[1], lo - k, hi - k);
  }
  Vec a = t.up * k;
  return Dist(e, Edge(t.pos - a, t.pos + a)) <= t.r;
}

Bool Intersect(const Vec& point, const Cone& c) {
  // Keeps the division by h below from meeting zero.
  if (c.h <= 0) return false;
  Flt d = DistPointPlane(point, c.pos, c.up);
  if (!(0 <= d && d <= c.h)) return false;
  Flt radius = (c.r_high - c.r_low) * (d / c.h) + c.r_low;
  return Dist2(point, c.pos + c.up * d) <= radius * radius;
}

Bool Intersect(const Vec& point, const Pyramid& p) {
  Flt a = DistPointPlane(point, p.orn.pos, p.orn.dir);
  if (!(0 <= a && a <= p.h)) return false;
  Flt b = DistPointPlane(point, p.orn.pos, p.orn.cross()), c = DistPointPlane(point, p.orn.pos, p.orn.perp);
  // Half the width of the square section at this depth: scale 0.75 gives 1.5 at a = 2.
  Flt w = a * p.scale;
  return w >= std::fabs(b) && w >= std::fabs(c);
}

} // namespace ZR
