#include <benchmark/benchmark.h>

#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "core/process.h"
#include "core/thread.h"

using namespace ZR;

namespace {
constexpr Int Items = 1 << 14;

struct Work {
  Flt out[Items];
};

inline Flt ItemWork(Int i) {
  Flt x = Flt(i) * 0.001f, sum = 0;
  for (Int k = 0; k < 64; k++) sum += std::sqrt(x + Flt(k));
  return sum;
}

Int Threads() { return Max(2, Min(CPU.cores(), 8)); }
}  // namespace

// A parallel loop on the pool: items claimed one at a time, the caller working too.
static void BM_WorkerPoolLoop(benchmark::State& state) {
  static Work work;
  WorkerPool pool(Threads() - 1);
  for (auto _ : state) {
    pool.process(Items, [](Int i, Ptr user, Int) { static_cast<Work*>(user)->out[i] = ItemWork(i); }, &work, Threads());
    benchmark::DoNotOptimize(static_cast<const Flt&>(work.out[Items - 1]));
  }
  state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_WorkerPoolLoop)->UseRealTime();

// Runs body(t) for t = 0 .. threads - 1 on freshly started std::threads and
// joins them.
template <typename Body> static void StdTeam(Int threads, Body body) {
  std::vector<std::thread> team;
  team.reserve(size_t(threads));
  for (Int t = 0; t < threads; t++) team.emplace_back(body, t);
  for (auto& th : team) th.join();
}

// The same loop split into equal ranges over freshly started std::threads.
static void BM_StdThreadSplit(benchmark::State& state) {
  static Work work;
  Int threads = Threads();
  for (auto _ : state) {
    StdTeam(threads, [threads](Int t) {
      Int from = Items * t / threads, to = Items * (t + 1) / threads;
      for (Int i = from; i < to; i++) work.out[i] = ItemWork(i);
    });
    benchmark::DoNotOptimize(static_cast<const Flt&>(work.out[Items - 1]));
  }
  state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_StdThreadSplit)->UseRealTime();

// A tiny job, where waking the workers is most of the cost.
static void BM_WorkerPoolSmallJob(benchmark::State& state) {
  WorkerPool pool(Threads() - 1);
  std::atomic<Int> sink{0};
  for (auto _ : state)
    pool.process(64, [](Int i, Ptr user, Int) { static_cast<std::atomic<Int>*>(user)->fetch_add(i, std::memory_order_relaxed); }, &sink, Threads());
}
BENCHMARK(BM_WorkerPoolSmallJob)->UseRealTime();

static void BM_StdThreadSmallJob(benchmark::State& state) {
  std::atomic<Int> sink{0};
  Int threads = Threads();
  for (auto _ : state)
    StdTeam(threads, [&](Int t) {
      for (Int i = 64 * t / threads; i < 64 * (t + 1) / threads; i++) sink.fetch_add(i, std::memory_order_relaxed);
    });
}
BENCHMARK(BM_StdThreadSmallJob)->UseRealTime();

// The recursive lock against std::recursive_mutex, uncontended.
static void BM_MutexLockUnlock(benchmark::State& state) {
  Mutex m;
  for (auto _ : state) {
    m.lock();
    m.unlock();
  }
}
BENCHMARK(BM_MutexLockUnlock);

static void BM_StdRecursiveMutexLockUnlock(benchmark::State& state) {
  std::recursive_mutex m;
  for (auto _ : state) {
    m.lock();
    m.unlock();
  }
}
BENCHMARK(BM_StdRecursiveMutexLockUnlock);
