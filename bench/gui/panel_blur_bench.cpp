// A blurred panel against a hand-written GL loop of the same work, on the
// headless device with the renderer: 100 panels whose blur colour is on
// (copy of the area down to half size, the horizontal and the vertical
// pass, the blurred area drawn back), and 100 times the same four steps in
// raw GL, each a glDrawArrays of one quad with the program ours uses for it
// ("Draw"'s down to half size, the blur techniques' across and down,
// "DrawC"'s back into the main target) and the samplers ours binds for it
// (nearest for the blur passes, linear for the copies). Both batches end
// waiting for the GPU. Before the timing, one panel of each side over the same striped
// picture must leave the same picture ("same", at least 0.99 of the pixels
// within 4 of 255 on every channel), or the pair fails. Limit: within 1.3x
// ("blur_vs_gl").

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/gl_peer.h"
#include "bench/renderer/renderer_display.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "gui/panel.h"
#include "image/render_target.h"
#include "renderer/renderer.h"

using namespace ZR;
using ZR::GlPeer::Gl;

static void BM_BlurredPanel(benchmark::State& state) {
  constexpr Int Size = 512, Panels = 100;
  if (!RendererBench::Ready(Size, Size)) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  Renderer.setMainTargets();
  Image& main = *Renderer.mainColor;
  main.clearRT(Vec4(0.2f, 0.5f, 0.8f, 1));
  Panel panel;
  panel.shadowOpacity = 0;
  panel.borderColor.a = 0;
  panel.blurColor = Color(0, 0, 0, 255);
  // The panel over the middle 256 x 256 pixels, and its area with the 9
  // pixels the blur reads, in pixels (y down) and clip units (y up).
  const Rect rect(-0.5f * Display.w(), -0.5f * Display.h(), 0.5f * Display.w(), 0.5f * Display.h());
  const RectI r(128, 128, 384, 384), r9(119, 119, 393, 393);
  auto clip = [](const RectI& p) {
    return Rect(p.min.x * 2.0f / Size - 1, 1 - p.max.y * 2.0f / Size, p.max.x * 2.0f / Size - 1, 1 - p.min.y * 2.0f / Size);
  };

  // The peer's own objects: the two half-size targets and framebuffers, and
  // quads over r9 and r (clip position, texture coordinates of the area).
  RenderTargetPtr half0, half1;
  half0.get(RenderTargetDesc(Size / 2, Size / 2, RenderTargetKind::RGB));
  half1.get(RenderTargetDesc(Size / 2, Size / 2, RenderTargetKind::RGB));
  GLuint tex_main = GlPeer::TextureName(main.srv), tex0 = GlPeer::TextureName(half0->srv),
         tex1 = GlPeer::TextureName(half1->srv);
  auto create_fbos = Gl<PFNGLCREATEFRAMEBUFFERSPROC>("glCreateFramebuffers");
  auto attach = Gl<PFNGLNAMEDFRAMEBUFFERTEXTUREPROC>("glNamedFramebufferTexture");
  auto get_image = Gl<PFNGLGETTEXTUREIMAGEPROC>("glGetTextureImage");
  auto bind_fbo = Gl<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
  auto viewport = Gl<PFNGLVIEWPORTPROC>("glViewport");
  auto enable = Gl<PFNGLENABLEPROC>("glEnable");
  auto disable = Gl<PFNGLDISABLEPROC>("glDisable");
  auto blend_func = Gl<PFNGLBLENDFUNCPROC>("glBlendFunc");
  auto blend_separate = Gl<PFNGLBLENDFUNCSEPARATEPROC>("glBlendFuncSeparate");
  auto is_enabled = Gl<PFNGLISENABLEDPROC>("glIsEnabled");
  auto active_texture = Gl<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
  auto bind_pipeline = Gl<PFNGLBINDPROGRAMPIPELINEPROC>("glBindProgramPipeline");
  auto bind_array = Gl<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
  auto bind_unit = Gl<PFNGLBINDTEXTUREUNITPROC>("glBindTextureUnit");
  auto draw_arrays = Gl<PFNGLDRAWARRAYSPROC>("glDrawArrays");
  auto get = Gl<PFNGLGETINTEGERVPROC>("glGetIntegerv");
  auto finish = Gl<PFNGLFINISHPROC>("glFinish");
  auto delete_fbos = Gl<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
  GLuint fbo[3];
  create_fbos(3, fbo);
  attach(fbo[0], GL_COLOR_ATTACHMENT0, tex_main, 0);
  attach(fbo[1], GL_COLOR_ATTACHMENT0, tex0, 0);
  attach(fbo[2], GL_COLOR_ATTACHMENT0, tex1, 0);

  struct QuadVertex {
    Vec2 pos, uv;
  };
  GlPeer::VertexArrayCalls gl;
  GLuint vbo, vao;
  gl.createBuffers(1, &vbo);
  QuadVertex quads[8];
  for (Int q = 0; q < 2; q++) {
    Rect c = clip(q ? r : r9), uv((c.min.x + 1) / 2, (1 - c.max.y) / 2, (c.max.x + 1) / 2, (1 - c.min.y) / 2);
    quads[q * 4 + 0] = {Vec2(c.min.x, c.max.y), Vec2(uv.min.x, uv.min.y)};
    quads[q * 4 + 1] = {Vec2(c.max.x, c.max.y), Vec2(uv.max.x, uv.min.y)};
    quads[q * 4 + 2] = {Vec2(c.min.x, c.min.y), Vec2(uv.min.x, uv.max.y)};
    quads[q * 4 + 3] = {Vec2(c.max.x, c.min.y), Vec2(uv.max.x, uv.max.y)};
  }
  gl.bufferData(vbo, sizeof(quads), quads, GL_STATIC_DRAW);
  gl.createArrays(1, &vao);
  for (GLuint loc : {0u, 5u}) {  // POSITION, TEXCOORD0
    gl.enable(vao, loc);
    gl.format(vao, loc, 2, GL_FLOAT, GL_FALSE, loc ? 8 : 0);
    gl.attribBinding(vao, loc, 0);
  }
  gl.vertexBuffer(vao, 0, vbo, 0, sizeof(QuadVertex));

  // The techniques' pipelines, their constants set once by a draw of ours.
  panel.draw(rect);
  GLint pipes[4];
  ShaderTech* techs[4] = {MainShader.techs.BlurX[1], MainShader.techs.BlurY[1], MainShader.techs.DrawC,
                          MainShader.techs.Draw};
  for (Int i = 0; i < 4; i++) {
    techs[i]->begin();
    get(GL_PROGRAM_PIPELINE_BINDING, &pipes[i]);
  }
  const GLint unit = Gpu::TextureUnit(Gpu::Stage::Pixel, 0);
  // The peer's own samplers, clamped, as ours samples: the blur passes
  // read texels at their centres (nearest), the copies down and back filter
  // (linear).
  GLuint samplers[2] = {0, 0};
  Gl<PFNGLCREATESAMPLERSPROC>("glCreateSamplers")(2, samplers);
  auto sampler_param = Gl<PFNGLSAMPLERPARAMETERIPROC>("glSamplerParameteri");
  for (Int i = 0; i < 2; i++) {
    sampler_param(samplers[i], GL_TEXTURE_MIN_FILTER, i ? GL_LINEAR : GL_NEAREST);
    sampler_param(samplers[i], GL_TEXTURE_MAG_FILTER, i ? GL_LINEAR : GL_NEAREST);
    sampler_param(samplers[i], GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    sampler_param(samplers[i], GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  const GLuint point = samplers[0], linear = samplers[1];
  auto bind_sampler = Gl<PFNGLBINDSAMPLERPROC>("glBindSampler");

  auto ours_panels = [&](Int n) {
    for (Int i = 0; i < n; i++) panel.draw(rect);
    finish();
  };
  auto peer_panels = [&](Int n) {
    // What the GPU layer's state cache believes bound: given back after.
    GLint old_fbo = 0, old_pipeline = 0, old_array = 0, old_view[4], old_active = 0, old_texture = 0, old_sampler = 0;
    GLint old_blend[4];
    GLboolean old_blend_on = is_enabled(GL_BLEND);
    get(GL_DRAW_FRAMEBUFFER_BINDING, &old_fbo);
    get(GL_PROGRAM_PIPELINE_BINDING, &old_pipeline);
    get(GL_VERTEX_ARRAY_BINDING, &old_array);
    get(GL_VIEWPORT, old_view);
    get(GL_BLEND_SRC_RGB, &old_blend[0]);
    get(GL_BLEND_DST_RGB, &old_blend[1]);
    get(GL_BLEND_SRC_ALPHA, &old_blend[2]);
    get(GL_BLEND_DST_ALPHA, &old_blend[3]);
    get(GL_ACTIVE_TEXTURE, &old_active);
    active_texture(GL_TEXTURE0 + GLenum(unit));
    get(GL_TEXTURE_BINDING_2D, &old_texture);
    get(GL_SAMPLER_BINDING, &old_sampler);
    active_texture(GLenum(old_active));
    bind_array(vao);
    for (Int i = 0; i < n; i++) {
      disable(GL_BLEND);
      viewport(0, 0, Size / 2, Size / 2);
      bind_fbo(GL_DRAW_FRAMEBUFFER, fbo[1]);
      bind_pipeline(GLuint(pipes[3]));
      bind_sampler(GLuint(unit), linear);
      bind_unit(GLuint(unit), tex_main);
      draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
      bind_fbo(GL_DRAW_FRAMEBUFFER, fbo[2]);
      bind_pipeline(GLuint(pipes[0]));
      bind_sampler(GLuint(unit), point);
      bind_unit(GLuint(unit), tex0);
      draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
      bind_fbo(GL_DRAW_FRAMEBUFFER, fbo[1]);
      bind_pipeline(GLuint(pipes[1]));
      bind_unit(GLuint(unit), tex1);
      draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
      bind_fbo(GL_DRAW_FRAMEBUFFER, fbo[0]);
      viewport(0, 0, Size, Size);
      enable(GL_BLEND);
      blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      bind_pipeline(GLuint(pipes[2]));
      bind_sampler(GLuint(unit), linear);
      bind_unit(GLuint(unit), tex0);
      draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
    }
    finish();
    bind_fbo(GL_DRAW_FRAMEBUFFER, GLuint(old_fbo));
    bind_pipeline(GLuint(old_pipeline));
    bind_array(GLuint(old_array));
    viewport(old_view[0], old_view[1], old_view[2], old_view[3]);
    bind_unit(GLuint(unit), GLuint(old_texture));
    bind_sampler(GLuint(unit), GLuint(old_sampler));
    blend_separate(GLenum(old_blend[0]), GLenum(old_blend[1]), GLenum(old_blend[2]), GLenum(old_blend[3]));
    if (old_blend_on) enable(GL_BLEND);
    else disable(GL_BLEND);
  };
  auto ours = [&] { ours_panels(Panels); };
  auto peer = [&] { peer_panels(Panels); };

  // One panel of each side over the same stripes of colour: the same
  // picture, or the pair times different work. The stripes are kept in a
  // texture of the peer's and copied back by GL alone before the peer's
  // panel, which then draws with the constants ours left, as in its timing.
  main.clearRT(Vec4(0.2f, 0.5f, 0.8f, 1));
  {
    AlphaMode previous = Display.alpha(AlphaMode::Off);
    for (Int i = 0; i < 8; i++) {
      Flt x = -Display.w() + i * Display.w() / 4;
      Rect(x, -Display.h(), x + Display.w() / 8, Display.h()).draw(Color(Byte(30 * i), Byte(255 - 30 * i), 128, 255));
    }
    Display.alpha(previous);
  }
  GLuint stripes = 0;
  Gl<PFNGLCREATETEXTURESPROC>("glCreateTextures")(GL_TEXTURE_2D, 1, &stripes);
  Gl<PFNGLTEXTURESTORAGE2DPROC>("glTextureStorage2D")(stripes, 1, GL_RGBA8, Size, Size);
  auto copy = Gl<PFNGLCOPYIMAGESUBDATAPROC>("glCopyImageSubData");
  copy(tex_main, GL_TEXTURE_2D, 0, 0, 0, 0, stripes, GL_TEXTURE_2D, 0, 0, 0, 0, Size, Size, 1);
  auto picture = [&] {
    std::vector<Byte> px(size_t(Size) * Size * 4);
    GlPeer::TightPacking tight;
    get_image(tex_main, 0, GL_RGBA, GL_UNSIGNED_BYTE, GLsizei(px.size()), px.data());
    return px;
  };
  ours_panels(1);
  std::vector<Byte> ours_picture = picture();
  copy(stripes, GL_TEXTURE_2D, 0, 0, 0, 0, tex_main, GL_TEXTURE_2D, 0, 0, 0, 0, Size, Size, 1);
  peer_panels(1);
  std::vector<Byte> peer_picture = picture();
  Gl<PFNGLDELETETEXTURESPROC>("glDeleteTextures")(1, &stripes);
  Long same = 0;
  for (size_t i = 0; i < ours_picture.size(); i += 4)
    same += std::abs(ours_picture[i] - peer_picture[i]) <= 4 && std::abs(ours_picture[i + 1] - peer_picture[i + 1]) <= 4 &&
            std::abs(ours_picture[i + 2] - peer_picture[i + 2]) <= 4;
  const Dbl share = Dbl(same) / (Dbl(Size) * Size);

  ours(), peer();  // the first draws build their pipelines: not timed
  Bench::Pair(state, Panels, ours, peer);
  state.counters["blur_vs_gl"] = state.counters["ratio"];
  Bench::RequireSame(state, share, 0.99);
  gl.deleteArrays(1, &vao);
  gl.deleteBuffers(1, &vbo);
  delete_fbos(3, fbo);
  Gl<PFNGLDELETESAMPLERSPROC>("glDeleteSamplers")(2, samplers);
}
ZR_PAIR(BM_BlurredPanel)->Unit(benchmark::kMillisecond);
