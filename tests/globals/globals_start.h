#pragma once
// What the globals tests' entry point found before anything ran.

#include "core/global_order.h"

namespace ZR {

struct StartRecord {
  Int threads = 0;
  UInt sdl = 0;  // SDL subsystems initialised
  Bool display = false;
  Bool gl_context = false;
  Bool log_written = false;
  GlobalMarkLog marks{};  // as construction left them
};
extern StartRecord AtStart;

} // namespace ZR
