#pragma once
// The simple round and pointed shapes, the operations that place and scale
// them, and their pairwise tests. Tests are inclusive: touching counts.
// The boxes and their tests live in math/box.h.

#include "math/geometry.h"
#include "math/orient.h"
#include "math/rect.h"

namespace ZR {

struct Box;
struct OrientedBox;

struct Circle {
  Flt r;
  Vec2 pos;

  Circle() = default;
  constexpr Circle(Flt r, const Vec2& pos) : r(r), pos(pos) {}

  // Immediate drawing in screen units (the renderer's): an outline of
  // lines, or a fan of triangles with fill; resolution segments (at least
  // 3), 96 when negative.
  void draw(const Color& color, Bool fill = true, Int resolution = -1) const;
};

struct Ball {
  Flt r;
  Vec pos;

  Ball() = default;
  constexpr Ball(Flt r, const Vec& pos) : r(r), pos(pos) {}
  // Centre of the box, radius half its diagonal.
  explicit Ball(const Box& box);
  // Bounds of an animated mesh: the box in the space of the pose's root bone
  // (root = that bone's world matrix), one and a half half-diagonals wide.
  Ball(const Box& box, const Matrix& root);

  Ball& operator*=(const Matrix& m);
  Ball& operator*=(Flt s) { r *= s; pos *= s; return *this; }
};

// h is the whole height, both half-sphere ends included; up is unit.
struct Capsule {
  Flt r, h;
  Vec pos, up;

  Capsule() = default;
  constexpr Capsule(Flt r, Flt h, const Vec& pos, const Vec& up) : r(r), h(h), pos(pos), up(up) {}

  // The segment between the centres of the two end spheres; with h < 2r its
  // ends swap over, and the tests still measure from it.
  Edge inner() const { Vec k = up * (h * 0.5f - r); return Edge(pos - k, pos + k); }

  Capsule& operator*=(const Matrix& m);
  Capsule& operator*=(Flt f) { r *= f; h *= f; pos *= f; return *this; }
  Capsule& scale(const Vec& s);
};

// Cylinder of height h centred at pos along the unit axis up.
struct Tube {
  Flt r, h;
  Vec pos, up;

  Tube() = default;
  constexpr Tube(Flt r, Flt h, const Vec& pos, const Vec& up) : r(r), h(h), pos(pos), up(up) {}

  Tube& operator*=(const Matrix& m);
  Tube& operator*=(Flt f) { r *= f; h *= f; pos *= f; return *this; }
  Tube& scale(const Vec& s);
};

// Ring of radius R around the unit axis up, tube radius r.
struct Torus {
  Flt R, r;
  Vec pos, up;

  Torus() = default;
  constexpr Torus(Flt R, Flt r, const Vec& pos, const Vec& up) : R(R), r(r), pos(pos), up(up) {}

  Torus& operator*=(const Matrix& m);
  Torus& operator*=(Flt f) { R *= f; r *= f; pos *= f; return *this; }
};

// Radius r_low at pos, r_high at pos + up*h, linear in between.
struct Cone {
  Flt r_low, r_high, h;
  Vec pos, up;

  Cone() = default;
  constexpr Cone(Flt r_low, Flt r_high, Flt h, const Vec& pos, const Vec& up)
      : r_low(r_low), r_high(r_high), h(h), pos(pos), up(up) {}

  Cone& operator*=(const Matrix& m);
  Cone& operator*=(Flt s) { r_low *= s; r_high *= s; h *= s; pos *= s; return *this; }
  Flt area() const;  // the side and both end discs
};

// Apex at orn.pos, axis orn.dir; the square base at distance h has sides along
// perp and Cross(perp, dir), half-size scale*h. scale is a ratio that no
// transform changes.
struct Pyramid {
  OrientPos orn;
  Flt scale, h;

  Pyramid() = default;
  constexpr Pyramid(const OrientPos& orn, Flt scale, Flt h) : orn(orn), scale(scale), h(h) {}

  Pyramid& operator*=(const Matrix& m);
  Pyramid& operator*=(Flt s) { orn.pos *= s; h *= s; return *this; }
  void toCorners(Vec corners[5]) const;  // apex, then the base (-x +y), (+x +y), (+x -y), (-x -y)
  Flt area() const;                      // base and the four sides
};

static_assert(sizeof(Circle) == 12 && sizeof(Ball) == 16, "shape sizes");
static_assert(sizeof(Capsule) == 32 && sizeof(Tube) == 32 && sizeof(Torus) == 32, "shape sizes");
static_assert(sizeof(Cone) == 36 && sizeof(Pyramid) == 44, "shape sizes");

inline Ball operator*(const Ball& ball, const Matrix& m) { Ball b = ball; b *= m; return b; }
inline Capsule operator-(const Capsule& c, const Vec& v) { Capsule r = c; r.pos -= v; return r; }

// Centre's signed distance minus the radius: negative when the ball reaches
// behind the plane.
inline Flt DistBallPlane(const Ball& ball, const Vec& plane_pos, const Vec& plane_normal) {
  return DistPointPlane(ball.pos, plane_pos, plane_normal) - ball.r;
}

// 2D circle tests.
inline Bool Intersect(const Vec2& point, const Circle& c) { return Dist2(point, c.pos) <= c.r * c.r; }
inline Bool Intersect(const Circle& a, const Circle& b) { return Dist2(a.pos, b.pos) <= Sqr(a.r + b.r); }
Bool Intersect(const Rect& rect, const Circle& c);
// The same tests under the name the 2D code uses.
inline Bool Cuts(const Vec2& point, const Circle& c) { return Intersect(point, c); }
inline Bool Cuts(const Circle& a, const Circle& b) { return Intersect(a, b); }
inline Bool Cuts(const Rect& rect, const Circle& c) { return Intersect(rect, c); }

// 3D tests.
inline Bool Intersect(const Vec& point, const Ball& ball) { return Dist2(point, ball.pos) <= ball.r * ball.r; }
inline Bool Intersect(const Ball& a, const Ball& b) { return Dist2(a.pos, b.pos) <= Sqr(a.r + b.r); }
inline Bool Intersect(const Edge& edge, const Ball& ball) { return DistPointEdge(ball.pos, edge.p[0], edge.p[1]) <= ball.r; }
inline Bool Intersect(const Vec& point, const Capsule& c) { return DistPointEdge(point, c.inner()) <= c.r; }
inline Bool Intersect(const Edge& edge, const Capsule& c) { return Dist(edge, c.inner()) <= c.r; }
inline Bool Intersect(const Ball& ball, const Capsule& c) { return DistPointEdge(ball.pos, c.inner()) <= ball.r + c.r; }
inline Bool Intersect(const Capsule& a, const Capsule& b) { return Dist(a.inner(), b.inner()) <= a.r + b.r; }
Bool Intersect(const Vec& point, const Tube& t);
Bool Intersect(const Edge& edge, const Tube& t);
Bool Intersect(const Vec& point, const Cone& c);
Bool Intersect(const Vec& point, const Pyramid& p);
// On or behind the plane.
inline Bool Intersect(const Vec& point, const Plane& plane) { return DistPointPlane(point, plane) <= 0; }

} // namespace ZR
