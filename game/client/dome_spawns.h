#pragma once
// The server spawns every dome at entry and again with the item list that
// the loaded world asks for (18/23); the spawn handler makes an object only
// for a dome that has none standing. The items' wiring answers whether a
// dome object of that game id stands in the world (null: none does).

#include "core/types.h"

struct netID;

using DomeStandsFn = ZR::Bool (*)(const netID& id);
extern constinit DomeStandsFn DomeObjectStands;
