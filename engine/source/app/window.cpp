// The window: monitors, placement, creation and release, the pump and the
// window procedure, and the seams of the core that the window fills (the
// error box, the clipboard, the process window).

#include "app/window.h"
#include "core/global_order.h"

#include <unistd.h>

#include "app/application.h"
#include "app/gui_seam.h"
#include "app/input_devices.h"
#include "app/joypad.h"
#include "app/keyboard.h"
#include "app/mouse.h"
#include "app/present.h"
#include "app/state.h"
#include "app/touch.h"
#include "core/log.h"
#include "core/process.h"
#include "core/util.h"
#include "platform/input/input.h"
#include "platform/os/os.h"

namespace ZR {

/******************************************************************************/
// Monitors.

static Int CompareMonitor(const Int& a, const Int& b) { return (UInt(a) < UInt(b)) ? -1 : (UInt(a) > UInt(b)) ? 1 : 0; }

static Bool CreateMonitor(MonitorInfo& info, const Int& monitor, Ptr) {
  OsMonitorInfo os;
  if (!OsMonitorGet(monitor, os)) return false;
  info.full = os.full;
  info.work = os.work;
  info.primary = os.primary;
  return true;
}

Map<Int, MonitorInfo> Monitors ZR_GLOBAL(Monitors)(CompareMonitor, CreateMonitor);

void MonitorsList() {
  Monitors.del();
  for (Int i = 0, n = OsMonitorCount(); i < n; i++) Monitors.get(i);
}

static IntVec2 Size(const RectI& r) { return IntVec2(r.max.x - r.min.x, r.max.y - r.min.y); }

void ApplicationClass::getMonitor(RectI& full, RectI& work, IntVec2& max_normal_client, IntVec2& maximized_client) {
  MonitorInfo* info = nullptr;
  if (window) {
    Int monitor = OsWindowMonitor(window);
    if (monitor >= 0) info = Monitors.get(monitor);
  }
  if (info) {
    full = info->full;
    work = info->work;
  } else {
    full = RectI(0, 0, desktop_size.x, desktop_size.y);
    work = work_area;
  }
  // Sizes here are client sizes: the window manager's frame lies outside
  // them, and a maximized client fills the work area.
  max_normal_client = Size(full);
  maximized_client = Size(work);
}

/******************************************************************************/
// Placement.

IntVec2 DefaultWindowSize(const IntVec2& monitor_size) {
  return IntVec2(Min(800, Int(monitor_size.x * 0.6 + 0.5)), Min(600, Int(monitor_size.y * 0.7 + 0.5)));
}

// Half of a + b, a half moved away from zero.
static Int HalfAway(Int a, Int b) {
  Int s = a + b;
  return s / 2 + s % 2;
}

static Int Place(Int align, Int min, Int max, Int size, Int low_align) {
  if (align == 0) return HalfAway(min, max) - size / 2;
  return (align == low_align) ? min : max - size;
}

WindowLayout ChooseWindowLayout(const IntVec2& requested, Bool full, const RectI& full_rect, const RectI& work,
                                Int align_x, Int align_y, Bool start_hidden) {
  WindowLayout l;
  IntVec2 monitor = Size(full_rect), req = requested;
  l.default_size = DefaultWindowSize(monitor);

  l.full_screen = full || (req.x >= monitor.x && req.y >= monitor.y);
  if (l.full_screen) {
    if (!req.x) req.x = monitor.x;
    if (!req.y) req.y = monitor.y;
    l.resolution = req;
    l.rect = full_rect;
    return l;
  }

  if (!req.x) req.x = l.default_size.x;
  if (!req.y) req.y = l.default_size.y;
  IntVec2 max_normal = monitor, maximized = Size(work), size;
  if (req.x >= Min(max_normal.x + 1, maximized.x) && req.y >= Min(max_normal.y + 1, maximized.y) && !start_hidden) {
    l.maximized = true;
    l.resolution = maximized;
    size = l.default_size;  // the restored size
  } else {
    req.set(Min(req.x, max_normal.x), Min(req.y, max_normal.y));
    l.default_size = l.resolution = size = req;
  }
  IntVec2 pos(Place(align_x, work.min.x, work.max.x, size.x, -1), Place(align_y, work.min.y, work.max.y, size.y, 1));
  l.rect = RectI(pos.x, pos.y, pos.x + size.x, pos.y + size.y);
  l.pos_set = true;
  return l;
}

/******************************************************************************/
// Seams of the core.

// Leaves full screen before the box; off the main thread the window and the
// display are left alone (the loop is asked to end instead).
static void ErrorBox(CChar* text, CChar* caption) {
  ApplicationClass& app = Application;
  if (app.window && AppDisplay && AppDisplay->fullScreen()) {
    if (GetThreadId() == app.main_thread_id) {
      OsWindowShow(app.window, OsShow::Hide);
      if (AppDisplay->exclusiveFullScreen()) {
        MutexLocker locker(DisplayLock);
        AppDisplay->swapChainFullScreen(false);
      }
    } else if (AppDisplay->exclusiveFullScreen()) {
      app.exit_requested = true;
    }
  }
  OsMessageBox(Str(text), Str(caption));
}

static const GlobalStep WindowSeamsConnected ZR_GLOBAL(Monitors) = [] {
  ClipboardHook.get = OsClipboardGet;
  ClipboardHook.set = OsClipboardSet;
  // The window system shows us our own window only.
  ProcessWindowHook = [](UInt id) -> Ptr { return (id == UInt(getpid())) ? Application.window : nullptr; };
  StateHook.minimized = [] { return Application.minimized; };
  StateHook.active = [] { return Application.active; };
  return true;
}();

/******************************************************************************/
// Creation and release.

void ApplicationClass::windowCreate() {
  if (LogInit) LogLine(Str("Application.windowCreate"));
  RectI full, work;
  IntVec2 max_normal_client, maximized_client;
  getMonitor(full, work, max_normal_client, maximized_client);

  IntVec2 requested = AppDisplay ? AppDisplay->resolution() : IntVec2(0, 0);
  Bool full_requested = AppDisplay && AppDisplay->fullScreen();
  WindowLayout l = ChooseWindowLayout(requested, full_requested, full, work, window_align_x, window_align_y,
                                      flags & APPF_START_HIDDEN);
  window_size = l.default_size;
  window_pos = l.pos_set ? l.rect.min : IntVec2(WindowPosNotSet, WindowPosNotSet);
  // A size that covers the monitor is shown full screen by the display
  // itself when it starts, which keeps it a window asked for: a smaller
  // size chosen later makes it a window again.
  if (AppDisplay) AppDisplay->resolution(l.resolution);

  UInt style = 0;
  if (flags & APPF_POPUP) style |= OS_WINDOW_BORDERLESS;
  if (flags & APPF_SIZING_BORDER) style |= OS_WINDOW_RESIZABLE;
  if ((flags & APPF_START_HIDDEN) || l.maximized) style |= OS_WINDOW_HIDDEN;
  if (l.full_screen) style |= OS_WINDOW_FULL_SCREEN;
  if (drop) style |= OS_WINDOW_DROPS;
  window = OsWindowCreate(name(), l.rect, style);
  if (!window) Exit(LanguageText(u"Can't create window", LANG_POLISH, u"Nie można utworzyć okienka"));
  if (l.maximized) OsWindowShow(window, OsShow::Maximize);
  maximized = l.maximized;
  Keyboard.imeEnable(false);  // the input method starts detached; a text field's focus attaches it
  FatalHook.error_box = ErrorBox;
}

void ApplicationClass::windowDel() {
  FatalHook.error_box = nullptr;
  InputMouseConfine(window, nullptr);
  OsWindowDestroy(window);
}

/******************************************************************************/
// Pump and procedure.

static SByte PendingActivation = -1;  // -1 none, 1 activated, 0 deactivated
static Memc<Str> DropNames ZR_GLOBAL(Monitors);
ZR_GLOBAL_MARK(Monitors);

void ApplicationClass::pump() {
  for (OsEvent e; OsPollEvent(e);) WindowProc(e);
  if (PendingActivation >= 0) {
    Bool on = PendingActivation;
    PendingActivation = -1;
    setActive(on);
  }
  if (pending_resize.x > 0 && pending_resize.y > 0) {
    if (AppDisplay) AppDisplay->resize(pending_resize.x, pending_resize.y, -1);
    pending_resize.set(-1, -1);
  }
}

static Bool Held(Byte key) {
  Int scan = InputScanOf(key);
  return scan && OsKeyDown(scan);
}

// The letter a key gives with Control: the one the keyboard layout puts on
// it, so that Ctrl+A is the key marked A whatever the layout; a layout
// without Latin letters keeps the letter of the key's place. 0: no letter.
static Char ControlLetter(Byte key, UInt key_char) {
  if (key_char >= 'a' && key_char <= 'z') return Char(key_char);
  if ((key_char >= 128 || !key_char) && key >= KB_A && key <= KB_Z) return Char('a' + (key - KB_A));
  return 0;
}

static void KeyDown(const OsEvent& e) {
  Byte key = InputKeyOf(e.scan);
  // With Control (and no Alt) the window system types no character for
  // letters and digits; shortcuts want them. Digits keep their place.
  if ((Held(KB_LCTRL) || Held(KB_RCTRL)) && !Held(KB_LALT) && !Held(KB_RALT)) {
    if (Char letter = ControlLetter(key, e.key_char)) {
      Bool shift = Held(KB_LSHIFT) || Held(KB_RSHIFT);
      Keyboard.queueChar(shift ? Char(letter - 'a' + 'A') : letter);
    } else if (key >= KB_0 && key <= KB_9) {
      Keyboard.queueChar(Char(key));
    }
  }
  Keyboard.push(key);
}

static void Drop() {
  ApplicationClass& app = Application;
  if (!app.drop || !DropNames.elms()) {
    DropNames.clear();
    return;
  }
  IntVec2 pixel(0, 0);
  OsCursorPixel(app.window, pixel);
  Vec2 pos = WindowPixelToScreen(pixel);
  GuiObj* obj = GuiHook.objectAt ? GuiHook.objectAt(pos) : nullptr;
  app.drop(DropNames, obj, pos);
  DropNames.clear();
  if (!(AppDisplay && AppDisplay->fullScreen()) && !(app.flags & APPF_RUN_INACTIVE)) DrawState();
}

void WindowProc(const OsEvent& e) {
  ApplicationClass& app = Application;
  switch (e.type) {
    case OsEventType::Size:
      app.minimized = (e.size_state == 1);
      app.maximized = (e.size_state == 2);
      if (!app.minimized && AppDisplay && !AppDisplay->fullScreen() && AppDisplay->created()) app.pending_resize = e.pixel;
      break;
    case OsEventType::Activate: PendingActivation = e.active; break;
    case OsEventType::Paint:
      if (!app.active && !(app.flags & APPF_RUN_INACTIVE)) DrawState();
      break;
    case OsEventType::Close:
    case OsEventType::Quit:
      if (!(app.flags & APPF_IGNORE_CLOSE)) app.close();
      break;
    case OsEventType::MouseEnter:
      Mouse.in_client = true;
      Mouse.applyCursor();
      break;
    case OsEventType::MouseLeave:
      Mouse.in_client = false;
      Mouse.applyCursor();
      break;
    case OsEventType::Moved:
      app.window_pos = e.pixel;
      Mouse.applyConfinement();
      break;
    case OsEventType::KeyDown: KeyDown(e); break;
    case OsEventType::KeyUp: Keyboard.release(InputKeyOf(e.scan)); break;
    case OsEventType::Text:
      for (Int i = 0; i < e.text.length(); i++) Keyboard.typed(e.text[i]);
      break;
    case OsEventType::TextEdit: Keyboard.composition(e.text, e.cursor, e.length); break;
    case OsEventType::MouseMove: Mouse.move(e.motion); break;
    case OsEventType::MouseDown:
      if (e.button == 0) app.setActive(true);
      Mouse.push(e.button, 0.25f, e.pixel);
      break;
    case OsEventType::MouseUp: Mouse.release(e.button); break;
    case OsEventType::Wheel:
      Mouse.wheel.x += e.wheel.x;
      Mouse.wheel.y += e.wheel.y;
      break;
    case OsEventType::TouchDown: TouchBegin(e.pointer, e.pixel); break;
    case OsEventType::TouchMove: TouchMove(e.pointer, e.pixel); break;
    case OsEventType::TouchUp: TouchEnd(e.pointer, e.pixel); break;
    case OsEventType::DeviceChange:
      if (InputDevices.created()) JoypadsList();
      break;
    case OsEventType::DropBegin: DropNames.clear(); break;
    case OsEventType::DropFile: {
      Str& name = DropNames.New();
      name = e.text;
      if (name.length() > 1024) name.clip(1024);
      break;
    }
    case OsEventType::DropEnd: Drop(); break;
    default: break;
  }
}

/******************************************************************************/
// Window operations.

void ActivateWindow(OsWindow* window) {
  if (!window) return;
  if (OsWindowState(window) & OS_STATE_MINIMIZED) OsWindowShow(window, OsShow::Restore);
  OsWindowRaise(window);
}

void HideWindow(OsWindow* window) { OsWindowShow(window, OsShow::Hide); }
void MinimizeWindow(OsWindow* window) { OsWindowShow(window, OsShow::Minimize); }
void RestoreWindow(OsWindow* window) { OsWindowShow(window, OsShow::Restore); }
OsWindow* WindowAtCursor() { return OsWindowAtCursor(); }

RectI WindowScreenRect(OsWindow* window, Bool client) {
  // The window manager's frame is not ours to know: both are the client's.
  IntVec2 pos = OsWindowPos(window), size = OsWindowSize(window);
  return RectI(pos.x, pos.y, pos.x + size.x, pos.y + size.y);
}

UInt WindowThreadID(OsWindow* window) {
  return (window && window == Application.window) ? Application.main_thread_id : 0;
}

} // namespace ZR
