#pragma once
// Matrices with row vectors: a direction v becomes v.x*x + v.y*y + v.z*z, a
// point adds pos, and a product A*B applies A first. Rows x, y, z are the
// right, up and forward axes. Positive angles turn y toward z about X, z toward
// x about Y and x toward y about Z.

#include "math/vec.h"

namespace ZR {

struct Matrix4;
struct Orient;
struct OrientPos;
struct Quaternion;

struct Matrix3 {
  Vec x, y, z;

  Matrix3() = default;
  constexpr Matrix3(const Vec& x, const Vec& y, const Vec& z) : x(x), y(y), z(z) {}
  explicit Matrix3(const Matrix& m);
  explicit Matrix3(const Orient& o);
  explicit Matrix3(const Quaternion& q);

  // Products and inverses; dest may be this or m, but not both.
  void mul(const Matrix3& m, Matrix3& dest) const;
  void inverse(Matrix3& dest, Bool normalized = false) const;
  Matrix3& inverse(Bool normalized = false) { inverse(*this, normalized); return *this; }
  void div(const Matrix3& m, Matrix3& dest, Bool normalized = false) const;
  Matrix3& inverseScale();
  Matrix3& operator*=(const Matrix3& m) { mul(m, *this); return *this; }
  Matrix3& operator/=(Flt f);

  Vec pointXY(const Vec2& v) const { return x * v.x + y * v.y; }

  // Setters.
  Matrix3& identity();
  Matrix3& setScale(Flt s);
  Matrix3& setRotateX(Flt angle);
  Matrix3& setRotateY(Flt angle);
  Matrix3& setRotateZ(Flt angle);
  Matrix3& setRotate(const Vec& axis, Flt angle);  // axis must be unit
  Matrix3& setDir(const Vec& dir);
  Matrix3& setUp(const Vec& up);
  Matrix3& setRight(const Vec& right);
  Matrix3& setFace(Int face);

  // Modifiers.
  Matrix3& rotateX(Flt angle);
  Matrix3& rotateY(Flt angle);
  Matrix3& rotateZ(Flt angle);
  Matrix3& rotateXY(Flt x, Flt y);
  Matrix3& rotate(const Vec& axis, Flt angle);
  Matrix3& scale(Flt s);
  Matrix3& scale(const Vec& s);
  Matrix3& scaleAxes(const Vec& s);
  Matrix3& scale(const Vec& dir, Flt s);
  Matrix3& normalize();
  Matrix3& normalize(Flt scale);
  Matrix3& mirror(const Vec& normal);

  // Queries.
  Vec axisLengths() const { return Vec(x.length(), y.length(), z.length()); }
  Flt avgScale() const { return (z.length() + (y.length() + x.length())) * 0.33333334f; }
  Flt maxScale() const { return SqrtS(Max(x.length2(), y.length2(), z.length2())); }
  Vec angles() const;
};

struct Matrix : Matrix3 {
  Vec pos;

  Matrix() = default;
  constexpr Matrix(const Matrix3& orn, const Vec& pos) : Matrix3(orn), pos(pos) {}
  explicit Matrix(const OrientPos& o);

  Matrix3& orn() { return *this; }
  const Matrix3& orn() const { return *this; }

  void mul(const Matrix& m, Matrix& dest) const;
  void mul(const Matrix3& m, Matrix& dest) const;
  void mul(const Matrix4& m, Matrix4& dest) const;
  void inverse(Matrix& dest, Bool normalized = false) const;
  Matrix& inverse(Bool normalized = false) { inverse(*this, normalized); return *this; }
  void div(const Matrix& m, Matrix& dest, Bool normalized = false) const;
  Matrix& operator*=(const Matrix& m) { mul(m, *this); return *this; }
  Matrix& operator*=(const Matrix3& m) { mul(m, *this); return *this; }
  Matrix& operator+=(const Matrix& m);

  Vec pointXY(const Vec2& v) const { return Matrix3::pointXY(v) + pos; }

  Matrix& identity();
  Matrix& zero();
  Matrix& setPos(const Vec& pos);
  Matrix& setScale(Flt s);
  Matrix& setScalePos(Flt s, const Vec& pos);
  Matrix& setScalePos(const Vec& scale, const Vec& pos);
  Matrix& setPosScale(const Vec& pos, Flt s);
  Matrix& setRotateZ(Flt angle);
  Matrix& setPosDir(const Vec& pos, const Vec& dir);
  Matrix& setPosDir(const Vec& pos, const Vec& dir, const Vec& up);
  Matrix& setPosUp(const Vec& pos, const Vec& up);
  Matrix& setPosRight(const Vec& pos, const Vec& right);

  Matrix& rotateX(Flt angle);
  Matrix& rotateY(Flt angle);
  Matrix& rotateZ(Flt angle);
  Matrix& rotateXY(Flt x, Flt y);
  Matrix& scale(Flt s);
  Matrix& scale(const Vec& s);
  Matrix& mirror(const Vec& plane_pos, const Vec& plane_normal);
  template <typename PLANE> Matrix& mirror(const PLANE& plane) { return mirror(plane.pos, plane.normal); }
  Matrix& setFixedPoint(const Vec& p);
  Matrix& transformAt(const Vec& pivot, const Matrix& m);
};

struct Matrix4 {
  Flt m[4][4];  // row 3 is the translation row

  Matrix4() = default;
  explicit Matrix4(const Matrix& m);

  void mul(const Matrix4& m, Matrix4& dest) const;
  Matrix4& operator*=(const Matrix4& m) { mul(m, *this); return *this; }
  Matrix4& identity();
};

static_assert(sizeof(Matrix3) == 36 && sizeof(Matrix) == 48 && sizeof(Matrix4) == 64, "matrix sizes");

// Identity, position 0.
extern const Matrix MatrixIdentity;

// Vectors by matrices.
inline Vec operator*(const Vec& v, const Matrix3& m) { return m.x * v.x + m.y * v.y + m.z * v.z; }
inline Vec operator*(const Vec& v, const Matrix& m) { return m.x * v.x + m.y * v.y + m.z * v.z + m.pos; }
inline Vec& Vec::operator*=(const Matrix3& m) { return *this = *this * m; }
inline Vec& Vec::operator*=(const Matrix& m) { return *this = *this * m; }
inline Vec2 operator*(const Vec2& v, const Matrix3& m) {
  return Vec2(v.x * m.x.x + v.y * m.y.x, v.x * m.x.y + v.y * m.y.y);
}
inline Vec2 operator*(const Vec2& v, const Matrix& m) {
  return Vec2(v.x * m.x.x + v.y * m.y.x + m.pos.x, v.x * m.x.y + v.y * m.y.y + m.pos.y);
}
inline Vec2& Vec2::operator*=(const Matrix3& m) { return *this = *this * m; }
inline Vec2& Vec2::operator*=(const Matrix& m) { return *this = *this * m; }

inline Matrix3 operator*(const Matrix3& a, const Matrix3& b) { Matrix3 r; a.mul(b, r); return r; }
inline Matrix operator*(const Matrix& a, const Matrix& b) { Matrix r; a.mul(b, r); return r; }
inline Matrix operator*(const Matrix& a, const Matrix3& b) { Matrix r; a.mul(b, r); return r; }
inline Matrix4 operator*(const Matrix4& a, const Matrix4& b) { Matrix4 r; a.mul(b, r); return r; }

// out = inverse(start)*end, so that start*out = end.
void GetTransform(Matrix& out, const Matrix& start, const Matrix& end);
// The matrix product a*b written for the shaders as three rows of four.
void TransposedProduct(Vec4 out[3], const Matrix& a, const Matrix& b);
// Linear and angular velocity from one matrix to the next; per step when dt <= EPS.
void GetVel(Vec& vel, Vec& ang_vel, const Matrix& from, const Matrix& to, Flt dt);

// What the level-of-detail distance needs from the display and the renderer;
// they keep it up to date while drawing.
struct LodView {
  Flt factor = 1;            // the display's current level-of-detail factor
  Bool orthographic = false; // main viewport in an orthographic field-of-view mode
  Vec pos = Vec(0, 0, 0);    // the renderer's level-of-detail reference position
};
extern LodView LodCurrent;
Flt LodDist2(const Vec& centre, const Matrix& matrix);

} // namespace ZR
