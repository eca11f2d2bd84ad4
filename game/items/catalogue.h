#pragma once
// The catalogue sits with the client, whose message handlers read it; code
// written against this name keeps building.
#include "game/client/catalogue.h"
