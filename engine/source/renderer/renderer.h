#pragma once
// The renderer: the one global `Renderer` (class `RendererClass`), which draws
// the 3D scene of the active camera once per frame. The game's draw calls
// `render` with its render callback; `render` runs a fixed list of stages,
// each binding its targets and states, setting the render mode (`mode`) and
// calling the callback, through which the game and the world queue or draw
// what that mode draws (renderer/draw_queue.h). The frame:
//
//   frame values  "ShdRange", "ShdRangeMulAdd", "VertexFogMulAdd", "VertexFogColor"
//   output        the target the frame ends in (the main colour target)
//   world         its visible areas for the frustum (WorldDrawHook)
//   stages        waterPrepare, mirror, solid (16), solidDraw (2), overlay
//                 (5), waterDeferred, lights (4), water, edgeDetect, sky,
//                 blend (9), sunRaysPre, palette 0 (14) and 1 (15), behind
//                 (7), outline (6), outlineApply, sunRays, volumetric,
//                 underwater, post
//   end           mode 0; the main targets bound with the viewport; frame
//                 targets, lights and draw lists released
//
// The stages are members of one record (`RendererStages`), filled when the
// renderer starts by the subsystems that own them (lights and scene stages,
// sky, water, post effects); a null stage is skipped, so with none filled a
// frame binds nothing and draws nothing.
//
// The renderer also owns the render targets: the main colour (the back
// buffer) and depth, the shadow maps, the eye-adaptation images, the pool of
// temporary targets (image/render_target.h) and the named slots the stages
// keep their targets in; `setTargets` binds targets and remembers what it
// bound, so binding the same again costs one compare. It fills the seams the
// libraries below it call (`RendererSeam`, `DisplayHook.objectMatrix` and
// `clearTargets`, `AppHook.timeMeasureUpdate`) when it is constructed.
//
// Main thread only; the frame runs under the display lock held by the
// application's draw. Target creation takes the display lock itself.
//
// Sections: stages | RendererClass (frame, draw state, targets) | globals

#include "graphics/display_state.h"
#include "image/render_target.h"
#include "math/geometry.h"
#include "core/str.h"
#include "math/rect.h"
#include "renderer/draw_queue.h"

namespace ZR {

class Image;
struct ShaderTech;

/******************************************************************************/
// Stages
// In the order `render` calls them, with what they read and write. The
// stages that draw the scene set `mode` themselves (`setMode`, or its steps)
// and run the per-eye loop (`eyes`).

// What the water tells the underwater pass: how far under the camera is
// (0..1), the current underwater material's values, and the water plane in
// the world.
struct UnderwaterView {
  Flt amount = 0;
  Flt refraction = 0;
  Vec2 density{0, 0};  // the material's density and its second density value
  Vec color[2]{{0, 0, 0}, {0, 0, 0}};  // looking up, looking down
  Plane plane{Vec(0, 0, 0), Vec(0, 1, 0)};
};

struct RendererStages {
  void (*waterPrepare)() = nullptr;      // the water gathers reflection planes; may call requestMirror
  void (*mirror)() = nullptr;            // when mirrorWanted: the mirrored view into the mirror slot
  void (*solid)() = nullptr;             // mode 16: the frame's colour, depth and linear-depth slots; clears; the preparing callback
  void (*solidDraw)() = nullptr;         // mode 2: the solid lists into colour (and normal); builds the linear depth
  void (*overlay)() = nullptr;           // mode 5: decals and overlays into colour, reading the linear depth
  void (*waterDeferred)() = nullptr;     // the water plane into the deferred targets, or its deferred flag cleared
  void (*lights)() = nullptr;            // mode 4, deferred: ambient and lights into the light slot, combined into colour
  void (*water)() = nullptr;             // the water into colour, reading the water and mirror slots
  void (*edgeDetect)() = nullptr;
  void (*sky)() = nullptr;               // fog before the sky, the sky, sun discs and clouds (not while mirror), fog after
  void (*blend)() = nullptr;             // mode 9: sorts and draws the blend list into colour
  void (*sunRaysPre)() = nullptr;        // while sunRaysPrepass and a linear depth exist: the sun-ray mask
  void (*palette)(Int index) = nullptr;  // modes 14 and 15: the palette lists into colour
  void (*behind)() = nullptr;            // mode 7: parts behind geometry, depth test greater
  void (*outline)() = nullptr;           // mode 6: outline shapes into the outline slot
  void (*outlineApply)() = nullptr;      // the outline slot over colour
  void (*sunRays)() = nullptr;
  void (*volumetric)() = nullptr;        // the volumetric-light slot over colour
  void (*underwater)() = nullptr;
  void (*post)() = nullptr;              // the post chain: colour into the output slot

  // Services the stages and the frame's end call.
  void (*outlineBegin)(const Color& color) = nullptr;  // the outline target for the outline draws (null: the current target)
  void (*skyFracParams)() = nullptr;     // the sky's depth-fraction values (blend and palette stages, frame end)
  void (*lightsFrameBegin)() = nullptr;  // the lights' per-frame flags, at the frame's start
  void (*lightsClear)() = nullptr;       // the frame's light list emptied (frame release)
  // The water's part of a deferred light, after the light was added (its
  // shadow result and cascades), while the frame has a water light target
  // and the mirror pass is not running.
  void (*waterLight)(Int shadow_result, Int cascades) = nullptr;
  // The clouds' shadow: how much they cast (0 none), and their shadow
  // drawn into the cloud-shadow map's tile for a directional view.
  Flt (*cloudShadowAmount)() = nullptr;
  void (*cloudShadow)(Int tile, const Matrix& light_matrix) = nullptr;
  // The sky: whether it will cover the background (null: no sky, the
  // colour is cleared), and the sun's and astros' directional lights, added
  // in the preparing mode.
  Bool (*skyOn)() = nullptr;
  void (*astrosAddLights)() = nullptr;
  // The water stage's calls (null: no water). waterDeferredOn: the water
  // plane went into the deferred targets this frame; else waterDrawPlane
  // draws it now. The deferred apply: waterApplyBegin with the colour
  // before the water (material, targets), waterApplyEye per eye (its
  // reflection and the "Apply" technique), waterApplyEnd.
  Bool (*waterDeferredOn)() = nullptr;
  void (*waterDrawPlane)() = nullptr;
  void (*waterApplyBegin)(Image* source) = nullptr;
  void (*waterApplyEye)(Image* source) = nullptr;
  void (*waterApplyEnd)() = nullptr;
  // The underwater view (null: no water): false unless the frame looks
  // from under a water material; else what the underwater pass draws with.
  Bool (*underwaterView)(UnderwaterView& view) = nullptr;
};

/******************************************************************************/
// RendererClass

// The render modes (`mode`): which pass runs, as the callback and the draw
// code see it. Bit 1 << mode of an object's drawPrepare mask asks for it.
enum RenderMode : Int {
  RM_NONE = 0,       // outside render
  RM_SOLID = 2,      // the solid lists
  RM_AMBIENT = 4,    // ambient-only geometry (deferred)
  RM_OVERLAY = 5,    // decals and overlays
  RM_OUTLINE = 6,
  RM_BEHIND = 7,
  RM_BLEND = 9,
  RM_SHADOW = 10,    // shadow maps
  RM_CLOUD = 12,
  RM_WATER = 13,
  RM_PALETTE = 14,
  RM_PALETTE1 = 15,
  RM_PREPARE = 16,   // objects queue their meshes and lights
};

// Render types (`type`, `typeRequested`).
enum RenderType : Int {
  RT_DEFERRED = 0,
  RT_FORWARD = 1,
  RT_SIMPLE = 2,
};

class RendererClass {
 public:
  /****************************************************************************/
  // The frame (renderer.cpp)

  Int typeRequested = RT_DEFERRED;  // asked for through setType
  Int& type;                        // in effect (the solid stage may fall back to forward); RendererSeam.type
  Int mode = RM_NONE;
  void (*renderCallback)() = nullptr;  // the callback of the running render, null outside it
  const ShaderParamChanges* paramChanges = nullptr;  // linked change set; null when a frame ends

  Bool& mirror;               // the mirror pass is rendering (RendererSeam.mirror)
  Bool mirrorWanted = false;  // a mirror pass was requested for this frame
  Int mirrorPriority = 0;
  Plane mirrorPlane{Vec(0, 0, 0), Vec(0, 1, 0)};
  Bool mirrorShadows = false;
  Int mirrorShrink = 0;

  Bool stereo = false;  // this frame renders two eyes
  Int eyeCount = 1;
  Int eye = 0;          // the eye a per-eye loop draws; 1 while the solid stage runs
  Bool stereoSwitch = true;  // the display's stereo switch: a headset frame renders two eyes

  Bool& hasGlow;              // some draw of this frame wrote glow (materials set it through RendererSeam)
  Bool hasFur = false;        // fur parts were queued this frame
  Bool depthReadable = false; // the frame's depth is a separate target and a linear depth exists
  Bool blendSort = true;      // the blend list is sorted by distance
  Bool sunRaysPrepass = true;
  Bool extraLight = false;    // the forward pass queues again for a further light (the mesh draws' forward filter)
  Bool palette = false;       // a palette mode runs
  Byte lightsFrame = 0;       // the lights' per-frame byte
  Byte outlineBegun = 0;      // eyes whose outline target was begun this frame
  // The colour palettes (Display::setColorPalette; not owned): the palette
  // stages draw through them, and palette particles drawn in the normal
  // pass take their colours from them.
  const Image* colorPalette[2] = {};

  Flt shdRange = 0;
  Flt fogStart = 0.8f, fogEnd = 0.97f;  // vertex fog, fractions of the view range
  Vec fogColor{0.4f, 0.48f, 0.64f};
  Int lightTech = FORWARD_UNLIT;  // the forward entry the solid lists draw with
  Int blendShadowSplits = 0;      // the lit-blend entry: shadow splits of the blend stage's light, or 0
  // Selected with each mode: the pass index of the solid technique mesh
  // draws queue (0 simple, 3 while mirrored, else 2); the cull index of
  // "culling on" is RendererSeam.cull_table[1] (2 while mirrored, except
  // for shadows, else 1).
  Int solidPass = 2;

  RendererStages stages;

  /****************************************************************************/
  // Scene stages (scene_stages.cpp), which `create` installs into `stages`.
  // Each binds its targets and states, sets its mode, runs its eyes and
  // calls the callback; scene_stages.cpp says above each what it reads and
  // writes.

  void renderMirror();
  void renderSolid();
  void renderSolidDraw();
  void renderOverlay();
  void renderLights();
  void renderWater();
  void renderBlend();
  void renderPalette(Int index);
  void renderBehind();
  void renderOutline();
  // The frame's end until the post effects exist: the colour copied into
  // the output when it is another target, and released.
  void renderOutput();
  // View depth of depth into dest ("LinearizeDepth"), when depth can be
  // read and dest exists; the frame's: from its single-sample depth
  // (deferred) or its depth.
  void linearDepth(Image& dest, Image& depth, Bool read_only);
  void buildLinearDepth();
  // Whether a stage after blending reads the linear depth (the sun rays'
  // mask, depth of field, the underwater pass, the palette draws): the
  // sun-ray pre-pass rebuilds it only then.
  Bool linearDepthReadLater() const;
  // The post effects the frame's colour target is kept for.
  Bool bloomWanted() const;
  Bool dofWanted() const;
  Bool eyeAdaptWanted() const;
  Bool skyOn() const { return stages.skyOn && stages.skyOn(); }
  void installSceneStages();

  /****************************************************************************/
  // Post effects (post.cpp), which `create` installs into `stages`: the
  // edge detection, the outline's target and apply, the volumetric lights
  // and the underwater view over the colour, and the post chain that ends
  // every frame (eye adaptation, bloom, depth of field, the final copy).
  // post.cpp says above each what it reads and writes.

  void renderEdgeDetect();
  Bool outlineBegin(const Color& color);  // false: this eye's outline target was begun already
  void outlineApply();
  void renderVolumetric();
  void renderUnderwater();
  void renderPost();
  void eyeAdapt(Image* source, Image* dest);
  void bloom(Image* source, Image* dest);
  void dof(Image* source, Image* dest);
  void fitColour();  // the colour into a target of the output's size when the output is narrower
  void installPostStages();
  // When set, each pass of the post effects adds "<technique> <w>x<h>" of
  // the target it draws into (tests).
  Memc<Str8>* postTrace = nullptr;
  Int copyW() const;  // the smaller of the colour's and the output's sizes
  Int copyH() const;

  // Saves what the main colour target shows into an image file chosen by
  // the name's extension (folders made first), opaque; false when it
  // could not be read back or written.
  Bool screenShot(const Str& name);

  RendererClass();
  ~RendererClass();
  RendererClass(const RendererClass&) = delete;
  RendererClass& operator=(const RendererClass&) = delete;

  // Renders the scene of the active camera into the output target, calling
  // callback in each mode. Fatal when the frame ends with a change set linked.
  void render(void (*callback)());
  // 0 deferred, 1 forward, 2 simple; other values are clamped. Deferred is
  // ignored on a device with fewer than 4 colour targets.
  void setType(Int type);
  // The mode and what goes with it: the technique selectors, the palette
  // flag, culling, the level-of-detail factor, the bound material forgotten.
  void setMode(Int mode);
  // A mirror pass for this frame; a pending one of at least that priority stays.
  void requestMirror(const Vec& plane_pos, const Vec& plane_normal, Int priority, Bool shadows, Int shrink);
  Bool deferredUsed() const;  // the render type asked for, or the water's, is deferred
  Bool forwardUsed() const;

  // The per-eye loop: eye from eyeCount - 1 down to 0, each with its
  // viewport, projection and camera (`setEyeViewport`), draw(last) with last
  // true for eye 0.
  template <typename Draw> void eyes(Draw draw) {
    for (eye = eyeCount - 1; eye >= 0; eye--) {
      setEyeViewport();
      draw(eye == 0);
    }
    eye = 0;
  }

  // Stage times: while timeMeasure is on, the frame waits for the GPU
  // around each stage (and the application around its present) and adds the
  // times up; timeMeasureUpdate averages them once a second (seconds per
  // frame, in the order of RendererStages; the last entry the present).
  Bool timeMeasure = false;
  static constexpr Int MeasuredStages = 21;
  Flt stageTime[MeasuredStages] = {};
  void timeMeasureUpdate();

  /****************************************************************************/
  // Draw state (draw_queue.cpp); the setters of draw_queue.h write it.

  UInt drawMask = ~0u;
  Int& drawVariation;  // the argument of SetVariation minus 1 (RendererSeam.draw_variation)
  Color highlight{0, 0, 0, 0};
  Byte stencilValue = 0;
  StencilMode blendStencilMode = StencilMode::None;
  ShaderTech* techEarlySolid = nullptr;       // chosen at start-up from the default material
  ShaderTech* techEarlyShadow = nullptr;      // shadows of parts without bone data
  ShaderTech* techEarlyShadowSkin = nullptr;  // shadows of skinned parts

  /****************************************************************************/
  // Render targets (renderer_targets.cpp)

  // Owned images, each with the reference count slots keep of it.
  RenderTargetImage mainColorImage;  // the back buffer
  RenderTargetImage mainDepthImage;  // D24S8 of the back buffer's size
  RenderTargetImage shadowMap;       // the shadow-map atlas, 2s x 3s ("ShdMap")
  RenderTargetImage shadowMap1;      // R8, 2d x 3d ("ShdMap1")
  RenderTargetImage eyeLum[2];       // 1 x 1 F32 adapted luminance, used in turn
  Int lumIndex = 0;
  // The application frame and the display's count of resets at the last
  // adaptation step: a frame drawn again with nothing updated (a second
  // draw, a screenshot) takes no second step, so it draws the same picture.
  Int lumFrame = -1;
  UInt lumResets = 0;
  Int shadowMapSize = 0;  // s of the atlas; 0 without one

  Memx<RenderTargetImage>& rts;  // the pool of temporary targets
  RenderTargetImage* mainColor;  // what counts as the main targets now (the owned ones, or a capture)
  Image* mainDepth;

  // Slots: each empty or one reference of a pooled or owned image.
  RenderTargetPtr rtHalf[2], rtQuarter[2];    // half and quarter resolution pairs (post effects, panels)
  RenderTargetPtr rtMainColor, rtMainDepth;   // reference mainColor, mainDepth
  RenderTargetPtr rtColor;                    // the scene colour of the frame
  RenderTargetPtr rtDepth, rtDepth1S;         // the frame's depth, single-sampled
  RenderTargetPtr rtNormal;                   // deferred normals
  RenderTargetPtr rtLinearDepth;              // F32 view depth ("Pos")
  RenderTargetPtr rtLight, rtLight1S;         // deferred light accumulation
  RenderTargetPtr rtShadow[2];                // shadow work targets
  RenderTargetPtr rtWater[4];                 // the water's targets ("Col3", "Nrm", "Det", "Lum")
  RenderTargetPtr rtVolumetric;
  RenderTargetPtr rtCaptureColor, rtCaptureDepth;  // a window drawing itself offscreen
  RenderTargetPtr rtMirror;
  RenderTargetPtr rtOutline;
  RenderTargetPtr rtSunMask;
  RenderTargetPtr rtOutput;                   // the target the frame ends in

  // What setTargets bound last (colour 0..3, depth), and the size of that
  // target (of the depth target when no colour target is bound).
  Image* bound[5] = {};
  Int resW = 0, resH = 0;

  // Start-up and shut, with the display: create once the targets exist; del
  // at shut. rtCreate makes the size-dependent targets (false: no swap
  // chain, or the back buffer or main depth failed); rtClear releases every
  // target and the pool; rtDel releases the slots and the unreferenced
  // pooled targets (so that targets of new sizes are made on demand).
  void create();
  void del();
  Bool rtCreate();
  void rtClear();
  void rtDel();
  // The shadow-map atlas of 2s x 3s, s a third of the smaller of 3 x the
  // display's shadow-map size and the largest texture, in the first depth
  // format of D32, D24X8, D24S8, D16 the device makes (none: shadows off, the
  // display's shadow mode 0), and the second map of the display's second
  // size. rtCreate makes them; false when no atlas could be made.
  Bool createShadowMaps();
  void releaseSlots();  // every slot but the main, capture and screen-fade ones
  void releaseFrame();  // the frame's targets, the light list and every draw list

  // Binds up to four colour targets and a depth target (each may be null):
  // with viewport the main view's rectangle is the viewport, else the whole
  // target. Binding what is bound already costs one compare.
  void setTargets(Image* rt0, Image* rt1, Image* rt2, Image* rt3, Image* depth, Bool viewport,
                  Bool depth_read_only = false);
  void setMainTargets();

  // Eyes of a stereo frame (nothing while not stereo): the eye's viewport,
  // projection and camera; the eye's screen rectangle (the view rectangle
  // when mono); the main view back.
  void setEyeViewport();
  Rect eyeRect();
  void setMainViewport();

  // Screen units and pixels of the bound target (y down, -0.0001 bias).
  RectI screenToPixel(const Rect& screen) const;
  Rect pixelToScreen(const RectI& pixels) const;
  Vec2 screenToPixelSize(const Vec2& size) const;

  // A window drawing itself offscreen: the main targets become the capture
  // targets until captureEnd, which returns the captured colour.
  void captureBegin(Image* depth);
  RenderTargetPtr captureEnd();

 private:
  void installSeams();
  void setModeSteps(Int mode);
  void frameParams();
  void endFrame();
  template <typename Stage> void runStage(Int index, Stage stage);
  void setupEarlyTechniques();
  void bindViewport(Bool viewport);

  Gpu::TargetView* _bound_views[4] = {};  // the views bound with `bound`
  Gpu::DepthView* _bound_depth_view = nullptr;
  Dbl _stage_sum[MeasuredStages] = {};
  Int _stage_frames = 0;
  Dbl _stage_since = 0;
};

/******************************************************************************/
// Globals

extern RendererClass Renderer;

} // namespace ZR
