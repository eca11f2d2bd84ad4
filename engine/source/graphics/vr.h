#pragma once
// The head-mounted display output. A headset runtime would be reached
// through a table of entry points; on this platform there is none, the
// table stays empty, every runtime call answers "not initialised" (-1004)
// and no session ever starts: the display behaves as a monitor display.

#include "core/types.h"
#include "math/vec.h"

namespace ZR {

// The runtime's entry points; null: not loaded.
struct VRRuntime {
  Int (*createSession)(Ptr* session, Byte adapter_luid[8]) = nullptr;
  void (*destroySession)(Ptr session) = nullptr;
  void (*shutdown)() = nullptr;
};
extern VRRuntime VRRuntimeEntries;

constexpr Int VR_NOT_INITIALIZED = -1004;

class VRClass {
 public:
  Bool connected = false;
  Ptr session = nullptr;
  Byte adapterLuid[8] = {};
  Char8 name[64] = {};
  Vec2 fov{1.309f, 1.309f};
  Flt eyeDistance = 0.064f;
  Int refreshRate = 60;
  IntVec2 guiSize{1024, 1024};
  Bool guiOn = false;
  Bool eyeRendered = false;

  Bool active() const { return session != nullptr; }
  Bool adapterUsed() const;  // the runtime named an adapter for the device
  Bool connect();            // false: no session (always, without a runtime)
  void disconnect();
  Bool initDisplay();        // false without a session
  void delDisplay();
  void update();
  void draw();
  void submit();
  Bool headsetConnected();   // no runtime: never
};

extern VRClass VR;

// Horizontal projection offsets of the eyes; zero without a session.
extern Flt ProjMatrixEyeOffset[2];

} // namespace ZR
