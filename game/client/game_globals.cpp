// The game's long-lived objects, defined in one place so that their order
// of construction (first to last, as written) and of destruction (the
// reverse) reads at once. Nothing here touches another global while it is
// built: only defaults and empty containers.

#include "game/client/game_globals.h"

configRecord config;
audioDeviceTree audioDevices;
undergroundRecord undergroundState;
Brel::CHANNEL::interfaceObject worldChannel;
ZR::Flt stateSendTimer = 0;
