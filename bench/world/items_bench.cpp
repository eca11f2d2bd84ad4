// 1,000 items (`Game::Item`, each a unit box body made from a template) on a
// floor: 100 frames of the world's physics step and every item's update
// slot, against the same boxes in a plain Bullet world stepped the same way,
// whose frame reads each body's two velocities as the update does. Each side
// builds a fresh world with its scene; that is not timed. `items_vs_bullet`
// is the median ratio ours / plain.
//
// Like for like: the engine's box actor and the plain box share margins,
// mass, frictions, bounciness, dampings (the item's angular damping of 5),
// sleep speeds and the continuous collision detection the item switches on.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file.h"
#include "box_columns.h"
#include "pair.h"
#include "plain_world.h"
#include "world/game/item.h"
#include "world/physics/actor.h"
#include "world/physics/physics.h"

namespace {

using namespace ZR;
using Clock = std::chrono::steady_clock;

constexpr Int Items = 1000;
constexpr Int Frames = 100;
constexpr Flt Dt = 1.0f / 60;


// The unit box body as a file of the bench's own, required once.
struct BodyFile {
  std::string folder;
  PhysBodyPtr body;
  BodyFile() {
    char name[] = "/tmp/zr_items_bench_XXXXXX";
    if (!mkdtemp(name)) return;
    folder = name;
    PhysBody b;
    b.parts.setNum(1);
    b.parts[0].type = PHYS_SHAPE;
    b.parts[0].shape = Shape(Box(Vec(-0.5f), Vec(0.5f)));
    b.parts[0].density = 1;
    b.setBox();
    Str path = Str(folder.c_str()) + "/box.phys";
    File f;
    if (f.writeTry(path()) && b.save(f, nullptr) && f.flush()) {
      f.del();
      body.require(path);
    }
  }
  ~BodyFile() {
    body.clear();
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
};

// Each side builds its world with its scene, so both start from a fresh one.
struct OurWorld {
  OurWorld() { Physics.createTry(); }
  ~OurWorld() { Physics.del(); }
};

struct OurScene : OurWorld {
  Actor floor;
  std::unique_ptr<Game::Item[]> items{new Game::Item[Items]};
  explicit OurScene(const PhysBodyPtr& body) {
    floor.createTry(Box(Vec(-50, -2, -50), Vec(50, 0, 50)), 0);
    Object t;
    t.flags = Object::OwnScale | Object::OwnPhys | Object::OwnAlign;
    t.align = 0;
    t.phys = body;
    for (Int i = 0; i < Items; i++) {
      t.matrix.setPos(Bench::BoxPlace(i));
      items[i].create(t);
      items[i].memoryAddressChanged();
    }
  }
  Dbl run() {
    auto start = Clock::now();
    for (Int frame = 0; frame < Frames; frame++) {
      Physics.startSimulation(Dt);
      Physics.stopSimulation();
      for (Int i = 0; i < Items; i++) items[i].update();
    }
    return std::chrono::duration<Dbl>(Clock::now() - start).count();
  }
};

struct PlainScene : PlainWorld {
  std::vector<btVector3> vel = std::vector<btVector3>(Items), ang_vel = std::vector<btVector3>(Items);
  PlainScene() {
    config.setConvexConvexMultipointIterations();
    config.setPlaneConvexMultipointIterations();
    world.setGravity(btVector3(0, -9.8f, 0));
    LikeTheEngine(add(0, box(btVector3(50, 1, 50)), btVector3(0, -1, 0)));
    btBoxShape& unit = box(btVector3(0.5f, 0.5f, 0.5f));
    for (Int i = 0; i < Items; i++) {
      Vec p = Bench::BoxPlace(i);
      btRigidBody& body = add(1, unit, btVector3(p.x, p.y, p.z));
      LikeTheEngine(body, 5);
      body.setCcdMotionThreshold(0.25f);  // as the layer's continuous detection for this box
      body.setCcdSweptSphereRadius(0.4f);
    }
  }
  Dbl run() {
    auto start = Clock::now();
    for (Int frame = 0; frame < Frames; frame++) {
      world.stepSimulation(Dt, 0, Dt);
      for (Int i = 0; i < Items; i++) {
        const btRigidBody& body = *bodies[size_t(i) + 1];
        vel[size_t(i)] = body.getLinearVelocity();
        ang_vel[size_t(i)] = body.getAngularVelocity();
      }
    }
    return std::chrono::duration<Dbl>(Clock::now() - start).count();
  }
};

void ItemsStepAndUpdate(benchmark::State& state) {
  BodyFile file;
  if (!file.body) {
    state.SkipWithError("the body file could not be written");
    return;
  }
  Bench::Pair(
      state, Items * Frames,
      [&] {
        OurScene scene(file.body);
        return scene.run();
      },
      [] {
        PlainScene scene;
        return scene.run();
      });
  state.counters["items_vs_bullet"] = state.counters["ratio"];
}

ZR_PAIR(ItemsStepAndUpdate)->Unit(benchmark::kMillisecond);

} // namespace
