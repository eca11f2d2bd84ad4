// The renderer's render targets: making them with the display, releasing
// them around resets, binding them, the eyes of a stereo frame, the
// conversions between screen units and pixels, and window capture.
//
// Sections: creation and release | binding | eyes | screen and pixels |
// capture | screenshots

#include <array>
#include <cmath>
#include <cstring>

#include "core/fs.h"
#include "core/log.h"
#include "core/thread.h"
#include "core/util.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader_bind.h"
#include "graphics/vr.h"
#include "renderer/camera.h"
#include "renderer/draw_lists.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"

namespace ZR {

/******************************************************************************/
// Creation and release

Bool RendererClass::createShadowMaps() {
  MutexLocker lock(DisplayLock);
  shadowMap.del();
  shadowMap1.del();
  Int s = Min(3 * Display.shadowMapSize, Display.maxTexSize) / 3;
  if (s & (1 << 30)) s = 0;
  Bool made = false;
  if (s > 0)
    for (ImageType t : {ImageType::D32, ImageType::D24X8, ImageType::D24S8, ImageType::D16})
      if ((made = shadowMap.createTryEx(2 * s, 3 * s, 1, t, ImageMode::ShadowMap, 1, 1, ImageType::None))) break;
  shadowMapSize = made ? s : 0;
  if (!made) Display.shadowMode(0);
  Int d = Display.shadowMapSize2;
  if (d > 0) shadowMap1.createTryEx(2 * d, 3 * d, 1, ImageType::R8, ImageMode::RenderTarget, 1, 1, ImageType::None);
  return made;
}

Bool RendererClass::rtCreate() {
  if (LogInit) LogLine(u"RendererClass.rtCreate");
  MutexLocker lock(DisplayLock);
  RenderTargetPoolReset();
  rtClear();
  ResetBindCaches();
  if (!Gpu::swapChain().size.x || !mainColorImage.createBackBuffer()) return false;
  if (!mainDepthImage.createTryEx(mainColorImage.w(), mainColorImage.h(), 1, ImageType::D24S8,
                                  ImageMode::MainDepthStencil, 1, mainColorImage.samples, ImageType::None)) {
    mainColorImage.del();
    return false;
  }
  createShadowMaps();
  lumIndex = 0;
  lumFrame = -1;  // new targets: the next frame takes its step
  for (RenderTargetImage& lum : eyeLum)
    if (!lum.createTryEx(1, 1, 1, ImageType::F32, ImageMode::RenderTarget, 1, 1, ImageType::None)) {
      for (RenderTargetImage& l : eyeLum) l.del();  // eye adaptation stays off
      break;
    }
  // The eye starts adapted to 1 on a new display as after a reset: a new
  // target holds whatever the driver gives (zero on the software one), and
  // an eye adapted to 0 exposes the first frames to white.
  for (RenderTargetImage& lum : eyeLum)
    if (lum.is()) lum.clearRT(Vec4(1, 1, 1, 1));
  setMainTargets();
  MainShader.setShadowMapImage();
  return true;
}

void RendererClass::releaseSlots() {
  for (RenderTargetPtr* p : {&rtHalf[0], &rtHalf[1], &rtQuarter[0], &rtQuarter[1], &rtColor, &rtDepth, &rtDepth1S,
                             &rtNormal, &rtLinearDepth, &rtLight, &rtLight1S, &rtShadow[0], &rtShadow[1], &rtWater[0],
                             &rtWater[1], &rtWater[2], &rtWater[3], &rtVolumetric, &rtMirror, &rtOutline, &rtSunMask,
                             &rtOutput})
    p->clear();
}

void RendererClass::releaseFrame() {
  for (RenderTargetPtr* p : {&rtDepth, &rtDepth1S, &rtNormal, &rtLinearDepth, &rtLight, &rtLight1S, &rtShadow[0],
                             &rtShadow[1], &rtWater[0], &rtWater[1], &rtWater[2], &rtWater[3], &rtVolumetric,
                             &rtMirror, &rtOutline, &rtSunMask})
    p->clear();
  if (stages.lightsClear) stages.lightsClear();
  DrawListsClear();
}

void RendererClass::rtClear() {
  MutexLocker lock(DisplayLock);
  releaseSlots();
  Display.fadeClear();
  rtCaptureColor.clear();
  rtCaptureDepth.clear();
  mainColor = &mainColorImage;
  mainDepth = &mainDepthImage;
  rtMainColor = &mainColorImage;
  rtMainDepth = &mainDepthImage;
  for (RenderTargetImage* i : {&mainColorImage, &mainDepthImage, &shadowMap, &shadowMap1, &eyeLum[0], &eyeLum[1]})
    i->del();
  shadowMapSize = 0;
  RenderTargetPoolRelease();
  for (Image*& b : bound) b = nullptr;
  for (Gpu::TargetView*& v : _bound_views) v = nullptr;
  _bound_depth_view = nullptr;
  resW = resH = 0;
  RendererHook& s = RendererSeam;
  for (Image*& c : s.cur) c = nullptr;
  s.cur_ds = nullptr;
  s.target_size.zero();
}

void RendererClass::rtDel() {
  MutexLocker lock(DisplayLock);
  releaseSlots();
  RenderTargetPoolRelease();
}

/******************************************************************************/
// Binding

// The main view's pixel rectangle, or the whole target, clamped to the
// target and made the active viewport.
void RendererClass::bindViewport(Bool viewport) {
  RectI r = viewport ? screenToPixel(Display.viewRect()) : RectI(0, 0, resW, resH);
  Display.viewActive.setRect(r);
  Display.viewActive.setViewport(false);
}

namespace {
Gpu::TargetView* TargetView(const Image* image) { return image ? image->rtv : nullptr; }
Gpu::DepthView* DepthView(const Image* image, Bool read_only) {
  if (!image) return nullptr;
  return read_only && image->read_only_dsv ? image->read_only_dsv : image->dsv;
}
} // namespace

void RendererClass::setTargets(Image* rt0, Image* rt1, Image* rt2, Image* rt3, Image* depth, Bool viewport,
                               Bool depth_read_only) {
  Image* wanted[5] = {rt0, rt1, rt2, rt3, depth};
  Gpu::TargetView* views[4];
  Bool same = true;
  for (Int i = 0; i < 4; i++) {
    views[i] = TargetView(wanted[i]);
    same &= views[i] == _bound_views[i];
  }
  Gpu::DepthView* ds = DepthView(depth, depth_read_only);
  same &= ds == _bound_depth_view;
  if (same) {
    if (viewport) {
      RectI r = screenToPixel(Display.viewRect());
      if (std::memcmp(&r, &Display.viewActive.rect, sizeof(RectI))) bindViewport(true);
    }
    return;
  }
  // An image about to be written must not stay bound for reading.
  for (Int i = 0; i < 5; i++)
    if (wanted[i] && wanted[i] != bound[i]) ForgetBoundView(wanted[i]->srv);
  for (Int i = 0; i < 5; i++) bound[i] = wanted[i];
  for (Int i = 0; i < 4; i++) _bound_views[i] = views[i];
  _bound_depth_view = ds;
  Gpu::setTargets(views, 4, ds);

  const Image* sized = rt0 ? rt0 : depth;
  resW = sized ? sized->w() : 0;
  resH = sized ? sized->h() : 0;
  RendererHook& s = RendererSeam;
  for (Int i = 0; i < 4; i++) s.cur[i] = wanted[i];
  s.cur_ds = depth;
  s.target_size.set(resW, resH);
  if (ShaderParam* p = MainShader.params.RTSizeI) p->set(Vec2(Flt(resW), Flt(resH)));
  bindViewport(viewport);
  Display.clipAllow(rt0 && rt0 == mainColor);
  Display.setCoords(-1);
}

// A headset's eye texture would take the owned images' place; no headset
// runtime gives one here.
void RendererClass::setMainTargets() {
  mainColor = &mainColorImage;
  mainDepth = &mainDepthImage;
  rtMainColor = &mainColorImage;
  rtMainDepth = &mainDepthImage;
  setTargets(mainColor, nullptr, nullptr, nullptr, mainDepth, false);
}

/******************************************************************************/
// Eyes

namespace {
// An eye's half of the view rectangle in screen units.
Rect EyeScreenRect(Int eye) {
  Rect r = Display.viewRect();
  Flt mid = (r.min.x + r.max.x) * 0.5f;
  if (eye) r.min.x = mid;
  else r.max.x = mid;
  return r;
}
} // namespace

void RendererClass::setEyeViewport() {
  if (!stereo) return;
  Display.viewActive.setRect(screenToPixel(EyeScreenRect(eye)));
  Display.viewActive.setViewport(false);
  SetProjMatrix(&ProjMatrixEyeOffset[eye]);
  SetCameraMatrix(EyeMatrix[eye + 1], false);
  Display.setCoords(eye);
  Display.viewScaleUpdate();
}

Rect RendererClass::eyeRect() {
  if (!stereo) return Display.viewRect();
  Rect r = EyeScreenRect(eye);
  RectI saved = Display.viewActive.rect;
  Display.viewActive.setRect(screenToPixel(r));
  Display.viewActive.setViewport(false);
  SetProjMatrix(&ProjMatrixEyeOffset[eye]);
  Display.viewActive.setRect(saved);
  return r;
}

void RendererClass::setMainViewport() {
  if (!stereo) return;
  Display.viewActive.setRect(screenToPixel(Display.viewRect()));
  Display.viewActive.setViewport(false);
  SetProjMatrix(nullptr);
  SetCameraMatrix(EyeMatrix[0], false);
  Display.setCoords(-1);
  Display.viewScaleUpdate();
}

/******************************************************************************/
// Screen and pixels
// Screen x runs -W..W, y H (top) .. -H (bottom); pixels run right and down.

static Int RoundPixel(Flt v) { return Round(v - 0.0001f); }

RectI RendererClass::screenToPixel(const Rect& s) const {
  Flt W = Display.w(), H = Display.h(), S = 2 * W, T = 2 * H;
  if (S <= 0 || T <= 0) return RectI(0, 0, 0, 0);
  return RectI(RoundPixel((s.min.x + W) * resW / S), RoundPixel((H - s.max.y) * resH / T),
               RoundPixel((s.max.x + W) * resW / S), RoundPixel((H - s.min.y) * resH / T));
}

Rect RendererClass::pixelToScreen(const RectI& p) const {
  Flt W = Display.w(), H = Display.h(), S = 2 * W, T = 2 * H;
  Flt w = Flt(Max(resW, 1)), h = Flt(Max(resH, 1));
  return Rect(p.min.x * S / w - W, H - p.max.y * T / h, p.max.x * S / w - W, H - p.min.y * T / h);
}

Vec2 RendererClass::screenToPixelSize(const Vec2& size) const {
  Flt S = 2 * Display.w(), T = 2 * Display.h();
  return Vec2(S > 0 ? size.x * resW / S : 0, T > 0 ? size.y * resH / T : 0);
}

/******************************************************************************/
// Capture

void RendererClass::captureBegin(Image* depth) {
  // The size of the target drawn to now (the main colour's, or a target of
  // the caller's that stands in for it), so that screen positions map alike.
  const Image* color = rtMainColor;
  Int w = resW ? resW : color ? color->w() : 0, h = resH ? resH : color ? color->h() : 0;
  if (!rtCaptureColor) rtCaptureColor.get(RenderTargetDesc(Max(w, 1), Max(h, 1), RenderTargetKind::RGBA));
  if (!depth) {
    rtCaptureDepth.get(RenderTargetDesc(rtCaptureColor->w(), rtCaptureColor->h(), RenderTargetKind::DS,
                                        rtCaptureColor->samples));
    depth = rtCaptureDepth;
  }
  mainColor = rtCaptureColor();
  mainDepth = depth;
  setTargets(mainColor, nullptr, nullptr, nullptr, mainDepth, false);
}

RenderTargetPtr RendererClass::captureEnd() {
  RenderTargetPtr captured = rtCaptureColor;
  rtCaptureColor.clear();
  rtCaptureDepth.clear();
  mainColor = &mainColorImage;
  mainDepth = &mainDepthImage;
  setTargets(mainColor, nullptr, nullptr, nullptr, mainDepth, true);
  return captured;
}

/******************************************************************************/
// Screenshots
// What was presented last, read back as the window shows it: alpha dropped,
// so the file is opaque, and the back buffer's linear values passed through
// the sRGB curve where presenting applies it (the window's framebuffer
// encodes them), or the file is darker than the screen.

// Each linear byte as the encoding blit writes it: v / 255 encoded, rounded.
static const Byte* SrgbBytes() {
  static const auto table = [] {
    std::array<Byte, 256> t{};
    for (Int i = 0; i < 256; i++) {
      Dbl v = i / 255.0;
      Dbl e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
      t[size_t(i)] = Byte(std::lround(e * 255));
    }
    return t;
  }();
  return table.data();
}

Bool RendererClass::screenShot(const Str& name) {
  Str path = GetPath(name);
  if (path.is()) CreateDirs(path);
  Image shot;
  if (!shot.capture(mainColorImage)) return false;
  if (shot.type != ImageType::R8G8B8 &&
      !shot.copyTry(shot, -1, -1, -1, ImageType::R8G8B8, Int(ImageMode::Soft), 1))
    return false;
  if (Gpu::caps().present_srgb) {
    const Byte* srgb = SrgbBytes();
    for (Int y = 0; y < shot.h(); y++) {
      Byte* row = shot.data + size_t(y) * size_t(shot.pitch);
      for (Int x = 0; x < 3 * shot.w(); x++) row[x] = srgb[row[x]];
    }
  }
  return shot.exportFile(name);
}

} // namespace ZR
