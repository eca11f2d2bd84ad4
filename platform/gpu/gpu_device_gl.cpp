// The device: contexts (EGL surfaceless or the SDL window's), the lock that
// carries them, capabilities, counters, the swap chain and presentation,
// monitors and gamma, fences.
//
// Sections: entry points and failures | context and DisplayLock | create and
// del | swap chain and present | monitors and gamma | fences

#include <EGL/egl.h>
#include "core/global_order.h"
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <cstring>

#include "core/log.h"
#include "platform/gpu/gpu_gl.h"
#include "platform/os/os_sdl.h"

namespace ZR::Gpu {

GlApi gl;
Counters CallCounts;
UInt Generation = 1;
Bool DeviceCreated = false;
StateCache Cache ZR_GLOBAL(GpuState);

namespace {

struct DeviceRecord {
  Bool created = false;
  // EGL surfaceless, when there is no window.
  EGLDisplay egl_display = EGL_NO_DISPLAY;
  EGLContext egl_context = EGL_NO_CONTEXT;
  // The application's window and our context on it.
  OsWindow* os_window = nullptr;
  SDL_Window* window = nullptr;
  UInt creator = 0;  // the thread that made the context
  SDL_GLContext sdl_context = nullptr;
  Caps caps;
  Char8 error[512] = {};
  SwapChainDesc swap;
  Texture* back_buffer = nullptr;
  Int sync_interval = -1;  // as last given to the window
  Bool sync_waits = false;  // presents with that interval wait for the display's refresh
  Fence* frame = nullptr;  // marks the last frame presented
  Bool desktop_mode_changed = false;
};
DeviceRecord Dev ZR_GLOBAL(GpuState);
ZR_GLOBAL_MARK(GpuState);

}  // namespace

/******************************************************************************/
// Entry points and failures

Bool LoadGl(void* (*lookup)(CChar8* name)) {
  Bool ok = true;
#define ZR_GL_LOAD(kind, upper, name)                                             \
  gl.name.fn = reinterpret_cast<PFNGL##upper##PROC>(lookup("gl" #name));           \
  if (!gl.name.fn && ok) {                                                         \
    ok = false;                                                                    \
    SetError("OpenGL entry point gl" #name " is missing");                         \
  }
  ZR_GL_FUNCTIONS(ZR_GL_LOAD)
#undef ZR_GL_LOAD
  return ok;
}

void SetError(CChar8* what) {
  std::snprintf(Dev.error, sizeof(Dev.error), "%s", what);
  LogLine(Str("GPU: ") += what);
}

Bool CheckGl(CChar8* what) {
  GLenum first = gl.GetError();
  if (first == GL_NO_ERROR) return true;
  for (Int i = 0; i < 16 && gl.GetError() != GL_NO_ERROR; i++) {}  // one failure may queue several
  Char8 text[256];
  std::snprintf(text, sizeof(text), "%s failed (OpenGL error 0x%04X)", what, UInt(first));
  SetError(text);
  return false;
}

CChar8* lastError() { return Dev.error; }

ULong Counters::total() const {
  ULong n = 0;
  for (ULong c : calls) n += c;
  return n;
}

Counters Counters::operator-(const Counters& earlier) const {
  Counters d;
  for (Int i = 0; i < Int(Call::Num); i++) d.calls[i] = calls[i] - earlier.calls[i];
  d.skipped = skipped - earlier.skipped;
  return d;
}

Counters counters() {
  MutexLocker lock(DisplayLock);
  return CallCounts;
}

/******************************************************************************/
// Context and DisplayLock. The context follows the lock's outermost level:
// current on the holder's thread, released (and flushed) when the holder
// gives the lock up. Release is eager: EGL refuses a context that is current
// on another thread, so a thread may not keep it once the lock is gone.

// SDL keeps the current window and context in thread storage of its own,
// which it frees only for threads it started itself: any other thread that
// made our context current gives that storage back when it ends.
struct SdlThreadStorage {
  Bool used = false;
  ~SdlThreadStorage() {
    if (used) SDL_TLSCleanup();
  }
};
static thread_local SdlThreadStorage SdlThread;

static void MakeCurrent(Bool current) {
  if (Dev.window) {
    if (GetThreadId() != Dev.creator) SdlThread.used = true;
    SDL_GL_MakeCurrent(Dev.window, current ? Dev.sdl_context : nullptr);
  } else if (Dev.egl_context != EGL_NO_CONTEXT) {
    eglMakeCurrent(Dev.egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, current ? Dev.egl_context : EGL_NO_CONTEXT);
  }
  Count(Call::Context);
}

static void ContextHook(Bool taken) {
  if (Dev.created) MakeCurrent(taken);
}

/******************************************************************************/
// Create and del

static void* EglLookup(CChar8* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }
static void* SdlLookup(CChar8* name) { return SDL_GL_GetProcAddress(name); }

// The display is made once and never terminated: terminating it unloads the
// driver, whose leftovers the leak checker would then report.
static Bool EglDisplay() {
  if (Dev.egl_display != EGL_NO_DISPLAY) return true;
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get_platform_display) return false;
  EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return false;
  EGLint major, minor;
  if (!eglInitialize(display, &major, &minor)) return false;
  Dev.egl_display = display;
  return true;
}

static EGLContext EglContext(Bool core_45) {
  if (!eglBindAPI(EGL_OPENGL_API)) return EGL_NO_CONTEXT;
  const EGLint core[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                         EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  const EGLint any[] = {EGL_NONE};
  return eglCreateContext(Dev.egl_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, core_45 ? core : any);
}

// The window's GL library stays loaded for the process: one reference of
// our own, given back only by the window system's end (OsEnd).
static Bool SdlLibrary() {
  static Bool loaded = SDL_GL_LoadLibrary(nullptr) == 0;
  return loaded;
}

static SDL_GLContext SdlContext(Bool core_45) {
  SDL_GL_ResetAttributes();
  if (core_45) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  }
  return SDL_GL_CreateContext(Dev.window);
}

static Int GetInt(GLenum what) {
  GLint v = 0;
  gl.GetIntegerv(what, &v);
  return v;
}

static Bool HasExtension(CChar8* name) {
  Int n = GetInt(GL_NUM_EXTENSIONS);
  for (Int i = 0; i < n; i++) {
    auto e = reinterpret_cast<CChar8*>(gl.GetStringi(GL_EXTENSIONS, i));
    if (e && !std::strcmp(e, name)) return true;
  }
  return false;
}

static void ReadCaps() {
  Caps& c = Dev.caps;
  c = Caps();
  c.renderer = reinterpret_cast<CChar8*>(gl.GetString(GL_RENDERER));
  c.vendor = reinterpret_cast<CChar8*>(gl.GetString(GL_VENDOR));
  c.version = reinterpret_cast<CChar8*>(gl.GetString(GL_VERSION));
  // Mesa's CPU rasterisers name themselves in the renderer string; it is
  // read here once, and only the flag is used from then on.
  CChar8* r = c.renderer();
  c.software = std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe") || std::strstr(r, "swrast") ||
               std::strstr(r, "Software Rasterizer");
  c.max_tex_size = GetInt(GL_MAX_TEXTURE_SIZE);
  c.max_tex_3d_size = GetInt(GL_MAX_3D_TEXTURE_SIZE);
  c.max_cube_size = GetInt(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
  c.max_samples = Min(GetInt(GL_MAX_SAMPLES), GetInt(GL_MAX_COLOR_TEXTURE_SAMPLES), GetInt(GL_MAX_DEPTH_TEXTURE_SAMPLES));
  c.max_render_targets = Min(Min(GetInt(GL_MAX_DRAW_BUFFERS), GetInt(GL_MAX_COLOR_ATTACHMENTS)), MaxTargets);
  if (HasExtension("GL_ARB_texture_filter_anisotropic") || HasExtension("GL_EXT_texture_filter_anisotropic")) {
    Flt a = 1;
    gl.GetFloatv(0x84FF /* GL_MAX_TEXTURE_MAX_ANISOTROPY */, &a);
    c.max_anisotropy = Max(1, Int(a));
  }
  c.max_uniform_bindings = Min(GetInt(GL_MAX_UNIFORM_BUFFER_BINDINGS), MaxUniformBindings);
  c.max_uniform_blocks = Min(GetInt(GL_MAX_VERTEX_UNIFORM_BLOCKS), GetInt(GL_MAX_TESS_CONTROL_UNIFORM_BLOCKS),
                             Min(GetInt(GL_MAX_TESS_EVALUATION_UNIFORM_BLOCKS), GetInt(GL_MAX_FRAGMENT_UNIFORM_BLOCKS)));
  c.max_uniform_size = GetInt(GL_MAX_UNIFORM_BLOCK_SIZE);
  c.max_texture_units = Min(GetInt(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), MaxUnits);
  c.max_stage_units = Min(GetInt(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS), GetInt(GL_MAX_TESS_CONTROL_TEXTURE_IMAGE_UNITS),
                          Min(GetInt(GL_MAX_TESS_EVALUATION_TEXTURE_IMAGE_UNITS), GetInt(GL_MAX_TEXTURE_IMAGE_UNITS)));
  // The present blits the back buffer (linear values) to the window with
  // sRGB writes on: a window framebuffer that is sRGB-capable encodes them.
  if (Dev.window) {
    GLint encoding = GL_LINEAR;
    gl.GetNamedFramebufferAttachmentParameteriv(0, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
    c.present_srgb = encoding == GL_SRGB;
  }
}

Bool BlockFormatsSupported() { return HasExtension("GL_EXT_texture_compression_s3tc"); }

static void DestroyContext() {
  if (Dev.window) {
    if (Dev.sdl_context) {
      SDL_GL_MakeCurrent(Dev.window, nullptr);
      SDL_GL_DeleteContext(Dev.sdl_context);
    }
  } else if (Dev.egl_context != EGL_NO_CONTEXT) {
    eglMakeCurrent(Dev.egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(Dev.egl_display, Dev.egl_context);
  }
  Dev.sdl_context = nullptr;
  Dev.egl_context = EGL_NO_CONTEXT;
  Dev.window = nullptr;
  Dev.os_window = nullptr;
}

// Tries a 4.5 core context, then any context to tell an old driver from none.
static DeviceResult MakeContext(OsWindow* window) {
  Dev.creator = GetThreadId();
  Dev.os_window = window;
  Dev.window = OsSdlWindow(window);
  if (Dev.window) {
    // The GL library, and SDL's video part that records it, stay for the
    // process: unloading them leaves the driver's blocks to the leak checker.
    OsKeepVideo();
    if (!SdlLibrary()) return DeviceResult::NoDevice;
    Dev.sdl_context = SdlContext(true);
    if (Dev.sdl_context) return LoadGl(SdlLookup) ? DeviceResult::Ok : DeviceResult::TooOld;
    SDL_GLContext any = SdlContext(false);
    if (!any) return DeviceResult::NoDevice;
    SDL_GL_MakeCurrent(Dev.window, nullptr);
    SDL_GL_DeleteContext(any);
    return DeviceResult::TooOld;
  }
  if (!EglDisplay()) return DeviceResult::NoDevice;
  Dev.egl_context = EglContext(true);
  if (Dev.egl_context != EGL_NO_CONTEXT) {
    if (!eglMakeCurrent(Dev.egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, Dev.egl_context)) return DeviceResult::NoDevice;
    return LoadGl(EglLookup) ? DeviceResult::Ok : DeviceResult::TooOld;
  }
  EGLContext any = EglContext(false);
  if (any == EGL_NO_CONTEXT) return DeviceResult::NoDevice;
  eglDestroyContext(Dev.egl_display, any);
  return DeviceResult::TooOld;
}

DeviceResult create(const DeviceDesc& desc) {
  MutexLocker lock(DisplayLock);
  del();
  Dev.error[0] = 0;
  DeviceResult result = MakeContext(desc.window);
  if (result != DeviceResult::Ok) {
    if (!Dev.error[0])
      SetError(result == DeviceResult::TooOld ? "OpenGL 4.5 core is not available" : "No OpenGL device");
    DestroyContext();
    return result;
  }
  Count(Call::Context);
  Dev.created = DeviceCreated = true;
  Generation++;
  ReadCaps();
  InitFormats();
  ResetCache();
  DisplayLock.outerHook(ContextHook);
  return DeviceResult::Ok;
}

void del() {
  MutexLocker lock(DisplayLock);
  if (!Dev.created) return;
  swapChainDel();
  // The cache's own objects; everything the engine made dies with the context.
  for (Int i = 0; i < Cache.fbo_count; i++) gl.DeleteFramebuffers(1, &Cache.fbos[i].fbo);
  gl.DeleteFramebuffers(2, Cache.blit_fbo);
  gl.DeleteVertexArrays(1, &Cache.empty.vao);
  Cache = StateCache();
  DisplayLock.outerHook(nullptr);
  DestroyContext();
  Dev.created = DeviceCreated = false;
  Generation++;
}

Bool created() { return Dev.created; }
const Caps& caps() { return Dev.caps; }
OsWindow* window() { return Dev.os_window; }

void flush() {
  MutexLocker lock(DisplayLock);
  if (Dev.created) gl.Flush();
}

/******************************************************************************/
// Swap chain and present

static Bool MakeBackBuffer(const SwapChainDesc& desc) {
  TextureDesc t;
  t.width = Max(1, desc.size.x);
  t.height = Max(1, desc.size.y);
  t.format = Format::R8G8B8A8_UNORM;
  t.bind = BIND_SHADER_RESOURCE | BIND_RENDER_TARGET;
  Texture* texture = createTexture(t);
  if (!texture) return false;
  if (Dev.back_buffer) ReleaseTexture(Dev.back_buffer);
  Dev.back_buffer = texture;
  Dev.swap = desc;
  return true;
}

Bool swapChainCreate(const SwapChainDesc& desc) {
  MutexLocker lock(DisplayLock);
  if (!Dev.created) return false;
  swapChainDel();
  return MakeBackBuffer(desc);
}

Bool swapChainResize(const SwapChainDesc& desc) {
  MutexLocker lock(DisplayLock);
  if (!Dev.created || !Dev.back_buffer) return false;
  if (desc.size.x == Dev.swap.size.x && desc.size.y == Dev.swap.size.y) {
    Dev.swap = desc;
    return true;
  }
  return MakeBackBuffer(desc);
}

void swapChainDel() {
  MutexLocker lock(DisplayLock);
  release(Dev.frame);
  if (Dev.back_buffer) ReleaseTexture(Dev.back_buffer);
  Dev.back_buffer = nullptr;
  Dev.swap = SwapChainDesc();
}

const SwapChainDesc& swapChain() { return Dev.swap; }

Bool presentWaits() { return Dev.window && Dev.sync_interval > 0 && Dev.sync_waits; }

Texture* backBuffer() {
  MutexLocker lock(DisplayLock);
  if (Dev.back_buffer) addRef(Dev.back_buffer);
  return Dev.back_buffer;
}

Bool present(Int sync_interval) {
  MutexLocker lock(DisplayLock);
  if (!Dev.created) return false;
  if (!Dev.window || !Dev.back_buffer) {
    gl.Flush();
    return true;
  }
  // The frame before must be done; a GPU that never finishes it costs ten
  // seconds here, not the program.
  if (Dev.frame) {
    wait(Dev.frame, 10000000000LL);
    release(Dev.frame);
  }
  if (sync_interval != Dev.sync_interval) {
    Count(Call::Window);
    // Drivers that refuse keep their own pacing; the offscreen one accepts
    // the interval and never waits.
    Bool accepted = SDL_GL_SetSwapInterval(sync_interval) == 0;
    CChar8* driver = SDL_GetCurrentVideoDriver();
    Dev.sync_waits = sync_interval > 0 && accepted && !(driver && !std::strcmp(driver, "offscreen"));
    Dev.sync_interval = sync_interval;
  }
  Int w = 0, h = 0;
  SDL_GL_GetDrawableSize(Dev.window, &w, &h);
  Count(Call::Window);
  {
    RawWrites raw;
    gl.NamedFramebufferTexture(Cache.blit_fbo[0], GL_COLOR_ATTACHMENT0, Dev.back_buffer->name, 0);
    gl.NamedFramebufferReadBuffer(Cache.blit_fbo[0], GL_COLOR_ATTACHMENT0);
    // Texture rows run top down, the window's bottom up: blit mirrored.
    const TextureDesc& d = Dev.back_buffer->desc;
    gl.BlitNamedFramebuffer(Cache.blit_fbo[0], 0, 0, 0, d.width, d.height, 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                            (w == d.width && h == d.height) ? GL_NEAREST : GL_LINEAR);
    gl.NamedFramebufferTexture(Cache.blit_fbo[0], GL_COLOR_ATTACHMENT0, 0, 0);
  }
  SDL_GL_SwapWindow(Dev.window);
  Count(Call::Window);
  Dev.frame = createFence();
  return true;
}

/******************************************************************************/
// Monitors and gamma

static Bool VideoStarted() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

Int outputs() {
  if (!VideoStarted()) return 0;
  Count(Call::Window);
  return Max(0, SDL_GetNumVideoDisplays());
}

IntVec2 desktopSize(Int output) {
  if (!VideoStarted()) return IntVec2(0, 0);
  SDL_DisplayMode mode;
  Count(Call::Window);
  if (SDL_GetDesktopDisplayMode(output, &mode)) return IntVec2(0, 0);
  return IntVec2(mode.w, mode.h);
}

Int outputModes(Int output, IntVec2* sizes, Int max) {
  if (!VideoStarted()) return -1;
  Count(Call::Window);
  Int n = SDL_GetNumDisplayModes(output);
  if (n < 0) return -1;
  Int k = 0;
  for (Int i = 0; i < n && k < max; i++) {
    SDL_DisplayMode mode;
    Count(Call::Window);
    if (SDL_GetDisplayMode(output, i, &mode)) continue;
    // A driver without real modes (the offscreen one) lists one of 0x0.
    sizes[k++] = (mode.w > 0 && mode.h > 0) ? IntVec2(mode.w, mode.h) : desktopSize(output);
  }
  return k;
}

Bool setFullScreen(Bool full, IntVec2 size) {
  MutexLocker lock(DisplayLock);
  if (!Dev.window) return false;
  if (full && size.x > 0 && size.y > 0) {
    SDL_DisplayMode want{}, got{};
    want.w = size.x;
    want.h = size.y;
    Count(Call::Window, 3);
    Int display = SDL_GetWindowDisplayIndex(Dev.window);
    if (display >= 0 && SDL_GetClosestDisplayMode(display, &want, &got)) SDL_SetWindowDisplayMode(Dev.window, &got);
  }
  Count(Call::Window);
  Bool ok = SDL_SetWindowFullscreen(Dev.window, full ? SDL_WINDOW_FULLSCREEN : 0) == 0;
  if (ok && full) OsSdlFillMonitor(Dev.window);
  return ok;
}

IntVec2 fullScreenSize() {
  MutexLocker lock(DisplayLock);
  if (!Dev.window) return IntVec2(0, 0);
  SDL_DisplayMode mode;
  Count(Call::Window);
  if (SDL_GetWindowDisplayMode(Dev.window, &mode)) return IntVec2(0, 0);
  if (mode.w > 0 && mode.h > 0) return IntVec2(mode.w, mode.h);
  return desktopSize(Max(0, SDL_GetWindowDisplayIndex(Dev.window)));
}

Bool desktopModeSet(IntVec2 size) {
  MutexLocker lock(DisplayLock);
  if (!Dev.window) return false;
  SDL_DisplayMode want{}, got{};
  want.w = size.x;
  want.h = size.y;
  Count(Call::Window, 3);
  Int display = SDL_GetWindowDisplayIndex(Dev.window);
  if (display < 0 || !SDL_GetClosestDisplayMode(display, &want, &got)) return false;
  if (SDL_SetWindowDisplayMode(Dev.window, &got)) return false;
  Count(Call::Window);
  if (SDL_SetWindowFullscreen(Dev.window, SDL_WINDOW_FULLSCREEN)) return false;
  Dev.desktop_mode_changed = true;
  return true;
}

Bool desktopModeRestore() {
  MutexLocker lock(DisplayLock);
  if (!Dev.window) return false;
  Count(Call::Window);
  Bool ok = SDL_SetWindowFullscreen(Dev.window, 0) == 0;
  if (ok) Dev.desktop_mode_changed = false;
  return ok;
}

Bool gammaGet(UShort ramp[3][256]) {
  MutexLocker lock(DisplayLock);
  if (!Dev.window) return false;
  Count(Call::Window);
  return SDL_GetWindowGammaRamp(Dev.window, ramp[0], ramp[1], ramp[2]) == 0;
}

Bool gammaSet(const UShort ramp[3][256]) {
  MutexLocker lock(DisplayLock);
  if (!Dev.window) return false;
  Count(Call::Window);
  return SDL_SetWindowGammaRamp(Dev.window, ramp[0], ramp[1], ramp[2]) == 0;
}

/******************************************************************************/
// Fences

Fence* createFence() {
  MutexLocker lock(DisplayLock);
  if (!Dev.created) return nullptr;
  GLsync sync = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (!sync) {
    CheckGl("Fence creation");
    return nullptr;
  }
  return new Fence{Generation, sync};
}

FenceStatus wait(Fence* fence, Long timeout_ns) {
  MutexLocker lock(DisplayLock);
  if (!fence || !Live(fence->gen)) return FenceStatus::Failed;
  GLenum r = gl.ClientWaitSync(fence->sync, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(Max<Long>(0, timeout_ns)));
  if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) return FenceStatus::Signaled;
  if (r == GL_TIMEOUT_EXPIRED) return FenceStatus::Timeout;
  return FenceStatus::Failed;
}

void release(Fence*& fence) {
  if (!fence) return;
  MutexLocker lock(DisplayLock);
  if (Live(fence->gen)) gl.DeleteSync(fence->sync);
  delete fence;
  fence = nullptr;
}

} // namespace ZR::Gpu
