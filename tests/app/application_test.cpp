#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/socket.h"
#include "app/state.h"
#include "app/window.h"
#include "core/fs.h"
#include "core/memory.h"
#include "core/process.h"
#include "core/util.h"
#include "shell_fixture.h"
#include "sign_wait.h"

namespace ZR::test {
namespace {

using Seq = std::vector<std::string>;
Seq Calls;
void Record(const std::string& call) { Calls.push_back(call); }

/******************************************************************************/
// The command line.

TEST(CommandLineTest, TextAfterTheProgramName) {
  struct Case {
    CChar* line;
    CChar* rest;
  } cases[] = {
      {u"\"C:\\Program Files\\game.exe\" -window 800", u"-window 800"},
      {u"game.exe -window 800", u"-window 800"},
      {u"game.exe", u""},
      {u"\"game.exe\"", u""},
      {u"\"game.exe\"-window", u"-window"},  // no space after the quote
      {u"\"game.exe\"  two", u" two"},      // only one space is skipped
      {u"\"game.exe", u""},                 // no closing quote
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(U(CommandLineAfterProgram(c.line)), c.rest) << Str8(c.line)();
  EXPECT_EQ(U(CommandLineAfterProgram(nullptr)), u"");

  // The line rebuilt from the arguments keeps them apart.
  CChar8* args[] = {"/opt/sorv k/sorvk", "-name", "two words", "", "say \"hi\""};
  Str line = CommandLineFromArgs(5, args);
  EXPECT_EQ(U(line), u"\"/opt/sorv k/sorvk\" -name \"two words\" \"\" \"say \\\"hi\\\"\"");
  EXPECT_EQ(U(CommandLineAfterProgram(line())), u"-name \"two words\" \"\" \"say \\\"hi\\\"\"");
  CChar8* plain[] = {"sorvk", "x"};
  EXPECT_EQ(U(CommandLineAfterProgram(CommandLineFromArgs(2, plain)())), u"x");
  // A program path may hold a double quote here; the text after it stays whole.
  CChar8* quoted[] = {"/opt/say \"hi\"/sorvk", "-x", "y z"};
  EXPECT_EQ(U(CommandLineAfterProgram(CommandLineFromArgs(3, quoted)())), u"-x \"y z\"");
  CChar8* quote_no_space[] = {"/opt/a\"b", "-x"};
  EXPECT_EQ(U(CommandLineAfterProgram(CommandLineFromArgs(2, quote_no_space)())), u"-x");
}

/******************************************************************************/
// The phases, with doubles in every seam.

struct RecordingDisplay : DisplayDouble {
  Bool create() override {
    Record("display.create");
    return true;
  }
  void del() override { Record("display.del"); }
};

RecordingDisplay Display;
State* const BuiltInState = RequestedState;  // the built-in first state, as the program starts
UInt StartFlags = 0;
Int Frames = 0, FrameLimit = 1;
Uint32 CloseEvent = 0;  // pushed in the first frame
Bool RaiseInterrupt = false;  // SIGINT raised in the first frame

Bool StateUpdate() {
  Record("update");
  if (++Frames == 1 && CloseEvent) {
    SDL_Event e{};
    e.type = CloseEvent;
    if (CloseEvent == SDL_WINDOWEVENT) {
      e.window.event = SDL_WINDOWEVENT_CLOSE;
      e.window.windowID = WindowId();
    }
    SDL_PushEvent(&e);
  }
  if (Frames == 1 && RaiseInterrupt) std::raise(SIGINT);
  return Frames < FrameLimit;
}
void StateShut() { Record("state.shut"); }
State Running(StateUpdate, [] {}, nullptr, StateShut);

struct PhasesTest : ::testing::Test {
  Str cwd;
  void SetUp() override {
    cwd = GetCurDir();
    ResetApplication();
    Calls.clear();
    Frames = 0;
    FrameLimit = 1;
    CloseEvent = 0;
    StartFlags = APPF_RUN_INACTIVE;
    AppDisplay = &Display;
    GameHook.InitPre = [] {
      Record("InitPre");
      Application.flags = StartFlags;
    };
    GameHook.Init = [] {
      Record(Application.window ? "Init with window" : "Init without window");
      Running.setNoFade();
      return true;
    };
    GameHook.Shut = [] { Record(Application.window ? "Shut, window still there" : "Shut, no window"); };
    AppHook.initSRGB = [] { Record("sRGB"); };
    AppHook.initSoundDecoders = [] { Record("decoders"); };
    AppHook.initSQLite = [] { Record("sqlite"); };
    AppHook.initSound = [] { Record("sound"); };
    AppHook.delWorld = [] { Record("world"); };
    AppHook.delObjects = [] { Record("objects"); };
    AppHook.delPhysics = [] { Record("physics"); };
    AppHook.shutSound = [] { Record("shutSound"); };
    AppHook.shutAnimation = [] { Record("animation"); };
  }
  void TearDown() override {
    GameHook = GameHooks{};
    AppHook = ApplicationHooks{};
    AppDisplay = nullptr;
    RequestedState = BuiltInState;
    ResetApplication();
    ASSERT_EQ(chdir(Str8(cwd)()), 0);
  }
  Int run() {
    Char8 name[] = "sorvk";
    Char8* argv[] = {name};
    return AppMain(1, argv);
  }
};

const Seq CreateSteps = {"sRGB", "decoders", "sqlite", "InitPre"};
const Seq ShutSteps = {"world", "objects", "physics", "display.del", "shutSound", "animation"};
Seq Join(std::initializer_list<Seq> parts) {
  Seq all;
  for (const Seq& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(PhasesTest, RunInTheirOrder) {
  LocalHostName.clear();
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(LocalHostName.is());  // the socket library started in create
  EXPECT_EQ(Calls, Join({CreateSteps,
                         {"sound", "display.create", "Init with window", "update", "state.shut", "Shut, window still there"},
                         ShutSteps}));
  EXPECT_EQ(Application.window, nullptr);
  EXPECT_TRUE(Application.closed);
  EXPECT_EQ(CurrentState, nullptr);
  EXPECT_FALSE(PresentThread.created());
}

TEST_F(PhasesTest, SkipStartGoesStraightToShutWithoutAWindow) {
  StartFlags = APPF_SKIP_START;
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(Calls, Join({CreateSteps, {"Shut, no window"}, ShutSteps}));
}

TEST_F(PhasesTest, ACloseRequestEndsTheLoopUnlessCloseIsIgnored) {
  struct Case {
    Uint32 event;
    UInt flags;
    Int frames;
  } cases[] = {
      {SDL_WINDOWEVENT, 0, 1},
      {SDL_QUIT, 0, 1},  // an interrupt signal
      {SDL_WINDOWEVENT, APPF_IGNORE_CLOSE, 5},
      {SDL_QUIT, APPF_IGNORE_CLOSE, 5},
  };
  for (const Case& c : cases) {
    Frames = 0;
    FrameLimit = 5;
    CloseEvent = c.event;
    StartFlags = APPF_RUN_INACTIVE | c.flags;
    ResetApplication();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(Frames, c.frames) << c.event << " " << c.flags;
  }

  // A close callback replaces the default reaction.
  Frames = 0;
  CloseEvent = SDL_WINDOWEVENT;
  StartFlags = APPF_RUN_INACTIVE;
  ResetApplication();
  Application.close_callback = [] { Record("close callback"); };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(Frames, 5);
  EXPECT_EQ(std::count(Calls.begin(), Calls.end(), "close callback"), 1);
}

// A person who quits sees the window go at once: it is hidden before the
// state's shut and the game's, and before the world and the display let go
// of what they hold (seconds on a loaded machine), though it still exists
// for them until the end.
CChar8* WindowSeen() {
  if (!Application.window) return "no window";
  return (OsWindowState(Application.window) & OS_STATE_SHOWN) ? "shown" : "hidden";
}
State Watched([] { Record(std::string("update, ") + WindowSeen()); return false; }, [] {}, nullptr,
              [] { Record(std::string("state.shut, ") + WindowSeen()); });

TEST_F(PhasesTest, TheWindowIsHiddenFirstWhenTheProgramEnds) {
  GameHook.Init = [] {
    Watched.setNoFade();
    return true;
  };
  GameHook.Shut = [] { Record(std::string("Shut, ") + WindowSeen()); };
  AppHook.delWorld = [] { Record(std::string("world, ") + WindowSeen()); };
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(Calls, Join({CreateSteps,
                         {"sound", "display.create", "update, shown", "state.shut, hidden", "Shut, hidden",
                          "world, hidden"},
                         {ShutSteps.begin() + 1, ShutSteps.end()}}));
  EXPECT_EQ(Application.window, nullptr);
}

// A program that a script starts in its background inherits SIGINT ignored;
// Ctrl+C to its job (SIGINT to the group) still ends it, through the shut,
// with exit code 0.
using PhasesDeathTest = PhasesTest;
TEST_F(PhasesDeathTest, AnInterruptEndsTheProgramThoughItStartedIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the window system not yet started
  EXPECT_EXIT(
      {
        std::signal(SIGINT, SIG_IGN);
        FrameLimit = 100;
        RaiseInterrupt = true;
        Int code = run();
        std::fprintf(stderr, "frames %d, closed %d\n", Frames, Int(Application.closed));
        std::exit(code);
      },
      testing::ExitedWithCode(0), "frames 1, closed 1\n");
}

/******************************************************************************/
// Activity.

Int Activations = 0, Deactivations = 0;

TEST(ActivityTest, CallbacksRunFromTheSecondChangeOnAndOncePerChange) {
  ResetApplication();
  Activations = Deactivations = 0;
  Application.activate = [] { Activations++; };
  Application.deactivate = [] { Deactivations++; };
  Application.setActive(true);  // the first change arms the callbacks
  EXPECT_EQ(Activations, 0);
  Application.setActive(true);
  Application.setActive(false);
  EXPECT_EQ(Deactivations, 1);
  Application.setActive(true);
  Application.setActive(true);
  EXPECT_EQ(Activations, 1);
  EXPECT_EQ(Deactivations, 1);
  ResetApplication();
}

TEST(ActivityTest, KeepAwakeFollowsTheActivity) {
  ResetApplication();
  ASSERT_TRUE(OsStart());
  Application.setActive(false);
  Application.keepAwake(KEEP_AWAKE_DISPLAY);
  EXPECT_FALSE(OsStayingAwake());  // inactive: the request is released
  Application.setActive(true);
  EXPECT_TRUE(OsStayingAwake());
  Application.setActive(false);
  EXPECT_FALSE(OsStayingAwake());
  Application.keepAwake(KEEP_AWAKE_SYSTEM);
  EXPECT_TRUE(OsStayingAwake());
  Application.keepAwake(KEEP_AWAKE_NONE);
  EXPECT_FALSE(OsStayingAwake());
  Application.flags = APPF_RUN_INACTIVE;
  Application.keepAwake(KEEP_AWAKE_DISPLAY);
  EXPECT_TRUE(OsStayingAwake());
  Application.keepAwake(KEEP_AWAKE_NONE);
  OsStop();
  ResetApplication();
}

/******************************************************************************/
// Instances, leaks, self-removal.

// Waits until the process runs the program at path.
void AwaitProgram(UInt id, const std::string& path) {
  Str want = FromUtf8(path.c_str());
  auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(ZR::Test::SignWaitMs);
  while (ComparePath(ProcessName(id)(), want(), true) != 0 && std::chrono::steady_clock::now() < give_up) usleep(1000);
}

std::string TempDir() {
  char tmpl[] = "/tmp/zr_app_XXXXXX";
  return mkdtemp(tmpl) ? tmpl : "";
}

TEST(InstanceTest, AnotherRunningCopyEndsOrIsAwaited) {
  // A copy of a small program under a name of our own stands for another
  // instance of the executable.
  std::string dir = TempDir(), exe = dir + "/zr instance";
  ASSERT_EQ(std::system(("cp /bin/sleep '" + exe + "'").c_str()), 0);
  ResetApplication();
  Application.process_id = UInt(getpid());
  Application.exe_path = FromUtf8(exe.c_str());

  EXPECT_TRUE(Application.testInstance());  // no flag: nothing is looked at
  Application.flags = APPF_SKIP_START;
  EXPECT_FALSE(Application.testInstance());

  CChar8* long_args[] = {exe.c_str(), "30", nullptr};
  UInt other = ProcessStart(exe.c_str(), long_args);
  ASSERT_NE(other, 0u);
  AwaitProgram(other, exe);
  Application.flags = APPF_ONE_INSTANCE;
  EXPECT_FALSE(Application.testInstance());
  kill(pid_t(other), SIGKILL);
  ProcessWait(other, -1);

  CChar8* short_args[] = {exe.c_str(), "0.3", nullptr};
  other = ProcessStart(exe.c_str(), short_args);
  ASSERT_NE(other, 0u);
  AwaitProgram(other, exe);
  Application.flags = APPF_AWAIT_OTHERS;
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(Application.testInstance());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(ProcessName(other).length(), 0);  // it ended

  ResetApplication();
  Application.exe_path.clear();
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(EndTest, SelfRemovalDeletesTheExecutable) {
  std::string dir = TempDir(), exe = dir + "/zr exe";
  ASSERT_EQ(std::system(("touch '" + exe + "'").c_str()), 0);
  ResetApplication();
  Application.exe_path = FromUtf8(exe.c_str());
  Application.startSelfRemoval();  // not asked for
  EXPECT_EQ(access(exe.c_str(), F_OK), 0);
  Application.delete_self = true;
  Application.startSelfRemoval();
  EXPECT_NE(access(exe.c_str(), F_OK), 0);
  ResetApplication();
  Application.exe_path.clear();
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(EndDeathTest, LeakReportCountsWhatOutlivesTheStaticObjects) {
  // Without the flag the report does nothing and shut goes on.
  ResetApplication();
  Application.reportLeaks();

  // A block still counted at the very end is reported, and the process ends
  // with -1 either way.
  EXPECT_EXIT(
      {
        AtomicInc(AppCore.live_allocations);
        Application.flags = APPF_LEAK_REPORT;
        Application.reportLeaks();
      },
      testing::ExitedWithCode(255), "Error: [0-9]+ Memory Leak\\(s\\)");
}

// The whole program, in a process of its own (a test process keeps blocks
// of the test framework to its end): exit code and standard error.
struct ProbeRun {
  Int code;
  std::string errors;
};
ProbeRun RunLeakProbe(CChar8* what) {
  std::string probe = std::string(Str8(GetPath(GetExePath()))()) + "/leak_report_probe";
  std::string out = TempDir() + "/errors";
  ProbeRun run;
  run.code = WEXITSTATUS(std::system(("'" + probe + "' " + what + " 2>'" + out + "'").c_str()));
  std::ifstream in(out);
  run.errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::system(("rm -rf '" + out.substr(0, out.rfind('/')) + "'").c_str());
  return run;
}

TEST(EndTest, LeakReportCountsAfterTheExitProcessingAndEndsWithMinusOne) {
  struct Case {
    CChar8* what;
    Int code;
    CChar8* errors;
  } cases[] = {
      {"quiet", 0, ""},                            // no report: shut returns and the program ends with 0
      {"", 255, ""},                               // blocks of static objects are freed by the exit processing
      {"static", 255, ""},                         // so is one of the program's own
      {"leak", 255, "Error: 1 Memory Leak(s)\n"},  // exactly the block that outlived everything
  };
  for (const Case& c : cases) {
    ProbeRun run = RunLeakProbe(c.what);
    EXPECT_EQ(run.code, c.code) << c.what;
    EXPECT_EQ(run.errors, c.errors) << c.what;
  }
}

/******************************************************************************/
// Seams of the core filled by the window.

TEST(WindowSeamsTest, ClipboardProcessWindowAndWindowThread) {
  ResetApplication();
  EXPECT_FALSE(ClipSet(Str(u"x")));  // no window system yet
  ASSERT_TRUE(OsStart());
  Application.main_thread_id = GetThreadId();
  Application.windowCreate();
  ASSERT_NE(Application.window, nullptr);

  EXPECT_TRUE(ClipSet(Str(u"zażółć\nline 😀"), true));
  EXPECT_EQ(U(ClipGet(false)), u"zażółć\r\nline 😀");
  EXPECT_EQ(U(ClipGet()), u"zażółć\nline 😀");

  EXPECT_EQ(ProcessWindow(UInt(getpid())), Application.window);
  EXPECT_EQ(ProcessWindow(1), nullptr);
  EXPECT_EQ(WindowThreadID(Application.window), GetThreadId());
  EXPECT_EQ(WindowThreadID(nullptr), 0u);
  EXPECT_NE(FatalHook.error_box, nullptr);

  Application.windowDel();
  EXPECT_EQ(FatalHook.error_box, nullptr);
  EXPECT_EQ(ProcessWindow(UInt(getpid())), nullptr);
  OsStop();
  ResetApplication();
}

} // namespace
} // namespace ZR::test
