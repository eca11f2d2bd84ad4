// Panel images on the headless device against the same draw written by
// hand: 1,000 `PanelImage::draw` calls, and 1,000 times the same 16
// vertexes put into the batcher and drawn with `flushIndexed` over the
// shared nine-cell index buffer. Both batches end waiting for the GPU, so
// the rasterising is in both. Limit: within 1.2x ("panel_vs_peer").

#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/pair.h"
#include "bench/renderer/renderer_display.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/shader.h"
#include "graphics/vertex_format.h"
#include "gui/panel_image.h"
#include "renderer/renderer.h"
#include "tools/gui/gui_writer.h"

using namespace ZR;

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

  auto ours = [&] {
    for (Int i = 0; i < Draws; i++) image.draw(white, none, rect);
    Finish();
  };
  auto peer = [&] {
    for (Int i = 0; i < Draws; i++) {
      Batcher.color(white);
      Batcher.colorAdd(none);
      Batcher.image(&image);
      Batcher.setType(3, BATCH_COLORED);
      if (auto* v = static_cast<TexVertex*>(Batcher.addVtx(16))) std::memcpy(v, grid, sizeof(grid));
      Batcher.flushIndexed(IndexBufferNinePatch, 54);
      Batcher.clear();
    }
    Finish();
  };
  ours(), peer();  // the first draw of a technique builds its pipeline: not timed
  Bench::Pair(state, Draws, ours, peer);
  state.counters["panel_vs_peer"] = state.counters["ratio"];
  Batcher.clear();
  Renderer.setMainTargets();
  image.del();
  target.del();
}
BENCHMARK(BM_PanelImageDraw)->UseManualTime()->Unit(benchmark::kMillisecond);
