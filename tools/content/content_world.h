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

// The world's four blueprints, one of each kind, in a row behind the
// spawn (a player entering faces +z), at a person's chest height but the
// one dropped onto the ground: each a cube showing its item's icon,
// as the item's card does, held where it stands ("fixedPos" 1, or none) or
// dropped onto the ground ("fixedPos" 0).
// The world server leaves their items out of a new account's collection,
// which else would own them and hide them.
struct WorldBlueprint {
  Int item;      // its "ID", the catalogue item
  Int gameID;    // its "gameID"
  Int fixedPos;  // its "fixedPos"; -1: none
  Vec offset;    // from the spawn
};
constexpr WorldBlueprint WorldBlueprints[4] = {
    {17, 1, 0, Vec(1, 1.5f, -5)},
    {250, 2, -1, Vec(3, 1.3f, -5)},
    {500, 3, 1, Vec(5, 1.3f, -5)},
    {660, 4, 1, Vec(7, 1.3f, -5)},
};

// The paths leading off the plaza, each from the plaza's edge straight to
// its end (given from the spawn): ahead (north, as a player enters) and
// behind (south) to the land where domes may stand, left (west) to the
// dome scripts/run places there and right (east) to the other one.
constexpr Vec2 WorldPaths[] = {Vec2(-4, 42), Vec2(2, -44), Vec2(-28, 0), Vec2(28, -2)};
constexpr Int WorldPathCount = Int(sizeof(WorldPaths) / sizeof(WorldPaths[0]));

inline Str WorldName() { return assetIds::world.asFileName(); }

// The ground's height at world x, z; water stands at 0, so land is where
// it is above. The maps draw the island's outline from it.
Flt IslandGround(Flt x, Flt z);

} // namespace ZR::ContentTool
