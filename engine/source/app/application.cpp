#include "app/application.h"
#include "core/global_order.h"

#include <unistd.h>

#include <cstdlib>

#include "app/input_devices.h"
#include "app/present.h"
#include "app/socket.h"
#include "app/state.h"
#include "app/window.h"
#include "core/enum.h"
#include "core/fs.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/pak.h"
#include "core/mem_p.h"
#include "core/process.h"
#include "core/time.h"
#include "platform/os/os.h"

namespace ZR {

ApplicationClass Application ZR_GLOBAL(Application);
ZR_GLOBAL_MARK(Application);

GameHooks GameHook;
ApplicationHooks AppHook;

ApplicationClass::ApplicationClass()
    : flags(AppCore.flags), language(AppCore.language), exit(AppCore.exit),
      live_allocations(AppCore.live_allocations) {}

ApplicationClass& ApplicationClass::name(const Str& name) {
  _name = name;
  if (window) OsWindowSetTitle(window, name);
  return *this;
}

static inline void Call(void (*step)()) {
  if (step) step();
}

/******************************************************************************/
// Command line.

Str CommandLineFromArgs(Int argc, CChar8* const* argv) {
  Str line;
  for (Int i = 0; i < argc; i++) {
    Str arg = FromUtf8(argv[i]);
    // The program's name ends at the first quote after its opening one, so a
    // quote in its path (allowed here) would cut it short; the name itself
    // is not kept, and its quotes go.
    if (i == 0) arg.replace(u'"', 0);
    Bool quote = !arg.is();
    for (Int c = 0; c < arg.length() && !quote; c++) quote = (arg[c] == ' ' || arg[c] == '\t' || arg[c] == '"');
    if (i) line += ' ';
    if (!quote) {
      line += arg;
      continue;
    }
    line += '"';
    for (Int c = 0; c < arg.length(); c++) {
      if (arg[c] == '"') line += '\\';
      line += arg[c];
    }
    line += '"';
  }
  return line;
}

Str CommandLineAfterProgram(CChar* line) {
  if (!line) return Str();
  CChar* rest = nullptr;
  if (line[0] == '"') {
    for (CChar* p = line + 1; *p; p++)
      if (*p == '"') {
        rest = p + 1;
        if (*rest == ' ') rest++;
        break;
      }
  } else {
    for (CChar* p = line; *p; p++)
      if (*p == ' ') {
        rest = p + 1;
        break;
      }
  }
  return rest ? Str(rest) : Str();
}

Str GetExePath() {
  Char8 buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return Str();
  buf[n] = 0;
  Str path = FromUtf8(buf);
  if (path.length() > 1024) path.clip(1024);
  return path;
}

/******************************************************************************/
// The phases.

Int AppMain(Int argc, Char8** argv) {
  Application.command_line = CommandLineAfterProgram(CommandLineFromArgs(argc, argv)());
  if (Application.create() && Application.init()) Application.loop();
  Application.shut();
  return 0;
}

Bool ApplicationClass::create() {
  // The window system starts first; a failure is tolerated here, and window
  // creation reports it.
  _os_started = OsStart();
  MonitorsList();
  window_align_x = -1;
  window_align_y = 1;
  language = LANG_ENGLISH;
  process_id = UInt(getpid());
  main_thread_id = GetThreadId();
  OsMonitorInfo primary;
  if (OsMonitorGet(0, primary)) {
    desktop_size.set(primary.full.max.x - primary.full.min.x, primary.full.max.y - primary.full.min.y);
    work_area = primary.work;
  }
  exe_path = GetExePath();
  Time.create();
  Call(AppHook.initSRGB);
  SetCurDirToExe();
  InitSocket();  // a failure leaves the network off; nothing else depends on it here
  // Executables here carry no embedded paks: the set holds what the game adds.
  Paks.rebuild();
  Call(AppHook.initSoundDecoders);
  Call(AppHook.initSQLite);
  StartPresentThread();
  return true;
}

Bool ApplicationClass::init() {
  if (LogInit) LogLine(Str("InitPre"));
  Call(GameHook.InitPre);
  if (!testInstance()) return false;
  windowCreate();
  Call(AppHook.initSound);
  if (!InputDevices.create()) Exit(LanguageText(u"Can't create DirectInput", LANG_POLISH, u"Nie można utworzyć DirectInput"));
  if (AppDisplay && !AppDisplay->create()) return false;
  if (LogInit) LogLine(Str("Init"));
  return GameHook.Init ? GameHook.Init() : true;
}

void ApplicationClass::loop() {
  pump();
  while (!exit_requested) {
    in_frame = true;
    if (active || (flags & APPF_RUN_INACTIVE)) {
      Time.update();
      InputDevices.update();
      Call(AppHook.timeMeasureUpdate);
      if (AppDisplay) AppDisplay->fadeUpdate();
      deferred.runLocked();
      if (!UpdateState() || !DrawState()) exit_requested = true;
    } else {
      OsWaitEvent();  // the thread sleeps until the window has news
      Time.skipUpdate(1);
    }
    InputDevices.clear();
    in_frame = false;
    pump();
  }
}

void ApplicationClass::shut() {
  // The window goes first: a person who quits sees it gone at once, while
  // the steps below save, leave the server and let go of the world and the
  // display's resources behind it. Those take about a second on a quiet
  // machine and several on a loaded one (the driver freeing its compiled
  // shaders), and far longer under the sanitizers, whose leak check follows.
  if (window) OsWindowShow(window, OsShow::Hide);
  callbacks_armed = false;
  if (LogInit) LogLine(Str("ShutState"));
  ShutState();
  if (LogInit) LogLine(Str("Shut"));
  Call(GameHook.Shut);
  Call(AppHook.delWorld);
  Call(AppHook.delObjects);
  Call(AppHook.delPhysics);
  if (AppDisplay) AppDisplay->del();
  Call(AppHook.shutSound);
  Enums.del();
  Call(AppHook.shutAnimation);
  Paks.del();
  ShutSocket();
  windowDel();
  InputDevices.del();
  if (_os_started) {
    _os_started = false;
    OsStop();
  }
  startSelfRemoval();
  closed = true;
  reportLeaks();
}

/******************************************************************************/
// Requests.

void ApplicationClass::close() {
  if (close_callback) close_callback();
  else exit_requested = true;
}

void ApplicationClass::setActive(Bool on) {
  if (active == on) return;
  active = on;
  if (AppDisplay && AppDisplay->fullScreen()) {
    if (AppDisplay->exclusiveFullScreen()) {
      MutexLocker locker(DisplayLock);
      if (!on) OsWindowShow(window, OsShow::Minimize);
      AppDisplay->swapChainFullScreen(on);
    }
    if (flags & APPF_DESKTOP_MODE) {
      if (on) {
        AppDisplay->setDesktopMode(1);
        OsWindowShow(window, OsShow::Restore);
      } else {
        OsWindowShow(window, OsShow::Minimize);
        AppDisplay->setDesktopMode(0);
      }
    }
  }
  // The stay-awake request depends on the activity: ask again.
  if (stay_awake) {
    Byte mode = stay_awake;
    stay_awake = KEEP_AWAKE_NONE;
    keepAwake(mode);
  }
  Time.skipUpdate(1);
  InputDevices.acquire();
  if (callbacks_armed) Call(on ? activate : deactivate);
  callbacks_armed = true;
}

void ApplicationClass::keepAwake(Int mode) {
  if (mode == stay_awake) return;
  stay_awake = Byte(mode);
  Bool on = (mode == KEEP_AWAKE_DISPLAY) ? (active || (flags & APPF_RUN_INACTIVE)) : (mode != KEEP_AWAKE_NONE);
  OsStayAwake(on);
}

Bool ApplicationClass::testInstance() {
  if (flags & APPF_SKIP_START) return false;
  if (!(flags & (APPF_ONE_INSTANCE | APPF_AWAIT_OTHERS))) return true;
  Memc<UInt> ids;
  ProcessesList(ids);
  for (Int i = ids.elms() - 1; i >= 0; i--) {
    UInt id = ids[i];
    if (id == process_id) continue;
    if (ComparePath(ProcessName(id)(), exe_path()) != 0) continue;
    if (flags & APPF_AWAIT_OTHERS) {
      ProcessWait(id, -1);
      continue;
    }
    if (Ptr other = ProcessWindow(id)) OsWindowRaise(static_cast<OsWindow*>(other));
    return false;
  }
  return true;
}

void ApplicationClass::showError(CChar* text) { ShowError(text); }

/******************************************************************************/
// The end.

// The leak count is taken once the runtime's exit processing has destroyed
// the static objects: this runs with the libraries' finalisers, after every
// exit handler of the program.
static Bool LeakReportPending = false;

__attribute__((destructor)) static void ReportLeaksAtEnd() {
  if (!LeakReportPending) return;
  Int live = MemoryLiveCount();
  if (live < 0) live = -live;
  if (live) {
    Char text[64];
    Int n = 0;
    Char digits[16];
    Int d = 0;
    for (UInt v = UInt(live); v; v /= 10) digits[d++] = Char('0' + v % 10);
    while (d) text[n++] = digits[--d];
    for (CChar* s = u" Memory Leak(s)"; *s; s++) text[n++] = *s;
    text[n] = 0;
    ShowError(text);
  }
  ::_exit(-1 & 0xFF);
}

void ApplicationClass::reportLeaks() {
  if (!(flags & APPF_LEAK_REPORT) || !MemoryLiveCount()) return;
  LeakReportPending = true;
  std::exit(-1 & 0xFF);
}

void ApplicationClass::startSelfRemoval() {
  // A running executable can be unlinked here: no helper script is needed.
  if (delete_self && exe_path.is()) DelFile(exe_path);
}

} // namespace ZR
