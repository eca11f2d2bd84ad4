/*
 * Calls order(0) before Window::update, so the base update starts from level 0.
 */
#include "game/windows/menu_window.h"

namespace gui::parts {

void menuWindow::update(const ZR::GuiParentContext& ctx) {
  order(0);
  Window::update(ctx);
}

} // namespace gui::parts
