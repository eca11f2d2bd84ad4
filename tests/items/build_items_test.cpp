// The building items on a real world and real physics: the drag of a held
// item, the domes and the blueprints. The world is one loaded area whose
// terrain lies at height 3; physics is stepped by the test.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/client/asset_ids.h"
#include "game/client/catalogue.h"
#include "game/client/dome_records.h"
#include "game/client/game_hooks.h"
#include "game/client/game_start.h"
#include "game/client/net_handlers.h"
#include "game/client/net_records.h"
#include "game/client/player_input.h"
#include "game/items/blueprint_object.h"
#include "game/items/dome_object.h"
#include "game/items/item_grab.h"
#include "game/items/items_wiring.h"
#include "game/items/new_item_list.h"
#include "game/items/world/world_classes.h"
#include "image/image.h"
#include "tools/material/material_writer.h"
#include "tools/world/world_writer.h"
#include "world/game/game_fixture.h"
#include "world/game/world.h"
#include "world/physics/grab.h"

namespace ZR {
namespace {

// Runs held items, domes and blueprints through the GameItems hooks in a small real world. The
// fixture writes the templates and a single area, wires the hooks, and replaces the window
// callbacks with lambdas that log into Shown and Notified. Tests spawn objects through
// GameItems.createObject or drag a box through itemGrab, then read back positions, colours, flags
// and the logs. The catalogue, dome records, visibility flags and logs are global, so every test
// depends on SetUp and TearDown resetting them.
constexpr Flt Ground = 3;

std::vector<std::string> Shown;  // what the windows' seams were asked to show
// Whole records are kept, so a test can check the title, text, icon and kind of a notification
// separately.
std::vector<notificationRecord> Notified;
std::string Text(const Str& s) { return ToUtf8(s)(); }

// SetUp works in dependency order: object types and catalogue, then the content files, then the
// world, the item hooks and the object classes, and last the wait for the area. TearDown removes
// the items while their hooks and the world still exist.
class BuildItems : public WorldTest::GameObjects {
 protected:
  // Tells TearDown how far to undo the catalogue: if this fixture built it, both lists are
  // emptied; if it was there before, only the collected flags are reset.
  Bool builtCatalogue = false;

  void SetUp() override {
    GameObjects::SetUp();
    RegisterObjTypes();
    builtCatalogue = !catalogue::count();
    if (builtCatalogue) {
      catalogue::build();
      catalogue::buildCategories();
    }
    // Another test may have left items collected in a catalogue it built.
    for (Int i = 0; i < catalogue::count(); i++) catalogue::setCollected(i, false);
    // The dome template (a box shell, 4 units high), its material, the
    // blueprint template and the minimap's four icons.
    MaterialSource shell;
    shell.color = Vec4(0.3f, 0.5f, 0.5f, 1);
    write(WorldTest::IdName(assetIds::domeMaterial()), MaterialFile(shell));
    TypedTemplate(assetIds::domeTemplate(), assetIds::objDomeType(), Vec(2));
    TypedTemplate(BlueprintTemplate(), assetIds::objBlueprintType, Vec(0.25f));
    for (Int i = 0; i < 4; i++) {
      Image icon;
      // One texel is enough, since the tests compare which image a blueprint returns and not its
      // pixels.
      ASSERT_TRUE(icon.createTry(1, 1, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1));
      File f;
      ASSERT_TRUE(f.writeTry(WorldTest::IdName(assetIds::blueprintIcon(i))()));
      ASSERT_TRUE(icon.save(f));
    }

    // Area (0, 0): x and z 0..32, its terrain flat at Ground.
    Game::Area::Data area;
    area.heightImage.create(3, 3, 1, ImageType::F32, ImageMode::Soft, 1);
    // Nine equal samples in a 3 x 3 grid make the area flat; i = 5, for example, is column 2, row
    // 1.
    for (Int i = 0; i < 9; i++) area.heightImage.floatColor(i % 3, i / 3, Vec4(Ground, 0, 0, 1));
    ASSERT_TRUE(WriteWorldFolder(u"w", 32, {{IntVec2(0, 0), &area}}));
    ASSERT_TRUE(World.NewTry(u"w"));
    WireGameItems();
    // The classes are registered before the test waits for the area.
    GameItems.registerClasses(true);
    // The wait centres on (16, 16), the middle of the area, so the terrain is present before a
    // test drags or drops anything onto it.
    ASSERT_TRUE(WaitForArea(IntVec2(0, 0), Vec2(16, 16)));

    // Emptied after the world has loaded, so that the exact comparisons of Shown and Notified see
    // only what the test itself causes.
    Shown.clear();
    Notified.clear();
    GameWindows.notice = [](const Str& text) { Shown.push_back("notice " + Text(text)); };
    GameWindows.itemInfoShow = [](Int item) { Shown.push_back("info " + std::to_string(item)); };
    GameWindows.buildMenuRefreshItems = [] { Shown.push_back("build menu"); };
    GameWindows.notification = [](const notificationRecord& n) { Notified.push_back(n); };
    // A blueprint of a kind that is switched off is hidden at its next update, so all kinds start
    // switched on and TearDown switches them off again.
    for (Bool& on : blueprintKindVisible) on = true;
  }
  void TearDown() override {
    // Domes and blueprints go first, while the world and the hooks that clear them are still in
    // place. Unwiring before the clearNetworked call would leave that call without its handler.
    clearBuildItems();
    GameCall(GameItems.clearNetworked);
    clearWorldClasses();
    UnwireGameItems();
    // A default hook object drops the logging lambdas, so later tests do not write into Shown or
    // Notified.
    GameWindows = GameWindowsHook();
    World.del(true);
    World.objClasses.del();
    if (builtCatalogue) {
      catalogue::items.clear();
      catalogueCategories::list.clear();
    } else {
      for (Int i = 0; i < catalogue::count(); i++) catalogue::setCollected(i, false);
    }
    domeRecords.clear();
    editMode = 0;
    for (Bool& on : blueprintKindVisible) on = false;
    // The global drag is replaced by a fresh one, so no target or offset is carried into the next
    // test.
    ItemGrab = itemGrab();
    ObjType.del();
    GameObjects::TearDown();
  }

  static UID BlueprintTemplate() { return assetIds::contentId("test/blueprint"); }

  // A template of that object type over a box of the half size.
  void TypedTemplate(const UID& id, const UID& type, const Vec& half) {
    // The mesh and body ids are the template's id with 1 and 2 added to its last word. One id
    // therefore stands for three files, and the two ids after it must not be used by another
    // template.
    UID mesh(id.i[0], id.i[1], id.i[2], id.i[3] + 1), body(id.i[0], id.i[1], id.i[2], id.i[3] + 2);
    writeMesh(WorldTest::IdName(mesh), Box(-half, half));
    writeBody(WorldTest::IdName(body), Box(-half, half));
    Object o;
    o.flags = Object::OwnScale | Object::OwnMesh | Object::OwnPhys | Object::OwnAlign | Object::OwnType;
    o.align = 0;
    o.type = type;
    // The mesh and body files were written above because require looks them up by name.
    o.mesh.require(WorldTest::IdName(mesh));
    o.phys.require(WorldTest::IdName(body));
    writeObject(WorldTest::IdName(id), o);
  }

  // A dome as the server spawns one.
  static object::dome* Dome(UInt game_id, const Vec& pos) {
    // The spawn parameters carry the identity: netID becomes the dome's gameID, and netPosX and
    // netPosY its grid position, which a later test reads back as 2 and -3.
    Object t;
    addTemplateParam(t, "netID", ParamType::Int).value.i = Int(game_id);
    addTemplateParam(t, "netPosX", ParamType::Int).value.i = 2;
    addTemplateParam(t, "netPosY", ParamType::Int).value.i = -3;
    t.sortParams();
    Matrix m;
    m.setPos(pos);
    if (!GameItems.createObject(t, assetIds::domeTemplate(), m)) return nullptr;
    return findDome(game_id);
  }

  // A blueprint of the world data; fixed_pos -1: no "fixedPos".
  static object::blueprint* Blueprint(Int item, const Vec& pos, Int fixed_pos = -1, Int game_id = 0) {
    Object t;
    addTemplateParam(t, "ID", ParamType::Int).value.i = item;
    if (fixed_pos >= 0) addTemplateParam(t, "fixedPos", ParamType::Bool).value.b = fixed_pos != 0;
    addTemplateParam(t, "gameID", ParamType::Int).value.i = game_id;
    t.sortParams();
    Matrix m;
    m.setPos(pos);
    // The new blueprint is found by position: it must be the one element added, at the old end of
    // the list. If the count did not grow by exactly one, the result is null and the caller's
    // ASSERT_NE stops the test.
    Int before = blueprints.elms();
    if (!GameItems.createObject(t, BlueprintTemplate(), m) || blueprints.elms() != before + 1) return nullptr;
    return &static_cast<object::blueprint&>(blueprints[before]);
  }
};

/******************************************************************************/
// The drag

// A held item: a kinematic box (as a placed item's actor is) at pos.
struct Held {
  Actor actor;
  Grab grab;
  itemGrab drag;
  explicit Held(const Vec& pos) {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow. The box reaches 0.25 to each side, so the actor's position is its centre.
    EXPECT_TRUE(actor.createTry(Box(pos - Vec(0.25f), pos + Vec(0.25f)), 1, nullptr, true));
    drag.grab(grab, actor, Vec(0, 0, 0), 1);
  }
  itemGrab::Step move(Int kind, Int tool, const Vec2& mouse, Bool snap = false, Flt heading = 0) {
    itemDrag in;
    in.mouse = mouse / itemGrab::Speed;  // one second of frame time moves by mouse
    in.heading = heading;
    in.tool = tool;
    in.snap = snap;
    in.frameTime = 1;
    return drag.mouseMove(grab, kind, in);
  }
};

TEST_F(BuildItems, AGrabHangsTheItemOnAKinematicBallAndStartsAtTheItem) {
  Held h(Vec(10, 5, 10));
  EXPECT_EQ(h.grab.target, &h.actor);
  ASSERT_TRUE(h.grab.actor.actor);
  EXPECT_TRUE(h.grab.actor.kinematic());
  // The cube of the radius 0.1 is 0.001, which gives a mass of about 0.419.
  EXPECT_NEAR(h.grab.actor.mass(), 100 * 4.0f / 3 * PI * 0.001f, 1e-3f) << "radius 0.1, density 100";
  // The target starts at the item's own position, because later moves add to the target and not to
  // the actor's position.
  EXPECT_EQ(h.drag.target, Vec(10, 5, 10));
  EXPECT_EQ(h.drag.offset, Vec(0, 0, 0));
  EXPECT_EQ(h.drag.startMatrix.pos, Vec(10, 5, 10));
}

// Tool 1 moves in the plane turned by the heading, tool 2 vertically; a
// sound block with snap on lands on the quarter grid, half away from zero.
TEST_F(BuildItems, DraggingSnapsOnlySoundBlocks) {
  struct Case {
    const char* name;
    Int kind;
    Bool snap;
    Vec start;
    Int tool;
    Vec2 mouse;
    Flt heading;
    Vec expected;
  } cases[] = {
      {"block snapped up", itemGrab::SoundBlock, true, Vec(0, 5, 10), 1, Vec2(1.13f, 0), 0, Vec(1.25f, 5, 10)},
      {"block snapped down", itemGrab::SoundBlock, true, Vec(0, 5, 10), 1, Vec2(-1.13f, 0), 0, Vec(-1.25f, 5, 10)},
      {"block unsnapped", itemGrab::SoundBlock, false, Vec(0, 5, 10), 1, Vec2(1.13f, 0), 0, Vec(1.13f, 5, 10)},
      {"ball never snapped", itemGrab::SoundBall, true, Vec(0, 5, 10), 1, Vec2(1.13f, 0), 0, Vec(1.13f, 5, 10)},
      {"DSP object never snapped", itemGrab::Dsp, true, Vec(0, 5, 10), 1, Vec2(1.13f, 0), 0, Vec(1.13f, 5, 10)},
      {"heading turns the plane", itemGrab::SoundBall, false, Vec(10, 5, 10), 1, Vec2(1, 0), PI_2, Vec(10, 5, 11)},
      {"forward is +z", itemGrab::SoundBall, false, Vec(10, 5, 10), 1, Vec2(0, 2), 0, Vec(10, 5, 12)},
      {"vertical", itemGrab::SoundBall, false, Vec(10, 5, 10), 2, Vec2(0, 1.5f), 0, Vec(10, 6.5f, 10)},
  };
  // With snapping, 1.13 is 4.52 quarters, which rounds to 5 and gives 1.25; the negative case
  // mirrors it to -1.25. Those rows start at x = 0, so the result is the same whether read as a
  // movement or a position. A heading of PI_2 turns a sideways mouse movement into +z, taking z
  // from 10 to 11.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Held h(c.start);
    EXPECT_EQ(h.move(c.kind, c.tool, c.mouse, c.snap, c.heading), itemGrab::Moved);
    // The position is read after a tenth of a second of physics, so a placement that the
    // simulation did not keep would fail here.
    Run(0.1f);
    Vec at = h.actor.pos();
    EXPECT_NEAR(at.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(at.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(at.z, c.expected.z, 1e-4f);
  }
}

TEST_F(BuildItems, RotationToolsAndAStillMouseMoveNothing) {
  // One item takes all three calls, so movement leaking from any of them would show in the final
  // position. The target is checked too, since a change there would surface only at the next
  // successful drag.
  Held h(Vec(10, 5, 10));
  EXPECT_EQ(h.move(itemGrab::SoundBlock, 3, Vec2(1, 1)), itemGrab::Still);
  EXPECT_EQ(h.move(itemGrab::SoundBlock, 4, Vec2(1, 1)), itemGrab::Still);
  EXPECT_EQ(h.move(itemGrab::SoundBlock, 1, Vec2(0, 0)), itemGrab::Still);
  EXPECT_EQ(h.actor.pos(), Vec(10, 5, 10));
  EXPECT_EQ(h.drag.target, Vec(10, 5, 10));
}

TEST_F(BuildItems, DraggingIntoTheGroundLiftsTheItemToTheTerrain) {
  Held into(Vec(10, 5, 10));
  // The drag asks for 5 - 4 = 1, which is below the terrain, and the item ends at 3. It is the
  // item's centre that is set to the terrain height, not the bottom of its box.
  into.move(itemGrab::SoundBlock, 2, Vec2(0, -4));
  Run(0.1f);
  EXPECT_NEAR(into.actor.pos().y, Ground, 1e-4f);
  Held above(Vec(12, 5, 10));
  // Here 5 - 1 = 4 is above the terrain, so the height stays as dragged.
  above.move(itemGrab::SoundBlock, 2, Vec2(0, -1));
  Run(0.1f);
  EXPECT_NEAR(above.actor.pos().y, 4, 1e-4f);
}

TEST_F(BuildItems, ADragNearAnotherPlayersDomeIsRefusedWithTheNotice) {
  // No dome record exists for id 5, so this dome counts as another player's.
  object::dome* dome = Dome(5, Vec(25, 5, 10));
  ASSERT_NE(dome, nullptr);
  Held h(Vec(10, 5, 10));
  EXPECT_EQ(h.move(itemGrab::SoundBall, 1, Vec2(2.1f, 0)), itemGrab::Refused) << "12.9 units from the dome";
  Run(0.1f);
  EXPECT_EQ(h.actor.pos(), Vec(10, 5, 10)) << "the item does not follow";
  // A refused move still adds to the target: 10 + 2.1 = 12.1, although the actor stays at 10.
  EXPECT_NEAR(h.drag.target.x, 12.1f, 1e-4f) << "the target keeps the movement";
  EXPECT_EQ(Shown, std::vector<std::string>{"notice this dome is not yours"});

  // The same dome made the player's own: the drag goes on from the target.
  netID id;
  // The dome is found by gameID; the grid position is not filled in.
  id.gameID = 5;
  GameItems.setDomeOwned(id);
  EXPECT_EQ(h.move(itemGrab::SoundBall, 1, Vec2(0.1f, 0)), itemGrab::Moved);
  // The move continues from the kept target, 12.1 + 0.1 = 12.2, and not from the actor's 10. The
  // position is read without stepping physics, so the move itself must have placed the actor.
  EXPECT_NEAR(h.actor.pos().x, 12.2f, 1e-4f);
  EXPECT_EQ(Shown.size(), 1u);
}

/******************************************************************************/
// The new-item list

TEST_F(BuildItems, NewItemKeysStartAtZeroAndAnAnswerFindsItsItemOnce) {
  newItemListClass list;  // as at start-up
  netID first, second;
  // The list writes a temporary key into the netID and keeps hold of that same object, so that the
  // server's answer can later overwrite it in place. An entry must therefore be forgotten before
  // its netID is destroyed.
  list.add(first);
  list.add(second);
  EXPECT_EQ(first.gameID, 0u);
  EXPECT_EQ(second.gameID, 1u);
  netID server;
  server.gameID = 900;
  server.gridPosX = 4;
  server.gridPosY = -1;
  // Key 1 belongs to second, which takes over all of the server's id. The entry is then used up,
  // so the same key fails the next time.
  EXPECT_TRUE(list.setServerID(1, server));
  EXPECT_EQ(second.gameID, 900u);
  EXPECT_EQ(second.gridPosX, 4);
  EXPECT_EQ(first.gameID, 0u);
  EXPECT_FALSE(list.setServerID(1, server)) << "the second answer with that key";
  list.forget(first);  // its item destroyed before the answer
  EXPECT_FALSE(list.setServerID(0, server));
  EXPECT_EQ(first.gameID, 0u);
  // Both entries are gone by different routes: one was answered, the other forgotten.
  EXPECT_EQ(list.count, 0);
}

/******************************************************************************/
// Domes

TEST_F(BuildItems, ADomeGlowsInCreateModeAndFadesOutside) {
  object::dome* d = Dome(7, Vec(16, Ground, 16));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->drawPrepare(), 0x200u) << "submitted to the blend pass, also while invisible";
  EXPECT_EQ(d->colour().w, 0);
  d->fade(0.5f, true);
  // A step of 0.5 changes the glow by 0.2, a rate of 0.4 per unit. The steps of 5 below would
  // change it by 2, and show that it stops exactly at GlowMax and at 0.
  EXPECT_NEAR(d->glow, 0.2f, 1e-6f);
  d->fade(0.5f, false);
  EXPECT_NEAR(d->glow, 0, 1e-6f);
  d->fade(5, true);
  EXPECT_EQ(d->glow, object::dome::GlowMax);
  d->fade(5, false);
  EXPECT_EQ(d->glow, 0);
}

TEST_F(BuildItems, ADomeIsAnotherPlayersUntilItsRecordSaysOwn) {
  object::dome* d = Dome(7, Vec(16, Ground, 16));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->id.gridPosX, 2);
  EXPECT_EQ(d->id.gridPosY, -3);
  EXPECT_FALSE(d->own);
  EXPECT_EQ(d->actor.group(), object::dome::OtherGroup);
  // The owner shows in two channels: another player's dome has green 0.6 and blue 1, an own dome
  // the reverse. Red stays at the material's 0.3.
  EXPECT_NEAR(d->colour().y, 0.6f, 1e-6f);
  EXPECT_EQ(d->colour().z, 1);
  EXPECT_NEAR(d->colour().x, 0.3f, 1e-6f) << "red as in the material";

  netID id;
  id.gameID = 7;
  // Ownership arriving after the spawn has to update the live dome: its flag, its collision group
  // and its colour.
  GameItems.setDomeOwned(id);
  EXPECT_TRUE(d->own);
  EXPECT_EQ(d->actor.group(), object::dome::OwnGroup);
  EXPECT_EQ(d->colour().y, 1);
  EXPECT_NEAR(d->colour().z, 0.6f, 1e-6f);

  // A record known before the spawn: own from the start.
  domeRecord& r = domeRecords.New();
  r.id.gameID = 8;
  r.own = true;
  object::dome* mine = Dome(8, Vec(16, Ground, 28));
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->own);
  EXPECT_EQ(mine->actor.group(), object::dome::OwnGroup);

  // The dome leaves the list here, so d is not used again. The dome with id 8 remains until
  // clearNetworked removes it.
  GameItems.removeItem(netItem::Dome, id);
  EXPECT_EQ(findDome(7), nullptr);
  EXPECT_EQ(domes.elms(), 1);
  GameCall(GameItems.clearNetworked);
  EXPECT_EQ(domes.elms(), 0);
}

/******************************************************************************/
// Blueprints

TEST_F(BuildItems, ABlueprintsKindFollowsItsId) {
  struct Case {
    Int item, kind, icon;
    Color colour;
  } cases[] = {
      {0, ItemSound, 0, Color(255, 0, 0)},     {204, ItemSound, 0, Color(255, 0, 0)},
      {205, ItemShape, 1, Color(0, 0, 255)},   {396, ItemShape, 1, Color(0, 0, 255)},
      {397, ItemMaterial, 2, Color(0, 255, 0)}, {650, ItemMaterial, 2, Color(0, 255, 0)},
      {651, ItemFilter, 3, Color(0, 255, 0)},
  };
  // The ids sit on both sides of each boundary: sounds run to 204, shapes from 205 to 396,
  // materials from 397 to 650, and filters start at 651. Materials and filters share green, so
  // only the kind and the icon tell them apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    object::blueprint* b = Blueprint(c.item, Vec(8, 6, 8));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->id, c.item);
    EXPECT_EQ(b->kind, c.kind);
    EXPECT_EQ(b->minimapIcon(), Images.get(assetIds::blueprintIcon(c.icon)));
    EXPECT_EQ(b->actor.group(), 5);
    // The outline pulses through its alpha: full at 0.5, nothing at 1, and half at 2.25, a quarter
    // of the way into a new unit.
    Color full = b->outlineColour(0.5f), none = b->outlineColour(1), rising = b->outlineColour(2.25f);
    EXPECT_EQ(full, c.colour);
    EXPECT_EQ(none.a, 0);
    EXPECT_EQ(rising.a, FltToByte(0.5f));
    removeBlueprint(b);
  }
}

TEST_F(BuildItems, ABlueprintIsDroppedOnceOnlyWhenFixedPosIsFalse) {
  struct Case {
    const char* name;
    Int fixedPos;  // -1 absent
    Flt y;         // after two updates
  } cases[] = {{"absent", -1, 6}, {"false", 0, Ground + 0.5f}, {"true", 1, 6}};
  itemClock clock;
  // Two updates of 0.25 add up to the half radian of spin checked below, so the blueprint turns
  // one radian per unit of smoothDelta.
  clock.smoothDelta = 0.25f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object::blueprint* b = Blueprint(300, Vec(8, 6, 8), c.fixedPos);
    ASSERT_NE(b, nullptr);
    // Only a parameter that is present and false asks for a drop; leaving it out has the same
    // effect as true.
    EXPECT_EQ(b->dropPending, c.fixedPos == 0);
    Vec body = b->actorMatrix.pos;
    b->updateAt(clock);
    // The second update must not lower the blueprint again: the "false" case lands at 3 + 0.5 =
    // 3.5 and stays there.
    b->updateAt(clock);
    EXPECT_NEAR(b->pos().y, c.y, 1e-5f);
    // In the "false" case the body moves by 3.5 - 6 = -2.5 from where it was, and in the other two
    // by nothing.
    EXPECT_NEAR(b->actorMatrix.pos.y, body.y + c.y - 6, 1e-5f) << "the body moves by the drop alone";
    EXPECT_FALSE(b->dropPending);
    // Half a radian of spin about its own x axis; the body does not turn.
    EXPECT_NEAR(b->matrix().z.y, -std::sin(0.5f), 1e-4f);
    EXPECT_NEAR(b->matrix().z.z, std::cos(0.5f), 1e-4f);
    EXPECT_NEAR(b->actor.matrix().z.z, 1, 1e-5f);
    removeBlueprint(b);
  }
}

TEST_F(BuildItems, ABlueprintOfAHiddenKindIsNeitherDrawnNorOutlined) {
  object::blueprint* b = Blueprint(30, Vec(8, 6, 8));
  ASSERT_NE(b, nullptr);
  blueprintKindVisible[0] = false;  // sound
  // Visibility is worked out again in updateAt, so a changed flag takes effect only after an
  // update.
  b->updateAt(itemClock());
  EXPECT_FALSE(b->visible);
  EXPECT_EQ(b->drawPrepare(), 0u);
  EXPECT_EQ(GameItems.pickKind(*b), PickNone);
  // Asking for a highlight on a hidden blueprint is ignored, so the flag stays clear.
  GameItems.highlight(b);
  EXPECT_FALSE(b->highlight);

  blueprintKindVisible[0] = true;
  b->updateAt(itemClock());
  EXPECT_TRUE(b->visible);
  // Only the outline bit is compared, because drawPrepare may return other bits with it.
  EXPECT_EQ(b->drawPrepare() & object::blueprint::OutlineBit, object::blueprint::OutlineBit);
  EXPECT_EQ(GameItems.pickKind(*b), PickBlueprint);
  GameItems.highlight(b);
  EXPECT_TRUE(b->highlight);

  // Being collected hides the blueprint even though its kind is switched on.
  catalogue::setCollected(30, true);
  b->updateAt(itemClock());
  EXPECT_FALSE(b->visible) << "collected";
}

TEST_F(BuildItems, PickingUpCollectsOnceAndTheServerCanHideABlueprint) {
  object::blueprint* b = Blueprint(250, Vec(8, 6, 8), -1, 44);
  ASSERT_NE(b, nullptr);
  // Collecting marks the item in the catalogue, hides the blueprint, opens its info, refreshes the
  // build menu and sends one notification. Shown also fixes the order of the two window calls.
  GameItems.collectBlueprint(*b);
  EXPECT_TRUE(catalogue::isCollected(250));
  EXPECT_FALSE(b->visible);
  EXPECT_EQ(Shown, (std::vector<std::string>{"info 250", "build menu"}));
  ASSERT_EQ(Notified.size(), 1u);
  Str name;
  EXPECT_EQ(Text(Notified[0].title), Text(catalogue::name(name, 250)));
  EXPECT_EQ(Text(Notified[0].text), "has been added to your collection.");
  // Item 250 lies in the shape range, 205 to 396, whose icon is 1.
  EXPECT_EQ(Notified[0].icon, 1);
  EXPECT_EQ(Notified[0].kind, 0);

  // Made visible by hand so that a second collection, if it did anything, would be seen hiding it
  // again.
  b->visible = true;
  GameItems.collectBlueprint(*b);  // collected already
  EXPECT_TRUE(b->visible);
  EXPECT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Notified.size(), 1u);

  netID id;
  id.gameID = 44;
  // The server's state is matched by gameID: 0 hides blueprint 44, while the unknown id 45 returns
  // false.
  EXPECT_TRUE(GameItems.setBlueprintState(id, 0));
  EXPECT_FALSE(b->visible);
  id.gameID = 45;
  EXPECT_FALSE(GameItems.setBlueprintState(id, 1));
  id.gameID = 44;
  GameItems.removeItem(netItem::Blueprint, id);
  EXPECT_EQ(blueprints.elms(), 0);
}

} // namespace
} // namespace ZR
