#pragma once
// The display: the GPU device, its modes, presentation, gamma and shut.
//
// One global `Display` (class `DisplayClass`) starts the device once
// (`create`, from the application's init once the window exists), lists the
// display modes, switches between full screen and window, rebuilds the swap
// chain after a mode change (`reset`), presents frames, waits for the GPU,
// applies the gamma ramp and releases everything at shut. `DisplayLock`
// (core) guards every use of the device; whoever holds it has the GPU
// context current.
//
// The device is the GPU layer's: OpenGL 4.5 through EGL when there is no
// window, through the SDL window's context when the application shell hands
// one over (`DisplayHost`). The back buffer is a texture that `present`
// shows upside down in the window; without a window presenting only flushes.
//
// Later subsystems hook into start-up and shut through `DisplayHook`, the
// renderer through `RendererSeam`; a null hook is skipped.
//
// Sections: hooks | modes and results | DisplayClass | free functions

#include "app/present.h"
#include "core/mem_c.h"
#include "core/str.h"
#include "core/thread.h"
#include "graphics/display_state.h"
#include "math/rect.h"
#include "math/vec.h"
#include "platform/gpu/gpu.h"

namespace ZR {

struct ShaderTech;
struct ShaderMaterials;
struct ForwardShaderSet;
struct BlendLightShaderSet;

/******************************************************************************/
// Hooks

// What the display needs of the application's window; the application shell
// fills it. Without it there is no window: the device is headless and no
// monitor is known.
enum class WindowStyle : Byte { Normal, Maximized, FullScreen };

struct DisplayWindowData {  // the application's window fields that the display reads and writes
  IntVec2 position{0x7FFFFFFF, 0x7FFFFFFF};  // stored window position; 0x7FFFFFFF: not set
  IntVec2 size{0, 0};                        // stored window size (client pixels)
  Int align_x = -1;                          // placement in the work area: -1 left, 0 centre, 1 right
  Int align_y = 1;                           // 1 top, 0 centre, -1 bottom
  RectI normal_frame{0, 0, 0, 0};            // border offsets of a normal window (left, top negative)
  RectI maximized_frame{0, 0, 0, 0};         // and of a maximized one
};

struct DisplayHostHooks {
  Ptr (*window)() = nullptr;  // the main window (SDL, made with its OpenGL flag); null: none
  // The monitor that holds the window: its rectangle and work area, and the
  // largest client sizes of a normal and of a maximized window. False: none known.
  Bool (*getMonitor)(RectI& full, RectI& work, IntVec2& max_normal_client, IntVec2& maximized_client) = nullptr;
  Bool (*active)() = nullptr;     // the application is active (null: it is)
  Bool (*maximized)() = nullptr;  // the window is maximized (null: it is not)
  DisplayWindowData* data = nullptr;
  // Places the window: style, then the window rectangle (frames included);
  // topmost for full screen, activating only then.
  void (*place)(WindowStyle style, const RectI& rect, Bool topmost) = nullptr;
  void (*mouseClip)() = nullptr;  // the mouse refreshes its confinement after a mode change
};
extern DisplayHostHooks DisplayHost;

// The steps of later subsystems inside the display's start-up and shut, in
// the order they run (the display's own steps are noted between them), and
// the services they lend while it runs.
struct DisplayHooks {
  // create: device, desktop gamma ramp, caps, then
  void (*initSamplers)() = nullptr;     // the sampler set
  // DisplayState::create (which first calls resetBindCaches) and restore (which
  // calls restoreSamplers first and restoreImages last), then
  void (*mainShader)() = nullptr;       // the main shader and its matrices
  // the renderer's render targets (RendererSeam.rtCreate), then
  void (*initVtxInd)() = nullptr;       // fixed vertex formats, shared index buffers, batcher buffers
  // the renderer's create (RendererSeam.create), then
  void (*palette)() = nullptr;          // colour palette 0
  // the head-mounted display, Display.after(false), then
  void (*guiCreate)() = nullptr;
  void (*applySettings)() = nullptr;    // stored settings re-applied through their setters
  void (*objectMatrix)() = nullptr;     // shader object matrix identity, angular velocity zero

  // del, in order: guiRelease (before the lock), then under the lock gamma 0,
  // the head-mounted display, then
  void (*guiRelease)() = nullptr;
  void (*fontsShut)() = nullptr;
  void (*shutVtxInd)() = nullptr;
  // DisplayState::del, then
  void (*mainShaderDel)() = nullptr;
  // the renderer's shut (RendererSeam.del), then
  void (*imagesDel)() = nullptr;        // every image of the image cache

  // Services of the shader runtime to the display state.
  void (*resetBindCaches)() = nullptr;
  void (*restoreSamplers)() = nullptr;        // the sampler of every stage's slots
  void (*restoreImages)() = nullptr;          // the current technique's pixel images
  void (*pixelSampler0)(Bool clamp) = nullptr;  // slot 0 of the pixel stage: clamping or default sampler
  void (*clipPlane)(const Vec4& plane) = nullptr;  // the "ClipPlane" parameter

  // Settings and screen: the aspect computation (forced; notifying only when
  // changed), the eye-adaptation reset, the screen fade and the viewport.
  void (*aspect)(Bool changed) = nullptr;
  void (*resetEyeAdaptation)() = nullptr;
  void (*setFade)(Flt seconds) = nullptr;
  void (*drawFade)() = nullptr;
  void (*clearTargets)() = nullptr;
  void (*resetViewport)() = nullptr;

  // Physics steps at the refresh rate when its own rate is automatic.
  void (*refreshRate)(Int hz) = nullptr;
};
extern DisplayHooks DisplayHook;

/******************************************************************************/
// Modes and results

enum ResetResult : Byte {
  RESET_OK,
  RESET_DEVICE_NOT_CREATED,    // no device, or no valid mode
  RESET_CUSTOM_LOST_FAILED,    // lostCallback returned false
  RESET_CUSTOM_RESET_FAILED,   // resetCallback returned false
  RESET_DEVICE_RESET_FAILED,   // the window or the swap chain refused
  RESET_RENDER_TARGET_FAILED,  // the renderer could not make its render targets
};
CChar8* ResetResultName(ResetResult result);

enum : UInt {  // application flags the display reads
  APPF_DESKTOP_MODE = 0x2000,         // full screen as a topmost borderless window over a changed desktop mode
  APPF_MULTI_THREADED_DEVICE = 0x8000,
  APPF_SOFTWARE_DEVICE = 0x100000,    // the CPU rasteriser is allowed (machines without a GPU)
};

using DefaultShaderHook = ShaderTech* (*)(Int pass, const ShaderMaterials* materials, UInt flags, Int lod, Bool allow);
using ForwardShaderHook = ForwardShaderSet* (*)(const ShaderMaterials* materials, UInt flags, Int lod, Bool allow);
using BlendLightShaderHook = BlendLightShaderSet* (*)(const ShaderMaterials* materials, UInt flags, Int lod, Bool allow);

/******************************************************************************/
// DisplayClass

class DisplayClass : public DisplayState, public FrameDisplay {
 public:
  DisplayClass();
  ~DisplayClass() override;

  Bool create();        // start-up; every failure is fatal
  void createDevice();  // device, modes, swap chain; fatal on failure
  void del();
  Bool created() override;
  Bool factoryCreated() { return created(); }  // the device and its outputs come as one
  void getCaps();
  void after(Bool changed);
  Bool findMode();
  ResetResult reset();
  // Resolution and full screen: w or h <= 0 and full < 0 keep the current value.
  ResetResult modeTry(Int w = -1, Int h = -1, Int full = -1);
  void mode(Int w = -1, Int h = -1, Int full = -1);     // falls back to the old mode; fatal when that fails too
  void resized(Int w = -1, Int h = -1, Int full = -1);  // a size the window reported; fatal on failure
  DisplayClass& full(Bool full, Bool window_size = false);
  DisplayClass& toggle(Bool window_size = false);
  DisplayClass& sync(Bool on);
  DisplayClass& gamma(Flt g);
  Bool present() override;
  void gpuSync() override;
  IntVec2 desktopSize();

  Bool full() const { return _full; }
  Bool sync() const { return _sync; }
  Flt gamma() const { return _gamma; }

  DefaultShaderHook shaderCallback0();
  ForwardShaderHook shaderCallback1();
  BlendLightShaderHook shaderCallback2();
  void shaderCallbacks(DefaultShaderHook a, ForwardShaderHook b, BlendLightShaderHook c);

  // FrameDisplay, for the application's frame.
  Bool fullScreen() override { return _full; }
  void setFade(Flt seconds) override;
  void drawFade() override;
  void clearTargets() override;
  void resetViewport() override;
  Bool measuresStages() override;
  void countPresent(Dbl seconds) override;

  IntVec2 res{0, 0};        // window client size: the back buffer's size
  IntVec2 renderRes{1, 1};  // size of the 3D render targets: res scaled by density
  Byte density = 127;       // render resolution factor (density + 1) / 128
  Int maxTexSize = 0;
  Int refreshWanted = 0;    // refresh rate asked for in full screen; 0: any
  Int refreshRate = 0;      // of the swap chain, 0 when unknown
  Memc<IntVec2> modes;      // unique sizes of the outputs' modes, by width, then height
  Str adapterName;
  Int shaderModel = 0;
  Byte maxRenderTargets = 0;
  Byte maxAnisotropy = 0;
  Bool levelNineLimits[4] = {};
  Byte samples = 1;
  Bool softwareDevice = false;
  Bool canDraw = false;
  Bool resetting = false;
  UShort gammaRampDesktop[3][256] = {};
  Bool gammaRampChanged = false;
  Bool displaySettingsChanged = false;
  Bool (*lostCallback)() = nullptr;
  Bool (*resetCallback)() = nullptr;
  Mutex CallbackLock;
  Gpu::SwapChainDesc swapDesc;  // kept between calls: findMode fills it, reset reads it

  void renderResUpdate();  // renderRes from res and density, lowering density past maxTexSize

 private:
  Bool getMonitor(RectI& full, RectI& work, IntVec2& max_normal, IntVec2& maximized);
  void placeWindow();
  void listModes();

  Bool _full = false;
  Bool _sync = true;
  Flt _gamma = 0;
  DefaultShaderHook _default_shader = nullptr;
  ForwardShaderHook _forward_shaders = nullptr;
  BlendLightShaderHook _blend_light_shaders = nullptr;
};

extern DisplayClass Display;

/******************************************************************************/
// Free functions

// Adds sizes to a mode list kept sorted by width, then height, each size
// once (outputs and refresh rates repeat them).
void DisplayModesAdd(Memc<IntVec2>& modes, const IntVec2* sizes, Int n);

// Changes or restores the desktop resolution for a full screen shown as a
// window (APPF_DESKTOP_MODE). reason 2: start-up; 1: (de)activation.
Bool SetDisplayMode(Int reason);

} // namespace ZR
