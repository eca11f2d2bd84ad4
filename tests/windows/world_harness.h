#pragma once
// The whole client in the world, for the end-to-end tests: the game's
// harness (a real window on SDL's offscreen driver, OpenGL on llvmpipe,
// input from pushed SDL events, the game's content) with every seam joined
// to the real parts as the program's start-up joins them (`WireGame`,
// `WireGameItems`, `WireGameWindows`, the zones, camera and input), against the local world
// server as a process of its own on the loopback.
//
// `enter` logs a player in through the link and runs the game's states,
// frame by frame, until the player stands in the world. A frame (`step`)
// is the main loop's pass without its draw: the window's events, the
// driven clock moved by 50 ms, the input devices, the state's update. The
// server and the scripted players live in other processes or are driven
// between frames, so every wait is a bounded number of frames, each giving
// the network a millisecond.
//
// The game's globals the run touches (states, tables, statistics, zones,
// peers, the sky's images) go back as the program starts at the end.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/socket.h"
#include "app/state.h"
#include "build_paths.h"
#include "game/client/avatar_peer.h"
#include "game/client/avatar_player.h"
#include "game/client/background_loader.h"
#include "game/client/config.h"
#include "game/client/dome_records.h"
#include "game/client/game_camera.h"
#include "game/client/game_globals.h"
#include "game/client/game_hooks.h"
#include "game/client/game_start.h"
#include "game/client/game_states.h"
#include "game/client/game_wiring.h"
#include "game/items/items_wiring.h"
#include "game/items/sound_block.h"
#include "game/client/net_client.h"
#include "game/client/player_input.h"
#include "game/client/player_statistics.h"
#include "game/client/surroundings.h"
#include "game/client/underground.h"
#include "game/client/zone_manager.h"
#include "game/items/achievements.h"
#include "game/client/catalogue.h"
#include "game/items/npc_tables.h"
#include "game/windows/chat_window.h"
#include "game/windows/notice.h"
#include "game/windows/world_map.h"
#include "game/items/world/npc.h"
#include "game/items/world/world_classes.h"
#include "game/windows/windows_wiring.h"
#include "game_harness.h"
#include "gui/gui.h"
#include "renderer/camera.h"
#include "renderer/clouds.h"
#include "renderer/sky.h"
#include "tools/content/content_world.h"
#include "tools/world_server/scripted_player.h"
#include "world/game/world.h"
#include "world/object.h"
#include "world/physics/physics.h"

namespace ZR::GameTest {

// A point's fields as the stand-in's options write them ("x,y,z").
inline std::string Fields(const Vec& v) {
  return std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z);
}

// Where a test's own dome stands (just ahead of the spawn) and an item
// built in it.
inline const Vec OwnDome = ContentTool::WorldSpawn + Vec(0.5f, 0, 4);
inline const Vec OwnItem = ContentTool::WorldSpawn + Vec(0, 1.5f, 4);

// The first catalogue item of a category; -1: none.
inline Int FirstOf(Int category) {
  for (Int i = 0; i < catalogue::count(); i++)
    if (catalogue::items[i].category == category) return i;
  return -1;
}

// What the link logged during the test.
inline std::vector<std::string> LinkLog;

class InWorld : public Harness {
 protected:
  static constexpr Long FrameMs = 50;

  // The game's content, and beside the harness's "Main" the pass files the
  // build writes: the world draws meshes through them.
  void installData() override {
    Harness::installData();
    namespace fs = std::filesystem;
    fs::create_directories("Shader/4");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(BuildPath()) / "Shader/4"))
      if (e.is_regular_file() && e.path().filename() != "Main" && !fs::exists(fs::path("Shader/4") / e.path().filename()))
        fs::copy_file(e.path(), fs::path("Shader/4") / e.path().filename());
  }

  void SetUp() override {
    Harness::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(InitSocket());
    current_ = CurrentState;
    requested_ = RequestedState;
    RegisterObjTypes();
    LinkLog.clear();
    // The start-up's joins and the first half of its Init; the sound engine
    // and the ambience stay off (no sound is heard in these tests).
    wire();
    netClient.hooks.log = [](const Str& line) { LinkLog.push_back(std::string(Str8(line)())); };
    GameCall(GameItems.buildTables);
    GameCall(GameWindows.createAll);
    Physics.create(u"Bin", 1);
    GameCall(GameItems.buildReferences);
    joinSurroundings();
    GameAmbience = GameAmbienceHook();
    joinPlayerInput();
  }

  // The game's three joins; a fixture that checks the program's own
  // start-up runs that instead.
  virtual void wire() {
    WireGame();
    WireGameItems();
    WireGameWindows();
  }

  void release() override {
    if (displayLocked()) DisplayLock.unlock();  // a loader still running may wait for it
    if (CurrentState == &gameState) GameShut();
    if (displayLocked()) DisplayLock.lock();
    CurrentState = current_;
    RequestedState = requested_;
    netClient.connection.disconnect();
    netClient.character.setWorld(nullptr, Vec(0, 0, 0));
    netClient.character.reset();
    netClient.character.name.clear();
    avatar::clearPeers();
    GameCall(GameWindows.deleteAll);
    loginScreen.background.del();
    UnwireGame();
    UnwireGameItems();
    UnwireGameWindows();
    GameZones = GameZonesHook();
    GameAmbience = GameAmbienceHook();
    GameCamera = GameCameraHook();
    gameCamera.mode = 1;  // the camera as the program starts it: orbit, jumping for its first frames
    gameCamera.snapFrames = gameCameraClass::SnapFramesAtStart;
    gameCamera.lookYaw = gameCamera.lookPitch = 0;
    GameInput = GameInputHook();
    zoneManager.hooks = zoneManagerHooks();
    zoneManager.zones.clear();  // the next test builds its own zone list
    zoneManager.current = 0;
    zoneManager.transition = 3;
    zoneManager.clock = 0;
    Sun.image = nullptr;
    for (Astro& a : Astros) a.image = nullptr;
    zoneManager.cloudImage = nullptr;
    LayeredClouds.set(0, ImagePtr());
    playerInput = playerInputClass();
    undergroundState = undergroundRecord();
    catalogue::items.clear();
    catalogueCategories::list.clear();
    achievementList.clear();
    npcTable::map.del();
    npcWaypoints::map.del();
    playerStatistics = playerStatisticsClass();
    config = configRecord();
    Objects.del();
    Physics.del();
    ObjType.del();
    initialSettingsLoaded = lateClassesRegistered = false;
  }

  // The main loop's pass without its draw; false when the state's update
  // ends the program.
  Bool step() {
    Application.pump();
    test::Now += FrameMs * 1000000;
    Time.update();
    InputDevices.update();
    Bool ok = UpdateState();
    InputDevices.clear();
    // The client gives the server's greeting 5 s of this clock, and the
    // server, another process, greets by the wall's: on a busy machine 100
    // quick frames pass before it does. While the client connects, a frame
    // takes as long as the time it moves the clock.
    Bool connecting = netClient.state() == netClientClass::Connecting;
    std::this_thread::sleep_for(std::chrono::milliseconds(connecting ? FrameMs : 1));
    return ok;
  }
  // Frames until done holds, the scripted players driven between them;
  // false after the given number of frames, but not before as much real
  // time has passed as those frames are game time. The fixture's clock runs
  // far ahead of the wall's (a frame of 50 ms takes a few), and what the
  // wait is for may come from another process, the world server or a
  // scripted player's link, which on a busy machine can be that much
  // slower (200 frames may pass in a second).
  // The world's loader thread makes the areas' mesh buffers under the
  // display lock, which the fixture holds between frames as the game's main
  // thread does not: given up meanwhile.
  Bool until(const std::function<Bool()>& done, Int frames = 1500) {
    if (displayLocked()) DisplayLock.unlock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(frames * FrameMs);
    Bool reached = false;
    for (Int f = 0; !reached && (f < frames || std::chrono::steady_clock::now() < deadline); f++) {
      if (!step()) break;
      for (ScriptedPlayer* p : players_) p->update();
      reached = done();
    }
    if (displayLocked()) DisplayLock.lock();
    return reached;
  }
  void drive(ScriptedPlayer& p) { players_.push_back(&p); }
  void forget(ScriptedPlayer& p) { std::erase(players_, &p); }

  // A key held for a frame and let go in the next.
  void press(Byte k) {
    key(k, true), step();
    key(k, false), step();
  }
  void typeLine(CChar8* text) {
    type(text);
    step();
  }

  // The server started and the client logged in as name (a new account
  // makes its avatar), until the player stands in the world.
  void enter(const ZR::Test::ServerOptions& options, const char16_t* name) {
    startServer(options);
    connect();
    loginState.setNoFade();
    logIn(name);
  }
  // The link started to the server now running, as the login screen's retry
  // starts it.
  void connect() {
    config.defaultServer = false;
    config.customServer = Str("127.0.0.1:") + server().port();
    GameCall(GameNet.start);
  }
  // Logged in as name once the link is up (a new account makes its avatar),
  // until the player stands in the world.
  void logIn(const char16_t* name) {
    ASSERT_TRUE(until([] { return netClient.state() == netClientClass::AwaitLogin; }));
    netClient.login(name, u"pw");
    ASSERT_TRUE(until([] { return CurrentState == &avatarCreationState || CurrentState == &gameState; }));
    if (CurrentState == &avatarCreationState) netClient.createCharacter(name, 1, Vec(1, 0.5f, 0));
    ASSERT_TRUE(until([] {
      return CurrentState == &gameState && initialSettingsLoaded && !backgroundLoader.thread.created() &&
             !backgroundLoader.phase && avatar::localPlayer();
    }));
  }

  // A scripted player entering the server's world at the spawn plus offset.
  void enterScripted(ScriptedPlayer& p, const char16_t* name, const Vec& offset) {
    p.login(name, u"pw");
    p.createAvatar(name, 1, Vec(0.2f, 0.4f, 0.6f));
    p.moveTo(ContentTool::WorldSpawn + offset);
    p.state_ms = 50;
    ASSERT_TRUE(p.connect(server().address()));
    drive(p);
    ASSERT_TRUE(until([&] { return p.stage() == ScriptedPlayer::Stage::World; }));
  }

  ZR::Test::WorldServerProcess& server() { return *serverProcess(); }

  // The view from the avatar's eyes, as the first-person key gives it: the
  // orbit camera stands behind the avatar, whose body then hides (and takes
  // the clicks on) what lies just before it.
  void firstPerson() {
    gameCamera.mode = 0;
    step();
  }

  // The local player turned to walk along the ground's direction (x, z).
  static void face(const Vec2& dir) { avatar::localPlayer()->yaw = Angle(dir) - PI_2; }

  void frames(Int n) {
    for (Int i = 0; i < n; i++) step();
  }
  // Pressed at from, moved to `to` in steps of a frame each, let go there.
  void dragTo(const IntVec2& from, const IntVec2& to, Int steps = 8) {
    move(from.x, from.y), step();
    button(true, from.x, from.y), step();
    for (Int i = 1; i <= steps; i++)
      move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps), step();
    button(false, to.x, to.y), step();
  }
  // The pointer over the open map's overview at the middle of the zone's
  // part of the zone-colour image, then moved a pixel at a time round it
  // until the map finds the zone there (a zone is only a few pixels wide);
  // where it rests.
  IntVec2 hoverZone(Int zone) {
    const gui::worldMapClass& map = gui::worldMap;
    const Image& z = map.zoneImage;
    const Color& k = zoneManager.zones[zone].mapColor;
    Vec2 sum(0, 0);
    Int n = 0;
    for (Int y = 0; y < z.h(); y++)
      for (Int x = 0; x < z.w(); x++) {
        Color c = map.zonePixel(x, y);
        if (c.r == k.r && c.g == k.g && c.b == k.b) sum += Vec2(x + 0.5f, y + 0.5f), n++;
      }
    EXPECT_GT(n, 0) << "zone " << zone << " is not on the zone image";
    if (!n) return IntVec2(0, 0);
    const Rect& r = map.mapRect;
    IntVec2 at = pixel(Vec2(r.min.x + sum.x / n / z.w() * r.w(), r.max.y - sum.y / n / z.h() * r.h()));
    for (Int ring = 0; ring <= 3; ring++)
      for (Int dy = -ring; dy <= ring; dy++)
        for (Int dx = -ring; dx <= ring; dx++) {
          if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
          IntVec2 p(at.x + dx, at.y + dy);
          move(p.x, p.y);
          step();
          if (map.hoveredZone == zone) return p;
        }
    ADD_FAILURE() << "zone " << zone << " is never under the pointer";
    return at;
  }
  // To the plaza's portal on foot, then a double click on it from near
  // enough: the map opens for travel.
  void openTheMapAtThePortal() {
    ASSERT_GT(::portals.elms(), 0);
    Vec gate = ::portals[0].pos();
    auto ground = [](const Vec& v) { return Vec2(v.x, v.z); };
    auto apart = [&] { return Dist(ground(gate), ground(avatar::localPlayer()->pos())); };
    face(ground(gate) - ground(avatar::localPlayer()->pos()));
    key('W', true);
    Bool near = until([&] { return apart() < 2; }, 200);
    key('W', false);
    ASSERT_TRUE(near) << "the player stopped " << apart() << " from the portal";
    frames(5);
    ASSERT_LT(Dist(gate, avatar::localPlayer()->pos()), playerInputClass::PortalRange);
    Vec2 on;
    ASSERT_TRUE(PosToScreenActive(gate, on));
    IntVec2 g = pixel(on);
    move(g.x, g.y), step();
    for (Int press = 0; press < 2; press++)  // the second within the double-click time
      button(true, g.x, g.y), step(), button(false, g.x, g.y), step();
  }
  // A pixel over the character that no window covers and where the click's
  // ray meets the character first, as it does one pixel to every side (a
  // pixel on the shape's rim may miss once the program reads the cursor):
  // tried from its head down, over the figure a player sees rather than
  // the taller shape its staff gives it.
  IntVec2 npcPixel(object::world::npc& n) {
    OrientPos* head = n.pose.findPoint("head");
    Flt top = head ? head->pos.y - n.pos().y : 1.6f;
    auto hits = [&](const IntVec2& p) {
      Vec2 s((p.x + 0.5f) / W * 2 * Display.w() - Display.w(), Display.h() - (p.y + 0.5f) / H * 2 * Display.h());
      GuiObj* over = GUI.objAt(s);
      if (over && over != GUI.desktop) return false;
      Vec from, dir;
      ScreenToPosDir(s, from, dir);
      PhysHit hit;
      return Physics.ray(from, dir * Display.viewMain.range, &hit, ~0u) && hit.obj == static_cast<Game::Obj*>(&n);
    };
    for (Flt h = top; h > 0.2f; h -= 0.1f) {
      Vec2 screen;
      if (!PosToScreenActive(n.pos() + Vec(0, h, 0), screen)) continue;
      IntVec2 p = pixel(screen);
      if (p.x < 3 || p.y < 3 || p.x > W - 4 || p.y > H - 4) continue;
      if (hits(p) && hits(p + IntVec2(1, 0)) && hits(p - IntVec2(1, 0)) && hits(p + IntVec2(0, 1)) &&
          hits(p - IntVec2(0, 1)))
        return p;
    }
    ADD_FAILURE() << "the character can not be clicked from here";
    return IntVec2(W / 2, H / 2);
  }
  static Bool OwnDomeKnown() {
    for (const domeRecord& r : domeRecords)
      if (r.own) return true;
    return false;
  }
  // Ann, at the given level, enters with the first sound block standing in
  // her own dome, looks from her eyes (clicks go to what stands before her)
  // and holds create mode: the block, ready to be clicked.
  object::soundBlock* enterWithABlockInTheOwnDome(Int level) {
    const Int shape = FirstOf(8);
    EXPECT_GE(shape, 0);
    if (shape < 0) return nullptr;
    enter(ZR::Test::ServerOptions()
              .accounts("account={name=Ann password=pw avatar=Ann level=" + std::to_string(level) + "}")
              .item("9," + std::to_string(shape) + "," + Fields(OwnItem))
              .dome("Ann," + Fields(OwnDome) + ",Ann's home"),
          u"Ann");
    if (::testing::Test::HasFatalFailure()) return nullptr;
    firstPerson();
    if (!until([] { return soundBlocks.elms() == 1 && OwnDomeKnown(); })) {
      ADD_FAILURE() << "the block and the own dome never came: " << server().log();
      return nullptr;
    }
    press(Byte(KB_F1 + 1));  // F2: create mode
    frames(10);
    return &static_cast<object::soundBlock&>(soundBlocks[0]);
  }

 private:
  State* current_ = nullptr;
  State* requested_ = nullptr;
  std::vector<ScriptedPlayer*> players_;
};

} // namespace ZR::GameTest
