// Where the program joins its parts, tried in the world as a player meets
// it, with the client joined by the program's own start-up wiring against
// the local world server: the video options' renderer type re-chooses the
// areas' techniques; the emitter standing near the plaza is made and
// draws; levels 2 and 8 open the chat and its groups; a held block turns
// with the mouse; a collected blueprint shows its item card; the minimap's
// button opens the world map and it marks the blueprints. And two faults of
// the input: letters typed into a quest field neither walk nor act as world
// keys, and the zone's notice gives way to the answer to a drop.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/client/catalogue.h"
#include "game/client/net_handlers.h"
#include "game/items/blueprint_object.h"
#include "game/items/dome_object.h"
#include "game/items/item_editors.h"
#include "game/items/sound_block.h"
#include "game/items/world/world_classes.h"
#include "game/windows/build_menu.h"
#include "game/windows/build_tool_window.h"
#include "game/windows/chat_window.h"
#include "game/windows/item_info_window.h"
#include "game/windows/minimap.h"
#include "game/windows/notice.h"
#include "game/windows/quest_editor.h"
#include "game/windows/video_options.h"
#include "game/windows/world_map.h"
#include "game/windows/world_menu.h"
#include "program_world.h"
#include "tools/world_server/game_wire.h"

namespace ZR {
namespace {

using GameTest::Fields;
using GameTest::FirstOf;
using GameTest::OwnDome;
using GameTest::OwnItem;
using ZR::Test::ServerOptions;

constexpr Byte KeyCreateMode = Byte(KB_F1 + 1);  // F2

class SeamsInWorld : public GameTest::ProgramWorld {
 protected:
  IntVec2 onScreen(const GuiObj& o) { return pixel(o.screenRect().center()); }
  using ProgramWorld::onScreen;
  // A notification the server sends, handed to the client's handler.
  static void Notification(Byte kind) {
    File f;
    f.writeMem();
    GameWire::PutNotification(f, u"Level", u"reached", 0, kind);
    f.pos(1);  // after the message's id
    notificationByServer(f);
  }
};

// The techniques the areas' mesh parts chose for the deferred pass (2),
// which the simple renderer never draws: counted chosen and not chosen.
void AreaTechniques(Int& chosen, Int& none) {
  chosen = none = 0;
  for (Game::Area* a : World.activeAreas)
    if (a->data)
      for (Mesh& m : a->data->meshes.meshes)
        for (MeshPart& p : m.parts)
          if (p.render.vtxs()) (p.own.tech[2] ? chosen : none)++;
}

TEST_F(SeamsInWorld, TheVideoOptionsRendererTypeReachesTheAreasMeshes) {
  enter(ServerOptions().openSignup(), u"Ann");
  if (HasFatalFailure()) return;
  Int chosen, none;
  for (Bool deferred : {false, true}) {
    gui::videoOptions.render->set(deferred);  // the check box as the player sets it
    frames(2);
    ASSERT_EQ(Renderer.typeRequested, deferred ? RT_DEFERRED : RT_SIMPLE);
    AreaTechniques(chosen, none);
    EXPECT_GT(chosen + none, 0) << "the areas hold meshes";
    EXPECT_EQ(deferred ? none : chosen, 0) << (deferred ? "deferred" : "simple");
  }
}

TEST_F(SeamsInWorld, TheEmitterNearThePlazaIsMadeAndDraws) {
  enter(ServerOptions().openSignup(), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return particleObjects.elms() == 1; }, 100)) << particleObjects.elms();
  Game::ObjParticles& emitter = particleObjects.map[0];
  const Vec at = emitter.pos();
  EXPECT_LT(Dist(at, ContentTool::WorldSpawn + Vec(-4, 1, 7)), 0.01f);
  frames(20);  // its sparks rise

  // Looked at from the spawn's side: its violet sparks over the plaza, and
  // the same view without them.
  ActiveCamera.setFromAt(at + Vec(0, 0.5f, -4), at, 0).set();
  const IntVec2 p = onScreen(at + Vec(0, 0.3f, 0));
  auto violet = [&] {
    Vec most(0, 0, 0);
    for (Int dy = -12; dy <= 12; dy += 4)
      for (Int dx = -12; dx <= 12; dx += 4) {
        Vec c = colour(IntVec2(p.x + dx, p.y + dy));
        if (Min(c.x, c.z) - c.y > Min(most.x, most.z) - most.y) most = c;
      }
    return Min(most.x, most.z) - most.y;
  };
  drawWorld();
  const Flt with = violet();
  saveFrame("ParticleEmitter");
  ImagePtr sprite = emitter.particles.image;
  emitter.particles.image.clear();  // nothing draws without its sprite
  drawWorld();
  const Flt without = violet();
  emitter.particles.image = sprite;
  Int alive = 0;
  for (Int i = 0; i < emitter.particles.particles.elms(); i++) alive += emitter.particles.particles[i].life_max > 0;
  EXPECT_GT(with, without + 20) << "violet sparks: " << with << " against " << without << "; mask " << emitter.drawPrepare()
                                << " alive " << alive << " image " << (sprite() != nullptr) << " radius "
                                << emitter.particles.radius << " at " << p.x << "," << p.y;
}

TEST_F(SeamsInWorld, LevelTwoShowsTheChatAndLevelEightItsGroups) {
  enter(ServerOptions().openSignup().accounts("account={name=Ann password=pw avatar=Ann level=1}\n"), u"Ann");
  if (HasFatalFailure()) return;
  frames(5);
  ASSERT_FALSE(gui::chatWindow.isVisible());
  Notification(2);
  frames(5);
  EXPECT_EQ(playerStatistics.level, 2);
  EXPECT_TRUE(gui::chatWindow.isVisible()) << "level 2 opens the chat";
  EXPECT_EQ(gui::chatWindow.channelMenu.elms.elms(), 2) << "local and global";
  Notification(8);
  frames(2);
  ASSERT_EQ(gui::chatWindow.channelMenu.elms.elms(), 5) << "the groups' rows";
  EXPECT_TRUE(Equal(gui::chatWindow.channelMenu.elms[3].text, "create group..."));
}

TEST_F(SeamsInWorld, AHeldBlockTurnsWithTheMouse) {
  object::soundBlock* held = enterWithABlockInTheOwnDome(12);
  ASSERT_TRUE(held);
  object::soundBlock& block = *held;
  const std::string item = "item " + std::to_string(block.netItem::id.gameID);

  // Clicked: the server's lock selects it and the building tool opens.
  IntVec2 p = onScreen(block.pos());
  clickAt(p);
  ASSERT_TRUE(server().waitLog("edit lock of " + item + " granted")) << server().log();
  ASSERT_TRUE(until([&] { return soundBlockEditor.selected() == &block; }, 100));
  ASSERT_TRUE(until([] { return gui::buildToolWindow.isOpen; }, 20));

  // F held: the rotate tool. The block held (as the editor's pick-up holds
  // it) and the mouse moved to the right: it turns about y, in steps of 45
  // degrees (snap on).
  const Flt before = Matrix3(block.matrix()).angles().y;
  key('F', true), step();
  ASSERT_EQ(ItemEditors.tool, 3);
  block.grab(true, Time.realTime());
  for (Int i = 1; i <= 10; i++) test::PushMotion(p.x, p.y, 40, 0), step();
  const Flt turned = Matrix3(block.matrix()).angles().y;
  block.grab(false, Time.realTime());
  key('F', false), step();
  Flt d = std::fabs(turned - before);
  EXPECT_GT(d, 0.7f) << "turned by the mouse";
  EXPECT_NEAR(std::fmod(d + 0.01f, PI / 4), 0.01f, 0.02f) << "a whole number of 45-degree steps";
  ASSERT_TRUE(until([&] { return server().log().find(item + " moved") != std::string::npos; }, 100)) << server().log();
}

// The item card of a collected blueprint, and the minimap's blueprint
// marks and its button.
TEST_F(SeamsInWorld, ACollectedBlueprintShowsItsCardAndTheMinimapMarksAndOpensTheMap) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12 collected=`3`}").blueprints(15),
        u"Ann");
  if (HasFatalFailure()) return;
  firstPerson();
  ASSERT_TRUE(until([] { return blueprints.elms() == 4 && gui::minimap.shown; })) << blueprints.elms();
  object::blueprint* sound = nullptr;
  for (Int i = 0; i < blueprints.elms(); i++)
    if (blueprints.map[i].kind == 8) sound = &blueprints.map[i];
  ASSERT_TRUE(sound && sound->visible);

  // Its mark on the minimap: the visible blueprints the minimap asks for
  // hold it, at its place, with its kind's icon.
  auto marked = [&] {
    Memc<gui::minimapMarker> marks;
    if (gui::MinimapSeam.blueprints) gui::MinimapSeam.blueprints(marks);
    for (const gui::minimapMarker& m : marks)
      if (Dist(m.pos, Vec2(sound->pos().x, sound->pos().z)) < 0.01f && m.image == sound->minimapIcon()) return true;
    return false;
  };
  EXPECT_TRUE(marked()) << "marked while it shows";

  // Collected by a double click from a step short of it: its card shows.
  Vec at = sound->actorMatrix.pos;
  avatar::localPlayer()->pos(Vec(at.x, avatar::localPlayer()->pos().y, at.z - 1.7f));
  face(Vec2(0, 1));
  avatar::localPlayer()->pitch = -0.75f;
  frames(20);
  at = sound->actorMatrix.pos;
  IntVec2 p = onScreen(at);
  move(p.x, p.y), step();
  for (Int i = 0; i < 2; i++) button(true, p.x, p.y), step(), button(false, p.x, p.y), step();
  ASSERT_TRUE(server().waitLog("collected item " + std::to_string(sound->id))) << server().log();
  frames(5);
  EXPECT_EQ(gui::itemInfoWindow.item, sound->id);
  EXPECT_TRUE(gui::itemInfoWindow.isVisible()) << "the item's card";
  EXPECT_FALSE(marked()) << "collected: hidden, and no longer marked";
  gui::itemInfoWindow.close();
  frames(20);

  // The minimap's own button: the world map, to look (not to travel).
  ASSERT_TRUE(gui::minimap.open && gui::minimap.open->visible());
  clickAt(onScreen(*gui::minimap.open));
  EXPECT_TRUE(gui::worldMap.open);
  EXPECT_FALSE(gui::worldMap.travel);
  press('M');  // closed again
}

// A letter typed into a quest dialog's field is text: the player does not
// walk, and M does not open the map. The same keys walk and open it once
// the field lets go of the keyboard.
TEST_F(SeamsInWorld, LettersTypedIntoAQuestFieldNeitherWalkNorActAsWorldKeys) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  gui::worldMenu.selectStory();
  frames(10);
  ASSERT_TRUE(gui::questEditor.shownFlag && gui::questEditor.nameLine);
  clickAt(onScreen(*gui::questEditor.nameLine));
  ASSERT_EQ(GUI.kb, gui::questEditor.nameLine) << "the name field holds the keyboard";

  const Vec start = avatar::localPlayer()->pos();
  key('W', true);
  type("w");
  frames(10);
  key('W', false), step();
  press('M');
  EXPECT_LT(Dist(avatar::localPlayer()->pos(), start), 0.05f) << "typed, not walked";
  EXPECT_FALSE(gui::worldMap.open);
  EXPECT_TRUE(Equal(gui::questEditor.nameLine->text, "w")) << "the letter typed";

  // The field let go: the same keys walk.
  gui::questEditor.nameLine->deactivate();
  step();
  key('W', true);
  frames(10);
  key('W', false), step();
  EXPECT_GT(Dist(avatar::localPlayer()->pos(), start), 0.2f) << "walked";
}

// The notice of the zone the player enters shows for four seconds over the
// middle of the screen; a drop the build menu refuses meanwhile is still
// answered.
TEST_F(SeamsInWorld, TheZonesNoticeGivesWayToTheAnswerToADrop) {
  Int paint = FirstOf(18);
  ASSERT_GE(paint, 0);
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=10}"), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(gui::notice.showing);
  ASSERT_TRUE(std::string(Str8(gui::notice.text)()).starts_with("Entering ")) << Str8(gui::notice.text)();
  press(KeyCreateMode);
  frames(10);
  gui::buildMenuClass& menu = gui::buildMenu;
  clickAt(onScreen(menu.tabButtons[2]));
  ASSERT_EQ(menu.tab, 2);
  gui::iconRegion* icon = nullptr;
  for (Int i = 0; i < menu.icons.elms(); i++)
    if (menu.icons[i].item == paint) icon = &menu.icons[i];
  ASSERT_TRUE(icon);
  ASSERT_TRUE(gui::notice.showing) << "still the zone's";

  // A paint dropped on the plaza, where no block stands.
  dragTo(onScreen(icon->image), IntVec2(W / 2, H * 3 / 4));
  EXPECT_FALSE(menu.dragging);
  EXPECT_EQ(std::string(Str8(gui::notice.text)()), "You can only paint on structures.");
}

} // namespace
} // namespace ZR
