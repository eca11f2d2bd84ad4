#pragma once
// Desktop: the root of a widget tree, a container that covers the whole
// screen and whose children use screen coordinates. The GUI manager keeps
// its desktops and treats one as current: only the current desktop gives its
// children a visible, enabled context, so only its tree is hit, updated and
// drawn. Activating a desktop makes it current.
//
// The manager calls `test`, `updateTree` and `drawTree` directly; the
// virtual update and draw keep the base's empty bodies.

#include "gui/gui_obj.h"

namespace ZR {

class Desktop : public GuiObj {
 public:
  GuiObjChildren children;

  // Live and visible at once, over the full screen.
  Desktop();
  ~Desktop() override;
  Desktop& del() override;  // every child deleted, then the desktop reset

  GuiParentContext rootContext() const;
  // The hit test of the whole tree; mouse_wheel starts at the desktop.
  GuiObj* test(const Vec2& pos, GuiObj*& mouse_wheel);
  using GuiObj::test;
  void updateTree();
  void drawTree();
};

} // namespace ZR
