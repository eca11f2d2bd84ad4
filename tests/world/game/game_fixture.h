#pragma once
// World objects on real physics: the test's file folder (world_files.h) and
// a physics world, with helpers that write the assets a template names and
// run frames of the simulation.

#include <chrono>
#include <thread>

#include "world/game/world.h"
#include "world/object.h"
#include "world/physics/actor.h"
#include "world/physics/physics.h"
#include "world/world_files.h"

namespace ZR::WorldTest {

class GameObjects : public Files {
 protected:
  void SetUp() override {
    Files::SetUp();
    ASSERT_TRUE(Physics.createTry());
  }
  void TearDown() override {
    Files::TearDown();
    Physics.del();
  }

  // Frames of 1/60 s through the world's update steps.
  static void Run(Flt seconds) {
    for (Flt t = 0; t < seconds; t += 1.0f / 60) {
      Physics.startSimulation(1.0f / 60);
      Physics.stopSimulation();
    }
  }

  // The area loader runs apart: the world is updated round the player at
  // `player` until the area is active, for a minute at the most (loading an
  // area takes a fraction of a second of work, which a busy machine spreads
  // over many seconds).
  static Bool WaitForArea(const IntVec2& area, const Vec2& player) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!World.areaActive(area) && std::chrono::steady_clock::now() < give_up) {
      World.update(player);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return World.areaActive(area) != nullptr;
  }

 public:
  // A stored template, named by id, over a box body (and mesh) of the half
  // size, with the matrix and the variation.
  static ObjectPtr BoxTemplate(const UID& id, const Vec& half, const Matrix& matrix = MatrixIdentity,
                               Int variation = 0) {
    UID mesh(id.i[0], id.i[1], id.i[2], id.i[3] + 1), body(id.i[0], id.i[1], id.i[2], id.i[3] + 2);
    if (variation) writeMesh(IdName(mesh), Box(-half, half), {variation});
    else writeMesh(IdName(mesh), Box(-half, half));
    writeBody(IdName(body), Box(-half, half));
    Object o;
    o.flags = Object::OwnScale | Object::OwnMesh | Object::OwnPhys | Object::OwnAlign | Object::OwnVariation;
    o.align = 0;  // at the template's position
    o.matrix = matrix;
    o.mesh.require(IdName(mesh));
    o.phys.require(IdName(body));
    o.meshVariation = UInt(variation);
    writeObject(IdName(id), o);
    return ObjectPtr().require(IdName(id));
  }
};

} // namespace ZR::WorldTest
