#pragma once
// For platform layers only (the engine never includes it): the library's
// handles behind the window layer's own types, and its text conversions.
// The GPU layer makes its OpenGL context on OsSdlWindow(Application.window);
// the library for it is loaded once with the first window and stays loaded.

#include <SDL2/SDL.h>

#include "platform/os/os.h"

namespace ZR {

SDL_Window* OsSdlWindow(OsWindow* window);  // null for null

// Keeps the video part of the library up to the process's end: the OpenGL
// library, once loaded, stays loaded, and the library's record of it lives
// as long as the video part does.
void OsKeepVideo();

// A window just put in full screen covers its monitor: the window manager
// sees to that. An X server without one (a bare Xvfb, a kiosk display) has
// nobody to do it: the library then marks the window full screen while it
// keeps its windowed size, so here it is moved and sized over its monitor.
// Nothing where a window manager runs, or off X11.
void OsSdlFillMonitor(SDL_Window* window);

// Forgets the keys and buttons held and the cursor's place (at start).
void OsEventsReset();

// The library's UTF-8 as the engine's UTF-16, surrogate pairs for what lies
// beyond 16 bits; malformed bytes become U+FFFD. (The way back is the core's
// ToUtf8.)
Str OsFromUtf8(CChar8* text);

} // namespace ZR
