// The program: the engine's application shell with its own start-up until
// the game supplies one through the game's steps.

#include "app/application.h"
#include "app/state.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "gui/gui.h"
#include "program/demo/demo_scene.h"
#include "world/game/world.h"

namespace ZR {

// A window titled after the program, resizable and running while in the
// background; the close button, Left Alt+F4 or an interrupt signal end it.
static void ShellInitPre() {
  Application.name(u"Sorv-K engine shell");
  Application.flags = APPF_MINIMIZE_BOX | APPF_MAXIMIZE_BOX | APPF_SIZING_BORDER | APPF_RUN_INACTIVE |
                      APPF_SOFTWARE_DEVICE;
}

// Until the game's start-up exists, the program shows the demo scene: one
// frame of it each pass of the main loop, its clouds drifting.
static DemoScene Demo;
static Bool DemoUpdate() {
  Demo.update();
  return true;
}
static void DemoDraw() {
  DemoScene::SetCamera();
  Demo.render();
}
static Bool DemoInit() { return Demo.create(); }
static void DemoShut() { Demo.del(); }
static State DemoState(DemoUpdate, DemoDraw, DemoInit, DemoShut);

static Bool ShellInit() {
  DemoState.setNoFade();
  return true;
}

} // namespace ZR

int main(int argc, char** argv) {
  ZR::AppDisplay = &ZR::Display;  // the display of the application's window
  ZR::InstallShaderSteps(true);   // the shader runtime's start-up and shut steps, with "Main"
  // The GUI starts with the display, from the default GUI data the build
  // writes beside the program.
  ZR::InstallGuiSteps();
  ZR::InstallWorldSteps();  // the world unloads at shut, after the game's own shut
  if (!ZR::GameHook.InitPre) ZR::GameHook.InitPre = ZR::ShellInitPre;
  if (!ZR::GameHook.Init) ZR::GameHook.Init = ZR::ShellInit;
  return ZR::AppMain(argc, argv);
}
