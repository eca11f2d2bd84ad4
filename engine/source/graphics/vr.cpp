/*
 * Runs the life of a headset session: connect opens one through the entry table, and disconnect
 * undoes it and doubles as the cleanup for a failed connect. Because initDisplay returns false,
 * connect ends without a session even if createSession delivers one.
 */
#include "graphics/vr.h"

namespace ZR {

VRRuntime VRRuntimeEntries;
VRClass VR;
Flt ProjMatrixEyeOffset[2] = {0, 0};

Bool VRClass::adapterUsed() const {
  for (Byte b : adapterLuid)
    if (b) return true;
  return false;
}

Bool VRClass::connect() {
  // Also zeroes adapterLuid, so createSession starts from a cleared array.
  disconnect();
  Ptr s = nullptr;
  Int r = VRRuntimeEntries.createSession ? VRRuntimeEntries.createSession(&s, adapterLuid) : VR_NOT_INITIALIZED;
  if (r != 0 || !s) {
    disconnect();
    return false;
  }
  session = s;
  if (!initDisplay()) {
    disconnect();
    return false;
  }
  return true;
}

void VRClass::disconnect() {
  // Display state goes before the session it belongs to.
  delDisplay();
  if (session && VRRuntimeEntries.destroySession) VRRuntimeEntries.destroySession(session);
  session = nullptr;
  eyeRendered = false;
  for (Byte& b : adapterLuid) b = 0;
  ProjMatrixEyeOffset[0] = ProjMatrixEyeOffset[1] = 0;
}

// The eye and GUI swap chains come from the runtime; without one there is
// nothing to make.
Bool VRClass::initDisplay() { return false; }
void VRClass::delDisplay() { eyeRendered = false; }

void VRClass::update() {
  if (!connected) return;
  if (!session && headsetConnected()) connect();
}

void VRClass::draw() {}
void VRClass::submit() {}
Bool VRClass::headsetConnected() { return false; }

} // namespace ZR
