// The window as a container: its child list, order and client area.

#include "gui/window.h"

#include "graphics/display.h"

namespace ZR {

Window::~Window() {
  del();
  children.children.del();
}

Window& Window::create(const Rect& r) {
  del();
  type = GO_WINDOW;
  level = 1;
  _visible = true;
  rect(r);
  return *this;
}

Window& Window::del() {
  children.del();
  GuiObj::del();
  orderNum = 0;
  client = Rect(0, 0, 0, 0);
  return *this;
}

Window& Window::rect(const Rect& r) {
  Rect old_client = localClientRect(), old = _rect;
  _rect = r;
  rectStored();
  client = r;
  clientRectChanged(old_client, localClientRect());
  if (parent) parent->childRectChanged(_visible ? &old : nullptr, _visible ? &_rect : nullptr, *this);
  return *this;
}

Window& Window::move(const Vec2& delta) {
  GuiObj::move(delta);
  client.min += delta;
  client.max += delta;
  return *this;
}

Window& Window::order(Int o) {
  if (o != orderNum) {
    orderNum = o;
    resort();
  }
  return *this;
}

GuiParentContext Window::childContext(const GuiParentContext& p) const {
  GuiParentContext c;
  c.set(p, _visible, !_disabled);
  c.clientRect = Rect(client.min + p.offset, client.max + p.offset);
  Vec2 corner(c.clientRect.min.x, c.clientRect.max.y);
  c.offset = Display.screenAlignedToPixel(corner);
  c.clip = p.clip;
  c.clip &= c.clientRect;
  return c;
}

GuiObj* Window::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  if (!GuiObj::test(ctx, pos, mouse_wheel)) return nullptr;
  if (GuiObj* hit = children.test(childContext(ctx), pos, mouse_wheel)) return hit;
  return this;
}

void Window::update(const GuiParentContext& ctx) {
  GuiParentContext c = childContext(ctx);
  if (c.enabled && c.visible) children.update(c);
}

void Window::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  children.draw(childContext(ctx));
}

} // namespace ZR
