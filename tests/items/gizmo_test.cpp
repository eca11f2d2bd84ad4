// The editing gizmo: made from its template (one without a mesh draws
// nothing), shown only while a sound block is selected, on the block's
// matrix from the same frame's update, following it while it moves, and
// left where it was, unseen, after the block is deselected. What it draws
// is read back from the renderer's lists (the display on llvmpipe).

#include <gtest/gtest.h>

#include "game/client/game_hooks.h"
#include "game/items/gizmo.h"
#include "game/items/item_editors.h"
#include "game/items/items_wiring.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "game/client/net_senders.h"
#include "renderer/camera.h"
#include "renderer/draw_lists.h"
#include "world/game/draw_scene.h"
#include "world/game/game_fixture.h"

namespace ZR {
namespace {

class Gizmo : public WorldTest::WithDrawScene<WorldTest::GameObjects> {
 protected:
  using Base = WorldTest::WithDrawScene<WorldTest::GameObjects>;
  void SetUp() override {
    Base::SetUp();
    netSendHook = [](File&) {};
    WireGameItems();
  }
  void TearDown() override {
    clearItems();
    UnwireGameItems();
    netSendHook = nullptr;
    gizmo.disable();
    gizmo.actor.del();
    gizmo.mesh.clear();
    gizmo.phys.clear();
    gizmo.source.clear();
    Base::TearDown();
  }
  // The solid list's records of one draw of the gizmo, all of its mesh's
  // part (none without a mesh); nothing else queued.
  static Int Drawn() {
    DrawListsClear();
    gizmo.drawPrepare();
    const DrawListsClass& l = DrawLists;
    for (const MatrixInstance& i : l.matrix_instances) {
      EXPECT_EQ(i.part, &gizmo.mesh->parts[0]);
      EXPECT_EQ(i.matrix.pos, gizmo.matrix().pos);
    }
    EXPECT_EQ(l.shadow.elms() + l.statics.elms() + l.solid_skel.elms() + l.blend.elms(), 0);
    return l.solid.elms();
  }
};

TEST_F(Gizmo, ItShowsOnlyOnTheSelectedBlockAndFollowsIt) {
  const UID templ(0x6120, 1, 2, 3);
  BoxTemplate(templ, Vec(0.52f));
  GameItems.createGizmo(templ);
  ASSERT_TRUE(gizmo.mesh);
  scene.prepare(*gizmo.mesh());
  EXPECT_FALSE(gizmo.enabled);
  EXPECT_EQ(Drawn(), 0) << "nothing drawn while hidden";

  // A block on a body of its own, standing at (4, 1, 2).
  ObjectPtr block_templ = BoxTemplate(UID(0x6120, 7, 0, 0), Vec(0.5f), Matrix(MatrixIdentity.orn(), Vec(4, 1, 2)));
  object::soundBlock& block = *soundBlocks.map.get(UID(0x6120, 9, 0, 1));
  block.create(*block_templ);
  block.memoryAddressChanged();
  object::soundBall& ball = *soundBalls.map.get(UID(0x6120, 9, 0, 0));
  soundBallEditor.select(&ball);
  GameItems.lateUpdate();
  EXPECT_FALSE(gizmo.enabled) << "a ball wears none";

  soundBlockEditor.select(&block);
  GameItems.lateUpdate();
  EXPECT_TRUE(gizmo.enabled);
  EXPECT_EQ(gizmo.matrix().pos, Vec(4, 1, 2));
  // Seen by the frustum: the base's draw and the second one over it; out
  // of view only the second, which asks no frustum.
  Camera().setPosDir(Vec(4, 1, -5), Vec(0, 0, 1)).set();
  EXPECT_EQ(Drawn(), 2);
  Camera().setPosDir(Vec(4, 1, -5), Vec(0, 0, -1)).set();
  EXPECT_EQ(Drawn(), 1);

  Matrix3 turn;
  turn.setRotateY(0.5f);
  Matrix turned(turn, Vec(6, 1, 2));
  block.matrix(turned);
  GameItems.lateUpdate();
  EXPECT_EQ(gizmo.matrix().pos, Vec(6, 1, 2));
  EXPECT_NEAR(Dot(gizmo.matrix().z, turned.z), 1, 1e-5f);

  soundBlockEditor.deselect(true);
  block.pos(Vec(9, 1, 2));
  block_templ.clear();
  GameItems.lateUpdate();
  EXPECT_FALSE(gizmo.enabled);
  EXPECT_EQ(gizmo.matrix().pos, Vec(6, 1, 2)) << "kept where it was";
  Camera().setPosDir(Vec(6, 1, -5), Vec(0, 0, 1)).set();
  EXPECT_EQ(Drawn(), 0) << "unseen";
}

// Content without the gizmo's mesh, or without its template, is told in
// the log and the gizmo draws nothing where it would show.
TEST_F(Gizmo, ATemplateWithoutAMeshDrawsNothing) {
  const UID templ(0x6120, 4, 5, 6), absent(0x6120, 4, 5, 7);
  Object o;
  writeObject(WorldTest::IdName(templ), o);
  for (const UID& id : {templ, absent}) {
    createGizmo(id);
    EXPECT_FALSE(gizmo.mesh);
    gizmo.enabled = true;
    EXPECT_EQ(gizmo.drawPrepare(), 0u);
    EXPECT_EQ(Drawn(), 0);
    gizmo.drawBehind();
    gizmo.enabled = false;
  }
}

} // namespace
} // namespace ZR
