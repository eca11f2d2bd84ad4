#pragma once
// The application object: the one global `Application`, which owns the
// process-wide settings (flags, language, callbacks), runs the program's four
// phases (create, init, loop, shut) in that order, decides when the program
// ends, and reports fatal errors to the user. The program's entry hands it
// the command line; the game configures it from its `InitPre` step and
// supplies its `Init`. Every other subsystem is started and stopped from here
// in a fixed order; the steps of subsystems built later are hooks in their
// places (`AppHook`, `GameHook`, the display's `AppDisplay`), skipped while
// null.
//
// Everything here runs on the main thread, except the fatal path, which any
// thread may enter.

#include "app/sqlite_vfs.h"
#include "core/deferred.h"
#include "core/exit.h"
#include "core/str.h"
#include "core/thread.h"
#include "math/rect.h"

namespace ZR {

struct OsWindow;
class GuiObj;
template <typename T> struct Memc;

// Application flags. APPF_DEBUG_BREAK and APPF_STACK_IN_ERRORS, read by the
// fatal path, are in core/exit.h.
enum : UInt {
  APPF_POPUP = 0x1,               // the window has no caption and border
  APPF_IGNORE_CLOSE = 0x2,        // close requests and Alt+F4 do not close the program
  APPF_MINIMIZE_BOX = 0x4,
  APPF_MAXIMIZE_BOX = 0x8,
  APPF_SIZING_BORDER = 0x10,
  APPF_START_HIDDEN = 0x20,       // the window starts hidden and never maximized
  APPF_ALT_ENTER = 0x40,          // Alt+Enter toggles full screen
  APPF_RUN_INACTIVE = 0x80,       // the loop keeps running while inactive
  APPF_ONE_INSTANCE = 0x100,      // another instance of the same executable running: end
  APPF_AWAIT_OTHERS = 0x200,      // wait until other instances of the same executable ended
  APPF_BLOCK_WIN_KEYS = 0x400,
  APPF_LEAK_REPORT = 0x800,       // the count of live allocations is reported at the end
  APPF_MODAL_TIMER = 0x1000,
  APPF_DESKTOP_MODE = 0x2000,     // full screen changes the desktop's display mode
  APPF_MESH_LOADER = 0x20000,     // read by the mesh loader
  APPF_PHYSICS_STREAM = 0x40000,  // read by the physics stream reader
  APPF_MATERIAL_LOADER = 0x80000, // read by the material loader
  APPF_SOFTWARE_DEVICE = 0x100000,// the display may use a software device
  APPF_SKIP_START = 0x200000,     // init fails at once: straight to shut
};

enum : Byte {
  KEEP_AWAKE_NONE = 0,
  KEEP_AWAKE_SYSTEM = 1,
  KEEP_AWAKE_DISPLAY = 2,
};

constexpr Int WindowPosNotSet = 0x7FFFFFFF;

class ApplicationClass {
 public:
  Int window_align_x = -1;  // a window without a stored position: -1 left edge, 0 centred, 1 right edge
  Int window_align_y = 1;   // 1 top edge, 0 centred, -1 bottom edge
  // The settings the fatal path and the allocator need before anything else
  // exists live in AppCore; these name them.
  UInt& flags;
  Int& language;
  void (*deactivate)() = nullptr;  // the application became inactive
  void (*activate)() = nullptr;    // the application became active
  // Files dropped on the window, or text dragged out of a GUI element.
  void (*drop)(Memc<Str>& names, GuiObj* object, const Vec2& position) = nullptr;
  void (*close_callback)() = nullptr;  // replaces the default reaction to a close request
  void (*&exit)(CChar* text);          // called with a fatal error's text before it is shown
  Bool active = false;           // the window is the active application
  Bool callbacks_armed = false;  // activate/deactivate callbacks may run
  Bool minimized = false, maximized = false;
  Bool exit_requested = false;   // the loop ends after the current pass
  Bool closed = false;           // set at the end of shut
  Bool delete_self = false;      // shut removes the executable
  Bool in_frame = false;         // the loop is inside one pass
  Byte stay_awake = KEEP_AWAKE_NONE;
  Int& live_allocations;  // the shared part of the heap block count; MemoryLiveCount() is the whole
  UInt process_id = 0, main_thread_id = 0;
  OsWindow* window = nullptr;
  IntVec2 window_pos{WindowPosNotSet, WindowPosNotSet};  // stored position; WindowPosNotSet when not set
  IntVec2 window_size{0, 0};    // default size of the window
  IntVec2 pending_resize{-1, -1};  // client size of the last size event, -1 when none
  IntVec2 desktop_size{0, 0};
  RectI work_area{0, 0, 0, 0};
  Str exe_path;
  Str command_line;  // the command line after the program's own name
  Mutex lock;
  DeferredCallQueue deferred{lock};

  ApplicationClass();
  ApplicationClass(const ApplicationClass&) = delete;
  ApplicationClass& operator=(const ApplicationClass&) = delete;

  const Str& name() const { return _name; }
  ApplicationClass& name(const Str& name);  // also the window's title

  // The four phases, run only by AppMain.
  Bool create();
  Bool init();
  void loop();
  void shut();

  void close();  // a close request: the close callback, else the loop ends
  void setActive(Bool active);
  void keepAwake(Int mode);
  Bool testInstance();  // false: this instance is not to run
  void showError(CChar* text);

  // The window (window.cpp).
  void windowCreate();
  void windowDel();
  void pump();
  // The monitor holding the window (its full and work rectangles), the
  // largest client of a normal window there and the client of a maximized one.
  void getMonitor(RectI& full, RectI& work, IntVec2& max_normal_client, IntVec2& maximized_client);

  void reportLeaks();       // ends the process when it reports
  void startSelfRemoval();  // with delete_self: the executable is removed

 private:
  Str _name;
  Bool _os_started = false;  // the window system started in create
};
extern ApplicationClass Application;

// The game's steps. Null: no game (the built-in empty state runs).
struct GameHooks {
  void (*InitPre)() = nullptr;  // before the window: name, flags, display settings
  Bool (*Init)() = nullptr;     // last step of init; false: no main loop
  void (*Shut)() = nullptr;
};
extern GameHooks GameHook;

void SoundDecodersInit();
void InitSound();
void ShutSound();

// Steps of later subsystems in the phases, in their places. Null = absent;
// the steps of subsystems already built start as the real ones (tests put
// doubles in their place).
struct ApplicationHooks {
  void (*initSRGB)() = nullptr;                     // create: the sRGB conversion tables
  void (*initSoundDecoders)() = SoundDecodersInit;  // create: the MP3 decoder library
  void (*initSQLite)() = SQLiteVfsRegister;         // create: the read-only SQLite file system is registered
  void (*initSound)() = InitSound;                  // init, after the window; its result is not looked at
  void (*timeMeasureUpdate)() = nullptr;            // loop: the renderer's per-stage time measurement
  void (*delWorld)() = nullptr;                     // shut, after the game's Shut: the world is unloaded
  void (*delObjects)() = nullptr;                   // shut: the object-template cache
  void (*delPhysics)() = nullptr;                   // shut
  void (*shutSound)() = ShutSound;                  // shut, after the display
  void (*shutAnimation)() = nullptr;                // shut: animations and skeletons
};
extern ApplicationHooks AppHook;

// The program's entry: the command line rebuilt from the arguments, then
// create, init, loop (when both succeeded) and shut. Returns 0.
Int AppMain(Int argc, Char8** argv);

// A process command line (the program's name first) rebuilt from arguments:
// an argument with a space, a tab or a double quote, or an empty one, is
// quoted (inner quotes as \"); the program's name loses its quotes.
Str CommandLineFromArgs(Int argc, CChar8* const* argv);
// The text after the program's name: after the closing quote (and one space
// right after it) when the line begins with a quote, else after the first
// space; empty when the searched character is absent.
Str CommandLineAfterProgram(CChar* line);

Str GetExePath();  // full path of the executable

} // namespace ZR
