// The game's long-lived objects, defined in one place so that their order
// of construction (first to last, as written) and of destruction (the
// reverse) can be read at once.

#include "game/client/audio_devices.h"
#include "game/client/config.h"
#include "game/client/underground.h"

configRecord config;
audioDeviceTree audioDevices;
undergroundRecord undergroundState;
