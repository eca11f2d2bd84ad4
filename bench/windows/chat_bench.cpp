// The chat line list's costs against their like.
//
// Limits: the visible range in 100,000 laid-out lines by the list's two
// binary searches within 1.2x of std::lower_bound / std::upper_bound over
// the same stored edges ("ChatVisibleRange"); a frame's draw of the list
// with 100,000 lines of history within 1.1x of the same list holding only
// the lines in view ("ChatDrawHistory"); a line added to that history
// within 1.2x of one added to an empty list ("ChatAddLine"), since layout
// measures only the new line.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ranges>
#include <string>
#include <vector>

#include "bench/gl_peer.h"
#include "bench/renderer/renderer_display.h"
#include "build_paths.h"
#include "game/windows/chat_messages.h"
#include "graphics/batcher.h"
#include "gui/gui.h"
#include "gui/region.h"
#include "pair.h"
#include "tools/gui/gui_data.h"

using namespace ZR;

namespace {

constexpr Int History = 100000;

// The headless display and the GUI from our default data set.
Bool Ready() {
  if (!RendererBench::Ready(1280, 720)) return false;
  static Bool ok = [] {
    char dir[] = "/tmp/zr_chat_bench_XXXXXX";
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

// A chat list of n lines in a region of its own, on the desktop.
struct ChatList {
  Region region;
  gui::chatMessages list;

  explicit ChatList(Int n) {
    region.create();
    region.rect(Rect(-0.8f, -0.5f, 0.8f, 0.5f));
    GUI.desktop->add(region);
    list.create();
    region.add(list);
    // Lines appended without a layout each, then laid out once.
    chatMessage m;
    for (Int i = 0; i < n; i++) {
      m.setArea(i % 7 ? u"a short line of chat" : u"a longer line of chat that wraps once the region is narrow enough to wrap it",
                u"Player", Color(10, 20, 30, 255));
      gui::chatLineText(m, list.lines.New().text);
    }
    list.layout();
  }
  ~ChatList() {
    list.del();
    region.del();
  }
};

void ChatVisibleRange(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no display");
  MutexLocker lock(DisplayLock);
  ChatList c(History);
  Flt total = c.list.lines.last().bottom, view = c.region.clientRect.h();
  constexpr Int Queries = 1000;
  std::vector<Flt> at;
  for (Int i = 0; i < Queries; i++) at.push_back(total * Flt((i * 7919) % Queries) / Queries);
  // The same stored edges in the same block storage, searched by the
  // standard library over the line indexes.
  const Memb<gui::chatLine>& lines = c.list.lines;
  Int n = lines.elms();
  auto Bottom = [&](Int i) { return lines[i].bottom; };
  auto Top = [&](Int i) { return lines[i].top; };
  auto index = std::views::iota(0, n);
  Long sink = 0;
  Bench::Pair(
      state, Queries,
      [&] {
        for (Flt o : at) {
          Int first, end;
          c.list.visibleRange(o, view, first, end);
          sink += first + end;
        }
      },
      [&] {
        for (Flt o : at) {
          Int first = Int(std::ranges::lower_bound(index, o, {}, Bottom) - index.begin());
          Int end = Int(std::ranges::lower_bound(index.begin() + first, index.end(), o + view, {}, Top) - index.begin());
          sink += first + end;
        }
      },
      Bench::Timer::Thread);
  benchmark::DoNotOptimize(sink);
}
BENCHMARK(ChatVisibleRange)->UseManualTime();

// One frame of the list drawn and finished. The small list holds the lines
// the big one shows at its end, so both draw the same text.
void ChatDrawHistory(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no display");
  MutexLocker lock(DisplayLock);
  ChatList big(History);
  Int first, end;
  big.list.visibleRange(big.region.slideBars[1].offset(), big.region.clientRect.h(), first, end);
  ChatList small(0);
  chatMessage m;
  for (Int i = first; i < History; i++) {
    m.setArea(i % 7 ? u"a short line of chat" : u"a longer line of chat that wraps once the region is narrow enough to wrap it",
              u"Player", Color(10, 20, 30, 255));
    gui::chatLineText(m, small.list.lines.New().text);
  }
  small.list.layout();
  big.region.hide();
  small.region.hide();
  auto frame = [&](ChatList& c) {
    c.region.show();
    GUI.update();
    GUI.draw();
    Batcher.end();
    Gpu::flush();
    GlPeer::Gl<PFNGLFINISHPROC>("glFinish")();
    c.region.hide();
  };
  frame(big), frame(small);  // first draws build their pipelines
  Bench::Pair(state, 1, [&] { frame(big); }, [&] { frame(small); });
  state.counters["lines_drawn"] = big.list.drawnLines;
}
BENCHMARK(ChatDrawHistory)->UseManualTime();

void ChatAddLine(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no display");
  MutexLocker lock(DisplayLock);
  ChatList big(History);
  ChatList empty(0);
  chatMessage m;
  m.setArea(u"a line added now", u"Player", Color(10, 20, 30, 255));
  constexpr Int Batch = 100;
  Bench::Pair(
      state, Batch,
      [&] {
        for (Int i = 0; i < Batch; i++) big.list.add(m);
      },
      [&] {
        for (Int i = 0; i < Batch; i++) empty.list.add(m);
        empty.list.lines.clear();
        empty.list.laidLines = 0;
      },
      Bench::Timer::Thread);
}
BENCHMARK(ChatAddLine)->UseManualTime();

} // namespace
