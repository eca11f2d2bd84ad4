// The containers against their std counterparts, side by side in one run:
// Memc against std::vector (append, insert at the front, ordered removal),
// Sort against std::sort, and Map against std::map behind a mutex.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "core/map.h"
#include "core/mem_c.h"
#include "core/sort.h"

using namespace ZR;

namespace {

struct Elm {
  Int key;
  Int payload[3];
};

std::vector<Int> RandomInts(Int n, UInt seed) {
  std::mt19937 rng(seed);
  std::vector<Int> v(static_cast<size_t>(n));
  for (Int& x : v) x = Int(rng());
  return v;
}

Int CompareInt(const Int& a, const Int& b) { return (a > b) - (a < b); }

} // namespace

// Each iteration fills a fresh container with n elements through add(c, i).
template <typename C, typename Add> static void FillFresh(benchmark::State& state, Add add) {
  const Int n = Int(state.range(0));
  for (auto _ : state) {
    C c;
    for (Int i = 0; i < n; ++i) add(c, i);
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// Append ----------------------------------------------------------------------

static void MemcAppend(benchmark::State& state) {
  FillFresh<Memc<Elm>>(state, [](Memc<Elm>& c, Int i) { c.New().key = i; });
}
BENCHMARK(MemcAppend)->Arg(64)->Arg(65536);

static void VectorAppend(benchmark::State& state) {
  FillFresh<std::vector<Elm>>(state, [](std::vector<Elm>& c, Int i) { c.emplace_back().key = i; });
}
BENCHMARK(VectorAppend)->Arg(64)->Arg(65536);

// Insert at the front -----------------------------------------------------------

static void MemcInsertFront(benchmark::State& state) {
  FillFresh<Memc<Elm>>(state, [](Memc<Elm>& c, Int i) { c.NewAt(0).key = i; });
}
BENCHMARK(MemcInsertFront)->Arg(64)->Arg(4096);

static void VectorInsertFront(benchmark::State& state) {
  FillFresh<std::vector<Elm>>(state, [](std::vector<Elm>& c, Int i) { c.insert(c.begin(), Elm{i, {}}); });
}
BENCHMARK(VectorInsertFront)->Arg(64)->Arg(4096);

// Ordered removal from the middle ---------------------------------------------------

// Removes the middle element until none is left; keep_order closes the gap by
// moving the tail, else the last element fills it.
static void MemcRemoveFromMiddle(benchmark::State& state, Bool keep_order) {
  const Int n = Int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Memc<Elm> c;
    c.setNum(n);
    state.ResumeTiming();
    while (c.elms()) c.remove(c.elms() / 2, keep_order);
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

static void MemcRemoveMiddle(benchmark::State& state) { MemcRemoveFromMiddle(state, true); }
BENCHMARK(MemcRemoveMiddle)->Arg(4096);

static void VectorRemoveMiddle(benchmark::State& state) {
  const Int n = Int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Elm> c(static_cast<size_t>(n));
    state.ResumeTiming();
    while (!c.empty()) c.erase(c.begin() + ptrdiff_t(c.size() / 2));
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(VectorRemoveMiddle)->Arg(4096);

// Unordered removal (the last element fills the gap) ---------------------------------

static void MemcRemoveUnordered(benchmark::State& state) { MemcRemoveFromMiddle(state, false); }
BENCHMARK(MemcRemoveUnordered)->Arg(65536);

static void VectorRemoveUnordered(benchmark::State& state) {
  const Int n = Int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Elm> c(static_cast<size_t>(n));
    state.ResumeTiming();
    while (!c.empty()) {
      c[c.size() / 2] = c.back();
      c.pop_back();
    }
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(VectorRemoveUnordered)->Arg(65536);

// Sort ------------------------------------------------------------------------------

// Each iteration sorts a fresh copy of input.
template <typename T, typename SortFn>
static void SortCopies(benchmark::State& state, const std::vector<T>& input, SortFn sort) {
  std::vector<T> v;
  for (auto _ : state) {
    v = input;
    sort(v);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

static std::vector<Flt> RandomFloats(Int n, UInt seed) {
  const std::vector<Int> ints = RandomInts(n, seed);
  return std::vector<Flt>(ints.begin(), ints.end());
}

static void SortInts(benchmark::State& state) {
  SortCopies(state, RandomInts(Int(state.range(0)), 1), [](std::vector<Int>& v) { Sort(v.data(), Int(v.size()), CompareInt); });
}
BENCHMARK(SortInts)->Arg(1000)->Arg(100000);

// The typed sort with a comparison it can inline, against plain std::sort.
static void SortIntsInlined(benchmark::State& state) {
  SortCopies(state, RandomInts(Int(state.range(0)), 1), [](std::vector<Int>& v) {
    Sort(v.data(), Int(v.size()), [](const Int& a, const Int& b) { return (a > b) - (a < b); });
  });
}
BENCHMARK(SortIntsInlined)->Arg(1000)->Arg(100000);

static void StdSortInts(benchmark::State& state) {
  SortCopies(state, RandomInts(Int(state.range(0)), 1), [](std::vector<Int>& v) { std::sort(v.begin(), v.end()); });
}
BENCHMARK(StdSortInts)->Arg(1000)->Arg(100000);

// std::sort through the same kind of callback, which isolates the algorithm.
static void StdSortIntsCallback(benchmark::State& state) {
  Int (*volatile compare)(const Int&, const Int&) = CompareInt;
  SortCopies(state, RandomInts(Int(state.range(0)), 1), [&](std::vector<Int>& v) {
    std::sort(v.begin(), v.end(), [&](const Int& a, const Int& b) { return compare(a, b) < 0; });
  });
}
BENCHMARK(StdSortIntsCallback)->Arg(1000)->Arg(100000);

static void SortFloats(benchmark::State& state) {
  SortCopies(state, RandomFloats(Int(state.range(0)), 2), [](std::vector<Flt>& v) { Sort(v.data(), Int(v.size())); });
}
BENCHMARK(SortFloats)->Arg(100000);

static void StdSortFloats(benchmark::State& state) {
  SortCopies(state, RandomFloats(Int(state.range(0)), 2), [](std::vector<Flt>& v) { std::sort(v.begin(), v.end()); });
}
BENCHMARK(StdSortFloats)->Arg(100000);

static void SortSortedInts(benchmark::State& state) {
  std::vector<Int> v(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < v.size(); ++i) v[i] = Int(i);
  for (auto _ : state) {
    Sort(v.data(), Int(v.size()), CompareInt);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SortSortedInts)->Arg(100000);

static void StdSortSortedInts(benchmark::State& state) {
  std::vector<Int> v(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < v.size(); ++i) v[i] = Int(i);
  for (auto _ : state) {
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StdSortSortedInts)->Arg(100000);

// The order McIlroy's adversary makes against a sort: it fixes values only
// when they are compared, always to make the pivot candidate smallest, so
// each sort gets the input built against its own pivot choice; both run
// into their depth bound and finish with heapsort. Both sorts get the same
// compare callback and are timed in one loop; "ratio" is ours over std::sort.
template <typename SortFn> static std::vector<Int> AdversarialInts(Int n, SortFn sort) {
  std::vector<Int> value(static_cast<size_t>(n), n), order(static_cast<size_t>(n));
  Int solid = 0, candidate = 0;
  for (Int i = 0; i < n; ++i) order[size_t(i)] = i;
  sort(order, [&](const Int& x, const Int& y) {
    if (value[size_t(x)] == n && value[size_t(y)] == n) value[size_t(x == candidate ? x : y)] = solid++;
    if (value[size_t(x)] == n) candidate = x;
    else if (value[size_t(y)] == n) candidate = y;
    return (value[size_t(x)] > value[size_t(y)]) - (value[size_t(x)] < value[size_t(y)]);
  });
  return value;
}

static void SortAdversarialInts(benchmark::State& state) {
  const Int n = Int(state.range(0));
  const std::vector<Int> against_ours = AdversarialInts(n, [](std::vector<Int>& v, auto compare) {
    Sort(v.data(), Int(v.size()), compare);
  });
  const std::vector<Int> against_std = AdversarialInts(n, [](std::vector<Int>& v, auto compare) {
    std::sort(v.begin(), v.end(), [&](const Int& a, const Int& b) { return compare(a, b) < 0; });
  });
  Int (*volatile compare)(const Int&, const Int&) = CompareInt;
  std::vector<Int> v;
  Dbl ours = 0, theirs = 0;
  for (auto _ : state) {
    v = against_ours;
    auto t0 = std::chrono::steady_clock::now();
    Sort(v.data(), Int(v.size()), compare);
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(v.data());
    v = against_std;
    auto t2 = std::chrono::steady_clock::now();
    std::sort(v.begin(), v.end(), [&](const Int& a, const Int& b) { return compare(a, b) < 0; });
    auto t3 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(v.data());
    ours += std::chrono::duration<Dbl>(t1 - t0).count();
    theirs += std::chrono::duration<Dbl>(t3 - t2).count();
  }
  state.counters["ratio"] = ours / theirs;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SortAdversarialInts)->Arg(100000);

// Map ---------------------------------------------------------------------------------

namespace {
struct Value {
  Int a = 0, b = 0;
};
Bool CreateValue(Value& v, const Int& key, Ptr) {
  v.a = key;
  return true;
}
} // namespace

// Look-ups of keys that exist, in random order.
static void MapFind(benchmark::State& state) {
  const Int n = Int(state.range(0));
  Map<Int, Value> map(CompareInt, CreateValue);
  for (Int i = 0; i < n; ++i) map.get(i * 3);
  const std::vector<Int> keys = RandomInts(4096, 3);
  Int sum = 0;
  for (auto _ : state)
    for (Int k : keys) sum += map.find(UInt(k) % UInt(n) * 3)->a;
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * Int(keys.size()));
}
BENCHMARK(MapFind)->Arg(64)->Arg(16384);

static void StdMapFind(benchmark::State& state) {
  const Int n = Int(state.range(0));
  std::map<Int, Value> map;
  std::mutex lock;
  for (Int i = 0; i < n; ++i) map[i * 3].a = i * 3;
  const std::vector<Int> keys = RandomInts(4096, 3);
  Int sum = 0;
  for (auto _ : state)
    for (Int k : keys) {
      std::lock_guard<std::mutex> guard(lock);
      sum += map.find(Int(UInt(k) % UInt(n) * 3))->second.a;
    }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * Int(keys.size()));
}
BENCHMARK(StdMapFind)->Arg(64)->Arg(16384);

// Creating n elements from random keys, then releasing them.
static void MapCreate(benchmark::State& state) {
  const std::vector<Int> keys = RandomInts(Int(state.range(0)), 4);
  for (auto _ : state) {
    Map<Int, Value> map(CompareInt, CreateValue);
    for (Int k : keys) map.get(k);
    benchmark::DoNotOptimize(map.elms());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MapCreate)->Arg(1024)->Arg(16384);

static void StdMapCreate(benchmark::State& state) {
  const std::vector<Int> keys = RandomInts(Int(state.range(0)), 4);
  for (auto _ : state) {
    std::map<Int, Value> map;
    std::mutex lock;
    for (Int k : keys) {
      std::lock_guard<std::mutex> guard(lock);
      map[k].a = k;
    }
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(StdMapCreate)->Arg(1024)->Arg(16384);
