// The shader runtime and the batcher against the plain GL they stand for,
// on the headless device with the repository's "Main" (stubs for the
// renderer's names).
//
// Limits: binding a technique whose state is all bound within 1.5x of a
// hand-written renderer's check of the pipeline it bound last; 10,000 batched texQuads within 1.5x of the same
// vertexes written into one mapped buffer and drawn by one glDrawElements
// (both finished); a matrix parameter set within 2x of a 48-byte memcpy;
// copyHw of a 1024 x 1024 target within 1.5x of a framebuffer blit.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "build_paths.h"
#include "core/exit.h"
#include "core/thread.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "image/image.h"
#include "tools/shader/shader_writer.h"
#include "bench/gl_peer.h"

using namespace ZR;
using ZR::GlPeer::Gl;
using ZR::GlPeer::Paired;

namespace {

// The display with the shader runtime's steps and a "Main" built into a
// folder of its own, which is gone again once the file is loaded.
Bool Ready() {
  static Bool ok = [] {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    AppCore.flags |= APPF_SOFTWARE_DEVICE;
    char dir[] = "/tmp/zr_shader_bench_XXXXXX";
    char cwd[4096];
    if (!mkdtemp(dir) || !getcwd(cwd, sizeof(cwd))) return false;
    std::filesystem::create_directories(std::string(dir) + "/Shader/4");
    ShaderTool::Build b;
    Str8 error;
    Bool built = ShaderTool::ReadList(ShaderSourcePath("/Main.list").c_str(), b, error);
    built = built && ShaderTool::Write(b, (Str8(dir) += "/Shader/4/Main")(), error);
    if (built && !chdir(dir)) {
      InstallShaderSteps(true);
      Display.del();
      Display.create();
      built = chdir(cwd) == 0;
    }
    std::filesystem::remove_all(dir);
    if (!built) std::fprintf(stderr, "%s\n", error());
    return built && Display.created() && MainShader.main;
  }();
  return ok;
}

struct TexVertex {
  Vec2 pos, tex;
};

// Quad i: one pixel of a 64x64 target, in clip units.
Rect QuadRect(Int i) {
  const Flt px = 2.0f / 64;
  Flt x = -1 + (i % 64) * px, y = -1 + (i / 64 % 64) * px;
  return Rect(x, y, x + px, y + px);
}

}  // namespace

// Everything bound already: begin's caches and the hand-written check
// answer every bind, and neither side calls GL (checked after the run).
static void BM_BeginAllBound(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  ShaderTech* t = MainShader.techs.Draw2DTexC;
  GlPeer::PairAllBound(state, [t] { t->begin(); });
}
ZR_PAIR(BM_BeginAllBound);

// 10,000 quads through the batcher (about 20 fills of its buffer, one draw
// each) against the same vertexes in one mapped buffer and one draw; both
// wait for the GPU.
static void BM_TexQuads10000(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  constexpr Int quads = 10000;
  MutexLocker lock(DisplayLock);
  GlPeer::VertexArrayCalls gl;

  Gpu::TextureDesc td;
  td.width = td.height = 64;
  td.format = Gpu::Format::R8G8B8A8_UNORM;
  td.bind = Gpu::BIND_RENDER_TARGET | Gpu::BIND_SHADER_RESOURCE;
  Gpu::Texture* texture = Gpu::createTexture(td);
  Gpu::TargetView* target = Gpu::createTargetView(texture);
  Gpu::setTargets(&target, 1, nullptr);
  Display.viewport(RectI(0, 0, 64, 64));
  MainShader.params.Coords->set(Vec4(1, 1, 0, 0));
  ShaderTech* tech = MainShader.techs.Draw2DTexC;
  tech->begin();
  GLint pipeline = 0;
  gl.getInteger(GL_PROGRAM_PIPELINE_BINDING, &pipeline);

  // The peer's vertex array: type 3's two attributes over its own buffers.
  GLuint vbo, ibo, vao;
  gl.createBuffers(1, &vbo);
  gl.createBuffers(1, &ibo);
  gl.bufferData(vbo, quads * 4 * sizeof(TexVertex), nullptr, GL_STREAM_DRAW);
  std::vector<UShort> indexes(size_t(quads) * 6);
  for (Int q = 0; q < quads; q++) {
    UShort a = UShort(q * 4);
    UShort* i = &indexes[size_t(q) * 6];
    i[0] = a, i[1] = UShort(a + 1), i[2] = UShort(a + 3), i[3] = UShort(a + 3), i[4] = UShort(a + 1), i[5] = UShort(a + 2);
  }
  gl.bufferData(ibo, GLsizeiptr(indexes.size() * 2), indexes.data(), GL_STATIC_DRAW);
  gl.createArrays(1, &vao);
  for (GLuint loc : {0u, 5u}) {
    gl.enable(vao, loc);
    gl.format(vao, loc, 2, GL_FLOAT, GL_FALSE, loc ? 8 : 0);
    gl.attribBinding(vao, loc, 0);
  }
  gl.vertexBuffer(vao, 0, vbo, 0, sizeof(TexVertex));
  gl.elementBuffer(vao, ibo);

  const Rect tex(0, 0, 1, 1);
  Paired(
      state, 1,
      [&] {
        for (Int i = 0; i < quads; i++) Batcher.texQuad(QuadRect(i), tex);
        Batcher.end();
        gl.finish();
      },
      [&] {
        auto* v = static_cast<TexVertex*>(
            gl.map(vbo, 0, quads * 4 * sizeof(TexVertex), GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        for (Int i = 0; i < quads; i++, v += 4) {
          Rect r = QuadRect(i);
          v[0] = {Vec2(r.min.x, r.max.y), Vec2(tex.min.x, tex.min.y)};
          v[1] = {Vec2(r.max.x, r.max.y), Vec2(tex.max.x, tex.min.y)};
          v[2] = {Vec2(r.max.x, r.min.y), Vec2(tex.max.x, tex.max.y)};
          v[3] = {Vec2(r.min.x, r.min.y), Vec2(tex.min.x, tex.max.y)};
        }
        gl.unmap(vbo);
        // The GPU layer keeps its own vertex array and pipeline bound: they
        // come back after the peer's draw.
        GLint old_array = 0, old_pipeline = 0;
        gl.getInteger(GL_VERTEX_ARRAY_BINDING, &old_array);
        gl.getInteger(GL_PROGRAM_PIPELINE_BINDING, &old_pipeline);
        gl.bindPipeline(GLuint(pipeline));
        gl.bindArray(vao);
        gl.drawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
        gl.bindArray(GLuint(old_array));
        gl.bindPipeline(GLuint(old_pipeline));
        gl.finish();
      });
  gl.deleteArrays(1, &vao);
  gl.deleteBuffers(1, &vbo);
  gl.deleteBuffers(1, &ibo);
  Gpu::setTargets(nullptr, 0, nullptr);
  Gpu::release(target);
  Gpu::release(texture);
}
ZR_PAIR(BM_TexQuads10000)->Unit(benchmark::kMicrosecond);

// A matrix into its buffer, transposed, against copying its 48 bytes.
static void BM_SetMatrix(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  ShaderParam* p = FindShaderParam("MatrixOC[0]");
  if (!p) return state.SkipWithError("no MatrixOC");
  alignas(16) static Byte dest[48];
  Matrix m;
  m.identity();
  m.pos.set(1, 2, 3);
  // Both read the matrix from memory and write through a pointer read from memory.
  const Matrix* src = &m;
  Byte* to = dest;
  Paired(
      state, 4096,
      [&] {
        benchmark::DoNotOptimize(src);
        p->set(*src);
        benchmark::ClobberMemory();
      },
      [&] {
        benchmark::DoNotOptimize(src);
        benchmark::DoNotOptimize(to);
        std::memcpy(to, src, 48);
        benchmark::ClobberMemory();
      });
}
ZR_PAIR(BM_SetMatrix);

// copyHw of a 1024 x 1024 target into another through the batcher's quad,
// against one framebuffer blit of the same textures (both finished). Goal:
// within 1.5x. Argument 0: both stretch 1023 x 1023 source pixels over the
// whole target with linear filtering, the same work on both sides.
// Argument 1: the plain copy of equal sizes, which the peer blits without
// filtering (a memory copy on this driver) and copyHw copies texel for
// texel.
static void BM_CopyHw(benchmark::State& state) {
  const Bool stretch = state.range(0) == 0;
  if (!Ready()) return state.SkipWithError("no device");
  RendererHook saved = RendererSeam;
  RendererSeam.setTargets = [](Image* rt0, Image*, Image*, Image*, Image*, Bool, Bool) {
    RendererSeam.cur[0] = rt0;
    Gpu::TargetView* view = rt0 ? rt0->rtv : nullptr;
    Gpu::setTargets(&view, 1, nullptr);
    if (rt0) Display.viewport(RectI(0, 0, rt0->hw_size.x, rt0->hw_size.y));
  };
  Image src, dest;
  src.create(1024, 1024, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1);
  dest.create(1024, 1024, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1);
  MutexLocker lock(DisplayLock);
  auto create = Gl<PFNGLCREATEFRAMEBUFFERSPROC>("glCreateFramebuffers");
  auto attach = Gl<PFNGLNAMEDFRAMEBUFFERTEXTUREPROC>("glNamedFramebufferTexture");
  auto blit = Gl<PFNGLBLITNAMEDFRAMEBUFFERPROC>("glBlitNamedFramebuffer");
  auto remove = Gl<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
  auto finish = Gl<PFNGLFINISHPROC>("glFinish");
  GLuint fbo[2];
  create(2, fbo);
  const RectI part(0, 0, 1023, 1023);
  const Int side = stretch ? 1023 : 1024;
  attach(fbo[0], GL_COLOR_ATTACHMENT0, GlPeer::TextureName(src.srv), 0);
  attach(fbo[1], GL_COLOR_ATTACHMENT0, GlPeer::TextureName(dest.srv), 0);
  Paired(
      state, 4,
      [&] {
        src.copyHw(dest, false, stretch ? &part : nullptr, nullptr);
        finish();
      },
      [&] {
        blit(fbo[0], fbo[1], 0, 0, side, side, 0, 0, 1024, 1024, GL_COLOR_BUFFER_BIT, stretch ? GL_LINEAR : GL_NEAREST);
        finish();
      });
  remove(2, fbo);
  RendererSeam = saved;
}
ZR_PAIR(BM_CopyHw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
