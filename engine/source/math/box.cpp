/*
 * Computes axis-aligned bounds of shapes, moves and merges boxes, divides a box into grid cells,
 * and tests boxes against points, segments, balls, capsules and each other. Tests against an
 * oriented box mostly divide the other operand by the box's matrix, which takes it into local
 * space where the plain box test applies. Box against OrientedBox is the exception: it looks for a
 * separating axis, and the test of two oriented boxes reduces to it. Capsule tests reduce to the
 * distance between a segment and a box. Local distances are compared with world radii, so the
 * matrix axes must have unit length.
 */
#include "math/box.h"

#include <cfloat>
#include <initializer_list>

namespace ZR {

// Reads x, y and z as an array, which requires the three members to lie next to each other in that
// order; i must be 0..2.
static inline Flt Comp(const Vec& v, Int i) { return (&v.x)[i]; }
static inline Flt& Comp(Vec& v, Int i) { return (&v.x)[i]; }
static inline Int CompI(const IntVec& v, Int i) { return (&v.x)[i]; }
static inline const Vec& Axis(const Matrix3& m, Int k) { return (&m.x)[k]; }

// Half extents of a disc of radius r whose normal is the unit axis up.
static inline Vec DiscExtent(Flt r, const Vec& up) {
  // Along each axis a disc reaches r times the sine of the angle between that axis and the normal.
  // With r = 2 and up = (0, 0, 1) the result is (2, 2, 0).
  return Vec(r * SqrtS(1 - up.x * up.x), r * SqrtS(1 - up.y * up.y), r * SqrtS(1 - up.z * up.z));
}

// ---------------------------------------------------------------------------
Bool Box::from(const Vec* points, Int n) {
  if (Bounds(points, n, min, max)) return true;
  // The shape constructors ignore the result of from, so a failed call must still leave defined
  // values.
  zero();
  return false;
}

Box::Box(const Ball& b) : min(b.pos - b.r), max(b.pos + b.r) {}
Box::Box(const Circle& c) : min(c.pos.x - c.r, c.pos.y - c.r, 0), max(c.pos.x + c.r, c.pos.y + c.r, 0) {}
Box::Box(const Rect& r) : min(r.min.x, r.min.y, 0), max(r.max.x, r.max.y, 0) {}
Box::Box(const Edge& e) { from(e.p, 2); }

Box::Box(const Capsule& c) {
  // h spans the whole capsule, caps included, so the end centres sit h/2 - r from the middle. With
  // h = 6 and r = 1 they lie at 2, and growing by r below brings the reach to 3.
  Vec k = c.up * (c.h * 0.5f - c.r);
  Vec p[2] = {c.pos + k, c.pos - k};
  from(p, 2);
  min -= c.r;
  max += c.r;
}

Box::Box(const Tube& t) {
  Vec k = t.up * (t.h * 0.5f);
  Vec p[2] = {t.pos + k, t.pos - k};
  from(p, 2);
  // Both end discs have the same extent, so growing the bounds of the two centres by it gives the
  // exact box.
  Vec e = DiscExtent(t.r, t.up);
  min -= e;
  max += e;
}

Box::Box(const Torus& t) {
  // The ring's disc extent is widened by t.r on each axis: R = 3, r = 1 and up along z give (4, 4,
  // 1).
  Vec e = DiscExtent(t.R, t.up) + t.r;
  min = t.pos - e;
  max = t.pos + e;
}

Box::Box(const Cone& c) {
  Vec e = DiscExtent(c.r_low, c.up);
  min = c.pos - e;
  max = c.pos + e;
  // c.pos is the centre of the low disc, not the middle of the cone; the high disc lies h further
  // along up. The result is the union of the boxes of both discs.
  Vec top = c.pos + c.up * c.h;
  e = DiscExtent(c.r_high, c.up);
  include(Box(top - e, top + e));
}

Box::Box(const Pyramid& p) {
  Vec c[5];
  p.toCorners(c);
  from(c, 5);
}

Box::Box(const OrientedBox& o) {
  // Starts from one transformed corner and adds the three box edges. A positive edge component can
  // only raise max and a negative one only lower min, so the bounds are exact without visiting
  // eight corners. It needs box.min <= box.max.
  min = max = o.box.min * o.matrix;
  for (Int k = 0; k < 3; k++) {
    const Vec& axis = Axis(o.matrix, k);
    Flt e = Comp(o.box.max, k) - Comp(o.box.min, k);
    for (Int j = 0; j < 3; j++) {
      Flt a = Comp(axis, j);
      if (a > 0) Comp(max, j) += a * e;
      else Comp(min, j) += a * e;
    }
  }
}

void Box::corners(Vec out[8]) const {
  for (Int i = 0; i < 8; i++)
    out[i].set((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
}

Box& Box::include(const Box& b) {
  min.set(Min(min.x, b.min.x), Min(min.y, b.min.y), Min(min.z, b.min.z));
  max.set(Max(max.x, b.max.x), Max(max.y, b.max.y), Max(max.z, b.max.z));
  return *this;
}

Box& Box::include(const Vec& p) {
  // A point below min skips the max test, so the box must already be valid (min <= max). An
  // inverted "empty" box would not be started correctly by its first point.
  if (p.x < min.x) min.x = p.x; else if (p.x > max.x) max.x = p.x;
  if (p.y < min.y) min.y = p.y; else if (p.y > max.y) max.y = p.y;
  if (p.z < min.z) min.z = p.z; else if (p.z > max.z) max.z = p.z;
  return *this;
}

Box& Box::operator*=(const Matrix& m) {
  Vec c[8];
  corners(c);
  Transform(c, m, 8);
  // The new box encloses the turned old one, so rotations make it grow: a cube of half size 1
  // turned 45 degrees about z gets half size 1.414 in x and y. Repeated turns keep adding to that;
  // transform the original box instead.
  from(c, 8);
  return *this;
}

// ---------------------------------------------------------------------------
void OrientedBox::corners(Vec out[8]) const {
  // Only one corner goes through the full transform; the others are sums of edge vectors, which
  // carry any scale the matrix axes have.
  Vec c0 = box.min * matrix, size = box.size();
  Vec ex = matrix.x * size.x, ey = matrix.y * size.y, ez = matrix.z * size.z;
  for (Int i = 0; i < 8; i++) {
    Vec c = c0;
    if (i & 1) c += ex;
    if (i & 2) c += ey;
    if (i & 4) c += ez;
    out[i] = c;
  }
}

OrientedBox& OrientedBox::mul(const Matrix& m, Bool normalized) {
  // The matrix is both operand and destination here, so Matrix::mul has to cope with that overlap.
  matrix.mul(m, matrix);
  if (!normalized) {
    for (Int k = 0; k < 3; k++) {
      // The length removed from an axis is multiplied into the box, so world size is unchanged: an
      // axis of length 2 with box.min.x = -1 becomes a unit axis with -2.
      Flt l = (&matrix.x)[k].normalize();
      Comp(box.min, k) *= l;
      Comp(box.max, k) *= l;
    }
  }
  return *this;
}

OrientedBox& OrientedBox::scale(const Vec& s) {
  for (Int k = 0; k < 3; k++) {
    // The axes keep their directions and only the extents change, so uneven scaling that would
    // skew the box is approximated. For s = (2, 1, 1) and axis (0.6, 0.8, 0) the factor is the
    // length of (1.2, 0.8, 0), about 1.44.
    Flt l = (Axis(matrix, k) * s).length();
    Comp(box.min, k) *= l;
    Comp(box.max, k) *= l;
  }
  matrix.pos *= s;
  return *this;
}

// ---------------------------------------------------------------------------
BoxGrid& BoxGrid::set(const Box& b, Int cells_wanted) {
  Vec s = b.size();
  Flt s1 = s.x, s2 = s.y, s3 = s.z;  // sorted ascending
  if (s1 > s2) Swap(s1, s2);
  if (s2 > s3) Swap(s2, s3);
  if (s1 > s2) Swap(s1, s2);
  // The scale k makes the counts' product cells_wanted (give or take their
  // rounding) only while the volume (or area) it divides is a normal float
  // and the quotient fits one. A box too small for that is a point: one
  // cell. Left to itself, a microscopic box's volume underflows to 0, k
  // becomes infinite and every axis takes 255 cells: 16.6 million, whatever
  // was asked.
  Flt q = 0;  // cells_wanted over the volume (or area)
  auto usable = [&](Flt measure) {
    // Sets q for the caller as well as judging it. A zero measure gives infinity or NaN, and both
    // fail the comparisons below.
    q = Flt(cells_wanted) / measure;
    return measure >= FLT_MIN && q <= FLT_MAX;
  };
  // Limited before rounding so that a huge value never reaches the integer conversion. Zero,
  // negative and NaN values give 0, which is raised to 1 at the end.
  auto count = [](Flt v) { return (v > 0) ? Round(Min(v, 255.0f)) : 0; };
  cells.set(1, 1, 1);
  if (s3 < 25 * s1) {  // three-dimensional
    if (usable(s.x * s.y * s.z)) {
      // The product of the counts is k cubed times the volume, hence the cube root. A box of 8 x 4
      // x 2 with 8 cells wanted has q = 0.125 and k = 0.5, giving 4 x 2 x 1.
      Flt k = Cbrt(q);
      cells.set(count(k * s.x), count(k * s.y), count(k * s.z));
    }
  } else if (s3 < 25 * s2) {  // flat: the thinnest axis gets one cell
    if (usable(s3 * s2)) {
      Flt k = SqrtS(q);
      cells.set(count(k * s.x), count(k * s.y), count(k * s.z));
      if (s.y > s.x && s.z > s.x) cells.x = 1;
      else if (s.y < s.x && s.z > s.y) cells.y = 1;
      else if (s.z < s.x && s.z < s.y) cells.z = 1;
      else cells.set(1, 1, 1);
    }
  } else {  // linear: the strictly longest axis takes them all
    // A box of zero size also arrives here, since 0 < 0 fails both tests above; no axis is
    // strictly longest, so it stays one cell.
    Int n = Min(cells_wanted, 255);
    if (s.x > s.y && s.x > s.z) cells.x = n;
    else if (s.y > s.x && s.y > s.z) cells.y = n;
    else if (s.z > s.x && s.z > s.y) cells.z = n;
  }
  // Keeps the divisions below finite and gives cell() at least one index per axis.
  cells.set(Max(cells.x, 1), Max(cells.y, 1), Max(cells.z, 1));
  box = b;
  cell_size.set(s.x / cells.x, s.y / cells.y, s.z / cells.z);
  return *this;
}

IntVec BoxGrid::cell(const Vec& p) const {
  IntVec c;
  for (Int i = 0; i < 3; i++) {
    // On an axis of zero size this is 0/0 or a signed infinity, which the clamp turns into a
    // border cell. For a range 0..10 in 5 cells, 7.3 gives 3.65 and cell 3, while 10 gives 5 and
    // is held to cell 4.
    Flt f = (Comp(p, i) - Comp(box.min, i)) / Comp(cell_size, i);
    Int n = CompI(cells, i);
    // Clamped before the conversion so that far points and NaN stay defined.
    (&c.x)[i] = (f >= Flt(n)) ? n - 1 : (f > 0) ? Min(Int(f), n - 1) : 0;
  }
  return c;
}

// ---------------------------------------------------------------------------
Bool Intersect(const Vec& p, const OrientedBox& o) {
  Vec l = p;
  l.div(o.matrix, true);
  return Intersect(l, o.box);
}

Bool Intersect(const Box& a, const OrientedBox& b) {
  Vec ca = a.center(), ha = a.size() * 0.5f;
  Vec hb = b.box.size() * 0.5f, cb = b.box.center() * b.matrix;
  Vec t = cb - ca;
  const Vec* R = &b.matrix.x;
  Vec A[3] = {R[0], R[1], R[2]};  // |R|
  for (Vec& v : A) v.abs();
  // World axes first: rb is how far b reaches from its centre along axis i. The strict comparison
  // makes touching boxes intersect.
  for (Int i = 0; i < 3; i++) {
    Flt rb = Comp(A[0], i) * hb.x + Comp(A[1], i) * hb.y + Comp(A[2], i) * hb.z;
    if (std::fabs(Comp(t, i)) > Comp(ha, i) + rb) return false;
  }
  for (Int k = 0; k < 3; k++) {
    Flt ra = A[k].x * ha.x + A[k].y * ha.y + A[k].z * ha.z;
    if (std::fabs(Dot(t, R[k])) > ra + Comp(hb, k)) return false;
  }
  // Last, the nine cross products of world axis i with b's axis k. They are not normalized, but d
  // and r both scale with the product's length. Exactly parallel axes give 0 > 0, which separates
  // nothing.
  for (Int i = 0; i < 3; i++) {
    Int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (Int k = 0; k < 3; k++) {
      Int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
      Flt d = Comp(t, i2) * Comp(R[k], i1) - Comp(t, i1) * Comp(R[k], i2);
      Flt r = Comp(ha, i1) * Comp(A[k], i2) + Comp(ha, i2) * Comp(A[k], i1) +
              Comp(hb, k1) * Comp(A[k2], i) + Comp(hb, k2) * Comp(A[k1], i);
      if (std::fabs(d) > r) return false;
    }
  }
  return true;
}

Bool Intersect(const OrientedBox& a, const OrientedBox& b) {
  OrientedBox local(b.box, Matrix());
  // Expresses b in the space of a, where a.box is axis-aligned.
  b.matrix.div(a.matrix, local.matrix, true);
  return Intersect(a.box, local);
}

Bool Intersect(const Edge& e, const Box& b) {
  const Vec &p0 = e.p[0], &p1 = e.p[1];
  // Covers segments that lie wholly inside and cross no face; past this point a hit must enter
  // through a face.
  if (Intersect(p0, b) || Intersect(p1, b)) return true;
  Vec d = p1 - p0;
  // Axis i: the entry face, then the other two coordinates at the crossing.
  for (Int i = 0; i < 3; i++) {
    Flt a0 = Comp(p0, i), a1 = Comp(p1, i), da = Comp(d, i), lo = Comp(b.min, i), hi = Comp(b.max, i), face;
    if (a0 <= lo && lo <= a1 && da > 0) face = lo;
    else if (a0 >= hi && hi >= a1 && da < 0) face = hi;
    else continue;
    // The sign tests on da rule out division by zero, and the range tests keep t within 0..1. From
    // x = -1 to 3 with the face at 0, t is 0.25.
    Flt t = (face - a0) / da;
    Int j = (i + 1) % 3, k = (i + 2) % 3;
    if (i == 1) Swap(j, k);  // keep x before z, as the checks read
    Flt cj = Comp(p0, j) + Comp(d, j) * t, ck = Comp(p0, k) + Comp(d, k) * t;
    if (Comp(b.min, j) <= cj && cj <= Comp(b.max, j) && Comp(b.min, k) <= ck && ck <= Comp(b.max, k)) return true;
  }
  return false;
}

Bool Intersect(const Edge& e, const OrientedBox& o) {
  Edge l = e;
  l.div(o.matrix, true);
  return Intersect(l, o.box);
}

Flt Dist(const Edge& e, const Box& b) {
  Vec h = b.size() * 0.5f;
  // An axis can split a piece into at most three, so 3 x 3 x 3 = 27 pieces are enough.
  Edge piece[27];
  Int pieces = 1;
  piece[0] = e - b.center();
  for (Int axis = 0; axis < 3; axis++) {
    Flt hh = Comp(h, axis);
    for (Flt plane : {-hh, hh}) {
      Int n = pieces;
      for (Int i = 0; i < n; i++) {
        Edge& p = piece[i];
        Flt d0 = Comp(p.p[0], axis) - plane, d1 = Comp(p.p[1], axis) - plane;
        if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0)) {
          Vec c = PointOnEdge(p.p[0], p.p[1], d0, d1);
          // Puts the cut exactly on the plane despite rounding, so that neither piece straddles it
          // and the folding below stays linear.
          Comp(c, axis) = plane;
          // The new piece must take the old end point before the next line overwrites it.
          piece[pieces++] = Edge(c, p.p[1]);
          p.p[1] = c;
        }
      }
    }
    // Each piece now lies below, inside or above this slab: keep only its
    // distance outside the slab, which is linear along the piece.
    for (Int i = 0; i < pieces; i++)
      for (Vec& v : piece[i].p) Comp(v, axis) = Max(std::fabs(Comp(v, axis)) - hh, 0.0f);
  }
  // The coordinates now hold the offset from the box, so the distance from the origin to a piece
  // is its distance to the box; a piece inside has collapsed to zero.
  Flt dist = FLT_MAX;
  for (Int i = 0; i < pieces; i++) dist = Min(dist, DistPointEdge(VecZero, piece[i]));
  return dist;
}

// ---------------------------------------------------------------------------
Bool Intersect(const Box& box, const Ball& ball) {
  const Vec& c = ball.pos;
  Flt r = ball.r;
  for (Int i = 0; i < 3; i++)
    if (Comp(c, i) < Comp(box.min, i) - r || Comp(c, i) > Comp(box.max, i) + r) return false;
  // The slab test above still passes balls near a corner. For a box 0..1 and a ball at (2, 2, 0.5)
  // with r = 1.2, the squared distance is 2, more than 1.44, so there is no contact.
  Flt s = 0;
  for (Int i = 0; i < 3; i++) {
    Flt v = Comp(c, i), lo = Comp(box.min, i), hi = Comp(box.max, i);
    if (lo > v) s += Sqr(v - lo);
    else if (v > hi) s += Sqr(v - hi);
  }
  return s <= r * r;
}

Bool Intersect(const OrientedBox& obox, const Ball& ball) {
  Ball local = ball;
  local.pos.div(obox.matrix, true);
  return Intersect(obox.box, local);
}

Bool Intersect(const Box& box, const Capsule& c) { return Dist(c.inner(), box) <= c.r; }

Bool Intersect(const OrientedBox& obox, const Capsule& c) {
  Capsule local = c;
  local.pos.div(obox.matrix, true);
  // A direction must not be shifted by the box position, so only the orientation part divides it.
  local.up.div(obox.matrix.orn(), true);
  return Dist(local.inner(), obox.box) <= c.r;
}

} // namespace ZR
