/*
 * Stores, transforms, bounds and intersects a value whose kind decides which union member is live.
 * Saving and loading copy that member as raw bytes, with the length looked up by kind, while the
 * transforms, asMatrix and the Box constructor switch on kind and hand over to the member's own
 * operation. Intersect works through a constant table indexed by both kinds, whose cells hold
 * small adapters that pull out the two members and call the matching test. A new kind therefore
 * has to be added to the byte table, the switches and the pair table together.
 */
#include "math/shape.h"

#include "core/file.h"

namespace ZR {

// save and load move these structs as raw memory, so padding or an added field would change the
// file form. The sizes here have to agree with ShapeBytes.
static_assert(sizeof(Vec) == 12 && sizeof(Edge) == 24 && sizeof(Rect) == 16 && sizeof(Box) == 24 &&
              sizeof(OrientedBox) == 72 && sizeof(Circle) == 12 && sizeof(Ball) == 16 &&
              sizeof(Capsule) == 32 && sizeof(Tube) == 32 && sizeof(Torus) == 32 && sizeof(Cone) == 36 &&
              sizeof(Pyramid) == 44 && sizeof(Plane) == 24,
              "the file form stores every member as its packed floats");

// Indexed by ShapeKind, so the order follows the enum. An entry left out at the end would be 0,
// and that kind would be saved without its data.
static const Byte ShapeBytes[SHAPE_NUM] = {0, 12, 24, 16, 24, 72, 12, 16, 32, 32, 32, 36, 44, 24};

Int Shape::DataSize(UInt kind) { return (kind < SHAPE_NUM) ? ShapeBytes[kind] : 0; }

// ---------------------------------------------------------------------------
Bool Shape::save(File& f) const {
  // The version and kind go out before the kind is checked, so an unknown kind returns false with
  // both already written.
  f.putVarUInt(0);
  f.put(Byte(kind));
  if (kind >= SHAPE_NUM) return false;
  // Union members share one address, so &point is the start of whichever member is live; an edge
  // writes 24 bytes from here although a point has 12.
  if (Int size = ShapeBytes[kind]) f.put(&point, size);
  return f.ok();
}

Bool Shape::load(File& f) {
  if (f.getVarUInt() != 0) { kind = SHAPE_NONE; return false; }
  Byte k = f.getByte();
  // The byte comes from the file and indexes ShapeBytes below, so it has to be checked first.
  if (k >= SHAPE_NUM) { kind = SHAPE_NONE; return false; }
  kind = ShapeKind(k);
  if (Int size = ShapeBytes[k]) f.get(&point, size);
  if (f.ok()) return true;
  // A short read may have filled part of the member; resetting the kind keeps that data from being
  // used as a shape.
  kind = SHAPE_NONE;
  return false;
}

// ---------------------------------------------------------------------------
Shape& Shape::operator*=(const Matrix& m) {
  switch (kind) {
    case SHAPE_POINT: point *= m; break;
    case SHAPE_EDGE: edge *= m; break;
    case SHAPE_BOX: box *= m; break;
    case SHAPE_OBOX: obox.mul(m, false); break;
    case SHAPE_BALL: ball *= m; break;
    case SHAPE_CAPSULE: capsule *= m; break;
    case SHAPE_TUBE: tube *= m; break;
    case SHAPE_TORUS: torus *= m; break;
    case SHAPE_CONE: cone *= m; break;
    case SHAPE_PYRAMID: pyramid *= m; break;
    default: break;  // none, rect, circle and plane stay as they are
  }
  return *this;
}

// Kinds whose form cannot stretch unevenly take the mean of the three factors, for their position
// as well as their size. With (1, 2, 3) a ball doubles its radius and its distance from the
// origin, while a capsule's position takes each axis's own factor.
Shape& Shape::operator*=(const Vec& s) {
  Flt a = (s.x + s.y + s.z) * 0.33333334f;  // for the kinds that take one number
  switch (kind) {
    case SHAPE_POINT: point *= s; break;
    case SHAPE_EDGE: edge.p[0] *= s; edge.p[1] *= s; break;
    case SHAPE_RECT: rect.min *= s.xy(); rect.max *= s.xy(); break;
    case SHAPE_BOX: box.min *= s; box.max *= s; break;
    case SHAPE_OBOX: obox.scale(s); break;
    case SHAPE_CIRCLE: circle.r *= a; circle.pos *= a; break;
    case SHAPE_BALL: ball *= a; break;
    case SHAPE_CAPSULE: capsule.scale(s); break;
    case SHAPE_TUBE: tube.scale(s); break;
    case SHAPE_TORUS: torus *= a; break;
    case SHAPE_CONE: cone *= a; break;
    case SHAPE_PYRAMID: pyramid *= a; break;
    default: break;  // none and plane
  }
  return *this;
}

// Scales about the world origin, so positions move along with sizes; a plane has no size and keeps
// its place too.
Shape& Shape::operator*=(Flt s) {
  switch (kind) {
    case SHAPE_POINT: point *= s; break;
    case SHAPE_EDGE: edge.p[0] *= s; edge.p[1] *= s; break;
    case SHAPE_RECT: rect.min *= s; rect.max *= s; break;
    case SHAPE_BOX: box.min *= s; box.max *= s; break;
    case SHAPE_OBOX: obox.scale(s); break;
    case SHAPE_CIRCLE: circle.r *= s; circle.pos *= s; break;
    case SHAPE_BALL: ball *= s; break;
    case SHAPE_CAPSULE: capsule *= s; break;
    case SHAPE_TUBE: tube *= s; break;
    case SHAPE_TORUS: torus *= s; break;
    case SHAPE_CONE: cone *= s; break;
    case SHAPE_PYRAMID: pyramid *= s; break;
    default: break;  // none and plane
  }
  return *this;
}

// Gives a placement without the radii and heights. Rects and boxes are placed at their centre, an
// edge at its first end looking toward the second, and a pyramid at its apex.
Matrix Shape::asMatrix() const {
  Matrix m;
  switch (kind) {
    case SHAPE_POINT: return m.setPos(point);
    case SHAPE_EDGE: { Vec d = edge.p[1] - edge.p[0]; d.normalize(); return m.setPosDir(edge.p[0], d); }
    case SHAPE_RECT: { Vec2 c = rect.center(); return m.setPos(Vec(c.x, c.y, 0)); }
    case SHAPE_BOX: return m.setPos(box.center());
    // The position is the box's centre rather than that of its matrix, since only the orientation
    // is taken from the matrix.
    case SHAPE_OBOX: return Matrix(obox.matrix.orn(), obox.center());
    case SHAPE_CIRCLE: return m.setPos(Vec(circle.pos.x, circle.pos.y, 0));
    case SHAPE_BALL: return m.setPos(ball.pos);
    case SHAPE_CAPSULE: return m.setPosUp(capsule.pos, capsule.up);
    case SHAPE_TUBE: return m.setPosUp(tube.pos, tube.up);
    case SHAPE_TORUS: return m.setPosUp(torus.pos, torus.up);
    case SHAPE_CONE: return m.setPosUp(cone.pos, cone.up);
    case SHAPE_PYRAMID: return Matrix(pyramid.orn);
    case SHAPE_PLANE: return m.setPosUp(plane.pos, plane.normal);
    default: return MatrixIdentity;
  }
}

Box::Box(const Shape& s) {
  switch (s.kind) {
    // A point gives a box of zero size, with both corners on it.
    case SHAPE_POINT: min = max = s.point; break;
    case SHAPE_EDGE: *this = Box(s.edge); break;
    case SHAPE_RECT: *this = Box(s.rect); break;
    case SHAPE_BOX: *this = s.box; break;
    case SHAPE_OBOX: *this = Box(s.obox); break;
    case SHAPE_CIRCLE: *this = Box(s.circle); break;
    case SHAPE_BALL: *this = Box(s.ball); break;
    case SHAPE_CAPSULE: *this = Box(s.capsule); break;
    case SHAPE_TUBE: *this = Box(s.tube); break;
    case SHAPE_TORUS: *this = Box(s.torus); break;
    case SHAPE_CONE: *this = Box(s.cone); break;
    case SHAPE_PYRAMID: *this = Box(s.pyramid); break;
    default: zero(); break;  // none and plane have no bounds
  }
}

// ---------------------------------------------------------------------------
// The pair dispatch: a table on both kinds whose cells hand the two members
// straight to their test, in the order the test names them.
namespace {

// Declared without a body, so naming a kind that has no specialization, such as the torus, fails
// to compile instead of reading a wrong field.
template <ShapeKind K> struct Member;
#define ZR_SHAPE_MEMBER(K, T, field) \
  template <> struct Member<K> { static const T& get(const Shape& s) { return s.field; } };
ZR_SHAPE_MEMBER(SHAPE_POINT, Vec, point)
ZR_SHAPE_MEMBER(SHAPE_EDGE, Edge, edge)
ZR_SHAPE_MEMBER(SHAPE_RECT, Rect, rect)
ZR_SHAPE_MEMBER(SHAPE_BOX, Box, box)
ZR_SHAPE_MEMBER(SHAPE_OBOX, OrientedBox, obox)
ZR_SHAPE_MEMBER(SHAPE_CIRCLE, Circle, circle)
ZR_SHAPE_MEMBER(SHAPE_BALL, Ball, ball)
ZR_SHAPE_MEMBER(SHAPE_CAPSULE, Capsule, capsule)
ZR_SHAPE_MEMBER(SHAPE_TUBE, Tube, tube)
ZR_SHAPE_MEMBER(SHAPE_CONE, Cone, cone)
ZR_SHAPE_MEMBER(SHAPE_PYRAMID, Pyramid, pyramid)
ZR_SHAPE_MEMBER(SHAPE_PLANE, Plane, plane)
#undef ZR_SHAPE_MEMBER

using PairTest = Bool (*)(const Shape&, const Shape&);

// The member types select the Intersect overload at compile time, so nothing is left to decide at
// run time but the table cell.
template <ShapeKind A, ShapeKind B>
Bool TestPair(const Shape& a, const Shape& b) { return Intersect(Member<A>::get(a), Member<B>::get(b)); }
// A and B keep the order of the test's parameters while the operands arrive reversed. For ball
// against point the cell holds TestSwapped<SHAPE_POINT, SHAPE_BALL>: the point is read from b, the
// ball from a, and the call is Intersect(point, ball).
template <ShapeKind A, ShapeKind B>
Bool TestSwapped(const Shape& a, const Shape& b) { return Intersect(Member<A>::get(b), Member<B>::get(a)); }

// A point takes part in the 2D tests with its x and y.
Bool PointRect(const Shape& p, const Shape& r) { return Inside(p.point.xy(), r.rect); }
Bool RectPoint(const Shape& r, const Shape& p) { return Inside(p.point.xy(), r.rect); }
Bool PointCircle(const Shape& p, const Shape& c) { return Intersect(p.point.xy(), c.circle); }
Bool CirclePoint(const Shape& c, const Shape& p) { return Intersect(p.point.xy(), c.circle); }
// Written by hand because this test is named Overlaps, which TestPair would not call.
Bool RectRect(const Shape& a, const Shape& b) { return Overlaps(a.rect, b.rect); }

struct PairTable {
  // A cell left null means that the pair has no test.
  PairTest cell[SHAPE_NUM][SHAPE_NUM] = {};

  // Two kinds: both cells, so either order reaches the test. One kind: the
  // operands go in as given.
  template <ShapeKind A, ShapeKind B> constexpr void add() {
    // With A equal to B both assignments would hit the same cell, and the swapped form would win.
    if constexpr (A == B) {
      cell[A][A] = TestPair<A, A>;
    } else {
      cell[A][B] = TestPair<A, B>;
      cell[B][A] = TestSwapped<A, B>;
    }
  }

  constexpr PairTable() {
    cell[SHAPE_POINT][SHAPE_RECT] = PointRect;
    cell[SHAPE_RECT][SHAPE_POINT] = RectPoint;
    cell[SHAPE_POINT][SHAPE_CIRCLE] = PointCircle;
    cell[SHAPE_CIRCLE][SHAPE_POINT] = CirclePoint;
    cell[SHAPE_RECT][SHAPE_RECT] = RectRect;
    // The arguments follow the parameter order of the Intersect overload; add fills the mirrored
    // cell itself, so each pair is listed once.
    add<SHAPE_POINT, SHAPE_BOX>();
    add<SHAPE_POINT, SHAPE_OBOX>();
    add<SHAPE_POINT, SHAPE_BALL>();
    add<SHAPE_POINT, SHAPE_CAPSULE>();
    add<SHAPE_POINT, SHAPE_TUBE>();
    add<SHAPE_POINT, SHAPE_CONE>();
    add<SHAPE_POINT, SHAPE_PYRAMID>();
    add<SHAPE_POINT, SHAPE_PLANE>();
    add<SHAPE_EDGE, SHAPE_BOX>();
    add<SHAPE_EDGE, SHAPE_OBOX>();
    add<SHAPE_EDGE, SHAPE_BALL>();
    add<SHAPE_EDGE, SHAPE_CAPSULE>();
    add<SHAPE_EDGE, SHAPE_TUBE>();
    add<SHAPE_RECT, SHAPE_BOX>();
    add<SHAPE_RECT, SHAPE_CIRCLE>();
    add<SHAPE_BOX, SHAPE_BOX>();
    add<SHAPE_BOX, SHAPE_OBOX>();
    add<SHAPE_BOX, SHAPE_BALL>();
    add<SHAPE_BOX, SHAPE_CAPSULE>();
    add<SHAPE_OBOX, SHAPE_OBOX>();
    add<SHAPE_OBOX, SHAPE_BALL>();
    add<SHAPE_OBOX, SHAPE_CAPSULE>();
    add<SHAPE_CIRCLE, SHAPE_CIRCLE>();
    add<SHAPE_BALL, SHAPE_BALL>();
    add<SHAPE_BALL, SHAPE_CAPSULE>();
    add<SHAPE_CAPSULE, SHAPE_CAPSULE>();
  }
};

constexpr PairTable PairTests;  // built at compile time: usable from any global's constructor

} // namespace

Bool Intersect(const Shape& a, const Shape& b) {
  // Guards the table lookup against a kind outside the enum's range; kind is unsigned, so the
  // upper bound is enough.
  if (a.kind >= SHAPE_NUM || b.kind >= SHAPE_NUM) return false;
  PairTest test = PairTests.cell[a.kind][b.kind];
  return test && test(a, b);
}

} // namespace ZR
