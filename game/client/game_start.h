#pragma once
// The game's start-up: the three points at which the engine's application
// shell hands over. `InitPre` runs before the window exists (name, flags,
// the game's paks, the object types, the display settings from the settings
// file); `Init` runs once the window, sound, input and display exist (sound
// channels and reverb, every game window, physics, the content tables, the
// zones, ambience, camera and input joined to their seams, the audio
// device, the first state); `Shut` runs at the end, gives back the
// windows and stops the sound engine: the in-world state's shut and the
// shell release the rest.

#include "core/types.h"

namespace ZR {
struct Enum;
}

void InitPre();
void InitProject(ZR::Bool engine_pak, ZR::Bool project_pak);
void RegisterObjTypes();
ZR::Bool Init();
void Shut();
void OnScreenResized(ZR::Flt old_w, ZR::Flt old_h);

// The application flags the game runs with: minimize and maximize boxes,
// a sizing border, running while in the background, and a software GPU
// device allowed (so the client runs on machines without a GPU).
ZR::UInt GameAppFlags();

// Init's first step: with no settings file read and a display that
// rasterises on the CPU (the device's capability record), the settings
// become the lightest the game offers (simple renderer, no shadows, detail
// and bloom 0), applied to the display and renderer and marked as the
// software profile; they reach the file with the settings' first save.
void ChooseDisplayProfile();
// On a software rasteriser, the cheap forms the present settings allow
// (trilinear filtering, the plain bilinear enlargement of a world drawn
// narrower than the window, no bloom pass at bloom 0, no water mirror at
// detail 0); nothing on other displays. Run at start and when the video
// options change bloom or detail.
void ApplySoftwareForms();

// Puts the game's three steps into the shell's hooks, the animation shut
// into the shell's shut, and joins the game's seams to the parts the client
// library holds (`WireGame`).
void InstallGame();
