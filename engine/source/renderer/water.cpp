// Sections: globals | start-up and render type | preparing | the batch |
// drawing | the frame's stages | the deferred lights' water part

#include "renderer/water.h"
#include "core/global_order.h"

#include <cmath>

#include "core/time.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "graphics/vr.h"
#include "math/frustum.h"
#include "mesh/material.h"
#include "mesh/mesh_base.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"
#include "renderer/shadow_map.h"

namespace ZR {

/******************************************************************************/
// Globals

WaterClass Water ZR_GLOBAL(Water);
WaterShaders WaterShader ZR_GLOBAL(Water);
ZR_GLOBAL_MARK(Water);

namespace {

template <typename T> void Push(CChar8* name, const T& value) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(value);
}

// The plane in the camera's space: a point and the normal.
void PushPlane(const Vec& pos, const Vec& normal) {
  Vec p = pos, n = normal;
  p.div(CameraMatrix);
  n.div(CameraMatrix.orn(), true);
  Push("WaterPlnPos", p);
  Push("WaterPlnNrm", n);
}

Bool FullyUnder() { return Water.underMaterial && Water.underAmount >= 1; }

} // namespace

/******************************************************************************/
// Start-up and render type

// A grid of 80 x 130 vertexes over the screen, y from the top, its border
// ring thrown six times as far out so that waves near the edges never show
// the plane's border.
void WaterClass::create() {
  MeshBase b;
  b.createGrid(80, 130);
  for (Int i = 0; i < b.vtx.elms(); i++) {
    Vec& v = b.vtx.pos[i];
    v.y = 1 - v.y;
    auto edge = [](Flt c) { return c <= 3.5e-5f || c >= 1 - 3.5e-5f; };
    if (edge(v.x) || edge(v.y)) {
      v.x = (v.x - 0.5f) * 6 + 0.5f;
      v.y = (v.y - 0.5f) * 6 + 0.5f;
    }
  }
  grid.create(b, COMP_POSITION);
  InstallWaterStages();
}

void WaterClass::del() {
  grid.del();
  WaterMaterial::ForgetCurrent();
  underMaterial = nullptr;
  _under_ref.clear();
  began = false;
  WaterShader = WaterShaders();  // its file goes with the display's shaders
}

Int WaterClass::renderType() const { return RendererSeam.water_mode; }

void WaterClass::setRenderType(Int type) {
  if (type <= 0) {
    if (Display.created() && Display.maxRenderTargets < 4) return;
    type = 0;
  }
  type = Min(type, 2);
  if (type == RendererSeam.water_mode) return;
  RendererSeam.water_mode = Byte(type);
  if (type == 0 && Display.created() && Display.shaderModel <= 6) Display.samples(1);
  if (Display.created()) Display.setShader(nullptr);
}

void WaterClass::scroll(const Vec2& velocity) { offset += velocity * Time.d(); }

/******************************************************************************/
// Preparing

void WaterClass::setUnderCandidate(const Plane& plane, const WaterMaterial* m) {
  Flt near = Display.viewMain.from;
  Flt d = DistPointPlane(CameraMatrix.pos, plane);
  Flt amount = 1 - (d - near) * 10;
  if (amount <= 0.0002f || (underMaterial && underAmount >= amount)) return;
  underMaterial = m;
  _under_ref = const_cast<WaterMaterial*>(m);  // counted when it is a cached material
  underAmount = amount;
  underPlanePos = plane.pos + plane.normal * (near + 0.1f);
  underPlaneNormal = plane.normal;
}

// The underwater values are the material's own (underDensity and
// underDensityAdd), not the surface's density: the camera looks through
// the water from within it.
Bool WaterClass::underwaterView(Flt& amount, Flt& refraction, Vec2& density, Vec (&colors)[2], Plane& plane) const {
  if (!underMaterial) return false;
  const WaterMaterial& m = *underMaterial;
  amount = underAmount;
  refraction = m.refractUnder;
  density.set(Mid(m.underDensity, 0.0f, 0.9999f), m.underDensityAdd);
  colors[0] = m.underColor0;
  colors[1] = m.underColor1;
  plane = Plane(underPlanePos, underPlaneNormal);
  return true;
}

// Where the plane's horizon lies on screen: the band yMulAdd of the view
// the plane covers, or the plane hidden.
void WaterClass::horizon() {
  const Rect& view = Display.viewRect();
  Flt range = Display.viewMain.range;
  const Vec& up = CameraMatrix.y;
  Flt dot = Dot(up, planeNormal);
  Flt y[2];
  Int found = 0;
  for (Flt x : {view.min.x, view.max.x}) {
    Vec p = ScreenToPosActive(Vec2(x, 0), range);
    if (std::fabs(dot) > 0) p -= up * (DistPointPlane(p, planePos, planeNormal) / dot);
    Vec2 s;
    if (PosToScreenActive(p, s)) y[found++] = s.y;
  }
  Flt top = view.max.y, bottom = view.min.y;
  if (found == 2 && dot > 3.5e-5f) {
    Flt high = Max(y[0], y[1]);
    if (high < view.min.y) planeVisible = false;
    top = Min(high, view.max.y);
  } else if (found == 2 && dot < 3.5e-5f) {
    Flt low = Min(y[0], y[1]);
    if (low > view.max.y) planeVisible = false;
    bottom = Max(low, view.min.y);
  }
  Flt h = view.max.y - view.min.y;
  Flt a = (top - view.min.y) / h, b = (bottom - view.min.y) / h;
  yMulAdd.set(a - b, 1 - a);
}

void WaterClass::prepare() {
  RendererClass& r = Renderer;
  WaterMaterial::ForgetCurrent();
  underMaterial = nullptr;
  _under_ref.clear();
  underAmount = 0;
  planeVisible = false;
  if (draw) {
    Vec n = planeNormal;
    Vec centre = PointOnPlane(CameraMatrix.pos, planePos, n);
    Vec a = PerpN(n), b = Cross(n, a);
    b.normalize();
    Flt range = Display.viewMain.range;
    a *= range;
    b *= range;
    planeQuad.set(centre - a - b, centre - a + b, centre + a + b, centre + a - b, &n);
    Box box(planeQuad.p[0], planeQuad.p[0]);
    for (const Vec& p : planeQuad.p) box.include(p);
    planeVisible = Frustum.test(box);
    setUnderCandidate(Plane(planePos, planeNormal), &material);
  }
  if (r.renderCallback) {
    r.setMode(RM_WATER);
    pass = 2;
    r.renderCallback();
    pass = 0;
  }
  Bool reflects = reflection && material.reflect > 0.0002f;
  if (planeVisible && !FullyUnder()) {
    horizon();
    if (reflects) {
      r.requestMirror(planePos, planeNormal, 1, reflectionShadows, reflectionShrink);
      WaterShader.load();
    }
  }
  if (reflects && !r.mirrorWanted && !FullyUnder() && r.renderCallback) {
    r.setMode(RM_WATER);
    pass = 1;
    r.renderCallback();
    pass = 0;
  }
}

/******************************************************************************/
// The batch

void WaterClass::setReflectionMulAdd(Int eye) {
  RendererClass& r = Renderer;
  r.eye = eye;
  r.setEyeViewport();
  Vec4 mul_add(1, 1, 0, 0);
  if (r.rtMirror && r.stereo) mul_add.set(2, 1, (eye == 1 ? -1.0f : 0.0f) - ProjMatrixEyeOffset[Mid(eye, 0, 1)] * 0.5f, 0);
  Push("WaterRflMulAdd", mul_add);
}

void WaterClass::bindTargets(Image* refraction) {
  MainShaderClass& ms = MainShader;
  if (ms.images.Col1) ms.images.Col1->set(Renderer.rtMirror);
  if (ms.images.Col2) ms.images.Col2->set(refraction);
}

void WaterClass::unbindTargets() {
  MainShaderClass& ms = MainShader;
  if (ms.images.Col1) ms.images.Col1->set(nullptr);
  if (ms.images.Col2) ms.images.Col2->set(nullptr);
}

namespace {

// The directional light forward water is lit by: the frame's first light
// when it is directional, else one from straight above without colour.
// With its shadow cascades (lightVariant) its shadow maps are asked for
// again: the lights drawn after it may have used the atlas since (when none
// did, the atlas still holds them and they are not drawn twice).
void SetForwardLight() {
  if (FrameLights.elms() && FrameLights[0].kind == LIGHT_DIR) {
    const Light& l = FrameLights[0];
    if (Water.lightVariant) {
      CurrentLight = l;
      Int cascades = 0;
      if (RenderDirShadow(l.dir.dir, false, &cascades) & SHADOW_MADE) {
        Water.lightVariant = Byte(Mid(cascades, 1, 6));
        SetShadowMatrices();
        if (ShaderParam* p = MainShader.params.ShdOpacity) p->set(Vec2(l.shadow_opacity, 1 - l.shadow_opacity));
      } else {
        Water.lightVariant = 0;
      }
    }
    l.setShaderParams(CameraMatrix);
    return;
  }
  Water.lightVariant = 0;
  Light l;
  l.kind = LIGHT_DIR;
  l.shadow_opacity = 0;
  l.dir = LightDir{Vec(0, -1, 0), Vec(0, 0, 0), 0, 1, 0};
  l.setShaderParams(CameraMatrix);
}

// The view rectangle in 0..1 coordinates of the bound target.
Rect ViewUV() {
  RendererClass& r = Renderer;
  RectI px = r.screenToPixel(Display.viewRect());
  Flt w = Max(r.resW, 1), h = Max(r.resH, 1);
  return Rect(px.min.x / w, px.min.y / h, px.max.x / w, px.max.y / h);
}

} // namespace

void WaterClass::begin() {
  if (began) return;
  began = true;
  RendererClass& r = Renderer;
  MainShaderClass& ms = MainShader;
  WaterShader.load();
  r.hasGlow = true;
  Display.alpha(AlphaMode::Off);
  const Image* colour = r.rtColor;
  Int w = colour ? colour->w() : r.resW, h = colour ? colour->h() : r.resH;
  if (deferred) {
    // Colour, normal and view depth of the water; the depth starts as the
    // scene's, so that where no water is it stays the same.
    r.rtWater[0].get(RenderTargetDesc(w, h, RenderTargetKind::RGBA));
    r.rtWater[1].get(RenderTargetDesc(w, h, RenderTargetKind::RGBA));
    r.rtWater[2].get(RenderTargetDesc(w, h, RenderTargetKind::F32));
    r.rtWater[0]->clearRT(Vec4(0, 0, 0, 0));
    r.rtWater[1]->clearRT(Vec4(0.5f, 0.5f, 0, 0));
    if (r.rtLinearDepth) r.rtLinearDepth->copyHw(*r.rtWater[2], false);
    else r.rtWater[2]->clearRT(Vec4(Display.viewMain.range, 0, 0, 0));
    r.setTargets(r.rtWater[0], r.rtWater[1], r.rtWater[2], nullptr, r.rtDepth, true);
  } else {
    SetForwardLight();
    RenderTargetPtr refraction;
    refraction.get(RenderTargetDesc(w, h, RenderTargetKind::RGBA));
    if (colour) colour->copyHw(*refraction, false, Display.viewRect());
    _refraction = refraction;
    bindTargets(_refraction);
    if (ms.images.Pos) ms.images.Pos->set(r.rtLinearDepth);
    r.setTargets(r.rtColor, nullptr, nullptr, nullptr, r.rtDepth, true);
  }
  SetObjectMatrixNoVel(MatrixIdentity);
  Display.depth(true);
  Display.cull(true);
  Display.samplerDefault();
  Display.stencil(StencilMode::Set20);
  Display.stencilRef(32);
  Push("WaterFlow", Flt(Time.appTime() * 3));
  Push("WaterOfs", offset);
  if (const Image* m = r.rtMirror) {
    Rect view = ViewUV();
    Flt mw = m->w(), mh = m->h();
    RectI px(Int(std::round(view.min.x * mw)), Int(std::round(view.min.y * mh)), Int(std::round(view.max.x * mw)),
             Int(std::round(view.max.y * mh)));
    Push("WaterClamp", Vec4((px.min.x + 0.5f) / mw, (px.min.y + 0.5f) / mh, (px.max.x - 0.5f) / mw,
                            (px.max.y - 0.5f) / mh));
    PushPlane(r.mirrorPlane.pos, r.mirrorPlane.normal);
  } else {
    Rect view = ViewUV();
    Push("WaterClamp", Vec4(view.min.x, view.min.y, view.max.x, view.max.y));
  }
  setReflectionMulAdd(r.eye);
}

void WaterClass::end() {
  if (!began) return;
  began = false;
  RendererClass& r = Renderer;
  Display.wire(false);
  Display.samplerClamp();
  Display.stencil(StencilMode::None);
  if (!deferred) {
    unbindTargets();
    _refraction.clear();
    if (r.rtDepth) r.setTargets(r.rtColor, nullptr, nullptr, nullptr, r.rtDepth, true);
  }
}

/******************************************************************************/
// Drawing

void WaterClass::drawPlane() {
  RendererClass& r = Renderer;
  Bool dir_shadow = FrameLights.elms() && FrameLights[0].kind == LIGHT_DIR && FrameLights[0].shadow &&
                    Display.shadowMode() == 1;
  lightVariant = Byte(dir_shadow ? Mid(Display.shadowMapSplits(), 1, 6) : 0);
  depthAvailable = r.rtLinearDepth && r.depthReadable;
  for (Int eye = r.eyeCount - 1; eye >= 0; eye--) {
    setReflectionMulAdd(eye);
    if (planeVisible) {
      begin();
      Bool waves = material.waves(), f = material.reflectionMap();
      // The plane with bump waves is the ocean over the screen grid; without
      // them it is one flat quad, drawn as a lake.
      ShaderTech* tech;
      if (deferred) tech = (waves ? WaterShader.Ocean : WaterShader.Lake)[f];
      else tech = (waves ? WaterShader.OceanL : WaterShader.LakeL)[lightVariant][depthAvailable][f];
      if (tech) {
        material.set();
        if (waves) {
          PushPlane(planePos, planeNormal);
          Push("WaterYMulAdd", yMulAdd);
          tech->begin();
          grid.set().draw();
        } else {
          Batcher.setType(7, BATCH_QUADS);
          Batcher.shader(tech);
          Batcher.quad(planeQuad);
          Batcher.end();
        }
      }
    }
    if (!FullyUnder() && r.renderCallback) {
      r.setMode(RM_WATER);
      r.renderCallback();
    }
  }
  r.eye = 0;
  end();
}

/******************************************************************************/
// The frame's stages
// The frame calls the water through the renderer's stages; the deferred
// apply reads what the water and the lights wrote.

namespace {

void DeferredStage() {
  RendererClass& r = Renderer;
  Water.deferred = r.rtLinearDepth && r.type == RT_DEFERRED;
  if (Water.deferred) Water.drawPlane();
}

void ApplyBegin(Image* source) {
  Water.material.set();
  Water.bindTargets(source);
}

void ApplyEye(Image* source) {
  Water.setReflectionMulAdd(Renderer.eye);
  Bool refract = Water.material.refract > 0.0002f;
  if (ShaderTech* t = WaterShader.Apply[refract][0]) t->draw(source);
}

} // namespace

void InstallWaterStages() {
  RendererStages& s = Renderer.stages;
  s.waterPrepare = [] { Water.prepare(); };
  s.waterDeferred = DeferredStage;
  s.waterDeferredOn = [] { return Water.deferred; };
  s.waterDrawPlane = [] {
    Water.deferred = false;
    Water.drawPlane();
  };
  s.waterApplyBegin = ApplyBegin;
  s.waterApplyEye = ApplyEye;
  s.waterApplyEnd = [] { Water.unbindTargets(); };
  s.waterLight = WaterLight;
  s.underwaterView = [](UnderwaterView& v) {
    Vec colors[2];
    if (!Water.underwaterView(v.amount, v.refraction, v.density, colors, v.plane)) return false;
    v.color[0] = colors[0];
    v.color[1] = colors[1];
    return true;
  };
  RendererSeam.setWaterMode = [](Int type) { Water.setRenderType(type); };
}

/******************************************************************************/
// The deferred lights' water part
// After a light went into the light target: its shadow resolved once more
// at the water's surface, then the light on the water into the water's
// light target, only where the stencil marks water.

void WaterLight(Int shadow_result, Int cascades) {
  RendererClass& r = Renderer;
  MainShaderClass& ms = MainShader;
  const Light& l = CurrentLight;
  WaterShader.load();
  Bool shadowed = (shadow_result & SHADOW_MADE) && r.rtShadow[0];
  if (shadowed) {
    ShaderTech* resolve = nullptr;
    switch (l.kind) {
      case LIGHT_DIR: resolve = WaterShader.ShdDir[Mid(cascades, 1, 6) - 1]; break;
      case LIGHT_POINT:
      case LIGHT_SQR: resolve = WaterShader.ShdPnt; break;
      case LIGHT_CONE: resolve = WaterShader.ShdCone; break;
      default: break;
    }
    r.setTargets(r.rtShadow[0], nullptr, nullptr, nullptr, nullptr, true);
    Display.alpha(AlphaMode::Off);
    if (ms.images.Pos) ms.images.Pos->set(r.rtWater[2]);
    r.eyes([&](Bool) {
      if (!ShadowEyeRect()) return;
      SetShadowMatrices();
      if (resolve) resolve->draw(nullptr, &ShadowEyes[r.eye].rect);
    });
    if (ms.images.Pos) ms.images.Pos->set(r.rtLinearDepth);
  }
  ShaderTech* tech = nullptr;
  switch (l.kind) {
    case LIGHT_DIR: tech = WaterShader.LightDir[shadowed]; break;
    case LIGHT_POINT: tech = WaterShader.LightPnt[shadowed]; break;
    case LIGHT_SQR: tech = WaterShader.LightSqr[shadowed]; break;
    case LIGHT_CONE: tech = WaterShader.LightCone[shadowed]; break;
    default: break;
  }
  r.setTargets(r.rtWater[3], nullptr, nullptr, nullptr, r.rtDepth1S, true);
  Display.alpha(AlphaMode::Add);
  Display.stencil(StencilMode::Test20);
  Display.stencilRef(32);
  if (ms.images.Nrm) ms.images.Nrm->set(r.rtWater[1]);
  if (ms.images.Pos) ms.images.Pos->set(r.rtWater[2]);
  Image* shadow_target = shadowed ? r.rtShadow[0]() : nullptr;
  r.eyes([&](Bool) {
    if (!ShadowEyeRect()) return;
    l.setShaderParams(CameraMatrix);
    if (tech) tech->draw(shadow_target, &ShadowEyes[r.eye].rect);
  });
  if (ms.images.Pos) ms.images.Pos->set(r.rtLinearDepth);
  Display.stencil(StencilMode::None);
}

/******************************************************************************/
// The demo scene's sea

void AddWaterPlane(Flt y) {
  Water.draw = true;
  Water.reflection = true;
  Water.planePos.set(0, y, 0);
  Water.planeNormal.set(0, 1, 0);
}

} // namespace ZR
