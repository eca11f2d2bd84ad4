// The head-mounted display without a runtime: its entry points are missing,
// so no session starts and the display stays a monitor display.

#include <gtest/gtest.h>

#include "graphics/vr.h"

using namespace ZR;

TEST(VRTest, WithoutARuntimeNoSessionStarts) {
  EXPECT_FALSE(VR.connect());
  EXPECT_FALSE(VR.active());
  VR.connected = true;  // even a headset reported as connected starts nothing
  VR.update();
  VR.connected = false;
  EXPECT_FALSE(VR.active());
  EXPECT_FALSE(VR.adapterUsed());
  EXPECT_FALSE(VR.initDisplay());
  EXPECT_FALSE(VR.headsetConnected());
}

// A runtime that hands out a session but, like the empty table, makes no
// swap chains: the session ends at once and leaves nothing behind.
TEST(VRTest, SessionWithoutTexturesEndsAndLeavesNothing) {
  static Int destroyed;
  destroyed = 0;
  VRRuntimeEntries.createSession = [](Ptr* session, Byte adapter_luid[8]) {
    *session = &destroyed;
    adapter_luid[0] = 7;
    return 0;
  };
  VRRuntimeEntries.destroySession = [](Ptr session) { destroyed += session == &destroyed; };
  EXPECT_FALSE(VR.connect());
  VRRuntimeEntries = VRRuntime();
  EXPECT_FALSE(VR.active());
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(VR.adapterUsed());
  EXPECT_EQ(ProjMatrixEyeOffset[0], 0);
}
