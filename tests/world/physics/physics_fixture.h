#pragma once
// A physics world for one test, and the helpers that run scenes in it.

#include <gtest/gtest.h>

#include "world/physics/actor.h"
#include "world/physics/physics.h"

namespace ZR {

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Physics.createTry()); }
  void TearDown() override {
    Physics.contactHook = nullptr;
    Physics.triggerHook = nullptr;
    Physics.del();
  }

  // Frames of 1/60 s through the world's update steps.
  static void Run(Flt seconds, Flt frame = 1.0f / 60) {
    for (Flt t = 0; t < seconds; t += frame) {
      Physics.startSimulation(frame);
      Physics.stopSimulation();
    }
  }
};

// A static floor: the top face of a wide box at height y.
inline void Floor(Actor& floor, Flt y = 0) { ASSERT_TRUE(floor.createTry(Box(Vec(-50, y - 1, -50), Vec(50, y, 50)), 0)); }

// A unit box resting in the air at height y (centre).
inline Box UnitBox(const Vec& centre) { return Box(centre - Vec(0.5f), centre + Vec(0.5f)); }

} // namespace ZR
