#pragma once
// The world the content tool writes and the local world server sends
// players into, in one place: its folder in the project's archive (the
// world id's file-name form), its square of areas and the spawn in the
// middle of its plaza. The server takes its defaults from here, so a player
// it lets in stands on the generated plaza.

#include "core/str.h"
#include "game/client/asset_ids.h"
#include "math/vec.h"

namespace ZR::ContentTool {

constexpr Int WorldAreas = 8;       // along each side
constexpr Flt WorldAreaSize = 32;   // world units
// x, z the middle of the areas; y the plaza's height.
constexpr Vec WorldSpawn{WorldAreas * WorldAreaSize / 2, 3, WorldAreas * WorldAreaSize / 2};

// The character who stands a few steps ahead of the spawn, a little left of
// the way a player faces on entering (+z): the first one a new player sees,
// in sight without turning. It walks no path, and stands clear of the
// straight walk from the spawn, of the scripted players' rounds (4 and 6
// from the spawn) and of the spots in front of the spawn where things are
// built. The world's own quest is given there.
constexpr Int GreeterNpc = 9;
constexpr Vec GreeterOffset{-2.5f, 0, 7};  // from the spawn

inline Str WorldName() { return assetIds::world.asFileName(); }

// The ground's height at world x, z; water stands at 0, so land is where
// it is above. The maps draw the island's outline from it.
Flt IslandGround(Flt x, Flt z);

} // namespace ZR::ContentTool
