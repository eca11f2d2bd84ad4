// The camera and the screen projections.
//
// Sections: globals | camera | active camera | projections | screen rectangles

#include "renderer/camera.h"
#include "core/global_order.h"

#include <cmath>

#include "app/mouse.h"
#include "core/time.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "mesh/physics_step.h"
#include "renderer/renderer.h"

namespace ZR {

/******************************************************************************/
// Globals

Camera ActiveCamera ZR_GLOBAL(Camera);
// SetCameraMatrix writes this pair together. Project reads the inverse and Unproject reads the
// matrix, so changing one alone would make the two conversions disagree.
Matrix CameraMatrix ZR_GLOBAL(Camera) = MatrixIdentity, CameraMatrixInv ZR_GLOBAL(Camera) = MatrixIdentity;
Matrix EyeMatrix[3] ZR_GLOBAL(Camera) = {MatrixIdentity, MatrixIdentity, MatrixIdentity};
ZR_GLOBAL_MARK(Camera);

// Undoes the -yaw that orbit and setAngle rotate by: positive yaw turns the view towards -X. A
// forward axis of (1, 0, 0) gives -PI/2, and (0, 0, 1) gives 0.
static Flt Yaw(const Vec& z) { return -std::atan2(z.x, z.z); }
static Bool Orthographic() { return FovOrthographic(Display.viewMain.fovMode); }

/******************************************************************************/
// Camera

Camera::Camera() {
  matrix.setPos(Vec(0, 0, -1));
  // With both matrices equal, a first updateVelocities without movement measures no motion.
  matrixPrev = matrix;
}

// Back by dist, turned by roll, then pitch and yaw (position included), and
// moved to the look-at point.
void Camera::orbit() {
  // The offset is set before the rotations so that they swing the position around the origin as
  // well. With dist 5, zero angles and at (0, 1, 0), the camera ends at (0, 1, -5).
  matrix.setPos(Vec(0, 0, -dist));
  matrix.rotateZ(-roll);
  matrix.rotateXY(-pitch, -yaw);
  matrix.pos += at;
}

// Like the other setters, this changes only this object: matrixPrev and the velocities stay, and
// the renderer sees nothing until set.
Camera& Camera::setSpherical(const Vec& at, Flt yaw, Flt pitch, Flt roll, Flt dist) {
  this->at = at;
  this->yaw = yaw;
  this->pitch = pitch;
  this->roll = roll;
  this->dist = dist;
  orbit();
  return *this;
}

Camera& Camera::setAngle(const Vec& pos, Flt yaw, Flt pitch, Flt roll) {
  this->yaw = yaw;
  this->pitch = pitch;
  this->roll = roll;
  // With dist 1 and at one unit along matrix.z, a later orbit arrives back at the same pos.
  dist = 1;
  matrix.orn().setRotateZ(-roll).rotateXY(-pitch, -yaw);
  matrix.pos = pos;
  at = pos + matrix.z;
  return *this;
}

Camera& Camera::setFromAt(const Vec& from, const Vec& at, Flt roll) {
  Vec dir = at - from;
  dist = dir.length();
  // The right axis. It has zero length when dir is vertical, which the next test catches before
  // anything is divided or normalised.
  Vec x = Cross(Vec(0, 1, 0), dir);
  if (dist == 0 || x.length2() == 0) {
    matrix.orn().identity();
  } else {
    dir /= dist;
    x.normalize();
    // Roll turns only x around the view direction; y is then derived from dir and x, so the three
    // axes stay perpendicular.
    x *= Matrix3().setRotate(dir, -roll);
    matrix.x = x;
    matrix.y = Cross(dir, x);
    matrix.z = dir;
  }
  matrix.pos = from;
  this->at = at;
  // The angles are read back from the finished matrix, so transformByMouse can continue from this
  // view.
  yaw = Yaw(matrix.z);
  pitch = Asin(matrix.z.y);
  this->roll = roll;
  return *this;
}

Camera& Camera::setPosDir(const Vec& pos, const Vec& dir, const Vec& up) {
  dist = dir.length();
  Vec z = dist > 0 ? dir / dist : Vec(0, 0, 1);
  // Removes the part of up that runs along z. For z (0, 0.6, 0.8) and up (0, 1, 0) this leaves (0,
  // 0.64, -0.48), normalised to (0, 0.8, -0.6). If up is parallel to z nothing is left, and PerpN
  // supplies a perpendicular instead.
  Vec y = up - z * Dot(up, z);
  if (y.normalize() == 0) y = PerpN(z);
  matrix.x = Cross(y, z);
  matrix.y = y;
  matrix.z = z;
  matrix.pos = pos;
  at = pos + dir;
  yaw = Yaw(z);
  pitch = Asin(z.y);
  roll = 0;
  return *this;
}

Camera& Camera::transformByMouse(Flt min_dist, Flt max_dist, Int flags) {
  Vec2 move = Mouse.position_delta;
  if (flags & 1) {
    Flt w = Mouse.wheel.y * -0.3f;
    // The two branches are reciprocal, so a notch in and a notch out cancel: wheel -1 multiplies
    // dist by 1.3, wheel 1 divides it by 1.3.
    dist *= w >= 0 ? 1 + w : 1 / (1 - w);
    if (min_dist > dist) dist = min_dist;
    else if (dist > max_dist) dist = max_dist;
  }
  if (flags & 2) {
    yaw -= move.x;
    pitch += move.y;
  }
  if (flags & (4 | 8)) {
    const Vec2& scale = Display.viewScaleScreen();
    // The mouse movement as an offset in the view plane at depth 1. Under perspective it is
    // multiplied by a distance below, so the look-at point keeps pace with the cursor; an
    // orthographic view has no such dependence on depth and uses 1.
    Flt sx = move.x / Display.screenScale() * scale.x, sy = move.y / Display.screenScale() * scale.y;
    if (flags & 4) {
      Flt d = Orthographic() ? 1.0f : ActiveCamera.dist;
      at -= CameraMatrix.x * (sx * d) + CameraMatrix.y * (sy * d);
    }
    if (flags & 8) {
      Flt d = Orthographic() ? 1.0f : dist;
      // The view's right and forward directions flattened onto the ground: yaw 0 gives (1, 0, 0)
      // and (0, 0, 1). They use the yaw that flag 2 may just have changed.
      Vec a(Cos(yaw), 0, Sin(yaw)), b(Cos(yaw + PI_2), 0, Sin(yaw + PI_2));
      at -= a * (sx * d) + b * (sy * d);
    }
  }
  // The order matters: velocities need the new matrix, and set sends angVel to the shader, so it
  // comes last.
  orbit();
  if (!(flags & 16)) updateVelocities(0);
  if (!(flags & 32)) set();
  return *this;
}

Camera& Camera::updateVelocities(Int mode) {
  Flt dt = Time.d();
  if ((mode == 1 || mode == 2) && PhysicsStepSeam.worldExists()) {
    // Returns before matrixPrev is touched, so the next frame with a step measures the whole
    // movement since the last measurement. A missing stepped callback counts as no step.
    if (!PhysicsStepSeam.stepped || !PhysicsStepSeam.stepped()) return *this;
    if (PhysicsStepSeam.stepTime) dt = PhysicsStepSeam.stepTime();
  }
  GetVel(vel, angVel, matrixPrev, matrix, dt);
  matrixPrev = matrix;
  return *this;
}

/******************************************************************************/
// Active camera

void Camera::set() const {
  // The copy comes first, so code reading ActiveCamera agrees with the matrices published below.
  // UpdateActiveCamera calls this on ActiveCamera itself, where no copy is needed.
  if (this != &ActiveCamera) ActiveCamera = *this;
  Vec half_eye = matrix.x * (Display.eyeDistance() * 0.5f);
  EyeMatrix[0] = matrix;
  EyeMatrix[1] = matrix;
  EyeMatrix[1].pos -= half_eye;
  EyeMatrix[2] = matrix;
  EyeMatrix[2].pos += half_eye;
  // Must precede the angular velocity upload, which uses CameraMatrixInv to turn the world-space
  // axis into this camera's space.
  SetCameraMatrix(matrix, true);
  LodCurrent.pos = matrix.pos;
  if (ShaderParam* p = MainShader.params.MatrixAngVelCam) p->set(angVel * CameraMatrixInv.orn());
}

void UpdateActiveCamera() {
  ActiveCamera.orbit();
  // The next updateVelocities then measures from the rebuilt matrix and not from an older pose.
  ActiveCamera.matrixPrev = ActiveCamera.matrix;
  ActiveCamera.set();
}

// The orientation is orthonormal: its inverse is its transpose.
void SetCameraMatrix(const Matrix& cam, Bool frustum) {
  CameraMatrix = cam;
  cam.inverse(CameraMatrixInv, true);
  if (ShaderParam* p = MainShader.params.MatrixCam) p->set(CameraMatrix);
  // The frustum's camera is replaced even when frustum is false; only the rebuild from it is
  // skipped.
  FrustumViewCurrent.camera = cam;
  if (frustum) Frustum.set();
}

/******************************************************************************/
// Projections

static Bool Project(const Vec& pos, Vec2& screen, const Vec2& scale) {
  // In camera space v.z is the depth along the view direction. Perspective divides by it, so at or
  // behind the camera the screen point is meaningless and the returned flag has to be checked.
  Vec v = pos * CameraMatrixInv;
  if (Orthographic()) screen.set(v.x / scale.x, v.y / scale.y);
  else screen.set(v.x / (scale.x * v.z), v.y / (scale.y * v.z));
  screen += Display.viewCenter();
  return v.z > Display.viewFrom();
}

Bool PosToScreen(const Vec& pos, Vec2& screen) { return Project(pos, screen, Display.viewScaleScreen()); }
Bool PosToScreenActive(const Vec& pos, Vec2& screen) { return Project(pos, screen, Display.viewScaleActive()); }

// Drops the near-plane result, so it suits points already known to lie in front, such as the
// clipped edges in ToScreenRect.
Vec2 PosToScreenActive(const Vec& pos) {
  Vec2 screen;
  PosToScreenActive(pos, screen);
  return screen;
}

// The inverse of Project for a known depth. With scale 0.5 and z 2, a point 1 right of the centre
// maps to camera x 1 * 0.5 * 2 = 1. z is measured along CameraMatrix.z, not along the ray.
static Vec Unproject(const Vec2& screen, Flt z, const Vec2& scale) {
  Vec2 c = Display.viewCenter();
  Flt x = (screen.x - c.x) * scale.x, y = (screen.y - c.y) * scale.y;
  if (!Orthographic()) x *= z, y *= z;
  return CameraMatrix.x * x + CameraMatrix.y * y + CameraMatrix.z * z + CameraMatrix.pos;
}

Vec ScreenToPos(const Vec2& screen, Flt z) { return Unproject(screen, z, Display.viewScaleScreen()); }
Vec ScreenToPosActive(const Vec2& screen, Flt z) { return Unproject(screen, z, Display.viewScaleActive()); }

void ScreenToPosDir(const Vec2& screen, Vec& pos, Vec& dir) {
  const Vec2 &c = Display.viewCenter(), &scale = Display.viewScaleScreen();
  Flt x = (screen.x - c.x) * scale.x, y = (screen.y - c.y) * scale.y;
  // The offset in the plane at depth 1. An orthographic ray starts from it and runs parallel to
  // the view; a perspective ray starts at the camera and passes through it.
  Vec side = CameraMatrix.x * x + CameraMatrix.y * y;
  if (Orthographic()) {
    pos = side + CameraMatrix.pos;
    dir = CameraMatrix.z;
  } else {
    pos = CameraMatrix.pos;
    dir = side + CameraMatrix.z;
    dir.normalize();
  }
}

/******************************************************************************/
// Screen rectangles

namespace {

// One axis of a ball's rectangle: the two tangent points seen in the plane
// across the camera's other axis `keep`, projected; a point behind the near
// plane gives the view's edge. axis_y: the screen's y (else x). False when
// the ball covers nothing on this axis.
Bool BallExtent(const Ball& ball, const Vec& keep, Int axis_y, Flt view_lo, Flt view_hi, Flt& lo, Flt& hi) {
  Vec d = ball.pos - CameraMatrix.pos;
  // Flattens the problem to a circle seen from a point. The camera can be inside that circle while
  // outside the ball, for instance with the ball straight overhead; the axis then spans the whole
  // view.
  d -= keep * Dot(d, keep);
  Flt len = d.length();
  if (len <= 0 || ball.r >= len) {
    lo = view_lo, hi = view_hi;
    return true;
  }
  Vec n = d / len;
  // e and c are the sine and cosine of the half angle the circle fills. For r 3 and len 5 they are
  // 0.6 and 0.8: the tangent points lie 1.8 nearer than the centre and 2.4 to each side.
  Flt e = ball.r / len, c = std::sqrt(1 - e * e);
  Vec t = Cross(keep, n) * (ball.r * c);
  Vec base = ball.pos - n * (ball.r * e);
  if (Renderer.mirror) t = -t;  // a mirrored view turns the frame's handedness
  // Horizontally Cross(y, n) points right, vertically Cross(x, n) points down.
  Vec to_hi = axis_y ? base - t : base + t, to_lo = axis_y ? base + t : base - t;
  Vec2 s;
  hi = PosToScreenActive(to_hi, s) ? (axis_y ? s.y : s.x) : view_hi;
  lo = PosToScreenActive(to_lo, s) ? (axis_y ? s.y : s.x) : view_lo;
  return hi >= lo;
}

} // namespace

Bool ToScreenRect(const Ball& ball, Rect& rect) {
  if (!Frustum.test(ball)) return false;
  const Rect& view = Display.viewRect();
  if (Dist2(CameraMatrix.pos, ball.pos) <= ball.r * ball.r) {
    rect = view;
    return true;
  }
  // rect is filled one axis at a time, so it holds a usable result only when both calls succeed.
  // The edges are not clamped to the view.
  return BallExtent(ball, CameraMatrix.y, 0, view.min.x, view.max.x, rect.min.x, rect.max.x) &&
         BallExtent(ball, CameraMatrix.x, 1, view.min.y, view.max.y, rect.min.y, rect.max.y);
}

Bool ToScreenRect(const Pyramid& pyramid, Rect& rect) {
  const Vec &apex = pyramid.orn.pos, &axis = pyramid.orn.dir, &up = pyramid.orn.perp;
  Vec p = CameraMatrix.pos - apex;
  // The pyramid's half width at the camera's height above the apex: scale 0.5 and along 4 give 2.
  // The test below checks both cross axes against it.
  Flt along = Dot(p, axis), side = pyramid.scale * along;
  if (along >= 0 && along <= pyramid.h && std::fabs(Dot(p, up)) <= side &&
      std::fabs(Dot(p, Cross(up, axis))) <= side) {
    rect = Display.viewRect();
    return true;
  }
  Vec points[5];
  pyramid.toCorners(points);
  // Point 0 is joined to the four others, which form a ring: four side edges and four base edges.
  static constexpr Int edges[8][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {2, 3}, {3, 4}, {4, 1}};
  Vec near_pos = CameraMatrix.pos + CameraMatrix.z * Display.viewFrom();
  Bool any = false;
  auto extend = [&](const Vec& point) {
    Vec2 s = PosToScreenActive(point);
    if (!any) {
      rect.min = rect.max = s;
      any = true;
      return;
    }
    if (s.x < rect.min.x) rect.min.x = s.x;
    else if (s.x > rect.max.x) rect.max.x = s.x;
    if (s.y < rect.min.y) rect.min.y = s.y;
    else if (s.y > rect.max.y) rect.max.y = s.y;
  };
  for (Int i = Elms(edges) - 1; i >= 0; i--) {
    Vec a = points[edges[i][0]], b = points[edges[i][1]];
    // Signed depths from the near plane. Edges are clipped to it before projection, because points
    // behind the camera would project to wrong places.
    Flt da = DistPointPlane(a, near_pos, CameraMatrix.z), db = DistPointPlane(b, near_pos, CameraMatrix.z);
    if (da <= 0 && db <= 0) continue;
    // Moves the hidden end onto the plane: da -1 and db 3 give -1 / -4 = 0.25, a quarter of the
    // way to b.
    if (da < 0) a += (b - a) * (da / (da - db));
    else if (db < 0) b += (a - b) * (db / (db - da));
    extend(a);
    extend(b);
  }
  return any;
}

} // namespace ZR
