// The world frame as a player meets it: the plaza of the generated content
// right after entering, the local avatar, two scripted players' avatars
// beside it, the HUD with its minimap (opened by a level reached) and the
// chat window, all drawn as the game's frame draws them (`GameDraw`: the
// world, then names and windows) into a target of the window's size, ended
// by glFinish. The whole client runs as the in-world tests run it
// (tests/windows/world_frame.h): the local world server as a process of its
// own on the loopback, the window on SDL's offscreen driver, OpenGL on
// llvmpipe. Each row enters the world at its size once; its frames only draw.
//
// Rows: the renderer type (0 deferred, 1 forward, 2 simple) with the default
// settings, and "light", the profile a first run on a software display
// chooses (simple, no shadows, detail 0, no bloom, trilinear filtering, no
// water reflection, the plain enlargement),
// at 800 x 600 and 1280 x 720.
//
// The peer (frame_replay.h): one frame's GL calls kept and played again as
// plain GL, in turns with our frames; it must draw the same picture into
// the same target ("same" 1). "ratio" is our frame over its replay,
// "peer_fps" the replay's rate, "gl_calls" the calls a frame makes.
//
// Counters a frame: "fps"; "cpu_ms" (processor time of the whole process:
// the rasteriser's threads and ours); "draws" (draw calls the GPU layer made);
// "quads" and "full_quads" (technique quads: post, light and sky passes, and
// those covering their whole target); "quad_px" (the pixels those quads
// covered); "shaded_px" (fragment shader invocations, from the pipeline
// statistics query, 0 where the driver lacks it), and "screens" (shaded_px
// over the frame's own pixel count: how many times over each pixel of the
// window was shaded); "again" (the share of pixels equal when the frame is
// drawn once more with nothing updated: 1).
//
// The world's hour is noon (ZR_PLAZA_HOUR sets another): the sun stands in
// front of the view and its rays are drawn.
//
// ZR_PLAZA_TRACE set in the environment lists each row's post passes, with
// the sizes of their targets, on stderr; ZR_PLAZA_PROFILE lists each draw,
// clear and copy of one frame with its fragments and time (each between two
// glFinish, so the times add up to more than a frame's), then the sums per
// pipeline (the GL name bound for the draw; clears and copies under 0 or the
// pipeline bound before them), the largest first.
//
// Under the sanitizers (the build's smoke run) only the first row runs:
// entering the world there takes most of a minute.
//
// It runs from a plain shell as the tests run: unless the environment says
// otherwise, SDL's offscreen video and dummy audio drivers and OpenGL on
// llvmpipe (LIBGL_ALWAYS_SOFTWARE). The world server's and the client's
// log lines, which they write to standard output, go to plaza_bench.log
// in the build folder instead, so that standard output holds the
// benchmark's report alone (its JSON parses).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/pair.h"
#include "bench/plaza/frame_replay.h"
#include "game/client/config.h"
#include "game/client/game_start.h"
#include "game/windows/chat_window.h"
#include "game/windows/hud.h"
#include "game/windows/minimap.h"
#include "graphics/shader.h"
#include "renderer/clouds.h"
#include "renderer/sky.h"
#include "renderer/water.h"
#include "tests/gl_raw.h"
#include "windows/world_frame.h"

using namespace ZR;

namespace {

#ifndef GL_FRAGMENT_SHADER_INVOCATIONS_ARB
#define GL_FRAGMENT_SHADER_INVOCATIONS_ARB 0x82F4
#endif

// The plaza's hour of day: noon, or ZR_PLAZA_HOUR. The world server would
// give the hour of its clock (UTC), and the sun's place decides what the
// frame draws: with the sun in front of the view (from before noon to late
// evening) the sun rays take four full-screen passes and a quarter-size one
// more than with the sun behind it (in the morning), so the figures changed
// with the time of day the benchmark ran.
Flt PlazaHour() {
  const char* hour = std::getenv("ZR_PLAZA_HOUR");
  return hour ? Flt(std::atof(hour)) : 12;
}

// The in-world fixture of the tests, driven by the benchmark.
class Plaza : public GameTest::WorldFrame {
 public:
  Plaza(Int w, Int h) { W = w, H = h; }
  void TestBody() override {}

  // The world entered with the players and windows in view; false (and
  // why) when a step failed.
  Bool open(std::string& why) {
    SetUp();
    if (HasFatalFailure()) return why = "the client did not start", false;
    enter(ZR::Test::ServerOptions()
              .openSignup()
              .accounts("account={name=Ann password=pw level=1}\n")
              .levelUp(5)
              .hour(PlazaHour()),
          u"Ann");
    if (HasFatalFailure()) return why = "the client did not enter the world", false;
    face(Vec2(0, 1));
    enterScripted(bea_, u"Bea", Vec(-2, 0, 4));
    if (!HasFatalFailure()) enterScripted(cid_, u"Cid", Vec(2, 0, 5));
    if (HasFatalFailure()) return why = "a scripted player did not enter", false;
    if (!until([] { return avatar::avatarPeers.elms() == 2 && playerStatistics.level == 5; }, 400))
      return why = "the peers or the level did not arrive", false;
    gui::chatWindow.show();
    for (Int i = 0; i < 40; i++) until([] { return false; }, 1);  // the windows faded in, the peers walked in
    return true;
  }
  void close() {
    forget(bea_), forget(cid_);
    TearDown();
  }
  // The last frame's target goes back to the pool first, so that every
  // frame draws into the same one and ends in the state it began in (the
  // replay's start).
  void draw() {
    frame_.clear();
    drawWorld(true);
  }
  Image* picture() { return frame_(); }

 private:
  ScriptedPlayer bea_, cid_;
};

// The display settings a row changes, put back after it.
struct SettingsKept {
  Int type = Renderer.typeRequested, shadows = Display.shadowMode();
  Flt bloom = Display.bloomScale(), density = Display.grassDensity(), grass = Display.grassRange(),
      range = Display.viewMain.range;
  Byte lights = Display.maxLights(), filter = Display.texFilter();
  Bool bloom_on = Display.bloom, reflection = Water.reflection, upscale_hq = Display.upscaleHQ;
  ~SettingsKept() {
    Water.reflection = reflection;
    Display.upscaleHQ = upscale_hq;
    Renderer.setType(type);
    Display.bloom = bloom_on;
    Display.texFilter(filter);
    Display.shadowMode(shadows).bloomScale(bloom).grassDensity(density).grassRange(grass).maxLights(lights);
    Display.viewRange(range);
  }
};

// The processor time of the whole process (the rasteriser's threads with
// ours): on a busy machine the wall time of a frame also holds the time
// other programs took from the two cores; this does not.
Dbl ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return Dbl(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + Dbl(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The frame's pixels, read back; empty when it can not be read.
std::vector<Color> Pixels(Image* frame) {
  std::vector<Color> p;
  if (!frame || !frame->lockRead()) return p;
  for (Int y = 0; y < frame->h(); y++)
    for (Int x = 0; x < frame->w(); x++) p.push_back(frame->color(x, y));
  frame->unlock();
  return p;
}

// The share of pixels two pictures have equal; 0 when either is missing.
Dbl SameShare(const std::vector<Color>& a, const std::vector<Color>& b) {
  if (a.empty() || a.size() != b.size()) return 0;
  size_t same = 0;
  for (size_t i = 0; i < a.size(); i++) same += a[i] == b[i];
  return Dbl(same) / Dbl(a.size());
}

constexpr Int Light = 3;  // the row of the software profile

// The headless drivers, where the environment names none.
[[maybe_unused]] const Bool Headless = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  return true;
}();

// Standard output sent to the log file while it lives: the world server,
// started meanwhile, keeps writing there. The file is emptied by the
// process's first row.
class OutputToLog {
 public:
  OutputToLog() {
    static Bool first = true;
    std::fflush(stdout);
    std::cout.flush();
    int fd = open(BuildPath("/plaza_bench.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (first ? O_TRUNC : O_APPEND), 0644);
    first = false;
    if (fd < 0) return;
    saved_ = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0) dup2(fd, 1);
    close(fd);
  }
  ~OutputToLog() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    std::cout.flush();
    dup2(saved_, 1);
    close(saved_);
  }
  OutputToLog(const OutputToLog&) = delete;
  OutputToLog& operator=(const OutputToLog&) = delete;

 private:
  int saved_ = -1;
};

void BM_PlazaFrame(benchmark::State& state) {
  const Int type = Int(state.range(0)), w = Int(state.range(1)), h = Int(state.range(2));
  OutputToLog log;
  Plaza plaza(w, h);
  std::string why;
  if (!plaza.open(why)) {
    plaza.close();
    return Bench::Fail(state, why.c_str());
  }
  {
    SettingsKept kept;
    if (type == Light) {
      config.profile = configProfile::Defaults;
      Display.softwareDevice = true;
      ChooseDisplayProfile();
    } else {
      Renderer.setType(type);
    }
    auto finish = GlPeer::Gl<PFNGLFINISHPROC>("glFinish");
    auto gen = GlPeer::Gl<PFNGLGENQUERIESPROC>("glGenQueries");
    auto begin = GlPeer::Gl<PFNGLBEGINQUERYPROC>("glBeginQuery");
    auto end = GlPeer::Gl<PFNGLENDQUERYPROC>("glEndQuery");
    auto result = GlPeer::Gl<PFNGLGETQUERYOBJECTUI64VPROC>("glGetQueryObjectui64v");
    auto del = GlPeer::Gl<PFNGLDELETEQUERIESPROC>("glDeleteQueries");
    for (Int i = 0; i < 2; i++) plaza.draw(), finish();  // the type's programs compiled, its targets made

    // The peer: this frame's GL calls, played again; it must draw the
    // same picture into the same target.
    PlazaPeer::FrameReplay replay;
    replay.record([&] { plaza.draw(); });
    finish();
    if (!replay.why().empty()) {
      Bench::Fail(state, replay.why().c_str());
    } else {
      std::vector<Color> ours = Pixels(plaza.picture());
      {
        MutexLocker lock(DisplayLock);
        replay.play();
        finish();
      }
      Bench::RequireSame(state, SameShare(ours, Pixels(plaza.picture())), 1.0);
      if (std::getenv("ZR_PLAZA_PROFILE")) {
        MutexLocker lock(DisplayLock);
        struct Sum {
          Int calls = 0;
          GLuint64 fragments = 0;
          Dbl ms = 0;
        };
        std::map<GLuint, Sum> by_pipeline;
        Sum all;
        replay.profile([&](size_t i, CChar8* name, GLuint pipeline, GLuint64 fragments, Dbl ms) {
          std::fprintf(stderr, "plaza %d: %5zu %-44s pipeline %4u %8llu fragments %7.2f ms\n", type, i, name,
                       pipeline, (unsigned long long)fragments, ms);
          for (Sum* s : {&by_pipeline[pipeline], &all}) s->calls++, s->fragments += fragments, s->ms += ms;
        });
        std::vector<std::pair<GLuint, Sum>> sums(by_pipeline.begin(), by_pipeline.end());
        std::sort(sums.begin(), sums.end(), [](const auto& a, const auto& b) { return a.second.ms > b.second.ms; });
        for (const auto& [pipeline, s] : sums)
          std::fprintf(stderr, "plaza %d: pipeline %4u: %3d calls %8llu fragments %7.2f ms\n", type, pipeline,
                       s.calls, (unsigned long long)s.fragments, s.ms);
        std::fprintf(stderr, "plaza %d: in all %d calls %llu fragments, %.1f ms\n", type, all.calls,
                     (unsigned long long)all.fragments, all.ms);
      }
      // Drawn again with nothing updated, the frame is the same picture.
      plaza.draw();
      finish();
      state.counters["again"] = SameShare(ours, Pixels(plaza.picture()));
    }
    state.counters["gl_calls"] = Dbl(replay.calls());

    GLuint query = 0;
    gen(1, &query);
    GLuint64 shaded = 0;
    Long frames_drawn = 0;
    Dbl cpu_used = 0;
    const Gpu::Counters calls = Gpu::counters();
    const TechQuadCounters quads = TechQuads;
    auto ours = [&] {
      const Dbl cpu = ProcessCpuSeconds();
      Bench::Stopwatch watch;
      begin(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, query);
      plaza.draw();
      end(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
      finish();
      const Dbl seconds = watch.seconds();
      cpu_used += ProcessCpuSeconds() - cpu;
      GLuint64 n = 0;
      result(query, GL_QUERY_RESULT, &n);
      shaded += n;
      frames_drawn++;
      return seconds;
    };
    auto peer = [&] {
      Bench::Stopwatch watch;
      MutexLocker lock(DisplayLock);
      replay.play();
      finish();
      return watch.seconds();
    };
    std::vector<Dbl> seconds[2];
    if (replay.why().empty()) {
      Bench::Alternate(state, Bench::Timer::Wall, seconds, ours, peer);
      Bench::Report(state, seconds[0], seconds[1], 1);
      state.counters["peer_fps"] = 1e9 / Max(state.counters["peer_ns"].value, 1.0);
    } else {
      for (auto _ : state) state.SetIterationTime(ours());
    }
    del(1, &query);
    const Dbl frames = Dbl(Max<Long>(frames_drawn, 1));
    state.counters["fps"] = benchmark::Counter(Dbl(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = cpu_used * 1000 / frames;
    state.counters["draws"] = Dbl((Gpu::counters() - calls)[Gpu::Call::Draw]) / frames;
    state.counters["quads"] = Dbl(TechQuads.passes - quads.passes) / frames;
    state.counters["full_quads"] = Dbl(TechQuads.full - quads.full) / frames;
    state.counters["quad_px"] = Dbl(TechQuads.pixels - quads.pixels) / frames;
    state.counters["shaded_px"] = Dbl(shaded) / frames;
    state.counters["screens"] = Dbl(shaded) / frames / (Dbl(w) * h);
    if (std::getenv("ZR_PLAZA_TRACE")) {  // the post passes of one frame, with their targets' sizes
      Memc<Str8> trace;
      Renderer.postTrace = &trace;
      plaza.draw();
      Renderer.postTrace = nullptr;
      for (const Str8& pass : trace) std::fprintf(stderr, "plaza %d: %s\n", type, pass());
      std::fprintf(stderr, "plaza %d: window %dx%d, display %dx%d, rendering %dx%d\n", type, Gpu::swapChain().size.x,
                   Gpu::swapChain().size.y, Display.res.x, Display.res.y, Display.renderRes.x, Display.renderRes.y);
      // What the sky stage draws in this world.
      std::fprintf(stderr, "plaza %d: sky %d (fading from %.4f of the range), %d cloud layers, fog %d\n", type,
                   Int(Sky.on), Sky.frac, Int(LayeredClouds.layerCount), Int(Fog.on));
    }
    if (Image* f = plaza.picture()) {
      static const char* Names[] = {"deferred", "forward", "simple", "light"};
      SaveOpaqueScreenshot(*f, "bench", (std::string("plaza_") + Names[type] + "_" + std::to_string(w)).c_str());
    }
  }
  plaza.close();
}

#if defined(__SANITIZE_ADDRESS__)
BENCHMARK(BM_PlazaFrame)->Args({RT_DEFERRED, 800, 600})->UseManualTime()->Unit(benchmark::kMillisecond);
#else
void PlazaRows(benchmark::internal::Benchmark* b) {
  for (Int size : {0, 1})
    for (Int type : {Int(RT_DEFERRED), Int(RT_FORWARD), Int(RT_SIMPLE), Light})
      b->Args({type, size ? 1280 : 800, size ? 720 : 600});
}
BENCHMARK(BM_PlazaFrame)->Apply(PlazaRows)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

} // namespace
