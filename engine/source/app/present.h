#pragma once
// What the application asks of the display and the renderer: the seam that
// the display fills in. The display registers itself in `AppDisplay` before
// the application's init (from its own start-up code) and stays registered
// until the end; `created` tells whether it has its device. While
// `AppDisplay` is null there is no display: nothing is drawn or presented,
// the window keeps its real pixels, and screen positions stay 0.
//
// The display takes its window and monitors from the window layer:
// `Application.window` (made with OpenGL support, see platform/os/os.h), its
// placement fields (window align, position, size, maximized) and `Monitors`.

#include "core/types.h"
#include "math/rect.h"

namespace ZR {

class FrameDisplay {
 public:
  virtual ~FrameDisplay() = default;

  // Life: create from Application::init, after the input devices (false
  // ends init); del from Application::shut.
  virtual Bool create() = 0;
  virtual void del() = 0;
  virtual Bool created() = 0;  // the display has its device

  // The mode. The requested resolution is set by the game's start-up and by
  // window creation (which also switches to full screen when it covers the
  // monitor); 0 means "choose".
  virtual Bool fullScreen() = 0;  // full screen presents inline, never on the present thread
  virtual void fullScreen(Bool on) = 0;
  virtual IntVec2 resolution() = 0;
  virtual void resolution(const IntVec2& size) = 0;
  // The client area was resized (full: -1 keeps the full-screen setting).
  // Non-positive sizes keep the current ones.
  virtual void resize(Int width, Int height, Int full) = 0;
  virtual FrameDisplay& toggle(Bool window_size) = 0;  // full screen <-> window (Alt+Enter)
  // With APPF_DESKTOP_MODE: 1 sets the display mode for full screen while
  // active; otherwise the desktop mode comes back.
  virtual void setDesktopMode(Int type) = 0;
  // A swap chain made for exclusive full screen, which an activation change
  // switches (under DisplayLock) between full screen and windowed.
  virtual Bool exclusiveFullScreen() = 0;
  virtual void swapChainFullScreen(Bool on) = 0;

  virtual void setFade(Flt seconds) = 0;  // capture the next frame and blend it out over that time
  virtual void fadeUpdate() = 0;          // once per main-loop pass: the fade advances
  virtual void drawFade() = 0;            // the running fade, over the frame
  virtual void clearTargets() = 0;        // persistent render targets cleared, at a state switch
  virtual void resetViewport() = 0;       // the whole screen
  virtual void gpuSync() = 0;             // wait until the GPU has done everything queued
  virtual Bool present() = 0;             // bring the frame to the screen; false when that failed

  // The renderer's stage timing: when it measures, the frame waits for the
  // GPU around the stages and the present time is added to its totals.
  virtual Bool measuresStages() = 0;
  virtual void countPresent(Dbl seconds) = 0;

  // Coordinates: window pixels (y down) and the engine's 2D screen space.
  virtual Vec2 windowPixelToScreen(const IntVec2& pixel) = 0;
  virtual Vec2 screenToWindowPixel(const Vec2& screen) = 0;
  virtual Vec2 pixelToScreenSize(const IntVec2& pixel) = 0;
  virtual Flt scale() = 0;          // of drag thresholds
  virtual RectI windowArea() = 0;   // the drawn part of the window in client pixels (mouse confinement)
};

// Registered by the display; null = no display.
extern FrameDisplay* AppDisplay;

} // namespace ZR
