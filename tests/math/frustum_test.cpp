#include <gtest/gtest.h>

#include <cstring>

#include "math/frustum.h"

using namespace ZR;

namespace {
struct Rng {
  ULong s = 0xD1B54A32D192ED03ull;
  Flt operator()(Flt lo, Flt hi) {
    s ^= s << 13; s ^= s >> 7; s ^= s << 17;
    return lo + Flt(Dbl(s >> 11) / Dbl(1ull << 53)) * (hi - lo);
  }
  Vec vec(Flt lo, Flt hi) { Flt x = (*this)(lo, hi), y = (*this)(lo, hi); return Vec(x, y, (*this)(lo, hi)); }
  Vec dir() { Vec v; do v = vec(-1, 1); while (v.length2() < 0.01f || v.length2() > 1); v.normalize(); return v; }
};

// Camera at the origin looking along +z, 90 degrees both ways, range 10.
class FrustumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = FrustumViewCurrent;
    FrustumView& v = FrustumViewCurrent;
    v = FrustumView();
    v.camera = MatrixIdentity;
    v.fov_mode = 0;
    v.fov_tan = Vec2(1, 1);
    v.fov_cos = v.fov_sin = Vec2(Cos(PI / 4), Sin(PI / 4));
    v.near = 0.1f;
    v.view_range = 10;
    v.view_range2 = 4;
  }
  void TearDown() override { FrustumViewCurrent = saved_; }
  FrustumView saved_;
};

void SetPerspective(Flt half_x, Flt half_y, const Matrix& camera) {
  FrustumView& v = FrustumViewCurrent;
  v.camera = camera;
  v.fov_mode = 0;
  v.fov_tan.set(Tan(half_x), Tan(half_y));
  v.fov_cos.set(Cos(half_x), Cos(half_y));
  v.fov_sin.set(Sin(half_x), Sin(half_y));
}
}  // namespace

TEST_F(FrustumTest, PerspectiveLimits) {
  FrustumClass f;
  f.set(10);
  EXPECT_TRUE(f.persp);
  EXPECT_EQ(f.points_num, 5);
  EXPECT_EQ(f.edges_num, 8);
  EXPECT_EQ(f.points[0], Vec(0, 0, 0));
  EXPECT_EQ(f.points[1], Vec(-10, 10, 10));
  EXPECT_EQ(f.points[3], Vec(10, -10, 10));
  EXPECT_EQ(f.edges[7], IntVec2(4, 1));

  EXPECT_TRUE(f.test(Vec(0, 0, 10)));  // exactly at the range
  EXPECT_FALSE(f.test(Vec(0, 0, 10.001f)));
  EXPECT_FALSE(f.test(Vec(0, 0, -0.001f)));  // behind the eye
  EXPECT_TRUE(f.test(Vec(0, 0, 0.001f)));   // the near plane is not tested
  EXPECT_TRUE(f.test(Vec(5, 0, 5)));        // on the right plane
  EXPECT_TRUE(f.test(Vec(-5, 5, 5)));
  EXPECT_FALSE(f.test(Vec(5.01f, 0, 5)));
  EXPECT_FALSE(f.test(Vec(0, -5.01f, 5)));
  EXPECT_TRUE(f.test(Vec(NAN, 0, 5)));  // NaN never culls

  EXPECT_TRUE(f.test(Ball(1, Vec(0, 0, -1))));  // centred behind the eye at depth -r
  EXPECT_FALSE(f.test(Ball(1, Vec(0, 0, -1.01f))));
  EXPECT_TRUE(f.test(Ball(1, Vec(0, 0, 11))));
  EXPECT_FALSE(f.test(Ball(1, Vec(0, 0, 11.01f))));
  EXPECT_TRUE(f.test(Ball(1, Vec(5 + SqrtS(2.0f) - 0.001f, 0, 5))));
  EXPECT_FALSE(f.test(Ball(1, Vec(5 + SqrtS(2.0f) + 0.01f, 0, 5))));

  // Capsules: both ends outside on opposite sides still cross the view.
  EXPECT_TRUE(f.test(Capsule(0.5f, 40, Vec(0, 0, 5), Vec(1, 0, 0))));
  EXPECT_FALSE(f.test(Capsule(0.5f, 4, Vec(9, 0, 5), Vec(1, 0, 0))));   // wholly beyond the right side
  EXPECT_FALSE(f.test(Capsule(0.5f, 4, Vec(0, 0, -3), Vec(1, 0, 0))));  // wholly behind the eye
  EXPECT_TRUE(f.test(Capsule(0.5f, 4, Vec(0, 0, -1), Vec(0, 0, 1))));   // reaches past the eye

  EXPECT_TRUE(f.test(Box(Vec(-1, -1, 9), Vec(1, 1, 12))));
  EXPECT_FALSE(f.test(Box(Vec(-1, -1, 10.5f), Vec(1, 1, 12))));
  EXPECT_FALSE(f.test(Box(Vec(-1, -1, -3), Vec(1, 1, -0.5f))));
  EXPECT_TRUE(f.test(Box(Vec(5, -1, 4), Vec(7, 1, 6))));
  EXPECT_FALSE(f.test(Box(Vec(6.1f, -1, 4), Vec(7, 1, 5))));

  Bool full = false;
  EXPECT_TRUE(f.test(Box(Vec(-1, -1, 4), Vec(1, 1, 6)), full));
  EXPECT_TRUE(full);
  EXPECT_TRUE(f.test(Box(Vec(4, -1, 4), Vec(6, 1, 6)), full));  // straddles the right plane
  EXPECT_FALSE(full);
  EXPECT_TRUE(f.test(Box(Vec(-1, -1, 9), Vec(1, 1, 11)), full));  // straddles the far plane
  EXPECT_FALSE(full);
  EXPECT_FALSE(f.test(Box(Vec(50, 50, 50), Vec(51, 51, 51)), full));
}

TEST_F(FrustumTest, ExtraPlaneAndStereo) {
  FrustumView& v = FrustumViewCurrent;
  v.clip = true;
  v.clip_plane = Plane(Vec(0, 2, 0), Vec(0, 1, 0));  // keeps what lies above y = 2
  FrustumClass f;
  f.set(10);
  EXPECT_TRUE(f.use_extra_plane);
  EXPECT_EQ(f.extra_plane.normal, Vec(0, -1, 0));
  EXPECT_TRUE(f.test(Vec(0, 3, 5)));
  EXPECT_TRUE(f.test(Vec(0, 2, 5)));
  EXPECT_FALSE(f.test(Vec(0, 1.9f, 5)));
  EXPECT_TRUE(f.test(Ball(1, Vec(0, 1, 5))));
  EXPECT_FALSE(f.test(Ball(1, Vec(0, 0.9f, 5))));
  EXPECT_FALSE(f.test(Box(Vec(-1, -1, 4), Vec(1, 1.9f, 6))));
  Bool full = true;
  EXPECT_TRUE(f.test(Box(Vec(-1, 1, 4), Vec(1, 3, 6)), full));
  EXPECT_FALSE(full);
  EXPECT_TRUE(f.test(Box(Vec(-1, 2.5f, 4), Vec(1, 3, 6)), full));
  EXPECT_TRUE(full);

  v.clip = false;
  v.stereo = true;
  v.eye_distance = 0.2f;
  v.proj_offset_x = 0.5f;
  f.set(10);
  EXPECT_FLOAT_EQ(f.eye_offset, 0.1f);
  EXPECT_FLOAT_EQ(f.fov_tan.x, 1.5f);
  EXPECT_FLOAT_EQ(f.fov_cos.x, Cos(Atan(1.5f)));
  EXPECT_TRUE(f.test(Vec(15.1f, 0, 10)));
  EXPECT_FALSE(f.test(Vec(15.2f, 0, 10)));
  EXPECT_FALSE(f.test(Vec(0, 10.1f, 10)));
  EXPECT_EQ(f.points[2], Vec(15, 10, 10));  // corners take no eye offset
}

TEST_F(FrustumTest, Orthographic) {
  FrustumView& v = FrustumViewCurrent;
  v.fov_mode = 3;
  v.fov = Vec2(2, 1);
  v.clip = true;
  v.clip_plane = Plane(Vec(0, 0, 0), Vec(-1, 0, 0));  // would cull everything ahead
  Matrix cam;
  cam.setPosDir(Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0));  // looking along +x; its x axis is -z
  v.camera = cam;
  FrustumClass f;
  f.set(10);
  EXPECT_FALSE(f.persp);
  EXPECT_EQ(f.size, Vec(2, 1, 5));
  EXPECT_TRUE(Equal(f.matrix.pos, Vec(5, 0, 0)));
  EXPECT_EQ(f.points_num, 8);
  EXPECT_EQ(f.edges_num, 12);
  Vec far_point = Vec(10, 0, 0);
  EXPECT_TRUE(f.test(far_point));           // depth size.z from the centre
  EXPECT_TRUE(f.test(Vec(0, 0, 0)));        // near face
  EXPECT_FALSE(f.test(Vec(10.01f, 0, 0)));
  EXPECT_TRUE(f.test(Vec(5, 1, 2)));  // a corner of the cross-section; the extra plane is ignored
  EXPECT_TRUE(f.test(Vec(5, -1, -2)));
  EXPECT_FALSE(f.test(Vec(5, 1.01f, 0)));
  EXPECT_FALSE(f.test(Vec(5, 0, 2.01f)));
  EXPECT_TRUE(f.test(Ball(0.5f, Vec(10.5f, 0, 0))));
  EXPECT_FALSE(f.test(Ball(0.5f, Vec(10.51f, 0, 0))));
  EXPECT_TRUE(f.test(Capsule(0.5f, 30, Vec(5, 0, 0), Vec(0, 1, 0))));   // through the view, ends outside
  EXPECT_FALSE(f.test(Capsule(0.5f, 3, Vec(5, 3, 0), Vec(0, 1, 0))));   // above the view
  Bool full = false;
  EXPECT_TRUE(f.test(Box(Vec(4, -0.5f, -0.5f), Vec(6, 0.5f, 0.5f)), full));
  EXPECT_TRUE(full);
  EXPECT_TRUE(f.test(Box(Vec(9, -0.5f, -0.5f), Vec(11, 0.5f, 0.5f)), full));
  EXPECT_FALSE(full);
  EXPECT_FALSE(f.test(Box(Vec(10.1f, -0.5f, -0.5f), Vec(11, 0.5f, 0.5f)), full));
}

TEST_F(FrustumTest, FromBoxAndPyramid) {
  FrustumClass f;
  Box box(Vec(0, 0, 0), Vec(2, 4, 6));
  f.set(box);
  EXPECT_FALSE(f.persp);
  EXPECT_FALSE(f.use_extra_plane);
  EXPECT_EQ(f.size, Vec(1, 2, 3));
  EXPECT_EQ(f.matrix.pos, Vec(1, 2, 3));
  EXPECT_EQ(f.points[0], Vec(0, 4, 0));
  EXPECT_EQ(f.points[6], Vec(2, 0, 6));
  Vec c[8];
  box.corners(c);
  for (const Vec& p : c) EXPECT_TRUE(f.test(p));
  EXPECT_FALSE(f.test(Vec(2.01f, 1, 1)));
  Bool full = false;
  EXPECT_TRUE(f.test(box, full));
  EXPECT_TRUE(full);  // its faces lie on the planes: touching from inside is inside
  EXPECT_TRUE(f.test(Box(Vec(1, 1, 1), Vec(3, 2, 2)), full));
  EXPECT_FALSE(full);
  EXPECT_TRUE(f.test(Box(Vec(0.5f, 0.5f, 0.5f), Vec(1, 1, 1)), full));
  EXPECT_TRUE(full);

  // A box whose centre lies exactly at size + R from the middle touches the
  // limit and is visible, however (m - size) rounds.
  Int rounding_cases = 0;
  for (Int i = 1; i <= 40; i++)
    for (Int j = 1; j <= 40; j++) {
      Flt s = i * 0.1f, hb = j * 0.01f;
      FrustumClass o;
      o.set(Box(Vec(-s, -s, -s), Vec(s, s, s)));
      ASSERT_EQ(o.size.x, s);
      Box b(Vec(s, -hb, -hb), Vec(s + 2 * hb, hb, hb));
      Flt m = b.center().x, r = b.size().x * 0.5f;
      if (!(m <= o.size.x + r)) continue;  // not on the limit after rounding
      rounding_cases += (m - o.size.x > r);
      EXPECT_TRUE(o.test(b)) << s << " " << hb;
      EXPECT_TRUE(o.test(b, MatrixIdentity)) << s << " " << hb;
    }
  EXPECT_GT(rounding_cases, 0);  // the table reaches the cases where the difference rounds up

  Pyramid p(OrientPos(Vec(0, 0, 1), Vec(0, 1, 0), Vec(1, 1, 1)), 0.5f, 4);
  f.set(p);
  EXPECT_TRUE(f.persp);
  EXPECT_EQ(f.range, 4);
  EXPECT_EQ(f.fov_tan, Vec2(0.5f, 0.5f));
  Vec pc[5];
  p.toCorners(pc);
  for (Int i = 0; i < 5; i++) EXPECT_TRUE(Equal(f.points[i], pc[i])) << i;
  // Corners: pos + (z + (+-x +- y)*scale)*h, to the bit.
  Pyramid q(OrientPos(Vec(0.6f, 0, 0.8f), Vec(0, 1, 0), Vec(0.3f, 1.7f, -2.9f)), 0.37f, 3.3f);
  f.set(q);
  const Vec &qx = f.matrix.x, &qy = f.matrix.y, &qz = f.matrix.z;
  EXPECT_EQ(f.points[1], q.orn.pos + (qz + (-qx + qy) * q.scale) * q.h);
  EXPECT_EQ(f.points[2], q.orn.pos + (qz + (qx + qy) * q.scale) * q.h);
  EXPECT_EQ(f.points[3], q.orn.pos + (qz + (qx - qy) * q.scale) * q.h);
  EXPECT_EQ(f.points[4], q.orn.pos + (qz + (-qx - qy) * q.scale) * q.h);
  f.set(p);
  Rng rng;
  for (Int k = 0; k < 2000; k++) {
    Vec q = rng.vec(-2, 6);
    if (Intersect(q, p)) { EXPECT_TRUE(f.test(q)) << k; }
    Pyramid bigger = p;
    bigger.scale += 0.01f;
    bigger.h += 0.01f;
    bigger.orn.pos -= bigger.orn.dir * 0.01f;
    if (f.test(q)) { EXPECT_TRUE(Intersect(q, bigger)) << k; }
  }
}

TEST_F(FrustumTest, MainAndLimited) {
  FrustumViewCurrent.view_range2 = 4;
  Frustum.set();
  EXPECT_EQ(Frustum.range, 10);
  EXPECT_EQ(FrustumMain.range, 10);
  EXPECT_EQ(FrustumLimited.range, 4);
  EXPECT_FALSE(FrustumLimited.test(Vec(0, 0, 5)));

  FrustumViewCurrent.view_range2 = 20;
  Frustum.set();
  EXPECT_EQ(FrustumLimited.range, 10);
  EXPECT_EQ(std::memcmp(FrustumLimited.points, Frustum.points, sizeof(Frustum.points)), 0);
  EXPECT_EQ(std::memcmp(FrustumLimited.plane, Frustum.plane, sizeof(Frustum.plane)), 0);

  // The shadow pass keeps the camera's frusta.
  FrustumViewCurrent.render_mode = RENDER_MODE_SHADOW;
  FrustumViewCurrent.view_range = 50;
  Frustum.set();
  EXPECT_EQ(Frustum.range, 50);
  EXPECT_EQ(FrustumMain.range, 10);
  EXPECT_EQ(FrustumLimited.range, 10);
}

// The frustum never rejects something visible: a shape with a sample point
// that passes the exact point test must pass its own test; and a box said to
// be fully inside has its (slightly shrunk) corners all inside.
TEST_F(FrustumTest, NeverRejectsVisible) {
  Rng rng;
  for (Int setup = 0; setup < 12; setup++) {
    Matrix cam;
    cam.setPosDir(rng.vec(-2, 2), rng.dir());
    SetPerspective(rng(0.3f, 1.2f), rng(0.3f, 1.2f), cam);
    FrustumView& v = FrustumViewCurrent;
    v.fov_mode = (setup % 3 == 2) ? 3 : 0;
    v.fov = Vec2(rng(1, 4), rng(1, 4));
    v.clip = (setup % 4 == 1);
    v.clip_plane = Plane(cam.pos + cam.z * 3, rng.dir());
    v.stereo = (setup % 5 == 3);
    v.eye_distance = 0.3f;
    v.proj_offset_x = 0.2f;
    FrustumClass f;
    f.set(8);
    for (Int k = 0; k < 300; k++) {
      Vec centre = cam.pos + rng.vec(-9, 9);
      Ball ball(rng(0.1f, 2), centre);
      Bool seen = false;
      for (Int i = 0; i < 400 && !seen; i++) {
        Vec d = rng.dir() * (ball.r * Cbrt(rng(0, 1)));
        seen = f.test(centre + d);
      }
      if (seen) { EXPECT_TRUE(f.test(ball)) << setup << " " << k; }

      Capsule caps(rng(0.1f, 1), rng(0.2f, 6), centre, rng.dir());
      Edge inner = caps.inner();
      Bool seen_caps = false;
      for (Int i = 0; i < 600 && !seen_caps; i++) {
        Vec d = rng.dir() * (caps.r * Cbrt(rng(0, 1)));
        seen_caps = f.test(inner.p[0] + (inner.p[1] - inner.p[0]) * rng(0, 1) + d);
      }
      if (seen_caps) { EXPECT_TRUE(f.test(caps)) << setup << " " << k; }
      // A capsule is never less visible than its end balls.
      if (f.test(Ball(caps.r, inner.p[0])) || f.test(Ball(caps.r, inner.p[1]))) { EXPECT_TRUE(f.test(caps)); }

      Box box(centre - rng.vec(0.1f, 2), centre + rng.vec(0.1f, 2));
      Matrix bm;
      bm.setPosDir(rng.vec(-1, 1), rng.dir());
      OrientedBox ob(box, bm);
      Bool seen_box = false, seen_ob = false;
      Vec s = box.size();
      for (Int i = 0; i <= 6; i++)
        for (Int j = 0; j <= 6; j++)
          for (Int l = 0; l <= 6; l++) {
            Vec p = box.min + Vec(s.x * i / 6, s.y * j / 6, s.z * l / 6);
            seen_box |= f.test(p);
            seen_ob |= f.test(p * bm);
          }
      Bool full = false;
      Bool vis = f.test(box, full);
      EXPECT_EQ(vis, f.test(box));
      if (seen_box) { EXPECT_TRUE(vis) << setup << " " << k; }
      if (seen_ob) { EXPECT_TRUE(f.test(ob)) << setup << " " << k; }
      EXPECT_EQ(f.test(ob), f.test(box, bm));
      if (vis && full) {
        Vec c[8];
        Box(box.min + 1e-3f, box.max - 1e-3f).corners(c);
        for (const Vec& p : c) EXPECT_TRUE(f.test(p)) << setup << " " << k;
      }
    }
  }
}

TEST_F(FrustumTest, FrustaIntersect) {
  FrustumClass a, b;
  a.set(10);
  Matrix cam;
  cam.setPosDir(Vec(20, 0, 5), Vec(-1, 0, 0));  // looking back across a
  FrustumViewCurrent.camera = cam;
  b.set(30);
  EXPECT_TRUE(a.intersects(b));
  EXPECT_TRUE(b.intersects(a));
  cam.setPosDir(Vec(0, 100, 0), Vec(0, 1, 0));  // looking away, far above
  FrustumViewCurrent.camera = cam;
  b.set(10);
  EXPECT_FALSE(a.intersects(b));
  FrustumClass lit;
  lit.set(Box(Vec(-1, -1, 3), Vec(1, 1, 5)));  // wholly inside a: no edge crosses
  EXPECT_FALSE(a.intersects(lit));
  lit.set(Box(Vec(-1, -1, 8), Vec(1, 1, 12)));  // across the far plane
  EXPECT_TRUE(a.intersects(lit));
}
