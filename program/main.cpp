// The program: the engine's application shell with its own start-up until
// the game supplies one through the game's steps.

#include "app/application.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "gui/gui.h"

namespace ZR {

// An empty window titled after the program, resizable and running while in
// the background; the built-in empty state runs, and the close button,
// Left Alt+F4 or an interrupt signal end it.
static void ShellInitPre() {
  Application.name(u"Sorv-K engine shell");
  Application.flags = APPF_MINIMIZE_BOX | APPF_MAXIMIZE_BOX | APPF_SIZING_BORDER | APPF_RUN_INACTIVE |
                      APPF_SOFTWARE_DEVICE;
}

} // namespace ZR

int main(int argc, char** argv) {
  ZR::AppDisplay = &ZR::Display;  // the display of the application's window
  // The shader runtime's start-up and shut steps. The main shader waits for
  // the renderer's techniques: "Main" holds only the batcher's and the plain
  // draws so far, and the engine requires the rest.
  ZR::InstallShaderSteps(false);
  // The GUI links the renderer, whose seams would start it with the display;
  // like the main shader it waits for the techniques it requires.
  ZR::RendererSeam = ZR::RendererHook();
  // The GUI starts with the display, from the default GUI data the build
  // writes beside the program.
  ZR::InstallGuiSteps();
  if (!ZR::GameHook.InitPre) ZR::GameHook.InitPre = ZR::ShellInitPre;
  return ZR::AppMain(argc, argv);
}
