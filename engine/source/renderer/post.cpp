// The image stages of the frame: each reads and writes pooled targets
// through the renderer's slots and draws full-target passes.
//
// Sections: installing | sizes | edge detection | outline | volumetric
// lights | underwater | the post chain | eye adaptation | bloom | depth of
// field

#include <cmath>

#include "core/time.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "mesh/material.h"
#include "renderer/camera.h"
#include "renderer/draw_queue.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer/water.h"

namespace ZR {

namespace {

HdrShaders Hdr;
DepthOfFieldShaders DepthOfField;

// A pass, noted in the frame's trace with the size of the bound target.
void Trace(const ShaderTech* t) {
  if (Memc<Str8>* trace = Renderer.postTrace) {
    Str8& s = trace->New();
    (((((s = t->name) += " ") += Renderer.resW) += "x") += Renderer.resH);
  }
}

void Pass(ShaderTech* t, const Image* source, const Rect* rect = nullptr) {
  if (!t) return;
  Trace(t);
  t->draw(source, rect);
}

void Pass(ShaderTech* t, const Image* source, const Rect* rect, const Rect& tex) {
  if (!t) return;
  Trace(t);
  t->draw(source, rect, tex);
}

MainShaderClass::Techs& Techs() { return MainShader.techs; }

} // namespace

/******************************************************************************/
// Installing

void RendererClass::installPostStages() {
  RendererStages& s = stages;
  s.edgeDetect = [] { Renderer.renderEdgeDetect(); };
  s.outlineBegin = [](const Color& color) { Renderer.outlineBegin(color); };
  s.outlineApply = [] { Renderer.outlineApply(); };
  s.volumetric = [] { Renderer.renderVolumetric(); };
  s.underwater = [] { Renderer.renderUnderwater(); };
  s.post = [] { Renderer.renderPost(); };
  // The groups point into shader files, which go with the main shader.
  Hdr = HdrShaders();
  DepthOfField = DepthOfFieldShaders();
}

/******************************************************************************/
// Sizes

Int RendererClass::copyW() const { return rtOutput ? Min(rtColor->w(), rtOutput->w()) : rtColor->w(); }
Int RendererClass::copyH() const { return rtOutput ? Min(rtColor->h(), rtOutput->h()) : rtColor->h(); }

/******************************************************************************/
// Edge detection
// Reads the linear depth. Mode 1 multiplies the edges straight into the
// colour where geometry is; mode 2 draws them into a one-channel target of
// the copy size first and multiplies that in.

void RendererClass::renderEdgeDetect() {
  MainShaderClass::Techs& t = Techs();
  if (mirror || !rtLinearDepth || !t.EdgeDetect || !t.EdgeDetectApply || !rtColor) return;
  Int mode = Display.edgeDetect();
  if (mode == 1) {
    Display.depthLock(false);
    Display.alpha(AlphaMode::Mul);
    setTargets(rtColor, nullptr, nullptr, nullptr, rtDepth, true);
    Pass(t.EdgeDetect, rtLinearDepth);
    Display.depthUnlock();
  } else if (mode == 2) {
    RenderTargetPtr edges;
    edges.get(RenderTargetDesc(copyW(), copyH(), RenderTargetKind::ONE));
    Display.alpha(AlphaMode::Off);
    setTargets(edges, nullptr, nullptr, nullptr, nullptr, true);
    Pass(t.EdgeDetect, rtLinearDepth);
    Display.depthLock(false);
    Display.alpha(AlphaMode::Mul);
    setTargets(rtColor, nullptr, nullptr, nullptr, rtDepth, true);
    Pass(t.EdgeDetectApply, edges);
    Display.depthUnlock();
  }
}

/******************************************************************************/
// Outline
// The outline draws go into a target of their own (begun by the first of a
// frame, each eye's viewport set once), which the apply lays over the
// colour, clipped by the scene's depth.

Bool RendererClass::outlineBegin(const Color& color) {
  SetHighlightParam(color);
  if (!rtColor) return false;  // outside a frame: the outline draws into the bound target
  if (!outlineBegun) {
    rtOutline.get(RenderTargetDesc(rtColor->w(), rtColor->h(), RenderTargetKind::RGBA));
    setTargets(rtOutline, nullptr, nullptr, nullptr, rtDepth, true);
    rtOutline->clearRT(Vec4(0, 0, 0, 0));
    Display.alpha(AlphaMode::Off);
    Display.samplerDefault();
    Display.depthBias(BiasMode::PullFine);
  }
  Byte bit = Byte(1 << eye);
  if (outlineBegun & bit) return false;
  outlineBegun |= bit;
  setEyeViewport();
  return true;
}

void RendererClass::outlineApply() {
  if (rtOutline) {
    SetHighlightParam(Color(0, 0, 0, 0));
    Display.depthBias(BiasMode::None);
    Display.samplerClamp();
    if (Display.outlineMode == 1 && Techs().OutlineClip) {
      Display.depthLock(false);
      Bool same = rtDepth && rtDepth->size == rtColor->size && rtDepth->samples == rtColor->samples;
      setTargets(rtColor, nullptr, nullptr, nullptr, same ? rtDepth() : nullptr, true);
      Display.alpha(AlphaMode::BlendDec);
      Pass(Techs().OutlineClip, rtOutline);
      Display.depthUnlock();
    }
  }
  rtOutline.clear();
}

/******************************************************************************/
// Volumetric lights
// The lights' volumetric target (quarter size) over the colour, at most
// "VolMax"; the colour is first fitted to the output.

void RendererClass::renderVolumetric() {
  if ((lightsFrame & 1) && rtVolumetric && rtColor) {
    VolumetricLights.load();
    fitColour();
    setTargets(rtColor, nullptr, nullptr, nullptr, nullptr, true);
    Flt m = Display.volumetricMax;
    if (ShaderParam* p = FindShaderParam("VolMax")) p->set(Vec(m, m, m));
    Display.alpha(AlphaMode::BlendDec);
    Pass(VolumetricLights.Volumetric, rtVolumetric);
  }
  rtVolumetric.clear();
}

void RendererClass::fitColour() {
  if (!rtOutput || rtOutput->w() >= rtColor->w()) return;
  RenderTargetPtr old = rtColor;
  rtColor.get(RenderTargetDesc(rtOutput->w(), rtOutput->h(), RenderTargetKind::RGBA));
  old->copyHw(*rtColor, false, Display.viewRect());
}

/******************************************************************************/
// Underwater
// When the camera is under a water material: the colour through the
// "Water" group's "Under", in place (blended) or, with refraction, into a
// new target that then becomes the colour.

void RendererClass::renderUnderwater() {
  UnderwaterView view;
  if (!rtLinearDepth || !rtColor || !stages.underwaterView || !stages.underwaterView(view)) return;
  WaterShader.load();
  MainShaderClass& ms = MainShader;
  Flt u = Mid(view.amount, 0.0f, 1.0f), refraction = view.refraction * u;
  Bool refract = refraction > 0.0002f;
  RenderTargetPtr source = rtColor, target;
  if (refract) {
    target.get(RenderTargetDesc(copyW(), copyH(), RenderTargetKind::RGBA));
  } else {
    fitColour();
    source = rtColor;
    target = rtColor;
  }
  setTargets(target, nullptr, nullptr, nullptr, nullptr, true);
  Display.alpha(refract ? AlphaMode::Off : AlphaMode::BlendDec);
  auto set = [](CChar8* name, const auto& value) {
    if (ShaderParam* p = FindShaderParam(name)) p->set(value);
  };
  if (ms.params.Step) ms.params.Step->set(Time.gameTime());
  Vec pos = view.plane.pos, normal = view.plane.normal;
  pos.div(CameraMatrix, true);
  normal.div(CameraMatrix.orn(), true);
  set("WaterPlnPos", pos);
  set("WaterPlnNrm", normal);
  set("WaterUnder", u);
  set("WaterUnderRfr", refraction);
  set("WaterDns", Vec2(Mid(view.density.x, 0.0f, 0.9999f), view.density.y));
  set("WaterUnderCol0", view.color[0]);
  set("WaterUnderCol1", view.color[1]);
  eyes([&](Bool) {
    Rect rect = eyeRect();
    Pass(WaterShader.Under[refract], source, &rect);
  });
  rtColor = target;
}

/******************************************************************************/
// The post chain
// Eye adaptation, bloom and depth of field in that order, each from the
// colour into a new target (or the output, when it is the last pass and
// not the colour itself), which then becomes the colour; then the colour
// into the output, upscaled when it is narrower. Releases the colour.

void RendererClass::renderPost() {
  if (!rtColor || !rtOutput) {
    rtColor.clear();
    return;
  }
  if (hasGlow && (!Display.glow || !Display.bloom || !TypeInfo(rtColor->hw_type).a)) hasGlow = false;
  Bool adapt = eyeAdaptWanted(), glow_bloom = bloomWanted() || hasGlow, depth = dofWanted();
  Display.alpha(AlphaMode::Off);
  Bool narrower = rtColor->w() < rtOutput->w();
  Int effects = adapt + glow_bloom + depth, pass = 0;
  Bool output_drawn = false;
  auto destination = [&](RenderTargetKind kind) {
    RenderTargetPtr d;
    Bool last = !narrower && ++pass == effects;
    if (last && rtOutput() != rtColor()) {
      d = rtOutput;
      output_drawn = true;
    } else {
      d.get(RenderTargetDesc(copyW(), copyH(), kind));
    }
    return d;
  };
  if (adapt) {
    RenderTargetPtr d = destination(glow_bloom ? RenderTargetKind::RGBA : RenderTargetKind::RGB);
    eyeAdapt(rtColor, d);
    rtColor = d;
  }
  if (glow_bloom) {
    RenderTargetPtr d = destination(RenderTargetKind::RGB);
    bloom(rtColor, d);
    rtColor = d;
  }
  if (depth) {
    RenderTargetPtr d = destination(RenderTargetKind::RGB);
    dof(rtColor, d);
    rtColor = d;
  }
  MainShaderClass& ms = MainShader;
  if (rtColor() != rtOutput()) {
    Display.alpha(AlphaMode::Off);
    setTargets(rtOutput, nullptr, nullptr, nullptr, nullptr, true);
    ShaderTech* hq = Display.dither ? Techs().DrawTexHQRGBD : Techs().DrawTexHQRGB;
    if (narrower && Display.upscaleHQ && hq) {
      if (ms.params.ImgSize) ms.params.ImgSize->set(Vec2(Flt(rtColor->hw_size.x), Flt(rtColor->hw_size.y)));
      Pass(hq, rtColor);
    } else {
      if (ms.params.Step) ms.params.Step->set(1.0f);
      Pass(Techs().DrawA, rtColor);
    }
    output_drawn = true;
  }
  rtColor.clear();
  if (!output_drawn && rtCaptureColor && rtOutput() == rtCaptureColor()) {
    // A window drawing itself offscreen keeps an opaque alpha.
    setTargets(rtOutput, nullptr, nullptr, nullptr, nullptr, true);
    Display.alpha(AlphaMode::Add);
    DrawSetCol(Vec4(0, 0, 0, 1));
  }
}

/******************************************************************************/
// Eye adaptation
// The view's average luminance in F32 targets reduced by 4 each step down
// to 1 x 1; the adapted luminance (in the two 1 x 1 images, used in turn)
// moves towards it; then the exposure-corrected source into dest.

void RendererClass::eyeAdapt(Image* source, Image* dest) {
  Hdr.load();
  MainShaderClass& ms = MainShader;
  const Rect& view = Display.viewRect();
  Vec2 screen = Display.size();
  Int w = Int((view.max.x - view.min.x) / screen.x * copyW() + 0.5f);
  Int h = Int((view.max.y - view.min.y) / screen.y * copyH() + 0.5f);
  Int s = Min(w, h) / 4, side = 1, steps = 1;
  if (s >= 4) {
    for (side = 4, steps = 2; side * 4 <= s; side *= 4) steps++;
  }
  RenderTargetPtr previous;
  for (Int step = 0; step < steps; step++, side /= 4) {
    RenderTargetPtr t;
    t.get(RenderTargetDesc(side, side, RenderTargetKind::F32));
    setTargets(t, nullptr, nullptr, nullptr, nullptr, false);
    if (step == 0) Pass(Hdr.HdrDS0[Display.eyeAdaptationVariant ? 1 : 0], source, nullptr, Display.screenToUV(view));
    else Pass(Hdr.HdrDS1, previous);
    previous = t;
  }
  Flt p = Mid(1 / Display.eyeAdaptationSpeed, 0.000035f, 0.999965f);
  const Bool stepped = Time.frame() == lumFrame && Display.eyeAdaptationResets == lumResets;
  lumFrame = Time.frame();
  lumResets = Display.eyeAdaptationResets;
  if (ms.params.Step) ms.params.Step->set(stepped ? 1.0f : std::pow(p, Time.d()));
  if (ms.images.Lum) ms.images.Lum->set(&eyeLum[lumIndex]);
  lumIndex ^= 1;
  setTargets(&eyeLum[lumIndex], nullptr, nullptr, nullptr, nullptr, false);
  Pass(Hdr.HdrUpdate, previous);
  if (ms.images.Lum) ms.images.Lum->set(&eyeLum[lumIndex]);
  setTargets(dest, nullptr, nullptr, nullptr, nullptr, true);
  Pass(Hdr.Hdr, source);
  MaterialClear();
}

/******************************************************************************/
// Bloom
// The bright parts (and the glow in the colour's alpha) downsampled into
// the half or quarter pair, blurred there, and added back over the source.

void RendererClass::bloom(Image* source, Image* dest) {
  MainShaderClass& ms = MainShader;
  Int shift = Display.bloomHalf() ? 1 : 2;
  RenderTargetPtr* pair = shift == 1 ? rtHalf : rtQuarter;
  RenderTargetDesc desc(Max(copyW() >> shift, 1), Max(copyH() >> shift, 1), RenderTargetKind::RGB);
  pair[0].get(desc);
  pair[1].get(desc);
  Image *a = pair[0], *b = pair[1];
  setTargets(a, nullptr, nullptr, nullptr, nullptr, false);
  if (hasGlow || std::fabs(Display.bloomScale()) > 0) {
    Pass(Techs().BloomDS[hasGlow][!Display.viewMain.full][shift == 1], source);
    if (Display.bloomMaximum) {
      setTargets(b, nullptr, nullptr, nullptr, nullptr, false);
      Pass(Techs().MaxX, a);
      setTargets(a, nullptr, nullptr, nullptr, nullptr, false);
      Pass(Techs().MaxY, b);
    }
    Int variant = Display.bloomBlurVariant;
    for (Int i = 0; i < Display.bloomBlurs(); i++) {
      setTargets(b, nullptr, nullptr, nullptr, nullptr, false);
      Pass(Techs().BlurX[variant], a);
      setTargets(a, nullptr, nullptr, nullptr, nullptr, false);
      Pass(Techs().BlurY[variant], b);
    }
  } else {
    a->clearRT(Vec4(0, 0, 0, 0));
  }
  setTargets(dest, nullptr, nullptr, nullptr, nullptr, true);
  if (ms.images.Col1) ms.images.Col1->set(a);
  MaterialClear();
  Pass(Techs().Bloom[0], source);
  if (ms.images.Col1) ms.images.Col1->set(nullptr);
  pair[0].clear();
  pair[1].clear();
}

/******************************************************************************/
// Depth of field ("Depth of Field" group)
// The source downsampled with its blur amount (from the linear depth) in
// alpha, blurred, and mixed over the source by that amount. Mode 2 blurs
// only what lies beyond the focus, through a third target.

void RendererClass::dof(Image* source, Image* dest) {
  DepthOfField.load();
  MainShaderClass& ms = MainShader;
  const DepthOfFieldShaders& d = DepthOfField;
  Int shift = Display.dofHalf ? 1 : 2;
  RenderTargetPtr* pair = shift == 1 ? rtHalf : rtQuarter;
  RenderTargetDesc desc(Max(copyW() >> shift, 1), Max(copyH() >> shift, 1), RenderTargetKind::RGBA);
  RenderTargetPtr third;
  pair[0].get(desc);
  pair[1].get(desc);
  third.get(desc);
  Image *a = pair[0], *b = pair[1];
  Bool full = Display.viewMain.full;
  if (ms.images.Pos) ms.images.Pos->set(rtLinearDepth);
  auto blurs = [&](ShaderTech* x, ShaderTech* y) {
    for (Int i = 0; i < Display.dofLevel(); i++) {
      setTargets(b, nullptr, nullptr, nullptr, nullptr, false);
      Pass(x, a);
      setTargets(a, nullptr, nullptr, nullptr, nullptr, false);
      Pass(y, b);
    }
  };
  if (Display.dofMode() != 2) {
    setTargets(a, nullptr, nullptr, nullptr, nullptr, false);
    Pass(full ? d.DofDS : d.DofDSC, source);
    blurs(d.DofBX, d.DofBY);
  } else {
    setTargets(third, nullptr, nullptr, nullptr, nullptr, false);
    Pass(full ? d.DofDSH : d.DofDSHC, source);
    setTargets(a, nullptr, nullptr, nullptr, nullptr, false);
    Pass(d.DofCopy, third);
    if (ms.images.Col1) ms.images.Col1->set(third);
    MaterialClear();
    blurs(d.DofBXH, d.DofBYH);
  }
  setTargets(dest, nullptr, nullptr, nullptr, nullptr, true);
  if (ms.images.Col1) ms.images.Col1->set(a);
  MaterialClear();
  Pass(d.Dof, source);
  if (ms.images.Col1) ms.images.Col1->set(nullptr);
  pair[0].clear();
  pair[1].clear();
}

} // namespace ZR
