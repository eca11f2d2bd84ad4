/*
 * Implements transforms stored as rows: x, y and z are the axes, pos the translation, and vectors
 * multiply from the left, so a.mul(b) applies a first and b after it. Matrix reuses the Matrix3
 * code for the axes and then handles pos itself. Setters overwrite the axes, the rotate calls
 * append a turn after the current transform, and div multiplies by an inverse. Inverses expect
 * orthogonal axes, and the normalized flag promises unit length as well. The level-of-detail
 * distance depends on the shared LodCurrent.
 */
#include "math/matrix.h"

namespace ZR {

const Matrix MatrixIdentity(Matrix3(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)), Vec(0, 0, 0));
LodView LodCurrent;

Matrix3::Matrix3(const Matrix& m) : x(m.x), y(m.y), z(m.z) {}

// ---------------------------------------------------------------------------
// Products and inverses. Results are formed in a temporary first, so the
// destination may alias either operand.

void Matrix3::mul(const Matrix3& m, Matrix3& dest) const {
  Matrix3 r(x * m, y * m, z * m);
  dest = r;
}

void Matrix::mul(const Matrix& m, Matrix& dest) const {
  Vec p = pos * m;
  Matrix3::mul(m, dest);
  dest.pos = p;
}

void Matrix::mul(const Matrix3& m, Matrix& dest) const {
  Vec p = pos * m;
  Matrix3::mul(m, dest);
  dest.pos = p;
}

void Matrix4::mul(const Matrix4& b, Matrix4& dest) const {
  Matrix4 r;
  for (Int i = 0; i < 4; i++)
    for (Int j = 0; j < 4; j++)
      r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] + m[i][3] * b.m[3][j];
  dest = r;
}

void Matrix::mul(const Matrix4& b, Matrix4& dest) const {
  Matrix4 r;
  const Vec* rows[3] = {&x, &y, &z};
  for (Int i = 0; i < 3; i++)
    for (Int j = 0; j < 4; j++)
      r.m[i][j] = rows[i]->x * b.m[0][j] + rows[i]->y * b.m[1][j] + rows[i]->z * b.m[2][j];
  // The fourth column of this matrix counts as (0,0,0,1), so the axis rows skip the last row of b
  // and only pos adds it.
  for (Int j = 0; j < 4; j++)
    r.m[3][j] = pos.x * b.m[0][j] + pos.y * b.m[1][j] + pos.z * b.m[2][j] + b.m[3][j];
  dest = r;
}

// The transpose inverts a rotation. For axes that are orthogonal but scaled,
// axis i also has to be divided by its squared length, which scales column i
// of the transpose (a zero axis is left as it is).
void Matrix3::inverse(Matrix3& dest, Bool normalized) const {
  Matrix3 t(Vec(x.x, y.x, z.x), Vec(x.y, y.y, z.y), Vec(x.z, y.z, z.z));
  if (!normalized) {
    Flt lx = x.length2(), ly = y.length2(), lz = z.length2();
    // An x axis of (2,0,0) has lx = 4, so t.x.x goes from 2 to 0.5.
    if (lx) { Flt i = 1 / lx; t.x.x *= i; t.y.x *= i; t.z.x *= i; }
    if (ly) { Flt i = 1 / ly; t.x.y *= i; t.y.y *= i; t.z.y *= i; }
    if (lz) { Flt i = 1 / lz; t.x.z *= i; t.y.z *= i; t.z.z *= i; }
  }
  dest = t;
}

void Matrix::inverse(Matrix& dest, Bool normalized) const {
  Vec p = pos;
  Matrix3::inverse(dest, normalized);
  // v*R + p is undone by v*R' - p*R', so dest must already hold the inverted axes R' at this
  // point.
  dest.pos = -(p * dest.orn());
}

void Matrix3::div(const Matrix3& m, Matrix3& dest, Bool normalized) const {
  // For unit orthogonal axes these dots equal a product with the transpose, so no inverse is
  // built. Passing normalized for axes of length 2 would make the results 4 times too large.
  if (normalized && &dest != &m) {
    Matrix3 r(Vec(Dot(x, m.x), Dot(x, m.y), Dot(x, m.z)),
              Vec(Dot(y, m.x), Dot(y, m.y), Dot(y, m.z)),
              Vec(Dot(z, m.x), Dot(z, m.y), Dot(z, m.z)));
    dest = r;
  } else {
    Matrix3 inv;
    m.inverse(inv, normalized);
    mul(inv, dest);
  }
}

void Matrix::div(const Matrix& m, Matrix& dest, Bool normalized) const {
  if (normalized && &dest != &m) {
    Vec d = pos - m.pos;
    Vec p(Dot(d, m.x), Dot(d, m.y), Dot(d, m.z));
    Matrix3::div(m, dest, true);
    dest.pos = p;
  } else {
    Matrix inv;
    m.inverse(inv, normalized);
    mul(inv, dest);
  }
}

void GetTransform(Matrix& out, const Matrix& start, const Matrix& end) {
  Matrix inv;
  start.inverse(inv, false);
  // start times out gives end. start may be scaled, because its inverse is taken with normalized
  // false.
  inv.mul(end, out);
}

static inline void InvScale(Vec& v) {
  Flt l = v.length2();
  // Dividing by the squared length turns a length of 2 into 1/2; a zero axis stays as it is.
  if (l) v *= 1 / l;
}

Matrix3& Matrix3::inverseScale() {
  InvScale(x);
  InvScale(y);
  InvScale(z);
  return *this;
}

Matrix3& Matrix3::operator/=(Flt f) {
  Flt i = 1 / f;
  x *= i; y *= i; z *= i;
  return *this;
}

Matrix& Matrix::operator+=(const Matrix& m) {
  x += m.x; y += m.y; z += m.z; pos += m.pos;
  return *this;
}

void TransposedProduct(Vec4 out[3], const Matrix& a, const Matrix& b) {
  Matrix p;
  a.mul(b, p);
  // Each out holds a column, so its dot with (v, 1) is one coordinate of v * a * b.
  out[0].set(p.x.x, p.y.x, p.z.x, p.pos.x);
  out[1].set(p.x.y, p.y.y, p.z.y, p.pos.y);
  out[2].set(p.x.z, p.y.z, p.z.z, p.pos.z);
}

// ---------------------------------------------------------------------------
// Setters.

Matrix3& Matrix3::identity() {
  x.set(1, 0, 0); y.set(0, 1, 0); z.set(0, 0, 1);
  return *this;
}

Matrix& Matrix::identity() { Matrix3::identity(); pos.zero(); return *this; }

Matrix& Matrix::zero() {
  x.zero(); y.zero(); z.zero(); pos.zero();
  return *this;
}

Matrix& Matrix::setPos(const Vec& p) { Matrix3::identity(); pos = p; return *this; }

Matrix3& Matrix3::setScale(Flt s) {
  x.set(s, 0, 0); y.set(0, s, 0); z.set(0, 0, s);
  return *this;
}

Matrix& Matrix::setScale(Flt s) { Matrix3::setScale(s); pos.zero(); return *this; }
Matrix& Matrix::setScalePos(Flt s, const Vec& p) { Matrix3::setScale(s); pos = p; return *this; }

Matrix& Matrix::setScalePos(const Vec& s, const Vec& p) {
  x.set(s.x, 0, 0); y.set(0, s.y, 0); z.set(0, 0, s.z);
  pos = p;
  return *this;
}

// Moves first and scales after, unlike setScalePos. With p = (1,0,0) and s = 2, the point (1,0,0)
// lands on (4,0,0) here and on (3,0,0) there.
Matrix& Matrix::setPosScale(const Vec& p, Flt s) { Matrix3::setScale(s); pos = p * s; return *this; }

// A positive angle turns y towards z; setRotateY turns z towards x, and setRotateZ turns x towards
// y. The rotate calls must keep the same directions.
Matrix3& Matrix3::setRotateX(Flt angle) {
  Flt s, c;
  SinCos(s, c, angle);
  x.set(1, 0, 0); y.set(0, c, s); z.set(0, -s, c);
  return *this;
}

Matrix3& Matrix3::setRotateY(Flt angle) {
  Flt s, c;
  SinCos(s, c, angle);
  x.set(c, 0, -s); y.set(0, 1, 0); z.set(s, 0, c);
  return *this;
}

Matrix3& Matrix3::setRotateZ(Flt angle) {
  Flt s, c;
  SinCos(s, c, angle);
  x.set(c, s, 0); y.set(-s, c, 0); z.set(0, 0, 1);
  return *this;
}

Matrix& Matrix::setRotateZ(Flt angle) { Matrix3::setRotateZ(angle); pos.zero(); return *this; }

// Axis-angle formula, valid for a unit axis only. For a = (0,0,1) the rows reduce to those of
// setRotateZ.
Matrix3& Matrix3::setRotate(const Vec& a, Flt angle) {
  Flt s, c;
  SinCos(s, c, angle);
  Flt t = 1 - c;
  x.set(t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y);
  y.set(t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x);
  z.set(t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c);
  return *this;
}

// dir is stored as given, so it must be unit. PerpN settles the roll around it, and the order of
// the cross product fixes the handedness.
Matrix3& Matrix3::setDir(const Vec& dir) {
  z = dir;
  y = PerpN(dir);
  x = Cross(y, z);
  return *this;
}

Matrix& Matrix::setPosDir(const Vec& p, const Vec& dir) { setDir(dir); pos = p; return *this; }

Matrix& Matrix::setPosDir(const Vec& p, const Vec& dir, const Vec& up) {
  z = dir;
  y = up;
  x = Cross(up, dir);
  pos = p;
  return *this;
}

Matrix3& Matrix3::setUp(const Vec& up) {
  y = up;
  z = PerpN(up);
  x = Cross(y, z);
  return *this;
}

Matrix& Matrix::setPosUp(const Vec& p, const Vec& up) { setUp(up); pos = p; return *this; }

Matrix3& Matrix3::setRight(const Vec& right) {
  x = right;
  y = PerpN(right);
  z = Cross(x, y);
  return *this;
}

Matrix& Matrix::setPosRight(const Vec& p, const Vec& right) { setRight(right); pos = p; return *this; }

// z points along +x, -x, +y and -y for 0 to 3 and along -z for 5; face 4 takes the default, whose
// z is already +z.
Matrix3& Matrix3::setFace(Int face) {
  switch (face) {
    case 0: x.set(0, 0, -1); y.set(0, 1, 0); z.set(1, 0, 0); break;
    case 1: x.set(0, 0, 1); y.set(0, 1, 0); z.set(-1, 0, 0); break;
    case 2: x.set(1, 0, 0); y.set(0, 0, -1); z.set(0, 1, 0); break;
    case 3: x.set(1, 0, 0); y.set(0, 0, 1); z.set(0, -1, 0); break;
    case 5: x.set(-1, 0, 0); y.set(0, 1, 0); z.set(0, 0, -1); break;
    default: identity(); break;
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Modifiers. A rotation by a zero angle (either sign) leaves every bit as it was.

static inline void RotX(Vec& v, Flt s, Flt c) { Flt y = v.y * c - v.z * s; v.z = v.y * s + v.z * c; v.y = y; }
static inline void RotY(Vec& v, Flt s, Flt c) { Flt x = v.x * c + v.z * s; v.z = v.z * c - v.x * s; v.x = x; }
static inline void RotZ(Vec& v, Flt s, Flt c) { Flt x = v.x * c - v.y * s; v.y = v.x * s + v.y * c; v.x = x; }

Matrix3& Matrix3::rotateX(Flt angle) {
  if (angle) { Flt s, c; SinCos(s, c, angle); RotX(x, s, c); RotX(y, s, c); RotX(z, s, c); }
  return *this;
}

Matrix3& Matrix3::rotateY(Flt angle) {
  if (angle) { Flt s, c; SinCos(s, c, angle); RotY(x, s, c); RotY(y, s, c); RotY(z, s, c); }
  return *this;
}

Matrix3& Matrix3::rotateZ(Flt angle) {
  if (angle) { Flt s, c; SinCos(s, c, angle); RotZ(x, s, c); RotZ(y, s, c); RotZ(z, s, c); }
  return *this;
}

// Unlike the Matrix3 version this turns pos too, so the transform swings around the origin.
Matrix& Matrix::rotateX(Flt angle) {
  if (angle) { Flt s, c; SinCos(s, c, angle); RotX(x, s, c); RotX(y, s, c); RotX(z, s, c); RotX(pos, s, c); }
  return *this;
}

Matrix& Matrix::rotateY(Flt angle) {
  if (angle) { Flt s, c; SinCos(s, c, angle); RotY(x, s, c); RotY(y, s, c); RotY(z, s, c); RotY(pos, s, c); }
  return *this;
}

Matrix& Matrix::rotateZ(Flt angle) {
  if (angle) { Flt s, c; SinCos(s, c, angle); RotZ(x, s, c); RotZ(y, s, c); RotZ(z, s, c); RotZ(pos, s, c); }
  return *this;
}

// RX(x)*RY(y) as one matrix.
static Matrix3 RotXY(Flt ax, Flt ay) {
  // Written out from the two rotations, which saves a general product; the order matters, X being
  // applied before Y.
  Flt sx, cx, sy, cy;
  SinCos(sx, cx, ax);
  SinCos(sy, cy, ay);
  return Matrix3(Vec(cy, 0, -sy), Vec(sx * sy, cx, sx * cy), Vec(cx * sy, -sx, cx * cy));
}

Matrix3& Matrix3::rotateXY(Flt ax, Flt ay) {
  if (ax || ay) mul(RotXY(ax, ay), *this);
  return *this;
}

Matrix& Matrix::rotateXY(Flt ax, Flt ay) {
  if (ax || ay) mul(RotXY(ax, ay), *this);
  return *this;
}

Matrix3& Matrix3::rotate(const Vec& axis, Flt angle) {
  if (angle) mul(Matrix3().setRotate(axis, angle), *this);
  return *this;
}

Matrix3& Matrix3::scale(Flt s) { x *= s; y *= s; z *= s; return *this; }
Matrix& Matrix::scale(Flt s) { Matrix3::scale(s); pos *= s; return *this; }
// Scales along the outer axes, while scaleAxes stretches each row by its own factor: with s =
// (2,3,4), x = (0,1,0) becomes (0,3,0) here and (0,2,0) there.
Matrix3& Matrix3::scale(const Vec& s) { x *= s; y *= s; z *= s; return *this; }
Matrix& Matrix::scale(const Vec& s) { Matrix3::scale(s); pos *= s; return *this; }
Matrix3& Matrix3::scaleAxes(const Vec& s) { x *= s.x; y *= s.y; z *= s.z; return *this; }

Matrix3& Matrix3::scale(const Vec& dir, Flt s) {
  // dir must be unit. Only the part along it changes: s = 3 gives k = 2, so (1,1,0) along (1,0,0)
  // becomes (3,1,0).
  Flt k = s - 1;
  x += dir * (Dot(x, dir) * k);
  y += dir * (Dot(y, dir) * k);
  z += dir * (Dot(z, dir) * k);
  return *this;
}

Matrix3& Matrix3::normalize() {
  // Corrects lengths only, not the angles between axes. One axis that cannot be normalized
  // replaces all three with the identity.
  if (!x.normalize() || !y.normalize() || !z.normalize()) identity();
  return *this;
}

Matrix3& Matrix3::normalize(Flt s) {
  if (!x.setLength(s) || !y.setLength(s) || !z.setLength(s)) setScale(s);
  return *this;
}

Matrix3& Matrix3::mirror(const Vec& normal) {
  x = Mirror(x, normal);
  y = Mirror(y, normal);
  z = Mirror(z, normal);
  return *this;
}

Matrix& Matrix::mirror(const Vec& plane_pos, const Vec& plane_normal) {
  Matrix3::mirror(plane_normal);
  pos = Mirror(pos, plane_pos, plane_normal);
  return *this;
}

Matrix& Matrix::setFixedPoint(const Vec& p) {
  // Solves p * orn + pos = p. A half turn about z with p = (1,0,0) gives pos = (2,0,0).
  pos = p - p * orn();
  return *this;
}

Matrix& Matrix::transformAt(const Vec& pivot, const Matrix& m) {
  // The pivot becomes the origin while m acts and is added back last; the translation of m applies
  // as well.
  pos -= pivot;
  pos *= m;
  Matrix3::mul(m, *this);
  pos += pivot;
  return *this;
}

// ---------------------------------------------------------------------------
// Queries.

// Angles (ax, ay, az) with this = RZ(az)*RX(ax)*RY(ay) for an orthonormal matrix.
Vec Matrix3::angles() const {
  // RZ leaves the z row alone, so z is (cos ax * sin ay, -sin ax, cos ax * cos ay) and gives ay
  // directly. Undoing Y leaves (0, -sin ax, cos ax), whose angle is -ax, hence the negated a in
  // the result. Undoing X leaves RZ, and its x row gives az.
  Flt ay = Angle(Vec2(z.z, z.x));
  Matrix3 l = *this;
  l.rotateY(-ay);
  Flt a = Angle(Vec2(l.z.z, l.z.y));
  if (a) l.rotateX(a);
  Flt az = Angle(Vec2(l.x.x, l.x.y));
  return Vec(-a, ay, az);
}

void GetVel(Vec& vel, Vec& ang_vel, const Matrix& from, const Matrix& to, Flt dt) {
  vel = to.pos - from.pos;
  Vec axis = CrossN(from.z, to.z);
  Flt angle = Acos(Dot(from.z, to.z));
  ang_vel = axis * angle;
  Vec y = from.y;
  // The axis is unreliable when the z axes hardly differ, so y is carried along only for a real
  // turn. What then separates y from to.y is the twist around z, added as a second rotation
  // vector.
  if (std::fabs(angle) > EPS) y *= Matrix3().setRotate(axis, angle);
  Flt angle2 = Acos(Dot(to.y, y));
  ang_vel += CrossN(y, to.y) * angle2;
  if (dt > EPS) {
    Flt i = 1 / dt;
    vel *= i;
    ang_vel *= i;
  }
}

Flt LodDist2(const Vec& centre, const Matrix& matrix) {
  // Dividing by the squared x scale measures the distance in the object's own units, taking the
  // scale as uniform: at scale 2 and 10 units away, 100 / 4 = 25 times the factor.
  Flt f = LodCurrent.factor / matrix.x.length2();
  if (LodCurrent.orthographic) return f;
  return f * Dist2(centre * matrix, LodCurrent.pos);
}

// ---------------------------------------------------------------------------

Matrix4::Matrix4(const Matrix& s) {
  m[0][0] = s.x.x; m[0][1] = s.x.y; m[0][2] = s.x.z; m[0][3] = 0;
  m[1][0] = s.y.x; m[1][1] = s.y.y; m[1][2] = s.y.z; m[1][3] = 0;
  m[2][0] = s.z.x; m[2][1] = s.z.y; m[2][2] = s.z.z; m[2][3] = 0;
  m[3][0] = s.pos.x; m[3][1] = s.pos.y; m[3][2] = s.pos.z; m[3][3] = 1;
}

Matrix4& Matrix4::identity() {
  for (Int i = 0; i < 4; i++)
    for (Int j = 0; j < 4; j++) m[i][j] = (i == j) ? 1.0f : 0.0f;
  return *this;
}

} // namespace ZR

namespace ZR {

Vec& Vec::div(const Matrix3& m, Bool normalized) {
  Vec r(Dot(*this, m.x), Dot(*this, m.y), Dot(*this, m.z));
  if (!normalized) {
    // The dot carries the axis length twice: axis (2,0,0) and vector (4,0,0) give 8 / 4 = 2. The
    // axes must therefore be non-zero.
    r.x /= m.x.length2();
    r.y /= m.y.length2();
    r.z /= m.z.length2();
  }
  return *this = r;
}

// Undoes v*R + pos in reverse order, so pos comes off before the axes are divided out.
Vec& Vec::div(const Matrix& m, Bool normalized) {
  *this -= m.pos;
  return div(m.orn(), normalized);
}

} // namespace ZR
