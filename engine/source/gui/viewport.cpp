// Viewports: the application's 3D view inside the GUI, and the file record.

#include "gui/viewport.h"

#include "core/file.h"
#include "graphics/display.h"
#include "graphics/display_viewport.h"
#include "renderer/camera.h"

namespace ZR {

Viewport::~Viewport() { del(); }

Viewport& Viewport::del() {
  GuiObj::del();
  color = Color(0, 0, 0, 0);
  fovMode = 0;
  fov = from = range = 0;
  drawFunc = nullptr;
  return *this;
}

GuiObj* Viewport::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  GuiObj* hit = GuiObj::test(ctx, pos, mouse_wheel);
  if (hit) mouse_wheel = this;
  return hit;
}

void Viewport::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  if (drawFunc) {
    Vec2 px = Display.pixelToScreenSize(IntVec2(1, 1));
    Rect v = ctx.clip;
    v.min += px, v.max -= px;
    v &= r;
    if (v.max.x >= v.min.x && v.max.y >= v.min.y) {
      DisplayViewSave view;
      view.save();
      Camera camera = ActiveCamera;
      Display.viewRect(r, from, range, Vec2(fov, fov), fovMode);
      Display.clip(&ctx.clip);
      drawFunc(*this);
      view.restore();
      camera.set();
    }
  }
  if (color.a) {
    Display.clip(&ctx.clip);
    r.draw(color, false);
  }
}

/******************************************************************************/
// File record (after the base record); version 1 is written.
//
//   1: Color color (r, g, b, a)
//   0: the colour stored as b, g, r, a

Bool Viewport::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(1);
  f.put(color);
  return f.ok();
}

Bool Viewport::load(File& f, const Str& path) {
  del();
  Bool ok = GuiObj::load(f, path);
  UInt version = f.getVarUInt();
  if (ok && f.ok() && version <= 1) {
    f.get(color);
    if (version == 0) Swap(color.r, color.b);
    if (f.ok()) {
      type = GO_VIEWPORT;
      // The main view's settings until the application sets its own.
      fovMode = Display.viewMain.fovMode;
      fov = Display.viewFov();
      from = Display.viewMain.from;
      range = Display.viewMain.range;
      return true;
    }
  }
  del();
  return false;
}

} // namespace ZR
