// The worker pool against plain std::threads splitting the same loop into
// equal ranges, and the recursive lock against std::recursive_mutex; in pairs
// (bench/pair.h). The pool and the thread team are measured both ways: kept
// from batch to batch (only the work is timed), and started and ended inside
// every batch.

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "core/process.h"
#include "core/thread.h"
#include "pair.h"

using namespace ZR;
using namespace ZR::Bench;

namespace {
constexpr Int Items = 1 << 14;

struct Work {
  Flt out[Items];
};
Work work;

inline Flt ItemWork(Int i) {
  Flt x = Flt(i) * 0.001f, sum = 0;
  for (Int k = 0; k < 64; k++) sum += std::sqrt(x + Flt(k));
  return sum;
}

Int Threads() { return Max(2, Min(CPU.cores(), 8)); }

void PoolItem(Int i, Ptr user, Int) { static_cast<Work*>(user)->out[i] = ItemWork(i); }

void SplitItems(Int t, Int threads, Int items, Work& w) {
  for (Int i = items * t / threads, to = items * (t + 1) / threads; i < to; i++) w.out[i] = ItemWork(i);
}

// Runs body(t) for t = 0 .. threads - 1 on freshly started std::threads and
// joins them.
template <typename Body> void StdTeam(Int threads, Body body) {
  std::vector<std::thread> team;
  team.reserve(size_t(threads));
  for (Int t = 0; t < threads; t++) team.emplace_back(body, t);
  for (auto& th : team) th.join();
}

// range(0): the items of the loop; range(1): 1 when the pool and the threads
// are started inside each batch.
void WorkerPoolLoop(benchmark::State& state) {
  const Int items = Int(state.range(0)), threads = Threads();
  const Bool start_up = state.range(1) != 0;
  WorkerPool kept_pool(threads - 1);
  Team kept_team{int(threads)};
  Pair(state, items,
       [&] {
         if (start_up) {
           WorkerPool pool(threads - 1);
           pool.process(items, PoolItem, &work, threads);
         } else {
           kept_pool.process(items, PoolItem, &work, threads);
         }
       },
       [&] {
         if (start_up) StdTeam(threads, [&](Int t) { SplitItems(t, threads, items, work); });
         else kept_team.run([&](int t) { SplitItems(t, threads, items, work); });
       });
}
ZR_PAIR(WorkerPoolLoop)->Args({Items, 0})->Args({Items, 1})->Args({64, 0})->Args({64, 1});

// The recursive lock against std::recursive_mutex, uncontended.
void MutexLockUnlock(benchmark::State& state) {
  constexpr Int Batch = 4096;
  Mutex m;
  std::recursive_mutex s;
  Pair(state, Batch,
       [&] {
         for (Int i = 0; i < Batch; i++) {
           m.lock();
           m.unlock();
         }
       },
       [&] {
         for (Int i = 0; i < Batch; i++) {
           s.lock();
           s.unlock();
         }
       });
}
ZR_PAIR(MutexLockUnlock);

} // namespace
