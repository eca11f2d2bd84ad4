// Static and kinematic objects on real physics: the template's scale in the
// body and the drawn matrix but not in the object's matrix, the record, and
// a kinematic platform carrying a box.

#include "core/file.h"
#include "game_fixture.h"
#include "world/game/kinematic.h"
#include "world/game/static.h"

using namespace ZR;
using namespace ZR::Game;
using namespace ZR::WorldTest;

namespace {

Matrix Scaled(const Vec& axes, const Vec& pos) {
  Matrix m;
  m.setScalePos(axes, pos);
  return m;
}

std::vector<Byte> Saved(Obj& o) {
  return Written([&](File& f) { ASSERT_TRUE(o.save(f)); });
}

Bool Hits(const Vec& from, const Vec& move, PhysHit* hit = nullptr) { return Physics.ray(from, move, hit, ~0u); }

class Statics : public GameObjects {};

} // namespace

// Axes (2, 3, 4) on a unit box: the body is 2 x 3 x 4, matrix keeps unit axes.
TEST_F(Statics, TheTemplatesScaleIsInTheBodyNotTheMatrix) {
  ObjectPtr t = BoxTemplate(UID(1, 0, 0, 0), Vec(0.5f), Scaled(Vec(2, 3, 4), Vec(0, 10, 0)));
  Static s;
  s.create(*t);
  s.memoryAddressChanged();
  EXPECT_EQ(s.source, t);
  EXPECT_EQ(s.scale, Vec(2, 3, 4));
  EXPECT_EQ(s.matrix().x.length(), 1);
  EXPECT_EQ(s.matrix().z.length(), 1);
  EXPECT_EQ(s.matrixScaled().z.length(), 4);
  EXPECT_EQ(s.pos(), Vec(0, 10, 0));
  ASSERT_TRUE(s.actor.actor);
  EXPECT_EQ(s.actor.group(), 31);
  EXPECT_FALSE(s.actor.dynamic);

  PhysHit hit;
  ASSERT_TRUE(Hits(Vec(0.9f, 11.4f, -10), Vec(0, 0, 20), &hit));
  EXPECT_NEAR(hit.dist, 8, 0.02f);  // the near face at z = -2
  EXPECT_EQ(hit.obj, &s);
  EXPECT_FALSE(Hits(Vec(1.1f, 10, -10), Vec(0, 0, 20)));
  EXPECT_FALSE(Hits(Vec(0, 11.6f, -10), Vec(0, 0, 20)));

  // Moving: actor and both matrices.
  s.pos(Vec(5, 10, 0));
  EXPECT_EQ(s.matrixScaled().pos, Vec(5, 10, 0));
  EXPECT_TRUE(Hits(Vec(5.9f, 10, -10), Vec(0, 0, 20)));
  s.matrix(Matrix(MatrixIdentity.orn(), Vec(0, 20, 0)));
  EXPECT_EQ(s.matrixScaled().y.length(), 3);
  EXPECT_TRUE(Hits(Vec(0, 21.4f, -10), Vec(0, 0, 20)));
}

TEST_F(Statics, TheRecordRestoresTheObject) {
  Matrix m = Scaled(Vec(2, 3, 4), Vec(1, 2, 3));
  m.orn().rotateY(0.5f);
  ObjectPtr t = BoxTemplate(UID(2, 0, 0, 0), Vec(0.5f), m, 9);
  Object placed = *t;  // a copy keeps its stored template through its base
  placed.setBase(t);
  Static s;
  s.create(placed);
  EXPECT_EQ(s.source, t);
  EXPECT_EQ(s.variation, 1);
  std::vector<Byte> bytes = Saved(s);

  Static back;
  File f(bytes.data(), Int(bytes.size()));
  ASSERT_TRUE(back.load(f));
  back.memoryAddressChanged();
  EXPECT_EQ(back.id, s.id);
  EXPECT_EQ(back.source, t);
  EXPECT_EQ(back.mesh, s.mesh);
  EXPECT_EQ(back.variation, 1);
  for (Int i = 0; i < 12; i++) EXPECT_NEAR((&back.matrix_scaled.x.x)[i], (&s.matrix_scaled.x.x)[i], 1e-6f) << i;
  ASSERT_TRUE(back.actor.actor);
  EXPECT_EQ(Saved(back), bytes);

  ExpectRefusedRecords<Static>(bytes);

  // A scale that no body can take loads without an actor, as an object
  // created so stands (told once in the log), not ending the program.
  s.scale = Vec(0);
  std::vector<Byte> flat = Saved(s);
  Static flat_one;
  File h(flat.data(), Int(flat.size()));
  EXPECT_TRUE(flat_one.load(h));
  EXPECT_FALSE(flat_one.actor.actor);
  EXPECT_EQ(flat_one.mesh, s.mesh);
}

TEST_F(Statics, WithoutABodyThereIsNoActor) {
  Object o;
  o.matrix.setPos(Vec(1, 2, 3));
  writeObject(IdName(UID(3, 0, 0, 0)), o);
  Static s;
  s.create(*ObjectPtr().require(IdName(UID(3, 0, 0, 0))));
  EXPECT_FALSE(s.actor.actor);
  EXPECT_EQ(s.pos(), Vec(1, 2.5f, 3));  // the default alignment: a ball's bottom at the position
  std::vector<Byte> bytes = Saved(s);
  EXPECT_EQ(bytes.back(), 0);  // no actor follows
  Static back;
  File f(bytes.data(), Int(bytes.size()));
  EXPECT_TRUE(back.load(f));
  EXPECT_FALSE(back.actor.actor);
}

// A body of the content that can not become an actor (a convex part whose
// mesh has no data) leaves the object standing without collision, told
// once in the log; its record loads back the same way.
TEST_F(Statics, ABodyThatCanNotBecomeAnActorStandsWithoutCollision) {
  PhysBody body;
  body.parts.setNum(1);
  body.parts[0].type = PHYS_CONVEX;
  body.parts[0].density = 1;
  write(IdName(UID(6, 0, 0, 2)), [&](File& f) { ASSERT_TRUE(body.save(f, nullptr)); });
  writeMesh(IdName(UID(6, 0, 0, 1)), Box(Vec(-0.5f), Vec(0.5f)));
  Object o;
  o.flags = Object::OwnMesh | Object::OwnPhys | Object::OwnAlign;
  o.align = 0;
  o.matrix.setPos(Vec(1, 2, 3));
  o.mesh.require(IdName(UID(6, 0, 0, 1)));
  o.phys.require(IdName(UID(6, 0, 0, 2)));
  writeObject(IdName(UID(6, 0, 0, 0)), o);
  for (Int kind = 0; kind < 2; kind++) {
    Kinematic k;
    Static s;
    Static& o = kind ? k : s;
    o.create(*ObjectPtr().require(IdName(UID(6, 0, 0, 0))));
    ASSERT_TRUE(o.phys) << kind;
    EXPECT_TRUE(o.mesh) << kind;
    EXPECT_FALSE(o.actor.actor) << kind;
    EXPECT_FALSE(Hits(Vec(1, 5, 3), Vec(0, -5, 0))) << kind;
    std::vector<Byte> bytes = Saved(o);
    Static back;
    File f(bytes.data(), Int(bytes.size()));
    EXPECT_TRUE(back.load(f)) << kind;
    EXPECT_TRUE(back.mesh) << kind;
    EXPECT_FALSE(back.actor.actor) << kind;
  }
}

// A platform moved by its owner each frame takes a box resting on it along.
TEST_F(Statics, AKinematicCarriesABox) {
  ObjectPtr t = BoxTemplate(UID(4, 0, 0, 0), Vec(3, 0.25f, 3), Matrix(MatrixIdentity.orn(), Vec(0, 0, 0)));
  Kinematic k;
  k.create(*t);
  k.memoryAddressChanged();
  ASSERT_TRUE(k.actor.actor);
  EXPECT_TRUE(k.actor.kinematic());
  EXPECT_EQ(k.actor.group(), 31);
  Actor box;
  ASSERT_TRUE(box.createTry(Box(Vec(-0.5f, 0.25f, -0.5f), Vec(0.5f, 1.25f, 0.5f)), 1));
  Run(0.5f);  // settle

  Vec start = box.pos();
  Flt x = 0;
  for (Int frame = 0; frame < 60; frame++) {
    x += 1.0f / 60;  // 1 unit per second
    k.kinematicPos(Vec(x, 0, 0));
    Run(1.0f / 60);
  }
  EXPECT_EQ(k.pos(), Vec(x, 0, 0));
  EXPECT_EQ(k.matrixScaled().pos, Vec(x, 0, 0));
  EXPECT_GT(box.pos().x - start.x, 0.7f);
  EXPECT_NEAR(box.pos().y, start.y, 0.1f);  // riding, not fallen

  Matrix turned(MatrixIdentity.orn(), Vec(x, 1, 0));
  turned.orn().rotateY(0.3f);
  k.kinematicMatrix(turned);
  EXPECT_EQ(k.matrix().pos, Vec(x, 1, 0));
  EXPECT_NEAR(k.matrixScaled().x.length(), 1, 1e-5f);
}

using StaticsDeathTest = Statics;

TEST_F(StaticsDeathTest, ABodyWithoutAPhysicsWorldIsFatal) {
  ObjectPtr t = BoxTemplate(UID(5, 0, 0, 0), Vec(0.5f));
  Physics.del();
  Static s;
  EXPECT_EXIT(s.create(*t), testing::ExitedWithCode(255), "Attempting to create an actor without creating Physics first");
}
