// Sections: globals | sky setters | sky drawing | suns | sun rays | fog |
// frame calls

#include "renderer/sky.h"
#include "core/global_order.h"

#include <cmath>
#include <limits>

#include "graphics/display.h"
#include "graphics/scene_hook.h"
#include "graphics/main_shader.h"
#include "image/image.h"
#include "mesh/material.h"
#include "mesh/mesh_base.h"
#include "renderer/camera.h"
#include "renderer/clouds.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"

namespace ZR {

/******************************************************************************/
// Globals

SkyClass Sky ZR_GLOBAL(Sky);
SunClass Sun ZR_GLOBAL(Sky);
Memc<Astro> Astros ZR_GLOBAL(Sky);
Bool AstrosDraw = true;
FogClass Fog ZR_GLOBAL(Sky);
ZR_GLOBAL_MARK(Sky);

namespace {

// Lower bound for density and horizon exponent, so that neither can become zero, negative or
// denormal.
constexpr Flt SmallestNormal = std::numeric_limits<Flt>::min();  // 2^-126

MainShaderClass::Params& Params() { return MainShader.params; }

// A handle is null when there is no such parameter to set; skipping it here spares callers the
// check and lets setters run before the shader exists.
template <typename T> void Push(ShaderParam* p, const T& value) {
  if (p) p->set(value);
}
void Push(ShaderImage* i, const Image* image) {
  if (i) i->set(image);
}

Flt ViewRange() { return Display.viewMain.range; }
Bool Orthographic() { return FovOrthographic(Display.viewMain.fovMode); }

// x = 1 / (1 - density), 0 for a density of 1: (-x, x).
Vec2 DensityMulAdd(Flt density) {
  // Used as a multiply and an add, the pair maps density to 1 and 1 to 0. For 0.5 it is (-2, 2):
  // 0.5 * -2 + 2 = 1. A density of 1 would divide by zero, hence the special case.
  Flt x = density >= 1 ? 0.0f : 1 / (1 - density);
  return Vec2(-x, x);
}

// 0 single-sampled colour, else 1 deferred and 2 the other types.
Int SampleDigit(const Image* target) {
  // The digit ends up in the sky's technique name and picks the extra fog technique, so a missing
  // target counts as single-sampled and needs neither.
  if (!target || target->samples < 2) return 0;
  return Renderer.type == RT_DEFERRED ? 1 : 2;
}

} // namespace

/******************************************************************************/
// Sky setters
// Each stores, and pushes only a changed value.

SkyClass::SkyClass() {
  // Has no initialiser in the class, so it must be set before the push further down reads it.
  starOrientation.identity();
  // The values exist only once the main shader does; create pushes them.
  Push(Params().SkyDnsExp, density);
  Push(Params().SkyDnsMulAdd, DensityMulAdd(density));
  Push(Params().SkyHorExp, horizonExp);
  Push(Params().SkyHorCol, horizonColor);
  Push(Params().SkySkyCol, skyColor);
  Push(Params().SkyStarOrn, starOrientation);
  Push(Params().SkyBoxBlend, boxBlend);
}

// Stops the drawing and nothing else: images, colours and sphere stay as they are.
void SkyClass::clear() { on = false; }

// With both boxes empty, techs() counts no skybox and picks the "SkyA" family.
void SkyClass::setAtmospheric() {
  on = true;
  skybox[0] = nullptr;
  skybox[1] = nullptr;
}

void SkyClass::setSkybox(const ImagePtr& image) {
  on = image() != nullptr;
  skybox[0] = image;
  skybox[1] = nullptr;
}

// Nothing is pushed here, because the shader value also depends on the view range; draw() and
// setFracParams() work it out when needed. The lower bound keeps the sphere, scaled by frac, from
// shrinking to a point.
void SkyClass::setFrac(Flt f) { frac = Mid(f, 0.0002f, 1.0f); }

void SkyClass::setDensity(Flt d) {
  // Clamped before the comparison, so that repeating an out-of-range value, such as 3 twice,
  // counts as unchanged the second time.
  d = Mid(d, SmallestNormal, 1.0f);
  if (d == density) return;
  density = d;
  Push(Params().SkyDnsExp, density);
  Push(Params().SkyDnsMulAdd, DensityMulAdd(density));
}

void SkyClass::setHorizonExp(Flt e) {
  e = Max(e, SmallestNormal);
  if (e == horizonExp) return;
  horizonExp = e;
  Push(Params().SkyHorExp, horizonExp);
}

void SkyClass::setHorizonColor(const Vec4& c) {
  if (c == horizonColor) return;
  horizonColor = c;
  Push(Params().SkyHorCol, horizonColor);
}

void SkyClass::setSkyColor(const Vec4& c) {
  if (c == skyColor) return;
  skyColor = c;
  Push(Params().SkySkyCol, skyColor);
}

void SkyClass::setBoxBlend(Flt b) {
  if (b == boxBlend) return;
  boxBlend = b;
  Push(Params().SkyBoxBlend, boxBlend);
}

void SkyClass::setStars(const ImagePtr& image) { stars = image; }

void SkyClass::setStarOrientation(const Matrix3& orn) {
  starOrientation = orn;
  Push(Params().SkyStarOrn, starOrientation);
}

// The setters return early on an equal value, so a value stored before the shader existed would
// not reach it by being set again. Pushing everything here closes that gap.
void SkyClass::create() {
  MainShaderClass::Params& p = Params();
  Push(p.SkyHorExp, horizonExp);
  Push(p.SkyHorCol, horizonColor);
  Push(p.SkySkyCol, skyColor);
  Push(p.SkyBoxBlend, boxBlend);
  Push(p.SkyStarOrn, starOrientation);
  Push(p.SkyDnsExp, density);
  Push(p.SkyDnsMulAdd, DensityMulAdd(density));
  MeshBase ball;
  // Radius 1 around the origin, so that the scale draw() applies is the sphere's radius in world
  // units.
  ball.createBallLatLong(Ball(1, Vec(0, 0, 0)), COMP_NONE, 20, 9);
  // The camera sits inside the sphere and draw() turns culling on; without the reversal the faces
  // towards the camera would be culled.
  ball.reverse();
  mesh.create(ball);
}

// The numeric settings and `on` survive, ready for the next create() to push; the images have to
// be set again.
void SkyClass::del() {
  mesh.del();
  skybox[0] = nullptr;
  skybox[1] = nullptr;
  stars = nullptr;
}

/******************************************************************************/
// Sky drawing

SkyClass::Techs SkyClass::techs() const {
  Techs t;
  RendererClass& r = Renderer;
  // Flat means no fade between scene and sky. draw() repeats this test for its blending and
  // radius, so the two must stay the same.
  Bool flat = !r.rtLinearDepth || frac >= 0.9998f;
  Bool density_used = std::fabs(density - 1) > 0.0002f;
  // One colour with alpha below the limit is enough. The default colours have alphas 1 and 0.9, so
  // stars show as soon as an image is set.
  Bool stars_shown = stars() && (horizonColor.w < 0.992f || skyColor.w < 0.992f);
  Bool clouds = LayeredClouds.layersShown();
  Int count = (skybox[0]() != nullptr) + (skybox[1]() != nullptr);
  Int ms = SampleDigit(r.rtColor ? r.rtColor() : r.mainColor);
  Str8 base;
  if (!count) {
    if (flat) {
      base = "SkyAF";
      if (stars_shown) base += "S";
      if (clouds) base += "C";
      t.name = base;
    } else {
      base = "SkyA";
      if (stars_shown) base += "S";
      if (density_used) base += "D";
    }
  } else {
    base = flat ? "SkyTF" : "SkyT";
    base += count;
    if (flat) {
      if (clouds) base += "C";
      t.name = base;
    }
  }
  if (!flat) {
    t.name = base;
    t.name += 0;
    if (ms) {
      Str8 second = base;
      second += ms;
      t.second = MainShader.findTech(second);
    }
  }
  t.main = MainShader.findTech(t.name);
  return t;
}

void SkyClass::draw() {
  if (!on || Orthographic()) return;
  RendererClass& r = Renderer;
  MainShaderClass& ms = MainShader;
  Techs t = techs();
  // Leaves before any shader value or display state is touched.
  if (!t.main) return;
  Bool flat = !r.rtLinearDepth || frac >= 0.9998f;
  Int count = (skybox[0]() != nullptr) + (skybox[1]() != nullptr);
  if (count) {
    // Stars share this slot with the first skybox; they are used just when there is no box, so the
    // two do not collide.
    Push(ms.images.Rfl, skybox[0]());
    Push(ms.images.Cub, skybox[1]());
  } else if (stars()) {
    Push(ms.images.Rfl, stars());
  }
  Flt range = ViewRange(), from = Display.viewMain.from;
  Push(ms.params.SkyFracMulAdd, Vec2(1 / ((1 - Min(frac, 0.9998f)) * range), frac / (frac - 1)));
  if (AstrosDraw && Sun.draw && Sun.image()) {
    Push(ms.params.SkySunHighlight, Sun.highlight);
    Push(ms.params.SkySunPos, Sun.pos);
  } else {
    // Shader values persist, so a hidden sun has to clear the highlight a visible one left behind.
    Push(ms.params.SkySunHighlight, Vec2(0, 0));
  }
  if (LayeredClouds.layersShown()) LayeredClouds.setShaderParams();

  Flt radius = range;
  Bool depth_test = true;
  if (!flat) {
    // The sphere stands where the fade begins, so the depth test can reject sky on scene pixels
    // nearer than that.
    radius = frac * range;
    // With a near plane of 0.01 and a range of 3000 the ratio is 300000, so a radius of 2400
    // becomes 1200.
    if (range / from > 200000) radius *= 0.5f;
    // A sphere this close to the near plane would be cut by it. With from 1, range 10 and frac 0.2
    // the radius is 2, and 1 + 1 >= 1.8, so it moves out to 10 and draws without the depth test.
    if (from + 1 >= 0.9f * radius) radius = range, depth_test = false;
  }
  Matrix m;
  m.setScale(radius);
  m.pos = CameraMatrix.pos;
  SetObjectMatrixNoVel(m);
  r.setTargets(r.rtColor, nullptr, nullptr, nullptr, r.rtDepth, true, true);
  Display.alpha(flat ? AlphaMode::Off : AlphaMode::BlendDec);
  // The discs drawn next stand almost at the view range; depth written by a nearer sphere would
  // hide them.
  Display.depthWrite(false);
  Display.cull(true);
  Display.samplerDefault();
  if (t.second) Display.stencil(StencilMode::Test40);
  r.eyes([&](Bool) {
    // Both techniques run under one stencil mode and differ by the reference value: 64 for the
    // second one, then 0 for the main one, reset for each eye.
    if (t.second) {
      Int ms_digit = SampleDigit(r.rtColor);
      Display.depth(ms_digit == 1 ? false : depth_test);
      Display.stencilRef(64);
      t.second->begin();
      mesh.set();
      mesh.draw();
      Display.stencilRef(0);
    }
    // Set again for each eye, since the second technique's pass may have switched the test off.
    Display.depth(depth_test);
    t.main->begin();
    mesh.set();
    mesh.draw();
  });
  Display.samplerClamp();
  Display.depthWrite(true);
  Display.depth(true);
  Display.stencil(StencilMode::None);
  MaterialClear();
}

// Shares its parameter with draw(), which sets the opposite ramp, so the last call before a draw
// counts. For frac 0.8 and range 1000 the pair is (-0.005, 5): depth 800 gives 1, depth 1000 gives
// 0. Without a linear depth, 0.9998 squeezes the fade into the last sliver of the range.
void SkyClass::setFracParams() {
  ShaderParam* p = Params().SkyFracMulAdd;
  if (!p) return;
  if (on && !Orthographic()) {
    Flt a = Renderer.rtLinearDepth ? Min(frac, 0.9998f) : 0.9998f;
    p->set(Vec2(1 / ((a - 1) * ViewRange()), a / (1 - a) + 1));
  } else {
    p->set(Vec2(0, 1));
  }
}

/******************************************************************************/
// Suns

SunClass::SunClass() {
  // Overrides the base defaults of no glow and a black light, which the other discs keep until
  // they are set.
  glow = 128;
  lightColor.set(0.7f, 0.7f, 0.7f);
}

namespace {

Bool Lights(const Astro& a) { return a.draw && a.image(); }

void AddLight(const Astro& a) {
  // `pos` points towards the disc while the light travels away from it, hence the minus sign.
  LightDir l{-a.pos, a.lightColor, a.lightVol, a.lightVolExponent, a.lightVolSteam};
  l.add(true, &a);
}

void DrawDisc(const Astro& a, Flt range) {
  if (!Lights(a)) return;
  // Just inside the view range, so that the far plane does not clip the disc.
  Vec pos = CameraMatrix.pos + a.pos * (range - 0.01f);
  Flt size = a.size * range;
  // The billboard's corners lie sqrt(2) times its half-size from the centre: size 0.15 at range
  // 1000 gives 150, and a bounding radius of about 212.
  if (!Frustum.test(Ball(size * 1.4142135f, pos))) return;
  Display.alphaFactor(Color(0, 0, 0, a.glow));
  // Set after the frustum test, so a disc out of view does not ask for glow.
  if (a.glow) Renderer.hasGlow = true;
  a.image->drawBillboard(a.color, size, 0, pos, a.blend ? AlphaMode::BlendFactor : AlphaMode::AddFactor);
  MaterialClear();
}

} // namespace

void AstrosAddLights() {
  if (!AstrosDraw) return;
  if (Lights(Sun)) AddLight(Sun);
  for (const Astro& a : Astros)
    if (Lights(a)) AddLight(a);
}

void DrawAstros() {
  if (!AstrosDraw) return;
  RendererClass& r = Renderer;
  r.setTargets(r.rtColor, nullptr, nullptr, nullptr, r.rtDepth, true, true);
  SetObjectMatrixNoVel(MatrixIdentity);
  // 0 * depth + 1 is 1 at every depth, which cancels the ramp Sky.draw left in this parameter.
  Push(Params().SkyFracMulAdd, Vec2(0, 1));
  Display.depthWrite(false);
  Flt range = ViewRange();
  r.eyes([&](Bool) {
    DrawDisc(Sun, range);
    for (const Astro& a : Astros) DrawDisc(a, range);
  });
  Display.depthWrite(true);
}

/******************************************************************************/
// Sun rays

void SunMaskBegin() {
  RendererClass& r = Renderer;
  // A filled slot doubles as the mark that the mask is already made.
  if (r.rtSunMask || !r.rtLinearDepth) return;
  r.rtSunMask.get(RenderTargetDesc(r.rtColor->w(), r.rtColor->h(), RenderTargetKind::ONE, r.rtColor->samples));
  Display.alpha(AlphaMode::Off);
  r.setTargets(r.rtSunMask, nullptr, nullptr, nullptr, nullptr, true);
  if (ShaderTech* t = MainShader.findTech("SunRaysMask")) t->draw(r.rtLinearDepth);
}

void SunUpdateRays() {
  SunClass& s = Sun;
  // Cleared first, so each early return below leaves the rays off for this frame.
  s.raysState = 0;
  if (!AstrosDraw || !Lights(s) || !s.raysMode || !Renderer.rtLinearDepth) return;
  if (Orthographic()) return;
  if (!PosToScreenActive(CameraMatrix.pos + s.pos * ViewRange(), s.raysScreenPos)) return;
  // Mode 2 falls back to depth rays when the display option is off or the capability tier is 1 or
  // lower.
  s.raysState = s.raysMode == 2 && Display.sunRaysOcclusion && Display.capabilityTier > 1 ? 2 : 1;
}

Flt SunRaysFogFactor() {
  if (!Fog.on || !Fog.affectSky) return 1;
  // Density 0.02 over a range of 100 gives 0.98^100, about 0.13; over 300 it is about 0.002, and
  // SunDrawRays then skips the rays. The clamp matches the one in FogClass::draw.
  return std::pow(1 - Mid(Fog.density, 0.0f, 0.9999f), ViewRange());
}

void SunDrawRays() {
  SunClass& s = Sun;
  if (!Lights(s) || !s.raysState) return;
  Flt t = SunRaysFogFactor();
  if (t <= 0.01f) return;
  RendererClass& r = Renderer;
  MainShaderClass& ms = MainShader;
  Int res = Min<Int>(s.raysRes, 2);
  RenderTargetPtr rays;
  if (res > 0) {
    // Each step of res halves both sides: 1920 x 1080 at res 2 becomes 480 x 270. The Max below
    // keeps tiny targets at one texel or more.
    Int w = Min(r.rtColor->w(), r.rtDepth->w()) >> res, h = Min(r.rtColor->h(), r.rtDepth->h()) >> res;
    rays.get(RenderTargetDesc(Max(w, 1), Max(h, 1), RenderTargetKind::ONE));
    r.setTargets(rays, nullptr, nullptr, nullptr, nullptr, true);
    rays->clearRT(Vec4(0, 0, 0, 0));
  } else {
    r.setTargets(r.rtColor, nullptr, nullptr, nullptr, nullptr, true);
  }
  Display.alpha(AlphaMode::Add);
  ShaderTech* tech = s.raysState == 2 ? ms.techs.SunRaysH : ms.techs.SunRays;
  const Image* source = s.raysState == 2 ? static_cast<const Image*>(r.rtSunMask()) : r.rtLinearDepth();
  // Declared outside the lambda because the composite needs it. The reduced buffer has one
  // channel, so shafts go into it white and are tinted when added to the screen; at res 0 they are
  // tinted directly.
  Vec color(0, 0, 0);
  r.eyes([&](Bool) {
    Vec dir = s.pos;
    Flt z = Dot(dir, CameraMatrix.z);
    // Fades the rays out as the sun moves to the side: full from z = 0.18 up, half at 0.09, none
    // at 0 or behind the camera.
    Flt intensity = Mid(z * 5.5555553f, 0.0f, 1.0f) * t;
    color = s.raysColor * intensity;
    Vec2 screen;
    // Projected again for each eye, since raysScreenPos holds a single position.
    PosToScreenActive(CameraMatrix.pos + s.pos * ViewRange(), screen);
    Vec2 uv = Display.screenToUV(screen);
    struct {
      Flt intensity;
      Vec2 pos;
      Vec color;
      Vec unused;
    } sun{intensity, uv, res > 0 ? Vec(1, 1, 1) : color, Vec(0, 0, 0)};
    // The struct is handed over as raw memory: 1 + 2 + 3 + 3 floats of 4 bytes. Padding or a
    // changed member order would shift what the shader reads.
    static_assert(sizeof(sun) == 36);
    if (ms.params.Sun) ms.params.Sun->set(&sun);
    if (tech && source) tech->draw(source);
  });
  if (res > 0) {
    // Blurs along x into a second target and along y back, since a pass cannot read the target it
    // writes. At res 1 softening is left to the composite technique below, and at res 0 there is
    // none.
    if (s.raysSoft && res >= 2 && ms.techs.BlurX_X && ms.techs.BlurY_X) {
      RenderTargetPtr second;
      second.get(RenderTargetDesc(rays->w(), rays->h(), RenderTargetKind::ONE));
      Display.alpha(AlphaMode::Off);
      r.setTargets(second, nullptr, nullptr, nullptr, nullptr, false);
      ms.techs.BlurX_X->draw(rays);
      r.setTargets(rays, nullptr, nullptr, nullptr, nullptr, false);
      ms.techs.BlurY_X->draw(second);
    }
    r.setTargets(r.rtColor, nullptr, nullptr, nullptr, nullptr, true);
    Display.alpha(AlphaMode::Add);
    Push(ms.params.Color[0], Vec4(color.x, color.y, color.z, 0));
    Push(ms.params.Color[1], Vec4(0, 0, 0, 0));
    // Dithering applies when the option is on and the colour target is not high precision.
    ShaderTech* draw = s.raysSoft && res == 1 ? ms.findTech("SunRaysSoft")
                       : Display.dither && !IsHighPrecision(r.rtColor->hw_type) ? ms.techs.DrawTexXCD
                                                                                 : ms.techs.DrawTexXC;
    r.eyes([&](Bool) {
      if (draw) {
        Rect rect = r.eyeRect();
        draw->draw(rays, &rect);
      }
    });
  }
}

/******************************************************************************/
// Fog

void FogClass::draw(Bool affect_sky_pass) {
  // The sky stage calls this twice a frame; the call that does not match must leave the parameter
  // alone, or it would undo the other's value.
  if (affect_sky_pass != affectSky) return;
  RendererClass& r = Renderer;
  MainShaderClass& ms = MainShader;
  if (on && r.rtLinearDepth && ms.techs.Fog) {
    r.setTargets(r.rtColor, nullptr, nullptr, nullptr, r.rtDepth, true, true);
    Push(ms.params.FogColor_Density, Vec4(color.x, color.y, color.z, Mid(density, 0.0f, 0.9999f)));
    Display.alpha(AlphaMode::BlendDec);
    Int ms_digit = SampleDigit(r.rtDepth);
    ShaderTech* first = ms_digit == 1 ? ms.techs.FogN : ms_digit == 2 ? ms.techs.FogM : nullptr;
    // Fog that leaves the sky clear covers only pixels whose stored depth
    // lies nearer than the far plane, where the fog's quad stands: tested
    // "greater".
    if (!affectSky) Display.depthLock(false);
    r.eyes([&](Bool) {
      if (first) {
        Display.stencil(StencilMode::Test40);
        Display.stencilRef(64);
        first->draw(r.rtLinearDepth);
        Display.stencil(StencilMode::None);
      }
      ms.techs.Fog->draw(r.rtLinearDepth);
    });
    if (!affectSky) Display.depthUnlock();
    Display.stencil(StencilMode::None);
  } else {
    Push(ms.params.FogColor_Density, Vec4(0, 0, 0, 0));
  }
}

/******************************************************************************/
// Frame calls

void InstallSkyStages() {
  RendererStages& s = Renderer.stages;
  s.sky = [] {
    // Has to come first: the mask step below and the later ray stage depend on the raysState it
    // sets.
    SunUpdateRays();
    Fog.draw(false);
    Sky.draw();
    // Views rendered for a mirror get the sky and the fog but no discs or clouds.
    if (!Renderer.mirror) {
      DrawAstros();
      LayeredClouds.draw();
    }
    if (Sun.raysState == 2 && !Renderer.rtSunMask) SunMaskBegin();
    Fog.draw(true);
  };
  s.sunRays = SunDrawRays;
  // After the blend stage: the linear depth again (blended parts may have
  // written depth), and the mask cleared where geometry now stands.
  s.sunRaysPre = [] {
    RendererClass& r = Renderer;
    // Comes before the mask check because depth rays, which have no mask, read the linear depth
    // too.
    if (r.linearDepthReadLater()) r.buildLinearDepth();
    if (!r.rtSunMask || !MainShader.techs.SunRaysPre) return;
    Display.depthLock(false);
    Display.alpha(AlphaMode::Off);
    r.setTargets(r.rtSunMask, nullptr, nullptr, nullptr, r.rtDepth, true, true);
    MainShader.techs.SunRaysPre->draw(r.rtLinearDepth);
    Display.depthUnlock();
  };
  s.skyFracParams = [] { Sky.setFracParams(); };
  s.skyOn = [] { return Sky.on; };
  s.astrosAddLights = AstrosAddLights;
  s.cloudShadowAmount = CloudShadowAmount;
  s.cloudShadow = DrawCloudShadow;

  // What the world's environments set.
  SceneHook& w = SceneSeam;
  w.cloudsLayer = [](Int i, Flt scale, const Vec2& velocity, const Color& color, Image* image) {
    // There are four layers; an index outside 0 to 3 is ignored.
    if (i < 0 || i >= 4) return;
    CloudLayer& l = LayeredClouds.layers[i];
    l.scale = scale;
    l.velocity = velocity;
    l.color = color;
    l.image = image;
  };
  w.cloudsSet = [](Int layers) { LayeredClouds.set(Byte(Mid(layers, 0, 4)), ImagePtr()); };
  w.cloudsScaleY = [](Flt scale) { LayeredClouds.setScaleY(scale); };
  w.cloudsMaskContrast = [](Flt contrast) { LayeredClouds.setMaskContrast(contrast); };
  w.fog = [](Bool on, Bool affect_sky, Flt density, const Vec& color) {
    // Stored without a push: Fog.draw sends colour and density each frame and clamps the density
    // there.
    Fog.on = on;
    Fog.affectSky = affect_sky;
    Fog.density = density;
    Fog.color = color;
  };
  w.skyFrac = [](Flt frac) { Sky.setFrac(frac); };
  w.skyDensity = [](Flt density) { Sky.setDensity(density); };
  w.skyHorizonExp = [](Flt exp) { Sky.setHorizonExp(exp); };
  w.skyHorizonColor = [](const Vec4& color) { Sky.setHorizonColor(color); };
  w.skySkyColor = [](const Vec4& color) { Sky.setSkyColor(color); };
  w.skyStars = [](Image* image) {
    ImagePtr p;
    p = image;
    Sky.setStars(p);
  };
  w.skyStarOrientation = [](const Matrix3& orn) { Sky.setStarOrientation(orn); };
  w.skyClear = [] { Sky.clear(); };
  w.skySkybox = [](Image* image) {
    ImagePtr p;
    p = image;
    Sky.setSkybox(p);
  };
  w.skyAtmospheric = [] { Sky.setAtmospheric(); };
  // Ray mode, softness and resolution and the volumetric light values are not part of this and
  // keep their settings.
  w.sun = [](const SceneSun& s) {
    Sun.draw = s.on;
    Sun.blend = s.blend;
    Sun.glow = s.glow;
    Sun.size = s.size;
    Sun.highlight = s.highlight;
    Sun.pos = s.direction;
    Sun.lightColor = s.light_color;
    Sun.raysColor = s.rays_color;
    Sun.color = s.image_color;
    Sun.image = s.image;
  };
}

} // namespace ZR
