// The renderer object, the seams it fills, its start-up and shut, and the
// frame.
//
// Sections: globals and seams | start-up and shut | types and modes | the
// frame | stage times

#include "renderer/renderer.h"
#include "core/global_order.h"

#include "app/application.h"
#include "core/exit.h"
#include "core/log.h"
#include "core/time.h"
#include "graphics/display.h"
#include "graphics/image_seam.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "graphics/vr.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "mesh/mesh_shader.h"
#include "mesh/particles.h"
#include "renderer/camera.h"
#include "renderer/clouds.h"
#include "renderer/draw_seams.h"
#include "renderer/draw_lists.h"
#include "renderer/font.h"
#include "renderer/light.h"
#include "renderer/object_draw.h"
#include "renderer/shader_matrix.h"
#include "renderer/shadow_map.h"
#include "renderer/sky.h"
#include "renderer/water.h"

namespace ZR {

/******************************************************************************/
// Globals and seams

WorldDrawHooks WorldDrawHook;
RendererClass Renderer ZR_GLOBAL(Renderer);

RendererClass::RendererClass()
    : type(RendererSeam.type),
      mirror(RendererSeam.mirror),
      hasGlow(RendererSeam.has_glow),
      drawVariation(RendererSeam.draw_variation),
      rts(RenderTargets),
      mainColor(&mainColorImage),
      mainDepth(&mainDepthImage) {
  rtMainColor = &mainColorImage;
  rtMainDepth = &mainDepthImage;
  installSeams();
}

RendererClass::~RendererClass() {
  releaseSlots();
  for (RenderTargetPtr* p : {&rtMainColor, &rtMainDepth, &rtCaptureColor, &rtCaptureDepth}) p->clear();
}

// What the libraries below ask of the renderer (graphics/renderer_hook.h,
// the display's and the application's hooks).
void RendererClass::installSeams() {
  RendererHook& s = RendererSeam;
  s.setMatrixIndex = SetMatrixIndex;
  s.setMatrixVel = SetMatrixVel;
  s.setMatrixCount = SetMatrixCount;
  s.setObjectAngVel = SetObjectAngVel;
  s.setFurVel = SetFurVel;
  s.setObjectMatrixCurrent = [](const Matrix& m) { ObjMatrix = m; };
  s.motionBlur = [] { return false; };  // nothing draws velocities for motion blur
  s.renderMode = [] { return Renderer.mode; };
  s.setupMatrices = SetupMatrixParams;
  s.create = [] { Renderer.create(); };
  s.rtCreate = [] { return Renderer.rtCreate(); };
  s.rtDel = [] { Renderer.rtClear(); };  // before a reset and at shut everything goes
  s.del = [] { Renderer.del(); };
  s.setType = [](Int t) { Renderer.setType(t); };
  s.setTargets = [](Image* rt0, Image* rt1, Image* rt2, Image* rt3, Image* depth, Bool viewport, Bool read_only) {
    Renderer.setTargets(rt0, rt1, rt2, rt3, depth, viewport, read_only);
  };
  s.screenToPixel = [](const Rect& r) { return Renderer.screenToPixel(r); };
  s.pixelToScreen = [](const RectI& r) { return Renderer.pixelToScreen(r); };
  s.back_buffer = &mainColorImage;
  s.main_depth = &mainDepthImage;
  s.eye_lum[0] = &eyeLum[0];
  s.eye_lum[1] = &eyeLum[1];
  s.setProjMatrix = SetProjMatrix;
  s.cameraInverse = [] { return static_cast<const Matrix*>(&CameraMatrixInv); };
  s.cameraMatrix = [] { return static_cast<const Matrix*>(&CameraMatrix); };
  s.viewFovY = [] { return Display.viewMain.fov.y; };
  s.viewOrthographic = [] { return FovOrthographic(Display.viewMain.fovMode); };
  s.shadowMapImage = [] { return static_cast<const Image*>(Renderer.shadowMap.is() ? &Renderer.shadowMap : nullptr); };
  s.lightImage = [] { return static_cast<const Image*>(Renderer.rtLight1S); };
  s.deferredUsed = [] { return Renderer.deferredUsed(); };
  s.forwardUsed = [] { return Renderer.forwardUsed(); };
  s.measuresStages = [] { return Renderer.timeMeasure; };
  s.countPresent = [](Dbl seconds) {
    if (Renderer.timeMeasure) Renderer._stage_sum[MeasuredStages - 1] += seconds;
  };
  DisplayHook.objectMatrix = [] {
    SetObjectMatrix(MatrixIdentity);
    SetObjectAngVel(VecZero);
  };
  // The persistent targets, cleared after a state switch: the adapted luminance.
  DisplayHook.clearTargets = [] { Display.resetEyeAdaptation(1); };
  DisplayHook.setColorPalette = [](Int slot, const Image* image) { Renderer.colorPalette[slot] = image; };
  AppHook.timeMeasureUpdate = [] { Renderer.timeMeasureUpdate(); };
  // Text styles and fonts go with the display; the cursor and videos draw
  // through the 2D drawing.
  DisplayHook.fontsShut = ShutFont;
  InstallDrawSeams();
}

/******************************************************************************/
// Start-up and shut

// The early-depth technique of the default material, and the position
// techniques of shadows with and without bones.
void RendererClass::setupEarlyTechniques() {
  const MeshComponent pos = COMP_POSITION, skin = COMP_POSITION | COMP_BONE_INDICES | COMP_BONE_WEIGHTS;
  techEarlySolid = GetDefaultShader(1, &MaterialDefault, pos, 0, false);
  techEarlyShadow = GetDefaultShader(10, &MaterialDefault, pos, 0, false);
  techEarlyShadowSkin = GetDefaultShader(10, &MaterialDefault, skin, 0, false);
}

namespace {

// The three meshes light volumes draw with: a box from -1 to 1, the same
// inside out, and a ball of radius 1.
struct LightVolumes {
  MeshRender box, box_reversed, ball;

  void create() {
    MeshBase b;
    b.createBox(Box(Vec(-1, -1, -1), Vec(1, 1, 1)));
    box.create(b);
    b.reverse();
    box_reversed.create(b);
    b.createBall(Ball(1, Vec(0, 0, 0)), COMP_NONE, 12);
    ball.create(b);
  }
  void del() {
    box.del();
    box_reversed.del();
    ball.del();
  }
} Volumes ZR_GLOBAL(Renderer);
ZR_GLOBAL_MARK(Renderer);

// The first fur layer, held while the renderer lives ("FurBase").
const Image* FurImage = nullptr;

void ReleaseFurImage() {
  if (FurImage && ImageSeam.release) ImageSeam.release(FurImage);
  FurImage = nullptr;
}

} // namespace

const MeshRender& LightVolumeBox() { return Volumes.box; }
const MeshRender& LightVolumeBoxReversed() { return Volumes.box_reversed; }
const MeshRender& LightVolumeBall() { return Volumes.ball; }

void RendererClass::create() {
  if (LogInit) LogLine(u"RendererClass.create");
  setupEarlyTechniques();
  UpdateActiveCamera();
  ShadowMatrixInit();
  InitMaterial();
  ForgetHighlightParam();
  ReleaseFurImage();
  if (Gpu::swapChain().size.x > 0 && ImageSeam.get) FurImage = ImageSeam.get(u"Gfx/Fx/fur/0.gfx");
  ShaderImages("FurBase").set(FurImage);
  ShaderImages("FurLayer");
  ShaderImages("FurLight");
  Volumes.create();
  installSceneStages();
  // The sky, the clouds and the post effects.
  Sky.create();
  LayeredClouds.create();
  InstallSkyStages();
  installPostStages();
  Water.create();
}

void RendererClass::del() {
  Water.del();
  Sky.del();
  Sun.image = nullptr;  // an environment's images go with the display
  for (Astro& a : Astros) a.image = nullptr;
  LayeredClouds.del();
  Volumes.del();
  FrameLightsDel();
  VolumetricLights = VolumetricLightsShaders();  // its file goes with the display's shaders
  ReleaseFurImage();
  if (ShaderImage* fur = ShaderImages.find("FurBase")) fur->set(nullptr);
  ShutParticles();  // emitters hold images and meshes
  ShutMesh();
  ShutMaterial();
  techEarlySolid = techEarlyShadow = techEarlyShadowSkin = nullptr;
  rtClear();
}

/******************************************************************************/
// Types and modes

Bool RendererClass::deferredUsed() const { return typeRequested == RT_DEFERRED || RendererSeam.water_mode == 0; }
Bool RendererClass::forwardUsed() const { return typeRequested == RT_FORWARD || RendererSeam.water_mode == 1; }

void RendererClass::setType(Int t) {
  t = Mid(t, Int(RT_DEFERRED), Int(RT_SIMPLE));
  if (t == RT_DEFERRED && Display.created() && Display.maxRenderTargets < 4) return;
  if (t == typeRequested && t == type) return;
  type = typeRequested = t;
  if (t == RT_DEFERRED && Display.created() && Display.shaderModel >= 1 && Display.shaderModel <= 6)
    Display.samples(Display.samples());
  Display.setShader(nullptr);
}

void RendererClass::setModeSteps(Int m) {
  mode = m;
  FrustumViewCurrent.render_mode = m;
  solidPass = type == RT_SIMPLE ? 0 : mirror ? 3 : 2;
  RendererSeam.cull_table[1] = (mirror && m != RM_SHADOW) ? 2 : 1;  // a mirrored view culls front faces
  palette = m == RM_PALETTE || m == RM_PALETTE1;
  Display.cullApply();
  Display.lodSetCurrentFactor();
  MaterialClear();
}

void RendererClass::setMode(Int m) { setModeSteps(m); }

void RendererClass::requestMirror(const Vec& plane_pos, const Vec& plane_normal, Int priority, Bool shadows,
                                  Int shrink) {
  if (mirrorWanted && mirrorPriority >= priority) return;
  mirrorPlane = Plane(plane_pos, plane_normal);
  mirrorShadows = shadows;
  mirrorShrink = shrink;
  mirrorPriority = priority;
  mirrorWanted = true;
}

/******************************************************************************/
// The frame

// Shadow range and fade, vertex fog: each a multiply-add the shaders apply to
// a squared distance.
void RendererClass::frameParams() {
  const MainShaderClass::Params& p = MainShader.params;
  Flt range = Display.viewMain.range;
  shdRange = range * Display.rendererScales[0];
  if (p.ShdRange) p.ShdRange->set(shdRange);
  Flt f = shdRange * Display.rendererScales[1];
  Vec2 shd(0, 0);
  if (f < range - 0.0002f) {
    Flt d = Max(shdRange, f + 0.01f), mul = 1 / (d * d - f * f);
    shd.set(mul, -f * f * mul);
  }
  if (p.ShdRangeMulAdd) p.ShdRangeMulAdd->set(shd);
  Flt s = range * fogStart, e = Max(range * fogEnd, s + 0.01f);
  Vec2 fog(0, 1);
  if (fogStart < 1) {
    Flt mul = 1 / (e * e - s * s);
    fog.set(-mul, 1 + s * s * mul);
  }
  if (p.VertexFogMulAdd) p.VertexFogMulAdd->set(fog);
  if (p.VertexFogColor) p.VertexFogColor->set(fogColor);
}

template <typename Stage> void RendererClass::runStage(Int index, Stage stage) {
  if (!timeMeasure) return stage();
  Dbl t = Time.curTimeD();
  stage();
  Display.gpuSync();
  _stage_sum[index] += Time.curTimeD() - t;
}

void RendererClass::render(void (*callback)()) {
  frameParams();
  renderCallback = callback;
  stereo = VR.active() && Display.viewMain.full && stereoSwitch;
  eyeCount = 1 + stereo;
  FrustumViewCurrent.stereo = stereo;  // each eye sees a little further to its side
  hasGlow = hasFur = mirrorWanted = false;
  lightsFrame = outlineBegun = 0;
  if (stages.lightsFrameBegin) stages.lightsFrameBegin();
  rtOutput = mainColor;  // a headset's eye texture when it draws stereo; no headset runtime gives one here
  if (VR.active()) Display.viewScaleUpdate();
  if (WorldDrawHook.updateVisibleAreas) WorldDrawHook.updateVisibleAreas();
  if (timeMeasure) Display.gpuSync();

  const RendererStages& s = stages;
  Int i = 0;
  auto step = [&](void (*stage)()) {
    if (stage) runStage(i, stage);
    i++;
  };
  step(s.waterPrepare);
  step(s.mirror);
  step(s.solid);
  step(s.solidDraw);
  step(s.overlay);
  step(s.waterDeferred);
  step(s.lights);
  step(s.water);
  step(s.edgeDetect);
  step(s.sky);
  step(s.blend);
  step(sunRaysPrepass && rtLinearDepth ? s.sunRaysPre : nullptr);
  if (s.palette) runStage(i, [&] { s.palette(0), s.palette(1); });
  i++;
  step(s.behind);
  step(s.outline);
  step(s.outlineApply);
  step(s.sunRays);
  step(s.volumetric);
  step(s.underwater);
  step(s.post);
  _stage_frames++;
  endFrame();
}

void RendererClass::endFrame() {
  renderCallback = nullptr;
  ShadowCascadesKeep(false);
  rtOutput.clear();
  Display.alpha(AlphaMode::Blend);
  setModeSteps(RM_NONE);
  palette = false;
  setTargets(mainColor, nullptr, nullptr, nullptr, mainDepth, true);
  if (stages.skyFracParams) stages.skyFracParams();
  releaseFrame();
  if (VR.active()) {
    Display.viewScaleUpdate();
    if (stereo) {
      Display.clearCol(Color(0, 0, 0, 0));
      Display.viewActive.setProjMatrix(false);
      SetCameraMatrix(EyeMatrix[0], false);
      Frustum = FrustumMain;
    }
  }
  if (paramChanges) Exit("'LinkShaderParamChanges' was called without 'UnlinkShaderParamChanges'.");
}

/******************************************************************************/
// Stage times

void RendererClass::timeMeasureUpdate() {
  Dbl now = Time.realTimeD();
  if (now - _stage_since < 1) return;
  for (Int i = 0; i < MeasuredStages; i++) {
    stageTime[i] = _stage_frames ? Flt(_stage_sum[i] / _stage_frames) : 0.0f;
    _stage_sum[i] = 0;
  }
  _stage_frames = 0;
  _stage_since = now;
}

} // namespace ZR
