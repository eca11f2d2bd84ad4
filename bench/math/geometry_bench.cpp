// Costs of the geometry that runs per object or per frame, in pairs
// (bench/pair.h, this thread's CPU time): the 2D convex hull against a
// plain std::sort monotone chain over the same points (both reuse their
// output), the shape pair dispatch against calling the test directly, and a
// randomizer step against std::mt19937_64.

#include <algorithm>
#include <random>
#include <vector>

#include "core/mem_t.h"
#include "math/random.h"
#include "pair.h"

namespace {

using namespace ZR;
using namespace ZR::Bench;

// The fixed seed gives the same points on every run, so hull sizes and timings stay comparable; z
// is 0 throughout.
std::vector<Vec> Cloud(Int n) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<Flt> d(-100, 100);
  std::vector<Vec> v(size_t(n), Vec(0, 0, 0));
  for (Vec& p : v) p.set(d(gen), d(gen), 0);
  return v;
}

// Twice the signed area of the triangle o, a, b: its sign tells which way the path bends at a, and
// 0 means the three are in line.
Flt Turn(const Vec2& o, const Vec2& a, const Vec2& b) { return Cross(a - o, b - o); }

void ConvexHull(benchmark::State& state) {
  const auto pts = Cloud(Int(state.range(0)));
  Memt<Vec> hull;
  std::vector<Vec2> p, chain;
  Pair(state, Dbl(pts.size()),
       [&] {
         ConvexHull2D(hull, pts.data(), Int(pts.size()));
         benchmark::DoNotOptimize(hull.data());
       },
       [&] {
         // Copying and sorting count in this side's time, since the other side also starts from
         // the unordered points.
         p.clear();
         for (const Vec& v : pts) p.push_back(v.xy());
         std::sort(p.begin(), p.end(), [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
         // The two passes write at most n + (n - 1) entries, 127 of the 128 slots for 64 points,
         // so indexing by k stays in bounds.
         chain.assign(2 * p.size(), Vec2(0, 0));
         size_t k = 0;
         for (size_t i = 0; i < p.size(); i++) {
           while (k >= 2 && Turn(chain[k - 2], chain[k - 1], p[i]) <= 0) k--;
           chain[k++] = p[i];
         }
         // Starting t at k + 1 keeps the first pass's last point from being popped, as both halves
         // share it.
         for (size_t i = p.size() - 1, t = k + 1; i > 0; i--) {
           while (k >= t && Turn(chain[k - 2], chain[k - 1], p[i - 1]) <= 0) k--;
           chain[k++] = p[i - 1];
         }
         // The return pass ends by pushing p[0] again, so the last entry is dropped.
         chain.resize(k - 1);
         benchmark::DoNotOptimize(chain.data());
       }, Timer::Thread);
}
ZR_PAIR(ConvexHull)->Arg(64)->Arg(1024)->Arg(4096);

constexpr Int Batch = 4096;

void ShapeIntersect(benchmark::State& state) {
  Shape a(Ball(1, Vec(0, 0, 0))), b(Capsule(0.5f, 3, Vec(1, 1, 0), Vec(0, 1, 0)));
  Ball ball(1, Vec(0, 0, 0));
  Capsule capsule(0.5f, 3, Vec(1, 1, 0), Vec(0, 1, 0));
  Pair(state, Batch,
       [&] {
         for (Int i = 0; i < Batch; i++) {
           // Makes the compiler assume the shape changed, so the test can't be hoisted out of the
           // loop.
           benchmark::DoNotOptimize(a);
           // The capsule goes first here, the reverse of the direct call's order.
           benchmark::DoNotOptimize(Intersect(b, a));
         }
       },
       [&] {
         for (Int i = 0; i < Batch; i++) {
           benchmark::DoNotOptimize(ball);
           benchmark::DoNotOptimize(Intersect(ball, capsule));
         }
       }, Timer::Thread);
}
ZR_PAIR(ShapeIntersect);

void RandomizerNext(benchmark::State& state) {
  Randomizer r(UIDZero);
  std::mt19937_64 gen(1);
  Pair(state, Batch,
       [&] {
         for (Int i = 0; i < Batch; i++) benchmark::DoNotOptimize(r.next());
       },
       [&] {
         for (Int i = 0; i < Batch; i++) benchmark::DoNotOptimize(gen());
       }, Timer::Thread);
}
ZR_PAIR(RandomizerNext);

} // namespace
