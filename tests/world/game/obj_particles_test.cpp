// Particle objects: the emitter a template's parameters make (defaults and
// clamps), the template's scale and axes, the pass it asks for, and its
// record.
#include <gtest/gtest.h>

#include "core/file.h"
#include "graphics/display.h"
#include "tools/world/template_params.h"
#include "world/game/obj_particles.h"
#include "world/object.h"
#include "world/world_files.h"

namespace ZR::WorldTest {
namespace {

using Game::ObjParticles;

// Sorts once after the last parameter is added, so callers may list them in any order. The flags
// stay at their defaults; a test that needs the template's own scale or alignment sets them
// itself.
Object Template(std::initializer_list<Param> params) {
  Object t;
  for (const Param& p : params) t.params.New() = p;
  t.sortParams();
  return t;
}

TEST(ObjParticles, DefaultsAndClamps) {
  {
    ObjParticles o;
    Object t;
    o.create(t);
    const Particles& p = o.particles;
    EXPECT_EQ(p.particles.elms(), 40);
    EXPECT_FLOAT_EQ(p.radius, 0.048f);
    EXPECT_FLOAT_EQ(p.life, 1.31f);
    EXPECT_EQ(p.color, Color(158, 0, 0, 0));
    EXPECT_EQ(p.shape.kind, SHAPE_BALL);
    EXPECT_FLOAT_EQ(p.shape.ball.r, 0.5f);
    EXPECT_TRUE(p.palette);
    EXPECT_TRUE(p.reborn);
    EXPECT_FLOAT_EQ(p.fade_in, 1);
  }
  // Each case sets a single parameter and reads one field back through a member pointer. Glue is
  // held to 0..1, while Life and Radius Growth only show a floor of 0 here.
  struct Case {
    Param param;
    Flt Particles::*flt;
    Flt value;
  } flts[] = {
      {RealParam(u"Glue", 1.5f), &Particles::glue, 1},
      {RealParam(u"Glue", -0.5f), &Particles::glue, 0},
      {RealParam(u"Life", -2), &Particles::life, 0},
      {RealParam(u"Velocity Damping", 0.25f), &Particles::damping, 0.25f},
      {RealParam(u"Radius Growth", -1), &Particles::radius_growth, 0},
      {RealParam(u"Offset Range", -3), &Particles::offset_range, -3},  // no clamp
  };
  for (const Case& c : flts) {
    SCOPED_TRACE(Text(c.param.name));
    ObjParticles o;
    Object t = Template({c.param});
    o.create(t);
    EXPECT_FLOAT_EQ(o.particles.*c.flt, c.value);
  }
  // One input feeds two parameters with different limits: 70000 gives 65535 frames and a glow of
  // 255, while 0 gives 1 frame but a glow of 0. Clamping has to come before narrowing, since 70000
  // cut to 16 bits would be 4464.
  struct Frames {
    Int in;
    UShort out;
  } frames[] = {{0, 1}, {-5, 1}, {70000, 65535}, {12, 12}};
  for (const Frames& f : frames) {
    ObjParticles o;
    Object t = Template({IntParam(u"Image Frames X", f.in), IntParam(u"Glow", f.in)});
    o.create(t);
    EXPECT_EQ(o.particles.image_x_frames, f.out) << f.in;
    EXPECT_EQ(o.particles.glow, Byte(Mid(f.in, 0, 255))) << f.in;
  }
  // Unsupported shape numbers fall back to the ball. 7 lies between the accepted 2 and 11 checked
  // below, so a plain range test would not be enough.
  for (Int shape : {7, 13, -1}) {
    ObjParticles o;
    Object t = Template({IntParam(u"Source Shape", shape)});
    o.create(t);
    EXPECT_EQ(o.particles.shape.kind, SHAPE_BALL) << shape;
  }
  EXPECT_EQ(Game::ParticleSourceShape(11).kind, SHAPE_CONE);
  EXPECT_EQ(Game::ParticleSourceShape(2).kind, SHAPE_EDGE);
}

TEST(ObjParticles, TheTemplatesScaleAndAxesApply) {
  auto make = [](ObjParticles& o, Flt scale) {
    Object t = Template({RealParam(u"Offset Range", 1), RealParam(u"Random Velocity", 2),
                         RealParam(u"Initial Velocity X", 3), RealParam(u"Acceleration Y", -4)});
    t.flags |= Object::OwnScale | Object::OwnAlign;
    t.align = 0;  // at the template's position
    // The local x axis maps to +z times scale, so at scale 2 an x velocity of 3 becomes z 6, and
    // the y acceleration of -4 becomes -8.
    t.matrix = Matrix(Matrix3(Vec(0, 0, scale), Vec(0, scale, 0), Vec(-scale, 0, 0)), Vec(5, 6, 7));
    o.create(t);
  };
  ObjParticles one_o, two_o;
  make(one_o, 1);
  make(two_o, 2);
  ObjParticles* one = &one_o;
  ObjParticles* two = &two_o;
  // No radius parameter is given, so this shows that the default radius is scaled too.
  EXPECT_FLOAT_EQ(two->particles.radius, 2 * one->particles.radius);
  EXPECT_FLOAT_EQ(two->particles.offset_range, 2);
  EXPECT_FLOAT_EQ(two->particles.vel_random, 4);
  EXPECT_NEAR(two->particles.vel_constant.z, 6, 1e-5f);  // x turned onto z, doubled
  EXPECT_NEAR(two->particles.accel.y, -8, 1e-5f);
  EXPECT_EQ(two->pos(), Vec(5, 6, 7));
}

TEST(ObjParticles, ThePassFollowsTheDisplaysPaletteFlag) {
  ObjParticles o;
  Object t;
  o.create(t);  // palette mode on
  // The display flag is global, so it is put back at the end; the checks between are non-fatal and
  // cannot skip that.
  Bool saved = Display.particlesPalette;
  Display.particlesPalette = false;
  EXPECT_EQ(o.drawPrepare(), 1u << 9);
  Display.particlesPalette = true;
  EXPECT_EQ(o.drawPrepare(), 1u << o.particles.alpha_mode);
  // Were the alpha mode 9, both settings would give the same mask and the checks above would prove
  // nothing.
  EXPECT_NE(o.particles.alpha_mode, 9);
  Display.particlesPalette = saved;
}

TEST(ObjParticles, RecordsRoundTrip) {
  ObjParticles o;
  // Both values differ from the defaults (40 and 1.31), so a load that left the defaults in place
  // would fail.
  Object t = Template({IntParam(u"Elements", 7), RealParam(u"Life", 2.5f)});
  o.create(t);
  File f;
  f.writeMem();
  ASSERT_TRUE(o.save(f));
  // Saving leaves the position at the record's end, so rewind before loading.
  f.pos(0);
  ObjParticles back;
  ASSERT_TRUE(back.load(f));
  EXPECT_EQ(back.id, o.id);
  EXPECT_EQ(back.particles.particles.elms(), 7);
  EXPECT_FLOAT_EQ(back.particles.life, 2.5f);
  std::vector<Byte> bytes = Bytes(f);
  ExpectRefusedRecords<ObjParticles>(bytes);
}

} // namespace
} // namespace ZR::WorldTest
