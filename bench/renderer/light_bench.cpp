// Lit frames at 1920 x 1080 on the headless device (the build's pass files,
// the tests' "Main") against hand-written GL of the same passes with the
// same programs, buffers and atlas:
//
//   ForwardShadowFrame   a forward frame of 1,000 boxes under a sun with 4
//                        cascades (Renderer.render) against 4 depth tiles,
//                        one lit pass and one copy: within 1.1x
//   DeferredPointLights  64 point lights added into the deferred light
//                        target (DrawLights, inside a deferred frame)
//                        against 64 additive quads over the lights'
//                        rectangles: within 1.1x
//   ShadowFrameFps       100 boxes on a plane under a sun with 4 cascades,
//                        forward (1) and simple (2): at least 60 frames a
//                        second ("fps")
//
// The peers replay what a warm-up frame of ours recorded (each view's camera
// block and inverse camera), so both sides draw the same pixels ("same": the
// share of the forward frame's pixels the peer's picture matches; a pair
// below SameLeast fails). Both
// sides end in glFinish.

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "graphics/shader.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "mesh/mesh_base.h"
#include "mesh/mesh_shader.h"
#include "renderer/draw_lists.h"
#include "renderer/draw_queue.h"
#include "renderer/light.h"
#include "renderer/shader_matrix.h"
#include "renderer/shadow_map.h"
#include "bench/renderer/renderer_bench.h"

using namespace ZR;
using namespace ZR::RendererBench;
using ZR::GlPeer::Paired;

namespace {

constexpr Int W = 1920, H = 1080;

constexpr GLuint CameraBindings[2] = {Gpu::UniformBinding(Gpu::Stage::Vertex, 2),
                                      Gpu::UniformBinding(Gpu::Stage::Pixel, 2)};
constexpr GLuint ObjectsBinding = Gpu::UniformBinding(Gpu::Stage::Vertex, 3);


// Boxes standing on a plane, a sun, point lights; the callback queues them
// in each mode and records the views while `record` is set.
struct Scene {
  Material material;
  MeshPart box, plane;
  std::vector<Matrix> boxes;
  Bool plane_shown = true, sun = true, record = false;
  LightDir sun_light{Vec(0.6f, -1, 0.4f), Vec(0.8f, 0.8f, 0.8f), 0, 1, 0};
  std::vector<LightPoint> points;
  DrawTech solid_box, solid_plane;
  ShaderTech *shadow_box = nullptr, *shadow_plane = nullptr;
  std::vector<View> shadow_views;
  View main_view;
  void (*ambient)() = nullptr;  // called in the deferred ambient mode

  static Scene* Current;

  Scene() {
    material.color.set(0.8f, 0.8f, 0.8f, 1);
    material.validate();
    auto make = [](MeshPart& part, const Box& b) {
      MeshBase base;
      base.createBox(b, COMP_NORMAL);
      Swap(part.base, base);
      part.render.create(part.base);
    };
    make(box, Box(Vec(-0.3f, 0, -0.3f), Vec(0.3f, 0.8f, 0.3f)));
    make(plane, Box(Vec(-40, -0.2f, -10), Vec(40, 0, 60)));
  }
  // A grid of n boxes, cols across, from z 2 onwards.
  void grid(Int n, Int cols) {
    boxes.assign(size_t(n), Matrix(MatrixIdentity));
    for (Int i = 0; i < n; i++) boxes[size_t(i)].setPos(Vec((i % cols - (cols - 1) * 0.5f) * 1.2f, 0, 2 + (i / cols) * 1.2f));
  }
  void techniques() {
    for (auto [part, solid, shadow] :
         {std::tuple{&box, &solid_box, &shadow_box}, std::tuple{&plane, &solid_plane, &shadow_plane}}) {
      UInt comps = part->render.components;
      if (Renderer.type == RT_FORWARD) *solid = GetForwardShaders(&material, comps, 0, false);
      else *solid = GetDefaultShader(Renderer.type == RT_SIMPLE ? 0 : 2, &material, comps, 0, false);
      *shadow = GetDefaultShader(10, &material, comps, 0, false);
    }
  }
  void render() {
    Current = this;
    MutexLocker lock(DisplayLock);
    Camera cam;
    cam.setFromAt(Vec(0, 9, -8), Vec(0, 0, 14)).set();
    Renderer.render(Callback);
    Current = nullptr;
  }

  static void Callback() {
    Scene& s = *Current;
    switch (Renderer.mode) {
      case RM_PREPARE:
        for (const Matrix& m : s.boxes) QueueSolid(s.box, s.material, s.solid_box, m);
        if (s.plane_shown) QueueSolid(s.plane, s.material, s.solid_plane, MatrixIdentity);
        if (s.sun) s.sun_light.add(true);
        for (LightPoint& p : s.points) p.add(0);
        break;
      case RM_SHADOW:
        if (s.record) s.shadow_views.emplace_back().record(ShadowViews[ShadowViewCount - 1].rect);
        for (const Matrix& m : s.boxes) QueueShadow(s.box, s.material, *s.shadow_box, m);
        if (s.plane_shown) QueueShadow(s.plane, s.material, *s.shadow_plane, MatrixIdentity);
        break;
      case RM_SOLID:
        if (s.record) s.main_view.record(RectI(0, 0, W, H));
        break;
      case RM_AMBIENT:
        if (s.ambient) s.ambient();
        break;
      default: break;
    }
  }
};
Scene* Scene::Current = nullptr;

// One draw per instance, its matrix sent before it: the shadow views draw
// plain parts at once while they are queued, as ours does.
void DrawEach(Gl_& g, const PeerPart& part, const std::vector<Matrix>& at, const Matrix& inv, GLuint objects) {
  Vec4 rows[3];
  g.bind_array(part.vao);
  for (const Matrix& m : at) {
    TransposedProduct(rows, m, inv);
    g.sub_data(objects, 0, sizeof(rows), rows);
    g.draw(GL_TRIANGLES, part.indexes, part.type, nullptr);
  }
}

// Instances of a part placed in a view, MatrixMax a draw.
void DrawInstances(Gl_& g, const PeerPart& part, const std::vector<Matrix>& at, const Matrix& inv, GLuint objects) {
  static Vec4 rows[MatrixMax][3];
  g.bind_array(part.vao);
  Int n = 0;
  auto flush = [&] {
    g.sub_data(objects, 0, n * 48, rows);
    g.draw_instanced(GL_TRIANGLES, part.indexes, part.type, nullptr, n);
    n = 0;
  };
  for (const Matrix& m : at) {
    TransposedProduct(rows[n], m, inv);
    if (++n == MatrixMax) flush();
  }
  if (n) flush();
}

} // namespace

// Ours: the whole forward frame. The peer: the atlas cleared, 4 tiles of
// the boxes' depth with our shadow program (a draw per box, as ours draws
// plain parts' shadows at once), the boxes lit with our forward program
// (sun, 4 cascades; instanced, marking the stencil) into a target of its
// own, and a copy of it (a blit; ours draws the linear depth there).
static void BM_ForwardShadowFrame(benchmark::State& state) {
  if (!Ready(W, H)) return state.SkipWithError("no device");
  Gl_ g;
  PassGl l;
  Scene s;
  s.grid(1000, 40);
  s.plane_shown = false;
  {
    MutexLocker lock(DisplayLock);
    Renderer.setType(RT_FORWARD);
    Display.shadowMapSplits(4);
    Display.bloomScale(0);
    Display.shadowMode(1);
  }
  s.techniques();
  s.record = true;
  s.render();
  s.record = false;
  if (s.shadow_views.size() != 4) return state.SkipWithError("not 4 shadow views");

  MutexLocker lock(DisplayLock);
  PeerPart box;
  box.make(g, s.box.render, true);
  GLuint shadow_pipeline = PipelineOf(g, *s.shadow_box);
  Light sun{};
  sun.kind = LIGHT_DIR;
  Int light_tech = Renderer.lightTech;
  Renderer.lightTech = ForwardLightEntry(sun, true, 4);
  ShaderTech* lit = s.solid_box.tech();
  Renderer.lightTech = light_tech;
  if (!lit) return state.SkipWithError("no forward technique");
  GLuint lit_pipeline = PipelineOf(g, *lit);
  SavedState blocks(g, l);  // the blocks the lit program reads, as its begin bound them
  GLuint atlas = GlPeer::TextureName(Renderer.shadowMap.srv);
  GLuint color = Texture(l, GL_RGBA8, W, H), depth = Texture(l, GL_DEPTH24_STENCIL8, W, H), copy = Texture(l, GL_RGBA8, W, H);

  GLuint fbo[3];
  l.create_framebuffers(3, fbo);
  l.attach(fbo[0], GL_DEPTH_ATTACHMENT, atlas, 0);
  l.attach(fbo[1], GL_COLOR_ATTACHMENT0, color, 0);
  l.attach(fbo[1], GL_DEPTH_STENCIL_ATTACHMENT, depth, 0);
  l.attach(fbo[2], GL_COLOR_ATTACHMENT0, copy, 0);
  GLuint ubo[2];  // camera, objects
  g.create_buffers(2, ubo);
  g.storage(ubo[0], 128, nullptr, GL_DYNAMIC_DRAW);
  g.storage(ubo[1], MatrixMax * 48, nullptr, GL_DYNAMIC_DRAW);
  const Flt one = 1, clear_color[4] = {0, 0, 0, 0};
  const GLuint atlas_unit = GLuint(Gpu::TextureUnit(Gpu::Stage::Pixel, 17));

  Paired(
      state, 1,
      [&] {
        s.render();
        g.finish();
      },
      [&] {
        SavedState saved(g, l);
        blocks.rebind();
        for (GLuint b : CameraBindings) g.bind_base(GL_UNIFORM_BUFFER, b, ubo[0]);
        g.bind_base(GL_UNIFORM_BUFFER, ObjectsBinding, ubo[1]);
        l.enable(GL_DEPTH_TEST);
        l.depth_func(GL_LEQUAL);
        l.depth_mask(GL_TRUE);
        l.disable(GL_BLEND);
        l.enable(GL_CULL_FACE);
        // The shadow tiles.
        l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, fbo[0]);
        l.clear(fbo[0], GL_DEPTH, 0, &one);
        l.enable(GL_POLYGON_OFFSET_FILL);
        l.polygon_offset(2, 0);
        g.bind_pipeline(shadow_pipeline);
        for (const View& v : s.shadow_views) {
          l.viewport(v.rect.min.x, v.rect.min.y, v.rect.max.x - v.rect.min.x, v.rect.max.y - v.rect.min.y);
          g.sub_data(ubo[0], 0, 128, v.camera);
          DrawEach(g, box, s.boxes, v.inv, ubo[1]);
        }
        l.disable(GL_POLYGON_OFFSET_FILL);
        // The lit pass, marking the stencil as ours does.
        l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, fbo[1]);
        l.enable(GL_STENCIL_TEST);
        l.stencil_func(GL_ALWAYS, 0, 0xFF);
        l.stencil_op(GL_KEEP, GL_KEEP, GL_REPLACE);
        l.stencil_mask(0xFF);
        l.clear(fbo[1], GL_COLOR, 0, clear_color);
        const GLint zero = 0;
        l.clear_ds(fbo[1], GL_DEPTH_STENCIL, 0, one, zero);
        l.viewport(0, 0, W, H);
        g.bind_pipeline(lit_pipeline);
        l.bind_texture(atlas_unit, atlas);
        g.sub_data(ubo[0], 0, 128, s.main_view.camera);
        DrawInstances(g, box, s.boxes, s.main_view.inv, ubo[1]);
        // The copy.
        l.blit(fbo[1], fbo[2], 0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        g.finish();
      });
  Bench::RequireSame(state, SameShare(l, color), SameLeast);
  l.del_framebuffers(3, fbo);
  GLuint textures[3] = {color, depth, copy};
  l.del_textures(3, textures);
  g.del_buffers(2, ubo);
  g.del_arrays(1, &box.vao);
  Renderer.setType(RT_DEFERRED);
}
BENCHMARK(BM_ForwardShadowFrame)->Unit(benchmark::kMillisecond);

// Inside a deferred frame (the ambient mode, once the light target is
// bound): ours applies the 64 lights (DrawLights); the peer draws our point
// light program over each light's rectangle with the light's block,
// additively where geometry is.
namespace {
struct PointLightsRun {
  benchmark::State* state = nullptr;
  Bool done = false;
};
PointLightsRun PointRun;

void PointLightsPairs() {
  if (PointRun.done || Renderer.eye != 0) return;
  PointRun.done = true;
  benchmark::State& state = *PointRun.state;
  Gl_ g;
  PassGl l;
  const Int n = FrameLights.elms();
  DrawLights();  // the first application binds what the peer reuses
  g.finish();
  SavedState bound(g, l);  // our light target with the depth, the images, the blocks
  ShaderTech* tech = MainShader.lights.LightPnt[0][0][0];
  if (!tech || n != 64) return state.SkipWithError("no point light technique or not 64 lights");
  GLuint pipeline = PipelineOf(g, *tech);
  // Each light's block (view space) and its rectangle as a strip in clip
  // space with texture coordinates.
  struct Block {
    Vec4 v[3];
  };
  std::vector<Block> blocks(static_cast<size_t>(n));
  std::vector<Vec4> quads;
  for (Int i = 0; i < n; i++) {
    const LightPoint& p = FrameLights[i].point;
    Vec pos = p.pos;
    pos.div(CameraMatrix, true);
    blocks[size_t(i)] = Block{{Vec4(p.power, p.vol * FrameLights[i].shadow_opacity, p.vol_max, 0), Vec4(pos, 0),
                               Vec4(p.color, 0)}};
    RectI r = Renderer.screenToPixel(FrameLights[i].rect);
    Flt u0 = Flt(r.min.x) / W, v0 = Flt(r.min.y) / H, u1 = Flt(r.max.x) / W, v1 = Flt(r.max.y) / H;
    for (Vec2 c : {Vec2(u0, v0), Vec2(u1, v0), Vec2(u0, v1), Vec2(u1, v1)})
      quads.push_back(Vec4(c.x * 2 - 1, 1 - c.y * 2, c.x, c.y));
  }
  GLuint buffers[2];  // light block, quads
  g.create_buffers(2, buffers);
  g.storage(buffers[0], 272, nullptr, GL_DYNAMIC_DRAW);
  g.storage(buffers[1], GLsizeiptr(quads.size() * sizeof(Vec4)), quads.data(), GL_STATIC_DRAW);
  GLuint vao = QuadArray(g, buffers[1]);
  const GLuint light_binding = GLuint(Gpu::UniformBinding(Gpu::Stage::Pixel, 12));

  Paired(
      state, 1,
      [&] {
        DrawLights();
        g.finish();
      },
      [&] {
        SavedState saved(g, l);
        bound.rebind();
        l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, GLuint(bound.framebuffer));
        l.viewport(0, 0, W, H);
        l.enable(GL_DEPTH_TEST);
        l.depth_func(GL_GREATER);
        l.depth_mask(GL_FALSE);
        l.enable(GL_BLEND);
        l.blend_func(GL_ONE, GL_ONE);
        l.disable(GL_CULL_FACE);
        g.bind_pipeline(pipeline);
        g.bind_array(vao);
        g.bind_base(GL_UNIFORM_BUFFER, light_binding, buffers[0]);
        for (Int i = n - 1; i >= 0; i--) {
          g.sub_data(buffers[0], 0, sizeof(Block), &blocks[size_t(i)]);
          l.draw_arrays(GL_TRIANGLE_STRIP, 4 * i, 4);
        }
        g.finish();
      });
  g.del_buffers(2, buffers);
  g.del_arrays(1, &vao);
}
} // namespace

static void BM_DeferredPointLights(benchmark::State& state) {
  if (!Ready(W, H)) return state.SkipWithError("no device");
  Scene s;
  s.sun = false;
  for (Int z = 0; z < 8; z++)
    for (Int x = 0; x < 8; x++)
      s.points.push_back(LightPoint{0.3f, 0, 0, Vec((x - 3.5f) * 3, 0.8f, 3 + z * 3), Vec(1, 0.7f, 0.4f)});
  {
    MutexLocker lock(DisplayLock);
    Renderer.setType(RT_DEFERRED);
    Display.maxLights(0);
    Display.bloomScale(0);
  }
  s.techniques();
  PointRun = PointLightsRun{&state, false};
  s.ambient = PointLightsPairs;
  s.render();
  if (!PointRun.done) state.SkipWithError("the ambient mode did not run");
}
BENCHMARK(BM_DeferredPointLights)->Unit(benchmark::kMillisecond);

// Whole frames of 100 boxes on a plane under a sun with 4 cascades, in the
// forward (1) and simple (2) types.
static void BM_ShadowFrameFps(benchmark::State& state) {
  if (!Ready(W, H)) return state.SkipWithError("no device");
  Scene s;
  s.grid(100, 10);
  {
    MutexLocker lock(DisplayLock);
    Renderer.setType(Int(state.range(0)));
    Display.shadowMapSplits(4);
    Display.bloomScale(0);
    Display.shadowMode(1);
  }
  s.techniques();
  Gl_ g;
  for (auto _ : state) {
    s.render();
    MutexLocker lock(DisplayLock);
    g.finish();
  }
  state.counters["fps"] = benchmark::Counter(Dbl(state.iterations()), benchmark::Counter::kIsRate);
  MutexLocker lock(DisplayLock);
  Renderer.setType(RT_DEFERRED);
}
BENCHMARK(BM_ShadowFrameFps)->Arg(RT_FORWARD)->Arg(RT_SIMPLE)->Unit(benchmark::kMillisecond)->UseRealTime();
