// Light objects: the template's values, the lights they add to the frame's
// light list each time they are drawn, and their records.

#include "core/file.h"
#include "draw_scene.h"
#include "world/game/obj_light.h"
#include "world/object.h"
#include "world/world_files.h"

using namespace ZR;
using namespace ZR::Game;
using namespace ZR::WorldTest;

namespace {

// A template of x-axis length 6 at (1, 2, 3), its z axis along x.
Object LightTemplate(std::initializer_list<Param> params) {
  Object t;
  t.flags = Object::OwnScale | Object::OwnAlign;
  t.align = 0;
  t.matrix = Matrix(Matrix3(Vec(0, 0, -6), Vec(0, 6, 0), Vec(6, 0, 0)), Vec(1, 2, 3));
  for (const Param& p : params) t.params.New() = p;
  t.sortParams();
  return t;
}

template <typename LIGHT> std::vector<Byte> Saved(LIGHT& l) {
  return Written([&](File& f) { ASSERT_TRUE(l.save(f)); });
}

class ObjLightDraws : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scene.start()); }
  void TearDown() override { scene.stop(); }
  DrawScene scene;
};

} // namespace

// A range-given point light: range, glow, position and colour, with the
// object as the owner it fades in by.
TEST_F(ObjLightDraws, APointLightWithoutParameters) {
  ObjLightPoint l;
  Object t = LightTemplate({});
  l.create(t);
  EXPECT_EQ(l.drawPrepare(), 0u);
  ASSERT_EQ(FrameLights.elms(), 1);
  const Light& f = FrameLights[0];
  EXPECT_EQ(f.kind, LIGHT_SQR);
  EXPECT_EQ(f.sqr.range, 6);
  EXPECT_EQ(f.sqr.vol, 0);
  EXPECT_EQ(f.sqr.vol_max, 0.5f);
  EXPECT_EQ(f.sqr.pos, Vec(1, 2, 3));
  EXPECT_EQ(f.sqr.color, Vec(1, 1, 1));
  EXPECT_TRUE(f.shadow);
  EXPECT_EQ(f.shadow_opacity, 1);
  EXPECT_EQ(f.owner, &l);
  EXPECT_TRUE(l.update());

  l.drawAt(Matrix(MatrixIdentity.orn(), Vec(1, 0, 5)));
  ASSERT_EQ(FrameLights.elms(), 2);
  EXPECT_EQ(FrameLights[1].sqr.pos, Vec(2, 2, 8));
  l.matrix(Matrix(Matrix3(Vec(2, 0, 0), Vec(0, 2, 0), Vec(0, 0, 2)), Vec(4, 4, 4)));
  EXPECT_EQ(l.pos(), Vec(4, 4, 4));
  EXPECT_EQ(l.matrix().x, Vec(1, 0, 0));
}

// The renderer keeps no light that cannot show; one without shadows casts none.
TEST_F(ObjLightDraws, LightsThatCannotShowAreDropped) {
  Object t = LightTemplate({});
  struct Case {
    CChar8* what;
    void (*change)(ObjLightPoint&);
    Int added;
  } cases[] = {
      {"as made", [](ObjLightPoint&) {}, 1},
      {"zero range", [](ObjLightPoint& l) { l.range = 0; }, 0},
      {"black", [](ObjLightPoint& l) { l.color = Vec(0); }, 0},
      {"behind the camera", [](ObjLightPoint& l) { l.pos(Vec(0, 0, -20)); }, 0},
  };
  for (const Case& c : cases) {
    ObjLightPoint l;
    l.create(t);
    c.change(l);
    FrameLights.clear();
    l.drawPrepare();
    EXPECT_EQ(FrameLights.elms(), c.added) << c.what;
  }
  ObjLightPoint dark;
  dark.create(t);
  dark.castShadows = 0;
  FrameLights.clear();
  dark.drawPrepare();
  ASSERT_EQ(FrameLights.elms(), 1);
  EXPECT_FALSE(FrameLights[0].shadow);
  EXPECT_EQ(FrameLights[0].shadow_opacity, 0);
}

TEST(ObjLight, ParametersAndTheirLimits) {
  struct Case {
    const char* what;
    Object t;
    Flt volumetric, angle, falloff;
  } cases[] = {
      {"none", LightTemplate({}), 0, 1, 0.5f},
      {"falloff 3, angle -1", LightTemplate({RealParam(u"falloff", 3), RealParam(u"angle", -1)}), 0, 0, 1},
      {"falloff -1, angle 0.7", LightTemplate({RealParam(u"falloff", -1), RealParam(u"angle", 0.7f)}), 0, 0.7f, 0},
      {"volumetric 2", LightTemplate({RealParam(u"volumetric", 2)}), 2, 1, 0.5f},
      {"volumetric -2", LightTemplate({RealParam(u"volumetric", -2)}), 0, 1, 0.5f},
  };
  for (Case& c : cases) {
    ObjLightCone l;
    l.create(c.t);
    EXPECT_EQ(l.volumetric, c.volumetric) << c.what;
    EXPECT_EQ(l.angle, c.angle) << c.what;
    EXPECT_EQ(l.falloff, c.falloff) << c.what;
    EXPECT_EQ(l.dir, Vec(1, 0, 0)) << c.what;  // the template's z axis, normalised
    EXPECT_EQ(l.range, 6) << c.what;
  }
}

// A cone from the light's position along its direction, base half-size
// "angle" per unit of height, its height the range; no light map.
TEST_F(ObjLightDraws, AConeLightTurnsWithTheMatrix) {
  Param shadows;
  shadows.type = ParamType::Bool;
  shadows.name = "cast shadows";
  Param color;
  color.type = ParamType::Color;
  color.name = "color";
  color.value.c = Color(255, 0, 0, 255);
  ObjLightCone cone;
  Object t = LightTemplate({shadows, color, RealParam(u"angle", 0.25f), RealParam(u"volumetric", 2)});
  cone.create(t);
  EXPECT_EQ(cone.drawPrepare(), 0u);
  ASSERT_EQ(FrameLights.elms(), 1);
  const Light& f = FrameLights[0];
  EXPECT_EQ(f.kind, LIGHT_CONE);
  EXPECT_EQ(f.cone.pyramid.h, 6);
  EXPECT_EQ(f.cone.pyramid.scale, 0.25f);
  EXPECT_EQ(f.cone.pyramid.orn.pos, Vec(1, 2, 3));
  EXPECT_EQ(f.cone.pyramid.orn.dir, Vec(1, 0, 0));
  EXPECT_EQ(f.cone.falloff, 0.5f);
  EXPECT_EQ(f.cone.color, Vec(1, 0, 0));
  EXPECT_EQ(f.cone.vol, 2);
  EXPECT_EQ(f.cone.vol_max, 0.5f);
  EXPECT_FALSE(f.shadow);  // "cast shadows" false
  EXPECT_EQ(f.owner, &cone);
  EXPECT_EQ(f.light_map, nullptr);
  EXPECT_EQ(f.light_map_scale, 1);

  cone.drawAt(Matrix(Matrix3(Vec(0, 0, 1), Vec(0, 1, 0), Vec(-1, 0, 0)), Vec(0)));
  ASSERT_EQ(FrameLights.elms(), 2);
  const Pyramid& turned = FrameLights[1].cone.pyramid;
  EXPECT_NEAR(turned.orn.dir.z, 1, 1e-6f);  // x turned onto z
  EXPECT_NEAR(turned.orn.pos.z, 1, 1e-6f);  // (1, 2, 3) moved to (-3, 2, 1)
  EXPECT_NEAR(turned.orn.pos.x, -3, 1e-6f);

  cone.matrix(Matrix(Matrix3(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 3)), Vec(5, 5, 5)));
  EXPECT_EQ(cone.dir, Vec(0, 0, 3));  // as it is, not normalised
  EXPECT_EQ(cone.pos(), Vec(5, 5, 5));
}

// The point light's record forgets the volumetric value; the cone's keeps all.
TEST(ObjLight, RecordsKeepWhatTheyStore) {
  ObjLightPoint point;
  Object t = LightTemplate({RealParam(u"volumetric", 2)});
  point.create(t);
  point.castShadows = 0;
  ASSERT_EQ(point.volumetric, 2);
  std::vector<Byte> bytes = Saved(point);
  ObjLightPoint back;
  File f(bytes.data(), Int(bytes.size()));
  ASSERT_TRUE(back.load(f));
  EXPECT_EQ(back.volumetric, 0);
  EXPECT_EQ(back.range, 6);
  EXPECT_EQ(back.castShadows, 0);
  EXPECT_EQ(back.pos(), Vec(1, 2, 3));
  EXPECT_EQ(back.color, Vec(1, 1, 1));

  ObjLightCone cone;
  t = LightTemplate({RealParam(u"volumetric", 2), RealParam(u"angle", 0.3f), RealParam(u"falloff", 0.2f)});
  cone.create(t);
  bytes = Saved(cone);
  ObjLightCone cone_back;
  File g(bytes.data(), Int(bytes.size()));
  ASSERT_TRUE(cone_back.load(g));
  EXPECT_EQ(Saved(cone_back), bytes);
  EXPECT_EQ(cone_back.volumetric, 2);
  ExpectRefusedRecords<ObjLightCone>(bytes);
  ExpectRefusedRecords<ObjLightPoint>(Saved(point));
}
