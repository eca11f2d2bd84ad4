#pragma once
// The sound engine's start-up sits with the client, whose start-up, ambience
// and avatars use it; code written against this name keeps building.
#include "game/client/sound_start.h"
