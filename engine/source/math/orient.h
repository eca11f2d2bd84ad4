#pragma once
// Compact orientations: two unit vectors (forward and up) from which the right
// axis follows, optionally with a position; and the quaternion.

#include "math/matrix.h"

namespace ZR {

struct Orient {
  Vec dir;   // forward, the matrix z row
  Vec perp;  // up, the matrix y row

  Orient() = default;
  constexpr Orient(const Vec& dir, const Vec& perp) : dir(dir), perp(perp) {}
  explicit Orient(const Vec& dir) : dir(dir), perp(PerpN(dir)) {}
  explicit Orient(const Matrix3& m) : dir(m.z), perp(m.y) {}

  Vec cross() const { return Cross(perp, dir); }  // right, the matrix x row

  Orient& zero() { dir.zero(); perp.zero(); return *this; }
  Bool orthonormalize();
  Orient& fixPerp();
  Orient& rotateX(Flt angle);
  Orient& transform(const Orient& o, const Matrix3& m, const Orient* parent = nullptr, const Matrix3* parent_m = nullptr);
  Orient& mul(const Matrix3& m, Bool normalized = false);
  Orient& relative(const Orient& o, const Orient* parent);
  Orient& operator*=(Flt s) { dir *= s; perp *= s; return *this; }
  Orient& operator+=(const Orient& o) { dir += o.dir; perp += o.perp; return *this; }
};

struct OrientPos : Orient {
  Vec pos;

  OrientPos() = default;
  constexpr OrientPos(const Vec& dir, const Vec& perp, const Vec& pos) : Orient(dir, perp), pos(pos) {}
  OrientPos(const Vec& pos, const Vec& dir) : Orient(dir), pos(pos) {}
  explicit OrientPos(const Matrix& m) : Orient(m), pos(m.pos) {}

  OrientPos& zero() { Orient::zero(); pos.zero(); return *this; }
  OrientPos& mul(const Matrix& m, Bool normalized = false);
};

struct Quaternion {
  Flt x, y, z, w;  // w is the scalar part

  Quaternion() = default;
  constexpr Quaternion(Flt x, Flt y, Flt z, Flt w) : x(x), y(y), z(z), w(w) {}
  explicit Quaternion(const Matrix3& m);
};

static_assert(sizeof(Orient) == 24 && sizeof(OrientPos) == 36 && sizeof(Quaternion) == 16, "orientation sizes");

inline Orient operator*(const Orient& o, Flt s) { return Orient(o.dir * s, o.perp * s); }

// out = transpose(Matrix3(start))*Matrix3(end).
void GetTransform(Matrix3& out, const Orient& start, const Orient& end);

} // namespace ZR
