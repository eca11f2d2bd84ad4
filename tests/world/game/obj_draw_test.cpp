// The mesh draws of statics, kinematic meshes and items: queued at the
// scaled matrix under the object's variation, which is put back to 0; the
// shadow draw the same; nothing where the frustum does not see the mesh, or
// without a mesh.

#include "game_fixture.h"
#include "mesh_draw_recorder.h"
#include "world/game/item.h"
#include "world/game/kinematic.h"
#include "world/game/static.h"

using namespace ZR;
using namespace ZR::Game;
using namespace ZR::WorldTest;

namespace {

class ObjDraws : public GameObjects {
 protected:
  // A template of its own (each call) with axes (2, 3, 4) at pos, a mesh
  // whose variation of id 7 is index 1.
  ObjectPtr Template(const Vec& pos, Bool with_mesh = true) {
    Matrix m;
    m.setScalePos(Vec(2, 3, 4), pos);
    ObjectPtr t = BoxTemplate(UID(++made_, 0, 0, 0), Vec(0.5f), m, 7);
    if (!with_mesh) {
      t->flags |= Object::OwnMesh;
      t->mesh.clear();
    }
    return t;
  }

 private:
  UInt made_ = 0;
};

// Both draws of o, as the recorder saw them; the variation is 0 after each.
std::vector<MeshDrawCall> Draws(Obj& o) {
  MeshDrawRecorder::calls.clear();
  EXPECT_EQ(o.drawPrepare(), 0u);
  EXPECT_EQ(RendererSeam.draw_variation + 1, 0);
  o.drawShadow();
  EXPECT_EQ(RendererSeam.draw_variation + 1, 0);
  return MeshDrawRecorder::calls;
}

} // namespace

TEST_F(ObjDraws, StaticsAndKinematicsQueueTheirMeshAtTheScaledMatrix) {
  MeshDrawRecorder recorder;
  Static s;
  Kinematic k;
  for (Static* o : {&s, static_cast<Static*>(&k)}) {
    SCOPED_TRACE(o == &s ? "static" : "kinematic");
    o->create(*Template(Vec(0, 0, 10)));
    std::vector<MeshDrawCall> calls = Draws(*o);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, MeshDrawCall::Draw);
    EXPECT_EQ(calls[1].kind, MeshDrawCall::Shadow);
    for (const MeshDrawCall& c : calls) {
      EXPECT_EQ(c.mesh, o->mesh());
      ExpectMatrixNear(c.matrix, o->matrixScaled(), 0);
      EXPECT_EQ(c.variation, 1);
    }
    EXPECT_EQ(calls[0].matrix.z.length(), 4);
    EXPECT_EQ(calls[0].vel, Vec(0));
    EXPECT_EQ(calls[0].ang_vel, Vec(0));
  }
}

TEST_F(ObjDraws, NothingOutsideTheFrustumOrWithoutAMesh) {
  MeshDrawRecorder recorder;
  struct Case {
    CChar8* what;
    Vec pos;
    Bool mesh;
  } cases[] = {
      {"behind the camera", Vec(0, 0, -10), true},
      {"past the view range", Vec(0, 0, 150), true},
      {"without a mesh", Vec(0, 0, 10), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Static s;
    s.create(*Template(c.pos, c.mesh));
    EXPECT_TRUE(Draws(s).empty());
  }
}

// The item draws at its actor's pose, moving with the velocities of its
// last update.
TEST_F(ObjDraws, ItemsQueueTheirMeshMoving) {
  MeshDrawRecorder recorder;
  Item item;
  item.create(*Template(Vec(0, 0, 10)));
  item.memoryAddressChanged();
  item.actor.angVel(Vec(0, 3, 0));
  Run(0.25f);
  item.update();
  std::vector<MeshDrawCall> calls = Draws(item);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, MeshDrawCall::Draw);
  EXPECT_EQ(calls[1].kind, MeshDrawCall::Shadow);
  for (const MeshDrawCall& c : calls) {
    EXPECT_EQ(c.mesh, item.mesh());
    ExpectMatrixNear(c.matrix, item.matrixScaled(), 0);
    EXPECT_EQ(c.variation, 1);
  }
  EXPECT_NEAR(calls[0].matrix.y.length(), 2, 1e-5f);  // the template's x axis, uniformly
  EXPECT_LT(calls[0].vel.y, -1);
  EXPECT_EQ(calls[0].vel, item.velocity);
  EXPECT_EQ(calls[0].ang_vel, item.angularVelocity);
  EXPECT_NE(calls[0].ang_vel, Vec(0));

  item.pos(Vec(0, 0, -10));
  EXPECT_TRUE(Draws(item).empty());
  item.actor.del();
}
