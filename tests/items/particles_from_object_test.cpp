// Emitters set up from an object template's parameters: the values a bare
// template gives, the limits, the matrix's scale and turn, the source
// shapes and the emitter that starts full.

#include <gtest/gtest.h>

#include "game/items/particles_from_object.h"
#include "tools/world/template_params.h"
#include "world/world_files.h"

using namespace ZR;
using namespace ZR::WorldTest;

namespace {

const UID Template(0x1234, 0x5678, 0x9ABC, 0xDEF0);

class ParticlesFromObject : public Files {
 protected:
  // Writes the template under its id's file name, with these parameters.
  void templ(std::initializer_list<Param> params) {
    Object t;
    for (const Param& p : params) t.params.New() = p;
    t.sortParams();
    writeObject(IdName(Template), t);
    Objects.del();  // a template written again is read again
  }
};

} // namespace

TEST_F(ParticlesFromObject, ABareTemplateGivesTheDefaults) {
  templ({});
  Particles p;
  Matrix m = MatrixIdentity;
  m.pos = Vec(1, 2, 3);
  ASSERT_TRUE(createParticles(Template, m, p));
  EXPECT_EQ(p.particles.elms(), 40);
  EXPECT_FLOAT_EQ(p.radius, 0.048f);
  EXPECT_FLOAT_EQ(p.life, 1.31f);
  EXPECT_FLOAT_EQ(p.life_random, 1.31f);
  EXPECT_EQ(p.color, Color(158, 0, 0, 0));
  EXPECT_TRUE(p.reborn);
  EXPECT_TRUE(p.inside_shape);
  EXPECT_EQ(p.image_x_frames, 1);
  EXPECT_EQ(p.image_y_frames, 1);
  EXPECT_EQ(p.source_kind, PARTICLES_SHAPE);
  ASSERT_EQ(p.shape.kind, SHAPE_BALL);
  EXPECT_EQ(p.shape.ball.r, 0.5f);
  EXPECT_EQ(p.shape.ball.pos, Vec(0, 0, 0));
  EXPECT_EQ(p.matrix.pos, Vec(1, 2, 3));
  EXPECT_FALSE(p.image);
}

TEST_F(ParticlesFromObject, NoTemplateLeavesTheEmitterAlone) {
  Particles p;
  p.radius = 7;
  EXPECT_FALSE(createParticles(UID(), MatrixIdentity, p));
  EXPECT_FALSE(createParticles(Template, MatrixIdentity, p));  // nothing written under it
  EXPECT_EQ(p.radius, 7);
  EXPECT_EQ(p.particles.elms(), 0);
}

TEST_F(ParticlesFromObject, ValuesOutOfRangeAreClamped) {
  struct Case {
    CChar8* what;
    Param param;
    Int frames_x, elements;
  } cases[] = {
      {"frames 0", IntParam(u"Image Frames X", 0), 1, 40},
      {"frames 1", IntParam(u"Image Frames X", 1), 1, 40},
      {"frames 70000", IntParam(u"Image Frames X", 70000), 65535, 40},
      {"elements -5", IntParam(u"Elements", -5), 1, 0},
      {"elements 3", IntParam(u"Elements", 3), 1, 3},
  };
  for (const Case& c : cases) {
    templ({c.param});
    Particles p;
    ASSERT_TRUE(createParticles(Template, MatrixIdentity, p)) << c.what;
    EXPECT_EQ(p.image_x_frames, c.frames_x) << c.what;
    EXPECT_EQ(p.particles.elms(), c.elements) << c.what;
  }
}

// A matrix of axes of length 2, turned a quarter about y: sizes double,
// velocities turn and double, the position moves only the source.
TEST_F(ParticlesFromObject, TheMatrixScalesSizesAndTurnsVelocities) {
  templ({RealParam(u"Radius", 0.5f), RealParam(u"Offset Range", 1), RealParam(u"Random Velocity", 3),
         RealParam(u"Initial Velocity X", 1), RealParam(u"Acceleration Z", 2)});
  Matrix m(Matrix3(Vec(0, 0, -2), Vec(0, 2, 0), Vec(2, 0, 0)), Vec(10, 0, 0));
  Particles p;
  ASSERT_TRUE(createParticles(Template, m, p));
  EXPECT_FLOAT_EQ(p.radius, 1);
  EXPECT_FLOAT_EQ(p.offset_range, 2);
  EXPECT_FLOAT_EQ(p.vel_random, 6);
  EXPECT_NEAR(p.vel_constant.x, 0, 1e-6f);
  EXPECT_NEAR(p.vel_constant.z, -2, 1e-6f);
  EXPECT_NEAR(p.accel.x, 4, 1e-6f);
  EXPECT_NEAR(p.accel.z, 0, 1e-6f);
  EXPECT_EQ(p.matrix.pos, Vec(10, 0, 0));
}

TEST_F(ParticlesFromObject, SourceShapesOutsideTheTableAreTheBall) {
  struct Case {
    Int value;
    Int kind;
  } cases[] = {{7, SHAPE_BALL}, {13, SHAPE_BALL}, {-2, SHAPE_BALL}, {4, SHAPE_BOX}};
  for (const Case& c : cases) {
    templ({IntParam(u"Source Shape", c.value)});
    Particles p;
    ASSERT_TRUE(createParticles(Template, MatrixIdentity, p));
    EXPECT_EQ(p.shape.kind, c.kind) << c.value;
  }
}

// "Reborn" false: every particle is alive at once and none comes back.
TEST_F(ParticlesFromObject, AnEmitterThatIsNotRebornStartsFull) {
  templ({BoolParam(u"Reborn", false), IntParam(u"Elements", 5), RealParam(u"Life Random", 0)});
  Particles p;
  ASSERT_TRUE(createParticles(Template, MatrixIdentity, p));
  EXPECT_FALSE(p.reborn);
  ASSERT_EQ(p.particles.elms(), 5);
  for (const Particle& e : p.particles) EXPECT_FLOAT_EQ(e.life_max, 1.31f);
}
