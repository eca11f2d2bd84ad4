#pragma once
// The program's start-up wiring: every seam the engine and the game fill
// before the application starts, in the order they depend on each other.
// `sorvk` runs this once before `AppMain`; the tests that check the
// program's seams run the very same calls.
//
//   the display as the application's, the shader runtime's start and shut
//   steps (with "Main"), the GUI's start with the display (from the
//   default GUI data beside the program), the world's unload at shut and
//   its techniques after a renderer change, then the game: its start-up
//   and states, its world items, its windows.

void WireProgram();
