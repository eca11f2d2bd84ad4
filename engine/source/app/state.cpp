#include "app/state.h"
#include "core/global_order.h"

#include "app/present.h"
#include "core/call_stack.h"
#include "core/exit.h"
#include "core/log.h"
#include "core/time.h"

namespace ZR {

FrameDisplay* AppDisplay = nullptr;
StateHooks StateHook;

static void DrawNothing() {}
static Bool GoOn() { return true; }
static State DefaultState ZR_GLOBAL(PresentThread)(GoOn, DrawNothing);

State* CurrentState = nullptr;
State* RequestedState = &DefaultState;

Thread PresentThread ZR_GLOBAL(PresentThread);
ThreadEvent PresentRequest ZR_GLOBAL(PresentThread), PresentStarted ZR_GLOBAL(PresentThread);
std::atomic<Bool> PresentOk{true};

// The application shell connects the fatal path to the log and to the
// call-stack text (appended when the application asks for it with
// APPF_STACK_IN_ERRORS).
static const GlobalStep FatalConnected ZR_GLOBAL(PresentThread) = [] {
  FatalHook.log = LogFatal;
  FatalHook.call_stack = CallStackText;
  return true;
}();

ZR_GLOBAL_MARK(PresentThread);

void State::set(Flt fade_time, Bool now) {
  if (RequestedState == this) return;
  RequestedState = this;
  if (AppDisplay) AppDisplay->setFade(fade_time);
}

void State::setNoFade() { RequestedState = this; }

static inline void Call(void (*hook)()) {
  if (hook) hook();
}

Bool UpdateState() {
  if (RequestedState != CurrentState) {
    if (CurrentState && CurrentState->shut) CurrentState->shut();
    CurrentState = RequestedState;  // read after the shut, which may have asked for another
    if (!CurrentState) return false;
    if (CurrentState->init && !CurrentState->init()) return false;
    Time.stateTimeReset();
    Time.skipUpdate(1);
    if (AppDisplay) AppDisplay->clearTargets();
  }
  if (!CurrentState || !CurrentState->update) return false;
  Call(StateHook.updateCaches);
  Call(StateHook.stepPhysics);
  Dbl t = Time.curTimeD();
  Bool ok = CurrentState->update();
  Call(StateHook.wakeSound);
  Time.updateDuration(Flt(Time.curTimeD() - t));
  return ok;
}

// Hands the present to the present thread: true once it holds the display
// lock (released here), false when the thread is not running or ended before
// taking the request, and the lock is held again for an inline present.
static Bool HandOverPresent() {
  if (!PresentThread.active()) return false;
  DisplayLock.unlock();
  PresentRequest.signal();
  for (;;) {
    if (PresentStarted.wait(50)) return true;
    if (!PresentThread.active()) {
      PresentRequest.wait(0);  // the request it never took
      DisplayLock.lock();
      return false;
    }
  }
}

Bool DrawState() {
  FrameDisplay* display = AppDisplay;
  if (!display || !display->created()) return true;
  if (StateHook.minimized && StateHook.minimized()) return true;
  if (display->fullScreen() && StateHook.active && !StateHook.active()) return true;
  if (!CurrentState || !CurrentState->draw) return false;

  DisplayLock.lock();
  Bool measure = display->measuresStages();
  if (measure) display->gpuSync();
  Dbl t0 = Time.curTimeD();

  display->resetViewport();
  CurrentState->draw();
  display->resetViewport();
  Call(StateHook.stepPhysics);
  display->drawFade();
  Call(StateHook.drawDrag);
  Call(StateHook.drawMouse);

  Dbl t1 = t0;
  if (measure) {
    display->gpuSync();
    t1 = Time.curTimeD();
  }

  // A failed present of the present thread skips this frame's present.
  Bool handed = false;
  if (PresentOk.load()) {
    if (!display->fullScreen() && HandOverPresent()) {
      handed = true;
    } else {
      PresentOk = display->present();
      if (measure) display->gpuSync();
    }
  }
  // After a hand-over the flag belongs to the present thread until its next
  // report: a failure it reports meanwhile must reach the next frame.
  if (!handed && !PresentOk.load()) PresentOk = true;

  Dbl t2 = Time.curTimeD();
  Time.drawDuration(Flt(t2 - t0));
  if (measure) display->countPresent(t2 - t1);
  Call(StateHook.stepPhysics);
  if (!handed) DisplayLock.unlock();
  return true;
}

static Bool PresentFunc(Thread& thread) {
  if (!PresentRequest.wait()) return false;
  if (thread.wantStop()) return false;
  DisplayLock.lock();
  PresentStarted.signal();
  FrameDisplay* display = AppDisplay;
  PresentOk = display ? display->present() : true;
  DisplayLock.unlock();
  return true;
}

void StartPresentThread() {
  // No request or answer left over from a thread before this one.
  PresentRequest.wait(0);
  PresentStarted.wait(0);
  PresentOk = true;
  PresentThread.create(PresentFunc, nullptr, 2);
}

void ShutState() {
  if (CurrentState && CurrentState->shut) CurrentState->shut();
  CurrentState = nullptr;
  PresentThread.stop();
  PresentRequest.signal();
  PresentThread.del();
  PresentRequest.wait(0);
}

} // namespace ZR
