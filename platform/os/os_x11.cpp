// What the window layer does through X11 itself. Xlib's headers come
// last: their macros (Bool, None, Status, Window) would rename the engine's
// own names.

#include "platform/os/os_sdl.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace ZR {

// A window manager that follows the desktop standard names itself on the
// root window (_NET_SUPPORTING_WM_CHECK); without one, nothing answers the
// library's full-screen request.
void OsSdlFillMonitor(SDL_Window* sdl) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* x = info.info.x11.display;
  Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    bool managed = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                      &left, &data) == Success &&
                   data && count;
    if (data) XFree(data);
    if (managed) return;
  }
  SDL_Rect bounds;
  int display = SDL_GetWindowDisplayIndex(sdl);
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
  XMoveResizeWindow(x, info.info.x11.window, bounds.x, bounds.y, unsigned(bounds.w), unsigned(bounds.h));
  XRaiseWindow(x, info.info.x11.window);
  XFlush(x);
}

} // namespace ZR
