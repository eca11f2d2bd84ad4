// The game's four states. Sections: intro, login, avatar creation, world
// (init, update, draw, render callback, shut).

#include "game/client/game_states.h"
#include "core/global_order.h"

#include "app/keyboard.h"
#include "app/mouse.h"
#include "core/date_time.h"
#include "core/exit.h"
#include "core/log.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/background_loader.h"
#include "game/client/dome_records.h"
#include "game/client/game_globals.h"
#include "game/client/game_hooks.h"
#include "game/client/sound_start.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "image/image.h"
#include "renderer/camera.h"
#include "renderer/clouds.h"
#include "renderer/renderer.h"
#include "renderer/water.h"
#include "world/game/world.h"
#include "world/physics/physics.h"
#include "world/content_lookup.h"

using namespace ZR;

// The keyboard names its function keys from F1.
constexpr Byte KeyF9 = KB_F1 + 8, KeyF11 = KB_F1 + 10;

// A 2D sound of the interface, played at once.
static void PlayInterfaceSound(Brel::SOUND::interfaceObject& sound, const UID& id, Brel::CHANNEL::interfaceObject* channel,
                               Bool loop, Bool streaming) {
  sound.create(soundName(id)(), channel, loop, 1.0f, streaming);
  sound.set2D(true).play();
}

/******************************************************************************/
// Intro

Bool IntroInit() {
  if (!introScreen.firstLogo.create(assetIds::firstLogoVideo, false, false)) Exit(u"Can't create logo video");
  PlayInterfaceSound(introScreen.firstSound, assetIds::firstLogoSound, nullptr, false, false);
  return true;
}

// Plays the logos one after the other; false once the second has ended.
static Bool IntroPlayback() {
  introScreenRecord& s = introScreen;
  s.time += Time.d();
  if (s.firstLogoShown) {
    if (!s.firstLogo.update(s.time)) {
      s.firstLogo.del();
      s.time = 0;
      s.secondLogo.create(assetIds::secondLogoVideo, false, false);  // a missing one ends the intro at once
      PlayInterfaceSound(s.secondSound, assetIds::secondLogoSound, nullptr, false, false);
      s.firstLogoShown = false;
    }
    return true;
  }
  if (s.secondLogo.update(s.time)) return true;
  s.secondLogo.del();
  return false;
}

Bool IntroUpdate() {
  if (Keyboard.pushed(KB_ESC)) {
    loginState.setNoFade();
    introScreen.firstLogo.del();
    introScreen.secondLogo.del();
    for (Brel::SOUND::interfaceObject* s : {&introScreen.firstSound, &introScreen.secondSound})
      if (s->isPlaying()) s->fadeAndStop(2000);
    return true;
  }
  if (!IntroPlayback()) loginState.set(1.0f);
  GameCall(GameWindows.updateCursor);
  Brel::System().update();
  return true;
}

void IntroDraw() {
  Display.clear(Color(0, 0, 0, 255));
  (introScreen.firstLogoShown ? introScreen.firstLogo : introScreen.secondLogo).drawFullScreen(0);
}

/******************************************************************************/
// Login

Bool LoginInit() {
  GameCall(GameItems.endStay);  // a log-in follows: a new stay, whose offers come with its entry
  GameCall(GameWindows.endStay);
  PlayInterfaceSound(loginScreen.music, assetIds::loginMusic, &Brel::ChannelMusic(), true, true);
  loginScreen.timeOffset = 0;
  if (!loginScreen.background.create(assetIds::loginVideo, false, false)) Exit(u"Can't create video on login screen");
  Brel::ChannelMaster().setVolume(1.0f);
  GameCall(GameWindows.loginShow);
  return true;
}

Str ScreenshotName() { return Str(u"Screenshots\\") + DateTime().getUTC().asFileName(true) + u".bmp"; }

static void LoginScreenStep() {
  loginScreenRecord& s = loginScreen;
  if (!s.background.update(Time.stateTime() + s.timeOffset)) {
    // The video loops: its clock starts again at 0 with a new decoder.
    s.timeOffset = -Time.stateTime();
    s.background.create(assetIds::loginVideo, false, false);
  }
  if (Keyboard.pushed(KeyF9)) Renderer.screenShot(ScreenshotName());  // the folder is made when missing
  if (Keyboard.pushed(KB_ENTER)) GameCall(GameWindows.loginEnter);
  if (Keyboard.pushed(KB_ESC)) GameCall(GameWindows.loginEscape);  // an open drop-down list took it first
}

Bool LoginUpdate() {
  if (exitRequested) return false;
  if (Keyboard.pushed(KeyF11)) {
    Display.full(!Display.full(), false);
    GameCall(GameWindows.loginLayout);
  }
  GameCall(GameNet.update);
  GUI.update();
  GameCall(GameWindows.updateCursor);
  LoginScreenStep();
  Brel::System().update();
  return true;
}

Rect LogoArea() { return Rect(0.2f, Display.h() - 0.26f, Display.w() - 0.2f, Display.h() - 0.02f); }

static void DrawLogo() {
  if (Image* logo = Images.get(assetIds::logoImage, nullptr, false))
    logo->drawFit(Color(255, 255, 255, 255), Color(0, 0, 0, 0), LogoArea());
}

void LoginDraw() {
  Display.clear(Color(255, 255, 255, 255));
  loginScreen.background.drawFullScreen(0);
  Display.rect().draw(Color(255, 255, 255, 230));
  DrawLogo();
  if (Image* deco = Images.get(assetIds::decorationImage, nullptr, false)) {
    Vec2 centre(0.7f - Display.w(), 0.6f - Display.h()), size(1, 1);
    deco->drawRotate(Color(43, 36, 42, 200), Color(0, 0, 0, 0), centre, size, Time.appTime() * 0.1f);
    deco->drawRotate(Color(43, 36, 42, 100), Color(0, 0, 0, 0), centre, size, Time.appTime() * -0.07f);
  }
  GameCall(GameWindows.loginDraw);
  GUI.draw();
}

void LoginShut() {
  config.save();
  loginScreen.background.del();  // its decoder and the thread the decoder keeps; the next login makes it anew
  GameCall(GameWindows.loginHide);
  if (exitRequested) Brel::System().close();
}

/******************************************************************************/
// Avatar creation

Bool AvatarCreationInit() {
  GameCall(GameWindows.avatarCreationCreate);
  GameCall(GameWindows.avatarCreationReopen);
  avatarCreationMusic.create(soundName(assetIds::avatarCreationMusic)(), &Brel::ChannelMaster(), true, 1.0f, false);
  avatarCreationMusic.set2D(true).setVolume(0.3f).play();
  return true;
}

static Bool Connected() { return GameNet.isConnected && GameNet.isConnected(); }

Bool AvatarCreationUpdate() {
  if (!Connected()) {
    GameCall(GameWindows.warning, Str(u"Connection lost"), Str(u"Error"));
    loginState.set(0.5f);
    LogLine(u"Connection lost, going back to login state");
  }
  GameCall(GameNet.update);
  GameCall(GameWindows.avatarCreationUpdate);
  GUI.update();
  GameCall(GameWindows.updateCursor);
  return true;
}

void AvatarCreationDraw() {
  Display.clear(Color(255, 255, 255, 255));
  DrawLogo();
  GUI.draw();
}

void AvatarCreationShut() {
  GameCall(GameWindows.avatarCreationHideNow);
  avatarCreationMusic.fadeAndStop(3000);
}

/******************************************************************************/
// World: init

const GroupPair IgnoredGroupPairs[22] = {{1, 0},  {1, 2},  {1, 3},   {1, 30}, {1, 31}, {1, 1},   {2, 31}, {2, 3},
                                         {2, 2},  {3, 31}, {3, 3},   {0, 0},  {0, 5},  {8, 31},  {8, 3},  {8, 2},
                                         {8, 8},  {0, 12}, {0, 11},  {10, 11}, {0, 7}, {7, 7}};

static ImagePtr LoadingImage ZR_GLOBAL(LoadingImage);  // one reference held while the world is shown
ZR_GLOBAL_MARK(LoadingImage);


Bool GameInit() {
  LogLine(u"Starting game initialisation");
  for (const GroupPair& p : IgnoredGroupPairs) Physics.ignore(p.a, p.b, true);
  UID world;
  if (!GameNet.worldId || !GameNet.worldId(world)) return false;  // no net world: the program ends

  World.setRange(Display.viewMain.range);
  GameCall(GameAvatars.registerClass);
  GameCall(GameItems.registerClasses, true);
  World.New(world);  // a world that can not be loaded ends the program inside
  if (World.settings.environment) World.settings.environment->set();
  World.miniMap.load(assetIds::miniMap);
  GameCall(GameItems.markFastMaterials);
  Vec pos = OwnPosition();
  ActiveCamera.setFromAt(pos, pos, 0).set();
  FindAsset(LoadingImage, assetIds::loadingImage, "loading");  // found at start-up
  GameCall(GameWindows.loadingImage, LoadingImage());
  backgroundLoader.start();
  LogLine(u"BackgroundLoader started");
  Brel::ChannelFX().setVolume(0);
  GameCall(GameZones.create);
  GameCall(GameItems.createAmbientEffects);
  GameCall(GameItems.setWater, assetIds::waterMaterial);
  GameCall(GameCamera.start);
  LogLine(u"Game init done.");
  return true;
}

/******************************************************************************/
// World: update

// The first full update after each entry into the world. Leaving the world
// hides chat, world menu and minimap, empties the item containers and
// silences the effects, so every entry must set them again, not only the
// first of the run; the two registrations and the gizmo stay once per run.
static void EnterWorld() {
  GameCall(GameItems.clearItems);  // an editor may still hold an item of the last stay
  GameCall(GameItems.clearNetworked);
  World.miniMap.load(assetIds::miniMap);
  if (!lateClassesRegistered) {
    GameCall(GameItems.registerClasses, false);
    lateClassesRegistered = true;
  }
  GameCall(GameNet.sendItemListRequest);
  Bool minimap = GameStats.hasLevel && GameStats.hasLevel(5);
  Bool chat = GameStats.hasLevel && GameStats.hasLevel(2);
  GameCall(GameWindows.enterWorld, minimap, chat);
  Brel::ChannelFX().setVolume(config.Volume);
  Brel::ChannelMaster().setVolume(config.Volume);
  loginScreen.music.fadeAndStop(3000);
  if (!initialSettingsLoaded) GameCall(GameItems.createGizmo, assetIds::gizmoTemplate);
  LogLine(u"Initial settings loaded.");
  initialSettingsLoaded = true;
}
static Bool WorldEntered = false;  // the entry block ran since the world was last entered

Bool GameUpdate() {
  if (backgroundLoader.progress()) return !(Keyboard.pushed(KB_ESC) || Keyboard.pushed(KB_NAV_BACK));
  if (GameWindows.worldMapTakesFrame && GameWindows.worldMapTakesFrame()) return true;
  if (exitRequested) return false;
  if (!WorldEntered) {
    EnterWorld();
    WorldEntered = true;
  }
  if (!Connected()) {
    loginState.set(0.2f);
    GameCall(GameWindows.leaveWorld);
    GameCall(GameNet.reset);
    Mouse.visible(true);
    LogLine(u"Connection lost during game update.");
  }

  GameCall(GameNet.update);
  if (backgroundLoader.keepPlayer()) return true;  // the world streams again around a safe spot
  GUI.update();
  // A button that moved the player far ("Go to safe spot", a dome's "Go")
  // started the loader's thread: from here on it alone updates the world
  // until it ends. The rest of this frame would run beside it (the camera,
  // the zones, the peers, the world's objects), so the frame ends here.
  if (backgroundLoader.thread.created()) return true;
  GameCall(GameWindows.updateCursor);
  GameCall(GameInput.update);
  Vec player;
  if (GameAvatars.localPlayer && GameAvatars.localPlayer(player)) undergroundState.update(player);
  GameCall(GameItems.update);
  GameCall(GameWindows.update);

  if (!backgroundLoader.finish()) World.update(Vec2(ActiveCamera.matrix.pos.x, ActiveCamera.matrix.pos.z));

  GameCall(GameWindows.questUpdate);
  GameCall(GameCamera.update);
  GameCall(GameZones.update);
  if (GameStats.addZoneTime) GameStats.addZoneTime(Time.d());

  GameCall(GameAvatars.update);
  GameCall(GameWindows.buildMenuUpdate);
  GameCall(GameItems.lateUpdate);

  if (config.Detail > 0.5f) LayeredClouds.update();
  if (config.Detail > 0.4f) Water.scroll(Vec2(0.01f, 0.01f));

  GameCall(GameAmbience.update);
  GameCall(GameItems.soundUpdate);
  Vec at, dir, perp;
  if (GameAvatars.listener && GameAvatars.listener(at, dir, perp)) {
    Brel::Vec d, p, a;
    Brel::Listener().setOrientation(toBrelVec(d, dir), toBrelVec(p, perp)).setPosition(toBrelVec(a, at));
  }
  GameCall(GameWindows.lateUpdate);

  stateSendTimer -= Time.realD();
  if (stateSendTimer < 0) {
    stateSendTimer = 0.1f;
    GameCall(GameAvatars.sendState);
    GameCall(GameItems.sendPending);
  }
  GameCall(GameNet.flush);
  Brel::System().update();
  return true;
}

/******************************************************************************/
// World: draw and render callback

void GameRender() {
  World.draw();
  Int mode = Renderer.mode;
  GameCall(GameAvatars.draw, mode);
  GameCall(GameItems.draw, mode);
}

void GameDraw() {
  if (backgroundLoader.draw()) return;
  if (GameWindows.worldMapDraws && GameWindows.worldMapDraws()) return;
  Renderer.render(GameRender);
  if (GameInput.hideInterface && GameInput.hideInterface()) return;
  GameCall(GameAvatars.drawNames);
  GameCall(GameWindows.draw);
}

/******************************************************************************/
// World: shut

void GameShut() {
  backgroundLoader.stop();  // before the world it streams goes
  // The editors let go of their items (and their locks) before the world
  // frees them: an editor left holding one would touch freed memory at the
  // next entry's clearing.
  GameCall(GameItems.clearItems);
  config.save();
  Brel::System().close();
  World.del(false);
  GameCall(GameAvatars.clearPeers);
  GameCall(GameItems.endStay);
  GameCall(GameWindows.endStay);
  clearDomeRecords();
  LoadingImage.clear();
  WorldEntered = false;
  LogLine(u"Disconnected from server");
}
