#pragma once
// The display's own images, which live in this library: the two colour
// palettes (a counted image of the "Image" cache and its memory copy in
// R8G8B8A8, which particles read), the screen fade (a pooled copy of the
// back buffer drawn over the next frames with the main shader's "Fade"
// technique, fading out), and the reset of the renderer's eye-adaptation
// targets. The display reaches them through its hooks, which
// `InstallDisplayImageSteps` fills (the library does so when it starts).

#include "image/image.h"

namespace ZR {

void InstallDisplayImageSteps();

// A palette's memory copy (soft, R8G8B8A8, one level; empty when the slot
// is), and the image of the cache it was made from.
const Image& ColorPalette(Int slot);
const Image* ColorPaletteSource(Int slot);

// The screen fade's state, for the renderer and tests.
struct ScreenFadeState {
  const Image* image;  // the captured frame, null when none
  Flt progress;        // 0..1
  Flt duration;        // seconds
  Bool armed;          // the next drawn frame will be captured
};
ScreenFadeState ScreenFade();

} // namespace ZR
