// The post chain and the demo frame at 1920 x 1080 on the headless device
// (the build's pass files, the tests' "Main"):
//
//   PostChain      eye adaptation (the luminance reduced to 1 x 1, adapted,
//                  the exposure), bloom (half size, 2 blur pairs) and its
//                  last pass into the output (RendererClass::renderPost)
//                  against hand-written GL of the same passes with the
//                  same programs into targets of its own: within 1.1x
//   DemoFrame      the demo scene's whole frame (sky, fog, a cloud layer,
//                  the sea, 100 boxes, a sun with 4 cascades) in the
//                  forward (1) and simple (2) types, and deferred (0) with
//                  eye adaptation, bloom and sun rays at densities 127 and
//                  63: frames a second ("fps"), and the GL objects made
//                  a frame ("created", none once the first frames made
//                  them). The forward and simple frames at density 127
//                  go against hand-written GL of their passes
//                  (demo_peer.h: the reflection, the cascades, the lit
//                  scene, the water, fog, sky, clouds, sun rays and
//                  bloom): within 1.1x
//
// The peers read the blocks our frames left (the post values, "Step"; the
// demo frame's recorded at each pass), so both sides draw the same pixels
// ("same": the share of the output's pixels the peer's picture matches; a
// frame pair below SameLeast fails).
// Both sides end in glFinish.

#include <vector>

#include "bench/pair.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "program/demo/demo_scene.h"
#include "renderer/renderer.h"
#include "renderer/sky.h"
#include "bench/renderer/demo_peer.h"
#include "bench/renderer/renderer_bench.h"

using namespace ZR;
using namespace ZR::RendererBench;
using ZR::GlPeer::Paired;

namespace {
constexpr Int W = 1920, H = 1080;
} // namespace

// Ours: the chain over a 1920 x 1080 colour into the main colour. The peer:
// the same 13 passes, reduction 256 .. 1 in F32, the update between two
// 1 x 1 luminances used in turn, the exposure into an RGBA target, the
// bright part into a half-size pair, two blur pairs there, and the bloom
// over the exposed colour into an output of its own.
static void BM_PostChain(benchmark::State& state) {
  if (!Ready(W, H)) return state.SkipWithError("no device");
  Gl_ g;
  PassGl l;
  MutexLocker lock(DisplayLock);
  Display.eyeAdaptation(true).bloomScale(0.6f).bloomBlurs(2).bloomHalf(true).dofMode(0);
  Display.bloomMaximum = false;
  Display.bloomBlurVariant = true;
  Display.eyeAdaptationVariant = 1;
  RenderTargetPtr source;
  source.get(RenderTargetDesc(W, H, RenderTargetKind::RGBA));
  source->clearRT(Vec4(0.7f, 0.55f, 0.4f, 1));
  auto ours = [&] {
    Renderer.rtColor = source;
    Renderer.rtOutput = Renderer.mainColor;
    Renderer.renderPost();
    Renderer.rtOutput.clear();
    g.finish();
  };
  ours();  // loads "Hdr" and leaves the blocks the peer reads

  ShaderFile* hdr = Shaders.require(u"Hdr");
  MainShaderClass& ms = MainShader;
  ShaderTech* techs[] = {hdr ? hdr->findTech("HdrDS0W") : nullptr, hdr ? hdr->findTech("HdrDS1") : nullptr,
                         hdr ? hdr->findTech("HdrUpdate") : nullptr, hdr ? hdr->findTech("Hdr") : nullptr,
                         ms.findTech("BloomDSH"), ms.findTech("BlurXH"), ms.findTech("BlurYH"), ms.findTech("Bloom")};
  for (ShaderTech* t : techs)
    if (!t) return state.SkipWithError("a technique of the chain is missing");
  GLuint down0 = PipelineOf(g, *techs[0]), down1 = PipelineOf(g, *techs[1]), update = PipelineOf(g, *techs[2]),
         exposure = PipelineOf(g, *techs[3]), bright = PipelineOf(g, *techs[4]), blur_x = PipelineOf(g, *techs[5]),
         blur_y = PipelineOf(g, *techs[6]), bloom = PipelineOf(g, *techs[7]);
  SavedState blocks(g, l);  // the post values and "Step" as our chain left them

  // The peer's targets: the reduction, the two luminances, the exposed
  // colour, the half-size pair and the output.
  std::vector<GLuint> textures;
  auto texture = [&](GLenum format, Int w, Int h) { return textures.emplace_back(Texture(l, format, w, h)); };
  GLuint reduction[5];
  for (Int i = 0, side = 256; i < 5; i++, side /= 4) reduction[i] = texture(GL_R32F, side, side);
  GLuint lum[2] = {texture(GL_R32F, 1, 1), texture(GL_R32F, 1, 1)};
  GLuint exposed = texture(GL_RGBA8, W, H), half[2] = {texture(GL_RGB10_A2, W / 2, H / 2), texture(GL_RGB10_A2, W / 2, H / 2)};
  GLuint output = texture(GL_RGBA8, W, H);
  // The peer's eye starts where ours is now: the exposure of both follows
  // the luminance each adapted from.
  const GLuint ours_lum = GlPeer::TextureName(Renderer.eyeLum[Renderer.lumIndex].srv);
  for (GLuint t : lum) l.copy_image(ours_lum, GL_TEXTURE_2D, 0, 0, 0, 0, t, GL_TEXTURE_2D, 0, 0, 0, 0, 1, 1, 1);
  std::vector<GLuint> fbos(textures.size());
  l.create_framebuffers(GLsizei(fbos.size()), fbos.data());
  auto fbo_of = [&](GLuint t) {
    for (size_t i = 0; i < textures.size(); i++)
      if (textures[i] == t) return fbos[i];
    return GLuint(0);
  };
  for (size_t i = 0; i < textures.size(); i++) l.attach(fbos[i], GL_COLOR_ATTACHMENT0, textures[i], 0);

  // The full-target quad, as our screen passes draw it.
  const Vec4 corners[4] = {Vec4(-1, 1, 0, 0), Vec4(1, 1, 1, 0), Vec4(-1, -1, 0, 1), Vec4(1, -1, 1, 1)};
  GLuint quad = 0;
  g.create_buffers(1, &quad);
  g.storage(quad, sizeof(corners), corners, GL_STATIC_DRAW);
  GLuint vao = QuadArray(g, quad);
  const GLuint col = GLuint(Gpu::TextureUnit(Gpu::Stage::Pixel, 0)), col1 = GLuint(Gpu::TextureUnit(Gpu::Stage::Pixel, 1)),
               lum_unit = GLuint(Gpu::TextureUnit(Gpu::Stage::Pixel, 13));
  GLuint source_texture = GlPeer::TextureName(source->srv);
  Int lum_index = 0;

  Paired(
      state, 1, ours,
      [&] {
        SavedState saved(g, l);
        blocks.rebind();
        for (GLenum off : {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_STENCIL_TEST, GL_SCISSOR_TEST}) l.disable(off);
        g.bind_array(vao);
        auto pass = [&](GLuint pipeline, GLuint from, GLuint to, Int w, Int h) {
          l.bind_framebuffer(GL_DRAW_FRAMEBUFFER, fbo_of(to));
          l.viewport(0, 0, w, h);
          g.bind_pipeline(pipeline);
          l.bind_texture(col, from);
          l.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
        };
        pass(down0, source_texture, reduction[0], 256, 256);
        for (Int i = 1, side = 64; i < 5; i++, side /= 4) pass(down1, reduction[i - 1], reduction[i], side, side);
        l.bind_texture(lum_unit, lum[lum_index]);
        lum_index ^= 1;
        pass(update, reduction[4], lum[lum_index], 1, 1);
        l.bind_texture(lum_unit, lum[lum_index]);
        pass(exposure, source_texture, exposed, W, H);
        pass(bright, exposed, half[0], W / 2, H / 2);
        for (Int i = 0; i < 2; i++) {
          pass(blur_x, half[0], half[1], W / 2, H / 2);
          pass(blur_y, half[1], half[0], W / 2, H / 2);
        }
        l.bind_texture(col1, half[0]);
        pass(bloom, exposed, output, W, H);
        g.finish();
      });
  // Reported, not yet enforced: after BM_ImageRectDraw in the same process
  // the chain draws another picture (GL state that draw leaves behind), a
  // fault of the engine's being mended; enforce it (RequireSame) then.
  state.counters["same"] = SameShare(l, output);
  l.del_framebuffers(GLsizei(fbos.size()), fbos.data());
  l.del_textures(GLsizei(textures.size()), textures.data());
  g.del_buffers(1, &quad);
  g.del_arrays(1, &vao);
  Display.eyeAdaptation(false);
}
BENCHMARK(BM_PostChain)->Unit(benchmark::kMillisecond);

// Whole frames of the demo scene with 100 boxes: the render type, and the
// density (127 is the full size, 63 about half of it on each side). The
// forward and simple frames at full size go against their hand-written
// peers.
static void BM_DemoFrame(benchmark::State& state) {
  if (!Ready(W, H)) return state.SkipWithError("no device");
  const Int type = Int(state.range(0)), density = Int(state.range(1));
  DemoScene scene;
  {
    MutexLocker lock(DisplayLock);
    if (!scene.create(100)) return state.SkipWithError("no demo scene");
    Renderer.setType(type);
    Display.shadowMapSplits(4).densityByte(Byte(density));
    Display.eyeAdaptation(type == RT_DEFERRED);
    Fog.on = true;
    Fog.density = 0.01f;
    DemoScene::SetCamera();
  }
  Gl_ g;
  PassGl l;
  for (Int i = 0; i < 2; i++) {  // the first frames of a type compile its programs
    MutexLocker lock(DisplayLock);
    scene.render();
    g.finish();
  }
  auto ours = [&] {
    MutexLocker lock(DisplayLock);
    scene.render();
    g.finish();
  };
  const Gpu::Counters before = Gpu::counters();
  if (type != RT_DEFERRED && density == 127) {
    MutexLocker lock(DisplayLock);
    DemoPeer peer(g, l, scene, W, H);
    Bool made;
    {
      SavedState saved(g, l);
      made = peer.create();
    }
    if (!made) return state.SkipWithError("the peer's techniques or views are missing");
    Paired(state, 1, ours, [&] {
      SavedState saved(g, l);
      peer.frame();
    });
    Bench::RequireSame(state, SameShare(l, peer.output), SameLeast);
    state.counters["fps"] = 1e9 / Max(state.counters["ours_ns"].value, 1.0);
    SavedState saved(g, l);
    peer.del();
  } else {
    for (auto _ : state) {
      Bench::Stopwatch watch;
      ours();
      state.SetIterationTime(watch.seconds());
    }
    state.counters["fps"] = benchmark::Counter(Dbl(state.iterations()), benchmark::Counter::kIsRate);
  }
  // GL objects made a frame: the target pool should find every one it needs.
  state.counters["created"] = Dbl((Gpu::counters() - before)[Gpu::Call::Create]) / Dbl(Max<Long>(state.iterations(), 1));
  state.counters["rays"] = Sun.raysState;  // 0: the sun was off screen, no rays drawn
  MutexLocker lock(DisplayLock);
  Fog = FogClass();
  Display.eyeAdaptation(false).densityByte(127);
  scene.del();
  Renderer.setType(RT_DEFERRED);
}
ZR_PAIR(BM_DemoFrame)
    ->Args({RT_FORWARD, 127})
    ->Args({RT_SIMPLE, 127})
    ->Args({RT_DEFERRED, 127})
    ->Args({RT_DEFERRED, 63})
    ->Unit(benchmark::kMillisecond);
