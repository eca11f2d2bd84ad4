// Windows, their events and what the events told (keys and buttons held,
// the cursor's place), and the mouse cursor, over SDL2.

#include "platform/os/os_sdl.h"

namespace ZR {

// Keeps the windows in a linked list over SDL, turns SDL's events into OsEvent values and
// remembers from them which keys and buttons are held and where the cursor is. OsPollEvent takes
// events from SDL and hands each to Translate, which updates that memory on the way, so OsKeyDown,
// OsMouseDown and OsCursorPixel are only as fresh as the last poll. Events name windows by SDL's
// id, which OsWindowFromId looks up in the list. Making windows or cursors and reading events need
// a successful OsStart first.
struct OsWindow {
  SDL_Window* sdl = nullptr;
  UInt id = 0;
  OsWindow* next = nullptr;
  Bool cursor_seen = false;  // cursor_pixel is known
  IntVec2 cursor_pixel{0, 0};
};

struct OsCursor {
  SDL_Cursor* sdl = nullptr;
};

static OsWindow* Windows = nullptr;  // every window of ours, newest first
// Points into the list without owning; null while the cursor is over no window of ours.
static OsWindow* AtCursor = nullptr;
static Bool GlLoaded = false;

SDL_Window* OsSdlWindow(OsWindow* window) { return window ? window->sdl : nullptr; }

OsWindow* OsWindowFromId(UInt id) {
  for (OsWindow* w = Windows; w; w = w->next)
    if (w->id == id) return w;
  return nullptr;
}

UInt OsWindowId(OsWindow* window) { return window ? window->id : 0; }

/******************************************************************************/
// Windows.

OsWindow* OsWindowCreate(const Str& title, const RectI& rect, UInt flags) {
  if (!OsStarted()) return nullptr;
  // The OpenGL library stays loaded from the first window to the end of the
  // process: unloading it with the window leaves the driver's blocks behind,
  // and ending the video part would drop the library's record of it.
  if (!GlLoaded && SDL_GL_LoadLibrary(nullptr) == 0) {
    // Set only on success: after a failed load this window is made without the OpenGL flag, and
    // the next one tries again.
    GlLoaded = true;
    OsKeepVideo();
  }

  Uint32 sdl_flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (GlLoaded) sdl_flags |= SDL_WINDOW_OPENGL;
  if (flags & OS_WINDOW_BORDERLESS) sdl_flags |= SDL_WINDOW_BORDERLESS;
  if (flags & OS_WINDOW_RESIZABLE) sdl_flags |= SDL_WINDOW_RESIZABLE;
  if (flags & OS_WINDOW_HIDDEN) sdl_flags |= SDL_WINDOW_HIDDEN;
  if (flags & OS_WINDOW_MAXIMIZED) sdl_flags |= SDL_WINDOW_MAXIMIZED;
  if (flags & OS_WINDOW_FULL_SCREEN) sdl_flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

  SDL_EventState(SDL_DROPFILE, (flags & OS_WINDOW_DROPS) ? SDL_ENABLE : SDL_DISABLE);
  SDL_EventState(SDL_DROPTEXT, (flags & OS_WINDOW_DROPS) ? SDL_ENABLE : SDL_DISABLE);

  // SDL wants a size where the rectangle has corners: min (10, 20) and max (810, 620) give 800 by
  // 600. An empty or inverted side becomes 1.
  SDL_Window* sdl = SDL_CreateWindow(ToUtf8(title)(), rect.min.x, rect.min.y, Max(rect.max.x - rect.min.x, 1),
                                     Max(rect.max.y - rect.min.y, 1), sdl_flags);
  if (!sdl) return nullptr;

  OsWindow* window = new OsWindow;
  window->sdl = sdl;
  window->id = SDL_GetWindowID(sdl);
  // Linked in at the front, which keeps Windows pointing at the newest window; TranslateTouch
  // relies on that.
  window->next = Windows;
  Windows = window;
  return window;
}

void OsWindowDestroy(OsWindow*& window) {
  if (!window) return;
  // Walks the links rather than the windows, so taking out the first one changes Windows itself
  // without a special case.
  for (OsWindow** w = &Windows; *w; w = &(*w)->next)
    if (*w == window) {
      *w = window->next;
      break;
    }
  // OsWindowAtCursor would otherwise hand out a deleted window until the next mouse event.
  if (AtCursor == window) AtCursor = nullptr;
  SDL_DestroyWindow(window->sdl);
  delete window;
  window = nullptr;
}

void OsWindowShow(OsWindow* window, OsShow how) {
  if (!window) return;
  switch (how) {
    case OsShow::Hide: SDL_HideWindow(window->sdl); break;
    case OsShow::Show: SDL_ShowWindow(window->sdl); break;
    case OsShow::Minimize: SDL_MinimizeWindow(window->sdl); break;
    // Maximize and Restore show the window first, so they also bring back a hidden one.
    case OsShow::Maximize: SDL_ShowWindow(window->sdl); SDL_MaximizeWindow(window->sdl); break;
    case OsShow::Restore: SDL_ShowWindow(window->sdl); SDL_RestoreWindow(window->sdl); break;
  }
}

void OsWindowRaise(OsWindow* window) {
  if (window) SDL_RaiseWindow(window->sdl);
}

UInt OsWindowState(OsWindow* window) {
  if (!window) return 0;
  Uint32 f = SDL_GetWindowFlags(window->sdl);
  UInt state = 0;
  if (f & SDL_WINDOW_SHOWN) state |= OS_STATE_SHOWN;
  if (f & SDL_WINDOW_MINIMIZED) state |= OS_STATE_MINIMIZED;
  if (f & SDL_WINDOW_MAXIMIZED) state |= OS_STATE_MAXIMIZED;
  if (f & SDL_WINDOW_INPUT_FOCUS) state |= OS_STATE_FOCUS;
  // This bit is also part of SDL_WINDOW_FULLSCREEN_DESKTOP, the kind used here, so the test finds
  // it.
  if (f & SDL_WINDOW_FULLSCREEN) state |= OS_STATE_FULL_SCREEN;
  return state;
}

IntVec2 OsWindowPos(OsWindow* window) {
  IntVec2 p(0, 0);
  if (window) SDL_GetWindowPosition(window->sdl, &p.x, &p.y);
  return p;
}

IntVec2 OsWindowSize(OsWindow* window) {
  IntVec2 s(0, 0);
  if (window) SDL_GetWindowSize(window->sdl, &s.x, &s.y);
  return s;
}

void OsWindowSetRect(OsWindow* window, const RectI& rect) {
  if (!window) return;
  SDL_SetWindowPosition(window->sdl, rect.min.x, rect.min.y);
  SDL_SetWindowSize(window->sdl, Max(rect.max.x - rect.min.x, 1), Max(rect.max.y - rect.min.y, 1));
}

void OsWindowSetFullScreen(OsWindow* window, Bool on) {
  if (!window) return;
  // The desktop kind of full screen keeps the monitor's current mode; 0 goes back to a plain
  // window.
  SDL_SetWindowFullscreen(window->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (on) OsSdlFillMonitor(window->sdl);
}


void OsWindowSetTitle(OsWindow* window, const Str& title) {
  if (window) SDL_SetWindowTitle(window->sdl, ToUtf8(title)());
}

Int OsWindowMonitor(OsWindow* window) {
  if (!window) return -1;
  Int monitor = SDL_GetWindowDisplayIndex(window->sdl);
  // A valid result is the index that OsMonitorGet takes; any failure of SDL becomes -1, as for a
  // null window.
  return (monitor >= 0) ? monitor : -1;
}

/******************************************************************************/
// What the events told.

static Bool KeysDown[SDL_NUM_SCANCODES];
// Indexed by ButtonIndex, not by SDL's numbers: 0 left, 1 right, 2 middle, then the extras.
static Bool ButtonsDown[8];

Bool OsKeyDown(Int scan) { return InRange(scan, SDL_NUM_SCANCODES) && KeysDown[scan]; }
Bool OsMouseDown(Int button) { return InRange(button, Elms(ButtonsDown)) && ButtonsDown[button]; }

// Gives the last place seen in this window, even after the cursor has left it. When false, pixel
// is not touched.
Bool OsCursorPixel(OsWindow* window, IntVec2& pixel) {
  if (!window || !window->cursor_seen) return false;
  pixel = window->cursor_pixel;
  return true;
}

OsWindow* OsWindowAtCursor() { return AtCursor; }

void OsEventsReset() {
  // OsStart calls this when its count leaves zero; a release missed while stopped would otherwise
  // leave a key looking held.
  for (Bool& k : KeysDown) k = false;
  for (Bool& b : ButtonsDown) b = false;
  AtCursor = nullptr;
}

// The cursor is over window at pixel. While the mouse is held (the
// library's relative mode) the library's coordinates follow the device's
// motion, not the hidden cursor, which stays where it was held: so does the
// pixel, and an event there reports the held one.
static void CursorAt(OsWindow* window, IntVec2& pixel) {
  if (!window) return;
  // Changes the caller's pixel too. With the cursor held at (400, 300), an event at (415, 298) is
  // reported at (400, 300), while a move's motion still tells (15, -2). The first event in a
  // window has no held place yet, so its own coordinates are taken.
  if (window->cursor_seen && SDL_GetRelativeMouseMode()) pixel = window->cursor_pixel;
  window->cursor_seen = true;
  window->cursor_pixel = pixel;
  AtCursor = window;
}

// The library numbers buttons 1 left, 2 middle, 3 right, 4 and 5 the extras.
static Int ButtonIndex(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    // Further buttons follow the extras: SDL's 6 becomes 5. Results outside ButtonsDown are still
    // reported in the event but not remembered.
    default: return button - 1;
  }
}

/******************************************************************************/
// Events.

static Byte SizeState(UInt window_id) {
  SDL_Window* w = SDL_GetWindowFromID(window_id);
  Uint32 f = w ? SDL_GetWindowFlags(w) : 0;
  // Minimized wins should both flags be set. An unknown window has no flags and counts as normal,
  // 0.
  return (f & SDL_WINDOW_MINIMIZED) ? 1 : (f & SDL_WINDOW_MAXIMIZED) ? 2 : 0;
}

static IntVec2 ClientSize(UInt window_id) {
  IntVec2 s(0, 0);
  if (SDL_Window* w = SDL_GetWindowFromID(window_id)) SDL_GetWindowSize(w, &s.x, &s.y);
  return s;
}

static Bool TranslateWindow(const SDL_WindowEvent& we, OsEvent& e) {
  e.window = we.windowID;
  switch (we.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      e.type = OsEventType::Size;
      // This event carries the new size but not the state, so the state is read from the window.
      e.size_state = SizeState(we.windowID);
      e.pixel.set(we.data1, we.data2);
      return true;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      e.type = OsEventType::Size;
      // Here it is the other way round: the event names the state but carries no size, so the size
      // is asked from the window.
      e.size_state = (we.event == SDL_WINDOWEVENT_MINIMIZED) ? 1 : (we.event == SDL_WINDOWEVENT_MAXIMIZED) ? 2 : 0;
      e.pixel = ClientSize(we.windowID);
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED: e.type = OsEventType::Activate; e.active = true; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST: e.type = OsEventType::Activate; e.active = false; return true;
    case SDL_WINDOWEVENT_EXPOSED: e.type = OsEventType::Paint; return true;
    case SDL_WINDOWEVENT_CLOSE: e.type = OsEventType::Close; return true;
    case SDL_WINDOWEVENT_ENTER:
      e.type = OsEventType::MouseEnter;
      AtCursor = OsWindowFromId(we.windowID);
      return true;
    case SDL_WINDOWEVENT_LEAVE:
      e.type = OsEventType::MouseLeave;
      // Cleared only if the window left is still the recorded one: when the enter of another
      // window came first, its record must stay.
      if (AtCursor && AtCursor->id == we.windowID) AtCursor = nullptr;
      return true;
    case SDL_WINDOWEVENT_MOVED:
      e.type = OsEventType::Moved;
      e.pixel.set(we.data1, we.data2);
      return true;
    // SDL_WINDOWEVENT_RESIZED ends here as well: SDL sends it along with SIZE_CHANGED, and
    // translating both would report one resize twice.
    default: return false;
  }
}

static Bool TranslateTouch(const SDL_TouchFingerEvent& tf, OsEventType type, OsEvent& e) {
  // Only screens touched where they show: a touch pad's fingers move the
  // mouse instead.
  SDL_TouchDeviceType device = SDL_GetTouchDeviceType(tf.touchId);
  if (device == SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE || device == SDL_TOUCH_DEVICE_INDIRECT_RELATIVE) return false;
  // Finger positions come normalised to the window; a contact without a
  // window belongs to the newest one.
  OsWindow* window = tf.windowID ? OsWindowFromId(tf.windowID) : Windows;
  if (!window) return false;
  IntVec2 size = OsWindowSize(window);
  e.type = type;
  e.window = window->id;
  // The device goes in the upper half: finger 3 of device 2 gives 0x200000003, apart from finger 3
  // of device 1.
  e.pointer = Long(tf.fingerId) ^ (Long(tf.touchId) << 32);  // finger ids are per device
  // A touch at x 0.25 in a window 800 wide lands on pixel 200; fractions are cut off.
  e.pixel.set(Int(tf.x * Flt(size.x)), Int(tf.y * Flt(size.y)));
  return true;
}

// Fills e from ev; false for events that mean nothing to the engine.
static Bool Translate(const SDL_Event& ev, OsEvent& e) {
  switch (ev.type) {
    case SDL_QUIT: e.type = OsEventType::Quit; return true;
    case SDL_WINDOWEVENT: return TranslateWindow(ev.window, e);

    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      Int scan = ev.key.keysym.scancode;
      Bool down = (ev.type == SDL_KEYDOWN);
      // Recorded before the event is handed out, so OsKeyDown already agrees with the event the
      // caller is handling.
      if (InRange(scan, SDL_NUM_SCANCODES)) KeysDown[scan] = down;
      e.type = down ? OsEventType::KeyDown : OsEventType::KeyUp;
      e.window = ev.key.windowID;
      e.scan = scan;
      // Keys without a character have codes of their own, marked apart.
      SDL_Keycode sym = ev.key.keysym.sym;
      // The A key gives 97, the code of its small letter; F1 carries the mask bit and gives 0.
      e.key_char = (sym > 0 && !(sym & SDLK_SCANCODE_MASK)) ? UInt(sym) : 0;
      e.repeat = ev.key.repeat != 0;
      return true;
    }
    case SDL_TEXTINPUT:
      e.type = OsEventType::Text;
      e.window = ev.text.windowID;
      e.text = OsFromUtf8(ev.text.text);
      return true;
    case SDL_TEXTEDITING:
      e.type = OsEventType::TextEdit;
      e.window = ev.edit.windowID;
      e.text = OsFromUtf8(ev.edit.text);
      e.cursor = ev.edit.start;
      e.length = ev.edit.length;
      return true;

    case SDL_MOUSEMOTION:
      // Mouse events that SDL makes up from touches are dropped, since the finger events below
      // already report the same contact.
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;
      e.type = OsEventType::MouseMove;
      e.window = ev.motion.windowID;
      e.pixel.set(ev.motion.x, ev.motion.y);
      e.motion.set(ev.motion.xrel, ev.motion.yrel);
      // Must follow the filling of e.pixel, which CursorAt may replace with the held place.
      CursorAt(OsWindowFromId(e.window), e.pixel);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.which == SDL_TOUCH_MOUSEID) return false;
      Bool down = (ev.type == SDL_MOUSEBUTTONDOWN);
      e.type = down ? OsEventType::MouseDown : OsEventType::MouseUp;
      e.window = ev.button.windowID;
      e.button = ButtonIndex(ev.button.button);
      e.pixel.set(ev.button.x, ev.button.y);
      if (InRange(e.button, Elms(ButtonsDown))) ButtonsDown[e.button] = down;
      CursorAt(OsWindowFromId(e.window), e.pixel);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (ev.wheel.which == SDL_TOUCH_MOUSEID) return false;
      // A flipped wheel reports its values reversed; the factor turns them back, so 1 becomes -1.
      Flt flip = (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) ? -1.0f : 1.0f;
      e.type = OsEventType::Wheel;
      e.window = ev.wheel.windowID;
      e.wheel.set(ev.wheel.preciseX * flip, ev.wheel.preciseY * flip);
      return true;
    }

    case SDL_FINGERDOWN: return TranslateTouch(ev.tfinger, OsEventType::TouchDown, e);
    case SDL_FINGERMOTION: return TranslateTouch(ev.tfinger, OsEventType::TouchMove, e);
    case SDL_FINGERUP: return TranslateTouch(ev.tfinger, OsEventType::TouchUp, e);

    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEADDED:
    // A game controller can raise both its joystick and its controller event, so plugging in one
    // may give DeviceChange twice.
    case SDL_CONTROLLERDEVICEREMOVED: e.type = OsEventType::DeviceChange; return true;

    case SDL_DROPBEGIN: e.type = OsEventType::DropBegin; e.window = ev.drop.windowID; return true;
    case SDL_DROPCOMPLETE: e.type = OsEventType::DropEnd; e.window = ev.drop.windowID; return true;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
      e.type = (ev.type == SDL_DROPFILE) ? OsEventType::DropFile : OsEventType::DropText;
      e.window = ev.drop.windowID;
      // The converted text is the event's own, which lets OsPollEvent free SDL's string
      // afterwards.
      e.text = OsFromUtf8(ev.drop.file);
      return true;
    default: return false;
  }
}

Bool OsPollEvent(OsEvent& event) {
  if (!OsStarted()) return false;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    // Started afresh for each SDL event, so nothing of a skipped one lingers. The caller's event
    // may therefore be overwritten even when the result is false.
    event = OsEvent();
    Bool known = Translate(ev, event);
    // SDL leaves the dropped string to the receiver. It is freed only after Translate has read it.
    if (ev.type == SDL_DROPFILE || ev.type == SDL_DROPTEXT) SDL_free(ev.drop.file);
    if (known) return true;
  }
  return false;
}

Bool OsWaitEvent(Int ms) {
  if (!OsStarted()) return false;
  // With null SDL leaves the event in its queue, so this only waits and OsPollEvent still fetches
  // it. A negative ms waits without limit, 0 only looks.
  return (ms < 0 ? SDL_WaitEvent(nullptr) : SDL_WaitEventTimeout(nullptr, ms)) != 0;
}

/******************************************************************************/
// Cursor.

OsCursor* OsCursorCreate(const Byte* rgba, Int width, Int height, Int pitch, const IntVec2& hot_spot) {
  if (!OsStarted() || !rgba || width <= 0 || height <= 0) return nullptr;
  // The surface borrows the caller's pixels instead of copying them, and they are only read, hence
  // the cast. They need to live no longer than this call.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Byte*>(rgba), width, height, 32, pitch,
                                                             SDL_PIXELFORMAT_RGBA32);
  if (!surface) return nullptr;
  // SDL refuses a hot spot outside the image, which ends in a null result here.
  SDL_Cursor* sdl = SDL_CreateColorCursor(surface, hot_spot.x, hot_spot.y);
  SDL_FreeSurface(surface);
  if (!sdl) return nullptr;
  OsCursor* cursor = new OsCursor;
  cursor->sdl = sdl;
  return cursor;
}

void OsCursorDestroy(OsCursor*& cursor) {
  if (!cursor) return;
  // If this cursor is the current one, the default takes its place before it is freed.
  if (SDL_GetCursor() == cursor->sdl) SDL_SetCursor(SDL_GetDefaultCursor());
  SDL_FreeCursor(cursor->sdl);
  delete cursor;
  cursor = nullptr;
}

void OsCursorApply(OsCursor* cursor, Bool shown) {
  if (!OsStarted()) return;
  // A null cursor stands for the system's default one.
  SDL_Cursor* want = cursor ? cursor->sdl : SDL_GetDefaultCursor();
  // Set only on a change, so repeated calls with the same cursor cost little.
  if (want && SDL_GetCursor() != want) SDL_SetCursor(want);
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace ZR
