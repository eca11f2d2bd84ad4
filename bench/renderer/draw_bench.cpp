// 10,000 separate 2D draws (each of ours ends its batch: one draw call
// each) against the same quads written by hand into a mapped buffer and
// drawn one call each with the same technique; both finished. Argument 0:
// `Image::draw` (textured), 1: `Rect::draw` (flat). Limit: within 1.1x.

#include "bench/renderer/renderer_display.h"
#include "bench/gl_peer.h"
#include "core/thread.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "image/image.h"
#include "renderer/draw_2d.h"
#include "renderer/renderer.h"

using namespace ZR;
using ZR::GlPeer::Gl;
using ZR::GlPeer::Paired;

namespace {

Bool Ready() { return RendererBench::Ready(256, 256); }

// Quad i: a 4 x 4 pixel square of the 256 x 256 target.
Rect QuadRect(Int i) {
  Flt w = Display.w(), h = Display.h(), px = 2 * w / 64, py = 2 * h / 64;
  Flt x = -w + (i % 64) * px, y = -h + (i / 64 % 64) * py;
  return Rect(x, y, x + px, y + py);
}

struct TexVertex {
  Vec2 pos, tex;
};

}  // namespace

static void BM_ImageRectDraw(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  const Bool image = state.range(0) == 0;
  constexpr Int quads = 10000;
  Image target, img;
  target.create(256, 256, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1);
  img.create(8, 8, 1, ImageType::R8G8B8A8, ImageMode::Tex2D, 1);
  MutexLocker lock(DisplayLock);
  Renderer.setTargets(&target, nullptr, nullptr, nullptr, nullptr, false);

  GlPeer::VertexArrayCalls gl;

  // One of ours first: the technique, image, colour and sampler bound as
  // the peer then draws with them.
  const Color color(200, 100, 50, 255);
  if (image) img.draw(QuadRect(0));
  else QuadRect(0).draw(color);
  (image ? MainShader.techs.Draw2DTex : MainShader.techs.Draw2DFlat)->begin();
  GLint pipeline = 0;
  gl.getInteger(GL_PROGRAM_PIPELINE_BINDING, &pipeline);

  const Int stride = image ? Int(sizeof(TexVertex)) : Int(sizeof(Vec2));
  GLuint vbo, vao;
  gl.createBuffers(1, &vbo);
  gl.bufferData(vbo, quads * 4 * stride, nullptr, GL_STREAM_DRAW);
  gl.createArrays(1, &vao);
  for (GLuint loc : {0u, 5u}) {
    if (loc && !image) break;
    gl.enable(vao, loc);
    gl.format(vao, loc, 2, GL_FLOAT, GL_FALSE, loc ? 8 : 0);
    gl.attribBinding(vao, loc, 0);
  }
  gl.vertexBuffer(vao, 0, vbo, 0, stride);

  Paired(
      state, 1,
      [&] {
        if (image)
          for (Int i = 0; i < quads; i++) img.draw(QuadRect(i));
        else
          for (Int i = 0; i < quads; i++) QuadRect(i).draw(color);
        gl.finish();
      },
      [&] {
        GLint old_array = 0, old_pipeline = 0;
        gl.getInteger(GL_VERTEX_ARRAY_BINDING, &old_array);
        gl.getInteger(GL_PROGRAM_PIPELINE_BINDING, &old_pipeline);
        gl.bindPipeline(GLuint(pipeline));
        gl.bindArray(vao);
        for (Int i = 0; i < quads; i++) {
          Rect r = QuadRect(i);
          const Vec2 pos[4] = {{r.min.x, r.max.y}, {r.max.x, r.max.y}, {r.min.x, r.min.y}, {r.max.x, r.min.y}};
          const Vec2 tex[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
          Byte* v = static_cast<Byte*>(gl.map(vbo, GLintptr(i) * 4 * stride, 4 * stride,
                                          GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT));
          for (Int k = 0; k < 4; k++) {
            if (image) reinterpret_cast<TexVertex*>(v)[k] = TexVertex{pos[k], tex[k]};
            else reinterpret_cast<Vec2*>(v)[k] = pos[k];
          }
          gl.unmap(vbo);
          gl.drawArrays(GL_TRIANGLE_STRIP, i * 4, 4);
        }
        gl.bindArray(GLuint(old_array));
        gl.bindPipeline(GLuint(old_pipeline));
        gl.finish();
      });
  gl.deleteArrays(1, &vao);
  gl.deleteBuffers(1, &vbo);
  Renderer.setTargets(nullptr, nullptr, nullptr, nullptr, nullptr, false);  // the target goes with this run
}
BENCHMARK(BM_ImageRectDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
