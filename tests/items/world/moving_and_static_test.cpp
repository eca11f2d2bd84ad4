// The world's own objects that decide locally what they show: the board's
// content by the progress level, the portal by level 5 and its turn, the
// spiral form's spin, the wandering animal and the drifting flake.

#include <gtest/gtest.h>

#include <cmath>

#include "game/items/world/moving_objects.h"
#include "game/items/world/static_objects.h"
#include "mesh/anim_fixtures.h"
#include "tools/material/material_writer.h"
#include "tools/world/template_params.h"
#include "world/world_files.h"
#include "world_fixture.h"

using namespace ZR;
using namespace ZR::ItemsTest;
using namespace object::world;
using ZR::test::FrameClock;

namespace {

Object Placed(const Vec& pos, std::initializer_list<Param> params = {}) {
  Object t;
  t.flags = Object::OwnScale | Object::OwnAlign;
  t.align = 0;
  t.matrix = Matrix(MatrixIdentity.orn(), pos);
  for (const Param& p : params) t.params.New() = p;
  t.sortParams();
  return t;
}

// The angle of the matrix's z axis from +z, turning about x.
Flt TurnAboutX(const Matrix& m) { return std::atan2(-m.z.y, m.z.z); }

} // namespace

// Random(level) picks the content: levels 0 and 1 always give content 0,
// level 3 one of 0..2, as the shared generator draws it.
TEST(WorldBoard, ContentFollowsTheProgressLevel) {
  ContextScope now;
  struct Row {
    Int level;
    UInt seed;
  } rows[] = {{0, 1}, {1, 2}, {3, 3}, {3, 4}, {3, 5}, {20, 6}};
  for (const Row& r : rows) {
    now->level = r.level;
    Random = Randomizer(UID(r.seed, 0, 0, 0));
    Randomizer twin(UID(r.seed, 0, 0, 0));
    Int expect = Min(Int(twin(UInt(r.level))), board::Contents - 1);
    board b;
    Object t = Placed(Vec(0));
    b.create(t);
    EXPECT_EQ(b.contentIndex, expect) << r.level;
    EXPECT_LT(b.contentIndex, r.level < 2 ? 1 : r.level) << r.level;
    EXPECT_EQ(b.contentMaterial, board::ContentMaterials[b.contentIndex]) << r.level;
    EXPECT_FALSE(b.small);
  }
}

// Below level 5 the portal neither draws nor turns; from level 5 it turns
// one radian per second of frame time about its own x axis.
class WorldPortal : public WorldTest::Files {};

TEST_F(WorldPortal, HiddenAndStillBelowLevelFive) {
  ContextScope now;
  write(WorldTest::IdName(portal::DecalMaterial), MaterialFile(MaterialSource()));
  FrameClock frames(0.05f);
  portal p;
  Object t = Placed(Vec(1, 2, 3));
  p.create(t);
  now->level = 4;
  for (Int i = 0; i < 20; i++) {
    frames.step();
    p.update();
  }
  EXPECT_EQ(p.drawPrepare(), 0u);
  EXPECT_NEAR(TurnAboutX(p.matrix()), 0, 1e-6f);

  now->level = 5;
  for (Int i = 0; i < 20; i++) {  // one second
    frames.step();
    p.update();
  }
  EXPECT_NEAR(TurnAboutX(p.matrix()), 1, 1e-3f);
  EXPECT_EQ(p.matrix().pos, Vec(1, 2, 3));
  EXPECT_EQ(p.decalMatrix.pos, Vec(1, 2, 3));
  EXPECT_NEAR(p.decalMatrix.y.length(), 2, 1e-5f);
}

class WorldSpiral : public WorldTest::Files {};

TEST_F(WorldSpiral, TypesBelowFourSpinByFrameTime) {
  ContextScope now;
  for (const UID& id : spiralForm::Materials) write(WorldTest::IdName(id), MaterialFile(MaterialSource()));
  FrameClock frames(0.1f);
  struct Row {
    Int type;
    Bool spins;
  } rows[] = {{0, true}, {3, true}, {4, false}};
  for (const Row& r : rows) {
    Param type;
    type.type = ParamType::Int;
    type.name = "type";
    type.value.i = r.type;
    spiralForm s;
    Object t = Placed(Vec(5, 0, 5), {type});
    s.create(t);
    EXPECT_GE(s.spinSpeed, 0.2f);
    EXPECT_LE(s.spinSpeed, 2.0f);
    for (Int i = 0; i < 10; i++) {
      frames.step();
      s.update();
    }
    Flt turned = std::atan2(s.matrix().z.x, s.matrix().z.z);
    EXPECT_NEAR(turned, r.spins ? s.spinSpeed : 0, 2e-3f) << r.type;  // about y, by a second of frame time
    EXPECT_EQ(s.matrix().pos, Vec(5, 0, 5)) << r.type;
  }
}

// The animal builds its loop on the first update and moves per second of
// frame time, drawn or not.
TEST(WorldAnimal, MovesAlongItsLoopBeyondSeven) {
  ContextScope now;
  now->hasPlayer = true;
  now->player = Vec(100, 0, 100);
  FrameClock frames(0.1f);
  animal a;
  Object t = Placed(Vec(0, 0, 0));
  a.create(t);
  EXPECT_FALSE(a.pathBuilt);
  a.update();
  ASSERT_TRUE(a.pathBuilt);
  EXPECT_EQ(a.path.points.elms(), 4);
  EXPECT_EQ(a.path.loopMode, 1);
  Flt travelled = a.distance;
  EXPECT_NEAR(travelled, a.speed * 0.1f, 1e-4f);
  for (const Waypoint::Point& p : a.path.points) {
    EXPECT_LE(std::fabs(p.pos.x), 5);
    EXPECT_LE(std::fabs(p.pos.z), 5);
  }
  frames.step();
  Vec before = a.pos();
  a.update();
  EXPECT_NE(a.pos(), before);
  EXPECT_EQ(a.drawPrepare(), 0u);
}

// A flake steps 0.03 a frame whatever the frame's length, along a loop of
// its own place and nine more at its height.
TEST(WorldKinematic, AFlakeMovesAFixedStepPerFrame) {
  ContextScope now;
  for (Flt dt : {1.0f / 60, 0.5f}) {
    FrameClock frames(dt);
    kinematic k;
    Object t = Placed(Vec(10, 4, 10), {TextParam(u"type", u"Flake")});
    k.create(t);
    ASSERT_TRUE(k.isFlake);
    EXPECT_FALSE(k.isBoulder);
    ASSERT_EQ(k.path.points.elms(), 10);
    EXPECT_EQ(k.path.points[0].pos, Vec(10, 4, 10));
    for (const Waypoint::Point& p : k.path.points) EXPECT_EQ(p.pos.y, 4);
    for (Int i = 0; i < 10; i++) {
      frames.step();
      k.update();
    }
    EXPECT_NEAR(k.distance, 0.3f, 1e-5f) << dt;
    EXPECT_NEAR(Dist(k.pos(), Vec(10, 4, 10)), 0.3f, 1e-4f) << dt;
  }
}

TEST(WorldKinematic, OtherTypesArePlainMeshes) {
  ContextScope now;
  for (CChar* type : {u"rock", u""}) {
    kinematic k;
    Object t = Placed(Vec(1, 1, 1), {TextParam(u"type", type)});
    k.create(t);
    EXPECT_FALSE(k.isFlake);
    EXPECT_FALSE(k.isBoulder);
    EXPECT_FALSE(k.hasSound);
    k.update();
    EXPECT_EQ(k.pos(), Vec(1, 1, 1));
  }
}
