// Sections: colour palettes | screen fade | eye adaptation | the steps

#include "image/display_images.h"
#include "core/global_order.h"

#include "core/thread.h"
#include "core/time.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "image/render_target.h"

namespace ZR {

namespace {

/******************************************************************************/
// Colour palettes

struct Palette {
  const Image* source = nullptr;  // counted in the cache
  Image copy;
};
Palette Palettes[2] ZR_GLOBAL(DisplayImages);

void SetColorPalette(Int slot, const Image* image) {
  Palette& p = Palettes[slot];
  if (image == p.source) return;
  if (p.source) Images.decRef(p.source);
  if ((p.source = image)) Images.incRef(image);
  if (!image || !image->copyTry(p.copy, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Soft), 1)) p.copy.del();
}

/******************************************************************************/
// Screen fade. The captured frame is drawn over the frames that follow with
// alpha 1 - progress; a fade captured at once (the frame already shown)
// covers the whole screen, one captured from the next frame the viewport
// that frame was drawn in.

struct Fade {
  RenderTargetPtr target;
  Flt progress = 0, duration = 0;
  Bool armed = false;
  Bool whole_screen = false;
} FadeNow ZR_GLOBAL(DisplayImages);
ZR_GLOBAL_MARK(DisplayImages);

void FadeClear() {
  FadeNow.target.clear();
  FadeNow.progress = FadeNow.duration = 0;
  FadeNow.armed = FadeNow.whole_screen = false;
}

// The back buffer into a pooled target of its size; false without one.
Bool FadeCapture() {
  Image* back = RendererSeam.back_buffer;
  if (!back || !back->is()) return false;
  MutexLocker lock(DisplayLock);
  FadeNow.target.get(RenderTargetDesc(back->w(), back->h(), RenderTargetKind::RGBA));
  back->copyHw(*FadeNow.target, true);
  FadeNow.progress = 0;
  return true;
}

void FadeSet(Flt time, Bool previous_frame) {
  if (time <= 0) return FadeClear();
  if (!previous_frame) {
    FadeNow.armed = true;
    FadeNow.duration = time;
    return;
  }
  if (!FadeCapture()) return;
  FadeNow.armed = false;
  FadeNow.duration = time;
  FadeNow.whole_screen = true;
}

void FadeDraw() {
  if (FadeNow.target) {
    if (ShaderParam* step = FindShaderParam("Step")) step->set(1 - FadeNow.progress);
    AlphaMode alpha = Display.alpha(AlphaMode::Blend);
    Rect screen = Display.rect();
    if (ShaderTech* fade = MainShader.techs.Fade) fade->draw(FadeNow.target, FadeNow.whole_screen ? &screen : nullptr);
    Display.alpha(alpha);
  }
  if (FadeNow.armed && FadeCapture()) {
    FadeNow.armed = false;
    FadeNow.whole_screen = false;
  }
}

void FadeUpdate() {
  if ((!FadeNow.target && !FadeNow.armed) || FadeNow.duration <= 0) return;
  FadeNow.progress += Time.frameTime() / FadeNow.duration;
  if (FadeNow.progress >= 1) FadeClear();
}

/******************************************************************************/
// Eye adaptation: the renderer's 1 x 1 luminance targets.

void ResetEyeAdaptation(Flt value) {
  Image* first = RendererSeam.eye_lum[0];
  if (!first || !first->is()) return;
  MutexLocker lock(DisplayLock);
  for (Image* lum : RendererSeam.eye_lum)
    if (lum) lum->clearRT(Vec4(value, value, value, value));
}

} // namespace

/******************************************************************************/
// The steps

const Image& ColorPalette(Int slot) { return Palettes[InRange(slot, 2) ? slot : 0].copy; }
const Image* ColorPaletteSource(Int slot) { return InRange(slot, 2) ? Palettes[slot].source : nullptr; }

ScreenFadeState ScreenFade() {
  return {FadeNow.target, FadeNow.progress, FadeNow.duration, FadeNow.armed};
}

void InstallDisplayImageSteps() {
  DisplayHooks& h = DisplayHook;
  h.palette = [] {
    const Image* palette = Images.get(u"Gfx/Fx/color palette.gfx");
    Display.setColorPalette(0, palette);
    if (palette) Images.decRef(palette);
  };
  h.setColorPalette = SetColorPalette;
  h.setFade = FadeSet;
  h.fadeUpdate = FadeUpdate;
  h.fadeDraw = FadeDraw;
  h.fadeClear = FadeClear;
  h.resetEyeAdaptation = ResetEyeAdaptation;
}

} // namespace ZR
