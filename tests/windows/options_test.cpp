// The audio and video options: the sound output chosen from the stored
// names, Cancel putting back what the opening read, each control applied
// at once, and every close leaving a whole settings file (an old one kept
// byte for byte when the new one cannot be made).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/client/audio_devices.h"
#include "game/client/config.h"
#include "game/windows/audio_options.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/video_options.h"
#include "game_harness.h"
#include "graphics/display.h"
#include "gui/dialog.h"
#include "platform/sound/brel.h"
#include "renderer/renderer.h"

namespace ZR {
namespace {

using gui::audioOptions;
using gui::videoOptions;

std::string FileText(const char* name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
std::string Text(const Str& s) { return std::string(Str8(s)()); }

// The settings file cannot be replaced while this lives: its temporary name
// is taken by a folder (which holds under root too, unlike rights).
struct UnwritableSettings {
  UnwritableSettings() { std::filesystem::create_directories("save/configfile@new/inside"); }
  ~UnwritableSettings() { std::filesystem::remove_all("save/configfile@new"); }
};

// The message boxes telling the player the settings were not saved; the
// boxes go with the count's caller.
Int SettingsNotSavedBoxes() {
  Int n = 0;
  for (Int i = 0; i < MsgBoxes.elms(); i++) n += Text(MsgBoxes[i].text.text) == Text(gui::SettingsNotSavedText);
  return n;
}

// Two hosts, each with a default device (the second host is the system's
// default).
struct TwoHosts final : audioDeviceSource {
  struct Device {
    const char16_t *name, *host;
    Int channels;
  };
  std::vector<Device> devices = {
      {u"Speakers", u"ALSA", 2}, {u"Headset", u"ALSA", 2}, {u"Monitor", u"Pulse", 2}, {u"Desk", u"Pulse", 6}};
  Int count() override { return Int(devices.size()); }
  Bool device(Int i, Str& name, Str& host, Int& channels) override {
    name = devices[size_t(i)].name;
    host = devices[size_t(i)].host;
    channels = devices[size_t(i)].channels;
    return true;
  }
  Str defaultHost() override { return u"Pulse"; }
  Str defaultDevice() override { return u"Desk"; }
};

// A machine with no sound card: nothing listed.
struct NoDevices final : audioDeviceSource {
  Int count() override { return 0; }
  Bool device(Int, Str&, Str&, Int&) override { return false; }
  Str defaultHost() override { return Str(); }
  Str defaultDevice() override { return Str(); }
};

// The settings each test starts from and leaves behind.
class OptionsTest : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    settings_.begin();
    config.SaveCredentials = false;
  }
  void release() override {
    audioOptions.release();
    videoOptions.release();
    audioDevices.hosts.clear();
    gui::GameMenuSeam = gui::GameMenuHook();
    settings_.end();
  }
  void frames(Int n = 20) { settleFrames(n); }
  void closeMsgBoxes() {
    for (Int i = 0; i < MsgBoxes.elms(); i++) MsgBoxes[i].hide();
    frames();
  }
  GameTest::FreshSettings settings_;
};

class AudioOptions : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Brel::System().init());
    audioOptions.create();
    ASSERT_TRUE(audioOptions.window);
    frame();  // the stored volume and audit applied from the deferred calls
  }
  void release() override {
    OptionsTest::release();
    Brel::System().close();
  }
};

TEST_F(AudioOptions, OpeningSelectsTheStoredOutput) {
  struct Case {
    const char16_t *driver, *output;
    Int type;
    Int host, device;
    std::string setup;
  } cases[] = {
      {u"default", u"DEFAULT", 2, 1, 1, "Stereo"},   // the default host and its default device
      {u"alsa", u"Headset", 2, 0, 1, "Stereo"},      // by name, any case
      {u"ALSA", u"Gone", 2, 0, 0, "Stereo"},         // a vanished device: the first one
      {u"Gone", u"Desk", 6, 0, 0, "Stereo"},         // a vanished host: the first one, its device by name
      {u"Pulse", u"Desk", 6, 1, 1, "5.1 Surround (Rear)"},  // a stored layout type
  };
  TwoHosts table;
  audioOptions.source = &table;
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.driver) + " / " + Text(c.output));
    config.Driver = c.driver;
    config.Output = c.output;
    config.Type = c.type;
    audioOptions.open();
    frames(2);
    EXPECT_EQ(audioOptions.hostIndex(), c.host);
    EXPECT_EQ(audioOptions.deviceIndex(), c.device);
    ASSERT_GE(audioOptions.setupIndex(), 0);
    EXPECT_EQ(Text(audioOptions.selectedDevice()->layouts[audioOptions.setupIndex()].name), c.setup);
    EXPECT_EQ(Text(audioOptions.output->text), Text(audioOptions.selectedDevice()->name));
  }
}

// With no sound device the three boxes say why they offer nothing, whole,
// and the words are drawn in each box (its middle row holds ink, where an empty box
// shows only its face); a device listed again fills them as before.
TEST_F(AudioOptions, WithNoSoundDeviceTheBoxesSayWhy) {
  NoDevices none;
  audioOptions.source = &none;
  audioOptions.open();
  frames();
  shot("AudioOptionsNoSoundDevice", "windows");
  EXPECT_EQ(Text(audioOptions.driver->text), "No sound card");
  EXPECT_EQ(Text(audioOptions.output->text), "None");
  EXPECT_EQ(Text(audioOptions.setup->text), "None");
  for (ComboBox* box : {audioOptions.driver, audioOptions.output, audioOptions.setup})
    EXPECT_EQ(Text(box->shownText()), Text(box->text)) << "cut short";
  // The ink along each caption's middle row: pixels far from the box's face
  // (read at its left end, inside the frame, where no caption reaches).
  ASSERT_TRUE(target.lockRead());
  auto inkAcross = [this](const ComboBox& box) {
    const Rect r = box.screenRect();
    IntVec2 left = pixel(Vec2(r.min.x + r.w() * 0.08f, r.center().y)), right = pixel(Vec2(r.max.x - r.w() * 0.2f, r.center().y));
    const Color face = target.color(left.x, left.y);
    Int ink = 0;
    for (Int x = left.x; x < right.x; x++) ink += !GuiTest::Within(target.color(x, left.y), face, 40);
    return ink;
  };
  for (ComboBox* box : {audioOptions.driver, audioOptions.output, audioOptions.setup})
    EXPECT_GT(inkAcross(*box), 3) << Text(box->text) << ": nothing drawn in the box";
  target.unlock();

  TwoHosts table;
  audioOptions.source = &table;
  config.Driver = config.Output = u"default";
  audioOptions.open();
  frames();
  EXPECT_EQ(Text(audioOptions.driver->text), "Pulse");
  EXPECT_EQ(Text(audioOptions.output->text), "Desk");
}

TEST_F(AudioOptions, AnotherHostShowsItsDefaultDeviceAndItsLayouts) {
  TwoHosts table;
  audioOptions.source = &table;
  config.Driver = u"ALSA";
  config.Output = u"Headset";
  config.Type = 2;
  audioOptions.open();
  frames(2);
  ASSERT_EQ(audioOptions.deviceIndex(), 1);
  audioOptions.driver->set(1);  // as a choice in its menu: not quiet
  frames(2);
  EXPECT_EQ(audioOptions.hostIndex(), 1);
  EXPECT_EQ(Text(audioOptions.output->text), "Desk");
  EXPECT_EQ(audioOptions.selectedDevice()->layouts.elms(), 5);  // six channels' layouts
  EXPECT_EQ(Text(audioOptions.setup->text), "Stereo");
  // The settings name an output only once it is opened.
  EXPECT_EQ(Text(config.Output), "Headset");
}

TEST_F(AudioOptions, CancelPutsBackTheVolumeAndAuditOfTheOpening) {
  config.Volume = 0.8f;
  config.Audit = true;
  audioOptions.open();
  frames(2);
  audioOptions.volume->set(0.25f);
  audioOptions.audit->set(false);
  frames(2);
  EXPECT_FLOAT_EQ(config.Volume, 0.25f);
  EXPECT_FLOAT_EQ(Brel::ChannelMaster().getVolume(), 0.25f);  // at once, while dragged
  EXPECT_FALSE(config.Audit);
  clickOn(*audioOptions.cancel);
  frames();
  EXPECT_FALSE(audioOptions.window->visible());
  EXPECT_FLOAT_EQ(config.Volume, 0.8f);
  EXPECT_FLOAT_EQ(Brel::ChannelMaster().getVolume(), 0.8f);
  EXPECT_TRUE(config.Audit);
  configRecord read;
  ASSERT_TRUE(read.load());
  EXPECT_FLOAT_EQ(read.Volume, 0.8f);
}

// Each way out writes the whole file; the output chosen on the dummy
// driver is named in it.
TEST_F(AudioOptions, OkApplyAndCancelEachLeaveAWholeSettingsFile) {
  struct Case {
    const char* name;
    Button* (*button)();
    Bool staysOpen;
  } cases[] = {
      {"OK", [] { return audioOptions.ok; }, false},
      {"Apply", [] { return audioOptions.apply; }, true},
      {"Cancel", [] { return audioOptions.cancel; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all("save");
    config.Driver = u"default";
    config.Output = u"default";
    audioOptions.open();
    frames();
    clickOn(*c.button());
    frames();
    EXPECT_EQ(audioOptions.window->visible(), c.staysOpen);
    configRecord read;
    ASSERT_TRUE(read.load());
    EXPECT_FLOAT_EQ(read.Volume, config.Volume);
    EXPECT_EQ(Text(read.Driver), Text(config.Driver));
    EXPECT_EQ(Text(read.Output), Text(config.Output));
    EXPECT_NE(FileText("save/configfile").find("lastAddress"), std::string::npos);  // the last line is there
    if (audioOptions.window->visible()) audioOptions.hide(), frames();
  }
}

// The old file stays byte for byte, and the player is told, once.
TEST_F(AudioOptions, ASaveThatCannotMakeItsTemporaryFileKeepsTheOldFile) {
  ASSERT_TRUE(config.save());
  std::string before = FileText("save/configfile");
  ASSERT_FALSE(before.empty());
  {
    UnwritableSettings unwritable;
    audioOptions.open();
    frames();
    EXPECT_EQ(SettingsNotSavedBoxes(), 0);
    audioOptions.volume->set(0.1f);
    frames(2);
    clickOn(*audioOptions.ok);
    frames();
    EXPECT_EQ(FileText("save/configfile"), before);
    EXPECT_EQ(SettingsNotSavedBoxes(), 1);
  }
  closeMsgBoxes();
}

class VideoOptions : public OptionsTest {
 protected:
  // The display's settings the controls change, as the test found them.
  struct DisplaySettings {
    Flt exposure = Display.hdrExposure(), bloom = Display.bloomScale(), grassRange = Display.grassRange(),
        grassDensity = Display.grassDensity(), viewRange = Display.viewMain.range;
    Byte lights = Display.maxLights();
    Int shadows = Display.shadowMode();
  };
  void SetUp() override {
    OptionsTest::SetUp();
    display_ = DisplaySettings();
  }
  void create() {
    videoOptions.create();
    ASSERT_TRUE(videoOptions.window);
    frame();
  }
  void release() override {
    OptionsTest::release();
    Renderer.setType(RT_DEFERRED);
    Display.hdrExposure(display_.exposure).bloomScale(display_.bloom).grassRange(display_.grassRange);
    Display.grassDensity(display_.grassDensity).maxLights(display_.lights).shadowMode(display_.shadows);
    Display.viewRange(display_.viewRange);
  }
  DisplaySettings display_;
};

// Closing the window saves; a save that fails tells the player.
TEST_F(VideoOptions, ASaveThatFailsTellsThePlayer) {
  ASSERT_NO_FATAL_FAILURE(create());
  {
    UnwritableSettings unwritable;
    videoOptions.show();
    frames();
    videoOptions.hide();
    frames();
    EXPECT_EQ(SettingsNotSavedBoxes(), 1);
  }
  closeMsgBoxes();
  videoOptions.show();
  frames();
  videoOptions.hide();
  frames();
  EXPECT_EQ(SettingsNotSavedBoxes(), 0);
  EXPECT_FALSE(FileText("save/configfile").empty());
}

TEST_F(VideoOptions, DetailSetsGrassLightsAndViewRange) {
  struct Case {
    Flt detail;
    Flt grassRange;
    Byte lights;
    Flt viewRange;
  } cases[] = {{0, 0, 1, 40}, {1, 40, 9, 100}, {0.5f, 20, 5, 70}};
  ASSERT_NO_FATAL_FAILURE(create());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    videoOptions.detail->set(c.detail);
    frame();
    EXPECT_FLOAT_EQ(config.Detail, c.detail);
    EXPECT_FLOAT_EQ(Display.grassDensity(), c.detail);
    EXPECT_FLOAT_EQ(Display.grassRange(), c.grassRange);
    EXPECT_EQ(Display.maxLights(), c.lights);
    EXPECT_FLOAT_EQ(Display.viewMain.range, c.viewRange);
  }
}

TEST_F(VideoOptions, ALineNamesHowTheSettingsWereChosen) {
  struct Case {
    configProfile profile;
    const char* text;
  } cases[] = {{configProfile::Defaults, "Settings: defaults"},
               {configProfile::Saved, "Settings: as saved"},
               {configProfile::Software, "Settings: light profile for the software renderer"}};
  for (const Case& c : cases) {
    config.profile = c.profile;
    ASSERT_NO_FATAL_FAILURE(create());
    ASSERT_TRUE(videoOptions.profile);
    EXPECT_EQ(Text(videoOptions.profile->text), c.text);
    videoOptions.release();
  }
}

TEST_F(VideoOptions, StoredDetailAppliesAfterTheFirstUpdate) {
  config.Detail = 0;
  ASSERT_NO_FATAL_FAILURE(create());
  EXPECT_EQ(Display.maxLights(), 1);
  EXPECT_FLOAT_EQ(Display.viewMain.range, 40);
}

TEST_F(VideoOptions, SlidersShowHalfTheStoredValuesAndStoreTwiceTheirOwn) {
  config.Brightness = 1.5f;
  config.Contrast = 0.2f;
  config.Bloom = 2;
  ASSERT_NO_FATAL_FAILURE(create());
  EXPECT_FLOAT_EQ(videoOptions.brightness->value, 0.75f);
  EXPECT_FLOAT_EQ(videoOptions.contrast->value, 0.1f);
  EXPECT_FLOAT_EQ(videoOptions.bloom->value, 1);
  videoOptions.brightness->set(1);
  videoOptions.bloom->set(0.25f);
  frame();
  EXPECT_FLOAT_EQ(config.Brightness, 2);
  EXPECT_FLOAT_EQ(Display.hdrExposure(), 2);
  EXPECT_FLOAT_EQ(config.Bloom, 0.5f);
  EXPECT_FLOAT_EQ(Display.bloomScale(), 0.5f);
}

TEST_F(VideoOptions, CheckBoxesStoreTheirSettingsAndTheRendererType) {
  ASSERT_NO_FATAL_FAILURE(create());
  videoOptions.render->set(false);
  videoOptions.invert->set(true);
  videoOptions.headBob->set(false);
  videoOptions.demoMode->set(true);
  frame();
  EXPECT_FALSE(config.DeferredRendering);
  EXPECT_EQ(Renderer.typeRequested, RT_SIMPLE);
  EXPECT_TRUE(config.MouseInvert);
  EXPECT_FALSE(config.headBob);
  EXPECT_TRUE(config.DemoMode);
  videoOptions.render->set(true);
  frame();
  EXPECT_EQ(Renderer.typeRequested, RT_DEFERRED);
}

Int Layouts = 0;

TEST_F(VideoOptions, TheAppliedModeAgainChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(create());
  Layouts = 0;
  gui::GameMenuSeam.layout = [] { Layouts++; };
  ASSERT_GT(videoOptions.modes.elms(), 0);
  config.ResolutionX = config.ResolutionY = -7;
  videoOptions.resolution->set(videoOptions.modeIndex);
  frame();
  EXPECT_EQ(config.ResolutionX, -7);
  EXPECT_EQ(Layouts, 0);
  const IntVec2& mode = videoOptions.modes[videoOptions.modeIndex];
  EXPECT_EQ(Text(videoOptions.resolution->text), std::to_string(mode.x) + " x " + std::to_string(mode.y));
}

// A window smaller than the monitor (800 x 600 where SDL's offscreen screen
// is 1024 x 768): its size, no mode of the monitor, joins the monitor's
// modes in their order, and the box shows it, as in use.
class VideoOptionsInAWindow : public VideoOptions {
 protected:
  VideoOptionsInAWindow() { W = 800, H = 600; }
};

TEST_F(VideoOptionsInAWindow, TheBoxShowsTheWindowsSize) {
  config.FullScreen = false;  // as the harness's window is
  ASSERT_EQ(Display.res, IntVec2(800, 600));
  ASSERT_LT(Display.modes.findLast(IntVec2(800, 600)), 0) << "the window's size is a monitor mode here";
  ASSERT_NO_FATAL_FAILURE(create());
  EXPECT_EQ(Text(videoOptions.resolution->text), "800 x 600");
  ASSERT_EQ(videoOptions.modes.elms(), Display.modes.elms() + 1);
  ASSERT_TRUE(InRange(videoOptions.modeIndex, videoOptions.modes.elms()));
  EXPECT_EQ(videoOptions.modes[videoOptions.modeIndex], IntVec2(800, 600));
  for (Int i = 1; i < videoOptions.modes.elms(); i++) {
    const IntVec2 &a = videoOptions.modes[i - 1], &b = videoOptions.modes[i];
    EXPECT_TRUE(a.x < b.x || (a.x == b.x && a.y < b.y)) << "in the monitor's order";
  }
  videoOptions.show();
  frames();
  shot("VideoOptions800x600");
}

// The box switches the display itself, both menus are laid out again for the
// new screen size, and the choice reaches the settings file. (SDL's offscreen
// driver lists a single mode, the monitor's: a second resolution cannot be
// chosen here, so the resolution box is proven only by the mode it holds.)
TEST_F(VideoOptions, TheFullScreenBoxSwitchesTheDisplayAndIsSaved) {
  config.FullScreen = false;  // as the harness's window is
  ASSERT_NO_FATAL_FAILURE(create());
  ASSERT_FALSE(Display.full());
  videoOptions.show();
  frames();
  Layouts = 0;
  gui::GameMenuSeam.layout = [] { Layouts++; };
  const IntVec2 windowed = Display.res;

  clickOn(*videoOptions.fullscreen);
  frame();
  EXPECT_TRUE(videoOptions.fullscreen->on);
  EXPECT_TRUE(config.FullScreen);
  EXPECT_TRUE(Display.full());
  EXPECT_EQ(Layouts, 1);
  videoOptions.hide();
  frames();
  configRecord read;
  ASSERT_TRUE(read.load());
  EXPECT_TRUE(read.FullScreen);

  // Back to the window it was (the pointer no longer meets the box where the
  // target shows it: the window's size changed, so the box is set as a
  // click would).
  videoOptions.fullscreen->set(false);
  frame();
  EXPECT_FALSE(config.FullScreen);
  EXPECT_FALSE(Display.full());
  EXPECT_EQ(Display.res, windowed);
  EXPECT_EQ(Layouts, 2);
  videoOptions.hide();
  frames();
  ASSERT_TRUE(read.load());
  EXPECT_FALSE(read.FullScreen);
}

// A program that started at the monitor's size (SDL's offscreen screen is
// 1024 x 768), full screen by that size: Full screen ticked and unticked
// again gives a window of the size the resolution box shows, not the
// default window size (614 x 538) a window never had here.
class VideoOptionsAtTheMonitorsSize : public VideoOptions {
 protected:
  VideoOptionsAtTheMonitorsSize() { W = 1024, H = 768; }
};

TEST_F(VideoOptionsAtTheMonitorsSize, UntickedTheWindowTakesTheSizeTheBoxShows) {
  ASSERT_TRUE(Display.full()) << "started full screen by the size";
  ASSERT_NO_FATAL_FAILURE(create());
  videoOptions.show();
  frames();
  ASSERT_EQ(Text(videoOptions.resolution->text), "1024 x 768");
  videoOptions.fullscreen->set(true);
  frames();
  EXPECT_TRUE(Display.full());
  videoOptions.fullscreen->set(false);
  frames();
  EXPECT_FALSE(Display.full());
  EXPECT_FALSE(config.FullScreen);
  EXPECT_EQ(Display.res, IntVec2(1024, 768));
  EXPECT_EQ(Text(videoOptions.resolution->text), "1024 x 768");
}

TEST_F(VideoOptions, HideWritesTheSettings) {
  ASSERT_NO_FATAL_FAILURE(create());
  videoOptions.show();
  frames();
  videoOptions.demoMode->set(true);
  frame();
  videoOptions.hide();
  frames();
  EXPECT_FALSE(videoOptions.window->visible());
  configRecord read;
  ASSERT_TRUE(read.load());
  EXPECT_TRUE(read.DemoMode);
}

} // namespace
} // namespace ZR
