#pragma once
// demoWalker: the unattended demo walk. While the setting "DemoMode" is on
// and nobody touches the mouse for a minute, the local player walks by
// itself from route point to route point (starting at the nearest one and
// going round); Escape hands the player back. The player's input updates
// it every frame and skips its own steps while the walk is active.
//
// The route is the caller's list; the walk never starts while there is
// none or it is empty. The local player comes through the avatars' seam
// (`GameAvatars.localCharacter`, `autoWalk`). Main thread only.

#include "core/mem_c.h"
#include "math/vec.h"

class demoWalkerClass {
 public:
  static constexpr ZR::Flt IdleSeconds = 60;  // without mouse input before the walk starts
  static constexpr ZR::Flt ReachedDistance = 2;  // on x and z: the route point is reached
  static constexpr ZR::Flt CheckSeconds = 5, StuckDistance = 1;

  const ZR::Memc<ZR::Vec>* route = nullptr;
  ZR::Bool active = false;
  ZR::Flt lastInputTime = 0;   // of the application's time
  ZR::Vec2 lastMouse{0, 0};    // the cursor's screen position last frame
  ZR::Int index = 0;           // the route point walked to
  ZR::Vec lastPos{0, 0, 0};
  ZR::Flt lastCheckTime = 0;

  // Once a frame; true while the walk is active (the rest of the player's
  // input waits).
  ZR::Bool update();
  void stop();  // the walk ends, the player stands
};

extern demoWalkerClass demoWalker;
