// Stepping a scene of falling boxes through `Physics` (the engine's world,
// its pair filter, material combine rules and reports switched off as when
// no hook listens) against the same scene in a plain Bullet world in the
// same run: a floor and 100 or 1,000 unit boxes in columns, two seconds of
// 1/60 s steps from the same start; in pairs (bench/pair.h, per step, this
// thread's CPU time: both worlds step on the calling thread), the set-up of
// each scene outside the time.
//
// Like for like: the same collision configuration (several contact points
// per touch), margins of 0.005, density 1, friction and bounciness giving
// the same combined values (1.2 and 0.3), the same damping and sleep speeds.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "box_columns.h"
#include "pair.h"
#include "plain_world.h"
#include "world/physics/actor.h"
#include "world/physics/physics.h"

namespace {

using namespace ZR;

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

// A fresh scene stepped two seconds; the seconds of the steps alone.
template <typename SCENE> Dbl SecondsOfRun(Int n) {
  SCENE scene(n);
  Bench::Stopwatch watch(Bench::Timer::Thread);
  for (Int s = 0; s < Steps; ++s) scene.step();
  return watch.seconds();
}

void PhysicsStep(benchmark::State& state) {
  Int n = Int(state.range(0));
  Bench::Pair(
      state, Steps, [n] { return SecondsOfRun<OurScene>(n); }, [n] { return SecondsOfRun<PlainScene>(n); },
      Bench::Timer::Thread);
  state.counters["boxes"] = n;
}
ZR_PAIR(PhysicsStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
