#pragma once
// Viewport: a rectangle in which the application draws a 3D scene through
// its callback, with projection settings of its own. Whatever the callback
// does to the display's view and the active camera, both are as before
// once the viewport has drawn; outside the clip the callback is not
// called. An optional outline is drawn in `color`.

#include "gui/gui_obj.h"
#include "math/color.h"

namespace ZR {

class Viewport : public GuiObj {
 public:
  Color color{0, 0, 0, 0};  // outline; drawn when not fully transparent
  Int fovMode = 0;          // the display's field-of-view modes
  Flt fov = 0;              // both axes
  Flt from = 0, range = 0;  // near and far distance
  void (*drawFunc)(Viewport& viewport) = nullptr;

  Viewport() = default;
  ~Viewport() override;

  Viewport& del() override;
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;
};

} // namespace ZR
