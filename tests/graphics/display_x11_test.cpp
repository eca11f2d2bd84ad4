// The program's window on an X server without a window manager (a bare
// Xvfb, as the journeys' display is), sized the way the video options and
// F11 size it: the monitor's size (shown full screen), back to 800 x 600,
// F11 there and back, and a window asked for at the monitor's size (Full
// screen unticked while the resolution box shows it), which is a window
// of that size, not the one the window had before. The X window takes each size, and the frame
// drawn after it fills the window to its far corner. The monitor's size
// once chosen kept the window at it: a smaller size chosen afterwards was
// taken as a full screen's mode, and the monitor has only its own.
//
// The case runs in a fresh process of this program on a private Xvfb (see
// InTheChildProcess): the library's video part is started once per process,
// and this one may already run the offscreen driver for another test.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "display_fixture.h"
#include "app/window.h"
#include "image/image.h"
#include "platform/gpu/gpu.h"
#include "platform/os/os_sdl.h"
#include "private_x.h"
#include "screenshot.h"

// After the engine's headers: Xlib defines Bool as a macro.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Bool

namespace ZR {
namespace {

constexpr const char* DisplayVariable = "ZR_DISPLAY_X11";

Window XWindowOf(OsWindow* window, ::Display*& x) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(OsSdlWindow(window), &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  x = info.info.x11.display;
  return info.info.x11.window;
}

// The window's size as the X server has it.
IntVec2 XSize(OsWindow* window) {
  ::Display* x = nullptr;
  Window w = XWindowOf(window, x);
  XWindowAttributes a;
  if (!w || !XGetWindowAttributes(x, w, &a)) return IntVec2(0, 0);
  return IntVec2(a.width, a.height);
}

// One frame of one colour: the back buffer cleared and presented.
void DrawFrame(const Vec4& colour) {
  MutexLocker lock(DisplayLock);
  Gpu::Texture* back = Gpu::backBuffer();
  if (!back) return;
  Gpu::TargetView* view = Gpu::createTargetView(back);
  Gpu::clear(view, colour);
  Gpu::release(view);
  Gpu::release(back);
  Display.present();
}

// The window's pixel as the X server shows it (0xRRGGBB); -1 off the window.
long Shown(OsWindow* window, int px, int py) {
  ::Display* x = nullptr;
  Window w = XWindowOf(window, x);
  if (!w) return -1;
  XImage* image = XGetImage(x, w, px, py, 1, 1, AllPlanes, ZPixmap);
  if (!image) return -1;
  long pixel = long(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return pixel;
}

// The whole screen as the X server shows it, kept for a reviewer.
void SaveScreen(OsWindow* window, CChar8* name) {
  ::Display* x = nullptr;
  if (!XWindowOf(window, x)) return;
  Window root = DefaultRootWindow(x);
  XWindowAttributes a;
  if (!XGetWindowAttributes(x, root, &a)) return;
  XImage* image = XGetImage(x, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!image) return;
  Image shot;
  if (shot.createTry(a.width, a.height, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1)) {
    for (int py = 0; py < a.height; py++)
      for (int px = 0; px < a.width; px++) {
        unsigned long p = XGetPixel(image, px, py);
        shot.color(px, py, Color(Byte(p >> 16), Byte(p >> 8), Byte(p), 255));
      }
    EXPECT_TRUE(SaveScreenshot(shot, "graphics", name));
  }
  XDestroyImage(image);
}

class DisplayOnX11 : public DisplayTest::Fixture {};

// The sizes in the child process, on the display its environment names,
// with the program's own window, pump and display.
TEST_F(DisplayOnX11, InTheChildProcess) {
  if (!std::getenv(DisplayVariable)) GTEST_SKIP() << "runs in a fresh process started by DisplayOnX11.TakesEverySizeChosen";
  ASSERT_TRUE(OsStart()) << Str8(OsError())();
  MonitorsList();
  OsMonitorInfo monitor;
  ASSERT_TRUE(OsMonitorGet(0, monitor));
  ASSERT_EQ(monitor.full.max - monitor.full.min, IntVec2(1280, 800));
  Application.desktop_size.set(1280, 800);
  Application.work_area = monitor.work;
  Application.window_pos.set(WindowPosNotSet, WindowPosNotSet);
  FrameDisplay* app_display = AppDisplay;
  AppDisplay = &Display;
  Display.res.set(800, 600);  // as the settings ask at start
  Application.windowCreate();
  ASSERT_TRUE(Application.window);
  ASSERT_TRUE(start());

  struct Step {
    const char* name;
    IntVec2 size;  // chosen as the video options choose it; 0: F11
    Int full;      // asked for with the size: -1 unchanged (the resolution box), 0 a window (Full screen unticked)
    Bool full_after;
    IntVec2 shown;
    Vec4 colour;
    long pixel;
  } steps[] = {
      {"DisplayX11Start", {0, 0}, -1, false, {800, 600}, {1, 0, 0, 1}, 0xFF0000},
      {"DisplayX11MonitorSize", {1280, 800}, -1, true, {1280, 800}, {0, 1, 0, 1}, 0x00FF00},
      {"DisplayX11BackTo800x600", {800, 600}, -1, false, {800, 600}, {0, 0, 1, 1}, 0x0000FF},
      {"DisplayX11F11ToFullScreen", {0, 0}, -1, true, {1280, 800}, {1, 1, 0, 1}, 0xFFFF00},
      {"DisplayX11F11Back", {0, 0}, -1, false, {800, 600}, {0, 1, 1, 1}, 0x00FFFF},
      // Full screen at the monitor's size, then unticked there: a window
      // of the size the resolution box shows, not the window's before.
      {"DisplayX11MonitorSizeAgain", {1280, 800}, -1, true, {1280, 800}, {1, 0, 1, 1}, 0xFF00FF},
      {"DisplayX11WindowAtTheMonitorSize", {1280, 800}, 0, false, {1280, 800}, {1, 1, 1, 1}, 0xFFFFFF},
  };
  Bool first = true;
  for (const Step& s : steps) {
    if (!first) {
      if (s.size.x) Display.mode(s.size.x, s.size.y, s.full);
      else Display.full(!Display.full(), false);
    }
    first = false;
    // The X server answers at once on a quiet machine, in seconds on a busy
    // one: the window's events are handled as the program's loop handles
    // them (a size it reports goes back to the display) until the window
    // shows the size and a frame drawn at it fills it from corner to corner.
    // (The frame drawn just after a resize may still land on the surface of
    // the size before: the next one fills the window.)
    IntVec2 size(0, 0);
    long first = -1, last = -1, middle = -1;
    auto shown = [&] {
      Application.pump();
      size = XSize(Application.window);
      if (size != s.shown || Display.res != s.shown) return false;
      DrawFrame(s.colour);
      first = Shown(Application.window, 0, 0);
      last = Shown(Application.window, s.shown.x - 1, s.shown.y - 1);
      middle = Shown(Application.window, s.shown.x / 2, s.shown.y / 2);
      return first == s.pixel && last == s.pixel && middle == s.pixel;
    };
    Bool done = false;
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);; usleep(20000)) {
      if ((done = shown())) break;
      if (std::chrono::steady_clock::now() >= end) break;
    }
    SaveScreen(Application.window, s.name);
    EXPECT_TRUE(done) << s.name << ": the window " << size.x << "x" << size.y << ", the display " << Display.res.x << "x"
                      << Display.res.y << ", its pixels " << std::hex << first << " (top left), " << middle
                      << " (middle), " << last << " (bottom right)";
    EXPECT_EQ(Display.full(), s.full_after) << s.name;
  }

  Display.del();
  Application.windowDel();
  AppDisplay = app_display;
  OsStop();
}

TEST(DisplayOnX11Process, TakesEverySizeChosen) {
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
  EXPECT_EQ(ZR::Test::RunCaseOnPrivateX("1280x800x24", DisplayVariable, "DisplayOnX11.InTheChildProcess"), 0)
      << "the sizes' case failed in its process (its output above)";
}

} // namespace
} // namespace ZR
