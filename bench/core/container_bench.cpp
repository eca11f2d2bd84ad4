// The containers against their std counterparts, in pairs (bench/pair.h,
// this thread's CPU time): Memc against std::vector (append, insert at the
// front, removal), Sort against std::sort (and the untyped form against
// qsort, both through a callback), and Map against std::map behind the
// engine's Mutex (the lock every map operation takes, so the pair compares
// the containers).

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "core/map.h"
#include "core/mem_c.h"
#include "core/sort.h"
#include "core/thread.h"
#include "pair.h"

using namespace ZR;
using namespace ZR::Bench;

namespace {

constexpr Timer Cpu = Timer::Thread;  // every pair here computes on the calling thread alone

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

// The engine's form of an order: GCC folds compare(a, b) < 0 into a < b
// only when the order is written with the conditional operator, not as the
// difference (a > b) - (a < b).
Int CompareInt(const Int& a, const Int& b) { return (a < b) ? -1 : (b < a) ? 1 : 0; }

// Fills so many fresh containers of n elements through add(c, i) that a
// batch holds about 64K elements.
template <typename C, typename Add> void FillFresh(Int n, Add add) {
  for (Int r = Max(1, 65536 / n); r > 0; --r) {
    C c;
    for (Int i = 0; i < n; ++i) add(c, i);
    benchmark::DoNotOptimize(c.data());
  }
}

double FreshItems(Int n) { return double(Max(1, 65536 / n)) * n; }

// Append ------------------------------------------------------------------------

void MemcAppend(benchmark::State& state) {
  const Int n = Int(state.range(0));
  Pair(state, FreshItems(n),
       [&] { FillFresh<Memc<Elm>>(n, [](Memc<Elm>& c, Int i) { c.New().key = i; }); },
       [&] { FillFresh<std::vector<Elm>>(n, [](std::vector<Elm>& c, Int i) { c.emplace_back().key = i; }); }, Cpu);
}
ZR_PAIR(MemcAppend)->Arg(64)->Arg(65536);

// Insert at the front --------------------------------------------------------------

void MemcInsertFront(benchmark::State& state) {
  const Int n = Int(state.range(0));
  Pair(state, double(n),
       [&] {
         Memc<Elm> c;
         for (Int i = 0; i < n; ++i) c.NewAt(0).key = i;
         benchmark::DoNotOptimize(c.data());
       },
       [&] {
         std::vector<Elm> c;
         for (Int i = 0; i < n; ++i) c.insert(c.begin(), Elm{i, {}});
         benchmark::DoNotOptimize(c.data());
       }, Cpu);
}
ZR_PAIR(MemcInsertFront)->Arg(64)->Arg(4096);

// Removal from the middle ----------------------------------------------------------

// Each side fills its container (not timed), then removes the middle element
// until none is left; keep_order closes the gap by moving the tail, else the
// last element fills it. Both containers' addresses are given away first, as
// those of containers kept in any structure are: Memc's own out-of-line
// growth gives its address away anyway, while a vector whose address goes
// nowhere keeps its fields in registers, as no container in a structure can.
void MemcRemove(benchmark::State& state, Bool keep_order) {
  const Int n = Int(state.range(0));
  Memc<Elm> memc;
  std::vector<Elm> vec;
  benchmark::DoNotOptimize(&memc);
  benchmark::DoNotOptimize(&vec);
  Pair(state, double(n),
       [&] {
         memc.setNum(n);
         Stopwatch watch(Cpu);
         if (keep_order) {
           while (memc.elms()) memc.remove(memc.elms() / 2, true);
         } else {
           while (memc.elms()) memc.remove(memc.elms() / 2, false);
         }
         benchmark::DoNotOptimize(memc.data());
         return watch.seconds();
       },
       [&] {
         vec.resize(size_t(n));
         Stopwatch watch(Cpu);
         if (keep_order) {
           while (!vec.empty()) vec.erase(vec.begin() + ptrdiff_t(vec.size() / 2));
         } else {
           while (!vec.empty()) {
             vec[vec.size() / 2] = vec.back();
             vec.pop_back();
           }
         }
         benchmark::DoNotOptimize(vec.data());
         return watch.seconds();
       }, Cpu);
}

void MemcRemoveOrdered(benchmark::State& state) { MemcRemove(state, true); }
ZR_PAIR(MemcRemoveOrdered)->Arg(4096);

void MemcRemoveUnordered(benchmark::State& state) { MemcRemove(state, false); }
ZR_PAIR(MemcRemoveUnordered)->Arg(65536);

// Sort ------------------------------------------------------------------------------

// Each side sorts a fresh copy of its batch's input (the copy not timed):
// make(v, k) fills v with the values of a side's k-th batch, so both sides
// sort the same values in the same iteration, and the last batch of each
// must come out equal (or the pair fails). Inputs that change every batch
// keep the branch predictor from learning one set of values: with the same
// 1,000 values again and again both sides ran several times faster per
// element than on values they had not seen, and their ratio was not the one
// of new data.
template <typename T, typename Make, typename Ours, typename Peer>
void SortPair(benchmark::State& state, Make make, Ours ours, Peer peer) {
  std::vector<T> a, b;
  Int made_a = 0, made_b = 0;
  auto side = [&make](std::vector<T>& v, Int& made, auto& sort) {
    make(v, made++);
    Stopwatch watch(Cpu);
    sort(v);
    benchmark::DoNotOptimize(v.data());
    return watch.seconds();
  };
  make(a, 0);
  const double items = double(a.size());
  Pair(state, items, [&] { return side(a, made_a, ours); }, [&] { return side(b, made_b, peer); }, Cpu);
  if (a != b) Fail(state, "the two sorts ordered the values differently");
}

// The same values every batch.
template <typename T> auto Fixed(const std::vector<T>& input) {
  return [&input](std::vector<T>& v, Int) { v = input; };
}

// A step of SplitMix64: cheap enough that making a batch's values costs far
// less than sorting them.
UInt NextRandom(ULong& state) {
  ULong z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return UInt((z ^ (z >> 31)) >> 32);
}

// The input orders: random, already sorted, reversed, and many equal keys;
// the batch number seeds the values. Sorted and reversed values are random
// steps up or down (distinct, as sorted random values nearly are), made in
// one pass rather than by a sort.
enum Order { Random, Sorted, Reversed, FewKeys };
auto Ints(Int n, Int order) {
  return [n, order](std::vector<Int>& v, Int batch) {
    ULong seed = ULong(batch) * 0x100000001B3ull + ULong(order);
    v.resize(size_t(n));
    Int at = -(1 << 30);
    for (Int& x : v) {
      UInt r = NextRandom(seed);
      switch (order) {
        case Sorted: x = (at += 1 + Int(r & 0x3FFF)); break;
        case Reversed: x = -(at += 1 + Int(r & 0x3FFF)); break;
        case FewKeys: x = Int(r & 15); break;
        default: x = Int(r); break;
      }
    }
  };
}

// The typed sort with a comparison it inlines, against plain std::sort.
// Ours' three-way comparison (an Int result tested against 0), its own
// partition and its small-range threshold stand beside std's tuned
// introsort on a single less-than: 1.06 to 1.2 on random values and on
// 16 keys, far faster on sorted and reversed ones.
void SortInts(benchmark::State& state) {
  SortPair<Int>(state, Ints(Int(state.range(0)), Int(state.range(1))),
                [](std::vector<Int>& v) { Sort(v.data(), Int(v.size()), [](const Int& a, const Int& b) { return CompareInt(a, b); }); },
                [](std::vector<Int>& v) { std::sort(v.begin(), v.end()); });
}
ZR_PAIR(SortInts)
    ->Args({1000, Random})->Args({100000, Random})->Args({100000, Sorted})->Args({100000, Reversed})->Args({100000, FewKeys});

// A comparison function the compiler can not see through, on both sides.
void SortIntsCallback(benchmark::State& state) {
  Int (*volatile compare)(const Int&, const Int&) = CompareInt;
  SortPair<Int>(state, Ints(Int(state.range(0)), Random),
                [&](std::vector<Int>& v) { Sort(v.data(), Int(v.size()), compare); },
                [&](std::vector<Int>& v) { std::sort(v.begin(), v.end(), [&](const Int& a, const Int& b) { return compare(a, b) < 0; }); });
}
ZR_PAIR(SortIntsCallback)->Arg(1000)->Arg(100000);

// The untyped form (element size and an untyped comparison) against qsort.
void SortBytes(benchmark::State& state) {
  CompareFunc compare = CompareInt;
  SortPair<Int>(state, Ints(Int(state.range(0)), Random),
                [&](std::vector<Int>& v) { Sort(v.data(), Int(v.size()), Int(sizeof(Int)), compare); },
                [](std::vector<Int>& v) {
                  std::qsort(v.data(), v.size(), sizeof(Int), [](const void* a, const void* b) {
                    return CompareInt(*static_cast<const Int*>(a), *static_cast<const Int*>(b));
                  });
                });
}
ZR_PAIR(SortBytes)->Arg(100000);

void SortFloats(benchmark::State& state) {
  auto ints = Ints(Int(state.range(0)), Random);
  std::vector<Int> batch;
  SortPair<Flt>(state,
                [&](std::vector<Flt>& v, Int k) {
                  ints(batch, k);
                  v.assign(batch.begin(), batch.end());
                },
                [](std::vector<Flt>& v) { Sort(v.data(), Int(v.size())); },
                [](std::vector<Flt>& v) { std::sort(v.begin(), v.end()); });
}
ZR_PAIR(SortFloats)->Arg(100000);

// The order McIlroy's adversary makes against a sort: it fixes values only
// when they are compared, always to make the pivot candidate smallest, so
// each sort gets the input built against its own pivot choice; both run
// into their depth bound and finish with heapsort. Ours tries an insertion
// sort on a range that split without an exchange, whose compares would fix
// the values in order: against it the adversary fixes the second element
// of a compare (the pivot, the key being inserted) instead.
template <typename SortFn> std::vector<Int> AdversarialInts(Int n, Bool fix_second, SortFn sort) {
  std::vector<Int> value(static_cast<size_t>(n), n), order(static_cast<size_t>(n));
  Int solid = 0, candidate = 0;
  for (Int i = 0; i < n; ++i) order[size_t(i)] = i;
  sort(order, [&](const Int& x, const Int& y) {
    if (value[size_t(x)] == n && value[size_t(y)] == n) value[size_t((fix_second || x != candidate) ? y : x)] = solid++;
    if (value[size_t(x)] == n) candidate = x;
    else if (value[size_t(y)] == n) candidate = y;
    return (value[size_t(x)] > value[size_t(y)]) - (value[size_t(x)] < value[size_t(y)]);
  });
  return value;
}

void SortAdversarialInts(benchmark::State& state) {
  const Int n = Int(state.range(0));
  const std::vector<Int> against_ours = AdversarialInts(n, true, [](std::vector<Int>& v, auto compare) {
    Sort(v.data(), Int(v.size()), compare);
  });
  const std::vector<Int> against_std = AdversarialInts(n, false, [](std::vector<Int>& v, auto compare) {
    std::sort(v.begin(), v.end(), [&](const Int& a, const Int& b) { return compare(a, b) < 0; });
  });
  std::vector<Int> a, b;
  Pair(state, double(n),
       [&] {
         a = against_ours;
         Stopwatch watch(Cpu);
         Sort(a.data(), n, [](const Int& x, const Int& y) { return CompareInt(x, y); });
         benchmark::DoNotOptimize(a.data());
         return watch.seconds();
       },
       [&] {
         b = against_std;
         Stopwatch watch(Cpu);
         std::sort(b.begin(), b.end());
         benchmark::DoNotOptimize(b.data());
         return watch.seconds();
       }, Cpu);
  if (a != b) Fail(state, "the two sorts ordered the values differently");  // both sort the ranks 0 to n - 1
}
ZR_PAIR(SortAdversarialInts)->Arg(100000);

// The float sort's worst order: the adversary against its own small-range
// threshold (48), which drives it into its depth bound; std::sort gets the
// same values. The float sort has no comparison to count, so its cost on
// this order is known only from its time, here beside std's.
void SortFloatsAgainstTheSort(benchmark::State& state) {
  const Int n = Int(state.range(0));
  const std::vector<Int> ranks = AdversarialInts(n, true, [](std::vector<Int>& v, auto compare) {
    SortAlgorithm::IntroSort(SortAlgorithm::TypedAccessor<Int, decltype(compare)>{v.data(), &compare}, Int(v.size()), 48);
  });
  const std::vector<Flt> input(ranks.begin(), ranks.end());
  SortPair<Flt>(state, Fixed(input),
                [](std::vector<Flt>& v) { Sort(v.data(), Int(v.size())); },
                [](std::vector<Flt>& v) { std::sort(v.begin(), v.end()); });
}
ZR_PAIR(SortFloatsAgainstTheSort)->Arg(100000);

// Map ---------------------------------------------------------------------------------

struct Value {
  Int a = 0, b = 0;
};
// Given as a function object, the order is called inline by the map's search.
struct OrderInts {
  Int operator()(const Int& a, const Int& b) const { return CompareInt(a, b); }
};
Bool CreateValue(Value& v, const Int& key, Ptr) {
  v.a = key;
  return true;
}

// 4096 look-ups of keys that exist, in random order.
void MapFind(benchmark::State& state) {
  const Int n = Int(state.range(0));
  Map<Int, Value> map(OrderInts{}, CreateValue);
  std::map<Int, Value> std_map;
  Mutex lock;  // the lock the map takes
  for (Int i = 0; i < n; ++i) {
    map.get(i * 3);
    std_map[i * 3].a = i * 3;
  }
  const std::vector<Int> keys = RandomInts(4096, 3);
  Long sum = 0, std_sum = 0;
  Pair(state, double(keys.size()),
       [&] {
         for (Int k : keys) sum += map.find(Int(UInt(k) % UInt(n) * 3))->a;
       },
       [&] {
         for (Int k : keys) {
           MutexLocker guard(lock);
           std_sum += std_map.find(Int(UInt(k) % UInt(n) * 3))->second.a;
         }
       }, Cpu);
  benchmark::DoNotOptimize(sum);
  if (sum != std_sum) Fail(state, "the two maps found different values");  // both ran as many batches
}
ZR_PAIR(MapFind)->Arg(64)->Arg(16384);

// Creating n elements from random keys, then releasing them. An insert
// moves the pointers after its place in the map's order, half of them on
// average, so the build's cost per key grows with the map where std::map
// links a node: the three sizes show how far. The last build of each side
// must hold the same keys in the same order (checked, not timed).
void MapCreate(benchmark::State& state) {
  const std::vector<Int> keys = RandomInts(Int(state.range(0)), 4);
  ULong ours_keys = 0, std_keys = 0;  // a digest of the keys in order
  auto digest = [](ULong d, Int key) { return d * 0x100000001B3ull + UInt(key); };
  Pair(state, double(keys.size()),
       [&] {
         Stopwatch watch(Cpu);
         Map<Int, Value> map(OrderInts{}, CreateValue);
         for (Int k : keys) map.get(k);
         benchmark::DoNotOptimize(map.elms());
         double seconds = watch.seconds();
         ours_keys = 0;
         for (Int i = 0; i < map.elms(); ++i) ours_keys = digest(ours_keys, map.key(i));
         watch.restart();
         map.del();
         return seconds + watch.seconds();
       },
       [&] {
         Stopwatch watch(Cpu);
         std::map<Int, Value> map;
         Mutex lock;
         for (Int k : keys) {
           MutexLocker guard(lock);
           map.try_emplace(k).first->second.a = k;
         }
         benchmark::DoNotOptimize(map.size());
         double seconds = watch.seconds();
         std_keys = 0;
         for (const auto& [key, value] : map) std_keys = digest(std_keys, key);
         watch.restart();
         map.clear();
         return seconds + watch.seconds();
       }, Cpu);
  if (ours_keys != std_keys) Fail(state, "the two maps hold different keys");
}
#if defined(__SANITIZE_ADDRESS__)
ZR_PAIR(MapCreate)->Arg(1024)->Arg(16384);  // the largest build's moves take a minute under the sanitizers
#else
ZR_PAIR(MapCreate)->Arg(1024)->Arg(16384)->Arg(262144);
#endif

} // namespace
