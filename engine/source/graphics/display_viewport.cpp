/*
 * Turns a pixel rectangle, a near and far distance and a field of view into the projection matrix,
 * the view frustum and a shader parameter. The rectangle is clamped to the current render target,
 * and the derived field-of-view values depend on its shape, so setRect alone leaves them stale
 * until setFovTan runs. The projection and shader steps only read the stored values and push them
 * into shared state.
 */
#include "graphics/display_viewport.h"
#include "core/global_order.h"

#include <cmath>

#include "graphics/display.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "graphics/vr.h"
#include "math/frustum.h"

namespace ZR {

Matrix4 ProjMatrix ZR_GLOBAL(ProjMatrix) = [] {
  Matrix4 m;
  m.identity();
  return m;
}();
ZR_GLOBAL_MARK(ProjMatrix);

// Both ends stay EPS away, so the tangent of the half angle is neither zero nor infinite when the
// projection divides by it.
Flt FovClamp(Flt angle) { return Mid(angle, EPS, PI - EPS); }

// The current render target: the renderer's, else the back buffer.
static IntVec2 CurrentTarget() {
  IntVec2 t = RendererSeam.target_size;
  return (t.x > 0 && t.y > 0) ? t : Display.res;
}

DisplayViewport& DisplayViewport::setRect(const RectI& r) {
  IntVec2 t = CurrentTarget();
  // The minimum stays inside the target and the maximum never falls below it, so the result can be
  // empty but not inverted. On a 1920 wide target, -10..2000 becomes 0..1920.
  rect.min.x = Clamp(r.min.x, 0, Max(t.x - 1, 0));
  rect.max.x = Clamp(r.max.x, rect.min.x, t.x);
  rect.min.y = Clamp(r.min.y, 0, Max(t.y - 1, 0));
  rect.max.y = Clamp(r.max.y, rect.min.y, t.y);
  full = rect.min.x == 0 && rect.min.y == 0 && rect.max.x == t.x && rect.max.y == t.y;
  return *this;
}

DisplayViewport& DisplayViewport::set(const RectI& r, Flt from, Flt range, const Vec2& fov, Int fov_mode) {
  // The rectangle comes first because setFovTan derives the other axis from its shape.
  setRect(r);
  this->from = from;
  this->range = range;
  this->fov = fov;
  fovMode = fov_mode;
  return setFovTan();
}

DisplayViewport& DisplayViewport::setFov(const Vec2& fov, Int fov_mode) {
  this->fov = fov;
  fovMode = fov_mode;
  return setFovTan();
}

// The derived axis is copied, not recomputed, so it still fits the shape of v's rectangle.
DisplayViewport& DisplayViewport::copyView(const DisplayViewport& v) {
  from = v.from;
  range = v.range;
  fov = v.fov;
  fovSin = v.fovSin;
  fovCos = v.fovCos;
  fovTan = v.fovTan;
  fovMode = v.fovMode;
  return *this;
}

// The axis not given follows the rectangle's shape as the display shows it
// (its pixel aspect, or 1 when overridden).
DisplayViewport& DisplayViewport::setFovTan() {
  Flt a = Display.aspectOverride ? 1 : Display.pixelAspect();
  Flt c = Flt(rect.max.x - rect.min.x) / Max(rect.max.y - rect.min.y, 1) * a;
  switch (fovMode) {
    case FovMode::Y:
      fov.y = FovClamp(fov.y);
      // The tangents scale with the shape, not the angles: 1920x1080 with square pixels and fov.y
      // 1.309 gives 2 * atan(0.767 * 1.778), about 1.876.
      fov.x = 2 * Atan(Tan(fov.y * 0.5f) * c);
      break;
    case FovMode::X:
      fov.x = FovClamp(fov.x);
      fov.y = 2 * Atan(Tan(fov.x * 0.5f) / c);
      break;
    case FovMode::XY:
      fov.set(FovClamp(fov.x), FovClamp(fov.y));
      break;
    case FovMode::OrthoY: fov.x = fov.y * c; break;
    case FovMode::OrthoX: fov.y = fov.x / c; break;
    default: break;
  }
  if (FovOrthographic(fovMode)) {
    // Sine and cosine keep their earlier values here.
    fovTan = fov;
  } else {
    fovSin.set(Sin(fov.x * 0.5f), Sin(fov.y * 0.5f));
    fovCos.set(Cos(fov.x * 0.5f), Cos(fov.y * 0.5f));
    fovTan.set(fovSin.x / fovCos.x, fovSin.y / fovCos.y);
  }
  return *this;
}

// Direct3D's projection: depth 0 at the near plane and 1 at the far one (w =
// view z in perspective). The second shadow mode draws its cascades to 16
// times the view range.
void DisplayViewport::setProjMatrix(Bool set_frustum) const {
  Flt far = range * (Display.shadowMode() == 2 ? 16 : 1), near, f;
  Matrix4& m = ProjMatrix;
  // The matrix is shared by both kinds of projection; an uncleared m[2][3] or m[3][3] from the
  // other kind would spoil w.
  for (auto& row : m.m)
    for (Flt& e : row) e = 0;
  if (FovOrthographic(fovMode)) {
    m.m[0][0] = 1 / fov.x;
    m.m[1][1] = 1 / fov.y;
    m.m[3][3] = 1;
    near = 0;
    f = 1;
  } else {
    m.m[0][0] = 1 / fovTan.x;
    m.m[1][1] = 1 / fovTan.y;
    m.m[2][3] = 1;
    near = from;
    f = far;
  }
  // With near 0.05 and far 100 this is 1.0005 and the next -0.050025, so z = 0.05 gives 0 and z =
  // 100 gives 100 / w = 1. Orthographic depth is z / far and ignores from.
  m.m[2][2] = f / (far - near);
  m.m[3][2] = -m.m[2][2] * near;
  if (RendererSeam.setProjMatrix) RendererSeam.setProjMatrix(nullptr);
  if (!set_frustum) return;
  FrustumView& v = FrustumViewCurrent;
  v.fov_mode = fovMode;
  v.fov_tan = fovTan;
  v.fov_cos = fovCos;
  v.fov_sin = fovSin;
  v.fov = fov;
  v.near = from;
  v.view_range = range;
  v.eye_distance = Display.eyeDistance();
  Frustum.set();
}

void DisplayViewport::setViewport(Bool lock) const { Display.viewport(rect, lock); }

// Twelve pairs the shaders read to go between the viewport, the target's
// texture coordinates and view space; k shifts one eye of a stereo view.
void DisplayViewport::setShader(const Flt* eye_offset) const {
  ShaderParam* p = FindShaderParam("Viewport");
  if (!p) return;
  IntVec2 t = CurrentTarget();
  Flt W = Flt(Max(t.x, 1)), H = Flt(Max(t.y, 1));
  Flt umin = rect.min.x / W, vmin = rect.min.y / H;
  Flt du = (rect.max.x - rect.min.x) / W, dv = (rect.max.y - rect.min.y) / H;
  Flt tx = fovTan.x, ty = fovTan.y;
  Flt k = eye_offset ? (2 * tx / du) * *eye_offset * 0.25f : 0.0f;
  // Scale and offset pairs work together: target u times pair 8 plus pair 9 gives -tx at umin and
  // +tx at the right edge, before the k shift.
  Vec2 v[12] = {
      {from, range},
      {(rect.min.x + 0.5f) / W, (rect.min.y + 0.5f) / H},
      {(rect.max.x - 0.5f) / W, (rect.max.y - 0.5f) / H},
      {(rect.min.x + rect.max.x) * 0.5f / W, (rect.min.y + rect.max.y) * 0.5f / H},
      {du, dv},
      {du / tx, dv / ty},
      {2 * tx, -2 * ty},
      {-tx - k, ty},
      {2 * tx / du, -2 * ty / dv},
      {-(umin / du + 0.5f) * 2 * tx - k, (vmin / dv + 0.5f) * 2 * ty},
      {du / 2, -dv / 2},
      {du / 2 + umin, dv / 2 + vmin},
  };
  static_assert(sizeof(v) == 96, "the parameter's size");
  p->set(v);
}

void DisplayViewSave::save() {
  fovMode = Display.viewMain.fovMode;
  from = Display.viewMain.from;
  range = Display.viewMain.range;
  fov = Display.viewFov();
  rect = Display.viewRect();
}

// Both components carry the one saved value, so whichever axis the mode takes as given receives
// it.
void DisplayViewSave::restore() const { Display.viewRect(rect, from, range, Vec2(fov, fov), fovMode); }

} // namespace ZR
