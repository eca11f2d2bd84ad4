#pragma once
// The program's one top-level window: its placement when it is made, the
// monitors, and the window procedure that turns the window system's events
// into the engine's state (keyboard, mouse and touch input, activation,
// close requests, resize requests for the display, dropped files, device
// changes for the joypads). The pump runs once per main-loop pass and
// applies activation and size changes outside the procedure, so they happen
// between frames. Main thread only.

#include "core/map.h"
#include "math/rect.h"

namespace ZR {

struct OsEvent;
struct OsWindow;

struct MonitorInfo {
  RectI full;    // desktop pixels
  RectI work;    // without panels and task bars
  Bool primary;
};
// Monitor number -> its rectangles, filled at create; a monitor asked for
// later and not yet known is added from the window system (nothing is added
// when it does not know it either).
extern Map<Int, MonitorInfo> Monitors;
void MonitorsList();  // Monitors anew from the window system

// The default size of a window on a monitor of that size: 60% of the width
// (at most 800) and 70% of the height (at most 600).
IntVec2 DefaultWindowSize(const IntVec2& monitor_size);

// Where and how the window is made, from the display's requested size.
struct WindowLayout {
  Bool full_screen = false;
  Bool maximized = false;
  IntVec2 default_size{0, 0};  // the window's default size
  IntVec2 resolution{0, 0};    // the display's requested size afterwards
  RectI rect{0, 0, 0, 0};      // the window's client rectangle (a maximized one: its restored rectangle)
  Bool pos_set = false;        // rect.min is the stored window position
};
// requested: the display's requested size (0 = choose); full: full screen
// already requested; full_rect, work: the monitor's rectangles; align: the
// application's window alignment; start_hidden: APPF_START_HIDDEN.
WindowLayout ChooseWindowLayout(const IntVec2& requested, Bool full, const RectI& full_rect, const RectI& work,
                                Int align_x, Int align_y, Bool start_hidden);

// One event of the window system, as the window procedure reacts to it.
void WindowProc(const OsEvent& event);

// Window operations.
void ActivateWindow(OsWindow* window);  // restored when minimized, raised, given the focus
void HideWindow(OsWindow* window);
void MinimizeWindow(OsWindow* window);
void RestoreWindow(OsWindow* window);
OsWindow* WindowAtCursor();                            // null when not over one of ours
RectI WindowScreenRect(OsWindow* window, Bool client);  // on the desktop
// The thread that made the window: the main thread for the application's
// window; 0 for any other (the window system shows us no others).
UInt WindowThreadID(OsWindow* window);

} // namespace ZR
