#include "math/orient.h"

namespace ZR {

Matrix3::Matrix3(const Orient& o) : x(Cross(o.perp, o.dir)), y(o.perp), z(o.dir) {}

Matrix::Matrix(const OrientPos& o) : Matrix3(static_cast<const Orient&>(o)), pos(o.pos) {}

// Removes from perp its part along dir (dir is unit). When perp was nearly
// parallel to dir, what is left is mostly rounding noise and, once normalized,
// need not be perpendicular at all: then it is projected once more, and only
// when that fails too is a fresh perpendicular made from dir.
static Bool ProjectPerp(Vec& perp, const Vec& dir) {
  perp -= dir * Dot(perp, dir);
  return perp.normalize() != 0;
}

Orient& Orient::fixPerp() {
  if (!ProjectPerp(perp, dir)) perp = PerpN(dir);
  else if (std::fabs(Dot(perp, dir)) > EPS)
    if (!ProjectPerp(perp, dir) || std::fabs(Dot(perp, dir)) > EPS) perp = PerpN(dir);
  return *this;
}

Bool Orient::orthonormalize() {
  if (!dir.normalize()) return false;
  fixPerp();
  return true;
}

Orient& Orient::rotateX(Flt angle) {
  if (angle) {
    Flt s, c;
    SinCos(s, c, angle);
    Vec d = dir * c - perp * s;
    perp = dir * s + perp * c;
    dir = d;
  }
  return *this;
}

// Multiplies both vectors by the transpose of the orientation's matrix.
static void ToLocal(Orient& o, const Orient& parent) {
  Matrix3 m(parent);
  o.dir = Vec(Dot(o.dir, m.x), Dot(o.dir, m.y), Dot(o.dir, m.z));
  o.perp = Vec(Dot(o.perp, m.x), Dot(o.perp, m.y), Dot(o.perp, m.z));
  o.dir.normalize();
  o.perp.normalize();
}

Orient& Orient::transform(const Orient& o, const Matrix3& m, const Orient* parent, const Matrix3* parent_m) {
  dir = o.dir * m;
  perp = o.perp * m;
  dir.normalize();
  perp.normalize();
  if (parent && parent_m) {
    Orient p;
    p.transform(*parent, *parent_m);
    ToLocal(*this, p);
  }
  return *this;
}

Orient& Orient::mul(const Matrix3& m, Bool normalized) {
  dir *= m;
  perp *= m;
  if (!normalized) { dir.normalize(); perp.normalize(); }
  return *this;
}

OrientPos& OrientPos::mul(const Matrix& m, Bool normalized) {
  Orient::mul(m.orn(), normalized);
  pos *= m;
  return *this;
}

Orient& Orient::relative(const Orient& o, const Orient* parent) {
  *this = o;
  if (parent) ToLocal(*this, *parent);
  return *this;
}

void GetTransform(Matrix3& out, const Orient& start, const Orient& end) {
  Matrix3 s(start), e(end);
  Matrix3 r;
  const Flt* sk[3] = {&s.x.x, &s.y.x, &s.z.x};
  const Flt* ek[3] = {&e.x.x, &e.y.x, &e.z.x};
  Flt* rr[3] = {&r.x.x, &r.y.x, &r.z.x};
  for (Int i = 0; i < 3; i++)
    for (Int j = 0; j < 3; j++)
      rr[i][j] = sk[0][i] * ek[0][j] + sk[1][i] * ek[1][j] + sk[2][i] * ek[2][j];
  out = r;
}

Matrix3::Matrix3(const Quaternion& q) {
  Flt xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  Flt xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  Flt wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  x.set(1 - 2 * (yy + zz), 2 * (xy - wz), 2 * (xz + wy));
  y.set(2 * (xy + wz), 1 - 2 * (xx + zz), 2 * (yz - wx));
  z.set(2 * (xz - wy), 2 * (yz + wx), 1 - 2 * (xx + yy));
  normalize();  // a degenerate quaternion gives the identity
}

Quaternion::Quaternion(const Matrix3& m) {
  Flt m00 = m.x.x, m01 = m.x.y, m02 = m.x.z;
  Flt m10 = m.y.x, m11 = m.y.y, m12 = m.y.z;
  Flt m20 = m.z.x, m21 = m.z.y, m22 = m.z.z;
  Flt t = m00 + m11 + m22 + 1;
  if (t > 0.4f) {
    w = SqrtS(t) * 0.5f;
    Flt k = 0.25f / w;
    x = (m21 - m12) * k;
    y = (m02 - m20) * k;
    z = (m10 - m01) * k;
  } else if (m00 > m11 && m00 > m22) {
    x = SqrtS(m00 + 1 - m11 - m22) * -0.5f;
    Flt k = 0.25f / x;
    y = (m10 + m01) * k;
    z = (m20 + m02) * k;
    w = (m21 - m12) * k;
  } else if (m11 > m22) {
    y = SqrtS(m11 + 1 - m00 - m22) * -0.5f;
    Flt k = 0.25f / y;
    x = (m10 + m01) * k;
    z = (m21 + m12) * k;
    w = (m02 - m20) * k;
  } else {
    z = SqrtS(m22 + 1 - m00 - m11) * -0.5f;
    Flt k = 0.25f / z;
    x = (m20 + m02) * k;
    y = (m21 + m12) * k;
    w = (m10 - m01) * k;
  }
}

} // namespace ZR
