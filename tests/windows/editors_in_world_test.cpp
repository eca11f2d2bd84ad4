// Editing and collecting with the whole client in the world against the
// local world server, in create mode: a click on a sound ball in the
// player's own dome asks the server for its edit lock, the grant selects
// it and it glows (read back from the drawn frame); a second player asking
// for the same lock is refused; held and dragged with the move tool it
// moves, and its move reaches the server; a click on a ball in another
// player's dome only shows the notice; a blueprint pointed at is marked
// for its outline, and a double click collects it, which the server
// records.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/items/blueprint_object.h"
#include "game/items/dome_object.h"
#include "game/items/item_editors.h"
#include "game/items/item_messages.h"
#include "game/items/sound_ball.h"
#include "game/windows/build_tool_window.h"
#include "game/windows/world_menu.h"
#include "world_frame.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

constexpr Int BallItem = 83;
// The player's ball stands in the player's own dome; the other ball
// 2.5 units west, within 13 of another player's dome, which the server
// tells of last (and the click examines first).
const Vec OwnBall = ContentTool::WorldSpawn + Vec(0, 1.5f, 4);
const Vec OtherBall = ContentTool::WorldSpawn + Vec(-2.5f, 1.5f, 4);
const Vec OwnDome = ContentTool::WorldSpawn + Vec(0.5f, 0, 4);
const Vec OtherDome = ContentTool::WorldSpawn + Vec(-13.5f, 0, 4);

using GameTest::Fields;

class EditorsInWorld : public GameTest::WorldFrame {
 protected:
  // How much red stands out over green and blue in the 5 x 5 pixels about
  // p, averaged.
  Flt redness(const IntVec2& p) {
    Vec c = colour(p);
    return c.x - (c.y + c.z) / 2;
  }
  static object::soundBall* BallNear(const Vec& at) {
    for (Int i = 0; i < soundBalls.elms(); i++)
      if (Dist(soundBalls.map[i].pos(), at) < 0.5f) return &soundBalls.map[i];
    return nullptr;
  }
};

TEST_F(EditorsInWorld, TheOwnDomesBallIsLockedGlowsAndMovesTheOthersIsRefused) {
  enter(ServerOptions()
            .openSignup()
            .item("8," + std::to_string(BallItem) + "," + Fields(OwnBall) + ",0.5,0.5")
            .item("8," + std::to_string(BallItem) + "," + Fields(OtherBall) + ",0.5,0.5")
            .dome("Ann," + Fields(OwnDome) + ",Ann's home")
            .dome("Bea," + Fields(OtherDome) + ",Bea's home"),
        u"Ann");
  if (HasFatalFailure()) return;
  firstPerson();  // clicks on what stands before the avatar
  // Every item and dome once, though the server sent them at entry and
  // again with the item list the loaded world asked for.
  ASSERT_TRUE(until([] { return soundBalls.elms() == 2 && domes.elms() == 2 && OwnDomeKnown(); })) << server().log();
  EXPECT_TRUE(server().waitLog("item list sent: 2 items, 2 domes")) << server().log();
  for (Int f = 0; f < 10; f++) step();
  EXPECT_EQ(soundBalls.elms(), 2);
  EXPECT_EQ(domes.elms(), 2);
  object::soundBall* ball = BallNear(OwnBall);
  ASSERT_TRUE(ball);
  UInt game_id = ball->netItem::id.gameID;
  std::string lock = "edit lock of item " + std::to_string(game_id);

  press(Byte(KB_F1 + 1));  // F2: create mode
  ASSERT_EQ(gui::worldMenu.mode, 1);
  for (Int i = 0; i < 25; i++) step();  // the domes' glow up
  IntVec2 p = onScreen(ball->pos());

  // The click asks; the grant selects, and the ball glows.
  clickAt(p);
  ASSERT_TRUE(server().waitLog(lock + " granted")) << server().log();
  ASSERT_TRUE(until([&] { return soundBallEditor.selected() == ball; }, 100));
  EXPECT_TRUE(ball->selected);
  // The glow pulses, and at its faintest it adds nothing the eye (or the
  // frame) tells apart: looked at near its height.
  ASSERT_TRUE(until([] { return SelectionGlow(Time.scaledTime(), 0) > 0.29f; }, 100));
  p = onScreen(ball->pos());
  ball->selected = false;  // the same frame without the glow
  drawWorld();
  Flt plain = brightness(p);
  ball->selected = true;
  drawWorld();
  EXPECT_GT(brightness(p), plain + 30) << "the selected ball glows";
  saveFrame("EditSelected");

  // Another player asks for the same lock: refused, and ours holds.
  ScriptedPlayer bea;
  enterScripted(bea, u"Bea", Vec(3, 0, -2));
  if (HasFatalFailure()) return;
  File ask;
  ask.writeMem();
  ask.putByte(18);
  ask.putByte(20);
  ask.put(game_id);
  ask.put(Short(0));
  ask.put(Short(0));
  ask.putByte(0);
  bea.send(ask);
  ASSERT_TRUE(until([&] { return server().log().find(lock + " refused") != std::string::npos; }, 200)) << server().log();
  EXPECT_EQ(soundBallEditor.selected(), ball);

  // Held with the move tool (R held down, as the building tool reads it)
  // and dragged: it follows the mouse, and its move reaches the server by
  // the time it is let go.
  ASSERT_TRUE(gui::buildToolWindow.isOpen);
  key('R', true), step();
  ASSERT_EQ(ItemEditors.tool, 1);
  Vec before = ball->pos();
  move(p.x, p.y), step();
  button(true, p.x, p.y), step();
  for (Int i = 1; i <= 6; i++) move(p.x + 4 * i, p.y), step();
  button(false, p.x + 24, p.y), step();
  key('R', false), step();
  EXPECT_EQ(ItemEditors.tool, 0);
  EXPECT_GT(Dist(ball->pos(), before), 0.1f) << "the ball followed the mouse";
  ASSERT_TRUE(until([&] { return server().log().find("item " + std::to_string(game_id) + " moved") != std::string::npos; }, 100))
      << server().log();
  EXPECT_EQ(soundBallEditor.selected(), ball) << "still edited";

  // A click on the ball in the other player's dome: only the notice.
  object::soundBall* other = BallNear(OtherBall);
  ASSERT_TRUE(other);
  std::string other_lock = "edit lock of item " + std::to_string(other->netItem::id.gameID);
  gui::notice = gui::noticeClass();
  gui::notice.created = true;
  clickAt(onScreen(other->pos()));
  EXPECT_TRUE(gui::notice.showing);
  EXPECT_EQ(std::string(Str8(gui::notice.text)()), "This dome is not yours");
  for (Int i = 0; i < 10; i++) step();
  EXPECT_EQ(server().log().find(other_lock), std::string::npos) << "never asked";
  forget(bea);
}

TEST_F(EditorsInWorld, ABlueprintPointedAtIsMarkedAndADoubleClickCollectsIt) {
  // Ann holds one item only (the blueprints' items are not collected).
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann collected=`3`}").blueprints(15), u"Ann");
  if (HasFatalFailure()) return;
  firstPerson();  // clicks on what stands before the avatar
  ASSERT_TRUE(until([] { return blueprints.elms() == 4; })) << blueprints.elms();
  object::blueprint* sound = nullptr;
  for (Int i = 0; i < blueprints.elms(); i++)
    if (blueprints.map[i].kind == 8) sound = &blueprints.map[i];
  ASSERT_TRUE(sound);
  Int item = sound->id;

  // The player a step short of it on the spawn's side, facing it as it
  // entered (+z) and looking down at it.
  Vec at = sound->actorMatrix.pos;
  avatar::localPlayer()->pos(Vec(at.x, avatar::localPlayer()->pos().y, at.z - 1.7f));
  face(Vec2(0, 1));
  avatar::localPlayer()->pitch = -0.75f;
  for (Int i = 0; i < 20; i++) step();
  at = sound->actorMatrix.pos;
  ASSERT_TRUE(sound->visible);
  IntVec2 p = onScreen(at);

  // Pointed at: the player's hover marks it for its outline.
  move(p.x, p.y), step();
  ASSERT_TRUE(sound->highlight);

  // The frames are read back from beyond it, facing the player, clear of
  // the avatar's own body. The mark lasts one drawn frame: the first frame
  // is outlined, the next one plain.
  const Camera game_view = ActiveCamera;
  auto drawBeyond = [&] {
    ActiveCamera.setFromAt(at + Vec(0, 0.5f, 1.8f), at, 0).set();
    drawWorld();
    game_view.set();
  };
  drawBeyond();
  EXPECT_FALSE(sound->highlight) << "outlined once";
  drawBeyond();
  ActiveCamera.setFromAt(at + Vec(0, 0.5f, 1.8f), at, 0).set();
  const IntVec2 q = onScreen(at);
  game_view.set();
  const Flt plain = redness(q);
  const Vec card = colour(q);

  // The blueprint itself shows there: the same frame without its mesh
  // differs (its bluish card over the pale ground: about 170 apart).
  MeshPtr held = sound->mesh;
  sound->mesh.clear();
  drawBeyond();
  sound->mesh = held;
  const Vec ground = colour(q);
  EXPECT_GT(std::abs(card.x - ground.x) + std::abs(card.y - ground.y) + std::abs(card.z - ground.z), 60) << "the blueprint's card";

  // Marked by the hover every frame, its outline tints it red as the
  // once-a-second pulse rises (red over green and blue: about -60 to -110
  // plain, by the card's spin; 200 to 310 more near the pulse's height).
  Flt red = plain;
  for (Int i = 0; i < 30 && red < plain + 200; i++) {
    move(p.x, p.y), step();
    ASSERT_TRUE(sound->highlight);
    drawBeyond();
    red = Max(red, redness(q));
  }
  saveFrame("BlueprintOutline");
  EXPECT_GT(red, plain + 150) << "the red outline";

  // Two clicks in quick succession: collected, recorded by the server.
  button(true, p.x, p.y), step();
  button(false, p.x, p.y), step();
  button(true, p.x, p.y), step();
  button(false, p.x, p.y), step();
  ASSERT_TRUE(server().waitLog("collected item " + std::to_string(item))) << server().log();
  EXPECT_FALSE(sound->visible);
}

} // namespace
} // namespace ZR
