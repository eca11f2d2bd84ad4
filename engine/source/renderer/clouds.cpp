// Sections: settings | layers | volumetric clouds

#include "renderer/clouds.h"
#include "core/global_order.h"

#include "core/time.h"
#include "graphics/display.h"
#include "graphics/display_viewport.h"
#include "mesh/mesh_base.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"
#include "renderer/sky.h"

namespace ZR {

// The layers need create for their dome and set for a count. The volumetric part is independent of
// both and depends on its own image.
LayeredCloudsClass LayeredClouds ZR_GLOBAL(CloudSettings);

namespace {

VolumetricCloudsShaders VolumetricCloudShaders ZR_GLOBAL(CloudSettings);
ZR_GLOBAL_MARK(CloudSettings);

// Gives null for a parameter that is not found, so callers test the result before setting it.
ShaderParam* Param(CChar8* name) { return FindShaderParam(name); }

} // namespace

/******************************************************************************/
// Settings

void LayeredCloudsClass::create() {
  static const Flt scales[4] = {0.35714287f, 0.41666666f, 0.5f, 0.625f};
  static const Vec2 positions[4] = {{0, 0}, {0.25f, 0.2f}, {0.5f, 0.1f}, {0.75f, 0.8f}};
  static const Flt velocities[4] = {0.01f, 0.008f, 0.006f, 0.004f};
  for (Int i = 0; i < 4; i++) {
    CloudLayer& l = layers[i];
    l.color = Color(255, 255, 255, 255);
    l.scale = scales[i];
    l.position = positions[i];
    l.velocity.set(velocities[i], velocities[i]);
  }
  soft = true;
  // The setters send only changed values. scaleY and maskContrast are 0 before create and after
  // del, below either setter's minimum, so both values go out here.
  setScaleY(1.05f);
  setMaskContrast(4);
  MeshBase cap;
  CloudDome(cap);
  dome.create(cap);
}

// The layers' cover is 0 below the horizon (their shader thins them out
// to nothing under a direction's height of 0.05), so a face whose corners
// all lie at or below it only blends nothing, yet the rasteriser would
// still shade (or depth-test) every pixel it covers: about half the screen
// when looking ahead. The dome keeps the ball's faces that reach above the
// horizon, with the ball's own corners, so the pixels drawn stay the same.
void CloudDome(MeshBase& dome) {
  MeshBase ball;
  ball.createBall(Ball(1, Vec(0, 0, 0)), COMP_NONE, 7);
  // The camera sits inside the dome and drawLayers culls back faces, so the faces have to point
  // inward.
  ball.reverse();
  Memc<Bool> tris, quads;
  for (Int i = 0; i < ball.tri.elms(); i++) {
    const IntVec& t = ball.tri.ind[i];
    // One flag per face, in the ball's face order. A single corner above the horizon keeps the
    // face: heights -0.1, 0, 0 drop it, while -0.1, 0, 0.1 keep it.
    tris.New() = (ball.vtx.pos[t.x].y > 0 || ball.vtx.pos[t.y].y > 0 || ball.vtx.pos[t.z].y > 0);
  }
  for (Int i = 0; i < ball.quad.elms(); i++) {
    const IntVec4& q = ball.quad.ind[i];
    quads.New() = (ball.vtx.pos[q.x].y > 0 || ball.vtx.pos[q.y].y > 0 || ball.vtx.pos[q.z].y > 0 ||
               ball.vtx.pos[q.w].y > 0);
  }
  // Left empty, since only triangles and quads are selected.
  Memc<Bool> edges;
  ball.copyFaces(dome, edges, tris, quads);
}

void LayeredCloudsClass::del() {
  for (CloudLayer& l : layers) l.image = nullptr;
  dome.del();
  // Forgets the loaded techniques and parameters; layersTech and setShaderParams load them again
  // on use.
  shaders = LayeredCloudsShaders();
  scaleY = maskContrast = 0;  // sent to shaders that go with the renderer: the next create sends them again
}

void LayeredCloudsClass::set(Byte count, const ImagePtr& image) {
  // A count of 0 hides the layers, because layersTech then returns null. A null image changes only
  // the count and leaves the layers' present images in place.
  layerCount = Min<Byte>(count, 4);
  if (image())
    for (Int i = 0; i < layerCount; i++) layers[i].image = image;
}

void LayeredCloudsClass::setScaleY(Flt scale) {
  // Clamped before the comparison, so 3 followed by 5 both become 2 and the second call sends
  // nothing.
  scale = Mid(scale, 1.0f, 2.0f);
  if (scale == scaleY) return;
  scaleY = scale;
  if (ShaderParam* p = Param("LCScaleY")) p->set(scaleY);
}

void LayeredCloudsClass::setMaskContrast(Flt contrast) {
  contrast = Max(contrast, 1.0f);
  if (contrast == maskContrast) return;
  maskContrast = contrast;
  // Taken as factor and offset, the pair keeps 0.5 fixed whatever the contrast: 4 gives (4, -1.5),
  // and 0.5 * 4 - 1.5 = 0.5.
  if (ShaderParam* p = Param("LCMaskContrast")) p->set(Vec2(contrast, 0.5f - 0.5f * contrast));
}

void LayeredCloudsClass::update() {
  Flt step = Time.d();
  // Layers beyond layerCount stand still and resume from their old offset when shown again.
  for (Int i = 0; i < layerCount; i++) layers[i].position += layers[i].velocity * step;
}

/******************************************************************************/
// Layers

void LayeredCloudsClass::setShaderParams() {
  shaders.load();
  MainShaderClass::Images& images = MainShader.images;
  ShaderImage* slots[4] = {images.Col, images.Col1, images.Col2, images.Col3};
  // Fills all four slots whatever layerCount is, so a slot beyond the count gets that layer's own
  // values and not those of an earlier draw.
  for (Int i = 3; i >= 0; i--) {
    const CloudLayer& l = layers[i];
    struct {
      Vec4 color;
      Vec2 scale, position;
    } values{Vec4(l.color.r, l.color.g, l.color.b, l.color.a) / 255.0f, Vec2(5 * l.scale, 5 * l.scale), l.position};
    // The struct is handed over as raw memory: 16 bytes of colour, then 8 of scale and 8 of
    // position. Padding or reordering would shift what the shader reads.
    static_assert(sizeof(values) == 32);
    if (shaders.CL[i]) shaders.CL[i]->set(&values);
    if (slots[i]) slots[i]->set(l.image());
  }
}

ShaderTech* LayeredCloudsClass::layersTech() {
  // Also protects the layerCount - 1 index below.
  if (!layerCount) return nullptr;
  shaders.load();
  Bool b = Renderer.rtLinearDepth && soft, m = Sun.raysState == 2;
  // Three soft layers with a linear depth and raysState 2 select Clouds[2][1][1].
  return shaders.Clouds[layerCount - 1][b][m];
}

void LayeredCloudsClass::drawLayers() {
  // Chosen before any state changes, so a frame without layers leaves targets and display modes
  // untouched.
  ShaderTech* t = layersTech();
  if (!t) return;
  setShaderParams();
  RendererClass& r = Renderer;
  Matrix m;
  // The dome has radius 1, so the scale is its radius in world units: a range of 1000 gives 900
  // with a linear depth and 1000 without. Centring it on the camera keeps the viewer from ever
  // approaching it.
  m.setScale(r.rtLinearDepth ? 0.9f * Display.viewMain.range : Display.viewMain.range);
  m.pos = CameraMatrix.pos;
  SetObjectMatrixNoVel(m);
  r.setTargets(r.rtColor, r.rtSunMask, nullptr, nullptr, r.rtDepth, true, true);
  Display.alpha(AlphaMode::BlendDec);
  // Depth is tested but not written: nearer geometry hides the clouds, and the dome leaves no
  // depth for later passes. Writing is switched on again at the end.
  Display.depthWrite(false);
  Display.depth(true);
  Display.cull(true);
  Display.samplerDefault();
  r.eyes([&](Bool) {
    t->begin();
    dome.set();
    dome.draw();
  });
  Display.samplerClamp();
  Display.depthWrite(true);
}

void LayeredCloudsClass::draw() {
  RendererClass& r = Renderer;
  if (r.rtLinearDepth) {
    // Drawn before the layers, which therefore blend over it. SunMaskBegin also has to come before
    // drawLayers, which binds rtSunMask as its second target.
    volumetric.draw();
    if (Sun.raysState == 2) SunMaskBegin();
  }
  drawLayers();
  if (r.rtLinearDepth && r.renderCallback) {
    Sky.setFracParams();
    r.setTargets(r.rtColor, r.rtSunMask, nullptr, nullptr, r.rtDepth, true);
    Display.alpha(AlphaMode::BlendDec);
    Display.depthWrite(false);
    // The mode is set before the callback runs, so the callback can tell that this is the cloud
    // pass. Targets and blending are bound again because drawLayers may have returned without
    // doing so.
    r.setMode(RM_CLOUD);
    r.eyes([&](Bool) { r.renderCallback(); });
    Display.depthWrite(true);
  }
}

/******************************************************************************/
// Volumetric clouds

void VolumetricClouds::setParams(const Vec4& map_values) {
  ShaderParam* p = Param("Cloud");
  if (!p) return;
  Flt range = Display.viewMain.range;
  // The order is the layout of the shader constant, so entries cannot be moved alone. The fifth
  // value falls as the eye rises, in units of the view range: 0.77 with the eye at height 100 and
  // range 1000 becomes 0.67.
  const Flt f[18] = {values[0],
                     values[1],
                     values[2],
                     Max(values[3], 0.0002f),
                     values[4] - EyeMatrix[0].pos.y / range,
                     -values[5],
                     -0.0f,
                     -values[6],
                     color.x,
                     color.y,
                     color.z,
                     color2.x,
                     color2.y,
                     color2.z,
                     map_values.x,
                     map_values.y,
                     map_values.z,
                     map_values.w};
  p->set(f);
}

void VolumetricClouds::draw() {
  if (!image || !image->is()) return;
  VolumetricCloudShaders.load();
  ShaderFile* file = VolumetricCloudShaders.shader;
  if (!file) return;
  RendererClass& r = Renderer;
  MainShaderClass& ms = MainShader;
  Int shift = Min<Int>(resShift, 2);
  // Based on the smaller of the colour target and the output: 1920 becomes 960 at shift 1 and 480
  // at shift 2. The Max below keeps a tiny view from asking for a target of size 0.
  Int w = Min(r.rtColor->w(), r.rtOutput ? r.rtOutput->w() : r.rtColor->w()) >> shift;
  Int h = Min(r.rtColor->h(), r.rtOutput ? r.rtOutput->h() : r.rtColor->h()) >> shift;
  RenderTargetPtr small;
  small.get(RenderTargetDesc(Max(w, 1), Max(h, 1), RenderTargetKind::RGBA));
  r.setTargets(small, nullptr, nullptr, nullptr, nullptr, false);
  Display.alpha(AlphaMode::Off);
  setParams(Vec4(0, 0, 0, 0));
  if (ms.images.Vol) ms.images.Vol->set(image);
  if (ms.images.Vol1) ms.images.Vol1->set(detail);
  if (ShaderTech* t = file->findTech(detail ? "CloudsD" : "Clouds")) t->draw(nullptr);
  // The images are not owned here, so the shader slots are cleared once the draw is done.
  if (ms.images.Vol) ms.images.Vol->set(nullptr);
  if (ms.images.Vol1) ms.images.Vol1->set(nullptr);
  // The small target has to be unbound before it can be read as the source of the final blend.
  r.setTargets(r.rtColor, nullptr, nullptr, nullptr, nullptr, true);
  Display.alpha(AlphaMode::BlendDec);
  if (ShaderTech* t = file->findTech("CloudsDraw")) t->draw(small);
}

// Binds no target or viewport itself: DrawCloudShadow selects the tile first.
void VolumetricClouds::drawMap() {
  if (!image || !image->is()) return;
  VolumetricCloudShaders.load();
  ShaderFile* file = VolumetricCloudShaders.shader;
  if (!file) return;
  const Vec& eye = EyeMatrix[0].pos;
  setParams(Vec4(eye.x, eye.y, eye.z, Display.viewMain.range));
  MainShaderClass& ms = MainShader;
  if (ms.images.Vol) ms.images.Vol->set(image);
  if (ShaderTech* t = file->findTech("CloudsMap")) t->draw(nullptr);
  if (ms.images.Vol) ms.images.Vol->set(nullptr);
}

/******************************************************************************/
// The clouds' shadow

Flt CloudShadowAmount() {
  const VolumetricClouds& v = LayeredClouds.volumetric;
  // The same condition that lets drawMap proceed, so no shadow is reported without an image to
  // draw it from.
  return v.image && v.image->is() ? 1.0f : 0.0f;
}

// The map holds 2 x 3 tiles, one per cascade, as the shadow atlas does.
void DrawCloudShadow(Int tile, const Matrix&) {
  RendererClass& r = Renderer;
  if (!r.shadowMap1.is()) return;
  r.setTargets(&r.shadowMap1, nullptr, nullptr, nullptr, nullptr, false);
  // Tiles are square with half the map's width as their side. For a width of 1024, tile 3 covers
  // (512, 512) to (1024, 1024).
  Int d = r.shadowMap1.w() / 2;
  DisplayViewport v;
  v.setRect(RectI((tile % 2) * d, (tile / 2) * d, (tile % 2 + 1) * d, (tile / 2 + 1) * d));
  v.setViewport(false);
  Display.alpha(AlphaMode::Off);
  LayeredClouds.volumetric.drawMap();
}

} // namespace ZR
