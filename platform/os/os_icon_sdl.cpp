// Icons and cursors made from images, over SDL2 surfaces.

#include "platform/os/os_sdl.h"

namespace ZR {

// Keeps its own copy of an RGBA image in an SDL surface and, when a hot spot is given, makes a
// mouse cursor from that copy. A cursor that can not be made does not fail the icon: the reason is
// stored beside it. OsIconDestroy ends the cursor, the surface and the record together.
struct OsIcon {
  SDL_Surface* surface = nullptr;
  OsCursor* cursor = nullptr;
  Str cursor_error;
};

OsIcon* OsIconCreate(const Byte* rgba, Int width, Int height, Int pitch, const IntVec2* hot_spot) {
  if (!rgba || width <= 0 || height <= 0) return nullptr;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  // Copied row by row because the two pitches may differ: a row of 3 pixels is 12 bytes, whatever
  // padding follows it on either side.
  for (Int y = 0; y < height; y++)
    memcpy(static_cast<Byte*>(surface->pixels) + IntPtr(y) * surface->pitch, rgba + IntPtr(y) * pitch, size_t(width) * 4);
  OsIcon* icon = new OsIcon;
  icon->surface = surface;
  if (hot_spot) {
    icon->cursor = OsCursorCreate(static_cast<const Byte*>(surface->pixels), width, height, surface->pitch, *hot_spot);
    // Before the start OsCursorCreate returns without calling SDL, so OsError would tell nothing
    // about this failure.
    if (!icon->cursor) icon->cursor_error = OsStarted() ? OsError() : Str(u"The window system is not started");
  }
  return icon;
}

void OsIconDestroy(OsIcon*& icon) {
  if (!icon) return;
  OsCursorDestroy(icon->cursor);
  SDL_FreeSurface(icon->surface);
  delete icon;
  icon = nullptr;
}

const Byte* OsIconPixels(const OsIcon* icon, Int& width, Int& height, Int& pitch) {
  if (!icon) return nullptr;
  width = icon->surface->w;
  height = icon->surface->h;
  pitch = icon->surface->pitch;
  return static_cast<const Byte*>(icon->surface->pixels);
}

OsCursor* OsIconCursor(const OsIcon* icon) { return icon ? icon->cursor : nullptr; }

Str OsIconCursorError(const OsIcon* icon) { return icon ? icon->cursor_error : Str(); }

} // namespace ZR
