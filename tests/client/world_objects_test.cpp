// The world's own objects in the generated world: entering it at night on
// the state level (the world's set-up, the background loader, the first
// full update), every class is made from the area's records, and the boards
// and lamps add their lights to the frame while the day leaves them dark.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/file.h"
#include "core/pak.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/background_loader.h"
#include "game/client/exit_request.h"
#include "game/client/game_globals.h"
#include "game/client/game_start.h"
#include "game/client/game_states.h"
#include "game/items/npc_tables.h"
#include "game/items/world/ambient_effects.h"
#include "game/items/world/world_classes.h"
#include "game/items/world/world_context.h"
#include "graphics/display.h"
#include "math/random.h"
#include "renderer/camera.h"
#include "renderer/light.h"
#include "renderer/renderer.h"
#include "renderer/renderer_fixture.h"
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

Flt Hour = 22;

struct WorldObjects : RendererTest::Fixture {
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(start(320, 240));
    for (const char* pak : {"/Bin/Engine.pak", "/Bin/Project.pak"}) Paks.add(Str((std::string(ZR_BUILD_DIR) + pak).c_str())());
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
    Hour = 22;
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
    worldContext.hour = [] { return Hour; };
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
    Physics.del();
    ObjType.del();
    initialSettingsLoaded = lateClassesRegistered = false;
    Time.clock(nullptr);
    Paks.del();
    Fixture::TearDown();
  }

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
                {"non-player characters", npcs, 1}};
  for (const Count& c : counts) EXPECT_EQ(c.objects.elms(), c.n) << c.what;

  // Looking from the spawn at the objects north of it.
  Vec from = ContentTool::WorldSpawn + Vec(4, 3, 2);
  ActiveCamera.setFromAt(from, from + Vec(0, -1.5f, 10), 0).set();
  NextFrame();
  EXPECT_TRUE(GameUpdate());
  EXPECT_EQ(LightsOf(boards), 6);
  EXPECT_GE(LightsOf(lamps), 5);  // type 4 blinks, type 5 may pulse below zero
  Renderer.render(GameRender);
  EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "items", "NightWorld"));

  Hour = 12;
  EXPECT_EQ(LightsOf(boards), 0);
  EXPECT_EQ(LightsOf(lamps), 0);
  EXPECT_EQ(LightsOf(lights), 0);
}

} // namespace
} // namespace ZR

namespace ZR {
namespace {

// The NPC of id 1 stands on its route; a quest offered gives it the offered
// icon, and the server's move sends it to a point of its route.
TEST_F(WorldObjects, AnNpcTakesItsQuestAndItsMove) {
  ASSERT_TRUE(GameInit());
  enter();
  ASSERT_EQ(npcs.elms(), 1);
  object::world::npc& n = npcs.map[0];
  EXPECT_EQ(n.id, 1);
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
  EXPECT_TRUE(SaveOpaqueScreenshot(Renderer.mainColorImage, "items", "NpcQuestIcon"));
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
