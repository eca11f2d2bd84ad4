#pragma once
// A plain Bullet world for the benchmarks to measure the engine's against,
// set up as the physics layer sets up its own: the default collision
// configuration, the dynamic tree broadphase, the sequential impulse solver.
// It owns the shapes and bodies made through it.

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

// A body as the engine's default material and actors make it: frictions and
// bounciness whose products are the engine's combined 1.2 and 0.3, its
// dampings (damping d per second becomes Bullet's 1 - e^-d) and sleep speeds.
inline void LikeTheEngine(btRigidBody& body, float angular_damping = 0.05f) {
  body.setFriction(std::sqrt(1.2f));
  body.setRestitution(std::sqrt(0.3f));
  body.setDamping(1 - std::exp(-0.05f), 1 - std::exp(-angular_damping));
  body.setSleepingThresholds(0.1f, 0.1f);
}

struct PlainWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  PlainWorld() = default;
  ~PlainWorld() {
    for (auto& b : bodies) world.removeRigidBody(b.get());
  }
  PlainWorld(const PlainWorld&) = delete;
  PlainWorld& operator=(const PlainWorld&) = delete;

  // A box of the half size with the layer's margin of 0.005.
  btBoxShape& box(const btVector3& half) {
    auto* shape = new btBoxShape(half);
    shape->setMargin(0.005f);
    shapes.emplace_back(shape);
    return *shape;
  }
  // A body of the mass (0: still) at pos, in the world.
  btRigidBody& add(btScalar mass, btCollisionShape& shape, const btVector3& pos) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
    info.m_startWorldTransform.setOrigin(pos);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    world.addRigidBody(bodies.back().get());
    return *bodies.back();
  }
};
