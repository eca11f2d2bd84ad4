// The whole program as sorvk runs it, on the content the build writes beside
// this executable (the application makes the executable's folder current):
// the intro plays, Escape opens the login screen, F9 saves a screenshot of
// the login screen and SIGTERM ends it through the shut with 0. A script,
// run before each state update, plays the keys.
//
// The program runs in a window: SDL's offscreen driver never makes a window
// active, and a full-screen display that is not active draws nothing, so
// the shot would be of a frame never drawn.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/application.h"
#include "app/keyboard.h"
#include "app/state.h"
#include "build_paths.h"
#include "core/file.h"
#include "core/fs.h"
#include "game/client/game_globals.h"
#include "game/windows/program_wiring.h"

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
  WireProgram();
  CacheUpdate = StateHook.updateCaches;
  StateHook.updateCaches = Script;
  char name[] = "sorvk";
  char* argv[] = {name, nullptr};
  return AppMain(1, argv);
}

Int Screenshots() {
  Int n = 0;
  for (FileFind ff(Str(BuildPath("/Screenshots").c_str()), u"bmp"); ff.next();) n++;
  return n;
}

// The mean of every pixel's channels in a 24-bit BMP as the program writes
// it (read through the engine's disk, which matches the folder's case);
// -1 when the file is not one.
Flt MeanBmpLevel(const Str& path) {
  std::string d;
  File f;
  if (f.readStdTry(path())) {
    d.resize(size_t(f.size()));
    f.get(d.data(), Int(d.size()));
  }
  auto u32 = [&](size_t at) { return UInt(Byte(d[at]) | Byte(d[at + 1]) << 8 | Byte(d[at + 2]) << 16 | UInt(Byte(d[at + 3])) << 24); };
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M' || (Byte(d[28]) | Byte(d[29]) << 8) != 24) return -1;
  UInt offset = u32(10), w = u32(18), h = UInt(std::abs(Int(u32(22)))), row = (w * 3 + 3) & ~3u;
  if (!w || !h || d.size() < offset + size_t(row) * h) return -1;
  Dbl sum = 0;
  for (UInt y = 0; y < h; y++)
    for (UInt x = 0; x < w * 3; x++) sum += Byte(d[offset + y * row + x]);
  return Flt(sum / (Dbl(w) * h * 3));
}

TEST(ProgramDeath, IntroEscapeScreenshotAndTermination) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, as the program starts
  // The program's folder is "Screenshots"; the engine's disk matches names
  // without case, so in the build folder it is the one the tests' shots lie
  // in: the program's earlier shots go, and only .bmp files are its own.
  for (FileFind ff(Str(BuildPath("/Screenshots").c_str()), u"bmp"); ff.next();) DelFile(ff.path + ff.name);
  CreateDir(Str(BuildPath("/save").c_str()));
  {
    File settings;  // a window, every other setting at its default
    ASSERT_TRUE(settings.writeTry(Str(BuildPath("/save/configfile").c_str())()));
    settings.put("\xEF\xBB\xBF" "Fullscreen=0\r\n", 16);
  }
  EXPECT_EXIT(std::exit(RunProgram()), testing::ExitedWithCode(0), "intro: first logo\nlogin screen\n");
  ASSERT_EQ(Screenshots(), 1);
  FileFind ff(Str(BuildPath("/Screenshots").c_str()), u"bmp");
  ASSERT_TRUE(ff.next());
  // The login screen lies under a white veil of alpha 230: a light frame,
  // where one never drawn is black.
  EXPECT_GT(MeanBmpLevel(ff.path + ff.name), 180.0f);
  std::string log;
  if (FILE* f = std::fopen(BuildPath("/log.txt").c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;)
      if (c) log += char(c);
    std::fclose(f);
  }
  // The start names the settings file it read, and no step of the start-up
  // speaks of itself.
  EXPECT_NE(log.find("Program start. Config: " + BuildPath("/save/configfile\r\n")), std::string::npos) << log;
  EXPECT_EQ(log.find("Quest create"), std::string::npos) << log;
  EXPECT_NE(log.find("Main init completed\r\n"), std::string::npos) << log;
}

} // namespace
} // namespace ZR
