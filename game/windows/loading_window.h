#pragma once
// The loading window: covers the screen while the world streams in around
// the player (entering the world, each teleport) with a progress bar, the
// text "Loading at N%", an image and one gameplay tip. The tip is drawn once
// per run, when the window is created. The background loader opens it,
// feeds it the progress each frame and hides it at once when done.

#include "game/windows/game_window.h"
#include "gui/gui_image.h"
#include "gui/progress.h"
#include "gui/text.h"

namespace gui {

struct loadingWindowClass : gameWindow {
  ZR::Text* loadingText = nullptr;
  ZR::Progress* progress = nullptr;
  ZR::Text* tip = nullptr;
  ZR::GuiImage* image = nullptr;
  ZR::Memb<ZR::Str> tips;  // in their fixed order

  void create();
  void release();
  void setProgress(ZR::Int percent);
  void setImage(ZR::ImagePtr picture);  // the reference passed in is let go afterwards
  void open();  // centred on the screen, shown at once without a fade
};
extern loadingWindowClass loadingWindow;

} // namespace gui
