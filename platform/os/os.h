#pragma once
// The window system as the engine sees it: one layer over SDL2 (video and
// events). It starts and stops the window system, lists the monitors, makes
// and moves top-level windows, turns the system's events into the engine's
// own event records, and gives the clipboard, the message box, the stay-awake
// switch and the mouse cursor. No library type crosses this header.
//
// Positions and sizes are pixels with y growing downwards; a window's size
// and position are those of its client area (the window manager adds its
// frame outside). Everything here runs on the main thread, except the
// message box, which any thread may show.
//
// The display seam: the GPU layer makes its OpenGL context on the
// application's window (`Application.window`, created with OpenGL support)
// and reads the monitors through `OsMonitorCount`/`OsMonitorGet` or the
// engine's `Monitors` map. A platform layer that needs the library's own
// window handle includes "platform/os/os_sdl.h"; the engine never does.

#include "core/str.h"
#include "math/rect.h"

namespace ZR {

struct OsWindow;  // a top-level window
struct OsCursor;  // a system cursor made from an image

/******************************************************************************/
// Start and end. Counted: every OsStart that returned true needs one OsStop.
// Nothing else here works before the first start (queries answer empty).
Bool OsStart();
void OsStop();
Bool OsStarted();
// Ends the window system for good at the process's end, the video part
// that the OpenGL library keeps up too: its connection to the display (X11,
// or the offscreen driver's EGL display) closes, and the OpenGL driver ends
// the threads it keeps for it. Every library loaded stays mapped. Nothing
// here works afterwards.
void OsEnd();
Str OsError();  // the window system's text for its last failure

/******************************************************************************/
// Monitors, numbered from 0; monitor 0 is the primary one.
struct OsMonitorInfo {
  RectI full;    // the whole monitor on the desktop
  RectI work;    // the part of it that windows may cover (without panels and task bars)
  Bool primary;
};
Int OsMonitorCount();
Bool OsMonitorGet(Int monitor, OsMonitorInfo& info);  // false when there is no such monitor
Int OsWindowMonitor(OsWindow* window);                // the monitor nearest the window; -1 when unknown

/******************************************************************************/
// Windows.
enum : UInt {
  OS_WINDOW_BORDERLESS = 0x01,   // no caption and border
  OS_WINDOW_RESIZABLE = 0x02,    // sizing border and maximize
  OS_WINDOW_HIDDEN = 0x04,       // created hidden
  OS_WINDOW_MAXIMIZED = 0x08,    // starts maximized (its rectangle is the restored one)
  OS_WINDOW_FULL_SCREEN = 0x10,  // covers its monitor
  OS_WINDOW_DROPS = 0x20,        // files and text may be dropped on it
};

// Window states, as OsWindowState reports them.
enum : UInt {
  OS_STATE_SHOWN = 0x01,
  OS_STATE_MINIMIZED = 0x02,
  OS_STATE_MAXIMIZED = 0x04,
  OS_STATE_FOCUS = 0x08,  // has the keyboard focus
  OS_STATE_FULL_SCREEN = 0x10,
};

enum class OsShow : Byte { Hide, Show, Minimize, Maximize, Restore };

// The window can take an OpenGL context. Null on failure (OsError says why).
OsWindow* OsWindowCreate(const Str& title, const RectI& rect, UInt flags);
void OsWindowDestroy(OsWindow*& window);  // null: nothing; afterwards null
UInt OsWindowId(OsWindow* window);        // the id its events carry; 0 for null
OsWindow* OsWindowFromId(UInt id);        // null when no such window is ours

void OsWindowShow(OsWindow* window, OsShow how);
void OsWindowRaise(OsWindow* window);  // to the top, with the keyboard focus
UInt OsWindowState(OsWindow* window);  // OS_STATE_ bits
IntVec2 OsWindowPos(OsWindow* window);
IntVec2 OsWindowSize(OsWindow* window);  // client size
void OsWindowSetRect(OsWindow* window, const RectI& rect);
void OsWindowSetFullScreen(OsWindow* window, Bool on);
void OsWindowSetTitle(OsWindow* window, const Str& title);

/******************************************************************************/
// Events. The window layer takes them one by one and turns each into the
// engine's reaction; each record carries only the fields of its kind.
enum class OsEventType : Byte {
  None,
  Size,          // size_state, pixel = the client size
  Activate,      // active
  Paint,         // the window's contents were lost and are wanted again
  Close,         // a close request for the window
  Quit,          // the process was asked to end (a signal); taken as a close request
  KeyDown,       // scan, key_char, repeat
  KeyUp,         // scan, key_char
  Text,          // text: typed characters
  TextEdit,      // text: the input method's composition, cursor, length
  MouseMove,     // pixel, motion (relative counts, device units)
  MouseDown,     // button, pixel
  MouseUp,       // button, pixel
  Wheel,         // wheel
  MouseEnter,    // the cursor came over the client area
  MouseLeave,
  Moved,         // pixel = the new position
  TouchDown,     // pointer, pixel
  TouchMove,     // pointer, pixel
  TouchUp,       // pointer, pixel
  DeviceChange,  // a game controller or joystick came or went
  DropBegin,
  DropFile,      // text = the file's path
  DropText,      // text
  DropEnd,
};

struct OsEvent {
  OsEventType type = OsEventType::None;
  UInt window = 0;      // the window's id; 0 for events of the whole application
  Bool active = false;  // Activate
  Bool repeat = false;  // KeyDown: the key is held and repeats
  Byte size_state = 0;  // Size: 0 restored, 1 minimized, 2 maximized
  Int scan = 0;         // KeyDown, KeyUp: the key's scan code (platform/input names it)
  UInt key_char = 0;    // KeyDown, KeyUp: the character the keyboard layout puts on the key, unshifted; 0 when none
  Int button = 0;       // MouseDown, MouseUp: 0 left, 1 right, 2 middle, 3 first extra, 4 second extra
  Int cursor = 0;       // TextEdit: cursor in the composition
  Int length = 0;       // TextEdit: length of the selected part after the cursor
  Long pointer = 0;     // touch contact id
  IntVec2 pixel{0, 0};   // client pixel (mouse, touch), client size (Size), position (Moved)
  IntVec2 motion{0, 0};  // MouseMove: relative motion
  Vec2 wheel{0, 0};      // Wheel: notches, x to the right, y away from the user
  Str text;              // Text, TextEdit, DropFile, DropText
};

// Typed characters (Text and TextEdit events) arrive all the time, each
// after the key event that typed it: the window system makes them when it
// reads the keys, so that text switched on only once a field took the
// focus would lose what was typed right after the key that gave it. The
// keyboard keeps what a field takes.

// Takes the next event; false when none is queued.
Bool OsPollEvent(OsEvent& event);
// Sleeps until an event is queued (ms < 0: no limit) without taking it;
// false when the time ran out.
Bool OsWaitEvent(Int ms = -1);

// What the events told so far: the keys held (by scan code), the mouse
// buttons held, the cursor's last client pixel and the window under it.
Bool OsKeyDown(Int scan);
Bool OsMouseDown(Int button);
Bool OsCursorPixel(OsWindow* window, IntVec2& pixel);  // false when the cursor was never seen over it
OsWindow* OsWindowAtCursor();                            // null when the cursor is over none of ours

/******************************************************************************/
// Cursor. A null cursor is the standard arrow.
OsCursor* OsCursorCreate(const Byte* rgba, Int width, Int height, Int pitch, const IntVec2& hot_spot);
void OsCursorDestroy(OsCursor*& cursor);
void OsCursorApply(OsCursor* cursor, Bool shown);

// Icons: an image's pixels held by the window system (RGBA rows), and for a
// cursor (made with a hot spot) the colour cursor made from them. The pixels
// need nothing started; the cursor needs the window system started with a
// video driver that has cursors (the offscreen and dummy drivers have none:
// the icon then holds no cursor, and OsIconCursorError says why).
struct OsIcon;
OsIcon* OsIconCreate(const Byte* rgba, Int width, Int height, Int pitch, const IntVec2* hot_spot);  // null on failure
void OsIconDestroy(OsIcon*& icon);  // null: nothing; afterwards null
const Byte* OsIconPixels(const OsIcon* icon, Int& width, Int& height, Int& pitch);  // null for null
OsCursor* OsIconCursor(const OsIcon* icon);  // the icon keeps it; null for an icon or when none could be made
Str OsIconCursorError(const OsIcon* icon);   // the window system's text when a wanted cursor could not be made

/******************************************************************************/
// The rest of the desktop.
void OsStayAwake(Bool on);  // keeps the screen saver (and the idle sleep it guards) away
Bool OsStayingAwake();
// A modal box with an error icon and no owner window; false when none could be shown.
Bool OsMessageBox(const Str& text, const Str& caption);
Bool OsClipboardGet(Str& text);       // false when the clipboard holds no text or cannot be read
Bool OsClipboardSet(const Str& text);  // empty text empties it; false when it cannot be written

} // namespace ZR
