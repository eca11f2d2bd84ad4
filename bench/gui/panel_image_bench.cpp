// Panel images on the headless device against the same draw in plain GL:
// 1,000 `PanelImage::draw` calls, and 1,000 times the same 16 vertexes
// written by hand into the peer's own buffer with glNamedBufferSubData and
// drawn by one glDrawElementsBaseVertex over its own nine-cell indexes, with
// the program ours draws with (its constants, blending and sampler as ours
// leaves them, as on a screen of panels). Both batches end waiting for the
// GPU, so the rasterising is in both. One panel of each side on a cleared
// target must leave the same picture ("same", at least 0.99 of the pixels
// within 4 of 255 on every channel), or the pair fails. Limit: within 1.2x
// ("panel_vs_peer").

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/gl_peer.h"
#include "bench/renderer/renderer_display.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/shader.h"
#include "graphics/vertex_format.h"
#include "gui/panel_image.h"
#include "renderer/renderer.h"
#include "tools/gui/gui_writer.h"

using namespace ZR;
using ZR::GlPeer::Gl;

namespace {

struct TexVertex {
  Vec2 pos, tex;
};

// Waits until the GPU has done everything queued.
void Finish() {
  Gpu::Fence* fence = Gpu::createFence();
  Gpu::wait(fence, Long(10e9));
  Gpu::release(fence);
}

} // namespace

static void BM_PanelImageDraw(benchmark::State& state) {
  if (!RendererBench::Ready(256, 256)) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  Image target;
  if (!target.createTry(256, 256, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1))
    return state.SkipWithError("no target");
  Renderer.setTargets(&target, nullptr, nullptr, nullptr, nullptr, false);

  GuiTool::PanelImageSource s;
  s.uniformColumns = true;
  s.picture = GuiTool::Picture(16, 16, Color(200, 100, 50, 255));
  PanelImageLayout& l = s.layout;
  l.topLeft = l.topRight = l.top = l.bottom = 0.05f;
  l.texTopLeft = l.texTop = 0.25f, l.texTopRight = l.texBottom = 0.75f;
  File f;
  f.writeMem();
  GuiTool::WritePanelImage(f, s);
  f.pos(0);
  PanelImage image;
  if (!image.load(f)) return state.SkipWithError("no panel image");

  // The peer's vertexes: the 4 x 4 grid the panel image makes for rect.
  const Rect rect(-0.25f, -0.25f, 0.25f, 0.25f);
  const Flt xs[4] = {rect.min.x, rect.min.x + 0.05f, rect.max.x - 0.05f, rect.max.x};
  const Flt ys[4] = {rect.max.y, rect.max.y - 0.05f, rect.min.y + 0.05f, rect.min.y};
  const Flt us[4] = {0, 0.25f, 0.75f, 1};
  TexVertex grid[16];
  for (Int i = 0; i < 16; i++) grid[i] = TexVertex{Vec2(xs[i % 4], ys[i / 4]), Vec2(us[i % 4], us[i / 4])};
  const Color white(255, 255, 255, 255), none(0, 0, 0, 0);
  constexpr Int Draws = 1000;

  auto ours_panels = [&](Int n) {
    for (Int i = 0; i < n; i++) image.draw(white, none, rect);
    Finish();
  };

  // The peer's buffers: room for every panel's vertexes (each written before
  // its draw), and the nine cells' indexes over the 4 x 4 grid.
  GlPeer::VertexArrayCalls gl;
  GLuint buffers[2], array;
  gl.createBuffers(2, buffers);
  gl.bufferData(buffers[0], GLsizeiptr(sizeof(grid) * Draws), nullptr, GL_DYNAMIC_DRAW);
  UShort cells[54];
  for (Int cy = 0, n = 0; cy < 3; cy++)
    for (Int cx = 0; cx < 3; cx++) {
      UShort a = UShort(cy * 4 + cx);
      for (UShort i : {a, UShort(a + 1), UShort(a + 4), UShort(a + 1), UShort(a + 5), UShort(a + 4)}) cells[n++] = i;
    }
  gl.bufferData(buffers[1], sizeof(cells), cells, GL_STATIC_DRAW);
  gl.createArrays(1, &array);
  for (GLuint loc : {0u, 5u}) {  // POSITION, TEXCOORD0
    gl.enable(array, loc);
    gl.format(array, loc, 2, GL_FLOAT, GL_FALSE, loc ? sizeof(Vec2) : 0);
    gl.attribBinding(array, loc, 0);
  }
  gl.vertexBuffer(array, 0, buffers[0], 0, sizeof(TexVertex));
  gl.elementBuffer(array, buffers[1]);

  // The program of ours' draw, and its texture.
  image.draw(white, none, rect);
  Batcher.clear();
  GLint pipeline = 0;
  gl.getInteger(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
  const GLuint texture = GlPeer::TextureName(image.srv);
  const GLuint unit = GLuint(Gpu::TextureUnit(Gpu::Stage::Pixel, 0));

  auto peer_panels = [&](Int n) {
    // What the GPU layer's state cache believes bound: given back after.
    GLint old_pipeline = 0, old_array = 0, old_active = 0, old_texture = 0;
    gl.getInteger(GL_PROGRAM_PIPELINE_BINDING, &old_pipeline);
    gl.getInteger(GL_VERTEX_ARRAY_BINDING, &old_array);
    gl.getInteger(GL_ACTIVE_TEXTURE, &old_active);
    gl.activeTexture(GL_TEXTURE0 + unit);
    gl.getInteger(GL_TEXTURE_BINDING_2D, &old_texture);
    gl.activeTexture(GLenum(old_active));
    gl.bindPipeline(GLuint(pipeline));
    gl.bindArray(array);
    gl.bindUnit(unit, texture);
    for (Int i = 0; i < n; i++) {
      gl.subData(buffers[0], GLintptr(sizeof(grid) * size_t(i)), sizeof(grid), grid);
      gl.drawElementsBaseVertex(GL_TRIANGLES, 54, GL_UNSIGNED_SHORT, nullptr, 16 * i);
    }
    gl.finish();
    gl.bindPipeline(GLuint(old_pipeline));
    gl.bindArray(GLuint(old_array));
    gl.bindUnit(unit, GLuint(old_texture));
  };
  auto ours = [&] { ours_panels(Draws); };
  auto peer = [&] { peer_panels(Draws); };

  // One panel of each side on the cleared target: the same picture.
  const GLuint target_name = GlPeer::TextureName(target.srv);
  auto picture = [&] { return gl.pixels(target_name, 256, 256); };
  target.clearRT(Vec4(0, 0, 0, 1));
  ours_panels(1);
  std::vector<Byte> ours_picture = picture();
  target.clearRT(Vec4(0, 0, 0, 1));
  peer_panels(1);
  std::vector<Byte> peer_picture = picture();
  Long same = 0;
  for (size_t i = 0; i < ours_picture.size(); i += 4)
    same += std::abs(ours_picture[i] - peer_picture[i]) <= 4 && std::abs(ours_picture[i + 1] - peer_picture[i + 1]) <= 4 &&
            std::abs(ours_picture[i + 2] - peer_picture[i + 2]) <= 4;
  const Dbl share = Dbl(same) / (256.0 * 256);

  ours(), peer();  // the first draw of a technique builds its pipeline: not timed
  Bench::Pair(state, Draws, ours, peer);
  state.counters["panel_vs_peer"] = state.counters["ratio"];
  Bench::RequireSame(state, share, 0.99);
  gl.deleteArrays(1, &array);
  gl.deleteBuffers(2, buffers);
  Batcher.clear();
  Renderer.setMainTargets();
  image.del();
  target.del();
}
BENCHMARK(BM_PanelImageDraw)->UseManualTime()->Unit(benchmark::kMillisecond);
