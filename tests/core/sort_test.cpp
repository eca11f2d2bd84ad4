#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/mem_b.h"
#include "core/mem_c.h"
#include "core/mem_l.h"
#include "core/mem_x.h"
#include "core/sort.h"
#include "tests/core/sort_adversary.h"

using namespace ZR;

namespace {

struct Pair {
  Int key, seq;
};

Int Calls = 0;
Int CompareKey(const Pair& a, const Pair& b) {
  ++Calls;
  return (a.key > b.key) - (a.key < b.key);
}
Int CompareInt(const Int& a, const Int& b) { return (a > b) - (a < b); }

// Inputs that break naive pivot choices.
std::vector<std::vector<Int>> Inputs(Int n) {
  std::mt19937 rng(1234 + n);
  std::vector<std::vector<Int>> out;
  std::vector<Int> v(n);
  for (Int& x : v) x = Int(rng());
  out.push_back(v);                                             // random
  for (Int& x : v) x = Int(rng() % 4);
  out.push_back(v);                                             // few distinct values
  std::iota(v.begin(), v.end(), 0);
  out.push_back(v);                                             // sorted
  std::reverse(v.begin(), v.end());
  out.push_back(v);                                             // reversed
  std::fill(v.begin(), v.end(), 5);
  out.push_back(v);                                             // all equal
  for (Int i = 0; i < n; ++i) v[i] = Min(i, n - 1 - i);
  out.push_back(v);                                             // organ pipe
  for (Int i = 0; i < n; ++i) v[i] = i % 17;
  out.push_back(v);                                             // saw tooth
  std::iota(v.begin(), v.end(), 0);
  for (Int i = 0; i + 1 < n; i += 2) std::swap(v[i], v[i + 1]);
  out.push_back(v);                                             // nearly sorted
  for (Int i = 0; i < n; ++i) v[i] = (i & 1) ? n - i : i;
  out.push_back(v);                                             // interleaved ends
  for (Int i = 0; i < n; ++i) v[i] = (i == n / 2) ? -1 : Int(i);
  out.push_back(v);                                             // one small value in the middle
  return out;
}

} // namespace

TEST(Sort, AgreesWithStdSortOnRandomAndAdversarialInputs) {
  for (Int n : {2, 3, 17, 18, 19, 50, 257, 1000, 20000}) {
    Int k = 0;
    for (const std::vector<Int>& input : Inputs(n)) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " input " << k++);
      std::vector<Int> expect = input;
      std::sort(expect.begin(), expect.end());

      std::vector<Int> raw = input;
      Sort(raw.data(), n, CompareInt);
      EXPECT_EQ(raw, expect);

      std::vector<Flt> f(input.begin(), input.end()), fe(f);
      Sort(f.data(), n);
      std::sort(fe.begin(), fe.end());
      EXPECT_EQ(f, fe);

      Memb<Int> b(8);
      Memx<Int> x(8);
      Meml<Int> l;
      for (Int v : input) {
        b.New() = v;
        x.New() = v;
        l.New() = v;
      }
      b.sort(CompareInt);
      x.sort(CompareInt);
      l.sort(CompareInt);
      std::vector<Int> bv, xv, lv;
      for (Int i = 0; i < n; ++i) {
        bv.push_back(b[i]);
        xv.push_back(x[i]);
        EXPECT_EQ(x.validIndex(&x[i]), i);
      }
      for (MemlNode* node = l.first(); node; node = node->next()) lv.push_back(Meml<Int>::Data(node));
      EXPECT_EQ(bv, expect);
      EXPECT_EQ(xv, expect);
      EXPECT_EQ(lv, expect);
    }
  }
}

TEST(Sort, WideElementsMoveWhole) {
  struct Wide {
    Int key;
    Byte body[27];
  };
  std::mt19937 rng(9);
  std::vector<Wide> v(3000);
  for (Wide& w : v) {
    w.key = Int(rng() % 1000);
    std::fill(std::begin(w.body), std::end(w.body), Byte(w.key));
  }
  Sort(v.data(), Int(v.size()), +[](const Wide& a, const Wide& b) { return (a.key > b.key) - (a.key < b.key); });
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) {
      EXPECT_LE(v[i - 1].key, v[i].key);
    }
    EXPECT_EQ(v[i].body[26], Byte(v[i].key));
  }
}

TEST(Sort, TinyInputsNeverCompare) {
  Pair p[1] = {{1, 0}};
  Calls = 0;
  Sort(p, 0, CompareKey);
  Sort(p, 1, CompareKey);
  Sort(static_cast<Pair*>(nullptr), -3, CompareKey);
  EXPECT_EQ(Calls, 0);
}

TEST(Sort, SmallRangesUseInsertionSortAndAreStable) {
  // 17 elements: insertion sort only, so equal keys keep their order.
  std::mt19937 rng(5);
  for (Int round = 0; round < 50; ++round) {
    std::vector<Pair> v(17);
    for (Int i = 0; i < 17; ++i) v[i] = {Int(rng() % 3), i};
    std::vector<Pair> expect = v;
    std::stable_sort(expect.begin(), expect.end(), [](const Pair& a, const Pair& b) { return a.key < b.key; });
    Sort(v.data(), 17, CompareKey);
    for (Int i = 0; i < 17; ++i) EXPECT_EQ(v[i].seq, expect[i].seq);
  }
  // 18 elements take the quicksort path: sorted input costs the three samples
  // and a partition, more than insertion sort's 17 compares.
  std::vector<Pair> sorted(18);
  for (Int i = 0; i < 18; ++i) sorted[i] = {i, i};
  Calls = 0;
  Sort(sorted.data(), 17, CompareKey);
  EXPECT_EQ(Calls, 16);
  Calls = 0;
  Sort(sorted.data(), 18, CompareKey);
  EXPECT_GT(Calls, 17);
}

namespace {
// The quicksort written plainly, without the shortcut for ordered ranges and
// without the depth bound: ranges on a stack, the right part first; three
// samples ordered, the middle one moved to hi as the pivot; the upward scan
// from lo, the downward one from hi - 1; insertion sort up to 17 elements.
void PlainQuickSort(std::vector<Pair>& v) {
  auto cmp = [](const Pair& a, const Pair& b) { return (a.key > b.key) - (a.key < b.key); };
  std::vector<std::pair<Int, Int>> stack = {{0, Int(v.size()) - 1}};
  while (!stack.empty()) {
    auto [lo, hi] = stack.back();
    stack.pop_back();
    if (hi - lo <= 16) {
      for (Int i = lo + 1; i <= hi; ++i) {
        Pair key = v[i];
        Int j = i - 1;
        for (; j >= lo && cmp(v[j], key) > 0; --j) v[j + 1] = v[j];
        v[j + 1] = key;
      }
      continue;
    }
    Int mid = (lo + hi) / 2;
    if (cmp(v[lo], v[hi]) > 0) std::swap(v[lo], v[hi]);
    if (cmp(v[lo], v[mid]) > 0) std::swap(v[lo], v[mid]);
    if (cmp(v[mid], v[hi]) > 0) std::swap(v[mid], v[hi]);
    std::swap(v[mid], v[hi]);
    const Pair pivot = v[hi];
    Int i = lo - 1, j = hi;
    for (;;) {
      while (cmp(v[++i], pivot) < 0) {}
      while (j > i && cmp(v[--j], pivot) > 0) {}
      if (i >= j) break;
      std::swap(v[i], v[j]);
    }
    std::swap(v[i], v[hi]);
    stack.push_back({lo, i - 1});
    stack.push_back({i + 1, hi});
  }
}
} // namespace

// Beyond 17 elements the sort is not stable, but equal elements end where
// the plain quicksort leaves them, whatever the shortcuts: callers (the
// convex hull) keep the first or last of equal records.
TEST(Sort, EqualElementsEndWhereThePlainQuicksortLeavesThem) {
  std::mt19937 rng(17);
  for (Int n : {18, 50, 1000, 20000}) {
    std::vector<std::vector<Int>> keys(4, std::vector<Int>(static_cast<size_t>(n)));
    for (Int i = 0; i < n; ++i) {
      keys[0][i] = Int(rng() % 5);     // few distinct values
      keys[1][i] = Int(rng() % 1000);  // some repeats
      keys[2][i] = i / 3;              // sorted, in threes
      keys[3][i] = (n - i) / 4;        // reversed, in fours
    }
    for (size_t k = 0; k < keys.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " keys " << k);
      std::vector<Pair> typed(static_cast<size_t>(n));
      for (Int i = 0; i < n; ++i) typed[i] = {keys[k][i], i};
      std::vector<Pair> raw = typed, plain = typed;
      PlainQuickSort(plain);
      Sort(typed.data(), n, CompareKey);
      Sort(raw.data(), n, Int(sizeof(Pair)), CompareFunc(CompareKey));
      for (Int i = 0; i < n; ++i) {
        ASSERT_EQ(typed[i].seq, plain[i].seq) << i;
        ASSERT_EQ(raw[i].seq, plain[i].seq) << i;
      }
    }
  }
}

TEST(Sort, FloatThresholdIs49) {
  // Floats have no callback; the path shows in the order of 0 and -0, which
  // compare equal: insertion sort keeps them as they came.
  std::vector<Flt> v(49);
  for (Int i = 0; i < 49; ++i) v[i] = (i % 3 == 0) ? ((i & 1) ? -0.0f : 0.0f) : Flt(49 - i);
  std::vector<Bool> signs;
  for (Flt f : v)
    if (f == 0) signs.push_back(std::signbit(f));
  Sort(v.data(), 49);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  std::vector<Bool> after;
  for (Flt f : v)
    if (f == 0) after.push_back(std::signbit(f));
  EXPECT_EQ(after, signs);
  std::vector<Flt> w(50);
  for (Int i = 0; i < 50; ++i) w[i] = Flt((i * 37) % 50);
  Sort(w.data(), 50);
  EXPECT_TRUE(std::is_sorted(w.begin(), w.end()));
}

TEST(Sort, OrderedInputCostsLogLinearCompares) {
  // The middle sample is the pivot, so sorted and reversed input split evenly
  // instead of one element per pass.
  const Int n = 100000;
  std::vector<Pair> v(n);
  for (Int i = 0; i < n; ++i) v[i] = {i, i};
  Calls = 0;
  Sort(v.data(), n, CompareKey);
  EXPECT_LT(Calls, 30 * n);
  std::reverse(v.begin(), v.end());
  Calls = 0;
  Sort(v.data(), n, CompareKey);
  EXPECT_LT(Calls, 30 * n);
  for (Int i = 0; i < n; ++i) ASSERT_EQ(v[i].key, i);
}

// Whatever the order of the input, the compares stay within a small multiple
// of n·log2(n): the partitions that exchanged nothing and the insertion
// sorts tried after them must not add up to more. (Random input takes about
// 1.1 n·log2(n); organ pipes, which the three samples split badly until
// heapsort takes over, about 3.)
TEST(Sort, EveryInputOrderCostsLogLinearCompares) {
  const Int n = 100000;
  const Long bound = 4 * Long(n) * Long(BitHi(n) + 1);
  std::vector<std::vector<Int>> inputs = Inputs(n);
  std::vector<Int> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), 0);
  for (Int i = 0; i + 64 < n; i += 64) std::swap(v[i], v[i + 63]);  // sorted, every 64th pair far apart
  inputs.push_back(v);
  std::iota(v.begin(), v.end(), 0);
  std::rotate(v.begin(), v.begin() + 1, v.end());  // sorted, the smallest last
  inputs.push_back(v);
  for (Int i = 0; i < n; ++i) v[i] = (i < n / 2) ? 2 * i : 2 * (n - i) - 1;  // ascending, then descending odds
  inputs.push_back(v);
  Int k = 0;
  for (const std::vector<Int>& input : inputs) {
    SCOPED_TRACE(testing::Message() << "input " << k++);
    std::vector<Pair> typed(input.size());
    for (size_t i = 0; i < input.size(); ++i) typed[i] = {input[i], Int(i)};
    std::vector<Pair> raw = typed;
    Memx<Pair> x(256);
    for (const Pair& p : raw) x.New() = p;
    Calls = 0;
    Sort(typed.data(), n, CompareKey);
    EXPECT_LT(Calls, bound);
    Calls = 0;
    Sort(raw.data(), n, Int(sizeof(Pair)), CompareFunc(CompareKey));
    EXPECT_LT(Calls, bound);
    Calls = 0;
    x.sort(CompareKey);
    EXPECT_LT(Calls, bound);
    for (Int i = 1; i < n; ++i) ASSERT_LE(typed[i - 1].key, typed[i].key);
    for (Int i = 1; i < n; ++i) ASSERT_LE(raw[i - 1].key, raw[i].key);
  }
}

TEST(Sort, ThreeSamplesAreOrderedFirst) {
  // Descending samples at lo, mid and hi are put in ascending order first.
  std::vector<Pair> v(19);
  for (Int i = 0; i < 19; ++i) v[i] = {100 + i, i};
  v[0] = {300, 0};
  v[9] = {200, 9};
  v[18] = {1, 18};
  std::vector<Pair> expect = v;
  std::sort(expect.begin(), expect.end(), [](const Pair& a, const Pair& b) { return a.key < b.key; });
  Sort(v.data(), 19, CompareKey);
  for (Int i = 0; i < 19; ++i) EXPECT_EQ(v[i].key, expect[i].key);
}

TEST(BinarySearch, FoundOrInsertionPoint) {
  Int data[3] = {1, 3, 5};
  struct Case {
    Int value;
    Bool found;
    Int index;
  } cases[] = {{4, false, 2}, {0, false, 0}, {6, false, 3}, {3, true, 1}, {1, true, 0}, {5, true, 2}};
  for (const Case& k : cases) {
    Int index = -1;
    EXPECT_EQ(BinarySearch(data, 3, k.value, index, CompareInt), k.found) << k.value;
    EXPECT_EQ(index, k.index) << k.value;
  }
  Int index = -1;
  EXPECT_FALSE(BinarySearch(data, 0, 3, index, CompareInt));
  EXPECT_EQ(index, 0);
  Int equal[4] = {2, 2, 2, 2};
  EXPECT_TRUE(BinarySearch(equal, 4, 2, index, CompareInt));
  EXPECT_EQ(index, 2);  // the first one the bisection meets
}

namespace {

Adversary* Against = nullptr;
Int CompareAgainst(const Int& a, const Int& b) { return Against->compare(a, b); }

} // namespace

TEST(Sort, AdversarialOrderCostsLogLinearCompares) {
  const Int n = 10000;
  // Heapsort past 2·log2(n) levels keeps every form within a few n·log2(n),
  // against the adversary and on the orders that break naive pivots alike.
  const Long bound = 5 * Long(n) * Long(BitHi(n) + 1);
  using Form = std::function<std::vector<Int>(const std::vector<Int>&)>;
  std::vector<std::pair<const char*, Form>> forms = {
      {"typed array", [](std::vector<Int> v) { Sort(v.data(), Int(v.size()), CompareAgainst); return v; }},
      {"raw array", [](std::vector<Int> v) {
         Sort(v.data(), Int(v.size()), Int(sizeof(Int)), CompareFunc(CompareAgainst));
         return v;
       }},
      {"Memc", [](const std::vector<Int>& in) {
         Memc<Int> c;
         for (Int x : in) c.New() = x;
         c.sort(CompareAgainst);
         return std::vector<Int>(c.data(), c.data() + c.elms());
       }},
      {"Memb", [](const std::vector<Int>& in) {
         Memb<Int> b(64);
         for (Int x : in) b.New() = x;
         b.sort(CompareAgainst);
         std::vector<Int> out;
         for (Int i = 0; i < b.elms(); ++i) out.push_back(b[i]);
         return out;
       }},
      {"Memx", [](const std::vector<Int>& in) {
         Memx<Int> x(64);
         for (Int v : in) x.New() = v;
         x.sort(CompareAgainst);
         std::vector<Int> out;
         for (Int i = 0; i < x.elms(); ++i) out.push_back(x[i]);
         return out;
       }},
      {"Meml", [](const std::vector<Int>& in) {
         Meml<Int> l;
         for (Int v : in) l.New() = v;
         l.sort(CompareAgainst);
         std::vector<Int> out;
         for (MemlNode* node = l.first(); node; node = node->next()) out.push_back(Meml<Int>::Data(node));
         return out;
       }},
  };
  // The value of element i, set beforehand; none leaves every value to the adversary.
  using Shape = std::function<Int(Int i)>;
  const std::vector<std::pair<const char*, Shape>> shapes = {
      {"adversary", nullptr},
      {"adversary fixing the second", nullptr},
      {"sorted", [](Int i) { return i; }},
      {"reversed", [](Int i) { return n - 1 - i; }},
      {"organ pipe", [](Int i) { return Min(i, n - 1 - i); }},
      {"all equal", [](Int) { return 7; }},
  };
  for (auto& [shape_name, shape] : shapes) {
    for (auto& [name, sort] : forms) {
      SCOPED_TRACE(testing::Message() << shape_name << ", " << name);
      std::vector<Int> input(static_cast<size_t>(n));
      std::iota(input.begin(), input.end(), 0);
      Adversary adversary(n, std::string(shape_name) == "adversary fixing the second");
      if (shape)
        for (Int i = 0; i < n; ++i) adversary.value[size_t(i)] = shape(i);
      Against = &adversary;
      std::vector<Int> out = sort(input);
      Against = nullptr;
      EXPECT_LT(adversary.compares, bound);
      ASSERT_EQ(out.size(), input.size());
      std::vector<Int> seen = out;
      std::sort(seen.begin(), seen.end());
      ASSERT_EQ(seen, input);  // every element once
      for (Int i = 1; i < n; ++i) ASSERT_LE(adversary.value[out[i - 1]], adversary.value[out[i]]) << i;
    }
  }
}

TEST(BinarySearch, EveryFormComparesAtMostLog2nPlusOneTimes) {
  const Int n = 10000, most = Int(BitHi(n)) + 1;
  Adversary counter(n);
  for (Int i = 0; i < n; ++i) counter.value[size_t(i)] = i;  // a plain counted comparison
  Against = &counter;
  std::vector<Int> sorted(static_cast<size_t>(n));
  std::iota(sorted.begin(), sorted.end(), 0);
  Memc<Int> c;
  Memx<Int> x(64);
  for (Int v : sorted) {
    c.New() = v;
    x.New() = v;
  }
  using Search = std::function<Bool(Int value, Int& index)>;
  const std::vector<std::pair<const char*, Search>> forms = {
      {"typed array", [&](Int v, Int& at) { return BinarySearch(sorted.data(), n, v, at, CompareAgainst); }},
      {"raw array", [&](Int v, Int& at) {
         return BinarySearch(sorted.data(), n, Int(sizeof(Int)), &v, at, CompareFunc(CompareAgainst));
       }},
      {"Memc", [&](Int v, Int& at) { return c.binarySearch(v, at, CompareAgainst); }},
      {"Memx", [&](Int v, Int& at) { return x.binarySearch(v, at, CompareAgainst); }},
  };
  for (auto& [name, search] : forms) {
    SCOPED_TRACE(name);
    for (Int probe : {0, 1, n / 3, n - 1}) {
      counter.compares = 0;
      Int at = -1;
      EXPECT_TRUE(search(probe, at));
      EXPECT_EQ(at, probe);
      EXPECT_LE(counter.compares, most);
    }
  }
  Against = nullptr;
}

TEST(Sort, HeapsortedRangesStayCorrect) {
  // The adversary's finished values, given back as plain input, drive the
  // quicksort into the depth bound: the heapsorted ranges must agree with std::sort.
  for (Int n : {18, 100, 5000}) {
    std::vector<Int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    Adversary adversary(n, true);  // the one that reaches the depth bound
    Against = &adversary;
    Sort(order.data(), n, CompareAgainst);
    Against = nullptr;
    std::vector<Int> input = adversary.value, expect = input;
    std::sort(expect.begin(), expect.end());
    Calls = 0;
    std::vector<Pair> pairs;
    for (Int i = 0; i < n; ++i) pairs.push_back({input[i], i});
    Sort(pairs.data(), n, CompareKey);
    EXPECT_LT(Calls, 5 * n * Int(BitHi(n) + 1)) << n;
    for (Int i = 0; i < n; ++i) ASSERT_EQ(pairs[i].key, expect[i]) << n;
    std::vector<Flt> f(input.begin(), input.end());
    Sort(f.data(), n);
    EXPECT_TRUE(std::is_sorted(f.begin(), f.end())) << n;
  }
}

TEST(Sort, FloatsOrderedAgainstTheSortComeOutSorted) {
  // The float sort has no callback to count its compares, so its cost on
  // this order is measured in bench/core (SortFloatsAgainstTheSort); here it
  // must only finish with the values in order, the same as std::sort.
  const Int n = 40000;
  const std::vector<Int> ranks = AdversarialRanks(n, 48);
  std::vector<Flt> v(ranks.begin(), ranks.end()), expect(v);
  Sort(v.data(), n);
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(v, expect);
}

TEST(Sort, AComparisonThatNeverSaysEqualStaysInsideTheArray) {
  // A common slip: a < b ? -1 : 1. Then an element equal to the pivot
  // compares above it, and the downward scan may not count on the sample at
  // the range's start to stop it. (Under the address sanitizer a step
  // outside the array fails the test.)
  std::mt19937 rng(9);
  for (Int round = 0; round < 20; ++round) {
    std::vector<Int> v(3000);
    for (Int& x : v) x = Int(rng() % 4);
    Sort(v.data(), Int(v.size()), [](const Int& a, const Int& b) { return a < b ? -1 : 1; });
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  }
}

TEST(Sort, TypedPathInlinesAnyComparison) {
  // A lambda with state, which no plain function pointer could carry.
  std::vector<Int> v = {5, 1, 4, 2, 3};
  Int calls = 0;
  Sort(v.data(), Int(v.size()), [&calls](const Int& a, const Int& b) { ++calls; return b - a; });
  EXPECT_EQ(v, (std::vector<Int>{5, 4, 3, 2, 1}));
  EXPECT_GT(calls, 0);
}
