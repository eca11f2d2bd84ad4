#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "math/random.h"

using namespace ZR;

namespace {
// A state whose next step outputs `out`: with s1 = 0 the step gives
// x' ^ (x' >> 17) for x' = x ^ (x << 23); both shifts are undone here.
Randomizer Yielding(ULong out) {
  ULong xp = out ^ (out >> 17) ^ (out >> 34) ^ (out >> 51);
  ULong x = xp ^ (xp << 23) ^ (xp << 46);
  Randomizer r(UIDZero);
  r.s0 = x;
  r.s1 = 0;
  return r;
}

UID Seed(ULong lo, ULong hi) {
  UID id;
  std::memcpy(id.b, &lo, 8);
  std::memcpy(id.b + 8, &hi, 8);
  return id;
}

Bool Near(Flt a, Flt b, Flt eps = 1e-4f) { return std::fabs(a - b) <= eps; }
}  // namespace

TEST(Randomizer, SequenceAndSeed) {
  Randomizer zero(UIDZero), one(Seed(1, 0));
  EXPECT_EQ(zero.s0, 1u);
  EXPECT_EQ(zero.s1, 0u);
  EXPECT_EQ(zero.next(), 8388673u);
  EXPECT_EQ(zero.next(), 16777346u);
  EXPECT_EQ(zero.next(), 16781377u);
  EXPECT_EQ(one.next(), 8388673u);
  Randomizer seeded(Seed(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull));
  EXPECT_EQ(seeded.s0, 0x0123456789ABCDEFull);
  EXPECT_EQ(seeded.s1, 0xFEDCBA9876543210ull);
  EXPECT_EQ(Yielding(0xDEADBEEF12345678ull).step(), 0xDEADBEEF12345678ull);
  EXPECT_TRUE(Random.s0 || Random.s1);  // the shared one never starts all zero
}

TEST(Randomizer, Ranges) {
  Randomizer r(UIDZero);
  Randomizer before = r;
  EXPECT_EQ(r(0u), 0u);
  EXPECT_EQ(r.s0, before.s0);  // no step
  EXPECT_EQ(r.s1, before.s1);
  EXPECT_EQ(r(1u), 0u);
  EXPECT_NE(r.s0, before.s0);  // one step
  Randomizer a(UIDZero), b(UIDZero);
  EXPECT_EQ(a(7, 7), 7);
  b.next();
  EXPECT_EQ(a.s0, b.s0);
  EXPECT_EQ(Yielding(17)(UInt(5)), 2u);
  EXPECT_EQ(Yielding(17)(-3, 3), -3 + 3);
  EXPECT_EQ(Yielding(0xFFFFFFFFull)(INT32_MIN, INT32_MAX), INT32_MAX);  // the full range
  for (Int i = 0; i < 1000; i++) {
    Int v = r(-2, 5);
    EXPECT_GE(v, -2);
    EXPECT_LE(v, 5);
  }
}

TEST(Randomizer, Floats) {
  EXPECT_EQ(Yielding(0).flt(), 0);
  EXPECT_EQ(Yielding(0xFFFFFFFFull).flt(), 1);
  EXPECT_EQ(Yielding(0xFFFFFFFFull).flt(2, 4), 4);
  EXPECT_EQ(Yielding(0x80000000ull).flt(10), 5);
  Int ones = 0;
  for (ULong v = 0xFFFFFFFFull - 300; v <= 0xFFFFFFFFull; v++) ones += (Yielding(v).flt() == 1);
  EXPECT_EQ(ones, 129);  // the 129 largest outputs give exactly 1
  // Only the low 32 bits count.
  EXPECT_EQ(Yielding(0xABCD00000000FFFFull).flt(), Yielding(0xFFFFull).flt());

  Randomizer a(UIDZero), b(UIDZero);
  Vec v = a.vec(0, 1);
  EXPECT_EQ(v.z, b.flt());  // z is drawn first
  EXPECT_EQ(v.y, b.flt());
  EXPECT_EQ(v.x, b.flt());
  Randomizer r(Seed(99, 5));
  for (Int i = 0; i < 1000; i++) {
    Flt f = r.flt(-1, 3);
    EXPECT_GE(f, -1);
    EXPECT_LE(f, 3);
  }
}

// Points in and on every kind of shape lie where they should.
TEST(Randomizer, ShapePoints) {
  Randomizer r(Seed(12345, 678));
  Vec up(0, 1, 0), tilt(0.6f, 0.8f, 0);
  Matrix om;
  om.setPosDir(Vec(1, 2, 3), Vec(0, 0.6f, 0.8f));
  const Flt e = 1e-4f;
  for (Int i = 0; i < 2000; i++) {
    for (Bool inside : {false, true}) {
      Ball ball(2, Vec(1, 2, 3));
      Vec p = r.point(ball, inside);
      if (inside) { EXPECT_LE(Dist(p, ball.pos), ball.r + e); }
      else { EXPECT_TRUE(Near(Dist(p, ball.pos), ball.r)); }

      Circle c(1.5f, Vec2(1, -1));
      Vec2 p2 = r.point(c, inside);
      if (inside) { EXPECT_LE(Dist(p2, c.pos), c.r + e); }
      else { EXPECT_TRUE(Near(Dist(p2, c.pos), c.r)); }

      Rect rect(-1, 0, 3, 1);
      p2 = r.point(rect, inside);
      EXPECT_TRUE(Inside(p2, rect));
      if (!inside) { EXPECT_TRUE(p2.x == -1 || p2.x == 3 || p2.y == 0 || p2.y == 1); }

      Box box(Vec(-1, 0, 1), Vec(2, 1, 5));
      p = r.point(box, inside);
      EXPECT_TRUE(Intersect(p, box));
      if (!inside) { EXPECT_TRUE(p.x == -1 || p.x == 2 || p.y == 0 || p.y == 1 || p.z == 1 || p.z == 5); }

      OrientedBox ob(box, om);
      p = r.point(ob, inside);
      Vec l = p;
      l.div(om, true);
      EXPECT_TRUE(Intersect(l, Box(box.min - e, box.max + e)));

      Capsule cap(0.5f, 3, Vec(1, 1, 1), tilt);
      p = r.point(cap, inside);
      Flt d = DistPointEdge(p, cap.inner());
      if (inside) { EXPECT_LE(d, cap.r + e); }
      else { EXPECT_TRUE(Near(d, cap.r)); }

      Tube tube(0.5f, 2, Vec(0, 1, 0), tilt);
      p = r.point(tube, inside);
      EXPECT_LE(std::fabs(DistPointPlane(p, tube.pos, tube.up)), tube.h / 2 + e);
      if (inside) { EXPECT_LE(DistPointLine(p, tube.pos, tube.up), tube.r + e); }
      else { EXPECT_TRUE(Near(DistPointLine(p, tube.pos, tube.up), tube.r)); }

      Torus tor(2, 0.5f, Vec(0, 0, 1), tilt);
      p = r.point(tor, inside);
      Vec rel = p - tor.pos;
      Flt along = Dot(rel, tor.up), across = (rel - tor.up * along).length();
      Flt ring = SqrtS(Sqr(across - tor.R) + along * along);
      if (inside) { EXPECT_LE(ring, tor.r + e); }
      else { EXPECT_TRUE(Near(ring, tor.r)); }

      for (const Cone& cone : {Cone(1, 0.5f, 2, Vec(0, 0, 0), tilt), Cone(0, 1, 2, Vec(1, 0, 0), up),
                               Cone(1, 1, 1, Vec(0, 0, 0), up), Cone(0.5f, 2, 1, Vec(0, 0, 0), up)}) {
        p = r.point(cone, inside);
        Flt h = DistPointPlane(p, cone.pos, cone.up);
        ASSERT_GE(h, -e);
        ASSERT_LE(h, cone.h + e);
        Flt radius = cone.r_low + (cone.r_high - cone.r_low) * (h / cone.h);
        Flt dist = DistPointLine(p, cone.pos, cone.up);
        EXPECT_LE(dist, radius + e);
        if (!inside) {  // on an end disc or on the side
          EXPECT_TRUE(Near(h, 0) || Near(h, cone.h) || Near(dist, radius)) << h << " " << dist;
        }
      }

      Pyramid pyr(OrientPos(Vec(0, 0, 1), up, Vec(1, 1, 1)), 0.5f, 2);
      p = r.point(pyr, inside);
      Pyramid bigger = pyr;
      bigger.scale += e;
      bigger.h += 2 * e;
      bigger.orn.pos.z -= e;
      EXPECT_TRUE(Intersect(p, bigger));
      if (!inside) {
        // On the base or on one of the four side planes.
        Vec q = p - pyr.orn.pos;
        Flt a = q.z;
        Bool on = Near(a, pyr.h) || Near(std::fabs(q.x), a * pyr.scale, 2e-4f) || Near(std::fabs(q.y), a * pyr.scale, 2e-4f);
        EXPECT_TRUE(on) << q.x << " " << q.y << " " << q.z;
      }

      Tri tri(Vec(0, 0, 0), Vec(2, 0, 0), Vec(0, 1, 1));
      p = r.point(tri, inside);
      EXPECT_TRUE(Near(DistPointPlane(p, tri.p[0], tri.n), 0));
      if (!inside) {
        Flt dmin = Min(DistPointEdge(p, tri.p[0], tri.p[1]), DistPointEdge(p, tri.p[1], tri.p[2]),
                       DistPointEdge(p, tri.p[2], tri.p[0]));
        EXPECT_LE(dmin, e);
      }
      Quad quad(Vec(0, 0, 0), Vec(2, 0, 0), Vec(3, 2, 0), Vec(0, 1, 0));
      p = r.point(quad, inside);
      EXPECT_EQ(p.z, 0);
      Flt to_edge = Min(Min(DistPointEdge(p, quad.p[0], quad.p[1]), DistPointEdge(p, quad.p[1], quad.p[2])),
                        Min(DistPointEdge(p, quad.p[2], quad.p[3]), DistPointEdge(p, quad.p[3], quad.p[0])));
      if (inside) {
        EXPECT_TRUE(Inside(p.xy(), Quad2(Vec2(0, 0), Vec2(2, 0), Vec2(3, 2), Vec2(0, 1))) || to_edge <= e);
      } else {
        EXPECT_LE(to_edge, e);
      }
    }
  }
}

// The spread follows the volume or area: simple moment checks.
TEST(Randomizer, Distribution) {
  Randomizer r(Seed(7, 7));
  const Int N = 40000;
  Int near_centre = 0, box_x_faces = 0, cone_low = 0, capsule_caps = 0;
  for (Int i = 0; i < N; i++) {
    near_centre += r.point(Ball(1, Vec(0, 0, 0)), true).length() <= 0.5f;
    Vec p = r.point(Box(Vec(0, 0, 0), Vec(1, 2, 3)), false);
    box_x_faces += (p.x == 0 || p.x == 1);
    // A full cone pointing up: volume below half height is 7/8 of it.
    cone_low += DistPointPlane(r.point(Cone(1, 0, 1, Vec(0, 0, 0), Vec(0, 1, 0)), true), Vec(0, 0, 0), Vec(0, 1, 0)) <= 0.5f;
    Vec c = r.point(Capsule(1, 4, Vec(0, 0, 0), Vec(0, 1, 0)), true);
    capsule_caps += std::fabs(c.y) > 1;
  }
  EXPECT_NEAR(near_centre / Dbl(N), 1.0 / 8, 0.01);
  EXPECT_NEAR(box_x_faces / Dbl(N), 12.0 / 22, 0.01);  // 2*2*3 of 2*(6+3+2)
  EXPECT_NEAR(cone_low / Dbl(N), 7.0 / 8, 0.01);
  // Capsule r 1, h 4: cylinder part 2*pi, caps 4/3*pi of 10/3*pi.
  EXPECT_NEAR(capsule_caps / Dbl(N), 0.4, 0.01);
}

// Truncated cones either way up: the share of points below half height
// follows the volume (inside) or the side's area (surface, end discs left
// out), which is what the height fractions and their flip for a cone
// narrowing upwards are for. Also the share of a pyramid's surface points on
// its base.
TEST(Randomizer, ConeHeightsAndPyramidFaces) {
  struct Case { Flt r_low, r_high; Bool inside; Dbl below_half; };
  const Case cases[] = {
      {2, 1, true, 4.625 / 7},      // integral of (2 - t)^2 over [0, 0.5] and [0, 1]
      {1, 2, true, 2.375 / 7},      // (1 + t)^2
      {2, 1, false, 0.875 / 1.5},   // side area grows with the radius 2 - t
      {1, 2, false, 0.625 / 1.5},
      {0.5f, 0, true, 7.0 / 8},     // pointed upwards
      {0, 0.5f, false, 1.0 / 4},    // pointed downwards, side only
  };
  Randomizer r(Seed(21, 22));
  const Int N = 40000;
  for (const Case& c : cases) {
    Cone cone(c.r_low, c.r_high, 1, Vec(1, 2, 3), Vec(0.6f, 0, 0.8f));
    Int below = 0, counted = 0;
    for (Int i = 0; i < N; i++) {
      Flt h = DistPointPlane(r.point(cone, c.inside), cone.pos, cone.up);
      if (!c.inside && (h < 1e-4f || h > cone.h - 1e-4f)) continue;  // an end disc
      counted++;
      below += (h <= 0.5f);
    }
    ASSERT_GT(counted, N / 4);
    EXPECT_NEAR(below / Dbl(counted), c.below_half, 0.01) << c.r_low << " " << c.r_high << " " << c.inside;
  }

  Pyramid pyr(OrientPos(Vec(0, 0, 1), Vec(0, 1, 0), Vec(0, 0, 0)), 0.5f, 2);
  Int on_base = 0;
  Int sides[4] = {};
  for (Int i = 0; i < N; i++) {
    Vec p = r.point(pyr, false);
    if (std::fabs(p.z - pyr.h) < 1e-4f) { on_base++; continue; }
    // Which side: the coordinate that reaches scale times the depth.
    Flt w = p.z * pyr.scale;
    sides[(std::fabs(p.y - w) < 1e-4f) ? 0 : (std::fabs(p.x + w) < 1e-4f) ? 1 : (std::fabs(p.y + w) < 1e-4f) ? 2 : 3]++;
  }
  EXPECT_NEAR(on_base / Dbl(N), 4 / pyr.area(), 0.01);
  for (Int s : sides) EXPECT_NEAR(s / Dbl(N - on_base), 0.25, 0.015);
}

TEST(Randomizer, ConeAndShapeDraws) {
  // Equal radii: the height fraction is one plain draw, taken first.
  Randomizer a(Seed(3, 4)), b(Seed(3, 4));
  Cone c(1, 1, 2, Vec(0, 0, 0), Vec(0, 1, 0));
  Vec p = a.point(c, true);
  EXPECT_FLOAT_EQ(p.y / c.h, b.flt());

  // The union forwards to the kind, with the 2D kinds at z = 0.
  Randomizer x(Seed(5, 6)), y(Seed(5, 6));
  EXPECT_EQ(x.point(Shape(Ball(2, Vec(1, 2, 3))), true), y.point(Ball(2, Vec(1, 2, 3)), true));
  Vec pc = x.point(Shape(Circle(1, Vec2(5, 5))), false);
  Vec2 pc2 = y.point(Circle(1, Vec2(5, 5)), false);
  EXPECT_EQ(pc, Vec(pc2, 0));
  EXPECT_EQ(x.point(Shape(Vec(1, 2, 3)), true), Vec(1, 2, 3));
  EXPECT_EQ(x.point(Shape(), true), Vec(0, 0, 0));
  EXPECT_EQ(x.point(Shape(Plane(Vec(1, 1, 1), Vec(0, 1, 0))), true), Vec(0, 0, 0));
  Edge e(Vec(0, 0, 0), Vec(2, 4, 6));
  Vec pe = x.point(Shape(e), false);
  EXPECT_TRUE(Near(DistPointEdge(pe, e), 0));
}

namespace {
// A mesh double: one part of CPU-side faces and one of render triangles.
struct MeshDouble final : RandomMeshSource {
  Vec pos[5] = {Vec(0, 0, 0), Vec(1, 0, 0), Vec(0, 1, 0), Vec(1, 1, 0), Vec(5, 5, 5)};
  Int tris = 1, quads = 1, render_tris = 1;
  Bool lock_ok = true, has_base = true;
  mutable Int locks = 0, unlocks = 0;

  Int parts() const override { return 1; }
  Int baseTris(Int) const override { return has_base ? tris : 0; }
  Int baseQuads(Int) const override { return has_base ? quads : 0; }
  Bool baseSkinned(Int) const override { return true; }
  void baseFace(Int, Int face, Corner c[4]) const override {
    static const Int tri[3] = {0, 1, 2}, quad[4] = {0, 1, 3, 2};
    Int n = (face < tris) ? 3 : 4;
    for (Int i = 0; i < n; i++) {
      c[i].pos = pos[(n == 3) ? tri[i] : quad[i]];
      c[i].bone = ByteVec4(0, 1, 2, 0);
      c[i].weight = ByteVec4(10, 200, 200, 0);  // the first of the two largest: bone 1
    }
  }
  Int renderTris(Int) const override { return render_tris; }
  Bool renderLock(Int) const override { locks++; return lock_ok; }
  void renderUnlock(Int) const override { unlocks++; }
  void renderTri(Int, Int, Corner c[3], Bool& skinned) const override {
    for (Int i = 0; i < 3; i++) c[i].pos = pos[i] + Vec(0, 0, 7);
    skinned = false;
  }
};
}  // namespace

TEST(Randomizer, MeshPoints) {
  Randomizer r(Seed(11, 12));
  MeshDouble mesh;
  Matrix bone;
  bone.setPos(Vec(0, 0, 10));
  SkinPose pose;
  pose.bone = &bone;
  pose.bones = 1;
  pose.root.setPos(Vec(0, 0, -10));
  for (Int i = 0; i < 200; i++) {
    Vec p = r.point(mesh, nullptr);
    EXPECT_EQ(p.z, 0);
    EXPECT_TRUE(Inside(p.xy(), Quad2(Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1))));
    p = r.point(mesh, &pose);  // bone 1 is pose bone 0
    EXPECT_EQ(p.z, 10);
  }
  pose.bones = 0;  // outside the pose: the root
  EXPECT_EQ(r.point(mesh, &pose).z, -10);

  mesh.has_base = false;
  Vec p = r.point(mesh, &pose);
  EXPECT_EQ(p.z, 7);  // render vertices carry no bones here
  EXPECT_EQ(mesh.locks, 1);
  EXPECT_EQ(mesh.unlocks, 1);
  mesh.lock_ok = false;
  EXPECT_EQ(r.point(mesh, nullptr), Vec(0, 0, 0));
  EXPECT_EQ(mesh.unlocks, 1);
  mesh.render_tris = 0;
  EXPECT_EQ(r.point(mesh, nullptr), Vec(0, 0, 0));
}
