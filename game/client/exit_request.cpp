/*
 * Holds two program-wide flags, both false until other code sets them.
 */
#include "game/client/exit_request.h"
ZR::Bool exitRequested = false;
ZR::Bool initialSettingsLoaded = false;
