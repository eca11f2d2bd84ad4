// Sections: globals | start-up | caps and modes | reset and mode changes |
// presentation and gamma | shut | frame seam

#include "graphics/display.h"
#include "core/global_order.h"

#include <cmath>

#include "core/exit.h"
#include "core/log.h"
#include "core/time.h"
#include "app/mouse.h"
#include "graphics/image_seam.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/vertex_format.h"
#include "graphics/vr.h"
#include "platform/os/os.h"

namespace ZR {

/******************************************************************************/
// Globals

DisplayHooks DisplayHook;
DisplayClass Display ZR_GLOBAL(Display);
ZR_GLOBAL_MARK(Display);

static inline void Call(void (*step)()) {
  if (step) step();
}

static IntVec2 Plus(IntVec2 a, const IntVec2& b) { return a += b; }
static IntVec2 Size(const RectI& r) { return IntVec2(r.max.x - r.min.x, r.max.y - r.min.y); }

static Bool VsyncHook() { return Display.sync(); }

CChar8* ResetResultName(ResetResult result) {
  switch (result) {
    case RESET_OK: return "RESET_OK";
    case RESET_DEVICE_NOT_CREATED: return "RESET_DEVICE_NOT_CREATED";
    case RESET_CUSTOM_LOST_FAILED: return "RESET_CUSTOM_LOST_FAILED";
    case RESET_CUSTOM_RESET_FAILED: return "RESET_CUSTOM_RESET_FAILED";
    case RESET_DEVICE_RESET_FAILED: return "RESET_DEVICE_RESET_FAILED";
    case RESET_RENDER_TARGET_FAILED: return "RESET_RENDER_TARGET_FAILED";
    default: return "RESET_UNKNOWN";
  }
}

static Bool DisplayGone = false;

DisplayClass::DisplayClass() {}
DisplayClass::~DisplayClass() { DisplayGone = true; }

Bool DisplayAlive() { return !DisplayGone; }

Bool DisplayClass::created() { return Gpu::created(); }

/******************************************************************************/
// Start-up

Bool DisplayClass::create() {
  if (LogInit) LogLine(u"Display.create");
  createDevice();
  // The desktop's ramp, or a linear one where the window library has none.
  if (!Gpu::gammaGet(gammaRampDesktop))
    for (Int c = 0; c < 3; c++)
      for (Int i = 0; i < 256; i++) gammaRampDesktop[c][i] = UShort((i * 65535 + 127) / 255);
  getCaps();
  Call(DisplayHook.initSamplers);
  DisplayState::create();
  DisplayState::restore();
  Call(DisplayHook.mainShader);
  if (RendererSeam.rtCreate && !RendererSeam.rtCreate()) Exit("Can't create Render Targets.");
  Call(DisplayHook.initVtxInd);
  Call(RendererSeam.create);
  Call(DisplayHook.palette);
  VR.initDisplay();
  after(false);
  Call(DisplayHook.guiCreate);
  applySettings();
  Call(DisplayHook.objectMatrix);
  Time.vsyncHook = VsyncHook;
  return true;
}

// The GL context stands for Direct3D's device: a CPU rasteriser is the
// software device, allowed only by the application's flag; a driver
// without OpenGL 4.5 is the too-old feature level.
void DisplayClass::createDevice() {
  if (LogInit) LogLine(u"Display.createDevice");
  MutexLocker lock(DisplayLock);
  Gpu::DeviceDesc desc;
  desc.window = Application.window;
  Gpu::DeviceResult r = Gpu::create(desc);
  if (r == Gpu::DeviceResult::TooOld) Exit("Minimum D3D Feature Level 9.3 required.\nA better GPU is required.");
  if (r == Gpu::DeviceResult::Ok && !Gpu::caps().software) {
    softwareDevice = false;
    canDraw = true;
  } else {
    softwareDevice = canDraw = true;
    if (r != Gpu::DeviceResult::Ok || !(AppCore.flags & APPF_SOFTWARE_DEVICE)) {
      Gpu::del();
      Exit(LanguageText(u"Can't create Direct3D Device.", LANG_POLISH, u"Nie można utworzyć Direct3D."));
    }
  }
  shaderModel = 8;  // OpenGL 4.5 core has everything feature level 11 has
  if (!adapterName.is()) adapterName = Gpu::caps().renderer;
  listModes();
  if (!findMode(true)) Exit("Valid display mode not found.");
  if ((AppCore.flags & APPF_DESKTOP_MODE) && _full) {
    if (!SetDisplayMode(2)) Exit("Can't set fullscreen mode.");
    placeWindow();
  }
  if (!Gpu::swapChainCreate(swapDesc)) Exit("Can't create Direct3D Swap Chain.");
  if (!swapDesc.windowed) Gpu::setFullScreen(true, res);
}

/******************************************************************************/
// Caps and modes

void DisplayModesAdd(Memc<IntVec2>& modes, const IntVec2* sizes, Int n) {
  for (Int i = 0; i < n; i++) {
    Int at = 0;
    while (at < modes.elms() && (modes[at].x < sizes[i].x || (modes[at].x == sizes[i].x && modes[at].y < sizes[i].y)))
      at++;
    if (at < modes.elms() && modes[at] == sizes[i]) continue;
    modes.NewAt(at) = sizes[i];
  }
}

void DisplayClass::listModes() {
  modes.clear();
  for (Int output = 0, outputs = Gpu::outputs(); output < outputs; output++) {
    IntVec2 sizes[512];
    DisplayModesAdd(modes, sizes, Gpu::outputModes(output, sizes, Elms(sizes)));
  }
}

void DisplayClass::renderResUpdate() {
  for (;;) {
    renderRes.set(Max(1, ((_density + 1) * res.x + 64) / 128), Max(1, ((_density + 1) * res.y + 64) / 128));
    Int larger = Max(res.x, res.y);
    if (!maxTexSize || _density < 128 || Max(renderRes.x, renderRes.y) <= maxTexSize || larger <= 0) return;
    // Never below 0: a side hundreds of times the limit would wrap the byte
    // back to 255 and never end.
    _density = Byte(Max(0, Min<Int>(Int(std::lround(Flt(maxTexSize) / larger * 128 - 1)), _density - 1)));
  }
}

void DisplayClass::getCaps() {
  if (LogInit) LogLine(u"Display.getCaps");
  const Gpu::Caps& c = Gpu::caps();
  refreshRate = swapDesc.refresh_den ? Int(Flt(swapDesc.refresh_num) / swapDesc.refresh_den + 0.5f) : 0;
  maxRenderTargets = Byte(Mid(c.max_render_targets, 1, 8));
  maxAnisotropy = Byte(c.max_anisotropy >= 16 ? 16 : 2);
  maxTexSize = Min(16384, c.max_tex_size);
  for (Bool& l : levelNineLimits) l = false;
  if (DisplayHook.refreshRate) DisplayHook.refreshRate(refreshRate ? refreshRate : 60);
  renderResUpdate();
  _samples = samplesAllowed(Byte(Mid<Int>(_samples, 1, 16)));
  Bool many_targets = RendererSeam.type == 0 || RendererSeam.water_mode == 0;
  if (many_targets && factoryCreated() && maxRenderTargets < 4) {
    if (RendererSeam.type == 0 && RendererSeam.setType) RendererSeam.setType(1);
    if (RendererSeam.water_mode == 0 && RendererSeam.setWaterMode) RendererSeam.setWaterMode(1);
  }
}

// The monitor of the window, from the application; false when it knows none
// (before its start-up: tools, tests).
Bool DisplayClass::getMonitor(RectI& full, RectI& work, IntVec2& max_normal, IntVec2& maximized) {
  Application.getMonitor(full, work, max_normal, maximized);
  IntVec2 s = Size(full);
  return s.x > 0 && s.y > 0;
}

Bool DisplayClass::findMode(Bool full_by_size) {
  if (!factoryCreated()) return false;
  MutexLocker lock(DisplayLock);
  RectI full, work;
  IntVec2 max_normal, maximized;
  Bool monitor = getMonitor(full, work, max_normal, maximized);
  if (full_by_size && monitor && res.x >= Size(full).x && res.y >= Size(full).y && !_full) _full = _full_by_size = true;
  if (_full) {
    if (!modes.elms()) return false;
    Int best = -1;
    Long best_diff = 0, area = Long(res.x) * res.y;
    for (Int i = modes.elms() - 1; i >= 0; i--) {
      if (modes[i].x == res.x && modes[i].y == res.y) {
        best = i;
        break;
      }
      Long diff = std::abs(Long(modes[i].x) * modes[i].y - area);
      if (best < 0 || diff < best_diff) {  // on equal differences the one met first, the larger, stays
        best = i;
        best_diff = diff;
      }
    }
    res = modes[best];
  } else if (monitor) {
    if (res.x < Min(maximized.x, max_normal.x + 1) || res.y < Min(maximized.y, max_normal.y + 1))
      res.set(Min(res.x, max_normal.x), Min(res.y, max_normal.y));
    else
      res = maximized;
  }
  swapDesc = Gpu::SwapChainDesc();
  swapDesc.size = res;
  swapDesc.windowed = (AppCore.flags & APPF_DESKTOP_MODE) || !_full;
  if (refreshWanted && !swapDesc.windowed) {
    swapDesc.refresh_num = refreshWanted;
    swapDesc.refresh_den = 1;
  }
  swapDesc.buffers = (_sync && !VR.adapterUsed()) ? 3 : 2;
  renderResUpdate();
  return true;
}

IntVec2 DisplayClass::desktopSize() { return Gpu::desktopSize(0); }

/******************************************************************************/
// Reset and mode changes

// The window follows the mode. Sizes are client sizes (the window manager's
// frame lies outside them).
void DisplayClass::placeWindow() {
  OsWindow* window = Application.window;
  if (!window) return;
  RectI full, work;
  IntVec2 max_normal, maximized;
  if (!getMonitor(full, work, max_normal, maximized)) return;
  UInt state = OsWindowState(window);
  if (_full) {
    // Exclusive full screen is the GPU layer's; shown as a window, it is a
    // borderless window over the monitor. A desktop mode changed for it lives
    // only while the window stays in the window library's own full screen
    // (SetDisplayMode put it there): the desktop-sized one would give the
    // desktop its mode back.
    if (!swapDesc.windowed || displaySettingsChanged) return;
    OsWindowSetFullScreen(window, true);
    OsWindowSetRect(window, RectI(full.min, Plus(full.min, res)));
    return;
  }
  if (state & OS_STATE_FULL_SCREEN) OsWindowSetFullScreen(window, false);
  if (res.x >= maximized.x && res.y >= maximized.y) {
    OsWindowShow(window, OsShow::Maximize);
    return;
  }
  if (state & OS_STATE_MAXIMIZED) OsWindowShow(window, OsShow::Restore);
  IntVec2& pos = Application.window_pos;
  // Placement in the work area: below 0 the low edge, above 0 the high edge,
  // 0 the centre (the halves rounded away from zero).
  auto place = [](Int align, Int lo, Int hi, Int extent) {
    if (align == 0) return Int(std::lround((Dbl(lo) + hi) / 2)) - extent / 2;
    return align < 0 ? lo : hi - extent;
  };
  if (pos.x == WindowPosNotSet) pos.x = place(Application.window_align_x, work.min.x, work.max.x, res.x);
  if (pos.y == WindowPosNotSet) pos.y = place(-Application.window_align_y, work.min.y, work.max.y, res.y);  // 1 is the top
  OsWindowSetRect(window, RectI(pos, Plus(pos, res)));
}

ResetResult DisplayClass::reset() {
  MutexLocker lock(DisplayLock);
  resetting = true;
  ResetResult result = [&] {
    if (!created()) return RESET_DEVICE_NOT_CREATED;
    Call(RendererSeam.rtDel);
    if (lostCallback && !lostCallback()) return RESET_CUSTOM_LOST_FAILED;
    Bool ok = true;
    if (AppCore.flags & APPF_DESKTOP_MODE) ok = SetDisplayMode(1);
    // The window's full-screen state and mode, where there is a window to
    // hold them; in full screen the mode it got gives the size. Shown as a
    // window, full screen is SetDisplayMode's and the placement's.
    if (Gpu::window() && !(AppCore.flags & APPF_DESKTOP_MODE)) {
      ok &= Gpu::setFullScreen(!swapDesc.windowed, res);
      IntVec2 size = Gpu::fullScreenSize();
      if (!swapDesc.windowed && size.x > 0 && size.y > 0) {
        res = size;
        swapDesc.size = res;
        renderResUpdate();
      }
    }
    ok &= Gpu::swapChainResize(swapDesc);
    getCaps();
    if (!ok) return RESET_DEVICE_RESET_FAILED;
    if (RendererSeam.rtCreate && !RendererSeam.rtCreate()) return RESET_RENDER_TARGET_FAILED;
    placeWindow();
    after(true);
    resetEyeAdaptation(1);
    Time.skipUpdate(2);
    if (resetCallback && !resetCallback()) return RESET_CUSTOM_RESET_FAILED;
    return RESET_OK;
  }();
  resetting = false;
  return result;
}

ResetResult DisplayClass::modeTry(Int w, Int h, Int full) {
  if (w <= 0) w = res.x;
  if (h <= 0) h = res.y;
  Bool f = full < 0 ? _full && !_full_by_size : full != 0;
  if (w == res.x && h == res.y && f == _full) return RESET_OK;
  if (!created()) {
    res.set(w, h);
    _full = f;
    _full_by_size = false;
    renderResUpdate();
    return RESET_OK;
  }
  MutexLocker lock(DisplayLock);
  IntVec2 old_res = res;
  Bool old_full = _full;
  res.set(w, h);
  _full = f;
  _full_by_size = false;
  if (!findMode(full < 0)) return RESET_DEVICE_NOT_CREATED;
  if (res.x == old_res.x && res.y == old_res.y && _full == old_full) return RESET_OK;
  ResetResult r = reset();
  if (r == RESET_OK) Mouse.applyConfinement();
  return r;
}

static Str ModeFailure(CChar8* what, ResetResult r) { return (Str(what) += ResetResultName(r)); }

void DisplayClass::mode(Int w, Int h, Int full) {
  IntVec2 old_res = res;
  Bool old_full = _full;
  ResetResult r = modeTry(w, h, full);
  if (r == RESET_OK) return;
  ResetResult back = modeTry(old_res.x, old_res.y, old_full);
  if (back != RESET_OK)
    Exit((ModeFailure("Can't set new display mode: ", r) += ModeFailure("\nCan't set old display mode: ", back)));
}

void DisplayClass::resized(Int w, Int h, Int full) {
  ResetResult r = modeTry(w, h, full);
  if (r != RESET_OK) Exit(ModeFailure("Can't set display mode: ", r));
}

// A full screen asked for where one showed only by the size is one asked
// for from now on: a smaller size chosen later keeps it.
DisplayClass& DisplayClass::full(Bool full, Bool window_size) {
  if (!created()) {
    _full = full;
    _full_by_size = false;
  } else if (full != _full) {
    toggle(window_size);
  } else if (full) {
    _full_by_size = false;
  }
  return *this;
}

DisplayClass& DisplayClass::toggle(Bool window_size) {
  if (!created()) {
    _full = !_full;
    _full_by_size = false;
    return *this;
  }
  IntVec2 stored = Application.window_size;
  if (_full) {
    mode(stored.x, stored.y, 0);
  } else if (window_size) {
    mode(stored.x, stored.y, 1);
  } else {
    RectI full, work;
    IntVec2 max_normal, maximized;
    IntVec2 size = getMonitor(full, work, max_normal, maximized) ? Size(full) : res;
    mode(size.x, size.y, 1);
  }
  return *this;
}

DisplayClass& DisplayClass::sync(Bool on) {
  if (on == _sync) return *this;
  MutexLocker lock(DisplayLock);
  _sync = on;
  if (findMode()) {  // the buffer count follows it
    ResetResult r = reset();
    if (r != RESET_OK) Exit(ModeFailure("Can't set display mode: ", r));
  }
  return *this;
}

void DisplayClass::after(Bool changed) {
  if (LogInit) LogLine(u"Display.after");
  if (!_full && !Application.maximized) Application.window_size = res;
  if (_gamma != 0) {
    Flt g = _gamma;
    _gamma = 0;
    gamma(g);
  }
  aspectRatioEx(true, !changed);
}

Bool SetDisplayMode(Int reason) {
  DisplayClass& d = Display;
  Bool active = Application.active;
  if (d.full() && (reason == 2 || (reason == 1 && active))) {
    IntVec2 desktop = d.desktopSize();
    if (d.res.x != desktop.x || d.res.y != desktop.y) {
      if (!Gpu::desktopModeSet(d.res)) return false;
      d.displaySettingsChanged = true;
    }
  } else if (d.displaySettingsChanged) {
    if (!Gpu::desktopModeRestore()) return false;
    d.displaySettingsChanged = false;
  }
  return true;
}

/******************************************************************************/
// Presentation and gamma

Bool DisplayClass::present() {
  if (!created()) return true;
  Bool vsync = _sync && !VR.active();  // a head-mounted display presents through its own chain
  Bool ok = Gpu::present(vsync ? 1 : 0);
  if (vsync && !Gpu::presentWaits()) pace();
  return ok;
}

// Vertical sync asked for, but the present did not wait: the frame's end
// sleeps to the refresh rate (60 Hz when unknown) in its place. Deadlines
// follow each other by one period, so sleeping in whole milliseconds keeps
// the rate; a frame that comes late starts the count again.
void DisplayClass::pace() {
  Long period = 1000000000LL / (refreshRate > 0 ? refreshRate : 60), now = TimeClass::SystemClock();
  Long next = _pace_last + period;
  if (!_pace_last || now >= next) {
    _pace_last = now;
    return;
  }
  Time.wait(Int((next - now) / 1000000));
  _pace_last = next;
}

// Waits until the GPU is done, or ten seconds: a device that stops answering
// ends the wait instead of hanging the frame for good.
void DisplayClass::gpuSync() {
  if (!created()) return;
  Gpu::Fence* fence = Gpu::createFence();
  if (!fence) return;
  Gpu::wait(fence, 10000000000LL);
  Gpu::release(fence);
}

// Clears of the renderer's current targets. A viewport smaller than the
// colour target is filled by a draw, which neither the scissor nor blending
// may change.
void DisplayClass::clearCol(const Color& color) {
  Image* target = RendererSeam.cur[0];
  if (!target) return;
  if (viewActive.full) {
    if (Gpu::TargetView* rtv = ImageInfo(target).rtv) {
      MutexLocker lock(DisplayLock);
      Gpu::clear(rtv, color.asVec4());
    }
    return;
  }
  Bool clip = _clip_allowed;
  clipAllow(false);
  AlphaMode alpha = this->alpha(AlphaMode::Off);
  DrawSetCol(color.asVec4());
  this->alpha(alpha);
  clipAllow(clip);
}

void DisplayClass::clear(const Color& color) {
  clearCol(color);
  clearDepth();
}

void DisplayClass::clearDepth() {
  if (Gpu::DepthView* dsv = ImageInfo(RendererSeam.cur_ds).dsv) {
    MutexLocker lock(DisplayLock);
    Gpu::clear(dsv, Gpu::CLEAR_DEPTH, 1, 0);
  }
}

void DisplayClass::clearDS(Byte stencil) {
  ImageDrawInfo info = ImageInfo(RendererSeam.cur_ds);
  if (!info.dsv) return;
  MutexLocker lock(DisplayLock);
  Gpu::clear(info.dsv, Gpu::CLEAR_DEPTH | (info.stencil ? Gpu::CLEAR_STENCIL : 0u), 1, stencil);
}

// Both of Direct3D's ramps (the desktop's while windowed, the output's in
// full screen) are the window's one ramp here; a driver that refuses ramps
// (the offscreen one) keeps only the stored value.
DisplayClass& DisplayClass::gamma(Flt g) {
  if (Equal(g, _gamma)) return *this;
  _gamma = g;
  if (!created()) return *this;
  Flt x = g * -0.5f;
  Flt e = x >= 0 ? 1 + x : 1 / (1 - x);
  UShort ramp[3][256];
  auto fill = [&](Flt exponent) {
    for (Int c = 0; c < 3; c++)
      for (Int i = 0; i < 256; i++)
        ramp[c][i] = UShort(std::pow(gammaRampDesktop[c][i] / 65535.0f, exponent) * 65535 + 0.5f);
  };
  MutexLocker lock(DisplayLock);
  Bool windowed = swapDesc.windowed;
  if (windowed || gammaRampChanged || e != 1) {
    Flt e1 = windowed ? e : 1;  // full screen gives the desktop its own ramp back
    fill(e1);
    gammaRampChanged = Gpu::gammaSet(ramp) && e1 != 1;
  }
  if (!windowed) {
    fill(e);
    Gpu::gammaSet(ramp);
  }
  return *this;
}

/******************************************************************************/
// Shut

void DisplayClass::del() {
  if (Time.vsyncHook == VsyncHook) Time.vsyncHook = nullptr;
  Call(DisplayHook.guiRelease);
  MutexLocker lock(DisplayLock);
  fadeClear();  // its capture goes with the device
  gamma(0);
  VR.delDisplay();
  Call(DisplayHook.fontsShut);
  Call(DisplayHook.shutVtxInd);
  // Meshes make their packings' layouts on demand, whether or not the
  // start-up step ran: the cache goes with the device that made them, or
  // the next device would be handed layouts it refuses, and their meshes
  // would draw nothing.
  VertexFormats.del();
  DisplayState::del();
  Call(DisplayHook.mainShaderDel);
  Call(RendererSeam.del);
  // The palettes hold images of the cache, which goes next.
  for (Int slot = 0; slot < 2; slot++) setColorPalette(slot, nullptr);
  Call(DisplayHook.imagesDel);
  modes.clear();
  if (Gpu::window()) Gpu::setFullScreen(false);
  Gpu::swapChainDel();
  Gpu::del();
  canDraw = false;
}

/******************************************************************************/
// Frame seam and shader hooks

DefaultShaderHook DisplayClass::shaderCallback0() {
  MutexLocker lock(CallbackLock);
  return _default_shader;
}
ForwardShaderHook DisplayClass::shaderCallback1() {
  MutexLocker lock(CallbackLock);
  return _forward_shaders;
}
BlendLightShaderHook DisplayClass::shaderCallback2() {
  MutexLocker lock(CallbackLock);
  return _blend_light_shaders;
}
void DisplayClass::shaderCallbacks(DefaultShaderHook a, ForwardShaderHook b, BlendLightShaderHook c) {
  MutexLocker lock(CallbackLock);
  _default_shader = a;
  _forward_shaders = b;
  _blend_light_shaders = c;
}

void DisplayClass::setDesktopMode(Int type) { SetDisplayMode(type); }
void DisplayClass::swapChainFullScreen(Bool on) { Gpu::setFullScreen(on, res); }

void DisplayClass::fadeUpdate() { Call(DisplayHook.fadeUpdate); }
void DisplayClass::clearTargets() { Call(DisplayHook.clearTargets); }
Bool DisplayClass::measuresStages() { return RendererSeam.measuresStages && RendererSeam.measuresStages(); }
void DisplayClass::countPresent(Dbl seconds) {
  if (RendererSeam.countPresent) RendererSeam.countPresent(seconds);
}

} // namespace ZR
