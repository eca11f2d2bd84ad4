// The display's settings, its screen coordinates and its view.
//
// Sections: shader values | settings | level of detail | aspect and screen |
// conversions | view | other work

#include <cmath>

#include "core/exit.h"
#include "core/time.h"
#include "graphics/display.h"
#include "graphics/image_seam.h"
#include "graphics/renderer_hook.h"
#include "graphics/sampler.h"
#include "graphics/shader.h"
#include "graphics/vr.h"
#include "math/frustum.h"

namespace ZR {

namespace {

/******************************************************************************/
// Shader values: a setting whose parameter no loaded file declares is kept
// only on the display's side.

void Send(CChar8* name, const Vec4& v) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}
void Send(CChar8* name, const Vec2& v) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}
void Send(CChar8* name, Flt v) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}

Vec Clamp3(const Vec& v, Flt lo, Flt hi) { return Vec(Mid(v.x, lo, hi), Mid(v.y, lo, hi), Mid(v.z, lo, hi)); }
Flt Div(Flt a, Flt b) { return b != 0 ? a / b : 0.0f; }

// The size of the current render target: the renderer's, else the back
// buffer's (nothing else can be bound without a renderer).
IntVec2 TargetSize() {
  IntVec2 t = RendererSeam.target_size;
  return (t.x > 0 && t.y > 0) ? t : Display.res;
}

} // namespace

/******************************************************************************/
// Settings

void DisplayClass::sendAmbientColor() { Send("AmbColor", Vec4(_amb_color, RendererSeam.ambient_occlusion ? 0.0f : 1.0f)); }
void DisplayClass::sendBloomCut() { Send("BloomCut", _bloom_cut * _bloom_scale); }

void DisplayClass::applySettings() {
  texFilter(_tex_filter);  // a degree stored before the device, limited to the device's
  sendAmbientColor();
  Send("AmbContrast", _amb_contrast);
  Send("AmbRange", _amb_range);
  Send("AmbScale", _amb_scale);
  Send("AmbBias", _amb_bias);
  Send("BloomOriginal", _bloom_original);
  Send("BloomScale", _bloom_scale);
  sendBloomCut();
  Send("BloomContrast", Vec2(_bloom_contrast, 0.5f - _bloom_contrast * 0.5f));
  Send("MotionScale_2", _motion_scale * 0.5f);
  Send("DofPower", _dof_power);
  Send("DofZ", _dof_focus);
  Send("DofRange", Max(_dof_range, EPS));
  Send("HdrExposure", _hdr_exposure);
  Send("HdrContrast", 1 / _hdr_contrast);
  Send("HdrMaxDark", _hdr_max_dark);
  Send("HdrMaxBright", _hdr_max_bright);
  Send("TesselationDensity", _tess_density);
  sendGrassRange();
}

DisplayClass& DisplayClass::ambientColor(const Vec& color) {
  _amb_color = Clamp3(color, 0, 2);
  sendAmbientColor();
  return *this;
}
DisplayClass& DisplayClass::ambientContrast(Flt contrast) {
  Send("AmbContrast", _amb_contrast = Max(contrast, 0.0f));
  return *this;
}
DisplayClass& DisplayClass::ambientRange(const Vec2& range) {
  _amb_range.set(Max(range.x, 0.01f), Max(range.y, 0.01f));
  Send("AmbRange", _amb_range);
  return *this;
}
DisplayClass& DisplayClass::ambientScale(Flt scale) {
  Send("AmbScale", _amb_scale = Max(scale, 0.05f));
  return *this;
}
DisplayClass& DisplayClass::ambientBias(Flt bias) {
  Send("AmbBias", _amb_bias = Sat(bias));
  return *this;
}

DisplayClass& DisplayClass::bloomOriginal(Flt weight) {
  Send("BloomOriginal", _bloom_original = Max(weight, 0.0f));
  return *this;
}
DisplayClass& DisplayClass::bloomScale(Flt scale) {
  Send("BloomScale", _bloom_scale = Max(scale, 0.0f));
  sendBloomCut();
  return *this;
}
DisplayClass& DisplayClass::bloomCut(Flt cut) {
  _bloom_cut = Max(cut, 0.0f);
  sendBloomCut();
  return *this;
}
// The shader takes the value as given; only the stored one is clamped.
DisplayClass& DisplayClass::bloomContrast(Flt contrast) {
  _bloom_contrast = Max(contrast, 0.0f);
  Send("BloomContrast", Vec2(contrast, 0.5f - contrast * 0.5f));
  return *this;
}
DisplayClass& DisplayClass::bloomBlurs(Byte blurs) {
  _bloom_blurs = Byte(Clamp(blurs, 1, 4));
  return *this;
}
DisplayClass& DisplayClass::bloomHalf(Bool on) {
  _bloom_half = on;
  return *this;
}
DisplayClass& DisplayClass::bloomExtraPass(Bool on) {
  _bloom_extra_pass = on;
  return *this;
}

DisplayClass& DisplayClass::motionScale(Flt scale) {
  _motion_scale = Max(scale, 0.0f);
  Send("MotionScale_2", _motion_scale * 0.5f);
  return *this;
}
DisplayClass& DisplayClass::dofPower(Flt power) {
  Send("DofPower", _dof_power = Sat(power));
  return *this;
}
DisplayClass& DisplayClass::dofFocus(Flt z) {
  Send("DofZ", _dof_focus = Max(z, 0.0f));
  return *this;
}
DisplayClass& DisplayClass::dofRange(Flt range) {
  _dof_range = Max(range, 0.0f);
  Send("DofRange", Max(_dof_range, EPS));
  return *this;
}
DisplayClass& DisplayClass::dofMode(Int mode) {
  _dof_mode = Clamp(mode, 0, 2);
  return *this;
}
DisplayClass& DisplayClass::dofLevel(Byte level) {
  _dof_level = Byte(level < 2 ? 1 : level >= 4 ? 4 : level);
  return *this;
}

DisplayClass& DisplayClass::hdrExposure(Flt exposure) {
  Send("HdrExposure", _hdr_exposure = Max(exposure, 0.0f));
  return *this;
}
DisplayClass& DisplayClass::hdrContrast(Flt contrast) {
  _hdr_contrast = Max(contrast, EPS);
  Send("HdrContrast", 1 / _hdr_contrast);
  return *this;
}
DisplayClass& DisplayClass::hdrMaxDark(Flt dark) {
  Send("HdrMaxDark", _hdr_max_dark = Max(dark, 0.0f));
  return *this;
}
DisplayClass& DisplayClass::hdrMaxBright(Flt bright) {
  Send("HdrMaxBright", _hdr_max_bright = Max(bright, 0.0f));
  return *this;
}
DisplayClass& DisplayClass::eyeAdaptation(Bool on) {
  _eye_adaptation = on;
  return *this;
}
DisplayClass& DisplayClass::resetEyeAdaptation(Flt value) {
  if (DisplayHook.resetEyeAdaptation) DisplayHook.resetEyeAdaptation(Max(value, 0.0f));
  eyeAdaptationResets++;
  return *this;
}

DisplayClass& DisplayClass::tesselationDensity(Flt density) {
  Send("TesselationDensity", _tess_density = Max(density, 0.0002f));
  return *this;
}
// Techniques bind other pipelines with it: what they bound is no longer bound.
DisplayClass& DisplayClass::tesselation(Bool on) {
  if (on != _tesselation) ShaderBindEpoch++;
  _tesselation = on;
  return *this;
}

// Grass fades out over the last fifth of its range.
void DisplayClass::sendGrassRange() {
  Flt n = Sqr(0.8f * _grass_range), d = _grass_range2 - n;
  Send("GrassRangeMulAdd", _grass_range2 > n + EPS ? Vec2(1 / d, -n / d) : Vec2(0, 1));
}
DisplayClass& DisplayClass::grassRange(Flt range) {
  _grass_range = Max(range, 0.0f);
  _grass_range2 = Sqr(_grass_range);
  sendGrassRange();
  return *this;
}
DisplayClass& DisplayClass::grassDensity(Flt density) {
  _grass_density = Sat(density);
  return *this;
}
DisplayClass& DisplayClass::maxLights(Byte lights) {
  _max_lights = lights;
  return *this;
}
DisplayClass& DisplayClass::shadowMode(Int mode) {
  _shadow_mode = Clamp(mode, 0, 2);
  if (created() && !(RendererSeam.shadowMapImage && ImageView(RendererSeam.shadowMapImage()))) _shadow_mode = 0;
  return *this;
}
DisplayClass& DisplayClass::shadowMapSplits(Byte splits) {
  _shadow_splits = splits;
  return *this;
}
Int DisplayClass::shadowMapSplits() const {
  Int n = Max(1, Min<Int>(_shadow_splits, shaderModel == 4 ? 4 : 6));
  return RendererSeam.type == 1 ? Ceil2(n) : n;
}
DisplayClass& DisplayClass::edgeDetect(Int mode) {
  mode = Clamp(mode, 0, 2);
  if (mode != _edge_detect) _edge_detect = mode;
  return *this;
}
DisplayClass& DisplayClass::eyeDistance(Flt distance) {
  _eye_distance = distance;
  return *this;
}

// The default sampler follows filtering, mip filtering and the smallest
// level; the biased one follows the bias.
DisplayClass& DisplayClass::texFilter(Byte filter) {
  if (created()) filter = Min(filter, maxAnisotropy);
  if (filter != _tex_filter) {
    _tex_filter = filter;
    CreateSamplerDefault();
  }
  return *this;
}
DisplayClass& DisplayClass::texMipFilter(Bool on) {
  if (on != _tex_mip_filter) {
    _tex_mip_filter = on;
    CreateSamplerDefault();
  }
  return *this;
}
DisplayClass& DisplayClass::texMipMin(Byte level) {
  if (level != _tex_mip_min) {
    _tex_mip_min = level;
    CreateSamplerDefault();
  }
  return *this;
}
DisplayClass& DisplayClass::texBias(Flt bias) {
  if (bias != _tex_bias) {
    _tex_bias = bias;
    CreateSamplerBias();
  }
  return *this;
}

void DisplayClass::recreateTargets() {
  if (!created()) return;
  MutexLocker lock(DisplayLock);
  if (RendererSeam.rtDel) RendererSeam.rtDel();
  if (RendererSeam.rtCreate && !RendererSeam.rtCreate()) Exit("Can't create Render Targets.");
}

DisplayClass& DisplayClass::density(Flt factor) {
  Byte b = Byte(Clamp(Round(factor * 128 - 1), 0, 255));
  if (b != _density) {
    _density = b;
    renderResUpdate();
    recreateTargets();
  }
  return *this;
}
DisplayClass& DisplayClass::densityByte(Byte density) {
  _density = density;
  renderResUpdate();
  return *this;
}

// Several targets at once (deferred rendering, or the water's first mode)
// cannot be multisampled below shader model 7.
Byte DisplayClass::samplesAllowed(Byte samples) const {
  if (samples <= 1) return 1;
  if (!Gpu::created()) return 4;
  Bool many_targets = RendererSeam.type == 0 || RendererSeam.water_mode == 0;
  if (many_targets && shaderModel <= 6) return 1;
  return Gpu::caps().max_samples >= 4 ? 4 : 1;
}
DisplayClass& DisplayClass::samples(Byte samples) {
  samples = samplesAllowed(samples);
  if (samples != _samples) {
    _samples = samples;
    recreateTargets();
  }
  return *this;
}

/******************************************************************************/
// Level of detail: the table holds (general x shadow x mirror)^2 for the
// four pass kinds (bit 0 mirror, bit 1 shadow), scaled by the square of the
// view's factor so that a wider view keeps detail farther out.

DisplayClass& DisplayClass::lod(Flt general, Flt shadow, Flt mirror) {
  _lod_factor = Max(general, 0.0f);
  _lod_factor_shadow = Max(shadow, 0.0f);
  _lod_factor_mirror = Max(mirror, 0.0f);
  lodTableUpdate();
  return *this;
}

void DisplayClass::lodTableUpdate() {
  Flt v = FovOrthographic(viewMain.fovMode) ? _view_fov * 1.4f : Tan(viewMain.fov.y * 0.5f) * 1.3032254f;
  for (Int i = 0; i < 4; i++) {
    Flt f = _lod_factor * ((i & 2) ? _lod_factor_shadow : 1) * ((i & 1) ? _lod_factor_mirror : 1);
    _lod_table[i] = Sqr(f) * Sqr(v);
  }
}

void DisplayClass::lodSetCurrentFactor() {
  Bool shadow = RendererSeam.mode() == RENDER_MODE_SHADOW;
  _lod_current = _lod_table[(RendererSeam.mirror ? 1 : 0) + (shadow ? 2 : 0)];
  LodCurrent.factor = _lod_current;
  LodCurrent.orthographic = FovOrthographic(viewMain.fovMode);
}

/******************************************************************************/
// Aspect and screen

DisplayClass& DisplayClass::aspectRatio(Flt wanted) {
  _aspect_wanted = wanted;
  aspectRatioEx();
  return *this;
}
DisplayClass& DisplayClass::aspectMode(Int mode) {
  if (mode != _aspect_mode) {
    _aspect_mode = mode;
    aspectRatioEx(true);
  }
  return *this;
}
DisplayClass& DisplayClass::screenScale(Flt scale) {
  if (scale > 0 && scale != _screen_scale) {
    _screen_scale = scale;
    aspectRatioEx(true);
  }
  return *this;
}

// The screen's half size follows the aspect in use: in a window that is
// the monitor's aspect scaled by how the window's shape differs from the
// monitor's. A head-mounted display that shows the GUI gives it its own.
void DisplayClass::aspectRatioEx(Bool force, Bool quiet) {
  RectI full, work;
  IntVec2 max_normal, maximized;
  Flt monitor = 1;
  if (getMonitor(full, work, max_normal, maximized)) monitor = Flt(full.max.x - full.min.x) / (full.max.y - full.min.y);
  Flt a = _aspect_wanted > 0.0002f ? _aspect_wanted : monitor;
  if (a == _aspect && !force) return;
  _aspect = a;
  if (!created()) return;

  Bool vr = VR.active() && VR.guiOn;
  Flt window = res.y > 0 ? Flt(res.x) / res.y : 1;
  Flt used = _full ? a : window * a / monitor;
  Flt u = vr ? Flt(VR.guiSize.x) / Max(VR.guiSize.y, 1) : used;
  Vec2 half = (_aspect_mode == 1 || (_aspect_mode == 2 && u < 1)) ? Vec2(1, 1 / u) : Vec2(u, 1);
  _pixel_aspect = vr ? 1 : _full ? a / window : a / monitor;
  Vec2 gui(1, 1);
  if (vr) gui = used > u ? Vec2(used / u, 1) : Vec2(1, u / used);
  else if (VR.active() && used <= u) gui.set(u / used, u / used);

  Vec2 old = _half;
  Flt s = 1 / _screen_scale;
  _half = half * s;
  Vec2 size = _half * 2;
  Vec2 pixels = vr ? Vec2(Flt(VR.guiSize.x), Flt(VR.guiSize.y)) : Vec2(Flt(res.x), Flt(res.y));
  _upp.set(Div(size.x, pixels.x), Div(size.y, pixels.y));
  _half_pixel = _upp * 0.5f;
  _ppu.set(Div(pixels.x, size.x), Div(pixels.y, size.y));
  // A window one pixel wide would divide by zero: its one pixel spans the screen.
  _window_scale.set(2 * _half.x / Max(res.x - 1, 1), -2 * _half.y / Max(res.y - 1, 1));
  _window_offset.set(-_half.x, _half.y);
  if (VR.active()) {
    _window_scale.set(_window_scale.x * gui.x, _window_scale.y * gui.y);
    _window_offset.set(_window_offset.x * gui.x, _window_offset.y * gui.y);
  }
  // The pixel aspect feeds the field of view: the whole view is set again,
  // also when its rectangle stays.
  RectI whole(0, 0, TargetSize().x, TargetSize().y);
  viewMain.setRect(whole).setFovTan();
  viewUpdate();

  if (quiet || old.x <= 0 || old.y <= 0) return;
  if (DisplayHook.guiScreenChanged) DisplayHook.guiScreenChanged(old);
  if (screenResized) screenResized(old.x, old.y);
}

/******************************************************************************/
// Conversions. Screen points are y up from the centre; pixels y down from
// the top left of the window (or of the head-mounted display's GUI).

Vec2 DisplayClass::pixelToScreen(const Vec2& p) const { return Vec2(p.x * _upp.x - _half.x, _half.y - p.y * _upp.y); }
Vec2 DisplayClass::screenToPixel(const Vec2& s) const {
  return Vec2((s.x + _half.x) * _ppu.x, (_half.y - s.y) * _ppu.y);
}
Rect DisplayClass::screenToPixelRect(const Rect& r) const {
  return Rect(screenToPixel(Vec2(r.min.x, r.max.y)), screenToPixel(Vec2(r.max.x, r.min.y)));
}

IntVec2 DisplayClass::screenToPixelI(const Vec2& s) const {
  return IntVec2(Round(Div(s.x - _window_offset.x, _window_scale.x)), Round(Div(s.y - _window_offset.y, _window_scale.y)));
}
RectI DisplayClass::screenToPixelI(const Rect& r) const {
  return RectI(screenToPixelI(Vec2(r.min.x, r.max.y)), screenToPixelI(Vec2(r.max.x, r.min.y)));
}
Vec2 DisplayClass::windowPixelToScreen(const IntVec2& p) {
  return Vec2(p.x * _window_scale.x + _window_offset.x, p.y * _window_scale.y + _window_offset.y);
}
Vec2 DisplayClass::screenToWindowPixel(const Vec2& s) {
  return Vec2(Div(s.x - _window_offset.x, _window_scale.x), Div(s.y - _window_offset.y, _window_scale.y));
}
Vec2 DisplayClass::pixelToScreenSize(const IntVec2& p) { return Vec2(p.x * _upp.x, p.y * _upp.y); }

// Texture coordinates of the whole screen: u right, v down; the rectangle
// keeps min at its top left.
Vec2 DisplayClass::screenToUV(const Vec2& s) const {
  return Vec2(Div(s.x + _half.x, 2 * _half.x), Div(_half.y - s.y, 2 * _half.y));
}
Rect DisplayClass::screenToUV(const Rect& r) const {
  return Rect(screenToUV(Vec2(r.min.x, r.max.y)), screenToUV(Vec2(r.max.x, r.min.y)));
}

// Onto the nearest pixel corner; a point exactly half-way goes to the lower
// pixel (the bias), so that neighbours aligned alike never overlap.
Vec2 DisplayClass::screenAlignedToPixel(const Vec2& s) const {
  Vec2 p = screenToPixel(s);
  return pixelToScreen(Vec2(Flt(Round(p.x - 0.0001f)), Flt(Round(p.y - 0.0001f))));
}
Rect& DisplayClass::screenAlignToPixel(Rect& r) const {
  Vec2 d = screenAlignedToPixelOffset(r.min);
  r.min += d;
  r.max += d;
  return r;
}
Flt& DisplayClass::screenAlignXToPixel(Flt& x) const {
  x = Round((x + _half.x) * _ppu.x) * _upp.x - _half.x;
  return x;
}

/******************************************************************************/
// View

DisplayClass& DisplayClass::viewRange(Flt range) {
  viewMain.setRange(range);
  viewUpdate();
  return *this;
}

DisplayClass& DisplayClass::viewFov(const Vec2& fov) {
  if (fov.x != viewMain.fov.x || fov.y != viewMain.fov.y || viewMain.fovMode != FovMode::XY) {
    viewMain.setFov(fov, FovMode::XY);
    viewUpdate();
  }
  return *this;
}

// The rectangle in pixels of the current target, by the renderer's
// conversion; without a renderer nothing smaller than the target can be
// placed.
DisplayClass& DisplayClass::viewRect(const Rect& screen_rect, Flt from, Flt range, const Vec2& fov, Int fov_mode) {
  IntVec2 t = TargetSize();
  RectI pixels = RendererSeam.screenToPixel ? RendererSeam.screenToPixel(screen_rect) : RectI(0, 0, t.x, t.y);
  viewMain.set(pixels, from, range, fov, fov_mode);
  viewUpdate();
  return *this;
}

DisplayClass& DisplayClass::viewRectPixels(const RectI* rect) {
  IntVec2 t = TargetSize();
  RectI r = rect ? *rect : RectI(0, 0, t.x, t.y);
  DisplayViewport v = viewMain;
  v.setRect(r);
  if (std::memcmp(&v.rect, &viewMain.rect, sizeof(RectI)) || v.full != viewMain.full) {
    viewMain.setRect(r).setFovTan();
    viewUpdate();
  }
  return *this;
}

void DisplayClass::viewUpdate() {
  if (created()) {
    viewActive = viewMain;
    viewActive.setViewport(true);
    viewActive.setProjMatrix(true);
    viewActive.setShader(nullptr);
  }
  const DisplayViewport& v = viewMain;
  _view_fov = (v.fovMode == FovMode::X || v.fovMode == FovMode::OrthoX) ? v.fov.x : v.fov.y;
  _view_rect = RendererSeam.pixelToScreen ? RendererSeam.pixelToScreen(v.rect) : rect();
  _view_center = _view_rect.center();
  viewScaleUpdate();
  setCoords(-1);
  lodTableUpdate();
  LodCurrent.orthographic = FovOrthographic(v.fovMode);
}

// View units per screen unit at a distance of 1 (per view unit when
// orthographic), of the active viewport; the GUI's differs only while a
// head-mounted display shows it.
void DisplayClass::viewScaleUpdate() {
  IntVec2 t = TargetSize();
  const RectI& r = viewActive.rect;
  Flt f = Div(Flt(t.x), (r.max.x - r.min.x) * _half.x), d = Div(Flt(t.y), (r.max.y - r.min.y) * _half.y);
  _view_scale_active.set(viewActive.fovTan.x * f, viewActive.fovTan.y * d);
  _view_scale_screen = _view_scale_active;
  if (VR.active() && VR.guiOn) {
    Flt tan = Tan(VR.fov.y * 0.5f), aspect = Flt(VR.guiSize.x) / Max(VR.guiSize.y, 1);
    _view_scale_screen.set(aspect * tan * f, tan * d);
    if (RendererSeam.stereo_both_eyes) _view_scale_screen.x *= 0.5f;
  }
}

// "Coords" turns screen units into clip space: (x scale, y scale, x offset,
// y offset). A viewport smaller than the target keeps screen points where
// they are on the target; a stereo eye draws into its half.
void DisplayClass::setCoords(Int eye) {
  Vec4 c(Div(1, _half.x), Div(1, _half.y), 0, 0);
  if (eye == 0 || eye == 1) {
    c.x *= 2;
    c.z = ProjMatrixEyeOffset[eye];
  } else if (!viewActive.full) {
    IntVec2 t = TargetSize();
    const RectI& r = viewActive.rect;
    Flt width = Flt(Max(r.max.x - r.min.x, 1)), height = Flt(Max(r.max.y - r.min.y, 1));
    c.x *= t.x / width;
    c.y *= t.y / height;
    c.z = -(r.min.x + r.max.x - t.x) / width;
    c.w = (r.min.y + r.max.y - t.y) / height;
  }
  Send("Coords", c);
}

/******************************************************************************/
// Other work

void DisplayClass::setShader(Material* material) {
  if (!created()) return;
  _set_shader_material = material;
  for (void (*step)() : {DisplayHook.meshesSetShader, DisplayHook.clothMeshesSetShader, DisplayHook.worldSetShader,
                         setShaderCallback})
    if (step) step();
  _set_shader_material = nullptr;
}

void DisplayClass::setColorPalette(Int slot, const Image* image) {
  if (DisplayHook.setColorPalette && InRange(slot, 2)) DisplayHook.setColorPalette(slot, image);
}

void DisplayClass::setFade(Flt time, Bool previous_frame) {
  if (VR.active() || !DisplayHook.setFade) return;
  DisplayHook.setFade(time, previous_frame);
}
void DisplayClass::fadeDraw() {
  if (DisplayHook.fadeDraw) DisplayHook.fadeDraw();
}
void DisplayClass::fadeClear() {
  if (DisplayHook.fadeClear) DisplayHook.fadeClear();
}

void DisplayClass::updateBend() {
  Flt t = _bend_time += Time.d();
  Send("BendFactor", Vec4(1.6f * t + 0.1f, 1.2f * t + 0.5f, 1.4f * t + 0.7f, 1.1f * t + 1.1f));
}

} // namespace ZR
