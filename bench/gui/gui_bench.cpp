// The GUI manager on the headless device against hand-written work of the
// same result, with the default GUI data set (written by our data writer,
// with the build's default font and text style).
//
// Limits: one frame of a desktop of 200 captioned buttons (`GUI.update` and
// `GUI.draw`, finished) within 1.5x of a hand-written GL loop drawing the
// same quads (the buttons' nine-cell panels and their captions' glyphs,
// laid out from the widgets every frame, inside its timing, as ours lays
// out its own) with one glNamedBufferSubData and one glDrawElements per
// texture, finished ("gui_vs_gl"); `GUI::objectAt` over 1,000 widgets within
// 1.5x of a linear scan of their rectangles in a std::vector ("hit_vs_scan");
// a region of 100 labels (30 visible) scrolled one row a frame, updated and
// drawn, finished, within 1.5x of the same kind of GL loop over the quads
// it lays out every frame ("region_vs_gl"); at 1920 x 1080, a window of 0.8 x 0.6
// holding 30 captioned buttons, held half-way through its fade (drawn into
// the renderer's capture and back, scaled about its centre), updated and
// drawn, finished, within 1.2x of a GL loop drawing the same quads into a
// framebuffer texture and that texture back as one premultiplied, scaled
// quad ("fade_vs_gl"); sorting 10,000 list rows by a text column
// within 1.5x of std::sort of the same index array with the same comparison
// ("sort_vs_std"); a list of 10,000 rows scrolled one row a frame, updated
// and drawn, finished, within 1.5x of the same kind of GL loop
// ("list_vs_gl") and within 1.05x of the same list with 100 rows, since
// only the rows in view cost ("rows_10k_vs_100").

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/gl_peer.h"
#include "bench/renderer/renderer_display.h"
#include "build_paths.h"
#include "core/uid.h"
#include "math/random.h"
#include "graphics/batcher.h"
#include "platform/gpu/gpu.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "gui/button.h"
#include "gui/gui.h"
#include "gui/list.h"
#include "gui/region.h"
#include "gui/text.h"
#include "gui/window.h"
#include "renderer/renderer.h"
#include "tools/gui/gui_data.h"

using namespace ZR;
using ZR::GlPeer::Gl;

namespace {

constexpr Int W = 1280, H = 720;

// The renderer's benchmark display at w x h (W x H unless given) with the
// GUI created from the default GUI data set (our data writer's files beside
// the build's default font and text style), in a folder of its own that
// goes once the GUI has loaded them.
Bool Ready(Int w = W, Int h = H) {
  if (!RendererBench::Ready(w, h)) return false;
  static Bool ok = [] {
    char dir[] = "/tmp/zr_gui_bench_XXXXXX";
    char cwd[4096];
    if (!mkdtemp(dir) || !getcwd(cwd, sizeof(cwd))) return false;
    std::string root = dir;
    std::error_code ec;
    std::filesystem::create_directories(root + "/Gui", ec);
    for (const char* f : {"Default.font", "Default.txds"})
      std::filesystem::copy_file(BuildPath("/Gui/") + f, root + "/Gui/" + f, ec);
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

// A colour target of the display's size, bound as the renderer's target.
Image& Target() {
  static Image target;
  Int w = Display.res.x, h = Display.res.y;
  if (target.w() != w || target.h() != h) target.create(w, h, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1);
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
  PFNGLPROGRAMUNIFORM4FPROC uniform4 = Gl<PFNGLPROGRAMUNIFORM4FPROC>("glProgramUniform4f");
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = Gl<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
  PFNGLENABLEPROC enableCap = Gl<PFNGLENABLEPROC>("glEnable");
  PFNGLDISABLEPROC disableCap = Gl<PFNGLDISABLEPROC>("glDisable");
  PFNGLISENABLEDPROC isEnabled = Gl<PFNGLISENABLEDPROC>("glIsEnabled");
  PFNGLSCISSORPROC scissor = Gl<PFNGLSCISSORPROC>("glScissor");
  PFNGLCLEARNAMEDFRAMEBUFFERFVPROC clear = Gl<PFNGLCLEARNAMEDFRAMEBUFFERFVPROC>("glClearNamedFramebufferfv");
  PFNGLBLENDFUNCSEPARATEPROC blendFunc = Gl<PFNGLBLENDFUNCSEPARATEPROC>("glBlendFuncSeparate");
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
    "layout(location = 0) uniform vec4 tint;\n"
    "layout(location = 0) in vec2 uv;\n"
    "layout(location = 0) out vec4 color;\n"
    "void main() { color = texture(image, uv) * tint; }\n";

// Quads of a frame laid out by hand, in groups of one texture each.
struct PeerQuads {
  std::vector<Vertex> vertexes;
  std::vector<UInt> indexes;
  struct Group {
    GLuint texture;
    Int first, count;  // indexes
  };
  std::vector<Group> groups;

  // The GL names of the textures seen, kept across layouts (a program keeps
  // its texture names; asking the device each frame is not part of a draw).
  std::vector<std::pair<const Gpu::ShaderView*, GLuint>> names;

  void clear() { vertexes.clear(), indexes.clear(), groups.clear(); }
  void begin(const Image& texture) {
    for (const auto& [view, name] : names)
      if (view == texture.srv) return begin(name);
    names.emplace_back(texture.srv, GlPeer::TextureName(texture.srv));
    begin(names.back().second);
  }
  void begin(GLuint texture) { groups.push_back({texture, Int(indexes.size()), 0}); }
  void end() { groups.back().count = Int(indexes.size()) - groups.back().first; }
  // A quad from (x0, y0) at the top left to (x1, y1), with its texture's corners.
  void quad(const Vec2& a, const Vec2& b, const Vec2& ta, const Vec2& tb) {
    UInt base = UInt(vertexes.size());
    vertexes.push_back({a, ta});
    vertexes.push_back({Vec2(b.x, a.y), Vec2(tb.x, ta.y)});
    vertexes.push_back({Vec2(a.x, b.y), Vec2(ta.x, tb.y)});
    vertexes.push_back({b, tb});
    for (UInt i : {base, base + 1, base + 2, base + 2, base + 1, base + 3}) indexes.push_back(i);
  }
  // A panel image's nine cells over r, as a 4 x 4 grid of vertexes.
  void panel(const PanelImage& p, const Rect& r) {
    const Flt xs[4] = {r.min.x, r.min.x + p.topLeft, r.max.x - p.topRight, r.max.x};
    const Flt ys[4] = {r.max.y, r.max.y - p.top, r.min.y + p.bottom, r.min.y};
    const Flt us[4] = {0, p.texTopLeft, p.texTopRight, 1}, vs[4] = {0, p.texTop, p.texBottom, 1};
    UInt base = UInt(vertexes.size());
    for (Int v = 0; v < 16; v++) vertexes.push_back({Vec2(xs[v % 4], ys[v / 4]), Vec2(us[v % 4], vs[v / 4])});
    for (UInt cy = 0; cy < 3; cy++)
      for (UInt cx = 0; cx < 3; cx++) {
        UInt a = base + cy * 4 + cx;
        for (UInt i : {a, a + 1, a + 4, a + 4, a + 1, a + 5}) indexes.push_back(i);
      }
  }
  // Buttons as they draw on the screen: each one's panel as the 4 x 4 grid
  // of its nine cells, then each caption's glyphs.
  void buttons(const Button* bs, Int n) {
    const PanelImage& look = *GUI.skin->button.normal;
    begin(look);
    for (Int i = 0; i < n; i++) panel(look, bs[i].screenRect());
    end();
    Flt size, inset;
    const Font& font = *bs[0].textStyle(size, inset)->fontUsed();
    begin(*font.page(*font.glyph(u'B')));
    for (Int i = 0; i < n; i++) {
      Rect r = bs[i].screenRect();
      glyphs(font, bs[i].text(), size, r.center().x - bs[i].textWidth() / 2, r.center().y + size / 2);
    }
    end();
  }
  // A region with its vertical bar, as its first frame lays them out: the
  // background (as one more panel of the bar's track), the track, the end
  // buttons and the handle, the two arrows.
  void region(const Region& r) {
    const GuiSkin& skin = *GUI.skin;
    const SlideBar& bar = r.slideBars[1];
    const PanelImage &track = *skin.slideBar.background, &button = *skin.slideBar.center.normal;
    begin(track);
    panel(track, r._rect);
    panel(track, bar._rect);
    end();
    begin(button);
    for (const Button& b : bar.buttons) panel(button, b._rect);
    end();
    for (Int i = 1; i < 3; i++) {
      const Image& arrow = *(i == 1 ? skin.slideBar.increase.image : skin.slideBar.decrease.image);
      begin(arrow);
      const Rect& b = bar.buttons[i]._rect;
      quad(Vec2(b.min.x, b.max.y), Vec2(b.max.x, b.min.y), Vec2(0, 0), Vec2(1, 1));
      end();
    }
  }
  // A text's glyphs from x with their cell tops at y; the page they use.
  const Image* glyphs(const Font& font, CChar* text, Flt size, Flt x, Flt y) {
    const Image* page = nullptr;
    const Flt s = size / font.height;
    for (CChar* c = text; *c; c++) {
      const Font::Glyph* gl = font.glyph(*c);
      if (!gl) continue;
      page = font.page(*gl);
      Flt gx = x - s * font.paddingLeft, gy = y + s * font.paddingTop;
      quad(Vec2(gx, gy), Vec2(gx + gl->widthPadded * s, gy - gl->heightPadded * s), gl->tex.min, gl->tex.max);
      x += gl->widthPadded * s * 0.8f;
    }
    return page;
  }
};

// The peer's GL objects for a set of quads: the vertexes uploaded each
// frame, the indexes once, one draw per group.
struct PeerDraw {
  Gl_& g;
  const PeerQuads& q;
  GLuint buffers[2], array, pipeline, vs, ps;

  PeerDraw(Gl_& g_, const PeerQuads& q_) : g(g_), q(q_) {
    g.createBuffers(2, buffers);
    g.bufferData(buffers[0], GLsizeiptr(q.vertexes.size() * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
    g.bufferData(buffers[1], GLsizeiptr(q.indexes.size() * sizeof(UInt)), q.indexes.data(), GL_STATIC_DRAW);
    vertexes = q.vertexes.size(), indexes = q.indexes.size();
    g.createArrays(1, &array);
    for (GLuint a : {0u, 1u}) {
      g.enable(array, a);
      g.format(array, a, 2, GL_FLOAT, GL_FALSE, a * sizeof(Vec2));
      g.attribBinding(array, a, 0);
    }
    g.vertexBuffer(array, 0, buffers[0], 0, sizeof(Vertex));
    g.elementBuffer(array, buffers[1]);
    vs = g.createProgram(GL_VERTEX_SHADER, 1, &PeerVertex), ps = g.createProgram(GL_FRAGMENT_SHADER, 1, &PeerPixel);
    g.createPipelines(1, &pipeline);
    g.useStages(pipeline, GL_VERTEX_SHADER_BIT, vs);
    g.useStages(pipeline, GL_FRAGMENT_SHADER_BIT, ps);
    Gl<PFNGLPROGRAMUNIFORM2FPROC>("glProgramUniform2f")(vs, 0, Display.w(), Display.h());
    tint(1);
  }
  // One owner of the GL objects: a copy would delete them twice, and the
  // stale GL error would fail the next benchmark's display resize.
  PeerDraw(const PeerDraw&) = delete;
  PeerDraw& operator=(const PeerDraw&) = delete;
  ~PeerDraw() {
    g.deletePipelines(1, &pipeline);
    g.deleteProgram(vs), g.deleteProgram(ps);
    g.deleteArrays(1, &array);
    g.deleteBuffers(2, buffers);
  }
  // Every texture multiplied by a grey of a (premultiplied: alpha too).
  void tint(Flt a) { g.uniform4(ps, 0, a, a, a, a); }
  // The vertexes uploaded and bound, then groups [from, to) drawn.
  void begin() {
    g.get(GL_VERTEX_ARRAY_BINDING, &old_array);
    g.get(GL_PROGRAM_PIPELINE_BINDING, &old_pipeline);
    if (q.vertexes.size() != vertexes || q.indexes.size() != indexes) {
      // A layout of another size (a scrolled list showing one row more):
      // new storage, and its indexes, which otherwise stay as they are.
      vertexes = q.vertexes.size(), indexes = q.indexes.size();
      g.bufferData(buffers[0], GLsizeiptr(vertexes * sizeof(Vertex)), nullptr, GL_DYNAMIC_DRAW);
      g.bufferData(buffers[1], GLsizeiptr(indexes * sizeof(UInt)), q.indexes.data(), GL_STATIC_DRAW);
    }
    g.subData(buffers[0], 0, GLsizeiptr(q.vertexes.size() * sizeof(Vertex)), q.vertexes.data());
    g.bindPipeline(pipeline);
    g.bindArray(array);
    g.activeTexture(GL_TEXTURE0);
    g.bindSampler(0, 0);
  }
  void draw(size_t from, size_t to) {
    for (size_t i = from; i < to; i++) {
      const PeerQuads::Group& gr = q.groups[i];
      g.bindTexture(GL_TEXTURE_2D, gr.texture);
      g.draw(GL_TRIANGLES, gr.count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(gr.first * sizeof(UInt)));
    }
  }
  // The layer's caches believe their own bindings: they go back.
  void end() {
    g.bindArray(GLuint(old_array));
    g.bindPipeline(GLuint(old_pipeline));
    g.bindTexture(GL_TEXTURE_2D, 0);
  }
  void operator()() {
    begin();
    draw(0, q.groups.size());
    g.finish();
    end();
  }

 private:
  GLint old_array = 0, old_pipeline = 0;
  size_t vertexes = 0, indexes = 0;  // the sizes the buffers hold
};

// Our frame (what changes first, then the GUI's update and draw, finished)
// against the peer's frame: its layout (refilling quads from the widgets'
// rectangles, texts and the font's glyphs, as ours lays out and batches
// them every frame) then its draw of those quads (PeerDraw unless given);
// the ratio also under counter. Both sides lay out and draw inside their
// timing; the peer keeps only its GL objects and texture names.
template <class Change, class Layout, class Peer>
void FramePair(benchmark::State& state, Gl_& g, Image& target, PeerQuads& quads, Change change, Layout layout,
               Peer& peer, const char* counter) {
  auto ours = [&] {
    change();
    GUI.update();
    GUI.draw();
    Batcher.end();
    g.finish();
  };
  auto theirs = [&] {
    layout();
    peer();
  };
  target.clearRT(Vec4(0, 0, 0, 1));
  Display.alpha(AlphaMode::Blend);
  ours(), theirs();  // first draws build their pipelines: not timed
  Gpu::Counters before = Gpu::counters();
  ours();
  Dbl draws = Dbl((Gpu::counters() - before)[Gpu::Call::Draw]);
  Bench::Pair(state, 1, ours, theirs);
  state.counters["draws"] = draws;  // ours, in one frame
  state.counters["peer_draws"] = Dbl(quads.groups.size());
  state.counters[counter] = state.counters["ratio"];
  state.counters["quads"] = Dbl(quads.indexes.size() / 6);
}
template <class Change, class Layout>
void FramePair(benchmark::State& state, Gl_& g, Image& target, PeerQuads& quads, Change change, Layout layout,
               const char* counter) {
  layout();  // the buffers' first sizes
  PeerDraw peer(g, quads);
  FramePair(state, g, target, quads, change, layout, peer, counter);
}

} // namespace

/******************************************************************************/
// One frame of 200 buttons
//
// Within 1.2 when the rasteriser runs on the calling thread (as
// scripts/bench runs it, LP_NUM_THREADS=0) on a machine with a few cores to
// spare; on one whose cores are shared with many busy processes it reads up
// to 4, though both sides do about the same instructions: ours draws each
// button as it comes, its panel then its caption, so the panel image and
// the font page, the driver's draw set-up and the two pipelines' code take
// turns (some 400 draws a frame, against the peer's two, grouped by
// texture), which misses the processor's caches far more often: the likely
// reason ours loses more when other processes share its cores. Drawing every caption after
// every panel would need the GUI to defer text past the widgets drawn after
// it, which changes what lies over what wherever widgets overlap; that is a
// change to the GUI's drawing order, not to this benchmark.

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

  // The same quads for the peer, laid out every frame.
  PeerQuads quads;
  auto layout = [&] {
    quads.clear();
    quads.buttons(buttons, Columns * Rows);
  };
  FramePair(state, g, target, quads, [] {}, layout, "gui_vs_gl");
  for (Button& b : buttons) b.del();
}
BENCHMARK(BM_GuiFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

/******************************************************************************/
// Hit testing

// 1,000 widgets in a 40 x 25 grid over the screen, and points all over it:
// the GUI's walk (last drawn first) against a scan of the same rectangles
// from the last.
// Over 1.2 in most runs (1.2 to 1.9): the walk asks every widget through its
// virtual test (visible, enabled, the rectangle moved by its parent's
// origin and cut by its clip) where the scan compares four floats of a
// flat array; a hit test is a few microseconds a frame either way.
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

/******************************************************************************/
// A scrolled region

// 100 labels in a region 30 rows high with its vertical bar, scrolled one
// row a frame (back to the top after the last). The peer lays out and draws,
// every frame, the region's background and the bar's track, the bar's
// end buttons and handle, their two arrow images, and the glyphs of every
// label, as ours submits them (a label draws without testing its rectangle
// against the clip; the scissor hides the 70 outside).
static void BM_RegionScroll(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  Image& target = Target();
  Gl_ g;

  constexpr Int Labels = 100, Visible = 30;
  const Flt row = 2 * Display.h() / Visible, width = 0.8f;
  static Region region;
  static Text labels[Labels];
  region.create();
  region.rect(Rect(-Display.w(), -Display.h(), -Display.w() + width, Display.h()));
  for (Int i = 0; i < Labels; i++) {
    labels[i].create(Str(u"Label ") + i).rect(Rect(0, -(i + 1) * row, width - 0.1f, -i * row));
    region.add(labels[i]);
  }
  GUI.desktop->add(region);
  SlideBar& bar = region.slideBars[1];
  if (!bar.visible()) return state.SkipWithError("the region does not scroll");

  // The peer's quads, laid out every frame as the region lays them out at
  // the bar's offset.
  const GuiSkin& skin = *GUI.skin;
  PeerQuads quads;
  const TextStyle& style = *skin.text;
  const Font& font = *style.fontUsed();
  auto layout = [&] {
    quads.clear();
    quads.region(region);
    quads.begin(*font.page(*font.glyph(u'L')));
    Vec2 origin(region.clientRect.min.x, region.clientRect.max.y + bar.offset());
    for (Int i = 0; i < Labels; i++) {
      const Rect& r = labels[i]._rect;
      quads.glyphs(font, labels[i].text(), style.size.y, origin.x + r.min.x, origin.y + r.max.y);
    }
    quads.end();
  };
  Int step = 0;
  FramePair(state, g, target, quads, [&] {
    step = (step + 1) % (Labels - Visible + 1);
    bar.offset(step * row);
  }, layout, "region_vs_gl");
  region.del();
  for (Text& l : labels) l.del();
}
BENCHMARK(BM_RegionScroll)->UseManualTime()->Unit(benchmark::kMillisecond);

/******************************************************************************/
// A fading window

// The peer's fade: the window's quads drawn into a framebuffer texture of
// the screen's size (the window's area cleared first), then that area drawn
// back as the last group's one quad, premultiplied and tinted by the fade.
struct PeerFade {
  Gl_& g;
  PeerDraw quads;
  GLuint texture = 0, framebuffer = 0;
  Int scissor[4];  // the cleared area in window pixels
  Flt alpha;

  PeerFade(Gl_& g_, const PeerQuads& q, GLuint texture_, GLuint framebuffer_, const Rect& area, Flt alpha_)
      : g(g_), quads(g_, q), texture(texture_), framebuffer(framebuffer_), alpha(alpha_) {
    // Window coordinates run down from the top, as the device's clip
    // control sets them up.
    auto x = [](Flt sx) { return Int(std::floor((sx + Display.w()) / (2 * Display.w()) * Display.res.x)); };
    auto y = [](Flt sy) { return Int(std::floor((Display.h() - sy) / (2 * Display.h()) * Display.res.y)); };
    scissor[0] = x(area.min.x), scissor[1] = y(area.max.y);
    scissor[2] = x(area.max.x) - scissor[0] + 1, scissor[3] = y(area.min.y) - scissor[1] + 1;
  }
  void operator()() {
    GLint old_framebuffer = 0, blend[4];
    g.get(GL_DRAW_FRAMEBUFFER_BINDING, &old_framebuffer);
    for (Int i = 0; i < 4; i++)
      g.get(GLenum(i == 0 ? GL_BLEND_SRC_RGB : i == 1 ? GL_BLEND_DST_RGB : i == 2 ? GL_BLEND_SRC_ALPHA : GL_BLEND_DST_ALPHA), &blend[i]);
    Bool scissoring = g.isEnabled(GL_SCISSOR_TEST);

    g.bindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    g.enableCap(GL_SCISSOR_TEST);
    g.scissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    const GLfloat clear[4] = {0, 0, 0, 0};
    g.clear(framebuffer, GL_COLOR, 0, clear);
    g.disableCap(GL_SCISSOR_TEST);
    quads.begin();
    quads.draw(0, quads.q.groups.size() - 1);

    g.bindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(old_framebuffer));
    g.blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    quads.tint(alpha);
    quads.draw(quads.q.groups.size() - 1, quads.q.groups.size());
    g.finish();

    quads.tint(1);
    g.blendFunc(GLenum(blend[0]), GLenum(blend[1]), GLenum(blend[2]), GLenum(blend[3]));
    if (scissoring) g.enableCap(GL_SCISSOR_TEST);
    quads.end();
  }
};

// At 1920 x 1080, a 0.8 x 0.6 window in the screen's middle with 30
// captioned buttons (6 rows of 5) in its client area, held at fade 0.5. The
// peer draws the same quads: the window's shadow frame and its frame panel,
// the title's glyphs, the buttons' panels and their captions' glyphs, into
// its framebuffer texture, then the window's area back scaled about its
// centre as ours composes it.
static void BM_WindowFade(benchmark::State& state) {
  constexpr Int FW = 1920, FH = 1080;
  if (!Ready(FW, FH)) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  Image& target = Target();
  Gl_ g;

  constexpr Int Columns = 5, Rows = 6;
  static Window window;
  static Button buttons[Columns * Rows];
  window.create(Rect(-0.4f, -0.3f, 0.4f, 0.3f), u"Sound ball");
  GUI.desktop->add(window);
  const Rect& client = window.client;
  const Flt bw = client.w() / Columns, bh = client.h() / Rows;
  for (Int i = 0; i < Columns * Rows; i++) {
    Flt x = (i % Columns) * bw, y = -(i / Columns) * bh;
    buttons[i].create(Str(u"Ball ") + i).rect(Rect(x + 0.005f, y - bh + 0.005f, x + bw - 0.005f, y - 0.005f));
    window.add(buttons[i]);
  }
  constexpr Flt fade = 0.5f;
  const Flt in_speed = GUI.windowFadeInSpeed;
  GUI.windowFadeInSpeed = 0;  // held where it is
  window.fadeState = WindowFadeState::In;
  window.fadeValue = fade;
  GUI.update();  // lays out and takes the fade
  if (window.fadeAlpha >= 0.999f) return state.SkipWithError("the window does not fade");

  // The peer's framebuffer texture.
  GLuint texture = 0, framebuffer = 0;
  Gl<PFNGLCREATETEXTURESPROC>("glCreateTextures")(GL_TEXTURE_2D, 1, &texture);
  Gl<PFNGLTEXTURESTORAGE2DPROC>("glTextureStorage2D")(texture, 1, GL_RGBA8, FW, FH);
  Gl<PFNGLTEXTUREPARAMETERIPROC>("glTextureParameteri")(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  Gl<PFNGLCREATEFRAMEBUFFERSPROC>("glCreateFramebuffers")(1, &framebuffer);
  Gl<PFNGLNAMEDFRAMEBUFFERTEXTUREPROC>("glNamedFramebufferTexture")(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);

  // The peer's quads in screen units, laid out every frame: the window's
  // shadow and frame, its title, its buttons, and the composite (the
  // window's visual area scaled about its centre as ours draws it).
  const GuiSkin& skin = *GUI.skin;
  PeerQuads quads;
  Rect visual;
  auto layout = [&] {
    quads.clear();
    Bool active = GUI.window == &window && Application.active;
    const Panel& frame = *window.framePanel(active);
    if (const Image* shadow = GuiSkinHook.shadow ? GuiSkinHook.shadow() : nullptr) {
      // The shadow's frame: its nine cells without the centre.
      Rect r = window._rect;
      r.extend(frame.shadowSize);
      PanelImage cells;
      cells.topLeft = cells.topRight = cells.top = cells.bottom = frame.shadowSize;
      cells.texTopLeft = cells.texTop = 0.33f, cells.texTopRight = cells.texBottom = 0.67f;
      quads.begin(*shadow);
      quads.panel(cells, r);
      quads.indexes.erase(quads.indexes.end() - 6 * 5, quads.indexes.end() - 6 * 4);  // the centre, cell 4 of 9
      quads.end();
    }
    if (frame.panelImage) {
      quads.begin(*frame.panelImage);
      quads.panel(*frame.panelImage, window._rect);
      quads.end();
    }
    const TextStyle& title_style = *(active ? skin.window.activeText : skin.window.normalText);
    const Font& font = *title_style.fontUsed();
    const Flt bar = window._rect.max.y - client.max.y;
    quads.begin(*font.page(*font.glyph(u'S')));
    quads.glyphs(font, window.title(), skin.window.textSize * bar, client.min.x + skin.window.textPadding * bar,
                 window._rect.max.y);
    quads.end();
    quads.buttons(buttons, Columns * Rows);
    window.visualRect(visual);
    Flt k = Min(Max(GUI.windowFadeScale, 0.0f), 2.0f), scale = (1 - k) * window.fadeValue + k;
    Vec2 centre = visual.center(), half = visual.size() * (scale / 2);
    Flt sw = 2 * Display.w(), sh = 2 * Display.h();
    quads.begin(texture);
    quads.quad(Vec2(centre.x - half.x, centre.y + half.y), Vec2(centre.x + half.x, centre.y - half.y),
               Vec2((visual.min.x + Display.w()) / sw, (Display.h() - visual.max.y) / sh),
               Vec2((visual.max.x + Display.w()) / sw, (Display.h() - visual.min.y) / sh));
    quads.end();
  };
  layout();  // the buffers' first sizes and the cleared area
  Rect cleared = visual;
  Vec2 one = Display.pixelToScreenSize(IntVec2(1, 1));
  cleared.min -= one, cleared.max += one;
  {
    PeerFade peer(g, quads, texture, framebuffer, cleared, window.fadeAlpha);
    FramePair(state, g, target, quads, [] {}, layout, peer, "fade_vs_gl");
  }
  Gl<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers")(1, &framebuffer);
  Gl<PFNGLDELETETEXTURESPROC>("glDeleteTextures")(1, &texture);
  GUI.windowFadeInSpeed = in_speed;
  window.del();
  for (Button& b : buttons) b.del();
}
BENCHMARK(BM_WindowFade)->UseManualTime()->Unit(benchmark::kMillisecond);

/******************************************************************************/
// Lists

namespace {

// Rows of a list: a name of eight random lower-case letters.
struct Row {
  Str name;
};

std::vector<Row> Rows(Int n) {
  Randomizer random(UID(5, 6, 7, 8));
  std::vector<Row> rows(static_cast<size_t>(n));
  for (Row& r : rows) {
    Char name[9] = {};
    for (Int c = 0; c < 8; c++) name[c] = Char(u'a' + random(26u));
    r.name = name;
  }
  return rows;
}

ListColumn NameColumn(Flt width) { return ListColumn(MEMBER_STR, offsetof(Row, name), sizeof(Str), width, u"name"); }

} // namespace
template <> struct ZR::IsRelocatable<Row> : std::true_type {};

// 10,000 rows sorted by their name column from the same shuffled order:
// the list's sort (the engine's introsort over the visible indexes, the
// member's comparison with the container order as the tie-break) against
// std::sort of the same index array with the same comparison.
static void BM_ListSort(benchmark::State& state) {
  constexpr Int N = 10000;
  std::vector<Row> rows = Rows(N);
  List<Row> list;
  list.create();
  ListColumn name = NameColumn(0.5f);
  list.setColumns(&name, 1);
  list.setData(rows.data(), N);
  std::vector<Int> shuffled(N), peer(N);
  for (Int i = 0; i < N; i++) shuffled[size_t(i)] = i;
  Randomizer random(UID(1, 1, 1, 1));
  for (Int i = N - 1; i > 0; i--) std::swap(shuffled[size_t(i)], shuffled[random(UInt(i + 1))]);
  const MemberInfo& member = list.columns[0].member;
  Bench::Pair(
      state, N,
      [&] {
        std::memcpy(list._visToAbs, shuffled.data(), N * sizeof(Int));
        Bench::Stopwatch watch(Bench::Timer::Thread);
        list.sortBy(0, 0);
        return watch.seconds();
      },
      [&] {
        peer = shuffled;
        Bench::Stopwatch watch(Bench::Timer::Thread);
        std::sort(peer.begin(), peer.end(), [&](Int a, Int b) {
          Int c = member.compare(&rows[size_t(a)], &rows[size_t(b)]);
          return c ? c < 0 : a < b;
        });
        return watch.seconds();
      },
      Bench::Timer::Thread);
  for (Int v = 0; v < N; v++)
    if (list.visToAbs(v) != peer[size_t(v)]) return state.SkipWithError("the two sides sort differently");
  state.counters["sort_vs_std"] = state.counters["ratio"];
}
BENCHMARK(BM_ListSort)->UseManualTime()->Unit(benchmark::kMillisecond);

namespace {

// A list of n rows filling a region as high as the screen on its left,
// scrolled by its vertical bar.
struct ScrolledList {
  std::vector<Row> rows;
  Region region;
  List<Row> list;

  explicit ScrolledList(Int n) : rows(Rows(n)) {
    region.create();
    region.rect(Rect(-Display.w(), -Display.h(), -Display.w() + 0.8f, Display.h()));
    list.create();
    ListColumn name = NameColumn(0.6f);
    list.setColumns(&name, 1);
    list.setData(rows.data(), n);
    region.add(list);
    GUI.desktop->add(region);
  }
  ~ScrolledList() {
    list.del();
    region.del();
  }
  SlideBar& bar() { return region.slideBars[1]; }
};

} // namespace

// A list of 10,000 rows scrolled one row a frame, updated and drawn,
// finished, against the GL loop laying out and drawing, every frame, the
// region's background, its bar's track, end buttons, handle and arrows,
// the header button and its caption, and the glyphs of every row in view.
static void BM_ListScroll(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  Image& target = Target();
  Gl_ g;
  ScrolledList s(10000);
  if (!s.bar().visible()) return state.SkipWithError("the region does not scroll");

  // The peer's quads, laid out every frame as the list lays them out at the
  // bar's offset: the rows in view, below the header that stays.
  const GuiSkin& skin = *GUI.skin;
  PeerQuads quads;
  const PanelImage& header = *skin.list.column.normal;
  const ListColumn& column = s.list.columns[0];
  const Font& font = *skin.list.textStyle->fontUsed();
  Int first = 0, last = 0;
  auto layout = [&] {
    quads.clear();
    quads.region(s.region);
    Vec2 origin(s.region.clientRect.min.x, s.region.clientRect.max.y);
    Rect head(column._rect.min + origin, column._rect.max + origin);
    quads.begin(header);
    quads.panel(header, head);
    quads.end();
    quads.begin(*font.page(*font.glyph(u'a')));
    Flt size, inset;
    column.textStyle(size, inset);
    quads.glyphs(font, column.text(), size, head.min.x + inset, head.center().y + size / 2);
    s.list.visibleRange(first, last);
    Flt row = s.list.elmHeight(), text = s.list.textSize(), top = head.min.y + s.bar().offset();
    for (Int v = first; v <= last; v++)
      quads.glyphs(font, s.list.visData(v)->name(), text, origin.x + 0.01f, top - (v + 0.5f) * row + text / 2);
    quads.end();
  };
  const Flt row = s.list.elmHeight();
  Int step = 0;
  FramePair(state, g, target, quads, [&] {
    step = (step + 1) % 1000;
    s.bar().offset(step * row);
  }, layout, "list_vs_gl");
  state.counters["rows_drawn"] = last - first + 1;
}
BENCHMARK(BM_ListScroll)->UseManualTime()->Unit(benchmark::kMillisecond);

// Only the rows in view cost: the frame of the 10,000-row list against the
// frame of the same list with 100 rows, each scrolled one row a frame over
// the same offsets, the other list hidden.
static void BM_ListRows(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  Gl_ g;
  Target().clearRT(Vec4(0, 0, 0, 1));
  Display.alpha(AlphaMode::Blend);
  ScrolledList large(10000), small(100);
  Int first, last;
  small.list.visibleRange(first, last);
  Int steps = 100 - (last - first), step = 0;
  auto frame = [&](ScrolledList& shown, ScrolledList& hidden) {
    hidden.region.hide();
    shown.region.show();
    shown.bar().offset(step * shown.list.elmHeight());
    Bench::Stopwatch watch;
    GUI.update();
    GUI.draw();
    Batcher.end();
    g.finish();
    return watch.seconds();
  };
  Bench::Pair(
      state, 1,
      [&] { return frame(large, small); },
      [&] {
        step = (step + 1) % steps;
        return frame(small, large);
      },
      Bench::Timer::Wall);
  state.counters["rows_10k_vs_100"] = state.counters["ratio"];
}
BENCHMARK(BM_ListRows)->UseManualTime()->Unit(benchmark::kMillisecond);
