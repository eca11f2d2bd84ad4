// The simple raycast vehicle on a flat box: it settles on its springs,
// accelerates, brakes and turns.

#include <cmath>

#include "physics_fixture.h"
#include "world/physics/vehicle.h"

using namespace ZR;

namespace {

// A 2 x 0.6 x 4 chassis of 1000 at 1 m, wheels of radius 0.4 at its bottom
// corners.
class VehicleTest : public PhysicsTest {
 protected:
  Actor floor;
  SimpleVehicle car;
  void SetUp() override {
    PhysicsTest::SetUp();
    Floor(floor);
    const Vec wheels[4] = {Vec(-0.9f, -0.3f, 1.5f), Vec(0.9f, -0.3f, 1.5f), Vec(-0.9f, -0.3f, -1.5f), Vec(0.9f, -0.3f, -1.5f)};
    ASSERT_TRUE(car.create(Box(Vec(-1, 0.7f, -2), Vec(1, 1.3f, 2)), 1000, wheels, 0.4f));
  }
  void TearDown() override {
    car.del();
    floor.del();
    PhysicsTest::TearDown();
  }
  Flt speed() const { return Dot(car.chassis.vel(), car.chassis.orn().z); }
  Flt heading() const {
    Vec z = car.chassis.orn().z;
    return std::atan2(z.x, z.z);
  }
};

} // namespace

TEST_F(VehicleTest, CreationRegistersAndDeletionLeaves) {
  EXPECT_EQ(Physics.vehicles.elms(), 1);
  EXPECT_EQ(Physics.vehicles[0], &car);
  EXPECT_FLOAT_EQ(car.chassis.mass(), 1000);
  EXPECT_FLOAT_EQ(car.half_base, (0.9f + 1.5f) / 2);
  EXPECT_EQ(car.wheels[2].pos, Vec(-0.9f, -0.3f, -1.5f));
  car.del();
  EXPECT_EQ(Physics.vehicles.elms(), 0);
  const Vec wheels[4] = {Vec(0), Vec(0), Vec(0), Vec(0)};
  EXPECT_FALSE(car.create(Box(Vec(0), Vec(0)), 1000, wheels, 0.4f));
  EXPECT_EQ(Physics.vehicles.elms(), 0);
}

// At rest the four springs carry the weight: spring x compression x 4 = g.
TEST_F(VehicleTest, SettlesAtItsRestCompression) {
  Run(4);
  for (const VehicleWheel& w : car.wheels) EXPECT_NEAR(w.compression, 9.8f / (4 * car.spring), 0.01f);
  Vec at = car.chassis.pos();
  Run(1);
  EXPECT_LT(Dist(car.chassis.pos(), at), 0.005f);  // at rest: each frame's springs undo its fall
  EXPECT_NEAR(car.chassis.orn().y.y, 1, 1e-4f);
  EXPECT_TRUE(Equal(car.wheels[0].contact.normal, Vec(0, 1, 0), 1e-4f));
  EXPECT_NEAR(car.wheels[0].contact.pos.y, 0, 1e-3f);
}

TEST_F(VehicleTest, ThrottleDrivesItForwardAndTheBrakeStopsIt) {
  Run(2);
  car.throttle = 1;
  Run(1);
  EXPECT_NEAR(speed(), car.force_forward, 1.5f);
  EXPECT_NEAR(car.chassis.vel().x, 0, 0.05f);  // straight along its forward axis
  EXPECT_NEAR(heading(), 0, 0.01f);
  EXPECT_NEAR(car.wheels[3].spin, speed() / 0.4f, 0.5f);
  car.throttle = 0;
  car.brake = 1;
  Run(2);
  EXPECT_LT(std::fabs(speed()), 0.05f);
  Vec at = car.chassis.pos();
  Run(1);
  EXPECT_LT(Dist(car.chassis.pos(), at), 0.01f);  // and it stays, braked
  car.brake = 0;
  car.throttle = -1;  // reverse
  Run(1);
  EXPECT_LT(speed(), -2);
}

// Held by its brakes where it stands, it neither creeps nor rocks.
TEST_F(VehicleTest, ABrakedVehicleStandsStill) {
  Run(2);
  car.brake = 1;
  Matrix at = car.chassis.matrix();
  Run(3);
  EXPECT_LT(Dist(car.chassis.pos(), at.pos), 0.01f);
  EXPECT_GT(Dot(car.chassis.orn().z, at.z), 0.9999f);
  EXPECT_LT(car.chassis.angVel().length(), 0.05f);
}

TEST_F(VehicleTest, SteeringTurnsIt) {
  Run(2);
  car.throttle = 0.5f;
  Run(1);
  Flt before = heading();
  car.steer = 1;
  Run(2);
  EXPECT_GT(heading() - before, 0.5f);  // toward +x
  EXPECT_GT(speed(), 1);
  EXPECT_NEAR(car.chassis.orn().y.y, 1, 0.05f);  // still on its wheels
}
