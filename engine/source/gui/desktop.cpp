// The desktop: the root context and the whole tree's test, update and draw.

#include "gui/desktop.h"

#include "graphics/display.h"
#include "gui/gui.h"

namespace ZR {

Desktop::Desktop() {
  del();
  type = GO_DESKTOP;
  _visible = true;
  _rect = Rect(-Display.w(), -Display.h(), Display.w(), Display.h());
}

Desktop::~Desktop() {
  del();
  children.children.del();
}

Desktop& Desktop::del() {
  children.del();
  GuiObj::del();
  return *this;
}

// Only the current desktop shows, hits and updates its children.
GuiParentContext Desktop::rootContext() const {
  GuiParentContext c;
  c.visible = GUI.desktop == this;
  c.enabled = c.visible && !_disabled;
  c.offset.set(0, 0);
  c.clip = c.clientRect = _rect;
  return c;
}

GuiObj* Desktop::test(const Vec2& pos, GuiObj*& mouse_wheel) {
  mouse_wheel = this;
  if (GuiObj* hit = children.test(rootContext(), pos, mouse_wheel)) return hit;
  // Grown a little, so that points on the screen edge still hit it.
  Rect r = _rect;
  r.extend(0.000035f);
  return (pos.x >= r.min.x && pos.x <= r.max.x && pos.y >= r.min.y && pos.y <= r.max.y) ? this : nullptr;
}

void Desktop::updateTree() {
  GuiParentContext c = rootContext();
  if (c.enabled) children.update(c);
}

void Desktop::drawTree() {
  if (_visible) children.draw(rootContext());
}

} // namespace ZR
