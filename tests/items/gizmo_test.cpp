// The editing gizmo: made from its template (one without a mesh draws
// nothing), shown only while a sound block is selected, on the block's
// matrix from the same frame's update, following it while it moves, and
// left where it was, unseen, after the block is deselected.

#include <gtest/gtest.h>

#include "game/client/game_hooks.h"
#include "game/items/gizmo.h"
#include "game/items/item_editors.h"
#include "game/items/items_wiring.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "game/client/net_senders.h"
#include "world/game/game_fixture.h"

namespace ZR {
namespace {

class Gizmo : public WorldTest::GameObjects {
 protected:
  void SetUp() override {
    GameObjects::SetUp();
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
    GameObjects::TearDown();
  }
};

TEST_F(Gizmo, ItShowsOnlyOnTheSelectedBlockAndFollowsIt) {
  const UID templ(0x6120, 1, 2, 3);
  BoxTemplate(templ, Vec(0.52f));
  GameItems.createGizmo(templ);
  ASSERT_TRUE(gizmo.mesh);
  EXPECT_FALSE(gizmo.enabled);
  EXPECT_EQ(gizmo.drawPrepare(), 0u) << "nothing drawn while hidden";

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
    gizmo.drawBehind();
    gizmo.enabled = false;
  }
}

} // namespace
} // namespace ZR
