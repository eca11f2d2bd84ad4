#pragma once
// The item info window: one catalogue item's name, type, category and
// icon, and for a sound item a preview player (play, pause, stop and the
// time played over the sound's length). The build menu opens it on an
// icon's double-click, a blueprint pick-up on the item it gave.
//
// The three preview boxes behave as radio buttons whose current one is
// disabled: pressing Play disables Play and offers Pause and Stop, and so
// on. When a playing preview ends by itself the boxes return to the
// stopped state (a second after Play at the earliest, so that a sound
// still loading does not count as ended).
//
// The preview plays 2D on the master channel. It lives until the next
// sound item replaces it: closing the window does not stop it. A filter
// item shows the type "Filter" and no preview controls; the dome and the
// blueprint keep what the item before them left in those two places.

#include "game/windows/game_window.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/gui_image.h"
#include "gui/region.h"
#include "gui/text.h"
#include "platform/sound/brel.h"

namespace gui {

class itemInfoWindowClass : public gameWindow {
 public:
  ZR::Text* title = nullptr;
  ZR::Text* type = nullptr;
  ZR::Text* category = nullptr;
  ZR::Button* okButton = nullptr;
  ZR::GuiImage* image = nullptr;
  ZR::Region* controlRegion = nullptr;
  ZR::Text* controlText = nullptr;
  ZR::CheckBox* controlPlay = nullptr;
  ZR::CheckBox* controlPause = nullptr;
  ZR::CheckBox* controlStop = nullptr;
  ZR::Flt countdown = 0;  // seconds before an ended preview may reset the boxes
  ZR::Int item = -1;      // the catalogue item shown
  Brel::SOUND::interfaceObject* preview = nullptr;  // the window's own; null before the first sound item

  void create();  // once, at the game's start; nothing when the file does not load
  void close();   // fades out; the preview plays on
  void showItem(ZR::Int item);
  void onPlay();
  void onPause();
  void onStop();
  void update();  // once a frame
  // The window and the preview given back: at the game's end, while the GUI
  // and the sound engine still exist (a global's destructor would run after
  // them).
  void release();

 private:
  // The boxes as radio buttons: the current one disabled, the other two
  // enabled and set off quietly.
  void selectBox(ZR::CheckBox* current);
};
extern itemInfoWindowClass itemInfoWindow;

} // namespace gui
