// The program: the engine's application shell running the game.

#include "app/application.h"
#include "game/client/game_start.h"
#include "game/items/items_wiring.h"
#include "game/windows/windows_wiring.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "gui/gui.h"
#include "world/game/world.h"

int main(int argc, char** argv) {
  ZR::AppDisplay = &ZR::Display;  // the display of the application's window
  ZR::InstallShaderSteps(true);   // the shader runtime's start-up and shut steps, with "Main"
  // The GUI starts with the display, from the default GUI data the build
  // writes beside the program.
  ZR::InstallGuiSteps();
  ZR::InstallWorldSteps();  // the world unloads at shut, after the game's own shut
  InstallGame();
  WireGameItems();
  WireGameWindows();
  return ZR::AppMain(argc, argv);
}
