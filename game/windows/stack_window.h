#pragma once
// The Window class of the game's windows: a `ZR::Window` that joins the
// window stack (game/windows/window_stack.h) when it fades in and leaves
// it when it fades out, so that Escape can close the most recently opened
// window. A game window's set is re-classed to it before its file loads
// (`gui::gameWindow::load`), so every Window of the file is one of these.
//
// Hiding at once (`hide`) does not tell the stack: such a window stays in
// it until its next fade-out, or until Escape, looking for a window to
// close, finds it hidden and takes it off.

#include "gui/window.h"

namespace gui::parts {

class stackWindow : public ZR::Window {
 public:
  ZR::Int stackList = 0;           // the list it joins: 0 main, 1 dialogue, 2 the current one
  ZR::Bool keepOnEscape = false;   // Escape never closes it

  stackWindow() = default;
  ~stackWindow() override;

  stackWindow& del() override;  // leaves the current list first
  void fadeIn() override;
  void fadeOut() override;
  void fadeToggle() override;
  void fade(ZR::Bool on) override;

 private:
  void join();
  void leave();
};

} // namespace gui::parts
