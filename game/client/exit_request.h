#pragma once
// Set by the exit buttons of the login menu, the in-game menu and the error
// popup; the login and in-world updates end the program when it is set.
#include "core/types.h"
extern ZR::Bool exitRequested;
extern ZR::Bool initialSettingsLoaded;  // set once, when the settings were first applied
