// The drawing that libraries below the renderer reach through their seams:
// the software mouse cursor's image and a video's frames, drawn and turned
// into RGBA in the renderer's targets. The renderer fills them when it is
// constructed.

#include "app/mouse.h"
#include "app/video_seam.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "image/image.h"
#include "mesh/material.h"
#include "renderer/draw_seams.h"
#include "renderer/renderer.h"

namespace ZR {

void InstallDrawSeams() {
  CursorImageHooks& c = CursorImageHook;
  c.draw = [](Image* image, const Rect& rect) { image->draw(rect); };
  c.size = [](Image* image) { return IntVec2(image->w(), image->h()); };

  VideoDrawHooks& v = VideoDrawHook;
  v.shaderImage = [](CChar8* name, Image* image) { ShaderImages(Str8(name)).set(image); };
  v.materialClear = MaterialClear;
  v.getTech = [](CChar8* name) { return MainShader.getTech(Str8(name)); };
  v.batcherShader = [](ShaderTech* tech) { Batcher.shader(tech); };
  v.drawImage = [](Image& image, const Rect& rect) { image.draw(rect); };
  v.drawImageFullScreen = [](Image& image, Int fit, Int filter) { image.drawFullScreen(fit, filter); };
  v.batcherClear = [] { Batcher.clear(); };
  v.getTargets = [](Image* targets[5]) {
    for (Int i = 0; i < 5; i++) targets[i] = Renderer.bound[i];
  };
  v.setTargets = [](Image* rt0, Image* rt1, Image* rt2, Image* rt3, Image* depth, Bool viewport, Bool read_only) {
    Renderer.setTargets(rt0, rt1, rt2, rt3, depth, viewport, read_only);
  };
  v.screenExtents = [] { return Vec2(Display.w(), Display.h()); };
}

} // namespace ZR
