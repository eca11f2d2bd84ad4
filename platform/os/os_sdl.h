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

// Forgets the keys and buttons held and the cursor's place (at start).
void OsEventsReset();

// The library's UTF-8 as the engine's UTF-16, surrogate pairs for what lies
// beyond 16 bits; malformed bytes become U+FFFD. (The way back is the core's
// ToUtf8.)
Str OsFromUtf8(CChar8* text);

} // namespace ZR
