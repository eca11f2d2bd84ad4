#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/present.h"
#include "app/state.h"
#include "core/exit.h"
#include "core/log.h"
#include "core/text.h"

namespace ZR {
// An external name, so that the call stack can show it.
__attribute__((noinline)) void FailWithStack() { Exit(u"boom"); }

namespace {

// Everything the frame does, in order, from every thread.
std::mutex CallsLock;
std::vector<std::string> Calls;
void Record(const std::string& call) {
  std::lock_guard<std::mutex> lock(CallsLock);
  Calls.push_back(call);
}
std::vector<std::string> Take() {
  std::lock_guard<std::mutex> lock(CallsLock);
  std::vector<std::string> out;
  out.swap(Calls);
  return out;
}
using Seq = std::vector<std::string>;

// The display double: records its calls; present can be held back by a gate
// and made to fail.
struct DisplayDouble : FrameDisplay {
  Bool has_device = true, full = false, measure = false;
  std::atomic<Bool> gate_open{true}, fail_next{false};
  std::atomic<Int> presents{0};
  std::atomic<UInt> present_thread{0};
  std::atomic<Bool> lock_owned_in_present{false};

  Bool created() override { return has_device; }
  Bool fullScreen() override { return full; }
  void setFade(Flt seconds) override { Record("fade " + std::to_string(Int(seconds * 10))); }
  void drawFade() override { Record("drawFade"); }
  void clearTargets() override { Record("clearTargets"); }
  void resetViewport() override { Record("viewport"); }
  void gpuSync() override { Record("gpuSync"); }
  Bool present() override {
    present_thread = GetThreadId();
    lock_owned_in_present = DisplayLock.owned();
    while (!gate_open) std::this_thread::yield();
    Record("present");
    presents++;
    return !fail_next.exchange(false);
  }
  Bool measuresStages() override { return measure; }
  void countPresent(Dbl) override { Record("countPresent"); }
  // What the frame does not use.
  Bool create() override { return true; }
  void del() override {}
  void fullScreen(Bool) override {}
  IntVec2 resolution() override { return IntVec2(0, 0); }
  void resolution(const IntVec2&) override {}
  void resize(Int, Int, Int) override {}
  FrameDisplay& toggle(Bool) override { return *this; }
  void setDesktopMode(Int) override {}
  Bool exclusiveFullScreen() override { return false; }
  void swapChainFullScreen(Bool) override {}
  void fadeUpdate() override {}
  Vec2 windowPixelToScreen(const IntVec2&) override { return Vec2(0, 0); }
  Vec2 screenToWindowPixel(const Vec2&) override { return Vec2(0, 0); }
  Vec2 pixelToScreenSize(const IntVec2&) override { return Vec2(0, 0); }
  Flt scale() override { return 1; }
  RectI windowArea() override { return RectI(0, 0, 0, 0); }
};

DisplayDouble* Display = nullptr;

// States A, B, C record their functions; flags steer them.
Bool InitFails = false;
State* ShutRequests = nullptr;
#define STATE_FUNCS(X)                                   \
  void Draw##X() { Record(#X ".draw"); }                 \
  Bool Update##X() { Record(#X ".update"); return true; } \
  Bool Init##X() { Record(#X ".init"); return !InitFails; } \
  void Shut##X() {                                       \
    Record(#X ".shut");                                  \
    if (ShutRequests) ShutRequests->setNoFade();         \
  }
STATE_FUNCS(A)
STATE_FUNCS(B)
STATE_FUNCS(C)
State A(UpdateA, DrawA, InitA, ShutA), B(UpdateB, DrawB, InitB, ShutB), C(UpdateC, DrawC, InitC, ShutC);
State Bare(nullptr, nullptr);

Bool Minimized = false, Active = true;
State* const BuiltInState = RequestedState;  // the built-in first state, as the program starts

// Each test starts from no state and its own hooks, and gives the program's
// start-up states and hooks back at its end.
struct StateTest : ::testing::Test {
  DisplayDouble display;
  StateHooks Saved = StateHook;         // the connections the shell makes at start
  State* saved_current = CurrentState;  // the program's states, given back afterwards
  State* saved_requested = RequestedState;
  FrameDisplay* saved_display = AppDisplay;
  Bool saved_present_ok = PresentOk;
  void SetUp() override {
    Display = &display;
    AppDisplay = &display;
    CurrentState = nullptr;
    RequestedState = nullptr;
    InitFails = false;
    ShutRequests = nullptr;
    Minimized = false;
    Active = true;
    PresentOk = true;
    StateHook = StateHooks{};
    StateHook.minimized = [] { return Minimized; };
    StateHook.active = [] { return Active; };
    StateHook.updateCaches = [] { Record("caches"); };
    StateHook.stepPhysics = [] { Record("physics"); };
    StateHook.wakeSound = [] { Record("sound"); };
    StateHook.drawDrag = [] { Record("drag"); };
    StateHook.drawMouse = [] { Record("mouse"); };
    Take();
  }
  void TearDown() override {
    display.gate_open = true;
    ShutRequests = nullptr;
    ShutState();
    Take();
    StateHook = Saved;
    CurrentState = saved_current;
    RequestedState = saved_requested;
    AppDisplay = saved_display;
    PresentOk = saved_present_ok;
    Display = nullptr;
  }
};

TEST_F(StateTest, SwitchesWithAndWithoutFade) {
  A.set(0.5f);
  A.set(0.5f);  // already requested: no second fade
  EXPECT_EQ(Take(), Seq{"fade 5"});
  EXPECT_EQ(CurrentState, nullptr);  // a request waits for the next update

  EXPECT_TRUE(UpdateState());
  EXPECT_EQ(CurrentState, &A);
  EXPECT_EQ(Take(), (Seq{"A.init", "clearTargets", "caches", "physics", "A.update", "sound"}));
  EXPECT_TRUE(UpdateState());
  EXPECT_EQ(Take(), (Seq{"caches", "physics", "A.update", "sound"}));

  B.setNoFade();
  B.setNoFade();
  EXPECT_EQ(Take(), Seq{});
  EXPECT_TRUE(UpdateState());
  EXPECT_EQ(Take(), (Seq{"A.shut", "B.init", "clearTargets", "caches", "physics", "B.update", "sound"}));

  B.set(1);  // already the requested state: no fade
  EXPECT_EQ(Take(), Seq{});
  A.set(0.2f);
  C.set(1.0f);  // the last request wins; each request fades
  EXPECT_TRUE(UpdateState());
  EXPECT_EQ(Take(), (Seq{"fade 2", "fade 10", "B.shut", "C.init", "clearTargets", "caches", "physics", "C.update", "sound"}));

  ShutState();
  EXPECT_EQ(Take(), Seq{"C.shut"});
  EXPECT_EQ(CurrentState, nullptr);
}

TEST_F(StateTest, ShutThatRequestsAnotherStateRedirectsTheSwitch) {
  A.setNoFade();
  ASSERT_TRUE(UpdateState());
  B.setNoFade();
  ShutRequests = &C;  // A's shut asks for C
  ASSERT_TRUE(UpdateState());
  EXPECT_EQ(CurrentState, &C);
  EXPECT_EQ(Take(), (Seq{"A.init", "clearTargets", "caches", "physics", "A.update", "sound", "A.shut", "C.init",
                         "clearTargets", "caches", "physics", "C.update", "sound"}));
}

TEST_F(StateTest, FailedInitEndsTheProgramAndShutRunsAtTheEnd) {
  A.setNoFade();
  InitFails = true;
  EXPECT_FALSE(UpdateState());
  EXPECT_EQ(CurrentState, &A);
  EXPECT_EQ(Take(), Seq{"A.init"});
  ShutState();
  EXPECT_EQ(Take(), Seq{"A.shut"});

  RequestedState = nullptr;
  CurrentState = &A;
  EXPECT_FALSE(UpdateState());  // a null state ends the program
  EXPECT_EQ(Take(), Seq{"A.shut"});
  Bare.setNoFade();
  EXPECT_FALSE(UpdateState());  // no update function
  EXPECT_FALSE(DrawState());    // no draw function
}

TEST_F(StateTest, DrawsAndPresentsInline) {
  A.setNoFade();
  ASSERT_TRUE(UpdateState());
  Take();
  ASSERT_TRUE(DrawState());
  EXPECT_EQ(Take(), (Seq{"viewport", "A.draw", "viewport", "physics", "drawFade", "drag", "mouse", "present", "physics"}));
  EXPECT_EQ(display.present_thread.load(), GetThreadId());
  EXPECT_TRUE(display.lock_owned_in_present);
  EXPECT_FALSE(DisplayLock.owned());

  display.measure = true;
  ASSERT_TRUE(DrawState());
  EXPECT_EQ(Take(), (Seq{"gpuSync", "viewport", "A.draw", "viewport", "physics", "drawFade", "drag", "mouse", "gpuSync",
                         "present", "gpuSync", "countPresent", "physics"}));

  // An inline present that fails changes nothing for the next frame.
  display.measure = false;
  display.fail_next = true;
  ASSERT_TRUE(DrawState());
  EXPECT_TRUE(PresentOk.load());
  ASSERT_TRUE(DrawState());
  EXPECT_EQ(display.presents.load(), 4);
}

TEST_F(StateTest, NothingIsDrawnWithoutAScreen) {
  A.setNoFade();
  ASSERT_TRUE(UpdateState());
  Take();
  Minimized = true;
  EXPECT_TRUE(DrawState());
  Minimized = false;
  display.full = true;
  Active = false;
  EXPECT_TRUE(DrawState());
  display.full = false;
  EXPECT_TRUE(DrawState());  // windowed and inactive: drawn
  display.has_device = false;
  EXPECT_TRUE(DrawState());
  AppDisplay = nullptr;
  EXPECT_TRUE(DrawState());
  EXPECT_EQ(display.presents.load(), 1);
  AppDisplay = &display;
  CurrentState = nullptr;
  display.has_device = true;
  EXPECT_FALSE(DrawState());
  EXPECT_FALSE(DisplayLock.owned());
}

TEST_F(StateTest, PresentThreadHandShake) {
  StartPresentThread();
  A.setNoFade();
  ASSERT_TRUE(UpdateState());
  Take();

  display.gate_open = false;  // the present thread holds on inside present
  ASSERT_TRUE(DrawState());
  // DrawState returned once the present thread held the display lock.
  EXPECT_FALSE(DisplayLock.owned());
  EXPECT_FALSE(DisplayLock.tryLock());
  EXPECT_EQ(display.presents.load(), 0);
  EXPECT_EQ(Take(), (Seq{"viewport", "A.draw", "viewport", "physics", "drawFade", "drag", "mouse", "physics"}));

  display.gate_open = true;
  while (display.presents.load() < 1) std::this_thread::yield();
  DisplayLock.lock();  // free again once the present is done
  DisplayLock.unlock();
  EXPECT_NE(display.present_thread.load(), GetThreadId());
  EXPECT_TRUE(display.lock_owned_in_present);
  EXPECT_EQ(Take(), Seq{"present"});

  // A present that failed on the thread skips the next frame's present.
  display.fail_next = true;
  ASSERT_TRUE(DrawState());
  while (display.presents.load() < 2) std::this_thread::yield();
  DisplayLock.lock();
  DisplayLock.unlock();
  EXPECT_FALSE(PresentOk.load());
  ASSERT_TRUE(DrawState());  // not presented
  EXPECT_TRUE(PresentOk.load());
  ASSERT_TRUE(DrawState());  // presented again
  while (display.presents.load() < 3) std::this_thread::yield();

  // Full screen presents inline, on the main thread.
  DisplayLock.lock();
  DisplayLock.unlock();
  display.full = true;
  ASSERT_TRUE(DrawState());
  EXPECT_EQ(display.presents.load(), 4);
  EXPECT_EQ(display.present_thread.load(), GetThreadId());

  ShutState();
  EXPECT_FALSE(PresentThread.created());
}

TEST_F(StateTest, StoppedPresentThreadFallsBackToInline) {
  StartPresentThread();
  A.setNoFade();
  ASSERT_TRUE(UpdateState());
  // The thread ends without the main thread knowing.
  PresentThread.stop();
  PresentRequest.signal();
  ASSERT_TRUE(PresentThread.wait(5000));
  ASSERT_TRUE(PresentThread.created());

  ASSERT_TRUE(DrawState());  // no wait without end: presented here
  EXPECT_EQ(display.presents.load(), 1);
  EXPECT_EQ(display.present_thread.load(), GetThreadId());
  EXPECT_FALSE(DisplayLock.owned());
}

TEST(StateDefaults, BuiltInFirstStateAndFatalConnections) {
  // The default first state goes on and draws nothing.
  State* first = BuiltInState;
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first->update, nullptr);
  EXPECT_NE(first->draw, nullptr);
  EXPECT_EQ(first->init, nullptr);
  EXPECT_EQ(first->shut, nullptr);
  EXPECT_TRUE(first->update());
  EXPECT_TRUE(PresentOk.load());

  EXPECT_EQ(FatalHook.log, &LogFatal);
  EXPECT_NE(FatalHook.call_stack, nullptr);
}

TEST(StateDeathTest, FatalErrorsReachTheLogWithTheirCallStack) {
  char tmpl[] = "/tmp/zr_state_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl, log = dir + "/log.txt";
  Char saved[1024];
  Set(saved, LogFileName);
  Set(LogFileName, log.c_str());
  EXPECT_EXIT(
      {
        AppCore.flags |= APPF_STACK_IN_ERRORS;
        FailWithStack();
      },
      testing::ExitedWithCode(255), "boom\nCurrent Call Stack:\n(.*\n)*ZR::FailWithStack\\(\\)\n(.*\n)*main\n$");
  Set(LogFileName, saved);
  // The log got the whole message, call stack included (UTF-16).
  std::string bytes;
  if (FILE* f = std::fopen(log.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;)
      if (c) bytes += char(c);
    std::fclose(f);
  }
  EXPECT_NE(bytes.find("boom\r\nCurrent Call Stack:\r\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("FailWithStack"), std::string::npos);
  std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
} // namespace ZR
