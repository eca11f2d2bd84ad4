#include "app/gui_seam.h"
#include "app/state.h"
#include "app/window.h"
#include "core/mem_c.h"
#include "shell_fixture.h"

namespace ZR::test {
namespace {

TEST(WindowLayoutTest, DefaultSizeIsAShareOfTheMonitorUpToEightHundredBySixHundred) {
  struct Case {
    IntVec2 monitor, size;
  } cases[] = {
      {{1920, 1080}, {800, 600}},
      {{1024, 768}, {614, 538}},
      {{800, 600}, {480, 420}},
  };
  for (const Case& c : cases) {
    IntVec2 s = DefaultWindowSize(c.monitor);
    EXPECT_EQ(s.x, c.size.x) << c.monitor.x;
    EXPECT_EQ(s.y, c.size.y) << c.monitor.y;
  }
}

TEST(WindowLayoutTest, RequestedSizeChoosesFullScreenMaximizedOrAWindow) {
  const RectI full(0, 0, 1920, 1080), work(0, 0, 1920, 1040);  // a panel of 40 pixels at the bottom
  struct Case {
    IntVec2 requested;
    Bool full_requested, hidden;
    Int align_x, align_y;
    Bool full_screen, maximized;
    IntVec2 resolution;
    RectI rect;
  } cases[] = {
      // Covering the monitor, or asked for: full screen over the whole monitor.
      {{1920, 1080}, false, false, -1, 1, true, false, {1920, 1080}, full},
      {{2560, 1440}, false, false, -1, 1, true, false, {2560, 1440}, full},
      {{0, 0}, true, false, -1, 1, true, false, {1920, 1080}, full},
      // Filling the work area: maximized, made with the default size as its restored size.
      {{1920, 1040}, false, false, -1, 1, false, true, {1920, 1040}, {0, 0, 800, 600}},
      // ... but never when starting hidden: then limited to the monitor.
      {{1920, 1040}, false, true, -1, 1, false, false, {1920, 1040}, {0, 0, 1920, 1040}},
      // Windows: the default size, or the requested one, placed by the alignment.
      {{0, 0}, false, false, -1, 1, false, false, {800, 600}, {0, 0, 800, 600}},
      {{0, 0}, false, false, 0, 0, false, false, {800, 600}, {560, 220, 1360, 820}},
      {{0, 0}, false, false, 1, -1, false, false, {800, 600}, {1120, 440, 1920, 1040}},
      {{1280, 0}, false, false, -1, 1, false, false, {1280, 600}, {0, 0, 1280, 600}},
      {{2000, 900}, false, false, -1, 1, false, false, {1920, 900}, {0, 0, 1920, 900}},
  };
  for (const Case& c : cases) {
    WindowLayout l = ChooseWindowLayout(c.requested, c.full_requested, full, work, c.align_x, c.align_y, c.hidden);
    SCOPED_TRACE(testing::Message() << c.requested.x << "x" << c.requested.y << " full " << c.full_requested
                                    << " hidden " << c.hidden << " align " << c.align_x << "," << c.align_y);
    EXPECT_EQ(l.full_screen, c.full_screen);
    EXPECT_EQ(l.maximized, c.maximized);
    EXPECT_EQ(l.resolution.x, c.resolution.x);
    EXPECT_EQ(l.resolution.y, c.resolution.y);
    EXPECT_EQ(l.rect.min.x, c.rect.min.x);
    EXPECT_EQ(l.rect.min.y, c.rect.min.y);
    EXPECT_EQ(l.rect.max.x, c.rect.max.x);
    EXPECT_EQ(l.rect.max.y, c.rect.max.y);
    EXPECT_EQ(l.pos_set, !c.full_screen);
  }

  // Centring rounds half of an odd sum away from zero.
  WindowLayout l = ChooseWindowLayout({0, 0}, false, RectI(-1001, 0, 0, 100), RectI(-1001, 0, 0, 100), 0, 0, false);
  EXPECT_EQ(l.rect.min.x, -501 - 601 / 2);
}

/******************************************************************************/
// The real window.

struct WindowTest : ShellTest {
  WindowTest() { with_display = true; }
};

TEST_F(WindowTest, IsMadeOnTheMonitorFromTheDisplaysRequestedSize) {
  // The offscreen driver has one 1024x768 monitor; the display asked for 320x240.
  ASSERT_NE(Application.window, nullptr);
  IntVec2 size = OsWindowSize(Application.window);
  EXPECT_EQ(size.x, 320);
  EXPECT_EQ(size.y, 240);
  EXPECT_EQ(Application.window_size.x, 320);
  EXPECT_EQ(Application.window_pos.x, 0);
  EXPECT_EQ(Application.window_pos.y, 0);
  ASSERT_EQ(Monitors.elms(), 1);
  EXPECT_EQ(Monitors[0].full.max.x, 1024);
  EXPECT_TRUE(Monitors[0].primary);
  RectI full, work;
  IntVec2 normal, maximized;
  Application.getMonitor(full, work, normal, maximized);
  EXPECT_EQ(normal.x, 1024);
  EXPECT_EQ(normal.y, 768);
  EXPECT_FALSE(Keyboard.ime_on);  // the input method starts detached
}

TEST_F(WindowTest, ActivationAndResizeWaitForThePump) {
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300);
  SDL_Event e;
  ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 1);
  EXPECT_FALSE(Application.active);
  Application.pump();
  EXPECT_TRUE(Application.active);
  EXPECT_EQ(display.resizes, 1);
  EXPECT_EQ(display.resized.x, 400);
  EXPECT_EQ(display.resized.y, 300);
  EXPECT_EQ(Application.pending_resize.x, -1);

  // Minimized: no resize, and the frame draws nothing.
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Application.pump();
  EXPECT_TRUE(Application.minimized);
  EXPECT_EQ(display.resizes, 1);
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  Application.pump();
  EXPECT_FALSE(Application.minimized);
}

Memc<Str> Dropped;
GuiObj* const DropTarget = reinterpret_cast<GuiObj*>(0x1234);
Vec2 DropAt(0, 0);
GuiObj* DropObj = nullptr;

TEST_F(WindowTest, DroppedFilesReachTheDropCallbackInOrder) {
  Application.drop = [](Memc<Str>& names, GuiObj* obj, const Vec2& pos) {
    Dropped.clear();
    for (const Str& n : names) Dropped.New() = n;
    DropObj = obj;
    DropAt = pos;
  };
  GuiHook.objectAt = [](const Vec2&) { return DropTarget; };
  Application.windowDel();  // a window takes drops only when made with a drop callback
  Application.windowCreate();
  PushMotion(260, 20);
  SDL_Event e{};
  e.drop.windowID = WindowId();
  e.type = SDL_DROPBEGIN;
  Push(e);
  CChar8* files[] = {"/tmp/a b.png", "/tmp/żółw.txt"};
  for (CChar8* f : files) {
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(f);
    Push(e);
  }
  e.type = SDL_DROPCOMPLETE;
  e.drop.file = nullptr;
  Push(e);
  Application.pump();
  ASSERT_EQ(Dropped.elms(), 2);
  EXPECT_EQ(U(Dropped[0]), u"/tmp/a b.png");
  EXPECT_EQ(U(Dropped[1]), u"/tmp/żółw.txt");
  EXPECT_EQ(DropObj, DropTarget);
  EXPECT_FLOAT_EQ(DropAt.x, 1.0f);  // pixel 260 of 320, with 0.01 per pixel from the centre
  EXPECT_FLOAT_EQ(DropAt.y, 1.0f);
  GuiHook.objectAt = nullptr;
  Dropped.del();
}

} // namespace
} // namespace ZR::test
