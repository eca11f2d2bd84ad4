// Sections: state | one view | the lights' views | matrices and eyes | resolve

#include "renderer/shadow_map.h"
#include "core/global_order.h"

#include <cmath>
#include <cstring>

#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/vr.h"
#include "math/frustum.h"
#include "renderer/camera.h"
#include "renderer/draw_queue.h"
#include "renderer/light.h"
#include "renderer/renderer.h"

namespace ZR {

/******************************************************************************/
// State
// The views of the light at hand and, per eye, the matrices the shaders get:
// slot i of "ShdMatrix4" is cascade i, the face of tile i, or the cone.

const Int ShadowCascadeTile[ShadowViewsMax] = {4, 5, 0, 1, 2, 3};
ShadowView ShadowViews[ShadowViewsMax] ZR_GLOBAL(ShadowViews);
Int ShadowViewCount = 0;
ShadowEye ShadowEyes[2] ZR_GLOBAL(ShadowViews);

namespace {

struct EyeMatrices {
  Matrix4 atlas[ShadowViewsMax];  // camera space to atlas coordinates, per shader slot
  Matrix light;                   // camera space to the light's position (world axes)
};
EyeMatrices EyeShadow[2] ZR_GLOBAL(ShadowViews);
Int SlotOfView[ShadowViewsMax];  // the shader slot of each view of ShadowViews
Int ShaderSlots = 0;             // slots in use

Vec2 BaseScale(0.25f, -1.0f / 6);  // a whole tile's clip space in atlas units (ShadowMatrixInit)

// The sun's cascades the atlas holds, made this frame: forward water is lit
// by the light the solid pass has just shadowed, and drawing every caster
// into the cascades again would cost as much as the first time.
struct HeldCascades {
  Bool frame = false;  // between the frame's begin and end: only then are cascades kept
  Bool held = false;
  Vec dir;
  Matrix camera, eye;  // the main view's, the cascades fitted around it, and the eye's
  Int count = 0, size = 0, result = 0;
} Held ZR_GLOBAL(ShadowViews);
ZR_GLOBAL_MARK(ShadowViews);

const Matrix& EyeCamera(Int eye) { return Renderer.stereo ? EyeMatrix[eye + 1] : EyeMatrix[0]; }

// The tile's texels (column t & 1, row t >> 1).
RectI TileRect(Int tile, Int s) {
  Int x = (tile & 1) * s, y = (tile >> 1) * s;
  return RectI(x, y, x + s, y + s);
}

// Clip space of a view drawn into rect to atlas coordinates, its depth
// lowered by bias: (x, y, z, w) x m = (u w, v w, (z - bias) w, w).
Matrix4 ClipToAtlas(const RectI& rect, Int s, Flt bias) {
  Flt w = Flt(rect.max.x - rect.min.x), h = Flt(rect.max.y - rect.min.y);
  Matrix4 m;
  for (auto& row : m.m)
    for (Flt& e : row) e = 0;
  m.m[0][0] = BaseScale.x * w / s;
  m.m[1][1] = BaseScale.y * h / s;
  m.m[2][2] = 1;
  m.m[3][0] = (rect.min.x + w * 0.5f) / (2 * s);
  m.m[3][1] = (rect.min.y + h * 0.5f) / (3 * s);
  m.m[3][2] = -bias;
  m.m[3][3] = 1;
  return m;
}

// Whether two frusta share space (FrustumClass::intersects misses one
// wholly inside the other).
Bool Meets(const FrustumClass& a, const FrustumClass& b) {
  return a.intersects(b) || a.test(b.points[0]) || b.test(a.points[0]);
}

// What the shadow views change of the frame, kept and given back.
class ShadowPass {
 public:
  ShadowPass() : mode_(Renderer.mode), viewport_(Display.viewActive), camera_(CameraMatrix), view_(FrustumViewCurrent) {
    RendererClass& r = Renderer;
    r.setMode(RM_SHADOW);
    Display.alpha(AlphaMode::Off);
    r.setTargets(nullptr, nullptr, nullptr, nullptr, &r.shadowMap, false);
    Display.clearDepth();
    ShadowViewCount = ShaderSlots = 0;
    Held.held = false;
  }
  ~ShadowPass() {
    Renderer.setMode(mode_);
    Display.viewActive = viewport_;
    viewport_.setViewport(false);
    viewport_.setProjMatrix(false);
    SetCameraMatrix(camera_, false);
    FrustumViewCurrent = view_;
    Frustum = FrustumMain;
  }
  ShadowPass(const ShadowPass&) = delete;
  ShadowPass& operator=(const ShadowPass&) = delete;

 private:
  Int mode_;
  DisplayViewport viewport_;
  Matrix camera_;
  FrustumView view_;
};

// Every eye's matrices of the views made; views of slot -1 take the next.
void ComputeEyeMatrices(const Vec* light_pos) {
  for (Int e = 0; e < Renderer.eyeCount; e++) {
    const Matrix& cam = EyeCamera(e);
    Matrix4 cam4(cam);
    EyeMatrices& em = EyeShadow[e];
    for (Int v = 0; v < ShadowViewCount; v++) em.atlas[SlotOfView[v]] = cam4 * ShadowViews[v].world_to_atlas;
    em.light = cam;
    if (light_pos) em.light.pos -= *light_pos;
  }
}

void SetJitter(ShaderParam* p) {
  if (p) p->set(Vec2(0, 0));
}

} // namespace

void ShadowMatrixInit() {
  BaseScale.set(0.25f, -1.0f / 6);
  ShadowViewCount = ShaderSlots = 0;
  ShadowEyes[0] = ShadowEyes[1] = ShadowEye{false, Rect(0, 0, 0, 0)};
}

/******************************************************************************/
// One view

Bool RenderShadowMap(Int tile, const Matrix& light_matrix, Int flags, Flt near, Flt far, const Vec2& size,
                     Int fov_mode, Int shrink) {
  RendererClass& r = Renderer;
  Int s = r.shadowMapSize;
  if (s <= 0 || ShadowViewCount >= ShadowViewsMax) return false;
  Matrix m = light_matrix;
  RectI rect;
  if (tile == ShadowConeArea) {
    rect = RectI(0, 0, 2 * s, 2 * s);
  } else {
    rect = TileRect(tile, s);
    if (fov_mode == FovMode::OrthoXY) m.pos -= m.z * (Max(size.x, size.y) / s);
  }
  rect = RectI(rect.min.x + shrink, rect.min.y + shrink, rect.max.x - shrink, rect.max.y - shrink);

  DisplayViewport& v = Display.viewActive;
  v.set(rect, near, far, size, fov_mode);
  SetCameraMatrix(m, false);
  v.setProjMatrix(true);  // the light's frustum; the main view's is kept in the shadow mode

  Int index = ShadowViewCount++;
  ShadowView& view = ShadowViews[index];
  SlotOfView[index] = ShaderSlots++;
  view.light = m;
  view.rect = rect;
  // Receivers are compared a little nearer the light: two texels of an
  // orthographic view, a fixed step of a perspective one's depth.
  Flt bias = FovOrthographic(fov_mode) ? 2 * (2 * size.x / Max(rect.max.x - rect.min.x, 1)) / far : 0.0002f;
  view.world_to_atlas = Matrix4(CameraMatrixInv) * ProjMatrix * ClipToAtlas(rect, s, bias);
  view.drawn = !((flags & 1) && !Meets(Frustum, FrustumMain));
  if (!view.drawn) return false;

  v.setViewport(false);
  if (ShaderParam* p = MainShader.params.ShdMatrix) {
    Matrix rel;
    m.div(EyeMatrix[0], rel, true);
    p->set(rel);
  }
  Display.samplerDefault();
  Display.depthBias(BiasMode::Shadow);
  BeginEarlyShadow();
  if (r.renderCallback) r.renderCallback();
  DrawShadowList();
  Display.samplerClamp();
  Display.depthBias(BiasMode::None);
  if ((flags & 2) && r.stages.cloudShadow) {
    r.stages.cloudShadow(tile, light_matrix);
    r.setTargets(nullptr, nullptr, nullptr, nullptr, &r.shadowMap, false);
  }
  return true;
}

/******************************************************************************/
// The lights' views

Flt ShadowSplit(Int i, Int n) {
  if (i <= 0) return 0;
  if (i >= n) return 1;
  if (Display.shadowSplitFunc) return Display.shadowSplitFunc(i, n);
  Flt x = Flt(i) / n;
  return (std::pow(x, 2.3f) - 0.035f * x) * x + 0.035f * x;
}

Int ShadowShrinkPoint(const Rect& rect) {
  Int s = Renderer.shadowMapSize, h = s / 2;
  const Rect& view = Display.viewRect();
  Flt side = Min(view.max.x - view.min.x, view.max.y - view.min.y);
  Flt c = side > 0 ? Sat(Max(rect.max.x - rect.min.x, rect.max.y - rect.min.y) / side) : 1.0f;
  Int shrink = h - Round(c * Display.rendererScales[2] * h);
  shrink = Mid(shrink, 0, Max(h - 1, 0));
  return shrink < 1 ? 0 : shrink;
}

Int ShadowShrinkCone(const Rect& rect) {
  Int s = Renderer.shadowMapSize;
  const Rect& view = Display.viewRect();
  Flt side = Min(view.max.x - view.min.x, view.max.y - view.min.y);
  Flt c = side > 0 ? Sat(Max(rect.max.x - rect.min.x, rect.max.y - rect.min.y) / side) : 1.0f;
  Int shrink = s - Round(c * Display.rendererScales[2] * (Display.rendererScales[3] / 2) * s);
  return Mid(shrink, 0, Max(s - 1, 0));
}

namespace {

Bool ShadowsOn() { return Display.shadowMode() == 1 && Renderer.shadowMapSize > 0; }

void Resolve(ShaderTech* tech, Bool clouds);

} // namespace

void ShadowCascadesKeep(Bool frame) {
  Held = HeldCascades();
  Held.frame = frame;
}

Int RenderDirShadow(const Vec& dir, Bool apply, Int* cascades) {
  if (cascades) *cascades = 0;
  if (!ShadowsOn()) return 0;
  RendererClass& r = Renderer;
  Int result = SHADOW_MADE, flags = 0, n = Display.shadowMapSplits();
  Flt clouds = r.stages.cloudShadowAmount ? r.stages.cloudShadowAmount() : 0;
  if (r.stages.cloudShadow && clouds > 0.0002f) result |= SHADOW_CLOUDS, flags |= 2;
  if (r.stages.cloudShadow && Display.volumetricLights && CurrentLight.volumetric() > 0.0002f) flags |= 2;
  const FrustumClass& f = FrustumMain;
  Bool held = Held.held && Held.dir == dir && Held.count == n && Held.size == r.shadowMapSize &&
              Held.result == result && !std::memcmp(&Held.camera, &f.matrix, sizeof(Matrix)) &&
              !std::memcmp(&Held.eye, &EyeMatrix[0], sizeof(Matrix));
  if (!held) {
    ShadowPass pass;
    Matrix orn;
    Vec forward = dir;
    if (forward.normalize() == 0) forward.set(0, -1, 0);
    orn.setPosDir(VecZero, forward);
    Flt range = Display.viewMain.range, near = Display.viewFrom();
    Flt start = near / range, end = Max(r.shdRange, near + 0.01f) / range, far = 8 * r.shdRange;
    Int s = r.shadowMapSize;
    for (Int i = 0; i < n; i++) {
      Flt a = start + (end - start) * ShadowSplit(i, n), b = start + (end - start) * ShadowSplit(i + 1, n);
      if (ShaderParam* p = MainShader.params.ShdStep[i]) p->set(range * b);
      // The slice's corners in the light's axes, boxed. In perspective the
      // box is found around the eye and then moved to it, so that its size
      // (and the texel size) does not change while the camera only moves.
      Vec corners[8];
      Vec at(0, 0, 0);
      if (f.persp) {
        Flt depth[2] = {range * a, range * b};
        for (Int k = 0; k < 8; k++) {
          Flt d = depth[k & 1];
          corners[k] = Vec((k & 2 ? 1 : -1) * f.fov_tan.x * d, (k & 4 ? 1 : -1) * f.fov_tan.y * d, d) * f.matrix.orn();
        }
        at = f.matrix.pos;
        at.div(orn.orn(), true);
      } else {
        for (Int k = 0; k < 4; k++) {
          corners[2 * k] = f.points[k] + (f.points[4 + k] - f.points[k]) * a;
          corners[2 * k + 1] = f.points[k] + (f.points[4 + k] - f.points[k]) * b;
        }
      }
      for (Vec& c : corners) c.div(orn.orn(), true);
      Box box;
      box.from(corners, 8);
      // Whole texels: the same world lines stay texel edges while the camera moves.
      Vec2 texel((box.max.x - box.min.x) / s, (box.max.y - box.min.y) / s);
      box.min += at;
      box.max += at;
      if (texel.x > 0) box.min.x = Round(box.min.x / texel.x) * texel.x, box.max.x = box.min.x + texel.x * s;
      if (texel.y > 0) box.min.y = Round(box.min.y / texel.y) * texel.y, box.max.y = box.min.y + texel.y * s;
      Vec2 half((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f);
      Matrix view = orn;
      view.pos = Vec((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, box.max.z - far) * orn.orn();
      if (i == 0) SetJitter(MainShader.params.ShdJitterDir);
      RenderShadowMap(ShadowCascadeTile[i], view, flags & 2, 0, far, half, FovMode::OrthoXY, 0);
    }
    ComputeEyeMatrices(nullptr);
    if (Held.frame) Held = HeldCascades{true, true, dir, f.matrix, EyeMatrix[0], n, s, result};
  }
  if (cascades) *cascades = n;
  if (apply) {
    Bool clouds = result & SHADOW_CLOUDS;
    Resolve(MainShader.techs.ShdDir[n - 1][clouds][0], clouds);
    DrawVolumetricDir(n, clouds);
  }
  return result;
}

Int RenderPointShadow(Flt radius, const Vec& pos, Bool apply) {
  if (!ShadowsOn()) return 0;
  {
    ShadowPass pass;
    Int s = Renderer.shadowMapSize, shrink = ShadowShrinkPoint(CurrentLight.rect), a = s - 2 * shrink;
    Flt fov = 2 * Atan(1 + 2.0f / Max(a, 1));  // a right angle and a texel on either side
    Int flags = FrustumMain.test(pos) ? 0 : 1;
    struct Face {
      Int tile;
      Vec forward, up;
    };
    static const Face faces[6] = {{4, Vec(0, 0, 1), Vec(0, 1, 0)},  {5, Vec(0, 0, -1), Vec(0, 1, 0)},
                                  {1, Vec(-1, 0, 0), Vec(0, 1, 0)}, {0, Vec(1, 0, 0), Vec(0, 1, 0)},
                                  {3, Vec(0, -1, 0), Vec(0, 0, 1)}, {2, Vec(0, 1, 0), Vec(0, 0, -1)}};
    for (const Face& face : faces) {
      Matrix m;
      m.setPosDir(pos, face.forward, face.up);
      Int index = ShadowViewCount;
      RenderShadowMap(face.tile, m, flags, 0.05f, radius, Vec2(fov, fov), FovMode::XY, shrink);
      SlotOfView[index] = face.tile;  // the shaders find a face by its direction
    }
    ShaderSlots = 6;
    ComputeEyeMatrices(&pos);
    SetJitter(MainShader.params.ShdJitter);
  }
  if (apply) {
    Resolve(MainShader.techs.ShdPnt[0], false);
    if (CurrentLight.kind == LIGHT_SQR) DrawVolumetricSqr();
    else DrawVolumetricPoint();
  }
  return SHADOW_MADE;
}

Int RenderConeShadow(const LightCone& cone, Bool apply) {
  if (!ShadowsOn()) return 0;
  {
    ShadowPass pass;
    const Pyramid& p = cone.pyramid;
    Matrix m;
    m.setPosDir(p.orn.pos, p.orn.dir, p.orn.perp);
    Flt fov = 2 * Atan(p.scale);
    RenderShadowMap(ShadowConeArea, m, 0, 0.05f, p.h, Vec2(fov, fov), FovMode::XY, ShadowShrinkCone(CurrentLight.rect));
    ComputeEyeMatrices(&p.orn.pos);
    SetJitter(MainShader.params.ShdJitter);
  }
  if (apply) {
    Resolve(MainShader.techs.ShdCone[0], false);
    DrawVolumetricCone();
  }
  return SHADOW_MADE;
}

/******************************************************************************/
// Matrices and eyes

void SetShadowMatrices() {
  const MainShaderClass::Params& p = MainShader.params;
  const EyeMatrices& em = EyeShadow[Mid(Renderer.eye, 0, 1)];
  for (Int i = 0; i < ShaderSlots; i++)
    if (p.ShdMatrix4[i]) p.ShdMatrix4[i]->set(em.atlas[i]);
  if (p.ShdMatrix) p.ShdMatrix->set(em.light);
}

void ShadowTargetsCreate() {
  RendererClass& r = Renderer;
  const Image* depth = r.rtDepth;
  r.rtShadow[0].get(RenderTargetDesc(depth ? depth->w() : 1, depth ? depth->h() : 1, RenderTargetKind::ONE));
}

Bool ShadowEyeRect() {
  RendererClass& r = Renderer;
  ShadowEye& out = ShadowEyes[Mid(r.eye, 0, 1)];
  out.visible = false;
  Rect rect = CurrentLight.rect;
  if (!(rect.max.x > rect.min.x && rect.max.y > rect.min.y)) return false;
  if (r.stereo) {
    // Into the eye's half: both edges toward the eye's side by half an eye's
    // width, inner edges also by the eye's projection offset, cut at the centre.
    const Rect& view = Display.viewRect();
    Flt centre = (view.min.x + view.max.x) * 0.5f, half = (view.max.x - view.min.x) * 0.25f;
    Flt side = r.eye ? 1.0f : -1.0f, offset = ProjMatrixEyeOffset[Mid(r.eye, 0, 1)] * half;
    Bool at_min = rect.min.x <= view.min.x, at_max = rect.max.x >= view.max.x;
    rect.min.x += side * half + (at_min ? 0 : offset);
    rect.max.x += side * half + (at_max ? 0 : offset);
    if (r.eye) rect.min.x = Max(rect.min.x, centre);
    else rect.max.x = Min(rect.max.x, centre);
    if (!(rect.max.x > rect.min.x)) return false;
  }
  out.visible = true;
  out.rect = rect;
  return true;
}

/******************************************************************************/
// Resolve
// The shadow of each pixel of the light's rectangle into the shadow target,
// where geometry is (depth test "greater" against a quad at the far plane).

namespace {

void Resolve(ShaderTech* tech, Bool clouds) {
  RendererClass& r = Renderer;
  MainShaderClass& m = MainShader;
  Display.depthLock(false);
  if (m.images.ShdMap1) m.images.ShdMap1->set(clouds ? &r.shadowMap1 : nullptr);
  ShadowTargetsCreate();
  r.setTargets(r.rtShadow[0], nullptr, nullptr, nullptr, r.rtDepth, true);
  r.eyes([&](Bool) {
    if (!ShadowEyeRect()) return;
    SetShadowMatrices();
    if (tech) tech->draw(nullptr, &ShadowEyes[r.eye].rect);
  });
  Display.depthUnlock();
}

} // namespace

} // namespace ZR
