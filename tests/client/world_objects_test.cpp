// The world's own objects in the generated world: entering it at night on
// the state level (the world's set-up, the background loader, the first
// full update), every class is made from the area's records, and the boards
// and lamps add their lights to the frame while the day leaves them dark.

#include <gtest/gtest.h>

#include <algorithm>

#include "build_paths.h"
#include "core/file.h"
#include "core/pak.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/background_loader.h"
#include "game/client/exit_request.h"
#include "game/client/game_camera.h"
#include "game/client/game_globals.h"
#include "game/client/game_hooks.h"
#include "game/client/game_start.h"
#include "game/client/game_states.h"
#include "game/client/game_wiring.h"
#include "game/client/player_statistics.h"
#include "game/client/underground.h"
#include "game/client/zone_manager.h"
#include "game/items/items_wiring.h"
#include "game/items/npc_tables.h"
#include "game/items/world/ambient_effects.h"
#include "game/items/world/world_classes.h"
#include "game/items/world/world_context.h"
#include "graphics/display.h"
#include "math/random.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "renderer/clouds.h"
#include "renderer/draw_queue.h"
#include "renderer/renderer.h"
#include "renderer/renderer_fixture.h"
#include "renderer/sky.h"
#include "renderer/water.h"
#include "screenshot.h"
#include "tools/content/content_world.h"
#include "world/game/world.h"
#include "world/physics/physics.h"

namespace ZR {
namespace {

Long Clock = 0;
Long TestClock() { return Clock; }
void NextFrame() {
  Clock += 100'000'000;
  Time.update();
}

object::world::npc* NpcOf(Int id) {
  for (Int i = 0; i < npcs.elms(); i++)
    if (npcs.map[i].id == id) return &npcs.map[i];
  return nullptr;
}

struct WorldObjects : RendererTest::Fixture {
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(start(320, 240));
    for (const char* pak : {"/Bin/Engine.pak", "/Bin/Project.pak"}) Paks.add(Str((BuildPath() + pak).c_str())());
    RegisterObjTypes();
    Physics.create(u"Bin", 1);
    // As the game's start-up builds them; a lookup by an earlier test may
    // have left NPC 1 an empty record.
    if (const UID* path = npcWaypoints::map.find(1); !path || !path->valid()) {
      npcWaypoints::build();
      npcTable::build();
    }
    // Lamps that blink or pulse draw their phases from the shared generator
    // and run on the frame clock: the same phases whatever ran before.
    Random = Randomizer(UID(1, 2, 3, 4));
    Time = TimeClass();  // the frame filter and game time an earlier test left, gone
    Clock = 0;
    Time.clock(TestClock);
    Time.create();
    // One clock for the zones' sky and the objects' night rules, as the
    // game has it: the zone manager's, which the server sets on entry.
    astros_ = Astros.elms();
    zoneManager.clock = 22;
    GameZones.create = [] { zoneManager.create(); };
    GameZones.update = [] { zoneManager.update(); };
    GameAvatars.localPlayer = [](Vec& pos) {
      pos = ContentTool::WorldSpawn;
      return true;
    };
    GameNet.isConnected = [] { return true; };
    GameNet.worldId = [](UID& id) {
      id = assetIds::world;
      return true;
    };
    GameNet.position = [] { return ContentTool::WorldSpawn; };
    GameNet.size = [] { return 1.0f; };
    GameItems.registerClasses = [](Bool first) {
      if (first) registerWorldClasses();
    };
    GameItems.createAmbientEffects = [] { ambientEffects.create(); };
    worldContext.hour = [] { return zoneManager.clock; };
    worldContext.localPlayer = [](Vec& pos) {
      pos = ContentTool::WorldSpawn;
      return true;
    };
  }
  void TearDown() override {
    GameShut();
    clearWorldClasses();
    ambientEffects.del();
    Objects.del();
    GameNet = GameNetHook();
    GameItems = GameItemsHook();
    worldContext = worldContextHooks();
    resetZones();
    Physics.del();
    ObjType.del();
    initialSettingsLoaded = lateClassesRegistered = false;
    Time.clock(nullptr);
    Paks.del();
    Fixture::TearDown();
  }

  // What the zone manager set in the renderer's globals, and the manager
  // itself, back as a fresh process has them.
  void resetZones() {
    GameZones = GameZonesHook();
    GameAvatars.localPlayer = nullptr;
    zoneManager.zones.clear();
    zoneManager.ready = false;
    zoneManager.current = 0;
    zoneManager.transition = zoneManagerClass::TransitionSeconds;
    zoneManager.clock = 0;
    zoneManager.hourEventA = zoneManager.hourEventB = false;
    zoneManager.moon = -1;
    zoneManager.cloudImage.clear();
    zoneManager.newWater.reset();
    Astros.setNum(astros_);
    Sun = SunClass();
    LayeredClouds.set(0, ImagePtr());
    for (CloudLayer& l : LayeredClouds.layers) l.image.clear();
    Fog = FogClass();
    Water.material.reset();
    Sky.clear();
    Sky.setHorizonColor(Vec4(0.4f, 0.48f, 0.64f, 1));
    Sky.setSkyColor(Vec4(0.27f, 0.34f, 0.49f, 0.9f));
    Display.ambientColor(ambient_);
    Display.edgeDetect(0);
    undergroundState = undergroundRecord();
    for (Bool& v : playerStatistics.visitedZones) v = false;
  }
  Int astros_ = 0;
  Vec ambient_ = Display.ambientColor();

  // The world's loader thread makes the objects, and with them their
  // images' textures, under the display lock the fixture holds between
  // frames as the game's main thread does not: given up while loading.
  void enter() {
    DisplayLock.unlock();
    for (Int frames = 0; frames < 400 && (backgroundLoader.thread.created() || backgroundLoader.phase); frames++) {
      NextFrame();
      EXPECT_TRUE(GameUpdate());
    }
    DisplayLock.lock();
    NextFrame();
    EXPECT_TRUE(GameUpdate());
  }

  static Int Brightness(const Color& c) { return c.r + c.g + c.b; }

  // The lights the objects of one container add to an empty frame list.
  static Int LightsOf(Game::ObjMap& objects) {
    FrameLights.clear();
    for (Int i = 0; i < objects.elms(); i++) objects[i].drawPrepare();
    Int n = FrameLights.elms();
    FrameLights.clear();
    return n;
  }
};

TEST_F(WorldObjects, EnteringAtNightBoardsAndLampsAreLit) {
  ASSERT_TRUE(GameInit());
  enter();
  struct Count {
    CChar8* what;
    Game::ObjMap& objects;
    Int n;
  } counts[] = {{"boards", boards, 1},       {"lamps", lamps, 7},
                {"lights", lights, 3},       {"cone lights", lightCones, 1},
                {"music players", musicPlayers, 3}, {"portals", portals, 1},
                {"spiral forms", spiralForms, 2},   {"static objects", staticObjects, 1},
                {"kinematics", worldKinematics, 2}, {"world sounds", worldSounds, 1},
                {"non-player characters", npcs, 2}, {"animals", animals, 2}};
  for (const Count& c : counts) EXPECT_EQ(c.objects.elms(), c.n) << c.what;

  // The zone's colours blend in over 3 seconds from the entry.
  for (Int i = 0; i < 40; i++) {
    NextFrame();
    EXPECT_TRUE(GameUpdate());
  }
  EXPECT_GE(zoneManager.transition, zoneManagerClass::TransitionSeconds);
  // Looking from the spawn at the objects north of it.
  Vec from = ContentTool::WorldSpawn + Vec(4, 3, 2);
  ActiveCamera.setFromAt(from, from + Vec(0, -1.5f, 10), 0).set();
  NextFrame();
  EXPECT_TRUE(GameUpdate());
  EXPECT_EQ(LightsOf(boards), 6);
  EXPECT_GE(LightsOf(lamps), 5);  // type 4 blinks, type 5 may pulse below zero
  Renderer.render(GameRender);
  EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "items", "NightWorld"));
  // The night's sky is dark across the top of the frame (noon's is over
  // 500 there).
  Int sky = 0;
  for (Int x = 0; x < 320; x++) sky += Brightness(pixel(x, 4));
  sky /= 320;
  EXPECT_LT(sky, 200) << "the sky at night";

  zoneManager.clock = 12;
  EXPECT_EQ(LightsOf(boards), 0);
  EXPECT_EQ(LightsOf(lamps), 0);
  EXPECT_EQ(LightsOf(lights), 0);
}

} // namespace
} // namespace ZR

namespace ZR {
namespace {

// The NPC of id 1 stands on its route; a quest offered gives it the offered
// icon, and the server's move sends it to a point of its route. The greeter
// walks no route: it stands where the world placed it, ahead of the spawn.
TEST_F(WorldObjects, AnNpcTakesItsQuestAndItsMove) {
  ASSERT_TRUE(GameInit());
  enter();
  ASSERT_EQ(npcs.elms(), 2);
  object::world::npc* greeter = NpcOf(ContentTool::GreeterNpc);
  ASSERT_TRUE(greeter);
  EXPECT_FALSE(greeter->route);
  const Vec placed = ContentTool::WorldSpawn + ContentTool::GreeterOffset;
  EXPECT_LT(Dist(Vec2(greeter->pos().x, greeter->pos().z), Vec2(placed.x, placed.z)), 0.1f);
  ASSERT_TRUE(NpcOf(1));
  object::world::npc& n = *NpcOf(1);
  ASSERT_TRUE(n.route);
  EXPECT_EQ(n.route->points.elms(), 8);
  EXPECT_FALSE(n.icon);
  npcQuestAdd(1, 77, u"Seventy-seven");
  NextFrame();
  EXPECT_TRUE(GameUpdate());
  EXPECT_EQ(n.iconId, object::world::npc::OfferedIcon);
  EXPECT_TRUE(n.icon);
  Vec at = n.pos();
  ActiveCamera.setFromAt(at + Vec(-3, 2.5f, -3), at + Vec(0, 2, 0), 0).set();
  Renderer.render(GameRender);
  EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "items", "NpcQuestIconDirect"));
  File move;
  move.writeMem();
  move.putByte(0);
  move.putByte(3);
  move.pos(0);
  EXPECT_TRUE(npcMessage(1, move));
  EXPECT_EQ(n.sentTo, 3);
  EXPECT_TRUE(npcQuestRemove(77));
  NextFrame();
  EXPECT_TRUE(GameUpdate());
  EXPECT_FALSE(n.icon);
}

} // namespace
} // namespace ZR

namespace ZR {
namespace {

// A quest conversation, as the quest runtime answers it, reaches the game
// camera (which leaves the view to the runtime) and the world's objects
// (whose characters hide their icons); without the runtime there is none.
Bool DialogueRuns = false;

TEST(QuestConversation, TheRuntimesAnswerReachesTheCameraAndTheObjects) {
  WireGame();
  WireGameItems();
  ASSERT_TRUE(gameCamera.hooks.questDialogue);
  EXPECT_FALSE(worldNow::conversation());
  EXPECT_FALSE(gameCamera.hooks.questDialogue());
  GameWindows.questDialogueRuns = [] { return DialogueRuns; };
  for (Bool runs : {true, false}) {
    DialogueRuns = runs;
    EXPECT_EQ(worldNow::conversation(), runs);
    EXPECT_EQ(gameCamera.hooks.questDialogue(), runs);
  }
  GameWindows.questDialogueRuns = nullptr;
  UnwireGameItems();
  UnwireGame();
  EXPECT_FALSE(gameCamera.hooks.questDialogue);
  EXPECT_FALSE(worldNow::conversation());
}

} // namespace
} // namespace ZR

namespace ZR {
namespace {

// The world as drawn: the ground and each object show where they stand.
// A point is proven drawn against the same view without it: the object
// hidden by its own rule (the portal below progress level 5), or its mesh
// or the area's ground taken away.
Int Level = 0;

struct WorldDrawn : WorldObjects {
  void SetUp() override {
    WorldObjects::SetUp();
    Level = 0;
    worldContext.progressLevel = [] { return Level; };
  }

  // The frame's pixel under a world point (the point before the camera).
  static IntVec2 PixelOf(const Vec& at) {
    Vec2 screen;
    EXPECT_TRUE(PosToScreen(at, screen));
    return Display.screenToPixelI(screen);
  }
  Color drawnAt(const IntVec2& p) {
    Renderer.render(GameRender);
    return pixel(p.x, p.y);
  }
  static Int Difference(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
  }
  // An object's own mesh drawn at a point of it: the pixel there with and
  // without the mesh.
  Int meshShows(MeshPtr& mesh, const Vec& at) {
    IntVec2 p = PixelOf(at);
    Color with = drawnAt(p);
    MeshPtr held = mesh;
    mesh.clear();
    Color without = drawnAt(p);
    mesh = held;
    return Difference(with, without);
  }
  void look(const Vec& from, const Vec& at) {
    ActiveCamera.setFromAt(from, at, 0).set();
    NextFrame();
    EXPECT_TRUE(GameUpdate());
  }
  // Entered at noon, the zone's colours blended in.
  void enterAtNoon() {
    enter();
    zoneManager.clock = 12;
    for (Int i = 0; i < 40; i++) {
      NextFrame();
      EXPECT_TRUE(GameUpdate());
    }
  }
};

TEST_F(WorldDrawn, TheGroundAndTheObjectsShowWhereTheyStand) {
  ASSERT_TRUE(GameInit());
  enterAtNoon();
  const Vec spawn = ContentTool::WorldSpawn;

  // The fast ground's square east of the spawn (coloured quads over the
  // drawn ground, in the same mesh), with and without the area's ground.
  Vec ground(136, spawn.y, 134);
  look(ground + Vec(0, 3, -5), ground);
  Game::Area* area = World.areaLoaded(Vec2(ground.x, ground.z));
  ASSERT_TRUE(area && area->data && area->data->meshes.meshes.elms() == 1);
  IntVec2 p = PixelOf(ground);
  Color with = drawnAt(p);
  Mesh taken;
  Swap(taken, area->data->meshes.meshes[0]);
  Color without = drawnAt(p);
  Swap(taken, area->data->meshes.meshes[0]);
  EXPECT_GT(Difference(with, without), 30) << "the ground";

  // Objects of the content north of the spawn, each at half its height.
  look(spawn + Vec(4, 3, 2), spawn + Vec(4, 1.5f, 12));
  struct Row {
    CChar8* what;
    Game::Static& object;
    Flt half;
  } rows[] = {{"the board", boards.map[0], 1.8f}, {"a spiral form", spiralForms.map[0], 1.5f}};
  for (const Row& r : rows) {
    ASSERT_TRUE(r.object.mesh) << r.what;
    EXPECT_GT(meshShows(r.object.mesh, r.object.matrix().pos + Vec(0, r.half, 0)), 30) << r.what;
  }
}

TEST_F(WorldDrawn, ThePortalShowsFromLevelFive) {
  ASSERT_TRUE(GameInit());
  enter();
  zoneManager.clock = 12;
  ASSERT_EQ(portals.elms(), 1);
  Vec at = portals.map[0].matrix().pos;
  look(at + Vec(-1, 0.5f, -6), at);
  IntVec2 p = PixelOf(at + Vec(0, 0.6f, 0));
  Level = 4;
  Color hidden = drawnAt(p);
  Level = 5;
  Color shown = drawnAt(p);
  EXPECT_GT(Difference(hidden, shown), 30);
}

// A music player by night, seen from in front and a little above: its body
// shows where it stands.
TEST_F(WorldDrawn, MusicPlayerByNight) {
  ASSERT_TRUE(GameInit());
  enter();
  for (Int i = 0; i < 40; i++) {
    NextFrame();
    EXPECT_TRUE(GameUpdate());
  }
  ASSERT_GE(musicPlayers.elms(), 1);
  object::world::musicPlayer& m = musicPlayers.map[0];
  Vec at = m.matrix().pos;
  look(at + Vec(0.5f, 1.6f, -2.5f), at + Vec(0, 0.9f, 0));
  EXPECT_GT(meshShows(m.mesh, at + Vec(0, 0.5f, 0)), 30);
  Renderer.render(GameRender);
  EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "items", "MusicPlayer"));
}

} // namespace
} // namespace ZR

namespace ZR {
namespace {

// The NPC's quest icon floats over its head, clear of its drawn body: where
// the icon shows, nothing of the body is drawn. A quest conversation, as the
// quest runtime answers it, hides the icon; so does an empty quest list.
Bool ConversationRuns = false;

TEST_F(WorldDrawn, TheNpcsQuestIconShowsWhileItOffersAQuestOutsideAConversation) {
  ASSERT_TRUE(GameInit());
  enter();
  zoneManager.clock = 12;
  ASSERT_TRUE(NpcOf(1));
  object::world::npc& n = *NpcOf(1);
  npcQuestAdd(1, 77, u"Seventy-seven");
  for (Int i = 0; i < 40; i++) {  // at its route's first point, standing
    NextFrame();
    EXPECT_TRUE(GameUpdate());
  }
  ASSERT_TRUE(n.icon);
  ASSERT_TRUE(n.mesh);
  // No assertion from here on: the hook goes back at the end.
  worldContext.conversationActive = [] { return ConversationActive(); };  // as the items' wiring joins it
  GameWindows.questDialogueRuns = [] { return ConversationRuns; };
  ConversationRuns = false;
  const Vec feet = n.pos();
  look(feet + Vec(-3, 1.8f, -3), feet + Vec(0, 1.8f, 0));
  const Vec icon = feet + Vec(0, (n.mesh->box.max.y - n.mesh->box.min.y) * n.pose.scale + 0.2f, 0);

  // At the icon, the body draws nothing. The icon stands against the sky,
  // whose clouds drift between the two frames by a few steps of colour; the
  // body, dark against it, would differ by hundreds.
  ConversationRuns = true;
  EXPECT_LE(meshShows(n.mesh, icon), 24) << "the body at the icon";

  // The offered icon, yellow, over the head; gone while the conversation runs.
  const IntVec2 p = PixelOf(icon);
  ConversationRuns = false;
  const Color shown = drawnAt(p);
  EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "items", "NpcQuestIconShown"));
  ConversationRuns = true;
  const Color hidden = drawnAt(p);
  EXPECT_GT(Difference(shown, hidden), 60);
  EXPECT_GT(shown.r, 150);
  EXPECT_GT(shown.g, 130);
  EXPECT_LT(shown.b, shown.r - 60);

  // With no quest left to offer, nothing floats there, conversation or not.
  ConversationRuns = false;
  EXPECT_TRUE(npcQuestRemove(77));
  NextFrame();
  EXPECT_TRUE(GameUpdate());
  EXPECT_FALSE(n.icon);
  const Color none = drawnAt(p);
  EXPECT_LE(Difference(none, hidden), 24);
  GameWindows.questDialogueRuns = nullptr;
}

} // namespace
} // namespace ZR

#include "game/client/catalogue.h"
#include "game/client/net_handlers.h"
#include "game/items/blueprint_object.h"

namespace ZR {
namespace {

// The world's blueprints with the building classes registered, every kind
// let show as the server's visibility message would.
struct BlueprintDrawn : WorldDrawn {
  void SetUp() override {
    WorldDrawn::SetUp();
    GameItems.registerClasses = [](Bool first) {
      if (!first) return;
      registerWorldClasses();
      registerBuildClasses(World);
    };
    for (Bool& on : blueprintKindVisible) on = true;
  }
  void TearDown() override {
    clearBuildItems();
    for (Bool& on : blueprintKindVisible) on = false;
    WorldDrawn::TearDown();
  }
};

// The sound blueprint (red outline) seen from a step short of it: its card
// shows at its centre whatever its spin (edge on, it is still 0.1 thick
// there), and pointed at, its outline tints it red on some frame of the
// once-a-second pulse (on this clock: the card about 250 apart from the
// ground behind it, its red up by about 145 at the first marked frame).
TEST_F(BlueprintDrawn, ABlueprintShowsWhereItStandsAndItsOutlineTintsIt) {
  ASSERT_TRUE(GameInit());
  enterAtNoon();
  ASSERT_EQ(blueprints.elms(), 4);
  object::blueprint* sound = nullptr;
  for (Int i = 0; i < blueprints.elms(); i++)
    if (blueprints.map[i].kind == ItemSound) sound = &blueprints.map[i];
  ASSERT_TRUE(sound);
  ASSERT_TRUE(sound->visible);
  ASSERT_TRUE(sound->mesh);
  const Vec at = sound->pos();
  EXPECT_NEAR(at.y, ContentTool::WorldSpawn.y + 0.5f, 0.05f) << "dropped onto the ground";
  look(at + Vec(0, 0.3f, -1.7f), at);
  EXPECT_GT(meshShows(sound->mesh, at), 30) << "the blueprint's card";

  // Over one second of the pulse, unspun (no update between the frames).
  const IntVec2 p = PixelOf(at);
  const Color plain = drawnAt(p);
  Int redder = 0;
  for (Int i = 0; i < 10; i++) {
    NextFrame();
    sound->highlight = true;
    Color c = drawnAt(p);
    EXPECT_FALSE(sound->highlight) << "drawn once";
    redder = Max(redder, Int(c.r) - Int(plain.r));
    if (redder > 60) {
      EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "items", "BlueprintOutline"));
      break;
    }
  }
  EXPECT_GT(redder, 60) << "the red outline";

  // A hidden kind: neither drawn nor outlined.
  blueprintKindVisible[0] = false;
  NextFrame();
  EXPECT_TRUE(GameUpdate());
  EXPECT_FALSE(sound->visible);
  sound->highlight = true;
  const Color hidden = drawnAt(p);
  sound->highlight = false;
  MeshPtr held = sound->mesh;
  sound->mesh.clear();
  const Color without = drawnAt(p);
  sound->mesh = held;
  EXPECT_LE(Difference(hidden, without), 8);
}

} // namespace
} // namespace ZR
