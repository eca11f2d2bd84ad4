#include "game/client/game_start.h"

#include "app/application.h"
#include "core/fs.h"
#include "core/exit.h"
#include "core/log.h"
#include "core/pak.h"
#include "game/client/asset_ids.h"
#include "game/client/game_globals.h"
#include "game/client/game_hooks.h"
#include "game/client/game_states.h"
#include "game/client/game_wiring.h"
#include "game/client/player_input.h"
#include "game/client/surroundings.h"
#include "game/client/sound_start.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "mesh/skeleton.h"
#include "renderer/renderer.h"
#include "renderer/water.h"
#include "world/object.h"
#include "world/physics/physics.h"

using namespace ZR;

// The object types every world-object class is registered under: the
// element's number is the type, its id what object templates store.
static const Enum::Elm ObjTypes[] = {
    {"OBJ_ANIMAL", UID(0x35E21F41, 0x4381AF2F, 0xDAC1F68F, 0xCDC1E38A)},
    {"OBJ_ANIMATED", UID(0x70A61680, 0x4FFDA4BA, 0x9CF0E3A3, 0x718FAB56)},
    {"OBJ_BLUEPRINT", UID(0xBEAD8701, 0x4BF4C4FE, 0x892526B2, 0xFB983DBF)},
    {"OBJ_BOARD", UID(0x54B8FF4D, 0x41360E23, 0xBB3C3DB7, 0xF98F738B)},
    {"OBJ_CHR", UID(0x0C5EE883, 0x42700E5A, 0xEAB2F8B8, 0x28C394FF)},
    {"OBJ_DECAL", UID(0x14F31FFB, 0x4B1BCF1E, 0x86E5CABA, 0xBACF6390)},
    {"OBJ_DESTRUCTIBLE", UID(0xD5ABDC27, 0x4EAB2AA8, 0x9E7073A4, 0xE374DDD9)},
    {"OBJ_DOME", UID(0x8AE3550F, 0x48035298, 0xC9E8D0AA, 0xFEFF72AE)},
    {"OBJ_DOOR", UID(0x1E5725C7, 0x4432365D, 0xF62E0B9F, 0x43BB997C)},
    {"OBJ_DSP", UID(0xB80C89CB, 0x45A7F5FD, 0x6318B687, 0xC0F42843)},
    {"OBJ_GLOWBALL", UID(0xDFA1BA0B, 0x41E7492F, 0x2242038A, 0xA5ADAF75)},
    {"OBJ_ITEM", UID(0xF2FDF60C, 0x405A8CC1, 0xCC8D7EB0, 0x20E47D2B)},
    {"OBJ_KINEMATIC", UID(0x720AA9C3, 0x4E465E27, 0xB758CE90, 0x46646B59)},
    {"OBJ_LAMP", UID(0xEDA9D6D6, 0x403F9665, 0x612D8ABD, 0x48187E85)},
    {"OBJ_LIGHT_CONE", UID(0x09F584B5, 0x43F5AE33, 0x3B586994, 0xD68CC148)},
    {"OBJ_LIGHT_POINT", UID(0xFDC71C29, 0x46777DBA, 0xA3C1D7A5, 0xADA8DB10)},
    {"OBJ_MESH_OVERLAY", UID(0x8451E137, 0x446669A3, 0xC4C555AA, 0x56788CD2)},
    {"OBJ_MUSICPLAYER", UID(0x9ADE6037, 0x4502BB23, 0x05E125B8, 0x3E9F1048)},
    {"OBJ_NPC", UID(0xDD37DC32, 0x4E32607A, 0x8B361883, 0x22E50D19)},
    {"OBJ_NPC_ITEM", UID(0xEA30A6C0, 0x4D4B119A, 0xFA7F349D, 0x8EF2E1A5)},
    {"OBJ_PARTICLES", UID(0x4A682DA8, 0x45BD7D19, 0xD0FD3F84, 0xFAEA3206)},
    {"OBJ_PLAYER", UID(0x37A2A0EB, 0x4A31C96A, 0xF65C7E8F, 0x966F8E0D)},
    {"OBJ_REVERB", UID(0x5B648B5D, 0x44BAAF90, 0xFCE3DBA6, 0x01EF91BD)},
    {"OBJ_SOUND", UID(0x69F7FBE2, 0x45472609, 0x0EE8249C, 0x7E2960DA)},
    {"OBJ_SOUNDBLOCKER", UID(0x55D75063, 0x47D96F94, 0x9A7EDF96, 0xB03EAB90)},
    {"OBJ_SPIRAL", UID(0xA71F59DD, 0x4E9C4525, 0xD0A759A9, 0x73929D3E)},
    {"OBJ_STATIC", UID(0x1DB2D186, 0x416EB3F3, 0x82FFC0AE, 0xF9EA3821)},
    {"OBJ_TUTORIAL", UID(0x51E7A449, 0x48FED5C7, 0x0CFBE689, 0xE8854F15)},
    {"OBJ_WORLDSOUND", UID(0x1481B90D, 0x4A1F42E7, 0xD3F9C987, 0xC4701F77)},
};

void RegisterObjTypes() { ObjType.create(u"OBJ_TYPE", ObjTypes, Int(sizeof(ObjTypes) / sizeof(ObjTypes[0]))); }

void InitProject(Bool engine_pak, Bool project_pak) {
  Application.name(u"Sorv-K");
  GUI.skinId = assetIds::guiSkin;
  RegisterObjTypes();
  // A missing pak ends the program inside add, naming it.
  if (engine_pak) Paks.add(u"Bin/Engine.pak", nullptr, true, 0);
  if (project_pak) Paks.add(u"Bin/Project.pak", nullptr, true, 0);
}

UInt GameAppFlags() {
  return APPF_MINIMIZE_BOX | APPF_MAXIMIZE_BOX | APPF_SIZING_BORDER | APPF_RUN_INACTIVE | APPF_SOFTWARE_DEVICE;
}

// The light limit from the detail setting: the low byte of d * 254 + 1,
// where more than 200 lights means no limit (0).
static Byte LightLimit(Flt detail) {
  Byte n = Byte(Int(detail * 254 + 1) & 0xFF);
  return n > 200 ? 0 : n;
}

// The display settings of the detail level at start-up.
static void ApplyDetail(Flt d) {
  Display.grassDensity(d).grassRange(d * 100).maxLights(LightLimit(d)).viewRange(d * 60 + 40);
}

void InitPre() {
  LogDelete();  // a run's log starts with the game
  // The settings file named in full, so that a user who edits the wrong
  // copy sees which one the program reads.
  Str settings = GetCurDir() + u"/save/configfile";
  LogLine(Str(u"Program start. Config: ") + settings);
  Application.name(u"SORV-K");
  InitProject(true, true);
  Application.flags = GameAppFlags();
  if (!config.load(settings())) LogLine(u"No settings file yet: every setting at its default.");

  Display.full(config.FullScreen, false).sync(true).eyeAdaptation(true);
  Renderer.setType(config.DeferredRendering ? RT_DEFERRED : RT_SIMPLE);
  ApplyDetail(config.Detail);
  // The video options take these quietly when they are made, so they reach
  // the display here: a player who turned shadows or bloom off keeps them
  // off on the next run.
  Display.shadowMode(config.Shadows ? 1 : 0).bloomScale(config.Bloom);
  Display.hdrExposure(config.Brightness).hdrContrast(config.Contrast);
  Display.ambientColor(0.4f);
  if (config.ResolutionX && config.ResolutionY) Display.mode(config.ResolutionX, config.ResolutionY, -1);
  GUI.skinId = assetIds::guiSkin;
  Display.screenResized = OnScreenResized;
}

static CChar* ShaderModelText(Int model) {
  switch (model) {
    case 0: return u"Shadermodel unknown";
    case 3: return u"Shadermodel OpenGL";
    case 4: return u"Shadermodel 2.0";
    case 5: return u"Shadermodel 3.0";
    case 6: return u"Shadermodel 4.0";
    case 7: return u"Shadermodel 4.1";
    case 8: return u"Shadermodel 5.0";
    default: return nullptr;
  }
}

// The sound engine's side of the world: every world sound plays under
// "worldChannel", which carries the reverb; the occlusion test asks physics.
static void StartGameSound() {
  startSoundEngine();
  Brel::system& sound = Brel::System();
  sound.occlusionCallback(soundOcclusion);
  sound.getGlobalReverb().setActive(true).setPreset(1);
  worldChannel.create("worldChannel", &Brel::ChannelMaster());
  Brel::ChannelFX().moveTo(&worldChannel);
  Brel::ChannelAmbient().moveTo(&worldChannel);
  worldChannel.attachReverb();
  LogLine(u"Sound system ready");
}

// A CPU rasteriser shades every pixel of every pass on the processor: the
// defaults (deferred, shadows, full detail, bloom) make the world a slide
// show there. A first run on one starts from the lightest settings instead;
// a settings file, once written, is the player's and is never overridden.
// What the light settings cost less by is applied in every run on such a
// display, chosen now or saved:
// - filtering stays trilinear: the rasteriser takes up to the anisotropic
//   degree (8 by default) of trilinear probes a sample where a surface is
//   seen at a grazing angle, and the sky's cloud dome alone then took three
//   quarters of a plaza frame;
// - a bloom of 0 turns the display's bloom pass off, since each zone's
//   environment sets the bloom values again on entering;
// - at detail 0 the water has no mirror: it draws the scene a second time,
//   its vertexes on the thread that feeds the rasteriser (about an eighth
//   of the frame).
void ChooseDisplayProfile() {
  if (!Display.softwareDevice) return;
  if (config.profile == configProfile::Defaults) {
    config.profile = configProfile::Software;
    config.DeferredRendering = false;
    config.Shadows = false;
    config.Detail = 0;
    config.Bloom = 0;
    Renderer.setType(RT_SIMPLE);
    Display.shadowMode(0).bloomScale(0);
    ApplyDetail(0);
    LogLine(u"Software rasteriser: the light settings chosen");
  }
  ApplySoftwareForms();
}

void ApplySoftwareForms() {
  if (!Display.softwareDevice) return;
  Display.texFilter(1);
  // A world drawn narrower than the window is enlarged by one bilinear
  // read a pixel, not the bicubic filter's nine: enlarging 1024 x 720 to
  // 1280 x 720, that filter took a fifth of the light frame.
  Display.upscaleHQ = false;
  Display.bloom = config.Bloom > 0;
  Water.reflection = config.Detail > 0;
}

Bool Init() {
  ChooseDisplayProfile();
  LogLine(u"gpu details");
  LogLine(Str(u"Device     : ") + Display.adapterName);
  if (CChar* model = ShaderModelText(Display.shaderModel)) LogLine(model);
  LogLine(u"Display properties set");
  LogLine(u" ");

  GameCall(GameNet.start);
  GameCall(GameItems.buildTables);
  StartGameSound();
  GameCall(GameWindows.createAll);
  Physics.create(u"Bin", 1);  // a failure ends the program inside
  LogLine(u"Physics created");
  // What play looks up later is found before it: content that lacks any of
  // it ends the start here, naming each, never in the middle of play.
  if (GameWindows.findStartAssets)
    if (Str error = GameWindows.findStartAssets(); error.is()) Exit(error());
  GameCall(GameItems.buildReferences);
  joinSurroundings();  // the zones, the ambience, the camera and the input take their seams
  joinPlayerInput();
  GameCall(GameAmbience.create);
  audioDevices.build();
  audioDevices.applyConfig();
  introState.setNoFade();
  LogLine(u"Main init completed");
  return true;
}

// The windows go while the GUI they hang in exists, and the sound engine's
// threads, which mix and read through the game's file callbacks, stop while
// the paks and the engine's sound they use are still there: not in the
// static destruction after the program's end.
void Shut() {
  GameCall(GameWindows.deleteAll);
  Brel::System().close();
}

void OnScreenResized(Flt, Flt) { GameCall(GameWindows.screenResized); }

void InstallGame() {
  GameHook.InitPre = InitPre;
  GameHook.Init = Init;
  GameHook.Shut = Shut;
  AppHook.shutAnimation = ShutAnimation;
  WireGame();
}
