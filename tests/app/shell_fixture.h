#pragma once
// A real window on SDL's offscreen driver, the input devices and a clock the
// test moves by hand; events reach the shell through SDL's own queue.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>

#include "app/application.h"
#include "app/input_devices.h"
#include "app/keyboard.h"
#include "app/mouse.h"
#include "app/present.h"
#include "app/touch.h"
#include "app/window.h"
#include "core/time.h"
#include "platform/input/input.h"
#include "platform/os/os.h"

namespace ZR::test {

inline std::u16string U(const Str& s) { return std::u16string(s(), size_t(s.length())); }

inline Long Now = 0;
inline Long DrivenClock() { return Now; }

// Pushes one event into SDL's queue for the application's window.
inline void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

inline UInt WindowId() { return OsWindowId(Application.window); }

// sym: the layout's code of the key (SDL's keysym), 0 for none.
inline void PushKey(Byte key, Bool down, SDL_Keycode sym = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = WindowId();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = SDL_Scancode(InputScanOf(key));
  e.key.keysym.sym = sym;
  Push(e);
}

inline void PushText(CChar8* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = WindowId();
  std::strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
  Push(e);
}

inline void PushWindowEvent(Uint8 event, Int data1 = 0, Int data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = WindowId();
  e.window.event = event;
  e.window.data1 = data1;
  e.window.data2 = data2;
  Push(e);
}

inline void PushButton(Uint8 button, Bool down, Int x = 10, Int y = 10) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = WindowId();
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  Push(e);
}

inline void PushMotion(Int x, Int y, Int xrel = 0, Int yrel = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = WindowId();
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = xrel;
  e.motion.yrel = yrel;
  Push(e);
}

inline void PushFinger(Uint32 type, SDL_FingerID finger, Flt x, Flt y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.windowID = WindowId();
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  Push(e);
}

// Window pixels as screen coordinates: one pixel is 0.01, y up from the
// window's centre; the display has its device and draws nothing.
struct DisplayDouble : FrameDisplay {
  IntVec2 res{320, 240};
  Bool full = false;
  Int resizes = 0, toggles = 0;
  IntVec2 resized{0, 0};
  Bool toggled_to_window_size = false;

  Bool create() override { return true; }
  void del() override {}
  Bool created() override { return true; }
  Bool fullScreen() override { return full; }
  void fullScreen(Bool on) override { full = on; }
  IntVec2 resolution() override { return res; }
  void resolution(const IntVec2& size) override { res = size; }
  void resize(Int w, Int h, Int) override {
    resizes++;
    resized.set(w, h);
  }
  FrameDisplay& toggle(Bool window_size) override {
    toggles++;
    toggled_to_window_size = window_size;
    return *this;
  }
  void setDesktopMode(Int) override {}
  Bool exclusiveFullScreen() override { return false; }
  void swapChainFullScreen(Bool) override {}
  void setFade(Flt) override {}
  void fadeUpdate() override {}
  void drawFade() override {}
  void clearTargets() override {}
  void resetViewport() override {}
  void gpuSync() override {}
  Bool present() override { return true; }
  Bool measuresStages() override { return false; }
  void countPresent(Dbl) override {}
  Vec2 windowPixelToScreen(const IntVec2& p) override { return Vec2((p.x - res.x / 2) * 0.01f, (res.y / 2 - p.y) * 0.01f); }
  Vec2 screenToWindowPixel(const Vec2& s) override { return Vec2(s.x * 100 + res.x / 2, res.y / 2 - s.y * 100); }
  Vec2 pixelToScreenSize(const IntVec2& p) override { return Vec2(p.x * 0.01f, p.y * 0.01f); }
  Flt scale() override { return 1; }
  RectI windowArea() override { return RectI(0, 0, res.x, res.y); }
};

// Puts the application's globals back as they are at start.
inline void ResetApplication() {
  ApplicationClass& a = Application;
  a.flags = 0;
  a.language = LANG_ENGLISH;
  a.deactivate = a.activate = nullptr;
  a.drop = nullptr;
  a.close_callback = nullptr;
  a.active = a.callbacks_armed = a.minimized = a.maximized = false;
  a.exit_requested = a.closed = a.delete_self = a.in_frame = false;
  a.stay_awake = KEEP_AWAKE_NONE;
  a.window_pos.set(WindowPosNotSet, WindowPosNotSet);
  a.pending_resize.set(-1, -1);
  a.name(Str());
  Keyboard = KeyboardClass();
  Mouse = MouseClass();
}

// The shell's start in two steps, for fixtures that put a display of their
// own between them: the application's globals reset, the driven clock and
// the window system with its queue emptied; then the monitors as create
// finds them (the offscreen driver has one of 1024x768), the window (its
// size the application's display's resolution) and the input devices.
inline void StartClock() {
  ResetApplication();
  Now = 1000000000;
  Time.clock(DrivenClock);
  Time.create();
  ASSERT_TRUE(OsStart());
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // nothing left from an earlier test
}
inline void StartWindow() {
  MonitorsList();
  OsMonitorInfo primary;
  ASSERT_TRUE(OsMonitorGet(0, primary));
  Application.desktop_size.set(primary.full.max.x - primary.full.min.x, primary.full.max.y - primary.full.min.y);
  Application.work_area = primary.work;
  Application.windowCreate();
  ASSERT_TRUE(InputDevices.create());
  Application.pump();  // whatever the new window reports
}
inline void StopShell() {
  InputDevices.del();
  Application.windowDel();
  AppDisplay = nullptr;
  OsStop();
  Time.clock(nullptr);
  Time.create();
  ResetApplication();
}

// The window, the input devices and the driven clock; optionally a display.
struct ShellTest : ::testing::Test {
  DisplayDouble display;
  Bool with_display = false;

  void SetUp() override {
    StartClock();
    if (HasFatalFailure()) return;
    if (with_display) AppDisplay = &display;
    StartWindow();
    if (HasFatalFailure()) return;
    // Steady frames first, so that the frame delta is that of a 60 Hz loop.
    for (Int i = 0; i < 10; i++) frame();
  }
  void TearDown() override { StopShell(); }

  // One pass of the main loop: the pump, the clock, the devices' update;
  // then, for the next pass, the devices' clear.
  void begin(Long ms = 16) {
    Application.pump();
    Now += ms * 1000000;
    Time.update();
    InputDevices.update();
  }
  void end() { InputDevices.clear(); }
  void frame(Long ms = 16) {
    begin(ms);
    end();
  }
  void activate() {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    frame();
    ASSERT_TRUE(Application.active);
  }
};

} // namespace ZR::test
