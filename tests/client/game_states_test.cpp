// The game's states on the headless display: the intro's two logos and
// their way to the login screen, the login video's loop and its screenshot
// key, the lost connection in avatar creation, and the world's set-up,
// frame and render callback with the background loader, through recording
// doubles in the game's seams.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keyboard.h"
#include "app/state.h"
#include "client_fixture.h"
#include "core/fs.h"
#include "core/pak.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/game_globals.h"
#include "graphics/display.h"
#include "renderer/renderer.h"
#include "renderer/renderer_fixture.h"
#include "tools/pak/pak_writer.h"
#include "tools/webm/video_encoder.h"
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
  for (Int f = 0; f < 40 && loops < 2; f++) {  // 0.5 s a loop: about 5 frames
    ASSERT_TRUE(frame());
    if (loginScreen.timeOffset != last_offset) loops++;
    last_offset = loginScreen.timeOffset;
  }
  EXPECT_GE(loops, 2);
  EXPECT_NEAR(Time.stateTime() + loginScreen.timeOffset, loginScreen.background.time, 0.25f);

  LoginDraw();
  saveScreenshot("client_login");  // the video under the white veil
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

} // namespace
} // namespace ZR
