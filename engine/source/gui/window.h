#pragma once
// Window: a container of level 1 whose children live in its client area.
// Windows sort above ordinary widgets and below menus, among themselves by
// their order number (higher above), and activating anything inside one
// raises it in its parent's list.
//
// This is the window as the widget tree needs it: the child list, the order
// number and the client area. Its frame, title bar and buttons, fading,
// dragging, resizing and drawing of its own come with the windows and
// dialogs; until then the client area is the whole rectangle.

#include "gui/gui_obj.h"

namespace ZR {

class Window : public GuiObj {
 public:
  Int orderNum = 0;  // among windows of the same parent: higher lies above
  Rect client{0, 0, 0, 0};  // client area in the parent's child coordinates
  GuiObjChildren children;

  Window() = default;
  ~Window() override;

  Window& create(const Rect& r);
  Window& del() override;
  Window& rect(const Rect& r) override;
  Window& move(const Vec2& delta) override;
  using GuiObj::rect;
  Window& order(Int o);  // stores and re-sorts the window in its parent's list

  GuiParentContext childContext(const GuiParentContext& parent) const;
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
};

} // namespace ZR
