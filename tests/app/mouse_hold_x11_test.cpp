// The mouse held on X11 (a bare Xvfb, as the journeys' display is): the
// pointer moved as a mouse moves it (XTest relative motion) still gives its
// motion while held, the cursor's pixel stays the held one, and let go the
// pointer is back where it was held; and the engine's mouse puts it back
// where the button went down when the pointer moved on between the press
// and the hold's start. A pointer pinned in a one-pixel
// rectangle instead stops, and its motion with it, which left looking round
// with the right mouse button dead.
//
// The case runs in a fresh process of this program (the hold case below,
// picked out by its name), on the test's private Xvfb: the library's video
// part is started once per process, and this one may already run the
// offscreen driver for another test.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/application.h"
#include "app/mouse.h"
#include "app/window.h"
#include "private_x.h"
#include "platform/input/input.h"
#include "platform/os/os.h"

// After the engine's headers: Xlib defines Bool as a macro.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#undef Bool

namespace ZR {
namespace {

constexpr const char* DisplayVariable = "ZR_MOUSE_HOLD_DISPLAY";

// Handles the window's events until `done` holds, up to 30 s (a busy
// machine's X server answers late); whether it holds. Each event is seen.
template <class Seen, class Done>
bool PumpUntil(Seen seen, Done done) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);; usleep(10000)) {
    for (OsEvent e; OsPollEvent(e);) seen(e);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
  }
}

// Where the pointer is in the window's pixels.
bool PointerIn(Display* x, OsWindow* window, IntVec2& at) {
  Window root, child;
  int rx, ry, wx, wy;
  unsigned mask;
  if (!XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  IntVec2 pos = OsWindowPos(window);
  at.set(rx - pos.x, ry - pos.y);
  return true;
}

// The hold itself, run only in the child process that HeldMouseStillMoves
// starts with the display named in its environment.
TEST(MouseHoldOnX11, InTheChildProcess) {
  const char* display = std::getenv(DisplayVariable);
  if (!display) GTEST_SKIP() << "runs in a fresh process started by MouseHoldOnX11.HeldMouseStillMoves";
  Display* x = XOpenDisplay(display);
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(OsStart()) << Str8(OsError())();
  OsWindow* window = OsWindowCreate("hold", RectI(0, 0, 320, 240), 0);
  ASSERT_NE(window, nullptr) << Str8(OsError())();
  OsWindowShow(window, OsShow::Show);
  OsWindowRaise(window);

  const IntVec2 held(100, 80);
  IntVec2 motion(0, 0), pixel(0, 0), pointer(0, 0);
  Int strays = 0;  // motion events whose pixel was not the held one
  Bool holding = false;
  auto seen = [&](const OsEvent& e) {
    if (e.type != OsEventType::MouseMove) return;
    if (holding) motion += e.motion;
    if (holding && (e.pixel.x != held.x || e.pixel.y != held.y)) strays++;
  };
  // The pointer over the window at the held pixel, as the window sees it,
  // put there once the window is shown. (Put there while held, it would
  // come as a motion of the whole way from the screen's corner: the device
  // reports XTest's places as they are.)
  ASSERT_TRUE(PumpUntil(seen, [&] { return (OsWindowState(window) & OS_STATE_SHOWN) != 0; }));
  const IntVec2 pos = OsWindowPos(window);
  XTestFakeMotionEvent(x, -1, pos.x + held.x, pos.y + held.y, CurrentTime);
  XFlush(x);
  ASSERT_TRUE(PumpUntil(seen, [&] {
    return OsCursorPixel(window, pixel) && pixel.x == held.x && pixel.y == held.y && OsWindowAtCursor() == window;
  }));

  ASSERT_TRUE(InputMouseHold(window, true, held)) << "the x11 driver holds the mouse";
  EXPECT_TRUE(InputMouseHeld());
  holding = true;
  for (Int i = 0; i < 3; i++) XTestFakeRelativeMotionEvent(x, 30, -10, CurrentTime), XFlush(x), usleep(20000);
  EXPECT_TRUE(PumpUntil(seen, [&] { return motion.x >= 90; })) << "motion while held: " << motion.x;
  EXPECT_EQ(motion.x, 90);
  EXPECT_EQ(motion.y, -30);
  EXPECT_EQ(strays, 0);
  ASSERT_TRUE(OsCursorPixel(window, pixel));
  EXPECT_EQ(pixel.x, held.x);
  EXPECT_EQ(pixel.y, held.y);

  holding = false;
  EXPECT_TRUE(InputMouseHold(window, false, held));
  EXPECT_FALSE(InputMouseHeld());
  EXPECT_TRUE(PumpUntil(seen, [&] { return PointerIn(x, window, pointer) && pointer.x == held.x && pointer.y == held.y; }))
      << "the pointer back at the held pixel, not at " << pointer.x << "," << pointer.y;
  ASSERT_TRUE(OsCursorPixel(window, pixel));
  EXPECT_EQ(pixel.x, held.x);
  EXPECT_EQ(pixel.y, held.y);

  // The engine's mouse on the same window, as the look round uses it: the
  // right button pressed at the held pixel and the pointer moved on at once,
  // both read in the press's frame (a hand already moving), the hold asked
  // for in that frame and started at the next update. Let go, the pointer
  // is back where the button went down, not where the hold started.
  Application.window = window;
  Application.active = true;
  Mouse.create();
  // One frame: the window's events, the mouse's update, the look's hold
  // while the right button is on, the frame's end.
  auto frame = [&] {
    for (OsEvent e; OsPollEvent(e);) WindowProc(e);
    Mouse.update();
    if (Mouse.on(1)) Mouse.freeze();
    Mouse.clear();
  };
  const IntVec2 step(12, 5);
  XTestFakeButtonEvent(x, 3, True, CurrentTime);
  XTestFakeRelativeMotionEvent(x, step.x, step.y, CurrentTime);
  XFlush(x);
  ASSERT_TRUE(PumpUntil([](const OsEvent& e) { WindowProc(e); }, [&] {
    return OsMouseDown(1) && OsCursorPixel(window, pixel) && pixel.x == held.x + step.x && pixel.y == held.y + step.y;
  })) << "the press and the motion after it";
  Mouse.update();
  EXPECT_TRUE(Mouse.pushed(1));
  EXPECT_EQ(Mouse.pixel.x, held.x + step.x) << "the pointer moved on before the frame read it";
  Mouse.freeze();
  Mouse.clear();
  frame();
  EXPECT_TRUE(InputMouseHeld()) << "held from the update after the press";
  XTestFakeRelativeMotionEvent(x, 30, 0, CurrentTime);
  XFlush(x);
  for (Int i = 0; i < 5; i++) frame(), usleep(20000);
  XTestFakeButtonEvent(x, 3, False, CurrentTime);
  XFlush(x);
  EXPECT_TRUE(PumpUntil([](const OsEvent& e) { WindowProc(e); }, [] { return !OsMouseDown(1); })) << "the release";
  frame();  // the last hold asked for
  frame();  // let go
  EXPECT_FALSE(InputMouseHeld());
  EXPECT_TRUE(PumpUntil([](const OsEvent& e) { WindowProc(e); },
                        [&] { return PointerIn(x, window, pointer) && pointer.x == held.x && pointer.y == held.y; }))
      << "the pointer back where the button went down, not at " << pointer.x << "," << pointer.y;
  frame();
  EXPECT_EQ(Mouse.pixel.x, held.x) << "the mouse reads it there";
  EXPECT_EQ(Mouse.pixel.y, held.y);
  Mouse.del();
  Application.window = nullptr;
  Application.active = false;

  OsWindowDestroy(window);
  OsStop();
  XCloseDisplay(x);
}

TEST(MouseHoldOnX11, HeldMouseStillMoves) {
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
  EXPECT_EQ(ZR::Test::RunCaseOnPrivateX("640x480x24", DisplayVariable, "MouseHoldOnX11.InTheChildProcess"), 0)
      << "the hold's case failed in its process (its output above)";
}

} // namespace
} // namespace ZR
