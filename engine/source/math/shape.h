#pragma once
// Shape: one value holding any simple shape with its kind, as emission areas,
// collision shapes and placed template shapes keep them. Its file form is a
// version byte (0), the kind byte and the member's floats in field order.

#include "math/box.h"

namespace ZR {

class File;

// Kind codes; they are stored in files.
enum ShapeKind : UInt {
  SHAPE_NONE = 0,
  SHAPE_POINT = 1,
  SHAPE_EDGE = 2,
  SHAPE_RECT = 3,
  SHAPE_BOX = 4,
  SHAPE_OBOX = 5,
  SHAPE_CIRCLE = 6,
  SHAPE_BALL = 7,
  SHAPE_CAPSULE = 8,
  SHAPE_TUBE = 9,
  SHAPE_TORUS = 10,
  SHAPE_CONE = 11,
  SHAPE_PYRAMID = 12,
  SHAPE_PLANE = 13,
  SHAPE_NUM
};

struct Shape {
  ShapeKind kind;
  union {  // only the member that kind names is meaningful
    Vec point;
    Edge edge;
    Rect rect;
    Box box;
    OrientedBox obox;
    Circle circle;
    Ball ball;
    Capsule capsule;
    Tube tube;
    Torus torus;
    Cone cone;
    Pyramid pyramid;
    Plane plane;
  };

  Shape() : kind(SHAPE_NONE), obox() {}
  explicit Shape(const Vec& v) : kind(SHAPE_POINT), point(v) {}
  explicit Shape(const Edge& e) : kind(SHAPE_EDGE), edge(e) {}
  explicit Shape(const Rect& r) : kind(SHAPE_RECT), rect(r) {}
  explicit Shape(const Box& b) : kind(SHAPE_BOX), box(b) {}
  explicit Shape(const OrientedBox& o) : kind(SHAPE_OBOX), obox(o) {}
  explicit Shape(const Circle& c) : kind(SHAPE_CIRCLE), circle(c) {}
  explicit Shape(const Ball& b) : kind(SHAPE_BALL), ball(b) {}
  explicit Shape(const Capsule& c) : kind(SHAPE_CAPSULE), capsule(c) {}
  explicit Shape(const Tube& t) : kind(SHAPE_TUBE), tube(t) {}
  explicit Shape(const Torus& t) : kind(SHAPE_TORUS), torus(t) {}
  explicit Shape(const Cone& c) : kind(SHAPE_CONE), cone(c) {}
  explicit Shape(const Pyramid& p) : kind(SHAPE_PYRAMID), pyramid(p) {}
  explicit Shape(const Plane& p) : kind(SHAPE_PLANE), plane(p) {}

  // Bytes of the kind's data in the file form (0 for none and unknown kinds).
  static Int DataSize(UInt kind);

  Bool save(File& f) const;
  // A wrong version, an unknown kind or a short read leave kind none and give false.
  Bool load(File& f);

  Shape& operator*=(const Matrix& m);
  Shape& operator*=(const Vec& s);
  Shape& operator*=(Flt s);
  Matrix asMatrix() const;  // where the member is placed
};
static_assert(sizeof(Shape) == 76, "kind then the largest member, an oriented box");

inline Shape operator*(const Shape& shape, const Matrix& m) { Shape s = shape; s *= m; return s; }
inline Shape operator*(const Shape& shape, const Vec& v) { Shape s = shape; s *= v; return s; }
inline Shape operator*(const Shape& shape, Flt f) { Shape s = shape; s *= f; return s; }

// Symmetric: the pair of kinds picks the test, whichever operand holds which.
// Pairs without a test give false (any pair with a torus, point with point...).
Bool Intersect(const Shape& a, const Shape& b);

} // namespace ZR
