// Full screen on an X server without a window manager (a bare Xvfb, as the
// tests' and a kiosk's displays are): a window that was shown as a window
// and is put back in full screen covers its monitor. The library alone
// only marks it full screen there (nobody answers its request), which left
// the game in a 768 x 560 window after F11.
//
// Each case runs in a fresh process of this program on a private Xvfb (see
// ToggleChild): the library's video part is started once per process, and
// this one may already run the offscreen driver for another test.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "private_x.h"
#include "platform/os/os_sdl.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace ZR {
namespace {

// The window's size as the X server has it.
bool XSize(SDL_Window* w, int& width, int& height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a)) return false;
  width = a.width, height = a.height;
  return true;
}

// Handles the window's events until `done` holds or `ms` pass; whether it
// holds.
template <class Done>
bool PumpUntil(Done done, int ms) {
  for (Uint32 end = SDL_GetTicks() + Uint32(ms);; SDL_Delay(10)) {
    for (SDL_Event e; SDL_PollEvent(&e);) {}
    if (done()) return true;
    if (SDL_GetTicks() >= end) return false;
  }
}

// On the display the environment names: full screen at start, then a
// 768 x 560 window, then full screen again (with the window layer's help or
// not). 0: it covered the monitor, 1: it did not, 2: no window.
int RunToggle(bool helped) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 2;
  SDL_Window* w = SDL_CreateWindow("full screen", 0, 0, 1280, 800, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE);
  if (!w) return 2;
  // Each step waits for the X server's answer: at once on a quiet machine,
  // seconds on a busy one. Only the unhelped case's last wait, which
  // shows that nothing comes, is short.
  int width = 0, height = 0;
  auto covers = [&] { return XSize(w, width, height) && width == 1280 && height == 800; };
  if (!PumpUntil(covers, 30000)) return 2;
  SDL_SetWindowFullscreen(w, 0);
  SDL_SetWindowPosition(w, 0, 0);
  SDL_SetWindowSize(w, 768, 560);
  if (!PumpUntil([&] { return XSize(w, width, height) && width == 768; }, 30000)) return 2;
  SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN);
  if (helped) OsSdlFillMonitor(w);
  PumpUntil(covers, helped ? 30000 : 2000);
  return width == 1280 && height == 800 ? 0 : 1;
}

// The toggle's process: this program started again with the toggle named
// in its environment, which runs it before any test and ends with its
// answer. A forked copy of the test process would inherit the library as
// another test left it (its video part started on the offscreen driver),
// and SDL_Init would then start nothing on the X server.
constexpr const char* ToggleVariable = "ZR_FULL_SCREEN_TOGGLE";
[[maybe_unused]] const bool ToggleChild = [] {
  if (const char* mode = std::getenv(ToggleVariable)) _exit(RunToggle(std::string(mode) == "helped"));
  return false;
}();

// The toggle in a fresh process on the display; its answer, -1 when it
// did not end by itself.
int Toggle(const std::string& display, bool helped) {
  pid_t child = fork();
  if (child == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv(ToggleVariable, helped ? "helped" : "alone", 1);
    execl("/proc/self/exe", "full_screen_toggle", static_cast<char*>(nullptr));
    _exit(2);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(FullScreenWithoutAWindowManager, AWindowPutBackInFullScreenCoversItsMonitor) {
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
  ZR::Test::PrivateX x("1280x800x24");
  ASSERT_FALSE(x.name.empty()) << "Xvfb did not start";
  EXPECT_EQ(Toggle(x.name, false), 1) << "the library alone leaves the window's size (the fault shows)";
  EXPECT_EQ(Toggle(x.name, true), 0) << "the window layer covers the monitor";
}

} // namespace
} // namespace ZR
