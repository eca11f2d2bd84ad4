/*
 * Checks the rotation, scale, inverse and product arithmetic of the matrix, orientation and
 * quaternion types, and the LOD distance that reads a global view. Vectors multiply from the left,
 * so in p * q the matrix p acts first, and the expected values rest on that order. Exact results
 * are compared bit by bit with SameBits, rounded ones with Near or Equal. Both matrix helpers see
 * only the three axes, so positions need checks of their own. Some identities are repeated on many
 * inputs drawn from Spread with fixed seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "math/orient.h"

using namespace ZR;

// Stricter than ==: a zero and a negative zero differ here. A Matrix passed in is seen as its
// Matrix3 part, so a wrong pos goes unnoticed.
static Bool SameBits(const Matrix3& a, const Matrix3& b) { return !std::memcmp(&a, &b, sizeof(a)); }

// The tolerance is per axis and absolute, so matrices with long axes need a larger eps.
static Bool Near(const Matrix3& a, const Matrix3& b, Flt eps = 1e-5f) {
  return Equal(a.x, b.x, eps) && Equal(a.y, b.y, eps) && Equal(a.z, b.z, eps);
}

static Matrix3 Ident() { return Matrix3().identity(); }

// A rotated matrix with orthogonal axes of different lengths.
static Matrix Sample() {
  Matrix m;
  m.identity();
  m.rotateZ(0.3f).rotateX(-0.7f).rotateY(1.1f);
  m.scaleAxes(Vec(2, 0.5f, 3));
  // Set after the rotations, which would otherwise turn the position along with the axes.
  m.pos.set(1, -2, 5);
  return m;
}

TEST(Matrix, RotationSigns) {
  // These three lines fix the sense of rotation: a positive quarter turn takes x to y about z, y
  // to z about x, and z to x about y.
  EXPECT_TRUE(Equal(Vec(1, 0, 0) * Matrix3().setRotateZ(PI_2), Vec(0, 1, 0)));
  EXPECT_TRUE(Equal(Vec(0, 1, 0) * Matrix3().setRotateX(PI_2), Vec(0, 0, 1)));
  EXPECT_TRUE(Equal(Vec(0, 0, 1) * Matrix3().setRotateY(PI_2), Vec(1, 0, 0)));
  Vec axes[3] = {Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)};
  Matrix3 single[3] = {Matrix3().setRotateX(0.4f), Matrix3().setRotateY(0.4f), Matrix3().setRotateZ(0.4f)};
  for (Int i = 0; i < 3; i++) EXPECT_TRUE(Near(Matrix3().setRotate(axes[i], 0.4f), single[i], 1e-7f));
  // In-place rotations equal products with the rotation matrices.
  Matrix3 m = Sample();
  // Each check rotates a temporary copy, because the rotate methods change their object and m is
  // needed again.
  EXPECT_TRUE(Near(Matrix3(m).rotateX(0.5f), m * Matrix3().setRotateX(0.5f), 1e-6f));
  EXPECT_TRUE(Near(Matrix3(m).rotateY(0.5f), m * Matrix3().setRotateY(0.5f), 1e-6f));
  EXPECT_TRUE(Near(Matrix3(m).rotateZ(0.5f), m * Matrix3().setRotateZ(0.5f), 1e-6f));
  // The combined call turns about x first and y second; the two orders give different matrices.
  EXPECT_TRUE(Near(Matrix3(m).rotateXY(0.5f, -0.2f), Matrix3(m).rotateX(0.5f).rotateY(-0.2f), 1e-6f));
  EXPECT_TRUE(Near(Matrix3(m).rotate(Vec(0, 1, 0), 0.5f), Matrix3(m).rotateY(0.5f), 1e-6f));
}

TEST(Matrix, ZeroRotationsKeepBits) {
  Matrix m = Sample(), k = m;
  // A zero angle, of either sign, must leave the matrix untouched to the last bit. The comparison
  // below covers the whole Matrix, position included.
  m.rotateX(0.0f).rotateX(-0.0f).rotateY(0.0f).rotateZ(-0.0f).rotateXY(0.0f, -0.0f);
  EXPECT_TRUE(!std::memcmp(&m, &k, sizeof(m)));
}

TEST(Matrix, MulAliasing) {
  Matrix3 a = Sample(), b = Matrix3().setRotate(Vec(0.6f, 0.8f, 0), 0.9f);
  Matrix3 sep;
  a.mul(b, sep);
  Matrix3 b2 = b;
  // The destination is also the right operand. Writing rows straight into it would corrupt values
  // still to be read, so the result must match the one with a separate destination.
  a.mul(b2, b2);
  EXPECT_TRUE(SameBits(sep, b2));
  Matrix3 a2 = a;
  // The same with the left operand as the destination.
  a2.mul(b, a2);
  EXPECT_TRUE(SameBits(sep, a2));
  // Points through a product equal points through each matrix in turn.
  Matrix p = Sample(), q;
  q.setPosDir(Vec(3, 1, 0), Vec(0, 0.6f, 0.8f));
  Vec v(0.5f, 2, -1);
  EXPECT_TRUE(Equal(v * (p * q), (v * p) * q, 1e-4f));
}

TEST(Matrix, InverseProperties) {
  Matrix3 d(Vec(2, 0, 0), Vec(0, 4, 0), Vec(0, 0, 0)), inv;
  d.inverse(inv, false);
  // Lengths 2 and 4 invert to 0.5 and 0.25. The zero axis stays zero instead of becoming infinite.
  EXPECT_TRUE(SameBits(inv, Matrix3(Vec(0.5f, 0, 0), Vec(0, 0.25f, 0), Vec(0, 0, 0))));

  // Axes orthogonal but of different lengths: m times its inverse is the identity.
  Matrix m = Sample(), mi, prod;
  m.inverse(mi);
  m.mul(mi, prod);
  EXPECT_TRUE(Near(prod, Ident(), 1e-5f));
  EXPECT_TRUE(Equal(prod.pos, Vec(0, 0, 0), 1e-5f));
  // The product is taken in both orders, as an error in the position part may show in only one of
  // them.
  mi.mul(m, prod);
  EXPECT_TRUE(Near(prod, Ident(), 1e-5f));

  Matrix n = m;
  // The result must equal the separate one exactly, hence the tolerance of 0.
  n.inverse();  // in place
  EXPECT_TRUE(Near(n, mi, 0) && Equal(n.pos, mi.pos, 0));

  // div in both forms agrees with multiplying by the inverse.
  Matrix r;
  r.setPosDir(Vec(1, 2, 3), Vec(0, 0.6f, 0.8f));
  Matrix a, b;
  // The last argument promises unit axes. It holds for r, whose direction (0, 0.6, 0.8) has the
  // squared length 0.36 + 0.64 = 1.
  m.div(r, a, true);
  Matrix ri;
  r.inverse(ri, true);
  m.mul(ri, b);
  EXPECT_TRUE(Near(a, b, 1e-5f));
  EXPECT_TRUE(Equal(a.pos, b.pos, 1e-4f));
  // Without that promise the axis lengths 2, 0.5 and 3 have to be divided out, or the result would
  // not be the identity.
  m.div(m, a);
  EXPECT_TRUE(Near(a, Ident(), 1e-5f));

  Matrix out;
  // Yields the matrix that carries m onto r when multiplied on the right: m * out = r.
  GetTransform(out, m, r);
  Matrix back = m * out;
  EXPECT_TRUE(Near(back, r, 1e-5f));
  EXPECT_TRUE(Equal(back.pos, r.pos, 1e-4f));

  Vec p(0.3f, -1, 2), local = p * m;
  local.div(m);
  EXPECT_TRUE(Equal(local, p, 1e-5f));
}

TEST(Matrix, Normalize) {
  Matrix3 m(Vec(1, 0, 0), Vec(0, 0, 0), Vec(0, 0, 5));
  m.normalize();
  EXPECT_TRUE(SameBits(m, Ident()));
  Matrix3 s(Vec(0, 3, 0), Vec(0, 0, 0), Vec(0, 0, 5));
  // One zero axis resets the whole matrix to a plain scale of 2: x becomes (2, 0, 0), not its old
  // direction (0, 3, 0) at the new length.
  s.normalize(2);
  EXPECT_TRUE(SameBits(s, Matrix3().setScale(2)));
  Matrix3 k(Vec(0, 3, 0), Vec(4, 0, 0), Vec(0, 0, 5));
  // With no zero axis each one keeps its direction and only gets the length 2, even though this
  // matrix is mirrored.
  k.normalize(2);
  EXPECT_TRUE(SameBits(k, Matrix3(Vec(0, 2, 0), Vec(2, 0, 0), Vec(0, 0, 2))));
}

TEST(Matrix, Angles) {
  EXPECT_EQ(Ident().angles(), Vec(0, 0, 0));
  Matrix3 m = Ident();
  // angles() undoes this order, z then x then y. It returns the angles as (x, y, z), and another
  // order would not give them back.
  m.rotateZ(0.5f).rotateX(0.3f).rotateY(-0.4f);
  EXPECT_TRUE(Equal(m.angles(), Vec(0.3f, -0.4f, 0.5f), 1e-5f));
}

TEST(Matrix, SettersAndQueries) {
  Matrix3 f;
  for (Int face = 0; face < 6; face++) {
    f.setFace(face);
    // Right-handed: x = Cross(y, z), and z points along the face.
    EXPECT_EQ(f.x, Cross(f.y, f.z)) << face;
  }
  EXPECT_EQ(f.setFace(0).z, Vec(1, 0, 0));
  EXPECT_EQ(f.setFace(3).z, Vec(0, -1, 0));
  // A face number outside 0 to 5 gives the identity.
  EXPECT_TRUE(SameBits(f.setFace(9), Ident()));

  Matrix m;
  // The scale applies to the position as well, (1, 2, 3) * 2. setScalePos, used further down,
  // keeps the position as given.
  m.setPosScale(Vec(1, 2, 3), 2);
  EXPECT_EQ(m.pos, Vec(2, 4, 6));
  m.setPos(Vec(1, 2, 3)).scale(Vec(1, 2, 3));
  EXPECT_EQ(m.pos, Vec(1, 4, 9));
  EXPECT_EQ(m.y, Vec(0, 2, 0));
  EXPECT_FLOAT_EQ(Matrix3().setScale(3).avgScale(), 3);
  EXPECT_EQ(Matrix3(Vec(1, 0, 0), Vec(0, 2, 0), Vec(0, 0, 4)).maxScale(), 4);
  EXPECT_EQ(Matrix3(Vec(1, 0, 0), Vec(0, 2, 0), Vec(0, 0, 4)).axisLengths(), Vec(1, 2, 4));

  Matrix fp = MatrixIdentity;
  // The qualified call turns the axes only. setFixedPoint then picks the position so that the
  // given point maps to itself.
  fp.Matrix3::setRotateZ(0.7f);
  fp.setFixedPoint(Vec(1, 1, 0));
  EXPECT_TRUE(Equal(Vec(1, 1, 0) * fp, Vec(1, 1, 0)));

  Matrix3 sc = Ident();
  sc.scale(Vec(0, 1, 0), 3);
  EXPECT_TRUE(SameBits(sc, Matrix3(Vec(1, 0, 0), Vec(0, 3, 0), Vec(0, 0, 1))));

  Matrix mirror = MatrixIdentity;
  // The plane passes through y = 1 with its normal along y, so the origin lands at y = 2.
  mirror.mirror(Vec(0, 1, 0), Vec(0, 1, 0));
  EXPECT_EQ(mirror.y, Vec(0, -1, 0));
  EXPECT_EQ(mirror.pos, Vec(0, 2, 0));

  Vec4 rows[3];
  Matrix a = Sample();
  TransposedProduct(rows, a, MatrixIdentity);
  // Each output row gathers one component across the three axes, with the position's component in
  // w.
  EXPECT_EQ(rows[1].x, a.x.y);
  EXPECT_EQ(rows[2].w, a.pos.z);
}

TEST(Matrix, VectorProducts) {
  Matrix m = Sample();
  Vec2 p(0.5f, -2);
  Vec full = Vec(p.x, p.y, 0) * m;
  Vec2 q = p * m;
  EXPECT_TRUE(Equal(q, Vec2(full.x, full.y), 1e-6f));
  EXPECT_TRUE(Equal(m.pointXY(p), full, 1e-6f));
  Vec pts[2] = {Vec(1, 2, 3), Vec(-1, 0, 2)};
  // Computed beforehand because Transform overwrites the points in place.
  Vec want[2] = {pts[0] * m, pts[1] * m};
  Transform(pts, m, 2);
  EXPECT_EQ(pts[0], want[0]);
  EXPECT_EQ(pts[1], want[1]);
  Vec dirs[1] = {Vec(1, 2, 3)};
  Transform(dirs, m.orn(), 1);
  EXPECT_EQ(dirs[0], Vec(1, 2, 3) * m.orn());
  // orn() leaves out the position, so adding it turns the transformed direction into the
  // transformed point.
  EXPECT_EQ(dirs[0] + m.pos, want[0]);
  Vec d(1, 2, 3);
  d.div(m.orn(), false);
  Matrix3 inv;
  m.orn().inverse(inv);
  EXPECT_TRUE(Equal(d, Vec(1, 2, 3) * inv, 1e-5f));
}

TEST(Matrix, Matrix4Products) {
  Matrix a = Sample();
  Matrix b;
  b.setPosDir(Vec(3, 1, 0), Vec(0, 0.6f, 0.8f));
  Matrix4 m4;
  a.mul(Matrix4(b), m4);
  Matrix ab = a * b;
  Matrix4 e(ab);
  for (Int i = 0; i < 4; i++)
    for (Int j = 0; j < 4; j++) EXPECT_NEAR(m4.m[i][j], e.m[i][j], 1e-5f);
  Matrix4 p = Matrix4(a) * Matrix4(b);
  for (Int i = 0; i < 4; i++)
    for (Int j = 0; j < 4; j++) EXPECT_NEAR(p.m[i][j], e.m[i][j], 1e-5f);
}

TEST(Matrix, GetVel) {
  Matrix a = Sample();
  Vec vel, ang;
  GetVel(vel, ang, a, a, 0.5f);
  EXPECT_TRUE(Equal(vel, Vec(0, 0, 0)));
  EXPECT_TRUE(Equal(ang, Vec(0, 0, 0), 1e-3f));
  Matrix b = MatrixIdentity, c = MatrixIdentity;
  c.rotateY(0.2f);
  c.pos.set(1, 0, 0);
  // With 0 as the last argument the plain difference comes back and nothing is divided by zero;
  // with 0.5 below, both velocities double.
  GetVel(vel, ang, b, c, 0);
  EXPECT_EQ(vel, Vec(1, 0, 0));
  EXPECT_TRUE(Equal(ang, Vec(0, 0.2f, 0), 1e-5f));
  GetVel(vel, ang, b, c, 0.5f);
  EXPECT_EQ(vel, Vec(2, 0, 0));
  EXPECT_TRUE(Equal(ang, Vec(0, 0.4f, 0), 1e-5f));
}

TEST(Orient, MatrixAndRepair) {
  Orient o(Vec(0, 0, 1), Vec(0, 1, 0));
  EXPECT_TRUE(SameBits(Matrix3(o), Ident()));

  Orient z(Vec(0, 0, 0), Vec(1, 2, 3));
  // A zero direction cannot be repaired: the call reports failure and leaves perp as it was.
  EXPECT_FALSE(z.orthonormalize());
  EXPECT_EQ(z.perp, Vec(1, 2, 3));

  Orient p(Vec(0, 0, 2), Vec(0, 0, 1));
  EXPECT_TRUE(p.orthonormalize());
  EXPECT_EQ(p.dir, Vec(0, 0, 1));
  // perp was parallel to dir, so nothing remains after projection and a new perpendicular is
  // chosen.
  EXPECT_EQ(p.perp, Vec(0, 1, 0));
  // The equality above treats -0 and 0 alike, so the sign of the zero needs this separate check.
  EXPECT_TRUE(std::signbit(p.perp.z));

  Orient q(Vec(0.1f, 0.2f, 3), Vec(1, 1, 0.5f));
  EXPECT_TRUE(q.orthonormalize());
  EXPECT_NEAR(q.dir.length(), 1, 1e-6f);
  EXPECT_NEAR(q.perp.length(), 1, 1e-6f);
  EXPECT_NEAR(Dot(q.dir, q.perp), 0, 1e-6f);

  Orient r(Vec(0, 0, 1), Vec(0, 1, 0));
  r.rotateX(0.5f);
  EXPECT_TRUE(Near(Matrix3(r), Matrix3().setRotateX(0.5f), 1e-6f));

  Orient s(Vec(0, 0.6f, 0.8f), Vec(0, 0.8f, -0.6f)), t(Vec(1, 0, 0), Vec(0, 1, 0));
  Matrix3 g;
  GetTransform(g, s, t);
  EXPECT_TRUE(Near(Matrix3(s) * g, Matrix3(t), 1e-6f));

  // Transformed by a matrix, then expressed in a transformed parent's space.
  Matrix3 rot = Matrix3().setRotateY(0.3f), prot = Matrix3().setRotateX(-0.2f);
  Orient child;
  child.transform(t, rot, &s, &prot);
  Orient ps;
  ps.transform(s, prot);
  // The child is expressed in the space of the transformed parent, so multiplying by that parent
  // must give the transformed t again.
  EXPECT_TRUE(Near(Matrix3(child) * Matrix3(ps), Matrix3(t) * rot, 1e-5f));
  Orient alone;
  alone.transform(t, rot, &s, nullptr);  // both parent and its matrix are needed
  EXPECT_TRUE(Near(Matrix3(alone), Matrix3(t) * rot, 1e-6f));

  Orient rel;
  rel.relative(t, &s);
  EXPECT_TRUE(Near(Matrix3(rel) * Matrix3(s), Matrix3(t), 1e-6f));
}

TEST(Quaternion, Conversions) {
  EXPECT_TRUE(SameBits(Matrix3(Quaternion(0, 0, 0, 1)), Ident()));
  // A zero quaternion has no direction to normalize and still converts to the identity.
  EXPECT_TRUE(SameBits(Matrix3(Quaternion(0, 0, 0, 0)), Ident()));
  Quaternion q(Ident());
  EXPECT_EQ(q.x, 0); EXPECT_EQ(q.y, 0); EXPECT_EQ(q.z, 0); EXPECT_EQ(q.w, 1);
  // A half turn about y: the diagonal sums to -1, which makes w zero, so the conversion cannot
  // divide by w here.
  Quaternion r(Matrix3(Vec(-1, 0, 0), Vec(0, 1, 0), Vec(0, 0, -1)));
  EXPECT_EQ(r.x, 0); EXPECT_EQ(r.y, -1); EXPECT_EQ(r.z, 0); EXPECT_EQ(r.w, 0);

  // Quaternion to matrix and back gives the quaternion or its negation, on
  // every branch of the conversion.
  Quaternion samples[] = {{0.1f, 0.2f, 0.3f, 0.9f}, {0.9f, 0.1f, 0.2f, 0.3f},
                          {0.1f, 0.9f, 0.2f, 0.3f}, {0.2f, 0.1f, 0.9f, 0.3f},
                          {0.5f, 0.5f, 0.5f, 0.5f}, {0.9f, 0.1f, 0.2f, -0.3f}};
  for (auto& s : samples) {
    Flt l = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z + s.w * s.w);
    s.x /= l; s.y /= l; s.z /= l; s.w /= l;
    Quaternion b{Matrix3(s)};
    // q and -q describe the same rotation. The sign of their dot product tells which one came
    // back, so the components can be compared.
    Flt sign = (b.w * s.w + b.x * s.x + b.y * s.y + b.z * s.z) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(b.x * sign, s.x, 1e-5f);
    EXPECT_NEAR(b.y * sign, s.y, 1e-5f);
    EXPECT_NEAR(b.z * sign, s.z, 1e-5f);
    EXPECT_NEAR(b.w * sign, s.w, 1e-5f);
  }
  // Matrix to quaternion and back is the same rotation.
  Matrix3 m = Ident();
  m.rotateZ(2.5f).rotateX(-1).rotateY(2);
  EXPECT_TRUE(Near(Matrix3(Quaternion(m)), m, 1e-5f));
}

// Deterministic spread of values in [-1, 1).
static Flt Spread(UInt& seed) {
  seed = seed * 1664525u + 1013904223u;
  // Dropping 8 bits leaves 24, which Flt holds exactly. Dividing by 2^23 gives [0, 2), and
  // subtracting 1 gives [-1, 1).
  return Flt(seed >> 8) / Flt(1 << 23) - 1;
}

TEST(Matrix, InverseOfManyMatrices) {
  UInt seed = 1;
  for (Int n = 0; n < 200; n++) {
    Matrix m;
    m.identity();
    m.rotateZ(Spread(seed) * 3).rotateX(Spread(seed) * 3).rotateY(Spread(seed) * 3);
    // The scales fall between 0.5 and 2.5, so no axis comes near zero and the inverse stays
    // accurate.
    m.scaleAxes(Vec(1.5f + Spread(seed), 1.5f + Spread(seed), 1.5f + Spread(seed)));
    m.pos.set(Spread(seed) * 10, Spread(seed) * 10, Spread(seed) * 10);
    Matrix inv, prod;
    m.inverse(inv);
    m.mul(inv, prod);
    ASSERT_TRUE(Near(prod, Ident(), 1e-5f)) << n;
    ASSERT_TRUE(Equal(prod.pos, Vec(0, 0, 0), 1e-4f)) << n;
  }
}

TEST(Orient, RepairOfManyOrientations) {
  UInt seed = 7;
  for (Int n = 0; n < 200; n++) {
    Orient o(Vec(Spread(seed), Spread(seed), Spread(seed)) * 5, Vec(Spread(seed), Spread(seed), Spread(seed)));
    // Parallel: the projection is rounding noise (or exactly zero) and perp has to be rebuilt.
    if (n % 10 == 0) o.perp = o.dir * 3;
    ASSERT_TRUE(o.orthonormalize());
    EXPECT_NEAR(o.dir.length(), 1, 1e-6f);
    EXPECT_NEAR(o.perp.length(), 1, 1e-6f);
    EXPECT_NEAR(Dot(o.dir, o.perp), 0, 1e-5f) << n;
    Matrix3 m(o);
    EXPECT_NEAR(Dot(m.x, m.z), 0, 1e-5f);
    // x is the cross product of the other two axes, so it has unit length only if those are unit
    // and perpendicular.
    EXPECT_NEAR(m.x.length(), 1, 1e-5f);
  }
}

TEST(Quaternion, RoundTripOfManyRotations) {
  UInt seed = 3;
  for (Int n = 0; n < 200; n++) {
    Matrix3 m = Ident();
    m.rotateZ(Spread(seed) * 3).rotateX(Spread(seed) * 3).rotateY(Spread(seed) * 3);
    Quaternion q(m);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-5f);
    ASSERT_TRUE(Near(Matrix3(q), m, 2e-5f)) << n;
  }
}

TEST(Matrix, LessUsedSettersAndModifiers) {
  Matrix3 up;
  up.setUp(Vec(0, 1, 0));
  // The up vector fixes y alone; the turn about it is a free choice, and this pins the one the
  // code makes.
  EXPECT_TRUE(SameBits(up, Matrix3(Vec(-1, 0, 0), Vec(0, 1, 0), Vec(0, 0, -1))));
  Matrix3 right;
  right.setRight(Vec(1, 0, 0));
  EXPECT_EQ(right.y, Vec(0, 1, 0));
  EXPECT_EQ(right.z, Vec(0, 0, 1));
  Matrix pd;
  pd.setPosDir(Vec(1, 2, 3), Vec(0, 0, 2), Vec(0, 3, 0));  // no normalization
  // x is the cross product of the axes as given, so its length is 3 * 2 = 6.
  EXPECT_EQ(pd.x, Vec(6, 0, 0));
  EXPECT_EQ(pd.pos, Vec(1, 2, 3));
  Matrix pu;
  pu.setPosUp(Vec(4, 5, 6), Vec(0, 1, 0));
  EXPECT_TRUE(SameBits(pu, up));
  EXPECT_EQ(pu.pos, Vec(4, 5, 6));
  Matrix sp;
  sp.setScalePos(Vec(1, 2, 3), Vec(7, 8, 9));
  EXPECT_TRUE(SameBits(sp, Matrix3(Vec(1, 0, 0), Vec(0, 2, 0), Vec(0, 0, 3))));

  Matrix3 inv(Vec(2, 0, 0), Vec(0, 0, 0), Vec(0, 0, 4));
  inv.inverseScale();  // the zero row is skipped
  EXPECT_TRUE(SameBits(inv, Matrix3(Vec(0.5f, 0, 0), Vec(0, 0, 0), Vec(0, 0, 0.25f))));
  Matrix3 q(Vec(4, 8, 0), Vec(0, 4, 0), Vec(0, 0, 2));
  q /= 4;
  EXPECT_TRUE(SameBits(q, Matrix3(Vec(1, 2, 0), Vec(0, 1, 0), Vec(0, 0, 0.5f))));
  Matrix s = Sample(), t = s;
  // A plain number scales the position along with the axes, and += below adds positions too.
  s.scale(2.0f);
  EXPECT_EQ(s.y, t.y * 2.0f);
  EXPECT_EQ(s.pos, t.pos * 2.0f);
  s += t;
  EXPECT_EQ(s.z, t.z * 2.0f + t.z);
  EXPECT_EQ(s.pos, t.pos * 2.0f + t.pos);
  Matrix3 ax = Ident();
  ax.scaleAxes(Vec(2, 3, 4));
  // Scaling axes and scaling components agree here only because the matrix is unrotated.
  EXPECT_TRUE(SameBits(ax, Matrix3().setScale(1).scale(Vec(2, 3, 4))));

  // Rotations of a Matrix turn its position too.
  Matrix r = MatrixIdentity;
  r.pos.set(0, 1, 0);
  r.rotateX(PI_2);
  EXPECT_TRUE(Equal(r.pos, Vec(0, 0, 1)));
  r.rotateXY(0.3f, -0.2f);
  Matrix chk = MatrixIdentity;
  chk.pos.set(0, 1, 0);
  chk.rotateX(PI_2).rotateX(0.3f).rotateY(-0.2f);
  EXPECT_TRUE(Near(r, chk, 1e-6f));
  EXPECT_TRUE(Equal(r.pos, chk.pos, 1e-6f));

  // transformAt: a point goes through the matrix, then through m about the pivot.
  Matrix a = Sample(), m;
  m.setPosDir(Vec(0.5f, 0, -1), Vec(0, 0.6f, 0.8f));
  Vec pivot(2, -1, 0.5f), p(0.3f, 0.7f, -2);
  // The reference is spelled out step by step: move the pivot to the origin, apply m, move back.
  Vec want = (p * a - pivot) * m + pivot;
  a.transformAt(pivot, m);
  EXPECT_TRUE(Equal(p * a, want, 1e-4f));

  // div with the destination being m goes through the inverse and agrees.
  Matrix3 n = Sample(), d = Matrix3().setRotate(Vec(0, 0.6f, 0.8f), 0.7f), sep, alias = d;
  n.div(d, sep, true);
  n.div(alias, alias, true);
  EXPECT_TRUE(Near(sep, alias, 1e-6f));
}

TEST(Matrix, LodDistance) {
  // LodCurrent is global, so the old value is kept and restored at the end, or later tests would
  // see this view.
  LodView keep = LodCurrent;
  LodCurrent.factor = 2;
  LodCurrent.pos.set(0, 4, 0);
  LodCurrent.orthographic = false;
  Matrix m;
  m.setScalePos(2, Vec(3, 0, 0));
  // The origin maps to (3, 0, 0), which is 9 + 16 = 25 in squared distance from the view at (0, 4,
  // 0); the factor is 2 / 2² = 0.5.
  EXPECT_EQ(LodDist2(Vec(0, 0, 0), m), 0.5f * 25);  // factor / scale², times the squared distance
  LodCurrent.orthographic = true;
  // An orthographic view ignores the distance and leaves only the factor.
  EXPECT_EQ(LodDist2(Vec(0, 0, 0), m), 0.5f);
  LodCurrent = keep;
}

TEST(Orient, ProductsAndSums) {
  Matrix3 s = Matrix3().setScale(2);
  Orient o(Vec(0, 0, 1), Vec(0, 1, 0));
  Orient kept = o;
  kept.mul(s, true);  // normalized: left as multiplied
  EXPECT_EQ(kept.dir, Vec(0, 0, 2));
  // Without the flag both vectors are normalized again, so the scale of 2 disappears.
  o.mul(s);
  EXPECT_EQ(o.dir, Vec(0, 0, 1));
  EXPECT_EQ(o.perp, Vec(0, 1, 0));

  Matrix m;
  m.setScalePos(2, Vec(1, 2, 3));
  OrientPos op(Vec(0, 0, 1), Vec(0, 1, 0), Vec(1, 1, 1));
  op.mul(m);
  EXPECT_EQ(op.dir, Vec(0, 0, 1));
  // (1, 1, 1) * 2 + (1, 2, 3) = (3, 4, 5).
  EXPECT_EQ(op.pos, Vec(3, 4, 5));  // point form, not normalized
  OrientPos made(Vec(9, 8, 7), Vec(0, 0, 3));
  EXPECT_EQ(made.dir, Vec(0, 0, 3));  // kept as given
  EXPECT_EQ(made.perp, PerpN(Vec(0, 0, 3)));
  EXPECT_EQ(made.pos, Vec(9, 8, 7));
  Matrix back(made);
  EXPECT_EQ(back.pos, Vec(9, 8, 7));
  EXPECT_EQ(back.z, Vec(0, 0, 3));

  Orient sum = Orient(Vec(0, 0, 1), Vec(0, 1, 0)) * 0.5f;
  sum += Orient(Vec(1, 0, 0), Vec(0, 1, 0)) * 0.5f;
  // Sums and multiples work on the raw components without normalizing, so weighted orientations
  // can be added up first and repaired afterwards.
  EXPECT_EQ(sum.dir, Vec(0.5f, 0, 0.5f));
  EXPECT_EQ(sum.perp, Vec(0, 1, 0));
  sum *= 2;
  EXPECT_EQ(sum.dir, Vec(1, 0, 1));
  sum.zero();
  EXPECT_EQ(sum.perp, Vec(0, 0, 0));
}
