// Costs of the geometry that runs per object or per frame: the 2D convex hull
// against a plain std::sort monotone chain over the same points, the shape
// pair dispatch against calling the test directly, and a randomizer step
// against std::mt19937_64.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/mem_t.h"
#include "math/random.h"

namespace {

using namespace ZR;

std::vector<Vec> Cloud(Int n) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<Flt> d(-100, 100);
  std::vector<Vec> v(size_t(n), Vec(0, 0, 0));
  for (Vec& p : v) p.set(d(gen), d(gen), 0);
  return v;
}

void BM_ConvexHull2D(benchmark::State& state) {
  auto pts = Cloud(Int(state.range(0)));
  Memt<Vec> hull;
  for (auto _ : state) {
    ConvexHull2D(hull, pts.data(), Int(pts.size()));
    benchmark::DoNotOptimize(hull.data());
  }
}
BENCHMARK(BM_ConvexHull2D)->Arg(64)->Arg(1024)->Arg(4096);

Flt Turn(const Vec2& o, const Vec2& a, const Vec2& b) { return Cross(a - o, b - o); }

void BM_StdMonotoneChain(benchmark::State& state) {
  auto pts = Cloud(Int(state.range(0)));
  std::vector<Vec2> p, hull;
  for (auto _ : state) {
    p.clear();
    for (const Vec& v : pts) p.push_back(v.xy());
    std::sort(p.begin(), p.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    hull.assign(2 * p.size(), Vec2(0, 0));
    size_t k = 0;
    for (size_t i = 0; i < p.size(); i++) {
      while (k >= 2 && Turn(hull[k - 2], hull[k - 1], p[i]) <= 0) k--;
      hull[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; i--) {
      while (k >= t && Turn(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) k--;
      hull[k++] = p[i - 1];
    }
    hull.resize(k - 1);
    benchmark::DoNotOptimize(hull.data());
  }
}
BENCHMARK(BM_StdMonotoneChain)->Arg(64)->Arg(1024)->Arg(4096);

void BM_ShapeIntersectDispatch(benchmark::State& state) {
  Shape a(Ball(1, Vec(0, 0, 0))), b(Capsule(0.5f, 3, Vec(1, 1, 0), Vec(0, 1, 0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(Intersect(b, a));
  }
}
BENCHMARK(BM_ShapeIntersectDispatch);

void BM_ShapeIntersectDirect(benchmark::State& state) {
  Ball a(1, Vec(0, 0, 0));
  Capsule b(0.5f, 3, Vec(1, 1, 0), Vec(0, 1, 0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(Intersect(a, b));
  }
}
BENCHMARK(BM_ShapeIntersectDirect);

void BM_RandomizerNext(benchmark::State& state) {
  Randomizer r(UIDZero);
  for (auto _ : state) benchmark::DoNotOptimize(r.next());
}
BENCHMARK(BM_RandomizerNext);

void BM_StdMt19937_64(benchmark::State& state) {
  std::mt19937_64 gen(1);
  for (auto _ : state) benchmark::DoNotOptimize(gen());
}
BENCHMARK(BM_StdMt19937_64);

} // namespace
