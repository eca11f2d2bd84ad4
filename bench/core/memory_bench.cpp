#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/memory.h"

using namespace ZR;

// Keeps a value alive through the read-only form: the read-write form of
// DoNotOptimize is miscompiled by some GCC versions for pointer lvalues.
template <typename T> static inline void Keep(const T& value) { benchmark::DoNotOptimize(value); }

// One allocation and its release, the counted path against the plain heap.
static void BM_AllocFree(benchmark::State& state) {
  Int size = Int(state.range(0));
  for (auto _ : state) {
    Ptr p = Alloc(size);
    Keep(p);
    Free(p);
  }
}
BENCHMARK(BM_AllocFree)->Arg(16)->Arg(256)->Arg(4096);

static void BM_MallocFree(benchmark::State& state) {
  size_t size = size_t(state.range(0));
  for (auto _ : state) {
    void* p = std::malloc(size);
    Keep(p);
    std::free(p);
  }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(256)->Arg(4096);

// Many blocks live at once, released in order: closer to a container's life.
static void BM_AllocFreeBatch(benchmark::State& state) {
  Ptr blocks[256];
  for (auto _ : state) {
    for (Int i = 0; i < 256; i++) blocks[i] = Alloc(16 + (i & 63) * 8);
    Keep(blocks[255]);
    benchmark::ClobberMemory();
    for (Int i = 0; i < 256; i++) Free(blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_AllocFreeBatch);

static void BM_MallocFreeBatch(benchmark::State& state) {
  void* blocks[256];
  for (auto _ : state) {
    for (Int i = 0; i < 256; i++) blocks[i] = std::malloc(size_t(16 + (i & 63) * 8));
    Keep(blocks[255]);
    benchmark::ClobberMemory();
    for (Int i = 0; i < 256; i++) std::free(blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_MallocFreeBatch);

// Every thread counts into the same counter: the cost of the shared locked increment.
static void BM_AllocFreeThreads(benchmark::State& state) {
  for (auto _ : state) {
    Ptr p = Alloc(64);
    Keep(p);
    Free(p);
  }
}
BENCHMARK(BM_AllocFreeThreads)->Threads(1)->Threads(4);

static void BM_MallocFreeThreads(benchmark::State& state) {
  for (auto _ : state) {
    void* p = std::malloc(64);
    Keep(p);
    std::free(p);
  }
}
BENCHMARK(BM_MallocFreeThreads)->Threads(1)->Threads(4);
