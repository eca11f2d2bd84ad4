/*
 * Holds the single shared set of hooks that worldNow's helpers consult.
 */
#include "game/items/world/world_context.h"

worldContextHooks worldContext;
