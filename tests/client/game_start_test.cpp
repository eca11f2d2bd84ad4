// The game's start-up: what InitPre takes from the settings file, the
// object types and paks of the project, and Init's steps in their order
// with the sound channels, physics and the audio device they set up.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "app/state.h"
#include "client_fixture.h"
#include "core/fs.h"
#include "core/pak.h"
#include "renderer/water.h"
#include "game/client/ambience.h"
#include "game/client/asset_ids.h"
#include "game/client/game_camera.h"
#include "game/client/game_globals.h"
#include "game/client/game_start.h"
#include "game/client/net_client.h"
#include "game/client/zone_manager.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "platform/sound/sound.h"
#include "renderer/renderer.h"
#include "tests/platform/sound/brel_fixture.h"
#include "tools/pak/pak_writer.h"
#include "world/object.h"
#include "world/physics/physics.h"

namespace ZR {
namespace {

// A program folder: the game's two paks (one entry each) and, when given,
// a settings file; the test runs inside it.
struct ProgramFolder {
  TempFolder temp;
  std::string saved_dir;

  explicit ProgramFolder(const std::string& settings = std::string(), bool paks = true) {
    char cwd[4096];
    saved_dir = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
    EXPECT_EQ(chdir(temp.dir.c_str()), 0);
    if (paks) {
      mkdir("Bin", 0700);
      for (CChar* name : {u"Bin/Engine.pak", u"Bin/Project.pak"}) {
        PakWriter w;
        w.addFile(u"entry", "x", 1);
        EXPECT_TRUE(w.save(name));
      }
    }
    if (!settings.empty()) {
      mkdir("save", 0700);
      temp.write("save/configfile", "\xEF\xBB\xBF" + settings);
    }
    config = configRecord();
  }
  ~ProgramFolder() {
    Paks.del();
    ObjType.del();
    config = configRecord();
    EXPECT_EQ(chdir(saved_dir.c_str()), 0);
  }
};

// The display and renderer settings the game's start-up sets, back as they
// were for the tests that draw after this one (eye adaptation alone
// brightens a night scene twofold).
struct DisplaySettingsKept {
  Bool eye = Display.eyeAdaptation(), sync = Display.sync();
  Vec ambient = Display.ambientColor();
  Flt grass_density = Display.grassDensity(), grass_range = Display.grassRange(), range = Display.viewMain.range;
  Byte lights = Display.maxLights();
  Int renderer = Renderer.typeRequested, shadows = Display.shadowMode();
  Flt bloom = Display.bloomScale(), exposure = Display.hdrExposure(), contrast = Display.hdrContrast();
  Bool software = Display.softwareDevice, bloom_on = Display.bloom, upscale_hq = Display.upscaleHQ;
  Byte filter = Display.texFilter();
  Bool reflection = Water.reflection;
  decltype(Display.screenResized) resized = Display.screenResized;
  ~DisplaySettingsKept() {
    Display.softwareDevice = software;
    Display.bloom = bloom_on;
    Display.upscaleHQ = upscale_hq;
    Display.texFilter(filter);
    Water.reflection = reflection;
    Display.eyeAdaptation(eye).sync(sync).ambientColor(ambient).shadowMode(shadows).bloomScale(bloom);
    Display.hdrExposure(exposure).hdrContrast(contrast);
    Display.grassDensity(grass_density).grassRange(grass_range).maxLights(lights).viewRange(range);
    Display.screenResized = resized;
    Renderer.setType(renderer);
  }
};

TEST(GameStart, InitPreTakesTheDisplayFromTheSettings) {
  DisplaySettingsKept kept;
  struct Case {
    const char* settings;
    Flt grass_density, grass_range;
    Byte max_lights;
    Flt view_range;
    Int renderer;
    IntVec2 res;
    Bool shadows = true;
    Flt bloom = 0.3f, exposure = 0.75f, contrast = 0.2f;
  } cases[] = {
      {"", 1.0f, 100, 0, 100, RT_DEFERRED, {0, 0}},  // no file: the defaults
      {"Detail=0\r\nDeferredRendering=0\r\n", 0, 0, 1, 40, RT_SIMPLE, {0, 0}},
      {"Detail=0.75\r\n", 0.75f, 75, 191, 85, RT_DEFERRED, {0, 0}},
      {"ResolutionX=800\r\nResolutionY=600\r\n", 1.0f, 100, 0, 100, RT_DEFERRED, {800, 600}},
      {"ResolutionX=800\r\nResolutionY=0\r\n", 1.0f, 100, 0, 100, RT_DEFERRED, {0, 0}},  // one 0 keeps the mode
      // What the video options saved comes back on the next run.
      {"Shadows=0\r\nBloom=0\r\nBrightness=1.5\r\nContrast=0.5\r\n", 1.0f, 100, 0, 100, RT_DEFERRED, {0, 0}, false, 0, 1.5f,
       0.5f},
  };
  // Shadows on means the display's mode 1 where the renderer has a shadow
  // map to draw them into, 0 where it has none.
  const Int shadows_on = Display.shadowMode(1).shadowMode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    ProgramFolder folder(c.settings);
    Display.res = IntVec2(0, 0);
    LogLine(u"before the game");
    InitPre();
    EXPECT_EQ(Display.grassDensity(), c.grass_density);
    EXPECT_NEAR(Display.grassRange(), c.grass_range, 1e-4f);
    EXPECT_EQ(Display.maxLights(), c.max_lights);
    EXPECT_NEAR(Display.viewMain.range, c.view_range, 1e-4f);
    EXPECT_EQ(Renderer.typeRequested, c.renderer);
    EXPECT_EQ(Display.res, c.res);
    EXPECT_EQ(Display.shadowMode(), c.shadows ? shadows_on : 0);
    EXPECT_EQ(Display.bloomScale(), c.bloom);
    EXPECT_EQ(Display.hdrExposure(), c.exposure);
    EXPECT_NEAR(Display.hdrContrast(), c.contrast, 1e-6f);
    EXPECT_EQ(Display.ambientColor(), Vec(0.4f, 0.4f, 0.4f));
    EXPECT_TRUE(Display.full());
    EXPECT_TRUE(Display.sync());
    EXPECT_TRUE(Display.eyeAdaptation());
    EXPECT_EQ(Display.screenResized, OnScreenResized);

    EXPECT_STREQ(Str8(Application.name())(), "Sorv-K");
    EXPECT_EQ(Application.flags, 0x9Cu | APPF_SOFTWARE_DEVICE);
    EXPECT_EQ(GUI.skinId, UID(0x406C8364, 0x41B6E810, 0xE38A2089, 0x5022BAB5));
    EXPECT_TRUE(FileExists(u"entry"));  // both paks joined the set
    std::string log = folder.temp.log();
    // After the mark (the earlier line went): the settings file named in
    // full, and whether it was there.
    std::string start = "Program start. Config: " + std::string(Str8(GetCurDir())()) + "/save/configfile\r\n";
    EXPECT_EQ(log.substr(2, start.size()), start) << log;
    EXPECT_EQ(log.find("No settings file yet: every setting at its default.\r\n") != std::string::npos, !c.settings[0]) << log;
  }
}

// The light profile is chosen only for a software display with no settings
// file, or one that names only the server (as the run script writes it
// before a first start); the choice reaches the first file written, and a
// saved file is neither overridden nor rewritten.
TEST(GameStart, ASoftwareDisplayWithoutSettingsStartsFromTheLightProfile) {
  DisplaySettingsKept kept;
  struct Case {
    const char* settings;
    Bool software;
    configProfile profile;
    Int renderer;
    Flt detail;
  } cases[] = {
      {"", true, configProfile::Software, RT_SIMPLE, 0},
      {"Detail=1\r\n", true, configProfile::Saved, RT_DEFERRED, 1},  // saved settings stay the player's
      {"Detail=0\r\nBloom=0\r\nDeferredRendering=1\r\n", true, configProfile::Saved, RT_DEFERRED, 0},  // a light file saved
      {"customServer=`127.0.0.1:9`\r\ndefaultServer=0\r\n", true, configProfile::Software, RT_SIMPLE, 0},
      {"", false, configProfile::Defaults, RT_DEFERRED, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + (c.software ? " software" : " hardware"));
    ProgramFolder folder(c.settings);
    Display.shadowMode(1).bloomScale(0.6f).texFilter(8);
    Display.bloom = true;
    Display.upscaleHQ = true;
    Water.reflection = true;
    Byte filter = Display.texFilter();  // limited by the device
    Int shadows = Display.shadowMode();  // 0 already when the renderer has no shadow map
    InitPre();
    Display.softwareDevice = c.software;
    ChooseDisplayProfile();
    EXPECT_EQ(config.profile, c.profile);
    EXPECT_EQ(Renderer.typeRequested, c.renderer);
    EXPECT_EQ(config.Detail, c.detail);
    EXPECT_EQ(Display.grassDensity(), c.detail);
    Bool light = c.profile == configProfile::Software;
    EXPECT_EQ(config.DeferredRendering, !light);
    EXPECT_EQ(config.Shadows, !light);
    EXPECT_EQ(Display.shadowMode(), light ? 0 : shadows);
    EXPECT_EQ(Display.bloomScale(), light ? 0 : config.Bloom);  // otherwise the setting's (0.3 by default)
    // On a rasteriser the light settings keep their cheap forms in every
    // run, chosen now or saved: no bloom pass where bloom is 0 (the world's
    // environment sets the bloom values again), no mirror at detail 0, and
    // trilinear filtering and the plain enlargement whatever the settings.
    EXPECT_EQ(Display.bloom, !(c.software && config.Bloom == 0));
    EXPECT_EQ(Water.reflection, !(c.software && config.Detail == 0));
    EXPECT_EQ(Display.texFilter(), c.software ? 1 : filter);
    EXPECT_EQ(Display.upscaleHQ, !c.software);
    EXPECT_EQ(Display.maxLights(), c.detail == 0 ? 1 : 0);  // detail 0 keeps one light
    EXPECT_EQ(folder.temp.log().find("Software rasteriser: the light settings chosen") != std::string::npos, light);
    if (c.settings[0]) {
      EXPECT_EQ(folder.temp.read("save/configfile"), std::string("\xEF\xBB\xBF") + c.settings);
    } else {
      ASSERT_TRUE(config.save());
      std::string written = folder.temp.read("save/configfile");
      for (const char* line : {"Shadows=0", "Bloom=0.000", "Detail=0.000", "DeferredRendering=0"})
        EXPECT_EQ(written.find(line) != std::string::npos, light) << line << "\n" << written;
    }
  }
}

TEST(GameStart, ObjectTypesNumberTheGamesClasses) {
  RegisterObjTypes();
  ASSERT_EQ(ObjType.elms(), 29);
  EXPECT_STREQ(ObjType.name(), "OBJ_TYPE");
  struct Case { Int i; const char* name; } cases[] = {
      {0, "OBJ_ANIMAL"}, {7, "OBJ_DOME"}, {8, "OBJ_DOOR"}, {11, "OBJ_ITEM"},
      {21, "OBJ_PLAYER"}, {24, "OBJ_SOUNDBLOCKER"}, {28, "OBJ_WORLDSOUND"},
  };
  for (const Case& c : cases) EXPECT_STREQ(ObjType[c.i].name, c.name) << c.i;
  EXPECT_EQ(ObjType.find(UID(0x37A2A0EB, 0x4A31C96A, 0xF65C7E8F, 0x966F8E0D)), 21);
  ObjType.del();
}

TEST(GameStartDeath, AMissingPakEndsTheProgramNamingIt) {
  ProgramFolder folder(std::string(), false);
  EXPECT_EXIT(InitProject(true, true), testing::ExitedWithCode(255), "Can't load pak \"Bin/Engine.pak\"");
}

// Content that lacks what play looks up later ends the start, before
// play, with the error that names each missing asset.
TEST(GameStartDeath, ContentThatLacksWhatPlayNeedsEndsTheStartNamingIt) {
  DisplaySettingsKept kept;
  ProgramFolder folder;
  GameWindowsHook saved = GameWindows;
  GameWindows = GameWindowsHook();
  GameWindows.findStartAssets = [] {
    return Str(u"The game's content lacks what it needs to be played:\n  Image \"k\" (the knobs)");
  };
  EXPECT_EXIT(Init(), testing::ExitedWithCode(255), "Image \"k\" \\(the knobs\\)");
  GameWindows = saved;
}

// Init's steps, recorded through the seams in the order they ran.
std::vector<std::string> Steps;

TEST(GameStart, InitRunsItsStepsInOrder) {
  // Init chooses the display profile: on a software display (once any test
  // has drawn) the light one, which the tests that draw later must not see.
  DisplaySettingsKept kept;
  ProgramFolder folder("Driver=default\r\nOutput=default\r\nType=2\r\n");
  config.load();
  Steps.clear();
  GameNet.start = [] { Steps.push_back("net start"); };
  GameItems.buildTables = [] {
    Steps.push_back(Brel::System().isInitialised() ? "tables after sound" : "tables");
  };
  GameWindows.createAll = [] {
    Steps.push_back(worldChannel.isValid() ? "windows after the channels" : "windows");
  };
  GameWindows.findStartAssets = [] {
    Steps.push_back(Physics.created() ? "assets after physics" : "assets");
    return Str();
  };
  GameItems.buildReferences = [] { Steps.push_back(Physics.created() ? "references after physics" : "references"); };
  Display.shaderModel = 8;
  State* requested = RequestedState;
  // The ambience's eleven sounds, from the game's files.
  PakWriter sounds;
  std::vector<Byte> wav = BrelTest::Wav(8000, 1, BrelTest::Sine(440, 800, 8000));
  for (const UID& id : assetIds::ambienceSounds) sounds.addFile(Str(id.asFileName())(), wav.data(), Int(wav.size()));
  Memc<Byte> sound_pak;
  ASSERT_TRUE(sounds.save(sound_pak));
  ASSERT_TRUE(Paks.addMemTry(sound_pak.data(), sound_pak.elms()));

  EXPECT_TRUE(Init());
  EXPECT_EQ(Steps, (std::vector<std::string>{"net start", "tables", "windows after the channels",
                                              "assets after physics", "references after physics"}));
  // The zones, the ambience, the camera and the input took their seams
  // before the ambience was made; a new zone's name goes to the windows'
  // notice as an announcement.
  EXPECT_TRUE(GameZones.create && GameZones.update && GameCamera.start && GameCamera.update);
  EXPECT_TRUE(GameAmbience.create && GameAmbience.update);
  EXPECT_TRUE(GameInput.update && GameInput.hideInterface);
  for (const auto& s : ambience.sounds) {
    BrelTest::WaitLoaded(s);
    EXPECT_TRUE(s.isValid());
  }
  for (auto& s : ambience.sounds) s.release();
  static std::string Shown;
  GameWindows.announce = [](const Str& text) { Shown = std::string(Str8(text)()); };
  ASSERT_TRUE(zoneManager.hooks.notice);
  zoneManager.hooks.notice(u"Entering Somewhere");
  EXPECT_EQ(Shown, "Entering Somewhere");
  EXPECT_EQ(RequestedState, &introState);
  EXPECT_TRUE(Physics.created());

  // The channel tree: effects and ambience under "worldChannel" under the
  // master; the reverb active with preset 1. A volume set on worldChannel
  // reaches what lies below it.
  Brel::REVERB::interfaceObject& reverb = Brel::System().getGlobalReverb();
  EXPECT_TRUE(reverb.isActive());
  EXPECT_EQ(reverb.getPreset(), 1);
  EXPECT_TRUE(worldChannel.isValid());
  worldChannel.release();  // what lay below it moves back under the master
  EXPECT_TRUE(Brel::ChannelFX().isValid());
  EXPECT_TRUE(Brel::ChannelAmbient().isValid());

  // The settings' device: the dummy driver's one output, in stereo.
  EXPECT_EQ(SoundOutput.deviceChannels(), 2);
  EXPECT_EQ(audioDevices.hosts.elms(), 1);

  std::string log = folder.temp.log();
  for (const char* line : {"gpu details\r\nDevice     : ", "Shadermodel 5.0\r\nDisplay properties set\r\n \r\n",
                           "Sound system ready\r\n", "Physics created\r\n", "Main init completed\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  // The end: the windows go, then the sound engine stops (its threads
  // would otherwise run on into the program's static destruction).
  GameWindows.deleteAll = [] { Steps.push_back(Brel::System().isInitialised() ? "windows deleted" : "too late"); };
  Steps.clear();
  Shut();
  EXPECT_EQ(Steps, std::vector<std::string>{"windows deleted"});
  EXPECT_FALSE(Brel::System().isInitialised());

  GameNet = GameNetHook();
  GameItems = GameItemsHook();
  GameWindows = GameWindowsHook();
  GameAmbience = GameAmbienceHook();
  GameZones = GameZonesHook();
  GameCamera = GameCameraHook();
  GameInput = GameInputHook();
  zoneManager.hooks = zoneManagerHooks();
  netClient.hooks = netClientHooks();
  gameCamera.hooks = gameCameraHooks();
  Physics.del();
  audioDevices.hosts.clear();
  RequestedState = requested;
  Display.shaderModel = 0;
}

} // namespace
} // namespace ZR
