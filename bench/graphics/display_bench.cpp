// The display's costs against the plain GL calls they stand for, on the
// headless device. Each benchmark runs the engine's operation and its GL
// peer in alternating batches, so that both meet the same machine load;
// it reports both times per operation ("ours_ns", "peer_ns") and their
// quotient ("ratio").
//
// Limits: an unchanged setter within 1.2x of a hand-written renderer's
// check of the mode it last set (one raw glEnable costs some ten times
// either); a changed
// blend setter within 1.2x of its GL call; a static 64 KB lock and unlock
// within 1.2x of glNamedBufferSubData; a dynamic Append within 1.2x of
// glMapNamedBufferRange; the DisplayLock hand-over (context made current and
// released, nothing queued) under 10 us ("us").

#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/exit.h"
#include "core/thread.h"
#include "graphics/display.h"
#include "graphics/vertex_index_buffer.h"
#include "bench/gl_peer.h"

using ZR::GlPeer::Gl;
using ZR::GlPeer::Paired;

using namespace ZR;

namespace {

Bool Ready() {
  static Bool ok = [] {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    AppCore.flags |= APPF_SOFTWARE_DEVICE;
    Display.create();
    return Display.created();
  }();
  return ok;
}

}  // namespace

// The unchanged setter against the check a hand-written renderer keeps in
// front of its blend calls: the mode it last set, compared with the one
// asked for, the GL calls made only on a change (never, here). Both return
// the previous mode, and both caches live in memory that the calls around
// them may change, so each call loads its cache again.
struct HandWrittenBlend {
  Int mode = -1;
  PFNGLENABLEPROC enable;
  PFNGLBLENDFUNCSEPARATEPROC func;
  Int set(Int wanted) {
    const Int previous = mode;
    if (wanted == previous) return previous;
    mode = wanted;
    enable(GL_BLEND);
    func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    return previous;
  }
};

static void BM_UnchangedSetter(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  static HandWrittenBlend hand{-1, Gl<PFNGLENABLEPROC>("glEnable"), Gl<PFNGLBLENDFUNCSEPARATEPROC>("glBlendFuncSeparate")};
  benchmark::DoNotOptimize(&hand);
  Display.alpha(AlphaMode::Blend);
  hand.set(Int(AlphaMode::Blend));
  Paired(state, 1024, [&] { benchmark::DoNotOptimize(Display.alpha(AlphaMode::Blend)); },
         [&] { benchmark::DoNotOptimize(hand.set(Int(AlphaMode::Blend))); });
  if (Display.alpha(AlphaMode::Blend) != AlphaMode::Blend || hand.mode != Int(AlphaMode::Blend))
    Bench::Fail(state, "a setter changed its state");
}
ZR_PAIR(BM_UnchangedSetter);

// Blend and Add differ only in their factors: one glBlendFuncSeparate per change.
static void BM_ChangedBlendSetter(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  MutexLocker lock(DisplayLock);
  auto func = Gl<PFNGLBLENDFUNCSEPARATEPROC>("glBlendFuncSeparate");
  Bool odd = false, raw_odd = false;
  Paired(
      state, 512,
      [&] {
        odd = !odd;
        Display.alpha(odd ? AlphaMode::Add : AlphaMode::Blend);
      },
      [&] {
        raw_odd = !raw_odd;
        if (raw_odd) func(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
        else func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
      });
}
ZR_PAIR(BM_ChangedBlendSetter);

// 64 KB written by the caller and uploaded: a static buffer's lock (one
// allocation, one upload, one release) against glNamedBufferSubData from the
// caller's own memory.
static void BM_StaticLockUnlock(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  constexpr Int bytes = 64 << 10;
  MutexLocker lock(DisplayLock);
  auto create = Gl<PFNGLCREATEBUFFERSPROC>("glCreateBuffers");
  auto data = Gl<PFNGLNAMEDBUFFERDATAPROC>("glNamedBufferData");
  auto sub = Gl<PFNGLNAMEDBUFFERSUBDATAPROC>("glNamedBufferSubData");
  auto del = Gl<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
  GLuint name;
  create(1, &name);
  data(name, bytes, nullptr, GL_STATIC_DRAW);
  static Byte cpu[bytes];
  VertexBuffer vb;
  vb.create(64, bytes / 64);
  Byte v = 0;
  Paired(
      state, 16,
      [&] {
        Byte* p = vb.lock(LockMode::Write);
        std::memset(p, v++, bytes);
        vb.unlock();
      },
      [&] {
        std::memset(cpu, v++, bytes);
        sub(name, 0, bytes, cpu);
      });
  del(1, &name);
}
ZR_PAIR(BM_StaticLockUnlock);

// A dynamic buffer written without discarding: Append against the
// unsynchronised map.
static void BM_DynamicAppend(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  constexpr Int bytes = 4096;
  MutexLocker lock(DisplayLock);
  auto create = Gl<PFNGLCREATEBUFFERSPROC>("glCreateBuffers");
  auto data = Gl<PFNGLNAMEDBUFFERDATAPROC>("glNamedBufferData");
  auto map = Gl<PFNGLMAPNAMEDBUFFERRANGEPROC>("glMapNamedBufferRange");
  auto unmap = Gl<PFNGLUNMAPNAMEDBUFFERPROC>("glUnmapNamedBuffer");
  auto del = Gl<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
  GLuint name;
  create(1, &name);
  data(name, bytes, nullptr, GL_STREAM_DRAW);
  VertexBuffer vb;
  vb.create(16, bytes / 16, true);
  Byte v = 0;
  Paired(
      state, 256,
      [&] {
        Byte* p = vb.lock(LockMode::Append);
        p[v & (bytes - 1)] = v;
        v++;
        vb.unlock();
      },
      [&] {
        auto* p = static_cast<Byte*>(map(name, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT));
        p[v & (bytes - 1)] = v;
        v++;
        unmap(name);
      });
  del(1, &name);
}
ZR_PAIR(BM_DynamicAppend);

// The hand-over as a thread meets it: nobody holds the lock, the thread
// takes its outermost level (context current) and gives it up (released,
// flushed), against EGL's own make-current pair.
static void BM_LockHandOver(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  EGLDisplay display;
  EGLContext context;
  {
    MutexLocker lock(DisplayLock);
    display = eglGetCurrentDisplay();
    context = eglGetCurrentContext();
  }
  Paired(
      state, 64,
      [&] {
        DisplayLock.lock();
        DisplayLock.unlock();
      },
      [&] {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      });
  state.counters["us"] = state.counters["ours_ns"] / 1000;
}
ZR_PAIR(BM_LockHandOver);
