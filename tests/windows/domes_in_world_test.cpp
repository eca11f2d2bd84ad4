// Building in the own dome with the whole client in the world against the
// local world server, in create mode, the player's input as SDL events: a low-pass
// object's window turns its frequency, which the server hears only once the
// object is let go; a paint icon of the build menu dropped on a block paints
// it; a dome made by its typed name and Enter, and the dome manager's
// "goButton" takes the player back to it from afar, closing the manager (which
// ended the build menu's hint as it opened); a dome refused on the
// plaza and beside a teleportation device says where one may stand; the
// info window of another player's dome, which opens as the player walks
// in, leaves Enter to the chat line; and the dome's info window goes with
// the world when the server is lost.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/client/catalogue.h"
#include "game/client/dome_records.h"
#include "game/client/zone_manager.h"
#include "game/items/dome_object.h"
#include "game/items/dsp_world_object.h"
#include "game/items/gizmo.h"
#include "game/items/item_editors.h"
#include "game/items/sound_block.h"
#include "game/windows/build_menu.h"
#include "game/windows/build_tool_window.h"
#include "game/windows/chat_window.h"
#include "game/windows/dome_windows.h"
#include "game/windows/effect_windows.h"
#include "game/windows/item_info_window.h"
#include "game/windows/popup.h"
#include "game/windows/window_stack.h"
#include "game/windows/notice.h"
#include "game/windows/world_menu.h"
#include "game/windows/world_screen_seams.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "world_frame.h"
#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

constexpr Int LowPassItem = 654;
constexpr Byte KeyCreateMode = Byte(KB_F1 + 1);  // F2

using GameTest::Fields;
using GameTest::FirstOf;
using GameTest::OwnDome;
using GameTest::OwnItem;

// inner lies in outer (a rounding's slack).
Bool Within(const Rect& inner, const Rect& outer) {
  return inner.min.x >= outer.min.x - 0.002f && inner.max.x <= outer.max.x + 0.002f &&
         inner.min.y >= outer.min.y - 0.002f && inner.max.y <= outer.max.y + 0.002f;
}

// The player's position when the items were cleared; NaN x: not cleared.
Vec ClearedWhere(NAN, 0, 0);
void (*ClearItemsBefore)() = nullptr;

class DomesInWorld : public GameTest::InWorld {
 protected:
  // The world drawn under the GUI in the harness's frame, as the program's
  // display draws it: captured into a target and laid over the screen.
  void drawUnderGui() override {
    if (!worldShown_) return;
    bind();
    Renderer.captureBegin(nullptr);
    Renderer.render(GameRender);
    RenderTargetPtr world = Renderer.captureEnd();
    bind();
    if (world) world()->draw(Rect(-Display.w(), -Display.h(), Display.w(), Display.h()));
  }
  // The last frame's world and windows saved.
  void shotInWorld(CChar8* name) {
    worldShown_ = true;
    frame();
    worldShown_ = false;
    shot(name);
  }

  // The renderer made as the program's display makes it (the GUI's harness
  // draws no scene); meshes and materials an earlier test loaded on its own
  // display are loaded anew.
  void SetUp() override {
    GameTest::ForgetLoadedMeshes();
    ClearedWhere = Vec(NAN, 0, 0);
    ClearItemsBefore = nullptr;
    InWorld::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GameTest::StartSceneRenderer());
  }
  void release() override {
    ItemEditors.tool = 0;
    if (ClearItemsBefore) GameItems.clearItems = ClearItemsBefore;  // a test that stopped early
    ClearItemsBefore = nullptr;
    InWorld::release();
    GameTest::StopSceneRenderer();
  }

  IntVec2 onScreen(const Vec& at) {
    Vec2 screen;
    EXPECT_TRUE(PosToScreenActive(at, screen)) << "in view";
    IntVec2 p = pixel(screen);
    EXPECT_TRUE(p.x > 2 && p.y > 2 && p.x < W - 3 && p.y < H - 3) << p.x << ", " << p.y;
    return p;
  }
  IntVec2 onScreen(const GuiObj& o) { return pixel(o.screenRect().center()); }
  void clickAt(const IntVec2& p) {
    move(p.x, p.y), step();
    button(true, p.x, p.y), step();
    button(false, p.x, p.y), step();
  }
  // The world loaded anew with the local player standing at (x, z).
  static Bool Arrived(const Vec& at) {
    avatar::player* p = avatar::localPlayer();
    return !backgroundLoader.thread.created() && !backgroundLoader.phase && p &&
           Dist(Vec(p->pos().x, 0, p->pos().z), Vec(at.x, 0, at.z)) < 2;
  }
  void goTo(const Vec& at) {
    gui::Teleport(at);
    ASSERT_TRUE(until([&] { return Arrived(at); }, 600)) << server().log();
  }
  // The value the server logged after "what", read as a number; NaN: none.
  Flt loggedAfter(const std::string& what) {
    std::string log = server().log();
    size_t at = log.find(what);
    return at == std::string::npos ? NAN : std::strtof(log.c_str() + at + what.size(), nullptr);
  }

  Bool worldShown_ = false;
};

TEST_F(DomesInWorld, ALowPassObjectsFrequencyTurnedInItsWindowIsSentWhenItIsLetGo) {
  enter(ServerOptions()
            .openSignup()
            .item("7," + std::to_string(LowPassItem) + "," + Fields(OwnItem) + ",0.5,0.25,0.5,0.5,0,0")
            .dome("Ann," + Fields(OwnDome) + ",Ann's home"),
        u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return dspWorldObjects.elms() == 1 && OwnDomeKnown(); })) << server().log();
  dspWorldObject* dsp = &static_cast<dspWorldObject&>(dspWorldObjects[0]);
  ASSERT_EQ(dsp->effectType, 1) << "a low-pass filter";
  std::string item = "item " + std::to_string(dsp->netItem::id.gameID);

  press(KeyCreateMode);
  ASSERT_EQ(gui::worldMenu.mode, 1);
  frames(10);
  clickAt(onScreen(dsp->pos()));
  ASSERT_TRUE(server().waitLog("edit lock of " + item + " granted")) << server().log();
  ASSERT_TRUE(until([&] { return dspEditor.selected() == dsp; }, 100));

  // The tool's "config" opens the window of its effect type, with the
  // object's frequency on its knob.
  ASSERT_TRUE(gui::buildToolWindow.isOpen);
  clickAt(onScreen(*gui::buildToolWindow.configButton));
  gui::effectWindow& window = gui::effectWindows[1];
  ASSERT_TRUE(until([&] { return window.isVisible(); }, 40));
  gui::parts::knob& frequency = window.knobs[1];
  EXPECT_NEAR(frequency.value, 0.25f, 0.01f);

  // Dragged sideways by a quarter of a screen unit: a quarter of its range
  // more, set on the object at once, but nothing is sent while it is held.
  IntVec2 at = onScreen(frequency);
  Int quarter = Int(0.25f * W / (2 * Display.w()) + 0.5f);
  dragTo(at, IntVec2(at.x + quarter, at.y));
  EXPECT_NEAR(frequency.value, 0.5f, 0.02f);
  EXPECT_EQ(dsp->parameters[0], frequency.value);
  EXPECT_TRUE(dspEditor.changed);
  frames(20);
  EXPECT_EQ(dspEditor.selected(), dsp) << "still edited";
  EXPECT_EQ(server().log().find(item + " parameters"), std::string::npos) << "sent while selected";
  shotInWorld("EffectWindowInWorld");

  // Escape lets it go: the window closes and the server hears the new
  // frequency once the lock is back.
  press(KB_ESC);
  EXPECT_EQ(dspEditor.selected(), nullptr);
  ASSERT_TRUE(server().waitLog(item + " parameters")) << server().log();
  EXPECT_NEAR(loggedAfter(item + " parameters "), frequency.value, 0.001f);
  EXPECT_TRUE(server().waitLog("edit lock of " + item + " released")) << server().log();
  frames(20);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(gui::buildToolWindow.isOpen);
}

TEST_F(DomesInWorld, APaintIconDroppedOnABlockInTheOwnDomePaintsIt) {
  Int paint = FirstOf(18);
  ASSERT_GE(paint, 0);
  // From level 10 the build menu has its paint tab; the new account holds
  // every item.
  object::soundBlock* target = enterWithABlockInTheOwnDome(10);
  ASSERT_TRUE(target);
  std::string item = "item " + std::to_string(target->netItem::id.gameID);
  gui::buildMenuClass& menu = gui::buildMenu;
  ASSERT_TRUE(menu.created);
  ASSERT_TRUE(menu.tabButtons[2].visible()) << "the paint tab";
  clickAt(onScreen(menu.tabButtons[2]));
  ASSERT_EQ(menu.tab, 2);
  gui::iconRegion* icon = nullptr;
  for (Int i = 0; i < menu.icons.elms(); i++)
    if (menu.icons[i].item == paint) icon = &menu.icons[i];
  ASSERT_TRUE(icon);
  ASSERT_TRUE(icon->image.visibleFull());
  // The zone's notice over the middle of the screen would take the drop.
  ASSERT_TRUE(until([] { return !gui::notice.showing; }, 200));

  // Dragged from its icon onto the block.
  dragTo(onScreen(icon->image), onScreen(target->pos()));
  EXPECT_FALSE(menu.dragging);
  ASSERT_TRUE(server().waitLog(item + " painted with catalogue item " + std::to_string(paint))) << server().log();
  EXPECT_EQ(server().log().find("closed"), std::string::npos) << server().log();
  UID paint_id;
  const Material* wanted = Materials.get(catalogue::assetID(paint_id, paint), nullptr, false);
  ASSERT_TRUE(wanted);
  EXPECT_EQ(target->glowMaterial.color, wanted->color) << "the block wears the paint";
}

TEST_F(DomesInWorld, ADomeMadeByItsTypedNameIsWhereGoTakesThePlayer) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  // A site the dome rules allow: in a zone that takes domes, away from
  // every zone's teleportation device; the player goes there as a teleport
  // takes it (the world loaded around it).
  Vec site;
  Bool found = false;
  for (Int r = 8; r <= 56 && !found; r += 2)
    for (Int a = 0; a < 32 && !found; a++) {
      Vec at = ContentTool::WorldSpawn + Vec(r * Cos(a * PI2 / 32), 0, r * Sin(a * PI2 / 32));
      Int zone = zoneManager.zoneAt(at.x, at.z);
      if (zone == 0 || zone == 1 || zone == 3 || zone == 4 || zone == 6) continue;
      Bool clear = true;
      for (Int z = 0; z < zoneManager.zones.elms(); z++)
        if (zoneManager.zones[z].position != Vec(0, 0, 0) && Dist(zoneManager.zones[z].position, at) < 18) clear = false;
      if (clear) site = at, found = true;
    }
  ASSERT_TRUE(found);
  Int zone = zoneManager.zoneAt(site.x, site.z);
  goTo(site);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return zoneManager.current == zone; }, 100)) << zoneManager.current << " for " << zone;

  // The build menu's "Dome Manager", then its "createButton" (the server
  // told of three unused domes).
  press(KeyCreateMode);
  frames(10);
  ASSERT_TRUE(gui::buildMenu.domeManagerButton && gui::buildMenu.domeManagerButton->visible());
  // The build menu's hint says where to build and points to the manager;
  // it ends as the manager opens, instead of running across its text.
  EXPECT_TRUE(gui::notice.showing && gui::notice.kind == gui::noticeClass::Hint);
  clickAt(onScreen(*gui::buildMenu.domeManagerButton));
  gui::domeManagerClass& manager = gui::domeManager;
  ASSERT_TRUE(until([&] { return manager.isVisible() && manager.createButton->visible(); }, 40));
  EXPECT_FALSE(gui::notice.showing);
  clickAt(onScreen(*manager.createButton));
  ASSERT_TRUE(until([] { return gui::createDomeWindow.isVisible(); }, 20));
  EXPECT_FALSE(manager.isVisible());

  // The window says the rule and counts what is typed: four characters
  // are too few (no button), seven make a name.
  gui::createDomeWindowClass& naming = gui::createDomeWindow;
  ASSERT_TRUE(naming.rule.visible());
  EXPECT_EQ(std::string(Str8(naming.rule.text)()), "A name of 5 to 16 characters (0 typed).");
  EXPECT_TRUE(Within(naming.rule.screenRect(), naming.window->clientScreenRect()));
  typeLine("Harb");
  EXPECT_EQ(std::string(Str8(naming.rule.text)()), "A name of 5 to 16 characters (4 typed).");
  EXPECT_FALSE(naming.button->visible());
  shotInWorld("DomeNameWindowInWorld");
  for (Int i = 0; i < 4; i++) press(KB_BACK);

  // The name typed; Enter creates it, and the manager shows it.
  typeLine("Harbour");
  EXPECT_EQ(std::string(Str8(naming.rule.text)()), "A name of 5 to 16 characters: Enter creates the dome.");
  EXPECT_TRUE(gui::createDomeWindow.button->visible());
  press(KB_ENTER);
  ASSERT_TRUE(server().waitLog("(\"Harbour\" of \"Ann\") placed")) << server().log();
  ASSERT_TRUE(until([&] {
    return domes.elms() == 1 && manager.isVisible() && manager.list.elms() == 1 && manager.goButton->visible();
  }, 200)) << server().log();
  const domeRecord* made = manager.current();
  ASSERT_TRUE(made);
  EXPECT_EQ(std::string(Str8(made->name)()), "Harbour");
  Vec dome = made->position;
  EXPECT_LT(Dist(Vec(dome.x, 0, dome.z), Vec(site.x, 0, site.z)), 0.5f);
  EXPECT_TRUE(until([] { return !gui::createDomeWindow.isVisible(); }, 20)) << "faded out";
  shotInWorld("DomeManagerInWorld");

  // Back at the spawn, "goButton": the items cleared where the player
  // stood, then the world loaded around the dome with the player at it.
  goTo(ContentTool::WorldSpawn);
  if (HasFatalFailure()) return;
  ClearItemsBefore = GameItems.clearItems;
  GameItems.clearItems = [] {
    Vec at;
    if (GameAvatars.localPlayer && GameAvatars.localPlayer(at)) ClearedWhere = at;
    if (ClearItemsBefore) ClearItemsBefore();
  };
  clickAt(onScreen(*manager.goButton));
  ASSERT_TRUE(until([&] { return Arrived(dome); }, 600)) << server().log();
  // The manager closed as the player went: he arrives to see the dome.
  frames(30);
  EXPECT_FALSE(manager.isVisible());
  shotInWorld("DomeManagerGoneAfterGoInWorld");
  EXPECT_FALSE(std::isnan(ClearedWhere.x)) << "the items were cleared";
  EXPECT_LT(Dist(Vec(ClearedWhere.x, 0, ClearedWhere.z), Vec(ContentTool::WorldSpawn.x, 0, ContentTool::WorldSpawn.z)), 2)
      << "before the player went";
}

// The refusals say where a dome may stand, from the zones the world holds.
// On the plaza: every zone but the four that refuse a dome (named as the
// zone files name them), the nearest that take one by their devices, and
// both distances; the popup grows to hold it all, its button under the
// text. Beside a device: how far it stands and how far it must.
TEST_F(DomesInWorld, ARefusedDomeSaysWhereADomeMayStand) {
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return zoneManager.current == 1; }, 100)) << "on the plaza";
  press(KeyCreateMode);
  frames(10);
  gui::domeManagerClass& manager = gui::domeManager;
  clickAt(onScreen(*gui::buildMenu.domeManagerButton));
  ASSERT_TRUE(until([&] { return manager.isVisible() && manager.createButton->visible(); }, 40));
  gui::popup& warning = gui::popups::warning;
  auto refusal = [&] {
    clickAt(onScreen(*manager.createButton));
    EXPECT_TRUE(until([&] { return warning.window->visible(); }, 40));
    return std::string(Str8(warning.header->text)()) + ": " + std::string(Str8(warning.message->text)());
  };
  auto name = [](Int z) { return std::string(Str8(zoneManager.zones[z].name)()); };
  std::string said = refusal();
  EXPECT_EQ(said.find("Incompatible zone: You cannot create a dome in " + name(1) + ". Domes stand in any zone but " +
                      name(1) + ", " + name(3) + ", " + name(4) + " and " + name(6) + " (the nearest: "),
            0u)
      << said;
  EXPECT_NE(said.find("17 units or more from a zone's teleportation device and 26 from another dome."),
            std::string::npos)
      << said;
  // The nearest zone that takes a dome, by its device, is named first.
  Vec me = avatar::localPlayer()->pos();
  Int nearest = 0;
  for (Int z = 2; z < zoneManager.zones.elms(); z++)
    if (!gui::DomeZoneRefused(z) && zoneManager.zones[z].position != Vec(0, 0, 0) &&
        (!nearest || Dist(zoneManager.zones[z].position, me) < Dist(zoneManager.zones[nearest].position, me)))
      nearest = z;
  ASSERT_NE(nearest, 0);
  EXPECT_NE(said.find("(the nearest: " + name(nearest)), std::string::npos) << said;
  // All of it shows: the text fits its room, the button stands under it
  // inside the popup.
  frames(20);
  const TextStyle* style = warning.message->textStyle();
  ASSERT_TRUE(style);
  Rect text = warning.message->screenRect(), ok = warning.right->screenRect();
  Int lines = style->textLines(warning.message->text(), text.w(), warning.message->autoLine);
  EXPECT_GT(lines, 2) << "longer than the popup's file holds";
  EXPECT_LE(lines * style->size.y * style->lineSpacing, text.h() + 0.002f);
  EXPECT_LE(ok.max.y, text.min.y + 0.002f);
  EXPECT_TRUE(Within(ok, warning.window->clientScreenRect()));
  shotInWorld("DomeRefusedOnThePlaza");
  clickAt(onScreen(*warning.right));
  ASSERT_TRUE(until([&] { return !warning.window->visible(); }, 40));

  // Five and a half units from the nearest allowed zone's device: the
  // avatar lands on the ground's slope, which may shift its feet by a few
  // hundredths, and the refusal says whole units.
  goTo(zoneManager.zones[nearest].position + Vec(5.5f, 0, 0));
  if (HasFatalFailure()) return;
  frames(10);
  if (!manager.isVisible()) clickAt(onScreen(*gui::buildMenu.domeManagerButton));
  ASSERT_TRUE(until([&] { return manager.isVisible() && manager.createButton->visible(); }, 40));
  said = refusal();
  EXPECT_EQ(said, "Too close: You are too close to a teleportation device: it stands 5 units away, and a dome "
                  "stands 17 units or more from one.")
      << "in zone " << zoneManager.current;
  shotInWorld("DomeRefusedBesideADevice");
}

// Another player's dome walked into: its info window opens by itself and
// takes no keyboard from the world. Enter opens the chat line, where a
// line is typed and sent, and nothing is liked; the like is given by
// clicking Like.
TEST_F(DomesInWorld, EnterInAnotherPlayersDomeOpensTheChatLineAndLikesNothing) {
  const Vec dome = ContentTool::WorldSpawn + Vec(0, 0, 24);  // straight ahead, out of the window's reach
  enter(ServerOptions()
            .accounts("account={name=Ann password=pw avatar=Ann level=12}\naccount={name=Bea password=pw}")
            .dome("Bea," + Fields(dome) + ",Bea's dome"),
        u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return domes.elms() == 1 && domeRecords.elms() == 1 && domeRecords[0].creator.length(); },
                    200))
      << server().log();
  const std::string liked = "dome " + std::to_string(domeRecords[0].id.gameID) + " liked";
  gui::domeInfoWindowClass& info = gui::domeInfoWindow;
  ASSERT_FALSE(info.isVisible()) << "at the spawn, out of the dome's reach";
  TextLine* line = gui::chatWindow.message;
  ASSERT_TRUE(line && gui::chatWindow.isVisible());

  // W held walks the player in; the window fades in on the way.
  face(Vec2(0, 1));
  key('W', true);
  const Bool inside = until([&] { return info.isVisible(); }, 400);
  key('W', false);
  ASSERT_TRUE(inside) << "walked to " << avatar::localPlayer()->pos().z - ContentTool::WorldSpawn.z;
  ASSERT_TRUE(until([&] { return info.window->fadeState == WindowFadeState::None; }, 40));
  ASSERT_TRUE(info.likeButton->enabledFull()) << "a dome the player may like";
  EXPECT_FALSE(info.window->contains(GUI.kb)) << "the window took the keyboard";

  press(KB_ENTER);
  EXPECT_TRUE(line->focused());
  EXPECT_TRUE(playerInput.typing);
  typeLine("hello");
  EXPECT_EQ(std::string(Str8(line->text)()), "hello");
  shotInWorld("ChatLineOpenInAnotherPlayersDome");
  press(KB_ENTER);
  // The link keeps its order: a like sent with the first Enter would be
  // in the log before the line.
  ASSERT_TRUE(server().waitLog("\"hello\"")) << server().log();
  EXPECT_EQ(server().log().find(liked), std::string::npos) << server().log();
  EXPECT_TRUE(info.likeButton->enabledFull());

  // Like, clicked.
  clickAt(onScreen(*info.likeButton));
  EXPECT_TRUE(server().waitLog(liked)) << server().log();
}

// The link lost and the player in again: each dome is known once, as at
// the first entry. The records of a stay go with it; kept, the dome list
// of the next entry would add the own dome a second time.
TEST_F(DomesInWorld, AnotherEntryKnowsEachDomeOnce) {
  enter(ServerOptions()
            .accounts("account={name=Ann password=pw avatar=Ann level=12}\naccount={name=Bea password=pw}")
            .dome("Ann," + Fields(OwnDome) + ",Ann's home")
            .dome("Bea,156,3,128,Bea's dome"),
        u"Ann");
  if (HasFatalFailure()) return;
  auto known = [] {
    Int own = 0;
    for (Int i = 0; i < domeRecords.elms(); i++) {
      own += domeRecords[i].own;
      for (Int k = 0; k < i; k++)
        if (domeRecords[k].id == domeRecords[i].id) return "dome " + std::to_string(domeRecords[i].id.gameID) + " twice";
    }
    return std::to_string(domeRecords.elms()) + " domes, " + std::to_string(own) + " own";
  };
  ASSERT_TRUE(until([&] { return known() == "2 domes, 1 own"; }, 200)) << known();

  netClient.connection.disconnect();
  ASSERT_TRUE(until([] { return CurrentState == &loginState; }, 200));
  EXPECT_EQ(domeRecords.elms(), 0) << "gone with the stay";
  ASSERT_TRUE(until([] { return netClient.state() == netClientClass::AwaitLogin; }));
  netClient.login(u"Ann", u"pw");
  ASSERT_TRUE(until([] {
    return CurrentState == &gameState && !backgroundLoader.thread.created() && !backgroundLoader.phase &&
           avatar::localPlayer();
  }));
  ASSERT_TRUE(until([&] { return known() == "2 domes, 1 own"; }, 200)) << known();
  frames(20);
  EXPECT_EQ(known(), "2 domes, 1 own");
}

// The server lost while the dome's info window (and an item's) shows: the
// game goes back to the login screen, and no window of the world stays on
// it; the popup that says why does.
TEST_F(DomesInWorld, TheWorldsWindowsCloseWhenTheServerIsLost) {
  enter(ServerOptions()
            .accounts("account={name=Ann password=pw avatar=Ann level=12}")
            .dome("Ann," + Fields(OwnDome) + ",Ann's home"),
        u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([] { return gui::domeInfoWindow.isVisible() && OwnDomeKnown(); }, 200)) << server().log();
  gui::itemInfoWindow.showItem(300);
  frames(20);
  ASSERT_TRUE(gui::itemInfoWindow.isVisible());
  shotInWorld("WorldWindowsBeforeTheServerIsLost");

  server().stop();
  ASSERT_TRUE(until([] { return CurrentState == &loginState; }, 400));
  frames(40);
  EXPECT_FALSE(gui::domeInfoWindow.isVisible());
  EXPECT_FALSE(gui::itemInfoWindow.isVisible());
  for (Int list : {gui::windowStack::MainList, gui::windowStack::DialogueList})
    for (Int i = 0; i < gui::windowStack::list(list).elms(); i++) {
      const Window* w = static_cast<const Window*>(gui::windowStack::list(list)[i]->window);
      Bool popup = false;
      for (const gui::popup* p : gui::popups::all) popup |= p->window == w;
      EXPECT_TRUE(popup && w->visible()) << "a window of the world stays in list " << list;
    }
  EXPECT_TRUE(gui::popup::anyOpen()) << "the popup says why";
  // What the login screen shows: the popup and the login screen's own.
  background = Color(255, 255, 255, 255);
  frame();
  shot("LoginScreenAfterTheServerWasLost");
  EXPECT_FALSE(gui::domeInfoWindow.window->visible());
}

} // namespace
} // namespace ZR
