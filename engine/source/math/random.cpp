/*
 * Turns the generator's raw steps into floats, vectors and points in or on shapes and meshes. The
 * Shape overload dispatches on the kind, and compound shapes hand over to simpler ones: a capsule
 * to a tube or a ball, a quad to one of two triangles, a mesh face to a triangle or a quad.
 * Everything draws from the same two state words, so the number and order of draws are part of the
 * result: reordering them changes what a fixed seed produces.
 */
#include "math/random.h"
#include "core/global_order.h"

#include <cstring>

namespace ZR {

static UID FreshSeed() {
  UID id;
  id.randomize();
  return id;
}

Randomizer Random ZR_GLOBAL(Random)(FreshSeed());
ZR_GLOBAL_MARK(Random);

Randomizer::Randomizer(const UID& seed) {
  Byte b[16];
  std::memcpy(b, seed.b, 16);
  ULong lo, hi;
  std::memcpy(&lo, b, 8);
  std::memcpy(&hi, b + 8, 8);
  if (!lo && !hi) lo = 1;  // the state may never be all zero
  s0 = lo;
  s1 = hi;
}

// The sum returned is the new s1 plus the old s1, which has just become s0. An all-zero state
// would map to itself and give 0 forever.
ULong Randomizer::step() {
  ULong x = s0, y = s1;
  s0 = y;
  x ^= x << 23;
  s1 = x ^ y ^ (x >> 17) ^ (y >> 26);
  return s1 + y;
}

// Separate statements fix the draw order; as constructor arguments the three calls could be
// evaluated in another order.
Vec Randomizer::vec(Flt min, Flt max) {
  Vec v;
  v.z = min + flt() * (max - min);
  v.y = min + flt() * (max - min);
  v.x = min + flt() * (max - min);
  return v;
}

// Along a closed polyline, distance d from the first point; past the end the
// first point.
static Vec Walk(const Vec* p, Int n, Flt d) {
  for (Int i = 0; i < n; i++) {
    const Vec &a = p[i], &b = p[(i + 1 == n) ? 0 : i + 1];
    Flt l = Dist(a, b);
    // For edges 3, 4, 5 and d = 5, the first edge leaves 2, which is halfway along the second. The
    // l > 0 test avoids 0/0 on an edge of no length.
    if (d <= l) return (l > 0) ? a + (b - a) * (d / l) : a;
    d -= l;
  }
  return p[0];
}

static inline Flt SignF(Flt x) { return (x > 0) ? 1.0f : (x < 0) ? -1.0f : 0.0f; }

// ---------------------------------------------------------------------------
Vec2 Randomizer::point(const Circle& c, Bool inside) {
  Flt a = flt() * PI2;
  // Area grows with the square of the radius, hence the root: a draw of 0.25 gives half the
  // radius, which encloses a quarter of the disc.
  Flt d = inside ? c.r * SqrtS(flt()) : c.r;
  return c.pos + Vec2(Cos(a), Sin(a)) * d;
}

Vec2 Randomizer::point(const Rect& r, Bool inside) {
  Flt w = r.w(), h = r.h();
  if (inside) {
    Flt x = r.min.x + flt() * w;
    Flt y = r.min.y + flt() * h;
    return Vec2(x, y);
  }
  // One draw picks both side and place. With w = 4, h = 2 and d = 9, bottom and top take 4 each
  // and the point lies 1 up the left side.
  Flt d = flt() * (2 * (w + h));
  if (d <= w) return Vec2(r.min.x + d, r.min.y);  // bottom
  d -= w;
  if (d <= w) return Vec2(r.min.x + d, r.max.y);  // top
  d -= w;
  if (d <= h) return Vec2(r.min.x, r.min.y + d);  // left
  d -= h;
  return Vec2(r.max.x, r.min.y + Min(d, h));      // right
}

Vec Randomizer::point(const Ball& b, Bool inside) {
  Flt a = flt() * PI2;
  // Slices of equal height have equal area on a sphere, so a uniform y spreads directions evenly.
  Flt y = 2 * flt() - 1;
  Flt s = SqrtS(1 - y * y);
  Vec dir(s * Cos(a), y, s * Sin(a));
  Flt d = inside ? b.r * Cbrt(flt()) : b.r;
  return b.pos + dir * d;
}

Vec Randomizer::point(const Box& b, Bool inside) {
  Vec s = b.size();
  if (inside) {
    Vec p;
    p.x = b.min.x + flt() * s.x;
    p.y = b.min.y + flt() * s.y;
    p.z = b.min.z + flt() * s.z;
    return p;
  }
  // Areas of the faces across x, y and z. For size 1, 2, 3 they are 6, 3, 2; l = 14 passes both x
  // faces, leaves 2 and picks face 2, the low y side.
  Flt ax = s.y * s.z, ay = s.x * s.z, az = s.x * s.y;
  Flt l = flt() * (2 * (ax + ay + az));
  Int face;
  if (l <= ax) face = 0;
  else if ((l -= ax) <= ax) face = 1;
  else if ((l -= ax) <= ay) face = 2;
  else if ((l -= ay) <= ay) face = 3;
  else if ((l -= ay) <= az) face = 4;
  else face = 5;
  Flt a = flt(), c = flt();
  Vec p;
  switch (face >> 1) {
    case 0: p.set((face & 1) ? b.max.x : b.min.x, b.min.y + c * s.y, b.min.z + a * s.z); break;
    case 1: p.set(b.min.x + c * s.x, (face & 1) ? b.max.y : b.min.y, b.min.z + a * s.z); break;
    default: p.set(b.min.x + c * s.x, b.min.y + a * s.y, (face & 1) ? b.max.z : b.min.z); break;
  }
  return p;
}

Vec Randomizer::point(const OrientedBox& o, Bool inside) { return point(o.box, inside) * o.matrix; }

Vec Randomizer::point(const Capsule& c, Bool inside) {
  // c.h includes both caps. With r = 1 and h = 4 the caps hold 0.4 of the volume, so draws from
  // 0.4 up go to the tube between them.
  Flt whole = inside ? PI * c.r * c.r * (c.h - 2 * c.r / 3) : 2 * PI * c.r * c.h;
  Flt ball = inside ? 4.0f / 3 * PI * c.r * c.r * c.r : 4 * PI * c.r * c.r;
  if (ball <= flt() * whole) return point(Tube(c.r, c.h - 2 * c.r, c.pos, c.up), inside);
  Vec p = point(Ball(c.r, Vec(0, 0, 0)), inside);
  // Each half of the ball moves along the axis to its own end of the capsule.
  return c.pos + p + c.up * ((c.h / 2 - c.r) * SignF(Dot(p, c.up)));
}

// t.pos is the middle of the axis. With inside false only the curved wall is sampled, not the end
// discs, which is what the capsule needs.
Vec Randomizer::point(const Tube& t, Bool inside) {
  Vec u = PerpN(t.up), w = Cross(t.up, u);
  Flt a = flt() * PI2;
  Flt r = inside ? t.r * SqrtS(flt()) : t.r;
  Flt h = flt();
  return t.pos + w * (r * Cos(a)) + u * (r * Sin(a)) + t.up * (t.h * (h - 0.5f));
}

Vec Randomizer::point(const Torus& t, Bool inside) {
  Flt a = flt() * PI2;
  Flt rho = inside ? t.r * SqrtS(flt()) : t.r;
  Flt phi = flt() * PI2;
  Matrix m;
  m.setPosUp(t.pos, t.up);
  // Turning only the orn part leaves the position at the torus centre.
  m.orn().rotate(t.up, phi);
  return Vec(t.R + rho * Cos(a), rho * Sin(a), 0) * m;
}

// Height fraction from the low end, spread as the volume (or the side's area)
// grows along the cone.
Flt Randomizer::coneFraction(const Cone& c, Bool inside) {
  if (c.h <= 0) return 0;
  if (Equal(c.r_low, c.r_high)) return flt();
  Flt m = Min(c.r_low, c.r_high), M = Max(c.r_low, c.r_high), f;
  if (m <= EPS) {
    f = inside ? Cbrt(flt()) : SqrtS(flt());
  } else {
    // For radii 1 and 2 with h = 3, e = 3 and g = 6. Inside, k = 1/8, so a draw of 0 gives v = 0.5
    // and f = 0, and a draw of 1 gives f = 1.
    Flt e = m * c.h / (M - m), g = e + c.h;  // virtual apex to the narrow end, and to the wide end
    Flt v;
    if (inside) { Flt k = Cube(e / g); v = Cbrt(flt() * (1 - k) + k); }
    else { Flt k = Sqr(e / g); v = SqrtS(flt() * (1 - k) + k); }
    f = Sat((v * g - e) / (g - e));
  }
  // f was measured from the narrow end, so it is flipped when that end is the high one.
  return (c.r_low > c.r_high) ? 1 - f : f;
}

Vec Randomizer::point(const Cone& c, Bool inside) {
  Matrix3 o;
  o.setUp(c.up);
  auto at = [&](Flt radius, Flt height, Flt angle) {
    return c.pos + o.x * (radius * Cos(angle)) + o.y * height + o.z * (radius * Sin(angle));
  };
  if (inside) {
    Flt f = coneFraction(c, true);
    Flt radius = c.r_low + (c.r_high - c.r_low) * f;
    Flt a = flt() * PI2;
    Flt d = radius * SqrtS(flt());
    return at(d, c.h * f, a);
  }
  // l runs through the low disc, then the high disc; what remains is the side, where coneFraction
  // makes a fresh draw for the height.
  Flt l = flt() * c.area();
  Flt low = Flt(Dbl(c.r_low * c.r_low) * PID), high = Flt(Dbl(c.r_high * c.r_high) * PID);
  if (l <= low || (l - low) <= high) {  // an end disc
    Bool top = !(l <= low);
    Flt r = top ? c.r_high : c.r_low;
    Flt a = flt() * PI2;
    Flt d = r * SqrtS(flt());
    return at(d, top ? c.h : 0, a);
  }
  Flt g = coneFraction(c, false);
  Flt radius = c.r_low + (c.r_high - c.r_low) * g;
  Flt a = flt() * PI2;
  return at(radius, c.h * g, a);
}

Vec Randomizer::point(const Pyramid& p, Bool inside) {
  const Vec &pos = p.orn.pos, &dir = p.orn.dir, &perp = p.orn.perp;
  Vec cross = p.orn.cross();
  if (inside) {
    // pos is the apex and the half width at distance t is scale * t, so volume grows with the cube
    // of t.
    Flt t = p.h * Cbrt(flt());
    Flt a = (2 * flt() - 1) * p.scale * t;
    Flt b = (2 * flt() - 1) * p.scale * t;
    return pos + dir * t + perp * a + cross * b;
  }
  Flt base = Sqr(2 * p.scale * p.h);
  Flt l = flt() * p.area();
  if (l < base) {
    Flt s = p.scale * p.h;
    Flt a = (2 * flt() - 1) * s;
    // l is reused as the second coordinate, since below base it is still uniform. With scale 0.5
    // and h = 4, base is 16 and s is 2; l = 4 gives an offset of -1 along cross.
    return pos + dir * p.h + perp * a + cross * ((2 * l / base - 1) * s);
  }
  Vec c[5];
  p.toCorners(c);
  Int side = Int(next() % 4);  // +perp, +cross, -perp, -cross
  static const Int first[4] = {1, 2, 3, 4}, second[4] = {2, 3, 4, 1};
  return triInside(c[0], c[first[side]], c[second[side]]);
}

Vec Randomizer::triInside(const Vec& p0, const Vec& p1, const Vec& p2) {
  Flt a = flt(), b = flt();
  // Folds the far half of the parallelogram back onto the triangle: 0.75 and 0.5 become 0.25 and
  // 0.5.
  if (a + b > 1) { a = 1 - a; b = 1 - b; }
  return p0 + (p1 - p0) * a + (p2 - p0) * b;
}

Vec Randomizer::point(const Tri& t, Bool inside) {
  if (inside) return triInside(t.p[0], t.p[1], t.p[2]);
  Flt perimeter = Dist(t.p[0], t.p[1]) + Dist(t.p[1], t.p[2]) + Dist(t.p[2], t.p[0]);
  return Walk(t.p, 3, flt() * perimeter);
}

Vec Randomizer::point(const Quad& q, Bool inside) {
  if (inside) {
    Flt a1 = Tri(q.p[0], q.p[1], q.p[3]).area(), a2 = Tri(q.p[1], q.p[2], q.p[3]).area();
    // Split along the diagonal p[1] to p[3] and chosen by area: with areas 3 and 1, draws up to
    // 0.75 take the first triangle.
    if (a1 >= flt() * (a1 + a2)) return triInside(q.p[0], q.p[1], q.p[3]);
    return triInside(q.p[1], q.p[2], q.p[3]);
  }
  Flt perimeter = Dist(q.p[0], q.p[1]) + Dist(q.p[1], q.p[2]) + Dist(q.p[2], q.p[3]) + Dist(q.p[3], q.p[0]);
  return Walk(q.p, 4, flt() * perimeter);
}

// A point, a plane and none use no draw, and an edge ignores inside.
Vec Randomizer::point(const Shape& s, Bool inside) {
  switch (s.kind) {
    case SHAPE_POINT: return s.point;
    case SHAPE_EDGE: return s.edge.p[0] + (s.edge.p[1] - s.edge.p[0]) * flt();
    case SHAPE_RECT: return Vec(point(s.rect, inside), 0);
    case SHAPE_BOX: return point(s.box, inside);
    case SHAPE_OBOX: return point(s.obox, inside);
    case SHAPE_CIRCLE: return Vec(point(s.circle, inside), 0);
    case SHAPE_BALL: return point(s.ball, inside);
    case SHAPE_CAPSULE: return point(s.capsule, inside);
    case SHAPE_TUBE: return point(s.tube, inside);
    case SHAPE_TORUS: return point(s.torus, inside);
    case SHAPE_CONE: return point(s.cone, inside);
    case SHAPE_PYRAMID: return point(s.pyramid, inside);
    default: return Vec(0, 0, 0);  // none and plane
  }
}

// ---------------------------------------------------------------------------
// The corner moved by the pose's matrix of its most weighted bone.
static Vec Skinned(const RandomMeshSource::Corner& c, const SkinPose& pose) {
  Int best = 0;
  for (Int i = 1; i < 4; i++)
    if ((&c.weight.x)[i] > (&c.weight.x)[best]) best = i;
  // Bone 0 becomes -1 and falls back to root. Equal weights keep the earliest bone.
  Int b = Int((&c.bone.x)[best]) - 1;
  const Matrix& m = (InRange(b, pose.bones) && pose.bone) ? pose.boneMatrix(b) : pose.root;
  return c.pos * m;
}

Vec Randomizer::point(const RandomMeshSource& mesh, const SkinPose* pose) {
  Int parts = mesh.parts();
  if (parts <= 0) return Vec(0, 0, 0);
  // Part and face are picked by count, not by area, so small faces receive points more densely.
  Int part = Int((*this)(UInt(parts)));
  RandomMeshSource::Corner c[4];
  Int tris = mesh.baseTris(part), quads = mesh.baseQuads(part);
  if (tris > 0 || quads > 0) {
    Int face = Int((*this)(UInt(tris + quads)));
    mesh.baseFace(part, face, c);
    Int n = (face < tris) ? 3 : 4;
    Vec p[4];
    Bool skin = pose && mesh.baseSkinned(part);
    for (Int i = 0; i < n; i++) p[i] = skin ? Skinned(c[i], *pose) : c[i].pos;
    if (n == 3) return triInside(p[0], p[1], p[2]);
    return point(Quad(p[0], p[1], p[2], p[3]), true);
  }
  // Reached only when the part has no base faces. A failed lock holds nothing, so returning
  // without an unlock is right.
  if (mesh.renderTris(part) <= 0 || !mesh.renderLock(part)) return Vec(0, 0, 0);
  Int tri = Int((*this)(UInt(mesh.renderTris(part))));
  Bool skinned = false;
  mesh.renderTri(part, tri, c, skinned);
  // The corners are already copied into c, so the buffers can be released before skinning.
  mesh.renderUnlock(part);
  Vec p[3];
  for (Int i = 0; i < 3; i++) p[i] = (pose && skinned) ? Skinned(c[i], *pose) : c[i].pos;
  return triInside(p[0], p[1], p[2]);
}

} // namespace ZR
