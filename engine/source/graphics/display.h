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
#include "core/util.h"
#include "graphics/display_state.h"
#include "graphics/display_viewport.h"
#include "math/rect.h"
#include "math/vec.h"
#include "platform/gpu/gpu.h"

namespace ZR {

class Image;
class Material;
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
  // the stored settings applied again, then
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

  // The display's images, kept by the image library (it fills these when it
  // starts): colour palette 0 at start-up and the palettes, the screen fade
  // (its capture of the back buffer and its draw), and the eye-adaptation
  // reset, which fills the renderer's luminance targets with a value.
  void (*setColorPalette)(Int slot, const Image* image) = nullptr;
  void (*setFade)(Flt seconds, Bool previous_frame) = nullptr;
  void (*fadeUpdate)() = nullptr;
  void (*fadeDraw)() = nullptr;
  void (*fadeClear)() = nullptr;
  void (*resetEyeAdaptation)(Flt value) = nullptr;
  void (*clearTargets)() = nullptr;
  // Settings that reach other subsystems: the GUI told the screen's old
  // half size after the aspect changed, and the techniques of every mesh,
  // cloth mesh and world object chosen again (`Display::setShader`).
  void (*guiScreenChanged)(const Vec2& old_half_size) = nullptr;
  void (*meshesSetShader)() = nullptr;
  void (*clothMeshesSetShader)() = nullptr;
  void (*worldSetShader)() = nullptr;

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
  // The mode for res and the full-screen state, in the swap chain's
  // description. full_by_size: a window that covers the monitor is shown
  // full screen (at start, and when a size is chosen with the full screen
  // unchanged); a window asked for as one stays a window at any size.
  Bool findMode(Bool full_by_size = false);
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
  void setFade(Flt seconds) override { setFade(seconds, false); }
  void fadeUpdate() override;
  void drawFade() override { fadeDraw(); }
  void clearTargets() override;
  void resetViewport() override { viewReset(); }
  Bool measuresStages() override;
  void countPresent(Dbl seconds) override;
  Vec2 windowPixelToScreen(const IntVec2& pixel) override;
  Vec2 screenToWindowPixel(const Vec2& screen) override;
  Vec2 pixelToScreenSize(const IntVec2& pixel) override;
  Flt scale() override { return _screen_scale; }
  RectI windowArea() override { return RectI(0, 0, res.x, res.y); }

  // Clears of the renderer's current targets: the colour target (through
  // "SetCol" over the active viewport when that covers only part of it), the
  // depth to 1, and the stencil where the depth target has one. Nothing
  // without a current target of that kind.
  void clearCol(const Color& color);
  void clear(const Color& color);
  void clearDepth();
  void clearDS(Byte stencil);

  IntVec2 res{0, 0};        // window client size: the back buffer's size
  IntVec2 renderRes{1, 1};  // size of the 3D render targets: res scaled by density
  Int maxTexSize = 0;
  Int refreshWanted = 0;    // refresh rate asked for in full screen; 0: any
  Int refreshRate = 0;      // of the swap chain, 0 when unknown
  Memc<IntVec2> modes;      // unique sizes of the outputs' modes, by width, then height
  Str adapterName;
  Int shaderModel = 0;
  Byte maxRenderTargets = 0;
  Byte maxAnisotropy = 0;
  Bool levelNineLimits[4] = {};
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

  /****************************************************************************/
  // Settings (display_settings.cpp). Each setter clamps, stores and, where
  // the setting lives in the shaders, sets the main shader's parameter of
  // the same name (skipped while no loaded shader file declares it). Before
  // the device exists they only store; create sends every shader value once
  // more (applySettings).

  void applySettings();

  DisplayClass& ambientColor(const Vec& color);  // "AmbColor", each channel 0..2
  DisplayClass& ambientColor(Flt grey) { return ambientColor(Vec(grey, grey, grey)); }
  DisplayClass& ambientContrast(Flt contrast);   // "AmbContrast", >= 0
  DisplayClass& ambientRange(const Vec2& range); // "AmbRange", each >= 0.01
  DisplayClass& ambientScale(Flt scale);         // "AmbScale", >= 0.05
  DisplayClass& ambientBias(Flt bias);           // "AmbBias", 0..1
  DisplayClass& bloomOriginal(Flt weight);       // "BloomOriginal", >= 0
  DisplayClass& bloomScale(Flt scale);           // "BloomScale" and "BloomCut" (cut x scale), >= 0
  DisplayClass& bloomCut(Flt cut);               // "BloomCut" (cut x scale), >= 0
  DisplayClass& bloomContrast(Flt contrast);     // "BloomContrast" (c, 0.5 - c / 2) of the value given; stored >= 0
  DisplayClass& bloomBlurs(Byte blurs);          // 1..4 blur passes
  DisplayClass& bloomHalf(Bool on);              // bloom buffers at half size (else a quarter)
  DisplayClass& bloomExtraPass(Bool on);         // one more pair of passes before the blurs
  DisplayClass& motionScale(Flt scale);          // "MotionScale_2" (scale / 2), >= 0
  DisplayClass& dofPower(Flt power);             // "DofPower", 0..1
  DisplayClass& dofFocus(Flt z);                 // "DofZ", >= 0
  DisplayClass& dofRange(Flt range);             // "DofRange" (at least 0.000035), stored >= 0
  DisplayClass& dofMode(Int mode);               // 0 off, 1..2
  DisplayClass& dofLevel(Byte level);            // 1..4
  DisplayClass& hdrExposure(Flt exposure);       // "HdrExposure", >= 0
  DisplayClass& hdrContrast(Flt contrast);       // "HdrContrast" (1 / contrast), >= 0.000035
  DisplayClass& hdrMaxDark(Flt dark);            // "HdrMaxDark", >= 0
  DisplayClass& hdrMaxBright(Flt bright);        // "HdrMaxBright", >= 0
  DisplayClass& eyeAdaptation(Bool on);
  DisplayClass& resetEyeAdaptation(Flt value = 1);  // the renderer's luminance targets filled with value (>= 0)
  UInt eyeAdaptationResets = 0;                     // how many times they were filled
  DisplayClass& tesselationDensity(Flt density);    // "TesselationDensity", >= 0.0002
  DisplayClass& tesselation(Bool on);
  DisplayClass& grassRange(Flt range);           // "GrassRangeMulAdd": grass fades out from 80 % of it
  DisplayClass& grassDensity(Flt density);       // 0..1
  DisplayClass& maxLights(Byte lights);          // lights kept after sorting, 0: all
  DisplayClass& shadowMode(Int mode);            // 0..2; 0 while the renderer has no shadow map
  DisplayClass& shadowMapSplits(Byte splits);    // directional shadow cascades asked for (6)
  DisplayClass& edgeDetect(Int mode);            // the edge post effect, 0 off, 1..2
  DisplayClass& eyeDistance(Flt distance);       // stereo eye separation
  // Texture filtering: 0 point-ish, 1 linear, 2+ anisotropic of that degree
  // (at most the device's); mip filtering; the smallest level sampled; and
  // how many levels sharper SamplerLinearClampBias samples.
  DisplayClass& texFilter(Byte filter);
  DisplayClass& texMipFilter(Bool on);
  DisplayClass& texMipMin(Byte level);
  DisplayClass& texBias(Flt bias);
  // Render resolution: the factor as a Flt (1 = the window's size), whose
  // byte is round(f x 128 - 1), 0..255; a change remakes the renderer's
  // targets. The byte form only recomputes renderRes.
  DisplayClass& density(Flt factor);
  DisplayClass& densityByte(Byte density);
  DisplayClass& samples(Byte samples);  // 1, or 4 where the device and renderer allow it; remakes targets

  const Vec& ambientColor() const { return _amb_color; }
  Flt ambientContrast() const { return _amb_contrast; }
  const Vec2& ambientRange() const { return _amb_range; }
  Flt ambientScale() const { return _amb_scale; }
  Flt ambientBias() const { return _amb_bias; }
  Flt bloomOriginal() const { return _bloom_original; }
  Flt bloomScale() const { return _bloom_scale; }
  Flt bloomCut() const { return _bloom_cut; }
  Flt bloomContrast() const { return _bloom_contrast; }
  Byte bloomBlurs() const { return _bloom_blurs; }
  Bool bloomHalf() const { return _bloom_half; }
  Bool bloomExtraPass() const { return _bloom_extra_pass; }
  Flt motionScale() const { return _motion_scale; }
  Flt dofPower() const { return _dof_power; }
  Flt dofFocus() const { return _dof_focus; }
  Flt dofRange() const { return _dof_range; }
  Int dofMode() const { return _dof_mode; }
  Byte dofLevel() const { return _dof_level; }
  Flt hdrExposure() const { return _hdr_exposure; }
  Flt hdrContrast() const { return _hdr_contrast; }
  Flt hdrMaxDark() const { return _hdr_max_dark; }
  Flt hdrMaxBright() const { return _hdr_max_bright; }
  Bool eyeAdaptation() const { return _eye_adaptation; }
  Flt tesselationDensity() const { return _tess_density; }
  Bool tesselation() const { return _tesselation; }
  Flt grassRange() const { return _grass_range; }
  Flt grassRange2() const { return _grass_range2; }
  Flt grassDensity() const { return _grass_density; }
  Byte maxLights() const { return _max_lights; }
  Int shadowMode() const { return _shadow_mode; }
  Int edgeDetect() const { return _edge_detect; }
  Flt eyeDistance() const { return _eye_distance; }
  Byte texFilter() const { return _tex_filter; }
  Bool texMipFilter() const { return _tex_mip_filter; }
  Byte texMipMin() const { return _tex_mip_min; }
  Flt texBias() const { return _tex_bias; }
  Byte density() const { return _density; }
  Byte samples() const { return _samples; }
  // Directional shadow splits the renderer draws: the setting (6) limited
  // by the shader model, at least 1, even for forward rendering.
  Int shadowMapSplits() const;

  // Lights and shadows as the renderer draws them (their meaning is the
  // renderer's). The shadow-reduce factors are rendererScales[2] (point and
  // cone maps) and rendererScales[3] (cones again, halved).
  Flt (*shadowSplitFunc)(Int i, Int n) = nullptr;  // where split i of n cascades lies (0..1); null: the built-in curve
  Bool volumetricLights = false;  // lights add their volumetric glow
  Bool lightQuality = false;      // the deferred lights' finer techniques ("Q")
  Bool overlayNormals[2] = {true, true};  // deferred overlays write the normal target too (both on)
  Bool palettes = true;           // the palette stages draw
  Bool bloom = true, glow = true; // post effects: bloom, and the glow of materials it spreads
  Int outlineMode = 1;            // 0: no outline stage; 1 outlines clipped by the scene's depth

  // Level of detail: the general, shadow and mirror factors (each >= 0),
  // the table of their products for the four pass kinds scaled by the view,
  // and the current factor for the renderer's pass (into LodCurrent).
  DisplayClass& lod(Flt general, Flt shadow, Flt mirror);
  DisplayClass& lodShadow(Flt shadow) { return lod(_lod_factor, shadow, _lod_factor_mirror); }
  void lodSetCurrentFactor();
  Flt lodFactor() const { return _lod_factor; }
  Flt lodFactorShadow() const { return _lod_factor_shadow; }
  Flt lodFactorMirror() const { return _lod_factor_mirror; }
  Flt lodTable(Int i) const { return _lod_table[i & 3]; }
  Flt lodCurrent() const { return _lod_current; }

  // Values the renderer, the materials and the particles read; nothing of
  // the display changes them.
  Int bumpMode = 2;             // 0: flat only; above 1 allows the stronger bump kinds, 3 the strongest
  Int detailMode = 2;           // detail images: 0 off, 1 single-material parts only
  Int reflectionMode = 2;       // reflection images, the same way
  Bool groupB = true;           // technique group 3 for materials of techniques 4, 8 and 11
  Bool macro = true;            // macro images
  Bool particlesSoft = true;    // depth-aware particle techniques
  Bool particlesSmoothAnim = true;  // blended sprite-sheet frames
  Bool particlesPalette = true; // palette particles in the palette passes
  Bool fur = false;             // the fur set-up reloads the first fur image
  Bool aspectOverride = false;  // viewports take an aspect of 1 in place of the pixel aspect
  Bool bloomMaximum = false;    // the renderer's maximum filter for bloom
  Bool bloomBlurVariant = true; // the renderer's second blur kind for bloom
  // Post effects and sun rays: dithered copies ("...D" techniques), the
  // high-quality upscale of a colour target narrower than the output, the
  // eye adaptation's first downsample variant, depth of field at half
  // resolution (else a quarter), the volumetric lights' maximum ("VolMax"),
  // and the sun rays from the prepared occlusion image.
  Bool dither = true, upscaleHQ = true, dofHalf = true, sunRaysOcclusion = true;
  Int eyeAdaptationVariant = 1;
  Flt volumetricMax = 1;
  Int capabilityTier = 8;  // 1, 4 or 8 by what the device can do: OpenGL 4.5 is the top tier
  Flt furGravity = -1.0f, furVelScale = -0.75f;
  // Values only the renderer reads, kept in their ranges here (the renderer
  // gives them their meaning).
  template <typename T, Int LO, Int HI>
  struct Clamped {
    T value;
    operator T() const { return value; }
    Clamped& operator=(Int v) {
      value = T(Clamp(v, LO, HI));
      return *this;
    }
  };
  Clamped<Int, 0, 4> rendererMode4{0};
  Clamped<Int, 0, 2> rendererMode2{0};
  Clamped<Int, 0, 3> rendererMode3{0};
  Clamped<Byte, 0, 2> rendererLevel2{0};
  Bool rendererSwitch[4] = {};
  Bool rendererFlags[4] = {};
  Int shadowMapSize = 1024, shadowMapSize2 = 80;
  Flt eyeAdaptationSpeed = 6.5f;
  Flt rendererScales[4] = {1, 1, 1, 1};
  void (*screenResized)(Flt old_w, Flt old_h) = nullptr;  // after the screen's size changed and the GUI was told
  void (*setShaderCallback)() = nullptr;  // last step of setShader

  /****************************************************************************/
  // Screen coordinates (display_settings.cpp). The screen's centre is
  // (0, 0), y up; it spans -w..w by -h..h, (w, h) set by the aspect mode
  // (0 the height is 1, 1 the width is 1, 2 the smaller side is 1) and
  // divided by the screen scale. Pixels: (0, 0) at the window's top left,
  // y down.

  // The aspect ratio in use: the wanted one, or the monitor's for 0.0002 or
  // less. force recomputes even when it did not change; quiet tells no one.
  DisplayClass& aspectRatio(Flt wanted);
  DisplayClass& aspectMode(Int mode);
  DisplayClass& screenScale(Flt scale);
  void aspectRatioEx(Bool force = false, Bool quiet = false);
  Flt aspectRatio() const { return _aspect; }
  Flt aspectRatioWanted() const { return _aspect_wanted; }
  Int aspectMode() const { return _aspect_mode; }
  Flt screenScale() const { return _screen_scale; }
  Flt pixelAspect() const { return _pixel_aspect; }
  Flt w() const { return _half.x; }
  Flt h() const { return _half.y; }
  Vec2 size() const { return _half * 2; }
  Rect rect() const { return Rect(-_half.x, -_half.y, _half.x, _half.y); }
  const Vec2& unitsPerPixel() const { return _upp; }
  const Vec2& halfPixel() const { return _half_pixel; }
  const Vec2& pixelsPerUnit() const { return _ppu; }

  Vec2 pixelToScreen(const Vec2& pixel) const;
  Vec2 screenToPixel(const Vec2& screen) const;
  Vec2 screenToPixelSize(const Vec2& size) const { return Vec2(size.x * _ppu.x, size.y * _ppu.y); }
  Rect screenToPixelRect(const Rect& screen) const;  // min.y from max.y: top before bottom
  RectI screenToPixelI(const Rect& screen) const;
  IntVec2 screenToPixelI(const Vec2& screen) const;
  Rect screenToUV(const Rect& screen) const;
  Vec2 screenToUV(const Vec2& screen) const;
  Vec2 screenAlignedToPixel(const Vec2& screen) const;
  Vec2 screenAlignedToPixelOffset(const Vec2& screen) const { return screenAlignedToPixel(screen) - screen; }
  Vec2& screenAlignToPixel(Vec2& screen) const { return screen = screenAlignedToPixel(screen); }
  Rect& screenAlignToPixel(Rect& screen) const;  // moved by the shift of its min corner
  Flt& screenAlignXToPixel(Flt& x) const;        // without the half-way bias

  /****************************************************************************/
  // The view (display_settings.cpp): the main viewport and the active one,
  // the view rectangle in screen units, the view-space scales and the
  // "Coords" parameter that maps screen units to the active viewport.

  DisplayViewport viewMain, viewActive;

  DisplayClass& viewRange(Flt range);
  DisplayClass& viewFov(const Vec2& fov);  // both axes given
  DisplayClass& viewFov(Flt fov) { return viewFov(Vec2(fov, fov)); }
  DisplayClass& viewRect(const Rect& screen_rect, Flt from, Flt range, const Vec2& fov, Int fov_mode);
  DisplayClass& viewRectPixels(const RectI* rect);  // null: the whole target
  DisplayClass& viewReset() { return viewRectPixels(nullptr); }
  void viewUpdate();      // applies the main viewport
  void viewScaleUpdate();
  void setCoords(Int eye = -1);  // eye 0 or 1: that eye's half of a stereo frame
  Flt viewFrom() const { return FovOrthographic(viewMain.fovMode) ? 0.0f : viewMain.from; }
  Flt viewFov() const { return _view_fov; }
  const Rect& viewRect() const { return _view_rect; }
  const Vec2& viewCenter() const { return _view_center; }
  const Vec2& viewScaleActive() const { return _view_scale_active; }
  const Vec2& viewScaleScreen() const { return _view_scale_screen; }

  /****************************************************************************/
  // Other work (display_settings.cpp): the techniques chosen again for the
  // meshes that use a material (null: all), the colour palettes, the screen
  // fade and the "BendFactor" of swaying foliage.

  void setShader(Material* material);
  const Material* setShaderFilter() const { return _set_shader_material; }
  void setColorPalette(Int slot, const Image* image);
  // time <= 0 ends a fade; previous_frame captures what the back buffer
  // holds now, otherwise the next drawn frame is captured.
  void setFade(Flt time, Bool previous_frame);
  void fadeDraw();
  void fadeClear();
  void updateBend();

 private:
  Bool getMonitor(RectI& full, RectI& work, IntVec2& max_normal, IntVec2& maximized);
  void placeWindow();
  void listModes();

  void pace();

  Bool _full = false;
  // The full screen came only from a size that covers the monitor: a window
  // was asked for, shown full screen. A mode change that keeps the full
  // screen asked for (full < 0) makes a smaller size a window again; a
  // window asked for (full 0) at the monitor's size is a window as large as
  // the monitor lets one be.
  Bool _full_by_size = false;
  Bool _sync = true;
  Long _pace_last = 0;  // when the last paced frame ended (ns of TimeClass::SystemClock)
  Flt _gamma = 0;
  Byte _density = 127;  // render resolution factor (density + 1) / 128
  Byte _samples = 1;

  void sendAmbientColor();
  void sendBloomCut();
  void sendGrassRange();
  void lodTableUpdate();
  void screenUpdate();
  Byte samplesAllowed(Byte samples) const;
  void recreateTargets();

  Vec _amb_color{0.4f, 0.4f, 0.4f};
  Flt _amb_contrast = 1.2f;
  Vec2 _amb_range{0.3f, 0.3f};
  Flt _amb_scale = 2.5f, _amb_bias = 0.3f;
  Flt _bloom_original = 1, _bloom_scale = 0.6f, _bloom_cut = 0.3f, _bloom_contrast = 1;
  Byte _bloom_blurs = 2;
  Bool _bloom_half = true, _bloom_extra_pass = false;
  Flt _motion_scale = 0.04f;
  Flt _dof_power = 1, _dof_focus = 0, _dof_range = 30;
  Int _dof_mode = 0;
  Byte _dof_level = 1;
  Flt _hdr_exposure = 0.75f, _hdr_contrast = 0.2f, _hdr_max_dark = 0.1f, _hdr_max_bright = 2;
  Bool _eye_adaptation = false;
  Flt _tess_density = 60;
  Bool _tesselation = false;
  Flt _grass_range = 50, _grass_range2 = 2500, _grass_density = 1;
  Byte _max_lights = 0;
  Int _shadow_mode = 1;
  Byte _shadow_splits = 6;
  Int _edge_detect = 0;
  Flt _eye_distance = 0.064f;
  Byte _tex_filter = 8;
  Bool _tex_mip_filter = true;
  Byte _tex_mip_min = 0;
  Flt _tex_bias = 0.75f;
  Flt _lod_factor = 1, _lod_factor_shadow = 2, _lod_factor_mirror = 2;
  Flt _lod_table[4] = {1, 4, 4, 16};
  Flt _lod_current = 1;
  Flt _aspect_wanted = 0, _aspect = 0, _pixel_aspect = 1, _screen_scale = 1;
  Int _aspect_mode = 0;
  Vec2 _half{0, 0};        // screen half size (w, h)
  Vec2 _upp{0, 0}, _half_pixel{0, 0}, _ppu{0, 0};
  Vec2 _window_scale{0, 0}, _window_offset{0, 0};
  Flt _view_fov = 1.309f;
  Rect _view_rect{0, 0, 0, 0};
  Vec2 _view_center{0, 0};
  Vec2 _view_scale_active{1, 1}, _view_scale_screen{1, 1};
  Flt _bend_time = 0;
  Material* _set_shader_material = nullptr;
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
