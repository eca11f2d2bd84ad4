#pragma once
// Application states: the program's screens, each a record of four plain
// functions. Once per main-loop pass `UpdateState` switches to a requested
// state and runs the current state's update, then `DrawState` runs its draw
// and brings the frame to the screen, inline or through the present thread.
//
// Present hand-shake (windowed mode): DrawState releases `DisplayLock`,
// signals `PresentRequest` and waits for `PresentStarted`, which the present
// thread signals once it holds the lock. The main thread goes on while the
// frame is presented; the next frame's drawing waits on `DisplayLock`.

#include <atomic>

#include "core/cache.h"
#include "core/thread.h"
#include "core/types.h"

namespace ZR {

struct State {
  void (*draw)() = nullptr;
  Bool (*update)() = nullptr;  // false ends the program
  Bool (*init)() = nullptr;    // false ends the program (the state stays current)
  void (*shut)() = nullptr;

  constexpr State(Bool (*update)(), void (*draw)(), Bool (*init)() = nullptr, void (*shut)() = nullptr)
      : draw(draw), update(update), init(init), shut(shut) {}

  // Requests this state with a screen fade of fade_time seconds; nothing when
  // it is already the requested state. The switch happens at the next
  // UpdateState in every case (now changes nothing).
  void set(Flt fade_time, Bool now = false);
  void setNoFade();  // requests this state, without a fade and without the test
};

extern State* CurrentState;    // null at start
extern State* RequestedState;  // at start a built-in state that draws nothing and goes on

extern Thread PresentThread;
extern ThreadEvent PresentRequest;    // the main thread asks for a present
extern ThreadEvent PresentStarted;    // the present thread holds the display lock and presents
extern std::atomic<Bool> PresentOk;   // the present thread's last present went through

Bool UpdateState();  // false ends the program
Bool DrawState();
void StartPresentThread();
void ShutState();  // the current state's shut, then the present thread ends

void SoundWake();

// What the frame asks of the application window and of the subsystems around
// it; each is filled in by its owner. A null hook is an absent subsystem.
// Built subsystems start as the default (tests put doubles in their place).
struct StateHooks {
  Bool (*minimized)() = nullptr;     // the main window is minimized
  Bool (*active)() = nullptr;        // the application has the focus (null: active)
  void (*updateCaches)() = UpdateCaches;  // resource caches, in their fixed order

  void (*stepPhysics)() = nullptr;   // one pending physics sub-step
  void (*wakeSound)() = SoundWake;   // the engine sound thread's once-per-frame wake-up
  void (*drawDrag)() = nullptr;      // the image that follows a pointer dragging in the GUI
  void (*drawMouse)() = nullptr;     // the software cursor
};
extern StateHooks StateHook;

} // namespace ZR
