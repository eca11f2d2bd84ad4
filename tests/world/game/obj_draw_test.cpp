// The mesh draws of statics, kinematic meshes and items, read back from the
// renderer's lists: queued at the scaled matrix under the object's
// variation, which is put back to 0; the shadow draw the same; nothing where
// the frustum does not see the mesh, or without a mesh.

#include "draw_scene.h"
#include "game_fixture.h"
#include "world/game/item.h"
#include "world/game/kinematic.h"
#include "world/game/static.h"

using namespace ZR;
using namespace ZR::Game;
using namespace ZR::WorldTest;

namespace {

class ObjDraws : public WithDrawScene<GameObjects> {
 protected:
  // A template of its own (each call) with axes (2, 3, 4) at pos, a mesh
  // whose variation of id 7 is index 1 (variation_id 0: the mesh has none).
  ObjectPtr Template(const Vec& pos, Bool with_mesh = true, Int variation_id = 7) {
    Matrix m;
    m.setScalePos(Vec(2, 3, 4), pos);
    ObjectPtr t = BoxTemplate(UID(++made_, 0, 0, 0), Vec(0.5f), m, variation_id);
    if (with_mesh) scene.prepare(*t->mesh());
    else {
      t->flags |= Object::OwnMesh;
      t->mesh.clear();
    }
    return t;
  }

 private:
  UInt made_ = 0;
};

// What both draws of an object left in the lists: the solid list's
// instances (the item's moving ones carry velocities) and the shadow list's.
struct Queued {
  Int solid = 0, shadow = 0;  // records
  const void* solid_tech = nullptr;
  const void* shadow_tech = nullptr;
  MatrixInstance first_solid{};
  ShadowInstance first_shadow{};
};

Queued Draws(Obj& o) {
  DrawListsClear();
  EXPECT_EQ(o.drawPrepare(), 0u);
  EXPECT_EQ(Renderer.drawVariation + 1, 0);
  o.drawShadow();
  EXPECT_EQ(Renderer.drawVariation + 1, 0);
  const DrawListsClass& l = DrawLists;
  Queued q;
  q.solid = l.solid.elms();
  q.shadow = l.shadow.elms();
  q.solid_tech = OnlyTech(l.solid);
  q.shadow_tech = OnlyTech(l.shadow);
  if (l.matrix_instances.elms()) q.first_solid = l.matrix_instances[0];
  if (l.shadow_instances.elms()) q.first_shadow = l.shadow_instances[0];
  EXPECT_EQ(l.statics.elms() + l.ambient.elms() + l.multi.elms() + l.blend.elms(), 0);
  return q;
}

} // namespace

TEST_F(ObjDraws, StaticsAndKinematicsQueueTheirMeshAtTheScaledMatrix) {
  Static s;
  Kinematic k;
  for (Static* o : {&s, static_cast<Static*>(&k)}) {
    SCOPED_TRACE(o == &s ? "static" : "kinematic");
    o->create(*Template(Vec(0, 0, 10)));
    Queued q = Draws(*o);
    ASSERT_EQ(q.solid, 1);
    ASSERT_EQ(q.shadow, 1);
    EXPECT_EQ(q.solid_tech, &scene.varied[0]);  // the object's variation
    EXPECT_EQ(q.shadow_tech, &scene.varied[1]);
    EXPECT_EQ(q.first_solid.part, &o->mesh->parts[0]);
    EXPECT_EQ(q.first_shadow.part, &o->mesh->parts[0]);
    ExpectMatrixNear(q.first_solid.matrix, o->matrixScaled(), 0);
    ExpectMatrixNear(q.first_shadow.matrix, o->matrixScaled(), 0);
    EXPECT_EQ(q.first_solid.matrix.z.length(), 4);
    EXPECT_EQ(q.first_solid.vel, Vec(0));
    EXPECT_EQ(q.first_solid.ang_vel, Vec(0));
  }

  // Variation 0 queues each part's own look.
  Static plain;
  plain.create(*Template(Vec(0, 0, 10), true, 0));
  Queued q = Draws(plain);
  EXPECT_EQ(q.solid_tech, &scene.own[0]);
  EXPECT_EQ(q.shadow_tech, &scene.own[1]);
}

TEST_F(ObjDraws, NothingOutsideTheFrustumOrWithoutAMesh) {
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
    Long queued = DrawStat.queued, dropped = DrawStat.dropped;
    Queued q = Draws(s);
    EXPECT_EQ(q.solid + q.shadow, 0);
    EXPECT_EQ(DrawStat.queued - queued + DrawStat.dropped - dropped, 0);
  }
}

// The item draws at its actor's pose, moving with the velocities of its
// last update.
TEST_F(ObjDraws, ItemsQueueTheirMeshMoving) {
  Item item;
  item.create(*Template(Vec(0, 0, 10)));
  item.memoryAddressChanged();
  item.actor.angVel(Vec(0, 3, 0));
  Run(0.25f);
  item.update();
  Queued q = Draws(item);
  ASSERT_EQ(q.solid, 1);
  ASSERT_EQ(q.shadow, 1);
  EXPECT_EQ(q.solid_tech, &scene.varied[0]);
  EXPECT_EQ(q.shadow_tech, &scene.varied[1]);
  ExpectMatrixNear(q.first_solid.matrix, item.matrixScaled(), 0);
  ExpectMatrixNear(q.first_shadow.matrix, item.matrixScaled(), 0);
  EXPECT_NEAR(q.first_solid.matrix.y.length(), 2, 1e-5f);  // the template's x axis, uniformly
  EXPECT_LT(item.velocity.y, -1);
  EXPECT_EQ(q.first_solid.vel, item.velocity);
  EXPECT_NE(item.angularVelocity, Vec(0));
  EXPECT_NE(q.first_solid.ang_vel, Vec(0));  // in the matrix's own axes (the renderer's conversion)

  item.pos(Vec(0, 0, -10));
  Queued behind = Draws(item);
  EXPECT_EQ(behind.solid + behind.shadow, 0);
  item.actor.del();
}
