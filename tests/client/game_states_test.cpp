// The game's states on the headless display: the intro's two logos and
// their way to the login screen, the login video's loop and its screenshot
// key, the lost connection in avatar creation, and the world's set-up,
// frame and render callback with the background loader, through recording
// doubles in the game's seams.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "app/keyboard.h"
#include "app/socket.h"
#include "app/state.h"
#include "build_paths.h"
#include "client_fixture.h"
#include "core/fs.h"
#include "core/pak.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/avatar_peer.h"
#include "game/client/avatar_pets.h"
#include "game/client/game_globals.h"
#include "graphics/display.h"
#include "renderer/renderer.h"
#include "renderer/renderer_fixture.h"
#include "tools/pak/pak_writer.h"
#include "tools/content/content_world.h"
#include "tools/webm/video_encoder.h"
#include "world/game/obj_map.h"
#include "world/game/point_obj.h"
#include "world/object.h"
#include "game/client/game_start.h"
#include "game/client/game_wiring.h"
#include "game/items/items_wiring.h"
#include "game/client/net_client.h"
#include "game/client/player_statistics.h"
#include "game/items/achievements.h"
#include "game/client/catalogue.h"
#include "game/items/npc_tables.h"
#include "mesh/material.h"
#include "renderer/water.h"
#include "tools/world_server/world_server_process.h"
#include "world/game/world.h"
#include "world/physics/physics.h"

namespace ZR {
namespace {

// A clock the test moves: 0.1 s a frame.
Long Now = 0;
Long TestClock() { return Now; }
void NextFrame() {
  Now += 100'000'000;
  Time.update();
}

std::vector<Flt> Fades;

// The text has the shape: '#' stands for any digit, every other character for itself.
bool Shaped(const std::string& text, const std::string& shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); i++)
    if (shape[i] == '#' ? !(text[i] >= '0' && text[i] <= '9') : text[i] != shape[i]) return false;
  return true;
}

// The display with the states' assets in a memory pak: every video a
// half-second VP9 clip (5 frames at 10 per second).
struct States : RendererTest::Fixture {
  TempFolder temp;
  PakWriter writer;
  Memc<Byte> archive;
  State* current = nullptr;
  State* requested = nullptr;

  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(start(64, 64));
    std::vector<Byte> video = EncodeWebm(PatternFrames(32, 32, 5), 10, true, false);
    for (const UID& id : {assetIds::firstLogoVideo, assetIds::secondLogoVideo, assetIds::loginVideo})
      writer.addFile(Str(id.asFileName())(), video.data(), Int(video.size()));
    ASSERT_TRUE(writer.save(archive));
    ASSERT_TRUE(Paks.addMemTry(archive.data(), archive.elms()));
    Now = 0;
    Time.clock(TestClock);
    Time.create();
    Fades.clear();
    AppDisplay = &Display;
    DisplayHook.setFade = [](Flt seconds, Bool) { Fades.push_back(seconds); };
    current = CurrentState;
    requested = RequestedState;
  }
  void TearDown() override {
    CurrentState = current;  // the states' shuts are not these tests' (the login's saves the settings)
    RequestedState = requested;
    introScreen.firstLogo.del();
    introScreen.secondLogo.del();
    introScreen.firstLogoShown = true;
    introScreen.time = 0;
    loginScreen.background.del();
    Keyboard.clear();
    DisplayHook.setFade = nullptr;
    AppDisplay = nullptr;
    Time.clock(nullptr);
    Paks.del();
    GameNet = GameNetHook();
    GameWindows = GameWindowsHook();
    config = configRecord();
    Fixture::TearDown();
  }

  // One pass of the main loop's state step with the key pushed this frame.
  Bool frame(Byte key = 0) {
    NextFrame();
    if (key) Keyboard.push(key);
    Bool ok = UpdateState();
    if (key) Keyboard.release(key);  // a key still held would not count as pushed again
    Keyboard.clear();
    return ok;
  }
};

TEST_F(States, EscapeInTheFirstLogoGoesToTheLoginScreenAtOnce) {
  introState.setNoFade();
  ASSERT_TRUE(frame());
  EXPECT_EQ(CurrentState, &introState);
  EXPECT_TRUE(introScreen.firstLogo.is());
  ASSERT_TRUE(frame(KB_ESC));
  EXPECT_EQ(RequestedState, &loginState);
  EXPECT_TRUE(Fades.empty());
  EXPECT_FALSE(introScreen.firstLogo.is());
  EXPECT_FALSE(introScreen.secondLogo.is());
}

TEST_F(States, BothLogosPlayThenTheLoginScreenFadesIn) {
  introState.setNoFade();
  Int switched = -1, ended = -1;
  for (Int f = 0; f < 300 && ended < 0; f++) {  // the frame clock's filter may take a while to reach 0.1 s
    ASSERT_TRUE(frame());
    if (switched < 0 && !introScreen.firstLogoShown) switched = f;
    if (RequestedState == &loginState) ended = f;
  }
  // Each logo is half a second: the first ends after about five frames,
  // the second five frames later, and only then the login is asked for.
  EXPECT_GE(switched, 4);
  EXPECT_GE(ended, switched + 4);
  EXPECT_EQ(Fades, std::vector<Flt>{1.0f});
  EXPECT_FALSE(introScreen.secondLogo.is());
}

TEST_F(States, TheLoginVideoLoopsAndF9SavesAScreenshot) {
  loginState.setNoFade();
  ASSERT_TRUE(frame());
  EXPECT_EQ(CurrentState, &loginState);
  Int loops = 0;
  Flt last_offset = 0;
  // 0.5 s a loop: about 5 frames, many more on a loaded machine.
  for (Int f = 0; f < 200 && loops < 2; f++) {
    ASSERT_TRUE(frame());
    if (loginScreen.timeOffset != last_offset) loops++;
    last_offset = loginScreen.timeOffset;
  }
  EXPECT_GE(loops, 2);
  EXPECT_NEAR(Time.stateTime() + loginScreen.timeOffset, loginScreen.background.time, 0.25f);

  LoginDraw();
  saveScreenshot("client_login");  // the video under the white veil
  InFolder here(temp.dir);
  Str name = ScreenshotName();
  ASSERT_TRUE(frame(KB_F1 + 8));
  EXPECT_TRUE(FileExistsStd(u"Screenshots"));
  Int shots = 0;
  for (FileFind ff(u"Screenshots", u"bmp"); ff.next();) {
    shots++;
    EXPECT_TRUE(Shaped(Str8(ff.name)(), "####-##-## ##,##,##.bmp")) << Str8(ff.name)();  // UTC, with seconds
  }
  EXPECT_EQ(shots, 1);
  EXPECT_TRUE(Shaped(Str8(name)(), "Screenshots\\####-##-## ##,##,##.bmp")) << Str8(name)();

  exitRequested = true;  // the login screen ends the program
  EXPECT_FALSE(frame());
  exitRequested = false;
}

std::vector<std::string> Shown;

// The login screen's menu shows each time the screen opens, not only at the
// program's start: leaving the screen hides it, and a lost connection
// brings the screen back, where nothing else could be chosen.
TEST_F(States, TheLoginScreenShowsItsMenuEachTimeItOpens) {
  Shown.clear();
  GameWindows.loginShow = [] { Shown.push_back("menu shown"); };
  GameWindows.loginHide = [] { Shown.push_back("menu hidden"); };
  GameNet.isConnected = [] { return false; };
  loginState.setNoFade();
  ASSERT_TRUE(frame());
  avatarCreationState.setNoFade();
  ASSERT_TRUE(frame());
  ASSERT_TRUE(frame());  // the lost connection asks for the login screen
  EXPECT_EQ(RequestedState, &loginState);
  loginState.setNoFade();
  ASSERT_TRUE(frame());
  EXPECT_EQ(CurrentState, &loginState);
  EXPECT_EQ(Shown, (std::vector<std::string>{"menu shown", "menu hidden", "menu shown"}));
}

TEST_F(States, ALostConnectionLeavesAvatarCreationWithAWarning) {
  Shown.clear();
  GameNet.isConnected = [] { return false; };
  GameWindows.warning = [](const Str& text, const Str& header) {
    Shown.push_back(std::string(Str8(header)()) + ": " + std::string(Str8(text)()));
  };
  avatarCreationState.setNoFade();
  ASSERT_TRUE(frame());
  EXPECT_TRUE(AvatarCreationUpdate());  // until the switch the loss is seen in every frame
  EXPECT_EQ(RequestedState, &loginState);
  EXPECT_EQ(Fades, std::vector<Flt>{0.5f});  // asking again starts no new fade
  EXPECT_EQ(Shown, (std::vector<std::string>{"Error: Connection lost", "Error: Connection lost"}));
  EXPECT_NE(temp.log().find("Connection lost, going back to login state"), std::string::npos);
}


/******************************************************************************/
// The world, on the content the build writes: its set-up in order, the
// background loader's pass and finishing frames, the first full update on
// every entry, and Escape while loading.

class TestPlayer : public WorldTest::PointObj {
 public:
  void create(Object& t) override { at = t.matrixFinal().pos; }
};
Game::ObjMapOf<TestPlayer> TestPlayers;

std::vector<std::string> Steps;
std::vector<Int> Percents;
std::vector<Int> DrawModes;
void Step(const char* s) { Steps.push_back(s); }

struct InWorld : States {
  void SetUp() override {
    States::SetUp();
    for (const char* pak : {"/Bin/Engine.pak", "/Bin/Project.pak"}) Paks.add(Str((BuildPath() + pak).c_str())());
    RegisterObjTypes();
    Physics.create(u"Bin", 1);
    Steps.clear();
    Percents.clear();
    DrawModes.clear();
    GameNet.isConnected = [] { return true; };
    GameNet.worldId = [](UID& id) {
      id = assetIds::world;
      return true;
    };
    GameNet.position = [] { return ContentTool::WorldSpawn; };
    GameNet.size = [] { return 1.0f; };
    GameNet.sendItemListRequest = [] { Step("item list asked"); };
    GameAvatars.registerClass = [] {
      World.setObjType(TestPlayers, 21, typeid(TestPlayer));
      Step("players' class");
    };
    GameItems.registerClasses = [](Bool first) { Step(first ? "item classes" : "late item classes"); };
    GameItems.markFastMaterials = [] { Step("fast materials"); };
    GameItems.createAmbientEffects = [] { Step("ambient effects"); };
    GameItems.setWater = [](const UID& id) { Step(id == assetIds::waterMaterial ? "water" : "other water"); };
    GameItems.createGizmo = [](const UID&) { Step("gizmo"); };
    GameItems.clearNetworked = [] { Step("items cleared"); };
    GameItems.endStay = [] { Step("stay ended"); };
    GameWindows.endStay = [] { Step("windows' stay ended"); };
    GameItems.draw = [](Int mode) { DrawModes.push_back(mode); };
    GameWindows.loadingImage = [](Image* image) { Step(image ? "loading image" : "no loading image"); };
    GameWindows.loadingShow = [] { Step("loading shown"); };
    GameWindows.loadingProgress = [](Int percent) { Percents.push_back(percent); };
    GameWindows.loadingHideNow = [] { Step("loading hidden"); };
    GameWindows.enterWorld = [](Bool minimap, Bool chat) { Step(minimap || chat ? "entered, levels" : "entered"); };
    GameZones.create = [] { Step("zones"); };
    GameCamera.start = [] { Step("camera"); };
  }
  void TearDown() override {
    // A loader still running may wait for the display lock the fixture
    // holds: given up while the shut ends it.
    DisplayLock.unlock();
    GameShut();
    DisplayLock.lock();
    TestPlayers.clear();
    Objects.del();  // the templates hold meshes, which go with the display
    GameAvatars = GameAvatarsHook();
    GameItems = GameItemsHook();
    GameZones = GameZonesHook();
    GameCamera = GameCameraHook();
    Physics.del();
    ObjType.del();
    initialSettingsLoaded = lateClassesRegistered = false;  // as in a new run
    States::TearDown();
  }

  // Frames of the in-world update until the player stands in the world.
  // The loader thread makes the areas' mesh buffers under the display lock,
  // which the fixture holds between frames as the game's main thread does
  // not: given up while loading.
  Int enter() {
    Int frames = 0;
    DisplayLock.unlock();
    while (frames < 400 && (backgroundLoader.thread.created() || backgroundLoader.phase)) {
      NextFrame();
      EXPECT_TRUE(GameUpdate());
      frames++;
    }
    DisplayLock.lock();
    return frames;
  }
};

TEST_F(InWorld, TheWorldIsSetUpStreamedAndEntered) {
  ASSERT_TRUE(GameInit());
  EXPECT_EQ(Steps, (std::vector<std::string>{"players' class", "item classes", "fast materials", "loading image",
                                              "loading shown", "zones", "ambient effects", "water", "camera"}));
  for (const GroupPair& p : IgnoredGroupPairs) {
    EXPECT_FALSE(Physics.collisionMask(p.a) & (1u << p.b)) << p.a << ", " << p.b;
    EXPECT_FALSE(Physics.collisionMask(p.b) & (1u << p.a)) << p.a << ", " << p.b;
  }
  EXPECT_TRUE(Physics.collisionMask(4) & (1u << 5));  // a pair not in the list still collides
  EXPECT_TRUE(World.is());
  EXPECT_TRUE(backgroundLoader.thread.created());

  Steps.clear();
  enter();
  ASSERT_FALSE(Percents.empty());
  EXPECT_EQ(Percents.back(), 100);
  for (size_t i = 1; i < Percents.size(); i++) EXPECT_LE(Percents[i - 1], Percents[i]);
  // The thread's end hides the window. The next frame is the first full
  // one; the finishing frames run in it and the three after, creating the
  // player at the spawn in the third and hiding the window in the fourth.
  EXPECT_EQ(Steps, (std::vector<std::string>{"loading hidden", "items cleared", "late item classes", "item list asked",
                                              "entered", "gizmo", "loading hidden"}));
  EXPECT_TRUE(initialSettingsLoaded);
  ASSERT_EQ(TestPlayers.elms(), 1);
  Vec at = TestPlayers[0].pos();  // the spawn, as the template places its origin
  EXPECT_EQ(Vec2(at.x, at.z), Vec2(ContentTool::WorldSpawn.x, ContentTool::WorldSpawn.z));
  EXPECT_NEAR(at.y, ContentTool::WorldSpawn.y, 0.1f);

  // Later frames run the block no more.
  Steps.clear();
  NextFrame();
  EXPECT_TRUE(GameUpdate());
  EXPECT_TRUE(Steps.empty());

  // The frame draws through the render callback, once per render mode.
  GameDraw();
  EXPECT_NE(std::find(DrawModes.begin(), DrawModes.end(), Int(RM_PREPARE)), DrawModes.end());
  EXPECT_NE(std::find(DrawModes.begin(), DrawModes.end(), Int(RM_SOLID)), DrawModes.end());
  saveScreenshot("client_world");
}

TEST_F(InWorld, ASecondEntryAsksForTheItemsAgain) {
  ASSERT_TRUE(GameInit());
  enter();
  NextFrame();
  GameUpdate();
  GameShut();  // the connection was lost: back to the login screen
  TestPlayers.clear();

  Steps.clear();
  ASSERT_TRUE(GameInit());
  enter();
  NextFrame();
  EXPECT_TRUE(GameUpdate());
  // Items cleared and asked for, windows shown; the late classes and the
  // gizmo only once in the run.
  EXPECT_EQ(Steps, (std::vector<std::string>{"players' class", "item classes", "fast materials", "loading image",
                                              "loading shown", "zones", "ambient effects", "water", "camera",
                                              "loading hidden", "items cleared", "item list asked", "entered",
                                              "loading hidden"}));
  EXPECT_EQ(TestPlayers.elms(), 1);
}

// What the server told for a stay (its quest offers come with the entry
// reply, before the in-world init) outlives the init and the first full
// update, and is forgotten once the stay ends: as the world is left, and as
// the login screen opens again before another log-in.
TEST_F(InWorld, TheStayEndsWhenTheWorldIsLeftAndAtTheLoginScreenNotAtTheInit) {
  ASSERT_TRUE(GameInit());
  enter();
  NextFrame();
  EXPECT_TRUE(GameUpdate());
  auto ended = [] {
    return std::count(Steps.begin(), Steps.end(), "stay ended") +
           10 * std::count(Steps.begin(), Steps.end(), "windows' stay ended");
  };
  EXPECT_EQ(ended(), 0);
  Steps.clear();
  GameShut();
  EXPECT_EQ(ended(), 11);
  TestPlayers.clear();
  Steps.clear();
  ASSERT_TRUE(LoginInit());
  EXPECT_EQ(Steps, (std::vector<std::string>{"stay ended", "windows' stay ended"}));
}

TEST_F(InWorld, EscapeWhileLoadingEndsTheProgram) {
  ASSERT_TRUE(GameInit());
  NextFrame();
  Keyboard.push(KB_ESC);
  EXPECT_FALSE(GameUpdate());
  Keyboard.release(KB_ESC);
  Keyboard.clear();
}

TEST_F(InWorld, NoNetWorldEndsTheProgram) {
  GameNet.worldId = nullptr;
  EXPECT_FALSE(GameInit());
  EXPECT_FALSE(World.is());
}

/******************************************************************************/
// The game as the program runs it, its seams joined to the real parts
// (`WireGame`), against the local world server: the login screen's link
// logs a new player in, the server's replies move the states through avatar
// creation into the world, whose tables and surface come from the content
// the build wrote.

struct OnTheServer : States {
  std::unique_ptr<ZR::Test::WorldServerProcess> server;
  // The test clock gives each frame 0.1 s, the frames a few milliseconds apart.
  static ZR::Test::ServerOptions Options() { return ZR::Test::ServerOptions().openSignup().clockAhead(); }

  void SetUp() override {
    States::SetUp();
    for (const char* pak : {"/Bin/Engine.pak", "/Bin/Project.pak"}) Paks.add(Str((BuildPath() + pak).c_str())());
    RegisterObjTypes();
    Physics.create(u"Bin", 1);
    ASSERT_TRUE(InitSocket());
    server = std::make_unique<ZR::Test::WorldServerProcess>(Options());
    WireGame();
    WireGameItems();
    config.defaultServer = false;
    config.customServer = Str("127.0.0.1:") + server->port();
  }
  void TearDown() override {
    // The world's loader may still wait for the display lock the fixture
    // holds: given up while the shut ends it.
    DisplayLock.unlock();
    if (CurrentState == &gameState) GameShut();
    DisplayLock.lock();
    netClient.connection.disconnect();
    netClient.character.setWorld(nullptr, Vec(0, 0, 0));
    netClient.character.reset();
    UnwireGame();
    UnwireGameItems();
    catalogue::items.clear();
    catalogueCategories::list.clear();
    achievementList.clear();
    npcTable::map.del();
    npcWaypoints::map.del();
    playerStatistics = playerStatisticsClass();
    Objects.del();
    Physics.del();
    ObjType.del();
    initialSettingsLoaded = lateClassesRegistered = false;
    server.reset();
    States::TearDown();
  }

  // Frames of the state step, the network given a moment each, until done
  // holds; false after 2,000 frames. The world's loader thread makes the
  // areas' mesh buffers under the display lock, which the fixture holds
  // between frames as the game's main thread does not: given up meanwhile.
  Bool until(const std::function<Bool()>& done) {
    DisplayLock.unlock();
    Bool reached = false;
    for (Int f = 0; f < 2000 && !reached; f++) {
      if (!frame()) break;
      reached = done();
      // While the client connects, a frame takes as long as the 0.1 s it
      // moves the clock: the client gives the server's greeting 5 s of this
      // clock, and the server, another process, greets by the wall's.
      Bool connecting = netClient.state() == netClientClass::Connecting;
      if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(connecting ? 100 : 2));
    }
    DisplayLock.lock();
    return reached;
  }
};

TEST_F(OnTheServer, ANewPlayerIsCarriedThroughAvatarCreationIntoTheWorld) {
  // What Init does through the seams before the first state.
  GameCall(GameNet.start);
  GameCall(GameItems.buildTables);
  GameCall(GameItems.buildReferences);
  ASSERT_EQ(achievementList.elms(), 37);
  achievementList[3].stampNow();  // the server's record has the last word
  loginState.setNoFade();
  ASSERT_TRUE(until([] { return netClient.state() == netClientClass::AwaitLogin; }));
  EXPECT_EQ(CurrentState, &loginState);
  EXPECT_TRUE(server->waitLog("version 1 accepted"));

  // The login window's call; the account has no avatar yet.
  netClient.login(u"Newcomer", u"pw");
  ASSERT_TRUE(until([] { return CurrentState == &avatarCreationState; }));
  EXPECT_EQ(Fades, std::vector<Flt>{0.5f});

  // The avatar creation window's call; the server's entry moves the game
  // into the world, which the in-world init loads from the net world's id.
  netClient.createCharacter(u"Newcomer", 1, Vec(1, 0.5f, 0));
  ASSERT_TRUE(until([] { return CurrentState == &gameState; }));
  EXPECT_EQ(Fades, (std::vector<Flt>{0.5f, 0.5f}));
  ASSERT_TRUE(World.is());
  EXPECT_EQ(World.id, assetIds::world);
  EXPECT_EQ(GameNet.position(), netClient.character.pos());
  // The world's surface from the content's materials.
  EXPECT_TRUE(Water.draw);
  WaterMaterialPtr water;
  water.require(assetIds::waterMaterial);
  EXPECT_EQ(Water.material.color, water->color);
  EXPECT_EQ(Water.material.density, water->density);
  for (const UID& id : assetIds::fastGroundMaterials) EXPECT_EQ(Materials.require(id, nullptr, false)->user_type, 22);

  // Streamed behind the loading window, then the first full update: the
  // items asked for, the statistics record of the log-in applied.
  ASSERT_TRUE(until([] { return initialSettingsLoaded && !backgroundLoader.thread.created(); }));
  EXPECT_TRUE(server->waitLog("item list sent: 0 items, 0 domes"));  // the item list request, answered
  EXPECT_TRUE(GameStats.hasLevel(12));  // a new account of the stand-in opens every level
  Str date;
  EXPECT_STREQ(Str8(achievementList[3].dateText(date))(), "0/0/0");  // a new account reached nothing

  // The content tables, built through the items' seam from the paks.
  EXPECT_EQ(catalogue::count(), catalogue::Items);
  EXPECT_EQ(catalogueCategories::count(), catalogueCategories::Count);
  EXPECT_TRUE(achievementList[0].image);
  EXPECT_STREQ(Str8(npcTable::get(0)->name)(), "Nynlt");
  EXPECT_TRUE(npcWaypoints::get(100)->valid());
  ImagePtr icon;
  EXPECT_TRUE(catalogue::icon(icon, 0));
  // The server pings every 5 s; the in-world frames answer.
  EXPECT_TRUE(until([&] { return server->log().find("ping answered") != std::string::npos; }));
  EXPECT_TRUE(netClient.isConnected());
  EXPECT_EQ(CurrentState, &gameState);
}

// The stand-in's two bots, as `scripts/run` starts it: the server
// introduces them on entry, with their companions, and their states
// (relayed, then by the link) move their avatars among the peers, each
// with a body to draw.
struct WithBots : OnTheServer {
  void SetUp() override {
    OnTheServer::SetUp();
    server = std::make_unique<ZR::Test::WorldServerProcess>(Options().bots(2));
    config.customServer = Str("127.0.0.1:") + server->port();
  }
};

TEST_F(WithBots, TheStandInsBotsWalkAsPeerAvatars) {
  GameCall(GameNet.start);
  loginState.setNoFade();
  ASSERT_TRUE(until([] { return netClient.state() == netClientClass::AwaitLogin; }));
  netClient.login(u"Watcher", u"pw");
  ASSERT_TRUE(until([] { return CurrentState == &avatarCreationState; }));
  netClient.createCharacter(u"Watcher", 1, Vec(1, 1, 1));
  ASSERT_TRUE(until([] { return CurrentState == &gameState && initialSettingsLoaded && !backgroundLoader.thread.created(); }));
  ASSERT_TRUE(until([] { return avatar::avatarPeers.elms() == 2; }));
  std::vector<Vec> first;
  for (Int i = 0; i < 2; i++) {
    const avatar::peer& p = avatar::avatarPeers[i];
    EXPECT_TRUE(p.mesh);
    EXPECT_TRUE(Compare(p.name, Str(u"Bot1"), true) == 0 || Compare(p.name, Str(u"Bot2"), true) == 0) << Str8(p.name)();
  }
  // Placed by a first state, then walking round the spawn.
  ASSERT_TRUE(until([] {
    for (Int i = 0; i < avatar::avatarPeers.elms(); i++)
      if (avatar::avatarPeers[i].pos() == Vec(0, 0, 0)) return false;
    return true;
  }));
  for (Int i = 0; i < 2; i++) first.push_back(avatar::avatarPeers[i].pos());
  // Their companions: the first bot's bunny, the second's three butterflies.
  ASSERT_EQ(avatar::bunnies.elms(), 1);
  EXPECT_EQ(Compare(static_cast<avatar::peer*>(avatar::bunnies[0].owner)->name, Str(u"Bot1"), true), 0);
  ASSERT_EQ(avatar::butterflies.elms(), 3);
  for (Int i = 0; i < 3; i++) EXPECT_EQ(Compare(static_cast<avatar::peer*>(avatar::butterflies[i].owner)->name, Str(u"Bot2"), true), 0);
  for (Int i = 0; i < 2; i++)
    EXPECT_LT(Dist(Vec2(first[size_t(i)].x, first[size_t(i)].z), Vec2(ContentTool::WorldSpawn.x, ContentTool::WorldSpawn.z)),
              10.5f);
  ASSERT_TRUE(until([&] {
    if (avatar::avatarPeers.elms() != 2) return false;
    for (Int i = 0; i < 2; i++)
      if (Dist(avatar::avatarPeers[i].pos(), first[size_t(i)]) < 1) return false;
    return true;
  }));
  // The in-world shut takes every avatar, and with them every pet.
  GameShut();
  EXPECT_EQ(avatar::avatarPeers.elms(), 0);
  EXPECT_EQ(avatar::bunnies.elms(), 0);
  EXPECT_EQ(avatar::butterflies.elms(), 0);
}

} // namespace
} // namespace ZR
