// The scene stages of the frame, in the order `render` runs them, each with
// the slots it reads and writes above it.
//
// Sections: installing | wants | mirror | solid | solid draw | linear depth |
// overlay | ambient and lights | water | blend | palettes | behind and
// outline | output

#include <cmath>

#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/vr.h"
#include "image/display_images.h"
#include "mesh/material.h"
#include "platform/gpu/gpu.h"
#include "renderer/camera.h"
#include "renderer/draw_lists.h"
#include "renderer/light.h"
#include "renderer/object_draw.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"
#include "renderer/shadow_map.h"

namespace ZR {

/******************************************************************************/
// Installing

void RendererClass::installSceneStages() {
  RendererStages& s = stages;
  s.mirror = [] { Renderer.renderMirror(); };
  s.solid = [] { Renderer.renderSolid(); };
  s.solidDraw = [] { Renderer.renderSolidDraw(); };
  s.overlay = [] { Renderer.renderOverlay(); };
  s.lights = [] { Renderer.renderLights(); };
  s.water = [] { Renderer.renderWater(); };
  s.blend = [] { Renderer.renderBlend(); };
  s.palette = [](Int index) { Renderer.renderPalette(index); };
  s.behind = [] { Renderer.renderBehind(); };
  s.outline = [] { Renderer.renderOutline(); };
  if (!s.post) s.post = [] { Renderer.renderOutput(); };
  s.lightsFrameBegin = LightsFrameBegin;
  s.lightsClear = LightsClear;
}

/******************************************************************************/
// Wants
// The post effects for which the frame keeps a colour target of its own.

Bool RendererClass::bloomWanted() const {
  const DisplayClass& d = Display;
  if (!d.bloom) return false;
  return !(std::fabs(d.bloomOriginal() - 1) <= 0.0002f && std::fabs(d.bloomScale()) <= 0.0002f &&
           std::fabs(d.bloomContrast() - 1) <= 0.0002f);
}
Bool RendererClass::dofWanted() const {
  return Display.dofMode() != 0 && Display.dofPower() > 0.0002f && rtLinearDepth;
}
Bool RendererClass::eyeAdaptWanted() const { return Display.eyeAdaptation() && eyeLum[0].is(); }

namespace {

Bool Perspective() { return !FovOrthographic(Display.viewMain.fovMode); }

void SetDirLight(const LightDir& dir) {
  Light l;
  l.kind = LIGHT_DIR;
  l.shadow_opacity = 0;
  l.dir = dir;
  l.setShaderParams(CameraMatrix);
}

// The directional light of the simple type and of blending without one.
const LightDir DefaultDirLight{Vec(0, -1, 0), Vec(0, 0, 0), 0, 1, 0.5f};

} // namespace

/******************************************************************************/
// Mirror
// mirrorWanted: the frame's solid, light and sky stages once more, mirrored
// about mirrorPlane, in the water's render type, ending in the mirror slot
// (the colour slot empty again).

void RendererClass::renderMirror() {
  if (!mirrorWanted) return;
  Camera camera = ActiveCamera;
  Int eye_count = eyeCount, render_type = type;
  Bool was_stereo = stereo;
  stereo = false;
  eyeCount = 1;
  type = RendererSeam.water_mode;

  Bool adapt = Display.eyeAdaptation();
  Int shadow_mode = Display.shadowMode();
  Byte density = Display.density();
  Display.eyeAdaptation(false);
  if (!mirrorShadows) Display.shadowMode(0);
  Display.densityByte(Byte(Mid(((density + 1) >> mirrorShrink) - 1, 0, 255)));

  mirror = true;
  Matrix m = EyeMatrix[0];
  m.mirror(mirrorPlane);
  SetCameraMatrix(m, true);
  Display.clipPlane(mirrorPlane);
  if (ShaderParam* p = MainShader.params.AllowBackFlip) p->set(1.0f);
  WorldDrawHooks& w = WorldDrawHook;
  if (w.swapAreaLists) w.swapAreaLists();
  if (w.updateVisibleAreas) w.updateVisibleAreas();
  renderSolid();
  renderSolidDraw();
  renderLights();
  if (stages.sky) stages.sky();  // skips the sun discs and clouds while mirror
  releaseFrame();
  RenderTargetPtr swap = rtMirror;
  rtMirror = rtColor;
  rtColor = swap;
  if (w.swapAreaLists) w.swapAreaLists();

  eyeCount = eye_count;
  stereo = was_stereo;
  type = render_type;
  Display.eyeAdaptation(adapt);
  Display.shadowMode(shadow_mode);
  Display.densityByte(density);
  if (ShaderParam* p = MainShader.params.AllowBackFlip) p->set(-1.0f);
  mirror = false;
  camera.set();
}

/******************************************************************************/
// Solid (mode 16)
// Makes the frame's colour (the output itself when nothing needs a target
// of its own), depth, single-sample depth and linear depth ("DepthMS",
// "Pos"); deferred also the normal target ("NrmMS"). Clears what the sky
// will not cover, then the preparing callback queues the frame.

void RendererClass::renderSolid() {
  eye = 1;
  IntVec2 size = Display.renderRes;
  if (VR.active() && stereoSwitch && rtOutput) {
    Byte d = Display.density();
    size.set(rtOutput->w(), rtOutput->h());
    if (d != 127)
      for (Int* side : {&size.x, &size.y}) *side = Mid((*side * (d + 1) + 64) / 128, 1, Max(Display.maxTexSize, 1));
  }
  MainShaderClass& ms = MainShader;
  for (;;) {
    rtColor = rtOutput;
    const Image* out = rtOutput;
    Bool own = type == RT_DEFERRED || mirror || !out || out->w() != size.x || out->h() != size.y ||
               out->samples != 1 || IsHighPrecision(out->hw_type) || bloomWanted() || dofWanted() ||
               eyeAdaptWanted() || (out == mainColor && !(mainDepth && mainDepth->depthTexture()));
    if (own) rtColor.get(RenderTargetDesc(size.x, size.y, RenderTargetKind::RGBA));
    rtDepth.getDS(rtColor->w(), rtColor->h(), rtColor->samples);
    RenderTargetDesc linear(rtColor->w(), rtColor->h(), RenderTargetKind::F32);
    if (!rtDepth->depthTexture() || !rtLinearDepth.find(linear)) rtLinearDepth.clear();
    rtDepth1S = rtDepth;
    if (ms.images.DepthMS) ms.images.DepthMS->set(rtDepth);
    if (ms.images.Pos) ms.images.Pos->set(rtLinearDepth);
    if (rtLinearDepth || type != RT_DEFERRED) break;
    // No linear depth, no deferred rendering: forward from now on.
    if (typeRequested == RT_DEFERRED) {
      type = typeRequested = RT_FORWARD;
      Display.setShader(nullptr);
    }
    if (RendererSeam.water_mode == 0 && RendererSeam.setWaterMode) RendererSeam.setWaterMode(1);
    type = RT_FORWARD;
  }
  depthReadable = rtDepth() != mainDepth && rtLinearDepth;
  Display.alpha(AlphaMode::Off);
  Bool clear = !skyOn() || !Perspective();
  switch (type) {
    case RT_DEFERRED:
      if (!rtDepth->depthTexture() && rtLinearDepth) rtLinearDepth->clearRT(Vec4(Display.viewMain.range, 0, 0, 0));
      rtNormal.get(RenderTargetDesc(rtColor->w(), rtColor->h(), RenderTargetKind::RGBA));
      rtNormal->clearRT(Vec4(0.5f, 0.5f, 0, 0));
      if (ms.images.NrmMS) ms.images.NrmMS->set(rtNormal);
      if (clear) rtColor->clearRT(Vec4(0, 0, 0, 0));
      setTargets(nullptr, nullptr, nullptr, nullptr, rtDepth, true);
      break;
    case RT_FORWARD:
    case RT_SIMPLE:
      setTargets(rtColor, nullptr, nullptr, nullptr, rtDepth, true);
      if (clear) Display.clearCol(Color(0, 0, 0, 0));
      break;
    default: return;
  }
  Display.clearDS(0);
  Display.clipPlane(mirror);
  Display.samplerDefault();
  setMode(RM_PREPARE);
  if (stages.astrosAddLights) stages.astrosAddLights();
  if (type != RT_SIMPLE) BeginEarlySolid();
  setEyeViewport();
  if (renderCallback) renderCallback();
  Display.clipPlane(false);
  Display.samplerClamp();
}

/******************************************************************************/
// Solid draw (mode 2)
// The solid lists into colour: deferred with the normal target (and the
// linear depth as fourth target where the depth can not be read), forward
// once per light, simple under the first directional light. Every type
// then builds the linear depth.

namespace {

// The forward base light: drawn opaque first, the others added. Without a
// base light everything is drawn unlit first and every light added.
Int ForwardBaseLight() {
  Int n = FrameLights.elms();
  if (!n) return -1;
  const Light& first = FrameLights[0];
  if (first.kind == LIGHT_DIR && first.shadow) {
    for (Int i = n - 1; i >= 1; i--)
      if (FrameLights[i].kind == LIGHT_DIR && FrameLights[i].shadow) return i;
    for (Int i = 1; i < n; i++)
      if (FrameLights[i].shadow) return -1;
    return 0;
  }
  for (Int i = n - 1; i >= 0; i--)
    if (FrameLights[i].kind == LIGHT_DIR) return i;
  return -1;
}

void SolidLists() {
  Renderer.setMode(RM_SOLID);
  Renderer.eyes([](Bool last) {
    DrawSolidList(last);
    if (Renderer.renderCallback) Renderer.renderCallback();
  });
}

} // namespace

void RendererClass::renderSolidDraw() {
  switch (type) {
    case RT_DEFERRED:
      Display.alpha(AlphaMode::Off);
      setTargets(rtColor, rtNormal, nullptr, rtDepth->depthTexture() ? nullptr : rtLinearDepth(), rtDepth, true);
      Display.stencil(StencilMode::Set);
      Display.stencilRef(0);
      SolidLists();
      Display.stencil(StencilMode::None);
      buildLinearDepth();
      break;

    case RT_FORWARD: {
      LimitLights();
      BrightestDirFirst();
      Int base = ForwardBaseLight();
      setTargets(rtColor, nullptr, nullptr, nullptr, rtDepth, true);
      Display.stencil(StencilMode::Set);
      Display.stencilRef(0);
      if (base < 0) {
        lightTech = FORWARD_UNLIT;
        Display.alpha(AlphaMode::Off);
        SolidLists();
        buildLinearDepth();
      } else {
        RenderForwardLights(FrameLights[base], rtColor, AlphaMode::Off);
      }
      Display.stencil(StencilMode::None);
      if (FrameLights.elms() > (base >= 0)) {
        Bool clip_on = Display._clip_on;
        Rect clip = Display._clip_rect;
        Vec ambient = Display.ambientColor();
        extraLight = true;
        // No ambient light, and w 0: what a surface shows once is not added again.
        if (ShaderParam* amb = RendererSeam.amb_color) amb->set(Vec4(0, 0, 0, 0));
        for (Int i = FrameLights.elms() - 1; i >= 0; i--)
          if (i != base) RenderForwardLights(FrameLights[i], rtColor, AlphaMode::AddKeep);
        Display.clip(clip_on ? &clip : nullptr);
        extraLight = false;
        Display.ambientColor(ambient);
        Frustum.set();
      }
    } break;

    case RT_SIMPLE:
      BrightestDirFirst();
      if (FrameLights.elms() && FrameLights[0].kind == LIGHT_DIR) FrameLights[0].setShaderParams(CameraMatrix);
      else SetDirLight(DefaultDirLight);
      setTargets(rtColor, nullptr, nullptr, nullptr, rtDepth, true);
      Display.alpha(AlphaMode::Off);
      Display.stencil(StencilMode::Set);
      Display.stencilRef(0);
      Display.clipPlane(mirror);
      Display.samplerDefault();
      SolidLists();
      Display.clipPlane(false);
      Display.samplerClamp();
      Display.stencil(StencilMode::None);
      buildLinearDepth();
      break;

    default: break;
  }
}

/******************************************************************************/
// Linear depth
// Reads depth, writes dest (colour target 0 alone, the depth bound
// read-only when asked and possible).

void RendererClass::linearDepth(Image& dest, Image& depth, Bool read_only) {
  if (!depth.depthTexture() || !dest.is()) return;
  MainShaderClass& ms = MainShader;
  ShaderTech* tech = ms.techs.LinearizeDepth[Perspective()][0];
  if (!tech) return;
  Display.alpha(AlphaMode::Off);
  setTargets(&dest, nullptr, nullptr, nullptr, read_only && depth.read_only_dsv ? &depth : nullptr, true, true);
  tech->draw(&depth);
  if (ms.images.Col) ms.images.Col->set(nullptr);
  if (ms.images.ColMS) ms.images.ColMS->set(nullptr);
}

void RendererClass::buildLinearDepth() {
  Image* depth = type == RT_DEFERRED ? rtDepth1S() : rtDepth();
  if (rtLinearDepth && depth) linearDepth(*rtLinearDepth, *depth, false);
}

// A rebuild shades every pixel once more: a frame whose later stages do not
// read the linear depth keeps the one the solid stage built.
Bool RendererClass::linearDepthReadLater() const {
  if (rtSunMask || dofWanted()) return true;
  const DrawListsClass& l = DrawLists;
  if (Display.palettes && ((colorPalette[0] && (l.palette_objects.elms() || l.palette_areas.elms())) ||
                           (colorPalette[1] && (l.palette1_objects.elms() || l.palette1_areas.elms()))))
    return true;
  UnderwaterView view;
  return stages.underwaterView && stages.underwaterView(view);
}

/******************************************************************************/
// Overlay (mode 5)
// Decals and overlays over colour (and deferred normals) where the linear
// depth says the surfaces are; stencil reference 128 marks the world.

void RendererClass::renderOverlay() {
  if (!rtLinearDepth) return;
  Bool normals = type == RT_DEFERRED && Display.overlayNormals[0] && Display.overlayNormals[1];
  Display.stencilRef(128);
  setTargets(rtColor, normals ? rtNormal() : nullptr, nullptr, nullptr, rtDepth, true);
  Display.alpha(AlphaMode::BlendFactor);
  Display.clipPlane(mirror);
  Display.samplerDefault();
  Display.depthWrite(false);
  Display.depthBias(BiasMode::Pull);
  Display.depth(true);
  setMode(RM_OVERLAY);
  eyes([this](Bool last) {
    DrawOverlayObjects(last);
    if (renderCallback) renderCallback();
  });
  Display.clipPlane(false);
  Display.samplerClamp();
  Display.depthWrite(true);
  Display.depthBias(BiasMode::None);
  Display.stencil(StencilMode::None);
}

/******************************************************************************/
// Ambient and lights (mode 4, deferred)
// The light target: the display's ambient colour, the ambient lists, every
// light; then colour x light into a new colour target ("ColLight").
// Releases the normal target; keeps the single-sample light for blending.

void RendererClass::renderLights() {
  if (type != RT_DEFERRED) return;
  MainShaderClass& ms = MainShader;
  Display.alpha(AlphaMode::Off);
  rtLight.get(RenderTargetDesc(rtColor->w(), rtColor->h(), RenderTargetKind::RGBA));
  rtLight1S = rtLight;
  Batcher.unlock();
  const Vec& amb = Display.ambientColor();
  rtLight->clearRT(Vec4(amb.x, amb.y, amb.z, 0));
  setTargets(rtLight, nullptr, nullptr, nullptr, rtDepth, true);
  Display.alpha(AlphaMode::Add);
  Display.clipPlane(mirror);
  Display.samplerDefault();
  setMode(RM_AMBIENT);
  eyes([this](Bool last) {
    DrawAmbientList(last);
    if (renderCallback) renderCallback();
  });
  Display.clipPlane(false);
  Display.samplerClamp();
  if (rtWater[0]) {
    rtWater[3].get(RenderTargetDesc(rtWater[0]->w(), rtWater[0]->h(), RenderTargetKind::RGBA));
    rtWater[3]->clearRT(Vec4(amb.x, amb.y, amb.z, 0));
  }

  LimitLights();
  BrightestDirFirst();
  DrawLights();

  rtNormal.clear();
  if (ms.images.Lum) ms.images.Lum->set(rtLight1S);
  if (ms.images.Det) ms.images.Det->set(nullptr);
  if (ms.images.Det1) ms.images.Det1->set(nullptr);
  Display.alpha(AlphaMode::Off);
  RenderTargetPtr lit_from = rtColor;
  rtColor.get(RenderTargetDesc(lit_from->w(), lit_from->h(), RenderTargetKind::RGBA));
  setTargets(rtColor, nullptr, nullptr, nullptr, rtDepth, true, true);
  // "ColLight" lies at the far plane: tested "greater" it covers only the
  // surfaces, and the sky the rest; without a sky it covers everything.
  Bool sky = skyOn() && Perspective();
  if (sky) Display.depthLock(false);
  else Display.depth(false);
  if (ShaderTech* t = ms.techs.ColLight[0][0][0]) t->draw(lit_from);
  if (sky) Display.depthUnlock();
  else Display.depth(true);
  rtLight.clear();
}

/******************************************************************************/
// Water
// Forward: the plane drawn now. Deferred: the colour through the water's
// "Apply" into a new colour target, the water's targets read; the water's
// depth target then becomes the linear depth. Releases the water's slots
// and the mirror.

void RendererClass::renderWater() {
  const RendererStages& s = stages;
  if (!(s.waterDeferredOn && s.waterDeferredOn())) {
    if (s.waterDrawPlane) s.waterDrawPlane();
  } else if (rtWater[0]) {
    MainShaderClass& ms = MainShader;
    RenderTargetPtr source = rtColor;
    rtColor.get(RenderTargetDesc(source->w(), source->h(), RenderTargetKind::RGBA));
    SetObjectMatrixNoVel(MatrixIdentity);
    setTargets(rtColor, nullptr, nullptr, nullptr, rtDepth, true);
    Display.alpha(AlphaMode::Off);
    if (s.waterApplyBegin) s.waterApplyBegin(source);
    ShaderImage* images[4] = {ms.images.Det, ms.images.Col3, ms.images.Nrm, ms.images.Lum};
    Image* targets[4] = {rtWater[2], rtWater[0], rtWater[1], rtWater[3]};
    for (Int i = 0; i < 4; i++)
      if (images[i]) images[i]->set(targets[i]);
    eyes([&](Bool) {
      if (s.waterApplyEye) s.waterApplyEye(source);
    });
    if (s.waterApplyEnd) s.waterApplyEnd();
    RenderTargetPtr depth = rtWater[2];
    rtWater[2] = rtLinearDepth;
    rtLinearDepth = depth;
    if (ms.images.Det) ms.images.Det->set(rtWater[2]);
    if (ms.images.Pos) ms.images.Pos->set(rtLinearDepth);
  }
  for (RenderTargetPtr& w : rtWater) w.clear();
  rtMirror.clear();
}

/******************************************************************************/
// Blend (mode 9)
// The sorted blend list over colour, lit by the first light when it is
// directional (its shadow maps at blendShadowSplits); fur reads the light
// target. Releases the single-sample light.

void RendererClass::renderBlend() {
  if (stages.skyFracParams) stages.skyFracParams();
  if (FrameLights.elms() && FrameLights[0].kind == LIGHT_DIR) {
    const Light& l = FrameLights[0];
    l.setShaderParams(CameraMatrix);
    blendShadowSplits = Display.shadowMode() == 1 && l.shadow ? Display.shadowMapSplits() : 0;
  } else {
    SetDirLight(DefaultDirLight);
    blendShadowSplits = 0;
  }
  if (hasFur) MainShader.setFurLightImage();
  Display.stencilRef(128);
  setTargets(rtColor, nullptr, nullptr, nullptr, rtDepth, true);
  Display.alpha(AlphaMode::BlendFactor);
  Display.samplerDefault();
  Display.depthWrite(false);
  Display.depth(true);
  setMode(RM_BLEND);
  SortBlendList();
  eyes([this](Bool last) {
    if (renderCallback) renderCallback();
    DrawBlendList(last);
  });
  SetHighlightParam(Color(0, 0, 0, 0));
  Display.samplerClamp();
  Display.depthWrite(true);
  Display.stencil(StencilMode::None);
  rtLight1S.clear();
}

/******************************************************************************/
// Palettes (modes 14 and 15)
// The palette lists into a target of their own, then that target through
// the display's palette image over colour ("ParticleDraw"), unless nothing
// was drawn into that target: the pass would leave colour as it is (an
// empty target covers nothing) and shade every pixel of it. The image is
// the renderer's own record of it, which the display's palette hook fills
// (the renderer takes that hook over from the display's image steps, whose
// record then stays empty).

void RendererClass::renderPalette(Int index) {
  const Image* palette = colorPalette[index];
  if (!Display.palettes || !palette || !rtColor) {
    DrawListsClass& l = DrawLists;
    (index ? l.palette1_objects : l.palette_objects).clear();
    (index ? l.palette1_areas : l.palette_areas).clear();
    return;
  }
  MainShaderClass& ms = MainShader;
  if (stages.skyFracParams) stages.skyFracParams();
  RenderTargetPtr target;
  target.get(RenderTargetDesc(rtColor->w(), rtColor->h(), RenderTargetKind::RGBA));
  Display.stencilRef(128);
  setTargets(target, nullptr, nullptr, nullptr, rtDepth, true);
  target->clearRT(Vec4(0, 0, 0, 0));
  Display.alpha(AlphaMode::Add);
  Display.samplerDefault();
  Display.depthWrite(false);
  setMode(RM_PALETTE + index);
  const ULong draws = Gpu::counters()[Gpu::Call::Draw];
  eyes([this, index](Bool last) {
    if (renderCallback) renderCallback();
    if (index) DrawPalette1Objects(last);
    else DrawPaletteObjects(last);
  });
  Batcher.end();
  const Bool drawn = Gpu::counters()[Gpu::Call::Draw] != draws;
  Display.samplerClamp();
  Display.depthWrite(true);
  Display.stencil(StencilMode::None);
  setTargets(rtColor, nullptr, nullptr, nullptr, nullptr, true);
  Display.alpha(AlphaMode::BlendDec);
  if (ms.images.Col1) ms.images.Col1->set(palette);
  MaterialClear();
  if (ShaderTech* t = ms.techs.ParticleDraw; t && drawn) t->draw(target);
}

/******************************************************************************/
// Behind (mode 7) and outline (mode 6)
// Behind: parts hidden by the scene, over colour, depth test greater.
// Outline: the outline draws, which begin their own target (outlineBegin).

void RendererClass::renderBehind() {
  if (!rtLinearDepth) return;
  setTargets(rtColor, nullptr, nullptr, nullptr, rtDepth, true);
  Display.alpha(AlphaMode::BlendDec);
  Display.samplerDefault();
  Display.depthWrite(false);
  Display.depthFunc(5);
  Display.depth(true);
  setMode(RM_BEHIND);
  eyes([this](Bool last) {
    if (renderCallback) renderCallback();
    DrawBehindObjects(last);
  });
  Display.samplerClamp();
  Display.depthWrite(true);
  Display.depthFunc(4);
}

void RendererClass::renderOutline() {
  const MainShaderClass::Techs& t = MainShader.techs;
  if (!t.Outline || !t.OutlineDS || !t.OutlineClip || !t.OutlineApply || !Display.outlineMode) return;
  setMode(RM_OUTLINE);
  for (eye = eyeCount - 1; eye >= 0; eye--) {  // outlineBegin sets each eye's viewport
    DrawOutlineObjects(eye == 0);
    if (renderCallback) renderCallback();
  }
  eye = 0;
}

/******************************************************************************/
// Output
// The colour into the output when they differ ("DrawA" at full strength).

void RendererClass::renderOutput() {
  if (rtColor && rtOutput && rtColor() != rtOutput()) {
    MainShaderClass& ms = MainShader;
    Display.alpha(AlphaMode::Off);
    setTargets(rtOutput, nullptr, nullptr, nullptr, nullptr, true);
    if (ms.params.Step) ms.params.Step->set(1.0f);
    if (ShaderTech* t = ms.techs.DrawA) t->draw(rtColor);
  }
  rtColor.clear();
}

} // namespace ZR
