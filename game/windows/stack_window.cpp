#include "game/windows/stack_window.h"

#include "game/windows/window_stack.h"

using namespace ZR;

namespace gui::parts {

void stackWindow::join() { windowStack::push(this, keepOnEscape, stackList); }
void stackWindow::leave() { windowStack::remove(this); }

// A window destroyed while it stands in the list that is not current
// would leave an entry pointing at freed memory: it leaves both.
stackWindow::~stackWindow() { windowStack::forget(this); }

stackWindow& stackWindow::del() {
  leave();
  Window::del();
  return *this;
}

void stackWindow::fadeIn() {
  join();
  Window::fadeIn();
}

void stackWindow::fadeOut() {
  leave();
  Window::fadeOut();
}

void stackWindow::fadeToggle() {
  if (hiding()) join();
  else leave();
  Window::fadeToggle();
}

void stackWindow::fade(Bool on) {
  if (on) join();
  else leave();
  Window::fade(on);
}

} // namespace gui::parts
