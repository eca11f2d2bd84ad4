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
// The device is the GPU layer's: OpenGL 4.5 on the application's window
// (`Application.window`), or through EGL without a window (tests, tools).
// The back buffer is a texture that `present` shows upside down in the
// window; without a window presenting only flushes. The window's monitor,
// placement and stored size are the application's.
//
// The display is the application's `AppDisplay` once the program registers
// it. Later subsystems hook into start-up and shut through `DisplayHook`,
// the renderer through `RendererSeam`; a null hook is skipped.
//
// Sections: hooks | modes and results | DisplayClass | free functions

#include "app/application.h"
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
  void (*fadeUpdate)() = nullptr;
  void (*drawFade)() = nullptr;
  void (*clearTargets)() = nullptr;
  void (*resetViewport)() = nullptr;
  // Screen coordinates (window pixels, y down, and the 2D screen space).
  // Null: every screen position is 0, the scale 1, and the drawn area the
  // whole back buffer.
  Vec2 (*windowPixelToScreen)(const IntVec2& pixel) = nullptr;
  Vec2 (*screenToWindowPixel)(const Vec2& screen) = nullptr;
  Vec2 (*pixelToScreenSize)(const IntVec2& pixel) = nullptr;
  Flt (*scale)() = nullptr;
  RectI (*windowArea)() = nullptr;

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

using DefaultShaderHook = ShaderTech* (*)(Int pass, const ShaderMaterials* materials, UInt flags, Int lod, Bool allow);
using ForwardShaderHook = ForwardShaderSet* (*)(const ShaderMaterials* materials, UInt flags, Int lod, Bool allow);
using BlendLightShaderHook = BlendLightShaderSet* (*)(const ShaderMaterials* materials, UInt flags, Int lod, Bool allow);

/******************************************************************************/
// DisplayClass

class DisplayClass : public DisplayState, public FrameDisplay {
 public:
  DisplayClass();
  ~DisplayClass() override;

  Bool create() override;  // start-up; every failure is fatal
  void createDevice();     // device, modes, swap chain; fatal on failure
  void del() override;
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
  DisplayClass& toggle(Bool window_size = false) override;  // full screen <-> window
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

  // The rest of the application's frame seam.
  Bool fullScreen() override { return _full; }
  void fullScreen(Bool on) override { full(on); }
  IntVec2 resolution() override { return res; }
  void resolution(const IntVec2& size) override { modeTry(size.x, size.y, -1); }
  void resize(Int width, Int height, Int full) override { resized(width, height, full); }
  void setDesktopMode(Int type) override;
  Bool exclusiveFullScreen() override { return created() && !swapDesc.windowed; }
  void swapChainFullScreen(Bool on) override;
  void setFade(Flt seconds) override;
  void fadeUpdate() override;
  void drawFade() override;
  void clearTargets() override;
  void resetViewport() override;
  Bool measuresStages() override;
  void countPresent(Dbl seconds) override;
  Vec2 windowPixelToScreen(const IntVec2& pixel) override;
  Vec2 screenToWindowPixel(const Vec2& screen) override;
  Vec2 pixelToScreenSize(const IntVec2& pixel) override;
  Flt scale() override;
  RectI windowArea() override;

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

  // Settings the shader runtime reads (their setters, with clamps, come with
  // the display settings; a change of the first three remakes SamplerDefault).
  Byte texFilter = 8;         // 0 point-ish, 1 linear, 2+ anisotropic of that degree
  Bool texMipFilter = true;   // linear between mip levels
  Byte texMipMin = 0;         // smallest mip level sampled
  Flt texBias = 0.75f;        // SamplerLinearClampBias samples this many levels sharper
  Bool tesselation = false;   // techniques with hull and domain stages tessellate
  Bool fur = false;           // the fur set-up reloads the first fur image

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

// False once the global display is destroyed at exit: globals destroyed
// after it leave it alone.
Bool DisplayAlive();

/******************************************************************************/
// Free functions

// Adds sizes to a mode list kept sorted by width, then height, each size
// once (outputs and refresh rates repeat them).
void DisplayModesAdd(Memc<IntVec2>& modes, const IntVec2* sizes, Int n);

// Changes or restores the desktop resolution for a full screen shown as a
// window (APPF_DESKTOP_MODE). reason 2: start-up; 1: (de)activation.
Bool SetDisplayMode(Int reason);

} // namespace ZR
