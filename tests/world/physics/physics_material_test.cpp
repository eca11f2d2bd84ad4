// Physics materials: their values and modes, "PHMT" files, and the combine
// modes measured by a box on a slope.

#include <cmath>

#include "core/file.h"
#include "physics_fixture.h"
#include "tools/physics/phys_writer.h"

using namespace ZR;

namespace {
// Writes v to a file in memory, rewinds it and loads m from the same file, so a test can damage
// one field and see what load answers. Without the rewind the load would start behind the written
// bytes.
Bool LoadPhmt(PhysicsMaterial& m, const PhmtValues& v) {
  File f;
  f.writeMem();
  SavePhmt(f, v);
  f.pos(0);
  return m.load(f);
}

// These are the values a failed load leaves, not those of an untouched object: a material that was
// neither created nor loaded reads -1 for bounciness and density.
void ExpectDefaults(const PhysicsMaterial& m) {
  EXPECT_EQ(m.bounciness(), 0);
  EXPECT_EQ(m.frictionStatic(), 0);
  EXPECT_EQ(m.frictionDynamic(), 0);
  EXPECT_EQ(m.density(), 1);
  EXPECT_FLOAT_EQ(m.dampingLinear(), 0.05f);
  EXPECT_FLOAT_EQ(m.dampingAngular(), 0.05f);
  EXPECT_EQ(m.bouncinessMode(), PHYS_COMBINE_AVERAGE);
  EXPECT_EQ(m.frictionMode(), PHYS_COMBINE_AVERAGE);
}
} // namespace

// A value out of range is no reason to refuse a file: bounciness 1.5 becomes 1, negative friction,
// density and damping become 0, and load still answers true.
TEST_F(PhysicsTest, PhmtFilesClampTheirValues) {
  PhysicsMaterial m;
  PhmtValues v;
  v.bounciness = 1.5f;
  v.friction_static = -2;
  v.friction_dynamic = 0.4f;
  v.density = -1;
  v.damping_linear = 0.2f;
  v.damping_angular = -0.1f;
  v.bounciness_mode = PHYS_COMBINE_MAXIMUM;
  v.friction_mode = PHYS_COMBINE_MINIMUM;
  // Here the extra block is whole and must be accepted; the test of damaged files cuts the same
  // block short.
  v.extra = 1;
  ASSERT_TRUE(LoadPhmt(m, v));
  EXPECT_EQ(m.bounciness(), 1);
  EXPECT_EQ(m.frictionStatic(), 0);
  EXPECT_FLOAT_EQ(m.frictionDynamic(), 0.4f);
  EXPECT_EQ(m.density(), 0);
  EXPECT_FLOAT_EQ(m.dampingLinear(), 0.2f);
  EXPECT_EQ(m.dampingAngular(), 0);
  EXPECT_EQ(m.bouncinessMode(), PHYS_COMBINE_MAXIMUM);
  EXPECT_EQ(m.frictionMode(), PHYS_COMBINE_MINIMUM);
  ASSERT_NE(m.material(), nullptr);  // the values reach the layer
  EXPECT_EQ(m.material()->restitution(), 1);
  EXPECT_EQ(m.material()->frictionCombine(), SysPhys::COMBINE_MIN);
  EXPECT_EQ(m.material()->user(), &m);
}

// The good values 0.5 and 3 differ from the defaults, so a load that applied part of a file before
// failing would show.
TEST_F(PhysicsTest, DamagedPhmtFilesLeaveTheDefaults) {
  struct Case {
    const char* name;
    PhmtValues v;
  };
  PhmtValues good;
  good.bounciness = 0.5f;
  good.friction_static = 3;
  Case cases[] = {{"bad magic", good}, {"version 1", good}, {"cut extra block", good}, {"empty", good}};
  // The damage goes in by index, so these lines depend on the order of the table above.
  cases[0].v.magic = "PHMX";
  cases[1].v.version = 1;
  cases[2].v.extra = 1;
  cases[2].v.extra_bytes = 12;
  for (const Case& c : cases) {
    PhysicsMaterial m;
    // LoadPhmt always writes something, so the empty case, picked by its name, needs a file of its
    // own.
    if (std::string(c.name) == "empty") {
      File f(nullptr, 0);
      EXPECT_FALSE(m.load(f));
    } else {
      EXPECT_FALSE(LoadPhmt(m, c.v)) << c.name;
    }
    ExpectDefaults(m);
  }
}

// An unknown mode in a file does not fail the load.
TEST_F(PhysicsTest, UnknownModeKeepsTheCombineRule) {
  PhysicsMaterial m;
  PhmtValues v;
  v.bounciness_mode = 7;
  v.friction_mode = 7;
  ASSERT_TRUE(LoadPhmt(m, v));
  EXPECT_EQ(m.bouncinessMode(), PHYS_COMBINE_AVERAGE);
  EXPECT_EQ(m.frictionMode(), PHYS_COMBINE_AVERAGE);
  // The setter ignores -1 and keeps the mode set just before it; a fall back to the average would
  // fail here.
  m.frictionMode(PHYS_COMBINE_MULTIPLY).frictionMode(-1);
  EXPECT_EQ(m.frictionMode(), PHYS_COMBINE_MULTIPLY);
}

TEST_F(PhysicsTest, EqualValuesReachTheLayerOnce) {
  PhysicsMaterial m;
  m.create();
  // Counted after create, so that only the setters below add to it.
  Int writes = m.material()->writes();
  m.frictionStatic(0.7f).frictionStatic(0.7f).frictionStatic(0.7f);
  EXPECT_EQ(m.material()->writes(), writes + 1);
  // Clamping comes before the comparison: 2 is written as 1, then 1 equals the stored value and
  // writes nothing.
  m.bounciness(2).bounciness(1);  // both clamp to 1
  EXPECT_EQ(m.material()->writes(), writes + 2);
}

// del on the world's default material keeps its layer object, while on an ordinary material it
// gives the object up.
TEST_F(PhysicsTest, DefaultMaterialOutlivesItsDel) {
  SysPhys::Material* layer = Physics.material_default.material();
  ASSERT_NE(layer, nullptr);
  Physics.material_default.del();
  EXPECT_EQ(Physics.material_default.material(), layer);
  PhysicsMaterial other;
  other.create();
  other.del();
  EXPECT_EQ(other.material(), nullptr);
}

TEST_F(PhysicsTest, AMaterialDeletedUnderItsActorsStaysWithThem) {
  Actor floor, box;
  Floor(floor);
  ASSERT_TRUE(box.createTry(UnitBox(Vec(0, 0.5f, 0))));
  {
    // The material ends with this block while both actors still use it.
    PhysicsMaterial ice;
    ice.create();  // no friction
    floor.material(&ice);
    box.material(&ice);
  }
  box.vel(Vec(2, 0, 0));
  Run(0.5f);
  EXPECT_GT(box.vel().x, 1.9f);  // still on ice: only the damping slows it
  PhysicsMaterial rubber;
  rubber.create().frictionStatic(1).frictionDynamic(1);
  // The floor still has friction 0, so the average is 0.5 and slows the box by about 4.9 m/s each
  // second: from 1.95 it stops in some 0.4 s.
  box.material(&rubber);  // half of it against the ice
  Run(0.5f);
  EXPECT_LT(box.vel().x, 0.5f);
}

TEST(PhysicsMaterialAlone, WithoutTheWorldValuesAreOnlyStored) {
  ASSERT_FALSE(Physics.created());
  PhysicsMaterial m;
  m.create().frictionStatic(0.5f).bouncinessMode(PHYS_COMBINE_MAXIMUM);
  EXPECT_EQ(m.material(), nullptr);
  EXPECT_EQ(m.frictionStatic(), 0.5f);
  // Unlike the friction value, the mode does not change without a world.
  EXPECT_EQ(m.bouncinessMode(), PHYS_COMBINE_AVERAGE);
  PhysicsMaterial missing;
  EXPECT_FALSE(missing.load(Str(u"no such folder/none.phmt")));
  ExpectDefaults(missing);
}

// A box on a slope of 30 degrees sticks when the combined friction exceeds
// tan 30 (0.577), and slides otherwise. Bullet's one friction is the
// combined static one; with two different modes the later of average, min,
// multiply, max applies.
TEST_F(PhysicsTest, CombineModesDecideWhetherABoxSticksOnASlope) {
  struct Case {
    Flt slope_friction, box_friction;
    Int slope_mode, box_mode;
    Bool sticks;
  };
  // In the last three rows the modes differ: the minimum gives 0.2 and the product 0.5, both below
  // 0.577, while the maximum gives 1.0 and holds.
  const Case cases[] = {
      {0.2f, 1.2f, PHYS_COMBINE_AVERAGE, PHYS_COMBINE_AVERAGE, true},    // 0.7
      {0.2f, 1.2f, PHYS_COMBINE_MINIMUM, PHYS_COMBINE_MINIMUM, false},   // 0.2
      {0.2f, 1.2f, PHYS_COMBINE_MAXIMUM, PHYS_COMBINE_MAXIMUM, true},    // 1.2
      {0.5f, 1.0f, PHYS_COMBINE_MULTIPLY, PHYS_COMBINE_MULTIPLY, false}, // 0.5
      {0.8f, 1.0f, PHYS_COMBINE_MULTIPLY, PHYS_COMBINE_MULTIPLY, true},  // 0.8
      {0.2f, 1.2f, PHYS_COMBINE_AVERAGE, PHYS_COMBINE_MINIMUM, false},   // min over average
      {0.5f, 1.0f, PHYS_COMBINE_MINIMUM, PHYS_COMBINE_MULTIPLY, false},  // multiply over min
      {0.5f, 1.0f, PHYS_COMBINE_MAXIMUM, PHYS_COMBINE_MULTIPLY, true},   // max over multiply
  };
  const Flt angle = PI / 6;
  Matrix tilt;
  tilt.identity();
  tilt.orn().setRotateZ(angle);  // the slope goes down toward +x
  for (const Case& c : cases) {
    // Each case gets a fresh world; the actors and materials of the case before ended with its
    // loop body.
    Physics.del();
    ASSERT_TRUE(Physics.createTry());
    PhysicsMaterial slope_material, box_material;
    slope_material.create().frictionStatic(c.slope_friction).frictionDynamic(c.slope_friction).frictionMode(c.slope_mode);
    box_material.create().frictionStatic(c.box_friction).frictionDynamic(c.box_friction).frictionMode(c.box_mode);
    Actor slope, box;
    ASSERT_TRUE(slope.createTry(OrientedBox(Box(Vec(-20, -1, -5), Vec(20, 0, 5)), tilt), 0));
    slope.material(&slope_material);
    Matrix on = tilt;
    // The offset of half a box is turned with the slope, so the box starts with its lower face
    // flat on the surface.
    on.pos = Vec(0, 0.5f, 0) * tilt.orn();
    ASSERT_TRUE(box.createTry(OrientedBox(Box(Vec(-0.5f), Vec(0.5f)), on)));
    box.material(&box_material);
    Vec start = box.pos();
    Run(2);
    Flt moved = Dist(box.pos(), start);
    // The slowest slide has friction 0.5: 9.8 * (sin 30 - 0.5 * cos 30) is about 0.66, which makes
    // 1.3 units in 2 s before damping, still above the limit of 1.
    if (c.sticks) EXPECT_LT(moved, 0.05f) << c.slope_friction << " " << c.box_friction << " " << c.slope_mode << c.box_mode;
    else EXPECT_GT(moved, 1.0f) << c.slope_friction << " " << c.box_friction << " " << c.slope_mode << c.box_mode;
  }
}
