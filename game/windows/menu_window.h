#pragma once
// The Window class of the in-game menu: every frame it puts itself back at
// drawing level 0 among its siblings before it updates, so that the menu
// sorts with the ordinary game windows whatever raised it.

#include "gui/window.h"

namespace gui::parts {

class menuWindow : public ZR::Window {
 public:
  void update(const ZR::GuiParentContext& ctx) override;
};

} // namespace gui::parts
