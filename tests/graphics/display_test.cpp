// The display on the headless device: start-up and shut order, the fatal
// texts, modes, resets, buffering, render resolution, gamma, and the frame
// seam.

#include <SDL2/SDL.h>

#include <ctime>
#include <string>
#include <vector>

#include "display_fixture.h"

#include "core/thread.h"
#include "platform/os/os.h"
#include "platform/os/os_sdl.h"
#include "core/time.h"

using namespace ZR;
using DisplayTest::Fixture;

namespace {

std::vector<std::string> Steps;
#define STEP(name) [] { Steps.push_back(name); }

// The application's monitor before its window exists: 1920x1080 with a
// task bar, so a maximized client is 1920x1040.
void TestMonitor() {
  Application.desktop_size = IntVec2(1920, 1080);
  Application.work_area = RectI(0, 0, 1920, 1040);
}

}  // namespace

class Display_ : public Fixture {};

TEST_F(Display_, StartAndShutRunEveryStepInOrder) {
  Steps.clear();
  DisplayHook.initSamplers = STEP("samplers");
  DisplayHook.resetBindCaches = STEP("bind caches");
  DisplayHook.restoreSamplers = STEP("restore samplers");
  DisplayHook.restoreImages = STEP("restore images");
  DisplayHook.mainShader = STEP("main shader");
  RendererSeam.rtCreate = [] { Steps.push_back("render targets"); return true; };
  DisplayHook.initVtxInd = STEP("vertex formats");
  RendererSeam.create = STEP("renderer");
  DisplayHook.palette = STEP("palette");
  DisplayHook.guiCreate = STEP("gui");
  DisplayHook.objectMatrix = STEP("object matrix");
  DisplayHook.guiRelease = STEP("gui release");
  DisplayHook.fontsShut = STEP("fonts");
  DisplayHook.shutVtxInd = STEP("vertex formats shut");
  DisplayHook.mainShaderDel = STEP("main shader shut");
  RendererSeam.del = STEP("renderer shut");
  DisplayHook.imagesDel = STEP("images");

  ASSERT_TRUE(start());
  EXPECT_EQ(Steps, (std::vector<std::string>{"samplers", "bind caches", "restore samplers", "restore images",
                                             "main shader", "render targets", "vertex formats", "renderer", "palette",
                                             "gui", "object matrix"}));
  EXPECT_TRUE(Time.vsyncHook && Time.vsyncHook());
  EXPECT_TRUE(Display.canDraw);
  EXPECT_TRUE(Display.softwareDevice);
  EXPECT_EQ(Display.shaderModel, 8);
  EXPECT_EQ(Display.maxTexSize, 16384);
  EXPECT_EQ(Display.maxRenderTargets, 8);
  EXPECT_TRUE(Display.adapterName.is());
  EXPECT_TRUE(DisplayBlendState(AlphaMode::Add));
  EXPECT_TRUE(DisplayDepthState(StencilMode::CountPass, true, true, 8));

  Steps.clear();
  Display.del();
  EXPECT_EQ(Steps, (std::vector<std::string>{"gui release", "fonts", "vertex formats shut", "main shader shut",
                                             "renderer shut", "images"}));
  EXPECT_FALSE(Display.created());
  EXPECT_EQ(Time.vsyncHook, nullptr);
  EXPECT_FALSE(DisplayBlendState(AlphaMode::Add));
}

// llvmpipe is the software device: without the application's permission the
// program ends with the device text, in English or in Polish.
TEST_F(Display_, SoftwareDeviceWithoutThePermissionIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  AppCore.flags &= ~APPF_SOFTWARE_DEVICE;
  EXPECT_EXIT(Display.create(), ::testing::ExitedWithCode(255), "Can't create Direct3D Device\\.");
  AppCore.language = LANG_POLISH;
  EXPECT_EXIT(Display.create(), ::testing::ExitedWithCode(255), "Nie można utworzyć Direct3D\\.");
  RendererSeam.rtCreate = [] { return false; };
  AppCore.flags |= APPF_SOFTWARE_DEVICE;
  AppCore.language = LANG_ENGLISH;
  EXPECT_EXIT(Display.create(), ::testing::ExitedWithCode(255), "Can't create Render Targets\\.");
}

TEST_F(Display_, ModesAreSortedAndUnique) {
  Memc<IntVec2> modes;
  const IntVec2 first[] = {{1024, 768}, {800, 600}, {1024, 768}, {1024, 600}};
  const IntVec2 second[] = {{800, 600}, {1920, 1080}};  // a second output with one of the same sizes
  DisplayModesAdd(modes, first, 4);
  DisplayModesAdd(modes, second, 2);
  ASSERT_EQ(modes.elms(), 4);
  const IntVec2 expected[] = {{800, 600}, {1024, 600}, {1024, 768}, {1920, 1080}};
  for (Int i = 0; i < 4; i++) EXPECT_EQ(modes[i], expected[i]) << i;
}

TEST_F(Display_, FullScreenTakesTheModeNearestInArea) {
  ASSERT_TRUE(start());
  Display.modes.clear();
  const IntVec2 sizes[] = {{800, 600}, {1360, 768}, {1400, 1050}};
  DisplayModesAdd(Display.modes, sizes, 3);
  // 1366x768 against 1360x768 differs by 4,608 pixels, against 1400x1050 by 420,912.
  EXPECT_EQ(Display.modeTry(1366, 768, 1), RESET_OK);
  EXPECT_EQ(Display.res, IntVec2(1360, 768));
  EXPECT_TRUE(Display.full());
  EXPECT_FALSE(Display.swapDesc.windowed);
  EXPECT_EQ(Gpu::swapChain().size, IntVec2(1360, 768));

  // An exact size wins; an empty list has no mode at all.
  EXPECT_EQ(Display.modeTry(800, 600, 1), RESET_OK);
  EXPECT_EQ(Display.res, IntVec2(800, 600));
  Display.modes.clear();
  EXPECT_EQ(Display.modeTry(1024, 768, 1), RESET_DEVICE_NOT_CREATED);
}

TEST_F(Display_, WindowSizesFollowTheMonitor) {
  TestMonitor();
  ASSERT_TRUE(start());
  struct Case {
    IntVec2 asked;
    Int full_asked;  // 0 a window; -1 the full screen left as it is (a window here)
    IntVec2 got;
    Bool full;
  } cases[] = {
      {{640, 480}, 0, {640, 480}, false},      // fits a normal window
      {{1000, 2000}, 0, {1000, 1080}, false},  // taller than the monitor: clamped to a normal window
      {{1920, 1050}, 0, {1920, 1040}, false},  // at least the maximized client: maximized
      {{1920, 1080}, 0, {1920, 1040}, false},  // the monitor's size as a window: maximized
      {{800, 600}, -1, {800, 600}, false},
      {{1920, 1080}, -1, {1920, 1080}, true},  // the monitor's size, the full screen unchanged: full screen
  };
  const IntVec2 monitor_mode[] = {{1920, 1080}};
  DisplayModesAdd(Display.modes, monitor_mode, 1);
  for (const Case& c : cases) {
    EXPECT_EQ(Display.modeTry(c.asked.x, c.asked.y, c.full_asked), RESET_OK);
    EXPECT_EQ(Display.res, c.got) << c.asked.x << "x" << c.asked.y << ", full " << c.full_asked;
    EXPECT_EQ(Display.full(), c.full) << c.asked.x << "x" << c.asked.y << ", full " << c.full_asked;
  }
}

TEST_F(Display_, ModeTryStoresWithoutDeviceAndSkipsUnchangedModes) {
  EXPECT_EQ(Display.modeTry(320, 200, 1), RESET_OK);
  EXPECT_EQ(Display.res, IntVec2(320, 200));
  EXPECT_TRUE(Display.full());
  EXPECT_FALSE(Display.created());
  Display.modeTry(0, 0, 0);

  ASSERT_TRUE(start());
  Display.modeTry(64, 32, 0);
  Int resets = 0;
  static Int* counter;
  counter = &resets;
  Display.lostCallback = [] { ++*counter; return true; };
  MutexLocker lock(DisplayLock);  // so that the counters count no context hand-over
  Gpu::Counters before = Gpu::counters();
  EXPECT_EQ(Display.modeTry(64, 32, 0), RESET_OK);
  EXPECT_EQ(Display.modeTry(-1, 0, -1), RESET_OK);  // missing values are the current ones
  EXPECT_EQ(resets, 0);
  EXPECT_EQ((Gpu::counters() - before).total(), 0u);
  EXPECT_EQ(Display.modeTry(64, 48, 0), RESET_OK);
  EXPECT_EQ(resets, 1);
}

TEST_F(Display_, ResetReportsTheFirstFailure) {
  ASSERT_TRUE(start());
  Display.lostCallback = [] { return false; };
  EXPECT_EQ(Display.modeTry(100, 100, 0), RESET_CUSTOM_LOST_FAILED);
  Display.lostCallback = nullptr;
  RendererSeam.rtCreate = [] { return false; };
  EXPECT_EQ(Display.reset(), RESET_RENDER_TARGET_FAILED);
  RendererSeam.rtCreate = nullptr;
  Display.resetCallback = [] { return false; };
  EXPECT_EQ(Display.reset(), RESET_CUSTOM_RESET_FAILED);
  EXPECT_FALSE(Display.resetting);
  Display.resetCallback = nullptr;
  EXPECT_EQ(Display.reset(), RESET_OK);

  struct Name {
    ResetResult r;
    CChar8* name;
  } names[] = {{RESET_OK, "RESET_OK"},
               {RESET_DEVICE_NOT_CREATED, "RESET_DEVICE_NOT_CREATED"},
               {RESET_CUSTOM_LOST_FAILED, "RESET_CUSTOM_LOST_FAILED"},
               {RESET_CUSTOM_RESET_FAILED, "RESET_CUSTOM_RESET_FAILED"},
               {RESET_DEVICE_RESET_FAILED, "RESET_DEVICE_RESET_FAILED"},
               {RESET_RENDER_TARGET_FAILED, "RESET_RENDER_TARGET_FAILED"},
               {ResetResult(6), "RESET_UNKNOWN"}};
  for (const Name& n : names) EXPECT_STREQ(ResetResultName(n.r), n.name);
}

TEST_F(Display_, FailedModeAndFailedFallbackNameBothResults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Display.res.set(64, 48);
        Display.create();
        Display.lostCallback = [] { return false; };
        Display.mode(200, 100, 0);
      },
      ::testing::ExitedWithCode(255),
      "Can't set new display mode: RESET_CUSTOM_LOST_FAILED\nCan't set old display mode: RESET_CUSTOM_LOST_FAILED");
  EXPECT_EXIT(
      {
        Display.create();
        Display.lostCallback = [] { return false; };
        Display.resized(200, 100, -1);
      },
      ::testing::ExitedWithCode(255), "Can't set display mode: RESET_CUSTOM_LOST_FAILED");
}

TEST_F(Display_, VerticalSyncChoosesTheBuffering) {
  ASSERT_TRUE(start());
  EXPECT_EQ(Display.swapDesc.buffers, 3);
  Display.sync(false);
  EXPECT_EQ(Display.swapDesc.buffers, 2);
  EXPECT_FALSE(Time.vsyncHook());
  VR.adapterLuid[0] = 1;  // a head-mounted display's adapter keeps two
  Display.sync(true);
  EXPECT_EQ(Display.swapDesc.buffers, 2);
  VR.adapterLuid[0] = 0;
  Display.sync(false);
  Display.sync(true);
  EXPECT_EQ(Display.swapDesc.buffers, 3);
  EXPECT_TRUE(Time.vsyncHook());
}

TEST_F(Display_, RenderResolutionScalesByDensityWithinTheTextureLimit) {
  struct Case {
    IntVec2 res;
    Byte density;
    Int max_tex;
    IntVec2 render;
    Byte density_after;
  } cases[] = {
      {{1920, 1080}, 127, 0, {1920, 1080}, 127},
      {{1920, 1080}, 63, 0, {960, 540}, 63},
      {{1920, 1080}, 255, 0, {3840, 2160}, 255},
      {{1, 1}, 0, 0, {1, 1}, 0},              // never below one pixel
      {{1920, 1080}, 255, 2048, {2040, 1148}, 135},  // lowered until it fits
      {{5000000, 10}, 255, 16384, {39063, 1}, 0},    // far past the limit: the lowest density, and an end
  };
  for (const Case& c : cases) {
    Display.res = c.res;
    Display.maxTexSize = c.max_tex;
    Display.densityByte(c.density);
    EXPECT_EQ(Display.renderRes, c.render) << c.res.x << " " << Int(c.density);
    EXPECT_EQ(Display.density(), c.density_after);
  }
}

TEST_F(Display_, GammaIsStoredAndZeroCostsNothing) {
  ASSERT_TRUE(start());
  Gpu::Counters before = Gpu::counters();
  Display.gamma(0);
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Window], 0u);
  Display.gamma(0.5f);  // no window to take a ramp: stored only
  EXPECT_FLOAT_EQ(Display.gamma(), 0.5f);
  EXPECT_FALSE(Display.gammaRampChanged);
  // The linear ramp stands in for a desktop ramp the window library lacks.
  EXPECT_EQ(Display.gammaRampDesktop[1][255], 65535);
  EXPECT_EQ(Display.gammaRampDesktop[1][128], (128 * 65535 + 127) / 255);
}

// With the application's window: the back buffer takes the window's size,
// presents, and the offscreen driver refuses gamma ramps (stored only).
TEST_F(Display_, WindowFromTheApplicationPresents) {
  ASSERT_TRUE(OsStart()) << Str8(OsError())();
  Application.window = OsWindowCreate(u"display", RectI(0, 0, 160, 120), OS_WINDOW_HIDDEN);
  ASSERT_TRUE(Application.window) << Str8(OsError())();
  Display.res.set(160, 120);  // window creation writes the window's size
  ASSERT_TRUE(start());
  EXPECT_EQ(Gpu::window(), Application.window);
  EXPECT_EQ(Gpu::swapChain().size, IntVec2(160, 120));
  ASSERT_EQ(Display.modes.elms(), 1);  // the offscreen driver's one 0x0 mode, as the desktop size
  EXPECT_EQ(Display.modes[0], Gpu::desktopSize(0));
  EXPECT_TRUE(Display.present());

  Gpu::Counters before = Gpu::counters();
  Display.gamma(0);
  Display.gamma(1e-5f);  // equal as floats compare
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Window], 0u);  // an unchanged gamma touches no ramp
  Display.gamma(0.5f);
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Window], 1u);  // one ramp, refused
  EXPECT_FALSE(Display.gammaRampChanged);
  EXPECT_FLOAT_EQ(Display.gamma(), 0.5f);
  Display.del();
  OsWindowDestroy(Application.window);
  OsStop();
}

// Vertical sync on a window whose driver ignores it (SDL's offscreen one):
// the frames are paced to the refresh rate by sleeping, not by spinning.
// The presents' own work (a software blit and swap, slow under the
// sanitizers) is measured unsynced first: pacing adds time, and under 0.3
// CPU-seconds of this thread (a spinning wait would add about a second).
// A loaded machine can make one round's presents cost far more than the
// round before (seen at 20 ms a frame), so the best of three rounds counts:
// a spinning wait fails every round.
TEST_F(Display_, SyncedFramesWithoutWaitingPresentsArePaced) {
  ASSERT_TRUE(OsStart()) << Str8(OsError())();
  Application.window = OsWindowCreate(u"display", RectI(0, 0, 64, 48), OS_WINDOW_HIDDEN);
  ASSERT_TRUE(Application.window) << Str8(OsError())();
  Display.res.set(64, 48);
  Display.sync(false);
  ASSERT_TRUE(start());
  Display.refreshRate = 0;  // unknown: 60 Hz
  auto cpu = [] {  // of this thread: other tests of the process may leave threads of their own running
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
  };
  struct Run {
    Dbl wall, cpu;
  };
  auto frames = [&] {
    Dbl wall = Time.curTimeD(), used = cpu();
    for (Int i = 0; i < 60; i++) EXPECT_TRUE(Display.present());
    return Run{Time.curTimeD() - wall, cpu() - used};
  };
  Run free{}, paced{};
  for (Int round = 0; round < 3; round++) {
    Display.sync(false);
    EXPECT_TRUE(Display.present());
    free = frames();  // unsynced frames run free
    Display.sync(true);
    EXPECT_TRUE(Display.present());  // the first synced frame sets the rhythm
    EXPECT_FALSE(Gpu::presentWaits());
    paced = frames();
    EXPECT_GE(paced.wall, 0.9);
    if (paced.cpu < free.cpu + 0.3) break;
  }
  EXPECT_LT(paced.cpu, free.cpu + 0.3) << "free: " << free.cpu << " s";
  // Unsynced frames are not paced: shown when they are cheap enough for
  // pacing to double their time. On a machine so loaded that a present
  // takes half a period, pacing adds little and the comparison says nothing.
  if (free.wall < 0.45) {
    EXPECT_LT(free.wall, paced.wall / 2);
  }
  Display.del();
  OsWindowDestroy(Application.window);
  OsStop();
}

// Full screen shown as a window after changing the desktop's mode: the
// window library holds a changed mode only while the window is in its own
// full screen, so the window stays there (not in the desktop-sized one)
// until the display goes back to a window, which gives the mode back.
TEST_F(Display_, DesktopModeHoldsWhileFullScreenIsShownAsAWindow) {
  ASSERT_TRUE(OsStart()) << Str8(OsError())();
  Application.window = OsWindowCreate(u"display", RectI(0, 0, 160, 120), OS_WINDOW_HIDDEN);
  ASSERT_TRUE(Application.window) << Str8(OsError())();
  SDL_Window* sdl = OsSdlWindow(Application.window);
  AppCore.flags |= APPF_DESKTOP_MODE;
  Application.active = true;
  Display.res.set(160, 120);
  ASSERT_TRUE(start());
  const IntVec2 size[] = {{640, 480}};  // a mode below the offscreen driver's desktop
  DisplayModesAdd(Display.modes, size, 1);
  ASSERT_NE(Display.desktopSize(), IntVec2(640, 480));

  EXPECT_EQ(Display.modeTry(640, 480, 1), RESET_OK);
  EXPECT_TRUE(Display.swapDesc.windowed);
  EXPECT_TRUE(Display.displaySettingsChanged);
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, UInt(SDL_WINDOW_FULLSCREEN));
  SDL_DisplayMode mode;
  ASSERT_EQ(SDL_GetWindowDisplayMode(sdl, &mode), 0);
  EXPECT_EQ(IntVec2(mode.w, mode.h), IntVec2(640, 480));

  EXPECT_EQ(Display.modeTry(160, 120, 0), RESET_OK);
  EXPECT_FALSE(Display.displaySettingsChanged);
  EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  Display.del();
  OsWindowDestroy(Application.window);
  OsStop();
}

TEST_F(Display_, GpuSyncAndTheFrameSeam) {
  Display.gpuSync();  // without a device: nothing
  ASSERT_TRUE(start());
  static Int fades;
  fades = 0;
  DisplayHook.setFade = [](Flt, Bool) { fades++; };
  RendererSeam.measuresStages = [] { return true; };
  FrameDisplay* frame = &Display;  // as the application sees it
  frame->setFade(1);
  EXPECT_EQ(fades, 1);
  EXPECT_TRUE(frame->measuresStages());
  EXPECT_TRUE(frame->created());
  EXPECT_FALSE(frame->fullScreen());
  EXPECT_FALSE(frame->exclusiveFullScreen());
  Gpu::Counters before = Gpu::counters();
  frame->gpuSync();
  EXPECT_GE((Gpu::counters() - before)[Gpu::Call::Sync], 1u);
  EXPECT_TRUE(frame->present());
  EXPECT_EQ(frame->scale(), 1);
  frame->resolution(IntVec2(40, 30));
  EXPECT_EQ(frame->resolution(), IntVec2(40, 30));
  EXPECT_EQ(frame->windowArea().max, IntVec2(40, 30));
}

TEST_F(Display_, DesktopModeChangesOnlyForAnActiveFullScreen) {
  ASSERT_TRUE(start());
  Application.active = false;
  EXPECT_TRUE(SetDisplayMode(1));  // windowed and nothing changed: nothing to do
  EXPECT_FALSE(Display.displaySettingsChanged);
  const IntVec2 size[] = {{640, 480}};
  DisplayModesAdd(Display.modes, size, 1);
  Display.modeTry(640, 480, 1);
  EXPECT_TRUE(SetDisplayMode(1));   // inactive: the desktop stays
  Application.active = true;
  EXPECT_FALSE(SetDisplayMode(1));  // no window whose mode could change
  EXPECT_FALSE(SetDisplayMode(2));
  EXPECT_FALSE(Display.displaySettingsChanged);
}

TEST_F(Display_, ToggleSwitchesBetweenTheStoredWindowAndTheMonitor) {
  EXPECT_EQ(&Display.toggle(), &Display);  // before the device only the flag flips
  EXPECT_TRUE(Display.full());
  Display.full(false);
  EXPECT_FALSE(Display.full());

  TestMonitor();
  Display.res.set(800, 600);
  ASSERT_TRUE(start());
  EXPECT_EQ(Application.window_size, IntVec2(800, 600));  // after() stores the window's size
  const IntVec2 monitor_mode[] = {{1920, 1080}};
  DisplayModesAdd(Display.modes, monitor_mode, 1);

  Display.toggle();
  EXPECT_TRUE(Display.full());
  EXPECT_EQ(Display.res, IntVec2(1920, 1080));
  EXPECT_EQ(Application.window_size, IntVec2(800, 600));  // full screen keeps the window's
  Display.toggle();
  EXPECT_FALSE(Display.full());
  EXPECT_EQ(Display.res, IntVec2(800, 600));
}

// A size chosen at the monitor's (full screen unchanged, as the video
// options' resolution box asks) is shown full screen; a smaller size asked
// for the same way makes it a window again, where it kept the monitor's
// size before. A full screen asked for (or ticked where the size made it)
// stays full screen; a window asked for at the monitor's size is one.
TEST_F(Display_, AWindowAsLargeAsTheMonitorShrinksBackToAWindow) {
  TestMonitor();
  Display.res.set(800, 600);
  ASSERT_TRUE(start());
  const IntVec2 monitor_mode[] = {{1920, 1080}};  // the monitor's only mode
  Display.modes.clear();
  DisplayModesAdd(Display.modes, monitor_mode, 1);

  // The window's size kept for leaving full screen: full screen keeps it;
  // a window stores its own (no window system here says it is maximized).
  struct Step {
    const char* what;
    IntVec2 size;
    Int full;  // -1: unchanged; 2: the full-screen toggle instead; 1 with no size: full(true), as the video options tick it
    Bool full_after;
    IntVec2 res_after, stored;
  } steps[] = {
      {"the monitor's size", {1920, 1080}, -1, true, {1920, 1080}, {800, 600}},
      {"back to the window", {800, 600}, -1, false, {800, 600}, {800, 600}},
      {"the monitor's size again", {1920, 1080}, -1, true, {1920, 1080}, {800, 600}},
      {"toggled to the stored window", {0, 0}, 2, false, {800, 600}, {800, 600}},
      {"toggled to full screen", {0, 0}, 2, true, {1920, 1080}, {800, 600}},
      {"a smaller size in full screen asked for", {800, 600}, -1, true, {1920, 1080}, {800, 600}},
      {"a window asked for", {800, 600}, 0, false, {800, 600}, {800, 600}},
      // Full screen ticked where the size made it: asked for from then on.
      {"the monitor's size once more", {1920, 1080}, -1, true, {1920, 1080}, {800, 600}},
      {"full screen ticked there", {0, 0}, 1, true, {1920, 1080}, {800, 600}},
      {"a smaller size then", {800, 600}, -1, true, {1920, 1080}, {800, 600}},
      // Full screen unticked where the resolution box shows the monitor's
      // size: a window as large as the monitor lets one be, not the
      // window's size before it.
      {"a window of the monitor's size asked for", {1920, 1080}, 0, false, {1920, 1040}, {1920, 1040}},
  };
  for (const Step& s : steps) {
    if (s.full == 2) Display.toggle();
    else if (s.full == 1 && !s.size.x) Display.full(true);
    else Display.mode(s.size.x, s.size.y, s.full);
    EXPECT_EQ(Display.full(), s.full_after) << s.what;
    EXPECT_EQ(Display.res, s.res_after) << s.what;
    EXPECT_EQ(Display.swapDesc.size, s.res_after) << s.what;
    EXPECT_EQ(Application.window_size, s.stored) << s.what;
  }
}
