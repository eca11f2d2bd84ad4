// The whole program as sorvk runs it, on the content the build writes beside
// this executable (the application makes the executable's folder current):
// the intro plays, Escape opens the login screen, F9 saves a screenshot and
// SIGTERM ends it through the shut with 0. A script, run before each
// state update, plays the keys.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/application.h"
#include "app/keyboard.h"
#include "app/state.h"
#include "core/fs.h"
#include "game/client/game_globals.h"
#include "game/client/game_start.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "gui/gui.h"
#include "world/game/world.h"

namespace ZR {
namespace {

void (*CacheUpdate)() = nullptr;
Int IntroFrames = 0, LoginFrames = 0;

void Script() {
  if (CacheUpdate) CacheUpdate();
  if (CurrentState == &introState && ++IntroFrames == 10) {
    std::fprintf(stderr, "intro: %s\n", introScreen.firstLogo.is() ? "first logo" : "no logo");
    Keyboard.push(KB_ESC);
  }
  if (CurrentState == &loginState) {
    ++LoginFrames;
    if (LoginFrames == 1) {
      std::fprintf(stderr, "login screen\n");
      Keyboard.release(KB_ESC);
    }
    if (LoginFrames == 5) Keyboard.push(KB_F1 + 8);
    if (LoginFrames == 6) Keyboard.release(KB_F1 + 8);
    if (LoginFrames == 10) std::raise(SIGTERM);
  }
}

// What sorvk's main does, with the script in the frame.
int RunProgram() {
  AppDisplay = &Display;
  InstallShaderSteps(true);
  InstallGuiSteps();
  InstallWorldSteps();
  InstallGame();
  CacheUpdate = StateHook.updateCaches;
  StateHook.updateCaches = Script;
  char name[] = "sorvk";
  char* argv[] = {name, nullptr};
  return AppMain(1, argv);
}

Int Screenshots() {
  Int n = 0;
  for (FileFind ff(Str(ZR_BUILD_DIR "/Screenshots"), u"bmp"); ff.next();) n++;
  return n;
}

TEST(ProgramDeath, IntroEscapeScreenshotAndTermination) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, as the program starts
  // The disk matches "Screenshots" to the tests' "screenshots" folder: the
  // program's earlier shots go, so the newest is the only one to look at.
  for (FileFind ff(Str(ZR_BUILD_DIR "/Screenshots"), u"bmp"); ff.next();) DelFile(ff.path + ff.name);
  Int shots = Screenshots();
  EXPECT_EXIT(std::exit(RunProgram()), testing::ExitedWithCode(0), "intro: first logo\nlogin screen\n");
  EXPECT_EQ(Screenshots(), shots + 1);
  std::string log;
  if (FILE* f = std::fopen(ZR_BUILD_DIR "/log.txt", "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;)
      if (c) log += char(c);
    std::fclose(f);
  }
  EXPECT_NE(log.find("Program start. Config: \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Main init completed\r\n"), std::string::npos) << log;
}

} // namespace
} // namespace ZR
