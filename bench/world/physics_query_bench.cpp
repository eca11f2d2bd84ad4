// Scene queries through `Physics` (the read lock, the group filter, hits
// turned into PhysHit and handed to a callback) against the same queries on
// the same scene in a plain Bullet world, `rayTest` and `convexSweepTest`
// with Bullet's own closest-hit and all-hits callbacks (Bullet has no
// all-hits callback for sweeps: a collector like its all-hits ray callback
// stands in). The scene: 1,000 static unit boxes in a 10 x 10 x 10 lattice
// 3 apart; 256 queries 40 long from random points in random directions, the
// same on both sides; in pairs (bench/pair.h, per query, this thread's CPU
// time), "hits" and "hits_peer" what each found (a sweep of ours passes over
// a box it starts inside, where Bullet's stops at once: ours find fewer).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "pair.h"
#include "plain_world.h"
#include "world/physics/actor.h"
#include "world/physics/physics.h"

namespace {

using namespace ZR;

constexpr Int Boxes = 1000, Queries = 256;
constexpr Flt Length = 40, Radius = 0.3f, CapsuleHeight = 1.2f;
constexpr UInt AllGroups = 0xFFFFFFFF;

Vec BoxPlace(Int i) { return Vec(Flt(i % 10), Flt(i / 10 % 10), Flt(i / 100)) * 3 - Vec(13.5f); }

// A repeatable spread of query starts and directions.
struct QuerySet {
  std::vector<Vec> from, move;
  QuerySet() {
    UInt seed = 12345;
    auto next = [&] {
      seed = seed * 1664525u + 1013904223u;
      return Flt(seed >> 8) / Flt(1 << 24) * 2 - 1;
    };
    for (Int i = 0; i < Queries; ++i) {
      from.push_back(Vec(next(), next(), next()) * 16);
      Vec d(next(), next(), next());
      if (!d.normalize()) d = Vec(1, 0, 0);
      move.push_back(d * Length);
    }
  }
};
const QuerySet& Set() {
  static QuerySet set;
  return set;
}

struct OurScene {
  std::unique_ptr<Actor[]> boxes{new Actor[Boxes]};
  OurScene() {
    Physics.createTry();
    for (Int i = 0; i < Boxes; ++i) boxes[i].createTry(Box(BoxPlace(i) - Vec(0.5f), BoxPlace(i) + Vec(0.5f)), 0);
    Physics.startSimulation(1.0f / 60);  // one step, as on the plain side
    Physics.stopSimulation();
  }
  ~OurScene() {
    boxes.reset();
    Physics.del();
  }
};

struct PlainScene : PlainWorld {
  PlainScene() {
    btBoxShape& unit = box(btVector3(0.5f, 0.5f, 0.5f));
    for (Int i = 0; i < Boxes; ++i) {
      Vec p = BoxPlace(i);
      add(0, unit, btVector3(p.x, p.y, p.z));
    }
    world.stepSimulation(1.0f / 60, 0, 1.0f / 60);
  }
};

btVector3 Bt(const Vec& v) { return btVector3(v.x, v.y, v.z); }
btTransform At(const Vec& p) {
  btTransform t;
  t.setIdentity();
  t.setOrigin(Bt(p));
  return t;
}

struct CountHits final : PhysHitCallback {
  Int hits = 0;
  Bool hit(const PhysHit&) override {
    ++hits;
    return true;
  }
};

// Every hit of a sweep, kept as Bullet's all-hits ray callback keeps them.
struct AllHitsConvex final : btCollisionWorld::ConvexResultCallback {
  btAlignedObjectArray<const btCollisionObject*> objects;
  btAlignedObjectArray<btVector3> normals, points;
  btAlignedObjectArray<btScalar> fractions;
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool world_normal) override {
    objects.push_back(r.m_hitCollisionObject);
    normals.push_back(world_normal ? r.m_hitNormalLocal
                                   : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
    points.push_back(r.m_hitPointLocal);
    fractions.push_back(r.m_hitFraction);
    return m_closestHitFraction;
  }
};

// The four kinds of query, one pass over the query set; each returns the
// hits it found so that nothing is optimised away and both sides can be
// compared.
enum Kind { RAY_FIRST, RAY_ALL, BALL_FIRST, CAPSULE_ALL };

Int OurPass(Kind kind) {
  const QuerySet& q = Set();
  Int hits = 0;
  for (Int i = 0; i < Queries; ++i) {
    PhysHit hit;
    CountHits all;
    switch (kind) {
      case RAY_FIRST: hits += Physics.ray(q.from[i], q.move[i], &hit, AllGroups); break;
      case RAY_ALL: Physics.ray(q.from[i], q.move[i], all, AllGroups); break;
      case BALL_FIRST: hits += Physics.sweep(Ball(Radius, q.from[i]), q.move[i], &hit, AllGroups); break;
      case CAPSULE_ALL:
        Physics.sweep(Capsule(Radius, CapsuleHeight, q.from[i], Vec(0, 1, 0)), q.move[i], all, AllGroups);
        break;
    }
    hits += all.hits;
  }
  return hits;
}

Int PlainPass(PlainScene& s, Kind kind) {
  const QuerySet& q = Set();
  btSphereShape sphere(Radius);
  btCapsuleShape capsule(Radius, CapsuleHeight - 2 * Radius);
  Int hits = 0;
  for (Int i = 0; i < Queries; ++i) {
    btVector3 from = Bt(q.from[i]), to = Bt(q.from[i] + q.move[i]);
    switch (kind) {
      case RAY_FIRST: {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        s.world.rayTest(from, to, cb);
        hits += cb.hasHit();
      } break;
      case RAY_ALL: {
        btCollisionWorld::AllHitsRayResultCallback cb(from, to);
        s.world.rayTest(from, to, cb);
        hits += cb.m_collisionObjects.size();
      } break;
      case BALL_FIRST: {
        btCollisionWorld::ClosestConvexResultCallback cb(from, to);
        s.world.convexSweepTest(&sphere, At(q.from[i]), At(q.from[i] + q.move[i]), cb);
        hits += cb.hasHit();
      } break;
      case CAPSULE_ALL: {
        AllHitsConvex cb;
        s.world.convexSweepTest(&capsule, At(q.from[i]), At(q.from[i] + q.move[i]), cb);  // Bullet's capsule stands along y
        hits += cb.objects.size();
      } break;
    }
  }
  return hits;
}

template <Kind K> void QueryPair(benchmark::State& state) {
  OurScene ours;
  PlainScene plain;
  Int hits = 0, plain_hits = 0;
  Bench::Pair(
      state, Queries, [&] { hits = OurPass(K); }, [&] { plain_hits = PlainPass(plain, K); }, Bench::Timer::Thread);
  state.counters["hits"] = hits;
  state.counters["hits_peer"] = plain_hits;
}

BENCHMARK(QueryPair<RAY_FIRST>)->Name("PhysicsRayFirst")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(QueryPair<RAY_ALL>)->Name("PhysicsRayAll")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(QueryPair<BALL_FIRST>)->Name("PhysicsBallFirst")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(QueryPair<CAPSULE_ALL>)->Name("PhysicsCapsuleAll")->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
