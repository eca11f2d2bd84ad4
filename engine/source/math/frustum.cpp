/*
 * Builds view volumes from the current view, a box or a pyramid, and tests points, balls,
 * capsules, boxes and other volumes against them. One of the set overloads has to run before a
 * test, because the tests read the matrix, extents and plane normals it leaves behind. Plane
 * normals point outward, so a positive distance means outside. Shapes are mostly measured in the
 * axes of the matrix, with perspective widths growing with depth and box widths constant. The
 * tests of shapes with a size go side by side, so one just outside a corner can still pass.
 */
#include "math/frustum.h"
#include "core/global_order.h"

namespace ZR {

FrustumView FrustumViewCurrent ZR_GLOBAL(Frustums);
FrustumClass Frustum ZR_GLOBAL(Frustums), FrustumMain ZR_GLOBAL(Frustums), FrustumLimited ZR_GLOBAL(Frustums);
ZR_GLOBAL_MARK(Frustums);

// Indices into points: 0 is the eye and 1..4 the far corners, giving four edges from the eye and
// four around the far end.
static const IntVec2 PerspEdges[8] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {2, 3}, {3, 4}, {4, 1}};
// Corners 0..3 ring the near end and 4..7 the far end in the same order, so corner i + 4 lies
// behind corner i.
static const IntVec2 OrthoEdges[12] = {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 1}, {1, 2},
                                       {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};

static inline Vec Abs(Vec v) { return v.abs(); }

// The position takes the whole matrix, the normal only its orientation, so moving the camera does
// not change the normal.
static inline Plane Transformed(const Vec& pos, const Vec& normal, const Matrix& m) {
  return Plane(pos * m, normal * m.orn());
}

// Has to follow every change of the six planes: AxisBoxRadius takes its radii from these copies.
void FrustumClass::fillNAbs() {
  for (Int i = 0; i < 6; i++) plane_n_abs[i] = Abs(plane[i].normal);
}

// Reads persp, range, matrix and either fov_tan or size, so set(Flt) calls it last. The
// perspective shape begins at the eye, not at the near plane.
void FrustumClass::setCorners() {
  if (persp) {
    Flt x = fov_tan.x * range, y = fov_tan.y * range;
    points[0] = matrix.pos;
    points[1] = Vec(-x, y, range) * matrix;
    points[2] = Vec(x, y, range) * matrix;
    points[3] = Vec(x, -y, range) * matrix;
    points[4] = Vec(-x, -y, range) * matrix;
    points_num = 5;
    for (Int i = 0; i < 8; i++) edges[i] = PerspEdges[i];
    edges_num = 8;
  } else {
    for (Int i = 0; i < 8; i++) {
      // c walks round one ring and i picks the end: i = 6 gives c = 2, the corner (+x, -y) at +z.
      Int c = i & 3;
      Vec p((c == 0 || c == 3) ? -size.x : size.x, (c < 2) ? size.y : -size.y, (i < 4) ? -size.z : size.z);
      points[i] = p * matrix;
    }
    points_num = 8;
    for (Int i = 0; i < 12; i++) edges[i] = OrthoEdges[i];
    edges_num = 12;
  }
}

// Side planes of a perspective frustum with its eye at the origin of m.
void FrustumClass::setPerspSides(Flt cos_x, Flt sin_x, Flt cos_y, Flt sin_y, const Matrix& m) {
  // The normal is perpendicular to the slanted side: at 45 degrees a point (5, 0, 5) gives 5 * cos
  // - 5 * sin = 0. eye_offset pushes the two horizontal sides apart to cover both eyes.
  plane[0] = Transformed(Vec(eye_offset, 0, 0), Vec(cos_x, 0, -sin_x), m);
  plane[1] = Transformed(Vec(-eye_offset, 0, 0), Vec(-cos_x, 0, -sin_x), m);
  plane[2] = Transformed(Vec(0, 0, 0), Vec(0, cos_y, -sin_y), m);
  plane[3] = Transformed(Vec(0, 0, 0), Vec(0, -cos_y, -sin_y), m);
}

void FrustumClass::set(Flt r) {
  const FrustumView& view = FrustumViewCurrent;
  const Matrix& cam = view.camera;
  range = r;
  matrix = cam;
  persp = (view.fov_mode < 3);
  if (persp) {
    Vec2 sine = view.fov_sin;
    fov_tan = view.fov_tan;
    fov_cos = view.fov_cos;
    eye_offset = 0;
    if (view.stereo) {
      // Each eye sees a little further to its side: widen the horizontal angle.
      eye_offset = view.eye_distance * 0.5f;
      fov_tan.x = (1 + view.proj_offset_x) * view.fov_tan.x;
      // Sine and cosine are taken again from the widened tangent, because the side planes and the
      // margins of the ball, capsule and box tests must agree with fov_tan.x.
      Flt angle = Atan(fov_tan.x);
      fov_cos.x = Cos(angle);
      sine.x = Sin(angle);
    }
    size.zero();
    setPerspSides(fov_cos.x, sine.x, fov_cos.y, sine.y, cam);
  } else {
    eye_offset = 0;
    fov_tan.zero();
    fov_cos.zero();
    // size holds half extents. With range 100, size.z is 50 and the centre moves 50 along
    // matrix.z, so the box spans depths 0 to 100 from the camera. The planes below are still
    // placed from cam, which has not moved.
    size.set(view.fov.x, view.fov.y, range * 0.5f);
    matrix.pos += matrix.z * size.z;  // to the centre of the box
    plane[0] = Transformed(Vec(size.x, 0, 0), Vec(1, 0, 0), cam);
    plane[1] = Transformed(Vec(-size.x, 0, 0), Vec(-1, 0, 0), cam);
    plane[2] = Transformed(Vec(0, size.y, 0), Vec(0, 1, 0), cam);
    plane[3] = Transformed(Vec(0, -size.y, 0), Vec(0, -1, 0), cam);
  }
  plane[4] = Transformed(Vec(0, 0, range), Vec(0, 0, 1), cam);
  // The point, ball, capsule and box tests start at depth 0 and do not use this position;
  // intersects does.
  plane[5] = Transformed(Vec(0, 0, view.near), Vec(0, 0, -1), cam);
  fillNAbs();

  use_extra_plane = view.clip;
  if (use_extra_plane) {
    // The clip normal is turned round so that, as with the other planes, a positive distance means
    // cut away.
    extra_plane = Plane(view.clip_plane.pos, -view.clip_plane.normal);
    extra_plane_n_abs = Abs(extra_plane.normal);
  } else {
    extra_plane = Plane(Vec(0, 0, 0), Vec(0, 0, 0));
    extra_plane_n_abs.zero();
  }
  setCorners();
}

// Outside shadow rendering this also refreshes two globals: FrustumMain becomes a copy of this
// volume, and FrustumLimited is built from the same view with the shorter of the two ranges. A
// shadow pass leaves both as they were.
void FrustumClass::set() {
  const FrustumView& view = FrustumViewCurrent;
  set(view.view_range);
  if (view.render_mode != RENDER_MODE_SHADOW) {
    FrustumMain = *this;
    FrustumLimited.set(Min(view.view_range2, view.view_range));
  }
}

void FrustumClass::set(const Box& box) {
  persp = false;
  use_extra_plane = false;
  eye_offset = 0;
  fov_tan.zero();
  fov_cos.zero();
  // Half extents, while range is the full depth: z from 10 to 30 gives size.z = 10 and range = 20.
  size = (box.max - box.min) / 2;
  range = size.z * 2;
  matrix.setPos(box.center());
  const Vec &lo = box.min, &hi = box.max;
  // Only the coordinate along the normal places an axis-aligned plane, so the other two can stay
  // 0.
  plane[0] = Plane(Vec(hi.x, 0, 0), Vec(1, 0, 0));
  plane[1] = Plane(Vec(lo.x, 0, 0), Vec(-1, 0, 0));
  plane[2] = Plane(Vec(0, hi.y, 0), Vec(0, 1, 0));
  plane[3] = Plane(Vec(0, lo.y, 0), Vec(0, -1, 0));
  plane[4] = Plane(Vec(0, 0, hi.z), Vec(0, 0, 1));
  plane[5] = Plane(Vec(0, 0, lo.z), Vec(0, 0, -1));
  fillNAbs();
  extra_plane = Plane(Vec(0, 0, 0), Vec(0, 0, 0));
  extra_plane_n_abs.zero();
  // Corners follow the same order as in setCorners, which OrthoEdges depends on.
  points[0].set(lo.x, hi.y, lo.z);
  points[1].set(hi.x, hi.y, lo.z);
  points[2].set(hi.x, lo.y, lo.z);
  points[3].set(lo.x, lo.y, lo.z);
  for (Int i = 0; i < 4; i++) points[i + 4].set(points[i].x, points[i].y, hi.z);
  points_num = 8;
  for (Int i = 0; i < 12; i++) edges[i] = OrthoEdges[i];
  edges_num = 12;
}

void FrustumClass::set(const Pyramid& pyramid) {
  persp = true;
  use_extra_plane = false;
  eye_offset = 0;
  // scale is the tangent of the half angle, so normalizing (scale, 1) yields sine and cosine
  // without trigonometry: 0.75 gives 0.6 and 0.8.
  Vec2 sc(pyramid.scale, 1);
  sc.normalize();
  Flt sine = sc.x, cosine = sc.y;
  fov_tan.set(pyramid.scale, pyramid.scale);
  fov_cos.set(cosine, cosine);
  size.zero();
  range = pyramid.h;
  matrix = Matrix(pyramid.orn);
  setPerspSides(cosine, sine, cosine, sine, matrix);
  const Vec &pos = pyramid.orn.pos, &dir = pyramid.orn.dir;
  plane[4] = Plane(pos + dir * pyramid.h, dir);
  // The near plane passes through the apex itself, so the volume has no gap in front of it.
  plane[5] = Plane(pos, -dir);
  fillNAbs();
  extra_plane = Plane(Vec(0, 0, 0), Vec(0, 0, 0));
  extra_plane_n_abs.zero();

  const Vec &x = matrix.x, &y = matrix.y, &z = matrix.z;
  Flt s = pyramid.scale, h = pyramid.h;
  // The order matches PerspEdges: apex first, then the far corners. With s = 0.75 and h = 10 they
  // lie 7.5 to each side at depth 10.
  points[0] = pos;
  points[1] = pos + (z + (-x + y) * s) * h;
  points[2] = pos + (z + (x + y) * s) * h;
  points[3] = pos + (z + (x - y) * s) * h;
  points[4] = pos + (z + (-x - y) * s) * h;
  points_num = 5;
  for (Int i = 0; i < 8; i++) edges[i] = PerspEdges[i];
  edges_num = 8;
}

// ---------------------------------------------------------------------------
Bool FrustumClass::test(const Vec& point) const {
  Vec v = point - matrix.pos;
  if (persp) {
    // Depth is checked first because the allowed half width, fov_tan * d, would turn negative
    // behind the eye. Points exactly on a side count as inside.
    Flt d = Dot(v, matrix.z);
    if (d < 0 || d > range) return false;
    if (std::fabs(Dot(v, matrix.x)) > fov_tan.x * d + eye_offset) return false;
    if (std::fabs(Dot(v, matrix.y)) > fov_tan.y * d) return false;
    if (use_extra_plane && DistPointPlane(point, extra_plane) > 0) return false;
  } else {
    if (std::fabs(Dot(v, matrix.y)) > size.y) return false;
    if (std::fabs(Dot(v, matrix.x)) > size.x) return false;
    if (std::fabs(Dot(v, matrix.z)) > size.z) return false;
  }
  return true;
}

Bool FrustumClass::test(const Ball& ball) const {
  Vec v = ball.pos - matrix.pos;
  Flt r = ball.r;
  if (persp) {
    Flt d = Dot(v, matrix.z);
    if (d < -r || d > range + r) return false;
    // A ball centred just behind the eye can still reach in; it is measured against the width at
    // depth 0, not a negative one.
    d = Max(d, 0.0f);
    // A slanted side is reached sideways at r / cos, not r: at 45 degrees a ball of radius 1 gets
    // a margin of about 1.41.
    if (std::fabs(Dot(v, matrix.x)) > r / fov_cos.x + fov_tan.x * d + eye_offset) return false;
    if (std::fabs(Dot(v, matrix.y)) > r / fov_cos.y + fov_tan.y * d) return false;
    if (use_extra_plane && DistBallPlane(ball, extra_plane.pos, extra_plane.normal) > 0) return false;
  } else {
    if (std::fabs(Dot(v, matrix.y)) > size.y + r) return false;
    if (std::fabs(Dot(v, matrix.x)) > size.x + r) return false;
    if (std::fabs(Dot(v, matrix.z)) > size.z + r) return false;
  }
  return true;
}

// A capsule is the union of the balls along its inner segment. Each side of
// the ball test cuts off a convex region (the view-cone sides are concave in
// the depth clamp, so their outside is convex): when both end balls lie
// beyond the same side, every ball between them does too.
Bool FrustumClass::test(const Capsule& capsule) const {
  Edge e = capsule.inner();
  Flt r = capsule.r;
  Vec a = e.p[0] - matrix.pos, b = e.p[1] - matrix.pos;
  // Arguments are the signed excess of each end ball past one side. Both must be positive to
  // reject, so a capsule whose ends lie beyond different sides is kept.
  auto beyond = [](Flt ea, Flt eb) { return ea > 0 && eb > 0; };
  if (persp) {
    Flt da = Dot(a, matrix.z), db = Dot(b, matrix.z);
    if (beyond(-da - r, -db - r) || beyond(da - range - r, db - range - r)) return false;
    Flt ca = Max(da, 0.0f), cb = Max(db, 0.0f);
    // The horizontal margin includes eye_offset, so the four side checks below share one form.
    Flt rx = r / fov_cos.x + eye_offset, ry = r / fov_cos.y;
    Flt xa = Dot(a, matrix.x), xb = Dot(b, matrix.x), ya = Dot(a, matrix.y), yb = Dot(b, matrix.y);
    if (beyond(xa - fov_tan.x * ca - rx, xb - fov_tan.x * cb - rx)) return false;
    if (beyond(-xa - fov_tan.x * ca - rx, -xb - fov_tan.x * cb - rx)) return false;
    if (beyond(ya - fov_tan.y * ca - ry, yb - fov_tan.y * cb - ry)) return false;
    if (beyond(-ya - fov_tan.y * ca - ry, -yb - fov_tan.y * cb - ry)) return false;
    if (use_extra_plane && beyond(DistPointPlane(e.p[0], extra_plane) - r, DistPointPlane(e.p[1], extra_plane) - r))
      return false;
  } else {
    const Vec* axis[3] = {&matrix.x, &matrix.y, &matrix.z};
    Flt half[3] = {size.x, size.y, size.z};
    for (Int i = 0; i < 3; i++) {
      Flt pa = Dot(a, *axis[i]), pb = Dot(b, *axis[i]), lim = half[i] + r;
      if (beyond(pa - lim, pb - lim) || beyond(-pa - lim, -pb - lim)) return false;
    }
  }
  return true;
}

// The box's projected radius along a plane normal: from the absolute normals
// for a box on the world axes, from its placed half axes otherwise.
namespace {
// h is the half size of the box. With h = (1, 2, 3) and absolute normal (0.6, 0, 0.8) the radius
// is 0.6 + 2.4 = 3.
struct AxisBoxRadius {
  Vec h;
  const FrustumClass& f;
  Flt operator()(Int i) const { const Vec& n = f.plane_n_abs[i]; return n.x * h.x + n.y * h.y + n.z * h.z; }
  Flt extra() const { const Vec& n = f.extra_plane_n_abs; return n.x * h.x + n.y * h.y + n.z * h.z; }
};
// ax, ay and az already carry the half lengths, so each adds the absolute value of its projection,
// whichever way it points.
struct PlacedBoxRadius {
  Vec ax, ay, az;
  const FrustumClass& f;
  Flt of(const Vec& n) const { return std::fabs(Dot(ax, n)) + std::fabs(Dot(ay, n)) + std::fabs(Dot(az, n)); }
  Flt operator()(Int i) const { return of(f.plane[i].normal); }
  Flt extra() const { return of(f.extra_plane.normal); }
};
} // namespace

// Compares the box centre with each side, widened by the box's radius R. Without fully_inside, the
// perspective branch computes a side radius only when the centre is already outside that side;
// with it, each radius is needed to see whether the box straddles. The flag is written only when
// the box is accepted.
template <typename RADIUS>
Bool FrustumClass::testBox(const Vec& center, const RADIUS& R, Bool* fully_inside) const {
  Vec v = center - matrix.pos;
  Bool full = true;
  if (persp) {
    Flt d = Dot(v, matrix.z);
    if (fully_inside) {
      // One radius serves both near and far, since their normals are opposite and give the same
      // projection.
      Flt o = R(4);
      if (d < -o || d > range + o) return false;
      if (d < o || d > range - o) full = false;
    } else if (d < 0 || d > range) {
      Flt o = R(4);
      if (d < -o || d > range + o) return false;
    }
    d = Max(d, 0.0f);

    Flt u = Dot(v, matrix.x), w = fov_tan.x * d + eye_offset;
    if (fully_inside) {
      // Radii are measured along the normal; dividing by the cosine turns them into sideways
      // distances comparable with u. With w = 10 and r0 = 2, u = 13 is outside, 11 or 9 straddles
      // and 7 is clear of that side.
      Flt r0 = R(0) / fov_cos.x, r1 = R(1) / fov_cos.x;
      if (u > w + r0 || u < -w - r1) return false;
      if (u > w - r0 || u < r1 - w) full = false;
    } else if (std::fabs(u) > w) {
      if (u > w + R(0) / fov_cos.x || u < -w - R(1) / fov_cos.x) return false;
    }

    u = Dot(v, matrix.y);
    w = fov_tan.y * d;
    if (fully_inside) {
      Flt r2 = R(2) / fov_cos.y, r3 = R(3) / fov_cos.y;
      if (u > w + r2 || u < -w - r3) return false;
      if (u > w - r2 || u < r3 - w) full = false;
    } else if (std::fabs(u) > w) {
      if (u > w + R(2) / fov_cos.y || u < -w - R(3) / fov_cos.y) return false;
    }

    if (use_extra_plane) {
      Flt e = DistPointPlane(center, extra_plane), r = R.extra();
      if (e > 0 && e > r) return false;
      // Being fully inside needs the whole radius on the kept side: with r = 2, a centre at -1
      // still straddles the plane.
      if (e > -r) full = false;
    }
  } else {
    static const Int plane_of_axis[3] = {2, 0, 4};  // y, x, z in this order
    const Vec* axis[3] = {&matrix.y, &matrix.x, &matrix.z};
    const Flt half[3] = {size.y, size.x, size.z};
    for (Int a = 0; a < 3; a++) {
      // The absolute offset folds the two opposite sides into one check, so a single plane radius
      // per axis is enough.
      Flt m = std::fabs(Dot(v, *axis[a])), r = R(plane_of_axis[a]);
      if (fully_inside) {
        Flt e = m - half[a];
        if (e > r) return false;
        if (e > -r) full = false;
      } else if (m > half[a] + r) {
        return false;
      }
    }
  }
  if (fully_inside) *fully_inside = full;
  return true;
}

Bool FrustumClass::test(const Box& box) const {
  return testBox(box.center(), AxisBoxRadius{box.size() * 0.5f, *this}, nullptr);
}

Bool FrustumClass::test(const Box& box, Bool& fully_inside) const {
  // A rejected box leaves this true, so the flag has meaning only when the result is true.
  fully_inside = true;
  return testBox(box.center(), AxisBoxRadius{box.size() * 0.5f, *this}, &fully_inside);
}

Bool FrustumClass::test(const Box& box, const Matrix& m) const {
  Vec h = box.size() * 0.5f;
  // The centre goes through m and the half sizes scale its axes, so a rotated or scaled box is
  // measured as placed, without building its corners.
  return testBox(box.center() * m, PlacedBoxRadius{m.x * h.x, m.y * h.y, m.z * h.z, *this}, nullptr);
}

Bool FrustumClass::intersects(const FrustumClass& other) const {
  // Both directions are tried, because a thin volume can pierce a face of the other while none of
  // the other's edges touch it. A hit with a plane counts only if the point also lies within the
  // volume that plane bounds.
  const FrustumClass* pair[2][2] = {{this, &other}, {&other, this}};
  for (auto& ab : pair) {
    const FrustumClass &a = *ab[0], &b = *ab[1];
    for (Int e = a.edges_num - 1; e >= 0; e--) {
      Edge edge(a.points[a.edges[e].x], a.points[a.edges[e].y]);
      for (Int p = 5; p >= 0; p--) {
        Vec c;
        // Moved a little inward so that a crossing on the boundary tests inside.
        if (IntersectEdgePlane(edge, b.plane[p], &c) && b.test(c - b.plane[p].normal * 0.0002f)) return true;
      }
    }
  }
  return false;
}

} // namespace ZR
