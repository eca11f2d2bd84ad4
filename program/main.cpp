// The program: the engine's application shell running the game.

#include "app/application.h"
#include "game/windows/program_wiring.h"

int main(int argc, char** argv) {
  WireProgram();  // every seam the engine and the game fill, before the shell starts
  return ZR::AppMain(argc, argv);
}
