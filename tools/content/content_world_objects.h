#pragma once
// The world's own objects in the generated world: the assets their classes
// name (meshes with their skeleton points, materials, pictures, sounds,
// particle templates) and one of every class placed on the plaza's north
// side, so that a player entering the world meets boards, lamps of every
// kind, lights that pulse and flicker, music players, a portal, spiral
// forms, a static object with its lights, a flake, a boulder, a world sound,
// two wandering animals and the ambient effects' templates and sound.

#include "core/str.h"
#include "world/game/area.h"

namespace ZR {
class MeshBase;
class PakWriter;
}

namespace ZR::ContentTool {

class StagedAssets;

// The assets, into the archive; the templates the areas' records name are
// staged as well, so the areas can be saved.
Bool AddWorldObjectAssets(PakWriter& pak, StagedAssets& staged, Str8& error);
// The records of the objects standing in area (ax, az), appended to objects.
void PlaceWorldObjects(Int ax, Int az, Game::Area::Data& data);

// The characters' figure, 1.73 tall, feet at the origin, facing +z with its
// left on +x: its pieces in this order, each with its cloth's texture
// coordinates in the characters' picture. The characters' mesh merges them
// into two parts, the body and the staff (drawn only on a quest giver); the
// avatars' body leaves out the staff and binds each piece to a bone.
enum FigurePiece : Int {
  PieceLegR, PieceLegL, PieceBody, PieceArmR, PieceArmL, PieceHandR, PieceHandL, PieceNeck, PieceHead, PieceStaff,
  PieceKnob, FigurePieceCount
};
void FigurePieces(MeshBase (&pieces)[FigurePieceCount]);

// The building items (content_building.cpp): the dome template and its
// material, the blueprint template, the minimap's blueprint icons; and the
// blueprints placed in area (ax, az). The assets are added by
// AddWorldObjectAssets, the blueprints by the world's area writer.
Bool AddBuildingAssets(PakWriter& pak, StagedAssets& staged, Str8& error);
void PlaceBuildingObjects(Int ax, Int az, Game::Area::Data& data);

} // namespace ZR::ContentTool
