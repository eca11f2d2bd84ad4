#pragma once
// What the application's frame asks of the display and the renderer: the
// seam that the display fills in once it exists. Until then `AppDisplay` is
// null and nothing is drawn or presented.

#include "core/types.h"

namespace ZR {

class FrameDisplay {
 public:
  virtual ~FrameDisplay() = default;

  virtual Bool created() = 0;     // the display has its device
  virtual Bool fullScreen() = 0;  // full screen presents inline, never on the present thread

  virtual void setFade(Flt seconds) = 0;  // capture the next frame and blend it out over that time
  virtual void drawFade() = 0;            // the running fade, over the frame
  virtual void clearTargets() = 0;        // persistent render targets cleared, at a state switch
  virtual void resetViewport() = 0;       // the whole screen
  virtual void gpuSync() = 0;             // wait until the GPU has done everything queued
  virtual Bool present() = 0;             // bring the frame to the screen; false when that failed

  // The renderer's stage timing: when it measures, the frame waits for the
  // GPU around the stages and the present time is added to its totals.
  virtual Bool measuresStages() = 0;
  virtual void countPresent(Dbl seconds) = 0;
};

// Set by the display when it is created, cleared when it is released.
extern FrameDisplay* AppDisplay;

} // namespace ZR
