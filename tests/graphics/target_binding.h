#pragma once
// The renderer's target binding for tests that run without the renderer: a
// double for `RendererSeam.setTargets` that binds the images as the GPU
// layer's targets, keeps what it bound in the seam, and makes the active
// viewport the main one (clamped) or the whole target.

#include "core/thread.h"
#include "graphics/display.h"
#include "graphics/renderer_hook.h"
#include "image/image.h"
#include "platform/gpu/gpu.h"

namespace ZR::DisplayTest {

inline void BindTargets(Image* rt0, Image* rt1, Image* rt2, Image* rt3, Image* ds, Bool viewport, Bool) {
  Image* rts[4] = {rt0, rt1, rt2, rt3};
  Gpu::TargetView* views[4] = {};
  for (Int i = 0; i < 4; i++) {
    RendererSeam.cur[i] = rts[i];
    views[i] = rts[i] ? rts[i]->rtv : nullptr;
  }
  RendererSeam.cur_ds = ds;
  Image* sized = rt0 ? rt0 : ds;
  RendererSeam.target_size = sized ? IntVec2(sized->hw_size.x, sized->hw_size.y) : IntVec2(0, 0);
  MutexLocker lock(DisplayLock);
  Gpu::setTargets(views, 4, ds ? ds->dsv : nullptr);
  if (!sized) return;
  Display.viewActive.setRect(viewport ? Display.viewMain.rect : RectI(0, 0, sized->hw_size.x, sized->hw_size.y));
  Display.viewActive.setViewport(false);
}

} // namespace ZR::DisplayTest
