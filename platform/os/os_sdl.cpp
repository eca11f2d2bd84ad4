// Start and end of the window system, monitors, the desktop services and
// the text conversions, over SDL2.

#include "platform/os/os_sdl.h"

#include <dlfcn.h>
#include <link.h>
#include <signal.h>

#include <csignal>
#include <initializer_list>
#include <string>
#include <vector>

namespace ZR {

/******************************************************************************/
// Text.

static void AppendUtf16(Str& out, UInt c) {
  if (c > 0xFFFF) {
    c -= 0x10000;
    out += Char(0xD800 + (c >> 10));
    out += Char(0xDC00 + (c & 0x3FF));
  } else {
    out += Char(c);
  }
}

Str OsFromUtf8(CChar8* text) {
  Str out;
  if (!text) return out;
  const Byte* t = reinterpret_cast<const Byte*>(text);
  while (*t) {
    UInt c = *t++;
    Int more = 0;
    UInt min = 0;
    if (c < 0x80) {
    } else if ((c & 0xE0) == 0xC0) { more = 1; c &= 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { more = 2; c &= 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { more = 3; c &= 0x07; min = 0x10000; }
    else { AppendUtf16(out, 0xFFFD); continue; }
    Bool ok = true;
    for (; more > 0; more--) {
      if ((*t & 0xC0) != 0x80) { ok = false; break; }  // also stops at the terminator
      c = (c << 6) | (*t++ & 0x3F);
    }
    if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    AppendUtf16(out, c);
  }
  return out;
}

/******************************************************************************/
// Start and end.

static Int OsStarts = 0;
static Bool VideoKept = false;  // the video part stays up to the process's end

void OsKeepVideo() { VideoKept = true; }

Bool OsStart() {
  if (OsStarts == 0 && !VideoKept) {
    // A close button ends nothing by itself: the application decides. Touches
    // and the mouse stay apart (each has its own rows). The screen saver runs
    // unless the application asks to stay awake.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL turns SIGINT and SIGTERM into a quit request, but only a signal it
    // finds at its default. A program that a script starts in its background
    // inherits SIGINT ignored, and Ctrl+C to the job would then end the world
    // server beside it but never the program: both go back to their default
    // first. A handler someone installed on purpose is left alone.
    for (int signal : {SIGINT, SIGTERM}) {
      struct sigaction now = {};
      if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) std::signal(signal, SIG_DFL);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    // Text input stays on (the video start turns it on): see os.h.
    SDL_StartTextInput();
  }
  if (OsStarts == 0) OsEventsReset();
  OsStarts++;
  return true;
}

void OsStop() {
  if (OsStarts <= 0) return;
  if (--OsStarts == 0 && !VideoKept) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Bool OsStarted() { return OsStarts > 0; }

void OsEnd() {
  // Every library loaded stays mapped: the window system's end closes the
  // display's connection (the OpenGL driver's threads end with it) and
  // unloads the driver, whose blocks (it frees none at its unload) would
  // lose the only pointers to them, its globals, and show at the leak check.
  // The names are read first: opening inside the walk would take the
  // loader's lock the walk holds.
  std::vector<std::string> loaded;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* names) {
        if (info->dlpi_name && info->dlpi_name[0])
          static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
        return 0;
      },
      &loaded);
  for (const std::string& name : loaded) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  OsStarts = 0;
  VideoKept = false;
  // The OpenGL library's references kept to the end, the window layer's
  // and the GPU layer's: the video part frees its record of the library
  // only once the last goes.
  SDL_GL_UnloadLibrary();
  SDL_GL_UnloadLibrary();
  SDL_Quit();
}

Str OsError() { return OsFromUtf8(SDL_GetError()); }

/******************************************************************************/
// Monitors.

Int OsMonitorCount() { return OsStarts ? Max(SDL_GetNumVideoDisplays(), 0) : 0; }

static RectI ToRectI(const SDL_Rect& r) { return RectI(r.x, r.y, r.x + r.w, r.y + r.h); }

Bool OsMonitorGet(Int monitor, OsMonitorInfo& info) {
  SDL_Rect full, work;
  if (!OsStarts || SDL_GetDisplayBounds(monitor, &full) != 0) return false;
  if (SDL_GetDisplayUsableBounds(monitor, &work) != 0) work = full;
  info.full = ToRectI(full);
  info.work = ToRectI(work);
  info.primary = (monitor == 0);
  return true;
}

/******************************************************************************/
// Desktop services.

void OsStayAwake(Bool on) {
  if (!OsStarts) return;
  if (on) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
}

Bool OsStayingAwake() { return OsStarts && !SDL_IsScreenSaverEnabled(); }

Bool OsMessageBox(const Str& text, const Str& caption) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, ToUtf8(caption)(), ToUtf8(text)(), nullptr) == 0;
}

Bool OsClipboardGet(Str& text) {
  text.clear();
  if (!OsStarts || !SDL_HasClipboardText()) return false;
  char* data = SDL_GetClipboardText();
  if (!data) return false;
  text = OsFromUtf8(data);
  SDL_free(data);
  return true;
}

Bool OsClipboardSet(const Str& text) {
  return OsStarts && SDL_SetClipboardText(ToUtf8(text)()) == 0;
}

} // namespace ZR
