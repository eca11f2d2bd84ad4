#pragma once
// The video options: full screen, resolution, brightness, contrast,
// shadows, bloom, level of detail, mouse inversion, the renderer type, head
// bob and the demo mode, and a line naming how this run's settings were
// chosen (saved, the defaults, or the software renderer's light profile). Every control applies its setting at once (to the
// display, the renderer or only to the settings); hiding the window writes
// the settings file.
//
// The controls take their values from the settings only at creation and
// keep the player's positions afterwards. Brightness, contrast and bloom
// are stored as twice their slider (0..2); detail as the slider itself.

#include "game/windows/game_window.h"
#include "gui/check_box.h"
#include "gui/combo_box.h"
#include "gui/slider.h"
#include "gui/text.h"
#include "math/vec.h"

namespace gui {

struct videoOptionsClass : gameWindow {
  ZR::CheckBox* fullscreen = nullptr;
  ZR::ComboBox* resolution = nullptr;
  ZR::Slider* brightness = nullptr;
  ZR::Slider* contrast = nullptr;
  ZR::CheckBox* shadows = nullptr;
  ZR::Slider* bloom = nullptr;
  ZR::Slider* detail = nullptr;
  ZR::CheckBox* invert = nullptr;
  ZR::CheckBox* render = nullptr;
  ZR::CheckBox* headBob = nullptr;
  ZR::CheckBox* demoMode = nullptr;
  ZR::Text* profile = nullptr;  // absent from older window files
  ZR::Memc<ZR::IntVec2> modes;  // the display's modes and the size in use, as listed in `resolution`
  ZR::Int modeIndex = 0;        // the mode last applied

  void create();
  void release();
  void hide();  // the settings written, then faded out

  // The detail level's display settings (grass, lights, view range).
  static void applyDetail(ZR::Flt v);
};
extern videoOptionsClass videoOptions;

} // namespace gui
