// Stepping a scene of falling boxes through `Physics` (the engine's world,
// its pair filter, material combine rules and reports switched off as when
// no hook listens) against the same scene in a plain Bullet world in the
// same run: a floor and 100 or 1,000 unit boxes in columns, two seconds of
// 1/60 s steps from the same start. `time_ratio` is ours over plain Bullet
// (best of three runs each).
//
// Like for like: the same collision configuration (several contact points
// per touch), margins of 0.005, density 1, friction and bounciness giving
// the same combined values (1.2 and 0.3), the same damping and sleep speeds.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "box_columns.h"
#include "plain_world.h"
#include "world/physics/actor.h"
#include "world/physics/physics.h"

namespace {

using namespace ZR;
using Clock = std::chrono::steady_clock;

constexpr Int Steps = 120;
constexpr Flt Dt = 1.0f / 60;

using Bench::BoxPlace;

struct OurScene {
  Actor floor;
  std::unique_ptr<Actor[]> boxes;
  explicit OurScene(Int n) : boxes(new Actor[size_t(n)]) {
    Physics.createTry();
    floor.createTry(Box(Vec(-50, -2, -50), Vec(50, 0, 50)), 0);
    for (Int i = 0; i < n; ++i) boxes[i].createTry(Box(BoxPlace(i) - Vec(0.5f), BoxPlace(i) + Vec(0.5f)), 1);
  }
  ~OurScene() {
    boxes.reset();
    floor.del();
    Physics.del();
  }
  void step() {
    Physics.startSimulation(Dt);
    Physics.stopSimulation();
  }
};

struct PlainScene : PlainWorld {
  explicit PlainScene(Int n) {
    config.setConvexConvexMultipointIterations();
    config.setPlaneConvexMultipointIterations();
    world.setGravity(btVector3(0, -9.8f, 0));
    add(0, box(btVector3(50, 1, 50)), btVector3(0, -1, 0));
    btBoxShape& unit = box(btVector3(0.5f, 0.5f, 0.5f));
    for (Int i = 0; i < n; ++i) {
      Vec p = BoxPlace(i);
      add(1, unit, btVector3(p.x, p.y, p.z));
    }
  }
  void add(btScalar mass, btBoxShape& shape, const btVector3& pos) {
    LikeTheEngine(PlainWorld::add(mass, shape, pos));
  }
  void step() { world.stepSimulation(Dt, 0, Dt); }
};

template <typename SCENE> Dbl SecondsOfRun(Int n) {
  SCENE scene(n);
  auto start = Clock::now();
  for (Int s = 0; s < Steps; ++s) scene.step();
  return std::chrono::duration<Dbl>(Clock::now() - start).count();
}

template <typename SCENE> void Stepping(benchmark::State& state) {
  Int n = Int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    {
      SCENE scene(n);
      state.ResumeTiming();
      for (Int s = 0; s < Steps; ++s) scene.step();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["boxes"] = n;
  state.counters["steps"] = Steps;
}

void PhysicsStep(benchmark::State& state) {
  Stepping<OurScene>(state);
  Int n = Int(state.range(0));
  Dbl ours = 1e30, plain = 1e30;
  for (Int i = 0; i < 3; ++i) {  // alternating, so that both see the same machine
    ours = std::min(ours, SecondsOfRun<OurScene>(n));
    plain = std::min(plain, SecondsOfRun<PlainScene>(n));
  }
  state.counters["time_ratio"] = ours / plain;
}

void BulletStep(benchmark::State& state) { Stepping<PlainScene>(state); }

BENCHMARK(PhysicsStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
