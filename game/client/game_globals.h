#pragma once
// The game's long-lived objects. Each is built before the program starts
// and destroyed after it ends, in the reverse order, all in
// game_globals.cpp; containers start empty. The records' own types live
// with the code that acts on them; this header gathers their names.

#include "game/client/audio_devices.h"
#include "game/client/background_loader.h"
#include "game/client/config.h"
#include "game/client/exit_request.h"
#include "game/client/game_hooks.h"
#include "game/client/game_states.h"
#include "game/client/underground.h"
#include "platform/sound/brel.h"

// The channel every sound of the world plays under (effects and ambience
// moved below it at start-up, the reverb attached); created by Init.
extern Brel::CHANNEL::interfaceObject worldChannel;
// Seconds until the local player next sends its state (every 0.1 s).
extern ZR::Flt stateSendTimer;
