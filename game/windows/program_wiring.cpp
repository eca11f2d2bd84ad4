#include "game/windows/program_wiring.h"

#include "app/present.h"
#include "game/client/game_start.h"
#include "game/items/items_wiring.h"
#include "game/windows/windows_wiring.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "gui/gui.h"
#include "world/game/world.h"

void WireProgram() {
  ZR::AppDisplay = &ZR::Display;
  ZR::InstallShaderSteps(true);
  ZR::InstallGuiSteps();
  ZR::InstallWorldSteps();  // the world unloads at shut, after the game's own shut
  InstallGame();
  WireGameItems();
  WireGameWindows();
}
