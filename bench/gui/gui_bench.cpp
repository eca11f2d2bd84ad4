// The GUI manager on the headless device against hand-written work of the
// same result, with the default GUI data set (written by our data writer,
// with the build's default font and text style).
//
// Limits: one frame of a desktop of 200 captioned buttons (`GUI.update` and
// `GUI.draw`, finished) within 1.5x of a hand-written GL loop drawing the
// same quads (the buttons' nine-cell panels and their captions' glyphs,
// computed once) with one glNamedBufferSubData and one glDrawElements per
// texture, finished ("gui_vs_gl"); `GUI::objectAt` over 1,000 widgets within
// 1.5x of a linear scan of their rectangles in a std::vector ("hit_vs_scan").

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/gl_peer.h"
#include "bench/renderer/renderer_display.h"
#include "core/uid.h"
#include "math/random.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "gui/button.h"
#include "gui/gui.h"
#include "renderer/renderer.h"
#include "tools/gui/gui_data.h"

using namespace ZR;
using ZR::GlPeer::Gl;

namespace {

constexpr Int W = 1280, H = 720;

// The renderer's benchmark display at W x H with the GUI created from the
// default GUI data set (our data writer's files beside the build's default
// font and text style), in a folder of its own that goes once the GUI has
// loaded them.
Bool Ready() {
  if (!RendererBench::Ready(W, H)) return false;
  static Bool ok = [] {
    char dir[] = "/tmp/zr_gui_bench_XXXXXX";
    char cwd[4096];
    if (!mkdtemp(dir) || !getcwd(cwd, sizeof(cwd))) return false;
    std::string root = dir;
    std::error_code ec;
    std::filesystem::create_directories(root + "/Gui", ec);
    for (const char* f : {"Default.font", "Default.txds"})
      std::filesystem::copy_file(std::string(ZR_BUILD_DIR "/Gui/") + f, root + "/Gui/" + f, ec);
    Str8 error;
    Bool made = GuiTool::WriteGuiData(Str(dir), error);
    if (made && !chdir(dir)) {
      MutexLocker lock(DisplayLock);
      GUI.create();
      made = chdir(cwd) == 0;
    }
    std::filesystem::remove_all(root, ec);
    if (!made) std::fprintf(stderr, "%s\n", error());
    return made && GUI.skin;
  }();
  return ok;
}

Image& Target() {
  static Image target;
  if (!target.is()) target.create(W, H, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1);
  Renderer.setTargets(&target, nullptr, nullptr, nullptr, nullptr, false);
  return target;
}

// The peer's GL beyond its vertex arrays.
struct Gl_ : GlPeer::VertexArrayCalls {
  PFNGLNAMEDBUFFERSUBDATAPROC subData = Gl<PFNGLNAMEDBUFFERSUBDATAPROC>("glNamedBufferSubData");
  PFNGLVERTEXARRAYELEMENTBUFFERPROC elementBuffer = Gl<PFNGLVERTEXARRAYELEMENTBUFFERPROC>("glVertexArrayElementBuffer");
  PFNGLBINDVERTEXARRAYPROC bindArray = Gl<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
  PFNGLCREATESHADERPROGRAMVPROC createProgram = Gl<PFNGLCREATESHADERPROGRAMVPROC>("glCreateShaderProgramv");
  PFNGLCREATEPROGRAMPIPELINESPROC createPipelines = Gl<PFNGLCREATEPROGRAMPIPELINESPROC>("glCreateProgramPipelines");
  PFNGLUSEPROGRAMSTAGESPROC useStages = Gl<PFNGLUSEPROGRAMSTAGESPROC>("glUseProgramStages");
  PFNGLBINDPROGRAMPIPELINEPROC bindPipeline = Gl<PFNGLBINDPROGRAMPIPELINEPROC>("glBindProgramPipeline");
  PFNGLDELETEPROGRAMPIPELINESPROC deletePipelines = Gl<PFNGLDELETEPROGRAMPIPELINESPROC>("glDeleteProgramPipelines");
  PFNGLDELETEPROGRAMPROC deleteProgram = Gl<PFNGLDELETEPROGRAMPROC>("glDeleteProgram");
  PFNGLGETINTEGERVPROC get = Gl<PFNGLGETINTEGERVPROC>("glGetIntegerv");
  PFNGLACTIVETEXTUREPROC activeTexture = Gl<PFNGLACTIVETEXTUREPROC>("glActiveTexture");
  PFNGLBINDTEXTUREPROC bindTexture = Gl<PFNGLBINDTEXTUREPROC>("glBindTexture");
  PFNGLBINDSAMPLERPROC bindSampler = Gl<PFNGLBINDSAMPLERPROC>("glBindSampler");
  PFNGLDRAWELEMENTSPROC draw = Gl<PFNGLDRAWELEMENTSPROC>("glDrawElements");
  PFNGLFINISHPROC finish = Gl<PFNGLFINISHPROC>("glFinish");
};

// What the peer draws: the textured quads of the frame in screen units, one
// range of indexes per texture.
struct Vertex {
  Vec2 pos, tex;
};

const char* PeerVertex =
    "#version 450\n"
    "layout(location = 0) in vec2 pos;\n"
    "layout(location = 1) in vec2 tex;\n"
    "layout(location = 0) uniform vec2 half_size;\n"
    "out gl_PerVertex { vec4 gl_Position; };\n"
    "layout(location = 0) out vec2 uv;\n"
    "void main() { uv = tex; gl_Position = vec4(pos / half_size, 0, 1); }\n";
const char* PeerPixel =
    "#version 450\n"
    "layout(binding = 0) uniform sampler2D image;\n"
    "layout(location = 0) in vec2 uv;\n"
    "layout(location = 0) out vec4 color;\n"
    "void main() { color = texture(image, uv); }\n";

} // namespace

/******************************************************************************/
// One frame of 200 buttons

static void BM_GuiFrame(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  Image& target = Target();
  Gl_ g;

  // 20 columns of 10 buttons, each with its caption.
  constexpr Int Columns = 20, Rows = 10;
  static Button buttons[Columns * Rows];
  const Flt bw = 2 * Display.w() / Columns, bh = 2 * Display.h() / Rows;
  for (Int i = 0; i < Columns * Rows; i++) {
    Flt x = -Display.w() + (i % Columns) * bw, y = Display.h() - (i / Columns) * bh;
    buttons[i].create(Str(u"Ball ") + i).rect(Rect(x + 0.005f, y - bh + 0.01f, x + bw - 0.005f, y - 0.01f));
    GUI.desktop->add(buttons[i]);
  }

  // The same quads for the peer: each button's panel as the 4 x 4 grid of
  // its nine cells, then each caption's glyphs, laid out once.
  const GuiSkin::Button& look = GUI.skin->button;
  const PanelImage& panel = *look.normal;
  std::vector<Vertex> vertexes;
  std::vector<UInt> indexes;
  for (const Button& b : buttons) {
    const Rect& r = b._rect;
    const Flt xs[4] = {r.min.x, r.min.x + panel.topLeft, r.max.x - panel.topRight, r.max.x};
    const Flt ys[4] = {r.max.y, r.max.y - panel.top, r.min.y + panel.bottom, r.min.y};
    const Flt us[4] = {0, panel.texTopLeft, panel.texTopRight, 1}, vs[4] = {0, panel.texTop, panel.texBottom, 1};
    UInt base = UInt(vertexes.size());
    for (Int v = 0; v < 16; v++) vertexes.push_back({Vec2(xs[v % 4], ys[v / 4]), Vec2(us[v % 4], vs[v / 4])});
    for (UInt cy = 0; cy < 3; cy++)
      for (UInt cx = 0; cx < 3; cx++) {
        UInt a = base + cy * 4 + cx;
        for (UInt i : {a, a + 1, a + 4, a + 4, a + 1, a + 5}) indexes.push_back(i);
      }
  }
  const Int panel_indexes = Int(indexes.size());
  Flt size, inset;
  TextStyle* style = buttons[0].textStyle(size, inset);
  const Font& font = *style->fontUsed();
  const Image* page = nullptr;
  const Flt s = size / font.height;
  for (const Button& b : buttons) {
    const Rect& r = b._rect;
    Flt x = r.center().x - b.textWidth() / 2, y = r.center().y + size / 2;
    for (CChar* c = b.text(); *c; c++) {
      const Font::Glyph* gl = font.glyph(*c);
      if (!gl) continue;
      page = font.page(*gl);
      Flt gx = x - s * font.paddingLeft, gy = y + s * font.paddingTop;
      Rect q(gx, gy - gl->heightPadded * s, gx + gl->widthPadded * s, gy);
      UInt base = UInt(vertexes.size());
      vertexes.push_back({Vec2(q.min.x, q.max.y), Vec2(gl->tex.min.x, gl->tex.min.y)});
      vertexes.push_back({Vec2(q.max.x, q.max.y), Vec2(gl->tex.max.x, gl->tex.min.y)});
      vertexes.push_back({Vec2(q.min.x, q.min.y), Vec2(gl->tex.min.x, gl->tex.max.y)});
      vertexes.push_back({Vec2(q.max.x, q.min.y), Vec2(gl->tex.max.x, gl->tex.max.y)});
      for (UInt i : {base, base + 1, base + 2, base + 2, base + 1, base + 3}) indexes.push_back(i);
      x += gl->widthPadded * s * 0.8f;
    }
  }
  const Int glyph_indexes = Int(indexes.size()) - panel_indexes;

  GLuint buffers[2], array, pipeline;
  g.createBuffers(2, buffers);
  g.bufferData(buffers[0], GLsizeiptr(vertexes.size() * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
  g.bufferData(buffers[1], GLsizeiptr(indexes.size() * sizeof(UInt)), indexes.data(), GL_STATIC_DRAW);
  g.createArrays(1, &array);
  for (GLuint a : {0u, 1u}) {
    g.enable(array, a);
    g.format(array, a, 2, GL_FLOAT, GL_FALSE, a * sizeof(Vec2));
    g.attribBinding(array, a, 0);
  }
  g.vertexBuffer(array, 0, buffers[0], 0, sizeof(Vertex));
  g.elementBuffer(array, buffers[1]);
  GLuint vs = g.createProgram(GL_VERTEX_SHADER, 1, &PeerVertex), ps = g.createProgram(GL_FRAGMENT_SHADER, 1, &PeerPixel);
  g.createPipelines(1, &pipeline);
  g.useStages(pipeline, GL_VERTEX_SHADER_BIT, vs);
  g.useStages(pipeline, GL_FRAGMENT_SHADER_BIT, ps);
  auto uniform = Gl<PFNGLPROGRAMUNIFORM2FPROC>("glProgramUniform2f");
  uniform(vs, 0, Display.w(), Display.h());
  const GLuint textures[2] = {GlPeer::TextureName(panel.srv), GlPeer::TextureName(page->srv)};

  auto ours = [&] {
    GUI.update();
    GUI.draw();
    Batcher.end();
    g.finish();
  };
  auto peer = [&] {
    GLint old_array = 0, old_pipeline = 0;
    g.get(GL_VERTEX_ARRAY_BINDING, &old_array);
    g.get(GL_PROGRAM_PIPELINE_BINDING, &old_pipeline);
    g.subData(buffers[0], 0, GLsizeiptr(vertexes.size() * sizeof(Vertex)), vertexes.data());
    g.bindPipeline(pipeline);
    g.bindArray(array);
    g.activeTexture(GL_TEXTURE0);
    g.bindSampler(0, 0);
    g.bindTexture(GL_TEXTURE_2D, textures[0]);
    g.draw(GL_TRIANGLES, panel_indexes, GL_UNSIGNED_INT, nullptr);
    g.bindTexture(GL_TEXTURE_2D, textures[1]);
    g.draw(GL_TRIANGLES, glyph_indexes, GL_UNSIGNED_INT, reinterpret_cast<const void*>(panel_indexes * sizeof(UInt)));
    g.finish();
    // The layer's caches believe their own bindings: they go back.
    g.bindArray(GLuint(old_array));
    g.bindPipeline(GLuint(old_pipeline));
    g.bindTexture(GL_TEXTURE_2D, 0);
  };
  target.clearRT(Vec4(0, 0, 0, 1));
  Display.alpha(AlphaMode::Blend);
  ours(), peer();  // first draws build their pipelines: not timed
  Bench::Pair(state, 1, ours, peer);
  state.counters["gui_vs_gl"] = state.counters["ratio"];
  state.counters["quads"] = Dbl(indexes.size() / 6);

  for (Button& b : buttons) b.del();
  g.deletePipelines(1, &pipeline);
  g.deleteProgram(vs), g.deleteProgram(ps);
  g.deleteArrays(1, &array);
  g.deleteBuffers(2, buffers);
}
BENCHMARK(BM_GuiFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

/******************************************************************************/
// Hit testing

// 1,000 widgets in a 40 x 25 grid over the screen, and points all over it:
// the GUI's walk (last drawn first) against a scan of the same rectangles
// from the last.
static void BM_ObjectAt(benchmark::State& state) {
  GUIClass& gui = GUI;
  Desktop* current = gui.desktop;  // the frame's, made current again afterwards
  Desktop desktop;
  desktop._rect = Rect(-2, -1, 2, 1);
  desktop.activate();
  constexpr Int Columns = 40, Rows = 25, Points = 256;
  std::unique_ptr<Button[]> widgets(new Button[Columns * Rows]);
  std::vector<Rect> rects;
  for (Int i = 0; i < Columns * Rows; i++) {
    Flt x = -2 + (i % Columns) * 0.1f, y = 1 - (i / Columns) * 0.08f;
    Rect r(x + 0.01f, y - 0.07f, x + 0.09f, y - 0.01f);
    widgets[i].create(u"w").rect(r);
    desktop.add(widgets[i]);
    rects.push_back(r);
  }
  Randomizer random(UID(1, 2, 3, 4));
  std::vector<Vec2> points;
  for (Int i = 0; i < Points; i++) points.push_back(Vec2(random.flt(-2, 2), random.flt(-1, 1)));
  Int ours_hits = 0, peer_hits = 0;
  Bench::Pair(
      state, Points,
      [&] {
        for (const Vec2& p : points) ours_hits += gui.objectAt(p) != &desktop;
      },
      [&] {
        for (const Vec2& p : points)
          for (Int i = Int(rects.size()) - 1; i >= 0; i--) {
            const Rect& r = rects[size_t(i)];
            if (p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y) {
              peer_hits++;
              break;
            }
          }
      },
      Bench::Timer::Thread);
  if (ours_hits != peer_hits) state.SkipWithError("the two sides hit differently");
  state.counters["hit_vs_scan"] = state.counters["ratio"];
  for (Int i = 0; i < Columns * Rows; i++) widgets[i].del();
  if (current) current->activate();
}
BENCHMARK(BM_ObjectAt)->UseManualTime();
