// Light objects: the template's values, the lights they hand to the renderer
// each frame (a recording double of the scene seam), and their records.

#include "core/file.h"
#include "world/game/obj_light.h"
#include "world/object.h"
#include "world/scene_recorder.h"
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

} // namespace

TEST(ObjLight, APointLightWithoutParameters) {
  SceneRecorder scene;
  ObjLightPoint l;
  Object t = LightTemplate({});
  l.create(t);
  EXPECT_EQ(l.drawPrepare(), 0u);
  ASSERT_EQ(SceneRecorder::calls.size(), 1u);
  const SceneCall& c = SceneRecorder::calls[0];
  EXPECT_EQ(c.name, "point");
  // range, volumetric, the shader value, position, colour, shadow opacity
  EXPECT_EQ(c.values, (std::vector<Flt>{6, 0, 0.5f, 1, 2, 3, 1, 1, 1, 1}));
  EXPECT_EQ(c.owner, &l);
  EXPECT_TRUE(l.update());

  l.drawAt(Matrix(MatrixIdentity.orn(), Vec(10, 0, 0)));
  EXPECT_EQ(SceneRecorder::calls[1].values[3], 11);
  l.matrix(Matrix(Matrix3(Vec(2, 0, 0), Vec(0, 2, 0), Vec(0, 0, 2)), Vec(4, 4, 4)));
  EXPECT_EQ(l.pos(), Vec(4, 4, 4));
  EXPECT_EQ(l.matrix().x, Vec(1, 0, 0));
}

TEST(ObjLight, ParametersAndTheirLimits) {
  Param shadows;
  shadows.type = ParamType::Bool;
  shadows.name = "cast shadows";
  Param color;
  color.type = ParamType::Color;
  color.name = "color";
  color.value.c = Color(255, 0, 0, 255);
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

  SceneRecorder scene;
  ObjLightCone cone;
  Object t = LightTemplate({shadows, color, RealParam(u"angle", 0.25f)});
  cone.create(t);
  cone.drawPrepare();
  // range, position, direction, colour, volumetric, the shader value, angle, falloff, shadow opacity
  EXPECT_EQ(SceneRecorder::calls[0].values, (std::vector<Flt>{6, 1, 2, 3, 1, 0, 0, 1, 0, 0, 0, 0.5f, 0.25f, 0.5f, 0}));
  cone.drawAt(Matrix(Matrix3(Vec(0, 0, 1), Vec(0, 1, 0), Vec(-1, 0, 0)), Vec(0)));
  const std::vector<Flt>& turned = SceneRecorder::calls[1].values;
  EXPECT_NEAR(turned[6], 1, 1e-6f);  // x turned onto z
  EXPECT_NEAR(turned[3], 1, 1e-6f);  // (1, 2, 3) moved to (-3, 2, 1)
  EXPECT_NEAR(turned[1], -3, 1e-6f);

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
